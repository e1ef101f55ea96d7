#include "shapes/triGreedyMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

class GreedyMesh : public ::testing::Test {
protected:
    void SetUp() override { triGreedyMesh::ClearPools(); }
    void TearDown() override { triGreedyMesh::ClearPools(); }

    static std::vector<const triMeshTriangle*> Triangles(const triGreedyMesh& mesh)
    {
        std::vector<const triMeshTriangle*> all;
        mesh.ForEachTriangle([](const triMeshTriangle& t,
                                void* user) { static_cast<std::vector<const triMeshTriangle*>*>(user)->push_back(&t); },
                             &all);
        return all;
    }
};

triHeightMap Flat(int w, int h, double value)
{
    triHeightMap map(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map.At(x, y) = value;
    return map;
}

} // namespace

TEST_F(GreedyMesh, MapsWithoutCandidatesKeepTheCornerTriangles)
{
    triHeightMap flat = Flat(7, 5, 3);
    triHeightMap tiny = Flat(2, 2, 1);
    tiny.At(1, 1) = 5; // every cell a corner
    triHeightMap holes = Flat(6, 6, utFloatGrid::NoValue);
    holes.At(0, 0) = holes.At(5, 0) = holes.At(5, 5) = holes.At(0, 5) = 1;
    for (const triHeightMap* map : {&flat, &tiny, &holes}) {
        triGreedyMesh mesh;
        ASSERT_TRUE(mesh.Init(map));
        EXPECT_EQ(mesh.TriangleCount(), 2u);
        EXPECT_EQ(mesh.MaxError(), 0);
        EXPECT_EQ(mesh.InsertNext(), nullptr);
        EXPECT_EQ(Triangles(mesh).size(), 2u);
        triGreedyMesh::ClearPools();
    }
    triHeightMap line(1, 5);
    triGreedyMesh mesh;
    EXPECT_FALSE(mesh.Init(&line));
    EXPECT_EQ(mesh.InsertNext(), nullptr);
    EXPECT_EQ(mesh.MaxError(), 0);
}

TEST_F(GreedyMesh, ASpikeIsInsertedFirstAndSplitsWhatHoldsIt)
{
    struct Case {
        int x, y;
        size_t triangles, around;
    };
    const Case cases[] = {
        {2, 2, 4, 4}, // on the first diagonal: the two triangles reused and two new
        // Inside one triangle: split in three; the corners of the grid lie on one circle, so the
        // far corner is inside the circle of the new triangle across the diagonal, which flips.
        {3, 1, 4, 4},
        {2, 0, 3, 3}, // on the outer boundary: one reused, one new, and the diagonal flips too
    };
    for (const Case& c : cases) {
        triHeightMap map = Flat(5, 5, 0);
        map.At(c.x, c.y) = 10;
        triGreedyMesh mesh;
        ASSERT_TRUE(mesh.Init(&map));
        EXPECT_NEAR(mesh.MaxError(), 10, 1e-12);
        const auto before = Triangles(mesh);
        triEdge* e = mesh.InsertNext();
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Org().x, c.x);
        EXPECT_EQ(e->Org().y, c.y);
        EXPECT_TRUE(mesh.IsUsed(c.x, c.y));
        EXPECT_EQ(mesh.TriangleCount(), c.triangles) << c.x << " " << c.y;
        const auto after = Triangles(mesh);
        EXPECT_EQ(after.size(), c.triangles);
        size_t around = 0;
        for (const triMeshTriangle* t : after)
            for (int i = 0; i < 3; ++i)
                around += t->Vertex(i).x == c.x && t->Vertex(i).y == c.y;
        EXPECT_EQ(around, c.around) << c.x << " " << c.y;
        std::set<const triMeshTriangle*> kept(after.begin(), after.end());
        for (const triMeshTriangle* t : before)
            EXPECT_TRUE(kept.count(t)) << "a record of the first mesh was dropped";
        for (const triMeshTriangle* t : after) // anticlockwise
            EXPECT_GT((t->Vertex(1).x - t->Vertex(0).x) * (t->Vertex(2).y - t->Vertex(0).y) -
                          (t->Vertex(1).y - t->Vertex(0).y) * (t->Vertex(2).x - t->Vertex(0).x),
                      0);
        triGreedyMesh::ClearPools();
    }
}

