// The toolpath-order optimiser on instances of runs of zero length at whole-unit coordinates:
// uniform random points (1,000, 10,000 and 100,000 in a square of 1,000,000 units) against a
// Held-Karp 1-tree lower bound computed here, and k x k lattices at a spacing of 10 units
// (k = 100 and 300), whose optimum k^2 x 10 is known. For the strategies 0, 2 and 6 (grids), 8
// (chained Lin-Kernighan) and the options {8, 0}: the time of one optimisation and the gap of
// its travel to the bound or optimum in percent (counter gap_pct).
//
// The bound: a subgradient ascent of node penalties over 1-trees of a sparse candidate graph
// (five nearest per quadrant), then the best penalties evaluated once over the complete graph
// (up to 10,000 points), which makes it a true lower bound. For 100,000 points the complete
// evaluation is too slow and the sparse one is reported (counter bound_sparse = 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "toolpaths/mcChainedLinKernighan.h"
#include "toolpaths/mcTPO_Optimiser.h"

namespace {

struct Instance {
    std::vector<double> xs, ys;
    double reference = 0; // the optimum, or the lower bound
    bool sparseBound = false;
    std::vector<std::unique_ptr<mcTPO_Segment>> owned;
    std::vector<mcTPO_Segment*> segments;
    mcTPO_Point start;
};

double Dist(const Instance& in, int a, int b) { return std::hypot(in.xs[a] - in.xs[b], in.ys[a] - in.ys[b]); }

// The weight of the minimum 1-tree under the penalties (node 0 the special node) and each node's
// degree in it, over the given edges (sparse) or over all pairs (edges empty).
double OneTree(const Instance& in, const std::vector<std::pair<int32_t, int32_t>>& edges, const std::vector<double>& pi,
               std::vector<int>& degree)
{
    const int n = static_cast<int>(in.xs.size());
    degree.assign(n, 0);
    double weight = 0;
    if (edges.empty()) {
        // Prim over nodes 1..n-1 of the complete graph.
        std::vector<double> key(n, std::numeric_limits<double>::max());
        std::vector<int> from(n, -1);
        std::vector<char> in_tree(n, 0);
        key[1] = 0;
        for (int step = 1; step < n; ++step) {
            int u = -1;
            for (int v = 1; v < n; ++v)
                if (!in_tree[v] && (u < 0 || key[v] < key[u]))
                    u = v;
            in_tree[u] = 1;
            weight += key[u];
            if (from[u] >= 0) {
                ++degree[u];
                ++degree[from[u]];
            }
            for (int v = 1; v < n; ++v)
                if (!in_tree[v]) {
                    const double w = Dist(in, u, v) + pi[u] + pi[v];
                    if (w < key[v]) {
                        key[v] = w;
                        from[v] = u;
                    }
                }
        }
    } else {
        std::vector<std::pair<double, size_t>> order;
        order.reserve(edges.size());
        for (size_t e = 0; e < edges.size(); ++e)
            if (edges[e].first != 0 && edges[e].second != 0)
                order.emplace_back(Dist(in, edges[e].first, edges[e].second) + pi[edges[e].first] + pi[edges[e].second],
                                   e);
        std::sort(order.begin(), order.end());
        std::vector<int> parent(n);
        std::iota(parent.begin(), parent.end(), 0);
        auto find = [&](int x) {
            while (parent[x] != x)
                x = parent[x] = parent[parent[x]];
            return x;
        };
        for (const auto& [w, e] : order) {
            const int a = find(edges[e].first), b = find(edges[e].second);
            if (a == b)
                continue;
            parent[a] = b;
            weight += w;
            ++degree[edges[e].first];
            ++degree[edges[e].second];
        }
    }
    // The two cheapest edges at node 0.
    double best[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    int who[2] = {-1, -1};
    for (int v = 1; v < n; ++v) {
        const double w = Dist(in, 0, v) + pi[0] + pi[v];
        if (w < best[0]) {
            best[1] = best[0];
            who[1] = who[0];
            best[0] = w;
            who[0] = v;
        } else if (w < best[1]) {
            best[1] = w;
            who[1] = v;
        }
    }
    weight += best[0] + best[1];
    degree[0] = 2;
    ++degree[who[0]];
    ++degree[who[1]];
    return weight - 2.0 * std::accumulate(pi.begin(), pi.end(), 0.0);
}

double HeldKarpBound(const Instance& in, double upper, bool complete, int iterations)
{
    const std::vector<std::pair<int32_t, int32_t>> edges = mcQuadrantNeighbourEdges(in.xs, in.ys, 5);
    const int n = static_cast<int>(in.xs.size());
    std::vector<double> pi(n, 0.0), bestPi = pi;
    std::vector<int> degree;
    double best = -1e300, lambda = 2.0;
    int sinceBetter = 0;
    for (int it = 0; it < iterations; ++it) {
        const double bound = OneTree(in, edges, pi, degree);
        if (bound > best) {
            best = bound;
            bestPi = pi;
            sinceBetter = 0;
        } else if (++sinceBetter >= 10) {
            lambda /= 2;
            sinceBetter = 0;
        }
        double norm = 0;
        for (int d : degree)
            norm += (d - 2.0) * (d - 2.0);
        if (norm == 0)
            break;
        const double t = lambda * (upper - bound) / norm;
        for (int v = 0; v < n; ++v)
            pi[v] += t * (degree[v] - 2);
    }
    return complete ? OneTree(in, {}, bestPi, degree) : best;
}

void MakeSegments(Instance& in)
{
    for (size_t k = 0; k < in.xs.size(); ++k) {
        auto s = std::make_unique<mcTPO_Segment>();
        s->start = s->end = mcTPO_Point(static_cast<float>(in.xs[k]), static_cast<float>(in.ys[k]), 0, 0);
        s->bounds.extend(in.xs[k], in.ys[k]);
        in.segments.push_back(s.get());
        in.owned.push_back(std::move(s));
    }
    // The start coincides with the first point, so that the tour is one over the points alone.
    in.start = mcTPO_Point(static_cast<float>(in.xs[0]), static_cast<float>(in.ys[0]), 0, 0);
}

const Instance& Get(const std::string& key)
{
    static std::map<std::string, std::unique_ptr<Instance>> cache;
    auto& slot = cache[key];
    if (slot)
        return *slot;
    slot = std::make_unique<Instance>();
    Instance& in = *slot;
    if (key.rfind("lattice", 0) == 0) {
        const int k = std::stoi(key.substr(7));
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                in.xs.push_back(i * 10.0);
                in.ys.push_back(j * 10.0);
            }
        // A shuffled input, so that no strategy is handed the answer.
        std::vector<size_t> order(in.xs.size());
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin() + 1, order.end(), std::mt19937(7));
        std::vector<double> xs, ys;
        for (size_t o : order) {
            xs.push_back(in.xs[o]);
            ys.push_back(in.ys[o]);
        }
        in.xs = xs;
        in.ys = ys;
        in.reference = static_cast<double>(k) * k * 10.0;
    } else {
        const int n = std::stoi(key.substr(7));
        std::mt19937 random(static_cast<uint32_t>(n));
        std::uniform_int_distribution<int> coordinate(0, 999999);
        for (int i = 0; i < n; ++i) {
            in.xs.push_back(coordinate(random));
            in.ys.push_back(coordinate(random));
        }
        std::vector<int32_t> tour;
        mcChainedLinKernighan().Solve(in.xs, in.ys, mcQuadrantNeighbourEdges(in.xs, in.ys, 2), n / 10, 1, tour);
        const double upper = static_cast<double>(mcChainedLinKernighan::TourLength(in.xs, in.ys, tour));
        in.sparseBound = n > 10000;
        in.reference = HeldKarpBound(in, upper, !in.sparseBound, n > 10000 ? 60 : 150);
    }
    MakeSegments(in);
    return in;
}

