// The builder's blocks against the pieces the polygon clipper gives for the same strips, made
// blocks the plain way: each piece a contour of lines, turned to its strip's sense, started at its
// lowest start and with its spans on the strip edges as raster spans. The builder takes most
// pieces straight from the vertices, found by its sweep where the strips are level; the fixtures
// hold what could tell them apart: vertices exactly on strip edges, edges along them, islands that
// touch, holes within one strip. Then the builder's whole output, blocks and paths to the last
// bit, with the sweep and with the clipper alone, on random regions and on the cases where the
// sweep must leave strips to the clipper.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/creation/krRasterLineData.h"
#include "calc/creation/krRasterPathBuilder.h"
#include "calc/creation/krRasterSweep.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdPolygonClipper.h"
#include "platform/gpcHeap.h"
#include "testsupport/AppScopes.h"

namespace {

constexpr double kTolerance = 0.01;

std::unique_ptr<kdContour> Polygon(const std::vector<gePoint2>& points)
{
    auto contour = std::make_unique<kdContour>(0.001);
    for (size_t i = 0; i < points.size(); ++i)
        contour->AddLine2D(points[i], points[(i + 1) % points.size()]);
    return contour;
}

std::unique_ptr<kdContour> Circle(double cx, double cy, double r)
{
    auto circle = std::make_unique<kdContour>(0.001);
    circle->AddArc2D({cx + r, cy}, {cx - r, cy}, 1.0);
    circle->ArcTo2D({cx + r, cy}, 1.0);
    return circle;
}

struct Span {
    gePoint3 start, end;
    bool raster;
    bool operator==(const Span& o) const
    {
        // Exact: the same pieces, not nearly the same.
        return start.x == o.start.x && start.y == o.start.y && start.z == o.start.z && end.x == o.end.x &&
               end.y == o.end.y && end.z == o.end.z && raster == o.raster;
    }
};

bool OnEdge(const kdLineSpan& edge, const gePoint3& p)
{
    gePoint2 closest;
    return edge.ClosestPoint(gePoint2(p.x, p.y), nullptr, &closest, 0.0) < 1e-10;
}

// The blocks of each strip, nearest the origin first, made from the clipper's pieces.
std::vector<std::vector<std::vector<Span>>> ExpectedBlocks(const kdContourGroup& region,
                                                           const krRasterPathBuilder& builder)
{
    const auto& lines = builder.GetLines();
    std::vector<std::vector<std::pair<double, std::vector<Span>>>> byStrip(lines.size());
    gpcHeap heap(1000000, 0, 40, 1000);
    kdPolygonClipper clipper(&region, kTolerance);
    // Strips wholly beside the region are left out, as the builder leaves them out: the clipper's
    // rounding depends on the extent of all it is given.
    geBox2 bounds;
    region.GetBounds(bounds);
    const gePoint2 normal = lines.front()->normal;
    double low = 1e300, high = -1e300;
    for (const gePoint2& corner :
         {bounds.min, bounds.max, gePoint2(bounds.min.x, bounds.max.y), gePoint2(bounds.max.x, bounds.min.y)}) {
        low = std::min(low, corner.x * normal.x + corner.y * normal.y);
        high = std::max(high, corner.x * normal.x + corner.y * normal.y);
    }
    for (bool reversed : {true, false}) {
        kdContourGroup strips(true);
        for (const auto& line : lines) {
            const double a = line->edgeAStart.x * normal.x + line->edgeAStart.y * normal.y;
            const double b = line->edgeBStart.x * normal.x + line->edgeBStart.y * normal.y;
            if (line->reversed != reversed || b < low - line->width || a > high + line->width)
                continue;
            const gePoint2 along = line->length * line->direction;
            strips.AddContour(
                Polygon({line->edgeAStart, line->edgeAStart + along, line->edgeBStart + along, line->edgeBStart}));
        }
        std::unique_ptr<kdContourGroup> pieces = clipper.Clip(&strips, kdBooleanIntersection);
        if (!pieces)
            continue;
        for (kdContour* piece : pieces->GetContourList()) {
            const gePoint2 centroid = piece->GetCentroid();
            krRasterLineData* line = builder.FindStrip(centroid);
            if (!line)
                continue;
            if (piece->IsClockwise() != line->reversed)
                piece->Reverse();
            const kdSpan* lowest = nullptr;
            for (const kdSpan* span : piece->GetSpanList())
                if (!lowest || span->GetStart().y < lowest->GetStart().y ||
                    (span->GetStart().y == lowest->GetStart().y && span->GetStart().x < lowest->GetStart().x))
                    lowest = span;
            piece->SetStartSpan(lowest);
            std::vector<Span> spans;
            for (const kdSpan* span : piece->GetSpanList()) {
                const bool onEdge = (OnEdge(*line->edgeA, span->GetStart()) && OnEdge(*line->edgeA, span->GetEnd())) ||
                                    (OnEdge(*line->edgeB, span->GetStart()) && OnEdge(*line->edgeB, span->GetEnd()));
                spans.push_back({span->GetStart(), span->GetEnd(), onEdge && span->GetChordLength() >= 1e-7});
            }
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].get() == line) {
                    const gePoint2 d = centroid - line->origin;
                    byStrip[i].emplace_back(d.x * d.x + d.y * d.y, std::move(spans));
                    break;
                }
        }
    }
    std::vector<std::vector<std::vector<Span>>> expected(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        std::stable_sort(byStrip[i].begin(), byStrip[i].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [distance, spans] : byStrip[i])
            expected[i].push_back(std::move(spans));
    }
    return expected;
}

