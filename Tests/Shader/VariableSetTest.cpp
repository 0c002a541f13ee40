/*
 * Exercises VariableSet: saving it to and loading it from document chunks, lookup and removal by
 * name, index or pointer, shallow and deep cloning, and appending one set to another. MakeFullSet
 * builds one variable for each class the factory creates, with awkward values in the classes whose
 * elements can be compared. The round-trip test writes that set to an in-memory XML document,
 * reads it back, and compares class, description and elements entry by entry. ClassName and
 * Elements turn a variable into its dynamic class name and a copy of its elements for those
 * comparisons.
 */
#include "Orrel/Shader/VariableSet.h"

#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableFactory.h"
#include "ShaderDataFixture.h"

#include "Core/Data/Chunk.h"
#include "Core/Data/Document.h"
#include "Core/Debug/Exception.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Reflection/TypeName.h"
#include "Core/Reflection/TypeOf.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cfloat>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkPtr;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Core::Reflection::GetTypeName;
using Vl::Orrel::Animation::Bone;
using namespace Vl::Orrel::Shader;
using namespace Vl::Orrel::Shader::Testing;

// Only the x translation changes between calls. The y and z values, -2.5 and 0.125, are exact in
// binary floating point, and track names are added in the order given.
Bone MakeBone(const std::string& name, const std::string& parent, float x,
              std::vector<std::string> tracks)
{
    Bone bone;
    bone.SetName(name);
    bone.SetParentName(parent);
    Matrix4x4<float> m;
    m.SetTranslation(x, -2.5f, 0.125f);
    bone.SetInitMatrix(m);
    for (const std::string& track : tracks) {
        bone.AddAnimationTrackName(track);
    }
    return bone;
}

// The classes whose elements the round trip fills and compares one by one.
bool IsFilledClass(const std::string& name)
{
    // Matching is by exact type name. MakeFullSet treats any creator not in this list as a track
    // class and gives it no elements to compare.
    for (const std::string& filled :
         {GetTypeName<Variable<Vector3<float>>>(), GetTypeName<Variable<Vector4<float>>>(),
          GetTypeName<Variable<Vector2<float>>>(), GetTypeName<Variable<unsigned int>>(),
          GetTypeName<Variable<std::string>>(), GetTypeName<Variable<Bone>>()}) {
        if (name == filled) {
            return true;
        }
    }
    return false;
}

// A set holding one variable of every class the factory creates, with awkward values.
VariableSetPtr MakeFullSet()
{
    auto set = boost::make_shared<VariableSet>();
    // These values stress the text round trip: a very small value, FLT_MAX, negative zero,
    // 16777217 (which a float cannot hold, so it is stored as 16777216) and one third.
    auto positions = MakeVariable<Vector3<float>>(
        "VertexPosition", {{1.0f, -2.0f, 3.5f}, {0.1f, 1e-30f, FLT_MAX}, {-0.0f, 16777217.0f, 1.0f / 3.0f}});
    // The positions are copied into a second variable whose description is VertexPositionDesc with
    // Size 3 and Dynamic set, so non-default fields go through the round trip too. SetDescription
    // comes first so that Write has three elements to fill.
    VariableDesc desc = VertexPositionDesc();
    desc.Size = 3;
    desc.Dynamic = true;
    auto described = boost::intrusive_ptr<Variable<Vector3<float>>>(new Variable<Vector3<float>>());
    described->SetDescription(desc);
    described->Write(positions->GetData(), 3);
    set->Add(described);
    set->Add(MakeVariable<Vector4<float>>("VertexWeights", {{0.25f, 0.5f, 0.125f, 0.125f}}));
    set->Add(MakeVariable<Vector2<float>>("VertexTexCoord0", {{0.0f, 1.0f}, {0.3f, 0.7f}}));
    // The largest unsigned value makes the text form keep all 32 bits.
    set->Add(MakeVariable<unsigned int>("TriangleList", {0, 1, 2, std::numeric_limits<unsigned int>::max()}));
    // These strings hold XML-special characters, quotes and a semicolon, an empty string, and
    // leading and trailing spaces; each must come back unchanged.
    set->Add(MakeVariable<std::string>("MaterialName", {"Stone <&> \"quoted\";x", "", "  spaced  "}));
    set->Add(MakeVariable<Bone>("Bones", {MakeBone("Hip", "Null", 1.0f, {"Walk", "Run"}),
                                          MakeBone("Knee", "Hip", 0.5f, {})}));
    // Every other class the factory knows (the animation tracks), as made by the factory.
    int other = 0;
    // Each remaining creator gives one variable with one element, named Track0, Track1 and so on.
    // Its ElementType is overwritten with the creator's class name, so the round trip can compare
    // it.
    for (const auto& creator : GetVariableFactory().GetCreators()) {
        if (IsFilledClass(creator->GetName())) {
            continue;
        }
        boost::intrusive_ptr<IVariable> variable(creator->Create());
        VariableDesc desc = MakeDesc<float>("Track" + std::to_string(other++), 1, true);
        desc.ElementType = creator->GetName();
        variable->SetDescription(desc);
        set->Add(variable);
    }
    return set;
}

