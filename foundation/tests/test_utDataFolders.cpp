/*
 * Checks how the paths of the application data folder and the public files folder are worked out,
 * and how their folders are made and filled. The fixture aims both at folders of its own through
 * two environment variables and empties the path cache around each test. Paths under the data
 * folder keep their first answer until ClearDataFolderCache, so a test that changes their source
 * clears the cache before it asks again. The public files path follows its variable without that
 * step.
 */
#include "foundation/files/utDataFolders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Points the data folders at fresh folders for one test; the cached paths are forgotten
// before and after.
class DataFolders : public ::testing::Test {
protected:
    // The cache is emptied in the body, after the members have set both variables, so the first
    // look-up in a test works from them. "Korvane Files" is only named here, not created, which
    // lets tests ask for public folders that do not exist yet.
    DataFolders()
        : m_data(testsupport::FreshFolder("appdata")), m_files(testsupport::FreshFolder("public") / "Korvane Files"),
          m_dataEnv("CALVORA_DATA_DIR", m_data.c_str()), m_filesEnv("CALVORA_USER_FILES", m_files.c_str())
    {
        ClearDataFolderCache();
    }
    // The body runs before the members are destroyed, so the cache is emptied while the overrides
    // still stand. No path may be asked for between here and the end of the members, or it would
    // be kept for the next test.
    ~DataFolders() override { ClearDataFolderCache(); }

    // The paths must stay declared above the overrides: members are initialised in this order, and
    // the overrides take their values from the paths.
    fs::path m_data, m_files;
    testsupport::ScopedEnv m_dataEnv, m_filesEnv;
};

void Touch(const fs::path& file) { std::ofstream(file) << "x"; }

} // namespace

TEST_F(DataFolders, ApplicationDataFolderAndItsSubfolders)
{
    EXPECT_EQ(GetAppDataFolder(), m_data);
    EXPECT_EQ(GetToolDatabaseFolder(), m_data / "ToolDatabase");
    EXPECT_EQ(GetToolpathDefaultsFolder(), m_data / "ToolpathDefaults");
    EXPECT_EQ(GetBitmapTexturesFolder(), m_data / "BitmapTextures");
    EXPECT_EQ(GetVectorTexturesFolder(), m_data / "VectorTextures");
    EXPECT_EQ(GetAppDataSubfolder("Anything"), m_data / "Anything");
}

TEST_F(DataFolders, ApplicationDataFolderFromTheSystemFolders)
{
    // A null value takes the variable away. With the fixture's override in place, the system
    // folders below would not be consulted.
    testsupport::ScopedEnv noOverride("CALVORA_DATA_DIR", nullptr);
    {
        testsupport::ScopedEnv xdg("XDG_DATA_HOME", "/xdg");
        ClearDataFolderCache();
        EXPECT_EQ(GetAppDataFolder(), fs::path("/xdg/Korvane/Calvora/V4.5"));
    }
    testsupport::ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
    {
        testsupport::ScopedEnv home("HOME", "/home/u");
        ClearDataFolderCache();
        EXPECT_EQ(GetAppDataFolder(), fs::path("/home/u/.local/share/Korvane/Calvora/V4.5"));
    }
    // With no source left the data folder is an empty path, so a subfolder of it becomes the
    // relative path "ToolDatabase". The false from EnsureAppDataFolder is what tells a caller that
    // there is no folder to use.
    testsupport::ScopedEnv noHome("HOME", nullptr);
    ClearDataFolderCache();
    EXPECT_EQ(GetAppDataFolder(), fs::path());
    EXPECT_EQ(GetToolDatabaseFolder(), fs::path("ToolDatabase"));
    EXPECT_FALSE(AppDataFolderExists());
    EXPECT_FALSE(EnsureAppDataFolder());
}

