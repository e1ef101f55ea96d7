// Alignment, centring on the material, spacing and mirroring, seen through the objects' boxes and
// the undo history.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "cad/kcCadContour.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdCommandTable.h"
#include "document/tests/CommandFixture.h"
#include "geometry/kdContour.h"
#include "testsupport/AppScopes.h"

namespace {

using documenttest::DocumentCommands;

// The tests share one pattern: rectangles are put into the fixture's document, selected in a
// chosen order, moved by a document call or a command, and judged by their extents. The order of
// selection matters, because the head or the tail of the selection serves as the reference.
class Alignment : public DocumentCommands {
protected:
    // Closed rectangle with its lower left corner at (x0, y0). Adding it records no undo step,
    // which is why the tests can count the steps of an alignment from zero.
    kcCadContour* AddRect(double x0, double y0, double x1, double y1)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({x0, y0});
        for (gePoint2 p : {gePoint2{x1, y0}, gePoint2{x1, y1}, gePoint2{x0, y1}, gePoint2{x0, y0}})
            contour->LineTo2D(p);
        // The last line already ends on the start point; joining the ends makes the contour closed
        // rather than merely touching.
        contour->JoinEnds();
        return AddObject(std::make_unique<kcCadContour>(std::move(contour)));
    }
    static gePoint2 Min(kcCadObject* object) { return object->GetExtents().min; }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
};

// The reference R (last selected) and the moved object B of the table below.
constexpr double kRx0 = 100, kRy0 = 50, kRx1 = 140, kRy1 = 70;
// The moves below follow from the two boxes. Type 5 brings the right edges together: 140 - 20 =
// 120 in x. Type 14 puts B against the outside of R's left edge: 100 - 20 = 80. Type 0 takes the
// union's centre (75, 40) to the material's centre (100, 50), a move of (25, 10).
constexpr double kBx0 = 10, kBy0 = 10, kBx1 = 20, kBy1 = 15;

// The move of B for each alignment type with R as reference: R is 40 x 20 at (100, 50), B is
// 10 x 5 at (10, 10). Types 0 to 2 centre the selection (the union (10, 10)-(140, 70)) on the
// material (0, 0)-(200, 100).
const std::map<int, gePoint2> kMoves = {
    {0, {25, 10}},  {1, {25, 0}},    {2, {0, 10}},  {3, {105, 47.5}}, {4, {90, 0}},    {5, {120, 0}},
    {6, {0, 55}},   {7, {0, 40}},    {8, {90, 40}}, {9, {120, 40}},   {10, {120, 55}}, {11, {90, 55}},
    {12, {105, 0}}, {13, {0, 47.5}}, {14, {80, 0}}, {15, {130, 0}},   {16, {0, 35}},   {17, {0, 60}},
};

