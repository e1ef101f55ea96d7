// The composite update after components were added: a top-level component changes only the cells
// inside its bounds, so only the rows those reach render again. Elsewhere a cell keeps its height
// and colour; only its owner, a place among the top-level components, moves with the places of
// the components inserted before it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmGridLoops.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"

using cmGridLoops::ForEachRow;

namespace {

constexpr uint16_t MarkBits = 0xC000; // bits 14 and 15 of an owner cell

} // namespace

void KorvaneModelManager::NoteRendered()
{
    m_rendered.valid = true;
    m_rendered.order.clear();
    const cmGroupNode& root = GetRoot();
    cmGroupNode::Position at = root.GetHeadPosition();
    while (const cmObjectNode* child = root.GetNext(at))
        m_rendered.order.push_back(child->GetId());
    m_rendered.zMultiplier = m_zMultiplier;
    m_rendered.defaultColour = m_defaultColour;
}

bool KorvaneModelManager::PlanAddedRows(const std::vector<GUID>& added, std::vector<std::pair<int, int>>& bands,
                                        std::vector<uint16_t>& renumbering) const
{
    bands.clear();
    renumbering.clear();
    // The composite, its textures and its owners as the last render left them, one pixel a cell,
    // with a plain material colour the same as then.
    if (!m_rendered.valid || !m_compositeRelief || !m_materialTexture || !m_textureFileName.empty() ||
        m_rendered.zMultiplier != m_zMultiplier || m_rendered.defaultColour != m_defaultColour)
        return false;
    const rlfDrawableRelief& composite = *m_compositeRelief;
    const int columns = composite.GetColumns(), rows = composite.GetRows();
    for (const k3dTextureImage* texture : {m_displayTexture.get(), m_baseTexture.get()})
        if (!texture || texture->GetWidth() != columns || texture->GetHeight() != rows ||
            texture->GetPixelsPerCell() != 1.0)
            return false;
    if (!m_colourOwnerMap || m_colourOwnerMap->GetWidth() != columns || m_colourOwnerMap->GetHeight() != rows)
        return false;

    // The tree now must be the rendered one with the added components put in among its top level.
    std::vector<GUID> addedIds(added);
    std::sort(addedIds.begin(), addedIds.end());
    addedIds.erase(std::unique(addedIds.begin(), addedIds.end()), addedIds.end());
    const cmGroupNode& root = GetRoot();
    if (root.GetCount() >= k3dColourSetterMap::NoOwner)
        return false;
    std::vector<const cmObjectNode*> addedNodes;
    size_t kept = 0;
    uint16_t place = 0;
    cmGroupNode::Position at = root.GetHeadPosition();
    while (const cmObjectNode* child = root.GetNext(at)) {
        if (std::binary_search(addedIds.begin(), addedIds.end(), child->GetId())) {
            addedNodes.push_back(child);
        } else {
            if (kept >= m_rendered.order.size() || m_rendered.order[kept] != child->GetId())
                return false;
            renumbering.push_back(place);
            ++kept;
        }
        ++place;
    }
    if (kept != m_rendered.order.size() || addedNodes.size() != addedIds.size())
        return false;

    // The rows whose cell centres can lie inside an added component's bounds, a row spare each side.
    const double originY = composite.GetOriginY(), cell = composite.GetCellSizeY();
    if (!(cell > 0.0))
        return false;
    for (const cmObjectNode* node : addedNodes) {
        const geBox2& box = node->GetWorldBounds();
        if (box.isUnset())
            continue; // renders nothing
        const double low = std::floor((box.min.y - originY) / cell) - 1.0;
        const double high = std::ceil((box.max.y - originY) / cell) + 2.0;
        if (!(low < high))
            return false;
        const int first = int(std::clamp(low, 0.0, double(rows)));
        const int end = int(std::clamp(high, 0.0, double(rows)));
        if (first < end)
            bands.emplace_back(first, end);
    }
    std::sort(bands.begin(), bands.end());
    std::vector<std::pair<int, int>> merged;
    int64_t bandRows = 0;
    for (const auto& band : bands) {
        if (!merged.empty() && band.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, band.second);
        else
            merged.push_back(band);
    }
    for (const auto& band : merged)
        bandRows += band.second - band.first;
    bands.swap(merged);
    // Past half the grid the full render costs about the same.
    return bandRows * 2 <= rows;
}

void KorvaneModelManager::RenderAddedRows(const std::vector<std::pair<int, int>>& bands,
                                          const std::vector<uint16_t>& renumbering, bool multiplied)
{
    rlfDrawableRelief& composite = *m_compositeRelief;
    k3dColourSetterMap& owners = *m_colourOwnerMap;
    const int columns = composite.GetColumns(), rows = composite.GetRows();
    const int64_t cells = int64_t(columns) * rows;
    composite.InvalidateMinMax();
    float* heights = composite.GetData();

    // Owners outside the bands take their components' new places.
    bool moved = false;
    for (size_t i = 0; i < renumbering.size(); ++i)
        moved = moved || renumbering[i] != i;
    if (moved) {
        std::vector<uint8_t> inBand(size_t(rows), 0);
        for (const auto& band : bands)
            std::fill(inBand.begin() + band.first, inBand.begin() + band.second, uint8_t(1));
        const size_t count = renumbering.size();
        ForEachRow(rows, cells, [&](int r) {
            if (inBand[r])
                return;
            uint16_t* row = owners.Row(r);
            for (int c = 0; c < columns; ++c) {
                const uint16_t index = row[c] & k3dColourSetterMap::OwnerMask;
                if (index < count)
                    row[c] = uint16_t((row[c] & MarkBits) | renumbering[index]);
            }
        });
    }

    // Each band as a full update does the whole grid: cleared, tiled, rendered, repaired, scaled.
    m_materialTexture->Fill(m_defaultColour);
    for (const auto& [first, end] : bands) {
        const int64_t bandCells = int64_t(columns) * (end - first);
        std::fill(heights + int64_t(first) * columns, heights + int64_t(end) * columns, utFloatGrid::NoValue);
        for (int r = first; r < end; ++r)
            std::fill(owners.Row(r), owners.Row(r) + columns, k3dColourSetterMap::NoOwner);
        m_materialTexture->TileOnto(*m_displayTexture, first, end);
        m_materialTexture->TileOnto(*m_baseTexture, first, end);
        RenderRowBand(&composite, *m_baseTexture, &owners, first, end);
        ForEachRow(end - first, bandCells, [&](int band) {
            float* row = heights + int64_t(first + band) * columns;
            for (int c = 0; c < columns; ++c) {
                if (std::isnan(row[c]))
                    row[c] = utFloatGrid::NoValue;
                else if (multiplied && row[c] != utFloatGrid::NoValue)
                    row[c] *= m_zMultiplier;
            }
        });
    }
    composite.InvalidateMinMax();
}
