// The starter tool database: the file shipped with the program is the tools library's own form of
// the starter set, with cutting data a wood job can use, and it is installed for a user who has no
// tool database, never over one who has.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcStarterTools.h"
#include "tools/mcToolKinds.h"

namespace {

// Binary mode, so that line endings reach the comparison unchanged. A file that cannot be opened
// gives an empty string.
std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StarterTools, TheShippedFileIsTheStarterSetInTheDatabasesOwnForm)
{
    // An empty path means that no file was found; stopping here gives a clearer failure than the
    // load would.
    const std::filesystem::path shipped = FindShippedToolDatabase();
    ASSERT_FALSE(shipped.empty()) << "no ToolDatabase/tools.tool_db among the resources";
    mcToolDatabase read;
    ASSERT_TRUE(read.LoadFile(shipped));
    const mcToolList expected = MakeStarterTools();
    const mcToolList& tools = read.GetTools();
    // The tools are compared by position, so the sizes must agree before the loop indexes both
    // lists.
    ASSERT_EQ(tools.size(), expected.size());
    for (size_t i = 0; i < tools.size(); ++i) {
        // Names are optional, hence the fallback text in the trace.
        SCOPED_TRACE(expected[i]->GetName().value_or("?"));
        EXPECT_EQ(tools[i]->GetToolType(), expected[i]->GetToolType());
        EXPECT_EQ(tools[i]->GetName(), expected[i]->GetName());
        const mcToolData& a = tools[i]->GetData();
        const mcToolData& b = expected[i]->GetData();
        EXPECT_EQ(a.m_inMM, b.m_inMM);
        EXPECT_DOUBLE_EQ(a.m_diameter, b.m_diameter);
        EXPECT_DOUBLE_EQ(a.m_stepdown, b.m_stepdown);
        EXPECT_DOUBLE_EQ(a.m_stepover, b.m_stepover);
        EXPECT_DOUBLE_EQ(a.m_feedRate, b.m_feedRate);
        EXPECT_DOUBLE_EQ(a.m_plungeRate, b.m_plungeRate);
        EXPECT_EQ(a.m_spindleSpeed, b.m_spindleSpeed);
        EXPECT_EQ(a.m_groupPath, b.m_groupPath);
    }
    EXPECT_EQ(tools.front()->GetName(), std::optional<std::string>("Metric"));
    // Read and written again by the database itself, the file keeps every byte.
    const std::filesystem::path again = testsupport::FreshFolder("starter-again") / "tools.tool_db";
    ASSERT_TRUE(read.SaveFile(again));
    // EXPECT_TRUE on the comparison, not EXPECT_EQ, so that a failure does not print both files.
    EXPECT_TRUE(Bytes(again) == Bytes(shipped));
}

