// The drill bank preview: made from the toolpath's head positions, drawn with its outline and
// stored behind the preview's own record.
#include "calc/creation/kcCadToolpathPreviewDrillBank.h"

#include "cad/kcContourShapes.h"
#include "calc/creation/mcDrillBankToolpath.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/mcIToolpath.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/mcIToolpathDocument.h"

CALVORA_IMPLEMENT_SERIAL(kcCadToolpathPreviewDrillBank, kcCadToolpathPreview, 1)

namespace {

// Beyond this many segments a disc costs more than it shows.
constexpr int kMaxDiscSegments = 2000;
constexpr int32_t kNoSolidKind = 3;

// A count of records of the given size that the stream cannot hold is refused before reading.
uint32_t ReadCount(Archive& ar, size_t recordSize)
{
    uint32_t count = 0;
    ar >> count;
    const std::optional<size_t> remaining = ar.Remaining();
    if (remaining && uint64_t(count) * recordSize > *remaining)
        throw SerializeError("kcCadToolpathPreviewDrillBank::Serialize - bad count");
    return count;
}

} // namespace

kcCadToolpathPreviewDrillBank::kcCadToolpathPreviewDrillBank() = default;

kcCadToolpathPreviewDrillBank::kcCadToolpathPreviewDrillBank(const GUID& toolpathId,
                                                             std::unique_ptr<kdContourGroup> holes, double toolWidth,
                                                             bool metric, std::unique_ptr<kdContourGroup> outline,
                                                             const std::vector<gePoint2>& holePoints,
                                                             const std::vector<double>& holeDiameters)
    : kcCadToolpathPreview(toolpathId, std::move(holes), PreviewKind, toolWidth, metric, false),
      m_outline(std::move(outline)), m_holePoints(holePoints), m_holeDiameters(holeDiameters)
{
}

kcCadToolpathPreviewDrillBank::~kcCadToolpathPreviewDrillBank() = default;

// -- Drawing.

bool kcCadToolpathPreviewDrillBank::DrawOutline(IKorvaneGraphicsView* view, const geMatrix3* m) const
{
    const mcIToolpath* toolpath = GetToolpath();
    if (!view || !toolpath || !toolpath->IsVisible() || !m_outline)
        return false;
    view->SetPen(OutlineColour, false, false);
    std::vector<gePoint2>& points = view->GetPointBuffer();
    const double tolerance = view->PixelsToWorld(1) / 4;
    for (const kdContour* contour : m_outline->GetContourList()) {
        const int count = contour->GetPolyline(points, tolerance);
        if (m)
            for (int i = 0; i < count; ++i)
                points[size_t(i)] = *m * points[size_t(i)];
        view->DrawPointArray(points, count, false);
    }
    return true;
}

void kcCadToolpathPreviewDrillBank::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    kcCadToolpathPreview::Draw(view, layer, parent);
    DrawOutline(view, nullptr);
}

void kcCadToolpathPreviewDrillBank::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour,
                                                    bool xorMode)
{
    kcCadToolpathPreview::DrawTransformed(view, m, colour, xorMode);
    DrawOutline(view, &m);
}

bool kcCadToolpathPreviewDrillBank::DrawSolid(IKorvaneGraphicsView* view, std::vector<gePoint2>&, double)
{
    if (!ShowSolidToolpathPreviews || GetKind() == kNoSolidKind || !view)
        return false;
    const bool convert = IsMetric() != ::IsMetric();
    const size_t n = std::min(m_holePoints.size(), m_holeDiameters.size());
    std::vector<gePoint2> point(1);
    for (size_t i = 0; i < n; ++i) {
        double radius = m_holeDiameters[i] / 2;
        if (convert)
            radius *= IsMetric() ? kInchesPerMillimetre : kMillimetresPerInch;
        const int rounded = NearestInt(view->WorldToPixels(radius));
        const int segments = rounded < 2 ? 1 : rounded - 1;
        if (segments > kMaxDiscSegments)
            return false;
        point[0] = m_holePoints[i];
        DrawToolBand(view, point, 1, radius, segments);
    }
    return true;
}

