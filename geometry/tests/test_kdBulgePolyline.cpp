/*
 * Checks kdBulgePolyline, a polyline held in one block of bytes: a 104-byte header, then 56-byte
 * vertices, each carrying its position, its flags and the shape of the segment that leaves it.
 * Records are built vertex by vertex, from points, from a kdContour or from raw bytes, and the
 * tests read them back through accessors or straight from byte offsets. Curves become points
 * through PolygonizeWith, and the results of GetPoints and Flatten are compared with that walk or
 * with kdArcSpan and kdBezierSpan. The small builders in the unnamed namespace supply the half
 * circle and the line, arc and Bezier chain that the tests share.
 */
#include "geometry/kdBulgePolyline.h"

#include <gtest/gtest.h>

#include <memory>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"
#include "geometry/tests/SpanTestUtil.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Reads a value by copying its bytes, so the offset needs no alignment and no pointer cast breaks
// aliasing rules. Nothing checks the range: offset plus the size of T must stay within
// GetRecordSize().
template <class T> T Field(const kdBulgePolyline& record, size_t offset)
{
    T value;
    std::memcpy(&value, record.Bytes() + offset, sizeof value);
    return value;
}

// One callback of the polygonising walk. The tests see position 0 at a vertex that starts a
// segment, 1 at points inside a curve and 2 at the end of the polyline; chord is set when curves
// are replaced by their chords.
struct Point {
    gePoint2 p;
    int position;
    bool chord;
};

// Gathers what PolygonizeWith reports. The callback always asks to go on, so a false result in ok
// comes from the walk itself. Points reported before a failure are still returned, which is why
// the refusal tests look at both the points and ok.
std::vector<Point> Collect(const kdBulgePolyline& record, double tolerance, bool chords, bool* ok = nullptr)
{
    std::vector<Point> points;
    const bool done = record.PolygonizeWith(
        [&](const gePoint2& p, int position, const kdBulgeVertex*, bool chord) {
            points.push_back({p, position, chord});
            return true;
        },
        tolerance, chords);
    if (ok)
        *ok = done;
    return points;
}

// The anticlockwise half circle from (0, 0) to (2r, 0), which passes below its chord.
std::unique_ptr<kdBulgePolyline> HalfCircle(double r, double bulge = 1.0)
{
    // Create takes the segment count, then the start x, y and z, so vertex 0 already has its
    // position. A bulge other than 1 or -1 keeps the same two ends but gives a flatter or fuller
    // arc than a half circle.
    auto record = kdBulgePolyline::Create(1, 0.0, 0.0, 0.0);
    record->Vertex(0).SetArc(bulge);
    record->Vertex(1).SetEnd(false).SetPosition(2.0 * r, 0.0);
    return record;
}

// A line, an arc and a Bezier: (0,0) -> (4,0) -> arc of bulge 0.5 -> (8,0) -> Bezier -> (12,0).
std::unique_ptr<kdBulgePolyline> Mixed()
{
    // A segment's shape belongs to the vertex it leaves: the control points set on vertex 2 bend
    // the stretch from (8, 0) to (12, 0). Vertex 3 only ends the chain and has no segment of its
    // own. The z of 2.5 lets the flattening test see that it is carried over.
    auto record = kdBulgePolyline::Create(3, 0.0, 0.0, 2.5);
    record->Vertex(0).SetLine();
    record->Vertex(1).SetArc(0.5).SetPosition(4.0, 0.0);
    record->Vertex(2).SetBezier({9.0, 3.0}, {11.0, -3.0}).SetPosition(8.0, 0.0);
    record->Vertex(3).SetEnd(false).SetPosition(12.0, 0.0);
    return record;
}

} // namespace

