// The select tool's right-click menu through a scripted menu: guides, greying, the layer lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "components/ComponentPreviews.h"
#include "components/cmGroupNode.h"
#include "components/cmModelNode.h"
#include "document/kcCadTool.h"
#include "document/kcDrawingAids.h"
#include "document/uiLayerNewDialog.h"
#include "document/umUndoRedoManager.h"
#include "foundation/services/utPopupMenu.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "view2d/View2dServices.h"
#include "view2d/kcViewSelectTool.h"
#include "view2d/tests/CadViewJob.h"

namespace {

// The menu shown last, and what the script chooses: a command, or an item of a list.
struct ScriptedMenu {
    int shown = 0;
    int menuId = 0;
    utPixelPoint at;
    utPopupMenuState state;
    int command = 0;
    utPopupListChoice item;
    // Copies the state before answering, so a test can look at the greying and the lists after the
    // click has returned. A chosen list item goes back through the state's listChoice pointer and
    // the call returns 0; a command id is returned only while item.kind is 0. A test that leaves
    // item set therefore has its command ignored.
    int operator()(int id, const utPixelPoint& point, const utPopupMenuState& s)
    {
        ++shown;
        menuId = id;
        at = point;
        state = s;
        if (item.kind && s.listChoice)
            *s.listChoice = item;
        return item.kind ? 0 : command;
    }
};

// A contour standing for a component, as the component's preview does: all the menu asks of it.
class StandInPreview : public kcCadContour, public kcComponentPreview {
public:
    // The outline passes to the contour base, but the component is held as a plain pointer and not
    // owned, so the node must outlive the preview. It may be null, which HasComponent reports as
    // no component.
    StandInPreview(std::unique_ptr<kdContour> outline, cmObjectNode* component)
        : kcCadContour(std::move(outline)), m_component(component)
    {
    }
    kcCadObject* GetCadObject() override { return this; }
    const GUID& GetComponentId() const override { return m_componentId; }
    void ClearComponentId() override {}
    void SetComponentId(const GUID&) override {}
    void CreateNewObjectId() override {}
    bool RecreateComponent() override { return false; }
    cmObjectNode* GetComponent() const override { return m_component; }
    bool HasComponent() const override { return m_component != nullptr; }
    bool UpdatePicture() override { return false; }
    void ReleasePicture() override {}
    void TransformObject(const geMatrix3&) override {}
    bool GetObjectExtents(geBox2& box) override
    {
        box = GetExtents();
        return true;
    }

private:
    cmObjectNode* m_component;
};

// Three squares A, B, C on the job's layer, and a second layer "Parts", in a 300 x 200 view at 2
// pixels a unit.
class SelectMenu : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ASSERT_TRUE(view.OnSize(300, 200));
        view.SetMapping({0, 0}, 2);
        // The tool is made through the document, so the test drives the same object that the
        // document holds as active, and the cast gives access to its hooks.
        document->ActivateSelectTool();
        tool = dynamic_cast<kcViewSelectTool*>(document->GetActiveTool());
        ASSERT_NE(tool, nullptr);
        first = document->GetLayerManager()->GetActiveLayer();
        auto layer = std::make_unique<kcCadLayer>("Parts");
        // The raw pointer is taken before the move, because the unique_ptr is empty once the layer
        // has been handed over. The index -1 puts the layer last: the list tests find "Parts" at
        // item 1, after the job's own layer.
        parts = layer.get();
        ASSERT_TRUE(document->GetLayerManager()->InsertLayerAt(std::move(layer), -1));
        a = Square(10, first);
        b = Square(50, first);
        c = Square(90, parts);
        kcSelectToolHooks hooks;
        // The hook only counts, so a click on a guide opens no real dialog.
        hooks.showGuideProperties = [this](kcIGuideLine*, kcICadView*) { ++guideDialogs; };
        tool->SetHooks(hooks);
    }
    // A square of side 20 from (x, 10) to (x + 20, 30), whose last line comes back to the start
    // before the ends are joined. With x at 10, 50 and 90 the squares cover 10 to 30, 50 to 70 and
    // 90 to 110, so they do not touch.
    static std::unique_ptr<kdContour> Outline(double x)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({x, 10});
        for (gePoint2 p : {gePoint2{x + 20, 10}, gePoint2{x + 20, 30}, gePoint2{x, 30}, gePoint2{x, 10}})
            contour->LineTo2D(p);
        contour->JoinEnds();
        return contour;
    }
    kcCadObject* Square(double x, kcCadLayer* layer)
    {
        auto object = std::make_unique<kcCadContour>(Outline(x));
        kcCadObject* raw = object.get();
        // The check is EXPECT and not ASSERT because a fatal assertion returns without a value,
        // which a function with a result cannot do.
        EXPECT_TRUE(layer->AddObject(std::move(object), false));
        return raw;
    }
    // Replaces the selection and does not add to it, so each call states the whole selection.
    void Select(std::initializer_list<kcCadObject*> objects)
    {
        document->GetSelection().Clear();
        for (kcCadObject* object : objects)
            document->GetSelection().Add(object, true, false);
    }
    void RightClick(const gePoint2& p)
    {
        // The point is turned into pixels and back again, so that the tool receives a pixel and a
        // world position that agree even where p falls between two pixels. The tests use (200, 90)
        // as a place away from all the squares.
        const utPixelPoint px = view.WorldToScreen(p);
        tool->RButtonDown(&view, kMouseRight, px.x, px.y, view.ScreenToWorld(px));
    }
    // Looks at the menu shown last. After a right-click that shows no menu, the answer still
    // belongs to the one before.
    bool Greyed(int id) const
    {
        return std::find(menu.state.greyed.begin(), menu.state.greyed.end(), id) != menu.state.greyed.end();
    }
    // The kind must be among the lists of the menu shown last, since the search result is
    // dereferenced directly. Kind 1 is the copy list and kind 2 the move list.
    const utPopupListMenu& List(int kind) const
    {
        return *std::find_if(menu.state.lists.begin(), menu.state.lists.end(),
                             [kind](const utPopupListMenu& l) { return l.kind == kind; });
    }

    // Members are built before SetUp runs, so the factory is already installed when the select
    // tool is activated.
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    ScriptedMenu menu;
    // std::ref makes the hook write into the fixture's own menu and not into a copy. The menu is
    // declared first and so is destroyed after the hook that refers to it.
    testsupport::ScopedHooks<utPopupMenuHook, &InstallPopupMenuHook> menuHook{std::ref(menu)};
    kcViewSelectTool* tool = nullptr;
    kcCadLayer* first = nullptr;
    kcCadLayer* parts = nullptr;
    kcCadObject *a = nullptr, *b = nullptr, *c = nullptr;
    int guideDialogs = 0;
};

