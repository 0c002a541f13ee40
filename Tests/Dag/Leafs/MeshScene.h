#pragma once
// A universe on the recording device with two fake shaders ("Default", tag 0; "Metal", tag 1), a
// camera, and helpers that create leaves, transform groups and lights as the host does.

#include "Dag/Leafs/MeshFakes.h"
#include "Dag/UniverseFixture.h"

#include "Core/Data/Chunk.h"
#include "Core/Io/Url.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Orrel/Dag/Groups/TransformGroup.h"
#include "Orrel/Dag/Leafs/Light.h"

#include <string>
#include <utility>
#include <vector>

namespace MeshTest {

using namespace DagTest;
using namespace MeshFakes;

using Materials = std::vector<std::pair<std::string, std::string>>; // "Name", "Shader"

// Sets the properties through the object's type, then configures it with a chunk holding one
// "Material" child per entry.
template <class T>
void Configure(T& object, const Properties& properties, const Materials& materials = {})
{
    const boost::any self(static_cast<Vl::Core::Reflection::IObject*>(&object));
    for (const auto& property : properties) {
        object.GetType().SetProperty(self, property.first, property.second);
    }
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create("Actor");
    for (const auto& material : materials) {
        auto child = Vl::Core::Data::Chunk::Create("Material");
        child->SetAttribute("Name", material.first);
        child->SetAttribute("Shader", material.second);
        chunk->Add(child);
    }
    object.Configure(chunk, false);
}

inline boost::any UrlOf(const char* text)
{
    return boost::any(Vl::Core::Io::Url(text));
}

inline Vector3<float> TranslationOfMatrix(const Matrix4x4<float>& m)
{
    return {m(3, 0), m(3, 1), m(3, 2)};
}

struct MeshScene : UniverseFixture {
    boost::intrusive_ptr<Universe> universe;
    boost::intrusive_ptr<TestCamera> camera;
    boost::intrusive_ptr<FakeShader> defaultShader{new FakeShader("Default", 0)};
    boost::intrusive_ptr<FakeShader> metalShader{new FakeShader("Metal", 1)};
    std::vector<boost::intrusive_ptr<Vl::Core::Engine::Actor>> actors; // updated every frame

    MeshScene()
    {
        universe = Make();
        universe->SetId("Universe");
        camera = AddCamera(*universe);
        // Planes that every point lies in front of: the groups' frustum test lets all through.
        for (auto& plane : camera->frustum.planes) {
            plane.d = 1.0f;
        }
        Events().clear();
        BoundSets().clear();
    }

    // Parent and child hold each other; the groups let go of their children so that both go.
    ~MeshScene() override
    {
        for (auto& actor : actors) {
            if (auto group = Vl::Core::Reflection::QueryInterfaceOf<IGroup>(actor)) {
                group->RemoveAllChildren();
            }
        }
    }

    // One host frame: every actor's Update, then the universe's.
    void Frame()
    {
        for (auto& actor : actors) {
            actor->Update(0.016f);
        }
        universe->Update(0.016f);
    }

    template <class T>
    boost::intrusive_ptr<T> Add(const Properties& properties, const Materials& materials = {})
    {
        boost::intrusive_ptr<T> object(new T());
        Configure(*object, properties, materials);
        actors.push_back(object);
        return object;
    }

    boost::intrusive_ptr<Vl::Orrel::Dag::Groups::TransformGroup> AddGroup(const char* id,
                                                                         const Vector3<float>& at)
    {
        boost::intrusive_ptr<Vl::Orrel::Dag::Groups::TransformGroup> group(
            new Vl::Orrel::Dag::Groups::TransformGroup());
        group->SetId(id);
        Configure(*group, {{"Parent", Id("Universe")}, {"Position", boost::any(at)}});
        actors.push_back(group);
        return group;
    }

    std::vector<Event> EventsOf(const std::string& what) const
    {
        std::vector<Event> found;
        for (const Event& event : Events()) {
            if (event.what == what) {
                found.push_back(event);
            }
        }
        return found;
    }

    // The Draw calls of the device after its Clear, as (first, count).
    std::vector<std::pair<int, int>> DrawsAfterClear() const
    {
        std::vector<std::pair<int, int>> draws;
        bool cleared = false;
        for (const auto& call : device->GetCalls()) {
            if (call.method == Vl::TestSupport::DeviceMethod::Clear) {
                cleared = true;
            } else if (call.method == Vl::TestSupport::DeviceMethod::Draw && cleared) {
                draws.emplace_back(call.Arg<int>(0), call.Arg<int>(1));
            }
        }
        return draws;
    }
};

} // namespace MeshTest
