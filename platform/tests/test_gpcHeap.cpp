#include "platform/gpcHeap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/PolygonClipper.h"

namespace {

// The text of the gpcHeapError the call throws, or "" when it throws none.
std::string Thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const gpcHeapError& error) {
        return error.what();
    }
    return "";
}

TEST(gpcHeap, EveryFailureThrowsItsText)
{
    ASSERT_EQ(gpcHeap::Current(), nullptr);
    int dummy = 0;
    EXPECT_EQ(Thrown([] { gpcHeap::Malloc(16); }), "gpcHeap::Malloc - no heap");
    EXPECT_EQ(Thrown([&] { gpcHeap::Free(&dummy); }), "gpcHeap::Free - no heap");
    EXPECT_EQ(Thrown([] { gpcHeap::MallocFromHeap(16); }), "gpcHeap::MallocFromHeap - no heap");
    EXPECT_EQ(Thrown([&] { gpcHeap::FreeFromHeap(&dummy); }), "gpcHeap::Free - no heap");
    EXPECT_EQ(Thrown([] { gpcHeap::Free(nullptr); }), "");

    {
        gpcHeap small(0, 1000, 0, 0); // a fixed size, no pool
        EXPECT_EQ(Thrown([] { gpcHeap::Malloc(2000); }), "Heap::Malloc - HeapAlloc failed");
        EXPECT_EQ(Thrown([] { gpcHeap::MallocFromHeap(2000); }), "Heap::MallocFromHeap - HeapAlloc failed");
        EXPECT_EQ(gpcHeap::Malloc(0), nullptr);
        EXPECT_NE(gpcHeap::Malloc(900), nullptr);
    }
    {
        gpcHeap pooled(0, 1000, 40, 1000); // a chunk of 1000 blocks does not fit
        EXPECT_EQ(Thrown([] { gpcHeap::Malloc(40); }), "Heap::MallocFast - failed");
        EXPECT_EQ(Thrown([] { gpcHeap::Malloc(2000); }), "Heap::MallocFromHeap - HeapAlloc failed");
    }
    for (auto [blockSize, perChunk] : {std::pair{2, 1000}, std::pair{40, 0}}) {
        gpcHeap broken(0, 0, blockSize, perChunk);
        EXPECT_EQ(Thrown([&] { gpcHeap::Malloc(blockSize); }), "Heap::MallocFast - failed") << blockSize;
        EXPECT_NE(gpcHeap::Malloc(100), nullptr); // other sizes still come from the heap
    }
    EXPECT_EQ(gpcHeap::Current(), nullptr);
}

TEST(gpcHeap, PoolCutsBlocksFromChunksAndKeepsThemWhenFreed)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i)
        blocks.push_back(gpcHeap::Malloc(40));
    EXPECT_EQ(heap.GetAllocationCount(), 1u); // one chunk
    for (void* block : blocks)
        std::memset(block, 0x5A, 40); // every block is usable in full and apart from the others
    blocks.push_back(gpcHeap::Malloc(40));
    EXPECT_EQ(heap.GetAllocationCount(), 2u);

    const size_t held = heap.GetBytesInUse();
    void* last = blocks.back();
    gpcHeap::Free(last);
    EXPECT_EQ(heap.GetBytesInUse(), held); // back on the free list, not to the heap
    EXPECT_EQ(gpcHeap::Malloc(40), last);

    // Other sizes go to the heap and come back from it.
    void* odd = gpcHeap::Malloc(24);
    EXPECT_GT(heap.GetBytesInUse(), held);
    gpcHeap::Free(odd);
    EXPECT_EQ(heap.GetBytesInUse(), held);
}

