// The contour's cached polygon and containment index: the same answers, to the bit, as the walks
// over the spans they replace, and dropped by every edit that moves a point.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "foundation/ge/geMatrix3.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContourIndex.h"
#include "geometry/kdContourPolygon.h"
#include "geometry/tests/ContourFixtures.h"

using namespace contourtest;

namespace {

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

#define EXPECT_SAME_BITS(a, b) EXPECT_EQ(Bits(a), Bits(b)) << #a " = " << (a) << ", " #b " = " << (b)

// --- The walks over the spans, as the queries made them before the polygon was kept ------------

// The contour's polygonising as it was: each span's own virtual Polygonize in turn, stopping at
// the first refusal; visit(point, position) -> bool.
template <class Visit> bool VirtualWalk(const kdContour& c, Visit visit)
{
    if (c.GetTolerance() <= 0.0 || c.IsEmpty() || c.IsPoint())
        return false;
    for (const kdSpan* span : c.GetSpanList()) {
        const kdSpan& base = *span; // kdSpan::PolygonizeWith calls the virtual Polygonize
        if (!base.PolygonizeWith([&](const gePoint3& p, int position, int) { return visit(p, position); }, false,
                                 c.GetTolerance()))
            return false;
    }
    return true;
}

struct Walked {
    double area = 0.0;
    double ca = 0.0, csx = 0.0, csy = 0.0;
    double length = 0.0;
    bool lengthOk = false;
    std::vector<gePoint2> polyline;
    bool polylineOk = false;
};

Walked Walk(const kdContour& c)
{
    Walked w;
    gePoint3 prev;
    VirtualWalk(c, [&](const gePoint3& p, int position) {
        if (position != kdSpan::PositionFirst) {
            w.area += (p.y + prev.y) * (prev.x - p.x) * 0.5;
            const double k = prev.x * p.y - prev.y * p.x;
            w.ca += k;
            w.csx += k * (prev.x + p.x);
            w.csy += k * (prev.y + p.y);
        }
        prev = p;
        return true;
    });
    // The polyline and its length: the first point, then every point that is not a span's first.
    gePoint2 last;
    w.lengthOk = w.polylineOk = VirtualWalk(c, [&](const gePoint3& p, int position) {
        if (!w.polyline.empty() && position == kdSpan::PositionFirst)
            return true;
        const gePoint2 q(p.x, p.y);
        if (!w.polyline.empty())
            w.length += (q - last).length();
        w.polyline.push_back(q);
        last = q;
        return true;
    });
    if (!w.lengthOk)
        w.length = 0.0;
    if (!c.IsClosed() && !c.IsEmpty()) {
        const gePoint3 s = c.StartPoint(), e = c.EndPoint();
        w.area += (s.y + e.y) * (e.x - s.x) * 0.5;
        const double k = e.x * s.y - e.y * s.x;
        w.ca += k;
        w.csx += k * (e.x + s.x);
        w.csy += k * (e.y + s.y);
    }
    return w;
}

bool WalkedInside(const kdContour& c, const gePoint2& t)
{
    if (c.IsEmpty() || c.IsPoint() || !c.GetBounds().isInside(t, 0.0))
        return false;
    bool inside = false;
    gePoint2 a(c.StartPoint().x, c.StartPoint().y);
    VirtualWalk(c, [&](const gePoint3& p, int position) {
        if (position == kdSpan::PositionFirst)
            return true;
        const gePoint2 b(p.x, p.y);
        if (((t.y >= b.y && a.y > t.y) || (t.y >= a.y && t.y < b.y)) &&
            b.x + (a.x - b.x) * (t.y - b.y) / (a.y - b.y) > t.x)
            inside = !inside;
        a = b;
        return true;
    });
    return inside;
}

// A grid over the bounds grown by a tenth, on a small contour with lines through the vertices'
// coordinates too, so that points on edges and at vertices are asked.
std::vector<gePoint2> Probes(const kdContour& c)
{
    std::vector<gePoint2> probes;
    const geBox2 box = c.GetBounds();
    if (box.isUnset())
        return probes;
    const double w = box.width() + 1e-3, h = box.height() + 1e-3;
    std::vector<double> xs, ys;
    for (int i = -2; i <= 22; ++i) {
        xs.push_back(box.min.x + w * i / 20.0);
        ys.push_back(box.min.y + h * i / 20.0);
    }
    if (c.GetSpanCount() <= 40) {
        for (const gePoint2& v : Vertices(c)) {
            xs.push_back(v.x);
            ys.push_back(v.y);
        }
    }
    for (double x : xs)
        for (double y : ys)
            probes.emplace_back(x, y);
    return probes;
}

void ExpectSameBox(const geBox2& a, const geBox2& b)
{
    EXPECT_SAME_BITS(a.min.x, b.min.x);
    EXPECT_SAME_BITS(a.min.y, b.min.y);
    EXPECT_SAME_BITS(a.max.x, b.max.x);
    EXPECT_SAME_BITS(a.max.y, b.max.y);
}

// Every query of the polygon against the walks, to the bit.
void ExpectQueriesAsWalked(const kdContour& c)
{
    const Walked w = Walk(c);
    std::vector<gePoint2> polyline(3, gePoint2(-7.0, -7.0));
    const int count = c.GetPolyline(polyline, c.GetTolerance());
    EXPECT_EQ(count, w.polylineOk ? static_cast<int>(w.polyline.size()) : 0);
    for (size_t i = 0; i < w.polyline.size() && i < polyline.size(); ++i) {
        EXPECT_SAME_BITS(polyline[i].x, w.polyline[i].x);
        EXPECT_SAME_BITS(polyline[i].y, w.polyline[i].y);
    }
    EXPECT_SAME_BITS(c.GetPolylineLength(), w.length);
    if (!c.IsEmpty() && !c.IsPoint()) {
        EXPECT_SAME_BITS(c.ComputeSignedArea(), w.area);
    }
    if (c.GetSpanCount() > 1) {
        const gePoint2 centroid = c.ComputeCentroid();
        if (w.ca == 0.0) {
            EXPECT_TRUE(centroid.isUnset());
        } else {
            EXPECT_SAME_BITS(centroid.x, w.csx / (3.0 * w.ca));
            EXPECT_SAME_BITS(centroid.y, w.csy / (3.0 * w.ca));
        }
    }
    const kdContourIndex* index = c.GetContainmentIndex();
    ASSERT_NE(index, nullptr);
    for (const gePoint2& t : Probes(c)) {
        const bool walked = WalkedInside(c, t);
        EXPECT_EQ(c.IsPointInside(t), walked) << t.x << ", " << t.y;
        EXPECT_EQ(index->IsPointInside(t), walked) << t.x << ", " << t.y;
    }
}

// A contour of the given spans, taken as they are (no joining test).
std::unique_ptr<kdContour> Raw(double tolerance, std::vector<std::unique_ptr<kdSpan>> spans)
{
    auto c = std::make_unique<kdContour>(tolerance);
    for (auto& span : spans) {
        if (c->IsEmpty())
            c->AppendSpan(std::move(span));
        else
            c->InsertSpanAfter(c->TailPosition(), std::move(span));
    }
    return c;
}

std::unique_ptr<kdContour> MixedRing()
{
    auto c = std::make_unique<kdContour>(0.01);
    c->MoveTo2D({0, 0});
    c->LineTo2D({4, 0});
    c->ArcTo2D({4, 4}, 0.6);
    c->BezierTo2D({0, 4}, {3, 6}, {1, 2});
    c->ArcTo2D({0, 0}, -0.3);
    return c;
}

// Spans that do not quite join, a signed zero at a joint, and a Bezier after a gap: restarts
// of the area's edges.
std::unique_ptr<kdContour> Gapped()
{
    std::vector<std::unique_ptr<kdSpan>> spans;
    spans.push_back(std::make_unique<kdLineSpan>(gePoint3(0, 0, 0), gePoint3(3, 0, 0)));
    spans.push_back(std::make_unique<kdLineSpan>(gePoint3(3, 0.25, 0), gePoint3(3, 3, 0)));
    spans.push_back(std::make_unique<kdArcSpan>(gePoint3(3, 3, 0), gePoint3(-0.0, 3, 0), 0.4));
    spans.push_back(std::make_unique<kdLineSpan>(gePoint3(0.0, 3, 0), gePoint3(0.5, 1, 0)));
    spans.push_back(
        std::make_unique<kdBezierSpan>(gePoint3(0.4, 1, 0), gePoint3(0, 0, 0), gePoint2(0.2, 0.9), gePoint2(0, 0.3)));
    return Raw(0.001, std::move(spans));
}

// A lone point span in the middle stops polygonising part-way.
std::unique_ptr<kdContour> BrokenByAPointSpan()
{
    std::vector<std::unique_ptr<kdSpan>> spans;
    spans.push_back(std::make_unique<kdLineSpan>(gePoint3(0, 0, 0), gePoint3(2, 0, 0)));
    spans.push_back(std::make_unique<kdLineSpan>(gePoint3(2, 0, 0), gePoint3(2, 2, 0)));
    spans.push_back(std::make_unique<kdSpan>(gePoint3(2, 2, 0)));
    spans.push_back(std::make_unique<kdLineSpan>(gePoint3(2, 2, 0), gePoint3(0, 0, 0)));
    return Raw(0.001, std::move(spans));
}

std::unique_ptr<kdContour> WavyRing(int spans, double tolerance)
{
    auto c = std::make_unique<kdContour>(tolerance);
    for (int i = 0; i <= spans; ++i) {
        const double a = 2.0 * gePi * (i % spans) / spans;
        const double r = 10.0 + 0.5 * std::sin(a * 37.0);
        const gePoint2 p(r * std::cos(a), r * std::sin(a));
        i == 0 ? c->MoveTo2D(p) : c->LineTo2D(p);
    }
    return c;
}

struct Shape {
    const char* name;
    std::function<std::unique_ptr<kdContour>()> make;
};

const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> all;
        for (const Fixture& f : Fixtures())
            all.push_back({f.name.c_str(), f.make});
        all.push_back({"MixedRing", MixedRing});
        all.push_back({"Gapped", Gapped});
        all.push_back({"BrokenByAPointSpan", BrokenByAPointSpan});
        all.push_back({"WavyRing", [] { return WavyRing(500, 0.001); }});
        all.push_back({"NoTolerance", [] {
                           auto c = MixedRing();
                           c->SetTolerance(0.0);
                           return c;
                       }});
        return all;
    }();
    return shapes;
}

