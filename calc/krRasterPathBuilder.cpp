// krRasterPathBuilder: strips, pieces, blocks, partner links and the zig-zag walk.
#include "calc/krRasterPathBuilder.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "calc/krRasterLineData.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdPolygonClipper.h"
#include "platform/gpcHeap.h"

CALVORA_IMPLEMENT_SERIAL(krRasterSpan, kdLineSpan, 1)

namespace {

constexpr double kOnLine = 1e-14;      // cross products this small put the point on the line
constexpr double kOnEdge = 1e-10;      // squared distance of a span end to a strip edge
constexpr double kShortestSpan = 1e-7; // raster spans are at least this long
constexpr double kSameEnd = 1e-6;      // squared distance of partner ends

double DistanceSquared(const gePoint2& a, const gePoint2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Squared distance of p to the edge segment.
double EdgeDistanceSquared(const kdLineSpan& edge, const gePoint2& p)
{
    const gePoint2 a(edge.GetStart().x, edge.GetStart().y), b(edge.GetEnd().x, edge.GetEnd().y);
    const gePoint2 ab = b - a;
    const double lengthSquared = ab.x * ab.x + ab.y * ab.y;
    double t = lengthSquared > 0.0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return DistanceSquared(p, a + t * ab);
}

bool OnEdge(const kdLineSpan& edge, const kdSpan& span)
{
    return EdgeDistanceSquared(edge, gePoint2(span.GetStart().x, span.GetStart().y)) < kOnEdge &&
           EdgeDistanceSquared(edge, gePoint2(span.GetEnd().x, span.GetEnd().y)) < kOnEdge;
}

// Strictly right of the edge taken in the scan direction.
bool RightOf(const kdLineSpan& edge, const gePoint2& p)
{
    const double dx = edge.GetEnd().x - edge.GetStart().x, dy = edge.GetEnd().y - edge.GetStart().y;
    const double cross = dx * (p.y - edge.GetStart().y) - dy * (p.x - edge.GetStart().x);
    return cross < 0.0 && std::fabs(cross) >= kOnLine;
}

std::unique_ptr<kdContour> StripRectangle(const krRasterLineData& line, double tolerance)
{
    auto rectangle = std::make_unique<kdContour>(tolerance);
    const gePoint2 along = line.length * line.direction;
    const gePoint2 corners[4] = {line.edgeAStart, line.edgeAStart + along, line.edgeBStart + along, line.edgeBStart};
    for (int i = 0; i < 4; ++i)
        rectangle->AddLine2D(corners[i], corners[(i + 1) % 4]);
    return rectangle;
}

// The signed area (positive anticlockwise) and the area centroid of a closed contour, from the
// span ends when every span is straight (the pieces of the polygon clipper are), which spares
// the contour its polygon; else from the contour's own queries.
void AreaAndCentroid(const kdContour& contour, double& area, gePoint2& centroid)
{
    double a = 0.0, sx = 0.0, sy = 0.0;
    for (const kdSpan* span : contour.GetSpanList()) {
        if (!span->IsStraight()) {
            area = contour.GetSignedArea();
            centroid = contour.GetCentroid();
            return;
        }
        const gePoint3& p = span->GetStart();
        const gePoint3& q = span->GetEnd();
        const double c = p.x * q.y - p.y * q.x;
        a += c;
        sx += c * (p.x + q.x);
        sy += c * (p.y + q.y);
    }
    area = a / 2.0;
    centroid =
        a == 0.0 || contour.GetSpanCount() < 2 ? contour.GetCentroid() : gePoint2(sx / (3.0 * a), sy / (3.0 * a));
}

// Appends a copy of the span; false when it does not join.
bool AppendCopy(kdContour& path, const kdSpan& span)
{
    std::unique_ptr<kdSpan> copy = span.Clone();
    return copy && path.AppendSpan(std::move(copy));
}

} // namespace

// -- krRasterSpan.

std::unique_ptr<kdSpan> krRasterSpan::Clone() const
{
    return std::unique_ptr<kdSpan>(kdNewSpan<krRasterSpan>(GetStart(), GetEnd(), GetTypeCode(), nullptr));
}

// -- krRasterBlock.

krRasterBlock::krRasterBlock(std::unique_ptr<kdContour> contour, krRasterLineData* strip)
    : m_contour(std::move(contour)), m_strip(strip)
{
}

krRasterBlock::~krRasterBlock() = default;

void krRasterBlock::MakeRasterSpans()
{
    m_entries.clear();
    m_uncut = 0;
    m_entries.reserve(static_cast<size_t>(m_contour->GetSpanCount()));
    for (kdContour::Position at = m_contour->HeadPosition(); at != m_contour->NoPosition(); ++at) {
        const kdSpan* span = *at;
        krRasterSpan* raster = nullptr;
        const bool onEdge = OnEdge(*m_strip->edgeA, *span) || OnEdge(*m_strip->edgeB, *span);
        if (onEdge && span->IsStraight() && span->GetChordLength() >= kShortestSpan) {
            auto made = std::make_unique<krRasterSpan>(span->GetStart(), span->GetEnd(), span->GetTypeCode(), this);
            raster = made.get();
            std::unique_ptr<kdSpan> old = m_contour->ReplaceSpanAt(at, std::move(made));
            ++m_uncut;
        }
        m_entries.push_back({*at, raster});
    }
}

int krRasterBlock::IndexOf(const krRasterSpan* span) const
{
    if (!span)
        return -1;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].raster == span)
            return static_cast<int>(i);
    return -1;
}

