/*
 * Checks the cad object that bends a selection through an editable envelope. The object joins
 * three things that must stay in step: the envelope contour with the span indices of its four
 * corners, the mapping built from them, and the distortable holding the source points.
 * Construction makes the envelope from the selection's box or from one or two rails; later a new
 * envelope or a handle edit rebuilds the mapping and moves the points. Further tests cover node
 * changes, drawing, hits, cloning and the archive form.
 */
#include <gtest/gtest.h>

#include "cad/kcContourHandleList.h"
#include "components/kcDistortableObject.h"
#include "components/kcEnvelopeDistorter.h"
#include "components/tests/EnvelopeFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

using envelopetest::DistanceTo;
using envelopetest::Polyline;
using envelopetest::Selection;
using Corners = kcEnvelopeDistorter::Corners;

namespace {

constexpr double kTolerance = 0.01;

// A distorter of one square of side 10 at the origin, in its rectangular envelope.
struct SquareDistorter {
    // Declared before the distorter so that it is destroyed after it, since the distorter is built
    // from a pointer to this selection's list.
    Selection s;
    std::unique_ptr<kcContourEnvelopeDistorter> d;
    SquareDistorter()
    {
        s.Add(Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
        // A rail count of 0 asks for the rectangular envelope whatever the selection contains.
        d = std::make_unique<kcContourEnvelopeDistorter>(&s.list, kTolerance, 0);
    }
};

// The envelope of six spans with its nodes on the square of side 10 (two extra nodes, on the
// bottom and on the top).
std::unique_ptr<kdContour> SixSpans()
{
    // Node i is the start of span i, so the square's corners are nodes 0, 2, 3 and 5, while 1 at
    // (5, 0) and 4 at (5, 10) are the extra ones.
    return Polyline({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}, {0, 0}});
}

// Reads the mapped x and y as stored and triggers no mapping, so a test can tell whether an
// operation has really moved the points.
std::vector<gePoint2> DistortedPoints(const kcEnvelopeDistorter& d)
{
    std::vector<gePoint2> out;
    for (const auto& c : static_cast<kcDistortableContours*>(d.GetDistortable())->GetContours())
        for (int i = 0; i < c->GetCount(); ++i)
            out.emplace_back(c->GetPoints()[i].x, c->GetPoints()[i].y);
    return out;
}

} // namespace

