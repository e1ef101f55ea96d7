// The node-editing tool over the 2D view's logic with synthetic events.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcContourHandleList.h"
#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/cmComponentUndoStates.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "components/kcDistortableObject.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/umUndoRedoManager.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingDrawSurface.h"
#include "testsupport/TestEnvironment.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcCadView.h"
#include "view2d/kcHandleEditTool.h"
#include "view2d/kcSnapManager.h"

namespace {

using Tool = kcHandleEditTool;

// A 300 x 200 view at 2 pixels a unit (pick tolerance 2 units); an open line (10,10) (40,10)
// (40,40) and a square elsewhere, with the node tool active.
class NodeTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The job hooks below hand out this block, so it is given its size before the document is
        // made.
        ASSERT_TRUE(block.SetBlock(true, 150, 100, 10, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        view.SetSurface(&surface);
        view.SetDocument(document.get());
        ASSERT_TRUE(view.OnSize(300, 200));
        view.SetMapping({0, 0}, 2);
        kcSnapSettings& snapping = kcSnapManager::Get().GetSettings();
        // With snapping on, a dragged node could land on nearby geometry rather than under the
        // mouse, and the exact positions expected below would not hold.
        snapping.snapGeometry = snapping.snapConstraints = snapping.snapJobCentreAndCorners = false;
        line = Add({{10, 10}, {40, 10}, {40, 40}});
        square = Add({{80, 10}, {100, 10}, {100, 30}, {80, 30}, {80, 10}});
        // Selected before the tool is activated, so the tool has handles to show from the start.
        document->GetSelection().Add(line, true, false);
        document->ActivateTool("kcHandleEditTool");
        tool = dynamic_cast<Tool*>(document->GetActiveTool());
        ASSERT_NE(tool, nullptr) << "the factory makes the node tool";
    }
    // The snap manager is shared by the whole program, so the settings changed above would
    // otherwise reach later tests.
    void TearDown() override { kcSnapManager::Get().Reset(); }

    // Needs at least one point. Repeating the first point at the end, as the square does, brings
    // the outline back to its start.
    kcCadContour* Add(std::initializer_list<gePoint2> points)
    {
        auto contour = std::make_unique<kdContour>(0.001);
        auto it = points.begin();
        contour->MoveTo2D(*it);
        for (++it; it != points.end(); ++it)
            contour->LineTo2D(*it);
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* raw = object.get();
        EXPECT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false));
        return raw;
    }
    // The point goes to a pixel and back, so the tool sees what a real mouse would give. At 2
    // pixels a unit, whole and half units come through unchanged; finer ones would not.
    void Press(const gePoint2& p, uint32_t flags = 0)
    {
        const utPixelPoint px = view.WorldToScreen(p);
        tool->LButtonDown(&view, flags | kMouseLeft, px.x, px.y, view.ScreenToWorld(px));
    }
    // The left button counts as held unless the caller passes 0, which makes the move a plain
    // hover.
    void Move(const gePoint2& p, uint32_t flags = kMouseLeft)
    {
        const utPixelPoint px = view.WorldToScreen(p);
        tool->MouseMove(&view, flags, px.x, px.y, view.ScreenToWorld(px));
    }
    void Release(const gePoint2& p, uint32_t flags = 0)
    {
        const utPixelPoint px = view.WorldToScreen(p);
        tool->LButtonUp(&view, flags, px.x, px.y, view.ScreenToWorld(px));
    }
    // One press, one move and one release. flags carries only modifier keys, since Press and the
    // move add the button themselves.
    void Drag(const gePoint2& from, const gePoint2& to, uint32_t flags = 0)
    {
        Press(from, flags);
        Move(to, flags | kMouseLeft);
        Release(to, flags);
    }
    void Key(int key, const gePoint2& at = {}, uint32_t flags = 0)
    {
        const utPixelPoint px = view.WorldToScreen(at);
        tool->KeyDown(&view, key, 1, flags, px.x, px.y, at);
    }
    // The start of each span and then the end of the last, so two spans give three nodes; a closed
    // outline lists its first point twice.
    std::vector<gePoint2> Nodes(kcCadContour* object)
    {
        std::vector<gePoint2> points;
        for (const kdSpan* span : object->GetContour()->GetSpanList())
            points.push_back({span->GetStart().x, span->GetStart().y});
        points.push_back({object->GetEndPoint().x, object->GetEndPoint().y});
        return points;
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
    // State 0 is the newest step. With no steps the result is 0, which none of the expected names
    // equals.
    int LastUndoName()
    {
        umUndoRedoManager& undo = document->GetUndoManager();
        return undo.GetUndoCount() ? undo.GetUndoState(0)->GetNameId() : 0;
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    // The hooks refer to block, which is declared above them and so is destroyed after them.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    // The document is built on this manager, so it is declared first and outlives it.
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    testsupport::RecordingDrawSurface surface{300, 200};
    kcCadView view;
    Tool* tool = nullptr;
    kcCadContour* line = nullptr;
    kcCadContour* square = nullptr;
};

} // namespace

