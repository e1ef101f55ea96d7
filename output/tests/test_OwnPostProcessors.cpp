#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "foundation/params/utParameterList.h"
#include "output/mcSampleToolpath.h"
#include "output/tests/GrblReader.h"
#include "output/tests/PPTestSupport.h"
#include "output/tests/RS274Interpreter.h"
#include "toolpaths/mcToolpath.h"

using namespace pptest;

namespace {

// A post of the program's own, read without a word.
std::unique_ptr<mcConfigPostProcessor> ReadOwnPost(const char* name)
{
    const std::string path = mcOwnPostProcessorPath(name);
    EXPECT_FALSE(path.empty()) << name;
    testsupport::Messages().Clear();
    auto pp = std::make_unique<mcConfigPostProcessor>(path);
    EXPECT_FALSE(pp->LoadFailed()) << name;
    EXPECT_TRUE(testsupport::Messages().Boxes().empty()) << name;
    return pp;
}

// The rounded rectangle of the examples through one of the program's own posts.
std::string WriteRectangle(const char* post, const char* file)
{
    auto pp = ReadOwnPost(post);
    auto toolpath = mcMakeRoundedRectangleToolpath("Rounded rectangle (outside)", 80, 50, 8, {-3, -6});
    const std::string text = WriteToolpath(*pp, *toolpath, Folder() / file);
    EXPECT_FALSE(text.empty()) << post;
    return text;
}

struct Checked {
    int arcsCW = 0, arcsCCW = 0, feeds = 0, rapids = 0, lines = 0;
    std::string header;
    std::vector<int> lengthOffsets; // the H of each G43
    int dwells = 0;
};

// Reads the file as an RS-274 interpreter would, with the checks of the dialect: only comments,
// G0 to G3 moves, the header's G17 G20/G21 G90, tool length offsets G43 H, dwells G4 P, and S, M
// and T words; every arc's centre (start plus I, J) as far from its start as from its end; G2
// exactly for clockwise arcs.
Checked CheckRS274(const std::string& text, double tolerance)
{
    Checked c;
    std::istringstream in(text);
    std::string line;
    double pos[3] = {0, 0, 0};
    while (std::getline(in, line)) {
        ++c.lines;
        EXPECT_TRUE(!line.empty() && line.back() == '\r') << "CR LF endings: " << line;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.front() == '(') {
            EXPECT_EQ(line.back(), ')') << line;
            EXPECT_EQ(line.find_first_of("()", 1), line.size() - 1) << "a comment closes once: " << line;
            continue;
        }
        std::map<char, double> words;
        std::vector<int> gCodes;
        std::istringstream ws(line);
        std::string word;
        while (ws >> word) {
            const char letter = word[0];
            char* end = nullptr;
            const double value = std::strtod(word.c_str() + 1, &end);
            EXPECT_EQ(*end, 0) << "a number after the letter: " << line;
            EXPECT_NE(std::string("GXYZIJFSMTHP").find(letter), std::string::npos) << line;
            EXPECT_EQ(words.count(letter) && letter != 'G' && letter != 'M', 0u) << "one word per letter: " << line;
            if (letter == 'G')
                gCodes.push_back(int(value));
            words[letter] = value;
        }
        if (gCodes.size() == 1 && gCodes[0] == 43) {
            EXPECT_TRUE(words.size() == 2 && words.count('H')) << line;
            c.lengthOffsets.push_back(int(words['H']));
            continue;
        }
        if (gCodes.size() == 1 && gCodes[0] == 4) {
            EXPECT_TRUE(words.size() == 2 && words['P'] > 0) << line;
            ++c.dwells;
            continue;
        }
        if (gCodes.size() > 1 || (gCodes.size() == 1 && gCodes[0] > 3)) {
            for (int g : gCodes)
                EXPECT_TRUE(g == 17 || g == 20 || g == 21 || g == 90) << line;
            c.header += line + ";";
            continue;
        }
        if (gCodes.empty()) {
            for (const auto& [letter, value] : words)
                EXPECT_NE(std::string("SMT").find(letter), std::string::npos) << line;
            continue;
        }
        const double start[2] = {pos[0], pos[1]};
        if (words.count('X'))
            pos[0] = words['X'];
        if (words.count('Y'))
            pos[1] = words['Y'];
        if (words.count('Z'))
            pos[2] = words['Z'];
        const int g = gCodes[0];
        if (g <= 1) {
            (g == 0 ? c.rapids : c.feeds)++;
            EXPECT_FALSE(words.count('I') || words.count('J')) << line;
            continue;
        }
        EXPECT_TRUE(words.count('I') && words.count('J')) << line;
        const double cx = start[0] + words['I'], cy = start[1] + words['J'];
        const double r0 = std::hypot(start[0] - cx, start[1] - cy), r1 = std::hypot(pos[0] - cx, pos[1] - cy);
        EXPECT_NEAR(r0, r1, tolerance) << line;
        const double cross = (start[0] - cx) * (pos[1] - cy) - (start[1] - cy) * (pos[0] - cx);
        EXPECT_EQ(g == 2, cross < 0) << "G2 is clockwise: " << line;
        (g == 2 ? c.arcsCW : c.arcsCCW)++;
    }
    return c;
}

