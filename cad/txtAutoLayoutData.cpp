#include "cad/txtAutoLayoutData.h"

#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geArchive.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geUnits.h"
#include "foundation/params/utParameter.h"
#include "foundation/services/AppJobUnits.h"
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

bool HasTextBlockMaker() { return static_cast<bool>(InstalledMaker()); }

namespace {

constexpr const char* kVersion = "_txtAL_Version";
constexpr const char* kInMM = "_txtAL_InMM";
constexpr const char* kUseTtf = "_txtAL_use_ttf_font";
constexpr const char* kFontName = "_txtAL_font_name";
constexpr const char* kBold = "_txtAL_bold_font";
constexpr const char* kItalic = "_txtAL_italic_font";
constexpr const char* kJustify = "_txtAL_text_justify";
constexpr const char* kAutoLayout = "_txtAL_auto_layout";
constexpr const char* kBoxInvalid = "_txtAL_text_box_invalid";
constexpr const char* kBoxMinX = "_txtAL_text_box_blc_x";
constexpr const char* kBoxMinY = "_txtAL_text_box_blc_y";
constexpr const char* kBoxMaxX = "_txtAL_text_box_trc_x";
constexpr const char* kBoxMaxY = "_txtAL_text_box_trc_y";
constexpr const char* kAnchorInvalid = "_txtAL_text_anchor_invalid";
constexpr const char* kAnchorX = "_txtAL_text_anchor_x";
constexpr const char* kAnchorY = "_txtAL_text_anchor_y";
constexpr const char* kMargins = "_txtAL_margin_spacing";
constexpr const char* kVertical = "_txtAL_vertical_constraint";
constexpr const char* kHorizontal = "_txtAL_horizontal_constraint";
constexpr const char* kWidth = "_txtAL_width";
constexpr const char* kHeight = "_txtAL_height";
constexpr const char* kText = "_txtAL_Text";

} // namespace

bool txtAutoLayoutData::HasAutoLayout(const kcCadObject* object)
{
    return object && object->HasParameter(kVersion, utParameter::Int);
}

bool txtAutoLayoutData::SaveToObject(kcCadObject* object, const std::string& text) const
{
    if (!object)
        return false;
    object->SetIntParameter(kVersion, KeysVersion);
    object->SetBoolParameter(kInMM, IsMetric());
    object->SetBoolParameter(kUseTtf, trueType);
    object->SetStringParameter(kFontName, fontName);
    object->SetBoolParameter(kBold, bold);
    object->SetBoolParameter(kItalic, italic);
    object->SetIntParameter(kJustify, justification);
    object->SetBoolParameter(kAutoLayout, autoLayout);
    object->SetBoolParameter(kBoxInvalid, textBox.isUnset());
    if (!textBox.isUnset()) {
        object->SetDoubleParameter(kBoxMinX, textBox.min.x);
        object->SetDoubleParameter(kBoxMinY, textBox.min.y);
        object->SetDoubleParameter(kBoxMaxX, textBox.max.x);
        object->SetDoubleParameter(kBoxMaxY, textBox.max.y);
    }
    object->SetBoolParameter(kAnchorInvalid, anchor.isUnset());
    if (!anchor.isUnset()) {
        object->SetDoubleParameter(kAnchorX, anchor.x);
        object->SetDoubleParameter(kAnchorY, anchor.y);
    }
    object->SetIntParameter(kMargins, marginCode);
    object->SetIntParameter(kVertical, verticalCode);
    object->SetIntParameter(kHorizontal, horizontalCode);
    object->SetDoubleParameter(kWidth, width);
    object->SetDoubleParameter(kHeight, height);
    object->SetStringParameter(kText, text);
    return true;
}

bool txtAutoLayoutData::LoadFromObject(kcCadObject* object, std::string& text)
{
    if (!HasAutoLayout(object))
        return false;
    const bool metric = IsMetric();
    object->GetIntParameter(kVersion, KeysVersion, true);
    const bool storedInMM = object->GetBoolParameter(kInMM, metric, true);
    trueType = object->GetBoolParameter(kUseTtf, trueType, true);
    fontName = object->GetStringParameter(kFontName, fontName, true);
    bold = object->GetBoolParameter(kBold, bold, true);
    italic = object->GetBoolParameter(kItalic, italic, true);
    justification = object->GetIntParameter(kJustify, justification, true);
    autoLayout = object->GetBoolParameter(kAutoLayout, autoLayout, true);

    const geBox2 before = textBox;
    textBox.reset();
    if (!object->GetBoolParameter(kBoxInvalid, before.isUnset(), true)) {
        const gePoint2 low(object->GetDoubleParameter(kBoxMinX, before.min.x, true),
                           object->GetDoubleParameter(kBoxMinY, before.min.y, true));
        const gePoint2 high(object->GetDoubleParameter(kBoxMaxX, before.max.x, true),
                            object->GetDoubleParameter(kBoxMaxY, before.max.y, true));
        if (!low.isUnset() && !high.isUnset())
            textBox = geBox2(low, high);
    }
    const gePoint2 anchorBefore = anchor;
    anchor = gePoint2();
    if (!object->GetBoolParameter(kAnchorInvalid, anchorBefore.isUnset(), true))
        anchor = gePoint2(object->GetDoubleParameter(kAnchorX, anchorBefore.x, true),
                          object->GetDoubleParameter(kAnchorY, anchorBefore.y, true));
    if (anchor.isUnset())
        anchor = gePoint2();

    marginCode = object->GetIntParameter(kMargins, marginCode, true);
    verticalCode = object->GetIntParameter(kVertical, verticalCode, true);
    horizontalCode = object->GetIntParameter(kHorizontal, horizontalCode, true);
    width = object->GetDoubleParameter(kWidth, width, true);
    height = object->GetDoubleParameter(kHeight, height, true);
    text = object->GetStringParameter(kText, text, true);

    if (storedInMM != metric) {
        // Every length moves into the job's units, the box and the anchor with the sizes, or a
        // rebuild after a paste into a job of other units would place the text 25.4 times off.
        const double factor = metric ? kMillimetresPerInch : kInchesPerMillimetre;
        width *= factor;
        height *= factor;
        if (!textBox.isUnset())
            textBox = geBox2(textBox.min * factor, textBox.max * factor);
        if (!anchor.isUnset())
            anchor = anchor * factor;
    }
    return true;
}

std::unique_ptr<kcCadObject> txtAutoLayoutData::CreateTextBlock(const std::string& text) const
{
    if (const txtBlockMaker& maker = InstalledMaker())
        return maker(*this, text);
    if (text.empty() || anchor.isUnset() || !(height > 0.0))
        return nullptr;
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
