/*
 * Checks the search for crossings of polylines, within one polygon and between two. The tests
 * build contours, wrap them in shpZMCB_Data, run a search and read the records, which come in
 * pairs linked by partner pointers, one for each segment that takes part. Sorting comes after the
 * search: it orders the records along the polygon and marks repeated meetings as discarded. A test
 * on random walks compares both searches with a plain loop over the segment pairs, and the
 * progress steps with a formula.
 */
#include "geometry/shpZMCB_Data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/ge/utPlaneGeometry.h"
#include "foundation/services/AppProgress.h"

#include "geometry/kdContour.h"
#include "geometry/tests/ContourFixtures.h"

using namespace contourtest;

namespace {

struct CrossingCase {
    std::string name;
    std::vector<gePoint3> points;
    bool closed;
    // Counts meetings, not records: each meeting leaves two records, so the pentagram's 5
    // crossings give 10.
    int crossings;
};

// A pentagram through every second vertex of a regular pentagon of radius 10.
std::vector<gePoint3> Pentagram()
{
    std::vector<gePoint3> points;
    for (int i = 0; i < 5; ++i) {
        // The product is taken before the remainder, so i = 0 to 4 picks corners 0, 2, 4, 1, 3, at
        // 90, 234, 378, 162 and 306 degrees.
        const double angle = gePi / 2.0 + (2 * i % 5) * 2.0 * gePi / 5.0;
        points.emplace_back(10.0 * std::cos(angle), 10.0 * std::sin(angle), 0.0);
    }
    return points;
}

TEST(shpZMCB_Data, SelfCrossingsOfClosedAndOpenPolygons)
{
    const std::vector<CrossingCase> cases = {
        // The first and last edges meet where a closed polygon closes: not a crossing.
        {"closed square", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true, 0},
        {"figure eight", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, true, 1},
        {"pentagram", Pentagram(), true, 5},
        // Left open, the last edge ends on the first one's start, which counts.
        {"open square ending on its start", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}, false, 1},
        {"open hook crossing its first edge", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 4, 0}, {2, -2, 0}}, false, 1},
        {"open zigzag", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, false, 0},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto contour = PolylineThrough(c.points, c.closed, 0.001);
        // One open case ends exactly on its start point, so openness is set by flag and not left
        // to the geometry.
        if (!c.closed)
            contour->SetForcedOpen(true);
        ASSERT_EQ(contour->IsClosed(), c.closed);
        shpZMCB_Data data(contour.get(), 0.001);
        ASSERT_FALSE(data.IsEmpty());
        ASSERT_TRUE(data.FindSelfIntersections(nullptr));
        ASSERT_EQ(data.GetIntersectionCount(), 2 * c.crossings);
        for (int i = 0; i < data.GetIntersectionCount(); ++i) {
            const shpZMCB_Intersection& record = data.GetIntersection(i);
            ASSERT_NE(record.partner, nullptr);
            // Compared by address, so GetIntersection must return a reference to the stored record
            // and not to a copy.
            EXPECT_EQ(record.partner->partner, &record);
            EXPECT_EQ(record.partner->point, record.point);
            // Neighbouring segments always share a vertex, which is no crossing, so a pair lies at
            // least two segments apart.
            EXPECT_GE(std::abs(record.partner->segment - record.segment), 2);
            EXPECT_EQ(record.kind, shpZMCB_Intersection::KindSelf);
            EXPECT_EQ(record.owner, &data);
        }
    }
}

