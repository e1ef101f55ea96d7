/*
 * Checks how a gradient turns its start colour, pegs and end colour into a table of colours, and
 * how it is stored and read back. Table, Stored and Load wrap the calls under test so that results
 * compare as plain vectors. Entry j of a table with count entries is sampled at j / count, so
 * position 1 itself is never reached. The stored layout checked in one test gives the byte offsets
 * that the damaged-stream test overwrites. The last test covers the conversions between RGB and
 * HSL on their own.
 */
#include "foundation/imaging/utGradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "testsupport/RecordBytes.h"

namespace {

// Red sits in the lowest byte of these colours and blue in the third, the reverse of the usual web
// notation.
constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kMagenta = 0xFF00FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// The table as 0x00BBGGRR colours, read back from its blue, green, red bytes.
std::vector<uint32_t> Table(const utGradient& gradient, int count)
{
    // Three bytes more than the table needs are set to 0xEE, and the first of them is checked
    // after the fill to catch an overrun.
    std::vector<uint8_t> bytes(3 * static_cast<size_t>(count) + 3, 0xEE);
    gradient.FillColourTable(bytes.data(), count);
    EXPECT_EQ(bytes[3 * count], 0xEE) << "wrote past the table";
    std::vector<uint32_t> colours;
    // Entry j has blue at 3j, green at 3j + 1 and red at 3j + 2. The bytes FF 00 00 become
    // 0xFF0000, which is kBlue.
    for (int j = 0; j < count; ++j)
        colours.push_back(bytes[3 * j + 2] | (bytes[3 * j + 1] << 8) | (uint32_t(bytes[3 * j]) << 16));
    return colours;
}

std::vector<uint8_t> Stored(utGradient& gradient) { return testsupport::StoredRecord(gradient); }

// Whatever the read throws passes through to the caller, which the tests for damaged streams
// depend on.
void Load(utGradient& gradient, std::vector<uint8_t> bytes) { testsupport::LoadRecord(gradient, std::move(bytes)); }

} // namespace

TEST(utGradient, DefaultRampIsEasedFromBlackToNearlyWhite)
{
    // The expected values agree with (1 - cos(pi * x)) / 2 scaled to 255 and truncated: x = 0.5
    // gives 127.5 and so 0x7F, and x = 0.99 gives 254.94 and so 0xFE.
    const std::vector<uint32_t> table = Table(utGradient(), 100);
    EXPECT_EQ(table[0], 0x000000u);
    EXPECT_EQ(table[1], 0x000000u); // flat at the start
    EXPECT_EQ(table[50], 0x7F7F7Fu);
    EXPECT_EQ(table[98], 0xFEFEFEu);
    EXPECT_EQ(table[99], 0xFEFEFEu); // flat at the end, never quite white
    for (int j = 1; j < 100; ++j)
        EXPECT_GE(table[j] & 0xFF, table[j - 1] & 0xFF);
    // The ramp is steeper in the middle: from entry 1 to 2 the red byte does not rise at all, from
    // 50 to 51 it goes from 127 to 131.
    EXPECT_LT((table[2] & 0xFF) - (table[1] & 0xFF), (table[51] & 0xFF) - (table[50] & 0xFF));
}

TEST(utGradient, KindsBetweenStartPegAndEnd)
{
    // Black at 0, red at 0.5, white at 1; sampled at 0, 0.25, 0.5 and 0.75.
    const struct {
        int kind;
        // Entry 2 lies exactly on the peg and still belongs to the segment that ends there. That
        // is why kLower gives black for it, the lower stop of the first segment, and the reversed
        // blend has arrived at black too.
        std::vector<uint32_t> table;
    } cases[] = {
        {utGradient::kLinear, {0x000000, 0x00007F, 0x0000FF, 0x7F7FFF}},
        {utGradient::kLower, {0x000000, 0x000000, 0x000000, 0x0000FF}},
        {utGradient::kMean, {0x00007F, 0x00007F, 0x00007F, 0x7F7FFF}},
        {utGradient::kUpper, {0x0000FF, 0x0000FF, 0x0000FF, 0xFFFFFF}},
        {utGradient::kEased, {0x000000, 0x00007F, 0x0000FE, 0x7F7FFF}}, // pi to 8 digits falls short
        {utGradient::kLinearReversed, {0x0000FF, 0x00007F, 0x000000, 0x7F7FFF}},
        {42, {0x000000, 0x00007F, 0x0000FF, 0x7F7FFF}}, // unknown kinds blend linearly
    };
    for (const auto& c : cases) {
        utGradient gradient;
        gradient.SetKind(c.kind);
        gradient.AddPeg(kRed, 0.5f);
        EXPECT_EQ(Table(gradient, 4), c.table) << "kind " << c.kind;
    }
}

