// The program's identity at start-up: the About box's texts, the resource and language libraries,
// the per-user data folder, the splash decision, and a start with a language that has no table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/CAboutDlg.h"
#include "app/KorvaneApp.h"
#include "app/KorvaneIdentity.h"
#include "app/tests/AppTexts.h"
#include "app/tests/ShellFakes.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

namespace fs = std::filesystem;

// The key state of the application hooks, for one test.
class HeldKeys {
public:
    // Answers key queries with fixed values: Ctrl and Shift as given, every other key as up. The
    // replacement works only while the object lives, so keep it in a named variable around the
    // call under test.
    explicit HeldKeys(bool ctrl, bool shift = false)
    {
        // Installing an empty set is how the current hooks are obtained, since the call hands back
        // the previous ones. The copy then goes back in with only isKeyDown changed, so the other
        // hooks stay as they were.
        utAppHooks hooks = InstallAppHooks({});
        m_saved = hooks;
        hooks.isKeyDown = [ctrl, shift](int key) {
            return (key == kKeyControl && ctrl) || (key == kKeyShift && shift);
        };
        InstallAppHooks(hooks);
    }
    // Puts back the whole saved set, so a hook installed after this object and still in place is
    // lost too. Nested changes must end in reverse order.
    ~HeldKeys() { InstallAppHooks(m_saved); }

private:
    utAppHooks m_saved;
};

TEST(Identity, AboutTextsCarryTheVersionTheRendererAndTheBuildYear)
{
    EXPECT_EQ(AboutVersionText(AboutRenderer::None), "4.514   (Build 1978.1567.170)");
    EXPECT_EQ(AboutVersionText(AboutRenderer::Software), "4.514   (Build 1978.1567.170) (Software OpenGL)");
    EXPECT_EQ(AboutVersionText(AboutRenderer::System), "4.514   (Build 1978.1567.170) (OS OpenGL)");
    EXPECT_EQ(AboutYearText("Copyright %d Korvane"), "Copyright 2014 Korvane");
    // A translated format with a text placeholder stays as written instead of reading an argument.
    EXPECT_EQ(AboutYearText("%s %d"), "%s 2014");
    // The name is replaced where it follows "About"; the next text, which starts with the name,
    // comes back unchanged.
    EXPECT_EQ(AboutDialogTitle("About Chamfrel Pro"), "About Calvora");
    EXPECT_EQ(AboutDialogTitle("Chamfrel Pro About"), "Chamfrel Pro About");
    EXPECT_EQ(GetRegistryProfileName(), "CalvoraV4");
    EXPECT_STREQ(kRegistryKey, "Korvane");
}

TEST(Identity, AboutBoxWritesItsTextsIntoItsControls)
{
    testsupport::ShellServicesFake shell;
    apptest::UseTexts({{utTemplateTextId(CAboutDlg::kTemplateId, 4), "(c) %d"}});
    // Registration has to come before the lookup, which otherwise has no template to find. The
    // ASSERT after it guards the dereference that builds the window.
    CAboutDlg::Register();
    const utDialogTemplate* t = FindDialogTemplate(CAboutDlg::kTemplateId);
    ASSERT_NE(t, nullptr);
    testsupport::FakeDialogWindow window(*t);
    CAboutDlg about(AboutRenderer::Software);
    about.Attach(&window);
    ASSERT_TRUE(about.OnInitDialog());
    EXPECT_EQ(window.GetControlText(CAboutDlg::IdVersion), "4.514   (Build 1978.1567.170) (Software OpenGL)");
    EXPECT_EQ(window.GetControlText(CAboutDlg::IdBuildDate), "May 30 2014");
    EXPECT_EQ(window.GetControlText(CAboutDlg::IdProduct), "Calvora");
    EXPECT_EQ(window.GetControlText(CAboutDlg::IdCaption), "Calvora");
    EXPECT_EQ(window.GetControlText(CAboutDlg::IdCopyright), "(c) 2014");
    EXPECT_EQ(window.GetControlText(CAboutDlg::IdSpare), "");
    // The text table is shared by the tests, so the English one goes back before the next test
    // reads it.
    apptest::UseEnglishTexts();
}

