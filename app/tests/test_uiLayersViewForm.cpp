// The docked layers view on the strict fake window of its template over the four-layer job: it
// waits for the job's manager, shows the mixed state, settles a click on it by how many layers are
// visible, and moves the active layer with its undo record.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/tests/LayerJob.h"
#include "app/uiLayersViewForm.h"
#include "cad/kcLayerUndoStates.h"
#include "document/umUndoRedoManager.h"
#include "foundation/services/utDialogTemplate.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

class LayersView : public ::testing::Test, protected apptest::LayerJob {
protected:
    LayersView() : window(uiLayersViewForm::Template())
    {
        form.AttachTo(&Manager()); // before the window: kept until the form is initialised
        form.Attach(&window);
        form.List().SetWindow(&listWindow);
        form.OnInitDialog();
        form.OnCommand(uiVisbilityIconForm::kImagesReadyMessage);
    }
    ~LayersView() override
    {
        form.Detach();
        form.Attach(nullptr);
    }

    apptest::RecordingListWindow listWindow;
    uiLayersViewForm form;
    testsupport::FakeDialogWindow window;
};

TEST_F(LayersView, AttachesWhenInitialisedAndShowsTheMixedState)
{
    EXPECT_EQ(form.GetManager(), &Manager());
    EXPECT_EQ(form.List().RowCount(), 4);
    EXPECT_EQ(form.GetVisibilityState(), uiVisbilityIconForm::kMixed);
    EXPECT_EQ(window.GetCheck(uiVisbilityIconForm::kCheckBox), 2);
    ShowOnly({});
    EXPECT_EQ(form.GetVisibilityState(), uiVisbilityIconForm::kHidden);
    ShowOnly({0, 1, 2, 3});
    EXPECT_EQ(form.GetVisibilityState(), uiVisbilityIconForm::kVisible);
    EXPECT_EQ(window.GetCount(uiLayersViewForm::kSheetCombo), Manager().GetSheetCount());
    // Double-clicks below the list's rows bring the drawing toolbox forward.
    form.List().OnDoubleClick(-1, true);
    form.List().OnDoubleClick(-1, false);
    EXPECT_EQ(listWindow.posted, (std::vector<unsigned>{33644, 33644}));
}

TEST_F(LayersView, AClickOnTheMixedStateFollowsHowManyAreVisible)
{
    struct Case {
        std::vector<size_t> shown;
        int visibleAfter;
    };
    const Case cases[] = {
        {{0, 1}, 4}, // half of them: all shown
        {{0}, 0},    // fewer: all hidden
        {{0, 1, 2}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.size());
        ShowOnly(c.shown);
        ASSERT_EQ(form.GetVisibilityState(), uiVisbilityIconForm::kMixed);
        form.OnCommand(uiVisbilityIconForm::kMixedImage);
        EXPECT_EQ(VisibleCount(), c.visibleAfter);
    }
    // A single layer only toggles.
    for (size_t i = 1; i < layers.size(); ++i)
        document->GetLayers().RemoveLayer(layers[i]);
    layers.resize(1);
    EXPECT_EQ(form.StateAfterMixed(),
              layers[0]->IsVisible() ? uiVisbilityIconForm::kVisible : uiVisbilityIconForm::kHidden);
}

TEST_F(LayersView, UpAndDownMoveTheActiveLayerWithTheirRecord)
{
    Manager().SetActiveLayer(layers[2]);
    Manager().SetSelectedLayer(layers[3]); // another row chosen: the active layer still moves
    const size_t before = document->GetUndoManager().GetUndoCount();
    form.OnCommand(uiLayersViewForm::kUpButton);
    EXPECT_EQ(form.List().LayerAt(1), layers[2]);
    form.OnCommand(uiLayersViewForm::kDownButton);
    EXPECT_EQ(form.List().LayerAt(2), layers[2]);
    ASSERT_EQ(document->GetUndoManager().GetUndoCount(), before + 2);
    // Newest first.
    auto* down = dynamic_cast<umLayerOrderChange*>(document->GetUndoManager().GetUndoState(0));
    auto* up = dynamic_cast<umLayerOrderChange*>(document->GetUndoManager().GetUndoState(1));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->GetNameId(), 821);
    EXPECT_TRUE(up->MovedUp());
    EXPECT_EQ(down->GetNameId(), 822);
    EXPECT_FALSE(down->MovedUp());
    // The last layer cannot go further down: no record.
    Manager().SetActiveLayer(layers[3]);
    form.OnCommand(uiLayersViewForm::kDownButton);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), before + 2);
}

TEST_F(LayersView, ANewLayerGoesToTheEndWithItsNameOpen)
{
    form.OnCommand(uiLayersViewForm::kNewLayerButton);
    ASSERT_EQ(form.List().RowCount(), 5);
    EXPECT_EQ(form.List().LayerAt(4), Manager().PeekActiveLayer());
    EXPECT_EQ(listWindow.renames, std::vector<int>{4});
}

// A taller, wider pane: the list grows both ways, the controls below it follow the bottom edge
// only, the caption and the up and down buttons stay at the top.
TEST_F(LayersView, AResizeGrowsTheListAndMovesTheControlsBelowIt)
{
    const utRect client = window.GetClientRect();
    const std::vector<int> ids = {
        uiLayerListCtrl::kControlId, uiLayersViewForm::kNewLayerButton, uiLayersViewForm::kSheetCombo, 2171, 1831,
        uiLayersViewForm::kCaption,  uiLayersViewForm::kUpButton};
    std::vector<utRect> before;
    for (int id : ids)
        before.push_back(window.GetControlRect(id));
    window.Resize(client.Width() + 40, client.Height() + 90);
    form.OnSize(client.Width() + 40, client.Height() + 90);

    utRect list = before[0];
    list.right += 40;
    list.bottom += 90;
    EXPECT_EQ(window.GetControlRect(ids[0]), list);
    for (size_t i = 1; i < ids.size(); ++i) {
        utRect expected = before[i];
        expected.Offset(0, i < 5 ? 90 : 0);
        EXPECT_EQ(window.GetControlRect(ids[i]), expected) << "control " << ids[i];
    }
    EXPECT_EQ(form.MinimumSize(), std::make_pair(180, 380));
}

} // namespace
