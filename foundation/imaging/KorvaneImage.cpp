#include "foundation/imaging/KorvaneImage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>

#include <lcms2.h>
#include <magick/api.h>

#include "foundation/imaging/imgBmpLayout.h"
#include "foundation/imaging/imgBmpWriter.h"
#include "foundation/imaging/imgMagickLibrary.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "platform/System.h"

namespace {

// Past this many pixels a picture is refused before the image library allocates it.
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;
// The most pixels a block of n bytes can describe: deflate packs a 1-bit PNG at most about
// 1032:1, eight pixels a byte, so anything claiming more is damaged.
uint64_t MaxPixelsForBlock(size_t size) { return (static_cast<uint64_t>(size) + 1024) * 8300; }

// Large blocks of pictures that went, kept for the next pictures of about their size: a paste of
// previews after an undo would otherwise fault in fresh pages for every picture, the heap having
// given the old ones back. Only large blocks are kept, up to a bound; a picture takes the smallest
// that holds it. Pixel stores and the decoded forms pictures are made from are kept apart, as
// their memory comes from different allocators.
template <class Block> class SpareBlocks {
public:
    SpareBlocks() { m_blocks.reserve(kMostBlocks); }
    static constexpr size_t kSmallest = size_t(256) << 10;
    static constexpr size_t kMostBytes = size_t(64) << 20;
    static constexpr size_t kMostBlocks = 64;

    // A kept block of at least bytes and less than twice that, emptied; none when none fits.
    Block Take(size_t bytes)
    {
        Block block;
        if (bytes < kSmallest)
            return block;
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t best = m_blocks.size();
        for (size_t i = 0; i < m_blocks.size(); ++i) {
            const size_t capacity = m_blocks[i].capacity();
            if (capacity >= bytes && capacity / 2 < bytes &&
                (best == m_blocks.size() || capacity < m_blocks[best].capacity()))
                best = i;
        }
        if (best == m_blocks.size())
            return block;
        block.swap(m_blocks[best]);
        m_blocks[best].swap(m_blocks.back());
        m_blocks.pop_back();
        m_bytes -= block.capacity();
        block.clear();
        return block;
    }
    // Keeps a large block while the bound allows (never allocating, as destructors call it);
    // leaves it to its owner otherwise.
    void Give(Block&& block)
    {
        const size_t capacity = block.capacity();
        if (capacity < kSmallest || capacity > kMostBytes)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_blocks.size() >= kMostBlocks || m_bytes + capacity > kMostBytes)
            return;
        m_bytes += capacity;
        m_blocks.push_back(std::move(block));
    }

private:
    std::mutex m_mutex;
    std::vector<Block> m_blocks;
    size_t m_bytes = 0;
};

// Never destroyed: pictures held by other statics go after them at exit.
SpareBlocks<utZeroedBytes>& SparePixels()
{
    static auto* spares = new SpareBlocks<utZeroedBytes>;
    return *spares;
}
SpareBlocks<std::vector<uint8_t>>& SpareDecodedForms()
{
    static auto* spares = new SpareBlocks<std::vector<uint8_t>>;
    return *spares;
}

void InitialiseLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        InitializeMagick(nullptr);
        SetMagickResourceLimit(PixelsResource, static_cast<magick_int64_t>(kMaxPixels));
    });
}

// The codec prefix of a picture file's extension (without case); none for other files.
const char* FileCodec(const std::string& path)
{
    const size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.')
        return nullptr;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "jpg" || ext == "jpeg")
        return "JPEG:";
    if (ext == "bmp")
        return "BMP:";
    if (ext == "png")
        return "PNG:";
    if (ext == "tif" || ext == "tiff")
        return "TIFF:";
    if (ext == "gif")
        return "GIF:";
    return nullptr;
}

// The image library's writer of a format code, and the codec prefix that reads it.
struct FormatCodec {
    int32_t format;
    const char* writer;
    const char* reader;
};
// In the order a picture of no stated format is tried: those whose data open with a signature
// first, the targa and wireless bitmaps (whose headers say little) last.
constexpr FormatCodec kCodecs[] = {
    {KorvaneImage::FormatBmp, "BMP3", "BMP:"},   {KorvaneImage::FormatJpeg, "JPEG", "JPEG:"},
    {KorvaneImage::FormatPng, "PNG", "PNG:"},    {KorvaneImage::FormatTiff, "TIFF", "TIFF:"},
    {KorvaneImage::FormatGif, "GIF", "GIF:"},    {KorvaneImage::FormatPcx, "PCX", "PCX:"},
    {KorvaneImage::FormatIco, "ICO", "ICO:"},    {KorvaneImage::FormatTga, "TGA", "TGA:"},
    {KorvaneImage::FormatWbmp, "WBMP", "WBMP:"},
};

const FormatCodec* CodecOf(int32_t format)
{
    for (const FormatCodec& codec : kCodecs)
        if (codec.format == format)
            return &codec;
    return nullptr;
}

const char* MagickName(int32_t format)
{
    const FormatCodec* codec = CodecOf(format);
    return codec ? codec->writer : nullptr;
}

// The image library's structures, freed on every path.
struct GmImage {
    Image* image = nullptr;
    ~GmImage()
    {
        if (image)
            DestroyImage(image);
    }
};
struct GmInfo {
    ImageInfo* info = CloneImageInfo(nullptr);
    ~GmInfo() { DestroyImageInfo(info); }
};
struct GmException {
    ExceptionInfo info;
    GmException() { GetExceptionInfo(&info); }
    ~GmException() { DestroyExceptionInfo(&info); }
};

