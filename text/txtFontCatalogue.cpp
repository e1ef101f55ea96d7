// The catalogue of the installed engraving fonts.
#include "text/txtFontCatalogue.h"

#include <filesystem>

#include "foundation/files/utDirRead.h"
#include "foundation/files/utResource.h"
#include "text/txtKorvaneFont.h"

// Keeps a list of engraving font files found by a folder scan and turns a font name into a loaded
// font. A scan opens each file for its version information alone; glyph data is read when LoadFont
// resolves a name to a path and builds the font from it. The start-up scan fills one shared
// catalogue, so look-ups there depend on that scan having run.
txtFontCatalogue& txtFontCatalogue::Program()
{
    static txtFontCatalogue catalogue;
    return catalogue;
}

std::string txtFontCatalogue::ProgramFontFolder()
{
    for (const std::filesystem::path& folder : ProgramResourceFolders()) {
        std::error_code error;
        const std::filesystem::path fonts = folder / FolderName;
        if (std::filesystem::is_directory(fonts, error))
            return fonts.string();
    }
    return {};
}

bool txtFontCatalogue::ScanProgramFonts()
{
    const std::string folder = ProgramFontFolder();
    if (folder.empty()) {
        Program().Clear();
        return false;
    }
    return Program().Scan(folder, false);
}

bool txtFontCatalogue::Scan(const std::string& folder, bool keepExisting)
{
    if (folder.empty())
        return false;
    // An empty folder name was refused above, so such a call leaves the old entries in place even
    // without keepExisting.
    if (!keepExisting)
        Clear();
    utDirRead reader;
    reader.SetFolder(folder, false);
    reader.ReadFiles("*.kfont");
    // FindPath returns the first of several fonts with the same name, so this order decides which
    // file wins.
    reader.Sort(utDirRead::SortByPath, false);
    for (const utDirRead::Entry& entry : reader.GetFiles())
        if (std::unique_ptr<txtKorvaneFontInfo> info = ReadFontInfo(entry.path))
            m_entries.push_back(std::move(info));
    return true;
}

std::unique_ptr<txtKorvaneFontInfo> txtFontCatalogue::ReadFontInfo(const std::string& path)
{
    const txtKorvaneFont font(path, 1.0, false);
    if (font.HasFailed())
        return nullptr;
    auto info = std::make_unique<txtKorvaneFontInfo>();
    info->name = font.GetName();
    info->kind = font.GetKind();
    info->path = path;
    return info;
}

std::string txtFontCatalogue::FindPath(const std::string& name) const
{
    if (name.empty())
        return {};
    for (const auto& entry : m_entries)
        if (entry->name == name)
            return entry->path;
    return {};
}

std::unique_ptr<txtKorvaneFont> txtFontCatalogue::LoadFont(const std::string& name, double size) const
{
    // The negated comparison refuses a NaN size too.
    if (!(size > 0.0) || name.empty())
        return nullptr;
    const std::string path = FindPath(name);
    if (path.empty())
        return nullptr;
    // The scan did not read the glyph stream, so a listed font can still come back failed.
    return std::make_unique<txtKorvaneFont>(path, size, true);
}

std::vector<std::string> txtFontCatalogue::GetOfferedNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_entries)
        if (entry->kind != 0)
            names.push_back(entry->name);
    return names;
}
