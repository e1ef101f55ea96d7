// The current-layer panel on the strict fake window of its template over the four-layer job: the
// box names the active layer (a red single space for none, red while hidden), 1399 follows the
// layers, and the drop-down opens below the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/LayerJob.h"
#include "app/uiLayerSelection.h"
#include "foundation/services/utDialogTemplate.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

// Attaches the panel to its window for each test and detaches it in the destructor body, before
// the window, the later member, is destroyed.
class LayerPanel : public ::testing::Test, protected apptest::LayerJob {
protected:
    LayerPanel() : window(uiLayerSelection::Template())
    {
        panel.Attach(&window);
        panel.OnInitDialog();
    }
    ~LayerPanel() override { panel.Attach(nullptr); }

    // Reads the names from the window's combo box, not from the panel's own list, so the tests see
    // what was really filled in.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < window.GetCount(uiLayerSelection::kLayerCombo); ++i)
            names.push_back(window.GetItemText(uiLayerSelection::kLayerCombo, i));
        return names;
    }

    uiLayerSelection panel{&Manager()};
    testsupport::FakeDialogWindow window;
};

TEST_F(LayerPanel, TheBoxNamesTheActiveLayerAndTurnsRedWithoutOne)
{
    EXPECT_EQ(window.GetControlText(uiLayerSelection::kLayerBox), "Layer 1");
    EXPECT_FALSE(panel.BoxTextInColour());
    EXPECT_EQ(window.GetCurSel(uiLayerSelection::kLayerCombo), 0);

    // Hiding and showing go through the manager alone; the panel has to hear of them and recolour
    // the box without a call from the test.
    Manager().HideLayer(layers[0]);
    EXPECT_TRUE(panel.BoxTextInColour());
    Manager().ShowLayer(layers[0]);
    EXPECT_FALSE(panel.BoxTextInColour());

    // Calls the notification directly with no new layer, while the manager still has the first one
    // active. That makes the SetActiveLayer call further down a real change, from the first layer
    // to the fourth, which the panel then follows.
    panel.ActiveLayerChanged(nullptr, layers[0]);
    EXPECT_EQ(window.GetControlText(uiLayerSelection::kLayerBox), " ");
    EXPECT_TRUE(panel.BoxTextInColour());
    EXPECT_EQ(window.GetCurSel(uiLayerSelection::kLayerCombo), -1);

    Manager().SetActiveLayer(layers[3]);
    EXPECT_EQ(window.GetControlText(uiLayerSelection::kLayerBox), "Layer 4");
    EXPECT_EQ(window.GetCurSel(uiLayerSelection::kLayerCombo), 3);
}

TEST_F(LayerPanel, TheListHoldsOneEntryPerRemainingLayer)
{
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3", "Layer 4"}));
    ASSERT_EQ(panel.Entries().size(), 4u);
    EXPECT_EQ(panel.Entries()[1].locked, true);
    // The third layer is the hidden one, and image 1 marks it.
    EXPECT_EQ(panel.Entries()[2].image, 1);
    // Each entry carries its layer's address as item data, which ties a row to its layer
    // independently of the name shown.
    EXPECT_EQ(window.GetItemData(uiLayerSelection::kLayerCombo, 3), reinterpret_cast<std::intptr_t>(layers[3]));
    ASSERT_TRUE(document->DeleteLayer(layers[1]));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Layer 1", "Layer 3", "Layer 4"}));
    // The deleted layer's address is only compared as a number and never followed. A leftover
    // entry would hand out a layer that is no longer in the list.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(window.GetItemData(uiLayerSelection::kLayerCombo, i), reinterpret_cast<std::intptr_t>(layers[1]));
}

TEST_F(LayerPanel, TheDropDownOpensBelowTheBoxAsWideAsTheTabs)
{
    const utRect box = window.GetControlRect(uiLayerSelection::kLayerBox);
    std::vector<utRect> opened;
    // Runs in place of the modal loop. The rectangle is copied out because the dropdown belongs to
    // the panel's call, and the count of copies proves that it opened exactly once.
    testsupport::ScopedModalDialog<uiLayerComboDropdownDialog> run([&](uiLayerComboDropdownDialog& dropdown) {
        opened.push_back(dropdown.GetRect());
        EXPECT_EQ(dropdown.List().GetManager(), nullptr); // attached once its window is there
        return IDOK;
    });
    panel.OnCommand(uiLayerSelection::kLayerBox);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].left, box.left);
    EXPECT_EQ(opened[0].top, box.bottom);
    // The size is fixed and does not depend on the box; only the left and top edges come from it.
    EXPECT_EQ(opened[0].Width(), 245);
    EXPECT_EQ(opened[0].Height(), 200);
}

TEST(LayerPanelWithoutJob, ShowsNothingAndOpensNothing)
{
    uiLayerSelection panel(nullptr);
    testsupport::FakeDialogWindow window(uiLayerSelection::Template());
    panel.Attach(&window);
    panel.OnInitDialog();
    EXPECT_EQ(window.GetCount(uiLayerSelection::kLayerCombo), 0);
    int runs = 0;
    // Should the dropdown open after all, the callback counts the run and answers OK, so the test
    // fails on the count and does not wait for a user.
    testsupport::ScopedModalDialog<uiLayerComboDropdownDialog> run(
        [&](uiLayerComboDropdownDialog&) { return ++runs, IDOK; });
    panel.OpenLayerDropdown();
    EXPECT_EQ(runs, 0);
    panel.Attach(nullptr);
}

} // namespace

namespace {

// Drives the form directly, without a modal run. Initialising it attaches the list to the manager
// and the list's window then brings the rows, four before the button and five after, so the new
// layer is at index 4.
TEST(LayerDropDown, ItsNewLayerButtonAddsALayerAtTheEndWithItsNameOpen)
{
    apptest::LayerJob job;
    uiLayerComboDropdownDialog dropdown(&job.Manager(), {});
    uiLayerComboDropdownForm form(dropdown);
    testsupport::FakeDialogWindow window(uiLayerComboDropdownForm::Template());
    apptest::RecordingListWindow list;
    form.Attach(&window);
    form.OnInitDialog();
    dropdown.List().SetWindow(&list);
    EXPECT_EQ(dropdown.List().RowCount(), 4);
    form.OnCommand(uiLayerComboDropdownDialog::kNewLayerButton);
    ASSERT_EQ(dropdown.List().RowCount(), 5);
    EXPECT_EQ(dropdown.List().LayerAt(4), job.Manager().PeekActiveLayer());
    EXPECT_EQ(list.renames, std::vector<int>{4});
    // The recording window is declared last and destroyed first, so the list lets go of the
    // manager before its window disappears.
    dropdown.List().Detach();
    form.Attach(nullptr);
}

} // namespace