// The figure eight crosses itself at (1, 1), on segments 0 and 2. Position is held in two ways: t
// is the fraction of the segment passed, and distance is the length walked from the polygon's
// start.
TEST(shpZMCB_Data, SortingOrdersCrossingsAlongThePolygon)
{
    auto eight = PolylineThrough({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, true, 0.001);
    shpZMCB_Data data(eight.get(), 0.001);
    ASSERT_TRUE(data.FindSelfIntersections(nullptr));
    ASSERT_TRUE(data.SortIntersections());
    ASSERT_EQ(data.GetIntersectionCount(), 2);
    const shpZMCB_Intersection& first = data.GetIntersection(0);
    const shpZMCB_Intersection& second = data.GetIntersection(1);
    EXPECT_EQ(first.point, gePoint2(1, 1));
    EXPECT_EQ(first.segment, 0);
    EXPECT_DOUBLE_EQ(first.t, 0.5);
    EXPECT_DOUBLE_EQ(first.distance, std::sqrt(2.0));
    EXPECT_EQ(second.segment, 2);
    // Along the diagonal, down the right side, then half of the other diagonal.
    EXPECT_DOUBLE_EQ(second.distance, std::sqrt(8.0) + 2.0 + std::sqrt(2.0));
    // The link must hold after sorting too, so any reordering of records has to keep the partner
    // pointers right.
    EXPECT_EQ(first.partner, &second);
}

// Counts the records that are not discarded; each comparison adds 0 or 1.
int Kept(const shpZMCB_Data& data)
{
    int kept = 0;
    for (int i = 0; i < data.GetIntersectionCount(); ++i)
        kept += data.GetIntersection(i).kind != shpZMCB_Intersection::KindDiscarded;
    return kept;
}

// A crossing at a vertex is met once for each segment that touches it, so one place can leave
// several records. With a vertex of each vector there, 2 x 2 segments give 4 records on each side,
// and sorting must leave 1.
TEST(shpZMCB_Data, CrossingsMetMoreThanOnceAreKeptOnce)
{
    struct Case {
        std::string name;
        std::vector<gePoint3> a, b;
        bool aClosed;
        // recordsOnA serves for both vectors, since each meeting adds one record to each of them.
        int recordsOnA, keptOnA, keptOnB;
    };
    const std::vector<Case> cases = {
        {"through a vertex of one", {{0, 0, 0}, {5, 0, 0}, {10, 3, 0}}, {{5, -5, 0}, {5, 5, 0}}, false, 2, 1, 1},
        {"through a vertex of each",
         {{0, 0, 0}, {5, 0, 0}, {10, 1, 0}},
         {{5, -5, 0}, {5, 0, 0}, {6, 5, 0}},
         false,
         4,
         1,
         1},
        // Through the start of a closed square at a vertex of the other: met at the square's start
        // and again at its end, on both of the other's segments.
        {"through the start of a closed vector",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
         {{-2, -1, 0}, {0, 0, 0}, {1, 2, 0}},
         true,
         4,
         1,
         1},
        {"two plain crossings", {{0, 0, 0}, {10, 0, 0}}, {{2, -1, 0}, {3, 1, 0}, {4, -1, 0}}, false, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = PolylineThrough(c.a, c.aClosed, 0.001);
        auto b = PolylineThrough(c.b, false, 0.001);
        if (!c.aClosed)
            a->SetForcedOpen(true);
        b->SetForcedOpen(true);
        shpZMCB_Data da(a.get(), 0.001), db(b.get(), 0.001);
        ASSERT_TRUE(shpZMCB_FindIntersections(&da, &db, nullptr));
        ASSERT_EQ(da.GetIntersectionCount(), c.recordsOnA);
        EXPECT_EQ(db.GetIntersectionCount(), c.recordsOnA);
        // Before sorting no record on da is discarded, and each is linked to one held by the other
        // vector.
        for (int i = 0; i < da.GetIntersectionCount(); ++i) {
            EXPECT_EQ(da.GetIntersection(i).kind, shpZMCB_Intersection::KindOther);
            EXPECT_EQ(da.GetIntersection(i).partner->owner, &db);
        }
        // Discarding happens in this step. Both vectors are sorted before the kinds are read,
        // because the partner links cross from one to the other.
        da.SortIntersections();
        db.SortIntersections();
        EXPECT_EQ(Kept(da), c.keptOnA);
        EXPECT_EQ(Kept(db), c.keptOnB);
        // A discarded record's partner is discarded with it.
        for (int i = 0; i < da.GetIntersectionCount(); ++i)
            EXPECT_EQ(da.GetIntersection(i).kind == shpZMCB_Intersection::KindDiscarded,
                      da.GetIntersection(i).partner->kind == shpZMCB_Intersection::KindDiscarded);
    }
}

// The refused calls must return false and leave no records behind. a and again are two data
// objects over the same contour, so being separate objects is not enough to count as two vectors.
TEST(shpZMCB_Data, CrossingsOfTwoVectorsNeedTwoDifferentVectors)
{
    auto line = PolylineThrough({{0, 0, 0}, {10, 0, 0}}, false, 0.001);
    auto across = PolylineThrough({{5, -5, 0}, {5, 5, 0}}, false, 0.001);
    kdContour empty(0.001);
    shpZMCB_Data a(line.get(), 0.001), again(line.get(), 0.001), b(across.get(), 0.001), none(&empty, 0.001);
    EXPECT_FALSE(shpZMCB_FindIntersections(&a, nullptr, nullptr));
    EXPECT_FALSE(shpZMCB_FindIntersections(nullptr, &b, nullptr));
    EXPECT_FALSE(shpZMCB_FindIntersections(&a, &again, nullptr));
    EXPECT_FALSE(shpZMCB_FindIntersections(&a, &none, nullptr));
    EXPECT_EQ(a.GetIntersectionCount(), 0);
    ASSERT_TRUE(shpZMCB_FindIntersections(&a, &b, nullptr));
    EXPECT_EQ(a.GetIntersectionCount(), 1);
    EXPECT_EQ(a.GetIntersection(0).point, gePoint2(5, 0));
}

// Counts the progress steps and never asks the search to stop: StepProgress adds one and then
// returns true through the comma operator.
class CountingProgress : public utProgressBar {
public:
    bool SetPercentProgress(int) override { return true; }
    bool StepProgress() override { return ++steps, true; }
    bool IsCancelled() override { return false; }
    void SetText(const std::string&, bool) override {}
    int steps = 0;
};

// The parts of a record that the brute-force check can compute. The defaulted comparison is exact,
// doubles included, so AllPairs must reach its numbers by the same arithmetic as the searches.
struct Found {
    int segment;
    double t;
    gePoint2 point;
    bool operator==(const Found&) const = default;
};

// Keeps the order of the records, so comparing two lists also checks the order in which crossings
// were found.
std::vector<Found> Records(const shpZMCB_Data& data)
{
    std::vector<Found> found;
    for (int i = 0; i < data.GetIntersectionCount(); ++i) {
        const shpZMCB_Intersection& x = data.GetIntersection(i);
        found.push_back({x.segment, x.t, x.point});
    }
    return found;
}

// Every pair tested, in order: what the searches must find, record for record.
std::vector<Found> AllPairs(const std::vector<gePoint2>& p, const std::vector<gePoint2>& q, bool self, bool closed)
{
    std::vector<Found> found;
    // The sizes are cast before 1 is taken off, so an empty list gives -1 and the loops do not run
    // instead of wrapping round.
    const int segmentsP = static_cast<int>(p.size()) - 1, segmentsQ = static_cast<int>(q.size()) - 1;
    for (int i = 0; i < segmentsP; ++i)
        for (int j = self ? i + 2 : 0; j < segmentsQ; ++j) {
            // Only the search within one polygon passes over segments of zero length; between two
            // vectors they are tested like the others.
            if (self && (gePoint2::isNear(p[i], p[i + 1], 1e-8) || gePoint2::isNear(q[j], q[j + 1], 1e-8)))
                continue;
            const gePoint2 x = IntersectSegments(p[i], p[i + 1], q[j], q[j + 1], false);
            if (x.isUnset())
                continue;
            const double ti = gePoint2::segmentParam(x, p[i], p[i + 1]);
            // On a closed polygon the last segment ends where the first begins. That meeting, at
            // ti near 0, is dropped, but a true crossing further along segment 0 is kept.
            if (self && closed && i == 0 && ti <= 0.00001 && j == segmentsQ - 1)
                continue;
            // Two entries per meeting, first the one on segment i and then the one on j. The
            // thinning below relies on this order.
            found.push_back({i, ti, x});
            found.push_back({j, gePoint2::segmentParam(x, q[j], q[j + 1]), x});
        }
    if (self)
        return found;
    std::vector<Found> onP;
    // Even places hold the entries on p, which are the ones the first vector's records are
    // compared with.
    for (size_t k = 0; k < found.size(); k += 2)
        onP.push_back(found[k]);
    return onP;
}

// A random walk in a small square on a grid of halves, so that it meets itself and the other
// walks often, at vertices and along shared lines too.
std::unique_ptr<kdContour> Walk(unsigned seed, int points, bool closed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> coordinate(0, 40);
    std::vector<gePoint3> at;
    for (int i = 0; i < points; ++i)
        at.emplace_back(coordinate(random) * 0.5, coordinate(random) * 0.5, 0.0);
    // Needs at least four points; the callers ask for 90 or more.
    at[3] = at[2]; // a zero-length segment
    auto walk = PolylineThrough(at, closed, 0.001);
    walk->SetForcedOpen(!closed);
    return walk;
}

TEST(shpZMCB_Data, SearchesFindWhatTestingEveryPairFinds)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // Even seeds give closed walks and odd ones open walks, so both forms of the self search
        // are covered.
        const bool closed = seed % 2 == 0;
        auto first = Walk(seed, 150 + 40 * seed, closed);
        auto second = Walk(100 + seed, 90, false);
        shpZMCB_Data a(first.get(), 0.001), b(second.get(), 0.001);
        const std::vector<gePoint2>& p = a.GetPoints();
        const std::vector<gePoint2>& q = b.GetPoints();

        CountingProgress selfSteps;
        ASSERT_TRUE(a.FindSelfIntersections(&selfSteps));
        const std::vector<Found> self = AllPairs(p, p, true, closed);
        // Guards against two empty or tiny lists agreeing by chance.
        EXPECT_GT(self.size(), 100u);
        EXPECT_EQ(Records(a), self);
        // Stepped as a pair-by-pair count would step it.
        const long long n = static_cast<long long>(p.size()), segments = n - 1;
        long long pairs = 0;
        for (long long i = 0; i < segments; ++i)
            pairs += std::max(0LL, segments - i - 2);
        // With 190 points there are 189 segments and 187 + 186 + ... + 1 = 17578 pairs. One step
        // is due for every 17955 / 100 = 179 pairs, which makes 98 steps. The pairs passed over
        // for zero length count too.
        EXPECT_EQ(selfSteps.steps, pairs / std::max(1LL, n * (n - 1) / 2 / 100));

        // A fresh object, because a already holds the records of its self search.
        shpZMCB_Data a2(first.get(), 0.001);
        CountingProgress pairSteps;
        ASSERT_TRUE(shpZMCB_FindIntersections(&a2, &b, &pairSteps));
        const std::vector<Found> across = AllPairs(p, q, false, false);
        EXPECT_GT(across.size(), 50u);
        EXPECT_EQ(Records(a2), across);
        const long long every = std::max(1LL, n * static_cast<long long>(q.size()) / 100);
        // With 190 and 90 points, 189 x 89 = 16821 pairs at one step per 171 give 98 steps.
        EXPECT_EQ(pairSteps.steps, segments * (static_cast<long long>(q.size()) - 1) / every);
    }
}

// A null contour and an empty one are both accepted by the constructor and give an empty object,
// whose search returns false. Clear brings a filled object to the same empty state.
TEST(shpZMCB_Data, NoPolygonMeansNoSearch)
{
    shpZMCB_Data missing(nullptr, 0.001);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_FALSE(missing.FindSelfIntersections(nullptr));

    kdContour empty(0.001);
    shpZMCB_Data none(&empty, 0.001);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.FindSelfIntersections(nullptr));

    // The settings a caller passes are kept; none gives the defaults.
    auto square = UnitSquare();
    const shpWeaveSettings weave{0.5, 1.5, 0.25, false};
    shpZMCB_Data woven(square.get(), 0.001, &weave);
    EXPECT_EQ(woven.GetSettings().overFactor, 1.5);
    EXPECT_FALSE(woven.GetSettings().unitEnds);
    EXPECT_EQ(shpZMCB_Data(square.get(), 0.001).GetSettings().underFactor, 0.7);
    woven.Clear();
    EXPECT_TRUE(woven.IsEmpty());
}

} // namespace
