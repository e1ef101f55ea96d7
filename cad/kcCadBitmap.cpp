#include "cad/kcCadBitmap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcHitTestQuery.h"
#include "foundation/files/LzmaCodec.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/imgBmpWriter.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/IKorvaneDocument.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"

CALVORA_IMPLEMENT_SERIAL(kcCadBitmap, kcCadObject, 1)

namespace {

constexpr const char* kFailedToAllocate = "kcCadBitmap::Serialize - failed to allocate memory";
constexpr const char* kFailedToDecode = "kcCadBitmap::Serialize - failed to decode bitmap";

kcCadBitmap::Compressor g_compressor = &LzmaCompressPieces;
// The vector form of the decoder, named apart from its overloads.
int UncompressIntoVector(std::vector<uint8_t>& out, size_t maxLength, const uint8_t* src, size_t srcLen,
                         const uint8_t* props, size_t propsSize)
{
    return LzmaUncompress(out, maxLength, src, srcLen, props, propsSize);
}
LzmaDecompressor g_decompressor = &UncompressIntoVector;

const char* CompressionErrorText(int code)
{
    switch (code) {
    case 2: return "kcCadBitmap::Serialize - LZMA insufficient memory";
    case 5: return "kcCadBitmap::Serialize - LZMA incorrect parameter";
    case 7: return "kcCadBitmap::Serialize - LZMA output buffer overflow";
    case 12: return "kcCadBitmap::Serialize - LZMA thread error";
    default: return "kcCadBitmap::Serialize - LZMA unknown return value";
    }
}

// Reads n stored bytes in pieces, so that a damaged length fails at the end of the stream
// instead of allocating what it claims.
std::vector<uint8_t> ReadBlock(Archive& ar, int32_t n)
{
    if (n < 0)
        throw SerializeError(kFailedToAllocate);
    constexpr size_t kPiece = size_t(1) << 20;
    std::vector<uint8_t> bytes;
    for (size_t done = 0; done < size_t(n);) {
        const size_t piece = std::min(kPiece, size_t(n) - done);
        bytes.resize(done + piece);
        ar.Read(bytes.data() + done, piece);
        done += piece;
    }
    return bytes;
}

} // namespace

kcCadBitmap::Compressor kcCadBitmap::SetCompressor(Compressor compressor)
{
    return std::exchange(g_compressor, compressor ? compressor : &LzmaCompressPieces);
}

LzmaDecompressor kcCadBitmap::SetDecompressor(LzmaDecompressor decompressor)
{
    return std::exchange(g_decompressor, decompressor ? decompressor : &UncompressIntoVector);
}

kcCadBitmap::kcCadBitmap() = default;

kcCadBitmap::kcCadBitmap(std::unique_ptr<KorvaneImage> image, const gePoint2& corner, double width, double height,
                         const std::string& name)
    : m_createdEmpty(0)
{
    if (!name.empty())
        m_name = name;
    SetImage(std::move(image), corner, width, height);
}

kcCadBitmap::~kcCadBitmap() = default;