int ColourDistance(const utPaletteEntry& a, int red, int green, int blue)
{
    const int dr = a.red - red, dg = a.green - green, db = a.blue - blue;
    return dr * dr + dg * dg + db * db;
}

int NearestEntry(const utPaletteEntry* palette, int first, int n, int red, int green, int blue)
{
    int best = first;
    int bestDistance = ColourDistance(palette[first], red, green, blue);
    for (int i = first + 1; i < n && bestDistance > 0; ++i) {
        const int d = ColourDistance(palette[i], red, green, blue);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

} // namespace

KorvaneImage::KorvaneImage() = default;

KorvaneImage::KorvaneImage(int width, int height, int bitsPerPixel, int imageType) : m_imageType(imageType)
{
    const bool known =
        bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!known || width <= 0 || height <= 0 || static_cast<uint64_t>(width) * uint64_t(height) > kMaxPixels)
        return;
    m_bpp = bitsPerPixel;
    try {
        const size_t bytes = static_cast<size_t>(width) * size_t(height) * size_t(PixelBytes());
        m_pixels = SparePixels().Take(bytes);
        if (m_pixels.capacity() >= bytes) {
            m_pixels.assign(bytes, 0); // kept memory holds an earlier picture
        } else {
            // A large picture (a grid's preview, say) is written whole soon after: its memory is
            // advised into huge pages before the first write, so that it faults far fewer pages.
            // A fresh store is zeroed already: the bytes are not written again here.
            m_pixels.reserve(bytes);
            System::AdviseHugePages(m_pixels.data(), bytes);
            m_pixels.resize(bytes);
        }
        if (bitsPerPixel == 32)
            m_alpha.assign(static_cast<size_t>(width) * size_t(height), 255);
    } catch (const std::bad_alloc&) {
        Clear();
        return;
    }
    m_width = width;
    m_height = height;
    if (IsIndexed()) {
        const int n = 1 << bitsPerPixel;
        m_palette.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const auto grey = static_cast<uint8_t>(i * 255 / (n - 1));
            m_palette[size_t(i)] = {grey, grey, grey, 0};
        }
    }
}

KorvaneImage::KorvaneImage(const KorvaneImage& other) = default;
KorvaneImage& KorvaneImage::operator=(const KorvaneImage& other) = default;

KorvaneImage::KorvaneImage(KorvaneImage&& other) noexcept { *this = std::move(other); }

KorvaneImage& KorvaneImage::operator=(KorvaneImage&& other) noexcept
{
    if (this == &other)
        return *this;
    m_width = std::exchange(other.m_width, 0);
    m_height = std::exchange(other.m_height, 0);
    m_bpp = std::exchange(other.m_bpp, 0);
    m_imageType = std::exchange(other.m_imageType, 0);
    m_pixels = std::move(other.m_pixels);
    m_alpha = std::move(other.m_alpha);
    m_palette = std::move(other.m_palette);
    m_transIndex = std::exchange(other.m_transIndex, -1);
    m_transColour = std::exchange(other.m_transColour, utPaletteEntry{});
    m_xDpi = std::exchange(other.m_xDpi, 0.0);
    m_yDpi = std::exchange(other.m_yDpi, 0.0);
    Pixels().swap(other.m_pixels);
    other.m_alpha.clear();
    other.m_palette.clear();
    return *this;
}
KorvaneImage::~KorvaneImage() { SparePixels().Give(std::move(m_pixels)); }

void KorvaneImage::Clear()
{
    m_width = m_height = m_bpp = 0;
    Pixels().swap(m_pixels);
    m_alpha.clear();
    m_palette.clear();
    m_transIndex = -1;
}

void KorvaneImage::SetPaletteEntries(const utPaletteEntry* entries, int n)
{
    if (!entries || n <= 0)
        return;
    n = std::min(n, GetNumColors());
    std::copy(entries, entries + n, m_palette.begin());
}

void KorvaneImage::SetTransIndex(int index)
{
    if (index < 0)
        m_transIndex = -1;
    else
        m_transIndex = index < GetNumColors() ? index : 0;
}

bool KorvaneImage::IsTransparent(int x, int y) const
{
    if (!Inside(x, y))
        return false;
    if (IsIndexed() && m_transIndex >= 0 && m_pixels[Offset(x, y)] == m_transIndex)
        return true;
    return AlphaIsValid() && GetAlpha(x, y) == 0;
}

utPaletteEntry KorvaneImage::GetPixelColor(int x, int y, bool alpha) const
{
    if (!Inside(x, y))
        return {};
    utPaletteEntry colour;
    const uint8_t* p = &m_pixels[Offset(x, y)];
    if (IsIndexed()) {
        if (*p < m_palette.size())
            colour = m_palette[*p];
    } else {
        colour = {p[0], p[1], p[2], 0};
    }
    colour.alpha = alpha ? GetAlpha(x, y) : 0;
    return colour;
}

void KorvaneImage::SetPixelColor(int x, int y, const utPaletteEntry& colour, bool alpha)
{
    if (!Inside(x, y))
        return;
    uint8_t* p = &m_pixels[Offset(x, y)];
    if (IsIndexed()) {
        if (!m_palette.empty())
            *p = static_cast<uint8_t>(
                NearestEntry(m_palette.data(), 0, GetNumColors(), colour.red, colour.green, colour.blue));
    } else {
        p[0] = colour.blue;
        p[1] = colour.green;
        p[2] = colour.red;
    }
    if (alpha && AlphaIsValid())
        SetAlpha(x, y, colour.alpha);
}

