// The vector texture file: the exact text written, the reader's refusals, scaling to another
// tool, and a failed write leaving the earlier file whole.
#include "calc/creation/kcTextureFile.h"

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcTextureParameterData.h"

namespace fs = std::filesystem;

namespace {

// The form's defaults in a mm job with a 6 mm tool, sliders at 50.
kcTextureFileData Defaults()
{
    kcTextureFileData data;
    data.Units = 1;
    data.ToolRadius = 3.0;
    data.Length = 10.0;
    data.Depth = 4.0;
    data.Stepover = 3.0;
    data.Overlap = 0.3;
    return data;
}

const char* const kDefaultsText = "Korvane Vector Texture Definition\nVersion: 1\nType: 1\nUnits: 1\n"
                                  "ToolRadius: 3.00000\nLength: 10.00000 50\nDepth: 4.00000 50\n"
                                  "Stepover: 3.00000 50\nOverlap: 0.30000 50\nAngle: 0.00000 0\n";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(kcTextureFile, WritesTheExactTextAlsoUnderADecimalCommaLocale)
{
    EXPECT_EQ(FormatTextureFile(Defaults()), kDefaultsText);

    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    bool found = false;
    for (const char* name : commaLocales)
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            found = true;
            break;
        }
    if (found) {
        EXPECT_EQ(FormatTextureFile(Defaults()), kDefaultsText);
        kcTextureFileData read;
        EXPECT_EQ(ParseTextureFile(kDefaultsText, read), kcTextureReadError::None);
        EXPECT_DOUBLE_EQ(read.Overlap, 0.3);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!found)
        GTEST_SKIP() << "no decimal-comma locale installed";
}

TEST(kcTextureFile, ReadsBackWhatItWritesWithLfOrCrLf)
{
    const fs::path folder = testsupport::FreshFolder("texture-roundtrip");
    kcTextureFileData data = Defaults();
    data.Units = 2;
    data.Length = 0.75;
    data.LengthSlider = 12;
    data.Overlap = 0.99;
    data.OverlapSlider = 100;
    ASSERT_TRUE(WriteTextureFile(folder / "a.ktexture", data));

    std::string crlf;
    for (char c : ReadAll(folder / "a.ktexture")) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    for (const std::string& text : {ReadAll(folder / "a.ktexture"), crlf}) {
        kcTextureFileData read;
        ASSERT_EQ(ParseTextureFile(text, read), kcTextureReadError::None);
        EXPECT_EQ(read.Version, 1);
        EXPECT_EQ(read.Units, 2);
        EXPECT_DOUBLE_EQ(read.ToolRadius, 3.0);
        EXPECT_DOUBLE_EQ(read.Length, 0.75);
        EXPECT_EQ(read.LengthSlider, 12);
        EXPECT_DOUBLE_EQ(read.Depth, 4.0);
        EXPECT_DOUBLE_EQ(read.Overlap, 0.99);
        EXPECT_EQ(read.OverlapSlider, 100);
    }
    kcTextureFileData fromFile;
    EXPECT_EQ(ReadTextureFile(folder / "a.ktexture", fromFile), kcTextureReadError::None);
    EXPECT_EQ(ReadTextureFile(folder / "missing.ktexture", fromFile), kcTextureReadError::CannotOpen);
}

TEST(kcTextureFile, RefusesDamagedFilesAndLeavesTheTargetUnchanged)
{
    const std::string good = kDefaultsText;
    const std::string longFormula(2000, 'x');
    const std::string version2 =
        Replace(Replace(Replace(Replace(good, "Version: 1", "Version: 2"), "Depth:", "Length Formula:|a b|\nDepth:"),
                        "Stepover:", "Depth Formula:|d|\nStepover:"),
                "Overlap:", "Stepover Formula:|s|\nOverlap:");
    struct Case {
        const char* name;
        std::string text;
        kcTextureReadError expected;
    };
    const Case cases[] = {
        {"text after the header", Replace(good, "Definition\n", "Definition 2026 edition\n"), kcTextureReadError::None},
        {"no version line", Replace(good, "Version: 1\n", ""), kcTextureReadError::None},
        {"version 2 with formulas", version2, kcTextureReadError::None},
        {"empty", "", kcTextureReadError::LineMissing},
        {"header differs", Replace(good, "Texture", "Textura"), kcTextureReadError::NotTextureFile},
        {"version 3", Replace(good, "Version: 1", "Version: 3"), kcTextureReadError::UnsupportedVersion},
        {"units 3", Replace(good, "Units: 1", "Units: 3"), kcTextureReadError::InvalidUnits},
        {"radius 0", Replace(good, "ToolRadius: 3.00000", "ToolRadius: 0.00000"), kcTextureReadError::InvalidRadius},
        {"radius nan", Replace(good, "ToolRadius: 3.00000", "ToolRadius: nan"), kcTextureReadError::LineMissing},
        {"version 2 without formulas", Replace(good, "Version: 1", "Version: 2"), kcTextureReadError::LineMissing},
        {"ends after overlap", Replace(good, "Angle: 0.00000 0\n", ""), kcTextureReadError::LineMissing},
        {"no type", Replace(good, "Type: 1\n", ""), kcTextureReadError::LineMissing},
        {"depth present but unmatched", Replace(good, "Depth: 4.00000 50", "Depth: deep"),
         kcTextureReadError::LineMissing},
        {"angle without its integer", Replace(good, "Angle: 0.00000 0", "Angle: 0.00000"),
         kcTextureReadError::LineMissing},
        {"infinite depth", Replace(good, "Depth: 4.00000", "Depth: inf"), kcTextureReadError::LineMissing},
        {"formula without its closing bar", Replace(version2, "|d|", "|d"), kcTextureReadError::LineMissing},
        {"formula over the line bound", Replace(version2, "|d|", "|" + longFormula + "|"),
         kcTextureReadError::LineMissing},
        {"slider beyond int", Replace(good, "Depth: 4.00000 50", "Depth: 4.00000 99999999999"),
         kcTextureReadError::LineMissing},
    };
    for (const Case& c : cases) {
        kcTextureFileData read = Defaults();
        read.Length = -1.0; // marks the record left as it was
        EXPECT_EQ(ParseTextureFile(c.text, read), c.expected) << c.name;
        EXPECT_EQ(read.Length, c.expected == kcTextureReadError::None ? 10.0 : -1.0) << c.name;
    }

    kcTextureFileData read;
    ASSERT_EQ(ParseTextureFile(version2, read), kcTextureReadError::None);
    EXPECT_EQ(read.Version, 2);
    EXPECT_EQ(read.LengthFormula, "a b"); // blanks are part of a formula
    EXPECT_EQ(read.DepthFormula, "d");
    EXPECT_EQ(read.StepoverFormula, "s");

    EXPECT_EQ(TextureReadMessage(kcTextureReadError::LineMissing).StringId, 337);
    EXPECT_STREQ(TextureReadMessage(kcTextureReadError::InvalidRadius).Text, "Invalid radius in file");
}

