/*
 * Tests how tracks save their keys as chunk children and load them back. Save writes a track's
 * description the way the variable set does and then the track's own content. KeyChunk builds a
 * loadable chunk that holds hand-written key texts. The cases cover the exact text of each key
 * class and an XML round trip of a set holding all nine classes, compared by evaluated transforms.
 * They also cover loads that append, short or unparsable fields reading as zero, a failed
 * description load that leaves the track unchanged, and the renaming of ";" in names.
 */
#include "Orrel/Animation/Track.h"

#include "Animation/TrackFixture.h"

#include "Orrel/Shader/VariableSet.h"

#include "Core/Data/Chunk.h"
#include "Core/Data/XmlCodec.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkPtr;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Reflection::GetTypeName;
using Vl::Orrel::Animation::ITrack;
using Vl::Orrel::Animation::TrackOf;
using Vl::Orrel::Shader::VariableSet;
using namespace Vl::Orrel::Animation::Testing;

using LinearTrack = TrackOf<InterpolatorLinear, InterpolatorLinear>;

// The track's description as the variable set writes it, then the track's own content.
template <class C>
ChunkPtr Save(C& track)
{
    // Serialize writes when passed true and reads when passed false. The description goes in first
    // and the keys after it, into a chunk named after the concrete class.
    ChunkPtr chunk = Chunk::Create(GetTypeName<C>());
    Vl::Orrel::Shader::VariableDesc desc = track.GetDescription();
    desc.Serialize(chunk, true);
    track.Serialize(chunk, true);
    return chunk;
}

// A track chunk with a valid description and the given key children.
ChunkPtr KeyChunk(std::initializer_list<std::pair<const char*, const char*>> children)
{
    // An empty linear track gives a chunk with a valid description and no key children, so after
    // loading, the only keys are the children appended here, in the order given.
    LinearTrack empty;
    ChunkPtr chunk = Save(empty);
    for (const auto& child : children) {
        chunk->Add(Chunk::Create(child.first, child.second));
    }
    return chunk;
}

std::vector<std::string> ChildTexts(const Chunk& chunk)
{
    std::vector<std::string> texts;
    // Turning each child into "name=value" lets a whole list of key texts, order included, be
    // compared in one EXPECT_EQ.
    for (const auto& child : chunk.GetChildrenList()) {
        texts.push_back(child->GetName() + "=" + child->GetValue());
    }
    return texts;
}

// Equal to six significant digits (the precision of the saved key texts).
void ExpectSameTo6Digits(const Matrix4x4<float>& actual, const Matrix4x4<float>& expected,
                         float time)
{
    for (int i = 0; i < 16; ++i) {
        // The tolerance scales with the larger magnitude and never drops below an absolute floor.
        // An expected 200 allows 5e-6 * 200 = 1e-3, while values under 1 allow 5e-6.
        const float scale = std::max({1.0f, std::fabs(expected.m[i]), std::fabs(actual.m[i])});
        EXPECT_NEAR(actual.m[i], expected.m[i], 5e-6f * scale) << "time " << time << " element " << i;
    }
}

