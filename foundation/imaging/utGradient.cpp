/*
 * Turns a position on a colour ramp into a colour by finding the two stops around it and blending
 * them. FillColourTable samples evenly spaced positions, snaps them to bands when levels are set
 * and asks GetColourAt, which picks the stretch and hands its two ends to Interpolate; the hue
 * kinds go on through RgbToHsl and HslToRgb. The start and end colours act as stops at 0 and 1
 * kept outside the sorted list. AddPeg keeps that list in order, but Serialize takes stops as they
 * come, so the lookup has to cope with an unsorted list.
 */
#include "foundation/imaging/utGradient.h"

#include <algorithm>
#include <atomic>
#include <cmath>

CALVORA_IMPLEMENT_SERIAL(utGradientPeg, SerialObject, 0)
CALVORA_IMPLEMENT_SERIAL(utGradient, SerialObject, 0)

namespace {

std::atomic<int> g_nextPegId{0};

// The counter is raised and read in one atomic step, so two threads cannot draw the same id; the
// first one handed out is 1.
int NextPegId() { return ++g_nextPegId; }

int Red(uint32_t colour) { return static_cast<int>(colour & 0xFF); }
int Green(uint32_t colour) { return static_cast<int>((colour >> 8) & 0xFF); }
int Blue(uint32_t colour) { return static_cast<int>((colour >> 16) & 0xFF); }

// A channel value truncated into 0..255; not-a-number (stops read from a damaged file) gives 0.
uint32_t Channel(double value)
{
    if (!(value > 0.0))
        return 0;
    // A blend can overshoot when x lies outside its two stops; a value above 255 would spill into
    // the next channel once MakeColour shifts it. In range the fraction is dropped, so 254.9 gives
    // 254.
    if (value >= 255.0)
        return 255;
    return static_cast<uint32_t>(value);
}

uint32_t MakeColour(uint32_t red, uint32_t green, uint32_t blue) { return red | (green << 8) | (blue << 16); }

// Hue wrapped into [0, 1); rounding may leave exactly 1, which is 0 again.
double WrapHue(double hue)
{
    // Taking off the floor also lifts negative hues: -0.25 - (-1) = 0.75.
    hue -= std::floor(hue);
    return hue >= 1.0 ? 0.0 : hue;
}

// Weights each channel by the distance to the opposite stop: 0 and 255 halfway give 127.5, cut to
// 127. The early returns avoid dividing by a zero span and give the stops' own colours exactly,
// without rounding.
uint32_t Linear(uint32_t a, double pA, uint32_t b, double pB, double x)
{
    if (pB == pA || x == pA)
        return a;
    if (x == pB)
        return b;
    const double span = pB - pA;
    auto mix = [&](int ca, int cb) { return Channel((ca * (pB - x) + cb * (x - pA)) / span); };
    return MakeColour(mix(Red(a), Red(b)), mix(Green(a), Green(b)), mix(Blue(a), Blue(b)));
}

uint32_t Eased(uint32_t a, double pA, uint32_t b, double pB, double x)
{
    if (pB == pA)
        return a;
    // The weight e runs from 0 at pA to 1 at pB, slowly near both ends: a quarter of the way along
    // it is about 0.146, so 0 to 255 gives 37 where Linear gives 63.
    const double e = (1.0 - std::cos(3.1415927 * (x - pA) / (pB - pA))) / 2.0;
    auto mix = [&](int ca, int cb) { return Channel(e * cb + (1.0 - e) * ca); };
    return MakeColour(mix(Red(a), Red(b)), mix(Green(a), Green(b)), mix(Blue(a), Blue(b)));
}

uint32_t Mean(uint32_t a, uint32_t b)
{
    return MakeColour((Red(a) + Red(b)) >> 1, (Green(a) + Green(b)) >> 1, (Blue(a) + Blue(b)) >> 1);
}

uint32_t InHsl(int kind, uint32_t a, double pA, uint32_t b, double pB, double x)
{
    // The zeros matter: RgbToHsl leaves hue and saturation alone for black and hue alone for
    // greys, so such a stop takes part with hue 0.
    double hA = 0, sA = 0, lA = 0, hB = 0, sB = 0, lB = 0;
    RgbToHsl(Red(a) / 255.0, Green(a) / 255.0, Blue(a) / 255.0, hA, sA, lA);
    RgbToHsl(Red(b) / 255.0, Green(b) / 255.0, Blue(b) / 255.0, hB, sB, lB);
    const double t = pB == pA ? 0.0 : (x - pA) / (pB - pA);

    // The two ways round the hue circle from A's hue to B's.
    const double up = WrapHue(hB - hA);
    // Equal hues make both ways 0, so even the longer way keeps the hue instead of running a full
    // turn. From 0.9 to 0.1, up is 0.2 and down is 0.8.
    const double down = up == 0.0 ? 0.0 : 1.0 - up;
    bool increasing = true;
    switch (kind) {
    case utGradient::kHueIncreasing: increasing = true; break;
    case utGradient::kHueDecreasing: increasing = false; break;
    // At exactly half the circle both ways are equal, and the shorter and the longer kind both let
    // the hue rise.
    case utGradient::kHueShorter: increasing = up <= down; break;
    default: increasing = up >= down; break; // kHueLonger
    }
    // The sum may leave the circle, and HslToRgb only accepts hues in [0, 1), so it is wrapped
    // again.
    const double hue = WrapHue(increasing ? hA + t * up : hA - t * down);
    double red = 0, green = 0, blue = 0;
    HslToRgb(hue, sA + t * (sB - sA), lA + t * (lB - lA), red, green, blue);
    return MakeColour(Channel(red * 255.0), Channel(green * 255.0), Channel(blue * 255.0));
}

uint32_t Interpolate(int kind, uint32_t a, double pA, uint32_t b, double pB, double x)
{
    switch (kind) {
    case utGradient::kLower: return a;
    case utGradient::kMean: return Mean(a, b);
    case utGradient::kUpper: return b;
    case utGradient::kEased: return Eased(a, pA, b, pB, x);
    case utGradient::kHueIncreasing:
    case utGradient::kHueDecreasing:
    case utGradient::kHueShorter:
    case utGradient::kHueLonger: return InHsl(kind, a, pA, b, pB, x);
    // Linear returns its first colour for a stretch of no length, which would be B here; the test
    // keeps A, as in the plain linear kind.
    case utGradient::kLinearReversed: return pB == pA ? a : Linear(b, pA, a, pB, x);
    default: return Linear(a, pA, b, pB, x);
    }
}

// Sorting key: a position that is not a number sorts first, so the order stays strict.
float SortKey(const utGradientPeg& peg) { return std::isnan(peg.m_position) ? -INFINITY : peg.m_position; }

} // namespace

