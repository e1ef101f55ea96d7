// The point stage's nearest-point search: the grid, the quadtree, the kd index, the read-ahead's
// look into the grid and the heap, each against another way of answering the same queries.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>

#include "offset/tests/VDTestSupport.h"

using namespace vdtest;
using vd::VDState;

TEST(VDPointSearch, SampleSizeThreshold)
{
    struct Case {
        int points, sample;
    } cases[] = {{6266, -1}, {6267, 1504}};
    for (const Case& c : cases) {
        VDState st;
        st.xMin = st.yMin = 0;
        st.xMax = st.yMax = 1;
        st.pointCount = c.points;
        st.points.resize(c.points);
        st.search.InitPointGrid();
        EXPECT_EQ(st.search.sampleSize, c.sample) << c.points;
        const int cells = c.sample < 0 ? 2 * c.points : 2 * c.sample;
        EXPECT_NEAR(st.search.gridColumns * st.search.gridRows, cells, 2 * std::sqrt(cells) + 1);
    }
}

TEST(VDPointSearch, DegenerateBoxStillGetsAGrid)
{
    VDState st;
    st.xMin = 0, st.xMax = 10, st.yMin = st.yMax = 3;
    st.pointCount = 100;
    st.points.resize(100);
    st.search.InitPointGrid();
    EXPECT_DOUBLE_EQ(st.search.gridAspect, 1000);
    EXPECT_GE(st.search.gridRows, 1);
    EXPECT_GT(st.search.gridMaxY - st.search.gridMinY, 0);
}

TEST(VDPointSearch, GridAndTreeFindTheExactNearestPoint)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(0, 1);
    VDState st;
    for (int i = 0; i < 2000; ++i)
        st.AddInputPoint(u(rng), u(rng));
    st.ComputeBounds();
    st.search.InitPointGrid();
    std::vector<int> inserted;
    for (int p = 2; p < st.pointCount; ++p) {
        double d2;
        int q = st.search.GridNearestInCell(p, d2);
        if (d2 > 1e-22)
            q = st.search.GridNearestRing(p, q, d2);
        double best = INFINITY;
        int expected = -1;
        for (int r : inserted) {
            const double d = Dist2Of(st, r, st.points[p].x, st.points[p].y);
            if (d < best)
                best = d, expected = r;
        }
        if (!inserted.empty()) {
            ASSERT_EQ(d2, best) << p;
            ASSERT_EQ(q, expected) << p;
        }
        inserted.push_back(p);
    }
    // A duplicate is answered with distance 0 and not entered.
    const int dup = st.AddInputPoint(st.points[10].x, st.points[10].y);
    double d2;
    EXPECT_EQ(st.search.GridNearestInCell(dup, d2), 10);
    EXPECT_EQ(d2, 0);
}

TEST(VDPointSearch, ClusteredInputSwitchesToTheQuadtree)
{
    // 6300 points (a sample of 1504) with all but four in one tiny cluster.
    VDKernel kernel;
    kernel.ResetInput();
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0, 1e-3);
    for (const Pt& p : std::vector<Pt>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        kernel.AddInputPoint(p.x, p.y);
    for (int i = 0; i < 6296; ++i)
        kernel.AddInputPoint(0.5 + u(rng), 0.5 + u(rng));
    bool sawTree = false;
    struct Watch {
        VDKernel* kernel;
        bool* sawTree;
    } watch{&kernel, &sawTree};
    kernel.SetProgressCallback(
        [](void* user, int) {
            Watch* w = static_cast<Watch*>(user);
            const vd::VDState& st = vd::StateOf(*w->kernel);
            if (!st.search.gridActive && st.search.quadRoot >= 0)
                *w->sawTree = true;
            return 1;
        },
        &watch, 100);
    ASSERT_TRUE(kernel.Compute().complete);
    EXPECT_TRUE(sawTree);
    ExpectSoundDiagram(kernel);
}

namespace {

// Clustered inputs for the quadtree's time: real-valued blobs (ties all but impossible), blobs of
// an integer lattice (exact ties are common), blobs with repeated points and blobs with near twins
// (merged with a restart).
struct ClusterCase {
    const char* name;
    bool lattice;
    int repeatEvery;    // every n-th point repeats an earlier one; 0 for none
    double repeatShift; // ... moved by this much in x
};

const ClusterCase kClusterCases[] = {
    {"real blobs", false, 0, 0},
    {"lattice blobs", true, 0, 0},
    {"blobs with repeats", false, 5, 0},
    {"blobs with near twins", false, 3001, 3e-13},
};

void AddClusters(const ClusterCase& c, const std::function<void(double, double)>& add)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1000);
    std::normal_distribution<double> spread(0, 0.5);
    for (int i = 0; i < 40; ++i)
        add(u(rng), u(rng));
    std::vector<Pt> added;
    for (int blob = 0; blob < 8; ++blob) {
        const double cx = std::floor(u(rng)), cy = std::floor(u(rng));
        for (int i = 0; i < 1200; ++i) {
            Pt p = c.lattice ? Pt{cx + i % 35, cy + i / 35} : Pt{cx + spread(rng), cy + spread(rng)};
            if (c.repeatEvery > 0 && (int)added.size() % c.repeatEvery == c.repeatEvery - 1)
                p = Pt{added[added.size() / 2].x + c.repeatShift, added[added.size() / 2].y};
            add(p.x, p.y);
            added.push_back(p);
        }
    }
}

} // namespace

