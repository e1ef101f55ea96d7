// The own BMP reader against the image library: for every kind of plain BMP file it covers, the
// same header and the same levels, row for row; every other file, and every damaged one, left to
// the library, so that its error stays the one the user gets.
#include "foundation/imaging/imgBmpLevels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/imaging/imgGreyPicture.h"
#include "foundation/tests/GreyLevels.h"
#include "foundation/tests/PictureFiles.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// What a file's sink was given: the header, every level, and how the levels came.
class Collected final : public picturetest::GreyLevels {
public:
    // Keeps the announced limits so that ExpectSamePicture() can hold them against the levels that
    // really came.
    void Range(uint16_t low, uint16_t high) override
    {
        ranged = true;
        lowest = low;
        highest = high;
    }
    // Notes that the rows came as palette indices, then hands them to the base version so that the
    // levels are still collected. The header must have arrived before, since the width is checked
    // against it.
    void IndexedRows(int first, int count, int columns, const uint8_t* indices, const uint16_t* table) override
    {
        indexed = true;
        EXPECT_EQ(columns, picture.columns);
        imgGreyRowSink::IndexedRows(first, count, columns, indices, table);
    }
    bool ranged = false, indexed = false;
    uint16_t lowest = 0, highest = 0;
};

// Stores the lowest byte first, as BMP headers need whatever the machine's own byte order: 40
// becomes 40, 0, 0, 0. The four bytes must already lie inside the vector.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A BMP file made by hand, field by field.
struct Bmp {
    // With the defaults the file has 14 + 40 header bytes, 256 palette entries of 4 bytes and 3
    // rows of 8 bytes, 1102 in all.
    unsigned bits = 8;
    int32_t width = 5;
    int32_t height = 3; // negative: rows top first
    uint32_t infoSize = 40;
    uint32_t used = 0; // palette entries the header claims (0: all)
    bool colourPalette = false;
    uint32_t compression = 0;
    uint16_t planes = 1;
    int32_t pixelsPerMetre = 3937;
    int32_t gap = 0;          // bytes between the palette and the rows
    int32_t offsetShift = 0;  // added to the offset stored
    size_t cut = 0;           // bytes cut from the end
    int badIndex = -1;        // the first pixel's byte, when not -1
    int32_t claimedWidth = 0; // the width stored, when not 0
    int32_t sizeShift = 0;    // added to the file size stored

