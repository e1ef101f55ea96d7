// The component list and its pane over a job of four components A-D (and a group of two where a
// case needs one), driven without a window: a fake window records what the list tells it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadObject.h"
#include "components/cmClipartData.h"
#include "components/cmComponentUndoStates.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentTreeDialog.h"
#include "forms/modelling/uiModelTreeCtrl.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeClock.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"

namespace {

using Ctrl = uiModelTreeCtrl;
using Hit = uiModelTreeHit;

// The calls are only counted or noted, nothing is drawn, so a test compares the counters before
// and after an action to see what the list reported.
class FakeTreeWindow : public uiIModelTreeWindow {
public:
    // Counted at the start of the pair alone, so one bracketed change of the structure adds one,
    // however many items it touches.
    void BeginItemsChange() override { ++structureChanges; }
    void EndItemsChange() override {}
    void ItemChanged(const ModelTreeItem&) override { ++itemChanges; }
    void EnsureItemVisible(const ModelTreeItem&) override {}
    // Keeps a copy of the text rather than the item, so the record can still be read after the
    // item has gone.
    void StartLabelEdit(const ModelTreeItem& item) override { edited.push_back(item.text); }
    // A fixed point, so the place of a popup menu can be checked: the menu test expects 102, 202,
    // two pixels further on each axis.
    utPixelPoint CursorPosition() const override { return {100, 200}; }
    // False means there was nothing left to scroll at the top, and such a call is not counted. The
    // scrolling test relies on this to see the timer stop.
    bool ScrollOneLine(bool up) override
    {
        if (up && firstVisible == 0)
            return false;
        firstVisible += up ? -1 : 1;
        ++scrolls;
        return true;
    }
    int structureChanges = 0;
    int itemChanges = 0;
    int scrolls = 0;
    // Three lines above the view: a list that keeps scrolling up succeeds three times and is
    // refused on the fourth call.
    int firstVisible = 3;
    std::vector<std::string> edited;
};

// Expected texts are built from the string table by id, so the tests do not depend on the wording
// of the strings.
std::string TextOf(unsigned id)
{
    std::string text;
    LookupString(id, text);
    return text;
}

// Holds a list attached to the job's tree, with the keyboard, the posted commands and the clock
// all under the test's control. The nodes stay reachable by their first names even after a rename,
// as the map's keys do not change.
class ModelTree : public modellingtest::ModellingJob {
protected:
    // The components are added before the list is attached, so the first items come from an
    // existing tree. Undo steps and rebuilds are reset last, so each test counts only what it
    // causes itself.
    void SetUp() override
    {
        ModellingJob::SetUp();
        for (const char* name : {"A", "B", "C", "D"})
            nodes[name] = AddComponent(name, 1.0f, 4);
        list.SetWindow(&window);
        list.AttachTree(models);
        utAppHooks hooks;
        // The flags are read at the time of the call, so a test can press or release Shift and
        // Ctrl between two clicks by setting a member.
        hooks.isKeyDown = [this](int key) { return (key == kKeyShift && shift) || (key == kKeyControl && ctrl); };
        savedApp = InstallAppHooks(hooks);
        // Commands the list posts to the main window end up in a vector, where the paging keys are
        // checked. The handle only has to be non-null here.
        savedWindow = InstallWindowHooks({[] { return WindowHandle(1); }, {}, [this](int c) { posted.push_back(c); }});
        History().Clear();
        counter->rebuilds = 0;
    }
    // The hooks capture this fixture, so the earlier ones go back first. The list lets go of the
    // tree before the base class takes the job down.
    void TearDown() override
    {
        InstallAppHooks(savedApp);
        InstallWindowHooks(savedWindow);
        list.DetachTree();
        ModellingJob::TearDown();
    }
    // The names of the top-level components in list order, as the items show them.
    std::string Order() const
    {
        std::string order;
        for (const auto& item : list.Items().Roots())
            order += item->text;
        return order;
    }
    // Takes the ids from the list but the names from the tree. Checked beside Order(), it shows
    // that the items and the tree agree after a move or an undo.
    std::string TreeOrder() const
    {
        std::string order;
        for (const GUID& id : list.TopLevelOrder())
            order += models->FindNodeById(id)->GetName();
        return order;
    }
    const ModelTreeItem* Item(const char* name) const { return list.ItemOf(nodes.at(name)); }
    // Replaces the selection by setting the nodes directly, without the click handling, so no
    // click timer is started.
    void Select(std::initializer_list<const char*> names)
    {
        models->DeselectAll();
        for (const char* name : names)
            nodes.at(name)->SetSelected(true);
    }
    // Groups C and D into "G"; the group's node.
    cmObjectNode* GroupCD()
    {
        // The selection is made twice, on the nodes and on their 2D previews in the document,
        // before the grouping is asked for. Afterwards both are empty and the history is cleared,
        // so the group is there but counts as no step. The top level then reads A, B, G.
        Select({"C", "D"});
        document->ClearSelection();
        for (const char* name : {"C", "D"})
            document->GetSelection().AddTail(document->FindComponentPreview(nodes.at(name)));
        cmObjectNode* group = models->GroupSelectedComponents(786, true);
        // ASSERT_NE cannot be used in a function that returns a value, so a failure is recorded
        // and the null is passed on to the caller.
        EXPECT_NE(group, nullptr);
        models->DeselectAll();
        document->ClearSelection();
        History().Clear();
        if (group)
            group->SetName("G");
        return group;
    }
    // Counts only the undo steps of the reorder class that carry name 615, so steps of other kinds
    // left by the same action do not disturb the result.
    size_t OrderChanges() const
    {
        size_t count = 0;
        for (size_t i = 0; i < History().GetUndoCount(); ++i)
            if (auto* state = dynamic_cast<umComponentOrderChange*>(History().GetUndoState(i)))
                count += state->GetNameId() == 615 ? 1 : 0;
        return count;
    }
    umUndoRedoManager& History() const { return document->GetUndoManager(); }

