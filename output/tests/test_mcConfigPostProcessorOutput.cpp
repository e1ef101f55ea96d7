/*
 * Drives mcConfigPostProcessor with posts written inline and compares the output files, published
 * parameters and message boxes with expected values. Post reads the given lines after a common
 * head; RunMoves then goes through Begin, the moves and End and collects the file. Tests that
 * change toolpath or look at something in mid-run make these calls themselves, with StartToolpath
 * between toolpaths. A failed run is expected to leave the target as it was, so the text is read
 * after End.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/params/utParameterList.h"
#include "output/tests/PPTestSupport.h"
#include "platform/System.h"
#include "testsupport/TestEnvironment.h"

using namespace pptest;

namespace {

// Runs the moves as one toolpath; the text of the output file ("" when there is none).
struct PPRun {
    // moved starts as true, so a run without moves counts as good; begun and ended are set from
    // the calls themselves.
    bool begun = false, moved = true, ended = false;
    std::string text;
    utParameterList params;
};

// A caller that passes its own info must also pass the file name used in it, since the text is
// read from Folder() / name and not from the path in info.
PPRun RunMoves(mcConfigPostProcessor& pp, const std::vector<mcOutputMove>& moves, const char* name = "out.nc",
               mcToolpathInfo* info = nullptr)
{
    PPRun run;
    const auto out = Folder() / name;
    // Clears what an earlier run left, so the text can only come from this one.
    std::filesystem::remove(out);
    mcToolpathInfo own = Info(out);
    run.begun = pp.Begin(info ? info : &own, nullptr, &run.params);
    bool first = true;
    for (const auto& m : moves) {
        // After a refused move no more are sent, but End is still called, because its result is
        // part of what tests check. A failed Begin doesn't stop the moves either.
        if (run.moved)
            run.moved = pp.Move(m, first && m.kind == omRapid, nullptr);
        first = false;
    }
    run.ended = pp.End();
    run.text = std::filesystem::exists(out) ? Slurp(out) : "";
    return run;
}

std::unique_ptr<mcConfigPostProcessor> Post(const std::string& rest)
{
    // LINE_ENDING 10 is a bare line feed, so expected texts can be written with \n on any
    // platform.
    auto pp = Read(std::string(kHead) + "LINE_ENDING = \"[10]\"\n" + rest);
    EXPECT_FALSE(pp->LoadFailed()) << rest;
    return pp;
}

TEST(PPOutput, LineNumbersWrapAtTheirMaximum)
{
    auto pp = Post("LINE_NUMBER_START = 10\nLINE_NUMBER_INCREMENT = 10\nLINE_NUMBER_MAXIMUM = 30\n"
                   "begin FEED_MOVE\n\"N[N] X[X]\"\n");
    PPRun run = RunMoves(
        *pp, {M(omFeed, 1, 0, 0), M(omFeed, 2, 0, 0), M(omFeed, 3, 0, 0), M(omFeed, 4, 0, 0), M(omFeed, 5, 0, 0)});
    EXPECT_TRUE(run.ended);
    // After N30 the next number would be 40, above the maximum of 30, so counting goes back to the
    // start value 10.
    EXPECT_EQ(run.text, "N10 X1.000\nN20 X2.000\nN30 X3.000\nN10 X4.000\nN20 X5.000\n");
}

TEST(PPOutput, MovesThatPrintTheSameAreDropped)
{
    auto pp = Post("begin FEED_MOVE\n\"N[N] X[X]\"\n");
    // The repeat and the 0.0004 step print like the point before them.
    PPRun run = RunMoves(*pp, {M(omFeed, 1, 0, 0), M(omFeed, 1, 0, 0), M(omFeed, 1.0004, 0, 0), M(omFeed, 2, 0, 0)});
    // 1.0004 rounds to X1.000 like the two moves before it. The comparison must leave the line
    // number out, or no two lines would be equal, and dropped moves use up no number: X2.000 gets
    // N11.
    EXPECT_EQ(run.text, "N10 X1.000\nN11 X2.000\n");
}

TEST(PPOutput, OnlyFeedMoveWritesEveryKind)
{
    auto pp = Post("begin FEED_MOVE\n\"G1 X[X] Z[Z]\"\n");
    // Without arc or tool change sections the post must say so, while rapids, plunges and retracts
    // fall back on FEED_MOVE.
    EXPECT_FALSE(pp->Supports(ofArcs));
    EXPECT_FALSE(pp->Supports(ofToolChange));
    PPRun run = RunMoves(*pp, {M(omRapid, 1, 0, 5), M(omPlunge, 1, 0, -1), M(omFeed, 2, 0, -1), M(omRetract, 2, 0, 5)});
    EXPECT_EQ(run.text, "G1 X1.000 Z5.000\nG1 X1.000 Z-1.000\nG1 X2.000 Z-1.000\nG1 X2.000 Z5.000\n");
}

TEST(PPOutput, InitialRapidAtFileStartAndAfterToolChange)
{
    auto pp = Post("begin INITIAL_RAPID_MOVE\n\"IR [X]\"\nbegin FIRST_RAPID_MOVE\n\"FR [X]\"\n"
                   "begin RAPID_MOVE\n\"R [X]\"\nbegin FEED_MOVE\n\"F [X]\"\nbegin TOOLCHANGE\n\"T[T]\"\n");
    const auto out = Folder() / "tc.nc";
    mcToolpathInfo a = Info(out), b = Info(out), c = Info(out);
    // Only c has another tool, so only the second StartToolpath writes a tool change.
    c.m_toolData.m_toolNumber = 2;
    utParameterList params;
    ASSERT_TRUE(pp->Begin(&a, nullptr, &params));
    pp->Move(M(omRapid, 1, 0, 0), true, nullptr);
    pp->Move(M(omRapid, 2, 0, 0), false, nullptr);
    pp->Move(M(omFeed, 3, 0, 0), false, nullptr);
    // This rapid isn't flagged as a first one, yet it comes out as FR 4.000 because it follows a
    // feed.
    pp->Move(M(omRapid, 4, 0, 0), false, nullptr);
    pp->StartToolpath(&b); // same tool
    pp->Move(M(omRapid, 5, 0, 0), true, nullptr);
    pp->StartToolpath(&c); // new tool
    pp->Move(M(omRapid, 6, 0, 0), true, nullptr);
    ASSERT_TRUE(pp->End());
    // IR appears at the file start and again after T2. Toolpath b keeps the tool, so its flagged
    // rapid is written with FR and not with IR.
    EXPECT_EQ(Slurp(out), "IR 1.000\nR 2.000\nF 3.000\nFR 4.000\nFR 5.000\nT2\nIR 6.000\n");
}

TEST(PPOutput, FeedRateChangeIsWrittenBeforeTheMove)
{
    auto pp = Post("begin FEED_RATE_CHANGE\n\"[F]\"\nbegin FEED_MOVE\n\"G1 X[X]\"\nbegin RAPID_MOVE\n\"G0 X[X]\"\n");
    PPRun run = RunMoves(*pp, {M(omRapid, 1, 0, 0), M(omFeed, 2, 0, 0)});
    // The rapid and the feed run at different rates, so each gets a rate line. That line has to
    // stand before the move, or the machine would start the move at the old rate.
    EXPECT_EQ(run.text, "2000\nG0 X1.000\n1000\nG1 X2.000\n");
}

// A post that writes every coordinate and arcs with I and J from the start.
std::unique_ptr<mcConfigPostProcessor> ArcPost()
{
    return Post("VAR X_POSITION = [X|A|X|1.3]\nVAR Y_POSITION = [Y|A|Y|1.3]\nbegin FEED_MOVE\n\"G1 [X] [Y]\"\n"
                "begin CW_ARC_MOVE\n\"G2 [X] [Y] I[I] J[J]\"\nbegin CCW_ARC_MOVE\n\"G3 [X] [Y] I[I] J[J]\"\n");
}

// One arc given by its start, centre and end, with the line expected for it.
struct ArcCase {
    double sx, sy, cx, cy, ex, ey;
    const char* line; // the arc as written
};

// A feed to the start, then the clockwise arc.
PPRun WriteArc(mcConfigPostProcessor& pp, const ArcCase& c)
{
    mcOutputMove arc = M(omArcClockwise, c.ex, c.ey, 0);
    arc.arcStartX = c.sx;
    arc.arcStartY = c.sy;
    arc.arcCentreX = c.cx;
    arc.arcCentreY = c.cy;
    // The radius is taken from start to centre; in some cases below the end lies at another
    // distance.
    arc.arcRadius = std::hypot(c.sx - c.cx, c.sy - c.cy);
    return RunMoves(pp, {M(omFeed, c.sx, c.sy, 0), arc});
}

TEST(PPOutput, ArcsGoOutWholeUnlessTheirCentrePrintsLikeAnEnd)
{
    auto pp = ArcPost();
    EXPECT_TRUE(pp->Supports(ofArcs));
    mcOutputMove arc = M(omArcClockwise, 10, 0, 0);
    arc.arcStartX = 0;
    arc.arcCentreX = 5;
    arc.arcRadius = 5;
    mcOutputMove degenerate = M(omArcAntiClockwise, 20, 0, 0);
    degenerate.arcStartX = 10;
    degenerate.arcCentreX = 10.0002; // prints like the start
    PPRun run = RunMoves(*pp, {M(omFeed, 0, 0, 0), arc, degenerate});
    EXPECT_EQ(run.text, "G1 X0.000 Y0.000\nG2 X10.000 Y0.000 I5.000 J0.000\nG1 X20.000 Y0.000\n");
}

TEST(PPOutput, ArcCentresCountFromTheStartAsWritten)
{
    // The machine stands where the last X and Y were written, so the centre it finds is that
    // position plus I and J. Measured from the exact start instead, two roundings add up: the
    // first row was written I-11.403, a centre 0.0007 off.
    auto pp = ArcPost();
    // In the first row the start 141.4034 is written as 141.403, and 130.00069 - 141.403 rounds to
    // -11.402. The machine then finds its centre at 130.001, 0.0003 off. With -11.403, taken from
    // the exact start, it would be at 130.000, 0.0007 off.
    const ArcCase cases[] = {
        {141.4034, 37.0, 130.00069, 47.49801, 117.6, 38.2, "G2 X117.600 Y38.200 I-11.402 J10.498"},
        {0.4996, -0.2004, 10.0004, -0.2004, 19.5012, -0.2004, "G2 X19.501 Y-0.200 I9.500 J0.000"},
        {-3.0004, 2.0006, -0.0004, 5.0006, 2.9996, 2.0006, "G2 X3.000 Y2.001 I3.000 J3.000"},
    };
    for (const ArcCase& c : cases) {
        PPRun run = WriteArc(*pp, c);
        // Skips the line of the feed, so that just the arc's line is compared.
        const size_t arcLine = run.text.find('\n') + 1;
        EXPECT_EQ(run.text.substr(arcLine), std::string(c.line) + "\n") << run.text;
        // The centre the machine finds, within half the last decimal.
        double wx = 0, wy = 0, i = 0, j = 0;
        ASSERT_EQ(std::sscanf(run.text.c_str(), "G1 X%lf Y%lf", &wx, &wy), 2);
        ASSERT_EQ(std::sscanf(run.text.c_str() + arcLine, "G2 X%*f Y%*f I%lf J%lf", &i, &j), 2);
        // Rounding to three decimals may be off by 0.0005; the 1e-9 covers the error of the double
        // arithmetic.
        EXPECT_LE(std::fabs(wx + i - c.cx), 0.0005 + 1e-9) << run.text;
        EXPECT_LE(std::fabs(wy + j - c.cy), 0.0005 + 1e-9) << run.text;
    }
}

TEST(PPOutput, ArcsThatAreNotRoundAsWrittenGoOutAsFeeds)
{
    auto pp = ArcPost();
    const ArcCase cases[] = {
        // A half circle of radius 10 whose written radii differ by 1.4 last decimals, all of it
        // rounding: still an arc (a feed would cut across it).
        {7.071568811865475, 7.071571811865475, 0.000501, 0.000504, -7.070566811865476, -7.070563811865474,
         "G2 X-7.071 Y-7.071 I-7.071 J-7.071"},
        // The centre 0.002 from the start and the end 2.5 away: J0.002 holds a digit, but the
        // written radii are 0.002 and 2.5.
        {0.0, 0.0004, 0.0, 0.0024, 2.5, 0.0004, "G1 X2.500 Y0.000"},
        // A written radius of one last decimal, which controls take for none.
        {0.0, 0.0, 0.001, 0.0, 0.002, 0.0, "G1 X0.002 Y0.000"},
        {0.0, 0.0, 0.001, 0.001, 0.002, 0.0, "G2 X0.002 Y0.000 I0.001 J0.001"},
    };
    for (const ArcCase& c : cases) {
        PPRun run = WriteArc(*pp, c);
        EXPECT_EQ(run.text.substr(run.text.find('\n') + 1), std::string(c.line) + "\n") << run.text;
    }
}

TEST(PPOutput, PlungesFromTheSafeHeightGoRapidToTheStartHeightUnlessTheFileSaysNo)
{
    // One hole 4 deep, the start height 2 above the surface, the safe height 6.
    const std::string sections = "begin RAPID_MOVE\n\"G0 X[X] Y[Y] Z[Z]\"\nbegin PLUNGE_MOVE\n\"G1 Z[Z]\"\n"
                                 "begin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z]\"\nbegin RETRACT_MOVE\n\"G0 Z[Z]\"\n";
    struct Case {
        const char* statement;
        bool split;
    };
    // The empty statement shows the default, which is the same as YES.
    const Case cases[] = {
        {"", true}, {"RAPID_PLUNGE_TO_STARTZ = YES\n", true}, {"RAPID_PLUNGE_TO_STARTZ = NO\n", false}};
    for (const Case& c : cases) {
        auto pp = Post(std::string(c.statement) + sections);
        EXPECT_EQ(pp->Supports(ofRapidPlungeToStartZ), c.split) << c.statement;
        // Written through the whole toolpath output and not by single moves, since the extra rapid
        // depends on what Supports answers.
        auto holes = Drilling({gePoint3(10, 5, -4)}, 0, 0, 2);
        const std::string text = WriteToolpath(*pp, *holes, Folder() / "startz.nc");
        const std::string drop = "G0 X10.000 Y5.000 Z6.000\n";
        const std::string plunge = "G1 Z-4.000\nG0 Z6.000\n";
        // The lines are searched for as one piece, so with NO nothing may stand between the rapid
        // at 6 and the plunge.
        EXPECT_NE(text.find(drop + (c.split ? "G0 X10.000 Y5.000 Z2.000\n" : "") + plunge), std::string::npos)
            << c.statement << text;
    }
}

TEST(PPOutput, InchJobIntoMillimetres)
{
    auto pp = Post("begin FEED_MOVE\n\"G1 X[X] F[F]\"\n");
    const auto out = Folder() / "inch.nc";
    mcToolpathInfo info = Info(out);
    info.m_jobInMM = false;
    info.m_toolData.m_rateUnits = RateInchesPerMin;
    info.m_toolData.m_feedRate = 100;
    PPRun run = RunMoves(*pp, {M(omFeed, 1.1, 0, 0)}, "inch.nc", &info);
    // The job's number is scaled in single precision, so the expected value is worked out the same
    // way. Rendering it with mcPPRenderNumber leaves the scaling as the thing under test. The rate
    // is 100 times 25.4, thus F2540.
    const double x = double(float(1.1) * 25.4f);
    EXPECT_EQ(run.text, "G1 X" + mcPPRenderNumber(x, 1, 3, false) + " F2540\n");
}

TEST(PPOutput, RateUnitsConvertIntoTheOutputUnits)
{
    struct Case {
        int32_t units;
        bool mm;
        double factor;
    };
    // Each factor turns a rate into output units per minute: 10 inches per second into millimetres
    // is 10 * 25.4 * 60 = 15240. The unit 99 is unknown and must leave the rate as it is.
    const Case cases[] = {
        {RateMMPerSec, true, 60},
        {RateMMPerMin, true, 1},
        {RateMPerMin, true, 1000},
        {RateInchesPerSec, true, 25.4 * 60},
        {RateInchesPerMin, true, 25.4},
        {RateFeetPerMin, true, 12 * 25.4},
        {RateMMPerSec, false, 0.03937007874 * 60},
        {RateMMPerMin, false, 0.03937007874},
        {RateMPerMin, false, 1000 * 0.03937007874},
        {RateInchesPerSec, false, 60},
        {RateInchesPerMin, false, 1},
        {RateFeetPerMin, false, 12},
        {99, true, 1},
    };
    for (const Case& c : cases) {
        auto pp = Read(std::string(kHead) + (c.mm ? "" : "UNITS = INCHES\n") + "begin FEED_MOVE\n\"x\"\n");
        mcToolpathInfo info = Info(Folder() / "rate.nc");
        info.m_toolData.m_rateUnits = c.units;
        info.m_toolData.m_feedRate = 10;
        utParameterList params;
        ASSERT_TRUE(pp->Begin(&info, nullptr, &params));
        // The rate is there right after Begin, before any move. The default of -1 makes a missing
        // parameter fail.
        EXPECT_NEAR(params.GetDouble("ppToolpathFeedRate_1", -1, false), 10 * c.factor, 1e-6)
            << c.units << (c.mm ? " mm" : " inch");
        pp->End();
    }
}

TEST(PPOutput, WrappedYPrintsDegreesWithItsPrefix)
{
    auto pp = Post("ROTARY_WRAP_Y = -A\nbegin FEED_MOVE\n\"G1 [Y]\"\n");
    const auto out = Folder() / "wrap.nc";
    mcToolpathInfo info = Info(out);
    info.m_wrapDiameter = 100 / M_PI; // circumference 100
    PPRun run = RunMoves(*pp, {M(omFeed, 0, 25, 0)}, "wrap.nc", &info);
    // Y 25 is a quarter of the circumference, so 90 degrees, and the minus in -A turns the sign.
    EXPECT_EQ(run.text, "G1 A-90.000\n");
}

TEST(PPOutput, SpindleSpeedRangeMapsSpeeds)
{
    auto pp = Post("SPINDLE_SPEED_RANGE = 0 100 0 20000\nbegin FEED_MOVE\n\"x\"\n");
    // 0 to 20000 is mapped onto 0 to 100, so 15000 gives 75. Speeds above the range are held at
    // its end, as 25000 shows.
    EXPECT_EQ(pp->MapSpindleSpeed(15000), 75);
    EXPECT_EQ(pp->MapSpindleSpeed(25000), 100);
    EXPECT_EQ(pp->MapSpindleSpeed(0), 0);
    EXPECT_EQ(pp->MapSpindleSpeed(10001), 50); // 50.005 + 0.5 truncated
}

TEST(PPOutput, NotesRepeatAndSubstitutionGuardsComments)
{
    // The statement lists pairs: ( becomes [ and ) becomes ], with 91 and 93 as the codes of the
    // brackets. A bracket inside a name would otherwise end the comment early.
    auto pp = Post("SUBSTITUTE = \"([91])[93]\"\nbegin HEADER\n\"([TOOLPATH_NAME])\"\n\"N[N]([TOOLPATH_NOTES])\"\n"
                   "begin FEED_MOVE\n\"x\"\n");
    const auto out = Folder() / "notes.nc";
    mcToolpathInfo info = Info(out, "Part (1)");
    info.m_notes = "one\r\ntwo\r\n";
    // Only substituted values change, while the post's own parentheses stay. The notes line is
    // repeated for both lines of text, each with its own number; N11 comes first because the name
    // line has used up 10.
    EXPECT_EQ(RunMoves(*pp, {}, "notes.nc", &info).text, "(Part [1])\nN11(one)\nN12(two)\n");
    auto again = Post("begin HEADER\n\"([TOOLPATH_NOTES])\"\nbegin FEED_MOVE\n\"x\"\n");
    info.m_notes = "";
    // Empty notes still write their line once.
    EXPECT_EQ(RunMoves(*again, {}, "notes.nc", &info).text, "()\n");
}

TEST(PPOutput, StopLineFailsAfterTheLinesBeforeIt)
{
    auto pp = Post("begin FEED_MOVE\n\"G1 X[X]\"\n\"<!>stop here\"\n\"never\"\n");
    // The first move already runs into the stop line, so the second is not sent.
    PPRun run = RunMoves(*pp, {M(omFeed, 1, 0, 0), M(omFeed, 2, 0, 0)});
    EXPECT_FALSE(run.moved);
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(run.text, "") << "a failed run leaves no file";
    // The line before the stop line was written (and numbered) before the section failed.
    EXPECT_EQ(pp->Variables().Number("LINE_NUMBER").GetValue(), 11);
}

TEST(PPOutput, SplitNamesThatCannotBeMadeFailTheRun)
{
    // The reader accepts these formats (they hold "%s" and a "d"); the names cannot be made.
    auto first = Post("TAPE_SPLITTING = 1000 100 %s-%n.d 1 YES\nbegin FEED_MOVE\n\"G1 [X]\"\n");
    testsupport::Messages().Clear();
    // YES puts a number into the first file's name as well, so the bad format is found in Begin.
    PPRun run = RunMoves(*first, {M(omFeed, 1, 0, 0)}, "badname.nc");
    EXPECT_FALSE(run.begun);
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
              "ERROR: Failed to create new file pathname for initial file segment");

    // With NO the first file keeps the target's name, so Begin succeeds and the format isn't used
    // until the first split.
    auto later = Post("TAPE_SPLITTING = 1000 100 %s-%x.d 1 NO\nbegin FEED_MOVE\n\"G1 [X]\"\n");
    std::vector<mcOutputMove> moves;
    // One move more than the 1000 lines a file may hold, which forces a split.
    for (int i = 0; i < 1001; ++i)
        moves.push_back(M(omFeed, i, 0, 0));
    testsupport::Messages().Clear();
    run = RunMoves(*later, moves, "badsplit.nc");
    EXPECT_TRUE(run.begun);
    EXPECT_FALSE(run.moved);
    EXPECT_FALSE(run.ended);
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, "ERROR: Failed to create new file pathname at file split");
}

TEST(PPOutput, AFailedSplitLeavesEveryFileUnderTheTargetsNamesAsItWas)
{
    // Older files of the same names, which a failed run must not replace with what it began.
    const std::filesystem::path folder = testsupport::FreshFolder("pp-split-fails");
    // Each file's name, size and first line.
    const auto listing = [&folder] {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string text = Slurp(entry.path());
            files.push_back(entry.path().filename().string() + " " + std::to_string(text.size()) + " " +
                            text.substr(0, text.find('\n')));
        }
        // A directory is listed in no fixed order, so the list is sorted before two of them are
        // compared.
        std::sort(files.begin(), files.end());
        return files;
    };
    // Above the safe Z (6) the first split needs no retract; below it the second one does, and
    // plunges back in the new file.
    std::vector<mcOutputMove> moves;
    // 2500 lines at 1000 a file bring two splits, the first at height 10 and the second at -1.
    for (int i = 0; i < 2500; ++i)
        moves.push_back(M(omFeed, i, 0, i < 1500 ? 10 : -1));
    const struct {
        const char* what;
        const char* format;
        const char* plunge;
        const char* message;
    } cases[] = {
        {"the first split's name cannot be made", "%s-%x.d", "G1 [Z]",
         "ERROR: Failed to create new file pathname at file split"},
        {"the second split cannot write its plunge", "%s-%d", "<!>no plunges here",
         "ERROR: Failed to output plunge move after file split"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // These are the names the run would use: the target and, by the format %s-%d, its second
        // and third file.
        for (const char* name : {"job.nc", "job-2", "job-3"})
            std::ofstream(folder / name) << "older " << name << "\n";
        const std::vector<std::string> before = listing();
        auto pp = Post(std::string("TAPE_SPLITTING = 1000 100 ") + c.format +
                       " 1 NO\nbegin FEED_MOVE\n\"G1 [X] [Z]\"\nbegin PLUNGE_MOVE\n\"" + c.plunge + "\"\n");
        mcToolpathInfo info = Info(folder / "job.nc");
        utParameterList params;
        testsupport::Messages().Clear();
        ASSERT_TRUE(pp->Begin(&info, nullptr, &params));
        bool moved = true;
        // The && stops sending moves after the first refusal and keeps the result false.
        for (const mcOutputMove& move : moves)
            moved = moved && pp->Move(move, false, nullptr);
        EXPECT_FALSE(moved);
        EXPECT_FALSE(pp->End());
        // Equal lists mean that the older files are unchanged and that no temporary file stays
        // behind.
        EXPECT_EQ(listing(), before);
        ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
        EXPECT_EQ(testsupport::Messages().Boxes()[0].text, c.message);
    }
}

TEST(PPOutput, PublishedValues)
{
    auto pp = Post("begin FEED_MOVE\n\"x[X]\"\n");
    const auto out = Folder() / "two.nc";
    mcToolpathInfo a = Info(out, "First"), b = Info(out, "Second");
    // From -5 to 95 the material is 100 long, the value expected for ppMaterialLengthX.
    a.m_materialMin[0] = -5;
    a.m_materialMax[0] = 95;
    utParameterList params;
    ASSERT_TRUE(pp->Begin(&a, nullptr, &params));
    pp->Move(M(omFeed, 1, 0, 0), false, nullptr);
    pp->StartToolpath(&b);
    pp->Move(M(omFeed, 2, 0, 0), false, nullptr);
    ASSERT_TRUE(pp->End());
    EXPECT_TRUE(params.Exists("ppNumFilesOutput", utParameter::Int));
    EXPECT_EQ(params.GetInt("ppNumFilesOutput", 0, false), 1);
    // Both toolpaths go into one file, and their values are told apart by the number at the end of
    // the name, counted from 1.
    EXPECT_EQ(params.GetInt("ppNumToolpathsOutput", 0, false), 2);
    EXPECT_EQ(params.GetString("ppToolpathName_1", "", false), "First");
    EXPECT_EQ(params.GetString("ppToolpathName_2", "", false), "Second");
    EXPECT_TRUE(params.Exists("ppMaterialLengthX", utParameter::Double));
    EXPECT_EQ(params.GetDouble("ppMaterialLengthX", 0, false), 100);
    EXPECT_EQ(params.GetDouble("ppMaterialMinX", 0, false), -5);
    // Just the file's name is published, without its folder.
    EXPECT_EQ(params.GetString("ppFirstFileOutput", "", false), "two.nc");
}

TEST(PPOutput, DateAndTimeInEnglishFromTheClock)
{
    auto pp = Post("begin HEADER\n\"[DATE] [TIME]\"\nbegin FEED_MOVE\n\"x\"\n");
    std::tm when{};
    // tm counts years from 1900 and months from 0, so 2 is March.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 15;
    when.tm_min = 7;
    // -1 lets mktime find out whether summer time applies, so that the local time is 15:07 in
    // whatever zone the test runs.
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    pp->SetClock([t] { return t; });
    EXPECT_EQ(RunMoves(*pp, {}).text, "Wednesday, March 04, 2026 03:07 PM\n");
}

TEST(PPOutput, FullDiskLeavesTheOldFileAndFails)
{
    auto pp = Post("begin FEED_MOVE\n\"G1 X[X] ..........................................\"\n");
    const auto out = Folder() / "full.nc";
    // The file that must survive the failed run.
    std::ofstream(out, std::ios::binary) << "old";
    mcToolpathInfo info = Info(out);
    utParameterList params;
    // Stands in for a full disk: a write past 16 KB fails. The limit has to be in force before
    // Begin opens the output.
    System::ScopedFileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.IsActive());
    ASSERT_TRUE(pp->Begin(&info, nullptr, &params));
    bool moved = true;
    // With more than 40 characters a line, a few hundred moves fill the limit. The bound of 100000
    // just ends the loop should no write ever fail.
    for (int i = 0; i < 100000 && moved; ++i)
        moved = pp->Move(M(omFeed, i, 0, 0), false, nullptr);
    EXPECT_FALSE(moved) << "the walk stops at the failed write";
    EXPECT_FALSE(pp->End());
    EXPECT_EQ(Slurp(out), "old");
    // No part-written file whose name continues the target's may be left either.
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        EXPECT_EQ(entry.path().filename().string().find("full.nc."), std::string::npos) << entry.path();
}

TEST(PPOutput, IndexedToolpathThroughNonIndexedPostFailsTheRun)
{
    auto pp = Post("begin FEED_MOVE\n\"x[X]\"\n");
    const auto out = Folder() / "index.nc";
    mcToolpathInfo a = Info(out), b = Info(out);
    // The angle of 90 makes b an indexed toolpath, which this post has no way to write.
    b.m_posData.SetHome(0, 0, 20, 90);
    utParameterList params;
    ASSERT_TRUE(pp->Begin(&a, nullptr, &params));
    EXPECT_TRUE(pp->Move(M(omFeed, 1, 0, 0), false, nullptr));
    testsupport::Messages().Clear();
    EXPECT_FALSE(pp->StartToolpath(&b));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, "ERROR: Attempt to output indexed file through non-indexed PP");
    // The refusal sticks: later moves and End fail too, and the first toolpath, although good,
    // leaves no file.
    EXPECT_FALSE(pp->Move(M(omFeed, 2, 0, 0), false, nullptr));
    EXPECT_FALSE(pp->End());
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(PPOutput, SplitFileNamesNeverUseTheFormatAsPrintfFormat)
{
    auto pp = Post("TAPE_SPLITTING = 1000 100 %s-%d 1 NO\nbegin FEED_MOVE\n\"x\"\n");
    const std::string dir = (Folder() / "job.nc").string();
    const std::string folder = Folder().string() + "/";
    struct Case {
        const char* format;
        int n;
        const char* name; // nullptr: none
    };
    // n counts from 0 and the name shows n + 1, so 1 gives job-2. %s is the target's name without
    // its extension, and a width or zero padding is kept: %03d gives 001. Refused are a missing or
    // second number, other conversions, a lone % at the end, a folder in the name, a huge width
    // and a negative n.
    const Case cases[] = {
        {"%s-%d", 1, "job-2"},      {"%s_%03d.tap", 0, "job_001.tap"},
        {"%s_%4d", 0, "job_   1"},  {"100%%_%s%d", 2, "100%_job3"},
        {"%s-%n", 1, nullptr},      {"%s%s%d", 1, nullptr},
        {"%s-%f", 1, nullptr},      {"%s-%d%d", 1, nullptr},
        {"%s-%d%", 1, nullptr},     {"../%s-%d", 1, nullptr},
        {"%s-%99999d", 1, nullptr}, {"%s-%d", -1, nullptr},
        {"", 1, nullptr},
    };
    for (const Case& c : cases) {
        // The result is an optional, so a refused format gives no name at all instead of an empty
        // one.
        auto name = pp->MakeSplitFileName(dir, c.format, c.n);
        if (c.name) {
            ASSERT_TRUE(name) << c.format;
            EXPECT_EQ(*name, folder + c.name) << c.format;
        } else {
            EXPECT_FALSE(name) << c.format;
        }
    }
}

TEST(PPOutput, TapeSplittingStartsNewFiles)
{
    auto pp = Post("TAPE_SPLITTING = 1000 100 %s-%d 1 YES\nbegin HEADER\n\"H\"\nbegin FOOTER\n\"F\"\n"
                   "begin RAPID_MOVE\n\"G0 [X] [Z]\"\nbegin FEED_MOVE\n\"G1 [X] [Z]\"\n"
                   "begin PLUNGE_MOVE\n\"G1P [X] [Z]\"\nbegin RETRACT_MOVE\n\"G0R [X] [Z]\"\n");
    const auto out = Folder() / "split.nc";
    // Files of an earlier run would otherwise be read as this run's.
    for (const char* n : {"split-1", "split-2", "split-3"})
        std::filesystem::remove(Folder() / n);
    mcToolpathInfo info = Info(out);
    utParameterList params;
    ASSERT_TRUE(pp->Begin(&info, nullptr, &params));
    EXPECT_TRUE(params.GetBool("ppRenamedFirstFile", false, false));
    // Header line 1, then feeds; a rapid after line 900 splits.
    for (int i = 0; i < 900; ++i)
        ASSERT_TRUE(pp->Move(M(omFeed, i, 0, -1), false, nullptr));
    ASSERT_TRUE(pp->Move(M(omRapid, 5000, 0, 10), false, nullptr));
    // In the second file, feeds go on to line 1000 and split there.
    for (int i = 0; i < 1100; ++i)
        ASSERT_TRUE(pp->Move(M(omFeed, 10000 + i, 0, -2), false, nullptr));
    ASSERT_TRUE(pp->End());

    const std::string first = Slurp(Folder() / "split-1");
    const std::string second = Slurp(Folder() / "split-2");
    const std::string third = Slurp(Folder() / "split-3");
    EXPECT_FALSE(std::filesystem::exists(out)) << "the first file carries the index";
    // The split: retract at safe Z, footer; then header, rapid at safe Z, plunge back, the move.
    EXPECT_NE(first.find("G1 899.000 -1.000\nG0R 899.000 6.000\nF\n"), std::string::npos);
    // 47 characters cover the header, the rapid, the plunge back and the start of the move that
    // caused the split.
    EXPECT_EQ(second.substr(0, 47), "H\nG0 899.000 6.000\nG1P 899.000 -1.000\nG0 5000.0");
    auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    // Header, 900 feeds, retract and footer.
    EXPECT_EQ(lines(first), 903);
    // The header, rapid, plunge and the delayed move take 4 lines, so 996 feeds fit. The other 104
    // go to the third file.
    EXPECT_EQ(lines(second), 1000 + 2) << "1000 lines with the header, then the retract and the footer";
    EXPECT_EQ(third.substr(0, 2), "H\n");
    EXPECT_EQ(params.GetInt("ppNumFilesOutput", 0, false), 3);
}

} // namespace