// ---- utGradientPeg ----

utGradientPeg::utGradientPeg() : m_id(NextPegId()) {}

utGradientPeg::utGradientPeg(uint32_t colour, float position)
    : m_colour(colour), m_position(position), m_id(NextPegId())
{
}

void utGradientPeg::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_colour) << m_position;
    } else {
        // The colour's 32 bits pass through a signed integer unchanged. The id is not stored; a
        // peg being read keeps the one its constructor drew.
        int32_t colour = 0;
        ar >> colour;
        m_colour = static_cast<uint32_t>(colour);
        ar >> m_position;
    }
}

// ---- utGradient ----

int utGradient::AddPeg(uint32_t colour, float position)
{
    // This has to come before the clamp, whose comparisons are all false for not-a-number and
    // would let it through.
    if (std::isnan(position))
        position = 0.0f;
    position = std::clamp(position, 0.0f, 1.0f);
    m_pegs.emplace_back(colour, position);
    const int id = m_pegs.back().m_id;
    SortPegs(0, static_cast<int>(m_pegs.size()) - 1);
    // Sorting may have moved the new stop, so it is found again by its id: adding 0.5 between
    // stops at 0.2 and 0.8 gives index 1.
    for (size_t i = 0; i < m_pegs.size(); ++i)
        if (m_pegs[i].m_id == id)
            return static_cast<int>(i);
    return -1;
}