TEST(utGradient, LinearHalfwayTruncates)
{
    utGradient gradient;
    gradient.SetKind(utGradient::kLinear);
    gradient.SetEndColour(kRed);
    std::vector<uint8_t> bytes(300);
    gradient.FillColourTable(bytes.data(), 100);
    // Entry 50 of 100 starts at byte 150. Half of 255 is 127.5, and the fraction is dropped rather
    // than rounded up to 128.
    EXPECT_EQ(bytes[150], 0);   // blue
    EXPECT_EQ(bytes[151], 0);   // green
    EXPECT_EQ(bytes[152], 127); // red
}

TEST(utGradient, HueKindsGoTheirWayRoundTheCircle)
{
    // From pure red to pure blue, the middle entry shows the way taken.
    const struct {
        int kind;
        // The table has two entries, at 0 and 0.5. Red has hue 0 and blue 2/3, so going up the
        // midpoint is 1/3, green. Going down from 1 to 2/3 it is 5/6, magenta, and that way is the
        // shorter one, a third of the circle.
        uint32_t middle;
    } cases[] = {
        {utGradient::kHueIncreasing, kGreen},
        {utGradient::kHueDecreasing, kMagenta},
        {utGradient::kHueShorter, kMagenta},
        {utGradient::kHueLonger, kGreen},
    };
    for (const auto& c : cases) {
        utGradient gradient;
        gradient.SetKind(c.kind);
        gradient.SetStartColour(kRed);
        gradient.SetEndColour(kBlue);
        const std::vector<uint32_t> table = Table(gradient, 2);
        EXPECT_EQ(table[0], kRed) << c.kind;
        EXPECT_EQ(table[1], c.middle) << c.kind;
    }
}

TEST(utGradient, LevelsSampleTheMiddleOfEachBand)
{
    utGradient gradient;
    gradient.SetKind(utGradient::kLinear);
    // Each band is 0.25 wide and takes the colour at its centre: 0.125 * 255 = 31.875 truncates to
    // 0x1F, and 0.375 * 255 = 95.6 to 0x5F.
    gradient.SetLevels(4);
    const std::vector<uint32_t> table = Table(gradient, 100);
    // Positions 0.125, 0.375, 0.625 and 0.875 of black to white.
    EXPECT_EQ(std::set<uint32_t>(table.begin(), table.end()),
              (std::set<uint32_t>{0x1F1F1F, 0x5F5F5F, 0x9F9F9F, 0xDFDFDF}));
    // Entry 24 is at 0.24, still in the first band, and entry 25 at 0.25 opens the second.
    EXPECT_EQ(table[24], 0x1F1F1Fu);
    EXPECT_EQ(table[25], 0x5F5F5Fu);

    gradient.SetLevels(0); // no bands at all is a continuous ramp, not a division by zero
    EXPECT_EQ(Table(gradient, 4)[2], 0x7F7F7Fu);
}

TEST(utGradient, FirstEntryFlagReplacesEntryZero)
{
    utGradient gradient;
    // The colour alone changes nothing. It takes effect once the flag is set, and then in entry 0
    // only.
    gradient.SetFirstEntryColour(0x123456);
    EXPECT_EQ(Table(gradient, 3)[0], 0x000000u);
    gradient.SetFirstEntryFlag(true);
    const std::vector<uint32_t> table = Table(gradient, 3);
    EXPECT_EQ(table[0], 0x123456u);
    EXPECT_EQ(table[1], Table(utGradient(), 3)[1]);
}