TEST_F(NodeTool, ADragUnderThePickToleranceChangesNothingARealOneIsOneUndo)
{
    ASSERT_NE(tool->GetHandleList(), nullptr);
    const std::vector<gePoint2> before = Nodes(line);
    // The drag is sqrt(1 + 0.25), about 1.12 units long.
    Drag({40, 10}, {41, 10.5}); // within the tolerance of 2 units
    EXPECT_EQ(Nodes(line), before);
    EXPECT_EQ(UndoCount(), 0u);

    Drag({40, 10}, {50, 0});
    EXPECT_EQ(Nodes(line), (std::vector<gePoint2>{{10, 10}, {50, 0}, {40, 40}}));
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(LastUndoName(), 299);
    document->OnEditUndo();
    bool restored = false;
    // The undone vector is searched for in the layer, not reached through line, so the test does
    // not depend on undo keeping the same object. The square has four spans and is passed over.
    for (kcCadObject* object : document->GetLayerManager()->GetActiveLayer()->GetObjects())
        if (auto* vector = dynamic_cast<kcCadContour*>(object); vector && vector->GetSpanCount() == 2)
            restored = Nodes(vector) == before;
    EXPECT_TRUE(restored) << "one undo puts every node back";
}

TEST_F(NodeTool, DraggingAStraightMiddleInsertsANodeAndDragsIt)
{
    // (25, 10) is the middle of the first line, which runs from x 10 to x 40.
    Drag({25, 10}, {25, 0});
    EXPECT_EQ(Nodes(line), (std::vector<gePoint2>{{10, 10}, {25, 0}, {40, 10}, {40, 40}}));
    EXPECT_EQ(UndoCount(), 2u) << "the insert (294) and the move (299)";
    EXPECT_EQ(LastUndoName(), 299);
}

TEST_F(NodeTool, XLinesUpTwoSelectedNodesOnTheCurrentOneOnlyWithTwo)
{
    Press({40, 10});
    Release({40, 10});
    // The mouse is far from the line, at x 0, so nodes lined up on the mouse instead of on a node
    // would show.
    Key('X', {0, 100});
    EXPECT_EQ(UndoCount(), 0u) << "one node: nothing";
    // A press without Shift replaces the selected node (40, 10), and the Shift press then adds to
    // the selection. The node pressed first gives the x: (40, 40) moves to (10, 40), and (40, 10)
    // stays.
    Press({10, 10});
    Release({10, 10});
    Press({40, 40}, kMouseShift);
    Release({40, 40}, kMouseShift);
    Key('X', {0, 100});
    EXPECT_EQ(LastUndoName(), 424);
    EXPECT_EQ(Nodes(line), (std::vector<gePoint2>{{10, 10}, {40, 10}, {10, 40}}));
}

