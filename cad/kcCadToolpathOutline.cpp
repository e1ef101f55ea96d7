// Toolpath outlines: vectors standing for toolpaths of older jobs, which move those toolpaths.
#include <algorithm>
#include <cmath>
#include <new>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/IKorvaneDocument.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/mcIToolpath.h"
#include "geometry/kdContour.h"

// Shows toolpaths as a group of vectors, with an optional picture inside a rectangular frame, and
// passes its transforms on to the toolpaths behind the stored ids. Picture and frame work as a
// pair: SetPicture makes both at once, the frame's extents say where the picture is drawn and hit,
// and Transform moves the frame while it turns or flips the pixels. Draw brings the pixels to the
// current tint before painting them, and m_tintState records which tint they hold. CopyOutline and
// the stored form therefore carry the tint state along with the pixels.
CALVORA_IMPLEMENT_SERIAL(kcCadToolpathOutline, kcCadObjectGroup, 1)

namespace {
constexpr const char* kAllocationFailure = "kcCadToolpathOutline::Serialize - failed to allocate memory";
constexpr const char* kDecodeFailure = "kcCadToolpathOutline::Serialize - failed to decode bitmap";
constexpr utPaletteEntry kTransparentGreen{0, 255, 0, 0};

// The deleter of blocks from KorvaneImage::Encode.
struct EncodedBlock {
    uint8_t* data = nullptr;
    int32_t size = 0;
    // Runs also when Encode fails or a write throws, so the block is given back on each way out of
    // the storing branch.
    ~EncodedBlock() { KorvaneImage::FreeMemory(data); }
};

// The colour a tint state shows for a pixel, from its green value.
utPaletteEntry Tinted(utPaletteEntry colour, int32_t state)
{
    // Green is the one channel left unchanged, so the states can follow each other in any order
    // without a spare untinted picture. Green 100 gives red, green, blue of 100, 100, 100 in state
    // 0, then 100, 100, 140 in state 1 and 140, 100, 140 in state 2. From green 215 upwards the
    // lifted value is 255.
    const uint8_t green = colour.green;
    const uint8_t lifted = static_cast<uint8_t>(std::min(green + 40, 255));
    colour.red = state == 2 ? lifted : green;
    colour.blue = state == 0 ? green : lifted;
    return colour;
}

// Every colour that is not transparent shown in the tint state. Palette pictures change their
// entries, so that no pixel is mapped to a nearest colour.
void ApplyTint(KorvaneImage& picture, int32_t state)
{
    if (picture.IsIndexed()) {
        std::vector<utPaletteEntry> palette = picture.GetPalette();
        for (size_t i = 0; i < palette.size(); ++i)
            if (static_cast<int>(i) != picture.GetTransIndex())
                palette[i] = Tinted(palette[i], state);
        picture.SetPaletteEntries(palette.data(), static_cast<int>(palette.size()));
        return;
    }
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            if (!picture.IsTransparent(x, y))
                picture.SetPixelColor(x, y, Tinted(picture.GetPixelColor(x, y), state));
}
// Stored pictures are read in pieces, so a damaged size fails at the end of the stream and not
// with a huge allocation.
constexpr size_t kPictureChunk = 1 << 16;
} // namespace

kcCadToolpathOutline::~kcCadToolpathOutline() = default;

GUID kcCadToolpathOutline::GetToolpathId(size_t index) const
{
    return index < m_toolpathIds.size() ? m_toolpathIds[index] : GUID::Null();
}

bool kcCadToolpathOutline::CanTransform(uint32_t kinds) const
{
    // One of these bits is enough to refuse the whole request: 0x03 is refused here, while 0x05
    // goes on to the group's own test.
    if (kinds & (0x08 | 0x10 | 0x02))
        return false;
    return kcCadObjectGroup::CanTransform(kinds);
}

void kcCadToolpathOutline::Transform(const geMatrix3& m)
{
    kcCadObjectGroup::Transform(m);
    if (m_frame)
        m_frame->Transform(m);
    bool moved = false;
    for (const GUID& id : m_toolpathIds) {
        if (mcIToolpath* toolpath = FindToolpath(id)) {
            toolpath->Transform2D(m);
            moved = true;
        }
    }
    // One redraw after the loop serves all the moved toolpaths; ids that lead to no toolpath are
    // passed over and cause none.
    if (moved)
        Redraw3dView();
    if (!m_picture)
        return;
    // The first row of a quarter turn holds -sin: -1 for a turn anticlockwise.
    if (m[0].y != 0.0) {
        // The clamp keeps a value such as -1.0000000002 inside the domain of asin, which would
        // otherwise give NaN and fail both tests below. -1 gives -90 degrees and so RotateLeft, 1
        // gives 90 and RotateRight.
        const double degrees = std::asin(std::clamp(m[0].y, -1.0, 1.0)) * 57.29577951308232;
        if (std::fabs(degrees + 90.0) < 0.1) {
            m_picture->RotateLeft();
            return;
        }
        if (std::fabs(degrees - 90.0) < 0.1) {
            m_picture->RotateRight();
            return;
        }
    }
    // Both tests can hold: a half turn has -1 in both places, and the two flips together turn the
    // pixels by 180 degrees.
    if (m[0].x < 0)
        m_picture->FlipHorizontal();
    if (m[1].y < 0)
        m_picture->FlipVertical();
}

