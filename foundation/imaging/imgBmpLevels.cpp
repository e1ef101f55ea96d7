// The plain BMP reader: the header checked whole against the file before anything is allocated,
// then the rows read a band at a time. The image library keeps 16-bit colour channels for every
// pixel of a picture it decodes, ten bytes a pixel; here a palette picture goes out as its indices
// and a table of their levels, and a colour one as levels, never more than a band held.
#include "foundation/imaging/imgBmpLevels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/imaging/imgBmpLayout.h"
#include "foundation/imaging/imgGreyPicture.h"

namespace {

constexpr size_t kFileHeader = 14;
// The largest header read: the version 5 header and a palette of 256 colours.
constexpr size_t kLargestHead = kFileHeader + 124 + 256 * 4;
// Pixels a band holds: its bytes and the sink's work on them stay in the cache.
constexpr uint64_t kBandPixels = uint64_t(1) << 18;

// The library's intensity of a colour of 8-bit channels, at 16 bits: the channels scaled by 257
// and weighted 306, 601 and 117 in 1024ths, the fraction dropped.
uint16_t Intensity(unsigned red, unsigned green, unsigned blue)
{
    return static_cast<uint16_t>((257u * red * 306u + 257u * green * 601u + 257u * blue * 117u) >> 10);
}

struct Layout : imgBmpLayout {
    uint16_t table[256] = {};
    double xDensity = 0.0; // pixels a centimetre
};

// The layout of a file this reader covers, with its palette's levels; false for any other file.
bool ParseLayout(const uint8_t* head, size_t headSize, size_t length, Layout& out)
{
    if (!ParseBmpLayout(head, headSize, length, out))
        return false;
    for (unsigned i = 0; i < out.colours; ++i) {
        const uint8_t* entry = head + out.palette + 4 * i; // blue, green, red, unused
        out.table[i] = Intensity(entry[2], entry[1], entry[0]);
    }
    // Pixels a metre, read unsigned as the library reads them.
    out.xDensity = out.xPerMetre / 100.0;
    return true;
}

// Reads the file's rows for the band of picture rows [first, first + count) into block, in the
// file's order.
bool ReadBand(std::FILE* file, const Layout& layout, int first, int count, std::vector<uint8_t>& block)
{
    const int fileRow = layout.topDown ? first : layout.rows - first - count;
    const size_t bytes = static_cast<size_t>(layout.rowBytes * uint64_t(count));
    block.resize(bytes);
    const uint64_t at = layout.offset + layout.rowBytes * uint64_t(fileRow);
    return std::fseek(file, static_cast<long>(at), SEEK_SET) == 0 && std::fread(block.data(), 1, bytes, file) == bytes;
}

// The bytes of picture row i of a band read by ReadBand.
const uint8_t* BandRow(const Layout& layout, const std::vector<uint8_t>& block, int i, int count)
{
    const int inBlock = layout.topDown ? i : count - 1 - i;
    return block.data() + layout.rowBytes * uint64_t(inBlock);
}

// A palette row's indices, one a byte.
void UnpackIndices(const uint8_t* row, unsigned bits, int columns, uint8_t* out)
{
    if (bits == 8) {
        std::memcpy(out, row, size_t(columns));
        return;
    }
    const unsigned perByte = 8 / bits, mask = (1u << bits) - 1;
    for (int c = 0; c < columns; ++c) {
        const unsigned shift = 8 - bits * (unsigned(c) % perByte + 1);
        out[c] = static_cast<uint8_t>((row[unsigned(c) / perByte] >> shift) & mask);
    }
}

int BandRows(const Layout& layout) { return static_cast<int>(std::max<uint64_t>(1, kBandPixels / layout.columns)); }

// The smallest and largest index of a row.
void IndexBounds(const uint8_t* row, size_t columns, uint8_t& smallest, uint8_t& largest)
{
    uint8_t low = smallest, high = largest;
    for (size_t c = 0; c < columns; ++c) {
        low = std::min(low, row[c]);
        high = std::max(high, row[c]);
    }
    smallest = low;
    largest = high;
}

// Palette pictures: a first pass finds the indices used (each must be in the palette) and so the
// range of levels, the second hands out the indices. Where the palette's levels never fall (a grey
// ramp), the smallest and largest index give the range: far cheaper than marking every index.
imgBmpRead ReadPalettePicture(std::FILE* file, const Layout& layout, const imgGreyPicture& header, imgGreyRowSink& sink,
                              std::string& error)
{
    const int bandRows = BandRows(layout);
    const size_t columns = size_t(layout.columns);
    std::vector<uint8_t> block, indices(size_t(bandRows) * columns);
    const bool rising = std::is_sorted(layout.table, layout.table + layout.colours);
    bool used[256] = {};
    uint8_t smallest = UINT8_MAX, largest = 0;
    for (int first = 0; first < layout.rows; first += bandRows) {
        const int count = std::min(bandRows, layout.rows - first);
        if (!ReadBand(file, layout, first, count, block))
            return imgBmpRead::NotCovered;
        for (int i = 0; i < count; ++i) {
            const uint8_t* row = BandRow(layout, block, i, count);
            if (layout.bits != 8) {
                UnpackIndices(row, layout.bits, layout.columns, indices.data());
                row = indices.data();
            }
            IndexBounds(row, columns, smallest, largest);
            if (!rising)
                for (size_t c = 0; c < columns; ++c)
                    used[row[c]] = true;
        }
    }
    // An index past the palette is the library's to judge.
    if (largest >= layout.colours)
        return imgBmpRead::NotCovered;
    uint16_t lowest = layout.table[smallest], highest = layout.table[largest];
    if (!rising) {
        lowest = UINT16_MAX;
        highest = 0;
        for (unsigned i = 0; i < layout.colours; ++i)
            if (used[i]) {
                lowest = std::min(lowest, layout.table[i]);
                highest = std::max(highest, layout.table[i]);
            }
    }
    if (!sink.Begin(header))
        return imgBmpRead::Stopped;
    sink.Range(lowest, highest);
    for (int first = 0; first < layout.rows; first += bandRows) {
        const int count = std::min(bandRows, layout.rows - first);
        if (!ReadBand(file, layout, first, count, block)) {
            error = "The picture's pixels could not be read";
            return imgBmpRead::Stopped;
        }
        for (int i = 0; i < count; ++i)
            UnpackIndices(BandRow(layout, block, i, count), layout.bits, layout.columns,
                          indices.data() + size_t(i) * columns);
        sink.IndexedRows(first, count, layout.columns, indices.data(), layout.table);
    }
    return imgBmpRead::Read;
}

// 24- and 32-bit pictures: blue, green and red (and a fourth byte, unused) a pixel.
imgBmpRead ReadColourPicture(std::FILE* file, const Layout& layout, const imgGreyPicture& header, imgGreyRowSink& sink,
                             std::string& error)
{
    if (!sink.Begin(header))
        return imgBmpRead::Stopped;
    const int bandRows = BandRows(layout);
    const size_t columns = size_t(layout.columns), step = layout.bits / 8;
    std::vector<uint8_t> block;
    std::vector<uint16_t> levels(size_t(bandRows) * columns);
    for (int first = 0; first < layout.rows; first += bandRows) {
        const int count = std::min(bandRows, layout.rows - first);
        if (!ReadBand(file, layout, first, count, block)) {
            error = "The picture's pixels could not be read";
            return imgBmpRead::Stopped;
        }
        for (int i = 0; i < count; ++i) {
            const uint8_t* pixel = BandRow(layout, block, i, count);
            uint16_t* level = levels.data() + size_t(i) * columns;
            for (size_t c = 0; c < columns; ++c, pixel += step)
                level[c] = Intensity(pixel[2], pixel[1], pixel[0]);
        }
        sink.Rows(first, count, levels.data());
    }
    return imgBmpRead::Read;
}

} // namespace

imgBmpRead ReadBmpGreyRows(std::FILE* file, size_t length, imgGreyRowSink& sink, std::string& error)
{
    uint8_t head[kLargestHead];
    const size_t wanted = std::min(length, kLargestHead);
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, wanted, file) != wanted)
        return imgBmpRead::NotCovered;
    Layout layout;
    if (!ParseLayout(head, wanted, length, layout))
        return imgBmpRead::NotCovered;
    imgGreyPicture header;
    header.columns = layout.columns;
    header.rows = layout.rows;
    header.xDensity = layout.xDensity;
    header.unit = imgResolutionUnit::PerCentimetre;
    return layout.colours > 0 ? ReadPalettePicture(file, layout, header, sink, error)
                              : ReadColourPicture(file, layout, header, sink, error);
}