namespace {

// A colour picture onto 255 quantised colours behind the reserved green, which no pixel takes.
bool ReduceBehindReservedGreen(KorvaneImage& image, utProgressBar* progress = nullptr)
{
    utCQuantizer quantizer(255, 8);
    const std::vector<uint8_t> dib = image.GetDib();
    if (!quantizer.ProcessImage(dib.data(), dib.size()))
        return false;
    const std::vector<utPaletteEntry> table = quantizer.GetColorTable();
    std::vector<utPaletteEntry> palette(1, kcCadBitmap::ReservedGreen);
    palette.insert(palette.end(), table.begin(), table.begin() + std::min<size_t>(table.size(), 255));
    return palette.size() >= 2 && image.DecreaseBppDithered(palette.data(), int(palette.size()), 1, progress) &&
           image.IncreaseBpp(8);
}

// An 8-bit picture's alpha plane as its transparent palette index, the plane dropped. A picture
// reduced behind the reserved green (entry 0, which no pixel takes) makes entry 0 transparent.
// A palette picture keeps its own colours: its transparent index where it has one (a GIF's),
// else, when a pixel is transparent, an entry no opaque pixel uses; when every entry is in use
// it is reduced again behind the reserved green. False when that fails.
bool MakeAlphaTransparentIndex(KorvaneImage& image, bool reducedBehindGreen)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    bool anyTransparent = false;
    for (int y = 0; y < height && !anyTransparent; ++y)
        for (int x = 0; x < width && !anyTransparent; ++x)
            anyTransparent = image.GetAlpha(x, y) == 0;
    int transparent = image.GetTransIndex();
    // A plane of opaque pixels alone changes nothing a palette picture of its own shows.
    if (!anyTransparent && !reducedBehindGreen) {
        image.AlphaDelete();
        return true;
    }
    if (transparent < 0) {
        std::array<bool, 256> used{};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (image.GetAlpha(x, y) != 0)
                    used[image.GetPixelIndex(x, y)] = true;
        for (int i = 0; i < image.GetNumColors() && transparent < 0; ++i)
            if (!used[size_t(i)])
                transparent = i;
        // No entry is free: the colours are quantised again, entry 0 left for transparency (the
        // alpha plane stays through both steps).
        if (transparent < 0) {
            if (!image.IncreaseBpp(32) || !ReduceBehindReservedGreen(image))
                return false;
            transparent = 0;
        }
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (image.GetAlpha(x, y) == 0)
                image.SetPixelIndex(x, y, uint8_t(transparent));
    image.SetTransIndex(transparent);
    image.SetTransColor(image.GetPalette()[size_t(transparent)]);
    image.AlphaDelete();
    return true;
}

} // namespace

bool kcCadBitmap::PrepareImage(KorvaneImage& image, utProgressBar* progress)
{
    if (!image.IsValid())
        return false;
    const bool ownPalette = image.IsIndexed();
    if (ownPalette) {
        if (image.GetBpp() != 8 && !image.IncreaseBpp(8))
            return false;
    } else if (!ReduceBehindReservedGreen(image, progress)) {
        // 255 colours behind the reserved green, so that index 0 stays free for transparency.
        return false;
    }
    return !image.AlphaIsValid() || MakeAlphaTransparentIndex(image, !ownPalette);
}

bool kcCadBitmap::SetImage(std::unique_ptr<KorvaneImage> image, const gePoint2& corner, double width, double height)
{
    if (!image || !image->IsValid() || corner.isUnset() || !(width > 0) || !(height > 0) || !PrepareImage(*image))
        return false;
    m_image = std::move(image);
    m_packed.reset();
    m_displayImage.reset();
    m_basePalette.fill({});
    const std::vector<utPaletteEntry>& palette = m_image->GetPalette();
    std::copy_n(palette.begin(), std::min<size_t>(palette.size(), 256), m_basePalette.begin());

    auto contour = std::make_unique<kdContour>(-1, GetJobBaseTolerance());
    const gePoint2 corners[4] = {
        corner, {corner.x + width, corner.y}, {corner.x + width, corner.y + height}, {corner.x, corner.y + height}};
    bool made = true;
    for (int i = 0; i < 4 && made; ++i)
        made = contour->AddLine2D(corners[i], corners[(i + 1) % 4], kdSpan::TypeLine);
    if (!made) {
        m_image.reset();
        return false;
    }
    m_outline = std::make_unique<kcCadContour>(std::move(contour));
    InvalidateExtents();
    SetFade(m_fade);
    return true;
}

const utPaletteEntry* kcCadBitmap::GetImagePalette() const
{
    return m_image && m_image->GetNumColors() > 0 ? m_image->GetPalette().data() : nullptr;
}

void kcCadBitmap::SetImagePalette(const utPaletteEntry* entries) { ShowPalette(entries); }

void kcCadBitmap::ShowPalette(const utPaletteEntry* entries)
{
    if (m_image && entries)
        m_image->SetPaletteEntries(entries, 256);
}

int kcCadBitmap::BuildFadePalette(int level, int count, const utPaletteEntry* source, utPaletteEntry* target)
{
    level = std::clamp(level, 0, 255);
    uint8_t lookup[256];
    for (int v = 0; v < 256; ++v)
        lookup[v] = static_cast<uint8_t>(std::clamp(static_cast<int>((v - 128) * 1.0 + level + 128), 0, 255));
    // Light colours stay as they are so the picture keeps its highlights.
    auto fade = [&lookup](uint8_t v) -> uint8_t { return v < 230 ? std::min<uint8_t>(lookup[v], 230) : v; };
    for (int i = 0; i < count; ++i) {
        target[i] = source[i];
        target[i].red = fade(source[i].red);
        target[i].green = fade(source[i].green);
        target[i].blue = fade(source[i].blue);
    }
    return level;
}