TEST(OwnPostProcessors, MillimetreFileIsPlainRS274)
{
    const std::string text = WriteRectangle("Calvora RS-274 (mm)", "own-mm.nc");
    Checked c = CheckRS274(text, 0.001);
    EXPECT_EQ(c.header, "G21 G90 G17;");
    // Two passes of four corners, one each way round.
    EXPECT_EQ(c.arcsCW, 4);
    EXPECT_EQ(c.arcsCCW, 4);
    EXPECT_GE(c.feeds, 10);
    EXPECT_NE(text.find("(Rounded rectangle [outside])"), std::string::npos);
    EXPECT_NE(text.find("S18000 M3"), std::string::npos);
    EXPECT_NE(text.find("T1 M6"), std::string::npos);
    EXPECT_NE(text.find("M5\r\nM30\r\n"), std::string::npos);
    // A feed along one edge writes only the coordinate that changes.
    EXPECT_NE(text.find("\nG1 X72.000 F1200\r\n"), std::string::npos);
}

TEST(OwnPostProcessors, InchFileConvertsTheMillimetreJob)
{
    const std::string text = WriteRectangle("Calvora RS-274 (inch)", "own-inch.nc");
    Checked c = CheckRS274(text, 0.001);
    EXPECT_EQ(c.header, "G20 G90 G17;");
    EXPECT_EQ(c.arcsCW + c.arcsCCW, 8);
    // 72 mm and 1200 mm/min in inches.
    EXPECT_NE(text.find(" X2.8346"), std::string::npos);
    EXPECT_NE(text.find(" F47.2"), std::string::npos);
}

// The program's own posts that rs274 reads (LinuxCNC's dialect), with the length unit of each.
struct RS274Post {
    const char* name;
    double unitsPerMM;
    double halfDigit; // half the last decimal of its lengths
};
const RS274Post kRS274Posts[] = {{"Calvora RS-274 (mm)", 1, 0.0005}, {"Calvora RS-274 (inch)", 1 / 25.4, 0.00005}};

