#include "toolpaths/mcTPO_Optimiser.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

#include "foundation/text/utMessages.h"
#include "toolpaths/mcChainedLinKernighan.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"

namespace {

mcTPO_Point PointOf(const mcMovePoint4& p) { return mcTPO_Point(p.x, p.y, p.z, p.a); }

double Distance3D(const mcTPO_Point& a, const mcTPO_Point& b)
{
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
                 dz = static_cast<double>(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float DistanceSquaredXY(const mcTPO_Point& a, const mcTPO_Point& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

float DistanceSquared3D(const mcTPO_Point& a, const mcTPO_Point& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

// --- Segments ------------------------------------------------------------------------------------

mcTPO_SegmentMcToolpath::mcTPO_SegmentMcToolpath(const uint8_t* runStart, const uint8_t* runEnd)
    : first(runStart), last(runEnd)
{
    start = PointOf(GetRecordStart(runStart));
    end = PointOf(GetRecordEnd(runEnd));
    for (const uint8_t* r = runStart; r && r != runEnd; r = NextMoveRecord(r, mcMoveAbilities{})) {
        const mcMovePoint4 s = GetRecordStart(r), e = GetRecordEnd(r);
        bounds.extend(s.x, s.y);
        bounds.extend(e.x, e.y);
    }
}

mcTPO_SegmentMcCompositeToolpath::mcTPO_SegmentMcCompositeToolpath(mcToolpath* toolpath) : child(toolpath)
{
    if (!toolpath)
        return;
    float p[4];
    toolpath->GetFirstCutPoint(p);
    start = mcTPO_Point(p[0], p[1], p[2], p[3]);
    toolpath->GetEndPoint(p);
    end = mcTPO_Point(p[0], p[1], p[2], p[3]);
    bounds = toolpath->Get2DExtent();
}

double mcTPO_OrderCost(const std::vector<mcTPO_Segment*>& order, const mcTPO_Point& start)
{
    double cost = 0.0;
    mcTPO_Point at = start;
    for (const mcTPO_Segment* s : order) {
        cost += Distance3D(at, s->start);
        at = s->end;
    }
    if (!order.empty())
        cost += Distance3D(at, start);
    return cost;
}

// --- Grid ------------------------------------------------------------------------------------------

mcTPO_Grid::mcTPO_Grid(const geBox2& box, int columns, int rows, int mode)
    : m_columns(columns), m_rows(rows), m_mode(mode), m_box(box)
{
    if (columns < 1 || rows < 1 || box.isUnset()) {
        m_failed = true;
        return;
    }
    try {
        m_cells.resize(static_cast<size_t>(columns) * rows);
        m_visitIndex.resize(m_cells.size());
    } catch (const std::bad_alloc&) {
        m_failed = true;
        return;
    }
    m_box.min.x -= 0.01;
    m_box.min.y -= 0.01;
    m_box.max.x += 0.01;
    m_box.max.y += 0.01;
    const double cw = (m_box.max.x - m_box.min.x) / columns, ch = (m_box.max.y - m_box.min.y) / rows;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            Cell& cell = m_cells[static_cast<size_t>(r) * columns + c];
            cell.box = geBox2(gePoint2(m_box.min.x + c * cw, m_box.min.y + r * ch),
                              gePoint2(m_box.min.x + (c + 1) * cw, m_box.min.y + (r + 1) * ch));
        }
    auto visit = [&](int c, int r) {
        const size_t k = static_cast<size_t>(r) * columns + c;
        m_visitIndex[k] = static_cast<int>(m_visiting.size());
        m_visiting.push_back(&m_cells[k]);
    };
    if (mode == 1) {
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < columns; ++i)
                visit(r % 2 == 0 ? i : columns - 1 - i, r);
    } else {
        for (int c = 0; c < columns; ++c)
            for (int i = 0; i < rows; ++i)
                visit(c, c % 2 == 0 ? i : rows - 1 - i);
    }
}

bool mcTPO_Grid::AddSegment(mcTPO_Segment* segment)
{
    if (!segment || m_failed)
        return false;
    // The cells about the one the start falls in: on a border the first in visiting order wins.
    const double x = segment->start.x, y = segment->start.y;
    const double cw = (m_box.max.x - m_box.min.x) / m_columns, ch = (m_box.max.y - m_box.min.y) / m_rows;
    // Positions far outside (or not numbers, from a damaged buffer) fall to the first cell.
    const double fc = std::floor((x - m_box.min.x) / cw), fr = std::floor((y - m_box.min.y) / ch);
    if (!(fc >= -1.0 && fc <= m_columns) || !(fr >= -1.0 && fr <= m_rows)) {
        m_visiting.front()->segments.push_back(segment);
        return true;
    }
    const int c0 = static_cast<int>(fc), r0 = static_cast<int>(fr);
    int best = -1;
    for (int c = c0 - 1; c <= c0 + 1; ++c)
        for (int r = r0 - 1; r <= r0 + 1; ++r) {
            if (c < 0 || r < 0 || c >= m_columns || r >= m_rows)
                continue;
            const size_t k = static_cast<size_t>(r) * m_columns + c;
            const geBox2& b = m_cells[k].box;
            if (x >= b.min.x && x <= b.max.x && y >= b.min.y && y <= b.max.y &&
                (best < 0 || m_visitIndex[k] < m_visitIndex[best]))
                best = static_cast<int>(k);
        }
    Cell* cell = best >= 0 ? &m_cells[best] : m_visiting.front();
    cell->segments.push_back(segment);
    return true;
}

void mcTPO_Grid::NearestNeighbour(Cell& cell, mcTPO_Point& at)
{
    std::vector<mcTPO_Segment*>& s = cell.segments;
    for (size_t placed = 0; placed < s.size(); ++placed) {
        size_t best = placed;
        float bestD = DistanceSquaredXY(at, s[placed]->start);
        for (size_t k = placed + 1; k < s.size(); ++k) {
            const float d = DistanceSquaredXY(at, s[k]->start);
            if (d < bestD) {
                bestD = d;
                best = k;
            }
        }
        // Keep the rest in their present order.
        std::rotate(s.begin() + placed, s.begin() + best, s.begin() + best + 1);
        at = s[placed]->end;
    }
}

bool mcTPO_Grid::Solve(const mcTPO_Point& start)
{
    if (m_failed)
        return false;
    mcTPO_Point at = start;
    if (m_mode != 2) {
        for (Cell* cell : m_visiting)
            if (!cell->segments.empty())
                NearestNeighbour(*cell, at);
        return true;
    }
    // Nearest cell first: the cell holding the start nearest the tool goes next.
    std::vector<Cell*> left = m_visiting, placed;
    placed.reserve(left.size());
    for (;;) {
        int bestCell = -1;
        float bestD = FLT_MAX;
        for (size_t c = 0; c < left.size(); ++c)
            for (const mcTPO_Segment* s : left[c]->segments) {
                const float d = DistanceSquared3D(at, s->start);
                if (bestCell < 0 || d < bestD) {
                    bestD = d;
                    bestCell = static_cast<int>(c);
                }
            }
        if (bestCell < 0)
            break;
        Cell* cell = left[bestCell];
        left.erase(left.begin() + bestCell);
        NearestNeighbour(*cell, at);
        placed.push_back(cell);
    }
    placed.insert(placed.end(), left.begin(), left.end());
    m_visiting = std::move(placed);
    return true;
}

bool mcTPO_Grid::GetOrder(std::vector<mcTPO_Segment*>& order) const
{
    for (const Cell* cell : m_visiting)
        order.insert(order.end(), cell->segments.begin(), cell->segments.end());
    return true;
}

mcTPO_Point mcTPO_Grid::GetFirstStart() const
{
    for (const Cell* cell : m_visiting)
        if (!cell->segments.empty())
            return cell->segments.front()->start;
    return mcTPO_Point();
}

mcTPO_Point mcTPO_Grid::GetLastEnd() const
{
    for (auto it = m_visiting.rbegin(); it != m_visiting.rend(); ++it)
        if (!(*it)->segments.empty())
            return (*it)->segments.back()->end;
    return mcTPO_Point();
}

double mcTPO_Grid::GetCost(const mcTPO_Point& start) const
{
    std::vector<mcTPO_Segment*> order;
    GetOrder(order);
    return mcTPO_OrderCost(order, start);
}

// --- Lin-Kernighan -----------------------------------------------------------------------------

namespace {
std::optional<uint32_t>& FixedSeed()
{
    static std::optional<uint32_t> seed;
    return seed;
}
} // namespace

std::optional<uint32_t> mcTPO_LinKernighan::FixSeed(std::optional<uint32_t> seed)
{
    return std::exchange(FixedSeed(), seed);
}

bool mcTPO_LinKernighan::AddSegment(mcTPO_Segment* segment)
{
    if (!segment)
        return false;
    mcTPO_LK_Node node;
    node.segment = segment;
    node.x = (static_cast<double>(segment->start.x) + segment->end.x) / 2.0;
    node.y = (static_cast<double>(segment->start.y) + segment->end.y) / 2.0;
    m_nodes.push_back(node);
    return true;
}

bool mcTPO_LinKernighan::Solve(const mcTPO_Point& start)
{
    if (m_nodes.size() < 3)
        return true;
    // The node whose end lies farthest from the start goes last, the start node first.
    size_t far = 0;
    float farD = -1.0f;
    for (size_t k = 0; k < m_nodes.size(); ++k) {
        const float d = DistanceSquaredXY(start, m_nodes[k].segment->end);
        if (d > farD) {
            farD = d;
            far = k;
        }
    }
    std::rotate(m_nodes.begin() + far, m_nodes.begin() + far + 1, m_nodes.end());
    mcTPO_LK_Node startNode;
    startNode.x = start.x;
    startNode.y = start.y;
    // The tour refuses what its whole-unit sums cannot hold.
    auto usable = [](double v) { return std::fabs(v) <= kLargestCoordinate; };
    if (!usable(startNode.x) || !usable(startNode.y))
        return false;
    for (const mcTPO_LK_Node& n : m_nodes)
        if (!usable(n.x) || !usable(n.y))
            return false;
    std::vector<double> xs, ys;
    std::vector<int32_t> tour;
    try {
        m_nodes.insert(m_nodes.begin(), startNode);
        xs.reserve(m_nodes.size());
        ys.reserve(m_nodes.size());
        for (const mcTPO_LK_Node& n : m_nodes) {
            xs.push_back(n.x);
            ys.push_back(n.y);
        }
        const uint32_t seed = FixedSeed() ? *FixedSeed() : static_cast<uint32_t>(std::time(nullptr));
        const std::vector<std::pair<int32_t, int32_t>> edges = mcQuadrantNeighbourEdges(xs, ys, 2);
        const int n = static_cast<int>(m_nodes.size());
        if (edges.empty() || !mcChainedLinKernighan().Solve(xs, ys, edges, n / 10, seed, tour) ||
            static_cast<int>(tour.size()) != n) {
            m_nodes.erase(m_nodes.begin());
            return false;
        }
        const auto zero = std::find(tour.begin(), tour.end(), 0);
        std::rotate(tour.begin(), zero, tour.end());
        std::vector<mcTPO_LK_Node> ordered;
        ordered.reserve(tour.size() - 1);
        for (size_t k = 1; k < tour.size(); ++k)
            ordered.push_back(m_nodes[tour[k]]);
        m_nodes = std::move(ordered);
    } catch (const std::bad_alloc&) {
        if (!m_nodes.empty() && !m_nodes.front().segment)
            m_nodes.erase(m_nodes.begin());
        return false;
    }
    return true;
}

bool mcTPO_LinKernighan::GetOrder(std::vector<mcTPO_Segment*>& order) const
{
    if (m_nodes.empty())
        return false;
    for (const mcTPO_LK_Node& n : m_nodes)
        order.push_back(n.segment);
    return true;
}

mcTPO_Point mcTPO_LinKernighan::GetFirstStart() const
{
    return m_nodes.empty() ? mcTPO_Point(0, 0, 0, 0) : m_nodes.front().segment->start;
}

mcTPO_Point mcTPO_LinKernighan::GetLastEnd() const
{
    return m_nodes.empty() ? mcTPO_Point(0, 0, 0, 0) : m_nodes.back().segment->end;
}

double mcTPO_LinKernighan::GetCost(const mcTPO_Point& start) const
{
    std::vector<mcTPO_Segment*> order;
    GetOrder(order);
    return mcTPO_OrderCost(order, start);
}

// --- Driver ------------------------------------------------------------------------------------

kdSequencingOptions MakeSequencingOptions(const mcSequencingData& data)
{
    kdSequencingOptions options;
    for (int32_t value : data.GetOptions())
        options.AddOption(value);
    return options;
}

mcTPO_Optimiser::mcTPO_Optimiser() = default;

mcTPO_Optimiser::mcTPO_Optimiser(mcToolpath* toolpath, const mcSequencingData& sequencing)
{
    m_sequencing.CopyFrom(sequencing);
    if (!toolpath)
        return;
    if (!BuildFromToolpath(toolpath))
        return;
    float p[3];
    toolpath->GetStartPoint(p);
    std::vector<mcTPO_Segment*> segments;
    segments.reserve(m_ownSegments.size());
    for (const auto& s : m_ownSegments)
        segments.push_back(s.get());
    Optimise(segments, m_sequencing, mcTPO_Point(p[0], p[1], p[2], 0.0f));
}

mcTPO_Optimiser::~mcTPO_Optimiser() { ClearSegments(); }

bool mcTPO_Optimiser::BuildFromToolpath(mcToolpath* toolpath)
{
    ClearSegments();
    const uint8_t* moves = toolpath->GetMoves();
    if (!moves)
        return false;
    const uint8_t* open = nullptr;
    for (const uint8_t* r = moves; r; r = NextMoveRecord(r, mcMoveAbilities{})) {
        const int32_t type = GetRecordType(r);
        if (type == mrRunStart) {
            if (open)
                return false;
            open = r;
        } else if (type == mrRunEnd) {
            if (!open)
                return false;
            m_ownSegments.push_back(std::make_unique<mcTPO_SegmentMcToolpath>(open, r));
            open = nullptr;
        }
    }
    if (open || m_ownSegments.empty()) {
        m_ownSegments.clear();
        return false;
    }
    const float z = m_ownSegments.front()->start.z;
    for (const auto& s : m_ownSegments)
        if (std::fabs(s->start.z - z) > 0.001f) {
            ShowMessage("Internal Error: Attempt to optimize toolpath segments with different z values\n\n"
                        "Optimisation pass ignored\n\nPlease report this problem to Korvane");
            m_ownSegments.clear();
            return false;
        }
    return true;
}

bool mcTPO_Optimiser::Optimise(const std::vector<mcTPO_Segment*>& segments, const kdSequencingOptions& options,
                               const mcTPO_StartPoint& start)
{
    return OptimiseOptions(segments, options.GetOptions(), start.point);
}

bool mcTPO_Optimiser::Optimise(const std::vector<mcTPO_Segment*>& segments, const mcSequencingData& sequencing,
                               const mcTPO_Point& start)
{
    return OptimiseOptions(segments, sequencing.GetOptions(), start);
}

bool mcTPO_Optimiser::OptimiseOptions(const std::vector<mcTPO_Segment*>& segments, const std::vector<int32_t>& options,
                                      const mcTPO_Point& start)
{
    m_hasOrder = false;
    std::vector<mcTPO_OptimiseResult> results;
    for (int32_t value : options.empty() ? std::vector<int32_t>{0, 2, 6} : options)
        results.push_back({value, 9.999e102});
    size_t best = 0;
    for (size_t k = 0; k < results.size(); ++k) {
        if (!RunStrategy(segments, results[k].strategy, start))
            return false;
        results[k].cost = GetCost(start);
        if (results[k].cost < results[best].cost)
            best = k;
    }
    if (best + 1 != results.size() && !RunStrategy(segments, results[best].strategy, start))
        return false;
    m_hasOrder = true;
    return true;
}

bool mcTPO_Optimiser::RunStrategy(const std::vector<mcTPO_Segment*>& segments, int32_t strategy,
                                  const mcTPO_Point& start)
{
    Reset();
    if (segments.empty())
        return true;
    m_segments = segments;
    for (const mcTPO_Segment* s : segments) {
        if (!s) {
            Reset();
            return false;
        }
        m_box.extend(s->bounds);
    }
    if (m_box.isUnset()) {
        Reset();
        return false;
    }
    mcTPO_Base* strategyObject = nullptr;
    if (strategy == kdSequencingOptions::KeepOrder)
        return true;
    if (strategy == kdSequencingOptions::LinKernighan) {
        m_lk = std::make_unique<mcTPO_LinKernighan>();
        strategyObject = m_lk.get();
    } else if (strategy == 0 || strategy == 2 || strategy == 6) {
        int columns = 0, rows = 0;
        if (!ComputeGridSize(columns, rows))
            return false;
        const int mode = strategy == 0 ? 0 : strategy == 2 ? 1 : 2;
        m_grid = std::make_unique<mcTPO_Grid>(m_box, columns, rows, mode);
        strategyObject = m_grid.get();
    } else {
        return false;
    }
    if (strategyObject->HasFailed()) {
        Reset();
        return false;
    }
    for (mcTPO_Segment* s : segments)
        if (!strategyObject->AddSegment(s)) {
            Reset();
            return false;
        }
    if (!strategyObject->Solve(start)) {
        Reset();
        return false;
    }
    return true;
}

double mcTPO_Optimiser::GetCost(const mcTPO_Point& start) const
{
    if (m_grid)
        return m_grid->GetCost(start);
    if (m_lk)
        return m_lk->GetCost(start);
    return mcTPO_OrderCost(m_segments, start);
}

std::unique_ptr<std::vector<mcTPO_Segment*>> mcTPO_Optimiser::CreateSegmentArray()
{
    auto order = std::make_unique<std::vector<mcTPO_Segment*>>();
    const mcTPO_Base* strategy = m_grid ? static_cast<const mcTPO_Base*>(m_grid.get()) : m_lk.get();
    if (!strategy) {
        *order = m_segments;
        return order;
    }
    if (!strategy->GetOrder(*order))
        return nullptr;
    return order;
}

void mcTPO_Optimiser::Reset()
{
    m_grid.reset();
    m_lk.reset();
    m_segments.clear();
    m_box.reset();
}

void mcTPO_Optimiser::ClearSegments()
{
    Reset();
    m_ownSegments.clear();
}

bool mcTPO_Optimiser::TrimmedSegmentSizes(double lower, double upper, double& width, double& height) const
{
    const size_t n = m_segments.size();
    if (n == 0)
        return false;
    std::vector<double> w, h;
    w.reserve(n);
    h.reserve(n);
    for (const mcTPO_Segment* s : m_segments) {
        w.push_back(s->bounds.isUnset() ? 0.0 : s->bounds.max.x - s->bounds.min.x);
        h.push_back(s->bounds.isUnset() ? 0.0 : s->bounds.max.y - s->bounds.min.y);
    }
    auto trimmed = [&](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        const size_t first = static_cast<size_t>(static_cast<double>(n) * lower);
        size_t last = n - static_cast<size_t>(static_cast<double>(n) * upper) - 1;
        if (static_cast<int64_t>(n) - static_cast<int64_t>(n * upper) - 1 < static_cast<int64_t>(first))
            last = first;
        double sum = 0.0;
        for (size_t k = first; k <= last && k < n; ++k)
            sum += v[k];
        return sum / static_cast<double>(last - first + 1);
    };
    width = trimmed(w);
    height = trimmed(h);
    return true;
}

bool mcTPO_Optimiser::ComputeGridSize(int& columns, int& rows) const
{
    if (m_segments.size() <= 3) {
        columns = rows = 1;
        return true;
    }
    double w = 0.0, h = 0.0;
    if (!TrimmedSegmentSizes(0.1, 0.1, w, h))
        return false;
    if (w < 1e-8 || h < 1e-8) {
        columns = rows = 20;
        return true;
    }
    const double cols = (m_box.max.x - m_box.min.x) / (1.5 * w) + 0.5;
    const double rws = (m_box.max.y - m_box.min.y) / (1.5 * h) + 0.5;
    // A box without a finite size (a damaged buffer) gives one cell.
    columns = std::isnan(cols) ? 1 : static_cast<int>(std::clamp(std::trunc(cols), 1.0, 200.0));
    rows = std::isnan(rws) ? 1 : static_cast<int>(std::clamp(std::trunc(rws), 1.0, 200.0));
    return true;
}

// --- Writing the ordered toolpath ----------------------------------------------------------------

int64_t mcTPO_Optimiser::WriteMoves(const uint8_t* old, const std::vector<mcTPO_Segment*>& order, uint8_t* buffer) const
{
    int64_t offset = 0;
    auto copy = [&](const uint8_t* from, int64_t bytes) {
        if (buffer)
            std::memcpy(buffer + offset, from, static_cast<size_t>(bytes));
        offset += bytes;
    };
    auto rapid = [&](const mcTPO_Point& from, const mcTPO_Point& to) {
        if (from.Coincides(to))
            return;
        offset +=
            WriteLineRecord(mrRapid, from.x, from.y, from.z, to.x, to.y, to.z, buffer, static_cast<int32_t>(offset));
    };
    const mcMoveAbilities plain{};
    const auto* firstSeg = static_cast<const mcTPO_SegmentMcToolpath*>(order.front());
    const auto* lastSeg = static_cast<const mcTPO_SegmentMcToolpath*>(order.back());

    // Prefix, up to the old buffer's first run start.
    const uint8_t* r = old;
    const uint8_t* oldLastRunEnd = nullptr;
    for (const mcTPO_Segment* s : order)
        oldLastRunEnd = std::max(oldLastRunEnd, static_cast<const mcTPO_SegmentMcToolpath*>(s)->last);
    for (; r && GetRecordType(r) != mrRunStart;) {
        const uint8_t* next = NextMoveRecord(r, plain);
        if (next && GetRecordType(next) == mrRunStart) {
            const int32_t type = GetRecordType(r);
            if (type == mrRapid) {
                rapid(PointOf(GetRecordStart(r)), firstSeg->start);
            } else {
                copy(r, GetRecordSize(r));
                if (type == mrStart)
                    rapid(PointOf(GetRecordEnd(r)), firstSeg->start);
            }
        } else {
            copy(r, GetRecordSize(r));
        }
        r = next;
    }

    // The runs in their new order.
    const mcTPO_SegmentMcToolpath* previous = nullptr;
    for (const mcTPO_Segment* s : order) {
        const auto* seg = static_cast<const mcTPO_SegmentMcToolpath*>(s);
        if (previous)
            rapid(previous->end, seg->start);
        copy(seg->first, (seg->last - seg->first) + GetRecordSize(seg->last));
        previous = seg;
    }

    // Suffix: after the last run end, a rapid leaves from where the tool is, the new last run's
    // end at first. Each later rapid leaves from the end of the record before it: starting every
    // rapid at the last run's end would draw a second rapid from the cutting depth through the
    // material while the tool is already up.
    mcTPO_Point at = lastSeg->end;
    for (r = NextMoveRecord(oldLastRunEnd, plain); r; r = NextMoveRecord(r, plain)) {
        const mcTPO_Point to = PointOf(GetRecordEnd(r));
        if (GetRecordType(r) == mrRapid)
            rapid(at, to);
        else
            copy(r, GetRecordSize(r));
        at = to;
    }
    const mcMovePoint4 home = GetRecordStart(old);
    offset += WritePointRecord(mrEnd, home.x, home.y, home.z, buffer, static_cast<int32_t>(offset));
    return offset;
}

bool mcTPO_Optimiser::OptimiseToolpath(mcToolpath* toolpath)
{
    if (!toolpath || !m_hasOrder || m_ownSegments.empty() || !toolpath->GetMoves())
        return false;
    std::unique_ptr<std::vector<mcTPO_Segment*>> order = CreateSegmentArray();
    if (!order || order->size() != m_ownSegments.size()) {
        ClearSegments();
        return false;
    }
    const uint8_t* old = toolpath->GetMoves();
    const int64_t length = WriteMoves(old, *order, nullptr);
    if (length <= 0 || length > INT32_MAX) {
        ClearSegments();
        return false;
    }
    std::unique_ptr<uint8_t[]> moves(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
    if (!moves || WriteMoves(old, *order, moves.get()) != length) {
        ClearSegments();
        return false;
    }
    toolpath->SetMoves(std::move(moves), static_cast<int32_t>(length));
    ClearSegments();
    m_hasOrder = false;
    return true;
}

std::unique_ptr<kdOrderOptimiser> CreateToolpathOrderOptimiser() { return std::make_unique<mcTPO_Optimiser>(); }
