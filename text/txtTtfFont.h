#pragma once
// A TrueType font of the system, found by face name through fontconfig and read through FreeType,
// unscaled and unhinted, so that every value comes in font units (as at em-square height) and the
// font's scale turns it into job units. Only faces with TrueType (glyf) outlines are used.
//
// A face that fontconfig cannot match by family name (without case), a file FreeType cannot open
// or one without TrueType outlines gives a font with the failed flag set; its creator deletes it
// and makes no text. Fonts are made on the user-interface thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "text/txtChar.h"
#include "text/txtFont.h"

// The font record the description carries: the thirteen integer fields in record order and the
// face name.
struct txtLogFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 400;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 1;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 4;
    uint8_t pitchAndFamily = 0;
    std::string faceName;

    // The record the forms make for a face: weight 700 or 400, the italic flag, the rest as above.
    static txtLogFont ForFace(const std::string& faceName, bool bold, bool italic);
};

class txtTtfFont : public txtFont {
public:
    // Looks the face up and runs the metric set-up; the size is 1.0 whatever the record says.
    explicit txtTtfFont(const txtLogFont& logFont);
    // The face of a font file (index 0), for readers of outside files; no lookup.
    txtTtfFont(const txtLogFont& logFont, const std::filesystem::path& file);
    // The face of font file bytes, which the font copies.
    txtTtfFont(const txtLogFont& logFont, const uint8_t* data, size_t size);
    ~txtTtfFont() override;

    std::unique_ptr<txtChar> CreateChar(int32_t code, txtChar* previous) override;
    bool SetSize(double size) override;
    std::u16string GetDescription() const override;

    const txtLogFont& GetLogFont() const { return m_logFont; }
    // The file fontconfig matched; empty when none.
    const std::filesystem::path& GetFile() const { return m_file; }
    // The native outline of the glyph the code maps to (glyph 0 when unmapped) and its advance in
    // font units; false when the face cannot load it.
    bool GetNativeOutline(int32_t code, std::vector<uint8_t>& buffer, int32_t& advance);

    // The file of the face with that family, weight and italic flag; empty when fontconfig has no
    // face of that family name.
    // The family names of the installed faces with TrueType outlines, sorted without case, each
    // once: what the font lists offer.
    static std::vector<std::string> ListFaceNames();
    static std::filesystem::path FindFaceFile(const std::string& family, int32_t weight, bool italic, int* index);

private:
    struct Face;
    void SetUpMetrics();
    void BuildKerning();
    // Loads the glyph the code maps to into the face's slot, with its advance in font units;
    // false when the face cannot load it as an outline.
    bool LoadGlyph(int32_t code, int32_t& advance);

    txtLogFont m_logFont;
    std::filesystem::path m_file;
    std::vector<uint8_t> m_fileBytes;
    std::unique_ptr<Face> m_face;
    // The description, made on first use at each size and shared by the characters made at it.
    const txtDescriptionText& Description() const;
    mutable txtDescriptionText m_description;
};
