// The PostScript reader through the real converter: calvora-psconvert, pstoedit and Ghostscript.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/PScriptFileReader.h"
#include "import/PStillConverter.h"
#include "platform/ChildProcess.h"
#include "testsupport/AppScopes.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Writes small PostScript programs into a fresh folder, has PScriptFileReader convert them with
// the real external programs, and checks the outlines, page numbers and error texts that come
// back. The whole conversion runs inside the reader's constructor, so settings, TMPDIR and the
// converter program must be in place before Read is called, and the error is known as soon as it
// returns. TakeContours then hands over the contours, which Outlines reduces to plain values for
// comparison. Sizes are in millimetres, a point being 25.4 / 72 of one, and are divided by this
// constant where a tolerance is meant in points.
constexpr double kPoint = 0.35277777777777775; // millimetres

// Gives four outlines in this order: the stroked triangle on page 1, then on page 2 the filled
// curve and the outer and inner edge of the letter. The checks below go by these indexes.
const char* const kTwoPages = "%!PS-Adobe-3.0\n"
                              "%%BoundingBox: 0 0 612 792\n"
                              "%%Pages: 2\n"
                              "%%EndComments\n"
                              "%%Page: 1 1\n"
                              "newpath 100 100 moveto 200 100 lineto 150 200 lineto closepath stroke\n"
                              "showpage\n"
                              "%%Page: 2 2\n"
                              "newpath 100 100 moveto 150 200 250 200 300 100 curveto closepath fill\n"
                              "/Times-Roman findfont 72 scalefont setfont 100 400 moveto (O) show\n"
                              "showpage\n"
                              "%%EOF\n";

// Each test converts inside a temporary folder of its own, so that what is left there shows.
class PScriptGhostscript : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = testsupport::FreshFolder("gs");
        scratch = folder / "tmp";
        fs::create_directories(scratch);
        // The message store outlives a single test, so boxes left by an earlier one would spoil
        // the check that none was shown.
        testsupport::Messages().Clear();
    }
    fs::path Write(const std::string& name, const std::string& text)
    {
        // Binary mode keeps the bytes as given. The unnamed stream is closed at the end of the
        // statement, so the file is complete before the converter opens it.
        std::ofstream(folder / name, std::ios::binary) << text;
        return folder / name;
    }
    std::unique_ptr<PScriptFileReader> Read(const fs::path& path)
    {
        return std::make_unique<PScriptFileReader>(path.string(), folder.string() + "/");
    }
    // Returns names instead of a count, so that a failed comparison prints what was left behind.
    std::vector<std::string> LeftInScratch() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch))
            names.push_back(entry.path().filename().string());
        return names;
    }
    testsupport::ScopedSettings settings;
    fs::path folder, scratch;
    testsupport::ScopedEnv tmpdir{"TMPDIR", (testsupport::SandboxFolder() / "gs-tmp").c_str()};
};

// Holds copies of a contour's values, in millimetres, and so does not depend on the group staying
// alive.
struct Outline {
    int page;
    bool closed;
    geBox2 box;
};

// Keeps the order of the contour list, which the tests use to match outlines by index.
std::vector<Outline> Outlines(kdContourGroup& group)
{
    std::vector<Outline> outlines;
    for (const kdContour* contour : group.GetContourList()) {
        outlines.push_back({PScriptReader::GetPage(*contour), contour->IsClosed(), contour->GetBounds()});
    }
    return outlines;
}