void kcCadBitmap::SetFade(int level)
{
    if (!m_image)
        return;
    Palette faded;
    m_fade = BuildFadePalette(level, 256, m_basePalette.data(), faded.data());
    ShowPalette(faded.data());
}

void kcCadBitmap::ApplyFade(int level)
{
    const utPaletteEntry* current = GetImagePalette();
    if (!current || m_image->GetNumColors() < 256)
        return;
    Palette faded;
    BuildFadePalette(level, 256, current, faded.data());
    ShowPalette(faded.data());
}

void kcCadBitmap::ShowThreshold(double level, uint8_t grey)
{
    if (!m_image)
        return;
    const int t = static_cast<int>(level * 256);
    Palette shown;
    for (size_t i = 0; i < shown.size(); ++i) {
        const utPaletteEntry& e = m_basePalette[i];
        const int luminance = (601 * e.green + 306 * e.red + 117 * e.blue) >> 10;
        shown[i] = luminance <= t ? utPaletteEntry{grey, grey, grey, e.alpha} : utPaletteEntry{255, 255, 255, e.alpha};
    }
    ShowPalette(shown.data());
}

int kcCadBitmap::NearestPaletteMatch(const utPaletteEntry& colour, const utPaletteEntry* entries, int n)
{
    int best = 0;
    int bestDistance = INT32_MAX;
    for (int i = 0; i < n; ++i) {
        const int dr = entries[i].red - colour.red, dg = entries[i].green - colour.green,
                  db = entries[i].blue - colour.blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int kcCadBitmap::ReduceColours(int n)
{
    n = std::clamp(n, 2, 256);
    ShowPalette(m_basePalette.data());
    if (!m_image || n == 256)
        return n == 256 ? 1 : n;
    utCQuantizer quantizer(n, n <= 16 ? 8 : 7);
    const std::vector<uint8_t> dib = m_image->GetDib();
    quantizer.ProcessImage(dib.data(), dib.size());
    std::vector<utPaletteEntry> table = quantizer.GetColorTable();
    if (static_cast<int>(table.size()) < n)
        n = std::max(2, static_cast<int>(table.size()));
    table.resize(256, table.empty() ? utPaletteEntry{} : table[size_t(n - 1) < table.size() ? size_t(n - 1) : 0]);
    for (size_t i = size_t(n); i < table.size(); ++i)
        table[i] = table[size_t(n - 1)];
    Palette mapped;
    for (size_t i = 0; i < mapped.size(); ++i)
        mapped[i] = table[size_t(NearestPaletteMatch(m_basePalette[i], table.data(), n))];
    ShowPalette(mapped.data());
    return n;
}

bool kcCadBitmap::UpdateSelectionPalette(IKorvaneGraphicsView* view)
{
    if (!m_image || (!IsSelected() && m_paletteState == Faded))
        return true;
    const int32_t state = SelectionShowState(view);
    if (state < 0)
        return false;
    if (state == Faded) {
        SetFade(m_fade);
        m_paletteState = Faded;
        return true;
    }
    if (state != m_paletteState) {
        ShowPalette(m_basePalette.data());
        m_paletteState = state;
    }
    return true;
}

bool kcCadBitmap::CanTransform(uint32_t kinds) const { return (kinds & 0x12) == 0; }

void kcCadBitmap::Transform(const geMatrix3& m)
{
    if (m_outline)
        m_outline->Transform(m);
    InvalidateExtents();
    if (m_image) {
        if (m[0].x < 0)
            m_image->FlipHorizontal();
        if (m[1].y < 0)
            m_image->FlipVertical();
    }
    m_displayImage.reset();
}

void kcCadBitmap::CalculateExtents()
{
    if (m_outline && !m_outline->GetExtents().isUnset())
        m_extents = m_outline->GetExtents();
}

void kcCadBitmap::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    if (!m_image || !view || m_fade >= 255)
        return;
    UpdateSelectionPalette(view);
    if (m_outline) {
        const geBox2& box = m_outline->GetExtents();
        if (!box.isUnset())
            view->DrawImage(m_image.get(), box.min.x, box.max.y, box.width(), box.height());
    }
    if (m_paletteState != SelectedShown || !m_outline || !layer || !m_drawOutline)
        return;
    if (!parent)
        SelectPen(view, static_cast<uint32_t>(layer->GetColour()));
    m_outline->SetSelected(true);
    m_outline->Draw(view, layer, parent ? parent : this);
    m_outline->SetSelected(false);
}

void kcCadBitmap::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode)
{
    if (!m_image || !view)
        return;
    if (IsSelected() && m_outline && !m_outline->GetExtents().isUnset()) {
        const geBox2& box = m_outline->GetExtents();
        geBox2 moved;
        for (const gePoint2& p : {box.min, box.max, gePoint2{box.min.x, box.max.y}, gePoint2{box.max.x, box.min.y}})
            moved.extend(m * p);
        UpdateSelectionPalette(view);
        const KorvaneImage* shown = UpdateDisplayImage(m) ? m_displayImage.get() : m_image.get();
        view->DrawImage(shown, moved.min.x, moved.max.y, moved.width(), moved.height());
    }
    if (m_outline && m_drawOutline) {
        m_outline->SetSelected(true);
        m_outline->DrawTransformed(view, m, colour, xorMode);
        m_outline->SetSelected(false);
    }
}

