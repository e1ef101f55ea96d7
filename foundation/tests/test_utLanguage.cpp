/*
 * Checks how the user's language is chosen, from the command line or the profile, and how the
 * files for that language are found. Parse runs a list of arguments through the command-line
 * parser, and the LanguageFolders fixture builds a small program folder on disk for the file
 * tests. There Setup looks for the folders, documents and string table, so it has to run before
 * the getters and before LoadStrings. The loaded texts are shared state outside the
 * utLanguageFiles object, read back through LoadStringId and LookupStringKey.
 */
#include "foundation/settings/utCommandLineInfo.h"
#include "foundation/text/utLanguageFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/FreshProfile.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Puts a program name at index 0, as argv has it, so the tests list real arguments only. The
// language given is the starting value that an option may replace.
utCommandLineInfo Parse(std::vector<const char*> arguments, std::string_view language = {})
{
    arguments.insert(arguments.begin(), "calvora");
    utCommandLineInfo info(language);
    ParseCommandLine(static_cast<int>(arguments.size()), arguments.data(), info);
    return info;
}

// Creates the folders on the way and replaces a file that is already there. Binary mode keeps line
// ends as given, and the temporary stream closes with the statement, so the file is complete on
// return.
void Write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(CommandLine, LanguageOption)
{
    struct Case {
        // A code counts only if it is exactly three letters, and it is then put in upper case.
        // Anything else gives ENU, and of several options the last one wins.
        std::vector<const char*> arguments;
        const char* language;
    } cases[] = {
        {{}, "ENU"},
        {{"/lang=DEU"}, "DEU"},
        {{"-lang=fra"}, "FRA"},
        {{"/LANG=deu"}, "DEU"},
        {{"/lang=de"}, "ENU"}, // not the three characters "=de"
        {{"/lang=deutsch"}, "ENU"},
        {{"/lang="}, "ENU"},
        {{"/lang=d3u"}, "ENU"},
        {{"/lang=deu", "/lang=fra"}, "FRA"},
        {{"Lang=fra"}, "ENU"}, // no flag character: a file name
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.arguments).GetLanguageCode(), c.language) << (c.arguments.empty() ? "" : c.arguments[0]);

    EXPECT_EQ(utCommandLineInfo("deu").GetLanguageCode(), "DEU");
    EXPECT_EQ(utCommandLineInfo("German").GetLanguageCode(), "ENU");
    // A malformed option does not leave the starting language alone but resets it to ENU. Without
    // an option FRA stands.
    EXPECT_EQ(Parse({"/lang=xx"}, "FRA").GetLanguageCode(), "ENU");
    EXPECT_EQ(Parse({"job.kjb3d"}, "FRA").GetLanguageCode(), "FRA");
}

TEST(CommandLine, StandardParsing)
{
    utCommandLineInfo plain = Parse({"Lang=fra"});
    EXPECT_EQ(plain.fileName, "Lang=fra");
    EXPECT_EQ(plain.shellCommand, CommandLineInfo::FileOpen);

    // The language option last still lets the file named before it open.
    utCommandLineInfo withLanguage = Parse({"Job.kjb3d", "/lang=deu"});
    EXPECT_EQ(withLanguage.fileName, "Job.kjb3d");
    EXPECT_EQ(withLanguage.shellCommand, CommandLineInfo::FileOpen);

    // A path from the root is a file, not a flag.
    utCommandLineInfo path = Parse({"/home/user/Job One.kjb3d"});
    EXPECT_EQ(path.fileName, "/home/user/Job One.kjb3d");
    EXPECT_EQ(path.shellCommand, CommandLineInfo::FileOpen);

    utCommandLineInfo none = Parse({});
    // Without a file name the command is to start a new document, and a file name turns that into
    // opening it.
    EXPECT_EQ(none.shellCommand, CommandLineInfo::FileNew);
    EXPECT_TRUE(none.fileName.empty());

    utCommandLineInfo print = Parse({"/p", "a.kjb"});
    EXPECT_EQ(print.shellCommand, CommandLineInfo::FilePrint);
    EXPECT_EQ(print.fileName, "a.kjb");

    // After /pt the names are taken by position: file, printer, driver, port.
    utCommandLineInfo printTo = Parse({"/pt", "a.kjb", "Office", "driver", "lpt1"});
    EXPECT_EQ(printTo.shellCommand, CommandLineInfo::FilePrintTo);
    EXPECT_EQ(printTo.printerName, "Office");
    EXPECT_EQ(printTo.driverName, "driver");
    EXPECT_EQ(printTo.portName, "lpt1");

    utCommandLineInfo embedded = Parse({"-Embedding"});
    EXPECT_TRUE(embedded.runEmbedded);
    EXPECT_FALSE(embedded.showSplash);
    // A flag that is not known is passed over and leaves the splash screen on.
    EXPECT_TRUE(Parse({"/unknownflag"}).showSplash);
}

TEST(LanguageFiles, DefaultLanguageFromTheProfile)
{
    // Starts from a fresh profile so that no value stored earlier can decide the first answer.
    testsupport::UseFreshProfile();
    EXPECT_EQ(ReadDefaultLanguage(), "ENU");
    ProfileSetString("", "DefaultLanguage", "fra");
    EXPECT_EQ(ReadDefaultLanguage(), "FRA");
    ProfileSetString("", "DefaultLanguage", "French");
    EXPECT_EQ(ReadDefaultLanguage(), "ENU");
    // The program key still holds the invalid "French", so the answer stays ENU although a valid
    // code now stands under Settings.
    ProfileSetString("Settings", "DefaultLanguage", "DEU"); // only the program key's own value counts
    EXPECT_EQ(ReadDefaultLanguage(), "ENU");
}