TEST(kdBulgePolyline, RecordLayout)
{
    auto record = kdBulgePolyline::CreateFromPoints({{1.0, 2.0}, {3.0, 4.0}});
    ASSERT_TRUE(record);
    // One segment takes three slots, the start vertex, the end vertex and a spare: 104 + 3 * 56 =
    // 272.
    EXPECT_EQ(record->GetRecordSize(), 272u);
    EXPECT_EQ(Field<int32_t>(*record, 0), 272);
    EXPECT_EQ(Field<int32_t>(*record, 4), 1);
    // The identity differs from record to record, so its value cannot be fixed here; it can only
    // be required to be set.
    EXPECT_FALSE(record->GetGuid().IsNull());
    EXPECT_EQ(Field<int32_t>(*record, 24), 1);
    EXPECT_EQ(Field<int32_t>(*record, 28), 0);
    EXPECT_EQ(Field<double>(*record, 32), 0.0);
    // Seven doubles of the header begin as DBL_MAX, the mark for a value not yet set. Code that
    // changes the header has to leave that mark as it is; the scaling test looks at the one at
    // offset 56 again.
    for (size_t offset : {40u, 48u, 56u, 64u, 72u, 80u, 88u})
        EXPECT_EQ(Field<double>(*record, offset), DBL_MAX) << offset;
    EXPECT_EQ(Field<int32_t>(*record, 96), 0);
    EXPECT_EQ(Field<int32_t>(*record, 100), 0);
    // Vertex 0 at 104, the end vertex at 160, the spare slot zero.
    EXPECT_EQ(Field<double>(*record, 104), 1.0);
    EXPECT_EQ(Field<double>(*record, 112), 2.0);
    // The flags word lies 48 bytes into a vertex: 104 + 48 = 152 for the start and 160 + 48 = 208
    // for the end. Kind 0 is a line and 3 an open end.
    EXPECT_EQ(Field<uint32_t>(*record, 152), 0u);
    EXPECT_EQ(Field<double>(*record, 160), 3.0);
    EXPECT_EQ(Field<double>(*record, 168), 4.0);
    EXPECT_EQ(Field<uint32_t>(*record, 208), 3u);
    for (size_t offset = 216; offset < 272; ++offset)
        EXPECT_EQ(record->Bytes()[offset], 0) << offset;

    // Every record built gets its own identity; a clone is the same bytes.
    auto other = kdBulgePolyline::CreateFromPoints({{1.0, 2.0}, {3.0, 4.0}});
    EXPECT_NE(other->GetGuid(), record->GetGuid());
    auto clone = record->Clone();
    EXPECT_EQ(std::memcmp(clone->Bytes(), record->Bytes(), 272), 0);

    // Bezier fields follow the position; arc fields hold the bulge and, once asked, the mid point.
    auto mixed = Mixed();
    // Offsets are the header, plus 56 per vertex, plus the place within the vertex. Arc and Bezier
    // data share the bytes from 16 on: the bulge of vertex 1 and the first control point's x of
    // vertex 2 both sit at 16, so the kind must be known before these bytes are read.
    EXPECT_EQ(Field<double>(*mixed, 104 + 56 + 16), 0.5);
    EXPECT_EQ(Field<double>(*mixed, 104 + 112 + 16), 9.0);
    EXPECT_EQ(Field<double>(*mixed, 104 + 112 + 40), -3.0);
    // This call has to come before the two reads below, because asking for the mid point is what
    // stores it at bytes 24 and 32 of the vertex.
    const gePoint2 mid = mixed->Vertex(1).GetControlPoint(1);
    EXPECT_EQ(Field<double>(*mixed, 104 + 56 + 24), mid.x);
    EXPECT_EQ(Field<double>(*mixed, 104 + 56 + 32), mid.y);
}

// The kind fills the low four bits of the flags word. Setting it replaces those bits, keeps bits 4
// to 15 and clears the upper half, so a word of all ones becomes 0x0000FFF1 for an arc.
TEST(kdBulgePolyline, SettingAKindKeepsFlagBitsFourToFifteen)
{
    auto record = kdBulgePolyline::Create(1, 0.0, 0.0, 0.0);
    kdBulgeVertex& v = record->Vertex(0);
    struct Case {
        int kind;
        uint32_t flags;
    };
    const Case cases[] = {{kdBulgeVertex::KindLine, 0x0000FFF0u},
                          {kdBulgeVertex::KindArc, 0x0000FFF1u},
                          {kdBulgeVertex::KindBezier, 0x0000FFF2u},
                          {kdBulgeVertex::KindOpenEnd, 0x0000FFF3u},
                          {kdBulgeVertex::KindClosedEnd, 0x0000FFF4u}};
    for (const Case& c : cases) {
        // The word is refilled for each case, since the previous setter has cleared its upper
        // half. Writing at byte 48 goes round the setters, the only way here to get bits that they
        // would not leave behind.
        std::memset(reinterpret_cast<uint8_t*>(&v) + 48, 0xFF, 4);
        EXPECT_EQ(v.GetKind(), -1); // the kind is a signed field
        switch (c.kind) {
        case kdBulgeVertex::KindLine: v.SetLine(); break;
        case kdBulgeVertex::KindArc: v.SetArc(0.25); break;
        case kdBulgeVertex::KindBezier: v.SetBezier({1, 1}, {2, 2}); break;
        default: v.SetEnd(c.kind == kdBulgeVertex::KindClosedEnd); break;
        }
        EXPECT_EQ(v.GetFlags(), c.flags) << c.kind;
        EXPECT_EQ(v.GetKind(), c.kind);
    }
    // Unlike the setters, ClearFlags also drops bits 4 to 15. What remains is kind 0, so the
    // vertex then reads as a line.
    v.ClearFlags();
    EXPECT_EQ(v.GetFlags(), 0u);
}