bool kcCadBitmap::UpdateDisplayImage(const geMatrix3& m)
{
    const gePoint2 axis = m * gePoint2{1, 0} - m * gePoint2{0, 0};
    double angle = std::atan2(axis.y, axis.x) * 57.29577951308232;
    if (angle < 0)
        angle += 360.0;
    if (angle < 1 || angle > 359 || !m_image) {
        m_displayImage.reset();
        return false;
    }
    // A drag redraws many times at one angle: the copy is kept until the angle changes.
    if (m_displayImage && m_displayAngle == angle)
        return true;
    auto turned = std::make_unique<KorvaneImage>(*m_image);
    if (!turned->Rotate(-angle)) {
        m_displayImage.reset();
        return false;
    }
    m_displayImage = std::move(turned);
    m_displayAngle = angle;
    return true;
}

void kcCadBitmap::ReleaseDisplayCache(IKorvaneGraphicsView*) { m_displayImage.reset(); }

bool kcCadBitmap::HitTest(kcHitTestQuery& query)
{
    if (!m_image || !m_outline || !query.Tests(kcHitTestQuery::TestBitmaps))
        return false;
    if (!HitsOpaquePixel(*m_image, m_outline->GetExtents(), query.cursor))
        return false;
    query.SetResult(std::make_unique<kCursorHitInfo>(kCursorHitInfo::Bitmap, this, query.cursor, query.cursor));
    return true;
}

bool kcCadBitmap::HitsOpaquePixel(const KorvaneImage& picture, const geBox2& box, const gePoint2& point)
{
    if (box.isUnset() || !box.isInsideOrOn(point, 0.0) || !(box.width() > 0) || !(box.height() > 0))
        return false;
    const int column = static_cast<int>(picture.GetWidth() * (point.x - box.min.x) / box.width());
    const int row = static_cast<int>(picture.GetHeight() * (point.y - box.min.y) / box.height());
    return column >= 0 && row >= 0 && column < picture.GetWidth() && row < picture.GetHeight() &&
           !picture.IsTransparent(column, row);
}

namespace {

kcBitmapPropertiesOpener& BitmapPropertiesOpener()
{
    static kcBitmapPropertiesOpener opener;
    return opener;
}

} // namespace

kcBitmapPropertiesOpener InstallBitmapPropertiesOpener(kcBitmapPropertiesOpener opener)
{
    return std::exchange(BitmapPropertiesOpener(), std::move(opener));
}

void kcCadBitmap::ShowPropertiesDialog()
{
    // A copy: the dialog may install another opener while it runs.
    const kcBitmapPropertiesOpener opener = BitmapPropertiesOpener();
    if (opener)
        opener(*this);
}