std::vector<std::vector<std::vector<Span>>> BuiltBlocks(const krRasterPathBuilder& builder)
{
    std::vector<std::vector<std::vector<Span>>> built;
    for (const auto& line : builder.GetLines()) {
        auto& blocks = built.emplace_back();
        for (const auto& block : line->blocks) {
            auto& spans = blocks.emplace_back();
            for (int i = 0; i < block->SpanCount(); ++i) {
                const kdSpan* span = block->SpanAt(i);
                spans.push_back({span->GetStart(), span->GetEnd(), block->RasterAt(i) != nullptr});
            }
            EXPECT_EQ(block->GetContour().GetSpanCount(), block->SpanCount());
        }
    }
    return built;
}

struct Fixture {
    const char* name;
    std::function<void(kdContourGroup&, const std::vector<std::unique_ptr<krRasterLineData>>&)> make;
    double spacing;
};

TEST(RasterPieces, BlocksAreTheClippersPiecesTurnedAndStarted)
{
    testsupport::ScopedUnits units{true};
    // The strips of the 10 x 10 box at spacing 1, for fixtures that put vertices on their edges.
    std::vector<std::unique_ptr<krRasterLineData>> boxLines;
    ASSERT_TRUE(krRasterLineData::BuildLines(geBox2(gePoint2(0, 0), gePoint2(10, 10)), 1.0, 0.0, boxLines));
    std::vector<double> edgeA; // the strips' edgeA heights inside the box, from below
    for (const auto& line : boxLines)
        if (line->edgeAStart.y > 0.0 && line->edgeAStart.y < 10.0)
            edgeA.push_back(line->edgeAStart.y);
    ASSERT_GE(edgeA.size(), 9u);

    using Lines = std::vector<std::unique_ptr<krRasterLineData>>;
    const std::vector<Fixture> fixtures = {
        {"square with a hole",
         [](kdContourGroup& g, const Lines&) {
             g.AddContour(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
             g.AddContour(Polygon({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
         },
         0.5},
        {"vertices and an edge on strip edges",
         [&edgeA](kdContourGroup& g, const Lines&) {
             g.AddContour(Polygon({{0, 0},
                                   {10, 0},
                                   {10, edgeA[2]},
                                   {7, edgeA[3]},
                                   {10, edgeA[5]},
                                   {10, 10},
                                   {5, edgeA[4]},
                                   {0, 10},
                                   {3, edgeA[6]},
                                   {2, edgeA[6]},
                                   {0, edgeA[1]}}));
             g.AddContour(Polygon({{2, edgeA[7]}, {6, edgeA[7]}, {4, edgeA[8] - 0.2}}));
             // A corner a hair below an edge: the piece's corner and crossings are too close to
             // make a line of their own, so the contour merges them.
             g.AddContour(Polygon({{7, edgeA[8] - 1e-11}, {8, edgeA[8] + 0.5}, {6, edgeA[8] + 0.5}}));
         },
         1.0},
        {"touching islands, a hole inside one strip",
         [](kdContourGroup& g, const Lines&) {
             g.AddContour(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
             g.AddContour(Polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}}));
             g.AddContour(Polygon({{20, 0}, {30, 0}, {30, 10}, {20, 10}}));
             g.AddContour(Polygon({{3, 3}, {3.05, 3}, {3.05, 3.05}, {3, 3.05}}));
             g.AddContour(Circle(5, 7, 0.05));
         },
         0.3},
        {"collinear and horizontal edges",
         [](kdContourGroup& g, const Lines&) {
             g.AddContour(
                 Polygon({{0, 0}, {5, 0}, {10, 0}, {10, 5}, {7, 5}, {7, 8}, {10, 8}, {10, 10}, {5, 3}, {0, 10}}));
         },
         0.7},
        {"circles",
         [](kdContourGroup& g, const Lines&) {
             g.AddContour(Circle(0, 0, 10));
             g.AddContour(Circle(3, 0, 2));
             g.AddContour(Circle(-3, 2, 1.5));
         },
         0.25},
    };
    for (const Fixture& fixture : fixtures) {
        for (double angle : {0.0, 30.0, 90.0, 135.0}) {
            SCOPED_TRACE(testing::Message() << fixture.name << " at " << angle);
            kdContourGroup region(true);
            fixture.make(region, boxLines);
            krRasterPathBuilder builder(&region, false, kTolerance);
            ASSERT_NE(builder.CreateRasterPaths(fixture.spacing, angle), nullptr);
            const auto expected = ExpectedBlocks(region, builder);
            const auto built = BuiltBlocks(builder);
            ASSERT_EQ(built.size(), expected.size());
            size_t blocks = 0;
            for (size_t i = 0; i < built.size(); ++i) {
                ASSERT_EQ(built[i].size(), expected[i].size()) << "strip " << i;
                for (size_t b = 0; b < built[i].size(); ++b)
                    EXPECT_EQ(built[i][b], expected[i][b]) << "strip " << i << " block " << b;
                blocks += built[i].size();
            }
            EXPECT_GT(blocks, 0u);
        }
    }
}

// Every block and every path of the builder as text, each number as a hexadecimal float.
std::string Dump(const krRasterPathBuilder& builder, const kdContourGroup* paths)
{
    std::string out;
    char buffer[160];
    auto point = [&](const gePoint3& p) {
        std::snprintf(buffer, sizeof buffer, " %a %a %a", p.x, p.y, p.z);
        out += buffer;
    };
    for (const auto& line : builder.GetLines()) {
        out += "strip\n";
        for (const auto& block : line->blocks) {
            out += "block";
            for (int i = 0; i < block->SpanCount(); ++i) {
                const kdSpan* span = block->SpanAt(i);
                std::snprintf(buffer, sizeof buffer, " %d%s", span->GetTypeCode(), block->RasterAt(i) ? "r" : "");
                out += buffer;
                point(span->GetStart());
                point(span->GetEnd());
            }
            out += "\n";
        }
    }
    if (paths)
        for (const kdContour* path : paths->GetContourList()) {
            out += "path";
            for (const kdSpan* span : path->GetSpanList()) {
                std::snprintf(buffer, sizeof buffer, " %d", span->GetTypeCode());
                out += buffer;
                point(span->GetStart());
                point(span->GetEnd());
            }
            out += "\n";
        }
    return out;
}

// A block made of the piece's vertices makes its contour only when asked; a block whose piece
// does not join exactly keeps a contour of its own. Either way the contour holds the block's spans
// in order, raster spans where it has them; and a second call, or a second builder, whose blocks
// take the memory the first gave back, gives the same blocks and paths.
TEST(RasterPieces, BlockContoursHoldTheBlocksSpansAndRunsRepeat)
{
    testsupport::ScopedUnits units{true};
    std::vector<std::unique_ptr<krRasterLineData>> boxLines;
    ASSERT_TRUE(krRasterLineData::BuildLines(geBox2(gePoint2(0, 0), gePoint2(10, 10)), 1.0, 0.0, boxLines));
    const double edge = boxLines[6]->edgeAStart.y;
    ASSERT_GT(edge, 1.0);
    ASSERT_LT(edge, 9.0);
    kdContourGroup region(true);
    region.AddContour(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    region.AddContour(Circle(3, 3, 1.5));
    // A corner a hair below a strip edge, whose piece's lines do not join exactly.
    region.AddContour(Polygon({{7, edge - 1e-11}, {8, edge + 0.5}, {6, edge + 0.5}}));
    krRasterPathBuilder builder(&region, false, kTolerance);
    std::unique_ptr<kdContourGroup> paths = builder.CreateRasterPaths(1.0, 0.0);
    ASSERT_NE(paths, nullptr);
    const std::string first = Dump(builder, paths.get());
    int blocks = 0, rasters = 0;
    for (const auto& line : builder.GetLines())
        for (const auto& block : line->blocks) {
            const kdContour& contour = block->GetContour();
            ASSERT_EQ(contour.GetSpanCount(), block->SpanCount());
            int i = 0;
            for (const kdSpan* span : contour.GetSpanList()) {
                const kdSpan* own = block->SpanAt(i);
                EXPECT_TRUE(span->GetStart() == own->GetStart() && span->GetEnd() == own->GetEnd());
                EXPECT_EQ(span->GetTypeCode(), own->GetTypeCode());
                EXPECT_EQ(dynamic_cast<const krRasterSpan*>(span) != nullptr, block->RasterAt(i) != nullptr);
                if (const krRasterSpan* raster = block->RasterAt(i)) {
                    EXPECT_EQ(own, raster);
                    EXPECT_EQ(raster->block, block);
                    ++rasters;
                }
                ++i;
            }
            ++blocks;
        }
    EXPECT_GT(blocks, 10);
    EXPECT_GT(rasters, blocks);
    // The contours made on asking change nothing the dump shows.
    EXPECT_EQ(Dump(builder, paths.get()), first);

    std::unique_ptr<kdContourGroup> again = builder.CreateRasterPaths(1.0, 0.0);
    EXPECT_EQ(Dump(builder, again.get()), first);
    krRasterPathBuilder other(&region, false, kTolerance);
    std::unique_ptr<kdContourGroup> others = other.CreateRasterPaths(1.0, 0.0);
    EXPECT_EQ(Dump(other, others.get()), first);
}

// The builder's output by the sweep and by the clipper alone.
void ExpectSweepAsClipper(const kdContourGroup& region, double spacing, double angle)
{
    std::string dumps[2];
    for (bool sweep : {true, false}) {
        krRasterPathBuilder builder(const_cast<kdContourGroup*>(&region), false, kTolerance);
        builder.UseSweep(sweep);
        std::unique_ptr<kdContourGroup> paths = builder.CreateRasterPaths(spacing, angle);
        dumps[sweep ? 0 : 1] = Dump(builder, paths.get());
    }
    ASSERT_EQ(dumps[0].size(), dumps[1].size());
    EXPECT_TRUE(dumps[0] == dumps[1]);
    EXPECT_NE(dumps[0].find("path"), std::string::npos);
}

TEST(RasterPieces, TheSweepGivesTheClippersBlocksAndPaths)
{
    testsupport::ScopedUnits units{true};
    std::mt19937 random(20261217);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        kdContourGroup region(true);
        // A star-shaped outline, islands of lines and of arcs, some crossing the outline, some
        // touching each other, some small enough to lie inside one strip.
        std::vector<gePoint2> outline;
        const int corners = 3 + trial % 17;
        for (int i = 0; i < corners; ++i) {
            const double t = 2.0 * M_PI * i / corners, r = uniform(20.0, 50.0);
            outline.push_back({r * std::cos(t), r * std::sin(t)});
        }
        region.AddContour(Polygon(outline));
        const int islands = trial % 7;
        for (int k = 0; k < islands; ++k) {
            const double cx = uniform(-25.0, 25.0), cy = uniform(-25.0, 25.0);
            switch (k % 4) {
            case 0: region.AddContour(Circle(cx, cy, uniform(0.05, 8.0))); break;
            case 1: region.AddContour(Polygon({{cx, cy}, {cx + 5, cy}, {cx + 5, cy + 3}, {cx, cy + 3}})); break;
            case 2: // touching the square before it at a corner
                region.AddContour(Polygon({{cx + 5, cy + 3}, {cx + 8, cy + 3}, {cx + 6, cy + 7}}));
                break;
            default: region.AddContour(Circle(cx, 45.0, uniform(2.0, 10.0))); break; // across the outline
            }
        }
        const double spacing = uniform(0.05, 3.0);
        const double angle = trial % 3 == 0 ? 0.0 : trial % 3 == 1 ? 180.0 : uniform(0.0, 360.0);
        ExpectSweepAsClipper(region, spacing, angle);
    }
}

// The sweep asks the clipper's union where the region meets itself only of the contours with
// edges near others, and leaves the heights where they are near besides. It must leave every
// strip that the union of the whole region leaves, and find the same pieces in the others, on
// regions that cross, touch and nearly touch themselves, with spikes and shared corners.
TEST(RasterPieces, NearEdgesLeaveWhatTheWholeUnionLeaves)
{
    testsupport::ScopedUnits units{true};
    std::mt19937 random(17122026);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    size_t leftByWhole = 0, sweptByBoth = 0;
    for (int trial = 0; trial < 80; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        kdContourGroup region(true);
        std::vector<gePoint2> outline;
        const int corners = 3 + trial % 11;
        for (int i = 0; i < corners; ++i) {
            const double t = 2.0 * M_PI * i / corners, r = uniform(20.0, 50.0);
            outline.push_back({r * std::cos(t), r * std::sin(t)});
        }
        region.AddContour(Polygon(outline));
        for (int k = 0; k < 2 + trial % 6; ++k) {
            const double cx = uniform(-15.0, 15.0), cy = uniform(-15.0, 15.0);
            const double gap = std::pow(10.0, -uniform(6.0, 12.0)); // apart, but within reach of rounding
            switch ((trial + k) % 6) {
            case 0: region.AddContour(Circle(cx, cy, uniform(0.5, 5.0))); break;
            case 1: // two squares sharing a corner
                region.AddContour(Polygon({{cx, cy}, {cx + 2, cy}, {cx + 2, cy + 2}, {cx, cy + 2}}));
                region.AddContour(Polygon({{cx + 2, cy + 2}, {cx + 4, cy + 2}, {cx + 4, cy + 4}, {cx + 2, cy + 4}}));
                break;
            case 2: // a square and a triangle whose tip nearly touches it
                region.AddContour(Polygon({{cx, cy}, {cx + 3, cy}, {cx + 3, cy + 3}, {cx, cy + 3}}));
                region.AddContour(Polygon({{cx + 1.5, cy + 3 + gap}, {cx + 2.5, cy + 5}, {cx + 0.5, cy + 5}}));
                break;
            case 3: // a spike, thin as the gap
                region.AddContour(Polygon({{cx, cy}, {cx + gap, cy}, {cx + 0.3, cy + 6}}));
                break;
            case 4: region.AddContour(Circle(cx, 45.0, uniform(2.0, 10.0))); break; // across the outline
            default:                                                                // two squares overlapping
                region.AddContour(Polygon({{cx, cy}, {cx + 3, cy}, {cx + 3, cy + 3}, {cx, cy + 3}}));
                region.AddContour(Polygon({{cx + 1, cy + 1}, {cx + 4, cy + 1}, {cx + 4, cy + 4}, {cx + 1, cy + 4}}));
                break;
            }
        }
        geBox2 bounds;
        region.GetBounds(bounds);
        std::vector<std::unique_ptr<krRasterLineData>> lines;
        ASSERT_TRUE(krRasterLineData::BuildLines(bounds, uniform(0.1, 2.0), 0.0, lines));
        gpcHeap heap(1000000, 0, 40, 1000);
        gpcPolygonPtr polygon = GroupToPolygon(&region, kTolerance);
        ASSERT_TRUE(polygon);
        for (bool reversed : {true, false}) {
            std::vector<gpcVertex> rectangles;
            for (const auto& line : lines) {
                if (line->reversed != reversed)
                    continue;
                const gePoint2 along = line->length * line->direction;
                for (const gePoint2& p : {line->edgeAStart, line->edgeAStart + along, line->edgeBStart + along,
                                          line->edgeBStart, line->edgeAStart})
                    rectangles.push_back({p.x, p.y});
            }
            krRasterSweep quick, whole;
            whole.UseQuickCheck(false);
            const bool ran = quick.Run(*polygon, rectangles);
            ASSERT_EQ(whole.Run(*polygon, rectangles), ran);
            if (!ran)
                continue;
            for (size_t s = 0; s < rectangles.size() / 5; ++s) {
                if (whole.IsLeft(s)) {
                    EXPECT_TRUE(quick.IsLeft(s)) << "strip " << s;
                    ++leftByWhole;
                    continue;
                }
                if (quick.IsLeft(s))
                    continue;
                ++sweptByBoth;
                ASSERT_EQ(quick.PieceCount(s), whole.PieceCount(s)) << "strip " << s;
                for (size_t k = 0; k < quick.PieceCount(s); ++k) {
                    const gpcVertexList a = quick.Piece(s, k), b = whole.Piece(s, k);
                    ASSERT_EQ(a.numVertices, b.numVertices);
                    for (int v = 0; v < a.numVertices; ++v)
                        EXPECT_TRUE(a.vertex[v].x == b.vertex[v].x && a.vertex[v].y == b.vertex[v].y);
                }
            }
        }
    }
    EXPECT_GT(leftByWhole, 100u);
    EXPECT_GT(sweptByBoth, 1000u);
}

// The edge cases where the sweep and the clipper could part, on strips of spacing 1 at angle 0
// whose edges are known: vertices on the edges, edges along them, crossings closer than the
// clipper's rounding, a sliver of a corner reaching a hair into a strip, contours inside one strip.
TEST(RasterPieces, TheSweepLeavesUnsureStripsToTheClipper)
{
    testsupport::ScopedUnits units{true};
    std::vector<std::unique_ptr<krRasterLineData>> boxLines;
    ASSERT_TRUE(krRasterLineData::BuildLines(geBox2(gePoint2(0, 0), gePoint2(10, 10)), 1.0, 0.0, boxLines));
    std::vector<double> edgeA;
    for (const auto& line : boxLines)
        if (line->edgeAStart.y > 0.0 && line->edgeAStart.y < 10.0)
            edgeA.push_back(line->edgeAStart.y);
    ASSERT_GE(edgeA.size(), 9u);
    const std::vector<std::function<void(kdContourGroup&)>> fixtures = {
        [&](kdContourGroup& g) {
            g.AddContour(Polygon({{0, 0}, {10, 0}, {10, edgeA[2]}, {7, edgeA[3]}, {10, edgeA[5]}, {10, 10}, {0, 10}}));
        },
        [&](kdContourGroup& g) {
            g.AddContour(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
            // Corners a hair inside and outside strips, and two edges crossing one strip edge
            // at nearly the same place.
            g.AddContour(Polygon({{2, edgeA[3] + 1e-12}, {3, edgeA[3] + 0.5}, {1, edgeA[3] + 0.5}}));
            g.AddContour(Polygon({{5, edgeA[4] - 1e-12}, {6, edgeA[4] - 0.5}, {4, edgeA[4] - 0.5}}));
            g.AddContour(Polygon({{7, edgeA[6] + 1e-9}, {8, edgeA[6] + 0.7}, {6, edgeA[6] + 0.7}}));
            g.AddContour(Polygon({{7, edgeA[1] + 0.3}, {8, edgeA[1] + 0.3}, {7.5, edgeA[1] + 0.35}}));
            // Tips reaching a hair below strip edges: slivers whose centroids the sums cannot place.
            for (int k = 0; k < 4; ++k)
                g.AddContour(Polygon({{1.0 + 2 * k, edgeA[7] - std::pow(10.0, -9 + k)},
                                      {1.8 + 2 * k, edgeA[7] + 0.4},
                                      {0.2 + 2 * k, edgeA[7] + 0.4}}));
        },
        [&](kdContourGroup& g) {
            // Islands touching each other and the outline, overlapping it, sharing an edge.
            g.AddContour(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
            g.AddContour(Polygon({{2, 2}, {4, 2}, {4, 4}, {2, 4}}));
            g.AddContour(Polygon({{4, 4}, {6, 4}, {6, 6}, {4, 6}}));
            g.AddContour(Polygon({{6, 2}, {8, 2}, {8, 4}, {6, 4}}));
            g.AddContour(Polygon({{8, 8}, {12, 8}, {12, 9}, {8, 9}}));
            g.AddContour(Circle(5, 10, 1.5));
        },
    };
    for (size_t f = 0; f < fixtures.size(); ++f)
        for (double spacing : {1.0, 0.5, 0.3}) {
            SCOPED_TRACE(testing::Message() << "fixture " << f << " spacing " << spacing);
            kdContourGroup region(true);
            fixtures[f](region);
            ExpectSweepAsClipper(region, spacing, 0.0);
        }
}

} // namespace