TEST_F(GreedyMesh, TheFirstCellOfTheScanWinsATie)
{
    triHeightMap map = Flat(5, 5, 0);
    map.At(3, 2) = 4; // both below the diagonal, in one triangle
    map.At(2, 1) = 4;
    triGreedyMesh mesh;
    ASSERT_TRUE(mesh.Init(&map));
    triEdge* e = mesh.InsertNext();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Org().x, 2);
    EXPECT_EQ(e->Org().y, 1);
}

TEST_F(GreedyMesh, SeedsAreInsertedButNotMarked)
{
    triHeightMap map = Flat(9, 9, 0);
    map.At(4, 6) = utFloatGrid::NoValue;
    triGreedyMesh mesh;
    ASSERT_TRUE(mesh.Init(&map));
    EXPECT_EQ(mesh.InsertCell(0, 0), nullptr); // a corner
    EXPECT_EQ(mesh.InsertCell(4, 6), nullptr); // no height
    ASSERT_TRUE(mesh.InsertCell(6, 2));
    EXPECT_FALSE(mesh.IsUsed(6, 2));
    EXPECT_EQ(mesh.TriangleCount(), 4u);
    EXPECT_EQ(mesh.InsertCell(6, 2), nullptr); // on a vertex: nothing inserted
    EXPECT_EQ(mesh.TriangleCount(), 4u);
}

TEST_F(GreedyMesh, RandomReliefsEndDelaunayAndWithinTheTolerance)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> noise(-1, 1);
        const int w = 37, h = 29;
        triHeightMap map(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                map.At(x, y) =
                    5 * std::sin(x * 0.3) * std::cos(y * 0.2) + (seed == 3 ? std::round(noise(random)) : noise(random));
        triGreedyMesh mesh;
        ASSERT_TRUE(mesh.Init(&map));
        int inserted = 0;
        while (mesh.InsertNext())
            ++inserted;
        EXPECT_EQ(mesh.MaxError(), 0);
        EXPECT_GT(inserted, 100);
        EXPECT_EQ(mesh.TriangleCount(), Triangles(mesh).size());
        int inner = 0;
        mesh.ForEachInnerEdge([&](const gePoint2& a, const gePoint2& b, const gePoint2& left, const gePoint2& right) {
            ++inner;
            // right must not lie strictly inside the circle through a, b and left (anticlockwise).
            const double ax = a.x - right.x, ay = a.y - right.y, bx = b.x - right.x, by = b.y - right.y;
            const double cx = left.x - right.x, cy = left.y - right.y;
            const double det = ax * (by * (cx * cx + cy * cy) - (bx * bx + by * by) * cy) -
                               ay * (bx * (cx * cx + cy * cy) - (bx * bx + by * by) * cx) +
                               (ax * ax + ay * ay) * (bx * cy - by * cx);
            EXPECT_LE(det, 0) << seed;
        });
        EXPECT_GT(inner, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (mesh.IsUsed(x, y))
                    continue;
                double z = 0;
                ASSERT_TRUE(mesh.MeshHeight(x, y, z)) << x << " " << y;
                ASSERT_NEAR(z, map.Value(x, y), 1e-4 + 1e-9) << seed << ": " << x << " " << y;
            }
        triGreedyMesh::ClearPools();
    }
}