void utGradient::SortPegs(int first, int last)
{
    // With no stops last becomes -1, and the test below returns before any iterator is formed.
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(m_pegs.size()) - 1);
    if (first >= last)
        return;
    // Stable, so that a stop added at a position already taken goes after the stops there.
    std::stable_sort(m_pegs.begin() + first, m_pegs.begin() + last + 1,
                     [](const utGradientPeg& a, const utGradientPeg& b) { return SortKey(a) < SortKey(b); });
}

int utGradient::FindSegment(double x) const
{
    if (m_pegs.empty())
        return -1;
    if (x < m_pegs.front().m_position)
        return -3;
    // Both ends count, so a position shared by stops belongs to the earlier stretch: with stops at
    // 0.2, 0.5, 0.5 and 0.8, x = 0.5 gives 0 and x = 0.6 gives 2. Two stops at one position thus
    // make a sharp edge.
    for (size_t i = 0; i + 1 < m_pegs.size(); ++i)
        if (m_pegs[i].m_position <= x && x <= m_pegs[i + 1].m_position)
            return static_cast<int>(i);
    return -1;
}

uint32_t utGradient::GetColourAt(double x) const
{
    const uint32_t startColour = m_startPeg.m_colour;
    const uint32_t endColour = m_endPeg.m_colour;
    if (m_pegs.empty())
        return Interpolate(m_kind, startColour, 0.0, endColour, 1.0, x);
    const utGradientPeg& firstPeg = m_pegs.front();
    const utGradientPeg& lastPeg = m_pegs.back();
    // Handles the first stop's own position as well, so a single stop never needs FindSegment: x
    // is either up to it or beyond it.
    if (x <= firstPeg.m_position)
        return Interpolate(m_kind, startColour, 0.0, firstPeg.m_colour, firstPeg.m_position, x);
    const int i = x > lastPeg.m_position ? -1 : FindSegment(x);
    // Unsorted stops read from a file may leave no segment: the last stretch serves then.
    if (i < 0)
        return Interpolate(m_kind, lastPeg.m_colour, lastPeg.m_position, endColour, 1.0, x);
    const utGradientPeg& lower = m_pegs[static_cast<size_t>(i)];
    const utGradientPeg& upper = m_pegs[static_cast<size_t>(i) + 1];
    return Interpolate(m_kind, lower.m_colour, lower.m_position, upper.m_colour, upper.m_position, x);
}

void utGradient::FillColourTable(uint8_t* out, int count) const
{
    for (int j = 0; j < count; ++j) {
        // x stays below 1, the last of 256 entries being 255/256. With 4 levels, entry 100 has x =
        // 0.390625, band 1, and becomes 0.25 + 0.125 = 0.375, as do all entries from 64 to 127.
        double x = static_cast<double>(j) / count;
        // The middle of its band; 0 bands (a damaged file) would divide by zero.
        if (m_levels != -1 && m_levels != 0)
            x = std::floor(x * m_levels) / m_levels + 0.5 / m_levels;
        const uint32_t colour = GetColourAt(x);
        out[3 * j] = static_cast<uint8_t>(Blue(colour));
        out[3 * j + 1] = static_cast<uint8_t>(Green(colour));
        out[3 * j + 2] = static_cast<uint8_t>(Red(colour));
    }
    // Done after the loop so that it overrides the sampled colour; the count test keeps it from
    // writing into a table of no entries.
    if (m_firstEntryFlag && count > 0) {
        const uint32_t colour = m_firstEntryPeg.m_colour;
        out[0] = static_cast<uint8_t>(Blue(colour));
        out[1] = static_cast<uint8_t>(Green(colour));
        out[2] = static_cast<uint8_t>(Red(colour));
    }
}