TEST(kdContourPolygon, QueriesGiveTheWalksAnswersToTheBit)
{
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        auto c = shape.make();
        ASSERT_TRUE(c);
        ExpectQueriesAsWalked(*c);
    }
}

// The contour's walk dispatches lines and arcs inline; what it delivers is what each span's own
// Polygonize delivers, ends only or not.
TEST(kdContourPolygon, InlineWalkDeliversWhatTheSpansDeliver)
{
    struct Delivered {
        uint64_t x, y, z;
        int position;
        const kdSpan* span;
        int pieceType;
        bool operator==(const Delivered&) const = default;
    };
    for (const Shape& shape : Shapes()) {
        auto c = shape.make();
        for (bool endsOnly : {false, true}) {
            SCOPED_TRACE(std::string(shape.name) + (endsOnly ? ", ends only" : ""));
            std::vector<Delivered> inlined, own;
            const bool inlineOk = c->PolygonizeWith(
                [&](const gePoint3& p, int position, const kdSpan* span, int pieceType) {
                    inlined.push_back({Bits(p.x), Bits(p.y), Bits(p.z), position, span, pieceType});
                    return true;
                },
                endsOnly, c->GetTolerance());
            bool ownOk = c->GetTolerance() > 0.0 && !c->IsEmpty() && !c->IsPoint();
            for (const kdSpan* span : c->GetSpanList()) {
                if (!ownOk)
                    break;
                ownOk = span->Polygonize(
                    [](const gePoint3& p, int position, const kdSpan* from, int pieceType, void* user) {
                        static_cast<std::vector<Delivered>*>(user)->push_back(
                            {Bits(p.x), Bits(p.y), Bits(p.z), position, from, pieceType});
                        return true;
                    },
                    &own, endsOnly, c->GetTolerance());
            }
            EXPECT_EQ(inlineOk, ownOk);
            EXPECT_TRUE(inlined == own) << inlined.size() << " points against " << own.size();
        }
    }
}

