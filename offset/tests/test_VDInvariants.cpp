// Invariants of finished diagrams on random and adversarial inputs with fixed seeds: every live
// node is as far from each of its defining sites as its clearance, no site is nearer, the links
// are consistent, and the same input gives the same diagram again.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "offset/tests/VDTestSupport.h"

using namespace vdtest;

namespace {

using Feed = std::function<void(VDKernel&)>;

void RandomPoints(VDKernel& k, int seed, int count)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 0; i < count; ++i)
        k.AddInputPoint(u(rng), u(rng));
}

// One segment in each cell of a grid: many segments, none crossing.
void CellSegments(VDKernel& k, int seed, int cells)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.1, 0.9);
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            k.AddSegmentWithPoints(i + u(rng), j + u(rng), i + u(rng), j + u(rng));
}

// Outer polygons anticlockwise with a clockwise hole each, kept clear of one another.
void PolygonsWithHoles(VDKernel& k, int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            AddPolygon(k, RegularPolygon(i * 10, j * 10, 4, 3 + (int)(u(rng) * 20), u(rng)));
            AddPolygon(k, RegularPolygon(i * 10 + 0.5 * u(rng), j * 10, 1, 3 + (int)(u(rng) * 10), u(rng), true));
        }
}

void NearDuplicates(VDKernel& k, int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 400; ++i) {
        const double x = u(rng), y = u(rng);
        k.AddInputPoint(x, y);
        k.AddInputPoint(x, y); // exact: merged
        k.AddInputPoint(x + 1e-9 * u(rng), y + 1e-9 * u(rng));
    }
}

// A long thin rectangle whose sides are runs of collinear vertices, and collinear points.
void CollinearRuns(VDKernel& k)
{
    std::vector<Pt> outline;
    for (int i = 0; i <= 60; ++i)
        outline.push_back({i * 1.0, 0});
    for (int i = 60; i >= 0; --i)
        outline.push_back({i * 1.0, 3});
    AddPolygon(k, outline);
    for (int i = 0; i < 40; ++i)
        k.AddInputPoint(0.5 + i * 1.5, 10);
}

// Rows of small glyph-like outlines: an E of straight segments and an O of two circles.
void TextLike(VDKernel& k)
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 10; ++col) {
            const double x = col * 1.2, y = row * 1.6;
            AddPolygon(k, {{x, y},
                           {x + 0.5, y},
                           {x + 0.5, y + 0.1},
                           {x + 0.1, y + 0.1},
                           {x + 0.1, y + 0.45},
                           {x + 0.4, y + 0.45},
                           {x + 0.4, y + 0.55},
                           {x + 0.1, y + 0.55},
                           {x + 0.1, y + 0.9},
                           {x + 0.5, y + 0.9},
                           {x + 0.5, y + 1},
                           {x, y + 1}});
            AddPolygon(k, RegularPolygon(x + 0.85, y + 0.5, 0.3, 24, 0.05));
            AddPolygon(k, RegularPolygon(x + 0.85, y + 0.5, 0.2, 24, 0.05, true));
        }
}

void ArcOutlines(VDKernel& k)
{
    for (int i = 0; i < 3; ++i) {
        // A slot: two half circles joined by straight sides.
        const double y = i * 3.0;
        int current = k.AddInputPoint(0, y);
        const int first = current;
        k.AddInputSegmentTo(current, 4, y);
        k.AddInputArcTo(current, 4, y + 1, 4, y + 0.5, 1);
        k.AddInputSegmentTo(current, 0, y + 1);
        k.AddInputArc(current, first, 0, y + 0.5, 1);
    }
}

struct Case {
    const char* name;
    Feed feed;
    // The clean-up after arcs removes the edges between pieces of one arc, which merges their
    // regions: the region links no longer alternate site by site there.
    bool regionsMerged = false;
};

const Case kCases[] = {
    {"random points", [](VDKernel& k) { RandomPoints(k, 1, 3000); }},
    {"grid points",
     [](VDKernel& k) {
         for (int i = 0; i < 30; ++i)
             for (int j = 0; j < 30; ++j)
                 k.AddInputPoint(i, j);
     }},
    {"cell segments 1", [](VDKernel& k) { CellSegments(k, 1, 20); }},
    {"cell segments 2", [](VDKernel& k) { CellSegments(k, 2, 20); }},
    {"segments and points",
     [](VDKernel& k) {
         CellSegments(k, 3, 12);
         RandomPoints(k, 3, 300);
     }},
    {"polygons with holes 1", [](VDKernel& k) { PolygonsWithHoles(k, 1); }},
    {"polygons with holes 2", [](VDKernel& k) { PolygonsWithHoles(k, 2); }},
    {"polygons with holes 3", [](VDKernel& k) { PolygonsWithHoles(k, 3); }},
    {"near duplicates", [](VDKernel& k) { NearDuplicates(k, 5); }},
    {"collinear runs", [](VDKernel& k) { CollinearRuns(k); }},
    {"text-like outlines", [](VDKernel& k) { TextLike(k); }},
    {"arc outlines", [](VDKernel& k) { ArcOutlines(k); }, true},
    {"star of segments",
     [](VDKernel& k) {
         int centre = k.AddInputPoint(0, 0);
         for (const Pt& p : RegularPolygon(0, 0, 5, 9, 0.2))
             k.AddInputSegment(centre, k.AddInputPoint(p.x, p.y));
     }},
    {"crossing segments",
     [](VDKernel& k) {
         k.AddSegmentWithPoints(0, 0, 10, 10);
         k.AddSegmentWithPoints(0, 10, 10, 0);
         k.AddSegmentWithPoints(0, 5, 10, 5);
     }},
};

