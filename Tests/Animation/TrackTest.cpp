/*
 * Tests how tracks behave at run time. The cases cover evaluating tracks with no key, one key or
 * several keys, the order in which the transform combines rotation and translation, and the way
 * each kind of copy shares key lists with its source. They also cover a deep VariableSet clone,
 * the rejection of foreign or null keys, the IVariable element operations that leave a track
 * unchanged, and the reflection of all nine classes. Tracks are built directly or filled through
 * MakeFilledTrack from the fixture.
 */
#include "Orrel/Animation/Track.h"

#include "Animation/TrackFixture.h"

#include "Orrel/Animation/Bone.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/CreateObject.h"
#include "Core/Reflection/QueryInterfaceOf.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::TransformPoint;
using Vl::Core::Reflection::GetTypeName;
using Vl::Orrel::Animation::ITrack;
using Vl::Orrel::Animation::TrackOf;
using Vl::Orrel::Shader::IVariable;
using namespace Vl::Orrel::Animation::Testing;

using LinearTrack = TrackOf<InterpolatorLinear, InterpolatorLinear>;
using TCBTrack = TrackOf<InterpolatorTCB, InterpolatorTCB>;
using LinearKey = ITrack::TranslationKey;
using LinearRotationKey = ITrack::RotationKey;

// Compares the matrices element by element with an absolute tolerance, 1e-6 by default.
void ExpectMatrixNear(const Matrix4x4<float>& actual, const Matrix4x4<float>& expected,
                      float tolerance = 1e-6f)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

