#include "geometry/shpZMCB_Data.h"

#include <algorithm>

#include "foundation/ge/utPlaneGeometry.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"

namespace {

// Segments shorter than this have no direction to cross with.
constexpr double kShortSegment = 1e-8;
// A crossing this close to the start of a closed polygon's first segment is where it closes.
constexpr double kClosingParam = 0.00001;

} // namespace

shpZMCB_Data::shpZMCB_Data(const kdContour* contour, double tolerance, const shpWeaveSettings* settings)
    : m_contour(contour), m_tolerance(tolerance), m_settings(settings ? *settings : shpWeaveSettings{})
{
    if (!contour)
        return;
    m_closed = contour->IsClosed();
    const int count = contour->GetPolyline(m_points, tolerance);
    m_points.resize(static_cast<size_t>(count));
}

shpZMCB_Data::~shpZMCB_Data() = default;

void shpZMCB_Data::Clear()
{
    m_points.clear();
    m_points.shrink_to_fit();
    m_intersections.clear();
}

shpZMCB_Intersection& shpZMCB_Data::AddRecord(const gePoint2& point, int segment, double t)
{
    auto record = std::make_unique<shpZMCB_Intersection>();
    record->point = point;
    record->kind = shpZMCB_Intersection::KindSelf;
    record->segment = segment;
    record->t = t;
    record->owner = this;
    m_intersections.push_back(std::move(record));
    return *m_intersections.back();
}

bool shpZMCB_Data::FindSelfIntersections(utProgressBar* progress)
{
    const int n = static_cast<int>(m_points.size());
    if (n == 0)
        return false;
    const int segments = n - 1;
    // Pairs in all: the sum over i = 1 .. n - 1 of n - i.
    const long long pairs = static_cast<long long>(n) * (n - 1) / 2;
    const long long stepEvery = std::max(1LL, pairs / 100);
    long long done = 0;
    for (int i = 0; i < segments; ++i) {
        const gePoint2& a1 = m_points[i];
        const gePoint2& a2 = m_points[i + 1];
        const bool shortA = gePoint2::isNear(a1, a2, kShortSegment);
        for (int j = i + 2; j < segments; ++j) {
            if (progress && ++done % stepEvery == 0)
                progress->StepProgress();
            if (shortA)
                continue;
            const gePoint2& b1 = m_points[j];
            const gePoint2& b2 = m_points[j + 1];
            if (gePoint2::isNear(b1, b2, kShortSegment))
                continue;
            const gePoint2 crossing = IntersectSegments(a1, a2, b1, b2, false);
            if (crossing.isUnset())
                continue;
            const double ti = gePoint2::segmentParam(crossing, a1, a2);
            if (m_closed && i == 0 && ti <= kClosingParam && j == segments - 1)
                continue;
            shpZMCB_Intersection& first = AddRecord(crossing, i, ti);
            shpZMCB_Intersection& second = AddRecord(crossing, j, gePoint2::segmentParam(crossing, b1, b2));
            first.partner = &second;
            second.partner = &first;
        }
    }
    return true;
}

bool shpZMCB_Data::SortIntersections()
{
    std::stable_sort(m_intersections.begin(), m_intersections.end(), [](const auto& a, const auto& b) {
        return a->segment != b->segment ? a->segment < b->segment : a->t < b->t;
    });
    // Lengths of the segments before each one, summed as the records are met in order.
    double before = 0.0;
    int summedTo = 0;
    for (auto& record : m_intersections) {
        while (summedTo < record->segment) {
            before += (m_points[summedTo + 1] - m_points[summedTo]).length();
            ++summedTo;
        }
        record->distance = before + (record->point - m_points[record->segment]).length();
    }
    return true;
}
