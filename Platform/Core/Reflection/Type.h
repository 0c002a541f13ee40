#pragma once
// Base class of every registered type object.

#include "Core/Reflection/IType.h"

namespace Vl::Core::Reflection {

// A Type registers itself under its converted name when constructed and leaves the registry
// when destroyed, so a library unloaded with dlclose leaves no type behind. Derived type
// classes append to the protected name lists in their constructors and override
// CreateInstance, GetProperty and SetProperty.
class Type : public IType {
public:
    // rawName: the compiler's type name (typeid(C).name()); the type has no parent.
    explicit Type(const std::string& rawName);
    // rawParentName: the raw name of the registered base class. The parent is looked up by
    // name whenever it is asked for, so it may be registered later or by another library.
    Type(const std::string& rawName, const std::string& rawParentName);
    ~Type() override;

    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    const std::string& GetName() const override;
    const IType& GetParent() const override;
    bool Equals(const IType& other) const override;
    IUnknown* QueryInterface(const boost::any& object, const std::string& name) const override;
    bool SupportsInterface(const std::string& name) const override;
    // The base makes nothing: a null IObject*.
    boost::any CreateInstance() const override;
    const std::vector<std::string>& GetProperties() const override;
    // The base knows only "Null" and hands every other key to the parent.
    boost::any GetProperty(const boost::any& object, const std::string& key) const override;
    void SetProperty(const boost::any& object, const std::string& key,
                     const boost::any& value) const override;

    // The converted name of the parent ("" for none).
    const std::string& GetParentName() const { return mParentName; }

protected:
    std::vector<std::string> mPropertyNames;  // own configuration keys, in order
    std::vector<std::string> mInterfaceNames; // converted names of the offered interfaces

private:
    std::string mName;
    std::string mParentName;
};

} // namespace Vl::Core::Reflection
