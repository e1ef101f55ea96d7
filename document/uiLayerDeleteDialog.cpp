#include "document/uiLayerDeleteDialog.h"

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"

std::vector<kcCadLayer*> uiLayerDeleteDialog::GetTargetLayers() const
{
    std::vector<kcCadLayer*> targets;
    if (!m_layer || !m_layers)
        return targets;
    for (kcCadLayer* layer : m_layers->GetLayers())
        if (layer != m_layer && !layer->IsSystemLayer())
            targets.push_back(layer);
    return targets;
}

int uiLayerDeleteDialog::GetPreselectedTarget() const
{
    if (!m_layer || !m_layers)
        return -1;
    int before = -1;
    int entries = 0;
    for (const kcCadLayer* layer : m_layers->GetLayers()) {
        if (layer == m_layer)
            break;
        if (!layer->IsSystemLayer())
            before = entries++;
    }
    if (before >= 0)
        return before;
    return GetTargetLayers().empty() ? -1 : 0;
}
