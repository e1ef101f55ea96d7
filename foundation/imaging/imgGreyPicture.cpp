#include "foundation/imaging/imgGreyPicture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <magick/api.h>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/imgBmpLevels.h"
#include "foundation/imaging/imgMagickLibrary.h"

namespace {

struct ImageDeleter {
    void operator()(Image* image) const { DestroyImage(image); }
};
struct InfoDeleter {
    void operator()(ImageInfo* info) const
    {
        // The file is ours to close, not the library's.
        info->file = nullptr;
        DestroyImageInfo(info);
    }
};
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using ImageHandle = std::unique_ptr<Image, ImageDeleter>;

class Exception {
public:
    Exception() { GetExceptionInfo(&m_info); }
    ~Exception() { DestroyExceptionInfo(&m_info); }
    Exception(const Exception&) = delete;
    Exception& operator=(const Exception&) = delete;
    ExceptionInfo* Get() { return &m_info; }
    bool IsError() const { return m_info.severity >= ErrorException; }
    // The library's reason and description, or the fallback when it gave neither.
    std::string Text(const char* fallback) const
    {
        std::string text = m_info.reason ? m_info.reason : "";
        if (m_info.description && *m_info.description)
            text += text.empty() ? std::string(m_info.description) : " (" + std::string(m_info.description) + ")";
        return text.empty() ? fallback : text;
    }

private:
    ExceptionInfo m_info;
};

imgResolutionUnit UnitOf(ResolutionType units)
{
    switch (units) {
    case PixelsPerInchResolution: return imgResolutionUnit::PerInch;
    case PixelsPerCentimeterResolution: return imgResolutionUnit::PerCentimetre;
    default: return imgResolutionUnit::Undefined;
    }
}

// Levels a band of rows goes through at a time: small enough to stay in the cache between the
// library handing them out and the sink taking them.
constexpr size_t kBandLevels = size_t(1) << 15;

// The picture's levels in one block, as ReadGreyPicture keeps them.
class WholePicture final : public imgGreyRowSink {
public:
    bool Begin(const imgGreyPicture& header) override
    {
        picture = header;
        picture.levels.resize(static_cast<size_t>(header.columns) * static_cast<size_t>(header.rows));
        return true;
    }
    void Rows(int first, int count, const uint16_t* levels) override
    {
        const size_t columns = static_cast<size_t>(picture.columns);
        std::copy_n(levels, static_cast<size_t>(count) * columns, picture.levels.data() + size_t(first) * columns);
    }
    void IndexedRows(int first, int count, int columns, const uint8_t* indices, const uint16_t* table) override
    {
        uint16_t* out = picture.levels.data() + size_t(first) * size_t(columns);
        const size_t n = size_t(count) * size_t(columns);
        for (size_t i = 0; i < n; ++i)
            out[i] = table[indices[i]];
    }
    imgGreyPicture picture;
};

// The picture file open for reading, with its length; false with error set when it cannot be.
bool OpenPictureFile(const std::string& path, std::unique_ptr<FILE, FileCloser>& file, size_t& length,
                     std::string& error)
{
    // The file is read through our own handle, never by its name (a name can ask the library for
    // a command or another picture), and without the whole file held in memory first.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::path(path), ignored))
        file.reset(std::fopen(path.c_str(), "rb"));
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        error = "Unable to open the picture file";
        return false;
    }
    const long end = std::ftell(file.get());
    if (end <= 0) {
        error = "The picture file is empty";
        return false;
    }
    length = static_cast<size_t>(end);
    return true;
}

