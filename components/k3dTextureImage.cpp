/*
 * Holds a 24-bit picture in one zeroed memory block and maps grid cells onto its pixels. Pixels
 * arrive from a picture file, another image or an archive, and each of these ways goes through
 * Allocate, which leaves width, height and stride at zero unless it got the memory, so loops over
 * the size do nothing without a picture. SetGridSize derives the pixels per cell from the
 * picture's size, so it has to run after the pixels are in place. Cell look-ups and TileInto share
 * that factor and Wrap, and so pick the same pixel for the same position.
 */
#include "components/k3dTextureImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "components/cmGridLoops.h"
#include "foundation/imaging/KorvaneImage.h"
#include "platform/System.h"
#include "platform/Text.h"

CALVORA_IMPLEMENT_SERIAL(k3dTextureImage, SerialObject, 1)

namespace {

// Pixels of a stored image beyond this are taken as damage, not as a picture.
constexpr int64_t MaxStoredPixels = int64_t(1) << 28;

// The stored pixels are a device-independent bitmap block: this header, then the rows.
constexpr int32_t BitmapHeaderSize = 40;
constexpr int32_t PixelsPerMetreAt96Dpi = 3780;

void WriteBitmapHeader(Archive& ar, int32_t width, int32_t height, int32_t rowBytes)
{
    // The operand types set the field widths, which add up to the 40 bytes stated first: eleven
    // fields, two of them 16-bit and nine 32-bit.
    ar << BitmapHeaderSize << width << height << uint16_t(1) << uint16_t(24) << int32_t(0) // no compression
       << int32_t(rowBytes * height) << PixelsPerMetreAt96Dpi << PixelsPerMetreAt96Dpi << int32_t(0) << int32_t(0);
}

// The pixel of a cell position: |floor(position)| modulo the size, the floor being the nearest
// integer to position - 0.499999985 (a product a hair below a whole number is that number).
int Wrap(double position, int size)
{
    // For 2.9999999999 the difference is just above 2.5 and rounds to 3, while 2.5 gives about
    // 2.000000015 and so 2.
    const double floored = std::nearbyint(position - 0.499999985);
    // Written as a negated comparison so that NaN is caught too; a value beyond the range of long
    // long must not reach the cast, whose result would be undefined.
    if (!(std::fabs(floored) < 9.0e18))
        return 0;
    // A negative position is mirrored, not continued: -1 on a width of 4 gives 1, not 3. The size
    // must not be zero here, which the callers ensure by testing HasPicture.
    const long long at = std::llabs(static_cast<long long>(floored));
    return static_cast<int>(at % size);
}

} // namespace

k3dTextureImage::k3dTextureImage() = default;

k3dTextureImage::k3dTextureImage(int width, int height) { Allocate(width, height); }

void k3dTextureImage::Allocate(int width, int height)
{
    // The old picture goes first, so an early return for a bad size or for lack of memory leaves a
    // consistent image without pixels.
    m_bits.reset();
    m_width = m_height = m_stride = 0;
    if (width <= 0 || height <= 0)
        return;
    // Rows padded to 4 bytes, the unpack alignment the view's texture upload expects.
    const int stride = (3 * width + 3) & ~3;
    // A width of 5 has 15 bytes of colour and a stride of (15 + 3) & ~3 = 16. The product is
    // widened before multiplying, as the whole block can exceed an int.
    const size_t bytes = static_cast<size_t>(stride) * height;
    m_bits.reset(static_cast<uint8_t*>(std::calloc(bytes, 1)));
    if (!m_bits)
        return;
    // A composite's picture is written whole soon after: in huge pages its first writes fault
    // far fewer pages.
    System::AdviseHugePages(m_bits.get(), bytes);
    // Set only once the memory is held, so a size above zero implies a picture.
    m_width = width;
    m_height = height;
    m_stride = stride;
}

k3dTextureImage::k3dTextureImage(const k3dTextureImage& other) : SerialObject()
{
    Allocate(other.m_width, other.m_height);
    // The stride depends on the width alone, so both blocks have the same length.
    if (HasPicture() && other.HasPicture())
        std::memcpy(m_bits.get(), other.m_bits.get(), static_cast<size_t>(m_stride) * m_height);
    // One cell per pixel makes the factor 1, whatever grid the other image was laid over.
    SetGridSize(m_width, m_height);
}

