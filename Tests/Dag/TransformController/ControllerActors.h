#pragma once
// Shared helpers of the transform controller tests: a drawable actor that records the pose calls
// it receives, creating an actor the way the host does, and holding keys.

#include "Dag/ActorHelpers.h"
#include "Dag/SceneNodes.h"

#include "Orrel/Dag/IDrawable.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Actor.h"
#include "Core/Io/InputState.h"
#include "Core/Math/Box.h"
#include "Core/Reflection/ClassType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace ControllerTest {

using Vl::Core::Math::Box;
using Vl::Core::Math::Frustum;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Quaternion;
using Vl::Core::Math::Vector3;
using namespace Vl::Orrel::Dag;

// A drawable actor standing in for a mesh: its pose is what it was last given (DrawablePose), and
// every pose call is recorded in order.
class DrawableActor : public Vl::Core::Engine::Actor, public DagTest::DrawablePose {
public:
    VL_TYPE_DECLARATION(DrawableActor)
    const Vl::Core::Reflection::IType& GetType() const override;

    int Accept(boost::intrusive_ptr<ISceneVisitor>&) override { return 0; }
    bool IsVisible() override { return true; }
    void SetVisible(bool) override {}
    const Box<float>& GetBounds(int, const Matrix4x4<float>&) override { return box; }
    bool HasBounds(int) override { return false; }
    void Cull(const Frustum<float>&, const Matrix4x4<float>&) override {}

    void SetPosition(const Vector3<float>& p) override
    {
        DrawablePose::SetPosition(p);
        positions.push_back(p);
    }
    void SetRotation(const Quaternion<float>& q) override
    {
        DrawablePose::SetRotation(q);
        rotations.push_back(q);
    }
    void SetDirection(const Vector3<float>& d) override
    {
        DrawablePose::SetDirection(d);
        directions.push_back(d);
    }
    void SetTransform(const Matrix4x4<float>& m) override
    {
        DrawablePose::SetTransform(m);
        transforms.push_back(m);
    }
    bool IsAuxiliary() override { return false; }
    void Render(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                boost::intrusive_ptr<Bucket>&, const Matrix4x4<float>&) override {}
    void AddToSorter(boost::intrusive_ptr<ICamera>&, boost::intrusive_ptr<Sorter>&,
                     const Matrix4x4<float>&) override {}

    Box<float> box;
    std::vector<Vector3<float>> positions;
    std::vector<Quaternion<float>> rotations;
    std::vector<Vector3<float>> directions;
    std::vector<Matrix4x4<float>> transforms;
};

class DrawableActor::DrawableActorType
    : public Vl::Core::Reflection::ClassType<DrawableActor, Vl::Core::Engine::Actor> {
public:
    DrawableActorType() { AddInterface<IDrawable>(); }
};

using DagTest::Id;
using DagTest::Properties;
using DagTest::TranslationOf;
using DagTest::VectorNear;

// Creates a T, sets its properties through its type as the host does from a document, and
// configures it (reload false) with the chunk (an empty one when none is given).
template <class T>
boost::intrusive_ptr<T> Make(const Properties& properties,
                             boost::shared_ptr<Vl::Core::Data::Chunk> chunk = nullptr)
{
    if (!chunk) {
        chunk = Vl::Core::Data::Chunk::Create("Controller");
    }
    return DagTest::MakeConfigured<T>(properties, chunk);
}

// Holds the keys for its lifetime.
class HeldKeys {
public:
    HeldKeys(std::initializer_list<int> codes) : mCodes(codes)
    {
        for (int code : mCodes) {
            Vl::Core::Io::InputState::Press(code);
        }
    }
    ~HeldKeys() { Vl::Core::Io::InputState::ReleaseAll(); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    std::vector<int> mCodes;
};

inline ::testing::AssertionResult MatrixNear(const Matrix4x4<float>& actual,
                                             const Matrix4x4<float>& expected,
                                             float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(actual.Data()[i] - expected.Data()[i]) > tolerance) {
            return ::testing::AssertionFailure() << "element " << i << " is " << actual.Data()[i]
                                                 << ", expected " << expected.Data()[i];
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace ControllerTest