TEST_F(PScriptGhostscript, TwoPagesOfStrokesFillsAndText)
{
    fs::create_directories(testsupport::SandboxFolder() / "gs-tmp");
    const fs::path ps = Write("two.ps", kTwoPages);
    auto reader = Read(ps);
    ASSERT_EQ(reader->GetError(), "");
    EXPECT_EQ(reader->GetPageCount(), 2);
    auto contours = reader->TakeContours(true);
    ASSERT_NE(contours, nullptr);
    const std::vector<Outline> fromPs = Outlines(*contours);
    ASSERT_EQ(fromPs.size(), 4u);
    EXPECT_EQ(fromPs[0].page, 1);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(fromPs[i].page, 2);
    for (const Outline& outline : fromPs)
        EXPECT_TRUE(outline.closed);
    // The triangle, its corner (100, 100) on the page box's (0, 0).
    EXPECT_NEAR(fromPs[0].box.max.x, 100 * kPoint, 1e-6);
    // Both x and y run from 100 to 200 in the program; with the corner moved to the origin the
    // largest value is 100 points, about 35.28 mm.
    EXPECT_NEAR(fromPs[0].box.max.y, 100 * kPoint, 1e-6);
    // The "O" is two closed outlines, one inside the other.
    const geBox2 outer = fromPs[2].box, inner = fromPs[3].box;
    // Further left and higher up: the larger outline has to come first of the two.
    EXPECT_LT(outer.min.x, inner.min.x);
    EXPECT_GT(outer.max.y, inner.max.y);
    EXPECT_NEAR(outer.height(), 49.656 * kPoint, 0.5 * kPoint); // Times-Roman "O" at 72 pt

    // The same drawing as a PDF, through ps2write, lands within 0.01 pt.
    const fs::path pdf = folder / "two.pdf";
    const ChildProcessResult made =
        RunChildProcess("ps2pdf", {ps.string(), pdf.string()}, folder, std::chrono::seconds(30));
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    auto fromPdfReader = Read(pdf);
    ASSERT_EQ(fromPdfReader->GetError(), "");
    auto pdfContours = fromPdfReader->TakeContours(true);
    ASSERT_NE(pdfContours, nullptr);
    const std::vector<Outline> fromPdf = Outlines(*pdfContours);
    // Stops the test here on a different count, since the loop below indexes both lists together.
    ASSERT_EQ(fromPdf.size(), fromPs.size());
    // The PDF's page box comes from its page size alone, so the drawing's corner sits at the
    // origin; the PostScript's bounding box starts at the origin too.
    for (size_t i = 0; i < fromPs.size(); ++i) {
        EXPECT_EQ(fromPdf[i].page, fromPs[i].page);
        EXPECT_TRUE(fromPdf[i].closed);
        // Divided back into points, so the 0.01 is a hundredth of a point and not of a millimetre.
        EXPECT_NEAR(fromPdf[i].box.min.x / kPoint, fromPs[i].box.min.x / kPoint, 0.01) << i;
        EXPECT_NEAR(fromPdf[i].box.min.y / kPoint, fromPs[i].box.min.y / kPoint, 0.01) << i;
        EXPECT_NEAR(fromPdf[i].box.max.x / kPoint, fromPs[i].box.max.x / kPoint, 0.01) << i;
        EXPECT_NEAR(fromPdf[i].box.max.y / kPoint, fromPs[i].box.max.y / kPoint, 0.01) << i;
    }
    EXPECT_TRUE(LeftInScratch().empty());
}

TEST_F(PScriptGhostscript, ALongPdfConvertedInPartsKeepsItsPagesInOrder)
{
    fs::create_directories(scratch);
    // Replaces the fixture's TMPDIR until the test ends, so that the conversion works inside the
    // folder LeftInScratch lists.
    testsupport::ScopedEnv own("TMPDIR", scratch.c_str());
    // Page n holds one triangle 10 n points wide, so the width tells which page an outline was
    // drawn on, whatever number it carries. Page 21, for example, is 210 points wide and must
    // arrive at index 20.
    std::string text = "%!PS\n";
    for (int page = 1; page <= 41; ++page) // more than twice the pages of a part
        text += "newpath 0 0 moveto " + std::to_string(10 * page) + " 0 lineto 0 10 lineto closepath stroke showpage\n";
    const fs::path ps = Write("long.ps", text), pdf = folder / "long.pdf";
    const ChildProcessResult made =
        RunChildProcess("ps2pdf", {ps.string(), pdf.string()}, folder, std::chrono::seconds(30));
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    auto reader = Read(pdf);
    ASSERT_EQ(reader->GetError(), "");
    EXPECT_EQ(reader->GetPageCount(), 41);
    auto contours = reader->TakeContours(true);
    ASSERT_NE(contours, nullptr);
    const std::vector<Outline> outlines = Outlines(*contours);
    // An exact count shows that no page is lost or read twice where two parts meet.
    ASSERT_EQ(outlines.size(), 41u);
    for (size_t i = 0; i < outlines.size(); ++i) {
        EXPECT_EQ(outlines[i].page, int(i) + 1);
        EXPECT_NEAR(outlines[i].box.width() / kPoint, 10.0 * double(i + 1), 0.01);
    }
    EXPECT_EQ(LeftInScratch(), std::vector<std::string>{});
}

TEST_F(PScriptGhostscript, AFillWithoutClosepathComesInClosed)
{
    // The two triangles differ only in the operator. Each has two linetos, enough for the driver's
    // endSubpath to count it as enclosing, but only the fill gets the added Close.
    const fs::path ps = Write("open.ps", "%!PS\n0 0 moveto 100 0 lineto 50 80 lineto fill\n"
                                         "200 0 moveto 300 0 lineto 250 80 lineto stroke showpage\n");
    // The reader is a temporary and is gone after this line; the contours taken from it live on.
    auto contours = Read(ps)->TakeContours(true);
    ASSERT_NE(contours, nullptr);
    ASSERT_EQ(contours->GetCount(), 2);
    EXPECT_TRUE(contours->FirstContour()->IsClosed());
    EXPECT_FALSE(contours->LastContour()->IsClosed()); // a stroke stays as drawn
}