TEST(kdBulgePolyline, BuildingFromPoints)
{
    // A segment needs two points, so none or one gives no record rather than an empty one.
    EXPECT_FALSE(kdBulgePolyline::CreateFromPoints(std::vector<gePoint2>{}));
    EXPECT_FALSE(kdBulgePolyline::CreateFromPoints({{1.0, 1.0}}));

    // Five points give four segments. The last point is 1e-9 from the first, inside the closing
    // distance of 1e-8, so the end is marked closed, yet it keeps its own y of 1e-9 instead of
    // being snapped to 0.
    auto square = kdBulgePolyline::CreateFromPoints({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1e-9}});
    ASSERT_TRUE(square);
    EXPECT_EQ(square->GetSegmentCount(), 4);
    EXPECT_TRUE(square->IsClosed());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(square->Vertex(i).GetKind(), kdBulgeVertex::KindLine);
    // Filled with a value that the square does not contain, so that an entry written by mistake
    // would show.
    std::vector<gePoint2> points(6, gePoint2(-7.0, -7.0));
    size_t written = 0;
    // With a count argument the vector serves as a reusable buffer: it is not shrunk to the
    // result, and the count alone says how many entries are valid. For a closed record the start
    // is left out, because the end vertex already supplies it: four points, not five.
    ASSERT_TRUE(square->GetPoints(points, 0.01, &written));
    ASSERT_EQ(written, 4u);
    EXPECT_XY_NEAR(points[0], 1.0, 0.0, 0.0);
    EXPECT_XY_NEAR(points[3], 0.0, 1e-9, 0.0);  // the last is the start (the end vertex's position)
    EXPECT_XY_NEAR(points[4], -7.0, -7.0, 0.0); // entries beyond are left as they were
    EXPECT_EQ(points.size(), 6u);

    // Not within 1e-8 of the start: open, and the start comes first.
    auto open = kdBulgePolyline::CreateFromPoints({{0, 0}, {1, 0}, {0, 2e-8}});
    EXPECT_FALSE(open->IsClosed());
    points.clear();
    // Without a count the caller has only the vector's size to go by, so it is cleared first.
    ASSERT_TRUE(open->GetPoints(points, 0.01));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_XY_NEAR(points[0], 0.0, 0.0, 0.0);
}

TEST(kdBulgePolyline, BuildingFromAContour)
{
    // Null, a contour with no spans and a contour that is only a point are three separate
    // refusals, as none of them has a segment to store.
    EXPECT_FALSE(kdBulgePolyline::CreateFromContour(nullptr));
    kdContour empty(0.001);
    EXPECT_FALSE(kdBulgePolyline::CreateFromContour(&empty));
    kdContour point(0.001);
    point.MoveTo(gePoint3(1, 1, 0));
    EXPECT_FALSE(kdBulgePolyline::CreateFromContour(&point));

    kdContour contour(0.001);
    // The z runs from 3 to 5 along this line. A record has room for a single z, so the contour's
    // other heights are lost and the start's 3 is kept.
    ASSERT_TRUE(contour.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(0, 0, 3), gePoint3(4, 0, 5))));
    ASSERT_TRUE(contour.AppendSpan(
        std::make_unique<kdArcSpan>(gePoint3(4, 0, 5), gePoint3(8, 0, 5), -0.5, kdSpan::TypeLeadInArc)));
    ASSERT_TRUE(contour.AppendSpan(
        std::make_unique<kdBezierSpan>(gePoint3(8, 0, 5), gePoint3(8, 4, 5), gePoint2(9, 1), gePoint2(9, 3))));
    ASSERT_TRUE(
        contour.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(8, 4, 5), gePoint3(0, 0, 3), kdSpan::TypeTabLine)));
    ASSERT_TRUE(contour.IsClosed());

    auto record = kdBulgePolyline::CreateFromContour(&contour);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetSegmentCount(), 4);
    EXPECT_EQ(record->GetZ(), 3.0);
    // Only the geometric kind survives the conversion: the lead-in arc becomes a plain arc and the
    // tab line a plain line, so the machining role of a span cannot be read back from a record.
    EXPECT_EQ(record->Vertex(0).GetKind(), kdBulgeVertex::KindLine);
    EXPECT_EQ(record->Vertex(1).GetKind(), kdBulgeVertex::KindArc);
    EXPECT_EQ(record->Vertex(1).GetBulge(), -0.5);
    EXPECT_XY_NEAR(record->Vertex(1).GetPosition(), 4.0, 0.0, 0.0);
    EXPECT_EQ(record->Vertex(2).GetKind(), kdBulgeVertex::KindBezier);
    EXPECT_XY_NEAR(record->Vertex(2).GetBezierControlPoint(0), 9.0, 1.0, 0.0);
    EXPECT_XY_NEAR(record->Vertex(2).GetBezierControlPoint(1), 9.0, 3.0, 0.0);
    EXPECT_EQ(record->Vertex(3).GetKind(), kdBulgeVertex::KindLine);
    // Four segments mean that vertex 4 is the end vertex. It repeats the start's position and is
    // marked closed because the contour was.
    EXPECT_EQ(record->Vertex(4).GetKind(), kdBulgeVertex::KindClosedEnd);
    EXPECT_XY_NEAR(record->Vertex(4).GetPosition(), 0.0, 0.0, 0.0);
    EXPECT_TRUE(record->HasBezierVertices());
}