TEST(kdContourPolygon, BoundsFromThePolygonAreTheBoundsFromTheSpans)
{
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        auto fromSpans = shape.make();
        auto fromPolygon = shape.make();
        const geBox2 spans = fromSpans->ComputeBounds(); // nothing polygonised yet
        std::vector<gePoint2> points;
        fromPolygon->GetPolyline(points, fromPolygon->GetTolerance());
        ExpectSameBox(fromPolygon->ComputeBounds(), spans);
        ExpectSameBox(fromPolygon->GetBounds(), spans);
    }
    // Arcs keep their true extremes, not those of their polygon: a half circle bulging out of
    // an octagon reaches its circle's rightmost point.
    auto octagon = WavyRing(8, 0.1);
    auto half = std::make_unique<kdArcSpan>(octagon->FirstSpan()->GetStart(), octagon->FirstSpan()->GetEnd(), 1.0);
    gePoint3 centre;
    const double radius = half->GetCentre(centre);
    octagon->ReplaceSpanAt(octagon->HeadPosition(), std::move(half));
    octagon->GetPolylineLength();
    EXPECT_EQ(octagon->ComputeBounds().max.x, centre.x + radius);
}

// The edges the index gives for a y are exactly those whose y extent holds it.
TEST(kdContourIndex, VisitsExactlyTheEdgesAcrossEachLine)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    std::vector<gePoint2> points;
    const gePoint2 first(0.0, 0.0);
    points.push_back(first);
    for (int i = 0; i < 400; ++i)
        points.emplace_back(coordinate(random), i % 7 == 0 ? points.back().y : coordinate(random));
    points.push_back(points[10]); // a repeated vertex
    const kdContourIndex index(first, points, 1, geBox2({-60, -60}, {60, 60}));
    std::vector<double> ys = {-50.0, 0.0, 50.0, points[3].y, points[10].y, std::nan("")};
    for (int i = 0; i < 200; ++i)
        ys.push_back(coordinate(random));
    for (double y : ys) {
        std::multiset<std::pair<double, double>> expected, found;
        for (size_t i = 1; i < points.size(); ++i) {
            const gePoint2& a = points[i - 1];
            const gePoint2& b = points[i];
            if (std::min(a.y, b.y) <= y && y < std::max(a.y, b.y))
                expected.insert({a.x + a.y * 1e3, b.x + b.y * 1e3});
        }
        index.ForEachEdgeAcross(y, [&](const gePoint2& a, const gePoint2& b) {
            found.insert({a.x + a.y * 1e3, b.x + b.y * 1e3});
        });
        EXPECT_EQ(found, expected) << "y = " << y;
    }
    EXPECT_LE(index.GetEdgeCount(), static_cast<int>(points.size()) - 1);
}

