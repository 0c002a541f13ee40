// A plug-in for the reflection tests: a registered base class with one property and a derived
// class with its own properties and two interfaces, all registered when the library loads.

#include "Core/Plugin/PluginInterfaces.h"
#include "Core/Engine/Identifier.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/ClassType.h"
#include "Core/Reflection/Object.h"

#include <cstring>
#include <map>

namespace Vl::Tests::Plugin {

using Vl::Core::Reflection::ClassType;
using Vl::Core::Reflection::IType;

class Base : public Vl::Core::Reflection::Object {
public:
    VL_TYPE_DECLARATION(Base)
    const IType& GetType() const override;

protected:
    std::string mLabel = "base";
};

class Widget : public Base, public IGreeter, public ICounter {
public:
    VL_TYPE_DECLARATION(Widget)
    const IType& GetType() const override;

    std::string Greet() const override { return "Hello from " + mLabel; }
    int Increment() override { return ++mSize; }

private:
    int mSize = 1;
    float mScale = 1.0f;
    Vl::Core::Engine::Identifier mTarget = "Null";
};

class Base::BaseType : public ClassType<Base> {
public:
    BaseType() { AddProperty("Label", &Base::mLabel); }
};

class Widget::WidgetType : public ClassType<Widget, Base> {
public:
    WidgetType()
    {
        AddProperty("Size", &Widget::mSize);
        AddProperty("Scale", &Widget::mScale);
        AddProperty("Target", &Widget::mTarget);
        AddInterface<IGreeter>();
        AddInterface<ICounter>();
    }
};

// The derived class first: its parent is found by name when asked for, not at construction.
Widget::WidgetType Widget::sWidgetType;
Base::BaseType Base::sBaseType;

const IType& Base::GetType() const
{
    return sBaseType;
}

const IType& Widget::GetType() const
{
    return sWidgetType;
}

} // namespace Vl::Tests::Plugin

extern "C" void VlTestPluginTypeName(char* buffer, int size)
{
    const std::string name = Vl::Core::Reflection::GetTypeName<
        std::map<std::string, Vl::Core::Math::Vector3<float>*>>();
    std::strncpy(buffer, name.c_str(), static_cast<std::size_t>(size) - 1);
    buffer[size - 1] = '\0';
}