namespace {

// SaveImage's encoder settings and the property bytes they give: lc 3, lp 0, pb 2 and a 1 MB
// dictionary. A form read with any other bytes is not kept, so that it is packed afresh.
constexpr int kLevel = 5;
constexpr unsigned kDictionary = 1048576;
constexpr int kLc = 3, kLp = 0, kPb = 2, kFb = 32, kThreads = 2;
constexpr uint8_t kSavedProps[LzmaPropsSize] = {(kPb * 5 + kLp) * 9 + kLc, 0x00, 0x00, 0x10, 0x00};
static_assert(kDictionary == 0x100000u, "kSavedProps holds the dictionary size");

// A kept form costs memory for as long as the bitmap lives: only worth it when it packs to a
// quarter of the picture or less, as flat previews and drawings do and photographs do not.
bool WorthKeeping(size_t packedSize, size_t rawLength) { return packedSize <= rawLength / 4; }

// The packed form after the format code: size 0, the raw length, the properties and the bytes.
void WritePacked(Archive& ar, size_t rawLength, const uint8_t* props, const uint8_t* bytes, size_t size)
{
    ar << int32_t(0) << int32_t(rawLength) << int32_t(LzmaPropsSize);
    ar.Write(props, LzmaPropsSize);
    ar << static_cast<int32_t>(size);
    ar.Write(bytes, size);
}

} // namespace

bool kcCadBitmap::KeptFormMatches(const imgBmpParts& bmp) const
{
    if (!m_packed || m_packed->rawLength != bmp.GetSize())
        return false;
    std::vector<uint8_t> decoded = KorvaneImage::TakeSpareMemory(m_packed->rawLength);
    bool same = g_decompressor(decoded, m_packed->rawLength, m_packed->bytes.data(), m_packed->bytes.size(),
                               m_packed->props, LzmaPropsSize) == 0 &&
                decoded.size() == m_packed->rawLength;
    size_t at = 0;
    for (const imgBmpParts::Part& part : bmp.GetParts()) {
        if (!same)
            break;
        same = part.size <= decoded.size() - at && std::memcmp(decoded.data() + at, part.data, part.size) == 0;
        at += part.size;
    }
    KorvaneImage::KeepSpareMemory(std::move(decoded));
    return same && at == m_packed->rawLength;
}

void kcCadBitmap::KeepPackedForm(const uint8_t* props, size_t rawLength, std::vector<uint8_t>&& bytes)
{
    m_packed.reset();
    if (!WorthKeeping(bytes.size(), rawLength))
        return;
    auto form = std::make_unique<PackedForm>();
    std::copy_n(props, LzmaPropsSize, form->props);
    form->rawLength = rawLength;
    form->bytes = std::move(bytes);
    m_packed = std::move(form);
}

void kcCadBitmap::SaveImage(Archive& ar)
{
    // The BMP is packed from the picture's own rows where they are stored as they lie: a large
    // picture then needs no copy of its own before the encoder reads it.
    imgBmpParts bmp;
    if (!bmp.Make(*m_image))
        throw SerializeError(kFailedToAllocate);
    ar << int32_t(KorvaneImage::FormatBmp);
    const size_t length = bmp.GetSize();
    if (KeptFormMatches(bmp)) {
        WritePacked(ar, length, m_packed->props, m_packed->bytes.data(), m_packed->bytes.size());
        return;
    }
    m_packed.reset();
    std::vector<LzmaPiece> pieces;
    pieces.reserve(bmp.GetParts().size());
    for (const imgBmpParts::Part& part : bmp.GetParts())
        pieces.push_back({part.data, part.size});
    // Left uninitialised: the encoder fills a fraction of it, and zeroing twice the picture's
    // size cost more than writing the result.
    std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[length * 2]);
    if (!packed)
        throw SerializeError("kcCadBitmap::Serialize - insufficient memory for compression");
    size_t packedSize = length * 2;
    uint8_t props[LzmaPropsSize] = {};
    size_t propsSize = LzmaPropsSize;
    const int result = g_compressor(packed.get(), &packedSize, pieces.data(), pieces.size(), props, &propsSize, kLevel,
                                    kDictionary, kLc, kLp, kPb, kFb, kThreads);
    if (result == 0 && propsSize == LzmaPropsSize) {
        WritePacked(ar, length, props, packed.get(), packedSize);
        // The copy is at most a quarter of the picture, next to packing it a trifle; the buffer
        // itself is twice the picture's size.
        if (WorthKeeping(packedSize, length))
            KeepPackedForm(props, length, std::vector<uint8_t>(packed.get(), packed.get() + packedSize));
        return;
    }
    // Saving goes on: the picture is only larger.
    ShowMessage(std::string("Error occured trying to compress bitmap data - writing uncompressed\n\nError = ") +
                    CompressionErrorText(result),
                MB_OK);
    ar << int32_t(length);
    for (const LzmaPiece& piece : pieces)
        ar.Write(piece.data, piece.size);
}