// Runs through the whole table on the same two objects, so a round is only valid if the undo at
// the end of the one before put both of them back.
TEST_F(Alignment, EachTypeMovesTheObjectByItsOffsetInOneUndoableStep)
{
    kcCadContour* b = AddRect(kBx0, kBy0, kBx1, kBy1);
    kcCadContour* r = AddRect(kRx0, kRy0, kRx1, kRy1);
    for (const auto& [type, move] : kMoves) {
        SCOPED_TRACE(type);
        document->ClearSelection();
        // R comes last and so becomes the tail of the selection, which AlignToLast takes as its
        // reference.
        Select({b, r});
        document->AlignSelection(type, KorvaneCadDoc::AlignToLast);
        EXPECT_NEAR(Min(b).x, kBx0 + move.x, 1e-9);
        EXPECT_NEAR(Min(b).y, kBy0 + move.y, 1e-9);
        // Types 0 to 2 move the selection as a whole, R included, so only the later types can
        // expect R to stay where it was.
        if (type > 2) {
            EXPECT_EQ(Min(r).x, kRx0) << "the reference stays";
            // R must still be the tail after the move, or a second alignment would measure against
            // another object.
            EXPECT_EQ(document->GetSelection().GetTail(), r);
        }
        ASSERT_EQ(UndoCount(), 1u);
        EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 319);
        document->OnEditUndo();
        EXPECT_EQ(Min(b), gePoint2(kBx0, kBy0));
        EXPECT_EQ(Min(r), gePoint2(kRx0, kRy0));
        // Emptied so that the next round again finds exactly one step.
        document->GetUndoManager().Clear();
    }
    // Numbers just outside the range 0 to 17 are ignored: no move and no undo step.
    document->ClearSelection();
    Select({b, r});
    for (int type : {-1, 18})
        document->AlignSelection(type, KorvaneCadDoc::AlignToLast);
    EXPECT_EQ(Min(b), gePoint2(kBx0, kBy0));
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(Alignment, TheCommandsAlignAgainstTheLastSelectedObject)
{
    kcCadContour* b = AddRect(kBx0, kBy0, kBx1, kBy1);
    kcCadContour* r = AddRect(kRx0, kRy0, kRx1, kRy1);
    // Command id to alignment type. Two commands, 32948 and 32938, lead to type 0; the corner
    // types 8 to 11 do not appear here.
    const std::map<int, int> types = {{32949, 3},  {32950, 4},  {32945, 5},  {32946, 6},  {32947, 7},
                                      {32953, 12}, {32954, 13}, {33678, 14}, {33677, 15}, {33675, 16},
                                      {33676, 17}, {32948, 0},  {32938, 0},  {33101, 1},  {33102, 2}};
    for (const auto& [id, type] : types) {
        SCOPED_TRACE(id);
        document->ClearSelection();
        Select({b, r});
        ASSERT_TRUE(Run(id));
        EXPECT_NEAR(Min(b).x, kBx0 + kMoves.at(type).x, 1e-9);
        EXPECT_NEAR(Min(b).y, kBy0 + kMoves.at(type).y, 1e-9);
        document->OnEditUndo();
        // An assertion that stops the test, since a B left out of place would make the expected
        // positions of the following commands wrong.
        ASSERT_EQ(Min(b), gePoint2(kBx0, kBy0));
    }
}

// Two separate reasons for doing nothing: no second object to measure against, and an application
// that is busy.
TEST_F(Alignment, OneSelectedObjectOrABusyApplicationMovesNothing)
{
    kcCadContour* b = AddRect(kBx0, kBy0, kBx1, kBy1);
    kcCadContour* r = AddRect(kRx0, kRy0, kRx1, kRy1);
    // With B alone, B is both first and last, so neither reference leaves anything to move.
    Select({b});
    for (int reference : {KorvaneCadDoc::AlignToFirst, KorvaneCadDoc::AlignToLast})
        document->AlignSelection(4, reference);
    EXPECT_EQ(Min(b), gePoint2(kBx0, kBy0));
    // Adds R to the selection that already holds B; from here on the alignment would work if the
    // application were not busy.
    Select({r});
    {
        // The application counts as busy for as long as this object lives, that is until the end
        // of the inner block.
        utWorkingFlag busy;
        document->AlignSelection(4, KorvaneCadDoc::AlignToLast);
        // The command still reports that it was handled, although it moves nothing.
        ASSERT_TRUE(Run(32948));
        ASSERT_TRUE(Run(33101));
        EXPECT_EQ(Min(b), gePoint2(kBx0, kBy0));
        // 32938 has no busy test of its own.
        ASSERT_TRUE(Run(32938));
        EXPECT_NE(Min(b), gePoint2(kBx0, kBy0));
    }
    // The one step belongs to 32938; the calls that were turned down left none.
    EXPECT_EQ(UndoCount(), 1u);
}

