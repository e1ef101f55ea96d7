// The document's grouping, text conversion, splitting, closing, joining and extending.
#include <gtest/gtest.h>

#include <memory>
#include <numbers>

#include "cad/kcCadObjectGroup.h"
#include "cad/kcContourShapes.h"
#include "components/ComponentPreviews.h"
#include "components/kcEnvelopeDistorter.h"
#include "document/tests/CommandFixture.h"
#include "document/tests/EditFixtures.h"
#include "geometry/kdSpan.h"
#include "text/txtBlock.h"

namespace documenttest {
namespace {

// Adds to the command fixture the lookups these tests share. Layer 0 is active and the select tool
// runs at the start of each test, so a result that lands on layer 0 from objects on layer 1 shows
// that the command used the active layer.
class Grouping : public DocumentCommands {
protected:
    void SetUp() override
    {
        DocumentCommands::SetUp();
        // The ids are message strings; tests compare the texts with Boxes() to tell which message
        // a command raised.
        SetStringTable({{374, "no text"}, {426, "bitmaps left out"}, {540, "previews left out"}});
        document->GetLayers().SetActiveLayer(layers[0]);
        document->ActivateSelectTool(0, 0);
    }

    txtBlock* AddText(const std::string& text, int layer = 0) { return AddObject(MakeTextBlock(text), layer); }
    // Collects a layer's objects in layer order, so tests may index the result. The match is by
    // dynamic_cast, so objects of classes derived from T are found too. Top level only: children
    // of a group are not visited.
    template <class T> std::vector<T*> All(int layer = 0) const
    {
        std::vector<T*> found;
        for (kcCadObject* object : layers[layer]->GetObjects())
            if (auto* as = dynamic_cast<T*>(object))
                found.push_back(as);
        return found;
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
    // State 0 is the most recent step. It is dereferenced unchecked, so at least one undo step
    // must exist.
    int NewestStepName() { return document->GetUndoManager().GetUndoState(0)->GetNameId(); }
};

// Compares x and y only; z is ignored.
void ExpectPoint(const gePoint3& p, const gePoint2& expected)
{
    EXPECT_NEAR(p.x, expected.x, 1e-9);
    EXPECT_NEAR(p.y, expected.y, 1e-9);
}

// -- Joining and closing

TEST_F(Grouping, JoiningPicksTheNearestEndsWithTiesInOrder)
{
    struct Case {
        const char* what;
        std::vector<gePoint2> a, b;
        gePoint2 start, end; // of the joined vector
    };
    // The two tie cases fix the order of preference. In the second, a's start (0,0) is 1 away from
    // both (0,1) and (1,0); start to start wins, so the result runs from (-10,0) to (1,0). In the
    // third, start to end and end to start are both 1 apart; start to end wins, leaving (10,0) and
    // (10,1) as the free ends.
    const Case cases[] = {
        {"starts nearest", {{0, 0}, {-10, 0}}, {{0, 1}, {0, 11}}, {-10, 0}, {0, 11}},
        {"start to start beats start to end", {{0, 0}, {-10, 0}}, {{0, 1}, {1, 0}}, {-10, 0}, {1, 0}},
        {"start to end beats end to start", {{0, 0}, {10, 0}}, {{10, 1}, {0, -1}}, {10, 0}, {10, 1}},
        {"end to start", {{0, 0}, {10, 0}}, {{11, 0}, {20, 5}}, {0, 0}, {20, 5}},
        {"end to end", {{0, 0}, {10, 0}}, {{20, 5}, {11, 0}}, {0, 0}, {20, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection is emptied before its objects are deleted, and the undo list is cleared so
        // that the count of one below belongs to this case alone.
        document->ClearSelection();
        layers[0]->DeleteAllObjects();
        document->GetUndoManager().Clear();
        Select({AddOpenVector(c.a), AddOpenVector(c.b)});
        ASSERT_TRUE(Run(33091));
        std::vector<kcCadContour*> vectors = All<kcCadContour>();
        ASSERT_EQ(vectors.size(), 1u);
        ExpectPoint(vectors[0]->GetStartPoint(), c.start);
        ExpectPoint(vectors[0]->GetEndPoint(), c.end);
        EXPECT_TRUE(vectors[0]->IsSelected());
        ASSERT_EQ(UndoCount(), 1u);
        EXPECT_EQ(NewestStepName(), 371);
        // A join takes two vectors away and adds one, and a single undo has to reverse all of it.
        document->OnEditUndo();
        EXPECT_EQ(All<kcCadContour>().size(), 2u);
    }
}

TEST_F(Grouping, ClosingReplacesTheVectorAndKeepsNodeEditing)
{
    // Placed on layer 1 while layer 0 is active: the closed vector is looked up on layer 1 again,
    // so closing keeps the original's layer.
    kcCadContour* open = AddOpenVector({{0, 0}, {10, 0}, {10, 10}}, 1);
    open->SetColour(0x123456);
    Select({open});
    document->ActivateTool("kcHandleEditTool");
    ASSERT_TRUE(Run(33096));
    std::vector<kcCadContour*> vectors = All<kcCadContour>(1);
    ASSERT_EQ(vectors.size(), 1u);
    EXPECT_TRUE(vectors[0]->IsClosed());
    // Three points make two spans, and closing adds the third from (10,10) back to (0,0).
    EXPECT_EQ(vectors[0]->GetSpanCount(), 3);
    EXPECT_EQ(vectors[0]->GetColour(), 0x123456);
    EXPECT_EQ(NewestStepName(), 372);
    EXPECT_TRUE(document->IsHandleEditToolActive());

    // One vector with the join command is closed too; a closed one is refused.
    document->ActivateSelectTool(0, 0);
    EXPECT_FALSE(document->JoinSelectedVectors(1));
    // Still the one step from closing; the refused call recorded nothing.
    EXPECT_EQ(UndoCount(), 1u);
}

// -- Grouping

TEST_F(Grouping, GroupingIsOneStepAndLeavesOutWhatCannotJoin)
{
    kcCadContour* a = AddSquare(0, 1);
    kcCadContour* b = AddSquare(20, 1);
    kcCadObject* preview = AddObject(std::make_unique<kcCadModelPreview>(), 1);
    Select({a, b, preview});
    ASSERT_TRUE(Run(33078));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"previews left out"});
    std::vector<kcCadObjectGroup*> groups = All<kcCadObjectGroup>(0);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->GetChildCount(), 2u);
    // The group goes to the active layer 0 and takes the two squares off layer 1, while the
    // preview stays behind.
    EXPECT_EQ(layers[1]->GetObjectCount(), 1u); // the preview
    ASSERT_EQ(document->GetSelection().GetCount(), 1u);
    EXPECT_EQ(document->GetSelection().GetHead(), groups[0]);
    EXPECT_EQ(NewestStepName(), 306);

