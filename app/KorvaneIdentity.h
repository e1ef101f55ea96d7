#pragma once
// The program's identity and the start-up decisions that hang on it, without a toolkit: the
// product name and version, the profile's key, the resource and language libraries, the
// per-user data folder, the splash window's choice, the About box's texts, and the small text
// functions every part of the program uses. KorvaneApp's start-up calls them in its order.

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// -- Identity.

inline constexpr const char* kIdentityProductName = "Calvora";
inline constexpr const char* kRegistryKey = "Korvane";
inline constexpr const char* kBuildParts[3] = {"1978", "1567", "170"};
inline constexpr const char* kBuildDate = "May 30 2014";

std::string GetMainWindowTitle();
std::string GetSavedProductName();
int GetVersionMajor();
int GetVersionMinor();
std::string GetVersionSuffix();
int GetAboutDialogId();
// "%sV%d" of the product name and the major version: "CalvoraV4".
std::string GetRegistryProfileName();
// String-table text 635: the title a new job gets.
std::string GetJobTitleText();

// -- Texts.

// The string-table text of the id with each "%s" filled by the next argument (mcFormatText: a
// translated text whose placeholders do not match prints them as written); a missing id gives an
// empty text.
std::string FormatMessageId(unsigned id, std::initializer_list<std::string_view> args = {});
// The profile's text value (section, key), or the default.
std::string GetSettingString(std::string_view section, std::string_view key, std::string_view defaultValue);
// Change the case of the text in place and return it (letters of every script, not only ASCII).
std::string& ToUpper(std::string& text);
std::string& ToLower(std::string& text);

// -- The About box's texts.

// How the 3D view reports that it renders: no 3D view, a software OpenGL, the system's OpenGL.
enum class AboutRenderer { None, Software, System };
// Text 0: "4.514   (Build 1978.1567.170)", with " (Software OpenGL)" or " (OS OpenGL)" after it.
std::string AboutVersionText(AboutRenderer renderer);
// Control 1000's text used as a format with one number, filled with the build date's year.
std::string AboutYearText(std::string_view format);
// "Chamfrel Pro" in a dialog title replaced by the product name, unless the title begins with it.
std::string AboutDialogTitle(std::string title);

// -- The resource library.

// Registers a resource file over the program's own resources; false when it cannot.
using ResourceRegistrar = std::function<bool(const std::filesystem::path& file)>;
inline constexpr const char* kResourceLibraryName = "CalvoraRes.rcc";
inline constexpr const char* kResourceLibraryFailed = "Error - Failed to load resource DLL \n%s";
// The program's resources are built in; "CalvoraRes.rcc" in the program folder's "OEM" folder,
// else in its "Common" folder, is registered over them. A file that is there and fails (both,
// when both are there) shows kResourceLibraryFailed and answers false; with neither file there
// is nothing to load (true). Once loaded, later calls answer true at once.
bool LoadResourceLibrary(const std::filesystem::path& programFolder, const ResourceRegistrar& registrar);
// The file registered; empty when none is.
const std::filesystem::path& GetResourceLibrary();
// Forgets the registered file (tests; the program registers once).
void ForgetResourceLibrary();

// -- The language library.

inline constexpr const char* kLanguageLibraryMissing =
    "Resource DLL not found\n\nFailed to load resources for language \"%s\" \n\nPlease re-install the application";
// The language's string table (utLanguageFiles) made the program's texts; a language without one,
// or one that cannot be read, shows kLanguageLibraryMissing with the code and answers false.
bool LoadLanguageLibrary(std::string_view languageCode);

// -- The per-user data folder.

inline constexpr unsigned kTextDataFolderMissing = 789;
inline constexpr const char* kDataLocationFailed = "Failed to create data location";
// A missing folder shows message 789 with it; without Ctrl held start-up ends (false); with Ctrl
// the folder is made with its parents ("Failed to create data location" and false when it cannot
// be). Then the user's folders are made unless "Settings"/"SkipUserFolderCreation" says not to.
// There is no installer to make the folder here: a folder the program has never made (the profile's
// "Settings"/"DataLocation" names another, or none) is made without a word, as an installer would;
// the message and the Ctrl rule are for a folder made before and gone since. The folder made is
// recorded there. The post processors the program comes with, and its starter tool database in the
// "ToolDatabase" folder (made when missing), are put there while the user has none of them.
bool EnsureDataLocation(const std::filesystem::path& folder, const std::function<bool()>& ctrlDown);
inline constexpr const char* kDataLocationValue = "DataLocation";

// -- The splash window.

inline constexpr int kSplashBitmap = 271;
inline constexpr int kSplashBitmapBuildingFonts = 263;
struct SplashInputs {
    int skipFontInit = 0;       // "Settings"/"SkipFontInit"
    int missingFontPercent = 0; // of the PostScript importer's font files
    int showSplashSetting = 1;  // "Settings"/"ShowSplashScreen"
    bool programSetting = true; // the program setting WindowShowSplashScreen
    bool noSplashFile = false;  // "NoSplash.txt" in the program folder
    bool shiftDown = false, ctrlDown = false;
};
struct SplashDecision {
    bool show = false;
    bool fontsNeeded = false;
    int bitmapId = kSplashBitmap;
};
SplashDecision DecideSplash(const SplashInputs& in);
// The inputs as the program finds them now.
SplashInputs ReadSplashInputs(const std::filesystem::path& programFolder);