    // The clock and the window are declared before the list, so they are destroyed after it and
    // outlive whatever the list still holds of them.
    testsupport::FakeClock clock;
    FakeTreeWindow window;
    Ctrl list;
    std::map<std::string, cmObjectNode*> nodes;
    bool shift = false, ctrl = false;
    std::vector<int> posted;
    utAppHooks savedApp;
    utWindowHooks savedWindow;
};

// The image tells the kind and mode: 0 for Add, 1 for Subtract, 5 for a group. The state image
// tells visibility: 2 for shown, 1 for hidden.
TEST_F(ModelTree, ItemsFollowTheTreeInChildOrderWithImagesByKindAndMode)
{
    EXPECT_EQ(Order(), "ABCD");
    nodes["B"]->SetCombineMode(cmCombineMode::Subtract);
    nodes["C"]->SetCombineMode(cmCombineMode::Replace);
    nodes["D"]->SetVisible(false);
    EXPECT_EQ(Item("A")->image, 0);
    EXPECT_EQ(Item("B")->image, 1);
    EXPECT_EQ(Item("C")->image, 0); // Replace draws as Add
    EXPECT_EQ(Item("A")->stateImage, 2);
    EXPECT_EQ(Item("D")->stateImage, 1);

    cmObjectNode* group = GroupCD();
    const ModelTreeItem* groupItem = list.ItemOf(group);
    ASSERT_NE(groupItem, nullptr);
    EXPECT_EQ(groupItem->image, 5);
    ASSERT_EQ(groupItem->children.size(), 2u);
    EXPECT_EQ(groupItem->children[0]->text, "C");
    EXPECT_EQ(groupItem->children[0]->parent, groupItem);

    // A rename touches that one item, no structure.
    const int structure = window.structureChanges, changes = window.itemChanges;
    // Item("A") still finds the node after this, as the lookup goes by the map's key and not by
    // the node's name.
    nodes["A"]->SetName("Alpha");
    EXPECT_EQ(Item("A")->text, "Alpha");
    EXPECT_EQ(window.itemChanges, changes + 1);
    EXPECT_EQ(window.structureChanges, structure);
}

TEST_F(ModelTree, AnItemOutsideTheTableOrOfARemovedNodeMapsToNothing)
{
    // An item the list never made, with an id that is not in its table. Clicks on it must be
    // ignored rather than followed to a node.
    ModelTreeItem stray;
    stray.data = 9999;
    EXPECT_EQ(list.NodeOf(&stray), nullptr);
    list.OnClick(&stray, Hit::Label);
    list.OnClick(&stray, Hit::StateImage);
    EXPECT_FALSE(nodes["A"]->IsSelected());

    // The node goes while its click timer runs: the item goes with it and the timer finds nothing.
    list.OnClick(Item("B"), Hit::Label);
    ASSERT_TRUE(models->DeleteComponentsWithIds({nodes["B"]->GetId()}, true));
    EXPECT_EQ(Order(), "ACD");
    // Well past the 1500 ms limit of the rename, so a timer still running for the deleted node
    // would have fired by now.
    clock.Advance(2000);
    EXPECT_TRUE(window.edited.empty());
}

// The clicks on B fall at 0, 500, 1300 and 2900 ms, and each is measured from the one before: gaps
// of 500, 800 and 1600 ms. Only the 800 lies between 750 and 1500, so only the third click opens
// the editor.
TEST_F(ModelTree, ClicksSelectByFlagsAndASlowSecondClickRenames)
{
    list.OnClick(Item("B"), Hit::Label);
    EXPECT_TRUE(nodes["B"]->IsSelected());
    // A quick second click only selects again.
    clock.Advance(500);
    list.OnClick(Item("B"), Hit::Label);
    EXPECT_TRUE(window.edited.empty());
    // One between 750 and 1500 ms after the last opens the editor.
    clock.Advance(800);
    list.OnClick(Item("B"), Hit::Image);
    EXPECT_EQ(window.edited, std::vector<std::string>{"B"});
    // Too late: disarmed again.
    window.edited.clear();
    clock.Advance(1600);
    list.OnClick(Item("B"), Hit::Label);
    EXPECT_TRUE(window.edited.empty());

    // Ctrl toggles, Shift selects the range, the empty part deselects all.
    ctrl = true;
    list.OnClick(Item("D"), Hit::Label);
    EXPECT_TRUE(nodes["B"]->IsSelected() && nodes["D"]->IsSelected());
    list.OnClick(Item("D"), Hit::Label);
    EXPECT_FALSE(nodes["D"]->IsSelected());
    ctrl = false;
    shift = true;
    // B is what the earlier clicks left selected, so the range that ends at D takes in C and
    // leaves A out.
    list.OnClick(Item("D"), Hit::Label);
    EXPECT_TRUE(nodes["C"]->IsSelected() && nodes["D"]->IsSelected() && !nodes["A"]->IsSelected());
    shift = false;
    list.OnClick(nullptr, Hit::Nowhere);
    for (const char* name : {"A", "B", "C", "D"})
        EXPECT_FALSE(nodes[name]->IsSelected()) << name;
}

// A click on the state image of a selected item acts on the whole selection; on an unselected item
// it acts on that one alone and does not select it.
TEST_F(ModelTree, TheStateImageTogglesTheSelectionOrTheOneNodeWithoutUndo)
{
    Select({"A", "C"});
    list.OnClick(Item("A"), Hit::StateImage);
    EXPECT_FALSE(nodes["A"]->IsVisible());
    EXPECT_FALSE(nodes["C"]->IsVisible());
    EXPECT_TRUE(nodes["B"]->IsVisible());
    EXPECT_EQ(Item("C")->stateImage, 1);
    list.OnClick(Item("B"), Hit::StateImage);
    EXPECT_FALSE(nodes["B"]->IsVisible());
    EXPECT_TRUE(nodes["A"]->IsSelected()); // the selection stays
    EXPECT_EQ(History().GetUndoCount(), 0u);
    // The first click hid two nodes and still caused a single rebuild, so the count follows the
    // clicks and not the nodes.
    EXPECT_EQ(counter->rebuilds, 2); // one rebuild a click
}

// No text at all, an empty text and one of blanks only are refused and keep the old name. Each way
// out must also end the editing state, or the list would go on believing that an editor is open.
TEST_F(ModelTree, RenamingTakesATrimmedNameAndRefusesABlankOne)
{
    struct Case {
        std::optional<std::string> typed;
        bool taken;
        const char* name;
    };
    for (const Case& c : {Case{std::nullopt, false, "A"}, Case{"", false, "A"}, Case{"   ", false, "A"},
                          Case{"  Base ", true, "Base"}}) {
        list.BeginLabelEdit(*Item("A"));
        EXPECT_EQ(list.EndLabelEdit(*Item("A"), c.typed), c.taken);
        EXPECT_EQ(nodes["A"]->GetName(), c.name);
        EXPECT_FALSE(list.IsEditingLabel());
    }
    // Four edits ended but only the last was taken, so the refused ones have left no step behind.
    ASSERT_EQ(History().GetUndoCount(), 1u);
    EXPECT_EQ(History().GetUndoState(0)->GetNameId(), 614);
    ASSERT_TRUE(History().Undo(document.get()));
    EXPECT_EQ(nodes["A"]->GetName(), "A");
    EXPECT_EQ(Item("A")->text, "A");
}

// From B, Down goes to C and two Ups go to B and then A. There is no wrapping: a further Up at the
// first component stays there.
TEST_F(ModelTree, KeysMoveTheSelectionAndDeleteOnlyTopLevelComponents)
{
    Select({"B"});
    list.OnKey(Ctrl::kKeyDown);
    EXPECT_TRUE(nodes["C"]->IsSelected() && !nodes["B"]->IsSelected());
    list.OnKey(Ctrl::kKeyUp);
    list.OnKey(Ctrl::kKeyUp);
    EXPECT_TRUE(nodes["A"]->IsSelected());
    list.OnKey(Ctrl::kKeyUp); // at the top: stays
    EXPECT_TRUE(nodes["A"]->IsSelected());
    // Two selected: the arrows do nothing.
    Select({"A", "B"});
    list.OnKey(Ctrl::kKeyDown);
    EXPECT_TRUE(nodes["A"]->IsSelected() && nodes["B"]->IsSelected() && !nodes["C"]->IsSelected());
    list.OnKey(Ctrl::kKeyPageUp);
    list.OnKey(Ctrl::kKeyPageDown);
    // The paging keys do not move the selection; they are passed on as commands to the main
    // window, in the order in which they were pressed.
    EXPECT_EQ(posted, (std::vector<int>{57652, 57651}));

    // A selected child of a group: neither the arrows nor Delete act.
    GroupCD();
    // The child is looked up again by its id, which still finds it inside the group.
    cmObjectNode* child = models->FindNodeById(nodes["C"]->GetId());
    ASSERT_NE(child, nullptr);
    models->DeselectAll();
    child->SetSelected(true);
    list.OnKey(Ctrl::kKeyUp);
    list.OnKey(Ctrl::kKeyDelete);
    EXPECT_TRUE(child->IsSelected());
    EXPECT_NE(models->FindNodeById(nodes["C"]->GetId()), nullptr);
    EXPECT_EQ(History().GetUndoCount(), 0u);

    // The same key on a top-level component does delete: A, B, G becomes B, G with one undo step.
    Select({"A"});
    list.OnKey(Ctrl::kKeyDelete);
    EXPECT_EQ(models->FindNodeById(nodes["A"]->GetId()), nullptr);
    EXPECT_EQ(Order(), "BG");
    EXPECT_EQ(History().GetUndoCount(), 1u);
}

TEST_F(ModelTree, TheTipNamesModeOffsetAndHeight)
{
    nodes["B"]->SetCombineMode(cmCombineMode::Subtract);
    nodes["B"]->SetZOffset(1.5f);
    const std::string tip = Ctrl::TooltipText(*nodes["B"], true, "mm");
    const std::string head = TextOf(795) + " " + TextOf(776) + "\r\n" + TextOf(796) + " 1.5";
    // Only the beginning is compared here, as the height line is checked on its own once the range
    // has been computed.
    EXPECT_EQ(tip.substr(0, head.size()), head) << tip;
    nodes["B"]->ComputeHeightRange(models->GetWorkingRelief());
    float low = 0, high = 0;
    nodes["B"]->GetHeightRange(low, high);
    // Makes sure that the range was really computed before the expected height is built from it.
    ASSERT_LT(high, 9999999.0f);
    // The height shown is the extent of the relief plus the Z offset, hence the 1.5 added to high
    // - low.
    EXPECT_EQ(Ctrl::TooltipText(*nodes["B"], true, "mm"),
              head + "\r\n" + TextOf(797) + " " + FormatDouble(high - low + 1.5, 3, 3, 1) + " mm");
    // A value outside the known modes must still give a tip. The 19 is the length of the expected
    // text, including its leading blank.
    nodes["B"]->SetCombineMode(cmCombineMode(7));
    EXPECT_EQ(Ctrl::TooltipText(*nodes["B"], true, "mm").substr(0, TextOf(795).size() + 19),
              TextOf(795) + " ** INVALID MODE **");
    EXPECT_EQ(list.TooltipText(Item("B"), Hit::Row), "");
}

// -- The pane.

class ComponentPane : public ModelTree {
protected:
    void SetUp() override
    {
        ModelTree::SetUp();
        pane.Attach(&paneWindow);
        pane.OnInitDialog();
        pane.AttachTree(models);
        // Cleared again, so that nothing done while the pane was being set up counts as a step of
        // the test.
        History().Clear();
    }
    void TearDown() override
    {
        pane.DetachTree();
        ModelTree::TearDown();
    }
    std::string PaneOrder()
    {
        std::string order;
        for (const auto& item : pane.List().Items().Roots())
            order += item->text;
        return order;
    }
    // Declared before the pane, which is given its address, so the window is still there when the
    // pane is destroyed.
    testsupport::FakeDialogWindow paneWindow{uiComponentTreeDialog::kTemplateId};
    uiComponentTreeDialog pane;
};

// With B and D selected in ABCD, the reference is A, the component just above the first selected
// one. Both go before it and keep their order, which gives BDAC, although they were not adjacent.
TEST_F(ComponentPane, UpGathersTheSelectionBeforeTheReferenceAndRebuildsOnceAfterTheLastClick)
{
    Select({"B", "D"});
    pane.UpdateState();
    EXPECT_TRUE(paneWindow.IsControlEnabled(uiComponentTreeDialog::kUpButton));
    pane.MoveUp();
    EXPECT_EQ(TreeOrder(), "BDAC");
    EXPECT_EQ(PaneOrder(), "BDAC");
    EXPECT_EQ(OrderChanges(), 1u);
    EXPECT_EQ(counter->rebuilds, 0);
    // At the top now: the button is disabled and a click is no step.
    EXPECT_FALSE(paneWindow.IsControlEnabled(uiComponentTreeDialog::kUpButton));

    // C climbs one place a click: BDAC, BDCA, BCDA, CBDA. The clicks at 0, 200 and 400 ms each
    // restart the wait of 500 ms, so the rebuild comes at 900 ms. It also covers the first move,
    // whose own rebuild had not run yet.
    Select({"C"});
    pane.MoveUp();
    clock.Advance(200);
    pane.MoveUp();
    clock.Advance(200);
    pane.MoveUp();
    EXPECT_EQ(TreeOrder(), "CBDA");
    clock.Advance(499);
    EXPECT_EQ(counter->rebuilds, 0);
    clock.Advance(1);
    EXPECT_EQ(counter->rebuilds, 1);
    clock.Advance(2000);
    EXPECT_EQ(counter->rebuilds, 1);
    // Rebuilds are merged but undo steps are not: one for B and D and three for C. The undo below
    // therefore takes back only the last click.
    EXPECT_EQ(OrderChanges(), 4u);

    ASSERT_TRUE(History().Undo(document.get()));
    EXPECT_EQ(TreeOrder(), "BCDA");
    EXPECT_EQ(PaneOrder(), "BCDA");
}

TEST_F(ComponentPane, AMoveThatChangesNothingLeavesNoUndoStep)
{
    Select({"A"});
    // A next to B, before it: where it is already.
    EXPECT_FALSE(pane.MoveComponents(nodes["B"], false, true));
    EXPECT_EQ(TreeOrder(), "ABCD");
    EXPECT_EQ(History().GetUndoCount(), 0u);
    // With nothing selected there is nothing to move, so this too must return false and add no
    // step.
    models->DeselectAll();
    EXPECT_FALSE(pane.MoveComponents(nodes["B"], true, true));
    EXPECT_EQ(History().GetUndoCount(), 0u);
}

// Mixed means that shown and hidden components are both present. Leaving it goes to the state that
// more components already have: 3 shown against 1 hidden gives visible, 1 against 3 gives hidden.
TEST_F(ComponentPane, TheCheckBoxFollowsVisibilityAndTheMixedStateChoosesByMajority)
{
    using Form = uiVisbilityIconForm;
    EXPECT_EQ(pane.GetVisibilityState(), Form::kVisible);
    nodes["A"]->SetVisible(false);
    EXPECT_EQ(pane.GetVisibilityState(), Form::kMixed);
    EXPECT_EQ(pane.StateAfterMixed(), Form::kVisible); // 3 shown, 1 hidden
    nodes["B"]->SetVisible(false);
    nodes["C"]->SetVisible(false);
    EXPECT_EQ(pane.StateAfterMixed(), Form::kHidden);
    pane.ApplyVisibility(pane.StateAfterMixed());
    // Read from the fixture's list, which shows that the pane changed the shared tree and not just
    // its own display.
    EXPECT_EQ(list.CountVisible(), 0);
    EXPECT_EQ(pane.GetVisibilityState(), Form::kHidden);
    pane.ApplyVisibility(Form::kVisible);
    EXPECT_EQ(list.CountHidden(), 0);
    EXPECT_EQ(pane.GetVisibilityState(), Form::kVisible);
}

// The click moves nothing while the operation runs, yet a rebuild stays due. It is held back for
// three times the usual 500 ms and runs within 500 ms of the operation's end.
TEST_F(ComponentPane, ButtonsWaitWhileALongOperationRuns)
{
    Select({"C"});
    ChangeWorkingCount(true);
    pane.MoveUp();
    EXPECT_EQ(TreeOrder(), "ABCD");
    clock.Advance(1500);
    EXPECT_EQ(counter->rebuilds, 0);
    ChangeWorkingCount(false);
    clock.Advance(500);
    EXPECT_EQ(counter->rebuilds, 1);
}

// -- Dragging.

TEST_F(ModelTree, DroppingMovesTheSelectionNextToTheTargetWithOneUndoStep)
{
    struct Case {
        const char* target;
        bool lowerHalf;
        std::initializer_list<const char*> selection;
        const char* order;
    };
    // The lower half drops after the target, the upper half before it. In the last case the target
    // A is itself selected: B and D, which stay, come first and the moved pair follows as A, C.
    // That is their order in the list, not the order in which they were selected.
    for (const Case& c : {Case{"C", true, {"B", "D"}, "ACBD"}, Case{"C", false, {"B", "D"}, "ABDC"},
                          Case{"A", true, {"C", "A"}, "BDAC"}}) {
        // Takes back the drop of the case before, so each case starts from ABCD. On the first pass
        // there is nothing to undo, which the second condition allows.
        ASSERT_TRUE(History().Undo(document.get()) || History().GetUndoCount() == 0);
        ASSERT_EQ(TreeOrder(), "ABCD");
        Select(c.selection);
        ASSERT_TRUE(list.BeginDrag(Item(*c.selection.begin())));
        const Ctrl::DragFeedback over = list.DragOver(Item(c.target), c.lowerHalf, 100, 300);
        EXPECT_EQ(over.cursor, Ctrl::kDropCursor);
        EXPECT_EQ(over.after, c.lowerHalf);
        // Compared as a difference, so that rebuilds caused by earlier cases and their undo do not
        // count.
        const int before = counter->rebuilds;
        EXPECT_TRUE(list.EndDrag(Item(c.target), c.lowerHalf));
        EXPECT_EQ(TreeOrder(), c.order) << c.target;
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(OrderChanges(), 1u);
        EXPECT_EQ(counter->rebuilds, before + 1);
    }
    ASSERT_TRUE(History().Undo(document.get()));
    EXPECT_EQ(TreeOrder(), "ABCD");
    EXPECT_EQ(Order(), "ABCD");
}

TEST_F(ModelTree, ChildItemsAreNeitherDraggedNorDropTargets)
{
    cmObjectNode* group = GroupCD();
    const ModelTreeItem* child = list.ItemOf(group)->children[0].get();
    // The child is selected first, so the refusal below comes from its place inside a group and
    // not from an empty selection.
    models->FindNodeById(list.Items().IdOf(*child))->SetSelected(true);
    EXPECT_FALSE(list.BeginDrag(child));
    EXPECT_FALSE(list.IsDragging());

    models->DeselectAll();
    Select({"A"});
    ASSERT_TRUE(list.BeginDrag(Item("A")));
    EXPECT_EQ(list.DragOver(child, true, 100, 300).cursor, Ctrl::kNoDropCursor);
    EXPECT_EQ(list.DragOver(list.ItemOf(group), true, 100, 300).cursor, Ctrl::kDropCursor);
    EXPECT_EQ(list.DragOver(child, true, 100, 300).target, nullptr);
    // The release is checked as well as the cursor: a drop on a child must be refused even if the
    // button is let go there, and it leaves the order alone.
    EXPECT_FALSE(list.EndDrag(child, true));
    EXPECT_EQ(OrderChanges(), 0u);

    // The dragged node goes away under the drag: the release does nothing.
    ASSERT_TRUE(list.BeginDrag(Item("B")));
    list.DragOver(list.ItemOf(group), true, 100, 300);
    // Deleting the node ends the drag at once, before the button is released, so the release finds
    // no drag to finish.
    ASSERT_TRUE(models->DeleteComponentsWithIds({nodes["B"]->GetId()}, true));
    EXPECT_FALSE(list.IsDragging());
    EXPECT_FALSE(list.EndDrag(list.ItemOf(group), true));
}

TEST_F(ModelTree, NearTheTopTheListScrollsAfterAPauseThenEvery100Ms)
{
    Select({"A"});
    ASSERT_TRUE(list.BeginDrag(Item("A")));
    // At 10 of a height of 300 the pointer is in the scrolling zone. The first line comes after
    // 500 ms and the next ones at 600 and 700 ms, which uses up the three lines above the view.
    list.DragOver(Item("B"), false, 10, 300);
    clock.Advance(499);
    EXPECT_EQ(window.scrolls, 0);
    clock.Advance(1);
    EXPECT_EQ(window.scrolls, 1);
    clock.Advance(100);
    EXPECT_EQ(window.scrolls, 2);
    clock.Advance(1000); // the top is reached after one more line: the timer stops
    EXPECT_EQ(window.scrolls, 3);
    EXPECT_EQ(window.firstVisible, 0);
    // Out of the zone the timer is killed.
    window.firstVisible = 5;
    list.DragOver(Item("B"), false, 10, 300);
    list.DragOver(Item("B"), false, 150, 300);
    clock.Advance(1000);
    EXPECT_EQ(window.scrolls, 3);
    list.CancelDrag();
}

TEST_F(ModelTree, TheDragImageStacksOneLinePerSelectedNode)
{
    Select({"A", "C"});
    // The width comes from the longest name plus fixed room: 30 + 16 + 2 = 48. Each line is 13 + 2
    // = 15 high, so two make 30. The measuring function is passed in, so no font is needed.
    const uiModelTreeDragImage picture =
        list.BuildDragImage(13, [](const std::string& text) { return text == "A" ? 30 : 20; });
    ASSERT_EQ(picture.lines.size(), 2u);
    EXPECT_EQ(picture.width, 30 + 16 + 2);
    EXPECT_EQ(picture.height, 2 * (13 + 2));
    EXPECT_EQ(picture.lines[0].iconX, 3);
    EXPECT_EQ(picture.lines[1].iconX, 3);
    EXPECT_EQ(picture.lines[1].textY - picture.lines[0].textY, 15);
    EXPECT_EQ(picture.lines[1].text, "C");
    models->DeselectAll();
    EXPECT_TRUE(list.BuildDragImage(13, [](const std::string&) { return 1; }).lines.empty());
}

// -- Menus.

class TreeMenus : public ModelTree {
protected:
    void SetUp() override
    {
        ModelTree::SetUp();
        savedMenu = InstallPopupMenuHook([this](int id, const utPixelPoint& at, const utPopupMenuState& state) {
            shown.push_back(id);
            lastState = state;
            where = at;
            return answer;
        });
    }
    void TearDown() override
    {
        // The menu hook captures this fixture, so the earlier one is put back before the rest is
        // taken down.
        InstallPopupMenuHook(savedMenu);
        ModelTree::TearDown();
    }
    utPopupMenuHook savedMenu;
    std::vector<int> shown;
    utPopupMenuState lastState;
    utPixelPoint where;
    // Stays 0 unless a test sets it to the command that the user is to have chosen.
    int answer = 0;
};

// The two selected nodes have different modes, so both modes are checked in the menu. With Shift
// and Ctrl held the chosen MergeLowest is overruled by Replace; without them the same answer is
// applied as it stands.
TEST_F(TreeMenus, ModeItemsAreCheckedByTheSelectionAndShiftCtrlGivesReplace)
{
    nodes["B"]->SetCombineMode(cmCombineMode::Subtract);
    Select({"A", "B"});
    answer = Ctrl::kModeMergeLowest;
    shift = ctrl = true;
    list.OnRightClick(Item("B"));
    ASSERT_EQ(shown, std::vector<int>{Ctrl::kSelectionMenu});
    EXPECT_EQ(lastState.checked, (std::vector<int>{Ctrl::kModeAdd, Ctrl::kModeSubtract}));
    EXPECT_EQ(where.x, 102);
    EXPECT_EQ(where.y, 202);
    EXPECT_EQ(nodes["A"]->GetCombineMode(), cmCombineMode::Replace);
    EXPECT_EQ(nodes["B"]->GetCombineMode(), cmCombineMode::Replace);
    // One step and one rebuild cover both nodes, so a single undo takes back the whole choice.
    ASSERT_EQ(History().GetUndoCount(), 1u);
    EXPECT_EQ(History().GetUndoState(0)->GetNameId(), 607);
    EXPECT_EQ(counter->rebuilds, 1);
    shift = ctrl = false;
    list.OnRightClick(Item("B"));
    EXPECT_EQ(nodes["A"]->GetCombineMode(), cmCombineMode::MergeLowest);
}

// A plain component cannot be ungrouped and a group cannot be edited as a component, so each greys
// different commands.
TEST_F(TreeMenus, TheComponentMenuGreysByKindAndAGroupsChildGetsNone)
{
    Select({"A"});
    list.OnRightClick(Item("A"));
    ASSERT_EQ(shown, std::vector<int>{Ctrl::kComponentMenu});
    EXPECT_EQ(lastState.greyed, (std::vector<int>{Ctrl::kUngroup, Ctrl::kUngroupedOnly}));
    // The right click selected its 2D preview alone.
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);