TEST(Identity, MessageTextsFillOnlyTheirTextPlaceholders)
{
    // Only %s takes an argument. In the first text "%d" stays as written and "%%" shrinks to "%",
    // so "(%d%%)" becomes "(%d%)".
    apptest::UseTexts({{789, "Missing: %s (%d%%)"}, {790, "%s and %s"}});
    EXPECT_EQ(FormatMessageId(789, {"/data"}), "Missing: /data (%d%)");
    EXPECT_EQ(FormatMessageId(790, {"one"}), "one and %s") << "a missing argument prints as written";
    EXPECT_EQ(FormatMessageId(4242, {"x"}), "") << "a missing id";
    apptest::UseEnglishTexts();
    // Case changes in place, and a character of several bytes comes through whole.
    std::string text = "x.dxf/Plan é.svg";
    EXPECT_EQ(&ToUpper(text), &text);
    // "X.DXF/PLAN " takes 11 bytes, so the twelfth is the first byte of the accented letter in
    // UTF-8. It is C3 for both the small and the capital letter, so this check holds whichever
    // case the letter ends up in.
    EXPECT_EQ(text.substr(0, 12), "X.DXF/PLAN \xC3");
    EXPECT_EQ(text.substr(text.size() - 4), ".SVG");
    EXPECT_EQ(ToLower(text).substr(0, 6), "x.dxf/");
}

TEST(Identity, ResourceLibraryComesFromOemElseCommonAndAFailureEndsStartUp)
{
    testsupport::ShellServicesFake shell;
    const fs::path program = testsupport::FreshFolder("program");
    std::vector<fs::path> tried;
    bool accept = true;
    // Records every file it is offered and accepts only one lying in Common, whatever the file
    // contains. It captures accept by reference, so the later change to false applies to this same
    // registrar.
    const auto registrar = [&](const fs::path& file) {
        tried.push_back(file);
        return accept && file.parent_path().filename() == "Common";
    };
    // The loaded library is remembered outside this test, and a load left from elsewhere would
    // answer the first call without looking at the folder.
    ForgetResourceLibrary();
    EXPECT_TRUE(LoadResourceLibrary(program, registrar)) << "none there: the built-in resources";
    EXPECT_TRUE(tried.empty());

    fs::create_directories(program / "OEM");
    fs::create_directories(program / "Common");
    std::ofstream(program / "OEM" / kResourceLibraryName) << "damaged";
    std::ofstream(program / "Common" / kResourceLibraryName) << "fine";
    EXPECT_TRUE(LoadResourceLibrary(program, registrar));
    ASSERT_EQ(tried.size(), 2u) << "OEM first, then Common";
    EXPECT_EQ(tried[0].parent_path().filename(), "OEM");
    EXPECT_EQ(GetResourceLibrary(), program / "Common" / kResourceLibraryName);
    EXPECT_TRUE(LoadResourceLibrary(program, registrar));
    EXPECT_EQ(tried.size(), 2u) << "loaded once";

    // Without this the next call would succeed from the remembered library and never reach the
    // registrar that now refuses both files.
    ForgetResourceLibrary();
    accept = false;
    shell.messages.Clear();
    EXPECT_FALSE(LoadResourceLibrary(program, registrar));
    EXPECT_EQ(apptest::BoxTexts(shell.messages),
              std::vector<std::string>{"Error - Failed to load resource DLL \nCalvoraRes.rcc"});
    ForgetResourceLibrary();
}