TEST(kdContourIndex, AnswersAsTheContourOnALargeRing)
{
    auto ring = WavyRing(20000, 0.001);
    std::vector<bool> linear;
    std::mt19937 random(9);
    std::uniform_real_distribution<double> coordinate(-11.0, 11.0);
    std::vector<gePoint2> probes;
    for (int i = 0; i < 2000; ++i)
        probes.emplace_back(coordinate(random), coordinate(random));
    for (const gePoint2& p : probes)
        linear.push_back(ring->IsPointInside(p));
    const kdContourIndex* index = ring->GetContainmentIndex();
    ASSERT_NE(index, nullptr);
    int inside = 0;
    for (size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(index->IsPointInside(probes[i]), linear[i]);
        EXPECT_EQ(ring->IsPointInside(probes[i]), linear[i]);
        inside += linear[i];
    }
    EXPECT_GT(inside, 1000); // most of the square lies in the ring
    EXPECT_LT(inside, 1800);
}

// --- Invalidation: every edit, after every cache was filled, against a contour made afresh -----

// A contour of clones of the spans, nothing cached.
std::unique_ptr<kdContour> Fresh(const kdContour& c)
{
    std::vector<std::unique_ptr<kdSpan>> spans;
    for (const kdSpan* span : c.GetSpanList())
        spans.push_back(span->Clone());
    auto fresh = Raw(c.GetTolerance(), std::move(spans));
    fresh->SetForcedOpen(c.IsForcedOpen());
    return fresh;
}

// A drawing tolerance away from the contours' own.
constexpr double kDrawTolerance = 0.0371;

