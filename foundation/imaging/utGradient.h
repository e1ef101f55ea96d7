#pragma once
// utGradient: a colour ramp from position 0 to 1 between a start and an end colour, with any
// number of intermediate stops (utGradientPeg) kept sorted by position, blended by one of ten
// interpolation kinds and sampled into colour tables. Colours are 0x00BBGGRR. Its stored form is
// a plain run of little-endian fields (the ".cip" gradient file is exactly that stream); a short
// stream makes the archive throw, leaving the fields read so far in place.

#include <cstdint>
#include <vector>

#include "platform/Archive.h"

// One stop of a gradient. Every new peg, and every peg read from an archive, takes a fresh id from
// one process-wide counter; copies carry the id of the peg they copy, so a peg keeps its id while
// the pegs are sorted.
class utGradientPeg : public SerialObject {
    CALVORA_DECLARE_SERIAL(utGradientPeg)
public:
    utGradientPeg(); // colour 0 at position 0
    utGradientPeg(uint32_t colour, float position);

    void Serialize(Archive& ar) override; // colour (int32), position (float32)

    uint32_t m_colour = 0;
    float m_position = 0.0f;
    int m_id = 0;
};

class utGradient : public SerialObject {
    CALVORA_DECLARE_SERIAL(utGradient)
public:
    // Interpolation kinds between two stops A (lower) and B (upper).
    enum Kind {
        kLinear = 0,         // per channel in red, green and blue
        kLower = 1,          // A
        kMean = 2,           // (A + B) >> 1 per channel
        kUpper = 3,          // B
        kEased = 4,          // cosine easing
        kHueIncreasing = 5,  // hue, saturation and lightness, hue rising
        kHueDecreasing = 6,  // hue falling
        kHueShorter = 7,     // hue along the shorter way round
        kHueLonger = 8,      // hue along the longer way round
        kLinearReversed = 9, // linear with B at A's position and A at B's
    };

    // Black to white, no pegs, eased, continuous, first-entry flag off. Kinds other than 0 to 9
    // blend as kLinear.
    utGradient() = default;

    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }
    void SetStartColour(uint32_t colour) { m_startPeg.m_colour = colour; }
    uint32_t GetStartColour() const { return m_startPeg.m_colour; }
    void SetEndColour(uint32_t colour) { m_endPeg.m_colour = colour; }
    uint32_t GetEndColour() const { return m_endPeg.m_colour; }
    // With the flag set, entry 0 of every colour table is the first-entry colour.
    void SetFirstEntryColour(uint32_t colour) { m_firstEntryPeg.m_colour = colour; }
    uint32_t GetFirstEntryColour() const { return m_firstEntryPeg.m_colour; }
    void SetFirstEntryFlag(bool set) { m_firstEntryFlag = set ? 1 : 0; }
    bool GetFirstEntryFlag() const { return m_firstEntryFlag != 0; }
    // -1 (or 0) for a continuous ramp, otherwise the number of bands.
    void SetLevels(int levels) { m_levels = levels; }
    int GetLevels() const { return m_levels; }

    // Adds a stop (position clamped to [0, 1], not-a-number taken as 0), sorts the stops and
    // returns the new stop's index.
    int AddPeg(uint32_t colour, float position);
    // Sorts the stops first to last (inclusive indices, clamped to the array) by position; stops at
    // equal positions keep their order.
    void SortPegs(int first, int last);
    // -3 when x lies below the first stop; else the first i with stop i <= x <= stop i + 1; -1
    // when there is none (x beyond the last stop, a single stop, or no stops at all).
    int FindSegment(double x) const;
    size_t GetPegCount() const { return m_pegs.size(); }
    const utGradientPeg& GetPeg(size_t index) const { return m_pegs[index]; } // index < GetPegCount()

    // Writes count colours of 3 bytes each, blue, green, red, into out (3 x count bytes).
    void FillColourTable(uint8_t* out, int count) const;
    // The colour at position x of the table, as FillColourTable computes each entry.
    uint32_t GetColourAt(double x) const;

    void Serialize(Archive& ar) override;

private:
    std::vector<utGradientPeg> m_pegs;
    utGradientPeg m_startPeg{0x000000, 0.0f};
    utGradientPeg m_endPeg{0xFFFFFF, 1.0f};
    utGradientPeg m_firstEntryPeg{0x000000, 0.0f};
    int m_firstEntryFlag = 0;
    int m_levels = -1;
    int m_kind = kEased;
};

// The hexcone conversions, all values 0 to 1. RgbToHsl sets lightness always and leaves hue and
// saturation untouched for black, hue for greys; HslToRgb gives black for lightness 0 and leaves
// the outputs untouched for a hue outside [0, 1).
void RgbToHsl(double red, double green, double blue, double& hue, double& saturation, double& lightness);
void HslToRgb(double hue, double saturation, double lightness, double& red, double& green, double& blue);