TEST(OwnPostProcessors, PeckDrillingDwellsOncePerPeck)
{
    // Pecks of 3 mm with half a second at each bottom: three pecks down to 7 mm, two to 4 mm.
    auto holes = Drilling({gePoint3(10, 5, -7), gePoint3(30, 5, -4)}, 3, 0.5);
    const double bottoms[] = {-7.0 / 3, -14.0 / 3, -7, -2, -4};
    for (const auto& [name, unitsPerMM, halfDigit] : kRS274Posts) {
        auto pp = ReadOwnPost(name);
        const auto file = Folder() / (std::string(name) + " drilling.nc");
        const std::string text = WriteToolpath(*pp, *holes, file);
        ASSERT_FALSE(text.empty()) << name;
        const ChildProcessResult run = rs274::Run(file);
        ASSERT_EQ(run.status, ChildProcessResult::Exited);
        ASSERT_EQ(run.exitCode, 0) << name << "\n" << run.errors << text;
        EXPECT_EQ(rs274::ReadDwells(run.output), std::vector<double>(std::size(bottoms), 0.5)) << name << "\n" << text;
        // Each dwell where its peck ends: the last move before it is the feed down to that bottom.
        size_t dwell = 0;
        std::optional<rs274::Canonical> last;
        std::istringstream out(run.output);
        std::string line;
        while (std::getline(out, line)) {
            const std::vector<rs274::Canonical> move = rs274::ReadCanonical(line);
            if (!move.empty())
                last = move.front();
            if (line.find("DWELL(") == std::string::npos)
                continue;
            ASSERT_LT(dwell, std::size(bottoms)) << line;
            ASSERT_TRUE(last) << line;
            EXPECT_EQ(last->kind, rs274::Canonical::Feed) << last->line;
            EXPECT_NEAR(last->z, bottoms[dwell] * unitsPerMM, halfDigit + 1e-6) << name << ": " << last->line;
            ++dwell;
        }
    }
}

TEST(OwnPostProcessors, AnArcWhoseCentreSitsOnItsStartGoesOutAsAFeed)
{
    // The centre 0.0002 from the start, the end 0.1124 from it: in inches I and J print as
    // I0.0000 J0.0001, an arc of radius 0.0001 to an end 0.0044 away. Then a true quarter circle.
    mcOutputMove rapid = M(omRapid, 21.95, 10.0011, 5), plunge = M(omPlunge, 21.95, 10.0011, -1);
    mcOutputMove degenerate = M(omArcClockwise, 22.0624, 10.0011, -1);
    degenerate.arcStartX = 21.95;
    degenerate.arcStartY = 10.0011;
    degenerate.arcCentreX = 21.95;
    degenerate.arcCentreY = 10.0013;
    degenerate.arcRadius = 0.0002;
    mcOutputMove feed = M(omFeed, 30, 10.0011, -1), quarter = M(omArcAntiClockwise, 40, 20.0011, -1);
    quarter.arcStartX = 30;
    quarter.arcStartY = 10.0011;
    quarter.arcCentreX = 30;
    quarter.arcCentreY = 20.0011;
    quarter.arcRadius = 10;
    for (const auto& [name, unitsPerMM, halfDigit] : kRS274Posts) {
        auto pp = ReadOwnPost(name);
        const auto file = Folder() / (std::string(name) + " degenerate arc.nc");
        mcToolpathInfo info = Info(file);
        utParameterList params;
        ASSERT_TRUE(pp->Begin(&info, nullptr, &params));
        for (const mcOutputMove* m : {&rapid, &plunge, &degenerate, &feed, &quarter})
            ASSERT_TRUE(pp->Move(*m, m == &rapid, nullptr));
        ASSERT_TRUE(pp->End());
        const std::string text = Slurp(file);

        const ChildProcessResult run = rs274::Run(file);
        ASSERT_EQ(run.status, ChildProcessResult::Exited);
        ASSERT_EQ(run.exitCode, 0) << name << "\n" << run.errors << text;
        std::vector<rs274::Canonical> arcs, toTheEnd;
        for (const rs274::Canonical& c : rs274::ReadCanonical(run.output)) {
            if (c.kind == rs274::Canonical::Arc)
                arcs.push_back(c);
            if (c.kind == rs274::Canonical::Feed && std::fabs(c.x - 22.0624 * unitsPerMM) <= halfDigit + 1e-6 &&
                std::fabs(c.y - 10.0011 * unitsPerMM) <= halfDigit + 1e-6)
                toTheEnd.push_back(c);
        }
        EXPECT_EQ(toTheEnd.size(), 1u) << name << "\n" << text;
        ASSERT_EQ(arcs.size(), 1u) << name << "\n" << text;
        EXPECT_NEAR(arcs[0].cx, 30 * unitsPerMM, halfDigit + 1e-6) << arcs[0].line;
        EXPECT_NEAR(arcs[0].cy, 20.0011 * unitsPerMM, 2 * halfDigit + 1e-6) << arcs[0].line;
    }
}