    std::vector<uint8_t> Bytes() const
    {
        // Up to 8 bits a claim of 0 means the full palette, 16 entries at 4 bits. Above 8 bits
        // there is a palette only if one is claimed.
        const unsigned paletteSize = bits <= 8 ? (used ? used : 1u << bits) : used;
        const unsigned entries = paletteSize;
        // Rows are padded to whole groups of 4 bytes: 5 pixels of 24 bits are 120 bits, which
        // round up to 16 bytes.
        const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
        const uint32_t rows = uint32_t(height < 0 ? -height : height);
        const uint32_t offset = 14 + infoSize + 4 * entries + uint32_t(gap);
        std::vector<uint8_t> bytes(offset + rowBytes * rows, 0);
        bytes[0] = 'B';
        bytes[1] = 'M';
        // The size is stored before anything is cut off below, so a cut file states more bytes
        // than it has.
        Put32(bytes, 2, uint32_t(bytes.size()) + uint32_t(sizeShift));
        Put32(bytes, 10, offset + uint32_t(offsetShift));
        Put32(bytes, 14, infoSize);
        Put32(bytes, 18, uint32_t(width));
        Put32(bytes, 22, uint32_t(height));
        bytes[26] = uint8_t(planes);
        bytes[28] = uint8_t(bits);
        Put32(bytes, 30, compression);
        Put32(bytes, 38, uint32_t(pixelsPerMetre));
        Put32(bytes, 42, uint32_t(pixelsPerMetre));
        Put32(bytes, 46, used);
        for (unsigned i = 0; i < entries; ++i) {
            uint8_t* entry = &bytes[14 + infoSize + 4 * i];
            // The greys are spread evenly from 0 to 255, in steps of 17 with 16 entries. The test
            // for more than one entry keeps the divisor from being 0.
            const unsigned grey = paletteSize > 1 ? i * 255 / (paletteSize - 1) : 0;
            // Blue, green and red follow different sequences, each wrapping at 256, so swapping
            // two channels would change the grey levels.
            entry[0] = uint8_t(colourPalette ? (i * 53 + 7) : grey);
            entry[1] = uint8_t(colourPalette ? (i * 91 + 13) : grey);
            entry[2] = uint8_t(colourPalette ? (i * 37) : grey);
        }
        // Every pixel a pattern of its place; palette indices stay inside the palette claimed.
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = &bytes[offset + r * rowBytes];
            for (int c = 0; c < width; ++c) {
                const unsigned v = unsigned(c) * 7 + r * 3;
                if (bits > 8) {
                    // Each byte of a pixel gets its own factor and start, so that its channels
                    // differ.
                    for (unsigned k = 0; k < bits / 8; ++k)
                        row[unsigned(c) * (bits / 8) + k] = uint8_t(v * (k + 1) + k * 40);
                    continue;
                }
                const unsigned index = v % paletteSize, perByte = 8 / bits;
                // The leftmost pixel takes the highest bits: at 4 bits the shifts are 4 and then
                // 0, at 1 bit they run from 7 down to 0. OR works because the buffer starts out as
                // zeros.
                row[unsigned(c) / perByte] |= uint8_t(index << (8 - bits * (unsigned(c) % perByte + 1)));
            }
        }
        // Done after the rows are filled, or the pattern would overwrite it. At 8 bits this byte
        // is the first pixel of the first stored row, which is the bottom row when the height is
        // positive.
        if (badIndex >= 0)
            bytes[offset] = uint8_t(badIndex);
        // Only the header field changes. The rows above were laid out with the real width, so a
        // huge claim costs no memory here.
        if (claimedWidth != 0)
            Put32(bytes, 18, uint32_t(claimedWidth));
        if (cut > 0)
            bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(std::min(cut, bytes.size())), bytes.end());
        return bytes;
    }
};

struct Outcome {
    bool read = false;
    std::string error;
    Collected sink;
};

// Gives the reference answer: levels and error text come from the image library without the own
// reader having a say.
Outcome ByLibrary(const fs::path& file)
{
    Outcome out;
    out.read = ReadGreyPictureRowsByLibrary(file.string(), out.sink, out.error);
    return out;
}

// The own reader alone on the file.
imgBmpRead Own(const fs::path& file, Collected& sink)
{
    // Closes the file on every way out; a unique_ptr does not call its deleter for a null handle.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> handle(std::fopen(file.c_str(), "rb"), &std::fclose);
    std::string error;
    return ReadBmpGreyRows(handle.get(), size_t(fs::file_size(file)), sink, error);
}

void ExpectSamePicture(const Collected& own, const Collected& library)
{
    EXPECT_EQ(own.picture.columns, library.picture.columns);
    EXPECT_EQ(own.picture.rows, library.picture.rows);
    EXPECT_EQ(own.picture.xDensity, library.picture.xDensity);
    EXPECT_EQ(own.picture.unit, library.picture.unit);
    EXPECT_TRUE(own.inOrder);
    // Together with the order check this shows that the rows came through to the last one.
    EXPECT_EQ(own.next, own.picture.rows);
    EXPECT_TRUE(own.picture.levels == library.picture.levels);
    // Limits need checking only if the reader announced them. They must be the lowest and highest
    // level present in the picture, not merely bounds taken from the palette. An empty picture has
    // no such elements to dereference.
    if (own.ranged && !library.picture.levels.empty()) {
        const auto [low, high] = std::minmax_element(library.picture.levels.begin(), library.picture.levels.end());
        EXPECT_EQ(own.lowest, *low);
        EXPECT_EQ(own.highest, *high);
    }
}

} // namespace