// A heap made inside another's work (as a helper making its own does) must hand the current heap
// back when it goes, and leave the outer heap's memory alone.
TEST(gpcHeap, NestedHeapRestoresTheOuterOne)
{
    gpcHeap outer(1000000, 0, 40, 1000);
    auto* kept = static_cast<double*>(gpcHeap::Malloc(40));
    kept[0] = 1.5;
    {
        gpcHeap inner(1000000, 0, 40, 1000);
        EXPECT_EQ(gpcHeap::Current(), &inner);
        EXPECT_TRUE(gpcHeap::IsAlive(&outer));
        gpcHeap::Malloc(40);
    }
    EXPECT_EQ(gpcHeap::Current(), &outer);
    EXPECT_EQ(kept[0], 1.5);
    EXPECT_NE(gpcHeap::Malloc(40), nullptr);
    gpcHeap::Free(kept);

    // Destroyed out of order, a heap just leaves the chain.
    auto first = std::make_unique<gpcHeap>(1000, 0, 0, 0);
    auto second = std::make_unique<gpcHeap>(1000, 0, 0, 0);
    const gpcHeap* firstAddress = first.get();
    first.reset();
    EXPECT_EQ(gpcHeap::Current(), second.get());
    EXPECT_FALSE(gpcHeap::IsAlive(firstAddress));
    second.reset();
    EXPECT_EQ(gpcHeap::Current(), &outer);
}

gpcPolygonPtr Square(double x0, double y0, double side, bool clockwise = false)
{
    std::vector<gpcVertex> v = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
    if (clockwise)
        std::swap(v[1], v[3]);
    gpcPolygonPtr polygon = gpcNewPolygon();
    gpcAddContour(*polygon, gpcVertexList{4, v.data()}, 0);
    return polygon;
}

double SignedArea(const gpcVertexList& list)
{
    double twice = 0.0;
    for (int i = 0; i < list.numVertices; ++i) {
        const gpcVertex& a = list.vertex[i];
        const gpcVertex& b = list.vertex[(i + 1) % list.numVertices];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2.0;
}

// Every polygon goes back to the heap that gave its arrays, whichever heap is current then.
TEST(gpcPolygon, FreedThroughTheHeapThatAllocatedIt)
{
    gpcHeap outer(1000000, 0, 0, 0);
    gpcPolygonPtr early = Square(0, 0, 1);
    ASSERT_GT(outer.GetBytesInUse(), 0u);
    EXPECT_EQ(early->heap, &outer);
    {
        gpcHeap inner(1000000, 0, 0, 0);
        gpcPolygonPtr late = Square(0, 0, 2);
        EXPECT_EQ(late->heap, &inner);
        const size_t innerHeld = inner.GetBytesInUse();
        early.reset();
        EXPECT_EQ(outer.GetBytesInUse(), 0u);
        EXPECT_EQ(inner.GetBytesInUse(), innerHeld);

        // Contours added later join the polygon's own heap.
        gpcPolygonPtr grown = gpcNewPolygon();
        {
            gpcHeap third(1000000, 0, 0, 0);
            gpcAddContour(*grown, gpcVertexList{0, nullptr}, 0);
        }
        // Its heap is gone with the arrays: freeing it only forgets them.
        EXPECT_EQ(grown->numContours, 1);
        gpcFreePolygon(*grown);
        EXPECT_EQ(grown->numContours, 0);
        EXPECT_EQ(grown->contour, nullptr);
        EXPECT_EQ(inner.GetBytesInUse(), innerHeld);
    }
    EXPECT_EQ(outer.GetBytesInUse(), 0u);
}

// Contours of one polygon count by the even-odd rule, whatever their direction.
TEST(gpcPolygon, ClipCountsNestedContoursAsHoles)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    for (bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        gpcPolygonPtr framed = Square(0, 0, 10);
        std::vector<gpcVertex> inner = {{2, 2}, {8, 2}, {8, 8}, {2, 8}};
        if (clockwise)
            std::swap(inner[1], inner[3]);
        gpcAddContour(*framed, gpcVertexList{4, inner.data()}, 0);
        gpcPolygonPtr big = Square(-5, -5, 30);
        gpcPolygonPtr result = gpcNewPolygon();
        ASSERT_TRUE(gpcClip(gpcIntersection, *framed, *big, *result));
        ASSERT_EQ(result->numContours, 2);
        double area = 0.0;
        int holes = 0;
        for (int c = 0; c < result->numContours; ++c) {
            area += SignedArea(result->contour[c]);
            holes += result->hole[c];
            EXPECT_EQ(result->hole[c] == 1, SignedArea(result->contour[c]) < 0.0);
        }
        EXPECT_EQ(holes, 1);
        EXPECT_DOUBLE_EQ(area, 100.0 - 36.0);
    }
}

