#pragma once
// The scripting side every actor carries. When a script class is attached, the actor presents the
// script class's registered type instead of its own; without one (the usual case) it is inert.

#include <string>

namespace Vl::Core::Reflection {
class IType;
}

namespace Vl::Core::Scripting {

class ScriptWrapper {
public:
    ScriptWrapper() = default;
    virtual ~ScriptWrapper() = default;

    // True while a script class is attached: the actor's GetType then answers GetType below.
    bool IsScripted() const { return !mScriptClass.empty(); }
    // Attaches the script class registered under typeName; "" detaches.
    void SetScriptClass(const std::string& typeName) { mScriptClass = typeName; }
    const std::string& GetScriptClass() const { return mScriptClass; }
    // The registered type of the script class (the null type when none is attached or the name is
    // not registered).
    const Reflection::IType& GetType() const;

private:
    std::string mScriptClass;
};

} // namespace Vl::Core::Scripting