// Gives each test a fresh program folder in which English has every help document, French lacks
// only the one for kWhatsNew, and the only string table is the English one. Tests then add or
// remove files to reach the case they need.
class LanguageFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_program = testsupport::FreshFolder("program");
        for (int i = 0; i < utLanguageFiles::kHelpDocumentCount; ++i) {
            auto document = static_cast<utLanguageFiles::HelpDocument>(i);
            // The name carries subfolders, such as Help/Docs/Help.pdf, which Write creates.
            const fs::path name(std::string(utLanguageFiles::HelpDocumentName(document)));
            Write(m_program / "Language" / "ENU" / name, "en");
            if (document != utLanguageFiles::kWhatsNew)
                Write(m_program / "Language" / "FRA" / name, "fr");
        }
        // A table line is the id, the key and the text, separated by tabs.
        Write(EnglishTable(), "100\tIDS_HELLO\tHello\n");
    }
    fs::path Table(const char* code) const
    {
        return m_program / "resources" / "strings" / (std::string(code) + ".tsv");
    }
    fs::path EnglishTable() const { return Table("ENU"); }
    fs::path m_program;
};

TEST_F(LanguageFolders, AMissingDocumentComesFromTheBaseLanguage)
{
    utLanguageFiles files(m_program);
    // The code is accepted in lower case, but the folder is looked up as FRA.
    EXPECT_TRUE(files.Setup("fra"));
    EXPECT_EQ(files.GetLanguageCode(), "FRA");
    EXPECT_EQ(files.GetLanguageFolder(), m_program / "Language");
    EXPECT_EQ(files.GetBaseFolder(), m_program / "Language" / "ENU");
    EXPECT_EQ(files.GetChosenFolder(), m_program / "Language" / "FRA");
    EXPECT_EQ(files.GetHelpDocument(utLanguageFiles::kHelp), m_program / "Language/FRA/Help/Docs/Help.pdf");
    // The fallback works for each document on its own: this one comes from ENU while its
    // neighbours stay French.
    EXPECT_EQ(files.GetHelpDocument(utLanguageFiles::kWhatsNew), m_program / "Language/ENU/Help/Docs/WhatsNew.pdf");
    EXPECT_EQ(files.GetHelpDocument(utLanguageFiles::kReferenceManual),
              m_program / "Language/FRA/Help/Docs/Reference_Manual.pdf");
}

TEST_F(LanguageFolders, TheStringTableComesOnlyFromTheChosenLanguageAndFallsBackToEnglish)
{
    utLanguageFiles files(m_program);
    files.Setup("FRA");
    // The path names the chosen language's table only, so it is empty here, yet LoadStrings still
    // succeeds with the English table.
    EXPECT_TRUE(files.GetLibraryPath().empty());
    ASSERT_TRUE(files.LoadStrings());
    EXPECT_EQ(LoadStringId(100), "Hello");

    Write(Table("FRA"), "100\tIDS_HELLO\tBonjour\n");
    // The table's path is found in Setup, so Setup has to run again before the new French file is
    // seen.
    files.Setup("FRA");
    EXPECT_EQ(files.GetLibraryPath(), Table("FRA"));
    ASSERT_TRUE(files.LoadStrings());
    EXPECT_EQ(LoadStringId(100), "Bonjour");
    std::string text;
    ASSERT_TRUE(LookupStringKey("IDS_HELLO", text));
    EXPECT_EQ(text, "Bonjour");

    // A table that does not read gives way to the English one.
    Write(Table("FRA"), "not a table line\n");
    // No new Setup is needed, since the path is unchanged and LoadStrings reads the file again.
    ASSERT_TRUE(files.LoadStrings());
    EXPECT_EQ(LoadStringId(100), "Hello");
}

TEST_F(LanguageFolders, WithoutAChosenLanguageEverythingIsEnglish)
{
    utLanguageFiles files(m_program);
    files.Setup("");
    EXPECT_EQ(files.GetLanguageCode(), "ENU");
    EXPECT_TRUE(files.GetChosenFolder().empty());
    EXPECT_EQ(files.GetLibraryPath(), EnglishTable());
    EXPECT_EQ(files.GetHelpDocument(utLanguageFiles::kHelp), m_program / "Language/ENU/Help/Docs/Help.pdf");

    // A later call forgets what an earlier one found.
    fs::remove_all(m_program / "Language" / "ENU");
    fs::remove(EnglishTable());
    // The French folder still exists but was not chosen, so it does not stand in for the missing
    // English files.
    files.Setup("");
    EXPECT_TRUE(files.GetLibraryPath().empty());
    for (int i = 0; i < utLanguageFiles::kHelpDocumentCount; ++i)
        EXPECT_TRUE(files.GetHelpDocument(static_cast<utLanguageFiles::HelpDocument>(i)).empty()) << i;
}

TEST_F(LanguageFolders, NoTableAtAllLeavesTheTextsAsTheyWere)
{
    // Puts a known text in place first, to show that a failed load does not clear the table in
    // use.
    SetStringTable({{7, "kept"}});
    fs::remove(EnglishTable());
    utLanguageFiles files(m_program);
    files.Setup("DEU");
    std::string error;
    EXPECT_FALSE(files.LoadStrings(&error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(LoadStringId(7), "kept");
}