// Many contours added at once give the polygon that adding them one by one gives, after what it
// held already, and a heap that cannot hold them leaves the polygon as it was.
TEST(gpcPolygon, ContoursAddedAtOnceMatchThoseAddedOneByOne)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    std::vector<std::vector<gpcVertex>> rings;
    for (int k = 0; k < 50; ++k)
        rings.push_back({{double(k), 0}, {k + 0.5, 0}, {k + 0.5, 1.0 + k}, {double(k), 1.0 + k}});
    rings.push_back({});
    std::vector<gpcVertexList> lists;
    for (auto& ring : rings)
        lists.push_back({static_cast<int>(ring.size()), ring.empty() ? nullptr : ring.data()});
    gpcPolygonPtr one = Square(-5, -5, 2), many = Square(-5, -5, 2);
    for (const gpcVertexList& list : lists)
        gpcAddContour(*one, list, 1);
    gpcAddContours(*many, lists, 1);
    ASSERT_EQ(many->numContours, one->numContours);
    for (int c = 0; c < one->numContours; ++c) {
        EXPECT_EQ(many->hole[c], one->hole[c]);
        ASSERT_EQ(many->contour[c].numVertices, one->contour[c].numVertices);
        for (int v = 0; v < one->contour[c].numVertices; ++v) {
            EXPECT_EQ(many->contour[c].vertex[v].x, one->contour[c].vertex[v].x);
            EXPECT_EQ(many->contour[c].vertex[v].y, one->contour[c].vertex[v].y);
        }
    }
    EXPECT_NE(many->contour[1].vertex, rings[0].data()); // copied

    gpcPolygonPtr small;
    {
        gpcHeap full(0, 2000, 0, 0);
        small = gpcNewPolygon();
        gpcAddContour(*small, lists[0], 0);
        const size_t held = full.GetBytesInUse();
        EXPECT_THROW(gpcAddContours(*small, lists, 0), gpcHeapError);
        EXPECT_EQ(small->numContours, 1);
        EXPECT_EQ(small->contour[0].vertex[2].y, 1.0);
        EXPECT_EQ(full.GetBytesInUse(), held);
        gpcFreePolygon(*small);
    }
}

TEST(gpcPolygon, ClipRefusesWhatItCannotTake)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    gpcPolygonPtr a = Square(0, 0, 1);
    gpcPolygonPtr b = Square(0.5, 0.5, 1);
    gpcPolygonPtr result = Square(5, 5, 1); // emptied before anything else
    EXPECT_FALSE(gpcClip(4, *a, *b, *result));
    EXPECT_EQ(result->numContours, 0);
    gpcPolygonPtr far = Square(1e16, 0, 1);
    EXPECT_FALSE(gpcClip(gpcUnion, *a, *far, *result));
    std::vector<gpcVertex> unset = {{0, 0}, {1, 0}, {1, 1.0 / 0.0}};
    gpcAddContour(*b, gpcVertexList{3, unset.data()}, 0);
    EXPECT_FALSE(gpcClip(gpcUnion, *a, *b, *result));
    EXPECT_EQ(result->numContours, 0);
}

// A closed path through the points as one contour, or appended to a polygon.
gpcPolygonPtr PathOf(std::vector<gpcVertex> points, gpcPolygonPtr polygon = gpcNewPolygon())
{
    gpcAddContour(*polygon, gpcVertexList{int(points.size()), points.data()}, 0);
    return polygon;
}