// Dereferencing first makes typeid report the dynamic class of the object rather than the static
// pointer type, so a variable loaded through the factory can be compared with the one that was
// saved.
std::string ClassName(const boost::intrusive_ptr<IVariable>& variable)
{
    const IVariable& object = *variable;
    return Vl::Core::Reflection::ConvertCppTypename(typeid(object).name());
}

template <class T>
std::vector<T> Elements(const boost::intrusive_ptr<IVariable>& variable)
{
    auto* typed = dynamic_cast<Variable<T>*>(variable.get());
    if (typed == nullptr) {
        ADD_FAILURE() << "variable " << variable->GetDescription().Name << " is not a "
                      << GetTypeName<Variable<T>>();
        return {};
    }
    return std::vector<T>(typed->GetElements(), typed->GetElements() + typed->GetSize());
}

void ExpectSameBones(const std::vector<Bone>& actual, const std::vector<Bone>& expected)
{
    // An ASSERT inside a void helper only returns from the helper; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].GetName(), expected[i].GetName());
        EXPECT_EQ(actual[i].GetParentName(), expected[i].GetParentName());
        EXPECT_EQ(actual[i].GetInitMatrix(), expected[i].GetInitMatrix()); // exact in six digits
        ASSERT_EQ(actual[i].GetAnimationTrackCount(), expected[i].GetAnimationTrackCount());
        for (unsigned int t = 0; t < actual[i].GetAnimationTrackCount(); ++t) {
            EXPECT_EQ(actual[i].GetAnimationTrackName(t), expected[i].GetAnimationTrackName(t));
        }
    }
}

void ExpectSameDescription(const VariableDesc& actual, const VariableDesc& expected)
{
    EXPECT_EQ(actual.Name, expected.Name);
    EXPECT_EQ(actual.ElementType, expected.ElementType);
    EXPECT_EQ(actual.Size, expected.Size);
    EXPECT_EQ(actual.Frequency, expected.Frequency);
    EXPECT_EQ(actual.Dynamic, expected.Dynamic);
    EXPECT_EQ(actual.Shareable, expected.Shareable);
    EXPECT_EQ(actual.External, expected.External);
}