TEST(Identity, MissingDataFolderIsMadeWithItsParentsOnlyWithCtrlHeld)
{
    testsupport::ShellServicesFake shell;
    apptest::UseTexts({{789, "No data folder %s"}});
    const testsupport::ScopedSettings settings;
    ProfileSetInt("Settings", "SkipUserFolderCreation", 1);
    const fs::path folder = testsupport::FreshFolder("data") / "a" / "b";
    // The recorded path equals the folder asked for, which marks it as made before. That is what
    // brings up the message; the later folder differs from the record and is made silently.
    ProfileSetString("Settings", kDataLocationValue, folder.string()); // made before, gone since
    // The order matters: the run without Ctrl leaves the folder missing, so the run with Ctrl
    // meets the same state. The other way round, the second run would find the folder and show no
    // message.
    for (const bool ctrl : {false, true}) {
        shell.messages.Clear();
        const bool made = EnsureDataLocation(folder, [ctrl] { return ctrl; });
        EXPECT_EQ(made, ctrl);
        EXPECT_EQ(fs::is_directory(folder), ctrl);
        EXPECT_EQ(apptest::BoxTexts(shell.messages), std::vector<std::string>{"No data folder " + folder.string()});
    }
    shell.messages.Clear();
    EXPECT_TRUE(EnsureDataLocation(folder, [] { return false; })) << "there now: no question";
    EXPECT_TRUE(shell.messages.Boxes().empty());
    // A folder the program never made stands for the installer's: it is made without a word.
    const fs::path installed = testsupport::FreshFolder("data") / "first" / "run";
    EXPECT_TRUE(EnsureDataLocation(installed, [] { return false; }));
    EXPECT_TRUE(fs::is_directory(installed));
    EXPECT_TRUE(shell.messages.Boxes().empty());
    // Making a new folder also replaces the recorded location, so if this one vanishes later it
    // counts as made before.
    EXPECT_EQ(ProfileGetString("Settings", kDataLocationValue, ""), installed.string());

    // A folder that cannot be made (its parent is a file).
    const fs::path blocked = testsupport::FreshFolder("blocked");
    // A regular file stands where a parent folder is needed, so creation fails even with Ctrl
    // held.
    std::ofstream(blocked / "file") << "x";
    ProfileSetString("Settings", kDataLocationValue, (blocked / "file" / "data").string());
    shell.messages.Clear();
    EXPECT_FALSE(EnsureDataLocation(blocked / "file" / "data", [] { return true; }));
    // Looks at the last box only, because the message about the missing folder can come before the
    // failure.
    EXPECT_EQ(apptest::BoxTexts(shell.messages).back(), "Failed to create data location");
    apptest::UseEnglishTexts();
}

TEST(Identity, SplashDecision)
{
    struct Case {
        SplashInputs in;
        bool show, fontsNeeded;
        int bitmap;
    };
    // Starts from default inputs and applies one change, so each row names only what differs from
    // the plain case.
    const auto with = [](auto change) {
        SplashInputs in;
        change(in);
        return in;
    };
    // The limit is strict: 50 percent missing keeps bitmap 271, 60 gives 263. The bitmap follows
    // fontsNeeded and not show, so a row with a hidden splash can still expect 263.
    const Case cases[] = {
        {SplashInputs{}, true, false, 271},
        {with([](SplashInputs& in) { in.noSplashFile = true; }), false, false, 271},
        {with([](SplashInputs& in) { in.showSplashSetting = 0; }), false, false, 271},
        {with([](SplashInputs& in) { in.programSetting = false; }), false, false, 271},
        {with([](SplashInputs& in) { in.missingFontPercent = 50; }), true, false, 271},
        // More than half the fonts missing forces the splash over the settings...
        {with([](SplashInputs& in) { in.missingFontPercent = 60, in.showSplashSetting = 0; }), true, true, 263},
        // ...but not over Shift and Ctrl (the fonts are still built), nor with font set-up skipped.
        {with([](SplashInputs& in) { in.missingFontPercent = 60, in.shiftDown = in.ctrlDown = true; }), false, true,
         263},
        {with([](SplashInputs& in) { in.missingFontPercent = 60, in.ctrlDown = true; }), true, true, 263},
        {with([](SplashInputs& in) { in.missingFontPercent = 60, in.skipFontInit = 1; }), true, false, 271},
        {with([](SplashInputs& in) { in.missingFontPercent = 60, in.noSplashFile = true; }), false, true, 263},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SplashDecision d = DecideSplash(cases[i].in);
        EXPECT_EQ(d.show, cases[i].show) << i;
        EXPECT_EQ(d.fontsNeeded, cases[i].fontsNeeded) << i;
        EXPECT_EQ(d.bitmapId, cases[i].bitmap) << i;
    }
}

