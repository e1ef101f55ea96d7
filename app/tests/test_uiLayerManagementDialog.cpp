// The layer management form on the strict fake window of its template over the four-layer job,
// and the new-layer and delete dialogs' rules: the all-layers box, unchecking a row, the moves of
// the active layer, names the form refuses, a name the manager refuses and the delete dialog's
// first target.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/LayerJob.h"
#include "app/uiLayerDialogForms.h"
#include "app/uiLayerManagementDialog.h"
#include "cad/kcLayerUndoStates.h"
#include "document/KorvaneAppShell.h"
#include "document/uiLayerDeleteDialog.h"
#include "document/uiLayerNewDialog.h"
#include "document/umUndoRedoManager.h"
#include "foundation/services/utDialogTemplate.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Form = uiLayerManagementDialog;

// Keeps the form attached to the fake window for the length of a test. The LayerJob base is built
// before the members, so the form can take its manager at once. The window is declared last and so
// destroyed first, which is why the destructor body detaches the form while both still exist.
class LayerManagement : public ::testing::Test, protected apptest::LayerJob {
protected:
    LayerManagement() : window(Form::Template())
    {
        form.Attach(&window);
        form.OnInitDialog();
    }
    ~LayerManagement() override { form.Attach(nullptr); }

    Form form{&Manager(), 0xF0F0F0};
    testsupport::FakeDialogWindow window;
};

TEST_F(LayerManagement, TheAllLayersBoxHidesWhileHalfShow)
{
    EXPECT_EQ(Form::Instance(), &form);
    EXPECT_EQ(window.GetCount(Form::kList), 4);
    // A value of 2 is the box's mixed state: the third layer starts hidden while the others show.
    EXPECT_EQ(window.GetCheck(Form::kAllVisible), 2);
    struct Case {
        std::vector<size_t> shown;
        int visibleAfter;
    };
    // Half or more visible hides every layer and fewer shows them all: of four layers, two or
    // three visible end at 0, one or none ends at 4. The docked layers view settles its mixed
    // state the other way round, so the two rules must not be merged.
    const Case cases[] = {{{0, 1}, 0}, {{0}, 4}, {{0, 1, 2}, 0}, {{}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.size());
        ShowOnly(c.shown);
        form.OnCommand(Form::kAllVisible);
        EXPECT_EQ(VisibleCount(), c.visibleAfter);
        // After the click all layers agree, so the box is either checked or clear and no longer
        // mixed.
        EXPECT_EQ(window.GetCheck(Form::kAllVisible), c.visibleAfter ? 1 : 0);
    }
    // A single layer toggles.
    for (size_t i = 1; i < layers.size(); ++i)
        Manager().RemoveLayer(layers[i]);
    // Drops the pointers to the removed layers. The last case above left everything visible, so
    // the first click hides the remaining layer and the second shows it again.
    layers.resize(1);
    for (bool visibleAfter : {false, true}) {
        form.OnCommand(Form::kAllVisible);
        EXPECT_EQ(layers[0]->IsVisible(), visibleAfter);
    }
}

TEST_F(LayerManagement, UncheckingARowHidesItsLayerAndDropsItsObjectsFromTheSelection)
{
    kcCadObject* object = AddSquare(layers[3]);
    document->AddToSelection(object);
    // Without this the check for an unselected object at the end could pass on an object that was
    // never selected.
    ASSERT_TRUE(object->IsSelected());
    form.OnRowCheckChanged(3);
    EXPECT_FALSE(layers[3]->IsVisible());
    EXPECT_FALSE(form.RowChecked(3));
    EXPECT_EQ(form.RowImage(3), 2);
    EXPECT_FALSE(object->IsSelected());
    EXPECT_EQ(form.RowImage(1), 3); // visible and locked
}