TEST(kdBulgePolyline, FullCircleOfTwoArcs)
{
    // Radius 3 about (5, 1): anticlockwise from (2, 1) over the bottom to (8, 1) and back over the top.
    kdContour circle(0.001);
    // A bulge is the tangent of a quarter of the swept angle, so a full turn has no finite bulge
    // and a circle needs at least two arcs. Here the chord is 6 and the bulge 1, giving a radius
    // of 6 * (1 + 1) / (4 * 1) = 3.
    ASSERT_TRUE(circle.AppendSpan(std::make_unique<kdArcSpan>(gePoint2(2, 1), gePoint2(8, 1), 1.0)));
    ASSERT_TRUE(circle.AppendSpan(std::make_unique<kdArcSpan>(gePoint2(8, 1), gePoint2(2, 1), 1.0)));
    auto record = kdBulgePolyline::CreateFromContour(&circle);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->IsClosed());
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(record->Vertex(i).GetKind(), kdBulgeVertex::KindArc);
        gePoint2 centre;
        EXPECT_DOUBLE_EQ(record->Vertex(i).GetArcCentre(centre), 3.0);
        EXPECT_XY_NEAR(centre, 5.0, 1.0, 1e-15);
    }
    // A positive bulge puts the arc on the right of its chord. The first chord runs left to right,
    // so its arc lies below; the second runs back, so the same sign puts its arc above.
    EXPECT_XY_NEAR(record->Vertex(0).GetArcMidPoint(), 5.0, -2.0, 1e-15);
    EXPECT_XY_NEAR(record->Vertex(1).GetArcMidPoint(), 5.0, 4.0, 1e-15);
}

