/*
 * Implements the base type object. Each Type converts its raw compiler name in the constructor and
 * registers itself, and unregisters in the destructor. The parent is looked up by name in the
 * registry on every GetParent call, so the link works whichever library registers the parent and
 * in whatever order. SupportsInterface checks the type's own interface names and then walks the
 * parents in a loop, up to a fixed depth. GetProperty and SetProperty pass every key except "Null"
 * up the parent chain, which ends at the null type's empty answers.
 */
#include "Core/Reflection/Type.h"
#include "Core/Reflection/IObject.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeName.h"

namespace Vl::Core::Reflection {

namespace {

// Parent chains are short; a longer one is a cycle of misnamed parents and ends here.
constexpr int MaxParentDepth = 64;

} // namespace

Type::Type(const std::string& rawName) : mName(ConvertCppTypename(rawName))
{
    RegisterType(*this);
}

Type::Type(const std::string& rawName, const std::string& rawParentName)
    : mName(ConvertCppTypename(rawName)),
      mParentName(rawParentName.empty() ? std::string() : ConvertCppTypename(rawParentName))
{
    RegisterType(*this);
}

Type::~Type()
{
    UnregisterType(*this);
}

const std::string& Type::GetName() const
{
    return mName;
}

const IType& Type::GetParent() const
{
    // A type that names itself as parent would be its own parent forever, so it gets the null type
    // instead.
    if (mParentName.empty() || mParentName == mName) {
        return NullType();
    }
    // A parent that is not registered yet, or has been unloaded, resolves to the null type.
    return GetType(mParentName);
}

bool Type::Equals(const IType& other) const
{
    return mName == other.GetName();
}

IUnknown* Type::QueryInterface(const boost::any& object, const std::string& name) const
{
    if (!SupportsInterface(name)) {
        return nullptr;
    }
    // The pointer form of any_cast answers null instead of throwing. It matches only an exact
    // IObject*, so an any holding a pointer to a derived class gives nullptr.
    IObject* const* held = boost::any_cast<IObject*>(&object);
    if (held == nullptr || *held == nullptr) {
        return nullptr;
    }
    return *held;
}

bool Type::SupportsInterface(const std::string& name) const
{
    for (const std::string& own : mInterfaceNames) {
        if (own == name) {
            return true;
        }
    }
    // Walk the parents here rather than recursing, so a cycle cannot overflow the stack.
    const IType* type = &GetParent();
    // Example: if A's parent is B and B's parent is A, the loop stops after 64 steps and answers
    // false.
    for (int depth = 0; depth < MaxParentDepth && !type->Equals(NullType()); ++depth) {
        const Type* parent = dynamic_cast<const Type*>(type);
        if (parent == nullptr) {
            // A parent that is not a Type cannot be read directly, so it answers for itself and
            // the rest of its chain.
            return type->SupportsInterface(name);
        }
        for (const std::string& listed : parent->mInterfaceNames) {
            if (listed == name) {
                return true;
            }
        }
        type = &parent->GetParent();
    }
    return false;
}

boost::any Type::CreateInstance() const
{
    return boost::any(static_cast<IObject*>(nullptr));
}

const std::vector<std::string>& Type::GetProperties() const
{
    return mPropertyNames;
}

boost::any Type::GetProperty(const boost::any& object, const std::string& key) const
{
    // Every type answers the key "Null" itself with int 0 before consulting any parent.
    if (key == "Null") {
        return boost::any(0);
    }
    return GetParent().GetProperty(object, key);
}

void Type::SetProperty(const boost::any& object, const std::string& key,
                       const boost::any& value) const
{
    if (key == "Null") {
        return;
    }
    GetParent().SetProperty(object, key, value);
}

} // namespace Vl::Core::Reflection
