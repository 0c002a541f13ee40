#pragma once
// Actors and a fixture for the physics plug-in tests: a shape drawable standing in for a mesh, a
// body that records the "Collision" messages it gets, and a universe with one material.

#include "Dag/ActorHelpers.h"

#include "PhysicsKarma/Body.h"
#include "PhysicsKarma/Material.h"
#include "PhysicsKarma/Universe.h"

#include "Orrel/Dag/IDrawable.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Engine/Actor.h"
#include "Core/Reflection/ClassType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace PhysicsTest {

using Vl::Core::Engine::Identifier;
using Vl::Core::Math::Box;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using namespace Vl::Orrel::Dag;
using DagTest::Id;
using DagTest::Properties;
using DagTest::VectorNear;

// A drawable with a box, triangle corners, vertices and a pose; records every SetTransform.
class ShapeDrawable : public Vl::Core::Engine::Actor, public virtual IDrawable {
public:
    VL_TYPE_DECLARATION(ShapeDrawable)
    const Vl::Core::Reflection::IType& GetType() const override;

    int Accept(boost::intrusive_ptr<ISceneVisitor>&) override { return 0; }
    bool IsVisible() override { return true; }
    void SetVisible(bool) override {}
    const Box<float>& GetBounds(int, const Matrix4x4<float>&) override { return box; }
    bool HasBounds(int) override { return hasBounds; }
    void Cull(const Vl::Core::Math::Frustum<float>&, const Matrix4x4<float>&) override {}
    const Vector3<float>& GetPosition() override { return position; }
    const Vl::Core::Math::Quaternion<float>& GetRotation() override { return rotation; }
    const Vector3<float>& GetDirection() override { return direction; }
    const Matrix4x4<float>& GetTransform() override { return transform; }
    void SetPosition(const Vector3<float>& p) override { position = p; }
    void SetRotation(const Vl::Core::Math::Quaternion<float>& q) override { rotation = q; }
    void SetDirection(const Vector3<float>& d) override { direction = d; }
    void SetTransform(const Matrix4x4<float>& m) override
    {
        transform = m;
        transforms.push_back(m);
    }
    const std::vector<Vector3<float>>& GetTriangleVertices() override { return triangles; }
    const std::vector<Vector3<float>>& GetVertices() override { return vertices; }
    bool IsAuxiliary() override { return false; }
    void Render(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                boost::intrusive_ptr<Bucket>&, const Matrix4x4<float>&) override {}
    void AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                     const Matrix4x4<float>&) override {}
    bool Pick(int, int) override { return false; }

    // Box of the shape with the twelve triangles of its faces as corners (clockwise seen from
    // outside, the engine's front) and its eight corners as vertices.
    void SetBox(const Box<float>& b);
    // Replaces the triangles with a flat square grid in y = 0 from low to high along x and z,
    // of cells x cells squares, two triangles each, facing up as the engine's meshes face.
    void SetGrid(float low, float high, int cells);
    // Places the drawable at a translation without rotation.
    void PlaceAt(float x, float y, float z);

    Box<float> box;
    bool hasBounds = true;
    std::vector<Vector3<float>> triangles;
    std::vector<Vector3<float>> vertices;
    Vector3<float> position;
    Vector3<float> direction{0.0f, 0.0f, 1.0f};
    Vl::Core::Math::Quaternion<float> rotation;
    Matrix4x4<float> transform;
    std::vector<Matrix4x4<float>> transforms;
};

// A body that records the "Collision" messages it receives (sender and value).
class RecordingBody : public Vl::PhysicsKarma::Body {
public:
    void InitializeMessageMap() override;
    std::vector<std::pair<Identifier, Identifier>> collisions;
};

// Creates an actor, names it, sets its properties through its type and configures it.
template <class T>
boost::intrusive_ptr<T> MakeActor(const char* id, const Properties& properties)
{
    boost::intrusive_ptr<T> actor(new T());
    actor->SetId(Identifier(id));
    DagTest::SetProperties(*actor, properties);
    boost::shared_ptr<Vl::Core::Data::Chunk> chunk = Vl::Core::Data::Chunk::Create(id);
    actor->Configure(chunk, false);
    return actor;
}

// The height of the drawable's lowest vertex (a box's or a hull's lowest corner).
inline float LowestVertex(const ShapeDrawable& d)
{
    const auto& t = d.transform;
    float lowest = 1e30f;
    for (const Vector3<float>& c : d.vertices) {
        lowest = std::min(lowest, t(3, 1) + c.x * t(0, 1) + c.y * t(1, 1) + c.z * t(2, 1));
    }
    return lowest;
}

// A configured universe "World" with a material "Stone", and helpers for drawables and bodies.
// The drawable turned by the angle in degrees about the axis (through its centre).
inline void Turn(ShapeDrawable& d, float x, float y, float z, float degrees)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    x /= length, y /= length, z /= length;
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float t = 1.0f - c;
    const float r[3][3] = {{t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                           {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                           {t * x * z + s * y, t * y * z - s * x, t * z * z + c}};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            d.transform(i, k) = r[i][k];
        }
    }
}

class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsFixture();

    // A drawable actor with the box, placed at the translation.
    boost::intrusive_ptr<ShapeDrawable> Drawable(const char* id, const Box<float>& box, float x,
                                                 float y, float z);
    // A body on a drawable used as both model and target, with extra properties.
    boost::intrusive_ptr<RecordingBody> MakeBody(const char* id, const char* drawable,
                                                 Properties extra = {});
    // Friction between the stone bodies by the normal force, as scenes set it.
    void Rough(float coefficient = 0.6f);
    // Runs frames of the universe and the bodies.
    void Run(int frames, float dt = 0.02f);

    Vl::Core::Debug::LogCapture log;
    boost::intrusive_ptr<Vl::PhysicsKarma::Universe> universe;
    boost::intrusive_ptr<Vl::PhysicsKarma::Material> material;
    std::vector<boost::intrusive_ptr<ShapeDrawable>> drawables;
    std::vector<boost::intrusive_ptr<RecordingBody>> bodies;
};

} // namespace PhysicsTest