void kcCadToolpathOutline::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour,
                                           bool xorMode)
{
    // While the picture stands in for the vectors of a selected outline, only its frame is drawn
    // under the transform, without the pixels.
    if (m_picture && m_drawPicture && IsSelected()) {
        if (m_frame) {
            m_frame->SetSelected(true);
            m_frame->DrawTransformed(view, m, colour, xorMode);
        }
        return;
    }
    kcCadObjectGroup::DrawTransformed(view, m, colour, xorMode);
}

void kcCadToolpathOutline::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    if (!view)
        return;
    double left = 0, top = 0, width = 0, height = 0;
    if (m_picture && GetPictureRect(left, top, width, height, nullptr)) {
        // Has to come before DrawImage, as it changes the pixels themselves. When no state can be
        // had, the picture is drawn in the tint it already holds.
        UpdateTint(view);
        view->DrawImage(m_picture.get(), left, top, width, height);
    }
    if (m_frame && m_drawPicture && IsSelected()) {
        m_frame->SetSelected(true);
        m_frame->Draw(view, layer, parent ? parent : this);
    }
    // With m_drawPicture at 0 the picture is only a backdrop, and the group's vectors are drawn
    // over it.
    if (m_picture && m_drawPicture)
        return;
    kcCadObjectGroup::Draw(view, layer, parent);
}

bool kcCadToolpathOutline::HitTest(kcHitTestQuery& query)
{
    // The vectors have first claim on the hit. The picture counts only where a pixel is opaque, so
    // the cursor over its transparent part hits nothing here.
    if (kcCadObjectGroup::HitTest(query))
        return true;
    if (!m_picture || !m_frame)
        return false;
    if (!kcCadBitmap::HitsOpaquePixel(*m_picture, m_frame->GetExtents(), query.cursor))
        return false;
    query.SetResult(std::make_unique<kCursorHitInfo>(kCursorHitInfo::Node, this, query.cursor, query.cursor));
    return true;
}

bool kcCadToolpathOutline::SetPicture(std::unique_ptr<KorvaneImage> picture, const gePoint2& corner, double width,
                                      double height, bool drawPicture)
{
    // Each refusal comes before a member is changed, so a false answer leaves the old picture and
    // frame in place. Written as !(width > 0), the test also refuses NaN.
    if (!picture || !picture->IsValid() || corner.isUnset() || !(width > 0) || !(height > 0))
        return false;
    auto contour = std::make_unique<kdContour>(-1, GetJobBaseTolerance());
    // The corner given is the one with the smallest x and y: (2, 3) with 4 x 5 makes (2, 3), (6,
    // 3), (6, 8), (2, 8), and the modulo below joins the last to the first.
    const gePoint2 corners[4] = {
        corner, {corner.x + width, corner.y}, {corner.x + width, corner.y + height}, {corner.x, corner.y + height}};
    for (int i = 0; i < 4; ++i)
        if (!contour->AddLine2D(corners[i], corners[(i + 1) % 4], kdSpan::TypeLine))
            return false;
    m_picture = std::move(picture);
    m_frame = std::make_unique<kcCadContour>(std::move(contour));
    m_drawPicture = drawPicture ? 1 : 0;
    InvalidateExtents();
    return true;
}

bool kcCadToolpathOutline::UpdateTint(IKorvaneGraphicsView* view)
{
    // An outline that is no longer selected still goes on while m_tintState is not 0, so that its
    // last tint can be replaced.
    if (!m_picture || (!IsSelected() && m_tintState == 0))
        return true;
    const int32_t state = SelectionShowState(view);
    if (state < 0)
        return false;
    if (state != m_tintState) {
        ApplyTint(*m_picture, state);
        m_tintState = state;
    }
    return true;
}

void kcCadToolpathOutline::CalculateExtents()
{
    kcCadObjectGroup::CalculateExtents();
    if (m_frame) {
        const geBox2& frame = m_frame->GetExtents();
        if (!frame.isUnset())
            m_extents.extend(frame);
    }
}

