#pragma once
// Shared pieces of the group tests: a leaf with a box, and a scene of actors made the way the
// host makes them (created by type name, properties converted from text and set through the
// type, then configured in order).

#include "Dag/SceneNodes.h"

#include "Orrel/Dag/BoundsType.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/IType.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/TypeName.h"
#include "Orrel/Dag/IGroup.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace GroupsTest {

using namespace DagTest;

// A drawable leaf with a box of its own: its world box is the box under the matrix it is asked
// with. Records the matrices of Cull.
class BoxLeaf : public TestDrawable {
public:
    BoxLeaf(std::string name, const Box<float>& local) : TestDrawable(std::move(name)), local(local) {}

    const Box<float>& GetBounds(int type, const Matrix4x4<float>& world) override
    {
        worldBox = local.Transform(world);
        return type == 1 || type == 2 ? worldBox : local;
    }
    bool HasBounds(int type) override { return type == 1 || type == 2; }
    void Cull(const Frustum<float>&, const Matrix4x4<float>& world) override
    {
        culled.push_back(world);
        visible = true;
    }

    Box<float> local;
    Box<float> worldBox;
    std::vector<Matrix4x4<float>> culled;
};

// The actors of one configuration, made as the host makes them. Breaks the child-parent
// reference cycles of every group it made when it goes.
class HostScene {
public:
    using Properties = std::vector<std::pair<std::string, std::string>>;

    ~HostScene()
    {
        for (auto& entry : entries) {
            if (auto group = Vl::Core::Reflection::QueryInterfaceOf<Vl::Orrel::Dag::IGroup>(entry.actor)) {
                group->RemoveAllChildren();
            }
        }
    }

    // Creates the actor by type name; it is configured by ConfigureAll.
    Vl::Core::Engine::Actor& Add(const std::string& typeName, const std::string& id,
                                 const Properties& properties = {})
    {
        boost::intrusive_ptr<Vl::Core::Reflection::IObject> object =
            Vl::Core::Reflection::CreateObject(typeName);
        boost::intrusive_ptr<Vl::Core::Engine::Actor> actor(
            dynamic_cast<Vl::Core::Engine::Actor*>(object.get()));
        EXPECT_TRUE(actor) << typeName << " is not an actor";
        actor->SetId(id);
        entries.push_back(Entry{actor, properties});
        return *actor;
    }

    // Sets every actor's properties and configures it with reload false, in the order added.
    void ConfigureAll()
    {
        for (auto& entry : entries) {
            Vl::Core::Reflection::IObject* object = entry.actor.get();
            const auto& type = object->GetType();
            for (const auto& [key, text] : entry.properties) {
                const boost::any current = type.GetProperty(boost::any(object), key);
                ASSERT_FALSE(current.empty()) << "no property " << key;
                const auto& target = Vl::Core::Reflection::GetType(
                    Vl::Core::Reflection::ConvertCppTypename(current.type().name()));
                const boost::any value = Vl::Core::Reflection::Convert(boost::any(text), target);
                ASSERT_FALSE(value.empty()) << key << " = " << text << " does not convert";
                type.SetProperty(boost::any(object), key, value);
            }
            auto chunk = Vl::Core::Data::Chunk::Create("Actor");
            entry.actor->Configure(chunk, false);
        }
    }

    template <class I>
    boost::intrusive_ptr<I> Get(const std::string& id)
    {
        return Vl::Core::Reflection::QueryInterfaceOf<I>(Vl::Core::Engine::FindActor(id));
    }

private:
    struct Entry {
        boost::intrusive_ptr<Vl::Core::Engine::Actor> actor;
        Properties properties;
    };
    std::vector<Entry> entries;
};

inline boost::intrusive_ptr<INode> Node(INode* node)
{
    return boost::intrusive_ptr<INode>(node);
}

} // namespace GroupsTest
