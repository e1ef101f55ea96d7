#pragma once
// A job of four layers for the layer forms' tests: the first active and holding an object, the
// second locked, the third hidden, the fourth plain; and the toolpath preview layer, a system
// layer that no form lists.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/uiLayerListCtrl.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "geometry/kdContour.h"
#include "toolpaths/mcToolpathManager.h"

namespace apptest {

// The window of a layer list: what the list asked of it.
class RecordingListWindow : public uiILayerListWindow {
public:
    void RowsReset() override { ++resets; }
    void RowChanged(int row) override { changed.push_back(row); }
    void EnsureRowVisible(int row) override { visible.push_back(row); }
    void StartRename(int row) override { renames.push_back(row); }
    void OpenColourPopup(int row, std::int32_t colour) override { popups.push_back({row, colour}); }
    unsigned TrackLayerMenu(const std::vector<unsigned>& greyedCommands) override
    {
        greyed = greyedCommands;
        ++menus;
        return menuAnswer;
    }
    void PostToMainWindow(unsigned command) override { posted.push_back(command); }
    void FocusCadView() override { ++focused; }

    int resets = 0;
    std::vector<int> changed, visible, renames;
    std::vector<std::pair<int, std::int32_t>> popups;
    std::vector<unsigned> greyed, posted;
    unsigned menuAnswer = 0;
    int menus = 0;
    int focused = 0;
};

struct LayerJob {
    LayerJob()
    {
        kcCadLayerManager& manager = document->GetLayers();
        for (const char* name : {"Layer 1", "Layer 2", "Layer 3", "Layer 4"}) {
            auto layer = std::make_unique<kcCadLayer>(name);
            layers.push_back(layer.get());
            manager.AddLayer(std::move(layer), -1);
        }
        manager.GetToolpathPreviewLayer(true);
        manager.SetActiveLayer(layers[0]);
        AddSquare(layers[0]);
        manager.LockLayer(layers[1]);
        manager.HideLayer(layers[2]);
    }

    static kcCadObject* AddSquare(kcCadLayer* layer)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({0, 0});
        for (gePoint2 p : {gePoint2{10, 0}, gePoint2{10, 10}, gePoint2{0, 10}, gePoint2{0, 0}})
            contour->LineTo2D(p);
        contour->JoinEnds();
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadObject* raw = object.get();
        layer->AddObject(std::move(object), true);
        return raw;
    }
    kcCadLayerManager& Manager() { return document->GetLayers(); }
    // Only the layers of those indexes visible (the monitors told once).
    void ShowOnly(const std::vector<size_t>& shown)
    {
        for (size_t i = 0; i < layers.size(); ++i)
            layers[i]->SetVisible(std::find(shown.begin(), shown.end(), i) != shown.end());
        layers[0]->NotifyLayerChanged();
    }
    int VisibleCount() const
    {
        int visible = 0;
        for (const kcCadLayer* layer : layers)
            visible += layer->IsVisible() ? 1 : 0;
        return visible;
    }

    mcToolpathManager toolpaths;
    std::unique_ptr<KorvaneCadDoc> document = std::make_unique<KorvaneCadDoc>(&toolpaths);
    std::vector<kcCadLayer*> layers;
};

} // namespace apptest
