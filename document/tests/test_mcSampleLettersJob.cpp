// The examples' letters job from end to end, read back by an independent interpreter: the profile
// and pocket written through the RS-274 post processor are run through LinuxCNC's rs274, whose
// canonical moves must follow the toolpaths' own walked moves; a spoilt arc must be refused.
#include "document/mcSampleLettersJob.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/keEntityGroup.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/params/utParameter.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "output/mcConfigPostProcessor.h"
#include "output/tests/RS274Interpreter.h"
#include "platform/ChildProcess.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

namespace {

// What the machine file may be off the walked moves by: half the last of its three decimals.
constexpr double kTolerance = 0.0005;
// Room for the doubles' own rounding on top of the decimals'.
constexpr double kSlack = 1e-9;

using rs274::Canonical;
using rs274::ReadCanonical;

std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Near(double ax, double ay, double az, double bx, double by, double bz)
{
    return std::fabs(ax - bx) <= kTolerance + kSlack && std::fabs(ay - by) <= kTolerance + kSlack &&
           std::fabs(az - bz) <= kTolerance + kSlack;
}

class LettersJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        const int programsBefore = mcToolpathManager::Get().GetCount();
        const bool made = job.MakeToolpaths(error);
        programsAdded = mcToolpathManager::Get().GetCount() - programsBefore;
        ASSERT_TRUE(made) << error;
        ASSERT_EQ(job.GetManager().GetCount(), 2);
        const std::string post = mcOwnPostProcessorPath("Calvora RS-274 (mm)");
        ASSERT_FALSE(post.empty());
        file = testsupport::FreshFolder("letters-rs274") / "letters.nc";
        ASSERT_TRUE(job.WriteMachineFile(post, file.string(), error)) << error;
        for (int i = 0; i < job.GetManager().GetCount(); ++i) {
            const std::vector<mcOutputMove> moves = mcWalkedMoves(*job.GetManager().GetToolpath(i));
            ASSERT_FALSE(moves.empty()) << i;
            walked.insert(walked.end(), moves.begin(), moves.end());
        }
    }

    mcSampleLettersJob job;
    std::filesystem::path file;
    std::vector<mcOutputMove> walked;
    int programsAdded = 0; // toolpaths that went into the program's manager instead
};

TEST_F(LettersJob, BothToolpathsGoIntoTheJobsOwnManager)
{
    // The pocket once went into the program's manager whatever the job's was.
    EXPECT_EQ(job.GetManager().GetToolpath(0), job.GetProfile());
    EXPECT_EQ(job.GetManager().GetToolpath(1), job.GetPocket());
    EXPECT_EQ(programsAdded, 0);
}

TEST_F(LettersJob, EditingAContourGroupToolpathWithoutItsFormSelectsItsSourceVectors)
{
    // A toolpath that names no form (an older job's, a projection's) cut along the counters, made
    // from the pocket's vectors: editing it selects those vectors, the three counters.
    kdContourGroup counters;
    for (const auto& counter : job.GetLetters().counters)
        counters.AddContour(counter->Clone());
    mcToolpathDepths depths;
    depths.AddDepth(3);
    job.GetManager().Add(std::make_unique<mcContourGroupToolpath>(
        "Counters (on the line)", job.GetTool().Clone(true), depths, mcContourCutOrder(), mcToolpathPosData(),
        mcRampingData(), &counters, job.GetPocket()->GetEntityGroup()->Clone()));
    ASSERT_EQ(job.GetManager().GetCount(), 3);
    ASSERT_FALSE(job.GetManager().GetToolpath(2)->HasParameter("EditingDialog", utParameter::String));
    KorvaneCadDoc& document = job.GetDocument();
    document.ClearSelection();
    job.GetManager().EditToolpath(2);
    EXPECT_EQ(document.GetSelection().GetCount(), 3);
}

TEST_F(LettersJob, TheUnderlineIsCutBesideItsLineOneToolRadiusBelow)
{
    // The outside profile offsets the open underline (y = 40, from x = 30 to 230, drawn in +X) to
    // its right as it does a closed vector: along its straight runs the tool's centre is at y = 37,
    // not on the line. The letters stand above y = 60.
    const double below = 40 - job.GetTool().GetRadius(true);
    int alongRuns = 0;
    for (const mcOutputMove& m : mcWalkedMoves(*job.GetProfile())) {
        const bool onARun = (m.x >= 30 && m.x <= 100) || (m.x >= 145 && m.x <= 230);
        if (m.y > 50 || !onARun)
            continue;
        EXPECT_NEAR(m.y, below, 1e-9) << "at x " << m.x;
        ++alongRuns;
    }
    EXPECT_EQ(below, 37);
    EXPECT_GE(alongRuns, 6); // both runs at each of the three depths
}

