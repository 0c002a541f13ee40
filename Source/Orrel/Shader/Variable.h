#pragma once
// A shader variable with elements of type T, stored contiguously.

#include "Orrel/Animation/Bone.h"
#include "Orrel/Shader/IVariable.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"

#include <boost/shared_ptr.hpp>
#include <string>

namespace Vl::Orrel::Shader {

// Instantiated (in Variable.cpp) for the eight element types: Vector2/3/4<float>,
// Matrix4x4<float>, float, unsigned int, std::string and Animation::Bone.
//
// Several variables may share one element array (clones of a Shareable variable); a
// SetDescription gives the variable a new array and leaves the others the old one.
//
// Text form of one element in a saved set: the core library's conversion to std::string.
// Vector3 and Vector2 elements are read back as ";"-separated decimals, components not given
// reading as 0; unsigned ints as decimal digits (0 when unreadable); the other types through
// the core library's conversion from std::string (boost::bad_any_cast when it fails).
template <class T>
class Variable : public IVariable {
public:
    using ElementType = T;

    // No elements, a default description.
    Variable() = default;
    ~Variable() override = default;

    boost::intrusive_ptr<IVariable> Clone() const override;
    const VariableDesc& GetDescription() const override { return mDesc; }
    void Read(void* destination, int count) const override;
    void Write(const void* source, int count) override;
    void* GetData() override { return mElements.get(); }
    // Variables hold no time-dependent content: nothing happens.
    void Update(float) override {}
    // Loading checks the document before allocating anything and throws
    // Vl::Core::Debug::Exception naming the variable when "Size" is negative or differs from
    // the number of "Element" children, or when "ElementType" is not GetTypeName<T>(). A missing
    // or unreadable "Size" throws boost::bad_any_cast. A failed load leaves the variable as it
    // was.
    void Serialize(const boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool save) override;
    // Index must be below Size: another index throws Vl::Core::Debug::Exception.
    boost::any GetValue(unsigned int index) const override;
    void SetValue(unsigned int index, const boost::any& value) override;
    void SetDescription(const VariableDesc& desc) override;

    // Typed access for code that knows the element type; the array holds Size elements.
    T* GetElements() { return mElements.get(); }
    const T* GetElements() const { return mElements.get(); }
    int GetSize() const { return mDesc.Size; }

private:
    // Shares the source's array (Clone of a Shareable variable).
    void ShareElements(const Variable& source);

    boost::shared_ptr<T[]> mElements; // null while Size is 0
    VariableDesc mDesc;
};

extern template class Variable<Vl::Core::Math::Vector3<float>>;
extern template class Variable<Vl::Core::Math::Vector2<float>>;
extern template class Variable<unsigned int>;
extern template class Variable<float>;
extern template class Variable<Vl::Core::Math::Vector4<float>>;
extern template class Variable<Vl::Core::Math::Matrix4x4<float>>;
extern template class Variable<std::string>;
extern template class Variable<Vl::Orrel::Animation::Bone>;

} // namespace Vl::Orrel::Shader