void krRasterBlock::MarkCut(krRasterSpan* span)
{
    for (krRasterSpan* s : {span, span->partner}) {
        if (s && !s->cut) {
            s->cut = true;
            if (s->block)
                --s->block->m_uncut;
        }
    }
}

// -- krRasterPathBuilder.

krRasterPathBuilder::krRasterPathBuilder(kdContourGroup* region, bool owning, double tolerance)
    : m_region(region), m_owning(owning), m_tolerance(tolerance)
{
    if (m_region)
        m_region->GetBounds(m_bounds);
}

krRasterPathBuilder::~krRasterPathBuilder()
{
    m_lines.clear();
    if (m_owning)
        delete m_region;
}

krRasterLineData* krRasterPathBuilder::FindStrip(const gePoint2& point) const
{
    if (point.isUnset() || m_lines.empty())
        return nullptr;
    // Only the strips about the point's offset along the normal can hold it; they are tried in
    // list order, so the first that holds it wins as over the whole list.
    const krRasterLineData& first = *m_lines.front();
    const double t =
        ((point.x - first.origin.x) * first.normal.x + (point.y - first.origin.y) * first.normal.y) / first.width;
    if (!std::isfinite(t))
        return nullptr;
    const double nearest = std::floor(t + 0.5);
    const double count = static_cast<double>(m_lines.size());
    for (double k = nearest - 1.0; k <= nearest + 1.0; k += 1.0) {
        if (k < 0.0 || k >= count)
            continue;
        krRasterLineData* line = m_lines[static_cast<size_t>(k)].get();
        if (RightOf(*line->edgeA, point) != RightOf(*line->edgeB, point))
            return line;
    }
    return nullptr;
}

void krRasterPathBuilder::AddBlock(std::unique_ptr<kdContour> piece)
{
    double area = 0.0;
    gePoint2 centroid;
    AreaAndCentroid(*piece, area, centroid);
    krRasterLineData* line = FindStrip(centroid);
    if (!line)
        return;
    if ((area < 0.0) != line->reversed)
        piece->Reverse();
    const kdSpan* lowest = nullptr;
    for (const kdSpan* span : piece->GetSpanList()) {
        if (!lowest || span->GetStart().y < lowest->GetStart().y ||
            (span->GetStart().y == lowest->GetStart().y && span->GetStart().x < lowest->GetStart().x))
            lowest = span;
    }
    if (lowest)
        piece->SetStartSpan(lowest);
    auto block = std::make_unique<krRasterBlock>(std::move(piece), line);
    block->MakeRasterSpans();
    // Neither turning nor restarting the contour moves its centroid.
    block->m_distance = DistanceSquared(centroid, line->origin);
    auto before = std::upper_bound(line->blocks.begin(), line->blocks.end(), block->m_distance,
                                   [](double d, const auto& other) { return other->m_distance > d; });
    line->blocks.insert(before, std::move(block));
}

