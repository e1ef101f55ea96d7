#pragma once
// The catalogue of installed engraving fonts: one entry (name, kind, file) per ".kfont" file of
// the program's "Fonts" folder that reads, in the order the scan found them. The program keeps one
// catalogue (Program), filled once at start-up; tests make their own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class txtKorvaneFont;

struct txtKorvaneFontInfo {
    std::string name;
    int32_t kind = 0;
    std::string path;
};

class txtFontCatalogue {
public:
    static constexpr const char* FolderName = "Fonts";

    // The program's catalogue.
    static txtFontCatalogue& Program();
    // The "Fonts" folder of the first of the program's resource folders that has one; empty when
    // none has.
    static std::string ProgramFontFolder();
    // Scans the program's font folder into the program's catalogue, replacing what it held; false
    // when there is no such folder.
    static bool ScanProgramFonts();

    // The "*.kfont" files of the folder itself, sorted by name without case; a file that does not
    // read is left out silently. Unless keepExisting, the catalogue is emptied first. False for
    // an empty folder name.
    bool Scan(const std::string& folder, bool keepExisting);
    // The entry of a font file: its name and kind read from the file; none when it does not read.
    static std::unique_ptr<txtKorvaneFontInfo> ReadFontInfo(const std::string& path);
    // The file of the first entry named exactly so (letter case counts); empty for none.
    std::string FindPath(const std::string& name) const;
    // A font the caller owns and must check for failure, glyphs read; none for a size not above
    // 0, an empty name or one not in the catalogue. The size is not applied (see txtKorvaneFont).
    std::unique_ptr<txtKorvaneFont> LoadFont(const std::string& name, double size) const;
    void Clear() { m_entries.clear(); }

    const std::vector<std::unique_ptr<txtKorvaneFontInfo>>& GetEntries() const { return m_entries; }
    // What the font lists offer: the names of the entries whose kind is not 0, in catalogue order.
    std::vector<std::string> GetOfferedNames() const;

private:
    std::vector<std::unique_ptr<txtKorvaneFontInfo>> m_entries;
};