// No process still running whose command line names the file.
bool AnyProcessNames(const std::string& name)
{
    // With the error code given, a /proc that cannot be opened yields no entries instead of an
    // exception, and the answer is false.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        // The arguments in cmdline are separated by zero bytes. Reading the whole file into a
        // string keeps them, and find searches past them.
        const std::string line{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (line.find(name) != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(PScriptGhostscript, ALoopEndsAtTheTimeLimitAndLeavesNothing)
{
    ProfileSetInt("Settings", "PostScriptTimeout", 1);
    fs::create_directories(scratch);
    testsupport::ScopedEnv own("TMPDIR", scratch.c_str());
    const fs::path ps = Write("forever-loop.ps", "%!PS\n{} loop\n");
    const auto start = std::chrono::steady_clock::now();
    auto reader = Read(ps);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(reader->GetErrorCode(), 3);
    EXPECT_EQ(reader->GetError(), ps.string() + ": no answer within 1 seconds");
    // The lower bound shows that the limit was really waited for; the upper one leaves time for
    // starting and ending the processes.
    EXPECT_GE(seconds, 1.0);
    EXPECT_LT(seconds, 10.0);
    // The converter names the file, Ghostscript the conversion's folder inside the scratch folder;
    // a process killed a moment ago may take that long to go.
    bool left = true;
    // Looks up to 50 times, 20 ms apart, so processes get about a second to disappear before the
    // test fails.
    for (int i = 0; i < 50 && left; ++i) {
        left = AnyProcessNames("forever-loop.ps") || AnyProcessNames(scratch.string() + "/calvora-ps-");
        if (left)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(left);
    EXPECT_EQ(LeftInScratch(), std::vector<std::string>{}); // no KPS file, no conversion folder
    // The reader itself only records its error; showing it in a box is left to the caller.
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST_F(PScriptGhostscript, AConverterEndedByASignalIsErrorThree)
{
    // $$ is the shell's own process number, so the script ends itself with SIGSEGV, which is
    // signal 11 in the text expected below.
    const fs::path script = Write("crash.sh", "#!/bin/sh\nkill -SEGV $$\n");
    // Without the execute permission the script could not be started, and the error would be a
    // different one.
    fs::permissions(script, fs::perms::owner_all);
    const std::string saved = SetPostScriptConverterProgram(script.string());
    const fs::path ps = Write("any.ps", "%!PS\nshowpage\n");
    auto reader = Read(ps);
    // The converter program is a setting shared by the whole process. It is put back as soon as
    // the conversion is over, ahead of the checks, so that later tests get the real one.
    SetPostScriptConverterProgram(saved);
    EXPECT_EQ(reader->GetErrorCode(), 3);
    EXPECT_EQ(reader->GetError(), ps.string() + ": the converter was ended by signal 11");
}

TEST_F(PScriptGhostscript, TheDrawingCannotOpenOtherFiles)
{
    // The read comes before the drawing, so a refusal stops the program with nothing drawn yet.
    auto reader = Read(Write("passwd.ps", "%!PS\n(/etc/passwd) (r) file 100 string readstring pop pop\n"
                                          "0 0 moveto 10 10 lineto stroke showpage\n"));
    EXPECT_EQ(reader->GetErrorCode(), 3);
    // Looks for the name of the PostScript error within the text. A file that was merely missing
    // would raise undefinedfilename and not pass.
    EXPECT_NE(reader->GetError().find("invalidfileaccess"), std::string::npos) << "[" << reader->GetError() << "]";
}

TEST_F(PScriptGhostscript, AFileNameIsNeverACommand)
{
    fs::create_directories(scratch);
    testsupport::ScopedEnv own("TMPDIR", scratch.c_str());
    // A shell would run the touch in the conversion's folder, whose parent is the scratch folder.
    const fs::path ps = Write("a\"$(cd ..; touch x)\".eps", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                                                            "0 0 moveto 10 10 lineto stroke showpage\n");
    auto reader = Read(ps);
    EXPECT_EQ(reader->GetError(), "");
    auto contours = reader->TakeContours(true);
    ASSERT_NE(contours, nullptr);
    // The line must really come in: the odd name has to reach the converter unchanged, not just be
    // refused.
    EXPECT_EQ(contours->GetCount(), 1);
    EXPECT_FALSE(fs::exists(scratch / "x"));
    // Covers a command run one level higher, with the scratch folder as its current folder.
    EXPECT_FALSE(fs::exists(folder / "x"));
    EXPECT_EQ(LeftInScratch(), std::vector<std::string>{});
}

} // namespace