// One key of each of the six key classes, with its exact text.
TEST(TrackSerializeTest, WritesEachKeyClassInItsTextForm)
{
    // A rotation of 1.5 about y. The expected texts below show a rotation key written as time,
    // then axis, then angle: "2;0;1;0;1.5".
    const Quaternion<float> turn = AxisAngle(1.5f, Vector3<float>(0.0f, 1.0f, 0.0f));
    const Vector3<float> value(1.0f, 2.0f, 3.0f);
    using LinearT = InterpolatorLinear<float, Vector3<float>>::Key;
    using LinearR = InterpolatorLinear<float, Quaternion<float>>::Key;
    using TCBT = InterpolatorTCB<float, Vector3<float>>::Key;
    using TCBR = InterpolatorTCB<float, Quaternion<float>>::Key;
    using BezierT = InterpolatorBezier<float, Vector3<float>>::Key;
    using BezierR = InterpolatorBezier<float, Quaternion<float>>::Key;

    TrackOf<InterpolatorLinear, InterpolatorLinear> linear;
    linear.AddTranslationKey(boost::make_shared<LinearT>(0.5f, value));
    linear.AddRotationKey(boost::make_shared<LinearR>(2.0f, turn));
    // A linear translation key is its time followed by the three components.
    EXPECT_EQ(ChildTexts(*Save(linear)),
              (std::vector<std::string>{"TranslationKey=0.5;1;2;3", "RotationKey=2;0;1;0;1.5"}));

    TrackOf<InterpolatorTCB, InterpolatorTCB> tcb;
    tcb.AddTranslationKey(boost::make_shared<TCBT>(0.5f, value, 0.5f, 0.25f, -0.5f, 0.125f, 1.0f));
    tcb.AddRotationKey(boost::make_shared<TCBR>(2.0f, turn, 0.5f, 0.25f, -0.25f, 0.0f, 1.0f));
    // TCB keys append their five parameters after the value, in constructor order. The short-text
    // test shows this order is tension, continuity, bias, ease from, ease to.
    EXPECT_EQ(ChildTexts(*Save(tcb)),
              (std::vector<std::string>{"TranslationKey=0.5;1;2;3;0.5;0.25;-0.5;0.125;1",
                                        "RotationKey=2;0;1;0;1.5;0.5;0.25;-0.25;0;1"}));

    TrackOf<InterpolatorBezier, InterpolatorBezier> bezier;
    bezier.AddTranslationKey(boost::make_shared<BezierT>(0.5f, value, Vector3<float>(0.0f, 1.0f, 2.0f),
                                                         Vector3<float>(4.0f, 5.0f, 6.0f)));
    bezier.AddRotationKey(boost::make_shared<BezierR>(2.0f, turn));
    // A Bezier translation key appends its in control and then its out control. A Bezier rotation
    // key carries no control fields, so its text matches the linear one.
    EXPECT_EQ(ChildTexts(*Save(bezier)),
              (std::vector<std::string>{"TranslationKey=0.5;1;2;3;0;1;2;4;5;6",
                                        "RotationKey=2;0;1;0;1.5"}));

    // The Bezier rotation key's text is the core library's conversion, in both directions.
    const std::string text = boost::any_cast<std::string>(Vl::Core::Reflection::Convert(
        boost::any(BezierR(2.0f, turn)), Vl::Core::Reflection::GetTypeOf<std::string>()));
    // Converting the key to a string gives the same text the track writes, and converting that
    // text back restores the time and value.
    EXPECT_EQ(text, "2;0;1;0;1.5");
    const BezierR back = boost::any_cast<BezierR>(Vl::Core::Reflection::Convert(
        boost::any(text), Vl::Core::Reflection::GetTypeOf<BezierR>()));
    EXPECT_EQ(back.Time, 2.0f);
    EXPECT_NEAR(back.Value.y, turn.y, 1e-6f);
    EXPECT_NEAR(back.Value.w, turn.w, 1e-6f);
}

// The main round trip: one track of each class in a set, through the XML codec and back.
TEST(TrackSerializeTest, SetOfAllNineClassesEvaluatesTheSameAfterAnXmlRoundTrip)
{
    VariableSet set;
    int index = 0;
    // Tracks are named Track0 to Track8 in walk order, one of each class, each with three keys of
    // both kinds.
    ForEachTrackClass([&](auto tag) {
        using C = typename decltype(tag)::Type;
        set.Add(MakeFilledTrack<C>("Track" + std::to_string(index++)));
    });

    ChunkPtr root = Chunk::Create("Asset");
    // Saving into the root adds a "VariableSet" child, which is the chunk looked up after
    // decoding.
    set.Serialize(root, true);
    Vl::Core::Io::MemoryStream written;
    Vl::Core::Data::XmlCodec codec;
    codec.Encode(*root, written);
    // The read stream is built from the encoded bytes, so the loaded set has passed through the
    // text form of the XML codec.
    Vl::Core::Io::MemoryStream reading(written.GetBytes(), "set.xml");
    ChunkPtr loadedRoot = codec.Decode(reading, "set.xml");
    ASSERT_NE(loadedRoot->GetChild("VariableSet"), nullptr);

    VariableSet loaded;
    // Passing false to Serialize loads the set from the decoded chunk.
    loaded.Serialize(loadedRoot->GetChild("VariableSet"), false);
    ASSERT_EQ(loaded.GetVariableCount(), 9u);
    for (unsigned int i = 0; i < 9; ++i) {
        ITrack* original = dynamic_cast<ITrack*>(set.GetVariable(i).get());
        ITrack* copy = dynamic_cast<ITrack*>(loaded.GetVariable(i).get());
        ASSERT_NE(copy, nullptr) << "variable " << i;
        SCOPED_TRACE(GetTypeName<decltype(*copy)>() + " #" + std::to_string(i));
        // Each loaded variable must keep its position and its concrete class, not merely be some
        // ITrack.
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_EQ(copy->GetDescription().Name, original->GetDescription().Name);
        EXPECT_EQ(copy->GetDescription().ElementType, original->GetDescription().ElementType);
        EXPECT_EQ(copy->GetDescription().Size, 1);
        EXPECT_TRUE(copy->GetDescription().Shareable);
        for (int step = 0; step < 20; ++step) {
            // Times run from -0.5 to -0.5 + 0.21 * 19 = 3.49. The keys span 0 to 3, so the
            // comparison covers before the first key, between keys, and after the last one.
            const float time = -0.5f + 0.21f * static_cast<float>(step);
            ExpectSameTo6Digits(copy->GetTransform(time), original->GetTransform(time), time);
        }
    }
}