TEST_F(GreedyMesh, PoolsComeInBlocksAndEmptyWhenCleared)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(0, 1);
    triHeightMap map(60, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            map.At(x, y) = noise(random);
    {
        triGreedyMesh mesh;
        ASSERT_TRUE(mesh.Init(&map));
        while (mesh.TriangleCount() < 2500 && mesh.InsertNext()) {}
        const triMeshPools& pools = triMeshPools::Get();
        EXPECT_GE(pools.triangles.Count(), 2500u);
        EXPECT_EQ(pools.triangles.Blocks(), (pools.triangles.Count() + 999) / 1000);
        EXPECT_GT(pools.edges.Count(), pools.triangles.Count());
        EXPECT_GT(pools.vertices.Count(), 1000u);
    }
    triGreedyMesh::ClearPools();
    const triMeshPools& pools = triMeshPools::Get();
    EXPECT_EQ(pools.triangles.Count(), 0u);
    EXPECT_EQ(pools.edges.Count(), 0u);
    EXPECT_EQ(pools.vertices.Count(), 0u);
    EXPECT_EQ(pools.triangles.Blocks() + pools.edges.Blocks() + pools.vertices.Blocks(), 0u);
}

TEST(CandidateHeap, PositionsFollowEveryMove)
{
    std::vector<triMeshTriangle> triangles(200);
    triCandidateHeap heap(200);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> error(0, 100);
    std::vector<double> errors(200, -1);
    for (int step = 0; step < 3000; ++step) {
        triMeshTriangle& t = triangles[random() % 200];
        const size_t i = &t - triangles.data();
        switch (random() % 4) {
        case 0:
        case 1:
            errors[i] = error(random);
            if (t.heapPosition == triMeshTriangle::NotInHeap)
                heap.Insert(&t, errors[i]);
            else
                heap.Update(&t, errors[i]);
            break;
        case 2:
            heap.Remove(&t);
            errors[i] = -1;
            break;
        default:
            if (triMeshTriangle* top = heap.ExtractMax()) {
                const size_t j = top - triangles.data();
                for (double e : errors)
                    ASSERT_LE(e, errors[j]);
                errors[j] = -1;
            }
        }
        size_t inHeap = 0;
        for (size_t k = 0; k < triangles.size(); ++k) {
            ASSERT_EQ(triangles[k].heapPosition != triMeshTriangle::NotInHeap, errors[k] >= 0);
            if (errors[k] >= 0) {
                ++inHeap;
                ASSERT_EQ(heap.ErrorOf(&triangles[k]), errors[k]);
            }
        }
        ASSERT_EQ(heap.Size(), inHeap);
    }
    EXPECT_GT(heap.Operations(), 2000u);
}

TEST(HeightMap, AFilledMapHoldsTheValuesAndTheRangeOfOneFilledAfter)
{
    // Cells without height are left out of the range; a map of none has the empty range.
    const auto value = [](int x, int y) { return (x + y) % 4 == 0 ? double(utFloatGrid::NoValue) : x - 2.5 * y; };
    const triHeightMap filled(5, 3, [&value](int y, double* row) {
        for (int x = 0; x < 5; ++x)
            row[x] = value(x, y);
    });
    triHeightMap plain(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            plain.At(x, y) = value(x, y);
    plain.UpdateRange();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(filled.Value(x, y), plain.Value(x, y)) << x << "," << y;
    EXPECT_EQ(filled.GetLowest(), -5.0);
    EXPECT_EQ(filled.GetHighest(), 3.0);
    EXPECT_EQ(filled.GetLowest(), plain.GetLowest());
    EXPECT_EQ(filled.Value(-1, 0), -5.0) << "off the map reads the lowest";
    const triHeightMap none(2, 2, [](int, double* row) { row[0] = row[1] = utFloatGrid::NoValue; });
    EXPECT_EQ(none.GetLowest(), std::numeric_limits<double>::infinity());
    const triHeightMap empty(0, 4, [](int, double*) { ADD_FAILURE() << "no row to fill"; });
    EXPECT_EQ(empty.GetWidth(), 0);
}
