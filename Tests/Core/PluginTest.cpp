// A plug-in library registers its classes when opened and removes them when closed; its
// objects are created, configured and asked for interfaces by name across the boundary.

#include "Core/Plugin/PluginInterfaces.h"
#include "Core/Engine/Identifier.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypesImplementing.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace Vl::Core::Reflection;
using namespace Vl::Tests::Plugin;
using Vl::Core::Engine::Identifier;

// Walks every registered type and compares converted names, so the check depends on the registry's
// listing, not on a name lookup.
bool IsListed(const std::string& name)
{
    for (const IType* type : GetTypes()) {
        if (type->GetName() == name) {
            return true;
        }
    }
    return false;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A Widget type still listed from an earlier test fails here, before loading, rather than
        // confusing later checks.
        ASSERT_FALSE(IsListed(WidgetTypeName));
        // RTLD_NOW resolves every symbol at load, so a missing one fails in SetUp. Loading
        // constructs the plug-in's static type objects, which register Base and Widget.
        mLibrary = dlopen(VL_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mLibrary, nullptr) << dlerror();
    }
    void TearDown() override
    {
        // Close() has already unloaded and cleared the handle when it was called, so the library
        // is never closed twice.
        if (mLibrary != nullptr) {
            dlclose(mLibrary);
        }
    }
    void Close()
    {
        // Asserts the unload succeeded and clears the handle so TearDown skips it.
        ASSERT_EQ(dlclose(mLibrary), 0);
        mLibrary = nullptr;
    }

    void* mLibrary = nullptr;
};

TEST_F(PluginTest, ClassIsCreatedConfiguredAndQueriedByName)
{
    {
        boost::intrusive_ptr<IObject> widget = CreateObject(WidgetTypeName);
        const IType& type = widget->GetType();
        EXPECT_EQ(type.GetParent().GetName(), BaseTypeName);
        // Type methods take the object as a boost::any holding its IObject pointer.
        const boost::any held(widget.get());

        type.SetProperty(held, "Size", boost::any(41));
        type.SetProperty(held, "Label", boost::any(std::string("plug-in"))); // parent's key
        type.SetProperty(held, "Null", boost::any(3.0));
        type.SetProperty(held, "Missing", boost::any(3.0)); // through the chain to its end
        // A value of the wrong held type throws instead of being converted, for the Identifier
        // property as well.
        EXPECT_THROW(type.SetProperty(held, "Size", boost::any(std::string("42"))),
                     boost::bad_any_cast);
        EXPECT_THROW(type.SetProperty(held, "Target", boost::any(std::string("Cam"))),
                     boost::bad_any_cast);
        type.SetProperty(held, "Target", boost::any(Identifier("Cam")));

        EXPECT_EQ(boost::any_cast<int>(type.GetProperty(held, "Size")), 41);
        EXPECT_EQ(boost::any_cast<float>(type.GetProperty(held, "Scale")), 1.0f);
        EXPECT_EQ(boost::any_cast<Identifier>(type.GetProperty(held, "Target")), Identifier("Cam"));
        EXPECT_EQ(boost::any_cast<int>(type.GetProperty(held, "Null")), 0);
        EXPECT_TRUE(type.GetProperty(held, "Missing").empty());

        boost::intrusive_ptr<IGreeter> greeter = QueryInterfaceOf<IGreeter>(widget);
        boost::intrusive_ptr<ICounter> counter = QueryInterfaceOf<ICounter>(widget);
        ASSERT_TRUE(greeter && counter);
        EXPECT_EQ(greeter->Greet(), "Hello from plug-in");
        EXPECT_EQ(counter->Increment(), 42);
        EXPECT_EQ(QueryInterfaceOf<IUnlisted>(widget), nullptr);
        // Three references, from widget, greeter and counter, share the object's one count.
        EXPECT_EQ(widget->GetRefCount(), 3u);

        const std::vector<const IType*> greeters = GetTypesImplementing<IGreeter>();
        ASSERT_EQ(greeters.size(), 1u);
        EXPECT_EQ(greeters[0], &type);
    }
    // After unloading, neither plug-in class is listed, lookup by name answers the null type, and
    // no type implements IGreeter.
    Close();
    EXPECT_FALSE(IsListed(WidgetTypeName));
    EXPECT_FALSE(IsListed(BaseTypeName));
    EXPECT_TRUE(GetType(WidgetTypeName).Equals(NullType()));
    EXPECT_TRUE(GetTypesImplementing<IGreeter>().empty());
}

TEST_F(PluginTest, TypeNamesAreTheSameInPluginAndProgram)
{
    using Vl::Core::Math::Vector3;
    // dlsym answers void*, cast to the signature declared next to the export.
    auto pluginName =
        reinterpret_cast<void (*)(char*, int)>(dlsym(mLibrary, "VlTestPluginTypeName"));
    ASSERT_NE(pluginName, nullptr) << dlerror();
    char buffer[512];
    // With 512 bytes the plug-in copies at most 511 characters and terminates the buffer.
    pluginName(buffer, sizeof(buffer));
    // A template name with standard-library and engine arguments must come out identical on both
    // sides, or names would not match across the boundary.
    EXPECT_EQ(std::string(buffer), (GetTypeName<std::map<std::string, Vector3<float>*>>()));
}

} // namespace