TEST(imgBmpLevels, CoveredFilesGiveTheLibrarysLevelsExactly)
{
    const fs::path folder = testsupport::FreshFolder("bmplevels");
    Bmp tall;
    tall.width = 1500; // several bands of rows, the last one short
    tall.height = 1901;
    // The pattern follows the stored row, so changing the sign of the height gives the same row
    // bytes but a picture upside down. Both directions are thus tested across the bands.
    Bmp tallTopDown = tall;
    tallTopDown.height = -1901;
    Bmp tallOneBit = tall;
    tallOneBit.bits = 1;
    struct Case {
        const char* name;
        Bmp bmp;
    } cases[] = {
        {"8 bits, grey", {}},
        {"8 bits, colours", {.colourPalette = true}},
        {"8 bits, top-down", {.height = -3}},
        {"8 bits, a short palette", {.width = 6, .used = 20, .colourPalette = true}},
        {"8 bits, one row", {.width = 9, .height = 1}},
        {"4 bits, odd width", {.bits = 4, .width = 7, .colourPalette = true}},
        {"4 bits, top-down", {.bits = 4, .width = 9, .height = -4}},
        {"1 bit, odd width", {.bits = 1, .width = 13, .height = 5}},
        {"1 bit, colours", {.bits = 1, .width = 33, .colourPalette = true}},
        {"24 bits, odd width", {.bits = 24, .width = 5, .height = 4}},
        {"24 bits, top-down", {.bits = 24, .width = 3, .height = -2}},
        {"32 bits", {.bits = 32, .width = 5, .height = 3}},
        {"32 bits, top-down", {.bits = 32, .width = 2, .height = -3}},
        {"version 4 header", {.infoSize = 108, .colourPalette = true}},
        {"version 5 header", {.bits = 24, .infoSize = 124}},
        {"no resolution", {.pixelsPerMetre = 0}},
        {"a resolution below 0", {.pixelsPerMetre = -2048150000}},
        {"a gap before the rows", {.gap = 6}},
        {"a file size short of the file", {.sizeShift = -30}},
        {"tall, bottom-up", tall},
        {"tall, top-down", tallTopDown},
        {"tall, 1 bit", tallOneBit},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder / ("case" + std::to_string(index++) + ".bmp");
        picturetest::WriteBytes(file, c.bmp.Bytes());
        Collected own;
        // The own reader must take the file itself; falling back to the library would make the
        // comparison below meaningless.
        ASSERT_EQ(Own(file, own), imgBmpRead::Read);
        // Pictures of up to 8 bits must come as indices with a table and announce their limits; 24
        // and 32 bits must do neither.
        EXPECT_EQ(own.indexed, c.bmp.bits <= 8);
        EXPECT_EQ(own.ranged, c.bmp.bits <= 8);
        const Outcome library = ByLibrary(file);
        ASSERT_TRUE(library.read) << library.error;
        ExpectSamePicture(own, library.sink);
        // And through the reader every picture file goes through.
        imgGreyPicture picture;
        std::string error;
        ASSERT_TRUE(ReadGreyPicture(file.string(), picture, error)) << error;
        EXPECT_TRUE(picture.levels == library.sink.picture.levels);
    }
}

TEST(imgBmpLevels, TheProgramsOwnBmpFilesAreCovered)
{
    const fs::path folder = testsupport::FreshFolder("bmpown");
    // At one byte a pixel these widths need 3, 1, 0 and 3 bytes of padding.
    for (int width : {1, 3, 4, 257}) {
        SCOPED_TRACE(width);
        KorvaneImage image = picturetest::GreyPicture(width, 11, [](int c, int r) { return (c * 31 + r * 17) & 0xFF; });
        image.SetResolution(254, 254);
        const fs::path file = folder / ("grey" + std::to_string(width) + ".bmp");
        picturetest::WriteBmp(file, image);
        Collected own;
        ASSERT_EQ(Own(file, own), imgBmpRead::Read);
        const Outcome library = ByLibrary(file);
        ASSERT_TRUE(library.read) << library.error;
        ExpectSamePicture(own, library.sink);
    }
}