void utGradient::Serialize(Archive& ar)
{
    // The order of the fields is the file format, so the reading half below must match it one for
    // one. The start and end positions are not stored, as GetColourAt uses 0 and 1 for them.
    if (ar.IsStoring()) {
        ar << static_cast<int32_t>(m_firstEntryPeg.m_colour) << static_cast<int32_t>(m_startPeg.m_colour)
           << static_cast<int32_t>(m_endPeg.m_colour) << static_cast<int32_t>(m_firstEntryFlag)
           << static_cast<int32_t>(m_levels) << static_cast<int32_t>(m_kind) << static_cast<int32_t>(m_pegs.size());
        for (utGradientPeg& peg : m_pegs)
            peg.Serialize(ar);
        return;
    }
    // Each field takes effect as it is read, so a short file leaves what came before it.
    auto readColour = [&ar](utGradientPeg& peg) {
        int32_t colour = 0;
        ar >> colour;
        peg.m_colour = static_cast<uint32_t>(colour);
    };
    readColour(m_firstEntryPeg);
    readColour(m_startPeg);
    readColour(m_endPeg);
    int32_t value = 0;
    ar >> value;
    m_firstEntryFlag = value;
    ar >> value;
    m_levels = value;
    ar >> value;
    m_kind = value;
    int32_t count = 0;
    ar >> count;
    // Thrown before the list is cleared, so the old stops survive a negative count.
    if (count < 0)
        throw SerializeError("utGradient::Serialize - bad peg count");
    // Pegs are appended as they are read: a count larger than the stream ends at its end, not
    // in one huge allocation.
    m_pegs.clear();
    // Positions are neither clamped nor sorted here; the stops keep the order of the stream until
    // AddPeg or SortPegs orders them.
    for (int32_t i = 0; i < count; ++i) {
        utGradientPeg peg;
        peg.Serialize(ar);
        m_pegs.push_back(peg);
    }
}

// ---- colour spaces ----

void RgbToHsl(double red, double green, double blue, double& hue, double& saturation, double& lightness)
{
    const double high = std::max({red, green, blue});
    const double low = std::min({red, green, blue});
    lightness = (high + low) / 2.0;
    if (lightness <= 0.0)
        return;
    const double range = high - low;
    if (range <= 0.0) {
        saturation = 0.0; // greys, white included (its formula would divide 0 by 0)
        return;
    }
    saturation = lightness <= 0.5 ? range / (high + low) : range / (2.0 - high - low);
    // The strongest channel picks a third of the circle and the other two the offset in it. For
    // (1, 0.5, 0) h is 0.5, hue 1/12; for (1, 0, 0.5) it is -0.5, which WrapHue turns into 11/12.
    double h;
    if (red == high)
        h = (green - blue) / range;
    else if (green == high)
        h = 2.0 + (blue - red) / range;
    else
        h = 4.0 + (red - green) / range;
    hue = WrapHue(h / 6.0);
}

void HslToRgb(double hue, double saturation, double lightness, double& red, double& green, double& blue)
{
    // v is the strongest channel of the result and m, below, the weakest.
    const double v =
        lightness <= 0.5 ? lightness * (1.0 + saturation) : lightness + saturation - lightness * saturation;
    if (v <= 0.0) {
        red = green = blue = 0.0;
        return;
    }
    // The negated test also turns away a hue that is not a number, which must not reach the array
    // index.
    const double sextant = std::floor(6.0 * hue);
    if (!(sextant >= 0.0 && sextant <= 5.0))
        return;
    const double m = 2.0 * lightness - v;
    const double d = (v - m) * (6.0 * hue - sextant);
    // One row per sixth of the circle: in even rows the middle channel rises from m by d, in odd
    // rows it falls from v by d. Hue 1/12, saturation 1, lightness 0.5 gives v = 1, m = 0, d = 0.5
    // and row 0: (1, 0.5, 0).
    const double rgb[6][3] = {
        {v, m + d, m}, {v - d, v, m}, {m, v, m + d}, {m, v - d, v}, {m + d, m, v}, {v, m, v - d},
    };
    const double* chosen = rgb[static_cast<int>(sextant)];
    red = chosen[0];
    green = chosen[1];
    blue = chosen[2];
}
