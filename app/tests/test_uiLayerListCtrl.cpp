// The layer list on a recording window over a job of four layers (the first active and holding an
// object, the second locked, the third hidden) and the toolpath preview layer, which is never
// listed: rows and images, clicks by column, renames, the layer menu and new layers.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/LayerJob.h"
#include "app/uiLayerListCtrl.h"
#include "document/umUndoRedoManager.h"

namespace {

class LayerList : public ::testing::Test, protected apptest::LayerJob {
protected:
    LayerList()
    {
        list.AttachTo(&Manager()); // waits for the window
        list.SetWindow(&window);
    }
    ~LayerList() override { list.Detach(); }

    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (const uiLayerListRow& row : list.Rows())
            names.push_back(row.name);
        return names;
    }
    apptest::RecordingListWindow window;
    uiLayerListCtrl list; // destroyed before the job
};

TEST_F(LayerList, RowsAreTheNonSystemLayersWithTheirImages)
{
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3", "Layer 4"}));
    std::vector<int> names, states;
    for (const uiLayerListRow& row : list.Rows())
        names.push_back(row.nameImage), states.push_back(row.stateImage);
    EXPECT_EQ(names, (std::vector<int>{8, 5, 5, 5}));
    EXPECT_EQ(states, (std::vector<int>{1, 3, 0, 1}));
    EXPECT_TRUE(list.Rows()[0].selected);
    EXPECT_EQ(window.visible.back(), 0);
    // Painting: only the active row is bold, and red only while it is hidden.
    EXPECT_TRUE(list.IsActiveRow(0));
    EXPECT_FALSE(list.IsActiveRow(1));
    EXPECT_FALSE(list.IsActiveHiddenRow(0));
    Manager().HideLayer(layers[0]);
    EXPECT_TRUE(list.IsActiveHiddenRow(0));
    EXPECT_EQ(list.Rows()[0].stateImage, 0);

    // A list without a window keeps its manager until the window comes.
    uiLayerListCtrl waiting(&Manager());
    EXPECT_TRUE(waiting.Rows().empty());
    apptest::RecordingListWindow late;
    waiting.SetWindow(&late);
    EXPECT_EQ(waiting.RowCount(), 4);
    waiting.Detach();
    EXPECT_EQ(waiting.RowCount(), 0);
}

TEST_F(LayerList, TheFirstObjectAndTheLastOneSwitchTheNameImage)
{
    kcCadObject* object = AddSquare(layers[3]);
    EXPECT_EQ(list.Rows()[3].nameImage, 6);
    kcCadObject* second = AddSquare(layers[3]);
    EXPECT_EQ(list.Rows()[3].nameImage, 6);
    Manager().SetActiveLayer(layers[3]);
    EXPECT_EQ(list.Rows()[3].nameImage, 8);
    EXPECT_EQ(list.Rows()[0].nameImage, 6);
    EXPECT_FALSE(list.Rows()[0].selected);
    EXPECT_TRUE(list.Rows()[3].selected);
    layers[3]->RemoveObject(object);
    EXPECT_EQ(list.Rows()[3].nameImage, 8);
    layers[3]->RemoveObject(second);
    EXPECT_EQ(list.Rows()[3].nameImage, 7);
}

TEST_F(LayerList, ClicksActByColumn)
{
    list.OnLeftClick(1, uiLayerListCtrl::kStateColumn);
    EXPECT_FALSE(layers[1]->IsVisible());
    list.OnLeftClick(1, uiLayerListCtrl::kStateColumn);
    EXPECT_TRUE(layers[1]->IsVisible());

    list.OnLeftClick(3, uiLayerListCtrl::kColourColumn);
    ASSERT_EQ(window.popups.size(), 1u);
    EXPECT_EQ(window.popups[0], (std::pair<int, std::int32_t>{3, layers[3]->GetColour()}));
    list.OnColourChosen(3, 0x00FF00);
    EXPECT_EQ(layers[3]->GetColour(), 0x00FF00);

    // The active layer's name starts a rename; another name makes that layer active instead.
    list.OnLeftClick(0, uiLayerListCtrl::kNameColumn);
    EXPECT_EQ(window.renames, std::vector<int>{0});
    EXPECT_TRUE(list.AllowsLabelEdit());
    list.OnLeftClick(2, uiLayerListCtrl::kNameColumn);
    EXPECT_FALSE(list.AllowsLabelEdit());
    EXPECT_EQ(window.renames, std::vector<int>{0});
    EXPECT_EQ(Manager().PeekActiveLayer(), layers[2]);
    EXPECT_EQ(Manager().GetSelectedLayer(), layers[2]);
    EXPECT_EQ(window.focused, 1);

    // Below the rows nothing changes; double-clicks there post only their commands.
    list.SetEmptyDoubleClickCommands(33644, 0);
    for (int column : {0, 1, 2, 3})
        list.OnLeftClick(-1, column);
    list.OnDoubleClick(-1, true);
    list.OnDoubleClick(-1, false);
    EXPECT_EQ(window.posted, std::vector<unsigned>{33644});
    EXPECT_EQ(Manager().PeekActiveLayer(), layers[2]);
    EXPECT_EQ(window.menus, 0);
}