void krRasterPathBuilder::LinkStrips()
{
    // Each span of a strip against the raster spans of the strip before whose start lies within
    // reach, found by their start x; the matches are then taken in the strips' own order, so that
    // a later match replaces an earlier one as in a pass over every pair.
    struct Candidate {
        double x;
        size_t order;
        krRasterSpan* span;
    };
    std::vector<Candidate> previous, matches;
    const double reach = std::sqrt(kSameEnd);
    for (size_t i = 1; i < m_lines.size(); ++i) {
        previous.clear();
        for (const auto& other : m_lines[i - 1]->blocks)
            for (int at = 0; at < other->SpanCount(); ++at)
                if (krRasterSpan* candidate = other->RasterAt(at))
                    previous.push_back({candidate->GetStart().x, previous.size(), candidate});
        if (previous.empty())
            continue;
        std::sort(previous.begin(), previous.end(), [](const Candidate& a, const Candidate& b) { return a.x < b.x; });
        for (const auto& block : m_lines[i]->blocks) {
            for (int at = 0; at < block->SpanCount(); ++at) {
                krRasterSpan* span = block->RasterAt(at);
                if (!span)
                    continue;
                const gePoint2 s(span->GetStart().x, span->GetStart().y), e(span->GetEnd().x, span->GetEnd().y);
                matches.clear();
                auto from = std::lower_bound(previous.begin(), previous.end(), s.x - reach,
                                             [](const Candidate& c, double x) { return c.x < x; });
                for (auto it = from; it != previous.end() && it->x <= s.x + reach; ++it) {
                    const krRasterSpan* c = it->span;
                    if (DistanceSquared(s, gePoint2(c->GetStart().x, c->GetStart().y)) < kSameEnd &&
                        DistanceSquared(e, gePoint2(c->GetEnd().x, c->GetEnd().y)) < kSameEnd)
                        matches.push_back(*it);
                }
                std::sort(matches.begin(), matches.end(),
                          [](const Candidate& a, const Candidate& b) { return a.order < b.order; });
                for (const Candidate& match : matches) {
                    span->partner = match.span;
                    match.span->partner = span;
                }
            }
        }
    }
}

void krRasterPathBuilder::Walk(krRasterBlock* block, krRasterSpan* p, kdContour& path) const
{
    while (block) {
        const int count = block->SpanCount();
        // The next uncut raster span after p, wrapping; from none, from the first span on.
        const int from = p ? block->IndexOf(p) : -1;
        int qi = -1;
        // from + k runs from 0 to below 2 x count: one subtraction wraps it, no division.
        for (int k = 1; k <= count && block->UncutCount() > 0; ++k) {
            const int i = from + k < count ? from + k : from + k - count;
            if (block->RasterAt(i) && !block->RasterAt(i)->cut) {
                qi = i;
                break;
            }
        }
        if (qi < 0)
            return;
        krRasterSpan* q = block->RasterAt(qi);
        int pi = from;
        if (!p) {
            krRasterBlock::MarkCut(q);
            if (!AppendCopy(path, *q))
                return;
            int si = -1;
            for (int i = 0; i < count && block->UncutCount() > 0; ++i) {
                if (block->RasterAt(i) && !block->RasterAt(i)->cut) {
                    si = i;
                    break;
                }
            }
            if (si < 0) {
                if (!q->partner)
                    return;
                p = q->partner;
                block = p->block;
                continue;
            }
            pi = qi;
            qi = si;
            q = block->RasterAt(qi);
        }
        // Along the boundary from p to q; raster spans already cut on the way are cut again.
        for (int i = pi + 1 < count ? pi + 1 : 0;; i = i + 1 < count ? i + 1 : 0) {
            if (!AppendCopy(path, *block->SpanAt(i)))
                return;
            if (i == qi)
                break;
        }
        krRasterBlock::MarkCut(q);
        if (!q->partner)
            return;
        p = q->partner;
        block = p->block;
    }
}