TEST(Identity, SplashInputsComeFromTheSettingsTheProgramFolderAndTheKeys)
{
    testsupport::ShellServicesFake shell;
    const testsupport::ScopedSettings settings;
    const fs::path program = testsupport::FreshFolder("splash");
    EXPECT_FALSE(ReadSplashInputs(program).noSplashFile);
    // The file is left empty, as its presence alone sets noSplashFile.
    std::ofstream(program / "NoSplash.txt") << "";
    ProfileSetInt("Settings", "ShowSplashScreen", 0);
    // Must be in place before the inputs are read, as the keys are sampled during that call.
    const HeldKeys keys(true, true);
    const SplashInputs in = ReadSplashInputs(program);
    EXPECT_TRUE(in.noSplashFile);
    EXPECT_EQ(in.showSplashSetting, 0);
    EXPECT_TRUE(in.shiftDown && in.ctrlDown);
    EXPECT_FALSE(DecideSplash(in).show);
}

// Start-up over a recording window, up to where the steps under test end it.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::UseTexts();
        app.SetWindowFactory([](KorvaneApp&) { return std::make_unique<apptest::FakeFrameWindow>(); });
    }
    // Runs even when an ASSERT leaves the test body early, so the English texts return in any
    // case.
    void TearDown() override { apptest::UseEnglishTexts(); }
    // Takes the list by value to put the program name in front, where argv[0] belongs. One option
    // therefore gives an argument count of 2. The pointer array lasts only until this call
    // returns.
    bool Start(std::vector<const char*> argv)
    {
        argv.insert(argv.begin(), "calvora");
        return app.InitInstance(int(argv.size()), argv.data());
    }

    // Declared before app so that it is built first and destroyed last, which keeps the fake
    // services in place for the application's whole life.
    testsupport::ShellServicesFake shell;
    KorvaneApp app;
};

TEST_F(Startup, ALanguageWithoutItsTableEndsStartUpNamingIt)
{
    EXPECT_FALSE(Start({"-lang=DEU"}));
    EXPECT_EQ(app.GetFailedStep(), 12);
    // The requested language stays set after the failure, and the message below quotes it.
    EXPECT_EQ(app.GetLanguage(), "DEU");
    EXPECT_EQ(apptest::BoxTexts(shell.messages),
              std::vector<std::string>{"Resource DLL not found\n\nFailed to load resources for language \"DEU\" "
                                       "\n\nPlease re-install the application"});
}

TEST_F(Startup, TheSplashWindowIsMadeWithItsBitmapAndTheIdentitySet)
{
    std::vector<int> made;
    // Hooks have to be replaced before Start, since InitInstance is what calls them.
    app.GetStartupHooks().createSplashWindow = [&](int bitmap) {
        made.push_back(bitmap);
        return true;
    };
    const testsupport::ScopedSettings settings;
    ASSERT_TRUE(Start({}));
    // One entry means the window was asked for once, with the bitmap DecideSplash picks when no
    // fonts have to be built.
    EXPECT_EQ(made, std::vector<int>{271});
    EXPECT_EQ(app.GetApplicationName(), "Calvora");
    EXPECT_EQ(app.GetProfileName(), "CalvoraV4");
}

TEST_F(Startup, ASplashThatCannotBeMadeIsToldAndStartUpGoesOn)
{
    app.GetStartupHooks().createSplashWindow = [](int) { return false; };
    ASSERT_TRUE(Start({}));
    const std::vector<std::string> boxes = apptest::BoxTexts(shell.messages);
    // Counts this one message instead of comparing the whole list, so other boxes raised during
    // start-up do not matter.
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), KorvaneApp::kSplashFailed), 1);
    EXPECT_FALSE(app.IsSplashShown());
}

} // namespace
