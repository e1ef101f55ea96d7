/*
 * Feeds short post texts to the configuration reader and checks what it accepts, which message
 * boxes it shows and which settings it keeps. A test usually joins the shared head kHead with a
 * few statements, hands the text to Read and then questions the returned object through LoadFailed
 * and its getters. Messages land in a shared recorder, so the checks on boxes follow directly
 * after the Read they belong to. Failure and messages are separate results: a file can be refused
 * without a box, and a box can appear for a file that loads. One test goes on to run a refused
 * post and checks that no output file appears.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>

#include "foundation/params/utParameterList.h"
#include "output/tests/PPTestSupport.h"

using namespace pptest;

namespace {

// The message line (the second) of the only box shown, or "" for none.
std::string OnlyMessage()
{
    const auto& boxes = testsupport::Messages().Boxes();
    if (boxes.empty())
        return "";
    // This check is not fatal: with two or more boxes the test is marked as failed and the last
    // box is printed, but the first box's message is still returned for comparison.
    EXPECT_EQ(boxes.size(), 1u) << boxes.back().text;
    const std::string& text = boxes.front().text;
    // The message lies between the first and second newline. Without a newline, a is npos, a + 1
    // wraps to 0 and the whole text comes back; with just one, the computed length is too large
    // and substr stops at the end of the text.
    size_t a = text.find('\n');
    size_t b = text.find('\n', a + 1);
    return text.substr(a + 1, b - a - 1);
}

// In this table message and refusal go together: a row with an empty message must load, and the
// others must fail with exactly one box. Reading therefore has to stop at the first error, since a
// row such as UNITS = FEET also lacks a FEED_MOVE section and yet reports just the bad value.
TEST(PPRead, ErrorsRejectTheFileWithTheirMessage)
{
    // An acceptable post whose last section is still open, so text appended to it is read as
    // further section lines. That is why a VAR after body is refused, while rows that test a
    // statement put it straight after kHead.
    const std::string body = std::string(kHead) + "begin FEED_MOVE\n\"G1 X[X]\"\n";
    struct Case {
        std::string text;
        const char* message; // "" for an accepted file
    };
    // Several rows sit just past a limit. A section line of 998 characters plus CR LF makes 1000,
    // one over 999, and a LINE_ENDING of 100 is one over 99. In the SUBSTITUTE row "([91])" counts
    // as three characters, because [91] is one character constant, so it cannot be split into
    // pairs.
    const Case cases[] = {
        {body, ""},
        {kHead, "No FEED_MOVE section found in file"},
        {"POST_NAME = \"a\"\nFILE_EXTENSION = \"nc\"\n", "No UNITS = directive found in file"},
        {"units = mm\npost_name = \"a\"\nfile_extension = tap\nvar x_position = [X|C|X|1.3]\nbegin feed_move\n\"[x]\"\n",
         ""},
        {std::string(kHead) + "begin FEED_MOVE\nG00 X[X] Y[Y]\n",
         "Expected 'begin SECTION' to terminate current section"},
        {body + "VAR X_POSITION = [X|A||1.3]\n", "Expected 'begin SECTION' to terminate current section"},
        {body + "\"a[0]\"\n", "Invalid value for character constant"},
        {body + "\"a[256]\"\n", "Invalid value for character constant"},
        {std::string(kHead) + "LINE_ENDING = \"\"\nbegin FEED_MOVE\n\"G1 [X\"\n", "No closing ] for variable instance"},
        // Without a LINE_ENDING statement the line ends in the bytes CR LF, which close nothing.
        {std::string(kHead) + "begin FEED_MOVE\n\"G1 X[X\"\n", "No closing ] for variable instance"},
        {body + "\"G1 [NOSUCH]\"\n", "Unknown variable name"},
        {std::string(kHead) + "SUBSTITUTE = \"([91])\"\n" + "begin FEED_MOVE\n\"x\"\n",
         "the translation string must consist of pairs of characters"},
        {std::string(kHead) + "UNITS = FEET\n", "Units must be either MM or INCHES"},
        {std::string(kHead) + "LINE_NUMBER_START = 1x\n", "Invalid integer"},
        {std::string(kHead) + "PRINT_DIRECT = maybe\n", "PRINT_DIRECT must be either YES or NO"},
        {std::string(kHead) + "VAR TOOL_NAME = [T|A||1.0]\n", "Format can not be specified for this variable"},
        {std::string(kHead) + "VAR NOSUCH = [T|A||1.0]\n", "Unknown variable name specified"},
        {std::string(kHead) + "VAR X_POSITION = [X|Q||1.0]\n",
         "Format Error: Output Always/Changed flag should be A or C"},
        {std::string(kHead) + "POST_NAME \"x\"\n", "Wrong number of tokens"},
        {std::string(kHead) + "POST_NAME : \"x\"\n", "No = sign in correct position"},
        {std::string(kHead) + "FROBNICATE = 1\n", "Unknown statement found in file"},
        {std::string(kHead) + "begin NOSECTION\n", "Unknown section name for begin"},
        {std::string(kHead) + "POST_NAME = \"open\n", "No closing quote found on line"},
        {std::string(kHead) + "SPINDLE_SPEED_RANGE = 100 0 0 20000\n",
         "Max output value must be greater than min output value"},
        {std::string(kHead) + "SPINDLE_SPEED_RANGE = 0 100 20000 0\n",
         "Max real rpm must be greater than min real rpm"},
        // Over-long texts are refused, never cut.
        {body + "\"" + std::string(998, 'x') + "\"\n", "Line is too long: a section line and its line ending may "
                                                       "hold at most 999 characters"},
        {std::string(kHead) + "LINE_ENDING = \"" + std::string(100, 'x') + "\"\n",
         "Text is too long: a line ending or substitution text may hold at most 99 characters"},
    };
    for (const Case& c : cases) {
        auto pp = Read(c.text);
        // The first character of an empty message is its terminating zero, so the right side is
        // false just for the rows that should load.
        EXPECT_EQ(pp->LoadFailed(), *c.message != 0) << c.text;
        EXPECT_EQ(OnlyMessage(), c.message) << c.text;
    }
    // 997 characters and the line ending (CR LF) are exactly 999: accepted.
    EXPECT_FALSE(Read(body + "\"" + std::string(997, 'x') + "\"\n")->LoadFailed());
}

TEST(PPRead, MessageNamesHeadingLineNumberFileAndText)
{
    auto pp = Read(std::string(kHead) + "| a comment\n\nbegin FEED_MOVE\nG00 X[X] Y[Y]\n");
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    const auto& box = testsupport::Messages().Boxes()[0];
    // The box holds the heading, the message, the line number, the path and the offending line as
    // written, with no newline after it.
    EXPECT_EQ(box.text, "begin\nExpected 'begin SECTION' to terminate current section\nOn line 7 of file\n" +
                            (Folder() / "test.pp").string() + "\nG00 X[X] Y[Y]");
    EXPECT_EQ(box.flags, 128u);
}

// A bad number format must be caught while reading, and the object that failed to load must then
// refuse to run as well.
TEST(PPRead, MalformedNumberFormatRefusesThePostAndWritesNothing)
{
    // The formats fail in three ways: a stray letter after the digits, a second point, and a width
    // of 21, where the 020.20 tried at the end of the test is still accepted.
    for (const char* format : {"[N|A|N|04.0x]", "[N|A|N|4.0.0]", "[N|A|N|21.0]"}) {
        auto pp = Read(std::string(kHead) + "| fixed-width line numbers\nVAR LINE_NUMBER = " + format +
                       "\nbegin FEED_MOVE\n\"N[N] X[X]\"\n");
        EXPECT_TRUE(pp->LoadFailed()) << format;
        const auto& boxes = testsupport::Messages().Boxes();
        ASSERT_EQ(boxes.size(), 1u) << format;
        EXPECT_EQ(boxes[0].text, "var =\nFormat Error: invalid number format\nOn line 5 of file\n" +
                                     (Folder() / "test.pp").string() + "\nVAR LINE_NUMBER = " + format);
        const auto out = Folder() / "malformed.nc";
        // Removing a file left by an earlier pass or run makes the exists check below speak for
        // this format alone.
        std::filesystem::remove(out);
        mcToolpathInfo info = Info(out);
        utParameterList params;
        EXPECT_FALSE(pp->Begin(&info, nullptr, &params)) << format;
        // Move and End are called although Begin returned false, which covers a caller that
        // ignores that result.
        EXPECT_FALSE(pp->Move(M(omFeed, 1, 0, 0), false, nullptr));
        pp->End();
        EXPECT_FALSE(std::filesystem::exists(out)) << format;
    }
    // The widest word a post may ask for.
    EXPECT_FALSE(Read(std::string(kHead) + "VAR LINE_NUMBER = [N|A|N|020.20]\nbegin FEED_MOVE\n\"x\"\n")->LoadFailed());
}

// LoadFailed is the only sign of this refusal, so a caller that relies on a message box would miss
// it.
TEST(PPRead, ScriptIsRefusedSilently)
{
    // A valid FEED_MOVE section follows, so a missing section cannot be the cause of the failure.
    auto pp = Read(std::string(kHead) + "SCRIPT = \"x.lua\"\nbegin FEED_MOVE\n\"x\"\n");
    EXPECT_TRUE(pp->LoadFailed());
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST(PPRead, TapeSplittingChecks)
{
    struct Case {
        const char* value;
        const char* message;
    };
    // The first two rows mark the minimum: 1000 less 450 leaves 550, below 600, while 1000 less
    // 400 is exactly 600 and passes. A tolerance of 600 breaks the doubling rule, as 2 * 600 is
    // more than 1000; it would leave 400 lines too, so the order of the two checks decides the
    // message. The number field is matched by its letter: %03d passes, %i does not.
    const Case cases[] = {
        {"1000 450 %s-%d 1 NO", "Minimum nunber of lines supported before spliting is 600"},
        {"1000 400 %s-%d 1 NO", ""},
        {"2000 10 %s_%03d.tap 1 YES", ""},
        {"1000 600 %s-%d 1 NO", "Max number of lines must be more than 2 * line tolerance"},
        {"1000 100 name-%d 1 NO", "Filename Format fields does not contain %s for filename"},
        {"1000 100 %s-%i 1 NO", "Filename Format fields does not contain %d for file number"},
        {"1000 100 %s-%d 1000 NO", "Invalid index for first file index"},
        {"1000 100 %s-%d 1 PERHAPS", "INDEX_ON_FIRST_FILE field must be either YES or NO"},
    };
    for (const Case& c : cases) {
        auto pp = Read(std::string(kHead) + "TAPE_SPLITTING = " + c.value + "\nbegin FEED_MOVE\n\"x\"\n");
        EXPECT_EQ(pp->LoadFailed(), *c.message != 0) << c.value;
        EXPECT_EQ(OnlyMessage(), c.message) << c.value;
    }
    // Only three of the five fields are given. This shows two boxes, so OnlyMessage, which expects
    // a single one, cannot be used here.
    auto pp = Read(std::string(kHead) + "TAPE_SPLITTING = 2000 10 %s_%03d.tap\nbegin FEED_MOVE\n\"x\"\n");
    EXPECT_TRUE(pp->LoadFailed());
    const auto& boxes = testsupport::Messages().Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The 38 characters are the heading (14), a newline, the message (22) and a newline; what
    // follows them is not compared.
    EXPECT_EQ(boxes[0].text.substr(0, 38), "TAPE_SPLITTING\nWrong number of tokens\n");
    // Here the long text stands on the box's first line, where the other boxes have their heading.
    EXPECT_EQ(boxes[1].text.substr(0, boxes[1].text.find('\n')),
              "TAPE_SPLITTING must be 2 integers seperated by spaces then a string, an integer and YES/NO");
}

TEST(PPRead, SettingsAndWrapText)
{
    auto pp = Read(std::string(kHead) +
                   "LINE_NUMBER_START = 5\nROTARY_WRAP_Y = -A\nROTARY_WRAP_X = YES\nbegin FEED_MOVE\n\"x\"\n"
                   "begin CW_ARC_MOVE\nbegin CCW_ARC_MOVE\n");
    // The second wrap axis is shown and taken; reading goes on.
    EXPECT_FALSE(pp->LoadFailed());
    EXPECT_EQ(OnlyMessage(), "ROTARY_WRAP_X must be specified alone");
    // The later statement replaces the earlier one, so the wrap along Y is gone.
    EXPECT_EQ(pp->GetWrapAxis(), mcConfigPostProcessor::WrapX);
    // Both arc sections are present in the text, so their absence is not what rules arcs out.
    EXPECT_FALSE(pp->Supports(ofArcs)) << "no arcs while wrapping";
    EXPECT_EQ(pp->GetLineNumberStart(), 5);

    auto y = Read(std::string(kHead) + "ROTARY_WRAP_Y = -A\nbegin FEED_MOVE\n\"[Y]\"\n");
    ASSERT_FALSE(y->LoadFailed());
    auto& v = y->Variables().Number("Y_POSITION");
    v.SetValue(10);
    bool changed;
    // The wrap writes Y under the letter A, and the minus in "-A" turns the sign: 10 comes out as
    // -10 with three decimals.
    EXPECT_EQ(v.PeekText(changed), "A-10.000");
}

// Every statement the reader knows, each in three spellings of its keyword: the keyword names a
// statement whatever its case, and only the whole keyword does.
TEST(PPRead, EveryStatementReadsInAnyCaseOfItsKeyword)
{
    using PP = mcConfigPostProcessor;
    // GetText may return null; "(none)" then makes the comparison fail with a readable value
    // instead of dereferencing the pointer.
    auto text = [](PP& pp, const char* name) {
        bool changed = false;
        const std::string* t = pp.Variables().Text(name).GetText(changed, 0);
        return t ? *t : std::string("(none)");
    };
    struct Case {
        const char* keyword;
        const char* rest; // the line after the keyword
        std::function<void(PP&)> check;
    };
    // kHead already sets the name, extension and units, so those rows also show a later statement
    // replacing an earlier one. SPINDLE_SPEED_RANGE takes the output range first and the real
    // speeds second: 12000 is half of 24000, half of 255 is 127.5, and 128 is expected.
    const Case cases[] = {
        {"POST_NAME", " = \"Router One\"",
         [&](PP& pp) {
             EXPECT_EQ(pp.GetPostName(), "Router One");
             EXPECT_EQ(text(pp, "POST_NAME"), "Router One");
         }},
        {"FILE_EXTENSION", " = \"tap\"", [](PP& pp) { EXPECT_EQ(pp.GetFileExtension(), "tap"); }},
        {"UNITS", " = inches",
         [&](PP& pp) {
             EXPECT_FALSE(pp.IsOutputInMM());
             EXPECT_EQ(text(pp, "UNITS"), "INCHES");
         }},
        {"LINE_ENDING", " = \"[10]\"", [&](PP& pp) { EXPECT_EQ(text(pp, "LINE_ENDING"), "\n"); }},
        {"LINE_NUMBER_START", " = 7", [](PP& pp) { EXPECT_EQ(pp.GetLineNumberStart(), 7); }},
        {"LINE_NUMBER_INCREMENT", " = 3", [](PP& pp) { EXPECT_EQ(pp.GetLineNumberIncrement(), 3); }},
        {"LINE_NUMBER_MAXIMUM", " = 5000", [](PP& pp) { EXPECT_EQ(pp.GetLineNumberMaximum(), 5000); }},
        {"VAR", " X_POSITION = [X|A|X|1.1]",
         [](PP& pp) {
             auto& x = pp.Variables().Number("X_POSITION");
             x.SetValue(2.5);
             bool changed = false;
             EXPECT_EQ(x.PeekText(changed), "X2.5");
         }},
        {"BEGIN", " HEADER\n\"%\"", [](PP& pp) { EXPECT_NE(pp.GetSection(PP::HEADER), nullptr); }},
        {"PRINT_DIRECT", " = yes", [](PP& pp) { EXPECT_TRUE(pp.Supports(ofPrintDirect)); }},
        {"RAPID_PLUNGE_TO_STARTZ", " = YES", [](PP& pp) { EXPECT_TRUE(pp.Supports(ofRapidPlungeToStartZ)); }},
        {"SPINDLE_SPEED_RANGE", " = 0 255 0 24000", [](PP& pp) { EXPECT_EQ(pp.MapSpindleSpeed(12000), 128); }},
        {"ROTARY_SUPPORT", " = YES", [](PP& pp) { EXPECT_TRUE(pp.Supports(ofRotary)); }},
        {"ROTARY_WRAP_X", " = YES", [](PP& pp) { EXPECT_EQ(pp.GetWrapAxis(), PP::WrapX); }},
        {"ROTARY_WRAP_Y", " = YES", [](PP& pp) { EXPECT_EQ(pp.GetWrapAxis(), PP::WrapY); }},
        {"ROTARY_WRAP_Y", " = no", [](PP& pp) { EXPECT_EQ(pp.GetWrapAxis(), PP::WrapNone); }},
        {"DIRECT_OUTPUT", " = \"Mach3\"", [](PP& pp) { EXPECT_STREQ(pp.GetDirectOutput(), "Mach3"); }},
        {"TAPE_SPLITTING", " = 2000 10 %s_%03d.tap 1 YES",
         [](PP& pp) {
             EXPECT_EQ(pp.GetTapeMaximum(), 2000);
             EXPECT_EQ(pp.GetTapeTolerance(), 10);
             EXPECT_EQ(pp.GetTapeFormat(), "%s_%03d.tap");
             EXPECT_EQ(pp.GetTapeFirstIndex(), 1);
             EXPECT_TRUE(pp.GetIndexOnFirstFile());
         }},
        {"RUN_SCRIPT_AFTER", " = \"list.lua\"", [](PP& pp) { EXPECT_EQ(pp.GetRunScriptAfter(), "list.lua"); }},
        {"RUN_EXE_AFTER", " = \"post.sh\"", [](PP& pp) { EXPECT_EQ(pp.GetRunExeAfter(), "post.sh"); }},
        {"SUBSTITUTE", " = \"ab\"", [](PP& pp) { EXPECT_EQ(pp.Variables().Text("SUBSTITUTE").GetValue(), "ab"); }},
    };
    const std::string feed = "begin FEED_MOVE\n\"x\"\n";
    for (const Case& c : cases) {
        // The mixed spelling takes the lower-case letter at odd indexes, counted from 0, so UNITS
        // becomes UnItS.
        std::string lower = c.keyword, mixed = c.keyword;
        for (size_t i = 0; i < lower.size(); ++i) {
            // The cast is needed because tolower is undefined for negative char values other than
            // EOF.
            lower[i] = char(std::tolower(static_cast<unsigned char>(lower[i])));
            if (i % 2 == 1)
                mixed[i] = lower[i];
        }
        for (const std::string& keyword : {std::string(c.keyword), lower, mixed}) {
            SCOPED_TRACE(keyword + c.rest);
            // The statement goes before the FEED_MOVE section, because inside a section it would
            // be refused as a bad section line.
            auto pp = Read(std::string(kHead) + keyword + c.rest + "\n" + feed);
            ASSERT_FALSE(pp->LoadFailed());
            EXPECT_EQ(OnlyMessage(), "");
            c.check(*pp);
        }
        // One letter too many and one too few: UNITS is tried as UNITSS and as UNIT. Neither form
        // of a newly added keyword may be a known statement itself, or this loop fails.
        for (const std::string& keyword :
             {std::string(c.keyword) + "S", std::string(c.keyword).substr(0, std::string(c.keyword).size() - 1)}) {
            SCOPED_TRACE(keyword + c.rest);
            auto pp = Read(std::string(kHead) + keyword + c.rest + "\n" + feed);
            EXPECT_TRUE(pp->LoadFailed());
            EXPECT_EQ(OnlyMessage(), "Unknown statement found in file");
        }
    }
    // SCRIPT is known, and refused without a word whatever its case (ScriptIsRefusedSilently).
    for (const char* keyword : {"SCRIPT", "script", "ScRiPt"}) {
        // SCRIPT has its own loop because the rows of the table must load.
        auto pp = Read(std::string(kHead) + keyword + " = \"x.lua\"\n" + feed);
        EXPECT_TRUE(pp->LoadFailed()) << keyword;
        EXPECT_TRUE(testsupport::Messages().Boxes().empty()) << keyword;
    }
}

} // namespace