// The index answers for the points entered before each one in the kernel's own order; its answer at
// the build, where it gives one, is the one a search at the point's turn gives.
TEST(VDPointSearch, IndexAgreesWithTheQuadtree)
{
    for (const ClusterCase& c : kClusterCases) {
        VDState st;
        AddClusters(c, [&](double x, double y) { st.AddInputPoint(x, y); });
        st.AddInputPoint(0, 0); // stand-ins for the two corners at the end
        st.AddInputPoint(0, 0);
        st.ComputeBounds();
        st.search.InitPointGrid();
        st.InitSiteOrder(vd::SitePnt);
        int queries = 0, ties = 0, duplicates = 0, atBuild = 0;
        for (int i = 0, p = 2; p >= 0; p = st.siteOrderLeft > 0 ? st.PickNextSite() : -1, ++i) {
            double d2;
            if (st.search.gridActive) {
                const int q = st.search.GridNearestInCell(p, d2);
                if (d2 > 1e-22 && st.search.gridActive)
                    st.search.GridNearestRing(p, q, d2);
                continue;
            }
            ASSERT_TRUE(st.search.kdActive) << c.name;
            const vd::VDIndexAnswer answer = st.search.IndexNearestPoint(p);
            vd::VDIndexAnswer early;
            if (st.search.IndexAnswerAtBuild(p, early)) {
                ASSERT_EQ(answer.ties, 0) << c.name << " " << p;
                ASSERT_EQ(early.point, answer.point) << c.name << " " << p;
                ASSERT_EQ(early.d2, answer.d2) << c.name << " " << p;
                ++atBuild;
            }
            const int fromTree = st.search.TreeNearestPoint(p, d2, false);
            ASSERT_EQ(answer.d2, d2) << c.name << " " << p;
            // A unique nearest point is the quadtree's; on a tie the quadtree names one of them.
            bool named = answer.point == fromTree;
            for (int k = 0; k < std::min(answer.ties, vd::VDIndexAnswer::kTied); ++k)
                named = named || answer.tied[k] == fromTree;
            ASSERT_TRUE(answer.ties == 0 ? answer.point == fromTree : named || answer.ties > vd::VDIndexAnswer::kTied)
                << c.name << " " << p;
            if (d2 <= 1e-22)
                st.search.IndexSkip(p);
            ++queries, ties += answer.ties > 0, duplicates += d2 == 0;
        }
        EXPECT_GT(queries, 5000) << c.name;
        EXPECT_GT(atBuild, c.lattice ? queries / 10 : queries / 2) << c.name; // a lattice ties often
        if (c.lattice) {
            EXPECT_GT(ties, 100) << c.name;
        }
        if (c.repeatEvery > 0 && c.repeatShift == 0) {
            EXPECT_GT(duplicates, 100) << c.name;
        }
    }
}

// The read-ahead's look into the grid, which enters nothing, finds the point the grid's own search
// finds whenever it reports no tie, and sees the ties of a lattice and of repeated points.
TEST(VDPointSearch, GridPeekAgreesWithTheGridSearch)
{
    for (const bool lattice : {false, true}) {
        VDState st;
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0, 1000);
        for (int i = 0; i < 20000; ++i) {
            const double x = u(rng), y = u(rng);
            if (lattice)
                st.AddInputPoint(std::floor(x / 8), std::floor(y / 8)); // many repeats and exact ties
            else
                st.AddInputPoint(x, y);
        }
        st.ComputeBounds();
        st.search.InitPointGrid();
        int unique = 0, tied = 0;
        for (int p = 2; p <= st.pointCount - 3; ++p) {
            ASSERT_TRUE(st.search.gridActive);
            const vd::VDIndexAnswer peek = st.search.GridPeekNearest(p);
            double d2;
            int q = st.search.GridNearestInCell(p, d2);
            if (d2 > 1e-22 && st.search.gridActive)
                q = st.search.GridNearestRing(p, q, d2);
            else if (st.search.gridActive && d2 <= 1e-22)
                continue; // a repeat: the grid keeps the first
            ASSERT_EQ(peek.d2, d2) << p;
            if (peek.ties == 0) {
                ASSERT_EQ(peek.point, q) << p;
                ++unique;
            } else {
                ++tied;
            }
        }
        EXPECT_GT(unique, 1000) << lattice;
        if (lattice) {
            EXPECT_GT(tied, 100);
        }
    }
}

