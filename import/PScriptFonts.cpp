/*
 * Keeps a folder of Type 1 fonts filled for the PostScript converter, driven by one fixed table.
 * Checking, measuring and copying all walk that table, and a font counts as present when a file of
 * its presence name exists. Preparing copies a face for each absent font and then, if a copy
 * succeeded, tells the converter about the folder. The source folder of the faces can be swapped
 * through one shared override.
 */
#include "import/PScriptFonts.h"

#include <array>
#include <utility>

#include "foundation/files/utDataFolders.h"
#include "import/PStillConverter.h"

namespace fs = std::filesystem;

namespace {

// postScriptName is the key a caller asks by, presenceName is the file looked for, and outputName
// is the file written from type1Face.
struct FontRow {
    const char* postScriptName;
    const char* family;
    const char* trueTypeFile;
    const char* outputName;
    const char* presenceName;
    const char* type1Face; // the URW face of the same metrics
};

// The array size is also the divisor of the missing percentage. Keep it equal to the number of
// rows: a row left out would be filled with null pointers, which the path and string code cannot
// take.
constexpr std::array<FontRow, 13> kFonts = {{
    {"Courier", "Courier", "cour.ttf", "courier", "courier", "NimbusMonoPS-Regular.t1"},
    {"Courier-Bold", "Courier", "courbd.ttf", "courier-bold", "courier-bold", "NimbusMonoPS-Bold.t1"},
    {"Courier-Italic", "Courier", "couri.ttf", "courier-italic", "courier-italic", "NimbusMonoPS-Italic.t1"},
    {"Courier-BoldItalic", "Courier", "courbi.ttf", "courier-bolditalic", "courier-bolditalic",
     "NimbusMonoPS-BoldItalic.t1"},
    {"Helvetica", "Helvetica", "arial.ttf", "helvetica", "helvetica", "NimbusSans-Regular.t1"},
    {"Helvetica-Oblique", "Helvetica", "ariali.ttf", "helvetica-oblique", "helvetica-oblique", "NimbusSans-Italic.t1"},
    {"Helvetica-Bold", "Helvetica", "arialbd.ttf", "helvetica-bold", "helvetica-bold", "NimbusSans-Bold.t1"},
    {"Helvetica-BoldOblique", "Helvetica", "arialbi.ttf", "helvetica-boldoblique", "helvetica-boldoblique",
     "NimbusSans-BoldItalic.t1"},
    {"Times-Roman", "Times", "times.ttf", "times", "times-roman", "NimbusRoman-Regular.t1"},
    {"Times-Bold", "Times", "timesbd.ttf", "times-bold", "times-bold", "NimbusRoman-Bold.t1"},
    {"Times-Italic", "Times", "timesi.ttf", "times-italic", "times-italic", "NimbusRoman-Italic.t1"},
    {"Times-BoldItalic", "Times", "timesbi.ttf", "times-bolditalic", "times-bolditalic", "NimbusRoman-BoldItalic.t1"},
    {"Symbol", "Symbol", "symbol.ttf", "symbol", "symbol", "StandardSymbolsPS.t1"},
}};

// A function static is built on first use, so it is ready even for a call during static
// initialisation. The reference lets SetType1FaceFolder replace the value.
fs::path& FaceFolderOverride()
{
    static fs::path folder;
    return folder;
}

fs::path FaceFolder()
{
    return FaceFolderOverride().empty() ? fs::path("/usr/share/fonts/type1/urw-base35") : FaceFolderOverride();
}

// The folder that holds "PSFonts"; empty when the data folder cannot be had.
fs::path FontsParent() { return GetAppDataFolder(); }

bool Present(const fs::path& parent, const FontRow& font)
{
    // With the error_code form a folder that cannot be read gives false instead of an exception,
    // so the font counts as missing.
    std::error_code error;
    return fs::exists(parent / "PSFonts" / font.presenceName, error);
}

} // namespace

double MissingPostScriptFontPercent()
{
    const fs::path parent = FontsParent();
    if (parent.empty())
        return 0.0;
    int missing = 0;
    for (const FontRow& font : kFonts)
        missing += Present(parent, font) ? 0 : 1;
    // The 100.0 keeps the division in floating point: one missing font of 13 gives about 7.69.
    return 100.0 * missing / double(kFonts.size());
}

bool ConvertTrueTypeFont(const std::string& postScriptName, const std::string&, const std::string&,
                         const std::string& outputName, const fs::path& folder)
{
    for (const FontRow& font : kFonts) {
        if (postScriptName != font.postScriptName)
            continue;
        // Both calls below share this code, and copy_file sets it anew, so the answer rests on the
        // copy. If the folder could not be made, the copy fails as well.
        std::error_code error;
        const fs::path target = folder / "PSFonts";
        fs::create_directories(target, error);
        // An existing file of the output name is replaced; without the option it would be an
        // error.
        fs::copy_file(FaceFolder() / font.type1Face, target / outputName, fs::copy_options::overwrite_existing, error);
        return !error;
    }
    return false;
}

bool PreparePostScriptFonts()
{
    const fs::path parent = FontsParent();
    if (parent.empty())
        return false;
    bool converted = false;
    for (const FontRow& font : kFonts) {
        // A face that cannot be copied does not stop the loop, and one successful copy is enough
        // to set the flag.
        if (!Present(parent, font))
            converted |=
                ConvertTrueTypeFont(font.postScriptName, font.family, font.trueTypeFile, font.outputName, parent);
    }
    if (!converted)
        return true;
    // Registration follows the copying, so the converter finds the new files in the folder.
    const std::string folder = (parent / "PSFonts").string();
    _call_pstill_instfonts(folder.c_str());
    std::string command = "<";
    command += parent.string();
    command += "/pstilldll.dll><-v><-I>";
    // The call needs room for messages, but they are not looked at; its return value alone decides
    // the result.
    char buffer[32768] = {};
    return _call_pstill_conv(command.c_str(), int(command.size()), buffer, int(sizeof buffer)) == 0;
}

// Hands back the previous override, so a caller can restore it by passing it in again.
fs::path SetType1FaceFolder(const fs::path& folder) { return std::exchange(FaceFolderOverride(), folder); }
