/*
 * Keeps an ordered vector of reference-counted variables, with lookups by name or index, per-frame
 * updates, removal, shallow or deep cloning, and chunk save and load. Loading goes through the
 * process-wide variable factory, which rebuilds each variable from the class name its chunk was
 * saved under, so saving and loading must agree on those names. The description list is a cache
 * that only GetDescriptions refills.
 */
#include "Orrel/Shader/VariableSet.h"

#include "Orrel/Shader/VariableFactory.h"

#include "Core/Data/Chunk.h"
#include "Core/Reflection/TypeName.h"

#include <typeinfo>

namespace Vl::Orrel::Shader {

namespace {

const char* const SetChunkName = "VariableSet";

} // namespace

// Both lists go, so a reference earlier returned by GetDescriptions now sees an empty vector.
void VariableSet::Clear()
{
    mVariables.clear();
    mDescriptions.clear();
}

bool VariableSet::Contains(const std::string& name) const
{
    return GetVariable(name) != nullptr;
}

boost::intrusive_ptr<IVariable> VariableSet::GetVariable(const std::string& name) const
{
    // A linear walk: the cost grows with the set size, and later variables with the same name are
    // never reached.
    for (const auto& variable : mVariables) {
        if (variable->GetDescription().Name == name) {
            return variable;
        }
    }
    return nullptr;
}

boost::intrusive_ptr<IVariable> VariableSet::GetVariable(unsigned int index) const
{
    if (index >= mVariables.size()) {
        return nullptr;
    }
    return mVariables[index];
}

void VariableSet::Update(float seconds)
{
    for (const auto& variable : mVariables) {
        variable->Update(seconds);
    }
}

void VariableSet::Remove(unsigned int index)
{
    if (index < mVariables.size()) {
        mVariables.erase(mVariables.begin() + index);
    }
}

void VariableSet::Remove(const boost::intrusive_ptr<IVariable>& variable)
{
    for (auto it = mVariables.begin(); it != mVariables.end(); ++it) {
        // Identity, not equality: a different object with the same description is left in place.
        if (it->get() == variable.get()) {
            mVariables.erase(it); // variable may refer to *it: nothing reads it afterwards
            return;
        }
    }
}

std::vector<VariableDesc>& VariableSet::GetDescriptions()
{
    // The cache is refilled on each call, so the returned reference reflects the variables at that
    // moment and is overwritten by the next call.
    mDescriptions.clear();
    mDescriptions.reserve(mVariables.size());
    for (const auto& variable : mVariables) {
        mDescriptions.push_back(variable->GetDescription());
    }
    return mDescriptions;
}

VariableSetPtr VariableSet::Clone(bool deep) const
{
    VariableSetPtr clone(new VariableSet());
    clone->mVariables.reserve(mVariables.size());
    for (const auto& variable : mVariables) {
        // A null clone falls back to sharing the original, so a deep clone always has as many
        // entries as this set.
        boost::intrusive_ptr<IVariable> copy = deep ? variable->Clone() : nullptr;
        clone->mVariables.push_back(copy ? copy : variable);
    }
    return clone;
}

void VariableSet::Add(const boost::intrusive_ptr<IVariable>& variable)
{
    mVariables.push_back(variable);
}

void VariableSet::Add(const VariableSetPtr& other)
{
    if (!other) {
        return;
    }
    // Copy first: when other is this set, appending while walking its own list would never end
    // (and would walk a reallocated vector).
    const VariableList added = other->mVariables;
    mVariables.insert(mVariables.end(), added.begin(), added.end());
}

void VariableSet::Serialize(const boost::shared_ptr<Vl::Core::Data::Chunk>& chunk, bool save)
{
    using Vl::Core::Data::Chunk;
    if (save) {
        boost::shared_ptr<Chunk> setChunk = Chunk::Create(SetChunkName);
        for (const auto& variable : mVariables) {
            // typeid on the dereferenced IVariable gives the dynamic class, so the child is named
            // after the concrete variable or track class the factory knows.
            const IVariable& object = *variable;
            boost::shared_ptr<Chunk> child =
                Chunk::Create(Vl::Core::Reflection::ConvertCppTypename(typeid(object).name()));
            VariableDesc desc = variable->GetDescription();
            // The description attributes go on the child first; the variable then adds its own
            // content to the same child.
            desc.Serialize(child, true);
            variable->Serialize(child, true);
            setChunk->Add(child);
        }
        chunk->Add(setChunk);
        return;
    }

    // Loading appends and never clears, so loading into a filled set keeps the old variables in
    // front.
    if (chunk->GetName() != SetChunkName) {
        return;
    }
    const VariableFactory& factory = GetVariableFactory();
    for (const auto& child : chunk->GetChildrenList()) {
        boost::intrusive_ptr<IVariable> variable(factory.Create(child->GetName()));
        if (!variable) {
            continue;
        }
        variable->Serialize(child, false);
        mVariables.push_back(variable);
    }
}

void UpdateVariableSetList(const std::vector<VariableSetPtr>& sets, float seconds)
{
    for (const auto& set : sets) {
        set->Update(seconds);
    }
}

} // namespace Vl::Orrel::Shader