TEST_F(Alignment, TheVectorExtentsLeaveOutTheSystemLayers)
{
    geBox2 box;
    document->GetVectorExtents(box);
    // Without vectors the box stays unset instead of becoming an empty box at the origin.
    EXPECT_TRUE(box.isUnset());
    AddRect(10, 20, 30, 40);
    // A 10 x 10 square at (50, 0) on the second layer. Together with the rectangle it gives (10,
    // 0)-(60, 40), so both ordinary layers must be counted.
    AddSquare(50, 1);
    kcCadLayer* previews = document->GetLayers().GetToolpathPreviewLayer(true);
    ASSERT_TRUE(previews->IsSystemLayer());
    auto far = std::make_unique<kdContour>();
    // Reaches far beyond the other vectors on both sides, so counting the system layer would
    // change both corners of the box.
    far->MoveTo2D({-500, -500});
    far->LineTo2D({900, 900});
    previews->AddObject(std::make_unique<kcCadContour>(std::move(far)), false);
    document->GetVectorExtents(box);
    EXPECT_EQ(box.min, gePoint2(10, 0));
    EXPECT_EQ(box.max, gePoint2(60, 40));
}

TEST_F(Alignment, CentringWithoutAMaterialSizeChangesNothing)
{
    kcCadContour* b = AddRect(kBx0, kBy0, kBx1, kBy1);
    Select({b});
    // A default block has no size, which leaves the job without a material to centre on.
    block = mcMaterialBlock();
    geBox2 material;
    EXPECT_FALSE(document->GetMaterialExtents(material));
    EXPECT_TRUE(material.isUnset());
    // The commands that centre on the material, covering types 0, 1 and 2. They report success
    // even though there is nothing to do.
    for (int id : {32938, 32948, 33101, 33102})
        ASSERT_TRUE(Run(id));
    document->AlignSelection(0, KorvaneCadDoc::AlignToMaterial);
    EXPECT_EQ(Min(b), gePoint2(kBx0, kBy0));
    EXPECT_EQ(b->GetExtents().max, gePoint2(kBx1, kBy1));
    EXPECT_EQ(UndoCount(), 0u);
    // A centring that does nothing must not mark the job as changed either.
    EXPECT_FALSE(document->IsModified());
}

TEST_F(Alignment, ShiftMovesTheObjectsAsOneBlockAndTheReferenceStaysLast)
{
    kcCadContour* b1 = AddRect(10, 10, 20, 15);
    kcCadContour* b2 = AddRect(30, 0, 35, 5);
    kcCadContour* r = AddRect(kRx0, kRy0, kRx1, kRy1);
    Select({b1, b2, r});
    // With Shift held, the objects other than the reference are treated as one box. Its left edge
    // is at 10 and goes to 100, so both objects move by 90 and b2 goes from 30 to 120.
    keys = {kKeyShift};
    ASSERT_TRUE(Run(32950)); // left edges
    EXPECT_EQ(Min(b1).x, 100) << "the leftmost meets the reference";
    EXPECT_EQ(Min(b2).x, 120) << "the others keep their distance";
    EXPECT_EQ(document->GetSelection().GetTail(), r);
    EXPECT_EQ(document->GetSelection().GetCount(), 3);

    // Without Shift the same two objects move by different amounts: b1 from a right edge of 120 -
    // 10 = 110 by 30, b2 from 125 by 15.
    keys.clear();
    ASSERT_TRUE(Run(32945)); // right edges, each on its own, against the same reference
    EXPECT_EQ(b1->GetExtents().max.x, kRx1);
    EXPECT_EQ(b2->GetExtents().max.x, kRx1);
    EXPECT_EQ(Min(r), gePoint2(kRx0, kRy0));

    // One undo for each of the two commands, back to the places before the first.
    document->OnEditUndo();
    document->OnEditUndo();
    EXPECT_EQ(Min(b1), gePoint2(10, 10));
    EXPECT_EQ(Min(b2), gePoint2(30, 0));
}

TEST_F(Alignment, TheFirstObjectCanBeTheReferenceAndStaysFirst)
{
    kcCadContour* r = AddRect(kRx0, kRy0, kRx1, kRy1);
    kcCadContour* b = AddRect(kBx0, kBy0, kBx1, kBy1);
    Select({r, b});
    // Type 7 lines up the bottom edges, here with the head as reference: B goes from y = 10 to 50.
    document->AlignSelection(7, KorvaneCadDoc::AlignToFirst);
    EXPECT_EQ(Min(b).y, kRy0);
    EXPECT_EQ(document->GetSelection().GetHead(), r);
}

