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
    m_spans.clear();
    m_raster.clear();
    m_rasterIndex.clear();
    m_uncut = 0;
    for (kdContour::Position at = m_contour->HeadPosition(); at != m_contour->NoPosition(); ++at) {
        const kdSpan* span = *at;
        const bool onEdge = OnEdge(*m_strip->edgeA, *span) || OnEdge(*m_strip->edgeB, *span);
        if (onEdge && span->IsStraight() && span->GetChordLength() >= kShortestSpan) {
            auto raster = std::make_unique<krRasterSpan>(span->GetStart(), span->GetEnd(), span->GetTypeCode(), this);
            std::unique_ptr<kdSpan> old = m_contour->ReplaceSpanAt(at, std::move(raster));
        }
        m_spans.push_back(*at);
    }
    m_raster.resize(m_spans.size(), nullptr);
    for (size_t i = 0; i < m_spans.size(); ++i) {
        auto* raster = dynamic_cast<krRasterSpan*>(m_spans[i]);
        if (raster && raster->block == this) {
            m_raster[i] = raster;
            m_rasterIndex.push_back(static_cast<int>(i));
            ++m_uncut;
        }
    }
}

int krRasterBlock::IndexOf(const krRasterSpan* span) const
{
    for (int i : m_rasterIndex)
        if (m_raster[static_cast<size_t>(i)] == span)
            return i;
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
    krRasterLineData* line = FindStrip(piece->GetCentroid());
    if (!line)
        return;
    if (piece->IsClockwise() != line->reversed)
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
    const double distance = DistanceSquared(block->GetContour().GetCentroid(), line->origin);
    auto before = std::find_if(line->blocks.begin(), line->blocks.end(), [&](const auto& other) {
        return DistanceSquared(other->GetContour().GetCentroid(), line->origin) > distance;
    });
    line->blocks.insert(before, std::move(block));
}

void krRasterPathBuilder::LinkStrips()
{
    for (size_t i = 1; i < m_lines.size(); ++i) {
        for (const auto& block : m_lines[i]->blocks) {
            for (krRasterSpan* span : block->RasterSpans()) {
                if (!span)
                    continue;
                const gePoint2 s(span->GetStart().x, span->GetStart().y), e(span->GetEnd().x, span->GetEnd().y);
                for (const auto& other : m_lines[i - 1]->blocks) {
                    for (krRasterSpan* candidate : other->RasterSpans()) {
                        if (!candidate)
                            continue;
                        if (DistanceSquared(s, gePoint2(candidate->GetStart().x, candidate->GetStart().y)) < kSameEnd &&
                            DistanceSquared(e, gePoint2(candidate->GetEnd().x, candidate->GetEnd().y)) < kSameEnd) {
                            span->partner = candidate;
                            candidate->partner = span;
                        }
                    }
                }
            }
        }
    }
}

void krRasterPathBuilder::Walk(krRasterBlock* block, krRasterSpan* p, kdContour& path) const
{
    while (block) {
        const int count = static_cast<int>(block->Spans().size());
        const std::vector<krRasterSpan*>& raster = block->RasterSpans();
        // The next uncut raster span after p, wrapping; from none, from the first span on.
        const int from = p ? block->IndexOf(p) : -1;
        int qi = -1;
        for (int k = 1; k <= count && block->UncutCount() > 0; ++k) {
            const int i = ((from + k) % count + count) % count;
            if (raster[static_cast<size_t>(i)] && !raster[static_cast<size_t>(i)]->cut) {
                qi = i;
                break;
            }
        }
        if (qi < 0)
            return;
        krRasterSpan* q = raster[static_cast<size_t>(qi)];
        int pi = from;
        if (!p) {
            krRasterBlock::MarkCut(q);
            if (!AppendCopy(path, *q))
                return;
            int si = -1;
            for (int i = 0; i < count && block->UncutCount() > 0; ++i) {
                if (raster[static_cast<size_t>(i)] && !raster[static_cast<size_t>(i)]->cut) {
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
            q = raster[static_cast<size_t>(qi)];
        }
        // Along the boundary from p to q; raster spans already cut on the way are cut again.
        for (int i = (pi + 1) % count;; i = (i + 1) % count) {
            if (!AppendCopy(path, *block->Spans()[static_cast<size_t>(i)]))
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
            for (const auto& line : m_lines)
                (line->reversed ? reversedStrips : plainStrips).AddContour(StripRectangle(*line, m_tolerance));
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
                if (!start) {
                    line.exhausted = true;
                    if (i == firstLive)
                        ++firstLive;
                }
            }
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