TEST(VariableSetTest, EveryFactoryClassSurvivesAnAssetDocument)
{
    // The set is saved under a root named Asset, written as XML into memory, reloaded, and then
    // loaded from the VariableSet child rather than the root.
    const VariableSetPtr saved = MakeFullSet();
    Vl::Core::Data::Document document;
    document.GetRoot()->SetName("Asset");
    saved->Serialize(document.GetRoot(), true);
    Vl::Core::Io::MemoryStream stream;
    document.SaveDocument(stream, "xml");

    Vl::Core::Io::MemoryStream input(stream.GetBytes());
    Vl::Core::Data::Document read;
    read.LoadDocument(input, "xml");
    ASSERT_EQ(read.GetRoot()->GetName(), "Asset");
    const ChunkPtr setChunk = read.GetRoot()->GetChild("VariableSet");
    ASSERT_TRUE(setChunk);

    VariableSet loaded;
    loaded.Serialize(setChunk, false);
    ASSERT_EQ(loaded.GetVariableCount(), saved->GetVariableCount());
    // The count must also equal the number of factory creators, because MakeFullSet makes exactly
    // one variable per creator.
    EXPECT_EQ(loaded.GetVariableCount(), GetVariableFactory().GetCreators().size());
    // For every entry, the loaded variable must have the same dynamic class and every description
    // field must match what was saved.
    for (unsigned int i = 0; i < loaded.GetVariableCount(); ++i) {
        SCOPED_TRACE(saved->GetVariable(i)->GetDescription().Name);
        EXPECT_EQ(ClassName(loaded.GetVariable(i)), ClassName(saved->GetVariable(i)));
        ExpectSameDescription(loaded.GetVariable(i)->GetDescription(),
                              saved->GetVariable(i)->GetDescription());
    }
    // Element-by-element checks cover only indexes 0 to 5, the filled classes, in the order
    // MakeFullSet added them. The track variables are checked by class and description only.
    EXPECT_EQ(Elements<Vector3<float>>(loaded.GetVariable(0u)), Elements<Vector3<float>>(saved->GetVariable(0u)));
    EXPECT_EQ(Elements<Vector4<float>>(loaded.GetVariable(1u)), Elements<Vector4<float>>(saved->GetVariable(1u)));
    EXPECT_EQ(Elements<Vector2<float>>(loaded.GetVariable(2u)), Elements<Vector2<float>>(saved->GetVariable(2u)));
    EXPECT_EQ(Elements<unsigned int>(loaded.GetVariable(3u)), Elements<unsigned int>(saved->GetVariable(3u)));
    EXPECT_EQ(Elements<std::string>(loaded.GetVariable(4u)), Elements<std::string>(saved->GetVariable(4u)));
    ExpectSameBones(Elements<Bone>(loaded.GetVariable(5u)), Elements<Bone>(saved->GetVariable(5u)));
}

TEST(VariableSetTest, SaveAppendsOneVariableSetChunkNamedByClass)
{
    auto parent = Chunk::Create("Asset");
    parent->Add(Chunk::Create("Before"));
    // An empty set still appends a VariableSet chunk after the existing children, and that chunk
    // has no children of its own.
    VariableSet().Serialize(parent, true);
    ASSERT_EQ(parent->GetChildCount(), 2u);
    EXPECT_EQ(parent->GetChildren()[1]->GetName(), "VariableSet");
    EXPECT_EQ(parent->GetChildren()[1]->GetChildCount(), 0u);

    // A second save appends another chunk at index 2 rather than reusing the first. Each variable
    // becomes a child named by its class, with a Size attribute and one Element child per element.
    MakeFullSet()->Serialize(parent, true);
    const ChunkPtr setChunk = parent->GetChildren()[2];
    ASSERT_GE(setChunk->GetChildCount(), 6u);
    EXPECT_EQ(setChunk->GetChildren()[0]->GetName(), GetTypeName<Variable<Vector3<float>>>());
    EXPECT_EQ(setChunk->GetChildren()[0]->GetAttribute("Size"), "3");
    EXPECT_EQ(setChunk->GetChildren()[0]->GetChildren("Element").size(), 3u);
    EXPECT_EQ(setChunk->GetChildren()[5]->GetName(), GetTypeName<Variable<Bone>>());
}