void FillEveryCache(const kdContour& c)
{
    std::vector<gePoint2> points;
    c.GetPolyline(points, c.GetTolerance());
    int count = 0;
    c.GetPolylineKept(points, kDrawTolerance, count);
    c.GetSignedArea();
    c.GetBounds();
    c.GetCentroid();
    c.GetPolylineLength();
    c.GetContainmentIndex();
    c.IsPointInside({1.0, 1.0});
}

void ExpectSamePoints(const std::vector<gePoint2>& a, const std::vector<gePoint2>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_SAME_BITS(a[i].x, b[i].x);
        EXPECT_SAME_BITS(a[i].y, b[i].y);
    }
}

// The uncached answers of the edited contour and of the fresh one, to the bit. Containment is
// asked inside both bounds, since the edits that keep the cached bounds may leave them a little
// off the moved points.
void ExpectSameAsFresh(const kdContour& edited)
{
    auto fresh = Fresh(edited);
    std::vector<gePoint2> a, b;
    EXPECT_EQ(edited.GetPolyline(a, edited.GetTolerance()), fresh->GetPolyline(b, fresh->GetTolerance()));
    ExpectSamePoints(a, b);
    int count = 0;
    const std::vector<gePoint2>& kept = edited.GetPolylineKept(a, kDrawTolerance, count);
    EXPECT_EQ(count, fresh->GetPolyline(b, kDrawTolerance));
    ExpectSamePoints({kept.begin(), kept.begin() + count}, {b.begin(), b.begin() + count});
    EXPECT_SAME_BITS(edited.GetPolylineLength(), fresh->GetPolylineLength());
    EXPECT_SAME_BITS(edited.ComputeSignedArea(), fresh->ComputeSignedArea());
    const gePoint2 ce = edited.ComputeCentroid(), cf = fresh->ComputeCentroid();
    EXPECT_SAME_BITS(ce.x, cf.x);
    EXPECT_SAME_BITS(ce.y, cf.y);
    ExpectSameBox(edited.ComputeBounds(), fresh->ComputeBounds());
    const kdContourIndex* index = edited.GetContainmentIndex();
    ASSERT_NE(index, nullptr);
    geBox2 both = edited.GetBounds();
    const geBox2 other = fresh->GetBounds();
    both.min = {std::max(both.min.x, other.min.x), std::max(both.min.y, other.min.y)};
    both.max = {std::min(both.max.x, other.max.x), std::min(both.max.y, other.max.y)};
    for (const gePoint2& t : Probes(*fresh)) {
        if (!both.isInside(t, 0.0))
            continue;
        const bool expected = fresh->IsPointInside(t);
        EXPECT_EQ(edited.IsPointInside(t), expected) << t.x << ", " << t.y;
        EXPECT_EQ(index->IsPointInside(t), expected) << t.x << ", " << t.y;
    }
}

// A closed contour of lines and an arc whose last joint misses its first by a little, so that
// joining and setting heights move points.
std::unique_ptr<kdContour> AlmostClosed()
{
    auto c = std::make_unique<kdContour>(0.01);
    c->MoveTo2D({0, 0});
    c->LineTo2D({4, 0});
    c->LineTo2D({4, 3});
    c->ArcTo2D({1, 4}, 0.5);
    c->LineTo2D({0, 2});
    c->LineTo2D({0.004, 0.003});
    return c;
}

struct Edit {
    const char* name;
    std::function<bool(kdContour&)> apply;
};

std::vector<uint8_t> Stored(const kdContour& c)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    const_cast<kdContour&>(c).Serialize(ar);
    return stream.Bytes();
}

