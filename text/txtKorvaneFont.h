#pragma once
// The program's own engraving fonts: glyph sets stored as contour groups in font units, one font
// per ".kfont" file. The file is a compound file with two streams, each an archive:
//
//   "KorvaneFontInfo"/"Info": the font's version information (txtFont::SerializeVersionInfo),
//     then the engraving part's version (int32 1) and the font number (int32).
//   "KorvaneFontData"/"GLYPHS_0_255": version (int32 1), then 256 objects, slot 0 first, each a
//     txtKorvaneChar or none.
//
// A newer version throws "txtKorvaneFont::SerializeVersionInfo - wrong version" or
// "txtKorvaneFont::SerializeGlyphData - wrong version". The program reads fonts; the same
// routines write them, for the converter of the font set and for test fixtures.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "text/txtFont.h"

class kdContourGroup;

// One glyph: its code, advance in font units and outline in font units (origin at the glyph
// origin on the baseline, y up), or none for a glyph that draws nothing.
//
// Archive form (version 1): version, code, advance, outline as an object or none. Any other
// version throws "txtKorvaneChar::Serialize - wrong version".
class txtKorvaneChar : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtKorvaneChar)
public:
    static constexpr int32_t ArchiveVersion = 1;

    txtKorvaneChar();
    txtKorvaneChar(int32_t code, double advance, std::unique_ptr<kdContourGroup> outline);
    ~txtKorvaneChar() override;
    txtKorvaneChar(const txtKorvaneChar&) = delete;
    txtKorvaneChar& operator=(const txtKorvaneChar&) = delete;

    void Serialize(Archive& ar) override;

    // A character at the scale carrying the description and the glyph's own code; none for a
    // scale of 0 or an outline that cannot be copied.
    std::unique_ptr<txtChar> MakeChar(double scale, const std::u16string& description) const;

    int32_t GetCode() const { return m_code; }
    double GetAdvance() const { return m_advance; }
    const kdContourGroup* GetOutline() const { return m_outline.get(); }

private:
    int32_t m_code = 0;
    double m_advance = 0.0;
    std::unique_ptr<kdContourGroup> m_outline;
};

class txtKorvaneFont : public txtFont {
public:
    static constexpr int GlyphCount = 256;
    static constexpr int32_t InfoVersion = 1;
    static constexpr int32_t GlyphDataVersion = 1;
    static constexpr const char* InfoStorage = "KorvaneFontInfo";
    static constexpr const char* InfoStream = "Info";
    static constexpr const char* GlyphStorage = "KorvaneFontData";
    static constexpr const char* GlyphStream = "GLYPHS_0_255";

    // An empty font to be filled and written (not failed, no glyphs).
    txtKorvaneFont();
    // Reads the file: the version information always, the glyphs when asked. An empty path or a
    // file that does not read gives a font with the failed flag set. The size is not applied:
    // the file's size and scale stand until SetSize.
    txtKorvaneFont(const std::string& path, double size, bool readGlyphs);
    ~txtKorvaneFont() override;

    // False for an empty path, a file that is no compound file, a missing storage or stream, or
    // a record that does not read (a newer version, a broken archive).
    bool ReadFile(const std::string& path, bool readInfo, bool readGlyphs);
    // Writes both streams into a new file at the path (replacing one there only when the whole
    // file was written); false when any step fails.
    bool WriteFile(const std::string& path);

    // A code outside 0 to 255 or with an empty slot is made from slot 32, carrying code 32; none
    // when that slot is empty too. The kerning of the pair is the table's amount (at the table's
    // own scale) times the font's scale.
    std::unique_ptr<txtChar> CreateChar(int32_t code, txtChar* previous) override;
    // As txtFont's; the kerning table keeps its stored scale.
    bool SetSize(double size) override;
    // The common description followed by "1," and the font number.
    std::u16string GetDescription() const override;

    void SerializeVersionInfo(Archive& ar);
    void SerializeGlyphData(Archive& ar);

    const std::string& GetFilePath() const { return m_filePath; }
    int32_t GetFontNumber() const { return m_fontNumber; }
    // None for an empty slot or a code outside 0 to 255.
    const txtKorvaneChar* GetGlyph(int code) const;

    // -- Building a font to write.
    // Name, kind, font number and metrics in font units: the size is 1, the scale 1 / design height.
    void SetInfo(const std::string& name, int32_t kind, int32_t fontNumber, double designHeight, double ascent,
                 double descent);
    void SetKerning(std::unique_ptr<txtKerningPairs> kerning);
    // Into the slot of the code (0 to 255); a glyph for another code is refused.
    bool SetGlyph(int code, std::unique_ptr<txtKorvaneChar> glyph);

private:
    std::string m_filePath;
    mutable std::u16string m_description;
    int32_t m_fontNumber = 0;
    std::array<std::unique_ptr<txtKorvaneChar>, GlyphCount> m_glyphs;
};
