/*
 * Checks how selected contours become points that can be bent by an envelope. Construction
 * flattens the selection, reports its bounding box and stores the points' positions in that box as
 * u and v between 0 and 1. Mapping through an envelope then writes x and y from u and v, and
 * transforms, extents, box tests, hits and appended contours work on those mapped coordinates. The
 * tests therefore map once, directly or through an envelope distorter, before they look at x and
 * y. The last ones cover the archive form, including cut and altered records.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cad/kcHitTestQuery.h"
#include "components/kcDistortableObject.h"
#include "components/kcEnvelopeDistorter.h"
#include "components/tests/EnvelopeFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "testsupport/RecordBytes.h"

using envelopetest::DistanceTo;
using envelopetest::Polyline;
using envelopetest::Selection;

namespace {

constexpr double kTolerance = 0.01;

// The box is an output: the constructor fills it with the bounds of the selection, and callers
// build the matching envelope from it. Without a caller's flag the pointer goes to a local, so it
// is valid only while the constructor runs.
std::unique_ptr<kcDistortableContours> Distortable(Selection& s, geBox2& box, bool* allMarked = nullptr)
{
    bool marked = true;
    return std::make_unique<kcDistortableContours>(&s.list, kTolerance, allMarked ? allMarked : &marked, box);
}

// Every point of the distortable as (x, y).
std::vector<gePoint2> Points(const kcDistortableContours& d)
{
    // Contours are joined in order, so comparing two results also compares the number of points
    // and their sequence.
    std::vector<gePoint2> out;
    for (const auto& c : d.GetContours())
        for (int i = 0; i < c->GetCount(); ++i)
            out.emplace_back(c->GetPoints()[i].x, c->GetPoints()[i].y);
    return out;
}

} // namespace

TEST(kcDistortableContours, ASquareInItsOwnBoxEnvelopeMapsOntoItself)
{
    Selection s;
    s.Add(Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    geBox2 box;
    auto d = Distortable(s, box);
    ASSERT_FALSE(d->IsInvalid());
    EXPECT_EQ(box, geBox2({0, 0}, {10, 10}));

    kdEnvelopeDistorter envelope(box, kdEnvelopeDistorter::DefaultSteps);
    ASSERT_TRUE(d->ApplyMapping(&envelope));
    // Four sides of at least ten pieces each, plus the starting point, give the lower limit of 41
    // points.
    const kcDistortedContour& c = *d->GetContours().at(0);
    // Sides of 10 at a tolerance of 0.01 are cut into pieces of at most 1.
    EXPECT_GE(c.GetCount(), 41);
    for (int i = 0; i < c.GetCount(); ++i) {
        const kcDistortedContour::Point& p = c.GetPoints()[i];
        // The box starts at the origin and measures 10 each way, so u = 0.3 must come out at x =
        // 3. The margin covers single precision storage.
        EXPECT_NEAR(p.x, 10.0 * p.u, 1e-5);
        EXPECT_NEAR(p.y, 10.0 * p.v, 1e-5);
    }
    // The corners of the source sit at the corners of the unit square.
    int corners = 0;
    for (int i = 0; i < c.GetCount(); ++i) {
        const kcDistortedContour::Point& p = c.GetPoints()[i];
        // The comparison is exact on purpose: a corner has to keep a u and v of precisely 0 or 1,
        // so that it lands on the envelope's corner and not just beside it.
        if ((p.u == 0.0f || p.u == 1.0f) && (p.v == 0.0f || p.v == 1.0f))
            ++corners;
    }
    EXPECT_EQ(corners, 5); // the start is repeated at the end
}

TEST(kcDistortableContours, CurvesThroughTheirOwnBoxEnvelopeStayOnTheSource)
{
    Selection s;
    s.Add(contourtest::FourArcCircle());
    s.Add(Polyline({{1, 1}, {6, 2}, {2, 7}}));
    geBox2 box;
    auto d = Distortable(s, box);
    ASSERT_FALSE(d->IsInvalid());
    // Before the first mapping the distorted points mean nothing, so the box is given.
    kcEnvelopeDistorter distorter;
    // The distorter takes over the distortable, lays a rectangle around the given box and maps at
    // once, which is why no ApplyMapping call follows here.
    ASSERT_TRUE(distorter.SetDistortable(std::move(d), &box, nullptr));
    ASSERT_NE(distorter.GetDistortable(), nullptr);

    const auto& contours = static_cast<kcDistortableContours*>(distorter.GetDistortable())->GetContours();
    ASSERT_EQ(contours.size(), 2u);
    for (size_t k = 0; k < contours.size(); ++k)
        for (int i = 0; i < contours[k]->GetCount(); ++i) {
            const auto& p = contours[k]->GetPoints()[i];
            // Contour k is measured against object k, so this also relies on the contours keeping
            // the order of the selection.
            EXPECT_LT(DistanceTo(*s.objects[k]->GetContour(), {p.x, p.y}), 2 * kTolerance) << k << " " << i;
        }
}

TEST(kcDistortableContours, AFlatLineCanBeDistortedButAPointCannot)
{
    {
        Selection s;
        s.Add(Polyline({{2, 3}, {12, 3}}));
        geBox2 box;
        auto d = Distortable(s, box);
        ASSERT_FALSE(d->IsInvalid());
        // The box of this line has no height, so v cannot come from a division by it; it is 0
        // throughout, while u still runs from 0 at x = 2.
        for (const auto& c : d->GetContours())
            for (int i = 0; i < c->GetCount(); ++i)
                EXPECT_EQ(c->GetPoints()[i].v, 0.0f);
        EXPECT_EQ(d->GetContours()[0]->GetPoints()[0].u, 0.0f);
    }
    {
        Selection s;
        auto point = std::make_unique<kdContour>(kTolerance);
        point->MoveTo2D({4, 4});
        // A line from a point to itself gives a contour with a span but a box without width or
        // height, which leaves no direction to distort in. The caller's box then stays unset.
        point->AddLine2D({4, 4}, {4, 4});
        s.Add(std::move(point));
        geBox2 box;
        EXPECT_TRUE(Distortable(s, box)->IsInvalid());
        EXPECT_TRUE(box.isUnset());
    }
}

TEST(kcDistortableContours, InvalidWithoutObjectsOrTolerance)
{
    Selection s;
    geBox2 box;
    EXPECT_TRUE(Distortable(s, box)->IsInvalid());
    s.Add(Polyline({{0, 0}, {1, 1}}));
    bool marked = true;
    // The selection now holds a usable line, so the refusals here come from the zero tolerance and
    // the null list alone.
    EXPECT_TRUE(kcDistortableContours(&s.list, 0.0, &marked, box).IsInvalid());
    EXPECT_TRUE(kcDistortableContours(nullptr, kTolerance, &marked, box).IsInvalid());
}

TEST(kcDistortableContours, EachNewEnvelopeRecomputesFromTheKeptUnitPoints)
{
    Selection s;
    s.Add(Polyline({{0, 0}, {4, 1}, {2, 5}}));
    geBox2 box;
    auto d = Distortable(s, box);
    kdEnvelopeDistorter own(box, kdEnvelopeDistorter::DefaultSteps);
    ASSERT_TRUE(d->ApplyMapping(&own));
    const std::vector<gePoint2> before = Points(*d);

    // A skewed quadrilateral, a transform, then the box again: nothing of the detour stays.
    auto skew = Polyline({{0, 0}, {9, 2}, {7, 8}, {-1, 6}, {0, 0}});
    // The four numbers are the indices of the envelope spans that start at its corners, beginning
    // with the one that maps to u = 0, v = 0.
    kdEnvelopeDistorter skewed(skew.get(), {0, 1, 2, 3}, kdEnvelopeDistorter::DefaultSteps);
    ASSERT_TRUE(d->ApplyMapping(&skewed));
    EXPECT_NE(Points(*d), before);
    d->Transform(geMatrix3::rotation(30, {1, 1}));
    // Mapping starts from u and v, which neither the skewed envelope nor the rotation has touched,
    // so x and y are simply overwritten and errors do not build up over repeated edits.
    ASSERT_TRUE(d->ApplyMapping(&own));
    EXPECT_EQ(Points(*d), before);
    EXPECT_FALSE(d->ApplyMapping(nullptr));
}

TEST(kcDistortableContours, TransformMovesTheDistortedPointsOnly)
{
    Selection s;
    s.Add(Polyline({{0, 0}, {4, 0}, {4, 2}}));
    geBox2 box;
    auto d = Distortable(s, box);
    kdEnvelopeDistorter own(box, kdEnvelopeDistorter::DefaultSteps);
    d->ApplyMapping(&own);
    // This is a copy, not a reference, because Transform changes the stored point in place.
    const kcDistortedContour::Point first = d->GetContours()[0]->GetPoints()[0];
    d->Transform(geMatrix3::translation({5, -1}));
    const kcDistortedContour::Point moved = d->GetContours()[0]->GetPoints()[0];
    EXPECT_EQ(moved.u, first.u);
    EXPECT_EQ(moved.v, first.v);
    EXPECT_FLOAT_EQ(moved.x, first.x + 5);
    EXPECT_FLOAT_EQ(moved.y, first.y - 1);
    geBox2 extents;
    ASSERT_TRUE(d->GetExtents(extents));
    // The source box runs from (0, 0) to (4, 2); moved by (5, -1) its left side is at 5 and its
    // top at 1.
    EXPECT_NEAR(extents.min.x, 5, 1e-6);
    EXPECT_NEAR(extents.max.y, 1, 1e-6);
}

TEST(kcDistortableContours, IsInBoxTestsEveryDistortedPoint)
{
    Selection s;
    s.Add(Polyline({{0, 0}, {10, 0}}));
    geBox2 box;
    auto d = Distortable(s, box);
    kdEnvelopeDistorter own(box, kdEnvelopeDistorter::DefaultSteps);
    d->ApplyMapping(&own);
    struct Case {
        geBox2 box;
        bool crossing, expected;
    } cases[] = {
        {geBox2({-1, -1}, {11, 1}), false, true},   // all inside
        {geBox2({-1, -1}, {9.5, 1}), false, false}, // one end outside is enough
        {geBox2({-1, -1}, {9.5, 1}), true, true},   // crossing: one point inside is enough
        {geBox2({10, 0}, {12, 1}), true, true},     // the border counts
        {geBox2({20, 20}, {30, 30}), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d->IsInBox(c.box, c.crossing, nullptr), c.expected) << c.box.max.x << " " << c.crossing;
    // With no points at all, "every point is inside" would hold trivially, so an empty distortable
    // has to answer false explicitly.
    kcDistortableContours empty;
    EXPECT_FALSE(empty.IsInBox(geBox2({-100, -100}, {100, 100}), false, nullptr));
}

TEST(kcDistortableContours, HitsNameTheEnvelopeNodesBeforeSegments)
{
    Selection s;
    s.Add(Polyline({{0, 0}, {10, 0}, {10, 4}}));
    geBox2 box;
    kcEnvelopeDistorter envelope;
    ASSERT_TRUE(envelope.SetDistortable(Distortable(s, box), &box, nullptr));
    auto* d = envelope.GetDistortable();
    // The first cursor is within 0.3 of both the corner (0, 0) and the bottom line, and the node
    // wins. The second is 0.2 above the line but far from any envelope corner, so it hits as a
    // span and misses when only nodes are asked for. At 0.4 above, the line is out of reach too.
    struct Case {
        gePoint2 cursor;
        int32_t what;
        bool hit;
        int32_t kind;
        gePoint2 at;
    } cases[] = {
        {{0.05, 0.05}, kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans, true, kCursorHitInfo::Node, {0, 0}},
        {{5.05, 0.2}, kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans, true, kCursorHitInfo::Span, {5.05, 0}},
        {{5.05, 0.2}, kcHitTestQuery::TestNodes, false, 0, {}},
        {{5.05, 0.4}, kcHitTestQuery::TestSpans, false, 0, {}},
    };
    for (const Case& c : cases) {
        kcHitTestQuery query(nullptr, c.cursor, 0.3, c.what);
        ASSERT_EQ(d->HitTest(query, &envelope), c.hit) << c.cursor.x << "," << c.cursor.y;
        if (!c.hit)
            continue;
        auto* info = dynamic_cast<kcCadContourHitInfo*>(query.result.get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->kind, c.kind);
        EXPECT_EQ(info->object, &envelope);
        EXPECT_EQ(info->contourObject, &envelope);
        EXPECT_NEAR(info->hitPoint.x, c.at.x, 1e-6);
        EXPECT_NEAR(info->hitPoint.y, c.at.y, 1e-6);
        // The hit names the envelope object but carries no span or parameter, so code that
        // receives it must check HasSpan before using one.
        EXPECT_EQ(info->parameter, 0.0);
        EXPECT_FALSE(info->HasSpan());
    }
}

TEST(kcDistortableContours, AppendsItsDistortedContoursAndClonesThem)
{
    Selection s;
    s.Add(Polyline({{0, 0}, {3, 0}, {3, 3}}));
    s.Add(Polyline({{5, 5}, {6, 6}}));
    geBox2 box;
    auto d = Distortable(s, box);
    auto skew = Polyline({{0, 0}, {9, 2}, {7, 8}, {-1, 6}, {0, 0}});
    kdEnvelopeDistorter skewed(skew.get(), {0, 1, 2, 3}, kdEnvelopeDistorter::DefaultSteps);
    d->ApplyMapping(&skewed);

    kdContourGroup group(true);
    ASSERT_TRUE(d->AppendContours(group, kTolerance, nullptr));
    ASSERT_EQ(group.GetCount(), 2);
    const std::vector<gePoint2> points = Points(*d);
    std::vector<gePoint2> appended;
    for (const kdContour* c : group.GetContourList())
        for (const gePoint2& p : contourtest::Vertices(*c))
            appended.push_back(p);
    ASSERT_EQ(appended.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(appended[i], points[i]);
    // A group created with false does not take ownership and is refused, whereas the owning group
    // above receives the contours.
    kdContourGroup borrowing(false);
    EXPECT_FALSE(d->AppendContours(borrowing, kTolerance, nullptr));

    std::unique_ptr<kcDistortableObject> copy = d->Clone();
    ASSERT_NE(copy, nullptr);
    // The clone is compared without mapping it first: it has to bring x and y along, not just u
    // and v.
    EXPECT_EQ(Points(static_cast<kcDistortableContours&>(*copy)), points);
}

TEST(kcDistortableContours, ArchiveFormRoundTripsAndRefusesNewerVersions)
{
    Selection s;
    s.Add(Polyline({{0, 0}, {3, 0}, {3, 3}}));
    geBox2 box;
    auto d = Distortable(s, box);
    kdEnvelopeDistorter own(box, kdEnvelopeDistorter::DefaultSteps);
    d->ApplyMapping(&own);

    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*d);
    kcDistortableContours back;
    testsupport::LoadRecord(back, bytes);
    ASSERT_EQ(back.GetContours().size(), 1u);
    const kcDistortedContour& a = *d->GetContours()[0];
    const kcDistortedContour& b = *back.GetContours()[0];
    ASSERT_EQ(a.GetCount(), b.GetCount());
    EXPECT_EQ(std::memcmp(a.GetPoints(), b.GetPoints(), sizeof(kcDistortedContour::Point) * a.GetCount()), 0);

    // Every cut of the record fails cleanly.
    for (size_t n = 0; n < bytes.size(); ++n) {
        kcDistortableContours cut;
        // The helper returns the text of the exception, or this phrase if the load succeeded. The
        // loop starts with an empty record and ends one byte short of the full one.
        EXPECT_NE(testsupport::LoadRecordThrows(cut, {bytes.begin(), bytes.begin() + n}), "nothing thrown") << n;
    }

    const struct {
        size_t offset; // of the version word
        const char* text;
    } cases[] = {
        {0, "kcDistortableObject::Serialize - wrong version"},
        {4, "kcDistortableContours::Serialize - wrong version"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        // Each version is a four byte word with its low byte first, so this turns version 1 into
        // 2. The base class writes its word at 0, the derived class follows at 4.
        damaged[c.offset] = 2;
        kcDistortableContours target;
        EXPECT_EQ(testsupport::LoadRecordThrows(target, damaged), c.text);
    }
}

TEST(kcDistortedContour, ArchiveCountsAreBoundedByTheRecord)
{
    auto unit = Polyline({{0, 0}, {1, 0}, {1, 1}});
    kcDistortedContour contour(*unit);
    ASSERT_EQ(contour.GetCount(), 3);
    EXPECT_EQ(contour.GetPoints()[2].u, 1.0f);
    EXPECT_EQ(contour.GetPoints()[2].v, 1.0f);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(contour);
    // Eight bytes of version and count, then 16 for each point: u, v, x and y in single precision.
    ASSERT_EQ(bytes.size(), 8u + 3 * 16);

    // A huge count reads until the data ends, and fails without taking the memory first.
    std::vector<uint8_t> huge = bytes;
    // At 16 bytes a point this count would need about 34 GB, so reserving space from it up front
    // would fail in a different way than the expected ArchiveError. The target must also stay
    // empty.
    const uint32_t count = 0x7FFFFFF0;
    std::memcpy(&huge[4], &count, 4);
    kcDistortedContour target;
    EXPECT_THROW(testsupport::LoadRecord(target, huge), ArchiveError);
    EXPECT_EQ(target.GetCount(), 0);

    std::vector<uint8_t> newer = bytes;
    newer[0] = 2;
    EXPECT_EQ(testsupport::LoadRecordThrows(target, newer), "kcDistortedContour::Serialize - wrong version");
}