TEST_F(SelectMenu, WithoutItsOwnHookTheToolOpensTheInstalledGuideDialog)
{
    // Empty hooks take away the counter from SetUp, so the click has to fall back on the installed
    // opener.
    tool->SetHooks({});
    kcIGuideLine* opened = nullptr;
    // Installing returns the opener that was there before. It is put back right after the click,
    // because the lambda refers to a local variable and must not stay installed beyond this test.
    const kcGuidePropertiesOpener saved =
        InstallGuidePropertiesOpener([&](kcIGuideLine* guide, kcICadView*) { opened = guide; });
    document->GetGuideLineManager()->SetVisible(true);
    kcIGuideLine* guide = document->AddHorizontalGuide(&view, {0, 60});
    RightClick({70, 60});
    InstallGuidePropertiesOpener(saved);
    EXPECT_EQ(opened, guide);
    EXPECT_EQ(menu.shown, 0);
}

TEST_F(SelectMenu, AGuideUnderTheCursorOpensItsDialogUnlessADragHoldsTheMouse)
{
    document->GetGuideLineManager()->SetVisible(true);
    ASSERT_NE(document->AddHorizontalGuide(&view, {0, 60}), nullptr);
    RightClick({70, 60});
    EXPECT_EQ(guideDialogs, 1);
    EXPECT_EQ(menu.shown, 0);
    // Capture stands for a drag in progress. The same click on the same guide then shows the menu,
    // and the dialog count stays at 1.
    view.SetCapture();
    RightClick({70, 60});
    view.ReleaseCapture();
    EXPECT_EQ(guideDialogs, 1);
    EXPECT_EQ(menu.shown, 1);
    EXPECT_EQ(menu.menuId, 221);
    EXPECT_EQ(menu.state.greyed.end(), std::find(menu.state.greyed.begin(), menu.state.greyed.end(), 33150))
        << "the guide can be deleted";
    // The menu opens 2 pixels to the right of and below the click, not exactly under the cursor.
    const utPixelPoint px = view.WorldToScreen({70, 60});
    EXPECT_EQ(menu.at.x, px.x + 2);
    EXPECT_EQ(menu.at.y, px.y + 2);
}