    cmObjectNode* group = GroupCD();
    models->DeselectAll();
    list.OnRightClick(list.ItemOf(group));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(lastState.greyed, std::vector<int>{Ctrl::kEditComponent});

    models->DeselectAll();
    list.OnRightClick(list.ItemOf(group)->children[0].get());
    // Still two menus: the click on the child opened none.
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(TreeMenus, ShowOnlyAndHideOnlyAndRenameFromTheMenu)
{
    answer = Ctrl::kShowOnlyThis;
    Select({"B"});
    list.OnRightClick(Item("B"));
    EXPECT_EQ(list.CountVisible(), 1);
    EXPECT_TRUE(nodes["B"]->IsVisible());
    answer = Ctrl::kHideOnlyThis;
    list.OnRightClick(Item("B"));
    EXPECT_EQ(list.CountVisible(), 3);
    EXPECT_FALSE(nodes["B"]->IsVisible());
    // One rebuild for each command, although the first one hides three components.
    EXPECT_EQ(counter->rebuilds, 2);
    answer = Ctrl::kRename;
    list.OnRightClick(Item("B"));
    // From the menu the editor opens at once, without the wait that a second click needs.
    EXPECT_EQ(window.edited, std::vector<std::string>{"B"});
}

TEST_F(TreeMenus, ClipartSaveWritesNothingOnCancelAndTheSavedFileReadsBack)
{
    const std::filesystem::path folder = testsupport::FreshFolder("tree_clipart");
    const std::filesystem::path file = folder / "B.3dClip";
    std::optional<std::string> chosen;
    utSaveFileDialogRequest asked;
    // Both locals are captured by reference: the request can be inspected after the save, and
    // setting chosen later turns the same hook from a cancel into a pick.
    const utOutputHooks saved = InstallOutputHooks({[&](const utSaveFileDialogRequest& request) {
                                                        asked = request;
                                                        return chosen;
                                                    },
                                                    {}});
    cmObjectNode* rose = AddComponent("B", 2.0f, 30, cmCombineMode::Subtract);
    ASSERT_NE(rose, nullptr);
    EXPECT_FALSE(list.SaveAsClipart(rose));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(asked.defaultExtension, "3dClip");
    EXPECT_EQ(asked.filter, "3D Clipart (*.3dClip)|*.3dClip||");
    EXPECT_EQ(asked.defaultName, "B");

    chosen = file.string();
    EXPECT_TRUE(list.SaveAsClipart(rose));
    InstallOutputHooks(saved);
    // The saved file reads back as the component it was saved from; its preview is the file's
    // thumbnail record, a picture of 512 pixels.
    const std::unique_ptr<cmClipartData> read = LoadClipartFile(file);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->GetTopNode(), nullptr);
    EXPECT_EQ(read->GetTopNode()->GetName(), "B");
    EXPECT_EQ(read->GetTopNode()->GetCombineMode(), cmCombineMode::Subtract);
    // The file is read a second time as bare records, as the check is on the stored thumbnail
    // bytes and not on the component.
    cmClipartFile stored;
    ASSERT_TRUE(stored.Read(file));
    const auto* thumbnail = static_cast<const tfThumbnailRecord*>(stored.Find(tfTagThumbnail, 1));
    ASSERT_NE(thumbnail, nullptr);
    KorvaneImage preview;
    ASSERT_TRUE(preview.Decode(thumbnail->GetBytes().data(), thumbnail->GetBytes().size(), KorvaneImage::FormatPng));
    // The picture need not be square, so only its longer side is held to 512.
    EXPECT_EQ(std::max(preview.GetWidth(), preview.GetHeight()), 512);
    std::filesystem::remove_all(folder);
}

