#include "foundation/imaging/utCQuantizer.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

struct Rgb {
    uint8_t r, g, b;
};

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A packed bitmap: information header, colour table, rows padded to 4 bytes. pixel(x, y) gives
// the row bytes' content: an index for paletted bit counts, a colour for 24 bits.
struct Dib {
    int width = 0, height = 0, bits = 24;
    uint32_t compression = 0;
    std::vector<Rgb> table;
    uint32_t usedColours = 0xFFFFFFFF; // the table's size unless set

    template <class Pixel> std::vector<uint8_t> Build(Pixel pixel) const
    {
        const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
        const int rows = height < 0 ? -height : height;
        std::vector<uint8_t> out(40 + 4 * table.size() + stride * rows, 0);
        PutU32(out, 0, 40);
        PutU32(out, 4, static_cast<uint32_t>(width));
        PutU32(out, 8, static_cast<uint32_t>(height));
        out[12] = 1;
        out[14] = static_cast<uint8_t>(bits);
        PutU32(out, 16, compression);
        PutU32(out, 32, usedColours == 0xFFFFFFFF ? static_cast<uint32_t>(table.size()) : usedColours);
        for (size_t i = 0; i < table.size(); ++i) {
            out[40 + 4 * i] = table[i].b;
            out[41 + 4 * i] = table[i].g;
            out[42 + 4 * i] = table[i].r;
        }
        uint8_t* pixels = out.data() + 40 + 4 * table.size();
        for (int y = 0; y < rows; ++y) {
            uint8_t* row = pixels + y * stride;
            for (int x = 0; x < width; ++x) {
                if (bits == 24) {
                    const Rgb c = pixel(x, y);
                    row[3 * x] = c.b;
                    row[3 * x + 1] = c.g;
                    row[3 * x + 2] = c.r;
                } else {
                    const unsigned index = pixel(x, y).r;
                    const int perByte = 8 / bits;
                    const int shift = 8 - bits * (x % perByte + 1);
                    row[x / perByte] |= static_cast<uint8_t>(index << shift);
                }
            }
        }
        return out;
    }
};

using Colour = std::tuple<int, int, int>;

std::set<Colour> Colours(const std::vector<utPaletteEntry>& palette)
{
    std::set<Colour> colours;
    for (const auto& e : palette)
        colours.insert({e.red, e.green, e.blue});
    return colours;
}

} // namespace

TEST(utCQuantizer, FewColoursComeBackExactly)
{
    const Rgb colours[] = {{200, 10, 10}, {10, 200, 10}, {30, 40, 250}};
    Dib dib;
    dib.width = 7;
    dib.height = -3; // top-down rows take the same path
    const std::vector<uint8_t> bytes = dib.Build([&](int x, int y) { return colours[(x + y) % 3]; });

    utCQuantizer quantizer(256, 8);
    ASSERT_TRUE(quantizer.ProcessImage(bytes.data(), bytes.size()));
    EXPECT_EQ(quantizer.GetColorCount(), 3);
    EXPECT_EQ(Colours(quantizer.GetColorTable()), (std::set<Colour>{{200, 10, 10}, {10, 200, 10}, {30, 40, 250}}));
}

TEST(utCQuantizer, SmoothRampIsReducedToTheLimit)
{
    Dib dib;
    dib.width = 1000;
    dib.height = 1;
    const std::vector<uint8_t> bytes = dib.Build([](int x, int) {
        return Rgb{static_cast<uint8_t>(x % 256), static_cast<uint8_t>(x / 4), static_cast<uint8_t>(255 - x / 4)};
    });
    utCQuantizer quantizer(16, 8);
    ASSERT_TRUE(quantizer.ProcessImage(bytes.data(), bytes.size()));
    EXPECT_GE(quantizer.GetColorCount(), 2);
    EXPECT_LE(quantizer.GetColorCount(), 16);
    EXPECT_EQ(quantizer.GetColorTable().size(), static_cast<size_t>(quantizer.GetColorCount()));
}

TEST(utCQuantizer, ReducesPastNodesWithASingleChild)
{
    // Greys 0, 2, ..., 32 each have their own node one level above the leaves; the 17th leaf is
    // only undone by merging the greys that share the level above that.
    Dib dib;
    dib.width = 17;
    dib.height = 1;
    const std::vector<uint8_t> bytes = dib.Build([](int x, int) {
        const uint8_t grey = static_cast<uint8_t>(2 * x);
        return Rgb{grey, grey, grey};
    });
    utCQuantizer quantizer(16, 8);
    ASSERT_TRUE(quantizer.ProcessImage(bytes.data(), bytes.size()));
    EXPECT_EQ(quantizer.GetColorCount(), 16);
    EXPECT_EQ(quantizer.GetColorTable().size(), 16u);
}

