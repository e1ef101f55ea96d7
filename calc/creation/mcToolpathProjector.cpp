#include "calc/creation/mcToolpathProjector.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "components/cmMeshModel.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {
constexpr float kOff = utFloatGrid::NoValue;

mcProjectedToolpathFactory& Factory()
{
    static mcProjectedToolpathFactory factory;
    return factory;
}
} // namespace

mcProjectedToolpathFactory InstallProjectedToolpathFactory(mcProjectedToolpathFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

mcToolpathProjector::mcToolpathProjector(const mcTool* tool, cmMeshModel* model, bool lenientLookup, bool noClip,
                                         float prepareZ, bool metric, utProgressBar* progress)
    : m_metric(metric), m_lenient(lenientLookup), m_noClip(noClip), m_progress(progress)
{
    ResetProgress(0.0);
    if (tool == nullptr || !tool->IsUsable() || model == nullptr || model->IsEmpty())
        return;
    m_model = model;
    const float ox = model->GetOriginX();
    const float oy = model->GetOriginY();
    m_modelBox = geBox2(gePoint2(ox, oy), gePoint2(ox + model->GetRealWidth(), oy + model->GetRealHeight()));
    m_tool = tool->Clone(metric);
    if (m_tool && !m_tool->IsUsable())
        m_tool.reset();
    if (m_tool && !m_tool->PrepareForProjection(model, nullptr, metric, prepareZ))
        m_tool.reset();
    float low = 0.0f;
    float high = 0.0f;
    model->GetMinMaxZ(low, high);
    m_zBase = model->GetZBase();
    m_topZ = high + m_zBase + (metric ? 0.1f : 0.004f);
    ResetProgress(0.0);
}

mcToolpathProjector::~mcToolpathProjector()
{
    if (m_tool)
        m_tool->ReleaseProjectionData();
}

// -- Heights.

float mcToolpathProjector::GetHeight(double x, double y, bool useToolShape, bool lenient) const
{
    if (useToolShape)
        return m_tool ? m_tool->GetContactHeight(gePoint2(x, y), lenient, m_model) : kOff;
    int column = 0;
    int row = 0;
    double fx = 0.0;
    double fy = 0.0;
    m_model->GetCellAndFraction(x, y, column, row, fx, fy);
    if (!m_model->PointIsOnModel(column, row))
        return lenient ? -m_zBase : kOff;
    const float h = m_model->Get(column, row);
    if (h == kOff)
        return lenient ? 0.0f : kOff;
    return h;
}

float mcToolpathProjector::SampleZ(double x, double y, float inputZ, bool useToolShape, bool lenient, float zOffset,
                                   float floorZ) const
{
    if (!m_noClip && (x < m_modelBox.min.x || x > m_modelBox.max.x || y < m_modelBox.min.y || y > m_modelBox.max.y))
        return kOff;
    const float h = GetHeight(x, y, useToolShape, lenient);
    return h == kOff ? kOff : ZFromHeight(h, inputZ, zOffset, floorZ);
}

float mcToolpathProjector::ZFromHeight(float height, float inputZ, float zOffset, float floorZ) const
{
    float z = height + m_zBase;
    z += zOffset;
    z += inputZ;
    return floorZ > z ? floorZ : z;
}

// -- Progress.

void mcToolpathProjector::ResetProgress(double total)
{
    m_progressDone = 0.0;
    if (m_progress != nullptr && total > 0.0) {
        m_progressTotal = total;
        m_progressNext = total / 100.0;
    } else {
        m_progressTotal = 0.0;
        m_progressNext = 0.0;
    }
}

bool mcToolpathProjector::AdvanceProgress(const gePoint2& p, const gePoint2& q)
{
    if (m_progress == nullptr || m_progressTotal == 0.0)
        return true;
    m_progressDone += std::hypot(q.x - p.x, q.y - p.y);
    if (m_progressDone < m_progressNext)
        return true;
    const int percent = static_cast<int>(m_progressDone / m_progressTotal * 100.0);
    m_progressNext = m_progressTotal * (percent + 1) / 100.0;
    return m_progress->SetPercentProgress(percent);
}

// -- Sampling.

int mcToolpathProjector::ComputeGridSteps(double a, double b, double cell, double& first, double& last)
{
    if (b > a) {
        first = a >= 0 ? cell - std::fabs(std::fmod(a, cell)) : std::fabs(std::fmod(a, cell));
        last = b >= 0 ? std::fabs(std::fmod(b, cell)) : cell - std::fabs(std::fmod(b, cell));
    } else {
        first = a >= 0 ? std::fabs(std::fmod(a, cell)) : cell - std::fabs(std::fmod(a, cell));
        last = b >= 0 ? cell - std::fabs(std::fmod(b, cell)) : std::fabs(std::fmod(b, cell));
    }
    int steps = static_cast<int>((std::fabs(a - b) - first - last) / cell + 0.1);
    if (first > 0)
        ++steps;
    if (last > 0)
        ++steps;
    return steps;
}

bool mcToolpathProjector::SampleRun(const gePoint3* points, int count, bool is3D, bool useToolShape, float liftZ,
                                    float zOffset, float floorZ, bool alignToGrid)
{
    m_out.clear();
    const double pixel = m_model->GetPixelSize();
    const bool strictFirst = !m_lenient;
    const gePoint3& p0 = points[0];
    const float z0 =
        SampleZ(p0.x, p0.y, is3D ? static_cast<float>(p0.z) : 0.0f, useToolShape, strictFirst, zOffset, floorZ);

    // First every sample's position (Z: the input's own), then their heights in one batch, so
    // that the tool's contact search can share them out among threads; then the lifts.
    m_samples.clear();
    m_segments.clear();
    for (int k = 0; k + 1 < count; ++k) {
        const gePoint3& a = points[k];
        const gePoint3& b = points[k + 1];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        if (length < 1e-8 || (is3D && length <= 1e-8)) {
            // 2D: nothing, and no progress; 3D: one sample at the end.
            if (is3D) {
                m_samples.emplace_back(b.x, b.y, b.z);
                m_segments.emplace_back(k, m_samples.size());
            }
            continue;
        }
        const double ux = dx / length;
        const double uy = dy / length;
        int n = static_cast<int>(std::floor(length / pixel));
        if (length - n * pixel > pixel / 2)
            ++n;
        n = std::max(n, 1);
        const double step = length / n;
        // Grid-aligned steps: a partial first step up to the next multiple of the pixel size,
        // whole pixels, a partial last step.
        bool aligned = false;
        double firstStep = 0.0;
        double lastStep = 0.0;
        double axis = 1.0;
        if (alignToGrid && !is3D && length > 20 * pixel) {
            if (std::fabs(uy) > 0.999) {
                n = std::max(ComputeGridSteps(a.y, b.y, pixel, firstStep, lastStep), 1);
                axis = std::fabs(uy);
                aligned = true;
            } else if (std::fabs(ux) > 0.999) {
                n = std::max(ComputeGridSteps(a.x, b.x, pixel, firstStep, lastStep), 1);
                axis = std::fabs(ux);
                aligned = true;
            }
        }
        double along = 0.0;
        for (int i = 1; i <= n; ++i) {
            double sx = b.x;
            double sy = b.y;
            if (i < n) {
                if (aligned)
                    along += (i == 1 && firstStep > 0 ? firstStep : pixel) / axis;
                else
                    along = step * i;
                sx = a.x + ux * along;
                sy = a.y + uy * along;
            }
            const double inputZ = is3D ? static_cast<float>(a.z + (b.z - a.z) * i / n) : 0.0;
            m_samples.emplace_back(sx, sy, inputZ);
        }
        m_segments.emplace_back(k, m_samples.size());
    }

    const size_t total = m_samples.size();
    m_heights.assign(total, kOff);
    m_lookup.clear();
    m_lookupIndex.clear();
    for (size_t i = 0; i < total; ++i) {
        const gePoint3& q = m_samples[i];
        if (!m_noClip &&
            (q.x < m_modelBox.min.x || q.x > m_modelBox.max.x || q.y < m_modelBox.min.y || q.y > m_modelBox.max.y))
            continue;
        m_lookup.emplace_back(q.x, q.y);
        m_lookupIndex.push_back(i);
    }
    if (useToolShape && m_lookup.size() >= 512) {
        m_batch.resize(m_lookup.size());
        m_tool->GetContactHeights(m_lookup, m_lenient, m_model, m_batch);
        for (size_t j = 0; j < m_lookup.size(); ++j)
            m_heights[m_lookupIndex[j]] = m_batch[j];
    } else {
        for (size_t j = 0; j < m_lookup.size(); ++j)
            m_heights[m_lookupIndex[j]] = GetHeight(m_lookup[j].x, m_lookup[j].y, useToolShape, m_lenient);
    }

    bool wasOn = z0 != kOff;
    m_out.emplace_back(p0.x, p0.y, wasOn ? z0 : liftZ);
    gePoint2 lastOn(p0.x, p0.y);
    size_t next = 0;
    for (const auto& [k, end] : m_segments) {
        for (; next < end; ++next) {
            const gePoint3& q = m_samples[next];
            const float z =
                m_heights[next] == kOff ? kOff : ZFromHeight(m_heights[next], static_cast<float>(q.z), zOffset, floorZ);
            if (z != kOff) {
                if (!wasOn)
                    m_out.emplace_back(q.x, q.y, liftZ);
                m_out.emplace_back(q.x, q.y, z);
                lastOn = gePoint2(q.x, q.y);
                wasOn = true;
            } else {
                if (wasOn)
                    m_out.emplace_back(lastOn.x, lastOn.y, liftZ);
                wasOn = false;
            }
        }
        const gePoint3& a = points[k];
        const gePoint3& b = points[k + 1];
        if (!AdvanceProgress(gePoint2(a.x, a.y), gePoint2(b.x, b.y)))
            return false;
    }
    return true;
}

std::unique_ptr<kdContour> mcToolpathProjector::FinishRun(double tolerance, float liftZ)
{
    if (m_out.size() < 2)
        return nullptr;
    const int kept = SimplifyPolyline(m_out.data(), static_cast<int>(m_out.size()), tolerance);
    if (kept < 2)
        return nullptr;
    int first = 0;
    // A run that starts off the model begins with its descent, not with a level span at the lift.
    if (std::fabs(m_out[0].z - m_out[1].z) < 0.0001 && std::fabs(m_out[0].z - liftZ) < 0.0001)
        first = 1;
    if (kept - first < 2)
        return nullptr;
    auto contour = std::make_unique<kdContour>();
    contour->SetTolerance(GetJobBaseTolerance(m_metric));
    contour->MoveTo(m_out[first]);
    for (int i = first + 1; i < kept; ++i)
        contour->LineTo(m_out[i]);
    if (contour->IsEmpty())
        return nullptr;
    return contour;
}

std::unique_ptr<kdContour> mcToolpathProjector::ProjectPolyline2D(const gePoint2* points, int count, bool useToolShape,
                                                                  double tolerance, float liftZ, float zOffset,
                                                                  float floorZ, bool alignToGrid)
{
    if (!IsUsable() || points == nullptr || count < 1 || tolerance <= 0.0 || (useToolShape && !m_tool))
        return nullptr;
    m_input.clear();
    for (int i = 0; i < count; ++i)
        m_input.emplace_back(points[i].x, points[i].y, 0.0);
    if (!SampleRun(m_input.data(), count, false, useToolShape, liftZ, zOffset, floorZ, alignToGrid))
        return nullptr;
    return FinishRun(tolerance, liftZ);
}

std::unique_ptr<kdContour> mcToolpathProjector::ProjectPolyline3D(const gePoint3* points, int count, bool useToolShape,
                                                                  double tolerance, float liftZ, float zOffset,
                                                                  float floorZ)
{
    if (!IsUsable() || points == nullptr || count < 1 || tolerance <= 0.0 || (useToolShape && !m_tool))
        return nullptr;
    if (!SampleRun(points, count, true, useToolShape, liftZ, zOffset, floorZ, false))
        return nullptr;
    if (count == 1) {
        // A single point stays a single point.
        auto contour = std::make_unique<kdContour>();
        contour->SetTolerance(GetJobBaseTolerance(m_metric));
        contour->MoveTo(m_out[0]);
        return contour;
    }
    return FinishRun(tolerance, liftZ);
}

std::unique_ptr<kdContour> mcToolpathProjector::ProjectContour(const kdContour& contour, bool useToolShape,
                                                               double tolerance, float liftZ, float zOffset,
                                                               float floorZ, bool alignToGrid)
{
    if (contour.IsEmpty() || tolerance <= 0.0)
        return nullptr;
    const int count = contour.GetPolyline(m_input2, tolerance);
    if (count <= 1)
        return nullptr;
    return ProjectPolyline2D(m_input2.data(), count, useToolShape, tolerance, liftZ, zOffset, floorZ, alignToGrid);
}

std::unique_ptr<kdContourGroup> mcToolpathProjector::ProjectContourGroup(const kdContourGroup& group, bool useToolShape,
                                                                         double tolerance, float liftZ, float zOffset,
                                                                         float floorZ)
{
    if (!IsUsable() || group.IsEmpty() || tolerance <= 0.0)
        return nullptr;
    ResetProgress(group.GetTotalLength());
    auto result = std::make_unique<kdContourGroup>(true);
    for (kdContour* contour : group.GetContourList()) {
        auto projected = ProjectContour(*contour, useToolShape, tolerance, liftZ, zOffset, floorZ, false);
        if (projected)
            result->AddContour(std::move(projected));
        else if (m_progress != nullptr && m_progress->IsCancelled())
            return nullptr;
    }
    if (result->IsEmpty())
        return nullptr;
    return result;
}

// -- Reduction.

namespace {

// The turn at end - 1: false when the unit legs from start and to end sum to a squared length
// below 3.48 (a turn of more than 42.3 degrees).
bool TurnFits(const gePoint3* p, int start, int end)
{
    const gePoint3& a = p[start];
    const gePoint3& m = p[end - 1];
    const gePoint3& b = p[end];
    const double l1x = m.x - a.x, l1y = m.y - a.y, l1z = m.z - a.z;
    const double l2x = b.x - m.x, l2y = b.y - m.y, l2z = b.z - m.z;
    const double s1 = l1x * l1x + l1y * l1y + l1z * l1z;
    const double s2 = l2x * l2x + l2y * l2y + l2z * l2z;
    if (s1 > 1e-10 && s2 > 1e-10) {
        const double r1 = 1.0 / std::sqrt(s1);
        const double r2 = 1.0 / std::sqrt(s2);
        const double sx = l1x * r1 + l2x * r2, sy = l1y * r1 + l2y * r2, sz = l1z * r1 + l2z * r2;
        if (sx * sx + sy * sy + sz * sz < 3.48)
            return false;
    }
    return true;
}

// Squared distance of q from the segment a -> b.
double SegmentDistanceSquared(const gePoint3& q, const gePoint3& a, const gePoint3& b)
{
    const double cx = b.x - a.x, cy = b.y - a.y, cz = b.z - a.z;
    const double cc = cx * cx + cy * cy + cz * cz;
    const double vx = q.x - a.x, vy = q.y - a.y, vz = q.z - a.z;
    double t = cc > 0 ? (vx * cx + vy * cy + vz * cz) / cc : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = vx - t * cx, ey = vy - t * cy, ez = vz - t * cz;
    return ex * ex + ey * ey + ez * ez;
}

bool AllWithin(const gePoint3* p, int start, int end, double toleranceSquared)
{
    for (int i = start + 1; i < end; ++i)
        if (SegmentDistanceSquared(p[i], p[start], p[end]) > toleranceSquared)
            return false;
    return true;
}

// A bound on how far the points after an anchor lie from any chord out of it, kept as they are
// added: every point is within `spread` of the reference line through the anchor, between the
// along-line positions low and high. The distance of the farthest point from a chord is then at
// most spread plus the larger distance of those two line points from it (the distance from a
// segment is convex along a line). The reduction asks this first and walks the points only when
// the bound does not settle it, so a long straight run costs a constant per point, not its length.
struct ChordBound {
    const gePoint3* anchor = nullptr;
    gePoint3 direction;
    bool hasDirection = false;
    double spread = 0.0, low = 0.0, high = 0.0;
    double extent = 0.0; // largest coordinate or distance met, for the rounding margin

    void Reset(const gePoint3* a)
    {
        anchor = a;
        hasDirection = false;
        spread = low = high = 0.0;
        extent = std::max({std::fabs(a->x), std::fabs(a->y), std::fabs(a->z)});
    }
    void Add(const gePoint3& q)
    {
        const double vx = q.x - anchor->x, vy = q.y - anchor->y, vz = q.z - anchor->z;
        const double length = std::sqrt(vx * vx + vy * vy + vz * vz);
        extent = std::max({extent, std::fabs(q.x), std::fabs(q.y), std::fabs(q.z), length});
        if (!hasDirection) {
            if (length == 0.0)
                return; // on the anchor: s 0, no spread, whatever the direction
            direction = gePoint3(vx / length, vy / length, vz / length);
            hasDirection = true;
        }
        const double along = vx * direction.x + vy * direction.y + vz * direction.z;
        const double wx = vx - along * direction.x, wy = vy - along * direction.y, wz = vz - along * direction.z;
        spread = std::max(spread, std::sqrt(wx * wx + wy * wy + wz * wz));
        low = std::min(low, along);
        high = std::max(high, along);
    }
    // True only when every added point is surely within the tolerance of anchor -> end, with a
    // margin far above the rounding of the exact test.
    bool SurelyWithin(const gePoint3& end, double tolerance) const
    {
        const gePoint3& a = *anchor;
        const gePoint3 p0(a.x + low * direction.x, a.y + low * direction.y, a.z + low * direction.z);
        const gePoint3 p1(a.x + high * direction.x, a.y + high * direction.y, a.z + high * direction.z);
        const double farthest =
            std::sqrt(std::max(SegmentDistanceSquared(p0, a, end), SegmentDistanceSquared(p1, a, end)));
        const double margin = 1e-9 * (1.0 + extent + std::max({std::fabs(end.x), std::fabs(end.y), std::fabs(end.z)}));
        return spread + farthest + margin <= tolerance;
    }
};

} // namespace

bool mcToolpathProjector::FitsChord(const gePoint3* p, int start, int end, double toleranceSquared)
{
    if (end - start < 2)
        return true;
    return TurnFits(p, start, end) && AllWithin(p, start, end, toleranceSquared);
}

int mcToolpathProjector::SimplifyPolyline(gePoint3* points, int count, double tolerance)
{
    if (count <= 2)
        return count;
    const double toleranceSquared = tolerance * tolerance;
    const int reportEvery = count / 100;
    int kept = 1;
    int anchor = 0;
    ChordBound bound;
    bound.Reset(&points[0]);
    for (int i = 1; i < count; ++i) {
        if (count > 100000 && m_progress != nullptr && reportEvery > 0 && i % reportEvery == 0)
            m_progress->SetPercentProgress(static_cast<int>(static_cast<int64_t>(i) * 100 / count));
        bool fits = true;
        if (i - anchor >= 2) {
            bound.Add(points[i - 1]);
            fits = TurnFits(points, anchor, i) &&
                   (bound.SurelyWithin(points[i], tolerance) || AllWithin(points, anchor, i, toleranceSquared));
        }
        if (!fits) {
            anchor = i - 1;
            // Kept points are packed to the front; nothing before the anchor is read again.
            points[kept++] = points[anchor];
            bound.Reset(&points[anchor]);
        }
    }
    points[kept++] = points[count - 1];
    return kept;
}

// -- Toolpaths.

std::unique_ptr<mcToolpath> mcToolpathProjector::MakeResult(const mcToolpath& source,
                                                            std::unique_ptr<kdContourGroup> contours, double tolerance,
                                                            const mcMaterialBlock& material) const
{
    if (!contours || contours->IsEmpty() || !Factory())
        return nullptr;
    mcProjectedToolpathData data;
    data.name = source.GetName();
    data.tool = source.GetTool();
    data.posData = &source.GetPosData();
    // The contours are at their own job Z: the pass starts at the job's Z zero, wherever that
    // lies in the material.
    data.startDepth = material.GetZOriginDepth();
    data.passDepth = 0.0;
    data.contours = std::move(contours);
    data.tolerance = tolerance;
    auto result = Factory()(data);
    if (result)
        result->SetDouble("_3dToolpathTolerance", tolerance);
    return result;
}

std::unique_ptr<mcToolpath> mcToolpathProjector::ProjectToolpath(mcToolpath* toolpath, double tolerance,
                                                                 bool useToolShape, const mcMaterialBlock& material)
{
    if (toolpath == nullptr || !IsUsable())
        return nullptr;
    auto group = std::make_unique<kdContourGroup>(true);
    // Lifts stay above the material whatever the Z origin: 0.95 of the safe gap over the surface.
    const float surfaceZ = static_cast<float>(material.ZFromSurface(0.0));
    const float safeZ = static_cast<float>(toolpath->GetPosData().GetSafeZ());
    const float liftZ = surfaceZ + 0.95f * (safeZ - surfaceZ);
    const float floorZ = static_cast<float>(material.ZFromSurface(-material.Thickness()));

    // A composite's moves are its children's, in their order.
    std::vector<mcToolpath*> leaves;
    std::function<void(mcToolpath&)> collect = [&](mcToolpath& t) {
        if (auto* composite = dynamic_cast<mcCompositeToolpath*>(&t)) {
            for (int i = 0; i < composite->GetCount(); ++i)
                if (mcToolpath* child = composite->GetChild(i))
                    collect(*child);
        } else {
            leaves.push_back(&t);
        }
    };
    collect(*toolpath);
    double feedLength = 0.0;
    for (mcToolpath* leaf : leaves) {
        mcMoveLengths lengths;
        leaf->ComputeMoveLengths(lengths);
        feedLength += lengths.feed;
    }
    ResetProgress(feedLength);

    std::vector<gePoint2> run;
    const mcMoveAbilities plain{};
    for (const mcToolpath* leaf : leaves) {
        for (const uint8_t* record = leaf->GetMoves(); record != nullptr; record = NextMoveRecord(record, plain)) {
            const int32_t type = GetRecordType(record);
            const mcMovePoint4 end = GetRecordEnd(record);
            if (type == mrPlunge) {
                run.clear();
                run.emplace_back(end.x, end.y);
            } else if (type == mrFeed) {
                run.emplace_back(end.x, end.y);
            } else if (type == mrRetract && !run.empty()) {
                auto contour = ProjectPolyline2D(run.data(), static_cast<int>(run.size()), useToolShape, tolerance,
                                                 liftZ, 0.0f, floorZ, false);
                if (contour)
                    group->AddContour(std::move(contour));
                else if (m_progress != nullptr && m_progress->IsCancelled())
                    return nullptr;
                // A retract ends the run: feeds after it without a new plunge start a new one
                // rather than cutting this one again.
                run.clear();
            }
        }
        run.clear(); // a child's last run ends with the child
    }
    return MakeResult(*toolpath, std::move(group), tolerance, material);
}

std::unique_ptr<mcToolpath> mcToolpathProjector::ProjectViaOutput(mcToolpath* toolpath, double tolerance,
                                                                  bool useToolShape, const mcMaterialBlock& material)
{
    if (toolpath == nullptr || !IsUsable())
        return nullptr;
    const float safeZ = static_cast<float>(toolpath->GetPosData().GetSafeZ());
    mcToolpathProjectorPostProcessor output(this, useToolShape, tolerance, material, safeZ);
    mcToolpathOutputState cursor(toolpath, &output, nullptr);
    output.Begin(&cursor.m_info, toolpath, nullptr);
    if (!toolpath->Output(&output, true, &cursor))
        return nullptr;
    output.End();
    return MakeResult(*toolpath, output.TakeGroup(), tolerance, material);
}

// -- The output.

mcToolpathProjectorPostProcessor::mcToolpathProjectorPostProcessor(mcToolpathProjector* projector, bool useToolShape,
                                                                   double tolerance, const mcMaterialBlock& material,
                                                                   float liftZ)
    : m_projector(projector), m_useToolShape(useToolShape), m_tolerance(tolerance),
      m_surfaceZ(static_cast<float>(material.ZFromSurface(0.0))), m_liftZ(liftZ),
      m_floorZ(static_cast<float>(material.ZFromSurface(-material.Thickness())))
{
}

mcToolpathProjectorPostProcessor::~mcToolpathProjectorPostProcessor() = default;

bool mcToolpathProjectorPostProcessor::Begin(mcToolpathInfo*, mcToolpath*, utParameterList*)
{
    if (m_projector == nullptr)
        return false;
    m_group = std::make_unique<kdContourGroup>(true);
    m_run.clear();
    return true;
}

bool mcToolpathProjectorPostProcessor::Move(const mcOutputMove& move, bool, const mcTool*)
{
    switch (move.kind) {
    case omFeed:
    case omPlunge: m_run.emplace_back(move.x, move.y, static_cast<float>(move.z) - m_surfaceZ); return true;
    case omRetract:
        if (!m_run.empty() && m_group) {
            auto contour = m_projector->ProjectPolyline3D(m_run.data(), static_cast<int>(m_run.size()), m_useToolShape,
                                                          m_tolerance, m_liftZ, 0.0f, m_floorZ);
            if (contour)
                m_group->AddContour(std::move(contour));
        }
        m_run.clear();
        return true;
    case omRapid: return true;
    default: return false;
    }
}

bool mcToolpathProjectorPostProcessor::End()
{
    if (m_group && m_group->IsEmpty())
        m_group.reset();
    return m_group == nullptr;
}

std::unique_ptr<kdContourGroup> mcToolpathProjectorPostProcessor::TakeGroup() { return std::move(m_group); }