TEST(kdBulgePolyline, ArcGeometry)
{
    // The arc's height over its chord is the bulge times half the chord: 1 * 1 = 1, to the right
    // of travel for a positive bulge and to the left for a negative one.
    EXPECT_XY_NEAR(HalfCircle(1.0, 1.0)->Vertex(0).GetArcMidPoint(), 1.0, -1.0, 0.0);
    EXPECT_XY_NEAR(HalfCircle(1.0, -1.0)->Vertex(0).GetArcMidPoint(), 1.0, 1.0, 0.0);

    // A zero bulge: centre at the chord midpoint, radius 0.
    auto flat = HalfCircle(1.0, 0.0);
    gePoint2 centre;
    // GetArcCentre returns the radius and hands the centre back through its argument. A radius of
    // 0 is how a caller recognises a segment without curvature, where a true radius would be
    // infinite.
    EXPECT_EQ(flat->Vertex(0).GetArcCentre(centre), 0.0);
    EXPECT_XY_NEAR(centre, 1.0, 0.0, 0.0);

    // The quarter circle of radius 10 from (10, 0) to (0, 10): its points lie on the circle where
    // the arc span's rational parameter puts them.
    auto quarter = kdBulgePolyline::Create(1, 10.0, 0.0, 0.0);
    // A quarter circle sweeps 90 degrees, and a quarter of that is 22.5 degrees or pi / 8, which
    // makes the bulge about 0.414.
    const double b = std::tan(kPi / 8.0);
    quarter->Vertex(0).SetArc(b);
    quarter->Vertex(1).SetEnd(false).SetPosition(0.0, 10.0);
    EXPECT_DOUBLE_EQ(quarter->Vertex(0).GetArcCentre(centre), 10.0);
    EXPECT_XY_NEAR(centre, 0.0, 0.0, 1e-12);
    const kdArcSpan span(gePoint2(10.0, 0.0), gePoint2(0.0, 10.0), b);
    // The parameter is not proportional to the angle, so the expected points cannot come from a
    // plain cosine and sine of t times 90 degrees. Each is checked twice: that it lies on the
    // circle, and that kdArcSpan puts it in the same place.
    for (double t : {0.1, 0.25, 0.5, 0.75, 0.9}) {
        const gePoint2 p = quarter->Vertex(0).GetArcPoint(t);
        EXPECT_NEAR(p.length(), 10.0, 1e-12) << t;
        const gePoint2 q = span.GetPointAt(t);
        EXPECT_XY_NEAR(p, q.x, q.y, 1e-14) << t;
    }
    // By symmetry the middle of the parameter is the middle of the angle, so 45 degrees can be
    // used directly here.
    EXPECT_XY_NEAR(quarter->Vertex(0).GetArcPoint(0.5), 10.0 * std::cos(kPi / 4), 10.0 * std::sin(kPi / 4), 1e-12);
    // Parameters outside 0 to 1 are clamped, and the stored ends come back exactly, hence the zero
    // tolerance.
    EXPECT_XY_NEAR(quarter->Vertex(0).GetArcPoint(-1.0), 10.0, 0.0, 0.0);
    EXPECT_XY_NEAR(quarter->Vertex(0).GetArcPoint(1.5), 0.0, 10.0, 0.0);
}

TEST(kdBulgePolyline, PolygonisingAHalfCircle)
{
    // The cosine 0.995 used below is 1 - 0.1 / (2 * 10). With it, a step's chord strays from the
    // arc by no more than half the tolerance.
    auto half = HalfCircle(10.0);
    bool ok = false;
    const std::vector<Point> points = Collect(*half, 0.1, false, &ok);
    ASSERT_TRUE(ok);
    // ceil(pi / (2 acos(0.995))) = 16 steps: the start, 15 middle points and the end.
    ASSERT_EQ(points.size(), 17u);
    EXPECT_EQ(points.front().position, 0);
    EXPECT_EQ(points.back().position, 2);
    EXPECT_XY_NEAR(points.back().p, 20.0, 0.0, 0.0);
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        EXPECT_EQ(points[i].position, 1);
        EXPECT_FALSE(points[i].chord);
        EXPECT_NEAR((points[i].p - gePoint2(10.0, 0.0)).length(), 10.0, 1e-12);
        EXPECT_LT(points[i].p.y, 0.0); // anticlockwise from (0, 0) runs below
    }
    EXPECT_XY_NEAR(points[8].p, 10.0, -10.0, 1e-12); // t = 8/16 is the mid point

    // Chords only: the two ends, marked.
    const std::vector<Point> chord = Collect(*half, 0.1, true);
    // Even with chords asked for, the walk reports the start and the end as separate points, so a
    // single arc yields two.
    ASSERT_EQ(chord.size(), 2u);
    EXPECT_TRUE(chord[0].chord && chord[1].chord);
    // A tolerance beyond the arc's reach (acos of less than -1) gives the ends alone.
    EXPECT_EQ(Collect(*half, 50.0, false).size(), 2u);
}

TEST(kdBulgePolyline, PolygonisingABezier)
{
    // The line and the arc come before the Bezier, so the test also shows that the walk passes
    // from one kind of segment to the next.
    auto record = Mixed();
    const std::vector<Point> points = Collect(*record, 0.01, false);
    // The same curve as the last segment of Mixed, built independently as the reference for the
    // points. Its z does not matter here, because the comparison is made in the plane.
    const kdBezierSpan curve(gePoint3(8, 0, 0), gePoint3(12, 0, 0), {9, 3}, {11, -3});
    // Zero doubles as 'not found': index 0 is the point (0, 0) and can never match x == 8. The
    // exact comparison works because a vertex's position is reported as it was stored.
    size_t firstBezier = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].position == 0 && points[i].p.x == 8.0)
            firstBezier = i;
    ASSERT_GT(firstBezier, 0u);
    ASSERT_GT(points.size() - firstBezier, 8u);
    // Points must lie on the curve itself and not merely near it within the polygon tolerance of
    // 0.01. Each has position 1 except the last, which ends the whole polyline and so has 2.
    for (size_t i = firstBezier + 1; i < points.size(); ++i) {
        double t = 0;
        EXPECT_LT(curve.ClosestPoint(points[i].p, &t, nullptr, 1e-9), 1e-14) << i;
        EXPECT_EQ(points[i].position, i + 1 == points.size() ? 2 : 1);
    }
    EXPECT_XY_NEAR(points.back().p, 12.0, 0.0, 0.0);

    // Control points all within the tolerance of the start: the end alone follows.
    auto tiny = kdBulgePolyline::Create(1, 0.0, 0.0, 0.0);
    tiny->Vertex(0).SetBezier({0.001, 0.001}, {0.002, 0.0});
    tiny->Vertex(1).SetEnd(false).SetPosition(0.003, 0.0);
    const std::vector<Point> two = Collect(*tiny, 0.01, false);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].position, 2);
}