TEST_F(LettersJob, TheInterpretersMovesFollowTheWalkedMoves)
{
    const ChildProcessResult run = rs274::Run(file);
    ASSERT_EQ(run.status, ChildProcessResult::Exited);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<Canonical> moves = ReadCanonical(run.output);
    ASSERT_GT(moves.size(), 100u) << run.output;

    // The header's own move first: up to the job's home height where the interpreter starts, its
    // origin, before the tool change.
    const double homeZ = job.GetProfile()->GetPosData().GetHomeZ();
    const Canonical& lift = moves.front();
    EXPECT_EQ(lift.kind, Canonical::Traverse) << lift.line;
    EXPECT_TRUE(Near(lift.x, lift.y, lift.z, 0, 0, homeZ)) << lift.line;

    // Then in order: each canonical move ends where one of the walked moves from the last one
    // matched on ends (moves the post leaves out as unchanged are stepped over), of the same kind;
    // an arc with its centre and its turn.
    size_t next = 0, arcs = 0, clockwise = 0;
    for (size_t i = 1; i + 1 < moves.size(); ++i) {
        const Canonical& c = moves[i];
        size_t k = next > 0 ? next - 1 : 0;
        for (; k < walked.size(); ++k) {
            const mcOutputMove& w = walked[k];
            if (!Near(c.x, c.y, c.z, w.x, w.y, w.z))
                continue;
            const bool isArc = w.kind == omArcClockwise || w.kind == omArcAntiClockwise;
            const bool isRapid = w.kind == omRapid || w.kind == omRetract;
            if (c.kind == Canonical::Arc ? isArc : c.kind == Canonical::Traverse ? isRapid : !isArc && !isRapid)
                break;
        }
        ASSERT_LT(k, walked.size()) << "not on the walked moves from move " << next << " on: " << c.line;
        const mcOutputMove& w = walked[k];
        if (c.kind == Canonical::Arc) {
            ++arcs;
            clockwise += c.turn == -1 ? 1 : 0;
            EXPECT_NEAR(c.cx, w.arcCentreX, kTolerance + kSlack) << c.line;
            EXPECT_NEAR(c.cy, w.arcCentreY, kTolerance + kSlack) << c.line;
            EXPECT_EQ(c.turn, w.kind == omArcClockwise ? -1 : 1) << c.line;
        }
        next = k + 1;
    }
    // Both toolpaths went through to their ends, with arcs of both turns; the footer lifts the
    // tool from where the last retract ended to the home height.
    EXPECT_EQ(next, walked.size());
    const Canonical& home = moves.back();
    EXPECT_EQ(home.kind, Canonical::Traverse) << home.line;
    EXPECT_TRUE(Near(home.x, home.y, home.z, walked.back().x, walked.back().y, homeZ)) << home.line;
    EXPECT_GT(arcs, 20u);
    EXPECT_GT(clockwise, 0u);
    EXPECT_LT(clockwise, arcs);
}

TEST_F(LettersJob, TheInterpreterRefusesAnArcWhoseCentreMoved)
{
    const ChildProcessResult good = rs274::Run(file);
    ASSERT_EQ(good.status, ChildProcessResult::Exited);
    ASSERT_EQ(good.exitCode, 0) << good.errors;
    const std::vector<Canonical> moves = ReadCanonical(good.output);

    // The first arc whose centre 1 mm further along Y would lie unequally far from its two ends
    // (on an arc symmetric about the Y direction it would not).
    int arcIndex = -1, arcsBefore = 0;
    for (size_t i = 1; i < moves.size() && arcIndex < 0; ++i) {
        const Canonical& c = moves[i];
        if (c.kind != Canonical::Arc)
            continue;
        const Canonical& p = moves[i - 1];
        const double r1 = std::hypot(p.x - c.cx, p.y - c.cy - 1), r2 = std::hypot(c.x - c.cx, c.y - c.cy - 1);
        if (std::fabs(r1 - r2) > 0.1)
            arcIndex = arcsBefore;
        else
            ++arcsBefore;
    }
    ASSERT_GE(arcIndex, 0);

    // The same arc in the file: the arcIndex-th G2 or G3 line, its J raised by 1.
    std::string text = Slurp(file);
    std::istringstream in(text);
    std::string line, spoilt;
    int seen = 0;
    bool changed = false;
    // The J word of an arc line: " J", an optional minus, digits, a point and digits.
    const auto findJ = [](const std::string& text, size_t& begin, size_t& end) {
        begin = text.find(" J");
        if (begin == std::string::npos)
            return false;
        size_t i = begin + 2;
        if (i < text.size() && text[i] == '-')
            ++i;
        const auto digits = [&text, &i] {
            const size_t first = i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                ++i;
            return i > first;
        };
        if (!digits() || i >= text.size() || text[i] != '.')
            return false;
        ++i;
        if (!digits())
            return false;
        end = i;
        return true;
    };
    while (std::getline(in, line)) {
        size_t begin = 0, end = 0;
        if ((line.rfind("G2", 0) == 0 || line.rfind("G3", 0) == 0) && findJ(line, begin, end) && seen++ == arcIndex) {
            char moved[32];
            std::snprintf(moved, sizeof moved, " J%.3f", std::stod(line.substr(begin + 2, end - begin - 2)) + 1.0);
            line = line.substr(0, begin) + moved + line.substr(end);
            changed = true;
        }
        spoilt += line + "\n";
    }
    ASSERT_TRUE(changed);
    const std::filesystem::path bad = file.parent_path() / "spoilt.nc";
    std::ofstream(bad, std::ios::binary) << spoilt;

    const ChildProcessResult run = rs274::Run(bad);
    ASSERT_EQ(run.status, ChildProcessResult::Exited);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE((run.output + run.errors).find("Radius to end of arc differs from radius to start"), std::string::npos)
        << run.errors;
}

} // namespace