TEST(imgBmpLevels, OtherAndDamagedFilesAreLeftToTheLibrary)
{
    const fs::path folder = testsupport::FreshFolder("bmpother");
    // Some cases sit right at a limit. A row of 6 pixels has 2 bytes of padding, so cutting 3
    // takes a real pixel too. A stated size one byte past the file is enough to be left to the
    // library, though one that falls short is covered above.
    struct Case {
        const char* name;
        Bmp bmp;
    } cases[] = {
        {"run-length compressed", {.compression = 1}},
        {"bit fields", {.bits = 32, .compression = 3}},
        {"OS/2 header", {.infoSize = 12}},
        {"16 bits", {.bits = 16}},
        {"2 planes", {.planes = 2}},
        {"no width", {.width = 0}},
        {"no height", {.height = 0}},
        {"more colours than bits", {.bits = 4, .used = 17}},
        {"an index past the palette", {.width = 9, .used = 4, .badIndex = 200}},
        {"a palette on a colour picture", {.bits = 24, .used = 2}},
        {"rows cut short", {.width = 6, .cut = 3}},
        {"the offset past the end", {.offsetShift = 1000}},
        {"the offset inside the palette", {.offsetShift = -8}},
        {"cut inside the header", {.cut = 1024 + 15}},
        {"a width claiming more than the file", {.claimedWidth = 0x7FFFFFFF}},
        {"a file size past the file", {.sizeShift = 1}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.bmp.Bytes();
        const fs::path file = folder / ("case" + std::to_string(index++) + ".bmp");
        picturetest::WriteBytes(file, bytes);
        Collected own;
        EXPECT_EQ(Own(file, own), imgBmpRead::NotCovered);
        // The reader must decide before it hands out even the header, also for an index past the
        // palette. ReadGreyPictureRows() goes on to the library with the same sink, which must not
        // already hold part of a picture.
        EXPECT_EQ(own.picture.columns, 0); // nothing handed out
        // The reader of every picture file answers as the library does.
        const Outcome library = ByLibrary(file);
        Outcome both;
        both.read = ReadGreyPictureRows(file.string(), both.sink, both.error);
        EXPECT_EQ(both.read, library.read);
        EXPECT_EQ(both.error, library.error);
        // Not being covered does not mean being unreadable: where the library manages the file,
        // the levels are compared too, and otherwise the equal errors suffice.
        if (both.read)
            ExpectSamePicture(both.sink, library.sink);
    }
}

// The file the fuzz target found: its header states a file size past its 190 bytes. The library
// refuses it, so the reader of every picture must too, with the library's error.
TEST(imgBmpLevels, AStatedSizePastTheFileIsRefusedAsTheLibraryRefusesIt)
{
    const fs::path file = fs::path(CALVORA_TESTDATA) / "fuzz/greypicture/bmp-file-size-past-the-file.bmp";
    // Stops here if the sample is missing, since opening it would otherwise fail for a reason that
    // has nothing to do with its header.
    ASSERT_TRUE(fs::exists(file));
    Collected own;
    EXPECT_EQ(Own(file, own), imgBmpRead::NotCovered);
    const Outcome library = ByLibrary(file);
    Outcome both;
    both.read = ReadGreyPictureRows(file.string(), both.sink, both.error);
    EXPECT_FALSE(library.read);
    EXPECT_EQ(both.read, library.read);
    EXPECT_EQ(both.error, library.error);
    // Two empty errors would pass the comparison above, so the refusal must also come with a text.
    EXPECT_FALSE(both.error.empty());
}