TEST_F(Alignment, SpacingSharesTheRangeBetweenTheObjects)
{
    struct Case {
        int direction;
        bool endGaps;
        std::vector<double> starts; // left edges, or top edges top down
    };
    // The sizes 10, 20 and 30 leave 40 of the range of 100 free. Without end gaps that makes two
    // gaps of 20, so the starts are 0, 0 + 10 + 20 = 30 and 30 + 20 + 20 = 70. With end gaps it
    // makes four gaps of 10. Direction 12 runs along x, direction 0 down from the top.
    const Case cases[] = {
        {12, false, {0, 30, 70}},
        {12, true, {10, 30, 60}},
        {0, false, {100, 70, 30}},
        {0, true, {90, 70, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.endGaps);
        std::vector<GUID> ids;
        std::vector<kcCadContour*> objects;
        for (double size : {10.0, 20.0, 30.0}) {
            // The objects start at (500, 500), outside the range, so a correct position cannot be
            // left over from before the call.
            objects.push_back(c.direction == 12 ? AddRect(500, 500, 500 + size, 505)
                                                : AddRect(500, 500, 505, 500 + size));
            ids.push_back(objects.back()->GetId());
        }
        ids.push_back(GUID::Create()); // found nowhere: passed over
        std::vector<geMatrix3> matrices;
        ASSERT_TRUE(document->SpaceObjectsEvenly(ids, c.direction, geBox2({0, 0}, {100, 100}), c.endGaps, matrices));
        // Three matrices for four GUIDs: the unknown one gets no entry.
        ASSERT_EQ(matrices.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const geBox2& box = objects[i]->GetExtents();
            EXPECT_NEAR(c.direction == 12 ? box.min.x : box.max.y, c.starts[i], 1e-9) << i;
            // The matrix must describe the move that was really made. The corner (500, 500) is
            // shifted in x as far as the box was, and not at all when spacing runs vertically.
            EXPECT_NEAR(matrices[i].project({500, 500}).x - 500, c.direction == 12 ? box.min.x - 500 : 0, 1e-9);
        }
    }
    // Spacing moves the objects but records no undo step of its own.
    EXPECT_EQ(UndoCount(), 0u);

    // The GUIDs handed back pair each matrix with the object it moved, unknown GUIDs left out;
    // one object without end gaps has no gap to share and stays.
    kcCadContour* lone = AddRect(500, 500, 510, 505);
    const GUID unknown = GUID::Create();
    std::vector<geMatrix3> matrices;
    std::vector<GUID> moved;
    EXPECT_FALSE(document->SpaceObjectsEvenly({unknown, lone->GetId()}, 12, geBox2({0, 0}, {100, 100}), false, matrices,
                                              &moved));
    EXPECT_NEAR(lone->GetExtents().min.x, 500, 1e-9);
    EXPECT_TRUE(matrices.empty());
    ASSERT_TRUE(
        document->SpaceObjectsEvenly({unknown, lone->GetId()}, 12, geBox2({0, 0}, {100, 100}), true, matrices, &moved));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], lone->GetId());
    EXPECT_EQ(matrices.size(), 1u);
    // The lone object is 10 wide in a range of 100, so the two end gaps are 90 / 2 = 45 each.
    EXPECT_NEAR(lone->GetExtents().min.x, 45, 1e-9);
    std::vector<geMatrix3> none;
    // An empty list and a list of unknown GUIDs are both refused, and the output stays empty.
    EXPECT_FALSE(document->SpaceObjectsEvenly({}, 12, geBox2({0, 0}, {1, 1}), false, none));
    EXPECT_FALSE(document->SpaceObjectsEvenly({GUID::Create()}, 12, geBox2(), false, none));
    EXPECT_TRUE(none.empty());
}

