/*
 * Exercises the path from PostScript to contours in three parts: parsing the tagged text a
 * converter puts out, scanning a PostScript header for its box and needed procedure sets, and
 * running the whole reader around a callback that plays the converter. Parse empties the recorded
 * message boxes before it reads, so a test sees only the boxes of its own input. Finished contours
 * leave the reader through TakeContours, which gives them up once and returns null when there are
 * none. The fixture at the end keeps the input path from the command, which tells whether the
 * original file or a copy was converted.
 */
#include "import/PScriptFileReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/PScriptHeader.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

fs::path WriteFile(const fs::path& path, const std::string& text)
{
    // Binary mode keeps "\r\n" and "\n" as given, which the line-end checks rely on. The temporary
    // stream closes the file before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::unique_ptr<PScriptFileReader> Parse(const std::string& tagged)
{
    const fs::path file = WriteFile(testsupport::FreshFolder("tagged") / "out.txt", tagged);
    testsupport::Messages().Clear();
    return PScriptFileReader::FromTaggedText(file.string());
}

std::vector<std::string> FirstLines(const std::vector<RecordingMessageHandler::Box>& boxes)
{
    std::vector<std::string> lines;
    // A text without a line end is kept whole, because find then returns npos and substr takes
    // everything.
    for (const auto& box : boxes)
        lines.push_back(box.text.substr(0, box.text.find('\n')));
    return lines;
}

// Three points and a Close, with bounds from (10, 20) to (110, 70): 100 wide and 50 high. The
// placing and scaling checks are worked out from these numbers.
const char* const kSquare = "<Stroke>\n"
                            "<Path Type=\"Moveto\" Value=\"10,20\">\n"
                            "<Path Type=\"Lineto\" Value=\"110,20\">\n"
                            "<Path Type=\"Lineto\" Value=\"110,70\">\n"
                            "<Path Type=\"Close\">\n"
                            "</Stroke>\n";

TEST(PScriptParser, MalformedLinesKeepWhatCameBeforeAndSayWhy)
{
    struct Case {
        const char* bad;
        std::vector<std::string> shown;
    };
    // The first two draw before any Moveto has set a starting point, and the third has a
    // coordinate that is no number. The last two show a specific box ahead of the general one, and
    // the comparison holds them to that order.
    const Case cases[] = {
        {"<Stroke>\n<Path Type=\"Lineto\" Value=\"1,2\">\n", {"Error processing file"}},
        {"<Fill>\n<Path Type=\"Curveto\" Value=\"1,2,3,4,5,6\">\n", {"Error processing file"}},
        {"<Stroke>\n<Path Type=\"Moveto\" Value=\"x,2\">\n", {"Error processing file"}},
        {"<Stroke>\n<Path Type=\"Moveto\" Value=\"1,2\">\n<Path Type=\"Close\" >\n",
         {"Unknown move type", "Error processing file"}},
        {"<Stroke>\n\"open quote\n", {"No closing quote found on line", "Error processing file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        auto reader = Parse(std::string(kSquare) + c.bad + kSquare);
        EXPECT_EQ(FirstLines(testsupport::Messages().Boxes()), c.shown);
        // A malformed line is reported by message box alone. The error code and text stay clear,
        // unlike those for a file that cannot be opened.
        EXPECT_EQ(reader->GetErrorCode(), 0);
        EXPECT_EQ(reader->GetError(), "");
        auto contours = reader->TakeContours(true);
        ASSERT_NE(contours, nullptr);
        EXPECT_EQ(contours->GetCount(), 1); // the square before the bad line, not the one after
    }
}

TEST(PScriptParser, BuildsOneContourPerPathInsideStrokeOrFill)
{
    // One input covers several rules: drawing outside a block is ignored, tag and attribute names
    // match in any case, and a path left open at the end of its block still becomes a contour,
    // though not a closed one.
    auto reader = Parse("<Page Number=\"12\">\n"
                        "<Path Type=\"Moveto\" Value=\"0,0\">\n" // outside any block
                        "<Path Type=\"Lineto\" Value=\"5,5\">\n"
                        "<Stroke>\n<Path Type=\"Moveto\" Value=\"1,1\">\n<Path Type=\"Close\">\n</Stroke>\n"
                        "<ImageData Width=\"2\">\n<EndImageData>\n"
                        "<Fill>\n"
                        "<Path Type=\"Moveto\" Value=\"0,0\">\n"
                        "<path type=\"curveto\" Value=\"10,10,20,10,30,0\">\n"
                        "<Path Type=\"Close\">\n"
                        "<Path Type=\"Moveto\" Value=\"40,0\">\n"
                        "<Path Type=\"Lineto\" Value=\"50,0\">\n"
                        "</Fill>\n");
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_EQ(reader->GetPageNumber(), 12);
    // There is a single Page tag, so the count follows the page number and not the number of tags.
    EXPECT_EQ(reader->GetPageCount(), 12);
    auto contours = reader->TakeContours(true);
    ASSERT_NE(contours, nullptr);
    ASSERT_EQ(contours->GetCount(), 2); // the lone Moveto-Close makes none
    const kdContour& curve = *contours->FirstContour();
    EXPECT_TRUE(curve.IsClosed());
    EXPECT_EQ(curve.GetSpanCount(), 2);
    // The page number travels with the contour as its id, which is how a contour can still tell
    // its page after the reader has handed it over.
    EXPECT_EQ(curve.GetId(), 12);
    EXPECT_EQ(PScriptReader::GetPage(curve), 12);
    EXPECT_FALSE(contours->LastContour()->IsClosed());
    EXPECT_EQ(reader->TakeContours(true), nullptr); // handed over once
}

TEST(PScriptParser, TakeContoursPlacesAndScalesIntoJobUnits)
{
    const std::string page = "<ExtraJobInfo PageSize=\"200,100\">\n";
    struct Case {
        bool metric;
        double scale, tolerance;
    };
    // Coordinates are in points of 1/72 inch, so the scale is 25.4 / 72 for millimetres and 1 / 72
    // for inches: the width of 100 becomes about 35.28 mm or 1.389 in. The tolerance is 0.01 mm in
    // both cases, in inches 0.01 / 25.4.
    for (const Case c :
         {Case{true, 0.35277777777777775, 0.01}, Case{false, 0.013888888888888888, 0.00039370078740000005}}) {
        auto reader = Parse(page + kSquare);
        EXPECT_EQ(reader->GetPageBox().min, gePoint2(0, 0));
        auto contours = reader->TakeContours(c.metric);
        ASSERT_NE(contours, nullptr);
        geBox2 box;
        contours->GetBounds(box);
        // The square's lower-left corner (10, 20) lands on the page box's (0, 0).
        EXPECT_DOUBLE_EQ(box.min.x, 0.0);
        EXPECT_DOUBLE_EQ(box.min.y, 0.0);
        EXPECT_DOUBLE_EQ(box.max.x, 100 * c.scale);
        EXPECT_DOUBLE_EQ(box.max.y, 50 * c.scale);
        EXPECT_EQ(contours->FirstContour()->GetTolerance(), c.tolerance);
        // The input has no Page tag, so the contour's page is 0.
        EXPECT_EQ(PScriptReader::GetPage(*contours->FirstContour()), 0);
    }
    // Without a page box the drawing stays where it is, only scaled.
    auto contours = Parse(kSquare)->TakeContours(true);
    geBox2 box;
    contours->GetBounds(box);
    // The corner keeps its offset: (10, 20) becomes about (3.53, 7.06) instead of moving to the
    // origin.
    EXPECT_DOUBLE_EQ(box.min.x, 10 * 0.35277777777777775);
    EXPECT_DOUBLE_EQ(box.min.y, 20 * 0.35277777777777775);
}

TEST(PScriptParser, MissingOutputIsErrorOne)
{
    testsupport::Messages().Clear();
    // The folder exists but the file does not. This failure sets the code and the text as well as
    // showing a box.
    auto reader = PScriptFileReader::FromTaggedText((testsupport::FreshFolder("none") / "absent.txt").string());
    EXPECT_EQ(reader->GetErrorCode(), 1);
    EXPECT_EQ(reader->GetError(), "Failed to open file");
    EXPECT_EQ(FirstLines(testsupport::Messages().Boxes()), std::vector<std::string>{"Failed to open file"});
    EXPECT_EQ(reader->TakeContours(true), nullptr);
}

// -- Header check and the copy with procedure sets

TEST(PScriptHeader, ReadsBoxesAndNeededSets)
{
    const std::string body = "%!PS-Adobe-3.0 EPSF-3.0\n"
                             "%%BoundingBox: (atend)\n"
                             "%%BoundingBox: 10 20 30 40\r\n"
                             "%%BoundingBox: 5 25 35 45\n"
                             "%%DocumentProcSets: Adobe_One 1 2\n"
                             "%%IncludeResource: procset Two\n"
                             "%%DocumentProcSets: adobe_one\n"
                             "%%DocumentSuppliedProcSets: TWO\n"
                             "%%DocumentProcSets: Unfinished";
    geBox2 box;
    std::vector<std::string> needed;
    ASSERT_TRUE(CheckPostScriptHeader(body, box, needed));
    // The "(atend)" line adds nothing and the two numeric boxes are merged: 5 comes from the
    // second and 20 from the first, while 35 and 45 both come from the second.
    EXPECT_EQ(box.min, gePoint2(5, 20));
    EXPECT_EQ(box.max, gePoint2(35, 45));
    // Names are compared without regard to case and the first spelling is kept, so adobe_one adds
    // no second entry. Two is dropped because the file supplies it as TWO, and the last line is
    // not taken because it has no line end.
    EXPECT_EQ(needed, std::vector<std::string>{"Adobe_One"});

    // A DOS EPS binary header is skipped up to the first '%'.
    box.reset();
    needed.clear();
    // The length 12 is needed because the literal holds zero bytes; without it the string would
    // end after the fifth byte.
    ASSERT_TRUE(CheckPostScriptHeader(std::string("\xC5\xD0\xD3\xC6\x20\0\0\0junk", 12) + body, box, needed));
    EXPECT_EQ(box.min, gePoint2(5, 20));
}

TEST(PScriptHeader, RefusesWhatIsNotStructuredPostScript)
{
    struct Case {
        std::string bytes;
        bool ok;
    };
    // The first two differ by one byte and pin the shortest accepted text at 20 bytes. The others
    // are longer, so they are refused for their content and not for their length.
    const Case cases[] = {
        {"%!PS-Adobe-3.0\nabcd\n", true},                              // 20 bytes
        {"%!PS-Adobe-3.0\nabc\n", false},                              // 19
        {"%!PS-Adobe-2.1 and no line end at all", false},              //
        {"%PDF-1.4\n%%BoundingBox: 0 0 1 1\n\n", false},               // goes to the converter as it is
        {std::string("\xC5\xD0\xD3\xC6 no percent sign here"), false}, //
        {"%!PS-Adobe-1.0\n%%BoundingBox: 0 0 1 1\n\n", false},
    };
    for (const Case& c : cases) {
        geBox2 box;
        std::vector<std::string> needed;
        EXPECT_EQ(CheckPostScriptHeader(c.bytes, box, needed), c.ok) << c.bytes;
    }
}

TEST(PScriptHeader, CopyInsertsSetsAfterTheFirstLine)
{
    const fs::path folder = testsupport::FreshFolder("sets");
    const std::string longLine(2000, 'x');
    // The set is asked for as Adobe_Foo_Adobe_, so only the leading "Adobe_" is dropped to get the
    // file name. The 2000-character line is there to be split.
    WriteFile(folder / "Foo_Adobe_.ps_inc", "/foo 1 def\n" + longLine + "\n");
    WriteFile(folder / "Bar.ps_inc", "/bar 2 def");
    const fs::path source = WriteFile(folder / "in.eps", "%!PS-Adobe-3.0\r\nrest\r\nof it");
    ASSERT_TRUE(CopyWithProcedureSets(source, folder / "copy.eps", {"Adobe_Foo_Adobe_", "Bar"}, folder));
    // Inserted lines take the line end of the source's first line, here "\r\n". The long line is
    // broken after 1023 characters, leaving 977 for the next, and Bar's last line gets the line
    // end it lacked. The rest of the source follows unchanged.
    EXPECT_EQ(ReadFile(folder / "copy.eps"), "%!PS-Adobe-3.0\r\n/foo 1 def\r\n" + longLine.substr(0, 1023) + "\r\n" +
                                                 longLine.substr(1023) + "\r\n/bar 2 def\r\nrest\r\nof it");

    // Each of these calls returns false for its own reason: a set with no file, a set name that
    // contains a path, a source whose first line never ends, and a PDF source.
    EXPECT_FALSE(CopyWithProcedureSets(source, folder / "copy.eps", {"Missing"}, folder));
    EXPECT_FALSE(CopyWithProcedureSets(source, folder / "copy.eps", {"../sets/Bar"}, folder));
    const fs::path plain = WriteFile(folder / "plain.eps", "%!PS no line end");
    EXPECT_FALSE(CopyWithProcedureSets(plain, folder / "copy.eps", {"Bar"}, folder));
    const fs::path pdf = WriteFile(folder / "plain.pdf", "%PDF-1.4\n");
    EXPECT_FALSE(CopyWithProcedureSets(pdf, folder / "copy.eps", {"Bar"}, folder));
}

// The reader around the converter, with a converter that writes a square and keeps the command.
class PScriptReaderSets : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder("program");
        // The reader looks for procedure set files in this folder below the program folder it is
        // given.
        fs::create_directories(folder / "resources" / "PSInclude");
        testsupport::Messages().Clear();
    }
    std::unique_ptr<PScriptFileReader> Read(const std::string& source)
    {
        const fs::path path = WriteFile(folder / "drawing.eps", source);
        // The callback runs inside the reader's constructor. It notes the input and its text,
        // writes the square where the output is expected and returns 0 for success. The text has
        // to be read at this point, because a temporary copy no longer exists once the constructor
        // has returned.
        return std::make_unique<PScriptFileReader>(path.string(), folder.string() + "/",
                                                   [this](const char* command, int length, char*, int) {
                                                       ++calls;
                                                       const std::string text(command, size_t(length));
                                                       // In "<-o></out/K></in.eps>" the output starts right
                                                       // after the five characters "<-o><" and ends at the
                                                       // next "><". The input is the last argument, so it
                                                       // runs from there up to the final ">"; the 3 taken
                                                       // off covers that bracket and the "><".
                                                       const size_t out = text.find("<-o><") + 5;
                                                       const size_t in = text.find("><", out);
                                                       input = text.substr(in + 2, text.size() - in - 3);
                                                       inputText = ReadFile(input);
                                                       WriteFile(text.substr(out, in - out), kSquare);
                                                       return 0;
                                                   });
    }
    fs::path folder;
    int calls = 0;
    std::string input, inputText;
};

TEST_F(PScriptReaderSets, SuppliedSetsNeedNoCopy)
{
    auto reader = Read("%!PS-Adobe-3.0\n%%DocumentProcSets: Adobe_Pro\n%%DocumentSuppliedProcSets: ADOBE_PRO\n\n");
    EXPECT_EQ(calls, 1);
    // The supplied set matches despite its capitals, so nothing is needed and the original path
    // goes to the converter.
    EXPECT_EQ(input, (folder / "drawing.eps").string());
    EXPECT_NE(reader->TakeContours(true), nullptr);
}

TEST_F(PScriptReaderSets, NeededSetsGoInAKpsCopy)
{
    WriteFile(folder / "resources" / "PSInclude" / "Foo_Adobe_.ps_inc", "/fooset true def\n");
    auto reader = Read("%!PS-Adobe-3.0\n%%DocumentProcSets: Adobe_Foo_Adobe_\n\nshowpage\n");
    EXPECT_EQ(calls, 1);
    // The prefix shows that the converter was given a copy and not drawing.eps.
    EXPECT_EQ(fs::path(input).filename().string().substr(0, 3), "KPS");
    EXPECT_EQ(inputText, "%!PS-Adobe-3.0\n/fooset true def\n%%DocumentProcSets: Adobe_Foo_Adobe_\n\nshowpage\n");
    EXPECT_FALSE(fs::exists(input)); // gone with the reader's constructor
    EXPECT_EQ(reader->TakeContours(true)->GetCount(), 1);
}

TEST_F(PScriptReaderSets, MissingSetConvertsNothingAndSaysNothing)
{
    // The null contours are the only sign of the missing set: the converter is not called, and
    // neither an error nor a box is produced.
    auto reader = Read("%!PS-Adobe-3.0\n%%DocumentProcSets: Absent\n\n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(reader->GetErrorCode(), 0);
    EXPECT_EQ(reader->GetError(), "");
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_EQ(reader->TakeContours(true), nullptr);
}

TEST_F(PScriptReaderSets, ConverterFailureIsErrorThreeWithItsFirstErrorLine)
{
    // These five bytes are too short to pass the header check, yet the converter still runs on the
    // file.
    const fs::path path = WriteFile(folder / "drawing.eps", "%!PS\n");
    PScriptFileReader reader(path.string(), folder.string() + "/", [](const char*, int, char* buffer, int size) {
        std::snprintf(buffer, size_t(size), "warning first\nError: /invalidfileaccess in --file--\nmore\n");
        return 1;
    });
    // The converter's 1 is turned into the reader's own code 3. Its text is reduced to the line
    // starting with "Error:", past the warning, with the source path put in front, and no box is
    // shown.
    EXPECT_EQ(reader.GetErrorCode(), 3);
    EXPECT_EQ(reader.GetError(), path.string() + ": Error: /invalidfileaccess in --file--");
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

} // namespace
