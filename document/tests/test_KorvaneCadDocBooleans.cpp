// The document's contour conversions and the Boolean operations on the selection.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcContourShapes.h"
#include "cad/keEntityGroup.h"
#include "components/ComponentPreviews.h"
#include "document/tests/CommandFixture.h"
#include "document/tests/EditFixtures.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdSpan.h"
#include "shapes/shpSelectionHooks.h"
#include "text/txtBlock.h"

namespace documenttest {
namespace {

// The tests put vectors, texts and other objects on the fixture's layers, run a conversion or a
// Boolean, and judge the outcome by object counts, total area, the selection, the undo history and
// the messages shown. The areas are chosen so that each operation's result can be worked out by
// hand.
class Booleans : public DocumentCommands {
protected:
    void SetUp() override
    {
        // The base must come first: it provides the document and the layers used below.
        DocumentCommands::SetUp();
        // Short texts stand for the message ids, so a test can tell from the text which message
        // was shown.
        SetStringTable(
            {{101, "no memory"}, {102, "no vectors"}, {109, "too few"}, {110, "empty result"}, {383, "convert text?"}});
        // Objects added without a layer of their own go to the active layer, so it has to be a
        // known one.
        document->GetLayers().SetActiveLayer(layers[0]);
    }

    // The third argument is a diameter: a value of 20 gives a radius of 10.
    kcCadContour* AddCircle(double x, double y, double diameter, int layer = 0)
    {
        return AddObject(std::make_unique<kcCadContour>(MakeCircleContour({x, y}, diameter)), layer);
    }
    txtBlock* AddText(const std::string& text, int layer = 0) { return AddObject(MakeTextBlock(text), layer); }
    // The drawing's vectors on every layer, in layer order.
    std::vector<kcCadContour*> Vectors() const
    {
        // Looks only at the objects directly on a layer and does not go into groups; the cast
        // leaves out texts, bitmaps and previews. Within a layer the order of the objects is kept,
        // and some tests rely on it to tell an old vector from a new one.
        std::vector<kcCadContour*> found;
        for (kcCadLayer* layer : document->GetLayers().GetLayers())
            for (kcCadObject* object : layer->GetObjects())
                if (auto* vector = dynamic_cast<kcCadContour*>(object))
                    found.push_back(vector);
        return found;
    }
    // Adds up the vectors one by one, so an overlap counts twice: two overlapping 10 x 10 squares
    // give 200, and only a weld brings that down.
    double TotalArea() const
    {
        double area = 0;
        for (kcCadContour* vector : Vectors())
            area += vector->GetContour()->GetArea();
        return area;
    }
    size_t ObjectCount() const { return document->GetLayers().GetObjectCount(); }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
    // The newest step is at index 0.
    int NewestStepName() { return document->GetUndoManager().GetUndoState(0)->GetNameId(); }
};

// -- Contours to objects

TEST_F(Booleans, AddContourGroupRefusesEmptyGroupsAndMarksTheJobModified)
{
    // No group and a group without contours are treated alike: nothing is returned, added or
    // recorded, and the job stays unmodified.
    EXPECT_EQ(document->AddContourGroup(nullptr, false, true, 0, false, nullptr, 0, GUID::Null()), nullptr);
    EXPECT_EQ(document->AddContourGroup(std::make_unique<kdContourGroup>(true), false, true, 0, false, nullptr, 0,
                                        GUID::Null()),
              nullptr);
    EXPECT_EQ(ObjectCount(), 0u);
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_FALSE(document->IsModified());

    // Vectors added on their own: sheet 7 is beyond the job's one sheet, name 0 is 293.
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(MakeCircleContour({0, 0}, 10));
    group->AddContour(MakeCircleContour({20, 0}, 10));
    // Receives the objects made, in the order they were made.
    kcCadObjectList collected(false);
    // Hidden beforehand to show that adding to a layer makes it visible again.
    layers[1]->SetVisible(false);
    // The second argument asks for a single group object and the third for an undo step. Here that
    // means separate vectors and one step for both.
    kcCadObject* first =
        document->AddContourGroup(std::move(group), false, true, 0, false, &collected, 7, layers[1]->GetId());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(layers[1]->IsVisible());
    ASSERT_EQ(collected.GetCount(), 2u);
    EXPECT_EQ(collected.GetHead(), first);
    for (kcCadObject* object : collected) {
        // The sheet index asked for does not exist, so the vectors land on sheet 0.
        EXPECT_EQ(object->GetSheetIndex(), 0);
        EXPECT_EQ(object->GetLayerId(), layers[1]->GetId());
    }
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(NewestStepName(), 293);
    // A single undo takes out both vectors.
    document->OnEditUndo();
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(Booleans, AddContourGroupAsOneGroupObject)
{
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(MakeCircleContour({0, 0}, 10));
    group->AddContour(MakeCircleContour({20, 0}, 10));
    // Now as one group and without an undo step. A null layer GUID means the active layer, which
    // is layers[0].
    kcCadObject* made = document->AddContourGroup(std::move(group), true, false, 0, false, nullptr, -1, GUID::Null());
    auto* asGroup = dynamic_cast<kcCadObjectGroup*>(made);
    ASSERT_NE(asGroup, nullptr);
    EXPECT_EQ(asGroup->GetChildCount(), 2u);
    EXPECT_EQ(made->GetLayerId(), layers[0]->GetId());
    // The two circles are children of the group, so the layer itself holds one object.
    EXPECT_EQ(layers[0]->GetObjectCount(), 1u);
    EXPECT_EQ(UndoCount(), 0u);
}

// -- Objects to contours

TEST_F(Booleans, ContoursFromObjectsSkipsHiddenLayersAndReportsOpenContours)
{
    // A single line, hence a contour that cannot be closed.
    kcCadContour* open = AddOpenVector({{0, 0}, {10, 0}});
    kcCadContour* hidden = AddSquare(20, 1);
    layers[1]->SetVisible(false);
    kcCadObjectList objects(false);
    objects.AddTail(hidden);
    // With the fourth argument true, objects on hidden layers are left out. The only object is
    // hidden, so nothing remains: the result is null and the message is shown. The pointer for the
    // closed flag may be null.
    EXPECT_EQ(document->ContoursFromObjects(&objects, nullptr, true, true, true), nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"no vectors"});
    objects.AddTail(open);
    bool allClosed = true;
    // With the fourth argument false the hidden square counts as well, which gives two contours.
    std::unique_ptr<kdContourGroup> contours = document->ContoursFromObjects(&objects, &allClosed, true, false, true);
    ASSERT_NE(contours, nullptr);
    EXPECT_EQ(contours->GetCount(), 2);
    // One open contour is enough to clear the flag, although the square is closed.
    EXPECT_FALSE(allClosed);
}

TEST_F(Booleans, ContourGroupsFromObjectsNestsOrSplitsTheShapes)
{
    // A washer nests into one group; two overlapping squares give a group each; text gives a
    // group per letter.
    kcCadContour* outer = AddCircle(0, 0, 20);
    // Lies wholly inside the outer circle, so it becomes a hole in the same group.
    kcCadContour* inner = AddCircle(0, 0, 10);
    kcCadObjectList washer(false);
    washer.AddTail(outer);
    washer.AddTail(inner);
    std::unique_ptr<kdContourGroupList> nested = document->ContourGroupsFromObjects(&washer, 0.01, nullptr);
    ASSERT_NE(nested, nullptr);
    ASSERT_EQ(nested->GetCount(), 1);
    EXPECT_EQ(nested->GetAt(0)->GetCount(), 2);

    kcCadObjectList squares(false);
    // The squares cover x 50 to 60 and 55 to 65. They overlap but neither contains the other, so
    // there is nothing to nest.
    squares.AddTail(AddSquare(50));
    squares.AddTail(AddSquare(55));
    std::unique_ptr<kdContourGroupList> apart = document->ContourGroupsFromObjects(&squares, 0.01, nullptr);
    ASSERT_NE(apart, nullptr);
    EXPECT_EQ(apart->GetCount(), 2);

    kcCadObjectList text(false);
    text.AddTail(AddText("HOI"));
    std::unique_ptr<kdContourGroupList> letters = document->ContourGroupsFromObjects(&text, 0.01, nullptr);
    ASSERT_NE(letters, nullptr);
    // One text object still yields three groups, so the number of groups does not follow the
    // number of objects.
    ASSERT_EQ(letters->GetCount(), 3);
    EXPECT_EQ(letters->GetAt(1)->GetCount(), 2); // the O with its hole
}

TEST_F(Booleans, TheShapeCodeSeesTheSelectionWhileTheJobIsOpen)
{
    EXPECT_TRUE(ShapeJobIsOpen());
    // An open job with nothing selected gives null, not an empty list.
    EXPECT_EQ(ShapeSelectionGroups(0.01), nullptr);
    Select({AddCircle(0, 0, 20), AddCircle(0, 0, 10), AddSquare(50)});
    std::unique_ptr<kdContourGroupList> groups = ShapeSelectionGroups(0.01);
    ASSERT_NE(groups, nullptr);
    // Three vectors but two groups: the circles nest and the square stands alone.
    EXPECT_EQ(groups->GetCount(), 2);
    GUID id;
    EXPECT_FALSE(ShapeActiveComponent(id));
    // Once the document is gone the hooks must answer that no job is open instead of reaching for
    // the old document.
    document.reset();
    EXPECT_FALSE(ShapeJobIsOpen());
    EXPECT_EQ(ShapeSelectionGroups(0.01), nullptr);
}

TEST_F(Booleans, EntityGroupLayerIsTheFirstObjectsOrTheOneHoldingAll)
{
    kcCadContour* a = AddSquare(0, 1);
    kcCadContour* b = AddSquare(20, 1);
    kcCadContour* c = AddSquare(40, 0);
    Select({a, b});
    // Built from the current selection, so the selection has to be in place first.
    keEntityGroup same(document.get(), false, false);
    EXPECT_EQ(document->GetEntityGroupLayer(&same, false), layers[1]);
    EXPECT_EQ(document->FindGroupLayer(&same, false), layers[1]);
    // The added square is on another layer. A new group is built afterwards to take it in.
    document->AddToSelection(c);
    keEntityGroup mixed(document.get(), false, false);
    // With true the layer of the first object is enough; with false all objects must share one
    // layer, and a mixed group gives null.
    EXPECT_EQ(document->GetEntityGroupLayer(&mixed, true), layers[1]);
    EXPECT_EQ(document->GetEntityGroupLayer(&mixed, false), nullptr);
}

// -- Boolean operations

TEST_F(Booleans, EachOperationOfTwoOverlappingSquaresIsOneStep)
{
    // The command, the name of its undo step, and the area and number of vectors it should leave.
    struct Case {
        int command;
        int name;
        double area;
        int pieces;
    };
    // Squares of 10 x 10 at x 0 and x 5: union 150, difference 50, overlap 50, the rest 100.
    const Case cases[] = {{32861, 310, 150, 1}, {32862, 311, 50, 1}, {32863, 312, 50, 1}, {32864, 313, 100, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Deselected before the layer is emptied, so that the selection does not hold on to
        // deleted objects.
        document->ClearSelection();
        layers[0]->DeleteAllObjects();
        document->GetUndoManager().Clear();
        kcCadContour* a = AddSquare(0);
        kcCadContour* b = AddSquare(5);
        Select({a, b});
        ASSERT_TRUE(Run(c.command));
        // Only the last operation leaves two pieces: the strips from x 0 to 5 and 10 to 15, each 5
        // x 10, add up to 100.
        EXPECT_EQ(Vectors().size(), size_t(c.pieces));
        EXPECT_NEAR(TotalArea(), c.area, 1e-6);
        // The results replace the two squares in the selection, ready for a further operation.
        EXPECT_EQ(document->GetSelection().GetCount(), size_t(c.pieces));
        ASSERT_EQ(UndoCount(), 1u);
        EXPECT_EQ(NewestStepName(), c.name);

        // One undo restores both squares and also their place in the selection.
        document->OnEditUndo();
        EXPECT_EQ(Vectors().size(), 2u);
        EXPECT_NEAR(TotalArea(), 200, 1e-9);
        EXPECT_EQ(document->GetSelection().GetCount(), 2u);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Booleans, SubtractWithShiftKeepsTheLastSelectedVector)
{
    kcCadContour* a = AddSquare(0);
    kcCadContour* b = AddSquare(5);
    Select({a, b});
    // Without Shift the square that cuts is used up; with it, that square stays in the drawing.
    keys.insert(kKeyShift);
    ASSERT_TRUE(Run(32862));
    std::vector<kcCadContour*> vectors = Vectors();
    ASSERT_EQ(vectors.size(), 2u);
    // The kept square is still the same object, and the result comes after it in the layer.
    EXPECT_EQ(vectors[0], b);
    EXPECT_FALSE(b->IsSelected());
    // The square at x 0 loses its right half to the one at x 5, which leaves 5 x 10.
    EXPECT_NEAR(vectors[1]->GetContour()->GetArea(), 50, 1e-6);
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);
    EXPECT_TRUE(vectors[1]->IsSelected());
}

TEST_F(Booleans, WeldGivesOutlinesWithTheArcsRestored)
{
    // Apart: two vectors stay two.
    Select({AddSquare(0), AddSquare(20)});
    // Welding squares that do not touch still succeeds and loses no area.
    ASSERT_TRUE(Run(32861));
    EXPECT_EQ(Vectors().size(), 2u);
    EXPECT_NEAR(TotalArea(), 200, 1e-6);

    // Overlapping circles: one outline made of the circles' arcs where it follows them.
    document->ClearSelection();
    layers[0]->DeleteAllObjects();
    Select({AddCircle(0, 0, 20), AddCircle(10, 0, 20)});
    ASSERT_TRUE(Run(32861));
    std::vector<kcCadContour*> vectors = Vectors();
    ASSERT_EQ(vectors.size(), 1u);
    const kdContour& outline = *vectors[0]->GetContour();
    EXPECT_TRUE(outline.IsClosed());
    int arcs = 0;
    for (int i = 0; i < outline.GetSpanCount(); ++i)
        arcs += outline.GetSpan(i)->IsArc() ? 1 : 0;
    // Each circle contributes at least one arc to the outline.
    EXPECT_GE(arcs, 2);
    // A low bound on the number of spans shows that the arcs really were restored; circles left as
    // fine polygons would give many more.
    EXPECT_LE(outline.GetSpanCount(), 8);
    // Two discs of radius 10 whose centres lie 10 apart: 2 pi r^2 less the lens. Only the pieces
    // of arc next to the two crossings stay chords of the polygon at 0.01.
    const double r = 10, d = 10;
    // The overlap of two equal circles. For r = d = 10 it is 200 * acos(0.5) - 5 * sqrt(300),
    // about 209.4 - 86.6 = 122.8, so the welded area is about 628.3 - 122.8 = 505.5.
    const double lens = 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
    EXPECT_NEAR(outline.GetArea(), 2 * std::numbers::pi * r * r - lens, 0.2);
}

TEST_F(Booleans, SelectionsABooleanCannotUseChangeNothing)
{
    // Fewer than two objects, an empty result, a bitmap or a component preview in the selection.
    Select({AddSquare(0)});
    // A single object is refused with the message about too few.
    EXPECT_FALSE(document->BooleanOnSelection(KorvaneCadDoc::BooleanWeld));
    document->ClearSelection();
    Select({AddSquare(20), AddSquare(40)});
    // The squares cover x 20 to 30 and 40 to 50 and have no area in common. An empty result must
    // not delete them.
    EXPECT_FALSE(document->BooleanOnSelection(KorvaneCadDoc::BooleanIntersect));
    kcCadObject* bitmap = AddObject(std::make_unique<kcCadBitmap>());
    document->AddToSelection(bitmap);
    // There are still two usable squares in the selection; the bitmap alone makes the operation
    // refuse.
    EXPECT_FALSE(document->BooleanOnSelection(KorvaneCadDoc::BooleanWeld));
    // Taken out again so that the next refusal can only come from the preview.
    document->RemoveFromSelection(bitmap);
    document->AddToSelection(AddObject(std::make_unique<kcCadModelPreview>()));
    EXPECT_FALSE(document->BooleanOnSelection(KorvaneCadDoc::BooleanSubtract));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"too few", "empty result", "no vectors", "no vectors"}));
    // Three squares, the bitmap and the preview: the refused calls took nothing away and added
    // nothing.
    EXPECT_EQ(ObjectCount(), 5u);
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(Booleans, TextInTheSelectionIsConvertedOnYesInsteadOfTheOperation)
{
    kcCadContour* square = AddSquare(0);
    txtBlock* text = AddText("I");
    Select({square, text});
    // Answering no gives up the weld as well; the text is not simply left out of it.
    boxes.QueueAnswer(IDNO);
    Run(32861);
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(ObjectCount(), 2u);

    // Yes converts the text and ends there. The weld has to be started again by the user.
    boxes.QueueAnswer(IDYES);
    Run(32861);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"convert text?", "convert text?"}));
    // The letter became a vector beside the square, which the weld did not touch.
    std::vector<kcCadContour*> vectors = Vectors();
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0], square);
    // The conversion leaves nothing selected, so the vectors must be selected anew before a
    // Boolean can run.
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    // The step carries the name of the conversion, not 310 as a weld would.
    EXPECT_EQ(NewestStepName(), 361);
}

} // namespace
} // namespace documenttest