TEST(utCQuantizer, FewerThanSixteenMergesRunsOfLeavesByPixelCount)
{
    // Sixteen greys 0, 16, ..., 240 (tree order is their order), grey i on i + 1 pixels.
    std::vector<Rgb> pixels;
    for (int i = 0; i < 16; ++i)
        for (int n = 0; n <= i; ++n)
            pixels.push_back(
                {static_cast<uint8_t>(16 * i), static_cast<uint8_t>(16 * i), static_cast<uint8_t>(16 * i)});
    Dib dib;
    dib.width = static_cast<int>(pixels.size());
    dib.height = 1;
    const std::vector<uint8_t> bytes = dib.Build([&](int x, int) { return pixels[x]; });

    utCQuantizer quantizer(4, 7);
    ASSERT_TRUE(quantizer.ProcessImage(bytes.data(), bytes.size()));
    EXPECT_EQ(quantizer.GetColorCount(), 16);
    // Entry k is the weighted mean of greys 4k to 4k + 3, e.g. (0*1 + 16*2 + 32*3 + 48*4) / 10.
    const std::vector<utPaletteEntry> palette = quantizer.GetColorTable();
    const uint8_t expected[] = {32, 91, 153, 217};
    ASSERT_EQ(palette.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(palette[k].red, expected[k]) << k;
        EXPECT_EQ(palette[k].green, expected[k]) << k;
        EXPECT_EQ(palette[k].blue, expected[k]) << k;
    }

    utCQuantizer roomy(20, 8); // a request above the leaves copies them as they are
    ASSERT_TRUE(roomy.ProcessImage(bytes.data(), bytes.size()));
    EXPECT_EQ(roomy.GetColorTable().size(), 16u);
}

TEST(utCQuantizer, PalettedBitmapsLookPixelsUp)
{
    Dib mono;
    mono.width = 13; // more than one byte a row, with padding
    mono.height = 2;
    mono.bits = 1;
    mono.table = {{0, 0, 0}, {250, 240, 230}};
    const std::vector<uint8_t> monoBytes = mono.Build([](int x, int y) {
        return Rgb{uint8_t((x * y + x) % 3 == 0), 0, 0};
    });
    utCQuantizer two(256, 8);
    ASSERT_TRUE(two.ProcessImage(monoBytes.data(), monoBytes.size()));
    EXPECT_EQ(Colours(two.GetColorTable()), (std::set<Colour>{{0, 0, 0}, {250, 240, 230}}));

    Dib nibbles;
    nibbles.width = 5;
    nibbles.height = 1;
    nibbles.bits = 4;
    for (int i = 0; i < 16; ++i)
        nibbles.table.push_back({static_cast<uint8_t>(i * 17), 0, 0});
    const std::vector<uint8_t> nibbleBytes = nibbles.Build([](int x, int) { return Rgb{uint8_t(15 - x), 0, 0}; });
    utCQuantizer five(256, 8);
    ASSERT_TRUE(five.ProcessImage(nibbleBytes.data(), nibbleBytes.size()));
    EXPECT_EQ(Colours(five.GetColorTable()),
              (std::set<Colour>{{255, 0, 0}, {238, 0, 0}, {221, 0, 0}, {204, 0, 0}, {187, 0, 0}}));

    // An 8-bit bitmap that leaves its used-colour count 0 carries all 256 entries.
    Dib full;
    full.width = 2;
    full.height = 1;
    full.bits = 8;
    full.table.assign(256, Rgb{1, 2, 3});
    full.table[200] = {90, 80, 70};
    full.usedColours = 0;
    const std::vector<uint8_t> fullBytes = full.Build([](int x, int) { return Rgb{uint8_t(x ? 200 : 7), 0, 0}; });
    utCQuantizer both(256, 8);
    ASSERT_TRUE(both.ProcessImage(fullBytes.data(), fullBytes.size()));
    EXPECT_EQ(Colours(both.GetColorTable()), (std::set<Colour>{{1, 2, 3}, {90, 80, 70}}));
}

TEST(utCQuantizer, RefusesWhatItCannotReadWithNothingAdded)
{
    auto grey = [](int x, int) { return Rgb{uint8_t(x), uint8_t(x), uint8_t(x)}; };
    Dib wide;
    wide.width = 4;
    wide.height = 2;
    const std::vector<uint8_t> good = wide.Build(grey);

    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    for (int bits : {0, 2, 16, 32, 25}) {
        std::vector<uint8_t> bytes = good;
        bytes[14] = static_cast<uint8_t>(bits);
        cases.push_back({"bit count", bytes});
    }
    std::vector<uint8_t> compressed = good;
    compressed[16] = 1;
    cases.push_back({"compressed", compressed});
    cases.push_back({"short rows", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    cases.push_back({"short header", std::vector<uint8_t>(good.begin(), good.begin() + 39)});
    std::vector<uint8_t> hugeTable = good;
    PutU32(hugeTable, 32, 0x40000000);
    cases.push_back({"colour table beyond the block", hugeTable});

    Dib paletted;
    paletted.width = 3;
    paletted.height = 1;
    paletted.bits = 8;
    paletted.table = {{1, 1, 1}, {2, 2, 2}};
    cases.push_back({"index beyond the table", paletted.Build([](int x, int) { return Rgb{uint8_t(x), 0, 0}; })});

    for (const auto& [what, bytes] : cases) {
        utCQuantizer quantizer(256, 8);
        EXPECT_FALSE(quantizer.ProcessImage(bytes.data(), bytes.size())) << what;
        EXPECT_EQ(quantizer.GetColorCount(), 0) << what;
        EXPECT_TRUE(quantizer.GetColorTable().empty()) << what;
    }
    utCQuantizer quantizer(256, 8);
    EXPECT_TRUE(quantizer.ProcessImage(good.data(), good.size()));
}

TEST(utCQuantizer, ShallowTreeMergesNearbyColours)
{
    // With 1 colour bit only the top bit of each channel separates leaves.
    utCQuantizer quantizer(256, 1);
    quantizer.AddColor(10, 20, 30, 0);
    quantizer.AddColor(30, 40, 50, 0);
    quantizer.AddColor(200, 20, 30, 0);
    EXPECT_EQ(quantizer.GetColorCount(), 2);
    EXPECT_EQ(Colours(quantizer.GetColorTable()), (std::set<Colour>{{20, 30, 40}, {200, 20, 30}}));
}