TEST(kdBulgePolyline, PolygonisingRefusals)
{
    auto record = Mixed();
    bool ok = true;
    // A tolerance of zero is refused before the first callback, so no points come out. The same
    // goes for a negative one: no number of steps would meet it.
    EXPECT_TRUE(Collect(*record, 0.0, false, &ok).empty());
    EXPECT_FALSE(ok);
    Collect(*record, -1.0, false, &ok);
    EXPECT_FALSE(ok);
    std::vector<gePoint2> points;
    EXPECT_FALSE(record->GetPoints(points, 0.0));

    auto empty = kdBulgePolyline::Create(0, 0.0, 0.0, 0.0);
    // Create with no segments followed by Init gives the empty record, which has nothing to walk,
    // so both GetPoints and Flatten refuse it.
    empty->Init();
    EXPECT_TRUE(empty->IsEmpty());
    EXPECT_FALSE(empty->GetPoints(points, 0.1));
    EXPECT_FALSE(empty->Flatten(true, 0.1));

    // A segment vertex of an end kind stops the walk.
    auto broken = kdBulgePolyline::Create(2, 0.0, 0.0, 0.0);
    broken->Vertex(1).SetEnd(false).SetPosition(1.0, 0.0);
    broken->Vertex(2).SetEnd(false).SetPosition(2.0, 0.0);
    // Two points have already been reported when the walk fails. A caller of PolygonizeWith must
    // therefore look at the result before using what its callback collected, while Flatten hands
    // out no partial record.
    EXPECT_EQ(Collect(*broken, 0.1, false, &ok).size(), 2u);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(broken->Flatten(true, 0.1));

    // Damaged geometry ends too: a Bezier with a point that is not a number fails, and a
    // tolerance far below the radius's resolution gives a bounded number of points.
    auto nan = Mixed();
    // Comparisons with NaN are false, so a walk that waited only for the curve to come within
    // tolerance might never finish. The kind stays Bezier; only the control points change.
    nan->Vertex(2).SetBezierControlPoints({NAN, 3.0}, {11.0, -3.0});
    EXPECT_FALSE(nan->Flatten(false, 0.1));
    auto huge = HalfCircle(1e6);
    // Here 1 - 1e-12 / (2 * 1e6) rounds to exactly 1, its acos is 0 and the step count would be
    // infinite. The count is capped at 2^20 steps, which is 1048577 points with the start, and the
    // walk still succeeds.
    EXPECT_EQ(Collect(*huge, 1e-12, false, &ok).size(), (1u << 20) + 1);
    EXPECT_TRUE(ok);

    // A callback that stops.
    EXPECT_FALSE(
        record->PolygonizeWith([](const gePoint2&, int, const kdBulgeVertex*, bool) { return false; }, 0.1, false));
}

TEST(kdBulgePolyline, EmptyRecordAndStartPoint)
{
    auto record = kdBulgePolyline::Create(0, 0.0, 0.0, 0.0);
    record->Init();
    // The end vertex and the spare slot exist even without segments: 104 + 2 * 56 = 216.
    EXPECT_EQ(record->GetRecordSize(), 216u);
    EXPECT_EQ(record->Vertex(0).GetKind(), kdBulgeVertex::KindOpenEnd);
    EXPECT_TRUE(record->Vertex(0).GetPosition().isUnset());
    // The start can be set just once, and only while the record is empty. The refused second call
    // leaves (3, 4) in place.
    EXPECT_TRUE(record->SetStartPoint(3.0, 4.0));
    EXPECT_FALSE(record->SetStartPoint(5.0, 6.0)); // already set
    EXPECT_XY_NEAR(record->Vertex(0).GetPosition(), 3.0, 4.0, 0.0);
    EXPECT_FALSE(Mixed()->SetStartPoint(1.0, 1.0)); // not empty
}