void KorvaneImage::SetPixelIndex(int x, int y, uint8_t index)
{
    if (Inside(x, y) && IsIndexed() && index < m_palette.size())
        m_pixels[Offset(x, y)] = index;
}

uint8_t KorvaneImage::GetPixelIndex(int x, int y) const
{
    if (!Inside(x, y))
        return m_transIndex >= 0 ? static_cast<uint8_t>(m_transIndex) : 0;
    return IsIndexed() ? m_pixels[Offset(x, y)] : 0;
}

bool KorvaneImage::IncreaseBpp(int bitsPerPixel)
{
    if (!IsValid() || bitsPerPixel < m_bpp)
        return false;
    if (bitsPerPixel == m_bpp)
        return true;
    if (IsIndexed() && (bitsPerPixel == 4 || bitsPerPixel == 8)) {
        m_palette.resize(size_t(1) << bitsPerPixel);
        m_bpp = bitsPerPixel;
        return true;
    }
    if (bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    if (IsIndexed()) {
        Pixels colours;
        try {
            colours.resize(m_pixels.size() * 3);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (size_t i = 0; i < m_pixels.size(); ++i) {
            const utPaletteEntry e = m_pixels[i] < m_palette.size() ? m_palette[m_pixels[i]] : utPaletteEntry{};
            colours[3 * i] = e.blue;
            colours[3 * i + 1] = e.green;
            colours[3 * i + 2] = e.red;
        }
        m_pixels.swap(colours);
        m_palette.clear();
        m_transIndex = -1;
    }
    if (bitsPerPixel == 32 && !AlphaCreate())
        return false;
    m_bpp = bitsPerPixel;
    return true;
}

namespace {

// The nearest of a palette's entries to a colour, as the plain search over them in index order
// finds it (the lowest index among equals), searched from the entries sorted by red outwards:
// a side stops once its red difference alone exceeds the best distance.
class NearestColour {
public:
    NearestColour(const utPaletteEntry* palette, int first, int n)
    {
        for (int i = first; i < n; ++i)
            m_entries.push_back({palette[i].red, palette[i].green, palette[i].blue, i});
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.red != b.red ? a.red < b.red : a.index < b.index; });
    }
    int Find(int red, int green, int blue) const
    {
        const auto start =
            std::lower_bound(m_entries.begin(), m_entries.end(), red, [](const Entry& e, int r) { return e.red < r; });
        int best = -1, bestDistance = 0;
        auto consider = [&](const Entry& e) {
            const int dr = e.red - red, dg = e.green - green, db = e.blue - blue;
            const int d = dr * dr + dg * dg + db * db;
            if (best < 0 || d < bestDistance || (d == bestDistance && e.index < best)) {
                best = e.index;
                bestDistance = d;
            }
        };
        auto up = start, down = start;
        while (up != m_entries.end() || down != m_entries.begin()) {
            if (up != m_entries.end()) {
                const int dr = up->red - red;
                if (best >= 0 && dr * dr > bestDistance)
                    up = m_entries.end();
                else
                    consider(*up++);
            }
            if (down != m_entries.begin()) {
                const int dr = red - (down - 1)->red;
                if (best >= 0 && dr * dr > bestDistance)
                    down = m_entries.begin();
                else
                    consider(*--down);
            }
        }
        return best;
    }

private:
    struct Entry {
        int red, green, blue, index;
    };
    std::vector<Entry> m_entries;
};

} // namespace

