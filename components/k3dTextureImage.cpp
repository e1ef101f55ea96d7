#include "components/k3dTextureImage.h"

#include <png.h>

#include "platform/Text.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "components/cmGridLoops.h"

CALVORA_IMPLEMENT_SERIAL(k3dTextureImage, SerialObject, 1)

namespace {

// Pixels of a stored image beyond this are taken as damage, not as a picture.
constexpr int64_t MaxStoredPixels = int64_t(1) << 28;

int Wrap(double position, int size)
{
    const long long at = std::llround(std::fabs(position));
    return static_cast<int>(at % size);
}

} // namespace

k3dTextureImage::k3dTextureImage() = default;

k3dTextureImage::k3dTextureImage(int width, int height)
{
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
        m_pixels.assign(static_cast<size_t>(width) * height, 0);
    }
}

k3dTextureImage::k3dTextureImage(const std::string& file, const std::string& displayName) : m_displayName(displayName)
{
    if (Load(file))
        m_fileName = file;
}

k3dTextureImage::~k3dTextureImage() = default;

bool k3dTextureImage::Load(const std::string& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    const size_t stride = PNG_IMAGE_ROW_STRIDE(image);
    std::vector<png_byte> bytes(PNG_IMAGE_BUFFER_SIZE(image, stride));
    if (image.width == 0 || image.height == 0 ||
        !png_image_finish_read(&image, nullptr, bytes.data(), static_cast<png_int_32>(stride), nullptr)) {
        png_image_free(&image);
        return false;
    }
    m_width = static_cast<int>(image.width);
    m_height = static_cast<int>(image.height);
    m_pixels.resize(static_cast<size_t>(m_width) * m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const png_byte* p = &bytes[y * stride + 3 * static_cast<size_t>(x)];
            SetPixel(x, y, p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16));
        }
    m_pixelsPerCell = 1.0;
    return true;
}

bool k3dTextureImage::ChangeFile(const std::string& file, const std::string& displayName)
{
    if (HasPicture() && EqualsNoCase(file, m_fileName))
        return true;
    m_displayName = displayName;
    m_fileName.clear();
    m_pixels.clear();
    m_width = m_height = 0;
    if (!Load(file))
        return false;
    m_fileName = file;
    return true;
}

void k3dTextureImage::SetGridSize(int columns, int rows)
{
    if (columns <= 0 || rows <= 0 || !HasPicture())
        return;
    m_pixelsPerCell = std::min(double(m_width) / columns, double(m_height) / rows);
}

uint32_t k3dTextureImage::GetCellColour(int column, int row) const
{
    if (!HasPicture())
        return 0;
    return GetPixel(Wrap(column * m_pixelsPerCell, m_width), Wrap(row * m_pixelsPerCell, m_height));
}

void k3dTextureImage::SetCellColour(int column, int row, uint32_t colour)
{
    if (HasPicture())
        SetPixel(Wrap(column * m_pixelsPerCell, m_width), Wrap(row * m_pixelsPerCell, m_height), colour);
}

void k3dTextureImage::Fill(uint32_t colour)
{
    std::fill(m_pixels.begin(), m_pixels.end(), colour & 0xFFFFFF);
    m_fileName.clear();
}

void k3dTextureImage::TileOnto(k3dTextureImage& target) const
{
    if (!HasPicture() || !target.HasPicture() || target.m_pixelsPerCell <= 0.0)
        return;
    const double scale = m_pixelsPerCell / target.m_pixelsPerCell;
    cmGridLoops::ForEachRow(target.m_height, int64_t(target.m_width) * target.m_height, [&](int y) {
        const int sourceY = Wrap(y * scale, m_height);
        for (int x = 0; x < target.m_width; ++x)
            target.SetPixel(x, y, GetPixel(Wrap(x * scale, m_width), sourceY));
    });
}

void k3dTextureImage::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_fileName << m_displayName << int32_t(m_width) << int32_t(m_height);
        std::vector<uint8_t> rgb(m_pixels.size() * 3);
        for (size_t i = 0; i < m_pixels.size(); ++i) {
            rgb[3 * i] = m_pixels[i] & 0xFF;
            rgb[3 * i + 1] = (m_pixels[i] >> 8) & 0xFF;
            rgb[3 * i + 2] = (m_pixels[i] >> 16) & 0xFF;
        }
        if (!rgb.empty())
            ar.Write(rgb.data(), rgb.size());
        return;
    }
    int32_t version = 0, width = 0, height = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "k3dTextureImage");
    ar >> m_fileName >> m_displayName >> width >> height;
    const bool empty = width <= 0 || height <= 0;
    if (!empty && int64_t(width) * height > MaxStoredPixels)
        throw SerializeError("k3dTextureImage::Serialize - bad image size");
    m_width = empty ? 0 : width;
    m_height = empty ? 0 : height;
    m_pixels.assign(static_cast<size_t>(m_width) * m_height, 0);
    // Row by row, so that a damaged size ends at the end of the archive without a huge read.
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(m_width));
    for (int y = 0; y < m_height; ++y) {
        ar.Read(rgb.data(), rgb.size());
        for (int x = 0; x < m_width; ++x)
            SetPixel(x, y, rgb[3 * x] | (uint32_t(rgb[3 * x + 1]) << 8) | (uint32_t(rgb[3 * x + 2]) << 16));
    }
    m_pixelsPerCell = 1.0;
}
