// The fillet geometry on plain spans, and the fillet tool clicked on a job beside a fake form.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/umUndoRedoManager.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"
#include "platform/Archive.h"
#include "testsupport/TestEnvironment.h"
#include "view2d/View2dServices.h"
#include "view2d/kcFilletGeometry.h"
#include "view2d/kcFilletTool.h"
#include "view2d/tests/CadViewJob.h"
#include "view2d/tests/DrawingFormFakes.h"

namespace {

// Handed to the fillet functions and to most of the contours built here. The 94.9995 case below
// leans on it: that line is 5.0005 long, 0.0005 more than the tangent length of 5, and so counts
// as used up.
constexpr double kTolerance = 0.001;
const double kRoot2 = std::sqrt(2.0);

kdLineSpan LineSpan(gePoint2 a, gePoint2 b) { return kdLineSpan(a, b); }

// Gives null for an empty pointer as well as for a span that is not an arc, so one null check
// covers both.
const kdArcSpan* AsArc(const std::unique_ptr<kdSpan>& span) { return dynamic_cast<const kdArcSpan*>(span.get()); }

// Compares x and y only; the height of p is not looked at.
void ExpectPoint(const gePoint3& p, gePoint2 expected, const char* what)
{
    EXPECT_NEAR(p.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(p.y, expected.y, 1e-9) << what;
}

// The square corner at (100, 0) of a line from the origin and a line up.
TEST(FilletGeometry, ARoundFilletShortensBothLinesAndInsertsAQuarterCircle)
{
    // At a right angle the tangent length equals the radius (5 / tan 45° = 5), so the lines are
    // cut at (95, 0) and (100, 5).
    const kdLineSpan s1 = LineSpan({0, 0}, {100, 0}), s2 = LineSpan({100, 0}, {100, 100});
    kcFilletSpans spans;
    ASSERT_TRUE(ComputeFillet(5, s1, s2, kFilletRound, 0, kTolerance, &spans));
    ExpectPoint(spans.first->GetEnd(), {95, 0}, "the first line ends 5 before the corner");
    ExpectPoint(spans.second->GetStart(), {100, 5}, "the second starts 5 after it");
    const kdArcSpan* arc = AsArc(spans.arc1);
    ASSERT_NE(arc, nullptr);
    gePoint3 centre;
    double radius = 0;
    // The sweep is signed: the path turns left here, so a quarter circle gives plus pi / 2. The
    // centre lies 5 from both lines, at (95, 5).
    EXPECT_NEAR(arc->GetSweep(&radius, &centre), std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(radius, 5, 1e-9);
    ExpectPoint(centre, {95, 5}, "centre");
    // A round fillet fills arc1 alone; the other pieces stay empty.
    EXPECT_FALSE(spans.extra1 || spans.extra2 || spans.arc2);

    // A tangent length equal to a line's length (within the tolerance) consumes the line.
    const kdLineSpan shortFirst = LineSpan({94.9995, 0}, {100, 0});
    // spans still holds the first call's result, so the empty first line checked next also shows
    // that a call clears a piece it does not produce.
    ASSERT_TRUE(ComputeFillet(5, shortFirst, s2, kFilletRound, 0, kTolerance, &spans));
    EXPECT_FALSE(spans.first);
    ExpectPoint(spans.arc1->GetStart(), {94.9995, 0}, "the arc starts at the line's start");
    ASSERT_TRUE(spans.second);
}

TEST(FilletGeometry, ADogBoneOfTheToolRadiusPutsAHalfCircleOnTheCorner)
{
    const kdLineSpan s1 = LineSpan({0, 0}, {100, 0}), s2 = LineSpan({100, 0}, {100, 100});
    kcFilletSpans spans;
    // By Thales a half circle passes through the right-angled corner when its ends lie on the two
    // lines. Ends 5√2 (about 7.07) from the corner are 10 apart, which gives the radius of 5
    // expected below.
    ASSERT_TRUE(ComputeFillet(5 * kRoot2, s1, s2, kFilletDogBone, 0, kTolerance, &spans));
    const kdArcSpan* arc = AsArc(spans.arc1);
    ASSERT_NE(arc, nullptr);
    // The bulge is the tangent of a quarter of the sweep, so a half circle has tan 45° = 1. Its
    // sign is the direction of turn, which does not matter here.
    EXPECT_NEAR(std::fabs(arc->GetBulge()), 1, 1e-12);
    EXPECT_NEAR(std::fabs(arc->GetRadius()), 5, 1e-9);
    ExpectPoint(arc->GetMidArcPoint(), {100, 0}, "the half circle's middle touches the corner");
}

// A T-bone cuts along the line the kind names, along the longer one for kind 0.
TEST(FilletGeometry, ATBoneCutsAlongTheChosenLine)
{
    // The first line is 60 long and the second 100, so kind 0 has to give the same result as kind
    // 2.
    const kdLineSpan s1 = LineSpan({40, 0}, {100, 0}), s2 = LineSpan({100, 0}, {100, 100});
    struct Case {
        int kind;
        bool alongFirst;
    } cases[] = {{1, true}, {2, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        kcFilletSpans spans;
        ASSERT_TRUE(ComputeFillet(5, s1, s2, kFilletTBone, c.kind, kTolerance, &spans));
        ASSERT_TRUE(spans.first && spans.second && spans.arc1);
        EXPECT_NEAR(std::fabs(AsArc(spans.arc1)->GetBulge()), 1, 1e-12);
        if (c.alongFirst) {
            // The half circle of radius 5 stands with its diameter of 10 on the chosen line, from
            // the corner back to x = 100 - 10 = 90.
            ExpectPoint(spans.first->GetEnd(), {90, 0}, "cut 2r into the first line");
            ExpectPoint(spans.second->GetStart(), {100, 0}, "the second line whole");
        } else {
            ExpectPoint(spans.first->GetEnd(), {100, 0}, "the first line whole");
            ExpectPoint(spans.second->GetStart(), {100, 10}, "cut 2r into the second line");
        }
    }
}

TEST(FilletGeometry, CornersTheTypeCannotTakeAreRefused)
{
    // Each case joins s1 to another second span that starts at s1's end, so the second span, the
    // radius and the type are what vary.
    const kdLineSpan s1 = LineSpan({0, 0}, {100, 0}), up = LineSpan({100, 0}, {100, 100});
    const kdLineSpan straight = LineSpan({100, 0}, {200, 0}), back = LineSpan({100, 0}, {0, 0});
    // 3 long, less than the tangent length of 5 that a radius of 5 needs at a right angle.
    const kdLineSpan stub = LineSpan({100, 0}, {100, 3});
    const kdArcSpan arc(gePoint2{100, 0}, gePoint2{120, 20}, 0.4);
    // 1e300 is a finite double, but its square is not: a length worked out from squares overflows
    // to infinity. Neither this nor a NaN coordinate may lead to a fillet.
    const kdLineSpan far = LineSpan({100, 0}, {100, 1e300}), lost = LineSpan({100, 0}, {std::nan(""), 50});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double r;
        // A reference, so that the arc keeps its own type in a table of spans. The spans above
        // must outlive the table.
        const kdSpan& second;
        int type;
    } cases[] = {
        {"collinear", 5, straight, kFilletRound}, {"doubling back", 5, back, kFilletRound},
        {"radius 0", 0, up, kFilletRound},        {"negative radius", -5, up, kFilletDogBone},
        {"NaN radius", nan, up, kFilletRound},    {"too short a line", 5, stub, kFilletRound},
        {"an arc", 5, arc, kFilletRound},         {"a corrupt 1e300", 5, far, kFilletRound},
        {"a corrupt NaN", 5, lost, kFilletRound},
    };
    // Called without a place for the spans: the return value alone tells whether the corner can
    // take the fillet.
    for (const Case& c : cases)
        EXPECT_FALSE(ComputeFillet(c.r, s1, c.second, c.type, 0, kTolerance)) << c.what;
    // A loop takes any two spans: it keeps both whole and loops outside the corner.
    kcFilletSpans spans;
    // The same arc was refused for a round fillet in the table above.
    ASSERT_TRUE(ComputeFillet(5, s1, arc, kFilletLoop, 0, kTolerance, &spans));
    // The path comes through the corner twice: extra1 starts there and extra2 ends there, which is
    // why neither line has to be shortened.
    ASSERT_TRUE(spans.first && spans.second && spans.extra1 && spans.arc1 && spans.arc2 && spans.extra2);
    ExpectPoint(spans.extra1->GetStart(), {100, 0}, "the loop leaves from the corner");
    ExpectPoint(spans.extra2->GetEnd(), {100, 0}, "and comes back to it");
}

// -- The tool

struct FilletForm : utToolboxForm, kcIFilletFormLink {
    // The tool reads the radius and the type through this link, so a test changes the two fields
    // between clicks as a user would type in the form.
    double GetToolRadius() const override { return radius; }
    int GetFilletType() const override { return type; }
    double radius = 5;
    int type = kFilletRound;
};

class FilletTool : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ActivateSelectTool();
        // Only the fillet tool is taken from the table. If its name were missing there, nothing
        // would be added and the activation below would fail the set-up.
        for (const kcCadToolEntry& entry : GetCadToolTable())
            if (std::string_view(entry.name) == "kcFilletTool") {
                ASSERT_TRUE(document->GetTools().Add(MakeView2dTool(entry, document.get())));
            }
        // Shown before the tool is activated. The pointer is kept so that tests can change what
        // the next click reads.
        form = shell.Show<FilletForm>();
        ASSERT_TRUE(document->ActivateTool("kcFilletTool"));
        tool = dynamic_cast<kcFilletTool*>(document->GetActiveTool());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use tool
        // without checking it.
        ASSERT_NE(tool, nullptr);
        layer = document->GetLayerManager()->GetActiveLayer();
    }
    // An L: down the left side, then along the bottom.
    kcCadContour* AddL(double z0 = 0, double z1 = 0)
    {
        // The corner is at height 0 whatever the arguments are; z0 and z1 lift only the two free
        // ends.
        auto contour = std::make_unique<kdContour>(0.001);
        contour->MoveTo(gePoint3(10, 40, z0));
        contour->LineTo(gePoint3(10, 10, 0));
        contour->LineTo(gePoint3(90, 10, z1));
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        // Set on the vectors that the tests click or point at. Those that are only stored, or
        // given straight to ApplyFillet, go without.
        object->SetStateFlag(kcCadObject::Shown | kcCadObject::SnapTarget, true);
        // Taken before the move: the layer owns the object from then on, and the pointer holds
        // until the object is removed.
        kcCadContour* raw = object.get();
        EXPECT_TRUE(layer->AddObject(std::move(object), false));
        return raw;
    }
    // The tool gets the exact world point along with the pixel, so a point worked out to lie on an
    // arc is not shifted to the pixel grid. The release carries no button flag.
    void Click(const gePoint2& p)
    {
        const utPixelPoint px = view.WorldToScreen(p);
        tool->LButtonDown(&view, kMouseLeft, px.x, px.y, p);
        tool->LButtonUp(&view, 0, px.x, px.y, p);
    }
    size_t Undos() const { return document->GetUndoManager().GetUndoCount(); }

    // In place before SetUp runs, which the tools made there need, and taken out again with the
    // fixture.
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    drawingfakes::Shell shell;
    FilletForm* form = nullptr;
    kcFilletTool* tool = nullptr;
    kcCadLayer* layer = nullptr;
};

TEST_F(FilletTool, ACornerClickRoundsItAndAClickOnTheArcRestoresIt)
{
    kcCadContour* l = AddL();
    // CursorAt tells what a click at the point would do without doing it, so each cursor is
    // checked just before its click.
    EXPECT_EQ(tool->CursorAt(&view, {10, 10}), kcFilletTool::kFilletCursor);
    Click({10, 10});
    // The two shortened lines and the arc between them.
    ASSERT_EQ(l->GetSpanCount(), 3);
    ASSERT_EQ(Undos(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), kcFilletTool::kUndoFillet);
    // The arc's middle: its centre is (15, 15), and 5 from there towards the corner gives 15 -
    // 3.536 = 11.464 for both coordinates.
    const gePoint2 onArc{15 - 5 * std::sqrt(0.5), 15 - 5 * std::sqrt(0.5)};
    EXPECT_EQ(tool->CursorAt(&view, onArc), kcFilletTool::kRemoveCursor);
    Click(onArc);
    ASSERT_EQ(l->GetSpanCount(), 2);
    // Taking the arc away extends both lines to where they meet, rather than joining the arc's
    // ends with a line.
    ExpectPoint(l->GetContour()->FirstSpan()->GetEnd(), {10, 10}, "the sharp corner is back");
    // The removal is a step of its own, not an undo of the first one.
    EXPECT_EQ(Undos(), 2u);
    // Undone twice, the L is as drawn.
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    // Taken from the layer rather than through l, so the check is on what the document now holds.
    auto* restored = dynamic_cast<kcCadContour*>(layer->GetObjects().GetHead());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetSpanCount(), 2);
}