void Order(benchmark::State& state, std::string key, std::vector<int32_t> options)
{
    const Instance& in = Get(key);
    mcTPO_LinKernighan::FixSeed(12345u);
    kdSequencingOptions sequencing;
    for (int32_t o : options)
        sequencing.AddOption(o);
    double cost = 0;
    for (auto _ : state) {
        mcTPO_Optimiser optimiser;
        if (!optimiser.Optimise(in.segments, sequencing, mcTPO_StartPoint{in.start, nullptr})) {
            state.SkipWithError("optimisation failed");
            return;
        }
        cost = optimiser.GetCost(in.start);
        benchmark::DoNotOptimize(cost);
    }
    state.counters["gap_pct"] = 100.0 * (cost / in.reference - 1.0);
    state.counters["reference"] = in.reference;
    state.counters["bound_sparse"] = in.sparseBound ? 1 : 0;
}

const bool registered = [] {
    const std::vector<std::pair<std::string, std::vector<int32_t>>> strategies = {
        {"0", {0}}, {"2", {2}}, {"6", {6}}, {"8", {8}}, {"8,0", {8, 0}}};
    for (const char* key : {"uniform1000", "uniform10000", "uniform100000", "lattice100", "lattice300"}) {
        for (const auto& [name, options] : strategies) {
            auto* b = benchmark::RegisterBenchmark(("Order/" + std::string(key) + "/" + name).c_str(), Order,
                                                   std::string(key), options);
            b->Unit(benchmark::kMillisecond);
            const bool big = std::string(key) == "uniform100000" || std::string(key) == "lattice300";
            if (big)
                b->Iterations(1);
        }
    }
    return true;
}();

} // namespace