TEST(kcTextureFile, ScalesLengthsToTheToolInUse)
{
    // Written in a mm job with a 6 mm tool, read into an inch job with a 0.25 inch tool.
    kcTextureFileData read;
    ASSERT_EQ(ParseTextureFile(kDefaultsText, read), kcTextureReadError::None);
    ScaleTextureToTool(read, 0.125);
    EXPECT_DOUBLE_EQ(read.Length, 10.0 / 3.0 * 0.125);
    EXPECT_DOUBLE_EQ(read.Depth, 4.0 / 3.0 * 0.125);
    EXPECT_DOUBLE_EQ(read.Stepover, 0.125);
    EXPECT_DOUBLE_EQ(read.Overlap, 0.3);
    EXPECT_EQ(read.OverlapSlider, 50);
}

TEST(kcTextureFile, AFailedWriteLeavesTheEarlierFileWhole)
{
    const fs::path folder = testsupport::FreshFolder("texture-failed-write");
    const fs::path target = folder / "t.ktexture";
    ASSERT_TRUE(WriteTextureFile(target, Defaults()));
    kcTextureFileData other = Defaults();
    other.Length = 20.0;
    AtomicRename saved = InstallAtomicRename([](const fs::path&, const fs::path&) { return EIO; });
    EXPECT_FALSE(WriteTextureFile(target, other));
    InstallAtomicRename(std::move(saved));
    EXPECT_EQ(ReadAll(target), kDefaultsText);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(kcTextureFile, CarriesTheFormsBaseValuesAndSlidersButNotItsRatios)
{
    mcTextureParameterData record; // defaults of a mm job
    EXPECT_EQ(FormatTextureFile(TextureFileFromRecord(record, 3.0, false)), kDefaultsText);

    kcTextureFileData read;
    const std::string version2 = "Korvane Vector Texture Definition\nVersion: 2\nType: 1\nUnits: 1\n"
                                 "ToolRadius: 3\nLength: 12 10\nLength Formula:|W/20|\nDepth: 5 20\n"
                                 "Depth Formula:||\nStepover: 2 30\nStepover Formula:|1+1|\n"
                                 "Overlap: 0.5 40\nAngle: 45 7\n";
    ASSERT_EQ(ParseTextureFile(version2, read), kcTextureReadError::None);
    const double minRatio = record.m_length.GetMinRatio();
    ApplyTextureFile(read, record);
    EXPECT_DOUBLE_EQ(record.m_length.GetBaseValue(), 12.0);
    EXPECT_DOUBLE_EQ(record.m_length.GetMinRatio(), minRatio);
    EXPECT_DOUBLE_EQ(record.m_depth.GetBaseValue(), 5.0);
    EXPECT_DOUBLE_EQ(record.m_stepover.GetBaseValue(), 2.0);
    EXPECT_DOUBLE_EQ(record.m_overlap.GetBaseValue(), 0.5);
    EXPECT_DOUBLE_EQ(record.m_angle.GetBaseValue(), 45.0);
    EXPECT_EQ(record.m_lengthFormula, "W/20");
    EXPECT_EQ(record.m_depthFormula, "");
    EXPECT_EQ(record.m_stepoverFormula, "1+1");
    EXPECT_EQ(record.m_lengthSlider, 10);
    EXPECT_EQ(record.m_depthSlider, 20);
    EXPECT_EQ(record.m_stepoverSlider, 30);
    EXPECT_EQ(record.m_overlapSlider, 40);
}