TEST(TrackSerializeTest, LoadingAppendsKeysInOrderPerNameAndIgnoresOtherChildren)
{
    const ChunkPtr chunk = KeyChunk({{"RotationKey", "0;0;1;0;0"},
                                     {"TranslationKey", "0;0;0;0"},
                                     {"Other", "5;5;5;5"},
                                     {"RotationKey", "2;0;1;0;1"},
                                     {"TranslationKey", "2;10;0;0"}});
    LinearTrack track;
    // The "Other" child is skipped. Keys of each name are taken in file order, giving two
    // translation keys and two rotation keys.
    track.Serialize(chunk, false);
    EXPECT_EQ(track.GetTranslationInterpolator().GetKeys().size(), 2u);
    EXPECT_EQ(track.GetRotationInterpolator().GetKeys().size(), 2u);
    // At time 1, halfway between x = 0 at time 0 and x = 10 at time 2, the interpolated value is
    // 5.
    EXPECT_NEAR(track.GetTranslation(1.0f).x, 5.0f, 1e-6f);
    // The rotation key at time 2 is angle 1 about y, so its quaternion's y is sin(0.5).
    EXPECT_NEAR(track.GetRotation(2.0f).y, std::sin(0.5f), 1e-6f);

    // Loading the same chunk again appends its keys to the existing ones instead of replacing
    // them, so each count doubles to 4.
    track.Serialize(chunk, false);
    EXPECT_EQ(track.GetTranslationInterpolator().GetKeys().size(), 4u);
    EXPECT_EQ(track.GetRotationInterpolator().GetKeys().size(), 4u);
}

