/*
 * Runs the host program with --list-types and --describe and checks the text it prints. The
 * listing is checked for its name-to-library pairs, for the registered types it leaves out, and
 * for name order. A description is checked for its property columns and message lines, and both
 * options are checked for how they refuse an unknown type or a non-actor type. Two local parsers
 * turn the output into maps, ListedTypes for listing lines and PropertyRows for indented property
 * rows, so the tests compare by name rather than by position. RunHost, Lines, HasLine and Contains
 * are used through Vl::Tests::Host.
 */
#include "Host/HostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace Vl::Tests::Host;
using Vl::Tests::ProgramRun;

// --list-types: type name to library.
std::map<std::string, std::string> ListedTypes(const std::string& output, std::vector<std::string>& order)
{
    // Each line's first two blank-separated words are taken as name and library, and further words
    // are ignored. A line with fewer words yields empty strings.
    std::map<std::string, std::string> types;
    for (const std::string& line : Lines(output)) {
        std::istringstream words(line);
        std::string name;
        std::string library;
        words >> name >> library;
        // A repeated name keeps only its last library in the map but is pushed twice onto order,
        // so the caller can find duplicates by comparing the two sizes.
        types[name] = library;
        order.push_back(name);
    }
    return types;
}

struct Row {
    std::string valueType;
    std::string defaultText;
};

// The property rows of --describe: name, value type and default, in columns two blanks apart.
std::map<std::string, Row> PropertyRows(const std::string& output)
{
    // The pattern wants four leading blanks, then a name without blanks, then the value type and
    // the default. Each of the last two starts and ends with a non-blank and is set off by two or
    // more blanks, so a column can hold single blanks inside it. For example "    Speed  float  1"
    // gives Speed, float and 1. Lines with other indents or single-blank gaps don't match and are
    // skipped.
    static const std::regex row(R"(^    (\S+)  +(\S(?:.*?\S)?)  +(\S(?:.*?\S)?)$)");
    std::map<std::string, Row> rows;
    for (const std::string& line : Lines(output)) {
        std::smatch match;
        if (std::regex_match(line, match, row)) {
            // A later row with the same name replaces an earlier one in the map.
            rows[match[1]] = Row{match[2], match[3]};
        }
    }
    return rows;
}

} // namespace

TEST(TypeReferenceTest, ListNamesEveryActorTypeOfTheLibrariesAndPluginsInNameOrder)
{
    // The plug-in is loaded so its HostTest types are listed beside the engine's.
    ProgramRun run = RunHost({"--list-types", "--plugin", VL_HOST_PLUGIN});
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> order;
    std::map<std::string, std::string> types = ListedTypes(run.output, order);
    const std::map<std::string, std::string> expected = {
        {"HostTest::Probe", "libVlHostTestPlugin.so"},
        {"Vl::Core::Engine::Actor", "libVlCore.so"},
        {"Vl::Orrel::Dag::Universes::Universe", "libVlOrrel.so"},
        {"Vl::Orrel::Dag::Groups::TransformGroup", "libVlOrrel.so"},
        {"Vl::OrrelD3d9::Device", "libVlOrrelD3d9.so"},
        {"Vl::PhysicsKarma::Universe", "libVlPhysicsKarma.so"},
        {"Vl::Input::Manager", "libVlInput.so"},
        {"Vl::SoundFmod::Device", "libVlSoundFmod.so"},
        {"Vl::OrrelWeb::BrowserTexture", "libVlOrrelWeb.so"},
    };
    // Only this sample of types is checked, not the whole list, and each must carry the exact
    // shared-library name.
    for (const auto& [name, library] : expected) {
        auto found = types.find(name);
        ASSERT_NE(found, types.end()) << name << "\n" << run.output;
        EXPECT_EQ(found->second, library) << name;
    }
    // Registered types that a scene cannot hold: a plain object, value types, a preprocessor.
    for (const char* name : {"HostTest::Plain", "float", "Vl::Core::Engine::Identifier",
                                    "EdgeCompiler"}) {
        EXPECT_EQ(types.count(name), 0u) << name;
    }
    // order keeps the output's line order, so sortedness is checked on it. The map collapses
    // repeated names, so equal sizes mean no name was listed twice.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << run.output;
    EXPECT_EQ(order.size(), types.size()) << "each type once\n" << run.output;
}