TEST_F(SelectMenu, TheMenuIsGreyedByTheSelection)
{
    // Each row gives a selection, the commands it must grey and those it must leave enabled. A
    // command in neither list is not checked, such as 33371 with one object selected. 33078 shows
    // the step from one object to two: greyed for A alone, enabled for A and B.
    struct Row {
        std::vector<kcCadObject*> selected;
        std::vector<int> greyed, enabled;
    } rows[] = {
        {{}, {57635, 57634, 33078, 33370, 33371, 33091, 33220, 33077, 33132, 33150}, {57637}},
        {{a}, {33078, 33220, 33370, 33091, 33077, 33132}, {57635, 57634}},
        {{a, b}, {33220, 33370, 33371, 33091}, {33078, 57635}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.selected.size() << " selected");
        document->GetSelection().Clear();
        for (kcCadObject* object : row.selected)
            document->GetSelection().Add(object, true, false);
        RightClick({200, 90});
        EXPECT_EQ(menu.shown > 0, true);
        for (int id : row.greyed)
            EXPECT_TRUE(Greyed(id)) << id;
        for (int id : row.enabled)
            EXPECT_FALSE(Greyed(id)) << id;
    }
    // A group enables the ungroup commands.
    Select({a, b});
    ASSERT_TRUE(document->GroupSelection(&view));
    RightClick({200, 90});
    EXPECT_FALSE(Greyed(33370));
    EXPECT_FALSE(Greyed(33371));
}

TEST_F(SelectMenu, AComponentsMenuOffersUngroupOnlyForAComponentGroup)
{
    // The nodes live outside the loop because the previews only point to them.
    cmGroupNode group("Group");
    cmModelNode model;
    const struct {
        const char* what;
        cmObjectNode* component;
        bool greyed;
    } cases[] = {{"a group", &group, false}, {"a model", &model, true}, {"none", nullptr, true}};
    // Inside the loop, c is the case and hides the fixture's square C. The case without a
    // component still gets the component menu, with ungroup greyed, so the menu is chosen by the
    // object being a preview and not by its having a component.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto preview = std::make_unique<StandInPreview>(Outline(130), c.component);
        kcCadObject* raw = preview.get();
        ASSERT_TRUE(first->AddObject(std::move(preview), false));
        Select({raw});
        RightClick({200, 90});
        EXPECT_EQ(menu.menuId, kcViewSelectTool::kMenuComponent);
        EXPECT_EQ(Greyed(kcViewSelectTool::kCommandUngroupComponent), c.greyed);
        // With another object beside it the vectors' menu shows.
        Select({raw, a});
        RightClick({200, 90});
        EXPECT_EQ(menu.menuId, kcViewSelectTool::kMenuVectors);
        // The selection is emptied before the object leaves the layer, so that it does not keep an
        // object that is no longer there. Removing it also gives the next case a layer without the
        // last preview.
        document->GetSelection().Clear();
        EXPECT_NE(first->RemoveObject(raw), nullptr);
    }
}

