// Toolpath outlines: vectors standing for toolpaths of older jobs, which move those toolpaths.
#include <algorithm>

#include "cad/kcCadToolpathPreview.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/mcIToolpath.h"

CALVORA_IMPLEMENT_SERIAL(kcCadToolpathOutline, kcCadObjectGroup, 1)

namespace {
constexpr const char* kAllocationFailure = "kcCadToolpathOutline::Serialize - failed to allocate memory";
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
    if (moved)
        Redraw3dView();
}

void kcCadToolpathOutline::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    // The picture cannot be shown yet: its frame marks it while selected, and the vectors stand in.
    if (m_frame && HasPicture() && m_drawPicture && IsSelected()) {
        m_frame->SetSelected(true);
        m_frame->Draw(view, layer, parent ? parent : this);
    }
    kcCadObjectGroup::Draw(view, layer, parent);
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
    copy->m_encodedPicture = m_encodedPicture;
    copy->m_pictureFormat = m_pictureFormat;
    if (m_frame) {
        std::unique_ptr<kcCadObject> frame = m_frame->Clone();
        if (!frame)
            return nullptr;
        copy->m_frame.reset(static_cast<kcCadContour*>(frame.release()));
    }
    copy->m_drawPicture = m_drawPicture;
    copy->m_tintState = m_tintState;
    return copy;
}

void kcCadToolpathOutline::Serialize(Archive& ar)
{
    kcCadObjectGroup::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<int32_t>(m_toolpathIds.size());
        for (const GUID& id : m_toolpathIds)
            ar << id;
        ar << static_cast<uint8_t>(m_drawPicture);
        ar.WriteObject(m_frame.get());
        ar << static_cast<uint8_t>(HasPicture() ? 1 : 0);
        if (HasPicture()) {
            ar << m_pictureFormat << static_cast<int32_t>(m_encodedPicture.size());
            ar.Write(m_encodedPicture.data(), m_encodedPicture.size());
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
    m_frame.reset(ar.LastReadWasNew() ? frame : nullptr);
    uint8_t hasPicture = 0;
    ar >> hasPicture;
    m_encodedPicture.clear();
    if (hasPicture) {
        int32_t size = 0;
        ar >> m_pictureFormat >> size;
        if (size <= 0)
            throw SerializeError(kAllocationFailure);
        while (m_encodedPicture.size() < static_cast<size_t>(size)) {
            const size_t at = m_encodedPicture.size();
            const size_t piece = std::min(kPictureChunk, static_cast<size_t>(size) - at);
            m_encodedPicture.resize(at + piece);
            ar.Read(m_encodedPicture.data() + at, piece);
        }
    }
    if (version >= 2)
        ar >> m_tintState;
    InvalidateExtents();
}