uint64_t RunCase(VDKernel& kernel, const Case& c, VDRunResult& result)
{
    kernel.ResetInput();
    c.feed(kernel);
    result = kernel.Compute();
    return DiagramHash(vd::StateOf(kernel));
}

} // namespace

TEST(VDInvariants, EveryNodeIsTheCentreOfAnEmptyCircle)
{
    for (const Case& c : kCases) {
        VDKernel kernel;
        VDRunResult result;
        const uint64_t hash = RunCase(kernel, c, result);
        ASSERT_TRUE(result.complete) << c.name;
        EXPECT_FALSE(result.desperate) << c.name;
        ExpectSoundDiagram(kernel, c.name, {.topology = !c.regionsMerged});
        VDKernel again;
        VDRunResult second;
        EXPECT_EQ(RunCase(again, c, second), hash) << c.name;
    }
}

namespace {

void HolesNearOutlines(VDKernel& k, int seed, double holeRadius, double shift)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            AddPolygon(k, RegularPolygon(i * 10, j * 10, 4, 3 + (int)(u(rng) * 20), u(rng)));
            AddPolygon(
                k, RegularPolygon(i * 10 + shift * u(rng), j * 10, holeRadius, 3 + (int)(u(rng) * 10), u(rng), true));
        }
}

// Pairs of points at distances either side of the merge (1e-11) and check (1e-6) thresholds.
void NearDuplicatePairs(VDKernel& k, int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const double gaps[] = {1e-13, 1e-12, 5e-12, 2e-11, 1e-10, 1e-9, 1e-8, 5e-7, 2e-6};
    for (int i = 0; i < 300; ++i) {
        const double x = u(rng) * 10, y = u(rng) * 10, g = gaps[i % 9], a = u(rng) * 2 * M_PI;
        k.AddInputPoint(x, y);
        k.AddInputPoint(x + g * std::cos(a), y + g * std::sin(a));
    }
}

// Outlines with extra vertices a tiny step along a side from a corner, as imports leave them.
void NearDuplicateVertices(VDKernel& k, int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    const double gaps[] = {1e-12, 5e-12, 2e-11, 1e-10, 1e-8, 5e-7, 2e-6};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const std::vector<Pt> corners = RegularPolygon(i * 10, j * 10, 4, 5 + (int)(u(rng) * 20), u(rng));
            std::vector<Pt> outline;
            for (size_t m = 0; m < corners.size(); ++m) {
                const Pt& a = corners[m];
                const Pt& b = corners[(m + 1) % corners.size()];
                outline.push_back(a);
                if (u(rng) < 0.3) {
                    const double g = gaps[(int)(u(rng) * 7)], l = std::hypot(b.x - a.x, b.y - a.y);
                    outline.push_back({a.x + g * (b.x - a.x) / l, a.y + g * (b.y - a.y) / l});
                }
            }
            AddPolygon(k, outline);
        }
}

// Points along random lines, outlines whose long sides are runs of collinear vertices, and an open
// chain of collinear segments.
void CollinearLines(VDKernel& k, int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int l = 0; l < 6; ++l) {
        const double a = u(rng) * M_PI, x0 = u(rng) * 20, y0 = u(rng) * 20;
        double t = 0;
        for (int i = 0; i < 30; ++i) {
            t += 0.05 + u(rng);
            k.AddInputPoint(x0 + t * std::cos(a), y0 + t * std::sin(a));
        }
    }
    for (int r = 0; r < 3; ++r) {
        const double x0 = 30 + r * 8, y0 = u(rng) * 20;
        const int n = 5 + (int)(u(rng) * 20);
        std::vector<Pt> outline;
        for (int i = 0; i <= n; ++i)
            outline.push_back({x0 + i * 5.0 / n, y0});
        for (int i = n; i >= 0; --i)
            outline.push_back({x0 + i * 5.0 / n, y0 + 1});
        AddPolygon(k, outline);
    }
    int current = k.AddInputPoint(0, -5);
    for (int i = 1; i < 40; ++i)
        k.AddInputSegmentTo(current, i * 0.3, -5 + i * 0.1);
}