namespace {

// Uniform points, or points floored onto a coarse lattice: many repeats and exact ties.
void AddGridPoints(bool lattice, const std::function<void(double, double)>& add)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1000);
    for (int i = 0; i < 20000; ++i) {
        const double x = u(rng), y = u(rng);
        if (lattice)
            add(std::floor(x / 8), std::floor(y / 8));
        else
            add(x, y);
    }
}

} // namespace

// Once the grid stays after its sample, the index names a site's nearest point only where the
// grid's ring search, run at the site's turn, finds that same point; repeats taken back by the
// grid leave the index's candidates too.
TEST(VDPointSearch, GridIndexAgreesWithTheRingSearch)
{
    for (const bool lattice : {false, true}) {
        VDState st;
        AddGridPoints(lattice, [&](double x, double y) { st.AddInputPoint(x, y); });
        st.ComputeBounds();
        st.search.InitPointGrid();
        st.InitSiteOrder(vd::SitePnt);
        int named = 0, repeats = 0;
        for (int p = 2; p >= 0; p = st.siteOrderLeft > 0 ? st.PickNextSite() : -1) {
            ASSERT_TRUE(st.search.gridActive) << lattice;
            double d2;
            int q = st.search.GridNearestInCell(p, d2);
            if (d2 > 1e-22) {
                vd::VDIndexAnswer early;
                const bool answered = st.search.kdActive && st.search.IndexAnswerAtBuild(p, early);
                q = st.search.GridNearestRing(p, q, d2);
                if (answered) {
                    ASSERT_EQ(early.point, q) << lattice << " " << p;
                    ASSERT_EQ(early.d2, d2) << lattice << " " << p;
                    ++named;
                }
                if (d2 <= 1e-22)
                    st.search.RemoveLastGridPoint(p);
            }
            if (d2 <= 1e-22 && st.search.kdActive) {
                st.search.IndexSkip(p);
                ++repeats;
            }
        }
        EXPECT_GT(named, lattice ? 1000 : 10000) << lattice; // a lattice ties often
        if (lattice) {
            EXPECT_GT(repeats, 1000);
        }
    }
}

// The diagram is the same whether or not the index answers for the grid.
TEST(VDPointSearch, GridIndexRunGivesTheGridsDiagram)
{
    for (const bool lattice : {false, true}) {
        uint64_t hashes[2];
        for (int off = 0; off < 2; ++off) {
            VDKernel kernel;
            kernel.ResetInput();
            AddGridPoints(lattice, [&](double x, double y) { kernel.AddInputPoint(x, y); });
            vd::StateOf(kernel).search.options.gridIndexOff = off == 1;
            const VDRunResult result = kernel.Compute();
            ASSERT_TRUE(result.complete) << lattice;
            hashes[off] = DiagramHash(vd::StateOf(kernel));
            if (off == 1)
                ExpectSoundDiagram(kernel, lattice ? "lattice" : "uniform", {.emptiness = false});
        }
        EXPECT_EQ(hashes[0], hashes[1]) << lattice;
    }
}

// Runs that ask the quadtree every time, only on ties, or only on ties whose points lead to
// different start nodes give the same diagram; lattice blobs tie early, so the quadtree catches
// up mid-way.
TEST(VDPointSearch, IndexRunGivesTheQuadtreesDiagram)
{
    for (const ClusterCase& c : kClusterCases) {
        uint64_t hashes[3];
        for (int mode = 0; mode < 3; ++mode) {
            VDKernel kernel;
            kernel.ResetInput();
            AddClusters(c, [&](double x, double y) { kernel.AddInputPoint(x, y); });
            vd::StateOf(kernel).search.options.forceTree = mode == 2;
            vd::StateOf(kernel).search.options.forceTieTree = mode == 1;
            const VDRunResult result = kernel.Compute();
            ASSERT_TRUE(result.complete) << c.name;
            if (c.repeatShift > 0) {
                EXPECT_GT(result.restarts, 0) << c.name; // the twins are merged by a restart
            }
            hashes[mode] = DiagramHash(vd::StateOf(kernel));
            if (mode == 2)
                ExpectSoundDiagram(kernel, c.name, {.emptiness = false});
        }
        EXPECT_EQ(hashes[0], hashes[2]) << c.name;
        EXPECT_EQ(hashes[1], hashes[2]) << c.name;
    }
}

TEST(VDPointSearch, HeapPopsInKeyOrder)
{
    VDState st;
    const double keys[] = {5, 1, 4, 1, 9, 2, 6};
    for (int i = 0; i < 7; ++i)
        st.search.HeapPush(keys[i], i);
    double key, last = -1;
    int value, count = 0;
    while (st.search.HeapPopMin(key, value)) {
        EXPECT_GE(key, last);
        EXPECT_EQ(value == 99 ? 3.0 : keys[value], key);
        last = key;
        if (++count == 3)
            st.search.HeapPush(3, 99); // replaces the pending root
    }
    EXPECT_EQ(count, 8);
}