TEST_F(LayerList, RenamesTrimAndRefuseAnotherLayersExactName)
{
    struct Case {
        std::optional<std::string> typed;
        bool taken;
        std::string name;
    };
    const Case cases[] = {
        {"  Layer 1  ", false, "Layer 1"},                                   // its own name: nothing changes
        {"Layer 2", false, "Layer 1"},                                       // another layer's exact name
        {"   ", false, "Layer 1"},         {std::nullopt, false, "Layer 1"}, // cancelled
        {"layer 2", true, "layer 2"},                                        // differs in case only
        {"  Top  ", true, "Top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.value_or("(cancelled)"));
        layers[0]->SetName("Layer 1");
        layers[0]->NotifyLayerChanged();
        EXPECT_EQ(list.EndRename(0, c.typed), c.taken);
        EXPECT_EQ(layers[0]->GetName(), c.name);
        EXPECT_EQ(list.Rows()[0].name, c.name);
    }
    // No job, no rename.
    uiLayerListCtrl orphan;
    EXPECT_FALSE(orphan.EndRename(0, std::string("x")));
}

TEST_F(LayerList, TheMenuGreysByStateAndActs)
{
    struct Case {
        int layer;
        std::vector<unsigned> greyed;
    };
    const Case cases[] = {
        {0, {uiLayerListCtrl::kUnlock}},                                  // unlocked, with objects
        {1, {uiLayerListCtrl::kLock, uiLayerListCtrl::kSelectObjects}},   // locked, empty
        {2, {uiLayerListCtrl::kUnlock, uiLayerListCtrl::kSelectObjects}}, // hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        list.OnLeftClick(c.layer, uiLayerListCtrl::kMenuColumn);
        EXPECT_EQ(window.greyed, c.greyed);
    }
    window.menuAnswer = uiLayerListCtrl::kShowOnly;
    list.OnRightClick(3);
    for (int i : {0, 1, 2})
        EXPECT_FALSE(layers[size_t(i)]->IsVisible());
    EXPECT_TRUE(layers[3]->IsVisible());
    window.menuAnswer = uiLayerListCtrl::kUnlock;
    list.ShowLayerMenu(layers[1]);
    EXPECT_FALSE(layers[1]->IsLocked());
    window.menuAnswer = uiLayerListCtrl::kDelete;
    list.ShowLayerMenu(layers[3]);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3"}));
}

TEST_F(LayerList, ANewLayerFromTheMenuFollowsItsLayerActiveWithItsNameOpen)
{
    const size_t undoBefore = document->GetUndoManager().GetUndoCount();
    window.menuAnswer = uiLayerListCtrl::kNewLayer;
    list.ShowLayerMenu(layers[0]);
    ASSERT_EQ(list.RowCount(), 5);
    kcCadLayer* made = list.LayerAt(1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Manager().PeekActiveLayer(), made);
    EXPECT_EQ(window.renames, std::vector<int>{1});
    EXPECT_TRUE(list.AllowsLabelEdit());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), undoBefore + 1);
    EXPECT_TRUE(list.NewLayer(nullptr));
    EXPECT_EQ(list.LayerAt(5), Manager().PeekActiveLayer());

    uiLayerListCtrl unattached;
    EXPECT_FALSE(unattached.NewLayer(nullptr));
}

} // namespace