// The bottom clicked left of its middle (the corner lies at its start).
TEST_F(FilletTool, ATBoneOnTheLineCutsAlongItOnTheNodeAlongTheLongerLine)
{
    form->type = kFilletTBone;
    // The bottom is 80 long and the side 30. At (45, 10) the click is short of the bottom's middle
    // at x 50 and picks the bottom, (10, 25) picks the side, and the node itself leaves the choice
    // to the longer line, the bottom.
    for (auto [click, alongBottom, cursor] : {std::tuple{gePoint2{45, 10}, true, kcFilletTool::kTBoneAlongLineCursor},
                                              std::tuple{gePoint2{10, 25}, false, kcFilletTool::kTBoneAlongLineCursor},
                                              std::tuple{gePoint2{10, 10}, true, kcFilletTool::kFilletCursor}}) {
        SCOPED_TRACE(click.x);
        kcCadContour* l = AddL();
        EXPECT_EQ(tool->CursorAt(&view, click), cursor);
        Click(click);
        ASSERT_EQ(l->GetSpanCount(), 3);
        // Span 1 is the half circle in either direction, because the line that is not cut stays
        // whole and keeps its place.
        const kdSpan* arc = l->GetContour()->GetSpan(1);
        ASSERT_TRUE(arc->IsArc());
        // The half circle leaves the corner along the bottom, or reaches it along the side.
        if (alongBottom) {
            ExpectPoint(arc->GetStart(), {10, 10}, "from the corner");
            // 2r is 10, so the cut along the bottom runs from x 10 to x 20.
            ExpectPoint(arc->GetEnd(), {20, 10}, "2r along the bottom");
        } else {
            ExpectPoint(arc->GetStart(), {10, 20}, "2r up the side");
            ExpectPoint(arc->GetEnd(), {10, 10}, "to the corner");
        }
        // The next round draws its L in the same place, so this one has to go first or a click
        // would find two corners. l must not be used after this.
        document->GetLayerManager()->RemoveObject(l);
    }
}