const std::vector<Edit>& Edits()
{
    static const std::vector<Edit> edits = {
        {"JoinEnds", [](kdContour& c) { return c.JoinEnds(); }},
        {"Reverse", [](kdContour& c) { return c.Reverse(); }},
        {"SetStartSpan", [](kdContour& c) { return c.JoinEnds() && c.SetStartSpan(c.GetSpan(2)); }},
        {"SetZ",
         [](kdContour& c) {
             c.SetZ(2.0);
             return true;
         }},
        {"OffsetZ",
         [](kdContour& c) {
             c.OffsetZ(-1.0);
             return true;
         }},
        {"SplitLineAt", [](kdContour& c) { return c.SplitLineAt(c.HeadPosition(), 0.25); }},
        {"SplitSpan", [](kdContour& c) { return c.SplitSpan(c.GetSpan(2), 0.5, false); }},
        {"ConvertArcsToBeziers", [](kdContour& c) { return c.ConvertArcsToBeziers(); }},
        {"FlipArcDirections",
         [](kdContour& c) {
             c.FlipArcDirections();
             return true;
         }},
        {"Transform2D",
         [](kdContour& c) {
             return c.Transform2D(geMatrix3::rotation(30.0, {1.0, 2.0}));
         }},
        {"LineTo",
         [](kdContour& c) {
             return c.LineTo2D({-1, -1});
         }},
        {"DeleteFirstSpan", [](kdContour& c) { return c.DeleteFirstSpan(); }},
        {"RemoveLastSpan", [](kdContour& c) { return c.RemoveLastSpan() != nullptr; }},
        {"InsertSpanBefore",
         [](kdContour& c) {
             return c.InsertSpanBefore(c.HeadPosition(),
                                       std::make_unique<kdLineSpan>(gePoint3(1, -1, 0), c.StartPoint()));
         }},
        {"InsertSpanAfter",
         [](kdContour& c) {
             return c.InsertSpanAfter(c.HeadPosition(),
                                      std::make_unique<kdLineSpan>(c.FirstSpan()->GetEnd(), gePoint3(5, -1, 0)));
         }},
        {"ReplaceSpanAt",
         [](kdContour& c) {
             return c.ReplaceSpanAt(c.HeadPosition(), std::make_unique<kdArcSpan>(c.FirstSpan()->GetStart(),
                                                                                  c.FirstSpan()->GetEnd(), -0.4)) !=
                    nullptr;
         }},
        {"MergeSpans", [](kdContour& c) { return c.MergeSpans(c.GetSpan(0), c.GetSpan(1)); }},
        {"SetTolerance",
         [](kdContour& c) {
             c.SetTolerance(0.0003);
             return true;
         }},
        {"Append",
         [](kdContour& c) {
             auto tail = Polyline({{0.004, 0.003}, {-2, -1}, {-2, 1}});
             return c.Append(std::move(tail));
         }},
        {"LinkHole",
         [](kdContour& c) {
             c.JoinEnds();
             auto hole = Polyline({{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}});
             return c.LinkHole(std::move(hole), 0.0, true);
         }},
        {"RemoveShortSpans", [](kdContour& c) { return c.RemoveShortSpans(2.1) > 0; }},
        {"ReadIntoIt",
         [](kdContour& c) {
             // A read appends what it reads, with no edit the caches would hear of.
             const std::vector<uint8_t> bytes = Stored(*Polyline({{0.004, 0.003}, {-3, -3}}));
             MemoryArchiveStream stream(bytes);
             Archive ar(stream, Archive::Load);
             c.Serialize(ar);
             return true;
         }},
    };
    return edits;
}

// Zooming in and out by wheel steps: the kept polyline is, point for point, the walk at each
// tolerance or, zooming out, the walk at a finer tolerance asked before within the bound, for
// straight spans, arcs whose chord count stays (small radii) or changes (a large circle),
// Beziers (their own tolerance alone) and contours that do not polygonise.
TEST(kdContourPolygon, KeptPolylineIsTheWalkAtEveryTolerance)
{
    std::vector<Shape> shapes = Shapes();
    shapes.push_back({"LargeCircle", [] { return CreateCircleContour(0, 0, 400.0, 0.01, 0.0); }});
    shapes.push_back({"Bezier", [] {
                          auto c = std::make_unique<kdContour>(0.01);
                          c->AddBezier2D({0, 0}, {10, 0}, {3, 8}, {7, -8});
                          c->LineTo2D({10, 5});
                          return c;
                      }});
    std::vector<double> tolerances;
    for (int k = -14; k <= 14; ++k)
        tolerances.push_back(0.05 * std::pow(1.25, k));
    for (int k = 14; k >= -14; k -= 3)
        tolerances.push_back(0.05 * std::pow(1.25, k));
    tolerances.insert(tolerances.end(), {0.01, 0.0, -1.0, 0.05});
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        const auto kept = shape.make();
        const auto walked = shape.make();
        const bool bezier = shape.name == std::string("Bezier");
        std::vector<gePoint2> a, b;
        std::vector<double> asked;
        for (const double tolerance : tolerances) {
            SCOPED_TRACE(tolerance);
            int count = -1;
            const std::vector<gePoint2>& polyline = kept->GetPolylineKept(a, tolerance, count);
            ASSERT_GE(polyline.size(), size_t(count));
            const std::vector<gePoint2> given(polyline.begin(), polyline.begin() + count);
            // The walks that may have made the points: at the tolerance, and at the finer ones
            // asked before within the bound.
            std::vector<double> candidates{tolerance};
            for (const double earlier : asked)
                if (!bezier && tolerance > 0.0 && earlier < tolerance &&
                    earlier * kdKeptPolyline::kCoarserBound >= tolerance)
                    candidates.push_back(earlier);
            bool found = false;
            for (const double candidate : candidates) {
                const int walkedCount = walked->GetPolyline(b, candidate);
                if (walkedCount == count && std::equal(given.begin(), given.end(), b.begin(), [](auto& p, auto& q) {
                        return std::memcmp(&p, &q, sizeof p) == 0;
                    }))
                    found = true;
            }
            EXPECT_TRUE(found);
            asked.push_back(tolerance);
        }
    }
}