TEST_F(DataFolders, EnsureAppDataFolderMakesMissingParents)
{
    // Three levels are missing below m_data, so making just the last one would fail.
    const fs::path deep = m_data / "a" / "b" / "V4.5";
    testsupport::ScopedEnv data("CALVORA_DATA_DIR", deep.c_str());
    ClearDataFolderCache();
    EXPECT_FALSE(AppDataFolderExists());
    EXPECT_TRUE(EnsureAppDataFolder());
    EXPECT_TRUE(AppDataFolderExists());
    EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(DataFolders, PostProcessorFolderIsChosenOnceForTheRun)
{
    fs::create_directories(m_data / "My_PostP");
    Touch(m_data / "My_PostP" / "Mach3.ppx"); // not the extension .pp
    EXPECT_EQ(GetPostProcessorFolder(), m_data / "PostP");
    // A matching file now exists, yet the answer stays PostP because the first call settled it.
    // PostP is given although nothing has created it.
    Touch(m_data / "My_PostP" / "Mach3.pp");
    EXPECT_EQ(GetPostProcessorFolder(), m_data / "PostP");

    ClearDataFolderCache(); // as in the next run
    EXPECT_EQ(GetPostProcessorFolder(), m_data / "My_PostP");
}

TEST_F(DataFolders, PostProcessorExtensionInAnyCase)
{
    fs::create_directories(m_data / "My_PostP" / "sub.pp"); // a folder does not count
    Touch(m_data / "My_PostP" / "sub.pp" / "inner.pp");     // nor does a file below it
    EXPECT_EQ(GetPostProcessorFolder(), m_data / "PostP");
    Touch(m_data / "My_PostP" / "GRBL.PP");
    ClearDataFolderCache();
    EXPECT_EQ(GetPostProcessorFolder(), m_data / "My_PostP");
}

TEST_F(DataFolders, TheShippedPostProcessorsComeInOnceAndNeverOverAUsersOwn)
{
    // The source tree's resources hold the program's post processors.
    ASSERT_TRUE(CopyShippedPostProcessors());
    // Each comparison adds 0 or 1, so this counts the .pp files.
    size_t installed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_data / "PostP"))
        installed += entry.path().extension() == ".pp";
    EXPECT_GE(installed, 1u);
    EXPECT_EQ(GetPostProcessorFolder(), m_data / "PostP");

    // A folder that holds one already is left as it is: an edited post stays the user's.
    const fs::path edited = fs::directory_iterator(m_data / "PostP")->path();
    // The temporary stream empties the file, writes and closes within this statement, so the new
    // text is on disk before the second copy runs.
    std::ofstream(edited) << "edited";
    fs::path other;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_data / "PostP"))
        if (entry.path() != edited)
            other = entry.path();
    // Removed after the loop, so the folder does not change while it is being listed. With a
    // single shipped post, other stays empty and this part is passed over.
    if (!other.empty())
        fs::remove(other);
    EXPECT_TRUE(CopyShippedPostProcessors());
    std::ifstream in(edited);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "edited");
    if (!other.empty()) {
        EXPECT_FALSE(fs::exists(other)) << "nothing comes in while the folder holds a post";
    }
}

TEST_F(DataFolders, PublicFilesFolder)
{
    EXPECT_EQ(AppendVersionFolder("/base"), fs::path("/base/Calvora V4.5"));

    fs::path out = "untouched";
    // The result says whether the folder exists. For a missing one the last argument decides
    // whether the path is handed out all the same: false leaves out as it was, true fills it in
    // and still returns false. The second argument adds the version folder.
    EXPECT_FALSE(GetPublicFilesFolder("Gadgets", true, out, false));
    EXPECT_EQ(out, fs::path("untouched"));
    EXPECT_FALSE(GetPublicFilesFolder("Gadgets", true, out, true));
    EXPECT_EQ(out, m_files / "Gadgets" / "Calvora V4.5");

    fs::create_directories(m_files / "Gadgets" / "Calvora V4.5");
    out.clear();
    EXPECT_TRUE(GetPublicFilesFolder("Gadgets", true, out, false));
    EXPECT_EQ(out, m_files / "Gadgets" / "Calvora V4.5");
    EXPECT_TRUE(GetPublicFilesFolder("", false, out, false));
    EXPECT_EQ(out, m_files);

    // Known before they exist, so that start-up may make them afterwards.
    EXPECT_EQ(GetMaterialImagesFolder(), m_files / "Material Images");
    EXPECT_EQ(GetTutorialFilesFolder(), m_files / "Tutorial Files" / "Calvora V4.5");

    // With neither variable there is no base to build on, so even a last argument of true leaves
    // out untouched.
    testsupport::ScopedEnv noFiles("CALVORA_USER_FILES", nullptr);
    testsupport::ScopedEnv noHome("HOME", nullptr);
    out = "untouched";
    EXPECT_FALSE(GetPublicFilesFolder("Gadgets", false, out, true));
    EXPECT_EQ(out, fs::path("untouched"));
    EXPECT_FALSE(EnsurePublicFolders());
}

TEST_F(DataFolders, EnsurePublicFoldersMakesThemInOrderAndStopsAtTheFirstFailure)
{
    ASSERT_TRUE(EnsurePublicFolders());
    for (const fs::path& folder :
         {m_files / "Material Images", m_files / "Gadgets" / "Calvora V4.5", m_files / "Config" / "Calvora V4.5"})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_TRUE(EnsurePublicFolders()); // all there already

    // The file named Gadgets blocks the second folder. Material Images is made before it and
    // Config is not reached, which shows both the order and the stop.
    const fs::path other = testsupport::FreshFolder("blocked") / "Korvane Files";
    testsupport::ScopedEnv files("CALVORA_USER_FILES", other.c_str());
    fs::create_directories(other);
    Touch(other / "Gadgets"); // a file where the folder belongs
    EXPECT_FALSE(EnsurePublicFolders());
    EXPECT_TRUE(fs::is_directory(other / "Material Images"));
    EXPECT_FALSE(fs::exists(other / "Config"));
}
