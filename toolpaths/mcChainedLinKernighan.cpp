#include "toolpaths/mcChainedLinKernighan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <numeric>

#include "platform/RunTimeRandom.h"

int64_t mcLKDistance(double ax, double ay, double bx, double by)
{
    const double dx = ax - bx, dy = ay - by;
    return static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) + 0.5);
}

namespace {

// Buckets of points on a square grid of about two points per cell, for searches ring by ring.
class PointGrid {
public:
    PointGrid(const std::vector<double>& xs, const std::vector<double>& ys) : m_xs(xs), m_ys(ys)
    {
        const size_t n = xs.size();
        m_minX = *std::min_element(xs.begin(), xs.end());
        m_minY = *std::min_element(ys.begin(), ys.end());
        const double w = *std::max_element(xs.begin(), xs.end()) - m_minX;
        const double h = *std::max_element(ys.begin(), ys.end()) - m_minY;
        const double cells = std::max(1.0, static_cast<double>(n) / 2.0);
        if (w > 0 && h > 0)
            m_cell = std::sqrt(w * h / cells);
        else
            m_cell = std::max(w, h) / cells;
        if (!(m_cell > 0))
            m_cell = 1.0;
        // Long thin boxes would otherwise ask for more cells than points.
        m_cell = std::max(m_cell, std::max(w, h) / 4096.0);
        m_cols = static_cast<int>(w / m_cell) + 1;
        m_rows = static_cast<int>(h / m_cell) + 1;
        m_cells.assign(static_cast<size_t>(m_cols) * m_rows, {});
    }
    void Add(int32_t i) { m_cells[CellOf(i)].push_back(i); }
    void CellXY(int32_t i, int& cx, int& cy) const
    {
        cx = std::clamp(static_cast<int>((m_xs[i] - m_minX) / m_cell), 0, m_cols - 1);
        cy = std::clamp(static_cast<int>((m_ys[i] - m_minY) / m_cell), 0, m_rows - 1);
    }
    size_t CellOf(int32_t i) const
    {
        int cx, cy;
        CellXY(i, cx, cy);
        return static_cast<size_t>(cy) * m_cols + cx;
    }
    int MaxRing() const { return std::max(m_cols, m_rows); }
    double CellSize() const { return m_cell; }
    // Calls f(cell list) for every cell of ring r about (cx, cy) that lies on the grid.
    template <class F> void ForRing(int cx, int cy, int r, F&& f)
    {
        const int y0 = std::max(0, cy - r), y1 = std::min(m_rows - 1, cy + r);
        for (int y = y0; y <= y1; ++y) {
            const bool edgeRow = (y == cy - r || y == cy + r);
            if (edgeRow) {
                const int x0 = std::max(0, cx - r), x1 = std::min(m_cols - 1, cx + r);
                for (int x = x0; x <= x1; ++x)
                    f(m_cells[static_cast<size_t>(y) * m_cols + x]);
            } else {
                if (cx - r >= 0)
                    f(m_cells[static_cast<size_t>(y) * m_cols + (cx - r)]);
                if (r > 0 && cx + r < m_cols)
                    f(m_cells[static_cast<size_t>(y) * m_cols + (cx + r)]);
            }
        }
    }

private:
    const std::vector<double>& m_xs;
    const std::vector<double>& m_ys;
    double m_minX = 0, m_minY = 0, m_cell = 1;
    int m_cols = 1, m_rows = 1;
    std::vector<std::vector<int32_t>> m_cells;
};

int Quadrant(double dx, double dy)
{
    if (dx > 0 && dy >= 0)
        return 0;
    if (dx <= 0 && dy > 0)
        return 1;
    if (dx < 0 && dy <= 0)
        return 2;
    if (dx >= 0 && dy < 0)
        return 3;
    return 0; // coincident
}

} // namespace