// Three toolpaths with two tool changes between them, all homed at (0, 0, 20): the rounded
// rectangle with tool 1, pecked holes with dwells with tool 2, the rectangle again.
struct ToolChangeJob {
    std::unique_ptr<mcToolpath> first = mcMakeRoundedRectangleToolpath("Outside", 80, 50, 8, {-3, -6});
    std::unique_ptr<mcToolpath> holes = Drilling({gePoint3(10, 5, -7), gePoint3(30, 5, -4)}, 3, 0.5);
    std::unique_ptr<mcToolpath> last = mcMakeRoundedRectangleToolpath("Outside again", 80, 50, 8, {-3});
    std::vector<mcToolpath*> All() const { return {first.get(), holes.get(), last.get()}; }
    static constexpr double kHomeZ = 20;
};

TEST(OwnPostProcessors, RS274PostsGoHomeBeforeEachToolChangeAndTakeItsLengthOffset)
{
    ToolChangeJob job;
    for (const auto& [name, unitsPerMM, halfDigit] : kRS274Posts) {
        auto pp = ReadOwnPost(name);
        const auto file = Folder() / (std::string(name) + " tool changes.nc");
        const std::string text = WriteToolpaths(*pp, job.All(), file);
        ASSERT_FALSE(text.empty()) << name;
        const Checked c = CheckRS274(text, 0.001);
        EXPECT_EQ(c.lengthOffsets, (std::vector<int>{1, 2, 1})) << text;
        EXPECT_EQ(c.dwells, 5);
        for (const char* change : {"T1 M6\r\nG43 H1\r\n", "T2 M6\r\nG43 H2\r\n"})
            EXPECT_NE(text.find(change), std::string::npos) << name << ": " << change;

        const ChildProcessResult run = rs274::Run(file);
        ASSERT_EQ(run.status, ChildProcessResult::Exited);
        ASSERT_EQ(run.exitCode, 0) << name << "\n" << run.errors << text;
        // In the interpreter's order: where the tool is at each change, which tool it takes, and
        // that its length offset is taken before the next move.
        std::vector<int> tools;
        std::vector<double> zAtChanges;
        std::optional<rs274::Canonical> last;
        bool offsetDue = false;
        std::istringstream out(run.output);
        std::string line;
        while (std::getline(out, line)) {
            const std::vector<rs274::Canonical> move = rs274::ReadCanonical(line);
            if (!move.empty()) {
                EXPECT_FALSE(offsetDue) << name << ": a move before the length offset: " << line;
                last = move.front();
            }
            if (const size_t at = line.find("SELECT_TOOL("); at != std::string::npos)
                tools.push_back(std::atoi(line.c_str() + at + 12));
            if (line.find("START_CHANGE(") != std::string::npos) {
                ASSERT_TRUE(last) << line;
                EXPECT_EQ(last->kind, rs274::Canonical::Traverse) << last->line;
                zAtChanges.push_back(last->z);
                offsetDue = true;
            }
            if (line.find("USE_TOOL_LENGTH_OFFSET(") != std::string::npos)
                offsetDue = false;
        }
        EXPECT_EQ(tools, (std::vector<int>{1, 2, 1})) << name;
        ASSERT_EQ(zAtChanges.size(), 3u) << name;
        for (double z : zAtChanges)
            EXPECT_NEAR(z, ToolChangeJob::kHomeZ * unitsPerMM, halfDigit + 1e-6) << name;
        // The file ends with the tool up at the home height.
        ASSERT_TRUE(last);
        EXPECT_EQ(last->kind, rs274::Canonical::Traverse) << last->line;
        EXPECT_NEAR(last->z, ToolChangeJob::kHomeZ * unitsPerMM, halfDigit + 1e-6) << last->line;
    }
}