// Traced bitmaps: staircase outlines of circles with a square hole on the same pixel grid, one of
// whose sides may lie on the outline's first column.
void Staircases(VDKernel& k, int seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int g = 0; g < 6; ++g) {
        const double cx = g * 12, radius = 4 + u(rng), step = 0.25 + 0.25 * u(rng);
        std::vector<Pt> outline;
        for (int i = 0; i < 40; ++i) {
            const double a = 2 * M_PI * i / 40;
            const double x = std::round((cx + radius * std::cos(a)) / step) * step;
            const double y = std::round(radius * std::sin(a) / step) * step;
            if (!outline.empty() && x != outline.back().x && y != outline.back().y)
                outline.push_back({x, outline.back().y});
            if (outline.empty() || x != outline.back().x || y != outline.back().y)
                outline.push_back({x, y});
        }
        if (outline.back().x != outline[0].x && outline.back().y != outline[0].y)
            outline.push_back({outline[0].x, outline.back().y});
        while (outline.back().x == outline[0].x && outline.back().y == outline[0].y)
            outline.pop_back();
        AddPolygon(k, outline);
        const double h = std::round((1 + u(rng)) / step) * step;
        u(rng);
        const double hx = outline[0].x - h - (u(rng) < 0.5 ? 0 : step);
        AddPolygon(k, {{hx - h, -h}, {hx - h, h}, {hx + h, h}, {hx + h, -h}});
    }
}

// Glyph-like outlines (noisy ovals) with one or two holes from 1e-7 to 1e-2 inside their outline
// or, with crossing set, as far across it.
void Glyphs(VDKernel& k, int seed, bool crossing)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (int g = 0; g < 20; ++g) {
        const double x = (g % 10) * 1.2, y = (g / 10) * 1.6;
        const int n = 12 + (int)(u(rng) * 40);
        std::vector<Pt> outline;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n, r = 1 + 0.05 * u(rng);
            outline.push_back({x + 0.5 + 0.45 * r * std::cos(a), y + 0.7 + 0.65 * r * std::sin(a)});
        }
        AddPolygon(k, outline);
        const int holes = 1 + (int)(u(rng) * 2);
        for (int h = 0; h < holes; ++h) {
            const double gap = std::pow(10.0, -2 - 5 * u(rng)) * (crossing && u(rng) < 0.5 ? -1 : 1);
            const double hy = y + 0.7 + (holes == 2 ? (h ? 0.3 : -0.3) : 0);
            const double hx = x + 0.5 + (0.45 * 0.95 - 0.2 - gap) * (u(rng) < 0.5 ? 1 : -1);
            AddPolygon(k, RegularPolygon(hx, hy, 0.2, 8 + (int)(u(rng) * 16), u(rng), true));
        }
    }
}

struct SeededCase {
    const char* name;
    std::function<void(VDKernel&, int)> feed;
    std::vector<int> seeds;
};

// Inputs that need repairs and restarts: every repaired diagram must still be exact. The seeds
// include those that once gave wrong nodes (a crossing the insertion never noticed, the centre
// on the wrong side of a point where two segments meet at a right angle).
const SeededCase kRepairedCases[] = {
    {"holes nearly touching their outlines",
     [](VDKernel& k, int seed) { HolesNearOutlines(k, seed, 1.5, 1); },
     {4, 6, 29, 46, 122, 129, 156}},
    {"holes across their outlines",
     [](VDKernel& k, int seed) { HolesNearOutlines(k, seed, 1.8, 1.5); },
     {84, 87, 147, 177}},
    {"near-duplicate point pairs", NearDuplicatePairs, {0, 1}},
    {"near-duplicate outline vertices", NearDuplicateVertices, {0, 1, 2}},
    {"collinear lines", CollinearLines, {0, 1, 2, 3}},
    {"staircase outlines with holes", Staircases, {0, 6, 18, 22}},
    {"glyphs with holes near the outline", [](VDKernel& k, int seed) { Glyphs(k, seed, false); }, {0, 13, 24}},
    {"glyphs with holes across the outline", [](VDKernel& k, int seed) { Glyphs(k, seed, true); }, {3, 14, 24}},
};

} // namespace

TEST(VDInvariants, RepairedInputsGiveExactDiagrams)
{
    for (const SeededCase& c : kRepairedCases)
        for (int seed : c.seeds) {
            VDKernel kernel;
            kernel.ResetInput();
            c.feed(kernel, seed);
            const VDRunResult result = kernel.Compute();
            ASSERT_TRUE(result.complete) << c.name << " " << seed;
            EXPECT_FALSE(result.desperate) << c.name << " " << seed;
            ExpectSoundDiagram(kernel, std::string(c.name) + " " + std::to_string(seed));
        }
}
