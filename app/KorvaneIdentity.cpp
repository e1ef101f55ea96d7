/*
 * Answers the questions start-up asks about the program: its name and version, which resource and
 * language libraries apply, whether the user's data folder can be used and whether the splash
 * window shows. The two library loaders and EnsureDataLocation show their own message box when
 * they fail and return false, so a caller only has to stop or go on. The splash choice is split in
 * two: ReadSplashInputs gathers profile, file and key state, and DecideSplash works on those
 * values alone. The only state kept between calls here is the path of the registered resource
 * library.
 */
#include "app/KorvaneIdentity.h"

#include <cstdio>
#include <cwctype>
#include <system_error>

#include "document/kcdFileImporters.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utLanguageFiles.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "tools/mcStarterTools.h"

namespace {

constexpr int kVersionMajor = 4;
constexpr int kVersionMinor = 514;
constexpr const char* kVersionSuffix = " ";
constexpr int kAboutDialog = 100;
constexpr unsigned kTextJobTitle = 635;
constexpr const char* kOldProductName = "Chamfrel Pro";

// Doubles as the loaded flag: empty until a registrar has accepted a file, then that file's path.
std::filesystem::path g_resourceLibrary;

std::string Utf32ToUtf8(const std::u32string& text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC, the euro sign, takes this branch: its top four bits give E2, the next six 82
            // and the last six AC.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string Utf8ToUtf32(std::string_view text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    std::u32string out;
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // The pair D83D DE00 gives 3D shifted left by ten bits, plus 200, plus 10000, which is
        // 1F600 (all in hex), and ++i steps over the low half. A high surrogate with no low one
        // after it is kept as it stands.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        out += c;
    }
    return out;
}

template <class Change> std::string& ChangeCase(std::string& text, Change change)
{
    // Case is changed on code points, since a single UTF-8 byte of a letter outside ASCII has no
    // case of its own. Each code point gives exactly one, so a letter whose other case takes two
    // characters is not expanded. towupper and towlower follow the C locale in force.
    std::u32string wide = Utf8ToUtf32(text);
    for (char32_t& c : wide)
        c = static_cast<char32_t>(change(static_cast<wint_t>(c)));
    text = Utf32ToUtf8(wide);
    return text;
}