TEST(VariableSetTest, LoadReadsOnlyAVariableSetChunkAndSkipsUnknownChildren)
{
    auto asset = Chunk::Create("Asset");
    MakeFullSet()->Serialize(asset, true);
    VariableSet fromAsset;
    // Given the Asset chunk instead of its VariableSet child, the load adds no variables.
    fromAsset.Serialize(asset, false);
    EXPECT_EQ(fromAsset.GetVariableCount(), 0u);

    auto setChunk = Chunk::Create("VariableSet");
    setChunk->Add(MakeVariableChunk("Odd", GetTypeName<Vector3<float>>(), "1", {"1;2;3"}));
    // A child whose name is not a factory class is skipped, and loading goes on to the next child.
    setChunk->GetChildren()[0]->SetName("NoSuchVariableClass");
    ChunkPtr known = MakeVariableChunk("Known", GetTypeName<Vector3<float>>(), "1", {"4;5;6"});
    known->SetName(GetTypeName<Variable<Vector3<float>>>());
    setChunk->Add(known);

    VariableSet set;
    set.Add(MakeVariable<float>("Existing", {1.0f}));
    set.Serialize(setChunk, false);
    ASSERT_EQ(set.GetVariableCount(), 2u); // appended after what the set held
    EXPECT_EQ(set.GetVariable(1u)->GetDescription().Name, "Known");
    EXPECT_EQ(Elements<Vector3<float>>(set.GetVariable(1u))[0], Vector3<float>(4, 5, 6));
}

TEST(VariableSetTest, LoadStopsAtTheFirstVariableThatFails)
{
    auto setChunk = Chunk::Create("VariableSet");
    const std::string vector3Class = GetTypeName<Variable<Vector3<float>>>();
    // This builds three Vector3 children with sizes 1, 5 and 1, each holding a single element, so
    // only the second one's size disagrees with its elements.
    for (const char* size : {"1", "5", "1"}) {
        ChunkPtr child = MakeVariableChunk(std::string("Size") + size, GetTypeName<Vector3<float>>(), size, {"1;2;3"});
        child->SetName(vector3Class);
        setChunk->Add(child);
    }
    VariableSet set;
    // After the throw the first variable stays in the set and the third is never read. Loading
    // appends as it goes and does not roll back earlier variables.
    EXPECT_THROW(set.Serialize(setChunk, false), Vl::Core::Debug::Exception);
    ASSERT_EQ(set.GetVariableCount(), 1u);
    EXPECT_EQ(set.GetVariable(0u)->GetDescription().Name, "Size1");
}

TEST(VariableSetTest, LookupsAndRemovals)
{
    VariableSet set;
    auto first = MakeVariable<float>("Twin", {1.0f});
    auto second = MakeVariable<float>("Twin", {2.0f});
    auto other = MakeVariable<unsigned int>("Other", {3});
    set.Add(first);
    set.Add(second);
    set.Add(other);

    // Name lookup returns the first of two variables with the same name and is case sensitive. An
    // index equal to the count gives null.
    EXPECT_EQ(set.GetVariable("Twin"), first);
    EXPECT_TRUE(set.Contains("Other"));
    EXPECT_FALSE(set.Contains("twin"));
    EXPECT_EQ(set.GetVariable("twin"), nullptr);
    EXPECT_EQ(set.GetVariable(3u), nullptr);

    // Removing at an index equal to the count does nothing.
    set.Remove(3u); // index equal to the count: nothing
    // Removal by pointer compares identity, not content, so an equal but distinct variable removes
    // nothing.
    set.Remove(boost::intrusive_ptr<IVariable>(MakeVariable<float>("Twin", {1.0f})));
    EXPECT_EQ(set.GetVariableCount(), 3u);

    // Once first is removed, second answers the name lookup, and the descriptions list follows the
    // remaining order: Twin, then Other.
    set.Remove(boost::intrusive_ptr<IVariable>(first));
    EXPECT_EQ(set.GetVariable("Twin"), second);
    EXPECT_EQ(set.GetDescriptions().size(), 2u);
    EXPECT_EQ(set.GetDescriptions()[1].Name, "Other");

    set.Remove(set.GetVariables()[0]); // an entry of the set's own list
    EXPECT_EQ(set.GetVariableCount(), 1u);
    EXPECT_EQ(set.GetVariable(0u), other);
    set.Clear();
    EXPECT_EQ(set.GetVariableCount(), 0u);
    EXPECT_TRUE(set.GetDescriptions().empty());
}