TEST(kdBulgePolyline, ControlPoints)
{
    auto record = Mixed();
    // Line 1, arc 2, Bezier 3, open end 1.
    struct Case {
        int index, vertex, within;
        double x, y;
    };
    // The chord from (4, 0) to (8, 0) has half length 2, and the bulge of 0.5 puts the mid point 1
    // below it, at (6, -1).
    const gePoint2 arcMid = record->Vertex(1).GetArcMidPoint();
    // Indices run on from vertex to vertex. Index 5, for example, passes one point of the line and
    // two of the arc, which leaves 2 within the Bezier vertex: its second control point, (11, -3).
    const Case cases[] = {{0, 0, 0, 0, 0}, {1, 1, 0, 4, 0}, {2, 1, 1, arcMid.x, arcMid.y},
                          {3, 2, 0, 8, 0}, {4, 2, 1, 9, 3}, {5, 2, 2, 11, -3},
                          {6, 3, 0, 12, 0}};
    for (const Case& c : cases) {
        // Starting from -1 shows that FindControlPoint really writes both outputs.
        int within = -1, number = -1;
        kdBulgeVertex* v = record->FindControlPoint(c.index, &within, &number);
        ASSERT_TRUE(v) << c.index;
        EXPECT_EQ(number, c.vertex) << c.index;
        EXPECT_EQ(within, c.within) << c.index;
        EXPECT_XY_NEAR(v->GetControlPoint(within), c.x, c.y, 0.0) << c.index;
    }
    int within = -1, number = -1;
    // The seven points have indices 0 to 6. A failed search still writes its outputs, setting both
    // to 0, so only the returned pointer tells failure from a hit on the first point.
    EXPECT_FALSE(record->FindControlPoint(7, &within, &number));
    EXPECT_EQ(within, 0);
    EXPECT_EQ(number, 0);
    EXPECT_FALSE(record->FindControlPoint(-1, &within, &number));

    // A closed end offers none.
    auto square = kdBulgePolyline::CreateFromPoints({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    // The closed end lies on the start, which vertex 0 already offers; counting it again would
    // give one place two indices. Three line vertices leave 0 to 2 as valid indices.
    EXPECT_EQ(square->Vertex(3).GetControlPointCount(), 0);
    // Both outputs are optional and may be null.
    EXPECT_TRUE(square->FindControlPoint(2, nullptr, nullptr));
    EXPECT_FALSE(square->FindControlPoint(3, nullptr, nullptr));
}

TEST(kdBulgePolyline, Flattening)
{
    auto record = Mixed();
    std::vector<gePoint2> polygon;
    size_t count = 0;
    // The polygon and its count come from the same tolerance as the Flatten calls below; with
    // another one the points could not match exactly.
    ASSERT_TRUE(record->GetPoints(polygon, 0.05, &count));

    // Arcs kept: line, the arc, then lines through the Bezier's polygon.
    auto keepArcs = record->Flatten(false, 0.05);
    ASSERT_TRUE(keepArcs);
    EXPECT_FALSE(keepArcs->HasBezierVertices());
    EXPECT_EQ(keepArcs->Vertex(1).GetKind(), kdBulgeVertex::KindArc);
    EXPECT_EQ(keepArcs->Vertex(1).GetBulge(), 0.5);
    EXPECT_EQ(keepArcs->GetZ(), 2.5);
    // A flattened record is a new object with its own identity, unlike a clone.
    EXPECT_NE(keepArcs->GetGuid(), record->GetGuid());

    // Arcs flattened: only lines, through exactly the polygon of the source.
    auto lines = record->Flatten(true, 0.05);
    ASSERT_TRUE(lines);
    // Mixed is open, so its polygon includes the start and there is one segment fewer than there
    // are points.
    ASSERT_EQ(static_cast<size_t>(lines->GetSegmentCount()), count - 1);
    for (int i = 0; i < lines->GetSegmentCount(); ++i) {
        EXPECT_EQ(lines->Vertex(i).GetKind(), kdBulgeVertex::KindLine);
        EXPECT_XY_NEAR(lines->Vertex(i).GetPosition(), polygon[i].x, polygon[i].y, 0.0) << i;
    }
    // The end vertex is carried over as its full 56 bytes, flags included, so an open end stays
    // open.
    EXPECT_EQ(std::memcmp(&lines->EndVertex(), &record->EndVertex(), 56), 0);
    EXPECT_EQ(lines->GetRecordSize(), kdBulgePolyline::RecordSize(count - 1));
    EXPECT_FALSE(record->Flatten(true, 0.0));
}

TEST(kdBulgePolyline, ScalingAndEquality)
{
    auto record = Mixed();
    auto scaled = record->Clone();
    scaled->Scale(2.0);
    EXPECT_XY_NEAR(scaled->Vertex(1).GetPosition(), 8.0, 0.0, 0.0);
    // A bulge is a ratio and must not grow with the lengths; positions and control points double.
    EXPECT_EQ(scaled->Vertex(1).GetBulge(), 0.5);
    EXPECT_XY_NEAR(scaled->Vertex(2).GetBezierControlPoint(1), 22.0, -6.0, 0.0);
    EXPECT_XY_NEAR(scaled->EndVertex().GetPosition(), 24.0, 0.0, 0.0);
    // An unset header field has to be skipped: doubling DBL_MAX overflows to infinity, which would
    // no longer read as unset.
    EXPECT_EQ(Field<double>(*scaled, 56), DBL_MAX);
    EXPECT_FALSE(record->IsEqual(scaled.get(), 0.0001));

    EXPECT_FALSE(record->IsEqual(nullptr, 1.0));
    // With a tolerance of 0 a record must still equal itself, so a difference of exactly zero has
    // to pass.
    EXPECT_TRUE(record->IsEqual(record.get(), 0.0));

    struct Case {
        const char* what;
        void (*change)(kdBulgePolyline&);
        bool equal;
    };
    // The tolerance is 0.0001, so each numeric change lies at half of it, 0.00005, or clearly
    // beyond it. Bulges are held to the same tolerance as positions, and a change of kind is never
    // a matter of tolerance.
    const Case cases[] = {
        {"bulge by 0.00005", [](kdBulgePolyline& r) { r.Vertex(1).SetArc(0.50005); }, true},
        {"bulge by 0.0002", [](kdBulgePolyline& r) { r.Vertex(1).SetArc(0.5002); }, false},
        {"position by 0.00005", [](kdBulgePolyline& r) { r.Vertex(2).SetPosition(8.00005, 0.0); }, true},
        {"end by 0.0002", [](kdBulgePolyline& r) { r.Vertex(3).SetPosition(12.0002, 0.0); }, false},
        {"control point",
         [](kdBulgePolyline& r) {
             r.Vertex(2).SetBezierControlPoints({9, 3}, {11, -3.001});
         },
         false},
        {"kind", [](kdBulgePolyline& r) { r.Vertex(1).SetLine(); }, false},
    };
    for (const Case& c : cases) {
        // Each change is made to a fresh clone, so that the cases do not add up.
        auto changed = record->Clone();
        c.change(*changed);
        EXPECT_EQ(record->IsEqual(changed.get(), 0.0001), c.equal) << c.what;
    }
    // One segment against three: no tolerance can make up for a different segment count.
    EXPECT_FALSE(record->IsEqual(kdBulgePolyline::CreateFromPoints({{0, 0}, {1, 0}}).get(), 100.0));
}

TEST(kdBulgePolyline, ReadingBackBytes)
{
    auto record = Mixed();
    const std::vector<uint8_t> bytes(record->Bytes(), record->Bytes() + record->GetRecordSize());
    auto back = kdBulgePolyline::CreateFromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    // Reading back keeps the stored identity as well, since the whole record is compared byte for
    // byte.
    EXPECT_EQ(std::memcmp(back->Bytes(), bytes.data(), bytes.size()), 0);

    EXPECT_FALSE(kdBulgePolyline::CreateFromBytes(nullptr, 0));
    EXPECT_FALSE(kdBulgePolyline::CreateFromBytes(bytes.data(), 100));               // shorter than a header
    EXPECT_FALSE(kdBulgePolyline::CreateFromBytes(bytes.data(), bytes.size() - 56)); // size field disagrees
    std::vector<uint8_t> wrongCount = bytes;
    // The segment count is at offset 24. Seven segments would need 104 + 9 * 56 = 608 bytes, but
    // the block has 104 + 5 * 56 = 384, so the count is tested against the size.
    wrongCount[24] = 7;
    EXPECT_FALSE(kdBulgePolyline::CreateFromBytes(wrongCount.data(), wrongCount.size()));
    std::vector<uint8_t> ragged = bytes;
    // One byte too many gives 385, which is neither the stored size nor a header plus whole
    // vertices.
    ragged.push_back(0);
    EXPECT_FALSE(kdBulgePolyline::CreateFromBytes(ragged.data(), ragged.size()));
}