void kcCadBitmap::LoadImage(Archive& ar, int32_t version)
{
    auto image = std::make_unique<KorvaneImage>();
    int32_t format = 0, size = 0;
    ar >> format >> size;
    std::vector<uint8_t> picture;
    std::vector<uint8_t> packed;
    uint8_t props[LzmaPropsSize] = {};
    if (version >= 5 && size == 0) {
        int32_t rawSize = 0, propsSize = 0;
        ar >> rawSize >> propsSize;
        if (rawSize < 0)
            throw SerializeError(kFailedToAllocate);
        if (propsSize != int32_t(LzmaPropsSize))
            throw SerializeError(kFailedToDecode);
        ar.Read(props, LzmaPropsSize);
        int32_t packedSize = 0;
        ar >> packedSize;
        if (packedSize < 0)
            throw SerializeError("kcCadBitmap::Serialize - insufficient memory for decompression");
        packed = ReadBlock(ar, packedSize);
        // The decoded form goes once the image is made: its memory passes from picture to picture.
        picture = KorvaneImage::TakeSpareMemory(size_t(rawSize));
        // The decoder yields at most the stored size and only what the stream holds; anything
        // short of the stored size is a damaged picture.
        const int result = g_decompressor(picture, size_t(rawSize), packed.data(), packed.size(), props, propsSize);
        if (result != 0 || picture.size() != size_t(rawSize))
            throw SerializeError(kFailedToDecode);
    } else {
        picture = ReadBlock(ar, size);
    }
    const bool decoded = image->Decode(picture.data(), picture.size(), format);
    const size_t rawLength = picture.size();
    KorvaneImage::KeepSpareMemory(std::move(picture));
    if (!decoded)
        throw SerializeError(kFailedToDecode);
    m_image = std::move(image);
    // Only a form of SaveImage's own settings is written again; any other is packed afresh.
    if (!packed.empty() && std::equal(props, props + LzmaPropsSize, kSavedProps))
        KeepPackedForm(props, rawLength, std::move(packed));
}

void kcCadBitmap::Serialize(Archive& ar)
{
    StepFileProgress();
    kcCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_createdEmpty;
        ar.WriteObject(m_outline.get());
        ar << uint8_t(m_image ? 1 : 0);
        if (m_image)
            SaveImage(ar);
        ar.Write(m_basePalette.data(), sizeof(m_basePalette));
        ar << m_paletteState << m_fade << m_name << int32_t(m_image ? m_image->GetTransIndex() : -1) << m_drawOutline;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "kcCadBitmap");
    ar >> m_createdEmpty;
    kcCadContour* outline = ar.ReadObjectAs<kcCadContour>();
    m_outline.reset(ar.LastReadWasNew() ? outline : nullptr);
    uint8_t hasImage = 0;
    ar >> hasImage;
    m_image.reset();
    m_displayImage.reset();
    m_packed.reset();
    if (hasImage)
        LoadImage(ar, version);
    ar.Read(m_basePalette.data(), sizeof(m_basePalette));
    ar >> m_paletteState >> m_fade;
    if (version >= 2)
        ar >> m_name;
    if (version >= 3) {
        int32_t transIndex = -1;
        ar >> transIndex;
        if (transIndex >= 0 && m_image)
            m_image->SetTransIndex(transIndex);
    }
    if (version >= 4)
        ar >> m_drawOutline;
    InvalidateExtents();
}

void kcCadBitmap::DropPicture()
{
    m_image.reset();
    m_packed.reset();
    m_outline.reset();
    m_displayImage.reset();
}