    document->OnEditUndo();
    EXPECT_EQ(layers[1]->GetObjectCount(), 3u);
    EXPECT_TRUE(layers[0]->GetObjects().IsEmpty());
}

TEST_F(Grouping, UngroupDissolvesOneOrAllLevelsOntoTheChosenLayer)
{
    // A group on layer 1 holding a vector and a group of two vectors.
    auto inner = std::make_unique<kcCadObjectGroup>();
    // Built once as a template. The outer group takes ownership of its children, so each case
    // below adds a clone of it.
    for (double x : {20.0, 40.0}) {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({x, 0});
        contour->LineTo2D({x + 5, 0});
        inner->AddChild(std::make_unique<kcCadContour>(std::move(contour)));
    }
    struct Case {
        bool shift, ctrl;
        size_t groups, vectors;
        int layer, name;
    };
    // Without keys only the outer level dissolves, leaving the inner group and one vector. Shift
    // dissolves every level into three vectors. Control keeps the results on the group's own layer
    // 1 instead of the active layer 0. The step name depends on the levels, not on the layer.
    const Case cases[] = {{false, false, 1, 1, 0, 307}, {true, false, 0, 3, 0, 308}, {true, true, 0, 3, 1, 308}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << c.ctrl);
        document->ClearSelection();
        layers[0]->DeleteAllObjects();
        layers[1]->DeleteAllObjects();
        auto outer = std::make_unique<kcCadObjectGroup>();
        outer->AddChild(inner->Clone());
        auto square = std::make_unique<kdContour>();
        square->MoveTo2D({0, 0});
        square->LineTo2D({0, 5});
        outer->AddChild(std::make_unique<kcCadContour>(std::move(square)));
        kcCadObjectGroup* group = AddObject(std::move(outer), 1);
        Select({group});
        // Keys held for the previous case would otherwise carry over into this one.
        keys.clear();
        if (c.shift)
            keys.insert(kKeyShift);
        if (c.ctrl)
            keys.insert(kKeyControl);
        ASSERT_TRUE(Run(33370));
        EXPECT_EQ(All<kcCadObjectGroup>(c.layer).size(), c.groups);
        EXPECT_EQ(All<kcCadContour>(c.layer).size(), c.vectors);
        EXPECT_EQ(document->GetSelection().GetCount(), c.groups + c.vectors);
        EXPECT_EQ(NewestStepName(), c.name);
        document->OnEditUndo();
        EXPECT_EQ(All<kcCadObjectGroup>(1).size(), 1u);
        // Counting over all layers catches loose pieces that undo might leave on layer 0.
        EXPECT_EQ(document->GetLayers().GetObjectCount(), 1u);
    }
}

// -- Text

TEST_F(Grouping, TextToCurvesReplacesTheBlocksOnTheActiveLayer)
{
    Select({AddSquare(0)});
    Run(33077);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"no text"});
    EXPECT_EQ(UndoCount(), 0u);

    document->ClearSelection();
    txtBlock* text = AddText("HO", 1);
    Select({text});
    ASSERT_TRUE(Run(33077));
    EXPECT_TRUE(All<txtBlock>(1).empty());
    // H has one outline, O two.
    std::vector<kcCadContour*> vectors = All<kcCadContour>(0);
    // The square from the first part is still on layer 0, beside the three outlines of the text.
    EXPECT_EQ(vectors.size(), 1u + 3u);
    EXPECT_EQ(document->GetSelection().GetCount(), 3u);
    for (kcCadContour* vector : vectors) {
        // Only the new outlines are selected, which keeps the square out of the check.
        if (vector->IsSelected()) {
            EXPECT_TRUE(vector->IsClosed());
        }
    }
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(NewestStepName(), 361);
    document->OnEditUndo();
    EXPECT_EQ(All<txtBlock>(1).size(), 1u);
    EXPECT_EQ(All<kcCadContour>(0).size(), 1u);
}

