#pragma once
// A shader variable: a named, typed array of elements with its description.

#include "Core/Reflection/IUnknown.h"
#include "Orrel/Shader/VariableDesc.h"

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

namespace Vl::Core::Data {
class Chunk;
}

namespace Vl::Orrel::Shader {

// Variables are counted through the shared RefCount and held by boost::intrusive_ptr; the last
// release destroys them. Implemented by Variable<T> and by the animation tracks.
class IVariable : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: a new variable holding one reference. A Shareable variable's clone shares its
    // elements; any other clone owns an equal copy.
    virtual boost::intrusive_ptr<IVariable> Clone() const = 0;
    // Slot 1: the variable's own description. Change it only through SetDescription, which
    // keeps the element count and Size in step.
    virtual const VariableDesc& GetDescription() const = 0;
    // Slot 2: copies the first min(count, Size) elements to destination (an array of the
    // element type); a count below 1 copies nothing.
    virtual void Read(void* destination, int count) const = 0;
    // Slot 3: copies min(count, Size) elements from source (an array of the element type) into
    // the first elements; a count below 1 copies nothing.
    virtual void Write(const void* source, int count) = 0;
    // Slot 4: the first element (Size elements follow contiguously); null while Size is 0.
    virtual void* GetData() = 0;
    // Slot 5: advances time-dependent content by the elapsed seconds.
    virtual void Update(float seconds) = 0;
    // Slot 6: save true writes the elements as children of the chunk (the set writes the
    // description as its attributes first); save false loads description and elements from it.
    virtual void Serialize(const boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool save) = 0;
    // Slot 7: a copy of element index (index below Size), held as the element type.
    virtual boost::any GetValue(unsigned int index) const = 0;
    // Slot 8: element index (below Size) takes the value, which must hold exactly the element
    // type (boost::bad_any_cast otherwise; the element is unchanged).
    virtual void SetValue(unsigned int index, const boost::any& value) = 0;
    // Slot 9: copies all seven fields and replaces the elements by Size fresh ones. The only
    // operation that changes the element count.
    virtual void SetDescription(const VariableDesc& desc) = 0;
};

using IVariablePtr = boost::intrusive_ptr<IVariable>;

} // namespace Vl::Orrel::Shader
