#pragma once
// mcToolpathTemplate: the recipe of a toolpath without its moves, for toolpath template files:
// name, calculation group, a copy of the tool, position data, the whole parameter list (with
// "EditingDialog" and every form setting, but no "_ActiveSheetWhenCalculated"), the colours, and a
// rule for finding the vectors to machine: the vectors of a named layer (with a selection script
// that travels with the template; nothing here runs it) or the stored geometry filter. A template
// made from a toolpath has no moves and still counts as not empty, so that recalculation can
// make its moves; only one made without a source is empty.
//
// Stored form behind the mcToolpath record (class "mcToolpathTemplate", schema 1): int32 version
// 1, the empty flag as a byte, int32 selection mode, the layer name, the script as an object or
// null. A newer version throws "mcToolpathTemplate::Serialize - wrong version".
//
// The template file (mcToolpathManager::SaveToolpathTemplate, LoadToolpathTemplate): int32
// version 1, int32 count, then the templates as objects.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolpaths/mcToolpath.h"

class kcCadLayer;
class luaScriptSection;

class mcToolpathTemplate : public mcToolpath {
    CALVORA_DECLARE_SERIAL(mcToolpathTemplate)
public:
    static constexpr int32_t ArchiveVersion = 1;
    static constexpr int32_t FileVersion = 1;
    enum SelectionMode : int32_t { NoSelection = 0, LayerSelection = 1, FilterSelection = 2 };

    // An empty template (empty flag set, no selection rule).
    mcToolpathTemplate();
    // The template of the source; with a layer name the selection is that layer's vectors (open
    // ones too unless closedOnly), else the source's geometry filter when it stores one. Without a
    // source the template is empty.
    mcToolpathTemplate(mcToolpath* source, const std::string& layerName, bool closedOnly);
    ~mcToolpathTemplate() override;

    void Serialize(Archive& ar) override;
    bool IsEmpty() const override { return m_empty; }

    int32_t GetSelectionMode() const { return m_mode; }
    const std::string& GetLayerName() const { return m_layerName; }
    const luaScriptSection* GetSelectionScript() const { return m_script.get(); }

    // Adds the layer names the selection needs, each once per list: the layer of a layer
    // selection to found (whether the job has it or not); the filter's layers present in the
    // active job to found, or, when none is, its missing ones to missing. False when the template
    // has no usable selection: no layer name, no stored filter, a filter not restricted to
    // layers, or one whose layers are all missing without a name.
    bool GetSelectionLayers(std::vector<std::string>& found, std::vector<std::string>& missing);
    // Every object on the layer becomes the template's source vectors; false for no layer or an
    // empty one (the sources then stay).
    bool SetSourcesFromLayer(const kcCadLayer* layer);

private:
    bool m_empty = true;
    int32_t m_mode = NoSelection;
    std::string m_layerName;
    std::unique_ptr<luaScriptSection> m_script;
};

// The script that selects a layer's vectors (closed ones only when asked), kind 1; none for an
// empty layer name.
std::unique_ptr<luaScriptSection> BuildLayerSelectionScript(const std::string& layerName, bool closedOnly);