TEST(StarterTools, EachGroupHoldsTheWholeSetWithCuttingDataForWood)
{
    mcToolDatabase database;
    // Takes the set from the code, not from the file; the test before this one ties the two
    // together.
    database.GetTools() = MakeStarterTools();
    // What each group must contain, by kind. The lists are compared as vectors, so the number and
    // order of the tools count as well as their sizes.
    struct Group {
        const char* name;
        bool metric;
        std::vector<double> endMills, ballNoses, vBitAngles;
        double drill;
    } const groups[] = {{"Metric", true, {3, 6, 12}, {3, 6}, {60, 90}, 6},
                        {"Imperial", false, {0.125, 0.25, 0.5}, {0.125, 0.25}, {60, 90}, 0.25}};
    for (const Group& group : groups) {
        SCOPED_TRACE(group.name);
        std::vector<double> endMills, ballNoses, angles, drills;
        for (const std::unique_ptr<mcTool>& tool : database.GetTools()) {
            // The marks that begin and end a group are entries in the same list as the tools, so
            // they are skipped, as are the tools of the other group.
            const int kind = tool->GetToolType();
            if (kind == ToolGroupBegin || kind == ToolGroupEnd || tool->GetData().m_groupPath != group.name)
                continue;
            const mcToolData& data = tool->GetData();
            SCOPED_TRACE(data.GetName().value_or("?"));
            EXPECT_EQ(data.m_inMM, group.metric);
            std::string problems;
            EXPECT_TRUE(data.Validate(false, true, true, &problems, false)) << problems;
            EXPECT_GT(data.m_stepdown, 0.0);
            // With the next limits, a tool 6 wide may step down by 6 at most and over by 3 at
            // most.
            EXPECT_LE(data.m_stepdown, data.m_diameter) << "no deeper than the tool is wide";
            EXPECT_GT(data.m_stepover, 0.0);
            EXPECT_LE(data.m_stepover, data.m_diameter / 2) << "half the width at most";
            EXPECT_GT(data.m_plungeRate, 0.0);
            // Plunging may be as fast as cutting sideways, but not faster.
            EXPECT_LE(data.m_plungeRate, data.m_feedRate);
            EXPECT_GE(data.m_spindleSpeed, 10000);
            EXPECT_EQ(data.m_rateUnits, group.metric ? RateMMPerMin : RateInchesPerMin);
            switch (kind) {
            case EndMill: endMills.push_back(data.m_diameter); break;
            case BallNose: ballNoses.push_back(data.m_diameter); break;
            // The cast relies on the kind just tested. A diamond drag has a kind of its own and
            // would end in the default branch.
            case VBit: angles.push_back(static_cast<const mcVBitTool&>(*tool).GetAngle()); break;
            case Drill: drills.push_back(data.m_diameter); break;
            // A tool of another kind fails the test, so extending the starter set means extending
            // this switch and the groups above.
            default: ADD_FAILURE() << "kind " << kind;
            }
        }
        EXPECT_EQ(endMills, group.endMills);
        EXPECT_EQ(ballNoses, group.ballNoses);
        EXPECT_EQ(angles, group.vBitAngles);
        EXPECT_EQ(drills, std::vector<double>{group.drill});
    }
}

TEST(StarterTools, AUserWithoutADatabaseGetsItAndOneWithOneKeepsHis)
{
    const std::filesystem::path folder = testsupport::FreshFolder("starter-install");
    // Declared before the scope that points to it, so it is destroyed after the handler has been
    // taken out again.
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    // No folder yet: it is made, with the starter set in it.
    const std::filesystem::path fresh = folder / "data" / "ToolDatabase" / "tools.tool_db";
    ASSERT_TRUE(CopyShippedToolDatabase(fresh));
    mcToolDatabase installed;
    ASSERT_TRUE(installed.LoadFile(fresh));
    EXPECT_EQ(installed.GetTools().size(), MakeStarterTools().size());
    // The installed file is a copy byte for byte, not the set written out anew.
    EXPECT_TRUE(Bytes(fresh) == Bytes(FindShippedToolDatabase()));

    // A database of the user's, readable or damaged by hand, is never written over.
    const std::filesystem::path own = folder / "own" / "tools.tool_db";
    std::filesystem::create_directories(own.parent_path());
    // Two kinds of damage: plain text, and the first 40 bytes of a real database, whose beginning
    // is genuine. Neither may be taken as a reason to replace the file.
    for (const std::string& content : {std::string("damaged by hand"), Bytes(fresh).substr(0, 40)}) {
        std::ofstream(own, std::ios::binary | std::ios::trunc) << content;
        // True although nothing was copied: the result says that a file is in place, and the bytes
        // show that it is still the user's.
        EXPECT_TRUE(CopyShippedToolDatabase(own));
        EXPECT_EQ(Bytes(own), content);
    }
    // A folder that cannot be made: nothing is installed.
    std::ofstream(folder / "blocker") << "a file";
    EXPECT_FALSE(CopyShippedToolDatabase(folder / "blocker" / "ToolDatabase" / "tools.tool_db"));
    // No message box appears in any of these cases, not even the failed one; the caller learns of
    // the failure from the return value. The streamed text is evaluated only when the check fails,
    // so front() is not reached on an empty list.
    EXPECT_TRUE(messages.Boxes().empty()) << messages.Boxes().front().text;
}

} // namespace