TEST_F(NodeTool, ASecondSelectedObjectLeavesNoSelectionAndEmptySpaceEndsEditing)
{
    document->GetSelection().Add(square, true, false);
    // A hover without a button is enough for the tool to notice that two objects are selected.
    Move({120, 80}, 0);
    EXPECT_TRUE(document->GetSelection().IsEmpty());

    std::vector<int> commands;
    utWindowHooks hooks;
    // The address of this local stands for the main window's handle. It and commands are declared
    // before posted, so they outlive the hooks that refer to them.
    int window = 0;
    hooks.mainWindow = [&window] { return WindowHandle(&window); };
    hooks.postCommand = [&](int command) { commands.push_back(command); };
    testsupport::ScopedWindowHooks posted{hooks};
    const utPixelPoint px = view.WorldToScreen({120, 80});
    tool->RButtonDown(&view, kMouseRight, px.x, px.y, {120, 80});
    EXPECT_EQ(commands, (std::vector<int>{33049}));
}

TEST_F(NodeTool, AGroupClickedAsksToUngroupAndIsNotKeptSelected)
{
    document->ClearSelection();
    auto group = std::make_unique<kcCadObjectGroup>();
    // Two level lines above the line and the square, so that the click at (20, 60) can meet only
    // the group.
    for (double y : {60.0, 80.0}) {
        auto contour = std::make_unique<kdContour>(0.001);
        contour->AddLine2D({10, y}, {40, y});
        ASSERT_TRUE(group->AddChild(std::make_unique<kcCadContour>(std::move(contour))));
    }
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(group), false));
    const size_t before = document->GetLayerManager()->GetActiveLayer()->GetObjectCount();

    // No comes first because it leaves the group in place for the second round; after Yes there is
    // no group left to click.
    for (int answer : {IDNO, IDYES}) {
        testsupport::Messages().Clear();
        // Queued before the press, since the question is asked during the click.
        testsupport::Messages().QueueAnswer(answer);
        Press({20, 60});
        Release({20, 60});
        ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
        EXPECT_EQ(testsupport::Messages().Boxes()[0].text, LoadStringId(382));
        EXPECT_TRUE(document->GetSelection().IsEmpty());
        EXPECT_EQ(tool->GetHandleList(), nullptr);
    }
    // One group goes and its two lines come in: before - 1 + 2.
    EXPECT_EQ(document->GetLayerManager()->GetActiveLayer()->GetObjectCount(), before + 1) << "ungrouped on yes";
}

TEST_F(NodeTool, HidingTheEditedObjectsLayerClearsTheSelection)
{
    kcCadLayerManager* layers = document->GetLayerManager();
    auto other = std::make_unique<kcCadLayer>("Other");
    kcCadLayer* hidden = other.get();
    ASSERT_TRUE(layers->AddLayer(std::move(other), -1));
    ASSERT_TRUE(layers->HideLayer(hidden));
    EXPECT_FALSE(document->GetSelection().IsEmpty()) << "another layer hidden: editing goes on";
    // The layer is looked up by the id of the edited line, so this is the layer being edited and
    // not the one just added.
    ASSERT_TRUE(layers->HideLayer(layers->FindLayerById(line->GetLayerId())));
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    EXPECT_EQ(tool->GetHandleList(), nullptr);
}

TEST_F(NodeTool, AltKeepsADragToItsLongerAxis)
{
    bool alt = true;
    utAppHooks keys;
    // Refers to alt itself, so setting it to false further down releases the key while the hook
    // stays in place.
    keys.isKeyDown = [&alt](int key) { return alt && key == kKeyAlt; };
    testsupport::ScopedAppHooks held{keys};
    // 10 across and 3 up, so x is the longer axis and the 3 is dropped.
    Drag({40, 10}, {50, 13});
    EXPECT_EQ(Nodes(line), (std::vector<gePoint2>{{10, 10}, {50, 10}, {40, 40}})) << "x moves, y stays";
    Drag({50, 10}, {52, 30});
    EXPECT_EQ(Nodes(line), (std::vector<gePoint2>{{10, 10}, {50, 30}, {40, 40}})) << "y moves, x stays";
    EXPECT_EQ(UndoCount(), 2u);
    // Locked to its short side a drag may fall under the pick tolerance: it is a click.
    Drag({50, 30}, {51.5, 60});
    // The 1.5 across is dropped, and x stays at 50.
    EXPECT_EQ(Nodes(line)[1], (gePoint2{50, 60}));
    alt = false;
    Drag({50, 60}, {53, 64});
    EXPECT_EQ(Nodes(line)[1], (gePoint2{53, 64})) << "without Alt both components move";
}