k3dTextureImage::k3dTextureImage(const std::string& file, const std::string& displayName)
{
    // An empty display name also stops the file from being read, and the image then keeps its
    // unset grid.
    if (file.empty() || displayName.empty() || !ReadPicture(file))
        return;
    m_fileName = file;
    m_displayName = displayName;
    SetGridSize(m_width, m_height);
}

k3dTextureImage::~k3dTextureImage() = default;

bool k3dTextureImage::Load(const std::string& file)
{
    if (!ReadPicture(file))
        return false;
    m_fileName = file;
    // The new picture may differ in size, so the factor is worked out again: over a 500 by 500
    // grid, 1000 by 1000 pixels give 2 and 250 by 250 give 0.5.
    SetGridSize(m_gridWidth, m_gridHeight);
    return true;
}

bool k3dTextureImage::LoadIfChanged(const std::string& file)
{
    if (file.empty())
        return false;
    // Only the name is compared, not the file's content. The picture is tested as well, so an
    // image that has a name but no pixels tries the file again.
    if (HasPicture() && EqualsNoCase(file, m_fileName))
        return true;
    return Load(file);
}

bool k3dTextureImage::ReadPicture(const std::string& file)
{
    KorvaneImage picture;
    // Decoded into a separate object, so a file that cannot be read leaves the present pixels in
    // place.
    if (!picture.ReadFile(file))
        return false;
    Allocate(picture.GetWidth(), picture.GetHeight());
    // The picture's rows count from the bottom; the texture's from the top.
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const utPaletteEntry colour = picture.GetPixelColor(x, m_height - 1 - y);
            uint8_t* p = m_bits.get() + Offset(x, y);
            p[0] = colour.blue;
            p[1] = colour.green;
            p[2] = colour.red;
        }
    // False when Allocate got no memory, in which case the loops above ran over a size of zero.
    return HasPicture();
}