// Layer items answer (list, index), so that any number of layers never reaches another command.
TEST_F(SelectMenu, LayerItemsMoveOrCopyAndTheSharedLayerIsCheckedAndDoesNothing)
{
    Select({a, b});
    menu.item = {2, 1}; // move to "Parts"
    RightClick({200, 90});
    ASSERT_EQ(List(2).items.size(), 2u);
    EXPECT_EQ(List(2).items[1], "Parts");
    // The state was copied before the choice was carried out, so the mark still stands at index 0
    // although A and B already lie on "Parts" by now.
    EXPECT_EQ(List(2).checked, 0) << "A and B share the first layer";
    EXPECT_EQ(List(1).checked, 0);
    EXPECT_EQ(List(2).trailingCommand, 33131);
    EXPECT_EQ(List(1).trailingCommand, 33372);
    EXPECT_EQ(a->GetLayerId(), parts->GetId());
    EXPECT_EQ(b->GetLayerId(), parts->GetId());
    umUndoRedoManager& undo = document->GetUndoManager();
    // State 0 is the newest undo record. Name 462 marks a move between layers and 849, further
    // down, a copy.
    EXPECT_EQ(undo.GetUndoState(0)->GetNameId(), 462);

    // Choosing the layer the selection lies on does nothing.
    const size_t records = undo.GetUndoCount();
    // The script still answers item 1 of the move list, but that is now the layer A and B lie on.
    RightClick({200, 90});
    EXPECT_EQ(List(2).checked, 1);
    EXPECT_EQ(undo.GetUndoCount(), records);

    // No layer shared: none checked. A copy to the first layer is one batch, the copies selected.
    kcCadObject* d = Square(130, first);
    Select({d, c});
    menu.item = {1, 0};
    RightClick({200, 90});
    EXPECT_EQ(List(1).checked, -1);
    EXPECT_EQ(undo.GetUndoState(0)->GetNameId(), 849);
    // A and B moved away earlier, so the layer held only D before the copy: 1 + 2 = 3.
    EXPECT_EQ(first->GetObjects().GetCount(), 3u) << "D and the copies of D and C";
    EXPECT_EQ(document->GetSelection().GetCount(), 2u);
    EXPECT_EQ(document->GetLayerManager()->GetActiveLayer(), first) << "the active layer is back";
}

TEST_F(SelectMenu, ManyLayersStayApartFromTheOtherCommands)
{
    // With the two layers from SetUp this makes 242, enough for item 231 to exist.
    for (int i = 0; i < 240; ++i)
        ASSERT_TRUE(document->GetLayerManager()->InsertLayerAt(
            std::make_unique<kcCadLayer>("Layer " + std::to_string(i + 3)), -1));
    Select({a});
    menu.item = {2, 231}; // once 437 + 231 = 668, a copy command
    RightClick({200, 90});
    // The target is looked up by the text the menu showed at that item, so the check does not
    // depend on how the layers were numbered.
    const kcCadLayer* target = document->GetLayerManager()->FindLayerByName(List(2).items[231]);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(a->GetLayerId(), target->GetId());
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 462) << "a move, not a copy";
}