TEST_F(NodeTool, AControlPointStopsOnePickToleranceFromItsNode)
{
    document->ClearSelection();
    auto contour = std::make_unique<kdContour>(0.001);
    // Start and end first, then the two control points: the curve runs from (10, 60) to (40, 60).
    ASSERT_TRUE(contour->AddBezier2D({10, 60}, {40, 60}, {20, 70}, {30, 70}));
    auto owned = std::make_unique<kcCadContour>(std::move(contour));
    kcCadContour* curve = owned.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(owned), false));
    document->GetSelection().Add(curve, true, false);
    // The selection was changed without an event reaching the tool, so it has to be told to build
    // its handles anew.
    tool->Refresh(&view);
    ASSERT_NE(tool->GetHandleList(), nullptr);
    // The first control point (20, 70) dragged onto its node (10, 60) stops on the line from the
    // node through its start, one pick tolerance (2 units) away.
    Drag({20, 70}, {10.5, 60.5});
    const gePoint2 control = curve->GetContour()->FirstSpan()->GetControlPoint(0);
    // The target is only about 0.71 from the node. The control point starts in direction (10, 10)
    // from it, so it stops at 2 / √2 = 1.414 each way, near (11.41, 61.41).
    EXPECT_NEAR((control - gePoint2{10, 60}).length(), view.GetPickTolerance(), 1e-9);
    EXPECT_NEAR(control.x - 10, control.y - 60, 1e-9) << "on the line through its start";
}

TEST_F(NodeTool, ACancelledDragLeavesTheSurfaceAsItWas)
{
    Press({40, 10});
    // Drawn after the press, so the picture kept for comparison already shows the pressed node's
    // state.
    view.OnDraw();
    const std::vector<uint32_t> before = surface.pixels;
    Move({55, 20});
    Move({60, 25});
    EXPECT_NE(surface.pixels, before) << "the preview and the handles are drawn";
    // Back to about 0.71 units from the press, under the pick tolerance, so the release counts as
    // a click and the preview has to go.
    Move({40.5, 10.5});
    Release({40.5, 10.5});
    view.OnDraw();
    EXPECT_TRUE(surface.pixels == before);
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(NodeTool, ATextBlockClickedAsksForCurvesAndOnYesBecomesThem)
{
    document->ClearSelection();
    txtTtfFont font(txtLogFont::ForFace("DejaVu Sans", false, false));
    ASSERT_FALSE(font.HasFailed()) << "DejaVu Sans is missing: install fonts-dejavu-core";
    font.SetSize(10);
    auto owned = std::make_unique<txtBlock>(Utf8ToUtf16("I"), font, gePoint2{20, 60}, gePoint2{1, 0}, false);
    txtBlock* text = owned.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(owned), false));
    const geBox2 box = text->GetExtents();
    const gePoint2 at{box.min.x, (box.min.y + box.max.y) / 2};
    // No has to leave the text where it is, since the second round clicks the same spot.
    for (int answer : {IDNO, IDYES}) {
        testsupport::Messages().Clear();
        testsupport::Messages().QueueAnswer(answer);
        Press(at);
        Release(at);
        ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
        EXPECT_EQ(testsupport::Messages().Boxes()[0].text, LoadStringId(373));
        EXPECT_TRUE(document->GetSelection().IsEmpty());
        EXPECT_EQ(tool->GetHandleList(), nullptr);
    }
    bool curves = false, textLeft = false;
    for (kcCadObject* object : document->GetLayerManager()->GetActiveLayer()->GetObjects()) {
        // text is only compared, never followed: after Yes the block it pointed to may be gone.
        textLeft |= object == text;
        // The line and the square from the set-up are contours too, so they are left out.
        curves |= object != line && object != square && dynamic_cast<kcCadContour*>(object) != nullptr;
    }
    EXPECT_TRUE(curves) << "on yes the text became curves";
    EXPECT_FALSE(textLeft);
}