// A rounding on a locked layer is left alone, as its corner would be.
TEST_F(FilletTool, LockedLayersAreNotEdited)
{
    kcCadContour* l = AddL();
    Click({10, 10});
    ASSERT_EQ(l->GetSpanCount(), 3);
    // Locked only after the first fillet, so the one undo step counted at the end is that
    // fillet's.
    ASSERT_TRUE(document->GetLayerManager()->LockLayer(layer));
    const gePoint2 onArc{15 - 5 * std::sqrt(0.5), 15 - 5 * std::sqrt(0.5)};
    EXPECT_EQ(tool->CursorAt(&view, onArc), kcFilletTool::kToolCursor);
    Click(onArc);
    EXPECT_EQ(l->GetSpanCount(), 3);
    EXPECT_EQ(Undos(), 1u);
}

// A corner the vector refuses to take the new spans at leaves no empty undo step; a typed radius
// applies at the next click.
TEST_F(FilletTool, NoRecordWithoutAChangeAndTheFormsRadiusAtEachClick)
{
    kcCadContour* sloped = AddL(0, 10); // the ends' mean height is not the ends' own
    Click({10, 10});
    EXPECT_EQ(sloped->GetSpanCount(), 2);
    // The step may be recorded only once the vector has taken the spans; one recorded before that
    // would be counted here.
    EXPECT_EQ(Undos(), 0u);
    document->GetLayerManager()->RemoveObject(sloped);
    kcCadContour* l = AddL();
    form->radius = 8;
    Click({10, 10});
    ASSERT_EQ(l->GetSpanCount(), 3);
    // The side comes down from y 40 and now stops 8 above the corner, at 10 + 8 = 18.
    ExpectPoint(l->GetContour()->FirstSpan()->GetEnd(), {10, 18}, "shortened by the new radius");
    form->radius = -5;
    form->type = kFilletDogBone;
    EXPECT_EQ(tool->CursorAt(&view, {90, 10}), kcFilletTool::kToolCursor);
}