bool KorvaneImage::DecreaseBppDithered(const utPaletteEntry* palette, int n, int firstEntry, utProgressBar* progress)
{
    if (!IsValid() || !palette || n < 1 || n > 256 || firstEntry < 0 || firstEntry >= n)
        return false;
    Pixels indices;
    // Errors of the current and the next row, three channels a pixel, with a pixel of slack each side.
    std::vector<int> current, next;
    try {
        indices.resize(static_cast<size_t>(m_width) * size_t(m_height));
        current.assign(size_t(m_width + 2) * 3, 0);
        next.assign(size_t(m_width + 2) * 3, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const NearestColour nearest(palette, firstEntry, n);
    const bool indexed = IsIndexed();
    // Progress is told about a hundred times over the picture, and a cancel stops it there.
    const int rowsAStep = std::max(1, m_height / 100);
    for (int y = 0; y < m_height; ++y) {
        if (progress && y % rowsAStep == 0 &&
            (!progress->SetPercentProgress(int(int64_t(y) * 100 / m_height)) || progress->IsCancelled()))
            return false;
        std::fill(next.begin(), next.end(), 0);
        const uint8_t* source = &m_pixels[Offset(0, y)];
        uint8_t* out = &indices[static_cast<size_t>(y) * size_t(m_width)];
        for (int x = 0; x < m_width; ++x) {
            utPaletteEntry c;
            if (indexed) {
                if (source[x] < m_palette.size())
                    c = m_palette[source[x]];
            } else {
                c = {source[3 * x], source[3 * x + 1], source[3 * x + 2], 0};
            }
            int* e = &current[size_t(x + 1) * 3];
            const int want[3] = {std::clamp(c.red + e[0] / 16, 0, 255), std::clamp(c.green + e[1] / 16, 0, 255),
                                 std::clamp(c.blue + e[2] / 16, 0, 255)};
            const int index = nearest.Find(want[0], want[1], want[2]);
            out[x] = static_cast<uint8_t>(index);
            const int got[3] = {palette[index].red, palette[index].green, palette[index].blue};
            for (int k = 0; k < 3; ++k) {
                const int err = want[k] - got[k];
                current[size_t(x + 2) * 3 + size_t(k)] += err * 7;
                next[size_t(x) * 3 + size_t(k)] += err * 3;
                next[size_t(x + 1) * 3 + size_t(k)] += err * 5;
                next[size_t(x + 2) * 3 + size_t(k)] += err;
            }
        }
        current.swap(next);
    }
    m_pixels.swap(indices);
    m_palette.assign(palette, palette + n);
    m_bpp = 8;
    m_transIndex = -1;
    return true;
}

void KorvaneImage::AlphaDelete() { m_alpha.clear(); }

bool KorvaneImage::AlphaCreate()
{
    if (!IsValid())
        return false;
    if (AlphaIsValid())
        return true;
    try {
        m_alpha.assign(static_cast<size_t>(m_width) * size_t(m_height), 255);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint8_t KorvaneImage::GetAlpha(int x, int y) const
{
    if (!AlphaIsValid() || !Inside(x, y))
        return 255;
    return m_alpha[static_cast<size_t>(y) * size_t(m_width) + size_t(x)];
}

void KorvaneImage::SetAlpha(int x, int y, uint8_t alpha)
{
    if (AlphaIsValid() && Inside(x, y))
        m_alpha[static_cast<size_t>(y) * size_t(m_width) + size_t(x)] = alpha;
}

namespace {

constexpr double kMetresPerInch = 0.0254;

// 72 dots per inch where none is set, as pictures without a resolution are shown.
uint32_t DpiToPelsPerMetre(double dpi)
{
    if (!(dpi > 0.0) || dpi > 1e6)
        return 2835;
    return static_cast<uint32_t>(std::lround(dpi / kMetresPerInch));
}

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

void KorvaneImage::SetResolution(double xDpi, double yDpi)
{
    m_xDpi = std::isfinite(xDpi) && xDpi > 0.0 ? xDpi : 0.0;
    m_yDpi = std::isfinite(yDpi) && yDpi > 0.0 ? yDpi : 0.0;
}

double KorvaneImage::GetDpi() const
{
    const double mean = (m_xDpi + m_yDpi) / 2.0;
    return mean > 0.0 ? mean : 300.0;
}

bool KorvaneImage::DecodeDib(const uint8_t* block, size_t size)
{
    constexpr size_t kFileHeader = 14;
    if (!block || size < 40)
        return false;
    const uint32_t headerSize = GetU32(block);
    if (headerSize < 40 || headerSize > size)
        return false;
    const uint16_t bits = static_cast<uint16_t>(block[14] | block[15] << 8);
    const uint32_t compression = GetU32(block + 16);
    uint64_t colours = GetU32(block + 32);
    if (colours == 0 && bits > 0 && bits <= 8)
        colours = uint64_t(1) << bits;
    // Three colour masks follow a plain information header of bit-field pictures.
    const uint64_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    const uint64_t bitsOffset = kFileHeader + headerSize + masks + colours * 4;
    if (bitsOffset > kFileHeader + size || size > UINT32_MAX - kFileHeader)
        return false;
    std::vector<uint8_t> file;
    file.reserve(kFileHeader + size);
    file.push_back('B');
    file.push_back('M');
    PutU32(file, static_cast<uint32_t>(kFileHeader + size));
    PutU32(file, 0);
    PutU32(file, static_cast<uint32_t>(bitsOffset));
    file.insert(file.end(), block, block + size);
    KorvaneImage decoded;
    if (!decoded.Decode(file.data(), file.size(), FormatBmp))
        return false;
    decoded.SetResolution(static_cast<int32_t>(GetU32(block + 24)) * kMetresPerInch,
                          static_cast<int32_t>(GetU32(block + 28)) * kMetresPerInch);
    *this = std::move(decoded);
    return true;
}

std::vector<uint8_t> KorvaneImage::GetDib() const
{
    std::vector<uint8_t> out;
    if (!IsValid())
        return out;
    const bool indexed = IsIndexed();
    const uint32_t bits = indexed ? 8 : 24;
    const size_t stride = (size_t(m_width) * bits / 8 + 3) & ~size_t(3);
    const uint32_t colours = indexed ? static_cast<uint32_t>(m_palette.size()) : 0;
    out.reserve(40 + colours * 4 + stride * size_t(m_height));
    PutU32(out, 40);
    PutU32(out, static_cast<uint32_t>(m_width));
    PutU32(out, static_cast<uint32_t>(m_height));
    PutU16(out, 1);
    PutU16(out, bits);
    PutU32(out, 0);
    PutU32(out, static_cast<uint32_t>(stride * size_t(m_height)));
    PutU32(out, DpiToPelsPerMetre(m_xDpi));
    PutU32(out, DpiToPelsPerMetre(m_yDpi));
    PutU32(out, colours);
    PutU32(out, 0);
    for (const utPaletteEntry& e : m_palette) {
        out.push_back(e.blue);
        out.push_back(e.green);
        out.push_back(e.red);
        out.push_back(0);
    }
    const size_t rowBytes = size_t(m_width) * size_t(PixelBytes());
    for (int y = 0; y < m_height; ++y) {
        const uint8_t* row = &m_pixels[Offset(0, y)];
        out.insert(out.end(), row, row + rowBytes);
        out.insert(out.end(), stride - rowBytes, 0);
    }
    return out;
}

bool KorvaneImage::RotateRight()
{
    if (!IsValid())
        return false;
    KorvaneImage turned(*this);
    turned.m_width = m_height;
    turned.m_height = m_width;
    const int bytes = PixelBytes();
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            // Clockwise as seen with rows up: the left column becomes the top row.
            const int tx = y, ty = m_width - 1 - x;
            std::memcpy(&turned.m_pixels[turned.Offset(tx, ty)], &m_pixels[Offset(x, y)], size_t(bytes));
            if (AlphaIsValid())
                turned.m_alpha[size_t(ty) * size_t(turned.m_width) + size_t(tx)] =
                    m_alpha[size_t(y) * size_t(m_width) + size_t(x)];
        }
    *this = std::move(turned);
    return true;
}

bool KorvaneImage::RotateLeft() { return RotateRight() && RotateRight() && RotateRight(); }

void KorvaneImage::FlipHorizontal()
{
    const int bytes = PixelBytes();
    for (int y = 0; y < m_height; ++y)
        for (int x = 0, mx = m_width - 1; x < mx; ++x, --mx) {
            std::swap_ranges(&m_pixels[Offset(x, y)], &m_pixels[Offset(x, y)] + bytes, &m_pixels[Offset(mx, y)]);
            if (AlphaIsValid())
                std::swap(m_alpha[size_t(y) * size_t(m_width) + size_t(x)],
                          m_alpha[size_t(y) * size_t(m_width) + size_t(mx)]);
        }
}

void KorvaneImage::FlipVertical()
{
    const size_t rowBytes = size_t(m_width) * size_t(PixelBytes());
    for (int y = 0, my = m_height - 1; y < my; ++y, --my) {
        std::swap_ranges(&m_pixels[Offset(0, y)], &m_pixels[Offset(0, y)] + rowBytes, &m_pixels[Offset(0, my)]);
        if (AlphaIsValid())
            std::swap_ranges(&m_alpha[size_t(y) * size_t(m_width)], &m_alpha[size_t(y) * size_t(m_width)] + m_width,
                             &m_alpha[size_t(my) * size_t(m_width)]);
    }
}

namespace {

// The image library's copy of a picture, rows top-down; none when memory runs out.
Image* ToMagick(const KorvaneImage& source)
{
    GmInfo info;
    GmImage made;
    made.image = AllocateImage(info.info);
    if (!made.image)
        return nullptr;
    Image* image = made.image;
    image->columns = static_cast<unsigned long>(source.GetWidth());
    image->rows = static_cast<unsigned long>(source.GetHeight());
    image->compression = NoCompression;
    const bool indexed = source.IsIndexed() && source.GetNumColors() > 0;
    if (indexed) {
        if (!AllocateImageColormap(image, static_cast<unsigned long>(source.GetNumColors())))
            return nullptr;
        for (int i = 0; i < source.GetNumColors(); ++i) {
            const utPaletteEntry& e = source.GetPalette()[size_t(i)];
            image->colormap[i].red = ScaleCharToQuantum(e.red);
            image->colormap[i].green = ScaleCharToQuantum(e.green);
            image->colormap[i].blue = ScaleCharToQuantum(e.blue);
            image->colormap[i].opacity = OpaqueOpacity;
        }
    } else {
        image->storage_class = DirectClass;
    }
    image->matte = source.AlphaIsValid() ? MagickTrue : MagickFalse;
    const int w = source.GetWidth();
    for (int row = 0; row < source.GetHeight(); ++row) {
        const int y = source.GetHeight() - 1 - row;
        PixelPacket* p = SetImagePixels(image, 0, row, image->columns, 1);
        if (!p)
            return nullptr;
        IndexPacket* indexes = indexed ? AccessMutableIndexes(image) : nullptr;
        for (int x = 0; x < w; ++x) {
            const utPaletteEntry c = source.GetPixelColor(x, y, true);
            if (indexes)
                indexes[x] = source.GetPixelIndex(x, y);
            p[x].red = ScaleCharToQuantum(c.red);
            p[x].green = ScaleCharToQuantum(c.green);
            p[x].blue = ScaleCharToQuantum(c.blue);
            p[x].opacity = static_cast<Quantum>(MaxRGB - ScaleCharToQuantum(c.alpha));
        }
        if (!SyncImagePixels(image))
            return nullptr;
    }
    Image* out = made.image;
    made.image = nullptr;
    return out;
}

// The library's picture as this program's image: palette pictures of at most 256 colours keep
// their indices, others become 24-bit; a matte channel becomes the alpha plane.
bool FromMagick(Image* image, KorvaneImage& out)
{
    GmException ex;
    const auto w = static_cast<int>(image->columns), h = static_cast<int>(image->rows);
    const bool indexed = image->storage_class == PseudoClass && image->colors > 0 && image->colors <= 256;
    const int bpp = indexed ? (image->colors <= 2 ? 1 : image->colors <= 16 ? 4 : 8) : 24;
    KorvaneImage made(w, h, bpp);
    if (!made.IsValid())
        return false;
    if (indexed) {
        std::vector<utPaletteEntry> palette(size_t(made.GetNumColors()));
        for (unsigned long i = 0; i < image->colors; ++i)
            palette[i] = {ScaleQuantumToChar(image->colormap[i].blue), ScaleQuantumToChar(image->colormap[i].green),
                          ScaleQuantumToChar(image->colormap[i].red), 0};
        made.SetPaletteEntries(palette.data(), made.GetNumColors());
        // A palette picture's transparent colour (a GIF's) is one entry of its map: that entry
        // is kept as the transparent index, the others stay opaque colours.
        if (image->matte)
            for (unsigned long i = 0; i < image->colors; ++i)
                if (image->colormap[i].opacity == TransparentOpacity) {
                    made.SetTransIndex(int(i));
                    break;
                }
    }
    if (image->matte && !made.AlphaCreate())
        return false;
    for (int row = 0; row < h; ++row) {
        const int y = h - 1 - row;
        const PixelPacket* p = AcquireImagePixels(image, 0, row, image->columns, 1, &ex.info);
        if (!p)
            return false;
        const IndexPacket* indexes = indexed ? AccessImmutableIndexes(image) : nullptr;
        if (indexed && !indexes)
            return false;
        for (int x = 0; x < w; ++x) {
            if (indexed) {
                // A damaged picture may hold an index past its colour map.
                if (indexes[x] >= image->colors)
                    return false;
                made.SetPixelIndex(x, y, static_cast<uint8_t>(indexes[x]));
            } else {
                made.SetPixelColor(
                    x, y,
                    {ScaleQuantumToChar(p[x].blue), ScaleQuantumToChar(p[x].green), ScaleQuantumToChar(p[x].red), 0});
            }
            if (image->matte)
                made.SetAlpha(x, y, static_cast<uint8_t>(255 - ScaleQuantumToChar(p[x].opacity)));
        }
    }
    // Resolutions per centimetre are turned into dots per inch; a picture without units keeps
    // its numbers as dots per inch.
    const double perInch = image->units == PixelsPerCentimeterResolution ? 2.54 : 1.0;
    made.SetResolution(image->x_resolution * perInch, image->y_resolution * perInch);
    out = std::move(made);
    return true;
}

} // namespace

bool KorvaneImage::Rotate(double degrees)
{
    if (!IsValid() || !std::isfinite(degrees))
        return false;
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0)
        turn += 360.0;
    if (turn == 0.0)
        return true;
    if (turn == 90.0)
        return RotateRight();
    if (turn == 180.0)
        return RotateRight() && RotateRight();
    if (turn == 270.0)
        return RotateLeft();
    InitialiseLibrary();
    KorvaneImage source(*this);
    if (!source.IncreaseBpp(32))
        return false;
    GmImage image;
    image.image = ToMagick(source);
    if (!image.image)
        return false;
    image.image->background_color.opacity = TransparentOpacity;
    GmException ex;
    // The library turns clockwise for positive angles with its rows top-down, as seen.
    GmImage turned;
    turned.image = RotateImage(image.image, turn, &ex.info);
    if (!turned.image)
        return false;
    turned.image->matte = MagickTrue;
    KorvaneImage result;
    if (!FromMagick(turned.image, result) || !result.IncreaseBpp(32))
        return false;
    *this = std::move(result);
    return true;
}

bool KorvaneImage::ReduceTo8Bits()
{
    if (!IsValid())
        return false;
    if (IsIndexed())
        return m_bpp == 8 || IncreaseBpp(8);
    AlphaDelete();
    utCQuantizer quantizer(256, 8);
    const std::vector<uint8_t> dib = GetDib();
    if (!quantizer.ProcessImage(dib.data(), dib.size()))
        return false;
    std::vector<utPaletteEntry> palette = quantizer.GetColorTable();
    if (palette.empty())
        return false;
    // A full table of 256 entries, so that the picture is stored at 8 bits a pixel whatever
    // number of colours it uses; the padding repeats the last colour, so the nearest entry of
    // every pixel is one of the quantiser's.
    palette.resize(256, palette.back());
    return DecreaseBppDithered(palette.data(), 256);
}

bool KorvaneImage::IsKnownFormat(int32_t format) { return CodecOf(format) != nullptr; }

bool KorvaneImage::Encode(uint8_t*& block, int32_t& size, int32_t format) const
{
    // A block the caller still holds would be lost.
    if (block)
        return false;
    if (format == FormatBmp)
        return imgWriteBmp(*this, block, size);
    return EncodeThroughImageLibrary(*this, format, block, size);
}

bool EncodeThroughImageLibrary(const KorvaneImage& picture, int32_t format, uint8_t*& block, int32_t& size)
{
    block = nullptr;
    size = 0;
    const char* name = MagickName(format);
    if (!picture.IsValid() || !name)
        return false;
    InitialiseLibrary();
    {
        // A format the library only reads (ICO) is refused before it is asked: its failed write
        // would keep the blob it started.
        GmException ex;
        const MagickInfo* coder = GetMagickInfo(name, &ex.info);
        if (!coder || !coder->encoder)
            return false;
    }
    GmImage image;
    if (format == KorvaneImage::FormatGif && !picture.IsIndexed()) {
        KorvaneImage reduced(picture);
        if (!reduced.ReduceTo8Bits())
            return false;
        image.image = ToMagick(reduced);
    } else {
        image.image = ToMagick(picture);
    }
    if (!image.image)
        return false;
    GmInfo info;
    std::strncpy(info.info->magick, name, MaxTextExtent - 1);
    std::strncpy(image.image->magick, name, MaxTextExtent - 1);
    // Each format's own compression, which every reader of it decodes: GIF with LZW, PNG with
    // deflate; JPEG as the library writes it; BMP and TIFF plain.
    switch (format) {
    case KorvaneImage::FormatGif: info.info->compression = image.image->compression = LZWCompression; break;
    case KorvaneImage::FormatPng: info.info->compression = image.image->compression = ZipCompression; break;
    case KorvaneImage::FormatJpeg: break;
    default: info.info->compression = image.image->compression = NoCompression; break;
    }
    GmException ex;
    size_t length = 0;
    void* blob = ImageToBlob(info.info, image.image, &length, &ex.info);
    if (!blob)
        return false;
    if (length == 0 || length > INT32_MAX) {
        MagickFree(blob);
        return false;
    }
    block = new (std::nothrow) uint8_t[length];
    if (block) {
        std::memcpy(block, blob, length);
        size = static_cast<int32_t>(length);
    }
    MagickFree(blob);
    return block != nullptr;
}

namespace {

// An sRGB profile made by the colour engine the image library transforms with; empty when it
// cannot be made.
const std::vector<uint8_t>& SrgbProfile()
{
    static const std::vector<uint8_t> profile = [] {
        std::vector<uint8_t> bytes;
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsUInt32Number length = 0;
        if (srgb && cmsSaveProfileToMem(srgb, nullptr, &length) && length > 0) {
            bytes.resize(length);
            if (!cmsSaveProfileToMem(srgb, bytes.data(), &length))
                bytes.clear();
        }
        if (srgb)
            cmsCloseProfile(srgb);
        return bytes;
    }();
    return profile;
}

} // namespace

bool PictureToSrgb(Image* image)
{
    if (!image || image->colorspace != CMYKColorspace)
        return true;
    // The file's own profile says what its inks look like; without one, the library's plain
    // conversion (the one its own tools use) gives the colours it shows.
    size_t length = 0;
    const unsigned char* embedded = GetImageProfile(image, "ICM", &length);
    std::vector<uint8_t> srgb = SrgbProfile();
    if (embedded && length > 0 && !srgb.empty() && ProfileImage(image, "ICM", srgb.data(), srgb.size(), MagickTrue) &&
        image->colorspace != CMYKColorspace)
        return true;
    return TransformColorspace(image, RGBColorspace) && image->colorspace != CMYKColorspace;
}

namespace {

// The picture in the block through the codec named by prefix ("PNG:"); false when it is not one.
bool DecodeWith(const char* prefix, const uint8_t* block, size_t size, KorvaneImage& out)
{
    InitialiseLibrary();
    GmInfo info;
    // Only the codec asked for is tried; the library would otherwise guess from the bytes.
    std::strncpy(info.info->filename, prefix, MaxTextExtent - 1);
    GmException ex;
    {
        GmImage header;
        header.image = PingBlob(info.info, block, size, &ex.info);
        if (!header.image)
            return false;
        const uint64_t pixels = static_cast<uint64_t>(header.image->columns) * header.image->rows;
        if (pixels == 0 || pixels > kMaxPixels || pixels > MaxPixelsForBlock(size) ||
            !KorvaneImage::FitsMemoryBudget(pixels))
            return false;
    }
    GmImage image;
    image.image = BlobToImage(info.info, block, size, &ex.info);
    if (!image.image || ex.info.severity >= ErrorException || !PictureToSrgb(image.image))
        return false;
    return FromMagick(image.image, out);
}

} // namespace

// The program stores its own pictures (previews, bitmaps) as plain BMPs. The image library's
// reader takes each through its pixel cache, eight bytes a pixel, before the copy out of it: for
// a preview of half a million pixels a 5 MB block a picture, most of the time of reading a job's
// or a paste's pictures. Read here, the rows go straight into the image. The result is the
// library's to the pixel, palette and resolution; any form or value not handled here (other
// depths, compression, top-down rows, an index past the palette, a short block) is left to it.
bool KorvaneImage::DecodePlainBmp(const uint8_t* block, size_t size)
{
    // Of the plain files, those the program writes itself: the 40-byte header, bottom-up rows of
    // 8 bits through a palette or 24 bits, a resolution the library reads as it is stored.
    imgBmpLayout layout;
    if (!ParseBmpLayout(block, size, size, layout) || layout.infoSize != 40 || layout.topDown ||
        (layout.bits != 8 && layout.bits != 24) || int32_t(layout.xPerMetre) < 0 || int32_t(layout.yPerMetre) < 0)
        return false;
    const int32_t width = layout.columns, height = layout.rows;
    const uint64_t colours = layout.colours, stride = layout.rowBytes;
    const auto bits = layout.bits;
    const auto xPels = int32_t(layout.xPerMetre), yPels = int32_t(layout.yPerMetre);

    // As the library gives them: a palette picture keeps the fewest index bits its colours need.
    const int depth = bits == 24 ? 24 : colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
    KorvaneImage made(width, height, depth);
    if (!made.IsValid())
        return false;
    const uint8_t* rows = block + layout.offset;
    const size_t rowBytes = size_t(width) * size_t(made.PixelBytes());
    if (bits == 8) {
        std::vector<utPaletteEntry> palette(size_t(made.GetNumColors()));
        const uint8_t* entry = block + layout.palette;
        for (size_t i = 0; i < colours; ++i, entry += 4)
            palette[i] = {entry[0], entry[1], entry[2], 0};
        made.SetPaletteEntries(palette.data(), made.GetNumColors());
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = rows + uint64_t(y) * stride;
            if (colours < 256 && std::any_of(row, row + width, [&](uint8_t index) { return index >= colours; }))
                return false;
        }
    }
    // Both keep their rows bottom-up, a 24-bit pixel as blue, green, red.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(&made.m_pixels[size_t(y) * rowBytes], rows + uint64_t(y) * stride, rowBytes);
    // The library reads pixels per metre as per centimetre, turned into dots per inch as any other.
    made.SetResolution(xPels / 100.0 * 2.54, yPels / 100.0 * 2.54);
    *this = std::move(made);
    return true;
}

bool KorvaneImage::Decode(const uint8_t* block, size_t size, int32_t format)
{
    if (!block || size == 0)
        return false;
    const FormatCodec* codec = CodecOf(format);
    if (!codec) {
        for (const FormatCodec& each : kCodecs)
            if (Decode(block, size, each.format))
                return true;
        return false;
    }
    KorvaneImage decoded;
    if (!(format == FormatBmp && decoded.DecodePlainBmp(block, size)) &&
        !DecodeWith(codec->reader, block, size, decoded))
        return false;
    decoded.m_imageType = format;
    *this = std::move(decoded);
    return true;
}

namespace {

// The whole file; empty when it cannot be read.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace

bool KorvaneImage::ReadFile(const std::string& path)
{
    const char* codec = FileCodec(path);
    if (!codec)
        return false;
    const std::vector<uint8_t> bytes = FileBytes(path);
    if (bytes.empty())
        return false;
    KorvaneImage decoded;
    if (!DecodeWith(codec, bytes.data(), bytes.size(), decoded))
        return false;
    *this = std::move(decoded);
    return true;
}

bool KorvaneImage::Load(const std::string& path, int32_t format)
{
    const std::vector<uint8_t> bytes = FileBytes(path);
    if (bytes.empty())
        return false;
    if (CodecOf(format) && Decode(bytes.data(), bytes.size(), format))
        return true;
    return Decode(bytes.data(), bytes.size(), FormatUnknown);
}

const uint8_t* KorvaneImage::GetRGBA()
{
    m_rgba.bytes.reset();
    if (!IsValid())
        return nullptr;
    const size_t count = size_t(m_width) * size_t(m_height);
    m_rgba.bytes.reset(new (std::nothrow) uint8_t[count * 4]);
    uint8_t* out = m_rgba.bytes.get();
    if (!out)
        return nullptr;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x, out += 4) {
            const utPaletteEntry c = GetPixelColor(x, y, true);
            out[0] = c.red, out[1] = c.green, out[2] = c.blue, out[3] = c.alpha;
        }
    return m_rgba.bytes.get();
}

bool KorvaneImage::DecreaseBpp(int bitsPerPixel, bool, const utPaletteEntry* palette, int important)
{
    if (bitsPerPixel != 8 || !IsValid())
        return false;
    if (palette)
        return DecreaseBppDithered(palette, important > 0 ? std::min(important, 256) : 256);
    return ReduceTo8Bits();
}

bool KorvaneImage::CreateFromHandle(const uint8_t* block, size_t size)
{
    Clear();
    return DecodeDib(block, size);
}

uint64_t KorvaneImage::FilePixels(const std::string& path)
{
    const char* codec = FileCodec(path);
    if (!codec)
        return 0;
    const std::vector<uint8_t> bytes = FileBytes(path);
    if (bytes.empty())
        return 0;
    InitialiseLibrary();
    GmInfo info;
    std::strncpy(info.info->filename, codec, MaxTextExtent - 1);
    GmException ex;
    GmImage header;
    header.image = PingBlob(info.info, bytes.data(), bytes.size(), &ex.info);
    return header.image ? static_cast<uint64_t>(header.image->columns) * header.image->rows : 0;
}

uint64_t KorvaneImage::DecodedBytes(uint64_t pixels)
{
    // The library keeps a pixel and a palette index of its own for each; the image here takes up
    // to three bytes and an alpha byte.
    return pixels * (sizeof(PixelPacket) + sizeof(IndexPacket) + 4);
}

bool KorvaneImage::FitsMemoryBudget(uint64_t pixels)
{
    return DecodedBytes(pixels) <= GetPictureMemoryBudget() * (uint64_t(1) << 20);
}

void KorvaneImage::FreeMemory(uint8_t* block) { delete[] block; }

std::vector<uint8_t> KorvaneImage::TakeSpareMemory(size_t bytes) { return SpareDecodedForms().Take(bytes); }

void KorvaneImage::KeepSpareMemory(std::vector<uint8_t>&& block) { SpareDecodedForms().Give(std::move(block)); }

// -- The library as the folder's other picture readers use it (imgMagickLibrary.h).

void StartImageLibrary() { InitialiseLibrary(); }

const char* PictureFileCodec(const std::string& path) { return FileCodec(path); }

bool PicturePixelsAllowed(uint64_t pixels, size_t blockSize)
{
    return pixels > 0 && pixels <= kMaxPixels && pixels <= MaxPixelsForBlock(blockSize);
}