TEST(VariableSetTest, ShallowCloneHoldsTheSameVariablesInItsOwnList)
{
    auto set = boost::make_shared<VariableSet>();
    auto time = MakeVariable<float>("SystemTime", {1.0f});
    set->Add(time);
    // Clone(false) gives a new list holding the same variable objects. Writing through the clone
    // changes the original's element, but adding to the clone leaves the original count at 1.
    const VariableSetPtr clone = set->Clone(false);
    ASSERT_EQ(clone->GetVariableCount(), 1u);
    EXPECT_EQ(clone->GetVariable(0u), time);
    clone->GetVariable(0u)->SetValue(0, boost::any(5.0f));
    EXPECT_EQ(time->GetElements()[0], 5.0f);

    clone->Add(MakeVariable<float>("RandomValue", {0.5f}));
    EXPECT_EQ(set->GetVariableCount(), 1u);
}

TEST(VariableSetTest, DeepCloneSharesShareableElementsAndCopiesTheRest)
{
    auto set = boost::make_shared<VariableSet>();
    auto shared = MakeVariable<Vector3<float>>("VertexPosition", {{1, 2, 3}}, true);
    auto owned = MakeVariable<Vector3<float>>("VertexNormal", {{0, 1, 0}}, false);
    set->Add(shared);
    set->Add(owned);

    // Clone(true) makes new variable objects. The shareable one keeps the source's element buffer,
    // so a later write of (7,7,7) to the source shows in the clone. The other gets its own copy
    // and keeps (0,1,0).
    const VariableSetPtr clone = set->Clone(true);
    ASSERT_EQ(clone->GetVariableCount(), 2u);
    EXPECT_NE(clone->GetVariable(0u), shared);
    EXPECT_NE(clone->GetVariable(1u), owned);
    EXPECT_EQ(clone->GetVariable(0u)->GetData(), shared->GetData());
    EXPECT_NE(clone->GetVariable(1u)->GetData(), owned->GetData());

    shared->SetValue(0, boost::any(Vector3<float>(7, 7, 7)));
    owned->SetValue(0, boost::any(Vector3<float>(7, 7, 7)));
    EXPECT_EQ(Elements<Vector3<float>>(clone->GetVariable(0u))[0], Vector3<float>(7, 7, 7));
    EXPECT_EQ(Elements<Vector3<float>>(clone->GetVariable(1u))[0], Vector3<float>(0, 1, 0));
}

TEST(VariableSetTest, AddingASetAppendsItsVariablesAlsoToItself)
{
    auto set = boost::make_shared<VariableSet>();
    auto a = MakeVariable<float>("A", {1.0f});
    auto b = MakeVariable<float>("B", {2.0f});
    set->Add(a);
    set->Add(b);

    auto other = boost::make_shared<VariableSet>();
    // Adding a set appends each of its variables, not a link to the set.
    other->Add(set);
    EXPECT_EQ(other->GetVariableCount(), 2u);

    // Adding a set to itself gives a, b, a, b: exactly one pass over the two entries that were
    // there before. The set named other still holds 2, since it took the variables and not the
    // set.
    set->Add(set);
    ASSERT_EQ(set->GetVariableCount(), 4u);
    const std::vector<IVariable*> expected = {a.get(), b.get(), a.get(), b.get()};
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(set->GetVariable(i).get(), expected[i]) << i;
    }
    EXPECT_EQ(other->GetVariableCount(), 2u);
}

} // namespace
