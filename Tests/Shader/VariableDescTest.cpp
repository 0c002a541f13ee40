/*
 * Checks VariableDesc: equality, chunk saving and loading, and the text forms of Frequency. Two
 * descriptions are equal when Name (case-sensitive), ElementType and Frequency match, whatever the
 * other fields hold. Serialize with true writes the seven fields as text attributes on the chunk
 * itself, and with false reads them back. A missing or unconvertible attribute throws
 * boost::bad_any_cast, and UnknownDesc matches none of the standard names.
 */
#include "Orrel/Shader/VariableDesc.h"

#include "Orrel/Shader/StandardNames.h"

#include "Core/Data/Chunk.h"
#include "Core/Reflection/Registry.h"
#include "Core/Reflection/IType.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>
#include <map>
#include <string>

namespace {

using Vl::Core::Data::Chunk;
using Vl::Orrel::Shader::Frequency;
using Vl::Orrel::Shader::VariableDesc;

// Every field is set, with Dynamic, Shareable and External taking different values, so a save and
// load round trip would show any field that is lost or swapped.
VariableDesc Sample()
{
    VariableDesc desc;
    desc.Size = 42;
    desc.Name = "VertexPosition";
    desc.ElementType = "Vl::Core::Math::Vector3<float>";
    desc.Frequency = Frequency::Primitive;
    desc.Dynamic = true;
    desc.Shareable = false;
    desc.External = true;
    return desc;
}

TEST(VariableDescTest, SameVariableMeansSameNameElementTypeAndFrequency)
{
    const VariableDesc base = Sample();
    struct Case {
        const char* change;
        void (*apply)(VariableDesc&);
        bool equal;
    };
    // Each case changes one field of a copy of base and says whether the copy still equals it.
    const Case cases[] = {
        {"size", [](VariableDesc& d) { d.Size = 7; }, true},
        {"dynamic", [](VariableDesc& d) { d.Dynamic = !d.Dynamic; }, true},
        {"shareable", [](VariableDesc& d) { d.Shareable = !d.Shareable; }, true},
        {"external", [](VariableDesc& d) { d.External = !d.External; }, true},
        {"name case", [](VariableDesc& d) { d.Name = "Vertexposition"; }, false},
        {"element type", [](VariableDesc& d) { d.ElementType += " "; }, false},
        {"frequency", [](VariableDesc& d) { d.Frequency = Frequency::Set; }, false},
    };
    for (const Case& c : cases) {
        VariableDesc changed = base;
        c.apply(changed);
        // == and != are both checked, so each must agree with the expected result on its own.
        EXPECT_EQ(changed == base, c.equal) << c.change;
        EXPECT_EQ(changed != base, !c.equal) << c.change;
    }
}

TEST(VariableDescTest, SaveWritesSevenAttributesOnTheChunkItselfAndLoadsThemBack)
{
    const VariableDesc desc = Sample();
    auto chunk = Chunk::Create("Variable");
    // Serialize is called on a temporary copy, leaving desc untouched for the comparisons below.
    VariableDesc(desc).Serialize(chunk, true);

    // All seven fields are attributes; no child chunks are added.
    EXPECT_EQ(chunk->GetChildCount(), 0u);
    // Size is written in decimal, the flags as "true" or "false", and the frequency by its name.
    const Chunk::AttributeMap expected = {
        {"Name", "VertexPosition"}, {"ElementType", "Vl::Core::Math::Vector3<float>"},
        {"Size", "42"},             {"Frequency", "Primitive"},
        {"Dynamic", "true"},        {"Shareable", "false"},
        {"External", "true"}};
    EXPECT_EQ(chunk->GetAttributes(), expected);

    VariableDesc loaded;
    loaded.Serialize(chunk, false);
    EXPECT_EQ(loaded.Size, desc.Size);
    EXPECT_EQ(loaded.Name, desc.Name);
    EXPECT_EQ(loaded.ElementType, desc.ElementType);
    EXPECT_EQ(loaded.Frequency, desc.Frequency);
    EXPECT_EQ(loaded.Dynamic, desc.Dynamic);
    EXPECT_EQ(loaded.Shareable, desc.Shareable);
    EXPECT_EQ(loaded.External, desc.External);
}

TEST(VariableDescTest, FrequencyTextForms)
{
    using Vl::Orrel::Shader::FrequencyFromString;
    using Vl::Orrel::Shader::FrequencyToString;
    EXPECT_EQ(FrequencyToString(Frequency::Vertex), "Vertex");
    EXPECT_EQ(FrequencyToString(Frequency::Primitive), "Primitive");
    EXPECT_EQ(FrequencyToString(Frequency::Set), "Set");
    EXPECT_EQ(FrequencyToString(Frequency::Global), "Global");
    // 7 is none of the four named frequencies, so it is written as "Unknown".
    EXPECT_EQ(FrequencyToString(static_cast<Frequency>(7)), "Unknown");

    // Reading is case-sensitive: "vertex", "Unknown" and the empty text are not matched and fall
    // back to Global.
    const std::map<std::string, Frequency> read = {
        {"Vertex", Frequency::Vertex}, {"Primitive", Frequency::Primitive},
        {"Set", Frequency::Set},       {"Global", Frequency::Global},
        {"vertex", Frequency::Global}, {"Unknown", Frequency::Global},
        {"", Frequency::Global}};
    for (const auto& [text, frequency] : read) {
        EXPECT_EQ(FrequencyFromString(text), frequency) << text;
    }

    // An out-of-range frequency saves as "Unknown" and comes back as Global.
    VariableDesc desc = Sample();
    desc.Frequency = static_cast<Frequency>(7);
    // A chunk created without a name is enough for Serialize.
    auto chunk = Chunk::Create();
    desc.Serialize(chunk, true);
    EXPECT_EQ(chunk->GetAttribute("Frequency"), "Unknown");
    VariableDesc loaded;
    loaded.Serialize(chunk, false);
    EXPECT_EQ(loaded.Frequency, Frequency::Global);
}

// Each of the four non-text attributes is either removed or given the text "many"; both must make
// loading throw.
TEST(VariableDescTest, UnconvertibleAttributeThrowsBadAnyCast)
{
    for (const char* key : {"Size", "Dynamic", "Shareable", "External"}) {
        for (const char* text : {"", "many"}) {
            auto chunk = Chunk::Create();
            VariableDesc(Sample()).Serialize(chunk, true);
            // The empty text marks the case where the attribute is removed rather than rewritten.
            if (*text == '\0') {
                chunk->RemoveAttribute(key);
            } else {
                chunk->SetAttribute(key, text);
            }
            VariableDesc loaded;
            EXPECT_THROW(loaded.Serialize(chunk, false), boost::bad_any_cast)
                << key << " = '" << text << "'";
        }
    }
}

TEST(VariableDescTest, UnknownDescNamesTheNullTypeAndMatchesNoStandardName)
{
    const VariableDesc unknown = Vl::Orrel::Shader::UnknownDesc();
    EXPECT_EQ(unknown.Name, "Unknown");
    EXPECT_EQ(unknown.Size, 0);
    EXPECT_EQ(unknown.ElementType, Vl::Core::Reflection::NullType().GetName());
    EXPECT_EQ(unknown, Vl::Orrel::Shader::UnknownDesc()); // one fixed frequency
    // Only name, element type and frequency take part in equality, so just those are filled in
    // from each row's index-0 form.
    for (const auto& row : Vl::Orrel::Shader::GetStandardNames()) {
        VariableDesc standard;
        standard.Name = Vl::Orrel::Shader::FormatIndexedName(row.pattern, 0);
        standard.ElementType = row.elementType;
        standard.Frequency = row.frequency;
        EXPECT_NE(unknown, standard) << row.pattern;
    }
}

} // namespace