// -- Archive.

void kcCadToolpathPreviewDrillBank::Serialize(Archive& ar)
{
    kcCadToolpathPreview::Serialize(ar);
    if (ar.IsStoring()) {
        ar << DrillBankVersion;
        ar.WriteObject(m_outline.get());
        ar << static_cast<uint32_t>(m_holePoints.size());
        for (const gePoint2& p : m_holePoints)
            ar << p.x << p.y;
        ar << static_cast<uint32_t>(m_holeDiameters.size());
        for (double d : m_holeDiameters)
            ar << d;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > DrillBankVersion)
        ThrowWrongVersion("kcCadToolpathPreviewDrillBank::Serialize");
    kdContourGroup* outline = ar.ReadObjectAs<kdContourGroup>();
    m_outline.reset(ar.LastReadWasNew() ? outline : nullptr);
    m_holePoints.clear();
    m_holeDiameters.clear();
    const uint32_t points = ReadCount(ar, 2 * sizeof(double));
    for (uint32_t i = 0; i < points; ++i) {
        gePoint2 p;
        ar >> p.x >> p.y;
        m_holePoints.push_back(p);
    }
    const uint32_t diameters = ReadCount(ar, sizeof(double));
    for (uint32_t i = 0; i < diameters; ++i) {
        double d = 0.0;
        ar >> d;
        m_holeDiameters.push_back(d);
    }
}

// -- Making it.

std::unique_ptr<kcCadToolpathPreviewDrillBank> CreateDrillBankPreview(const mcDrillBankToolpath& toolpath)
{
    const mcDrillBankTemplate* head = toolpath.GetTemplate();
    if (!GetActiveToolpathDocument() || !head)
        return nullptr;
    const double d0 = head->GetSpindles().empty() ? 0.0 : head->GetSpindleDiameter(0);
    auto holes = std::make_unique<kdContourGroup>(true);
    auto outline = std::make_unique<kdContourGroup>(true);
    std::vector<gePoint2> points;
    std::vector<double> diameters;
    const auto add = [](kdContourGroup& group, std::unique_ptr<kdContour> circle) {
        if (circle)
            group.AddContour(std::move(circle));
    };
    const double tolerance = GetJobBaseTolerance();
    for (const mcDrillBankHoleGroup& group : toolpath.GetHoleGroups()) {
        const gePoint2 at{group.x, group.y};
        add(*outline, MakeCircleContour(at, d0));
        kdContourGroup position(true);
        for (int32_t s = 0; s < 32; ++s) {
            if (!(group.spindles & (uint32_t(1) << s)))
                continue;
            double diameter = 0.0;
            const gePoint2 p = head->GetSpindlePosition(s, at, diameter);
            if (s == head->GetReferenceSpindle())
                add(*outline, MakeCircleContour(p, diameter));
            add(*holes, MakeCircleContour(p, diameter));
            points.push_back(p);
            diameters.push_back(diameter);
            add(position, MakeCircleContour(p, diameter));
        }
        if (position.GetCount() == 0)
            continue;
        geBox2 box;
        position.GetBounds(box);
        auto rectangle = std::make_unique<kdContour>(tolerance);
        rectangle->MoveTo2D(box.min);
        rectangle->LineTo2D({box.max.x, box.min.y});
        rectangle->LineTo2D(box.max);
        rectangle->LineTo2D({box.min.x, box.max.y});
        rectangle->LineTo2D(box.min);
        outline->AddContour(std::move(rectangle));
    }
    holes->SetZ(d0);
    outline->SetZ(d0);
    return std::make_unique<kcCadToolpathPreviewDrillBank>(toolpath.GetId(), std::move(holes), d0, IsMetric(),
                                                           std::move(outline), points, diameters);
}