bool kcCadToolpathOutline::GetPictureRect(double& left, double& top, double& width, double& height,
                                          const geMatrix3* m) const
{
    if (!m_frame)
        return false;
    const geBox2& box = m_frame->GetExtents();
    if (box.isUnset())
        return false;
    // The top is the larger y. Only two corners are mapped, so sizes are signed: a box from (0, 0)
    // to (4, 2) mirrored in x about 0 gives (0, 2) and (-4, 0), hence a width of -4.
    gePoint2 topLeft(box.min.x, box.max.y);
    gePoint2 bottomRight(box.max.x, box.min.y);
    if (m) {
        topLeft = *m * topLeft;
        bottomRight = *m * bottomRight;
    }
    left = topLeft.x;
    top = topLeft.y;
    width = bottomRight.x - topLeft.x;
    height = topLeft.y - bottomRight.y;
    return true;
}

std::unique_ptr<kcCadToolpathOutline> kcCadToolpathOutline::CopyOutline() const
{
    auto copy = std::make_unique<kcCadToolpathOutline>();
    if (!copy->CopyFrom(this))
        return nullptr;
    if (m_picture) {
        copy->m_picture = std::make_unique<KorvaneImage>(*m_picture);
        if (!copy->m_picture->IsValid())
            return nullptr;
    }
    if (m_frame) {
        std::unique_ptr<kcCadObject> frame = m_frame->Clone();
        if (!frame)
            return nullptr;
        copy->m_frame.reset(static_cast<kcCadContour*>(frame.release()));
    }
    copy->m_drawPicture = m_drawPicture;
    // The copied pixels are already tinted. Were the state left at 0, UpdateTint would return
    // early for an unselected copy and the tint would stay.
    copy->m_tintState = m_tintState;
    return copy;
}

void kcCadToolpathOutline::Serialize(Archive& ar)
{
    kcCadObjectGroup::Serialize(ar);
    if (ar.IsStoring()) {
        // The reading half takes the fields in exactly this order, so a change here needs its
        // counterpart there and a version test for older records.
        ar << ArchiveVersion << static_cast<int32_t>(m_toolpathIds.size());
        for (const GUID& id : m_toolpathIds)
            ar << id;
        ar << static_cast<uint8_t>(m_drawPicture);
        ar.WriteObject(m_frame.get());
        ar << static_cast<uint8_t>(HasPicture() ? 1 : 0);
        if (m_picture) {
            EncodedBlock encoded;
            if (!m_picture->Encode(encoded.data, encoded.size, KorvaneImage::FormatBmp))
                throw SerializeError(kAllocationFailure);
            ar << static_cast<int32_t>(KorvaneImage::FormatBmp) << encoded.size;
            ar.Write(encoded.data, static_cast<size_t>(encoded.size));
        }
        ar << m_tintState;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "kcCadToolpathOutline");
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw SerializeError(kAllocationFailure);
    // GUIDs are read one by one: a damaged count ends at the stream's end.
    for (int32_t i = 0; i < count; ++i) {
        GUID id;
        ar >> id;
        m_toolpathIds.push_back(id);
    }
    uint8_t drawPicture = 0;
    ar >> drawPicture;
    m_drawPicture = drawPicture;
    kcCadContour* frame = ar.ReadObjectAs<kcCadContour>();
    // m_frame owns its object, so only one newly made by this read is taken. Otherwise it stays
    // empty, and GetPictureRect then answers false.
    m_frame.reset(ar.LastReadWasNew() ? frame : nullptr);
    uint8_t hasPicture = 0;
    ar >> hasPicture;
    m_picture.reset();
    if (hasPicture) {
        int32_t format = 0, size = 0;
        ar >> format >> size;
        if (size <= 0)
            throw SerializeError(kAllocationFailure);
        std::vector<uint8_t> encoded;
        // A size of 150000 is read as 65536, 65536 and 18928 bytes, the buffer growing just ahead
        // of each read.
        while (encoded.size() < static_cast<size_t>(size)) {
            const size_t at = encoded.size();
            const size_t piece = std::min(kPictureChunk, static_cast<size_t>(size) - at);
            encoded.resize(at + piece);
            ar.Read(encoded.data() + at, piece);
        }
        std::unique_ptr<KorvaneImage> picture;
        try {
            picture = std::make_unique<KorvaneImage>();
        } catch (const std::bad_alloc&) {
            throw SerializeError("kcCadToolpathOutline::Serialize - failed to create image");
        }
        if (!picture->Decode(encoded.data(), encoded.size(), format))
            throw SerializeError(kDecodeFailure);
        // Transparency is set again after decoding, because ApplyTint and the opaque pixel test of
        // HitTest depend on it.
        picture->SetTransIndex(0);
        picture->SetTransColor(kTransparentGreen);
        m_picture = std::move(picture);
    }
    // A version 1 record ends before the tint state, so m_tintState keeps the value it has.
    if (version >= 2)
        ar >> m_tintState;
    InvalidateExtents();
}