TEST(OwnPostProcessors, GrblPostWritesOnlyWhatGrblTakes)
{
    ToolChangeJob job;
    auto pp = ReadOwnPost("Calvora Grbl (mm)");
    const auto file = Folder() / "grbl tool changes.nc";
    const std::string text = WriteToolpaths(*pp, job.All(), file);
    ASSERT_FALSE(text.empty());
    const grbl::Reading g = grbl::Read(text);
    EXPECT_EQ(g.refusedLine, 0) << g.refusal << ": " << g.refusedText << "\n" << text;
    EXPECT_EQ(text.find("M6"), std::string::npos);
    EXPECT_EQ(text.find("G43"), std::string::npos);
    // Each tool change pauses at the home height and starts the spindle again.
    EXPECT_EQ(g.zAtPauses, (std::vector<double>{ToolChangeJob::kHomeZ, ToolChangeJob::kHomeZ})) << text;
    EXPECT_NE(text.find("M0\r\n(Holes)\r\nS12000 M3\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("M0\r\n(Outside again)\r\nS18000 M3\r\n"), std::string::npos) << text;
    EXPECT_EQ(g.arcs, 8 + 4);
    EXPECT_EQ(g.dwells, 5);
    EXPECT_EQ(g.z, ToolChangeJob::kHomeZ);

    // The file is plain RS-274 as well.
    const ChildProcessResult run = rs274::Run(file);
    ASSERT_EQ(run.status, ChildProcessResult::Exited);
    EXPECT_EQ(run.exitCode, 0) << run.errors << text;
    EXPECT_EQ(rs274::ReadDwells(run.output).size(), 5u);
}

TEST(GrblReader, RefusesWhatGrblRefuses)
{
    const std::string head = "G21 G90 G17 G94\nS18000 M3\n";
    struct Case {
        std::string lines;
        const char* refusal; // "" when Grbl takes them
    };
    const Case cases[] = {
        {head + "(a comment) G0 X1 Y2 Z3 ; and another\nG1 X5 Y0 F1000\nG2 X15 Y0 I5 J0\nG4 P0.50\nM0\nM5\nM30\n", ""},
        {head + "G0 Z20\nT1 M6\n", "Unsupported or invalid g-code command"},
        {head + "G43 H1\n", "Unsupported or invalid g-code command"},
        {head + "G43.1 Z1 H1\n", "Unsupported or invalid g-code command"},
        {head + "M7\n", "Unsupported or invalid g-code command"},
        {head + "G1 X1\n", "Feed rate has not yet been set or is undefined"},
        {head + "G0 X1 X2\n", "Repeated g-code word found in block"},
        {head + "G0 G1 X1 F100\n", "More than one g-code command from same modal group found in block"},
        {head + "G20 G21\n", "More than one g-code command from same modal group found in block"},
        {head + "M3 M5\n", "More than one g-code command from same modal group found in block"},
        {head + "G1 X10 F100\nG2 X20 Y0 I4 J0\n", "Motion command target is invalid (arc end off its circle)"},
        {head + "G1 X10 F100\nG2 X20 Y0\n", "Offset words missing for the arc in the selected plane"},
        {head + "G4\n", "A G-code command implicitly or explicitly requires a value word in the block"},
        {head + "G1 X1 I1 F100\n", "Unused value words found in block: I"},
        {head + "S-100 M3\n", "Negative value received for an expected positive value"},
        {head + "T300\n", "Tool number greater than max supported value"},
        {head + "G0 X1.2.3\n", "Expected command letter"},
        {head + "G0 X\n", "Bad number format"},
        {head + "G0 X1e3\n", "Unsupported or invalid g-code command"},
        {head + "G1 X" + std::string(80, '1') + " F100\n", "Max characters per line exceeded"},
    };
    for (const Case& c : cases) {
        const grbl::Reading g = grbl::Read(c.lines);
        EXPECT_EQ(g.refusal, c.refusal) << c.lines;
        EXPECT_EQ(g.refusedLine == 0, *c.refusal == 0) << c.lines;
    }
    // In inches the arc's check is in millimetres: 0.0002 inch off is within 0.005 mm.
    EXPECT_EQ(grbl::Read("G20 G90\nG1 X1 F10\nG2 X2 Y0 I0.5002 J0\n").refusal, "");
    EXPECT_NE(grbl::Read("G20 G90\nG1 X1 F10\nG2 X2 Y0 I0.52 J0\n").refusal, "");
}

} // namespace
