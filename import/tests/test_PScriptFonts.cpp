#include "import/PScriptFonts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "document/kcdFileImporters.h"
#include "foundation/files/utDataFolders.h"
#include "import/ImportServices.h"
#include "import/PStillConverter.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// The names the percentage is worked out from, thirteen in all, so one missing font counts for 100
// / 13, about 7.7 percent.
const char* const kPresence[] = {"courier",     "courier-bold",      "courier-italic", "courier-bolditalic",
                                 "helvetica",   "helvetica-oblique", "helvetica-bold", "helvetica-boldoblique",
                                 "times-roman", "times-bold",        "times-italic",   "times-bolditalic",
                                 "symbol"};

// A data folder of its own and stand-in faces, each holding its own name.
class PScriptFonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dataDir member has already set this variable, because members are constructed before
        // SetUp runs.
        data = std::getenv("CALVORA_DATA_DIR");
        faces = testsupport::FreshFolder("faces");
        for (const char* face : {"NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-Italic",
                                 "NimbusMonoPS-BoldItalic", "NimbusSans-Regular", "NimbusSans-Italic",
                                 "NimbusSans-Bold", "NimbusSans-BoldItalic", "NimbusRoman-Regular", "NimbusRoman-Bold",
                                 "NimbusRoman-Italic", "NimbusRoman-BoldItalic", "StandardSymbolsPS"})
            std::ofstream(faces / (std::string(face) + ".t1")) << face;
        // The previous folder is kept so that TearDown can restore it, even when a test has set
        // yet another one.
        savedFaces = SetType1FaceFolder(faces);
        // The data folder is cached, so the cache has to be emptied for the changed variable to
        // take effect.
        ClearDataFolderCache();
    }
    void TearDown() override
    {
        SetType1FaceFolder(savedFaces);
        ClearDataFolderCache();
        _call_pstill_instfonts(""); // a preparation registered the folder for later conversions
    }
    std::set<std::string> Written() const
    {
        std::set<std::string> names;
        if (fs::exists(data / "PSFonts"))
            for (const auto& entry : fs::directory_iterator(data / "PSFonts"))
                names.insert(entry.path().filename().string());
        return names;
    }
    void Touch(const char* name)
    {
        fs::create_directories(data / "PSFonts");
        // The text "present" tells a font that was already there from a copied face, which would
        // hold the face's name.
        std::ofstream(data / "PSFonts" / name) << "present";
    }
    fs::path data, faces, savedFaces;
    testsupport::ScopedEnv dataDir{"CALVORA_DATA_DIR", testsupport::FreshFolder("fontdata").c_str()};
};

TEST_F(PScriptFonts, AllPresentCopiesNothing)
{
    for (const char* name : kPresence)
        Touch(name);
    EXPECT_EQ(MissingPostScriptFontPercent(), 0.0);
    EXPECT_TRUE(PreparePostScriptFonts());
    EXPECT_EQ(Written().size(), 13u);
    std::ifstream file(data / "PSFonts" / "courier");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "present");
}

TEST_F(PScriptFonts, MissingOnesAreCopiedUnderTheirOutputNames)
{
    for (const char* name : {"courier", "courier-bold", "courier-italic", "courier-bolditalic", "helvetica", "symbol"})
        Touch(name);
    // Six of the thirteen are there, so seven are missing: about 53.8 percent.
    EXPECT_DOUBLE_EQ(MissingPostScriptFontPercent(), 100.0 * 7 / 13);
    EXPECT_TRUE(PreparePostScriptFonts());
    // Times-Roman is written as "times" and still looked for as "times-roman".
    std::ifstream times(data / "PSFonts" / "times");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(times), {}), "NimbusRoman-Regular");
    EXPECT_FALSE(fs::exists(data / "PSFonts" / "times-roman"));
    // Twelve names are now found. The one still missing is "times-roman", whose face went to
    // "times", so preparing the fonts does not bring the figure to zero.
    EXPECT_DOUBLE_EQ(MissingPostScriptFontPercent(), 100.0 / 13);
    std::ifstream oblique(data / "PSFonts" / "helvetica-boldoblique");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(oblique), {}), "NimbusSans-BoldItalic");
    // The document's services reach them once the importers are registered.
    RegisterImportServices();
    EXPECT_DOUBLE_EQ(GetMissingPostScriptFontPercent(), 100.0 / 13);
    EXPECT_TRUE(BuildPostScriptFonts());
}

TEST_F(PScriptFonts, AFaceThatIsNotThereIsNotConverted)
{
    SetType1FaceFolder(testsupport::FreshFolder("nofaces"));
    EXPECT_FALSE(ConvertTrueTypeFont("Courier", "Courier", "cour.ttf", "courier", data));
    EXPECT_FALSE(ConvertTrueTypeFont("Unknown", "Unknown", "x.ttf", "unknown", data));
    EXPECT_TRUE(PreparePostScriptFonts()); // nothing converted: the converter is not asked
    EXPECT_TRUE(Written().empty());
}

TEST(PScriptShellProcessor, DeletesItselfAndRaisesTheSharedFlag)
{
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The processor deletes itself, so the test must not touch it after Start. The flag is held by
    // a shared pointer and stays valid however the two sides finish.
    ASSERT_EQ((new PScriptShellProcessor(finished))->Start("echo ignored; sleep 0.1"), 0);
    // Polls every 50 ms and gives up after 100 rounds, about five seconds, so a command that never
    // ends fails the test instead of hanging it.
    for (int i = 0; i < 100 && !finished->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(finished->load());
}

} // namespace