// Only an arc between two lines is a rounding a click can take away: beside another arc it stays.
TEST_F(FilletTool, AnArcBesideAnotherArcIsNotRemovable)
{
    auto contour = std::make_unique<kdContour>(kTolerance);
    contour->MoveTo2D({10, 40});
    contour->LineTo2D({10, 15});
    // The same quarter circle that a radius of 5 leaves at the L's corner, so only its neighbour,
    // the half circle added next, sets it apart from a removable rounding.
    ASSERT_TRUE(contour->AppendSpan(
        std::make_unique<kdArcSpan>(gePoint3(10, 15, 0), gePoint3(15, 10, 0), gePoint2{15, 15}, true)));
    ASSERT_TRUE(contour->AppendSpan(
        std::make_unique<kdArcSpan>(gePoint3(15, 10, 0), gePoint3(25, 10, 0), gePoint2{20, 10}, true)));
    auto object = std::make_unique<kcCadContour>(std::move(contour));
    object->SetStateFlag(kcCadObject::Shown | kcCadObject::SnapTarget, true);
    kcCadContour* vector = object.get();
    ASSERT_TRUE(layer->AddObject(std::move(object), false));
    const gePoint2 onArc{15 - 5 * std::sqrt(0.5), 15 - 5 * std::sqrt(0.5)};
    // Only the remove cursor is ruled out; which other cursor appears is left open.
    EXPECT_NE(tool->CursorAt(&view, onArc), kcFilletTool::kRemoveCursor);
    Click(onArc);
    EXPECT_EQ(vector->GetSpanCount(), 3);
    EXPECT_EQ(Undos(), 0u);
}