std::vector<std::pair<int32_t, int32_t>> mcQuadrantNeighbourEdges(const std::vector<double>& xs,
                                                                  const std::vector<double>& ys, int perQuadrant)
{
    std::vector<std::pair<int32_t, int32_t>> edges;
    const int32_t n = static_cast<int32_t>(xs.size());
    if (n < 2 || ys.size() != xs.size() || perQuadrant < 1)
        return edges;
    for (int32_t k = 0; k < n; ++k)
        if (!(std::fabs(xs[k]) <= kLargestCoordinate && std::fabs(ys[k]) <= kLargestCoordinate))
            return edges;
    PointGrid grid(xs, ys);
    for (int32_t i = 0; i < n; ++i)
        grid.Add(i);
    const int k = perQuadrant;
    std::vector<std::pair<double, int32_t>> best[4];
    edges.reserve(static_cast<size_t>(n) * 4 * k);
    for (int32_t i = 0; i < n; ++i) {
        for (auto& q : best)
            q.clear();
        int cx, cy;
        grid.CellXY(i, cx, cy);
        for (int r = 0; r <= grid.MaxRing(); ++r) {
            grid.ForRing(cx, cy, r, [&](const std::vector<int32_t>& cell) {
                for (int32_t j : cell) {
                    if (j == i)
                        continue;
                    const double dx = xs[j] - xs[i], dy = ys[j] - ys[i];
                    const double d2 = dx * dx + dy * dy;
                    auto& q = best[Quadrant(dx, dy)];
                    if (static_cast<int>(q.size()) == k && d2 >= q.back().first)
                        continue;
                    if (static_cast<int>(q.size()) == k)
                        q.pop_back();
                    q.insert(std::upper_bound(q.begin(), q.end(), std::make_pair(d2, j)), {d2, j});
                }
            });
            // Every point beyond ring r lies at least r cells away.
            const double reach = r * grid.CellSize();
            bool done = true;
            for (const auto& q : best)
                done = done && static_cast<int>(q.size()) == k && q.back().first <= reach * reach;
            if (done)
                break;
        }
        for (const auto& q : best)
            for (const auto& [d2, j] : q)
                edges.emplace_back(std::min(i, j), std::max(i, j));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

namespace {

class Solver {
public:
    Solver(const std::vector<double>& xs, const std::vector<double>& ys, uint32_t seed)
        : m_xs(xs), m_ys(ys), m_n(static_cast<int32_t>(xs.size())), m_random(seed)
    {
        m_longReversal = std::max<int32_t>(1000, static_cast<int32_t>(10.0 * std::sqrt(static_cast<double>(m_n))));
    }

    int64_t D(int32_t a, int32_t b) const { return mcLKDistance(m_xs[a], m_ys[a], m_xs[b], m_ys[b]); }

    void BuildNeighbours(const std::vector<std::pair<int32_t, int32_t>>& edges)
    {
        m_neighbours.assign(m_n, {});
        for (const auto& [a, b] : edges) {
            if (a == b || a < 0 || b < 0 || a >= m_n || b >= m_n)
                continue;
            m_neighbours[a].push_back({b, D(a, b)});
            m_neighbours[b].push_back({a, D(a, b)});
        }
        for (auto& list : m_neighbours) {
            std::sort(list.begin(), list.end(), [](const Neighbour& p, const Neighbour& q) {
                return p.d < q.d || (p.d == q.d && p.node < q.node);
            });
            list.erase(std::unique(list.begin(), list.end(),
                                   [](const Neighbour& p, const Neighbour& q) { return p.node == q.node; }),
                       list.end());
            if (list.size() > kMaxNeighbours)
                list.resize(kMaxNeighbours);
        }
    }

    // A greedy matching over the candidate edges; the fragments are then joined end to nearest end.
    void GreedyStart(const std::vector<std::pair<int32_t, int32_t>>& edges)
    {
        std::vector<std::pair<int64_t, size_t>> order;
        order.reserve(edges.size());
        for (size_t e = 0; e < edges.size(); ++e)
            order.emplace_back(D(edges[e].first, edges[e].second), e);
        std::sort(order.begin(), order.end());
        std::vector<std::array<int32_t, 2>> adj(m_n, {-1, -1});
        std::vector<int32_t> parent(m_n);
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int32_t x) {
            while (parent[x] != x)
                x = parent[x] = parent[parent[x]];
            return x;
        };
        auto degree = [&](int32_t x) { return (adj[x][0] >= 0) + (adj[x][1] >= 0); };
        auto link = [&](int32_t a, int32_t b) {
            adj[a][adj[a][0] < 0 ? 0 : 1] = b;
            adj[b][adj[b][0] < 0 ? 0 : 1] = a;
        };
        for (const auto& [d, e] : order) {
            const auto [a, b] = edges[e];
            if (a == b || degree(a) == 2 || degree(b) == 2)
                continue;
            const int32_t ra = find(a), rb = find(b);
            if (ra == rb)
                continue;
            parent[ra] = rb;
            link(a, b);
        }

        // Join the fragments: from the end of each, on to the nearest free end of another.
        PointGrid grid(m_xs, m_ys);
        for (int32_t i = 0; i < m_n; ++i)
            if (degree(i) < 2)
                grid.Add(i);
        std::vector<char> used(m_n, 0); // fragment roots already in the chain
        auto otherEnd = [&](int32_t end) {
            int32_t prev = -1, cur = end;
            for (;;) {
                int32_t next = -1;
                for (int32_t k : adj[cur])
                    if (k >= 0 && k != prev)
                        next = k;
                if (next < 0 || next == end)
                    return cur;
                prev = cur;
                cur = next;
            }
        };
        int32_t first = -1;
        for (int32_t i = 0; i < m_n && first < 0; ++i)
            if (degree(i) < 2)
                first = i;
        if (first < 0) {
            // The matching closed a single cycle already (cannot happen with the cycle check, but
            // keep the walk safe).
            first = 0;
        } else {
            int32_t cur = otherEnd(first);
            used[find(first)] = 1;
            for (;;) {
                int cx, cy;
                grid.CellXY(cur, cx, cy);
                int32_t bestNode = -1;
                double bestD2 = std::numeric_limits<double>::max();
                for (int r = 0; r <= grid.MaxRing(); ++r) {
                    grid.ForRing(cx, cy, r, [&](std::vector<int32_t>& cell) {
                        for (size_t k = 0; k < cell.size();) {
                            const int32_t j = cell[k];
                            if (used[find(j)]) {
                                cell[k] = cell.back();
                                cell.pop_back();
                                continue;
                            }
                            const double dx = m_xs[j] - m_xs[cur], dy = m_ys[j] - m_ys[cur];
                            const double d2 = dx * dx + dy * dy;
                            if (d2 < bestD2 || (d2 == bestD2 && j < bestNode)) {
                                bestD2 = d2;
                                bestNode = j;
                            }
                            ++k;
                        }
                    });
                    const double reach = r * grid.CellSize();
                    if (bestNode >= 0 && bestD2 <= reach * reach)
                        break;
                }
                if (bestNode < 0)
                    break;
                used[find(bestNode)] = 1;
                const int32_t far = otherEnd(bestNode);
                link(cur, bestNode);
                cur = far;
            }
            if (cur != first || m_n == 1)
                link(cur, first);
        }

        m_tour.resize(m_n);
        m_pos.resize(m_n);
        int32_t prev = -1, cur = 0;
        for (int32_t k = 0; k < m_n; ++k) {
            m_tour[k] = cur;
            m_pos[cur] = k;
            const int32_t next = adj[cur][0] != prev ? adj[cur][0] : adj[cur][1];
            prev = cur;
            cur = next;
        }
    }

    bool TourIsValid() const
    {
        std::vector<char> seen(m_n, 0);
        for (int32_t v : m_tour) {
            if (v < 0 || v >= m_n || seen[v])
                return false;
            seen[v] = 1;
        }
        return true;
    }

    int64_t Length() const
    {
        int64_t sum = 0;
        for (int32_t k = 0; k < m_n; ++k)
            sum += D(m_tour[k], m_tour[(k + 1) % m_n]);
        return sum;
    }

    void Optimise(int kicks)
    {
        m_queued.assign(m_n, 1);
        m_queue.clear();
        for (int32_t k = 0; k < m_n; ++k)
            m_queue.push_back(m_tour[k]);
        LocalSearch(false);
        if (m_n < 8)
            return;
        for (int k = 0; k < kicks; ++k)
            Kick();
    }

    const std::vector<int32_t>& Tour() const { return m_tour; }

private:
    struct Neighbour {
        int32_t node;
        int64_t d;
    };
    struct Reversal {
        int32_t from, count;
    };
    static constexpr size_t kMaxNeighbours = 10;
    static constexpr int kMaxDepth = 30;
    static constexpr int kBreadth[3] = {5, 3, 1};

    int32_t Next(int32_t v) const { return m_tour[m_pos[v] + 1 == m_n ? 0 : m_pos[v] + 1]; }
    int32_t Prev(int32_t v) const { return m_tour[m_pos[v] == 0 ? m_n - 1 : m_pos[v] - 1]; }
    int32_t Succ(int32_t v, bool forward) const { return forward ? Next(v) : Prev(v); }
    int32_t Pred(int32_t v, bool forward) const { return forward ? Prev(v) : Next(v); }

    // Reverses count entries from array position from (wrapping); its own inverse.
    void ReverseAt(int32_t from, int32_t count)
    {
        int32_t i = from, j = from + count - 1;
        if (j >= m_n)
            j -= m_n;
        for (int32_t s = count / 2; s > 0; --s) {
            const int32_t a = m_tour[i], b = m_tour[j];
            m_tour[i] = b;
            m_pos[b] = i;
            m_tour[j] = a;
            m_pos[a] = j;
            if (++i == m_n)
                i = 0;
            if (--j < 0)
                j = m_n - 1;
        }
    }
    // Entries a reversal of the forward path a..b moves (the shorter side).
    int32_t ReversalSpan(int32_t a, int32_t b) const
    {
        int32_t count = m_pos[b] - m_pos[a] + 1;
        if (count <= 0)
            count += m_n;
        return std::min(count, m_n - count);
    }
    // Reverses the forward path a..b, or the rest of the tour when that is shorter (the same
    // tour), and logs what it did.
    void Reverse(int32_t a, int32_t b)
    {
        const int32_t i = m_pos[a], j = m_pos[b];
        int32_t count = j - i + 1;
        if (count <= 0)
            count += m_n;
        Reversal r{i, count};
        if (2 * count > m_n) {
            r.from = j + 1 == m_n ? 0 : j + 1;
            r.count = m_n - count;
        }
        ReverseAt(r.from, r.count);
        m_log.push_back(r);
    }
    void UndoTo(size_t size)
    {
        while (m_log.size() > size) {
            ReverseAt(m_log.back().from, m_log.back().count);
            m_log.pop_back();
        }
    }

    void Queue(int32_t v)
    {
        if (!m_queued[v]) {
            m_queued[v] = 1;
            m_queue.push_back(v);
        }
    }

    // Improves from every queued node until none is left. Without keepLog the reversals of each
    // committed move are forgotten; with it they stay so that a kick can be undone.
    void LocalSearch(bool keepLog)
    {
        while (!m_queue.empty()) {
            const int32_t v = m_queue.front();
            m_queue.pop_front();
            m_queued[v] = 0;
            if (Improve(v))
                Queue(v);
            if (!keepLog)
                m_log.clear();
        }
    }

    bool AddedHas(int32_t a, int32_t b) const
    {
        for (const auto& [p, q] : m_added)
            if ((p == a && q == b) || (p == b && q == a))
                return true;
        return false;
    }

    // One Lin-Kernighan move from t1 in both tour directions; true when the tour got shorter.
    bool Improve(int32_t t1)
    {
        for (const bool forward : {true, false}) {
            const size_t start = m_log.size();
            m_bestGain = 0;
            m_bestLog = start;
            m_touched.clear();
            m_added.clear();
            const int32_t t2 = Succ(t1, forward);
            Step(1, t1, t2, D(t1, t2), forward);
            if (m_bestGain > 0) {
                UndoTo(m_bestLog);
                m_length -= m_bestGain;
                for (int32_t v : m_touched)
                    Queue(v);
                return true;
            }
            UndoTo(start);
        }
        return false;
    }

    // t2 follows t1 in the direction; gain is what the removed edges so far exceed the added by,
    // counting the edge t1-t2 as removed.
    void Step(int level, int32_t t1, int32_t t2, int64_t gain, bool forward)
    {
        struct Choice {
            int32_t t3, t4;
            int64_t g, value;
        };
        Choice choices[kMaxNeighbours];
        int count = 0;
        const int32_t t2Next = Succ(t2, forward);
        for (const Neighbour& nb : m_neighbours[t2]) {
            const int64_t g = gain - nb.d;
            if (g <= 0)
                break;
            const int32_t t3 = nb.node;
            if (t3 == t1 || t3 == t2Next)
                continue;
            const int32_t t4 = Pred(t3, forward);
            if (t4 == t2 || AddedHas(t3, t4))
                continue;
            // Best first by what the step gains (insertion: at most ten candidates).
            const Choice made{t3, t4, g, D(t3, t4) - nb.d};
            int at = count++;
            while (at > 0 && choices[at - 1].value < made.value) {
                choices[at] = choices[at - 1];
                --at;
            }
            choices[at] = made;
            if (count == static_cast<int>(kMaxNeighbours))
                break;
        }
        const int breadth = kBreadth[std::min(level, 3) - 1];
        for (int c = 0, tried = 0; c < count && tried < breadth; ++c) {
            const Choice& ch = choices[c];
            // A long reversal is taken only for a step that closes better than the best so far:
            // speculative long flips are what makes big tours slow.
            const int64_t closesAt = ch.g + D(ch.t3, ch.t4) - D(ch.t4, t1);
            if (closesAt <= m_bestGain && ReversalSpan(forward ? t2 : ch.t4, forward ? ch.t4 : t2) > m_longReversal)
                continue;
            ++tried;
            if (forward)
                Reverse(t2, ch.t4);
            else
                Reverse(ch.t4, t2);
            m_touched.push_back(t2);
            m_touched.push_back(ch.t3);
            m_touched.push_back(ch.t4);
            const int64_t next = ch.g + D(ch.t3, ch.t4);
            const int64_t closed = next - D(ch.t4, t1);
            if (closed > m_bestGain) {
                m_bestGain = closed;
                m_bestLog = m_log.size();
            }
            if (level < kMaxDepth) {
                m_added.emplace_back(t2, ch.t3);
                Step(level + 1, t1, ch.t4, next, Next(t1) == ch.t4);
                m_added.pop_back();
            }
            if (m_bestGain > 0)
                return;
            UndoTo(m_log.size() - 1);
        }
    }

    int32_t RandomBelow(int32_t bound)
    {
        const uint32_t hi = static_cast<uint32_t>(RunTimeRandNext(m_random));
        const uint32_t lo = static_cast<uint32_t>(RunTimeRandNext(m_random));
        return static_cast<int32_t>(((hi << 15) | lo) % static_cast<uint32_t>(bound));
    }

    // Swaps two short neighbouring segments of the tour, re-optimises around the six ends and
    // keeps the result unless the tour got longer.
    void Kick()
    {
        const int32_t maxSegment = std::max(1, std::min<int32_t>(50, (m_n - 2) / 3));
        const int32_t len1 = 1 + RandomBelow(maxSegment), len2 = 1 + RandomBelow(maxSegment);
        const int32_t p = RandomBelow(m_n);
        auto at = [&](int32_t k) { return m_tour[(p + k) % m_n]; };
        const int32_t a = at(0), b1 = at(1), b2 = at(len1), c1 = at(len1 + 1), c2 = at(len1 + len2),
                      d = at(len1 + len2 + 1);
        const int64_t before = m_length;
        m_log.clear();
        // a B C d becomes a C B d: reverse B C, then each part back.
        const int32_t from = m_pos[b1];
        for (const Reversal r :
             {Reversal{from, len1 + len2}, Reversal{from, len2}, Reversal{(from + len2) % m_n, len1}}) {
            ReverseAt(r.from, r.count);
            m_log.push_back(r);
        }
        m_length += D(a, c1) + D(c2, b1) + D(b2, d) - D(a, b1) - D(b2, c1) - D(c2, d);
        for (int32_t v : {a, b1, b2, c1, c2, d})
            Queue(v);
        LocalSearch(true);
        if (m_length > before) {
            UndoTo(0);
            m_length = before;
        }
        m_log.clear();
    }

    const std::vector<double>& m_xs;
    const std::vector<double>& m_ys;
    int32_t m_n;
    uint32_t m_random;
    std::vector<std::vector<Neighbour>> m_neighbours;
    std::vector<int32_t> m_tour, m_pos;
    std::vector<Reversal> m_log;
    std::vector<char> m_queued;
    std::deque<int32_t> m_queue;
    std::vector<int32_t> m_touched;
    std::vector<std::pair<int32_t, int32_t>> m_added;
    int64_t m_bestGain = 0;
    size_t m_bestLog = 0;
    int32_t m_longReversal = 0;

public:
    int64_t m_length = 0;
};

} // namespace

bool mcChainedLinKernighan::Solve(const std::vector<double>& xs, const std::vector<double>& ys,
                                  const std::vector<std::pair<int32_t, int32_t>>& edges, int kicks, uint32_t seed,
                                  std::vector<int32_t>& tour)
{
    tour.clear();
    if (xs.empty() || xs.size() != ys.size() || xs.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    for (size_t k = 0; k < xs.size(); ++k)
        if (!(std::fabs(xs[k]) <= kLargestCoordinate && std::fabs(ys[k]) <= kLargestCoordinate))
            return false;
    Solver solver(xs, ys, seed);
    solver.BuildNeighbours(edges);
    solver.GreedyStart(edges);
    if (!solver.TourIsValid())
        return false;
    solver.m_length = solver.Length();
    solver.Optimise(std::max(0, kicks));
    if (!solver.TourIsValid())
        return false;
    tour = solver.Tour();
    return true;
}

int64_t mcChainedLinKernighan::TourLength(const std::vector<double>& xs, const std::vector<double>& ys,
                                          const std::vector<int32_t>& tour)
{
    int64_t sum = 0;
    const size_t n = tour.size();
    for (size_t k = 0; k < n; ++k) {
        const int32_t a = tour[k], b = tour[(k + 1) % n];
        sum += mcLKDistance(xs[a], ys[a], xs[b], ys[b]);
    }
    return sum;
}