// Short texts: every field they lack reads as 0 (a rotation without angle is the identity).
TEST(TrackSerializeTest, FieldsMissingFromAKeyTextReadAsZero)
{
    {
        LinearTrack track;
        // "3;0;1;0" has no angle, so it reads as angle 0, which is the identity. "1;2" gives time
        // 1 and x = 2, with y and z read as 0.
        track.Serialize(KeyChunk({{"RotationKey", "3;0;1;0"}, {"TranslationKey", "1;2"}}), false);
        const auto& rotation = *track.GetRotationInterpolator().GetKeys().at(0);
        EXPECT_EQ(rotation.Time, 3.0f);
        EXPECT_EQ(rotation.Value, Quaternion<float>());
        const auto& translation = *track.GetTranslationInterpolator().GetKeys().at(0);
        EXPECT_EQ(translation.Time, 1.0f);
        EXPECT_EQ(translation.Value, Vector3<float>(2.0f, 0.0f, 0.0f));
    }
    {
        using C = TrackOf<InterpolatorTCB, InterpolatorTCB>;
        C track;
        // An empty text reads as time 0 with every field 0. Only tension is present in the
        // translation text.
        track.Serialize(KeyChunk({{"TranslationKey", "1;2;3;4;0.5"}, {"RotationKey", ""}}), false);
        const auto& t = static_cast<const C::TranslationKeyClass&>(
            *track.GetTranslationInterpolator().GetKeys().at(0));
        EXPECT_EQ(t.Value, Vector3<float>(2.0f, 3.0f, 4.0f));
        EXPECT_EQ(t.Tension, 0.5f);
        EXPECT_EQ(t.Continuity, 0.0f);
        EXPECT_EQ(t.Bias, 0.0f);
        EXPECT_EQ(t.EaseFrom, 0.0f);
        EXPECT_EQ(t.EaseTo, 0.0f);
        const auto& r = static_cast<const C::RotationKeyClass&>(
            *track.GetRotationInterpolator().GetKeys().at(0));
        EXPECT_EQ(r.Time, 0.0f);
        EXPECT_EQ(r.Value, Quaternion<float>());
        EXPECT_EQ(r.Tension, 0.0f);
        EXPECT_EQ(r.EaseTo, 0.0f);
    }
    {
        using C = TrackOf<InterpolatorBezier, InterpolatorBezier>;
        C track;
        // Reading stops at the unparsable "oops": the in control keeps 4, and everything after it,
        // including the trailing 6, reads as 0. The rotation text "1;1;0;0" lacks its angle and so
        // reads as the identity.
        track.Serialize(KeyChunk({{"TranslationKey", "0;1;2;3;4;oops;6"}, {"RotationKey", "1;1;0;0"}}),
                        false);
        const auto& t = static_cast<const C::TranslationKeyClass&>(
            *track.GetTranslationInterpolator().GetKeys().at(0));
        EXPECT_EQ(t.InControl, Vector3<float>(4.0f, 0.0f, 0.0f));
        EXPECT_EQ(t.OutControl, Vector3<float>(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(track.GetRotationInterpolator().GetKeys().at(0)->Value, Quaternion<float>());
    }
}

TEST(TrackSerializeTest, FailedDescriptionLoadLeavesTheTrackAsItWas)
{
    boost::intrusive_ptr<LinearTrack> track = MakeFilledTrack<LinearTrack>("Walk");
    const ChunkPtr chunk = KeyChunk({{"TranslationKey", "9;9;9;9"}});
    // "many" cannot be read as the integer Size, so the load throws before any key is read. The
    // name and all three keys stay as they were.
    chunk->SetAttribute("Size", "many");
    EXPECT_THROW(track->Serialize(chunk, false), boost::bad_any_cast);
    EXPECT_EQ(track->GetDescription().Name, "Walk");
    EXPECT_EQ(track->GetTranslationInterpolator().GetKeys().size(), 3u);
}

// Bones name their tracks in a ";"-separated text that writes ";" as "_"; the track is saved
// under the same name so that the reference still holds after loading.
TEST(TrackSerializeTest, SemicolonInATrackNameIsWrittenAsUnderscoreWithAWarning)
{
    // Captures the log entries written while it exists, so the warning the save emits can be
    // checked.
    Vl::Core::Debug::LogCapture log;
    VariableSet set;
    set.Add(MakeFilledTrack<LinearTrack>("Arm;Left"));
    set.Add(MakeFilledTrack<LinearTrack>("Leg"));
    ChunkPtr root = Chunk::Create("Asset");
    set.Serialize(root, true);

    const auto& children = root->GetChild("VariableSet")->GetChildrenList();
    ASSERT_EQ(children.size(), 2u);
    // The saved Name attribute replaces ";" with "_", while the track in memory keeps its name.
    // Exactly one warning is logged, with code 1, starting with "Warning: " and naming the
    // original.
    EXPECT_EQ(children[0]->GetAttribute("Name"), "Arm_Left");
    EXPECT_EQ(children[1]->GetAttribute("Name"), "Leg");
    EXPECT_EQ(set.GetVariable(0u)->GetDescription().Name, "Arm;Left"); // the track keeps its name
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].code, 1);
    EXPECT_EQ(log.GetEntries()[0].message.rfind("Warning: ", 0), 0u) << log.GetEntries()[0].message;
    EXPECT_NE(log.GetEntries()[0].message.find("Arm;Left"), std::string::npos);

    VariableSet loaded;
    loaded.Serialize(root->GetChild("VariableSet"), false);
    // On loading, the track takes the underscored name that was written.
    EXPECT_EQ(loaded.GetVariable(0u)->GetDescription().Name, "Arm_Left");
}

} // namespace
