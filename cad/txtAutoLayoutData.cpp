#include "cad/txtAutoLayoutData.h"

#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geArchive.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "platform/Text.h"

CALVORA_IMPLEMENT_SERIAL(kcTextBlockStandIn, kcCadObject, 1)

namespace {

// Texts are placed by their top-left corner.
constexpr int32_t TextAtTopLeft = 6;

txtBlockMaker& InstalledMaker()
{
    static txtBlockMaker maker;
    return maker;
}

} // namespace

txtBlockMaker InstallTextBlockMaker(txtBlockMaker maker)
{
    txtBlockMaker old = std::move(InstalledMaker());
    InstalledMaker() = std::move(maker);
    return old;
}

std::unique_ptr<kcCadObject> txtAutoLayoutData::CreateTextBlock(const std::string& text) const
{
    if (text.empty() || anchor.isUnset() || !(height > 0.0))
        return nullptr;
    if (const txtBlockMaker& maker = InstalledMaker())
        return maker(*this, text);
    return std::make_unique<kcTextBlockStandIn>(text, anchor, height);
}

kcTextBlockStandIn::kcTextBlockStandIn(const std::string& text, const gePoint2& origin, double height)
    : m_text(text), m_origin(origin),
      m_xAxis(WidthPerHeight * height * static_cast<double>(Utf8ToUtf16(text).size()), 0.0), m_yAxis(0.0, height)
{
}

void kcTextBlockStandIn::Serialize(Archive& ar)
{
    kcCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_text << m_origin << m_xAxis << m_yAxis;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kcTextBlockStandIn");
    ar >> m_text >> m_origin >> m_xAxis >> m_yAxis;
    InvalidateExtents();
}

std::unique_ptr<kcCadObject> kcTextBlockStandIn::Clone() const
{
    auto copy = std::make_unique<kcTextBlockStandIn>();
    copy->CopyAttributes(this);
    copy->m_text = m_text;
    copy->m_origin = m_origin;
    copy->m_xAxis = m_xAxis;
    copy->m_yAxis = m_yAxis;
    return copy;
}

void kcTextBlockStandIn::GetCorners(gePoint2 corners[4]) const
{
    corners[0] = m_origin;
    corners[1] = m_origin + m_xAxis;
    corners[2] = m_origin + m_xAxis + m_yAxis;
    corners[3] = m_origin + m_yAxis;
}

void kcTextBlockStandIn::Transform(const geMatrix3& m)
{
    if (m_origin.isUnset())
        return;
    const gePoint2 origin = m * m_origin;
    m_xAxis = m * (m_origin + m_xAxis) - origin;
    m_yAxis = m * (m_origin + m_yAxis) - origin;
    m_origin = origin;
    IncrementRevision();
    InvalidateExtents();
}

void kcTextBlockStandIn::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode)
{
    if (!view || m_origin.isUnset())
        return;
    gePoint2 corners[5];
    GetCorners(corners);
    for (int i = 0; i < 4; ++i)
        corners[i] = m * corners[i];
    corners[4] = corners[0];
    view->SetPen(colour, false, false);
    view->DrawPolyline(corners, 5, xorMode);
}

void kcTextBlockStandIn::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    if (!view || m_origin.isUnset())
        return;
    if (!parent)
        SelectPen(view, 0);
    (void)layer;
    gePoint2 corners[4];
    GetCorners(corners);
    const utPixelPoint pixel = view->WorldToScreen(corners[3]);
    utPixelRect rect;
    view->DrawText(m_text, pixel.x, pixel.y, &rect, nullptr, true, TextAtTopLeft, view->GetPenColour());
}

bool kcTextBlockStandIn::HitTest(kcHitTestQuery& query)
{
    const geBox2& box = GetExtents();
    if (box.isUnset() || !box.isInsideOrOn(query.cursor, query.tolerance))
        return false;
    query.SetResult(std::make_unique<kCursorHitInfo>(kCursorHitInfo::Span, this, query.cursor, query.cursor));
    return true;
}

bool kcTextBlockStandIn::IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view)
{
    if (!crossing)
        return kcCadObject::IsInBox(box, crossing, view);
    const geBox2& extents = GetExtents();
    return !extents.isUnset() && !box.isUnset() && box.overlaps(extents, true, 0.0);
}

void kcTextBlockStandIn::CalculateExtents()
{
    m_extents.reset();
    if (m_origin.isUnset())
        return;
    gePoint2 corners[4];
    GetCorners(corners);
    for (const gePoint2& corner : corners)
        m_extents.extend(corner);
}
