/*
 * Checks the calculations behind sculpting: sliders and keys, the colour for a pressure, reading a
 * gradient, and drawing the brush circle into a texture. The gradient tests store a known
 * gradient, damage copies of its bytes and require that a failed read leaves the target as it was.
 * The circle tests paint into a copy of a clean texture and erase again, which has to bring back
 * every byte; a slow cell-by-cell version provides the expected picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "forms/modelling/SculptingMaths.h"
#include "foundation/imaging/utGradient.h"
#include "platform/Archive.h"
#include "testsupport/TestEnvironment.h"

using namespace Sculpting;

namespace {

std::vector<uint8_t> Stored(utGradient& gradient)
{
    MemoryArchiveStream stream;
    {
        // The archive ends with this block, so whatever it holds back until its destruction is in
        // the stream before the bytes are taken.
        Archive ar(stream, Archive::Store);
        gradient.Serialize(ar);
    }
    return stream.Bytes();
}

utGradient ThreePegs()
{
    utGradient g;
    g.SetStartColour(0x102030);
    g.SetEndColour(0xF0E0D0);
    g.AddPeg(0x0000FF, 0.2f);
    g.AddPeg(0x00FF00, 0.5f);
    g.AddPeg(0xFF0000, 0.8f);
    g.SetKind(1);
    return g;
}

} // namespace

TEST(Sculpting, RadiusSliderMapsBothWays)
{
    struct Case {
        int position, radius;
    };
    // Up to position 50 the radius is position + 1, and above it 50 + 2 * (position - 50): 51
    // gives 52, 75 gives 100 and 100 gives 150. The slider is therefore finer for small brushes.
    for (const Case c : {Case{0, 1}, Case{50, 51}, Case{51, 52}, Case{100, 150}, Case{75, 100}}) {
        EXPECT_EQ(RadiusFromPosition(c.position), c.radius) << c.position;
        EXPECT_EQ(PositionFromRadius(c.radius), c.position) << c.radius;
    }
    EXPECT_EQ(2 * RadiusFromPosition(50) + 1, 103);
    // No position gives the odd radius 53, because the upper half moves in steps of 2; 50 + 3 / 2
    // is cut to 51, the position of radius 52.
    EXPECT_EQ(PositionFromRadius(53), 51);
    // The lowest position still gives a strength of 0.01, so the slider cannot switch the brush
    // off.
    EXPECT_DOUBLE_EQ(StrengthFromPosition(0), 0.01);
    EXPECT_DOUBLE_EQ(BlendFromPosition(100), 0.0);
    // Blend runs against its slider: 100 means 0, and 0.3 sits at 70. As 0.3f lies slightly above
    // 0.3 and 0.29f slightly below 0.29, cutting off the fractions in double would give 69 and 28,
    // so both conversions have to round.
    EXPECT_EQ(PositionFromBlend(0.3f), 70);
    EXPECT_EQ(PositionFromStrength(0.29f), 29);
}

TEST(Sculpting, KeysStepBrushesAndSliders)
{
    // Tab runs none, smoothing, smudge, deposit, subtract, eraser, none.
    Brush b = None;
    // None is part of the cycle, so stepping past the last brush puts the brush away before the
    // first one comes round again.
    const Brush order[] = {Smoothing, Smudge, Deposit, Subtract, Eraser, None};
    for (Brush expected : order) {
        ASSERT_EQ(KeyActionOf(0x09, false).action, KeyAction::NextBrush);
        b = NextBrush(b);
        EXPECT_EQ(b, expected);
    }
    EXPECT_EQ(PreviousBrush(None), Eraser);
    EXPECT_EQ(PreviousBrush(Smoothing), None);
    EXPECT_EQ(KeyActionOf(0x09, true).action, KeyAction::PreviousBrush);
    EXPECT_EQ(KeyActionOf('3', false).brush, Deposit);
    // 0x60 is the virtual key code of 0 on the number pad, so 0x60 + 5 is its 5 and picks the same
    // brush as a 5 in the main row would by the same numbering.
    EXPECT_EQ(KeyActionOf(0x60 + 5, false).brush, Eraser);
    EXPECT_EQ(KeyActionOf('6', false).action, KeyAction::ChooseBrush);
    // The digit after the last brush is still handled, and it chooses no brush.
    EXPECT_EQ(KeyActionOf('6', false).brush, None);
    EXPECT_EQ(KeyActionOf(0x60, false).action, KeyAction::ToggleProtect);
    EXPECT_EQ(KeyActionOf('Q', false).action, KeyAction::NotHandled);

    // Up stops at 99; the wheel reaches 100.
    int position = 97;
    for (int i = 0; i < 5; ++i) {
        const int next = SliderAfterKey(KeyActionOf(0x26, false).action, position);
        // A negative answer means that the key does not move the slider, so it must not be stored
        // as a position.
        if (next < 0)
            break;
        position = next;
    }
    EXPECT_EQ(position, 99);
    EXPECT_EQ(SliderAfterWheel(99, 120, true), 100);
    EXPECT_EQ(SliderAfterWheel(99, 120, false), 100);
    // A notch down from 3 ends at 0 and not below it.
    EXPECT_EQ(SliderAfterWheel(3, -120, false), 0);
    EXPECT_EQ(SliderAfterKey(KeyAction::RadiusDown, 0), -1);
}

TEST(Sculpting, PressureColourIndex)
{
    // Pressure 0 to 1 is spread over the 100 colours with indexes 0 to 99. With the flag off the
    // pressure is ignored and the first colour is used.
    EXPECT_EQ(ColourIndex(0.5, true), 49);
    EXPECT_EQ(ColourIndex(1.0, true), 99);
    EXPECT_EQ(ColourIndex(0.5, false), 0);
    EXPECT_EQ(ColourIndex(std::nan(""), true), 0);
    EXPECT_EQ(ColourIndex(-3, true), 0);
    // Infinity gives the first colour, although the finite 7 is limited to the last one: values
    // that are not finite are caught before the limiting, as converting them to an integer is
    // undefined.
    EXPECT_EQ(ColourIndex(std::numeric_limits<double>::infinity(), true), 0);
    EXPECT_EQ(ColourIndex(7, true), 99);
}

TEST(Sculpting, GradientFileIsReadExactlyAndDamageKeepsTheBuiltInOne)
{
    utGradient written = ThreePegs();
    const std::vector<uint8_t> bytes = Stored(written);
    utGradient read;
    // The target starts with the built-in gradient, so a count of exactly 3 pegs afterwards shows
    // that reading replaces the old pegs and does not add to them.
    MakeDefaultGradient(read);
    ASSERT_TRUE(ReadGradient(bytes, read));
    EXPECT_EQ(ColourTable(read), ColourTable(written));
    EXPECT_EQ(read.GetPegCount(), 3u);

    utGradient builtIn;
    MakeDefaultGradient(builtIn);
    const std::array<uint32_t, 100> table = ColourTable(builtIn);
    // Truncated in the pegs, in the header, a peg count past the end, a position out of range.
    std::vector<std::vector<uint8_t>> damaged = {
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 4),
        std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10),
        {},
    };
    std::vector<uint8_t> count = bytes;
    // In the stored bytes the peg count starts at offset 24 and the pegs at 28. This claims 200
    // pegs where three follow, so a reader has to check the count against the bytes that are left.
    count[24] = 200;
    damaged.push_back(count);
    std::vector<uint8_t> position = bytes;
    const float far = 7.5f;
    // Four bytes into the first peg lies its position, for which 7.5 is beyond the end of the
    // gradient.
    std::memcpy(position.data() + 28 + 4, &far, 4);
    damaged.push_back(position);
    for (const std::vector<uint8_t>& d : damaged) {
        utGradient g;
        // Each damaged input starts from a fresh built-in gradient. Table and peg count must be
        // unchanged after the failure, so nothing may be written to the target until the whole
        // input has proved readable.
        MakeDefaultGradient(g);
        EXPECT_FALSE(ReadGradient(d, g)) << d.size();
        EXPECT_EQ(ColourTable(g), table);
        EXPECT_EQ(g.GetPegCount(), builtIn.GetPegCount());
    }

    const std::filesystem::path path = testsupport::FreshFolder("sculpting_gradient") / "SculptingGradientTest.cip";
    {
        // The stream closes at the end of this block, which puts the bytes on disk before the file
        // is read back.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    utGradient fromFile;
    EXPECT_TRUE(ReadGradientFile(path, fromFile));
    EXPECT_EQ(ColourTable(fromFile), ColourTable(written));
    std::filesystem::remove(path);
    EXPECT_FALSE(ReadGradientFile(path, fromFile));
}

TEST(Sculpting, CircleBlendsAQuarterOfThePixelAndEraseCopiesTheCleanOne)
{
    // 20 x 20 cells, 2 texture pixels a cell.
    std::vector<uint8_t> clean(40 * 40 * 3, 100);
    std::vector<uint8_t> shown = clean;
    Texture cleanTexture{clean.data(), 40, 40, 2};
    Texture shownTexture{shown.data(), 40, 40, 2};
    const CellGrid grid{0, 0, 0.5, 0.5};
    const CellBox box{5, 5, 15, 15};
    const gePoint3 centre(5, 5, 0); // cell (10, 10)
    const int painted = PaintCircle(shownTexture, grid, box, centre, 3, 0xFF0040);
    EXPECT_GT(painted, 20);
    // Cell (10, 10) at two pixels a cell is pixel (20, 20), with three bytes a pixel and 40 pixels
    // a row.
    const size_t at = size_t(20) * 40 * 3 + 20 * 3;
    // Red is 25 + 191.25, cut to 216; green is 25; blue is 25 + 0.75 * 64 = 73.
    EXPECT_EQ(shown[at], uint8_t(0.25 * 100 + 0.75 * 255));
    EXPECT_EQ(shown[at + 1], uint8_t(0.25 * 100));
    EXPECT_EQ(shown[at + 2], uint8_t(0.25 * 100 + 0.75 * 0x40));
    // Outside the circle: cell (15, 15) is 5 cells away along each axis.
    EXPECT_EQ(shown[size_t(30) * 40 * 3 + 30 * 3], 100);
    EXPECT_EQ(EraseCircle(shownTexture, cleanTexture, grid, box, centre, 3), painted);
    EXPECT_EQ(shown, clean);
}

namespace {

// The circle's pixels found cell by cell, as the brush circle is defined: every cell of the box
// whose centre lies within the reach, its pixel blended, in row order.
int PaintEveryCellOfTheBox(std::vector<uint8_t>& pixels, int width, int height, double perCell, const CellGrid& grid,
                           const CellBox& box, const gePoint3& centre, int radius, uint32_t colour)
{
    // The radius counts cells, and the mean of the two cell sizes turns it into a length. With
    // cells of 0.1 x 0.3 and radius 17 the reach is 17 * 0.4 / 2 = 3.4, which is 34 cells in X but
    // only 11 in Y.
    const double reach = radius * (grid.cellX + grid.cellY) / 2;
    int painted = 0;
    for (int row = box.firstRow; row <= box.lastRow; ++row)
        for (int column = box.firstColumn; column <= box.lastColumn; ++column) {
            const double dx = grid.originX + column * grid.cellX - centre.x;
            const double dy = grid.originY + row * grid.cellY - centre.y;
            // A cell exactly on the edge belongs to the circle, so radius 0 centred on a cell
            // still paints that one.
            if (dx * dx + dy * dy > reach * reach)
                continue;
            // With half a pixel a cell, columns 0 and 1 both fall on pixel 0.
            const int px = int(std::trunc(column * perCell)), py = int(std::trunc(row * perCell));
            if (px < 0 || py < 0 || px >= width || py >= height)
                continue;
            for (int k = 0; k < 3; ++k) {
                uint8_t& v = pixels[size_t(py) * size_t(width) * 3 + size_t(px) * 3 + size_t(k)];
                // A pixel shared by several cells is blended once for each: 100 towards 200
                // becomes 175 and then 193. Each of these blends also counts as painted, so a
                // routine that visited every pixel only once would give another colour and another
                // count.
                v = uint8_t(std::min(255.0, std::trunc(0.25 * v + 0.75 * ((colour >> (16 - 8 * k)) & 0xFF))));
            }
            ++painted;
        }
    return painted;
}

} // namespace

TEST(Sculpting, CirclePaintsAndErasesExactlyTheCellsWithinReach)
{
    struct Case {
        const char* what;
        double perCell;
        CellGrid grid;
        CellBox box;
        gePoint3 centre;
        int radius;
    };
    const Case cases[] = {
        {"a pixel a cell, centre on a cell", 1, {0, 0, 0.1, 0.1}, {10, 10, 50, 50}, {3.0, 3.0, 0}, 20},
        {"a pixel a cell, centre between cells", 1, {-2.5, 1.25, 0.1, 0.1}, {0, 0, 59, 59}, {0.537, 4.1111, 0}, 23},
        {"cells longer in Y", 1, {0, 0, 0.1, 0.3}, {0, 0, 59, 59}, {3.05, 9.0, 0}, 17},
        {"circle wider than the box", 1, {0, 0, 1, 1}, {20, 20, 30, 30}, {25.5, 25.5, 0}, 40},
        {"box past every edge of the texture", 1, {0, 0, 1, 1}, {-15, -15, 75, 75}, {2, 58, 0}, 15},
        {"circle off the box", 1, {0, 0, 1, 1}, {0, 0, 10, 10}, {40, 40, 0}, 5},
        {"radius 0 on a cell", 1, {0, 0, 0.5, 0.5}, {0, 0, 59, 59}, {10, 10, 0}, 0},
        {"two pixels a cell", 2, {0, 0, 0.5, 0.5}, {0, 0, 29, 29}, {7.3, 6.9, 0}, 9},
        {"two cells a pixel", 0.5, {0, 0, 0.5, 0.5}, {0, 0, 119, 119}, {30.2, 29.7, 0}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> clean(60 * 60 * 3);
        // The bytes vary from pixel to pixel, so a pixel painted or restored in the wrong place
        // shows up, which it might not on an even background.
        for (size_t i = 0; i < clean.size(); ++i)
            clean[i] = uint8_t((i * 37 + i / 7) & 0xFF);
        std::vector<uint8_t> shown = clean, expected = clean;
        Texture shownTexture{shown.data(), 60, 60, c.perCell};
        const Texture cleanTexture{clean.data(), 60, 60, c.perCell};
        const int painted = PaintCircle(shownTexture, c.grid, c.box, c.centre, c.radius, 0xC81E05);
        EXPECT_EQ(painted,
                  PaintEveryCellOfTheBox(expected, 60, 60, c.perCell, c.grid, c.box, c.centre, c.radius, 0xC81E05));
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(EraseCircle(shownTexture, cleanTexture, c.grid, c.box, c.centre, c.radius), painted);
        EXPECT_EQ(shown, clean);
    }
}