bool IsFile(const std::filesystem::path& path)
{
    // With an error_code the test answers false for a path that is missing or cannot be examined;
    // the overload without one would throw.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool IsFolder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

std::string GetMainWindowTitle() { return kIdentityProductName; }
std::string GetSavedProductName() { return kIdentityProductName; }
int GetVersionMajor() { return kVersionMajor; }
int GetVersionMinor() { return kVersionMinor; }
std::string GetVersionSuffix() { return kVersionSuffix; }
int GetAboutDialogId() { return kAboutDialog; }

std::string GetRegistryProfileName()
{
    char text[64];
    std::snprintf(text, sizeof text, "%sV%d", kIdentityProductName, kVersionMajor);
    return text;
}

std::string GetJobTitleText() { return LoadStringId(kTextJobTitle); }

std::string FormatMessageId(unsigned id, std::initializer_list<std::string_view> args)
{
    return mcFormatText(LoadStringId(id), args);
}

std::string GetSettingString(std::string_view section, std::string_view key, std::string_view defaultValue)
{
    return ProfileGetString(section, key, defaultValue);
}

std::string& ToUpper(std::string& text)
{
    return ChangeCase(text, [](wint_t c) { return std::towupper(c); });
}
std::string& ToLower(std::string& text)
{
    return ChangeCase(text, [](wint_t c) { return std::towlower(c); });
}

std::string AboutVersionText(AboutRenderer renderer)
{
    char text[128];
    // The minor version is padded to three digits, so a minor of 7 would read "4.007".
    std::snprintf(text, sizeof text, "%d.%03d %s (Build %s.%s.%s)", kVersionMajor, kVersionMinor, kVersionSuffix,
                  kBuildParts[0], kBuildParts[1], kBuildParts[2]);
    std::string out = text;
    if (renderer == AboutRenderer::Software)
        out += " (Software OpenGL)";
    else if (renderer == AboutRenderer::System)
        out += " (OS OpenGL)";
    return out;
}

std::string AboutYearText(std::string_view format)
{
    int year = 0;
    // The starred fields are read but neither stored nor counted, so "May 30 2014" gives a count
    // of 1 and the year 2014.
    if (std::sscanf(kBuildDate, "%*s %*d %d", &year) != 1)
        year = 0;
    return FormatTextInt(format, year);
}

std::string AboutDialogTitle(std::string title)
{
    if (title.starts_with(kOldProductName))
        return title;
    const std::string_view old = kOldProductName;
    for (size_t at = title.find(old); at != std::string::npos; at = title.find(old, at)) {
        title.replace(at, old.size(), kIdentityProductName);
        // Steps past the name just put in, so the search does not look at it again: in "About
        // Chamfrel Pro" the match is at 6 and the search goes on at 13, the end of "About
        // Calvora".
        at += std::string_view(kIdentityProductName).size();
    }
    return title;
}

// -- The resource library

bool LoadResourceLibrary(const std::filesystem::path& programFolder, const ResourceRegistrar& registrar)
{
    if (!g_resourceLibrary.empty())
        return true;
    // Tells folders without the file, which is no failure, from a file that was there and was
    // refused.
    bool tried = false;
    for (const char* folder : {"OEM", "Common"}) {
        const std::filesystem::path file = programFolder / folder / kResourceLibraryName;
        if (!IsFile(file))
            continue;
        tried = true;
        // An empty registrar counts as a refusal. A refused file in "OEM" does not end the loop,
        // so "Common" still gets its turn.
        if (registrar && registrar(file)) {
            g_resourceLibrary = file;
            return true;
        }
    }
    if (!tried)
        return true;
    ShowMessage(mcFormatText(kResourceLibraryFailed, {kResourceLibraryName}), MB_OK | MB_ICONERROR);
    return false;
}

const std::filesystem::path& GetResourceLibrary() { return g_resourceLibrary; }

void ForgetResourceLibrary() { g_resourceLibrary.clear(); }

// -- The language library

bool LoadLanguageLibrary(std::string_view languageCode)
{
    utLanguageFiles& files = utLanguageFiles::Program();
    // Setup comes first because the library path and the language code below are read from the
    // same object after it. The message names that code, not the argument.
    files.Setup(languageCode);
    const std::filesystem::path& library = files.GetLibraryPath();
    // The base language's table is the one the texts load on their first lookup (and the one
    // tests replace): it is only looked for.
    if (!library.empty() && (files.GetLanguageCode() == kBaseLanguageCode || LoadStringTableFile(library)))
        return true;
    // A box of the system's own: no owner, no caption of the program's.
    ShowMessage(mcFormatText(kLanguageLibraryMissing, {files.GetLanguageCode()}), MB_OK | MB_ICONERROR, "Error");
    return false;
}

// -- The per-user data folder

bool EnsureDataLocation(const std::filesystem::path& folder, const std::function<bool()>& ctrlDown)
{
    // Read before anything is made: it decides between making the folder quietly and asking, and
    // the value may be rewritten further down.
    const bool madeBefore = ProfileGetString("Settings", kDataLocationValue, "") == folder.string();
    if (!madeBefore && !IsFolder(folder)) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
    }
    // The folder itself is asked, not the error code. A first folder that could not be made
    // therefore ends up at the same message and Ctrl rule as one that has vanished.
    if (!IsFolder(folder)) {
        ShowMessage(FormatMessageId(kTextDataFolderMissing, {folder.string()}), 128);
        // Ctrl is looked at only after the message box has closed. Without a function to ask, it
        // counts as not held.
        if (!ctrlDown || !ctrlDown())
            return false;
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!IsFolder(folder)) {
            ShowMessage(kDataLocationFailed, MB_OK | MB_ICONERROR);
            return false;
        }
    }
    // Recorded only once the folder is known to exist, so after a failed first start the next one
    // still counts as a first.
    if (!madeBefore)
        ProfileSetString("Settings", kDataLocationValue, folder.string());
    if (ProfileGetInt("Settings", "SkipUserFolderCreation", 0) == 0)
        EnsurePublicFolders();
    // A first start finds the post processors and the tools the program comes with; the tool
    // database's folder is there for the editor to save into.
    CopyShippedPostProcessors();
    (void)CopyShippedToolDatabase(GetToolDatabaseFolder() / "tools.tool_db");
    // The results of the copying above are not looked at: a user without the shipped files can
    // still start.
    return true;
}

// -- The splash window

SplashDecision DecideSplash(const SplashInputs& in)
{
    SplashDecision out;
    out.show = true;
    bool forced = false;
    // More than half of the fonts must be missing: 50 is not enough, 51 is.
    if (in.skipFontInit == 0 && in.missingFontPercent > 50) {
        out.fontsNeeded = true;
        out.bitmapId = kSplashBitmapBuildingFonts;
        forced = true;
    }
    // Missing fonts override the two settings but not the two tests below, so NoSplash.txt or
    // Shift with Ctrl still hides the window. fontsNeeded stays set even then, so the caller
    // learns of the fonts either way.
    if (!forced && (in.showSplashSetting == 0 || !in.programSetting))
        out.show = false;
    if (in.noSplashFile)
        out.show = false;
    if (in.shiftDown && in.ctrlDown)
        out.show = false;
    return out;
}

SplashInputs ReadSplashInputs(const std::filesystem::path& programFolder)
{
    SplashInputs in;
    in.skipFontInit = ProfileGetInt("Settings", "SkipFontInit", 0);
    in.showSplashSetting = ProfileGetInt("Settings", "ShowSplashScreen", 1);
    in.programSetting = GetWindowShowSplashScreen();
    // Measured only when the answer counts; otherwise it stays 0 and DecideSplash passes over the
    // font test.
    if (in.skipFontInit == 0)
        in.missingFontPercent = GetMissingPostScriptFontPercent();
    in.noSplashFile = IsFile(programFolder / "NoSplash.txt");
    in.shiftDown = IsKeyDown(kKeyShift);
    in.ctrlDown = IsKeyDown(kKeyControl);
    return in;
}