TEST(TrackTest, NewTrackOfEveryClassEvaluatesToTheIdentity)
{
    ForEachTrackClass([](auto tag) {
        using C = typename decltype(tag)::Type;
        C track;
        EXPECT_FALSE(track.HasTranslationKeys());
        EXPECT_FALSE(track.HasRotationKeys());
        EXPECT_EQ(track.GetTranslation(1.0f), Vector3<float>(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(track.GetRotation(1.0f), Quaternion<float>(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(track.GetTransform(1.0f), Matrix4x4<float>());
        // GetData hands out the track object itself.
        EXPECT_EQ(track.GetData(), static_cast<void*>(&track));
    });
}

TEST(TrackTest, OneTranslationKeyHoldsAtEveryTimeWithNoRotation)
{
    LinearTrack track;
    track.AddTranslationKey(boost::make_shared<LinearKey>(5.0f, Vector3<float>(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(track.HasTranslationKeys());
    EXPECT_FALSE(track.HasRotationKeys());
    Matrix4x4<float> expected;
    expected.SetTranslation(1.0f, 2.0f, 3.0f);
    // A single key holds its value before and after its own time, and having no rotation keys
    // leaves the rotation as the identity.
    for (float time : {-10.0f, 0.0f, 5.0f, 100.0f}) {
        EXPECT_EQ(track.GetTransform(time), expected) << "time " << time;
    }
}

TEST(TrackTest, TransformRotatesFirstThenTranslates)
{
    LinearTrack track;
    // The quaternion (0, sin 45°, 0, cos 45°) is a 90-degree turn about y.
    track.AddRotationKey(boost::make_shared<LinearRotationKey>(
        0.0f, Quaternion<float>(0.0f, 0.7071068f, 0.0f, 0.7071068f)));
    track.AddTranslationKey(boost::make_shared<LinearKey>(0.0f, Vector3<float>(0.0f, 0.0f, 10.0f)));
    const Matrix4x4<float> transform = track.GetTransform(0.0f);
    // Rotating (1,0,0) first gives (0,0,-1), and translating by z = 10 then gives (0,0,9).
    // Translating first would have given (10,0,-1) instead.
    const Vector3<float> point = TransformPoint(Vector3<float>(1.0f, 0.0f, 0.0f), transform);
    EXPECT_NEAR(point.x, 0.0f, 1e-6f);
    EXPECT_NEAR(point.y, 0.0f, 1e-6f);
    EXPECT_NEAR(point.z, 9.0f, 1e-6f);
    // The fourth column stays (0,0,0,1), and the translation sits in m[12..14], as the expected
    // matrix in the next test also uses.
    EXPECT_EQ(transform.m[3], 0.0f);
    EXPECT_EQ(transform.m[7], 0.0f);
    EXPECT_EQ(transform.m[11], 0.0f);
    EXPECT_EQ(transform.m[15], 1.0f);
}

TEST(TrackTest, EvaluatesThroughItsInterpolatorsWithClamping)
{
    LinearTrack track;
    track.AddTranslationKey(boost::make_shared<LinearKey>(0.0f, Vector3<float>(0.0f, 0.0f, 0.0f)));
    track.AddTranslationKey(boost::make_shared<LinearKey>(2.0f, Vector3<float>(10.0f, 0.0f, 0.0f)));
    track.AddRotationKey(boost::make_shared<LinearRotationKey>(0.0f, Quaternion<float>()));
    track.AddRotationKey(boost::make_shared<LinearRotationKey>(
        2.0f, Quaternion<float>(0.0f, 0.7071068f, 0.0f, 0.7071068f)));
    // At -1 and 3 the values clamp to the first and last keys. At 1 the track is halfway: x = 5
    // and a 45° turn, with y = sin 22.5° and w = cos 22.5°. At 0.5 it is a quarter of the way:
    // 22.5°, with y = sin 11.25°.
    const struct {
        float time;
        float x;
        Quaternion<float> rotation;
    } cases[] = {
        {-1.0f, 0.0f, Quaternion<float>()},
        {1.0f, 5.0f, Quaternion<float>(0.0f, 0.3826834f, 0.0f, 0.9238795f)},
        {0.5f, 2.5f, Quaternion<float>(0.0f, 0.1950903f, 0.0f, 0.9807853f)},
        {3.0f, 10.0f, Quaternion<float>(0.0f, 0.7071068f, 0.0f, 0.7071068f)},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(track.GetTranslation(c.time).x, c.x, 1e-5f) << "time " << c.time;
        const Quaternion<float> q = track.GetRotation(c.time);
        EXPECT_NEAR(q.y, c.rotation.y, 1e-6f) << "time " << c.time;
        EXPECT_NEAR(q.w, c.rotation.w, 1e-6f) << "time " << c.time;
        Matrix4x4<float> expected;
        // The expected matrix is built from the track's own rotation with x placed in m[12], so
        // this checks how the transform is put together at each time.
        expected.FromQuaternion(q);
        expected.m[12] = c.x;
        ExpectMatrixNear(track.GetTransform(c.time), expected, 1e-5f);
    }
}

// Every way of copying a track shares its keys, in both directions, and the copy evaluates.
TEST(TrackTest, CopiesShareTheKeyListsOfTheirSource)
{
    using Copy = std::function<boost::intrusive_ptr<ITrack>(TCBTrack&)>;
    const struct {
        const char* how;
        Copy copy;
    } ways[] = {
        {"copy constructor", [](TCBTrack& t) { return boost::intrusive_ptr<ITrack>(new TCBTrack(t)); }},
        {"GetValue",
         [](TCBTrack& t) {
             return boost::intrusive_ptr<ITrack>(
                 new TCBTrack(boost::any_cast<const TCBTrack&>(t.GetValue(7))));
         }},
        {"Clone",
         [](TCBTrack& t) {
             return boost::intrusive_ptr<ITrack>(dynamic_cast<ITrack*>(t.Clone().get()));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        boost::intrusive_ptr<TCBTrack> source = MakeFilledTrack<TCBTrack>("Walk");
        boost::intrusive_ptr<ITrack> copy = way.copy(*source);
        ASSERT_NE(copy, nullptr);
        // The copy is a distinct object of the same class, yet it evaluates the same as its source
        // at every sampled time.
        EXPECT_NE(copy.get(), static_cast<ITrack*>(source.get()));
        EXPECT_NE(dynamic_cast<TCBTrack*>(copy.get()), nullptr);
        EXPECT_EQ(copy->GetDescription().Name, "Walk");
        EXPECT_EQ(copy->GetDescription().Size, 1);
        for (float time : {0.0f, 0.7f, 2.0f, 2.9f}) {
            EXPECT_EQ(copy->GetTransform(time), source->GetTransform(time)) << "time " << time;
        }

        using TK = TCBTrack::TranslationKeyClass;
        // A key added through the copy appears in the source: four keys, and after the last key
        // the value at time 4 is (9,9,9). A rotation key added to the source shows up in the copy
        // the same way.
        copy->AddTranslationKey(TranslationKey<TK>(4.0f, Vector3<float>(9.0f, 9.0f, 9.0f)));
        EXPECT_EQ(source->GetTranslationInterpolator().GetKeys().size(), 4u);
        EXPECT_EQ(source->GetTranslation(4.0f), Vector3<float>(9.0f, 9.0f, 9.0f));
        using RK = TCBTrack::RotationKeyClass;
        source->AddRotationKey(RotationKey<RK>(5.0f, AxisAngle(1.0f, Vector3<float>(0, 1, 0))));
        EXPECT_EQ(copy->GetRotation(5.0f), source->GetRotation(5.0f));
    }
}

// The compile pipeline clones every variable that is not Shareable: a track must come back as
// a working track, not be dropped.
TEST(TrackTest, DeepSetCloneOfAnUnshareableTrackHoldsAWorkingTrack)
{
    boost::intrusive_ptr<LinearTrack> track = MakeFilledTrack<LinearTrack>("Track0");
    Vl::Orrel::Shader::VariableDesc desc = track->GetDescription();
    // Clearing Shareable makes the deep set clone copy this track instead of sharing it.
    desc.Shareable = false;
    track->SetDescription(desc);
    Vl::Orrel::Shader::VariableSet set;
    set.Add(track);

    Vl::Orrel::Shader::VariableSetPtr clone = set.Clone(true);
    ASSERT_EQ(clone->GetVariableCount(), 1u);
    IVariable* variable = clone->GetVariable(0u).get();
    // The clone holds a different object, and that object is still a track with the same name and
    // transform.
    EXPECT_NE(variable, static_cast<IVariable*>(track.get()));
    ITrack* cloned = dynamic_cast<ITrack*>(variable);
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetDescription().Name, "Track0");
    EXPECT_EQ(cloned->GetTransform(1.25f), track->GetTransform(1.25f));
}

TEST(TrackTest, RejectsNullKeysAndKeysOfAnotherKind)
{
    TCBTrack track;
    // A TCB track refuses linear keys of either kind, and a null key, with the engine's Exception.
    // None of them is stored.
    EXPECT_THROW(track.AddTranslationKey(boost::make_shared<LinearKey>(0.0f, Vector3<float>())),
                 Vl::Core::Debug::Exception);
    EXPECT_THROW(track.AddRotationKey(boost::make_shared<LinearRotationKey>(0.0f, Quaternion<float>())),
                 Vl::Core::Debug::Exception);
    EXPECT_THROW(track.AddTranslationKey(nullptr), Vl::Core::Debug::Exception);
    EXPECT_FALSE(track.HasTranslationKeys());
    EXPECT_FALSE(track.HasRotationKeys());
}

TEST(TrackTest, ElementOperationsLeaveKeysAndDescriptionAlone)
{
    boost::intrusive_ptr<LinearTrack> track = MakeFilledTrack<LinearTrack>("Arm");
    const Matrix4x4<float> before = track->GetTransform(1.0f);
    float buffer[4] = {7.0f, 7.0f, 7.0f, 7.0f};
    // Read, Write, SetValue and Update must change neither the buffer nor the transform.
    track->Read(buffer, 4);
    track->Write(buffer, 4);
    track->SetValue(0, boost::any(3.0f));
    track->Update(10.0f);
    EXPECT_EQ(buffer[0], 7.0f);
    EXPECT_EQ(track->GetTransform(1.0f), before);

    Vl::Orrel::Shader::VariableDesc desc;
    desc.Name = "Leg";
    desc.Size = 4;
    desc.Dynamic = true;
    // SetDescription replaces the whole description, name, size and Dynamic alike, while the keys
    // and the transform stay.
    track->SetDescription(desc);
    EXPECT_EQ(track->GetDescription().Name, "Leg");
    EXPECT_EQ(track->GetDescription().Size, 4);
    EXPECT_TRUE(track->GetDescription().Dynamic);
    EXPECT_EQ(track->GetTransform(1.0f), before);
}

TEST(TrackTest, EveryClassIsReflectedWithItsTwoInterfaces)
{
    ForEachTrackClass([](auto tag) {
        using C = typename decltype(tag)::Type;
        const std::string name = GetTypeName<C>();
        boost::intrusive_ptr<Vl::Core::Reflection::IObject> object =
            Vl::Core::Reflection::CreateObject(name);
        ASSERT_NE(dynamic_cast<C*>(object.get()), nullptr) << name;
        EXPECT_EQ(object->GetType().GetName(), name);
        EXPECT_NE(Vl::Core::Reflection::QueryInterfaceOf<ITrack>(object), nullptr) << name;
        EXPECT_NE(Vl::Core::Reflection::QueryInterfaceOf<IVariable>(object), nullptr) << name;
        EXPECT_EQ(boost::any_cast<int>(object->GetType().GetProperty(boost::any(object.get()), "Null")), 0);
    });
    // A bone is reflected too but is no track.
    boost::intrusive_ptr<Vl::Orrel::Animation::Bone> bone(new Vl::Orrel::Animation::Bone());
    // A bone is reflected but does not answer for ITrack, and a plain float variable does not cast
    // to one.
    EXPECT_EQ(Vl::Core::Reflection::QueryInterfaceOf<ITrack>(bone), nullptr);
    // A plain variable is no track either.
    boost::intrusive_ptr<IVariable> variable(new Vl::Orrel::Shader::Variable<float>());
    EXPECT_EQ(dynamic_cast<ITrack*>(variable.get()), nullptr);
}

} // namespace