TEST_F(LayerManagement, UpAndDownMoveTheActiveLayerNotTheSelectedRow)
{
    Manager().SetActiveLayer(layers[2]);
    EXPECT_EQ(window.GetCurSel(Form::kList), 2);
    // The fake window changes its selection without notifying the form, so the list's row 0 and
    // the manager's active layer now disagree. Up has to follow the manager.
    window.SetCurSel(Form::kList, 0); // another row chosen, not yet told
    const size_t before = document->GetUndoManager().GetUndoCount();
    form.OnCommand(Form::kUp);
    // The layer moves from index 2 to index 1, so the one before it is now the first layer. Had
    // the command acted on row 0, the second layer would still stand there.
    EXPECT_EQ(Manager().GetLayers()[Manager().GetLayerIndex(layers[2]->GetId()) - 1], layers[0]);
    ASSERT_EQ(document->GetUndoManager().GetUndoCount(), before + 1);
    // State 0 is the newest record. The cast gives null for any other kind of record, so the
    // assertion also proves that the move was stored as a change of order.
    auto* record = dynamic_cast<umLayerOrderChange*>(document->GetUndoManager().GetUndoState(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetNameId(), 821);
    EXPECT_EQ(window.GetItemText(Form::kList, 1), "Layer 3");
}

TEST_F(LayerManagement, NamesInUseOrEmptyAreNeverApplied)
{
    struct Case {
        const char* typed;
        bool applyEnabled;
        const char* nameAfter;
    };
    // The cases run in turn on the same active layer. The two refusals leave "Layer 1" for the
    // next case, and the last one loses its outer spaces and becomes "Walls", so a case added
    // after it would start from that name.
    const Case cases[] = {
        {"Layer 2", false, "Layer 1"},
        {"   ", false, "Layer 1"},
        {"  Walls ", true, "Walls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window.SetControlText(Form::kName, c.typed);
        // Setting the text in the fake window tells the form nothing, so the change notice is sent
        // by hand; it is what brings the apply button up to date.
        form.OnCommand(Form::kName, utNotify::EditChange);
        EXPECT_EQ(window.IsControlEnabled(Form::kApplyName), c.applyEnabled);
        // Sent even when the button is disabled, so the handler itself must refuse a bad name and
        // not rely on the button's state.
        form.OnCommand(Form::kApplyName);
        EXPECT_EQ(layers[0]->GetName(), c.nameAfter);
        EXPECT_EQ(window.GetControlText(Form::kName), c.nameAfter); // the layer's name is put back
    }
}

TEST_F(LayerManagement, ANameTheManagerRefusesKeepsTheNewLayerDialogOpen)
{
    std::vector<std::string> shown;
    // Stands in for the user each time the dialog runs modally. The first pass answers OK with a
    // name in use, and the form runs the dialog again; the second pass gives a free name. The
    // number of names collected tells the passes apart.
    testsupport::ScopedModalDialog<uiLayerNewDialog> run([&](uiLayerNewDialog& dialog) {
        EXPECT_TRUE(dialog.GetInitialMakeActive());
        shown.push_back(dialog.GetName());
        if (shown.size() == 1) {
            dialog.SetName("Layer 2"); // in use: refused
            dialog.SetColour(0x0000FF);
            return IDOK;
        }
        EXPECT_EQ(dialog.GetColour(), 0x0000FF); // the entries stay as they were
        dialog.SetName("Fresh");
        dialog.SetMakeActive(false);
        return IDOK;
    });
    const size_t before = document->GetUndoManager().GetUndoCount();
    form.OnCommand(Form::kNew);
    // The suggestion is asked for again after the layer was made and is still the same, because
    // "Fresh" did not use it up. The second entry shows that the refused name stays in the box.
    EXPECT_EQ(shown, (std::vector<std::string>{Manager().NextNewLayerName(), "Layer 2"}));
    ASSERT_NE(Manager().FindLayerByName("Fresh"), nullptr);
    EXPECT_EQ(Manager().FindLayerByName("Fresh")->GetColour(), 0x0000FF);
    // The refused attempt leaves no record; the two passes together add one.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), before + 1);
    // The option turned off: the layer active before stays active.
    EXPECT_EQ(Manager().PeekActiveLayer(), layers[0]);

    // Cancel makes nothing.
    testsupport::ScopedModalDialog<uiLayerNewDialog> cancel([](uiLayerNewDialog&) { return IDCANCEL; });
    uiLayerNewDialog dialog(document.get(), true);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetCreatedLayer(), nullptr);
}

TEST_F(LayerManagement, TheDeleteDialogPreselectsTheLayerBefore)
{
    struct Case {
        size_t doomed;
        const char* preselected;
    };
    // The layer before the doomed one is preselected; the first layer has none before it, so the
    // next one is taken. For index 2 the targets are layers 1, 2 and 4, and "Layer 2" is chosen.
    for (const Case& c : {Case{0, "Layer 2"}, Case{2, "Layer 2"}, Case{3, "Layer 3"}}) {
        SCOPED_TRACE(c.doomed);
        uiLayerDeleteDialog dialog(layers[c.doomed], &Manager());
        const std::vector<kcCadLayer*> targets = dialog.GetTargetLayers();
        ASSERT_EQ(targets.size(), 3u);
        // Checked before the cast below, since -1 turned into size_t would index far outside the
        // list.
        ASSERT_GE(dialog.GetPreselectedTarget(), 0);
        EXPECT_EQ(targets[size_t(dialog.GetPreselectedTarget())]->GetName(), c.preselected);
    }
    uiLayerDeleteDialog nothing(nullptr, &Manager());
    EXPECT_EQ(nothing.GetPreselectedTarget(), -1);
}

TEST_F(LayerManagement, TheDeleteFormOffersTheOtherLayersAndWritesTheChoiceBack)
{
    uiLayerDeleteDialog dialog(layers[2], &Manager());
    uiLayerDeleteForm shown(dialog);
    testsupport::FakeDialogWindow deleteWindow(uiLayerDeleteForm::Template());
    shown.Attach(&deleteWindow);
    shown.OnInitDialog();
    EXPECT_EQ(deleteWindow.GetControlText(uiLayerDeleteForm::kLayerName), "Layer 3");
    ASSERT_EQ(deleteWindow.GetCount(uiLayerDeleteForm::kTargets), 3);
    EXPECT_EQ(
        deleteWindow.GetItemText(uiLayerDeleteForm::kTargets, deleteWindow.GetCurSel(uiLayerDeleteForm::kTargets)),
        "Layer 2");
    // UpdateData(true) carries the controls into the dialog object. Untouched, the form gives its
    // starting choice: move the objects to the preselected layer.
    ASSERT_TRUE(shown.UpdateData(true));
    EXPECT_EQ(dialog.GetChoice(), uiLayerDeleteDialog::MoveObjects);
    EXPECT_EQ(dialog.GetTargetLayer(), layers[1]);

    // Both buttons are set by hand to the state a click would leave, then the command is sent so
    // that the form can react by disabling the target list.
    deleteWindow.SetCheck(uiLayerDeleteForm::kMove, 0);
    deleteWindow.SetCheck(uiLayerDeleteForm::kDelete, 1);
    shown.OnCommand(uiLayerDeleteForm::kDelete);
    EXPECT_FALSE(deleteWindow.IsControlEnabled(uiLayerDeleteForm::kTargets));
    ASSERT_TRUE(shown.UpdateData(true));
    EXPECT_EQ(dialog.GetChoice(), uiLayerDeleteDialog::DeleteObjects);
    // The list still has its entries, but deleting the objects needs no target, so none is
    // reported.
    EXPECT_EQ(dialog.GetTargetLayer(), nullptr);
    shown.Attach(nullptr);
}

// A larger form: the list grows both ways, the left-kept group only follows the bottom, the
// width group grows in width, the apply button follows the right and the bottom; the images follow
// the controls they sit beside. Shrinking back restores every control.
TEST_F(LayerManagement, AResizeMovesEachControlByTheEdgesItKeeps)
{
    using E = utEdgeLayout;
    const utRect client = window.GetClientRect();
    std::map<int, utRect> before;
    // Records the starting rectangles by control id, since the layout table gives only ids and
    // modes. They serve both the grown and the restored comparison.
    for (const E::Entry& entry : Form::LayoutTable())
        before[entry.id] = window.GetControlRect(entry.id);
    const utRect image = form.FindImage(419)->rect;
    const int dx = 60, dy = 100;
    // The window is resized first and the form told afterwards, in the order a real size message
    // arrives.
    window.Resize(client.Width() + dx, client.Height() + dy);
    form.OnSize(client.Width() + dx, client.Height() + dy);

    struct Expect {
        int left, top, right, bottom;
    };
    // What each mode adds to the left, top, right and bottom edges. With 60 more in width and 100
    // more in height, a kStretchWidth control moves down by 100 and only its right edge goes out
    // by 60. A mode absent here makes at() throw, so a new one in the layout table cannot pass
    // unnoticed.
    const std::map<E::Mode, Expect> shifts = {
        {E::kStretch, {0, 0, dx, dy}},
        {E::kLeftBottom, {0, dy, 0, dy}},
        {E::kStretchWidth, {0, dy, dx, dy}},
        {E::kRightBottom, {dx, dy, dx, dy}},
    };
    for (const E::Entry& entry : Form::LayoutTable()) {
        const Expect& shift = shifts.at(entry.mode);
        const utRect& old = before[entry.id];
        const utRect expected{old.left + shift.left, old.top + shift.top, old.right + shift.right,
                              old.bottom + shift.bottom};
        EXPECT_EQ(window.GetControlRect(entry.id), expected) << "control " << entry.id;
    }
    // The heading at the top keeps its place.
    EXPECT_EQ(window.GetControlRect(1415), DialogUnitsToPixels({4, 18, 112, 8}, window.kBaseX, window.kBaseY));
    utRect moved = image;
    moved.Offset(0, dy);
    EXPECT_EQ(form.FindImage(419)->rect, moved);

    // Exact equality after the way back shows that no offset is left over from the first resize.
    window.Resize(client.Width(), client.Height());
    form.OnSize(client.Width(), client.Height());
    for (const E::Entry& entry : Form::LayoutTable())
        EXPECT_EQ(window.GetControlRect(entry.id), before[entry.id]) << "control " << entry.id;
    EXPECT_EQ(form.FindImage(419)->rect, image);
    EXPECT_EQ(form.MinimumSize(), std::make_pair(180, 380));
}

TEST(LayerManagementInstance, ASecondFormReplacesTheFirst)
{
    apptest::LayerJob job;
    // Without a manager no form is made, whatever the second argument.
    ShowLayerManagementDialog(nullptr, true);
    EXPECT_EQ(uiLayerManagementDialog::Instance(), nullptr);
    ShowLayerManagementDialog(&job.Manager(), false);
    uiLayerManagementDialog* first = uiLayerManagementDialog::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetProgramPanels().layerManagement.get(), first);
    ShowLayerManagementDialog(&job.Manager(), false);
    EXPECT_EQ(uiLayerManagementDialog::Instance(), first);
    // The new form is constructed before the assignment destroys the old one. The old form's
    // destructor therefore runs when Instance() already names the new form, and must not clear it.
    GetProgramPanels().layerManagement = std::make_unique<uiLayerManagementDialog>(&job.Manager(), 0);
    EXPECT_NE(uiLayerManagementDialog::Instance(), nullptr);
    // The panels outlive this test but the job does not, so the form has to go before the manager
    // it points to.
    GetProgramPanels().layerManagement.reset();
    EXPECT_EQ(uiLayerManagementDialog::Instance(), nullptr);
}

} // namespace
