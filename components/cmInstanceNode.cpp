#include "components/cmInstanceNode.h"

#include "components/cmModelNode.h"
#include "components/cmModelTree.h"

CALVORA_IMPLEMENT_SERIAL(cmInstanceNode, cmObjectNode, 1)

cmInstanceNode::cmInstanceNode() : cmObjectNode(cmCombineMode::MergeHeighest, {}) {}

cmInstanceNode::cmInstanceNode(const GUID& masterId, const cmObjectNode* source, cmModelTree* tree)
    : cmObjectNode(cmCombineMode::MergeHeighest, {}), m_masterId(masterId)
{
    if (tree && !masterId.IsNull())
        tree->AddMasterUse(masterId);
    if (!source && tree)
        source = tree->GetMaster(masterId);
    CopyFrom(source);
}

cmInstanceNode::~cmInstanceNode()
{
    if (m_masterId.IsNull())
        return;
    if (cmModelTree* tree = GetModelTree())
        tree->ReleaseMasterModel(m_masterId, true);
}

cmModelTree* cmInstanceNode::GetModelTree() const { return dynamic_cast<cmModelTree*>(GetTree()); }

cmObjectNode* cmInstanceNode::GetMaster() const
{
    if (m_cachedMaster)
        return m_cachedMaster;
    if (m_masterId.IsNull() || !m_parent)
        return nullptr;
    const cmModelTree* tree = GetModelTree();
    return tree ? tree->GetMaster(m_masterId) : nullptr;
}

std::unique_ptr<cmObjectNode> cmInstanceNode::Clone() const
{
    return std::make_unique<cmInstanceNode>(m_masterId, this, GetModelTree());
}

// -- What the master answers.

bool cmInstanceNode::SetColourMode(int32_t mode)
{
    const bool set = cmObjectNode::SetColourMode(mode);
    if (cmObjectNode* master = GetMaster())
        master->SetColourMode(mode);
    return set;
}

bool cmInstanceNode::CanTakeTexture() const
{
    const cmObjectNode* master = GetMaster();
    return master && master->CanTakeTexture();
}

bool cmInstanceNode::IsTextured() const
{
    const cmObjectNode* master = GetMaster();
    return m_colourMode == 2 && master && master->IsTextured();
}

bool cmInstanceNode::HasTextureImage() const
{
    const cmObjectNode* master = GetMaster();
    return master && master->HasTextureImage();
}

bool cmInstanceNode::SetTextureImage(const std::string& file, const std::string& name)
{
    cmObjectNode* master = GetMaster();
    return master && master->SetTextureImage(file, name);
}

void cmInstanceNode::RemoveTextureImage()
{
    if (cmObjectNode* master = GetMaster())
        master->RemoveTextureImage();
    if (m_colourMode == 2)
        m_colourMode = 0;
}

void cmInstanceNode::GetTextureFile(std::string& file) const
{
    file.clear();
    if (const cmObjectNode* master = GetMaster())
        master->GetTextureFile(file);
}

void cmInstanceNode::GetTextureName(std::string& name) const
{
    name.clear();
    if (const cmObjectNode* master = GetMaster())
        master->GetTextureName(name);
}

cmMeshModel* cmInstanceNode::GetMeshModel()
{
    auto* master = dynamic_cast<cmModelNode*>(GetMaster());
    return master ? master->GetMeshModel() : nullptr;
}

const cmMeshModel* cmInstanceNode::GetMeshModel() const
{
    const auto* master = dynamic_cast<const cmModelNode*>(GetMaster());
    return master ? master->GetMeshModel() : nullptr;
}

// -- Bounds and heights.

void cmInstanceNode::ComputeWorldBounds(geBox2& box)
{
    box.reset();
    cmObjectNode* master = m_masterId.IsNull() ? nullptr : GetMaster();
    if (!master)
        return;
    geBox2 masterBox;
    master->ComputeWorldBounds(masterBox);
    m_localBounds = master->GetLocalBounds();
    m_worldBounds = m_localBounds;
    m_worldBounds.transform(m_localToWorld);
    box = m_worldBounds;
}

void cmInstanceNode::BeginEvaluation()
{
    m_cachedMaster = nullptr;
    if (m_masterId.IsNull() || !m_parent)
        return;
    if (const cmModelTree* tree = GetModelTree())
        m_cachedMaster = tree->GetMaster(m_masterId);
}

void cmInstanceNode::EndEvaluation() { m_cachedMaster = nullptr; }

float cmInstanceNode::GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool, bool includedOnly,
                                     k3dColourSetterMap* owners, int column, int row) const
{
    if (!m_cachedMaster)
        return height;
    // The master combines into an empty stack first: its own mode, Z scale and Z offset.
    uint32_t masterColour = cmNoColour;
    float value = m_cachedMaster->GetLocalHeight(point, utFloatGrid::NoValue, &masterColour, true, includedOnly, owners,
                                                 column, row);
    if (value == utFloatGrid::NoValue)
        return height;
    float z = m_zOffset * m_xyScale;
    value = value * m_xyScale;
    ApplyTiltAndFade(point, value, z);
    return Combine(height, value, m_combineMode, m_zScale, z, ChooseColour(masterColour, colour), colour);
}

void cmInstanceNode::GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool,
                                        bool includedOnly, k3dColourSetterMap* owners, int depth) const
{
    if (!m_cachedMaster)
        return;
    float values[cmCellRun::MaxCells];
    uint32_t masterColours[cmCellRun::MaxCells];
    for (int k = 0; k < run.count; ++k) {
        values[run.positions[k]] = utFloatGrid::NoValue;
        masterColours[run.positions[k]] = cmNoColour;
    }
    m_cachedMaster->GetLocalRunHeights(run, values, masterColours, true, includedOnly, owners, depth + 1);
    const bool shaped = ShapesHeights();
    for (int k = 0; k < run.count; ++k) {
        const int p = run.positions[k];
        float value = values[p];
        if (value == utFloatGrid::NoValue)
            continue;
        float z = m_zOffset * m_xyScale;
        value = value * m_xyScale;
        if (shaped)
            ApplyTiltAndFade(run.points[p], value, z);
        uint32_t* colour = colours ? &colours[p] : nullptr;
        heights[p] =
            Combine(heights[p], value, m_combineMode, m_zScale, z, ChooseColour(masterColours[p], colour), colour);
    }
}

// -- The archive form.

void cmInstanceNode::Serialize(Archive& ar)
{
    cmObjectNode::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(5) << m_masterId << 1.0f << uint8_t(0);
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version < 2 || version > 5)
        throw SerializeError("cmInstanceNode::Serialize - wrong version");
    ar >> m_masterId;
    if (version >= 3) {
        float oldScale = 1.0f;
        uint8_t oldTexture = 0;
        ar >> oldScale >> oldTexture;
        if (version == 3)
            m_xyScale = oldScale;
        if (version <= 4 && oldTexture)
            m_colourMode = 2;
    }
}