// The one message a save shows.
class SaveMessages : public MessageHandler {
public:
    // Answers at once with OK, so a message cannot hold up the test, and keeps the text for
    // comparison.
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        shown.push_back(text);
        return IDOK;
    }
    std::vector<std::string> shown;
};

TEST_F(TreeMenus, ClipartSaveIntoAReadOnlyFolderSaysSoAndKeepsTheFileThatWasThere)
{
    const std::filesystem::path folder = testsupport::FreshFolder("tree_clipart_read_only");
    const std::filesystem::path file = folder / "B.3dClip";
    const std::string old = "the clipart saved before";
    // The temporary stream is closed at the end of this statement, so the old content is on disk
    // before the save starts.
    std::ofstream(file, std::ios::binary) << old;
    const utOutputHooks saved = InstallOutputHooks(
        {[&](const utSaveFileDialogRequest&) { return std::optional<std::string>(file.string()); }, {}});
    cmObjectNode* rose = AddComponent("B", 2.0f, 30, cmCombineMode::Add);
    ASSERT_NE(rose, nullptr);
    // Creating or replacing a file needs write permission on its folder, so it is the folder that
    // is locked and not the file.
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);

    SaveMessages messages;
    // The result comes back as a bool and is judged later, once rights and hooks are restored. The
    // handler is in place only during the save, and the message is compared after the save has
    // returned false.
    const auto refused = [&] {
        testsupport::ScopedMessageHandler handler{&messages};
        return !list.SaveAsClipart(rose) && messages.shown == std::vector<std::string>{"Failed to write clipart data"};
    };
    bool saidSo = false;
    {
        // The folder's mode does not stop the super-user, whose rights this thread gives up.
        System::ScopedUnprivilegedFileAccess unprivileged;
        saidSo = refused();
    }
    InstallOutputHooks(saved);
    // Write permission returns before the checks, so a failing one does not leave a locked folder
    // behind.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_TRUE(saidSo) << "the save fails with its message";
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, old) << "the file that was there is untouched";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left";
}

} // namespace
