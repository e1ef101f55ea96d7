// Speed of the group operations that scale with the number of contours: rejoining fragments and
// the nesting tree of a page of glyphs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdContourRejoiner.h"
#include "geometry/kdContourTree.h"

namespace {

constexpr int kRings = 1000;
constexpr int kEdgesPerRing = 100; // 100,000 fragments in all

struct Fragment {
    gePoint2 a, b;
};

// The edges of a grid of rings, shuffled, a random half of them turned round when asked.
const std::vector<Fragment>& Fragments(bool flipped)
{
    static const auto make = [](bool flip) {
        std::vector<Fragment> fragments;
        fragments.reserve(kRings * kEdgesPerRing);
        for (int ring = 0; ring < kRings; ++ring) {
            const gePoint2 centre(10.0 * (ring % 40), 10.0 * (ring / 40));
            auto at = [&centre](int i) {
                const double angle = 2.0 * 3.141592653589793 * (i % kEdgesPerRing) / kEdgesPerRing;
                return gePoint2(centre.x + 4.0 * std::cos(angle), centre.y + 4.0 * std::sin(angle));
            };
            for (int i = 0; i < kEdgesPerRing; ++i)
                fragments.push_back({at(i), at(i + 1)});
        }
        std::mt19937 random(7);
        std::shuffle(fragments.begin(), fragments.end(), random);
        if (flip) {
            for (Fragment& f : fragments) {
                if (random() & 1)
                    std::swap(f.a, f.b);
            }
        }
        return fragments;
    };
    static const std::vector<Fragment> forwards = make(false), mixed = make(true);
    return flipped ? mixed : forwards;
}

void BM_RejoinFragments(benchmark::State& state)
{
    const bool flipped = state.range(0) != 0;
    const std::vector<Fragment>& fragments = Fragments(flipped);
    kdRejoinOptions options;
    options.tolerance = 0.001;
    options.allowSameEnds = flipped;
    int closed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<kdContour>> pieces;
        pieces.reserve(fragments.size());
        for (const Fragment& f : fragments) {
            auto piece = std::make_unique<kdContour>(0.001);
            piece->AddLine2D(f.a, f.b);
            pieces.push_back(std::move(piece));
        }
        state.ResumeTiming();
        kdContourRejoiner rejoiner;
        for (std::unique_ptr<kdContour>& piece : pieces)
            rejoiner.AddContour(std::move(piece));
        rejoiner.Rejoin(options);
        std::unique_ptr<kdContourGroup> result = rejoiner.DetachContours();
        closed = result->GetClosedContourCount();
        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
    }
    state.counters["closed"] = closed; // every ring closes: 1000
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fragments.size()));
}
BENCHMARK(BM_RejoinFragments)->Arg(0)->Arg(1)->ArgName("flipped")->Unit(benchmark::kMillisecond);

// Glyph-like contours: letters of outlines with curved sides, their holes and islands, placed on a
// jittered grid, 10,000 contours in all. Each outline is a polyline of 48 points with a wavy
// radius, as a font's curves come out once flattened; holes are clockwise, outlines mixed.
constexpr int kGlyphContours = 10000;

std::unique_ptr<kdContour> Blob(double cx, double cy, double r, int n, double wave, bool ccw)
{
    auto c = std::make_unique<kdContour>(0.001);
    for (int i = 0; i <= n; ++i) {
        const double a = 2.0 * 3.141592653589793 * (i % n) / n * (ccw ? 1.0 : -1.0);
        const double radius = r * (1.0 + wave * std::sin(5.0 * a));
        const gePoint2 p(cx + radius * std::cos(a), cy + radius * std::sin(a));
        if (i == 0)
            c->MoveTo2D(p);
        else
            c->LineTo2D(p);
    }
    return c;
}

std::unique_ptr<kdContourGroup> GlyphPage()
{
    auto group = std::make_unique<kdContourGroup>(true);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    const int columns = 80;
    for (int g = 0; group->GetCount() < kGlyphContours; ++g) {
        const double x = 12.0 * (g % columns) + jitter(random), y = 12.0 * (g / columns) + jitter(random);
        switch (random() % 3) {
        case 0: // an o with an island
            group->AddContour(Blob(x, y, 5, 48, 0.05, random() & 1));
            group->AddContour(Blob(x, y, 3, 48, 0.05, false));
            group->AddContour(Blob(x, y, 1, 16, 0.0, true));
            break;
        case 1: // a B: two holes
            group->AddContour(Blob(x, y, 5, 48, 0.08, true));
            group->AddContour(Blob(x, y + 2, 1.5, 24, 0.0, false));
            group->AddContour(Blob(x, y - 2, 1.5, 24, 0.0, false));
            break;
        default: // a dot
            group->AddContour(Blob(x, y, 2, 24, 0.0, true));
            break;
        }
    }
    return group;
}

// Arg 0: the tree at the contours' tolerance (their containment indexes answer); 1: at another
// (samplers are made).
void BM_NestingTreeOfGlyphs(benchmark::State& state)
{
    const std::unique_ptr<kdContourGroup> page = GlyphPage();
    const double tolerance = state.range(0) ? 0.002 : 0.001;
    int outermost = 0, groups = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<kdContourGroup> group = page->Clone();
        state.ResumeTiming();
        kdContourTree tree(group.get(), true, true, tolerance, nullptr);
        const std::unique_ptr<kdContourGroupList> list = tree.CreateGroupList();
        outermost = tree.GetTopLevelCount();
        groups = list ? list->GetCount() : 0;
        state.PauseTiming();
        group.reset();
        state.ResumeTiming();
    }
    state.counters["outermost"] = outermost;
    state.counters["groups"] = groups;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(page->GetCount()));
}
BENCHMARK(BM_NestingTreeOfGlyphs)->Arg(0)->Arg(1)->ArgName("sampled")->Unit(benchmark::kMillisecond);

} // namespace