TEST(kcEnvelopeDistorter, ASelectionGetsARectangularEnvelopeOnItsBox)
{
    SquareDistorter f;
    ASSERT_NE(f.d->GetDistortable(), nullptr);
    ASSERT_NE(f.d->GetDistorter(), nullptr);
    // The corners run anticlockwise from the lower left. In a plain rectangle each side is one
    // span, so the corner indices are simply 0 to 3.
    EXPECT_EQ(f.d->GetCorners(), (Corners{0, 1, 2, 3}));
    EXPECT_TRUE(contourtest::SameVertices(*f.d->GetContour(), {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    Corners corners{};
    ASSERT_NE(f.d->GetEnvelope(&corners), nullptr);
    EXPECT_EQ(corners, (Corners{0, 1, 2, 3}));
    // Plain objects do not carry both marks.
    EXPECT_FALSE(f.d->AreSourcesMarked());
    bool allMarked = true;
    kdContourGroup group(true);
    // The return value says whether contours were appended; the marks are reported separately by
    // clearing the flag, which therefore has to start as true.
    EXPECT_TRUE(f.d->AppendContours(group, kTolerance, &allMarked));
    EXPECT_FALSE(allMarked);
    EXPECT_EQ(group.GetCount(), 1);
}

TEST(kcEnvelopeDistorter, SelectionsThatGiveNothingLeaveItEmpty)
{
    Selection empty;
    Selection point;
    auto p = std::make_unique<kdContour>(kTolerance);
    p->MoveTo2D({1, 1});
    p->AddLine2D({1, 1}, {1, 1});
    point.Add(std::move(p));
    Selection line;
    line.Add(Polyline({{0, 0}, {5, 0}}));

    struct Case {
        const char* name;
        const kcSelectionList* list;
        double tolerance;
    } cases[] = {
        {"no selection", nullptr, kTolerance},
        {"empty selection", &empty.list, kTolerance},
        {"a point", &point.list, kTolerance},
        {"no tolerance", &line.list, 0.0},
    };
    for (const Case& c : cases) {
        // Two rails are asked for, yet none of these selections yields a distortable. Such an
        // object has neither half of the distortion, so users must check both pointers, and
        // appending from it reports false.
        kcContourEnvelopeDistorter d(c.list, c.tolerance, 2);
        EXPECT_EQ(d.GetDistortable(), nullptr) << c.name;
        EXPECT_EQ(d.GetDistorter(), nullptr) << c.name;
        kdContourGroup group(true);
        EXPECT_FALSE(d.AppendContours(group, kTolerance, nullptr)) << c.name;
    }
}

TEST(kcEnvelopeDistorter, InsertingANodeMovesTheLaterCorners)
{
    // A node put in the middle of span 1 splits it, so the old spans 2 and 3 become 3 and 4 and
    // the corners go from 0, 1, 2, 3 to 0, 1, 3, 4. Splitting span 3 moves no corner, as none
    // starts after it. Parameters 0 and 1 fall on existing nodes, so nothing shifts.
    const struct {
        int span;
        double parameter;
        bool allowed;
        Corners after;
    } cases[] = {
        {1, 0.5, true, {0, 1, 3, 4}}, {0, 0.25, true, {0, 2, 3, 4}}, {3, 0.5, true, {0, 1, 2, 3}},
        {1, 0.0, true, {0, 1, 2, 3}}, {1, 1.0, true, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        // A fresh distorter for each case, because CanInsertNode is more than a question: it
        // already updates the stored corners for the insertion that is to follow.
        SquareDistorter f;
        kdSpan* span = f.d->GetContour()->GetSpan(c.span);
        EXPECT_EQ(f.d->CanInsertNode(span, c.parameter), c.allowed);
        EXPECT_EQ(f.d->GetCorners(), c.after) << c.span << " at " << c.parameter;
    }
    SquareDistorter f;
    auto foreign = Polyline({{0, 0}, {1, 0}});
    // A span that does not belong to this envelope is refused, as its index would mean nothing for
    // the corners.
    EXPECT_FALSE(f.d->CanInsertNode(foreign->FirstSpan(), 0.5));
}

TEST(kcEnvelopeDistorter, CornerNodesAndTheLastFourSpansCannotBeDeleted)
{
    {
        SquareDistorter f;
        kdContour* e = f.d->GetContour();
        // A four span envelope has nothing to spare: the mapping needs four sides, and each node
        // here is a corner.
        EXPECT_FALSE(f.d->CanDeleteNode(e->GetSpan(0), e->GetSpan(1)));
        EXPECT_FALSE(f.d->CanDeleteNode(e->GetSpan(1), nullptr));
    }
    // The node in question lies between the given span and the following one. Removing node 4 from
    // corners 0, 2, 3, 5 is allowed and pulls the last corner back to 4. With corners 0, 2, 3, 4,
    // removing node 5 changes no index because no corner comes after it.
    const struct {
        Corners corners;
        int span;
        bool allowed;
        Corners after;
    } cases[] = {
        {{0, 2, 3, 4}, 1, false, {0, 2, 3, 4}}, // the node starts corner span 2
        {{0, 2, 3, 4}, 4, true, {0, 2, 3, 4}},
        {{0, 2, 3, 5}, 3, true, {0, 2, 3, 4}},
        {{0, 2, 3, 5}, 5, false, {0, 2, 3, 5}}, // the following span is the first
    };
    for (const auto& c : cases) {
        SquareDistorter f;
        auto six = SixSpans();
        ASSERT_TRUE(f.d->SetEnvelopeFromContour(six.get(), c.corners));
        kdContour* e = f.d->GetContour();
        // The remainder closes the ring: after span 5 of 6 comes span 0, whose start is a corner.
        kdSpan* following = e->GetSpan((c.span + 1) % e->GetSpanCount());
        EXPECT_EQ(f.d->CanDeleteNode(e->GetSpan(c.span), following), c.allowed) << c.span;
        EXPECT_EQ(f.d->GetCorners(), c.after) << c.span;
    }
}

TEST(kcEnvelopeDistorter, ANewEnvelopeMapsTheSourcesAgain)
{
    SquareDistorter f;
    // The top right corner pulled out to (20, 15).
    auto pulled = Polyline({{0, 0}, {10, 0}, {20, 15}, {0, 10}, {0, 0}});
    ASSERT_TRUE(f.d->SetEnvelopeFromContour(pulled.get(), {0, 1, 2, 3}));
    const std::vector<gePoint2> points = DistortedPoints(*f.d);
    bool reached = false;
    // The source square lies on its own box, so its mapped points must lie on the outline of the
    // new envelope. Checking the distance alone would pass even if the pulled corner were cut off,
    // hence the separate search for a point at (20, 15).
    for (const gePoint2& p : points) {
        EXPECT_LT(DistanceTo(*pulled, p), 1e-3) << p.x << "," << p.y;
        reached |= (p - gePoint2(20, 15)).length() < 1e-4;
    }
    EXPECT_TRUE(reached);

    auto three = Polyline({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
    EXPECT_FALSE(f.d->SetEnvelopeFromContour(three.get(), {0, 1, 2, 2}));
    EXPECT_FALSE(f.d->SetEnvelopeFromContour(nullptr, {0, 1, 2, 3}));
    // A refused envelope, with too few spans or null, leaves the previous distortion as it was.
    EXPECT_EQ(DistortedPoints(*f.d), points);
}

TEST(kcEnvelopeDistorter, HandleEditsMapAgainButNodeChangesOnlyRefreshTheMapping)
{
    SquareDistorter f;
    const std::vector<gePoint2> before = DistortedPoints(*f.d);
    // The envelope's third node moved in place, as node editing does.
    kdContour* e = f.d->GetContour();
    // Node 2 is stored twice, as the end of span 1 and the start of span 2. Both must move, or the
    // envelope would have a gap, and cached values have to be dropped after editing the spans
    // directly.
    e->GetSpan(1)->SetEnd2D({14, 12});
    e->GetSpan(2)->SetStart2D({14, 12});
    e->InvalidateCaches();
    // This call rebuilds the mapping from the edited contour, so corner 2 reads (14, 12), but
    // leaves the points where they were. They follow only with ApplyHandleEdit below.
    f.d->OnNodesChanged();
    EXPECT_EQ(DistortedPoints(*f.d), before);
    EXPECT_TRUE(f.d->GetDistorter()->GetCornerPoint(2) == gePoint2(14, 12));

    kcContourHandleList handles(f.d.get(), e);
    ASSERT_TRUE(f.d->ApplyHandleEdit(&handles));
    EXPECT_NE(DistortedPoints(*f.d), before);
    for (const gePoint2& p : DistortedPoints(*f.d))
        EXPECT_LT(DistanceTo(*e, p), 1e-3);
}

TEST(kcEnvelopeDistorter, TransformMovesEnvelopeMappingAndSourcesTogether)
{
    SquareDistorter f;
    const geMatrix3 m = geMatrix3::rotation(90, {0, 0});
    f.d->Transform(m);
    // Mapping again through the moved envelope agrees with the moved points.
    const std::vector<gePoint2> moved = DistortedPoints(*f.d);
    // Recomputes x and y from the unit coordinates through the rotated envelope. If Transform had
    // moved the points but not the mapping, this would throw them back to the old place.
    ASSERT_TRUE(f.d->UpdateDistortion());
    const std::vector<gePoint2> remapped = DistortedPoints(*f.d);
    ASSERT_EQ(moved.size(), remapped.size());
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_LT((moved[i] - remapped[i]).length(), 1e-4);
    // A quarter turn takes (x, y) to (-y, x), so (10, 0) goes to (0, 10) and (0, 10) to (-10, 0).
    // The corner order is kept.
    EXPECT_TRUE(contourtest::SameVertices(*f.d->GetContour(), {{0, 0}, {0, 10}, {-10, 10}, {-10, 0}, {0, 0}}, 1e-9));
}

TEST(kcEnvelopeDistorter, TheEnvelopeShowsOnlyWhileSelectedAndNodeEditing)
{
    SquareDistorter f;
    testsupport::RecordingGraphicsView view;
    f.d->Draw(&view, nullptr, nullptr);
    EXPECT_EQ(view.CallsOf("polyline").size(), 1u); // the square alone

    f.d->SetSelected(true);
    // Node editing starts after selection, because the envelope is drawn only when both states are
    // on.
    ASSERT_TRUE(f.d->BeginNodeEdit());
    view.Clear();
    f.d->Draw(&view, nullptr, nullptr);
    const auto lines = view.CallsOf("polyline");
    ASSERT_EQ(lines.size(), 2u);
    // The envelope comes first in the list, so the distorted contour is painted over it.
    EXPECT_EQ(lines[0].colour, kcEnvelopeDistorter::EnvelopeColour);
    EXPECT_TRUE(lines[0].dotted);
    f.d->EndNodeEdit();
    EXPECT_FALSE(f.d->IsNodeEditing());

    // Hits: a selected distorter answers for its envelope too. An L leaves the middle of its
    // box's top side free.
    Selection l;
    l.Add(Polyline({{0, 0}, {10, 0}, {10, 10}}));
    kcContourEnvelopeDistorter d(&l.list, kTolerance, 0);
    ASSERT_NE(d.GetDistortable(), nullptr);
    // The cursor at (5, 10.05) is near the envelope's top side only, so it hits just while
    // selected. The one at (10.05, 5) is near the L's right side and hits without selection.
    const struct {
        gePoint2 cursor;
        bool selected, hit;
    } cases[] = {
        {{5, 10.05}, true, true}, {{5, 10.05}, false, false}, {{10.05, 5}, false, true}, // the L itself
    };
    for (const auto& c : cases) {
        d.SetSelected(c.selected);
        kcHitTestQuery query(nullptr, c.cursor, 0.2, kcHitTestQuery::TestSpans);
        EXPECT_EQ(d.HitTest(query), c.hit) << c.cursor.x << "," << c.cursor.y << " " << c.selected;
    }
    // The same rule for box selection: this box crosses the envelope's top side around (5, 10) but
    // no part of the L.
    EXPECT_FALSE(d.IsInBox(geBox2({4, 9}, {6, 11}), true, &view));
    d.SetSelected(true);
    EXPECT_TRUE(d.IsInBox(geBox2({4, 9}, {6, 11}), true, &view));
}

TEST(kcEnvelopeDistorter, TheGridFollowsTheDraggedEnvelope)
{
    SquareDistorter f;
    f.d->SetShowGrid(true);
    kcContourHandleList handles(f.d.get(), f.d->GetContour());
    testsupport::RecordingGraphicsView view;
    f.d->DrawHandles(&view, &handles, 0x123456);
    const auto lines = view.CallsOf("polyline");
    // The handles' outline, then nine lines each way.
    ASSERT_EQ(lines.size(), 1u + 18u);
    for (size_t i = 1; i < lines.size(); ++i) {
        // Ten steps along each grid line give eleven points, so that the lines can follow a curved
        // envelope.
        ASSERT_EQ(lines[i].points.size(), 11u);
        EXPECT_EQ(lines[i].colour, 0x123456u);
    }
    // The first line is u = 0.1 from the bottom to the top of the square.
    EXPECT_NEAR(lines[1].points.front().x, 1.0, 1e-9);
    EXPECT_NEAR(lines[1].points.front().y, 0.0, 1e-9);
    EXPECT_NEAR(lines[1].points.back().y, 10.0, 1e-9);

    // Switching the grid off leaves just the outline of the handles.
    f.d->SetShowGrid(false);
    view.Clear();
    f.d->DrawHandles(&view, &handles, 0x123456);
    EXPECT_EQ(view.CallsOf("polyline").size(), 1u);
}

TEST(kcEnvelopeDistorter, ClonesCarryTheDistortionAsAPlainDistorter)
{
    SquareDistorter f;
    auto six = SixSpans();
    ASSERT_TRUE(f.d->SetEnvelopeFromContour(six.get(), {0, 2, 3, 5}));
    std::unique_ptr<kcCadObject> copy = f.d->Clone();
    auto* clone = dynamic_cast<kcEnvelopeDistorter*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // The copy has the base class, not the subclass that is built from a selection, so code that
    // looks for the subclass will not find it in a clone.
    EXPECT_EQ(clone->GetRuntimeClass(), CALVORA_CLASS(kcEnvelopeDistorter));
    EXPECT_NE(clone->GetId(), f.d->GetId());
    EXPECT_EQ(clone->GetCorners(), (Corners{0, 2, 3, 5}));
    ASSERT_NE(clone->GetDistorter(), nullptr);
    EXPECT_FALSE(clone->GetDistorter()->DiffersFrom(f.d->GetDistorter()));
    // The points are equal without mapping again, and the corners 0, 2, 3, 5 show that the
    // envelope's extra nodes are copied as well.
    EXPECT_EQ(DistortedPoints(*clone), DistortedPoints(*f.d));

    // A distorter without any distortion has nothing to copy and gives null, which callers of
    // Clone must expect.
    EXPECT_EQ(kcEnvelopeDistorter().Clone(), nullptr);
}

TEST(kcEnvelopeDistorter, ArchiveFormRoundTripsAndNamesItsVersions)
{
    SquareDistorter f;
    auto six = SixSpans();
    ASSERT_TRUE(f.d->SetEnvelopeFromContour(six.get(), {0, 2, 3, 5}));
    f.d->SetShowGrid(true);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*f.d);

    // Loading starts from a default object without any selection, so envelope, mapping and source
    // points all have to come from the record.
    kcContourEnvelopeDistorter back;
    testsupport::LoadRecord(back, bytes);
    EXPECT_TRUE(back.GetShowGrid());
    EXPECT_EQ(back.GetCorners(), (Corners{0, 2, 3, 5}));
    ASSERT_NE(back.GetDistorter(), nullptr);
    EXPECT_FALSE(back.GetDistorter()->DiffersFrom(f.d->GetDistorter()));
    ASSERT_NE(back.GetDistortable(), nullptr);
    EXPECT_EQ(DistortedPoints(back), DistortedPoints(*f.d));
    EXPECT_EQ(back.GetSpanCount(), 6);

    // The versions: the distorter's follows the contour's form, the subclass's ends the record.
    const std::vector<uint8_t> contourPart = [&] {
        // Storing a plain contour with the same shape and attributes gives the length of the part
        // the base class writes, and so the offset of the distorter's version, without fixing a
        // number that changes with the contour's form.
        kcCadContour plain(f.d->GetContour()->Clone());
        plain.CopyAttributes(f.d.get());
        return testsupport::StoredRecord(plain);
    }();
    const size_t own = contourPart.size();
    ASSERT_EQ(bytes[own], 1);
    ASSERT_EQ(bytes[bytes.size() - 4], 1);
    const struct {
        size_t offset;
        uint8_t value;
        const char* text;
    } cases[] = {
        {own, 2, "kcEnvelopeDistorter::Serialize - wrong version"},
        {bytes.size() - 4, 2, "kcContourEnvelopeDistorter::Serialize - wrong version"},
        {bytes.size() - 4, 0, "kcContourEnvelopeDistorter::Serialize - wrong version"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> damaged = bytes;
        damaged[c.offset] = c.value;
        kcContourEnvelopeDistorter target;
        EXPECT_EQ(testsupport::LoadRecordThrows(target, damaged), c.text);
    }
    // Cutting at every seventh length samples the record; each shortened form must end in an
    // exception.
    for (size_t n = 0; n < bytes.size(); n += 7) {
        kcContourEnvelopeDistorter cut;
        EXPECT_NE(testsupport::LoadRecordThrows(cut, {bytes.begin(), bytes.begin() + n}), "nothing thrown") << n;
    }
}

// -- Rails.

namespace {

// The sources: a box of height 2 above the rail's first point.
struct RailSelection {
    Selection s;
    // The rails are added last because the distorter looks for them at the end of the selection.
    // The box before them is what gets distorted.
    explicit RailSelection(std::vector<std::unique_ptr<kdContour>> rails)
    {
        s.Add(Polyline({{0, 1}, {4, 1}, {4, 3}, {0, 3}, {0, 1}}));
        for (auto& rail : rails)
            s.Add(std::move(rail));
    }
};

// A vector of unique pointers cannot be filled from a braced list, as that would copy the
// elements, so they are pushed one by one. Without b the result holds one rail.
std::vector<std::unique_ptr<kdContour>> Rails(std::unique_ptr<kdContour> a, std::unique_ptr<kdContour> b = nullptr)
{
    std::vector<std::unique_ptr<kdContour>> out;
    out.push_back(std::move(a));
    if (b)
        out.push_back(std::move(b));
    return out;
}

} // namespace

TEST(kcEnvelopeDistorter, OneRailOfNSpansIsTheBottomAndItsOffsetTheTop)
{
    // Straight rails keep their span count in the offset, so the corners are 0, n, n + 1, 2n + 1.
    const struct {
        std::vector<gePoint2> rail;
    } cases[] = {
        {{{0, 0}, {30, 0}}},
        {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}},
        {{{0, 0}, {10, 0}, {20, 5}, {30, 15}}}, // bending towards the offset side
    };
    for (const auto& c : cases) {
        auto rail = std::make_unique<kdContour>(kTolerance);
        rail->MoveTo2D(c.rail.front());
        for (size_t i = 1; i < c.rail.size(); ++i)
            rail->LineTo2D(c.rail[i]);
        // Copied before the rail is moved into the selection, so that the envelope can still be
        // measured against its shape.
        const auto railCopy = rail->Clone();
        RailSelection f(Rails(std::move(rail)));
        kcContourEnvelopeDistorter d(&f.s.list, kTolerance, 1);
        ASSERT_NE(d.GetDistortable(), nullptr);
        const int n = static_cast<int>(c.rail.size()) - 1;
        // With three rail spans, spans 0 to 2 are the bottom, 3 goes up, 4 to 6 run back along the
        // offset and 7 closes, so the corners are 0, 3, 4 and 7 of eight spans.
        EXPECT_EQ(d.GetCorners(), (Corners{0, n, n + 1, 2 * n + 1})) << n;
        const kdContour& e = *d.GetContour();
        ASSERT_EQ(e.GetSpanCount(), 2 * n + 2);
        // The bottom is the rail, the top lies at the sources' height from it.
        EXPECT_EQ(e.StartPoint(), railCopy->StartPoint());
        // These spans run along the offset; span n, which leads up to it, and the closing span are
        // left out. The height of 2 is that of the source box, from y = 1 to 3.
        for (int i = n + 1; i <= 2 * n; ++i)
            EXPECT_NEAR(DistanceTo(*railCopy, {e.GetSpan(i)->GetEnd().x, e.GetSpan(i)->GetEnd().y}), 2.0, 1e-6);
        // The rail is not distorted: only the box was collected.
        kdContourGroup group(true);
        d.AppendContours(group, kTolerance, nullptr);
        EXPECT_EQ(group.GetCount(), 1);
        // The box's bottom corners land on the rail's ends.
        const std::vector<gePoint2> points = DistortedPoints(d);
        // The source's first point is (0, 1), the lower left of its box, so it must land on the
        // start of the rail.
        EXPECT_LT((points.front() - c.rail.front()).length(), 1e-4);
    }
}

TEST(kcEnvelopeDistorter, TwoRailsGiveTheSameEnvelopeInEitherDirection)
{
    // A function instead of a shared contour, since each selection takes ownership of the rail it
    // is given.
    auto bottom = [] { return Polyline({{0, 0}, {10, 0}, {20, 3}}); };
    RailSelection same(Rails(bottom(), Polyline({{0, 6}, {20, 9}})));
    RailSelection opposite(Rails(bottom(), Polyline({{20, 9}, {0, 6}})));
    kcContourEnvelopeDistorter a(&same.s.list, kTolerance, 2);
    kcContourEnvelopeDistorter b(&opposite.s.list, kTolerance, 2);
    ASSERT_NE(a.GetDistorter(), nullptr);
    ASSERT_NE(b.GetDistorter(), nullptr);
    // Two bottom spans, one joining span, one top span and one closing span: the corners start
    // spans 0, 2, 3 and 4.
    EXPECT_EQ(a.GetCorners(), (Corners{0, 2, 3, 4}));
    EXPECT_EQ(b.GetCorners(), a.GetCorners());
    // The top has to run from right to left for the outline to close without crossing itself, so a
    // rail drawn in the bottom's direction is turned round, and one already running back is used
    // as drawn.
    EXPECT_TRUE(contourtest::SameVertices(*a.GetContour(), {{0, 0}, {10, 0}, {20, 3}, {20, 9}, {0, 6}, {0, 0}}));
    EXPECT_TRUE(contourtest::SameVertices(*b.GetContour(), {{0, 0}, {10, 0}, {20, 3}, {20, 9}, {0, 6}, {0, 0}}));
    EXPECT_FALSE(a.GetDistorter()->DiffersFrom(b.GetDistorter()));
    EXPECT_TRUE(RailsRunOpposite(bottom().get(), Polyline({{20, 9}, {0, 6}}).get()));
    EXPECT_FALSE(RailsRunOpposite(bottom().get(), Polyline({{0, 6}, {20, 9}}).get()));
    // A closed contour has no two separate ends to compare, so it never counts as opposite;
    // neither does a missing rail.
    EXPECT_FALSE(RailsRunOpposite(bottom().get(), contourtest::UnitSquare().get()));
    EXPECT_FALSE(RailsRunOpposite(nullptr, bottom().get()));
}

TEST(kcEnvelopeDistorter, RailsNeedAnotherObjectAndAnOpenContour)
{
    auto source = [] { return Polyline({{0, 1}, {4, 1}, {4, 3}}); };
    auto rail = [] { return Polyline({{0, 0}, {30, 0}}); };
    struct Case {
        const char* name;
        std::vector<std::unique_ptr<kdContour>> objects;
        int railCount;
        bool railed;
    };
    std::vector<Case> cases;
    // The contour is open and would do as a rail, but then nothing would be left to distort. It
    // stays a source and gets a rectangle.
    cases.push_back({"a lone vector is no rail", Rails(Polyline({{0, 0}, {30, 0}, {30, 2}})), 1, false});
    cases.push_back({"a closed contour is no rail", Rails(source(), contourtest::UnitSquare()), 1, false});
    cases.push_back({"rail count 0", Rails(source(), rail()), 0, false});
    cases.push_back({"one rail", Rails(source(), rail()), 1, true});
    // With one rail taken, the remaining object must stay as the source, so the request for two
    // falls back to the envelope of one rail.
    cases.push_back({"two asked, one other object left", Rails(source(), rail()), 2, true});
    // The loop variable is not const because the contours are moved out of the case into the
    // selection.
    for (Case& c : cases) {
        Selection s;
        for (auto& object : c.objects)
            s.Add(std::move(object));
        kcContourEnvelopeDistorter d(&s.list, kTolerance, c.railCount);
        ASSERT_NE(d.GetDistorter(), nullptr) << c.name;
        // A rail's envelope starts at the rail; a rectangle at the box's lower left corner.
        geBox2 box;
        for (const auto& object : s.objects)
            if (!c.railed || object != s.objects.back())
                box.extend(object->GetContour()->GetBounds());
        const gePoint2 start(d.GetContour()->StartPoint().x, d.GetContour()->StartPoint().y);
        EXPECT_EQ(start, c.railed ? gePoint2(0, 0) : box.min) << c.name;
        kdContourGroup group(true);
        d.AppendContours(group, kTolerance, nullptr);
        // An object used as a rail shapes the envelope and is not distorted, so it is missing from
        // the output. Without rails both objects, or the lone one, are appended.
        EXPECT_EQ(group.GetCount(), static_cast<int>(s.objects.size()) - (c.railed ? 1 : 0)) << c.name;
    }
    Selection s;
    s.Add(rail());
    kcContourEnvelopeDistorter distorter(&s.list, kTolerance, 0);
    // A distorter cannot serve as a rail for another one, although it holds a contour; the plain
    // open line it was made from can.
    EXPECT_FALSE(IsUsableRail(&distorter));
    EXPECT_TRUE(IsUsableRail(s.objects[0].get()));
}