// The picture decoded by the image library through the codec named.
bool ReadThroughLibrary(const char* codec, FILE* handle, size_t length, imgGreyRowSink& sink, std::string& error)
{
    StartImageLibrary();
    std::unique_ptr<ImageInfo, InfoDeleter> info(CloneImageInfo(nullptr));
    if (!info) {
        error = "Out of memory";
        return false;
    }
    // Only the codec of the extension is tried; the library would otherwise guess from the bytes.
    std::strncpy(info->filename, codec, MaxTextExtent - 1);
    // Only the first picture of a many-picture file (GIF, TIFF) is used: the others are not decoded.
    info->subimage = 0;
    info->subrange = 1;
    std::rewind(handle);
    info->file = handle;
    {
        Exception exception;
        ImageHandle header(PingImage(info.get(), exception.Get()));
        if (!header) {
            error = exception.Text("Not a picture of its kind");
            return false;
        }
        const uint64_t pixels = static_cast<uint64_t>(header->columns) * header->rows;
        if (!PicturePixelsAllowed(pixels, length)) {
            error = "The picture claims more pixels than can be read";
            return false;
        }
        if (!KorvaneImage::FitsMemoryBudget(pixels)) {
            error = "The picture has more pixels than the memory allowed for pictures holds";
            return false;
        }
    }
    if (std::fseek(handle, 0, SEEK_SET) != 0) {
        error = "The picture file could not be read";
        return false;
    }
    Exception exception;
    ImageHandle image(ReadImage(info.get(), exception.Get()));
    if (!image || exception.IsError()) {
        error = exception.Text("The picture could not be decoded");
        return false;
    }
    if (!PictureToSrgb(image.get())) {
        error = "The picture's colours could not be converted";
        return false;
    }
    // The decoded picture is held to the limit its header was checked against.
    if (!PicturePixelsAllowed(static_cast<uint64_t>(image->columns) * image->rows, length)) {
        error = "The picture claims more pixels than can be read";
        return false;
    }
    imgGreyPicture header;
    header.columns = static_cast<int>(image->columns);
    header.rows = static_cast<int>(image->rows);
    header.xDensity = image->x_resolution;
    header.unit = UnitOf(image->units);
    if (!sink.Begin(header))
        return false;
    // The library's intensity is the grey it converts a picture to; a grey picture holds it in
    // every channel. It hands the levels out at 16 bits, a band of rows at a time.
    const int bandRows = static_cast<int>(std::max<size_t>(1, kBandLevels / image->columns));
    std::vector<uint16_t> band(static_cast<size_t>(bandRows) * image->columns);
    for (int first = 0; first < header.rows; first += bandRows) {
        const int count = std::min(bandRows, header.rows - first);
        if (!DispatchImage(image.get(), 0, first, image->columns, static_cast<unsigned long>(count), "I", ShortPixel,
                           band.data(), exception.Get())) {
            error = exception.Text("The picture's pixels could not be read");
            return false;
        }
        sink.Rows(first, count, band.data());
    }
    return true;
}

// The file through its codec: a plain BMP file by the own reader where it covers the file, the
// image library for the rest.
bool ReadPictureRows(const std::string& path, bool ownBmpReader, imgGreyRowSink& sink, std::string& error)
{
    const char* codec = PictureFileCodec(path);
    if (!codec) {
        error = "No decoder for this kind of picture file";
        return false;
    }
    std::unique_ptr<FILE, FileCloser> file;
    size_t length = 0;
    if (!OpenPictureFile(path, file, length, error))
        return false;
    if (ownBmpReader && std::strcmp(codec, "BMP:") == 0) {
        switch (ReadBmpGreyRows(file.get(), length, sink, error)) {
        case imgBmpRead::Read: return true;
        case imgBmpRead::Stopped: return false;
        case imgBmpRead::NotCovered: break;
        }
    }
    return ReadThroughLibrary(codec, file.get(), length, sink, error);
}

} // namespace

void imgGreyRowSink::Range(uint16_t, uint16_t) {}

void imgGreyRowSink::IndexedRows(int first, int count, int columns, const uint8_t* indices, const uint16_t* table)
{
    const size_t n = static_cast<size_t>(count) * static_cast<size_t>(columns);
    std::vector<uint16_t> levels(n);
    for (size_t i = 0; i < n; ++i)
        levels[i] = table[indices[i]];
    Rows(first, count, levels.data());
}

bool ReadGreyPictureRows(const std::string& path, imgGreyRowSink& sink, std::string& error)
{
    return ReadPictureRows(path, true, sink, error);
}

bool ReadGreyPictureRowsByLibrary(const std::string& path, imgGreyRowSink& sink, std::string& error)
{
    return ReadPictureRows(path, false, sink, error);
}

bool ReadGreyPicture(const std::string& path, imgGreyPicture& out, std::string& error)
{
    WholePicture whole;
    if (!ReadGreyPictureRows(path, whole, error))
        return false;
    out = std::move(whole.picture);
    return true;
}
