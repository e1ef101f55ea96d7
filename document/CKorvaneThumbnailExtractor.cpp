#include "document/CKorvaneThumbnailExtractor.h"

#include <algorithm>
#include <cstring>
#include <limits>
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

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Little16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Little32(const uint8_t* p) { return Little16(p) | Little16(p + 2) << 16; }

// Clamped into an int (a stated side beyond it is too large anyway).
int Side(uint64_t value)
{
    constexpr auto kMost = uint64_t(std::numeric_limits<int>::max());
    return int(std::min(value, kMost));
}

// A GIF's logical screen and every frame's right and lower edge; the blocks are walked, each
// length checked against the bytes. False when the screen is not there.
bool GifSize(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    const size_t size = bytes.size();
    if (size < 13)
        return false;
    uint64_t w = Little16(&bytes[6]);
    uint64_t h = Little16(&bytes[8]);
    size_t at = 13;
    if (bytes[10] & 0x80)
        at += size_t(3) << ((bytes[10] & 7) + 1);
    // Skips a run of sub-blocks (each a length and its bytes, ended by a length of 0).
    auto skipSubBlocks = [&] {
        while (at < size && bytes[at] != 0)
            at += size_t(bytes[at]) + 1;
        ++at;
    };
    while (at < size) {
        const uint8_t introducer = bytes[at];
        if (introducer == 0x21) { // extension: its label, then sub-blocks
            at += 2;
            skipSubBlocks();
        } else if (introducer == 0x2C) { // a frame
            if (at + 10 > size)
                break;
            const uint8_t* d = &bytes[at + 1];
            w = std::max<uint64_t>(w, uint64_t(Little16(d)) + Little16(d + 4));
            h = std::max<uint64_t>(h, uint64_t(Little16(d + 2)) + Little16(d + 6));
            const uint8_t packed = d[8];
            at += 10;
            if (packed & 0x80)
                at += size_t(3) << ((packed & 7) + 1);
            ++at; // the code size
            skipSubBlocks();
        } else {
            break; // the trailer, or damage: what was stated so far stands
        }
    }
    width = Side(w);
    height = Side(h);
    return true;
}

// The decoded picture as ARGB words, top row first; a transparent index or alpha 0 is clear.
// Bytes whose header states a side above the limit are not decoded.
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

// Whether the picture states a side above the limit.
bool TooLarge(const std::vector<uint8_t>& bytes)
{
    int width = 0;
    int height = 0;
    return CKorvaneThumbnailExtractor::StatedSize(bytes, width, height) &&
           (width > CKorvaneThumbnailExtractor::kMaxPreviewSide ||
            height > CKorvaneThumbnailExtractor::kMaxPreviewSide);
}

} // namespace

bool CKorvaneThumbnailExtractor::StatedSize(const std::vector<uint8_t>& bytes, int& width, int& height)
{
    switch (FormatOf(bytes)) {
    case KorvaneImage::FormatPng:
        // The first chunk is the header: its length, "IHDR", then width and height.
        if (bytes.size() < 24 || std::memcmp(&bytes[12], "IHDR", 4) != 0)
            return false;
        width = Side(Big32(&bytes[16]));
        height = Side(Big32(&bytes[20]));
        return true;
    case KorvaneImage::FormatGif: return GifSize(bytes, width, height);
    case KorvaneImage::FormatBmp: {
        if (bytes.size() < 26)
            return false;
        const uint32_t header = Little32(&bytes[14]);
        if (header == 12) { // the old header: 16-bit sides
            width = int(Little16(&bytes[18]));
            height = int(Little16(&bytes[20]));
            return true;
        }
        if (header < 40)
            return false;
        // Signed: a negative height stands for rows stored from the top.
        const auto w = int32_t(Little32(&bytes[18]));
        const auto h = int32_t(Little32(&bytes[22]));
        width = Side(w < 0 ? -int64_t(w) : w);
        height = Side(h < 0 ? -int64_t(h) : h);
        return true;
    }
    default: return false;
    }
}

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
    if (TooLarge(bytes))
        return StatusTooLarge;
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
    if (TooLarge(bytes))
        return StatusTooLarge;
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