TEST_F(SelectMenu, CommandsRunOnTheSelectionAndTheGuidePoint)
{
    // Send to back and bring to front move one object within its layer's order.
    Select({b});
    // The menu's item stays at kind 0 in this test, so the command ids get through. B was added
    // after A and is already last, so sending it to the back comes first to make both moves
    // visible.
    menu.command = 33226;
    RightClick({200, 90});
    EXPECT_EQ(first->GetObjects().GetHead(), b);
    menu.command = 33225;
    RightClick({200, 90});
    EXPECT_EQ(*std::prev(first->GetObjects().End()), b);

    // A horizontal guide through the pressed point, and deleting the guide there.
    document->GetGuideLineManager()->SetVisible(true);
    menu.command = 33148;
    view.SetCapture(); // the menu shows even over the new guide
    RightClick({70, 60});
    // The guide was placed by a press at x = 70 and is found at x = 10, which shows that it runs
    // horizontally through y = 60.
    EXPECT_NE(document->FindGuideAt(&view, {10, 60}), nullptr);
    menu.command = 33150;
    RightClick({70, 60});
    view.ReleaseCapture();
    EXPECT_EQ(document->FindGuideAt(&view, {10, 60}), nullptr);

    // Commands of the main window are posted to it unchanged; node editing as 33076.
    std::vector<int> posted;
    // The tool's present hooks are taken and extended, so the guide counter from SetUp stays in
    // place.
    kcSelectToolHooks hooks = tool->GetHooks();
    hooks.postCommand = [&](int id) { posted.push_back(id); };
    tool->SetHooks(hooks);
    for (int id : {57637, 33098}) {
        menu.command = id;
        RightClick({200, 90});
    }
    EXPECT_EQ(posted, (std::vector<int>{57637, 33076}));

    // The new-layer item runs the dialog and moves the selection to the layer it made.
    hooks.newLayer = [&](KorvaneCadDoc* doc, kcICadView*) {
        // The hook returns the layer it made, or null when the insertion fails. The pointer is
        // taken before ownership passes to the manager.
        auto layer = std::make_unique<kcCadLayer>("Fresh");
        kcCadLayer* raw = layer.get();
        return doc->GetLayerManager()->InsertLayerAt(std::move(layer), -1) ? raw : nullptr;
    };
    tool->SetHooks(hooks);
    // This is the trailing command of the move list. B is still selected from the start of the
    // test.
    menu.command = 33131;
    RightClick({200, 90});
    const kcCadLayer* fresh = document->GetLayerManager()->FindLayerByName("Fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(b->GetLayerId(), fresh->GetId());
}

// The new-layer items run the new-layer dialog, with an active layer chosen before it opens, and
// move or copy the selection to the layer it made; a cancelled dialog changes nothing.
TEST_F(SelectMenu, NewLayerItemsRunTheNewLayerDialog)
{
    // A job whose layers were all replaced has no active layer until one is asked for.
    document->GetSelection().Clear();
    kcCadLayerManager& layers = *document->GetLayerManager();
    // From here on the fixture's old layer and square pointers no longer belong to the job; only a
    // is set anew and used. The selection was cleared first for the same reason.
    layers.DeleteAllLayers();
    ASSERT_TRUE(layers.InsertLayerAt(std::make_unique<kcCadLayer>("Only"), -1));
    kcCadLayer* only = layers.FindLayerByName("Only");
    a = Square(10, only);
    // Peeking does not choose a layer, so it can show that none is active yet. The dialog script
    // peeks again to prove that one was chosen before the dialog opened.
    ASSERT_EQ(layers.PeekActiveLayer(), nullptr);

    std::string name;
    bool activeBefore = false;
    int answer = IDOK;
    // The script reads name and answer by reference, so each step below sets them before its
    // click.
    testsupport::ScopedModalDialog<uiLayerNewDialog> run([&](uiLayerNewDialog& dialog) {
        activeBefore = layers.PeekActiveLayer() != nullptr;
        dialog.SetName(name);
        return answer;
    });
    Select({a});
    name = "Moved";
    menu.command = kcViewSelectTool::kCommandMoveToNewLayer;
    RightClick({200, 90});
    EXPECT_TRUE(activeBefore);
    const kcCadLayer* moved = layers.FindLayerByName("Moved");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(a->GetLayerId(), moved->GetId());

    name = "Copies";
    menu.command = kcViewSelectTool::kCommandCopyToNewLayer;
    RightClick({200, 90});
    const kcCadLayer* copies = layers.FindLayerByName("Copies");
    ASSERT_NE(copies, nullptr);
    // One object on each layer tells a copy from a move: a move would have left "Moved" empty.
    EXPECT_EQ(copies->GetObjectCount(), 1u);
    EXPECT_EQ(moved->GetObjectCount(), 1u) << "the original stays";

    answer = IDCANCEL;
    name = "Never";
    const size_t count = layers.GetLayers().size();
    menu.command = kcViewSelectTool::kCommandMoveToNewLayer;
    RightClick({200, 90});
    EXPECT_EQ(layers.GetLayers().size(), count);
}

// A nudge or a delete, by key or from the menu, hands the keyboard back to the view.
TEST_F(SelectMenu, NudgesAndDeletesGiveTheViewTheFocus)
{
    int focused = 0;
    // The taker refers to the local counter, so it is replaced by an empty one before the test
    // ends.
    view.SetFocusTaker([&] { ++focused; });
    Select({a});
    tool->KeyDown(&view, kKeyLeft, 1, 0, 0, 0, {});
    EXPECT_EQ(focused, 1);
    tool->KeyDown(&view, 'G', 1, 0, 0, 0, {});
    EXPECT_EQ(focused, 1) << "other keys leave the focus where it is";
    Select({b});
    // 46 is the code of the Delete key. B is deleted here, so the menu step after it selects C.
    tool->KeyDown(&view, 46, 1, 0, 0, 0, {});
    EXPECT_EQ(focused, 2);
    Select({c});
    menu.command = 33061;
    RightClick({200, 90});
    EXPECT_EQ(focused, 3);
    view.SetFocusTaker({});
}

} // namespace