// -- The fillet's undo record: the replaced run and what replaced it, restored in place.

// The vector's archive form: what a save stores of it, to the bit.
std::vector<uint8_t> Stored(kcCadContour& vector)
{
    MemoryArchiveStream stream;
    {
        // The inner block ends the archive before the stream's bytes are taken.
        Archive ar(stream, Archive::Store);
        ar.WriteObject(&vector);
    }
    return stream.Bytes();
}

// Needs at least one point. Five points give four spans when open and five when closed, as closing
// adds a line back to the first point.
std::unique_ptr<kdContour> Polygon(std::initializer_list<gePoint2> points, bool closed)
{
    auto contour = std::make_unique<kdContour>(kTolerance);
    contour->MoveTo2D(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        contour->LineTo2D(*it);
    if (closed)
        contour->LineTo2D(*points.begin());
    return contour;
}

// A file that cannot be opened gives an empty result rather than an error, so callers have to
// check for that themselves.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(FilletTool, UndoAndRedoOfAFilletPutTheVectorBackExactly)
{
    // The corner by index of its second span (0: the seam of a closed vector, between its last
    // span and its first).
    struct Case {
        const char* what;
        bool closed;
        int second;
        int type;
    } cases[] = {
        {"open, a middle corner", false, 2, kFilletRound},
        {"open, the last corner", false, 3, kFilletLoop},
        {"closed, a middle corner", true, 2, kFilletDogBone},
        {"closed, the seam", true, 0, kFilletRound},
        {"closed, the seam looped", true, 0, kFilletLoop},
        {"closed, the corner before the seam", true, 4, kFilletRound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto object =
            std::make_unique<kcCadContour>(Polygon({{10, 10}, {60, 10}, {60, 40}, {30, 45}, {10, 40}}, c.closed));
        kcCadContour* vector = object.get();
        ASSERT_TRUE(layer->AddObject(std::move(object), false));
        kdContour& contour = *vector->GetContour();
        const int n = contour.GetSpanCount();
        const std::vector<uint8_t> drawn = Stored(*vector);
        // The span before the corner, wrapping at the seam: with 5 spans and second 0 it is (0 + 5
        // - 1) % 5 = 4, the last one. With 4 spans and second 2 it is plain span 1.
        const kcFilletCorner corner{vector, contour.GetSpan((c.second + n - 1) % n), contour.GetSpan(c.second), 0};
        // ApplyFillet hands its record to the callback, which here puts it on the document's own
        // undo list.
        ASSERT_TRUE(ApplyFillet(corner, 3, c.type, kTolerance,
                                [&](std::unique_ptr<umUndoRedoState> r) { document->AddUndoState(std::move(r)); }));
        const std::vector<uint8_t> filleted = Stored(*vector);
        // Without a real change, the comparisons below would hold even if undo did nothing.
        ASSERT_NE(filleted, drawn);
        umUndoRedoManager& history = document->GetUndoManager();
        // The second round shows that a record can be used again after its own redo.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(history.Undo(document.get()));
            EXPECT_EQ(Stored(*vector), drawn) << "undo " << round;
            EXPECT_EQ(vector->IsClosed(), c.closed);
            ASSERT_TRUE(history.Redo(document.get()));
            EXPECT_EQ(Stored(*vector), filleted) << "redo " << round;
        }
        EXPECT_EQ(layer->GetObjects().GetHead(), vector) << "edited in place";
        document->GetLayerManager()->RemoveObject(vector);
        // The records belong to the vector just removed, so they go before the next case starts.
        history.Clear();
    }
}

// A step on a vector that no longer has the run where the record left it changes nothing: a span
// fewer, or the rounding arc turned into a line between the same ends.
TEST_F(FilletTool, AFilletsUndoRefusesAVectorChangedBehindIt)
{
    for (bool shorter : {true, false}) {
        SCOPED_TRACE(shorter ? "a span fewer" : "the arc a line");
        kcCadContour* l = AddL();
        Click({10, 10});
        ASSERT_EQ(l->GetSpanCount(), 3);
        // Dropping the last span leaves two, so the span count gives the change away. The other
        // branch keeps three spans and the same end points, so only the middle span's type
        // differs.
        if (shorter)
            ASSERT_TRUE(l->RemoveLastSpan());
        else
            ASSERT_TRUE(l->ConvertSpanToLine(l->GetContour()->FindSpanPosition(l->GetContour()->GetSpan(1))));
        const std::vector<uint8_t> changed = Stored(*l);
        // Called on the record itself, to see the refusal as its return value.
        EXPECT_FALSE(document->GetUndoManager().GetUndoState(0)->Undo(document.get()));
        EXPECT_EQ(Stored(*l), changed);
        document->GetLayerManager()->RemoveObject(l);
        document->GetUndoManager().Clear();
    }
}

// A job saved after a fillet was undone is the job saved before it, among other vectors.
TEST_F(FilletTool, ASaveAfterAnUndoneFilletIsTheSaveBeforeIt)
{
    const std::filesystem::path folder = testsupport::FreshFolder("fillet_undo_save");
    kcCadContour* l = AddL();
    // A second vector in the layer, so that a fillet put back in the wrong place among the objects
    // would also change the saved file.
    ASSERT_TRUE(layer->AddObject(std::make_unique<kcCadContour>(Polygon({{20, 20}, {40, 20}, {40, 30}}, true)), false));
    ASSERT_TRUE(document->SaveJobFile((folder / "before.kjb3d").string(), "Calvora", true, true));
    Click({10, 10});
    ASSERT_EQ(l->GetSpanCount(), 3);
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    ASSERT_TRUE(document->SaveJobFile((folder / "undone.kjb3d").string(), "Calvora", true, true));
    const std::vector<uint8_t> before = FileBytes(folder / "before.kjb3d");
    // Two files that both failed to open would compare equal as empty, so one of them is checked
    // for content first.
    EXPECT_FALSE(before.empty());
    EXPECT_TRUE(FileBytes(folder / "undone.kjb3d") == before);
    std::filesystem::remove_all(folder);
}

} // namespace