// Zooming out a large circle (its chord count follows the tolerance): the finer kept points are
// drawn again, never walked anew, each on the circle and every chord within the coarser
// tolerance of it; past the bound, or zooming in past the kept tolerance, the arcs are walked
// again at the tolerance asked for.
TEST(kdContourPolygon, ZoomingOutDrawsTheKeptFinerPolylineWithinTheTolerance)
{
    constexpr double radius = 400.0;
    const auto circle = CreateCircleContour(0, 0, radius, 0.01, 0.0);
    const auto walked = CreateCircleContour(0, 0, radius, 0.01, 0.0);
    std::vector<gePoint2> buffer, walk;
    int count = 0;
    ASSERT_EQ(&circle->GetPolylineKept(buffer, 0.05, count), &buffer);
    const int fineCount = count;
    const std::vector<gePoint2>* kept = nullptr;
    const gePoint2* keptData = nullptr;
    for (const double tolerance : {0.0625, 0.1, 0.15, 0.2}) {
        SCOPED_TRACE(tolerance);
        const std::vector<gePoint2>& polyline = circle->GetPolylineKept(buffer, tolerance, count);
        ASSERT_NE(&polyline, &buffer);
        if (!kept) {
            kept = &polyline;
            keptData = polyline.data();
        }
        EXPECT_EQ(&polyline, kept);
        EXPECT_EQ(polyline.data(), keptData);
        ASSERT_EQ(count, fineCount);
        ASSERT_GT(count, walked->GetPolyline(walk, tolerance));
        for (int i = 0; i < count; ++i) {
            const gePoint2& p = polyline[size_t(i)];
            EXPECT_NEAR(std::hypot(p.x, p.y), radius, 1e-9);
            if (i == 0)
                continue;
            const gePoint2& q = polyline[size_t(i - 1)];
            const double halfChord = std::hypot(p.x - q.x, p.y - q.y) / 2.0;
            EXPECT_LE(radius - std::sqrt(radius * radius - halfChord * halfChord), tolerance);
        }
    }
    // Past the bound, then zooming in past the kept tolerance: walked again, the walk itself.
    for (const double tolerance : {0.25, 0.1}) {
        SCOPED_TRACE(tolerance);
        const std::vector<gePoint2>& polyline = circle->GetPolylineKept(buffer, tolerance, count);
        EXPECT_EQ(&polyline, &buffer);
        ASSERT_EQ(count, walked->GetPolyline(walk, tolerance));
        ExpectSamePoints({buffer.begin(), buffer.begin() + count}, {walk.begin(), walk.begin() + count});
    }
}

TEST(kdContourPolygon, EveryEditDropsThePolygonAndTheIndex)
{
    for (const Edit& edit : Edits()) {
        SCOPED_TRACE(edit.name);
        auto c = AlmostClosed();
        FillEveryCache(*c);
        ASSERT_TRUE(edit.apply(*c));
        ExpectSameAsFresh(*c);
        // And again on the edited contour, now that its caches are full once more.
        FillEveryCache(*c);
        edit.apply(*c); // a second join or read may have nothing to do
        ExpectSameAsFresh(*c);
    }
}

} // namespace
