#include "output/mcChamfrelToContours.h"

#include <algorithm>
#include <cmath>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcTool.h"

namespace {

// The narrowest outline a run gets, so that a run at the surface still has two sides.
constexpr double kLeastRadius = 0.001;

gePoint2 Flat(const gePoint3& p) { return {p.x, p.y}; }

} // namespace

mcChamfrelToContours::mcChamfrelToContours(const mcToolpath& toolpath, double surfaceZ, double tolerance,
                                           bool joinRunEnds, bool boxOnly)
    : m_metric(toolpath.IsInMM()), m_tolerance(tolerance), m_surfaceZ(surfaceZ), m_joinRunEnds(joinRunEnds),
      m_boxOnly(boxOnly)
{
    if (const mcTool* tool = toolpath.GetTool())
        m_tool = tool->Clone(m_metric);
    m_failed = !m_tool;
}

mcChamfrelToContours::~mcChamfrelToContours() = default;

bool mcChamfrelToContours::Begin(mcToolpathInfo* info, mcToolpath*, utParameterList*)
{
    if (m_contours || !m_tool)
        return false;
    m_info = info;
    m_contours = std::make_unique<kdContourGroup>(true);
    m_last = info ? gePoint3(info->m_posData.GetHomeX(), info->m_posData.GetHomeY(), info->m_posData.GetHomeZ())
                  : gePoint3(0, 0, 0);
    m_lastKind = 9;
    m_box.reset();
    m_run.clear();
    m_moveCount = 0;
    return true;
}

bool mcChamfrelToContours::Move(const mcOutputMove& move, bool, const mcTool*)
{
    if (!m_contours)
        return false;
    ++m_moveCount;
    const gePoint3 end{move.x, move.y, move.z};
    switch (move.kind) {
    case omRapid: break;
    case omFeed:
        m_box.extend(gePoint2(move.x, move.y));
        if (!m_boxOnly) {
            if (move.z <= m_surfaceZ) {
                m_run.push_back(end);
            } else if (!m_run.empty()) {
                if (!FinishRun())
                    return false;
                m_run.clear();
            }
        }
        break;
    case omPlunge:
        m_box.extend(gePoint2(move.x, move.y));
        if (!m_boxOnly)
            m_run.push_back(end);
        break;
    case omRetract:
        m_box.extend(gePoint2(move.x, move.y));
        if (!m_boxOnly) {
            if (!FinishRun())
                return false;
            m_run.clear();
        }
        break;
    default: return false;
    }
    m_last = end;
    m_lastKind = move.kind;
    return true;
}

double mcChamfrelToContours::RadiusAtDepthOf(double z) const
{
    const double depth = m_surfaceZ - z;
    const double radius = depth > 0.0 ? m_tool->GetRadiusAtHeight(static_cast<float>(depth), m_metric) : 0.0;
    return std::max(radius, kLeastRadius);
}

bool mcChamfrelToContours::FinishRun()
{
    if (m_run.empty())
        return true;
    const gePoint3& first = m_run.front();
    const gePoint3& last = m_run.back();
    if (first.z > m_surfaceZ || last.z > m_surfaceZ)
        return false;
    const bool closed = std::hypot(first.x - last.x, first.y - last.y) <= m_tolerance;
    if (m_joinRunEnds && !closed) {
        auto join = std::make_unique<kdContour>(m_tolerance);
        join->AddLine2D(Flat(first), Flat(last));
        m_contours->AddContour(std::move(join));
    }
    if (m_centreLines) {
        if (m_run.size() >= 2) {
            auto centre = std::make_unique<kdContour>(m_tolerance);
            for (size_t i = 1; i < m_run.size(); ++i)
                centre->AddLine2D(Flat(m_run[i - 1]), Flat(m_run[i]));
            m_contours->AddContour(std::move(centre));
        }
    } else if (closed) {
        const double depth = m_surfaceZ - std::min(first.z, last.z);
        AddCircle(first, m_tool->GetRadiusAtHeight(static_cast<float>(depth), m_metric));
    } else {
        AddOutline();
    }
    return true;
}

void mcChamfrelToContours::AddCircle(const gePoint3& centre, double radius)
{
    if (radius <= 0.0)
        return;
    if (auto circle = CreateCircleContour(centre.x, centre.y, radius, m_tolerance, 0.0))
        m_contours->AddContour(std::move(circle));
}

void mcChamfrelToContours::AddOutline()
{
    const gePoint3& first = m_run.front();
    const gePoint3& last = m_run.back();
    const double length = std::hypot(last.x - first.x, last.y - first.y);
    const gePoint2 d{(last.x - first.x) / length, (last.y - first.y) / length};
    const gePoint2 n{-d.y, d.x};
    std::vector<gePoint2> outline;
    outline.reserve(2 * m_run.size() + 1);
    for (const gePoint3& w : m_run) {
        const double r = RadiusAtDepthOf(w.z);
        outline.emplace_back(w.x + r * n.x, w.y + r * n.y);
    }
    const double rLast = RadiusAtDepthOf(last.z);
    outline.emplace_back(last.x + rLast * d.x, last.y + rLast * d.y);
    for (auto w = m_run.rbegin(); w != m_run.rend(); ++w) {
        const double r = RadiusAtDepthOf(w->z);
        outline.emplace_back(w->x - r * n.x, w->y - r * n.y);
    }
    outline.push_back(outline.front());
    auto contour = std::make_unique<kdContour>(m_tolerance);
    for (size_t i = 1; i < outline.size(); ++i)
        contour->AddLine2D(outline[i - 1], outline[i]);
    m_contours->AddContour(std::move(contour));
}

bool mcChamfrelToContours::End()
{
    m_tool.reset();
    if (m_boxOnly && m_contours && !m_box.isUnset()) {
        const gePoint2 corners[4] = {{m_box.min.x, m_box.min.y},
                                     {m_box.max.x, m_box.min.y},
                                     {m_box.max.x, m_box.max.y},
                                     {m_box.min.x, m_box.max.y}};
        auto rectangle = std::make_unique<kdContour>(m_tolerance);
        for (int i = 0; i < 4; ++i)
            rectangle->AddLine2D(corners[i], corners[(i + 1) % 4]);
        m_contours->AddContour(std::move(rectangle));
    }
    m_info = nullptr;
    return true;
}

std::unique_ptr<kdContourGroup> mcChamfrelToContours::TakeContours() { return std::move(m_contours); }