// n corners on a circle, turning either way; with step 2 of an odd n, a star that winds twice.
std::vector<gpcVertex> Ring(double cx, double cy, double r, int n, int step = 1, bool clockwise = false)
{
    std::vector<gpcVertex> points;
    for (int i = 0; i < n; ++i) {
        const double a = (clockwise ? -2.0 : 2.0) * 3.141592653589793 * (i * step % n) / n + 0.1;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return points;
}

double Area(const gpcPolygon& polygon)
{
    double area = 0.0;
    for (int c = 0; c < polygon.numContours; ++c)
        area += SignedArea(polygon.contour[c]);
    return area;
}

// The union in one pass is the region of uniting the pieces one by one, each by the even-odd
// rule: convex pieces either way round, a star winding twice (its middle is outside), a figure
// eight, a square with a hole, and pieces that enclose nothing.
TEST(gpcPolygon, UnionOfPiecesIsThatOfUnitingThemOneByOne)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> at(0.0, 40.0), size(2.0, 9.0);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<gpcPolygonPtr> pieces;
        for (int i = 0; i < 12; ++i)
            pieces.push_back(PathOf(Ring(at(random), at(random), size(random), 3 + i * 5, 1, i % 3 == 0)));
        pieces.push_back(PathOf(Ring(at(random), at(random), 8.0, 5, 2)));
        pieces.push_back(PathOf({{10, 10}, {16, 16}, {16, 10}, {10, 16}}));
        gpcPolygonPtr holed = PathOf(Ring(at(random), at(random), 9.0, 40));
        const gpcVertex c = holed->contour[0].vertex[0];
        pieces.push_back(PathOf(Ring(c.x - 9.0, c.y, 4.0, 30, 1, true), std::move(holed)));
        pieces.push_back(PathOf({{0, 0}, {30, 30}}));
        std::shuffle(pieces.begin(), pieces.end(), random);

        gpcPolygonPtr oneByOne = gpcNewPolygon(), next = gpcNewPolygon();
        for (const gpcPolygonPtr& piece : pieces) {
            ASSERT_TRUE(gpcClip(gpcUnion, *oneByOne, *piece, *next));
            std::swap(oneByOne, next);
        }
        std::vector<const gpcPolygon*> all;
        for (const gpcPolygonPtr& piece : pieces)
            all.push_back(piece.get());
        gpcPolygonPtr united = gpcNewPolygon(), apart = gpcNewPolygon();
        bool firstTwoEmpty = true;
        ASSERT_TRUE(gpcUnionOfPieces(all, *united, true, firstTwoEmpty));
        EXPECT_FALSE(firstTwoEmpty);
        EXPECT_GT(Area(*united), 100.0);
        EXPECT_NEAR(Area(*united), Area(*oneByOne), 1e-9);
        ASSERT_TRUE(gpcClip(gpcExclusiveOr, *united, *oneByOne, *apart));
        EXPECT_NEAR(Area(*apart), 0.0, 1e-9);
        for (int k = 0; k < united->numContours; ++k)
            EXPECT_EQ(united->hole[k] == 1, SignedArea(united->contour[k]) < 0.0);
    }
}

TEST(gpcPolygon, UnionOfPiecesTellsWhenTheFirstTwoEncloseNothing)
{
    gpcHeap heap(1000000, 0, 40, 1000);
    gpcPolygonPtr flat = PathOf({{0, 0}, {1, 0}}), square = Square(0, 0, 1), other = Square(5, 5, 1);
    gpcPolygonPtr united = gpcNewPolygon();
    bool firstTwoEmpty = false;
    const gpcPolygon* bothFlat[] = {flat.get(), flat.get(), square.get()};
    ASSERT_TRUE(gpcUnionOfPieces(bothFlat, *united, true, firstTwoEmpty));
    EXPECT_TRUE(firstTwoEmpty);
    EXPECT_EQ(united->numContours, 0);
    const gpcPolygon* oneFlat[] = {flat.get(), square.get(), other.get()};
    ASSERT_TRUE(gpcUnionOfPieces(oneFlat, *united, true, firstTwoEmpty));
    EXPECT_FALSE(firstTwoEmpty);
    EXPECT_DOUBLE_EQ(Area(*united), 2.0);
    // Two squares meeting at a corner come apart when asked for strictly simple output.
    gpcPolygonPtr corner = Square(1, 1, 1);
    const gpcPolygon* meeting[] = {square.get(), corner.get()};
    ASSERT_TRUE(gpcUnionOfPieces(meeting, *united, true, firstTwoEmpty));
    EXPECT_EQ(united->numContours, 2);
    gpcPolygonPtr far = Square(1e16, 0, 1);
    const gpcPolygon* tooFar[] = {square.get(), far.get()};
    EXPECT_FALSE(gpcUnionOfPieces(tooFar, *united, true, firstTwoEmpty));
    EXPECT_EQ(united->numContours, 0);
}

} // namespace
