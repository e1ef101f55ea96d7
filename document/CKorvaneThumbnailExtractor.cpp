#include "document/CKorvaneThumbnailExtractor.h"

#include <cstring>
#include <new>

#include "document/kcdStreamBytes.h"
#include "foundation/files/utSSFile.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"

namespace {

constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// The picture format the bytes begin with; 0 for none the image library is asked to read.
int32_t FormatOf(const std::vector<uint8_t>& bytes)
{
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof png && std::memcmp(bytes.data(), png, sizeof png) == 0)
        return KorvaneImage::FormatPng;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "GIF8", 4) == 0)
        return KorvaneImage::FormatGif;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return KorvaneImage::FormatBmp;
    return 0;
}

// The decoded picture as ARGB words, top row first; a transparent index or alpha 0 is clear.
std::unique_ptr<CKorvaneThumbnailExtractor::Picture> Decode(const std::vector<uint8_t>& bytes)
{
    KorvaneImage image;
    const int32_t format = FormatOf(bytes);
    if (!format || !image.Decode(bytes.data(), bytes.size(), format) || !image.IsValid())
        return nullptr;
    auto picture = std::make_unique<CKorvaneThumbnailExtractor::Picture>();
    try {
        picture->pixels.resize(static_cast<size_t>(image.GetWidth()) * size_t(image.GetHeight()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    picture->width = image.GetWidth();
    picture->height = image.GetHeight();
    uint32_t* out = picture->pixels.data();
    for (int row = 0; row < picture->height; ++row) {
        const int y = picture->height - 1 - row; // the image's rows count from the bottom
        for (int x = 0; x < picture->width; ++x) {
            const utPaletteEntry c = image.GetPixelColor(x, y, true);
            const uint32_t alpha = image.IsTransparent(x, y) ? 0 : c.alpha;
            *out++ = alpha << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
        }
    }
    return picture;
}

} // namespace

CKorvaneThumbnailExtractor::CKorvaneThumbnailExtractor()
{
    // The tagged file's identifier and preview records are read through their registered readers.
    RegisterTaggedRecordReaders();
}

CKorvaneThumbnailExtractor::~CKorvaneThumbnailExtractor() = default;

int CKorvaneThumbnailExtractor::Extract(const std::string& path, bool prefer2d)
{
    m_picture.reset();
    utSSFile file;
    if (file.Open(path, kRead))
        return ExtractFromJob(file, prefer2d);
    return ExtractFromTagged(path, StatusCannotOpen);
}

int CKorvaneThumbnailExtractor::ExtractFromJob(utSSFile& file, bool prefer2d)
{
    if (!file.OpenStorage("PreviewData", kRead))
        return StatusNoPreviewStorage;
    std::vector<uint8_t> bytes;
    if ((prefer2d || !ReadStreamBytes(file, "Preview3D_PNG", bytes)) && !ReadStreamBytes(file, "Preview2D_GIF", bytes))
        return StatusNoPreviewStream;
    m_picture = Decode(bytes);
    return m_picture ? StatusOk : StatusDecodeFailed;
}

int CKorvaneThumbnailExtractor::ExtractFromTagged(const std::string& path, int compoundStatus)
{
    tfFileIO stream(path, false);
    if (stream.IsFailed())
        return compoundStatus;
    if (!tfIsTaggedFile(&stream))
        return StatusNotTagged;
    // The identifier's own check is told apart from a record that cannot be read at all.
    tfTaggedRecord header(0, 0, 0);
    if (header.ReadHeader(&stream) != tfOK)
        return StatusNotTagged;
    tfFileIdentifierRecord identifier;
    identifier.CopyHeader(header);
    const int code = identifier.ReadPayload(&stream);
    if (code == tfErrNotIdentifier)
        return StatusNotIdentified;
    if (code != tfOK)
        return StatusNotTagged;
    const std::unique_ptr<tfTaggedRecord> record = tfFindRecord(&stream, tfTagThumbnail, 1);
    const auto* thumbnail = dynamic_cast<const tfThumbnailRecord*>(record.get());
    if (!thumbnail)
        return StatusNoThumbnail;
    std::vector<uint8_t> bytes;
    try {
        bytes = thumbnail->GetBytes();
    } catch (const std::bad_alloc&) {
        return StatusBufferFailed;
    }
    m_picture = Decode(bytes);
    return m_picture ? StatusOk : StatusImageFailed;
}

std::unique_ptr<KorvaneImage> CKorvaneThumbnailExtractor::GetBitmap() const
{
    if (!m_picture)
        return nullptr;
    auto bitmap = std::make_unique<KorvaneImage>(m_picture->width, m_picture->height, 24);
    if (!bitmap->IsValid())
        return nullptr;
    auto over = [](uint32_t channel, uint32_t alpha) {
        return static_cast<uint8_t>((channel * alpha + kBackground * (255 - alpha) + 127) / 255);
    };
    const uint32_t* in = m_picture->pixels.data();
    for (int row = 0; row < m_picture->height; ++row) {
        const int y = m_picture->height - 1 - row;
        for (int x = 0; x < m_picture->width; ++x) {
            const uint32_t p = *in++;
            const uint32_t alpha = p >> 24;
            bitmap->SetPixelColor(x, y,
                                  {over(p & 0xFF, alpha), over(p >> 8 & 0xFF, alpha), over(p >> 16 & 0xFF, alpha), 0});
        }
    }
    return bitmap;
}