TEST(utGradient, AddPegClampsSortsAndAnswersItsIndex)
{
    utGradient gradient;
    // 1.5 is clamped to 1. Each of the next three pegs lies before those already there, so each
    // gets index 0.
    EXPECT_EQ(gradient.AddPeg(kRed, 1.5f), 0);
    EXPECT_EQ(gradient.GetPeg(0).m_position, 1.0f);
    EXPECT_EQ(gradient.AddPeg(kGreen, 0.7f), 0);
    EXPECT_EQ(gradient.AddPeg(kBlue, 0.2f), 0);
    EXPECT_EQ(gradient.AddPeg(kWhite, -3.0f), 0);
    // Not a number is taken as 0; a stop at a position already taken goes after the one there.
    EXPECT_EQ(gradient.AddPeg(kMagenta, std::nanf("")), 1);
    EXPECT_EQ(gradient.GetPeg(0).m_colour, kWhite);
    // Two pegs at 0 and the one at 0.2 come before 0.5, hence index 3. Indexes handed out earlier
    // shift when a peg goes in ahead of them.
    EXPECT_EQ(gradient.AddPeg(0x010203, 0.5f), 3);
    const float positions[] = {0.0f, 0.0f, 0.2f, 0.5f, 0.7f, 1.0f};
    ASSERT_EQ(gradient.GetPegCount(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(gradient.GetPeg(i).m_position, positions[i]) << i;
    EXPECT_EQ(gradient.GetPeg(2).m_colour, kBlue);
    EXPECT_EQ(gradient.GetPeg(4).m_colour, kGreen);
}

TEST(utGradient, FindSegment)
{
    utGradient gradient;
    EXPECT_EQ(gradient.FindSegment(0.5), -1); // no pegs
    gradient.AddPeg(kRed, 0.2f);
    // -3 means before the first peg and -1 past the last or no pegs at all. Any other answer is
    // the index of the peg that opens the segment.
    EXPECT_EQ(gradient.FindSegment(0.1), -3);
    EXPECT_EQ(gradient.FindSegment(0.5), -1); // a single peg has no segment
    gradient.AddPeg(kBlue, 0.6f);
    const struct {
        // The pegs are stored as floats, and 0.2f is slightly larger than the double 0.2. Written
        // as 0.2 the case would fall before the first peg, so the end points carry the f. Both
        // ends of a segment belong to it.
        double x;
        int segment;
    } cases[] = {{0.1, -3}, {0.2f, 0}, {0.4, 0}, {0.6f, 0}, {0.9, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(gradient.FindSegment(c.x), c.segment) << c.x;
}

TEST(utGradient, StoredFormIsLittleEndianFields)
{
    utGradient gradient;
    gradient.SetFirstEntryColour(0x0A0B0C);
    gradient.SetStartColour(0x112233);
    gradient.SetEndColour(0x445566);
    gradient.SetFirstEntryFlag(true);
    // Stored as given, without clamping: -1 becomes four bytes of FF.
    gradient.SetLevels(-1);
    gradient.SetKind(utGradient::kHueShorter);
    gradient.AddPeg(0x778899, 0.25f);
    // Nine fields of four bytes each, seven for the gradient and two for its one peg. The kind is
    // stored as its number, so renumbering the enumerators would change the meaning of records
    // already written.
    const std::vector<uint8_t> expected = {
        0x0C, 0x0B, 0x0A, 0x00, // first-entry colour
        0x33, 0x22, 0x11, 0x00, // start colour
        0x66, 0x55, 0x44, 0x00, // end colour
        0x01, 0x00, 0x00, 0x00, // first-entry flag
        0xFF, 0xFF, 0xFF, 0xFF, // levels
        0x07, 0x00, 0x00, 0x00, // kind
        0x01, 0x00, 0x00, 0x00, // peg count
        0x99, 0x88, 0x77, 0x00, // peg colour
        0x00, 0x00, 0x80, 0x3E, // peg position 0.25f
    };
    EXPECT_EQ(Stored(gradient), expected);
}

TEST(utGradient, ReadBackGivesTheSameGradientWithNewPegIds)
{
    utGradient original;
    original.SetStartColour(0x7F3232);
    original.SetEndColour(0x00008C);
    original.SetLevels(6);
    original.SetKind(utGradient::kEased);
    original.AddPeg(0x4080FF, 0.06f);
    original.AddPeg(0x00FF00, 0.5f);

    utGradient copy;
    copy.AddPeg(kWhite, 0.9f); // replaced by what is read
    Load(copy, Stored(original));
    EXPECT_EQ(Stored(copy), Stored(original));
    EXPECT_EQ(Table(copy, 100), Table(original, 100));
    ASSERT_EQ(copy.GetPegCount(), 2u);
    // Positions are stored as float bits and come back exactly. The ids are not among the stored
    // fields, so the pegs that are read get ids of their own.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(copy.GetPeg(i).m_colour, original.GetPeg(i).m_colour);
        EXPECT_EQ(copy.GetPeg(i).m_position, original.GetPeg(i).m_position);
        EXPECT_NE(copy.GetPeg(i).m_id, original.GetPeg(i).m_id);
    }
}

TEST(utGradient, ShortOrDamagedStreamThrowsKeepingWhatWasRead)
{
    utGradient source;
    source.SetStartColour(0x010101);
    source.SetKind(utGradient::kLinear);
    source.AddPeg(kRed, 0.5f);
    std::vector<uint8_t> bytes = Stored(source);

    utGradient gradient;
    // 24 bytes hold six whole fields, so the read fails at the peg count, after the colours and
    // the kind have been set.
    std::vector<uint8_t> shortBytes(bytes.begin(), bytes.begin() + 24); // up to the kind
    EXPECT_THROW(Load(gradient, shortBytes), ArchiveError);
    EXPECT_EQ(gradient.GetStartColour(), 0x010101u);
    EXPECT_EQ(gradient.GetKind(), utGradient::kLinear);
    EXPECT_EQ(gradient.GetPegCount(), 0u);

    std::vector<uint8_t> manyPegs = bytes;
    // Bytes 24 to 27 are the peg count, which becomes 0x7FFFFFFF while only eight bytes of peg
    // data follow.
    manyPegs[24] = manyPegs[25] = manyPegs[26] = 0xFF;
    manyPegs[27] = 0x7F; // a count far beyond the stream
    EXPECT_THROW(Load(gradient, manyPegs), ArchiveError);

    std::vector<uint8_t> negative = bytes;
    // The count bytes are now 01 00 00 FF, which is 0xFF000001 and negative as a signed number. It
    // is expected to raise a different exception than a stream that ends early.
    negative[27] = 0xFF;
    EXPECT_THROW(Load(gradient, negative), SerializeError);

    // A position that is not a number samples without harm.
    std::vector<uint8_t> nanPosition = bytes;
    // Bytes 32 to 35 are the peg's position, and FF FF C0 7F reads as 0x7FC0FFFF, a quiet NaN.
    nanPosition[32] = nanPosition[33] = 0xFF;
    nanPosition[34] = 0xC0;
    nanPosition[35] = 0x7F;
    Load(gradient, nanPosition);
    EXPECT_EQ(Table(gradient, 4).size(), 4u);
    gradient.AddPeg(kBlue, 0.5f);
    // One peg read and one added. Pegs left by the failed reads above would show up here.
    EXPECT_EQ(gradient.GetPegCount(), 2u);
}

TEST(utGradient, ColourSpaceConversions)
{
    const struct {
        // Hue is a fraction of a full turn. For 0.8, 0.9, 1.0 blue is largest, so the hue is (4 +
        // (0.8 - 0.9) / 0.2) / 6 = 7/12. The lightness is (0.8 + 1.0) / 2 = 0.9.
        double r, g, b, h, s, l;
    } cases[] = {
        {1, 0, 0, 0, 1, 0.5},
        {0, 1, 0, 1.0 / 3, 1, 0.5},
        {0, 0, 1, 2.0 / 3, 1, 0.5},
        {1, 0, 1, 5.0 / 6, 1, 0.5},
        {1, 1, 0, 1.0 / 6, 1, 0.5},
        {0.5, 0.25, 0.25, 0, 1.0 / 3, 0.375},
        {0.8, 0.9, 1.0, 7.0 / 12, 1, 0.9},
    };
    for (const auto& c : cases) {
        // Starting at -1, outside the valid range, makes an output that was never written fail the
        // check.
        double h = -1, s = -1, l = -1;
        RgbToHsl(c.r, c.g, c.b, h, s, l);
        EXPECT_NEAR(h, c.h, 1e-12) << c.r << c.g << c.b;
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(l, c.l, 1e-12);
        double r = -1, g = -1, b = -1;
        // Takes the expected values rather than those just computed, so errors in the two
        // conversions cannot cancel out.
        HslToRgb(c.h, c.s, c.l, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
    }

    double h = 0.25, s = 0.5, l = -1;
    RgbToHsl(0, 0, 0, h, s, l); // black sets only the lightness
    EXPECT_EQ(l, 0.0);
    EXPECT_EQ(h, 0.25);
    EXPECT_EQ(s, 0.5);
    RgbToHsl(1, 1, 1, h, s, l); // white: no saturation, hue untouched
    EXPECT_EQ(l, 1.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(h, 0.25);

    double r = 0.3, g = 0.3, b = 0.3;
    HslToRgb(1.0, 1.0, 0.5, r, g, b); // hue outside [0, 1): outputs untouched
    EXPECT_EQ(r, 0.3);
    // Lightness 0 is black whatever the hue, and here the outputs are written.
    HslToRgb(0.5, 1.0, 0.0, r, g, b);
    EXPECT_EQ(r + g + b, 0.0);
}