std::vector<uint32_t> k3dTextureImage::GetColours() const
{
    std::vector<uint32_t> colours(static_cast<size_t>(m_width) * m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            colours[x + static_cast<size_t>(y) * m_width] = GetPixel(x, y);
    return colours;
}

void k3dTextureImage::SetColours(const std::vector<uint32_t>& colours)
{
    // Also keeps the loops below from reading past the end of the vector.
    if (colours.size() != static_cast<size_t>(m_width) * m_height)
        return;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            SetPixel(x, y, colours[x + static_cast<size_t>(y) * m_width]);
}

bool k3dTextureImage::CopyPixels(const k3dTextureImage& other)
{
    if (!SameSize(other))
        return false;
    // Two images without pixels are the same size and count as copied. Copying onto itself is left
    // out because memcpy must not be given overlapping blocks.
    if (HasPicture() && other.HasPicture() && &other != this)
        std::memcpy(m_bits.get(), other.m_bits.get(), static_cast<size_t>(m_stride) * m_height);
    return true;
}

bool k3dTextureImage::IsCompatible(const k3dTextureImage& other) const
{
    return HasPicture() && other.HasPicture() && SameSize(other);
}

bool k3dTextureImage::IsSameLayout(const k3dTextureImage& other) const
{
    return IsCompatible(other) && m_gridWidth == other.m_gridWidth && m_gridHeight == other.m_gridHeight &&
           m_pixelsPerCell == other.m_pixelsPerCell;
}

std::unique_ptr<k3dTextureImage> k3dTextureImage::Clone(bool copyPixels) const
{
    auto copy = std::make_unique<k3dTextureImage>(*this);
    if (!copy->HasPicture())
        return nullptr;
    if (copyPixels)
        copy->CopyPixels(*this);
    return copy;
}

void k3dTextureImage::SetGridSize(int columns, int rows)
{
    m_gridWidth = columns;
    m_gridHeight = rows;
    // One factor serves both directions, so the picture is not stretched. 800 by 600 pixels over
    // 400 by 200 cells give min(2, 3) = 2: the columns span the full width and the rows use 400 of
    // the 600 pixel rows.
    if (!HasPicture())
        m_pixelsPerCell = 1.0;
    else if (columns > 0 && rows > 0)
        m_pixelsPerCell = std::min(double(m_width) / columns, double(m_height) / rows);
}

uint32_t k3dTextureImage::GetCellColour(int column, int row) const
{
    if (!HasPicture())
        return 0;
    // With 2 pixels per cell and a width of 800, column 450 lands on 900 and wraps to pixel column
    // 100.
    return GetPixel(Wrap(column * m_pixelsPerCell, m_width), Wrap(row * m_pixelsPerCell, m_height));
}

void k3dTextureImage::SetCellColour(int column, int row, uint32_t colour)
{
    if (HasPicture())
        SetPixel(Wrap(column * m_pixelsPerCell, m_width), Wrap(row * m_pixelsPerCell, m_height), colour);
}

void k3dTextureImage::Fill(uint32_t colour)
{
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            SetPixel(x, y, colour);
    // With no name held, LoadIfChanged reads even the former file again instead of keeping the
    // fill.
    m_fileName.clear();
}

bool k3dTextureImage::TileInto(k3dTextureImage& target) const { return TileInto(target, 0, target.m_height); }

bool k3dTextureImage::TileInto(k3dTextureImage& target, int firstRow, int endRow, int firstColumn, int endColumn) const
{
    if (!HasPicture() || !target.HasPicture())
        return false;
    // The factor is a divisor below; zero, negative or NaN leaves the target as it is and still
    // reports success.
    if (!(target.m_pixelsPerCell > 0.0))
        return true;
    // The ranges are cut to the target and an end before its start becomes an empty range, so
    // neither sourceX nor the target's rows are indexed outside their size.
    const int first = std::max(firstRow, 0);
    const int rows = std::max(std::min(endRow, target.m_height) - first, 0);
    const int left = std::max(firstColumn, 0);
    const int right = std::max(std::min(endColumn, target.m_width), left);
    // Source pixels per target pixel: with 2 pixels per cell here and 4 in the target it is 0.5,
    // so target columns 0 and 1 both take source column 0.
    const double scale = m_pixelsPerCell / target.m_pixelsPerCell;
    // The source column of a target column is the same on every row: worked out once.
    std::vector<size_t> sourceX(static_cast<size_t>(target.m_width));
    // Rows from the first column that lay each source row end to end (one pixel for one) are
    // copies of it.
    bool repeats = left == 0;
    for (int x = left; x < right; ++x) {
        sourceX[x] = 3 * static_cast<size_t>(Wrap(x * scale, m_width));
        repeats = repeats && sourceX[x] == 3 * static_cast<size_t>(x % m_width);
    }
    const size_t rowBytes = 3 * static_cast<size_t>(right - left);
    // Target rows from one source row are the same bytes: the first of them is tiled, the
    // others copy it.
    std::vector<int> firstFor(static_cast<size_t>(m_height), -1);
    std::vector<int> tiled, copied;
    for (int band = 0; band < rows; ++band) {
        // A reference into firstFor, so the assignment below records the row for later bands. At a
        // scale of 0.5 rows 0 and 1 share source row 0: row 0 is tiled and row 1 joins copied as
        // the pair 1, 0.
        int& seen = firstFor[static_cast<size_t>(Wrap((first + band) * scale, m_height))];
        if (seen < 0) {
            seen = first + band;
            tiled.push_back(seen);
        } else {
            copied.push_back(first + band);
            copied.push_back(seen);
        }
    }
    // The copies further down read the rows written here, so this pass has to be complete before
    // theirs begins. Each call writes one target row of its own.
    cmGridLoops::ForEachRow(static_cast<int>(tiled.size()), int64_t(right - left) * rows, [&](int i) {
        const int y = tiled[i];
        const uint8_t* from = m_bits.get() + Offset(0, Wrap(y * scale, m_height));
        uint8_t* to = target.m_bits.get() + target.Offset(left, y);
        if (repeats) {
            const size_t sourceBytes = 3 * static_cast<size_t>(m_width);
            // The last piece is cut to what remains: 3000 bytes from a source row of 1200 are laid
            // as 1200, 1200 and 600.
            for (size_t done = 0; done < rowBytes; done += sourceBytes)
                std::memcpy(to + done, from, std::min(sourceBytes, rowBytes - done));
            return;
        }
        for (int x = left; x < right; ++x, to += 3) {
            const uint8_t* pixel = from + sourceX[x];
            to[0] = pixel[0];
            to[1] = pixel[1];
            to[2] = pixel[2];
        }
    });
    cmGridLoops::ForEachRow(static_cast<int>(copied.size() / 2), int64_t(right - left) * rows, [&](int i) {
        std::memcpy(target.m_bits.get() + target.Offset(left, copied[2 * i]),
                    target.m_bits.get() + target.Offset(left, copied[2 * i + 1]), rowBytes);
    });
    return true;
}

void k3dTextureImage::Serialize(Archive& ar)
{
    constexpr int32_t Version = 2;
    if (ar.IsStoring()) {
        ar << Version << m_fileName << m_displayName << uint8_t(HasPicture() ? 1 : 0);
        if (HasPicture()) {
            const int32_t rowBytes = m_stride;
            ar << int32_t(m_width) << int32_t(m_height) << int32_t(BitmapHeaderSize + rowBytes * m_height);
            WriteBitmapHeader(ar, m_width, m_height, rowBytes);
            // Bottom row first; the reading loop below runs in the same order and must change
            // together with this one.
            for (int y = m_height - 1; y >= 0; --y)
                ar.Write(m_bits.get() + Offset(0, y), static_cast<size_t>(rowBytes));
        }
        ar << int32_t(m_width - 1) << int32_t(m_height - 1) << int32_t(m_gridWidth) << int32_t(m_gridHeight)
           << static_cast<float>(m_pixelsPerCell);
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version < 0 || version > Version)
        ThrowWrongVersion("k3dTextureImage::Serialize");
    std::string fileName, displayName;
    ar >> fileName;
    if (version > 1)
        ar >> displayName;
    uint8_t hasImage = 0;
    ar >> hasImage;
    // The present pixels go before anything is checked, while names and grid are replaced only
    // after the last field has been read.
    Allocate(0, 0);
    if (hasImage) {
        int32_t width = 0, height = 0, size = 0;
        ar >> width >> height >> size;
        // The pixel limit also bounds the arithmetic: a padded row takes at most 4 bytes per
        // pixel, so the block stays within 2^30 bytes and its size fits 32 bits.
        if (width <= 0 || height <= 0 || int64_t(width) * height > MaxStoredPixels)
            throw SerializeError("k3dTextureImage::Serialize - failed to create image");
        const int64_t rowBytes = (3 * int64_t(width) + 3) & ~int64_t(3);
        if (size != BitmapHeaderSize + rowBytes * height)
            throw SerializeError("k3dTextureImage::Serialize - wrong image size!");
        // The block must be there before the image is made for it.
        if (const std::optional<size_t> left = ar.Remaining(); left && *left < static_cast<size_t>(size))
            throw SerializeError("k3dTextureImage::Serialize - failed to create image");
        // Read only to move past it; the width and height stored ahead of the block decide the
        // layout.
        uint8_t header[BitmapHeaderSize];
        ar.Read(header, sizeof header);
        Allocate(width, height);
        if (!HasPicture())
            throw SerializeError("k3dTextureImage::Serialize - failed to create image");
        for (int y = m_height - 1; y >= 0; --y)
            ar.Read(m_bits.get() + Offset(0, y), static_cast<size_t>(m_stride));
    }
    // The largest column and row are read to keep the archive in step and are not used afterwards.
    int32_t maxX = 0, maxY = 0, gridWidth = 0, gridHeight = 0;
    float pixelsPerCell = 1.0f;
    ar >> maxX >> maxY >> gridWidth >> gridHeight >> pixelsPerCell;
    m_fileName = std::move(fileName);
    m_displayName = std::move(displayName);
    m_gridWidth = gridWidth;
    m_gridHeight = gridHeight;
    // A damaged factor would send cell look-ups anywhere: the grid gives it again.
    if (HasPicture() && std::isfinite(pixelsPerCell) && pixelsPerCell > 0.0f)
        m_pixelsPerCell = pixelsPerCell;
    else
        SetGridSize(gridWidth, gridHeight);
}
