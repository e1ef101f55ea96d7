#pragma once
// One character of a text block: its code, the description of the font it was made with, its
// outline already at size and centred on x = 0 (baseline on y = 0), its advance and the extra
// spacing after it (kerning and letter spacing). A character owns its outline.
//
// Archive form (version 3; 1 to 3 read): version, code, font description, advance, outline as
// an object or none, centre offset, spacing, x, y and spacing scales, glyph width (2+; version 1
// takes 2 x the centre offset), a reserved double written as 1.0 (3+). Another version throws
// "txtChar::Serialize - wrong version". The outline's z is 0 after reading.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ge/geBox.h"
#include "platform/Archive.h"

class geMatrix3;
class kdContourGroup;

// A font description as characters hold it: one text that every character a font makes at one
// size shares, so making a character copies none.
using txtDescriptionText = std::shared_ptr<const std::u16string>;

class txtChar : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtChar)
public:
    static constexpr int32_t ArchiveVersion = 3;
    static constexpr int32_t Space = 32;
    static constexpr int32_t IdeographicSpace = 0x3000;

    txtChar();
    // Takes the outline (none allowed) and centres it (CentreOutline); spacing 0, scales 1.
    txtChar(int32_t code, std::u16string fontDescription, std::unique_ptr<kdContourGroup> outline, double advance);
    // Takes an outline already centred, with the measures of its centring, and shares the
    // description (none reads as empty).
    txtChar(int32_t code, txtDescriptionText fontDescription, std::unique_ptr<kdContourGroup> outline, double advance,
            double centreOffset, double glyphWidth);
    ~txtChar() override;
    txtChar(const txtChar&) = delete;
    txtChar& operator=(const txtChar&) = delete;

    void Serialize(Archive& ar) override;
    // A copy of every stored field, the outline cloned and the description shared, without an
    // archive (the copy the live re-apply of a wrap restores a text from); none when the outline
    // cannot be cloned. With a character of the same code as outlineFrom, the copy takes that
    // character's outline (with the polygon it keeps) in place of a clone: for a caller that knows
    // it is still this one's, unchanged.
    std::unique_ptr<txtChar> Duplicate(txtChar* outlineFrom = nullptr) const;

    // Measures the outline's box polygonised at 0.001: glyph width := its width (0 for an unset
    // box), centre offset := its middle in x, and moves the outline by minus that offset. An
    // outline without contours keeps both at 0.
    void CentreOutline();

    int32_t GetCode() const { return m_code; }
    bool IsSpace() const { return m_code == Space; }
    const std::u16string& GetFontDescription() const;
    double GetCentreOffset() const { return m_centreOffset; }
    double GetGlyphWidth() const { return m_glyphWidth; }
    double GetAdvance() const { return m_advance; }
    double GetSpacing() const { return m_spacing; }
    void SetSpacing(double spacing) { m_spacing = spacing; }
    double GetXScale() const { return m_xScale; }
    double GetYScale() const { return m_yScale; }
    double GetSpacingScale() const { return m_spacingScale; }
    // The outline, or none; the character keeps it.
    kdContourGroup* GetOutline() const { return m_outline.get(); }
    bool HasContours() const;

    // advance + spacing: the character's share of the line.
    double GetPitch() const { return m_advance + m_spacing; }
    // y scale x the size of the font description; 1 when it does not parse.
    double GetHeight() const;
    // The outline's box (unset without contours), unplaced.
    geBox2 GetOutlineBox() const;
    // Top of the outline's box when above 0, else 0.
    double GetInkTop() const;
    // min(0, box bottom) and max(0, box top).
    void GetInkRange(double& bottom, double& top) const;
    // A space scales its box, advance and x scale by space and its y scale by y; any other
    // character its width by x, its offset and advance by x and pitch, and all three scales.
    // Spacing is multiplied by spacing; the outline is scaled about the origin by (x, y).
    void Scale(double x, double y, double spacing, double space, double pitch);

private:
    int32_t m_code = 0;
    txtDescriptionText m_fontDescription;
    double m_centreOffset = 0.0;
    double m_glyphWidth = 0.0;
    double m_advance = 0.0;
    std::unique_ptr<kdContourGroup> m_outline;
    double m_spacing = 0.0;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    double m_spacingScale = 1.0;
};