TEST_F(Grouping, SplittingTextGivesABlockPerLineInOneStep)
{
    txtBlock* single = AddText("one");
    txtBlock* two = AddText("one\ntwo");
    Select({single});
    // A block with one line has nothing to split, so the call fails and records no step.
    EXPECT_FALSE(document->SplitTextBlocks(&view));
    EXPECT_EQ(UndoCount(), 0u);
    document->AddToSelection(two);
    ASSERT_TRUE(document->SplitTextBlocks(&view));
    std::vector<txtBlock*> blocks = All<txtBlock>();
    ASSERT_EQ(blocks.size(), 3u);
    // The same pointer is expected: in a mixed selection the single-line block stays in place and
    // only the other is replaced by its two lines.
    EXPECT_EQ(blocks[0], single);
    EXPECT_EQ(blocks[1]->GetLineCount(), 1);
    EXPECT_EQ(blocks[2]->GetLineCount(), 1);
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(NewestStepName(), 484);
    document->OnEditUndo();
    EXPECT_EQ(All<txtBlock>().size(), 2u);
}

TEST_F(Grouping, EnvelopesBecomeRefittedCurves)
{
    kcCadContour* circle = AddObject(std::make_unique<kcCadContour>(MakeCircleContour({0, 0}, 20)));
    Select({circle});
    // The envelope is built from the current selection, so the circle must be selected here and
    // can leave the selection and the layer only afterwards.
    auto envelope = std::make_unique<kcContourEnvelopeDistorter>(&document->GetSelection(), 0.01, 0);
    ASSERT_NE(envelope->GetDistortable(), nullptr);
    document->ClearSelection();
    layers[0]->RemoveObject(circle);
    Select({AddObject(std::move(envelope))});
    ASSERT_TRUE(document->ConvertSelectionToCurves());
    std::vector<kcCadContour*> vectors = All<kcCadContour>();
    ASSERT_EQ(vectors.size(), 1u);
    const kdContour& curve = *vectors[0]->GetContour();
    // The contour search would also match an envelope that is itself a contour, so this rules out
    // that the original was simply left in place.
    EXPECT_EQ(dynamic_cast<kcEnvelopeDistorter*>(vectors[0]), nullptr);
    EXPECT_TRUE(vectors[0]->IsSelected());
    // Cubic pieces within the band of 50 x 0.001 either side, not the envelope's polyline.
    EXPECT_LT(curve.GetSpanCount(), 20);
    EXPECT_EQ(curve.GetSpan(0)->GetTypeCode(), kdSpan::TypeBezier);
    // The circle has diameter 20, so its area is about 314.16. A band of 0.05 along the
    // circumference of about 62.8 allows an error of about 3.14.
    EXPECT_NEAR(curve.GetArea(), std::numbers::pi * 100, 2 * std::numbers::pi * 10 * 0.05);
    EXPECT_EQ(NewestStepName(), 361);
}

