#pragma once
// An ordered list of shader variables: the art data of one material, or the per-object values
// a drawn object hands to its compiled shaders.

#include "Orrel/Shader/IVariable.h"
#include "Orrel/Shader/VariableDesc.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

namespace Vl::Core::Data {
class Chunk;
}

namespace Vl::Orrel::Shader {

class VariableSet;
using VariableSetPtr = boost::shared_ptr<VariableSet>;

// A set holds its variables by reference: copies and clones of a set, and sets filled with
// Add, hold the same variable objects. Names are not checked; lookups by name take the first
// variable of that name (exact, case-sensitive comparison).
class VariableSet {
public:
    using VariableList = std::vector<boost::intrusive_ptr<IVariable>>;

    VariableSet() = default;
    VariableSet(const VariableSet& other) = default;
    VariableSet& operator=(const VariableSet& other) = default;
    virtual ~VariableSet() = default;

    // Releases every variable and empties both lists.
    void Clear();
    // The list itself; callers may change it.
    VariableList& GetVariables() { return mVariables; }
    unsigned int GetVariableCount() const { return static_cast<unsigned int>(mVariables.size()); }
    bool Contains(const std::string& name) const;
    // The first variable of that name, or null.
    boost::intrusive_ptr<IVariable> GetVariable(const std::string& name) const;
    // The variable at index, or null when index is not below the count.
    boost::intrusive_ptr<IVariable> GetVariable(unsigned int index) const;
    // Calls Update on every variable, in list order.
    void Update(float seconds);
    // Removes (and releases) the variable at index; nothing when index is not below the count.
    void Remove(unsigned int index);
    // Removes the first entry holding this very object; nothing when the set does not hold it.
    void Remove(const boost::intrusive_ptr<IVariable>& variable);
    // Rebuilds the description list from the variables, in order, and returns it.
    std::vector<VariableDesc>& GetDescriptions();
    // deep false: a new set holding the same variable objects in the same order.
    // deep true: a new set holding each variable's Clone (a Shareable variable's clone shares
    // its elements, any other owns a copy); a variable that makes no clone is held itself.
    VariableSetPtr Clone(bool deep) const;
    // Appends the variable itself (not a copy).
    void Add(const boost::intrusive_ptr<IVariable>& variable);
    // Appends every variable of the other set, in its order (the same objects). Adding a set
    // to itself appends each of its variables once more.
    void Add(const VariableSetPtr& other);
    // save true: appends to chunk one child "VariableSet" holding, per variable, a child named
    // by the variable class's reflection name, with the description as attributes and the
    // variable's own content (elements, keys).
    // save false: chunk must itself be named "VariableSet" (otherwise nothing happens); each
    // child is created through the variable factory by its name (unknown names are skipped),
    // loads itself and is appended after the variables already held. A variable whose load
    // throws is not added; the exception passes on and the variables loaded before it stay.
    void Serialize(const boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool save);

private:
    VariableList mVariables;
    std::vector<VariableDesc> mDescriptions;
};

// Calls Update with the elapsed seconds on every set, in list order.
void UpdateVariableSetList(const std::vector<VariableSetPtr>& sets, float seconds);

} // namespace Vl::Orrel::Shader