std::unique_ptr<kdContourGroup> krRasterPathBuilder::CreateRasterPaths(double spacing, double angle)
{
    m_lines.clear();
    if (!m_region || m_region->IsEmpty() || m_bounds.isUnset())
        return nullptr;
    if (!krRasterLineData::BuildLines(m_bounds, spacing, angle, m_lines))
        return nullptr;
    try {
        std::unique_ptr<kdContourGroup> reversedPieces, plainPieces;
        {
            kdContourGroup reversedStrips(true), plainStrips(true);
            // A strip wholly beside the region's bounds meets nothing of it; the clipper is spared it.
            const gePoint2& normal = m_lines.front()->normal;
            double low = 0.0, high = 0.0;
            const gePoint2 corners[4] = {m_bounds.min, m_bounds.max, gePoint2(m_bounds.min.x, m_bounds.max.y),
                                         gePoint2(m_bounds.max.x, m_bounds.min.y)};
            for (int i = 0; i < 4; ++i) {
                const double t = corners[i].x * normal.x + corners[i].y * normal.y;
                low = i == 0 ? t : std::min(low, t);
                high = i == 0 ? t : std::max(high, t);
            }
            for (const auto& line : m_lines) {
                const double a = line->edgeAStart.x * normal.x + line->edgeAStart.y * normal.y;
                const double b = line->edgeBStart.x * normal.x + line->edgeBStart.y * normal.y;
                if (b < low - line->width || a > high + line->width)
                    continue;
                (line->reversed ? reversedStrips : plainStrips).AddContour(StripRectangle(*line, m_tolerance));
            }
            // The clipper's polygons live on a heap of their own, released in one step.
            gpcHeap heap(1000000, 0, 40, 1000);
            kdPolygonClipper clipper(m_region, m_tolerance);
            reversedPieces = clipper.Clip(&reversedStrips, kdBooleanIntersection);
            plainPieces = clipper.Clip(&plainStrips, kdBooleanIntersection);
        }
        if (!reversedPieces && !plainPieces)
            return nullptr;
        for (kdContourGroup* pieces : {reversedPieces.get(), plainPieces.get()})
            if (pieces)
                for (std::unique_ptr<kdContour>& piece : pieces->RemoveAll())
                    AddBlock(std::move(piece));
        LinkStrips();

        auto paths = std::make_unique<kdContourGroup>(true);
        size_t firstLive = 0;
        for (;;) {
            krRasterBlock* start = nullptr;
            for (size_t i = firstLive; i < m_lines.size() && !start; ++i) {
                krRasterLineData& line = *m_lines[i];
                if (line.exhausted)
                    continue;
                for (const auto& block : line.blocks)
                    if (block->UncutCount() > 0) {
                        start = block.get();
                        break;
                    }
                if (!start)
                    line.exhausted = true;
            }
            while (firstLive < m_lines.size() && m_lines[firstLive]->exhausted)
                ++firstLive;
            if (!start)
                break;
            auto path = std::make_unique<kdContour>(m_tolerance);
            Walk(start, nullptr, *path);
            if (path->IsEmpty())
                break;
            paths->AddContour(std::move(path));
        }
        if (paths->IsEmpty())
            return nullptr;
        return paths;
    } catch (const std::exception&) {
        ShowMessage("Internal Error occured while creating raster paths", 128);
        return nullptr;
    }
}