TEST(NodeToolRecords, AComponentDistorterKeepsItsEnvelopeOtherSelectionsTheirObjects)
{
    kcCadObjectList selection(false);
    // With nothing selected there is nothing to record, and the result is null.
    EXPECT_EQ(kcHandleEditTool::MakeSelectionRecord(299, &selection), nullptr);
    kcComponentEnvelopeDistorter distorter;
    selection.AddTail(&distorter);
    std::unique_ptr<umUndoRedoState> record = kcHandleEditTool::MakeSelectionRecord(299, &selection);
    EXPECT_NE(dynamic_cast<umModelEnvelopeEditState*>(record.get()), nullptr);
    EXPECT_EQ(record->GetNameId(), 299);
    kcCadContour vector;
    selection.AddTail(&vector);
    // The envelope's record is kept for a distorter selected alone; with another object beside it,
    // both go into the general vector record.
    EXPECT_NE(dynamic_cast<umVectorModifyState*>(kcHandleEditTool::MakeSelectionRecord(300, &selection).get()), nullptr)
        << "with a second object the vectors' record";
    // The list is declared first and so destroyed last; emptied here, it does not outlive the two
    // local objects while still pointing at them.
    selection.RemoveAll();
}

TEST_F(NodeTool, DraggingAnEnvelopesCornerBendsItsObjectInOneUndo)
{
    document->ClearSelection();
    document->GetSelection().Add(square, true, false);
    // Built from the selection, so the square has to be the only object selected at this point.
    auto owned = std::make_unique<kcContourEnvelopeDistorter>(&document->GetSelection(), 0.01, 0);
    ASSERT_NE(owned->GetDistortable(), nullptr);
    kcContourEnvelopeDistorter* distorter = owned.get();
    ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(owned), false));
    // The distorter takes the square's place in the selection, so that the handles built by
    // Refresh are the envelope's.
    document->ClearSelection();
    document->GetSelection().Add(distorter, true, false);
    tool->Refresh(&view);
    ASSERT_NE(tool->GetHandleList(), nullptr);
    kcHandle* corner = tool->GetHandleList()->FindNearest({100, 30}, 1.0);
    ASSERT_NE(corner, nullptr);
    // Copied before the drag, which may rebuild the handles and leave corner pointing at nothing.
    const gePoint2 from = corner->position;
    // The top of the object inside the envelope, not of the envelope itself. It searches the layer
    // at each call, so it still works if undo puts another object in place; 0 means no envelope
    // was found.
    auto bentTop = [this] {
        double top = 0;
        for (kcCadObject* object : document->GetLayerManager()->GetActiveLayer()->GetObjects())
            if (auto* envelope = dynamic_cast<kcEnvelopeDistorter*>(object))
                if (geBox2 box; envelope->GetDistortable() && envelope->GetDistortable()->GetExtents(box))
                    top = box.max.y;
        return top;
    };
    const double before = bentTop();
    Drag(from, from + gePoint2{0, 20});
    // The corner rises by 20. How far the object follows depends on the envelope's shape, so a
    // rise of more than 5 is enough.
    EXPECT_GT(bentTop(), before + 5) << "the object inside follows the envelope";
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(LastUndoName(), 299);
    document->OnEditUndo();
    EXPECT_NEAR(bentTop(), before, 1e-6);
}
