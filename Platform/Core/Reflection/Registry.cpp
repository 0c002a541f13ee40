/*
 * Keeps the process-wide registry of type objects as raw pointers. It holds one list in
 * registration order and, for each name, the live types that carry that name. RegisterType and
 * UnregisterType update both under one mutex. GetType answers the first live type for a name, and
 * GetTypes filters the order list down to those first types. NullType is the answer when no type
 * matches and the end of every parent chain. A type must unregister before its object is
 * destroyed, because the registry only stores pointers.
 */
#include "Core/Reflection/Registry.h"
#include "Core/Debug/Log.h"
#include "Core/Reflection/IType.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace Vl::Core::Reflection {

namespace {

// The end of every parent chain and the answer for unknown names.
class NullTypeObject : public IType {
public:
    const std::string& GetName() const override { return mName; }
    // The null type is its own parent, so a walk that only follows GetParent never ends; walkers
    // stop when a type equals the null type.
    const IType& GetParent() const override { return *this; }
    // Equality is by name, so any type whose name is "Null" compares equal to this one.
    bool Equals(const IType& other) const override { return other.GetName() == mName; }
    IUnknown* QueryInterface(const boost::any&, const std::string&) const override
    {
        return nullptr;
    }
    bool SupportsInterface(const std::string&) const override { return false; }
    boost::any CreateInstance() const override { return boost::any(); }
    const std::vector<std::string>& GetProperties() const override { return mNone; }
    boost::any GetProperty(const boost::any&, const std::string&) const override
    {
        return boost::any();
    }
    void SetProperty(const boost::any&, const std::string&, const boost::any&) const override {}

private:
    const std::string mName = "Null";
    const std::vector<std::string> mNone{};
};

// Types in registration order, and per name the live types in registration order (the first
// answers). Never destroyed: types of other libraries may unregister during process exit,
// after this library's statics would have been destroyed.
struct RegistryData {
    std::mutex mutex;
    std::vector<const IType*> order;
    std::unordered_map<std::string, std::vector<const IType*>> byName;
};

RegistryData& Data()
{
    // The data is allocated once and never freed, so unregistering during process exit still finds
    // valid data.
    static RegistryData* data = new RegistryData();
    return *data;
}

} // namespace

const IType& NullType()
{
    static const NullTypeObject* type = new NullTypeObject();
    return *type;
}

const IType& GetType(const std::string& name)
{
    RegistryData& data = Data();
    std::lock_guard<std::mutex> lock(data.mutex);
    auto found = data.byName.find(name);
    if (found == data.byName.end() || found->second.empty()) {
        return NullType();
    }
    return *found->second.front();
}

std::vector<const IType*> GetTypes()
{
    RegistryData& data = Data();
    std::lock_guard<std::mutex> lock(data.mutex);
    std::vector<const IType*> types;
    types.reserve(data.order.size());
    for (const IType* type : data.order) {
        // A name registered twice appears twice in the order list, but only the front of its name
        // list passes. Example: A1 and then A2 both named "A" give order [A1, A2] and output [A1].
        // After A1 unregisters, the output is [A2].
        if (data.byName[type->GetName()].front() == type) {
            types.push_back(type);
        }
    }
    return types;
}

void RegisterType(const IType& type)
{
    bool duplicate = false;
    {
        RegistryData& data = Data();
        std::lock_guard<std::mutex> lock(data.mutex);
        data.order.push_back(&type);
        std::vector<const IType*>& named = data.byName[type.GetName()];
        // The duplicate check happens under the lock, but the warning is logged only after the
        // lock is released, so logging never runs while the mutex is held.
        duplicate = !named.empty();
        named.push_back(&type);
    }
    if (duplicate) {
        VL_LOG(1, "Warning: Core: type " + type.GetName() +
                      " registered twice; the first registration answers");
    }
}

void UnregisterType(const IType& type)
{
    RegistryData& data = Data();
    std::lock_guard<std::mutex> lock(data.mutex);
    // Every occurrence of this pointer is removed from the order list.
    data.order.erase(std::remove(data.order.begin(), data.order.end(), &type), data.order.end());
    auto found = data.byName.find(type.GetName());
    if (found != data.byName.end()) {
        std::vector<const IType*>& named = found->second;
        named.erase(std::remove(named.begin(), named.end(), &type), named.end());
        // Dropping the emptied entry makes GetType answer the null type for that name again.
        if (named.empty()) {
            data.byName.erase(found);
        }
    }
}

} // namespace Vl::Core::Reflection