TEST(TypeReferenceTest, DescribeGivesPropertiesWithValueTypesAndDefaultsAndTheMessages)
{
    ProgramRun run = RunHost({"--describe", "HostTest::Probe", "--describe",
                              "Vl::Orrel::Dag::Groups::TransformGroup", "--plugin", VL_HOST_PLUGIN});
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string& out = run.output;
    // The probe is described first, so everything before the line naming TransformGroup is the
    // probe's part and the rest is the group's. The newlines around the name make the match a
    // whole line.
    const size_t group = out.find("\nVl::Orrel::Dag::Groups::TransformGroup\n");
    ASSERT_NE(group, std::string::npos) << out;
    const std::string probe = out.substr(0, group);
    const std::string transform = out.substr(group);

    EXPECT_TRUE(HasLine(probe, "HostTest::Probe")) << probe;
    EXPECT_TRUE(HasLine(probe, "  library: libVlHostTestPlugin.so")) << probe;
    EXPECT_TRUE(HasLine(probe, "  parents: Vl::Core::Engine::Actor")) << probe;
    // Defaults are compared as printed text: an empty string shows as two quote marks and a null
    // identifier as Null.
    const std::map<std::string, Row> expected = {
        {"Target", {"Vl::Core::Engine::Identifier", "Null"}},
        {"Speed", {"float", "1"}},
        {"Count", {"int", "0"}},
        {"Label", {"std::string", "\"\""}},
        {"Enabled", {"bool", "false"}},
        {"LogCode", {"int", "0"}},
    };
    std::map<std::string, Row> rows = PropertyRows(probe);
    for (const auto& [name, row] : expected) {
        ASSERT_EQ(rows.count(name), 1u) << name << "\n" << probe;
        EXPECT_EQ(rows[name].valueType, row.valueType) << name;
        EXPECT_EQ(rows[name].defaultText, row.defaultText) << name;
    }
    EXPECT_TRUE(HasLine(probe, "Messages:")) << probe;
    EXPECT_TRUE(HasLine(probe, "    Ping")) << probe;

    // An engine type: its own properties, then those it inherits, and the messages it handles.
    rows = PropertyRows(transform);
    ASSERT_EQ(rows.count("Position"), 1u) << transform;
    EXPECT_EQ(rows["Position"].valueType, "Vl::Core::Math::Vector3<float>");
    EXPECT_EQ(rows["Position"].defaultText, "0;0;0");
    ASSERT_EQ(rows.count("Parent"), 1u) << "inherited property\n" << transform;
    EXPECT_EQ(rows["Parent"].defaultText, "\"\"") << "the empty identifier: no parent";
    // Position must come before the heading of the properties inherited from Group. If Position
    // were missing, find returns npos, the largest value, and the check fails.
    EXPECT_LT(transform.find("    Position "), transform.find("  from Vl::Orrel::Dag::Groups::Group:"))
        << transform;
    for (const char* message : {"    AddPosition", "    RotateY", "    SetPosition"}) {
        EXPECT_TRUE(HasLine(transform, message)) << message << "\n" << transform;
    }
}

TEST(TypeReferenceTest, DescribeRefusesAnUnknownNameAndSaysWhenAScenesCannotHoldTheType)
{
    ProgramRun unknown = RunHost({"--describe", "NoSuchType"});
    // An unknown name ends the run with status 1 and a hint that points to --list-types.
    EXPECT_EQ(unknown.status, 1) << unknown.output;
    EXPECT_TRUE(HasLine(unknown.output,
                        "Host: unknown type 'NoSuchType'; vlhost --list-types lists the actor types"))
        << unknown.output;

    ProgramRun plain = RunHost({"--describe", "HostTest::Plain", "--plugin", VL_HOST_PLUGIN});
    // A registered type that is not an actor is still described with status 0, but it is flagged
    // as one a scene cannot hold and shown without a Messages section.
    EXPECT_EQ(plain.status, 0) << plain.output;
    EXPECT_TRUE(HasLine(plain.output, "  not an actor: a scene cannot hold it")) << plain.output;
    EXPECT_FALSE(Contains(plain.output, "Messages:")) << plain.output;
}