// -- Extending

TEST_F(Grouping, ExtendingMeetsAtTheCrossingOfTheEndTangents)
{
    // The end tangents run along y = 0 and x = 10 and cross at (10,0), 5 beyond the end of a and 1
    // beyond the end of b. A limit of 2 therefore fails for a, while 100 is enough. The flag after
    // each vector picks its start when true and its end when false.
    kcCadContour* a = AddOpenVector({{0, 0}, {5, 0}});
    kcCadContour* b = AddOpenVector({{10, -5}, {10, -1}}, 1);
    kcCadContour* closed = AddSquare(50);
    EXPECT_FALSE(document->ExtendVectorToVector(a, false, a, true, 100));
    EXPECT_FALSE(document->ExtendVectorToVector(a, false, closed, false, 100));
    EXPECT_FALSE(document->ExtendVectorToVector(a, false, b, false, 2)); // the tangents are too short
    EXPECT_EQ(UndoCount(), 0u);

    ASSERT_TRUE(document->ExtendVectorToVector(a, false, b, false, 100));
    ASSERT_EQ(All<kcCadContour>(0).size(), 2u);
    // Extending replaces the vector, so it is fetched again rather than used through a. The
    // replacement comes after the closed square, hence index 1.
    kcCadContour* extendedA = All<kcCadContour>(0)[1];
    ExpectPoint(extendedA->GetEndPoint(), {10, 0});
    ExpectPoint(All<kcCadContour>(1)[0]->GetEndPoint(), {10, 0});
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(NewestStepName(), 923);

    ASSERT_TRUE(document->ExtendVectorToPoint(extendedA, true, {-5, 0}));
    ExpectPoint(All<kcCadContour>(0)[1]->GetStartPoint(), {-5, 0});
    // A default-constructed point is refused, and no step is added, which the two undos below rely
    // on.
    EXPECT_FALSE(document->ExtendVectorToPoint(All<kcCadContour>(0)[1], true, gePoint2()));

    // The first undo takes back the extension to the point, the second the meeting of both
    // vectors, which was one step although it changed two layers.
    document->OnEditUndo();
    document->OnEditUndo();
    ExpectPoint(All<kcCadContour>(0)[1]->GetEndPoint(), {5, 0});
    ExpectPoint(All<kcCadContour>(1)[0]->GetEndPoint(), {10, -1});
}

TEST_F(Grouping, ExtendingBothEndsOfOneVector)
{
    // A square missing its lower left corner: the ends' tangent lines cross at the corner.
    kcCadContour* open = AddOpenVector({{3, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 3}});
    // The start at (3,0) extends back along y = 0 and the end at (0,3) down along x = 0, each by
    // 3, so both reach (0,0).
    ASSERT_TRUE(document->ExtendVectorEndsToMeet(open, 100));
    std::vector<kcCadContour*> vectors = All<kcCadContour>();
    ASSERT_EQ(vectors.size(), 1u);
    ExpectPoint(vectors[0]->GetStartPoint(), {0, 0});
    ExpectPoint(vectors[0]->GetEndPoint(), {0, 0});
    EXPECT_EQ(NewestStepName(), 923);
    // Both end tangents of a straight line lie on that line, so there is no single crossing to
    // extend to.
    EXPECT_FALSE(document->ExtendVectorEndsToMeet(AddOpenVector({{0, 0}, {10, 0}}), 100)); // parallel
}

} // namespace
} // namespace documenttest