TEST_F(Alignment, MirroringAboutTheRightEdgeWithTheGapLeavesTwoGapsClear)
{
    for (bool metric : {true, false}) {
        SCOPED_TRACE(metric);
        testsupport::ScopedUnits units(metric);
        kcCadContour* a = AddRect(0, 0, 10, 10);
        kcCadContour* b = AddRect(20, 5, 30, 8);
        // The same distance in both unit systems: 0.001 mm, divided by 25.4 for inches.
        const double gap = metric ? 0.001 : 0.000039370078740000005;
        geMatrix3 m;
        ASSERT_TRUE(document->MirrorObjects({a->GetId(), b->GetId()}, 1, {}, {}, true, false, &m));
        // The mirror line lies one gap beyond the right edge of the common box, at 30 + gap. A
        // point x goes to 2 * (30 + gap) - x, so b's right edge at 30 becomes its new left edge at
        // 30 + 2 * gap, and a's left edge at 0 becomes 60 + 2 * gap.
        EXPECT_NEAR(Min(b).x, 30 + 2 * gap, 1e-12);
        EXPECT_NEAR(a->GetExtents().max.x, 60 + 2 * gap, 1e-12);
        EXPECT_NEAR(m.project({30, 7}).x, 30 + 2 * gap, 1e-12);
        EXPECT_EQ(m.project({30, 7}).y, 7);
    }
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(Alignment, MirrorTypesAndTheirRefusals)
{
    // The flag matters for types 4 and 5, which mirror about the object's own centre or about the
    // centre of the material. For type 4 the own centre x = 20 leaves the box as it was, while the
    // material's x = 100 takes 10 to 190 and 30 to 170.
    struct Case {
        int type;
        bool jobCentre;
        geBox2 expected;
    };
    // Material (0, 0)-(200, 100); the box (10, 20)-(30, 60).
    const Case cases[] = {
        {0, false, geBox2({-10, 20}, {10, 60})}, {2, false, geBox2({10, 60}, {30, 100})},
        {3, false, geBox2({10, -20}, {30, 20})}, {4, false, geBox2({10, 20}, {30, 60})},
        {4, true, geBox2({170, 20}, {190, 60})}, {5, true, geBox2({10, 40}, {30, 80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new rectangle per case, so that the mirrorings do not add up.
        kcCadContour* mirrored = AddRect(10, 20, 30, 60);
        ASSERT_TRUE(document->MirrorObjects({mirrored->GetId()}, c.type, {}, {}, false, c.jobCentre, nullptr));
        EXPECT_EQ(mirrored->GetExtents().min, c.expected.min);
        EXPECT_EQ(mirrored->GetExtents().max, c.expected.max);
    }
    kcCadContour* a = AddRect(10, 20, 30, 60);
    const GUID id = a->GetId();
    // About the line x = 0.
    ASSERT_TRUE(document->MirrorObjects({id}, 6, {0, 0}, {0, 1}, false, false, nullptr));
    EXPECT_EQ(a->GetExtents().min, gePoint2(-30, 20));
    ASSERT_TRUE(document->MirrorObjects({id}, 6, {0, 0}, {0, 1}, false, false, nullptr));

    // Handed to the refused calls below to show that a refusal leaves the caller's matrix alone.
    geMatrix3 untouched = geMatrix3::identity();
    // The two points that define the line are only 0.0005 apart, too close to give it a direction.
    EXPECT_FALSE(document->MirrorObjects({id}, 6, {5, 5}, {5.0005, 5}, false, false, &untouched));
    EXPECT_FALSE(document->MirrorObjects({id}, 7, {}, {}, false, false, &untouched));
    // One unknown GUID refuses the whole call, and the known object stays put. Even spacing
    // differs here, as it passes over unknown GUIDs.
    EXPECT_FALSE(document->MirrorObjects({id, GUID::Create()}, 0, {}, {}, false, false, &untouched));
    EXPECT_FALSE(document->MirrorObjects({}, 0, {}, {}, false, false, &untouched));
    EXPECT_TRUE(untouched.isIdentity(0));
    EXPECT_EQ(a->GetExtents().min, gePoint2(10, 20));

    // Without a material size the job has no centre, so type 4 with the job centre is refused.
    block = mcMaterialBlock();
    EXPECT_FALSE(document->MirrorObjects({id}, 4, {}, {}, false, true, nullptr)) << "no job centre";
    EXPECT_EQ(a->GetExtents().min, gePoint2(10, 20));
}

} // namespace
