#pragma once
// The fonts of the text engine. A font makes txtChar characters one code at a time, at its size,
// and sets the kerning of the character made before; every character carries the font's
// description text, from which its size and metrics are read back without the font. A font lives
// only while text is made: its creator deletes it afterwards, and deletes a font that failed.
//
// Lengths are job units at the font's size; outlines come in the font's own axes (origin at the
// glyph origin on the baseline, x right, y up). Texts of numbers are in the C locale.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Archive.h"

class txtChar;

// Kerning pairs in the order the font gives them, amounts in font units, multiplied by the
// table's scale when looked up.
//
// Archive form (version 1): version, count, scale, count x {first u16, second u16, amount i32}.
// Another version throws "txtKerningPairs::Serialize - wrong version"; a count whose pairs the
// data cannot hold sets the count to 0 and throws "txtKerningPairs::Serialize - out of memory".
class txtKerningPairs : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtKerningPairs)
public:
    struct Pair {
        uint16_t first = 0;
        uint16_t second = 0;
        int32_t amount = 0;
    };
    static constexpr int32_t ArchiveVersion = 1;

    txtKerningPairs() = default;
    txtKerningPairs(std::vector<Pair> pairs, double scale);

    void Serialize(Archive& ar) override;

    // The first pair of the two codes, times the scale; 0 when there is none.
    double GetKerning(uint16_t first, uint16_t second) const;
    int32_t GetCount() const { return m_count; }
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    const std::vector<Pair>& GetPairs() const { return m_pairs; }

private:
    void BuildIndex() const;

    std::vector<Pair> m_pairs;
    int32_t m_count = 0;
    double m_scale = 1.0;
    // An open-addressed table of (first << 16 | second) -> 1 + index of the first such pair (0
    // for an empty slot), at most half full; built on first look-up. A text looks one pair up
    // per character.
    struct Slot {
        uint32_t key = 0;
        uint32_t pair = 0;
    };
    size_t SlotOf(uint32_t key) const;
    mutable std::vector<Slot> m_index;
    mutable bool m_indexed = false;
};

class txtFont {
public:
    enum Kind : int32_t { TrueType = 0, Engraving = 1 };
    static constexpr int32_t DescriptionVersion = 3;

    explicit txtFont(int32_t kind);
    virtual ~txtFont();
    txtFont(const txtFont&) = delete;
    txtFont& operator=(const txtFont&) = delete;

    // A new character the caller owns, or none when the font cannot give the code. When previous
    // is given, was made with an equal description and the font has kerning, previous's spacing
    // becomes the kerning of the pair.
    virtual std::unique_ptr<txtChar> CreateChar(int32_t code, txtChar* previous) = 0;
    virtual bool IsVertical() const { return m_vertical != 0; }
    // False, nothing changed, for a negative size or a design height not above 0; else size and
    // scale = size / design height (0 is accepted). Kerning follows the new scale.
    virtual bool SetSize(double size);
    // The description every character made now carries: "3,kind,name,size,scale,ascent,descent,
    // design height,factor,style,weight,vertical," and the kind's own fields.
    virtual std::u16string GetDescription() const = 0;

    double GetSize() const { return m_size; }
    bool HasFailed() const { return m_failed != 0; }
    int32_t GetKind() const { return m_kind; }
    const std::string& GetName() const { return m_name; }
    double GetScale() const { return m_scale; }
    double GetAscent() const { return m_ascent; }
    double GetDescent() const { return m_descent; }
    double GetDesignHeight() const { return m_designHeight; }
    const txtKerningPairs* GetKerningPairs() const { return m_kerning.get(); }

    // Reads a description: false when its version is above 3. Fields cut short read as 0.
    // Only the size, the ascent and the descent are handed back (each when given).
    static bool ParseDescription(const std::u16string& description, double* size, double* ascent, double* descent);
    // Reads or writes the version information (version 3 written; a newer one throws
    // "txtFont::SerializeVersionInfo - wrong version"), kerning table included.
    void SerializeVersionInfo(Archive& ar);

protected:
    // The common part of the description, up to and including the vertical flag and its comma.
    std::string CommonDescription() const;

    uint8_t m_failed = 0;
    int32_t m_kind;
    std::string m_name;
    double m_size = 1.0;
    double m_scale = 1.0;
    double m_ascent = 1.0;
    double m_descent = 0.0;
    double m_designHeight = 1.0;
    double m_factor = 1.0;
    int32_t m_styleFlag = 0;
    int32_t m_weight = 400;
    uint8_t m_vertical = 0;
    std::unique_ptr<txtKerningPairs> m_kerning;
};
