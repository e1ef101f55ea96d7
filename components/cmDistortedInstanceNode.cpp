#include "components/cmDistortedInstanceNode.h"

#include <cmath>

#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "components/cmModelTree.h"
#include "foundation/ge/geArchive.h"
#include "geometry/kdEnvelopeDistorter.h"

CALVORA_IMPLEMENT_SERIAL(cmDistortedInstanceNode, cmInstanceNode, 1)

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;

int CellCount(double extent, double cellSize) { return static_cast<int>(extent / cellSize + 0.5); }

double TriangleArea(const gePoint3& a, const gePoint3& b, const gePoint3& c)
{
    return 0.5 * gePoint3::cross(b - a, c - a).length();
}

} // namespace

cmDistortedInstanceNode::cmDistortedInstanceNode() = default;

cmDistortedInstanceNode::~cmDistortedInstanceNode() = default;

void cmDistortedInstanceNode::AddMargin(geBox2& box, int cells, double cellSize)
{
    if (box.isUnset() || cells <= 0 || cellSize <= 0.0)
        return;
    const gePoint2 low(box.min.x - cells * cellSize, box.min.y - cells * cellSize);
    const double width = cellSize * (2 * cells + CellCount(box.width(), cellSize));
    const double height = cellSize * (2 * cells + CellCount(box.height(), cellSize));
    box = geBox2(low, gePoint2(low.x + width, low.y + height));
}

std::unique_ptr<cmDistortedInstanceNode> cmDistortedInstanceNode::CreateFrom(const cmInstanceNode* instance,
                                                                             double cellSize)
{
    if (!instance)
        return nullptr;
    auto node = std::make_unique<cmDistortedInstanceNode>();
    cmModelTree* tree = instance->GetModelTree();
    node->m_masterId = instance->GetMasterId();
    if (tree && !node->m_masterId.IsNull()) {
        tree->AddMasterUse(node->m_masterId);
        node->CopyFrom(tree->GetMaster(node->m_masterId));
    }
    node->m_cellSize = cellSize;
    if (cellSize <= 0.0 || !tree)
        return node;

    const GUID ownId = node->GetId();
    node->CopyProperties(instance, CopyAll);
    node->cmObjectNodeProperties::SetId(ownId);
    // The copied parent link lets the node reach the master while its bounds and grid are made.
    geBox2 box;
    node->cmInstanceNode::ComputeWorldBounds(box);
    if (!box.isUnset()) {
        AddMargin(box, MarginCells, cellSize);
        auto distorter = std::make_unique<kdEnvelopeDistorter>(box, kdEnvelopeDistorter::DefaultSteps);
        if (distorter->HasEnvelope()) {
            const double width = box.width(), height = box.height();
            node->m_masterToUnit =
                geMatrix3::scaling(gePoint2(width > 0.0 ? 1.0 / width : 1.0, height > 0.0 ? 1.0 / height : 1.0)) *
                geMatrix3::translation(gePoint2(-box.min.x, -box.min.y)) * node->GetLocalToWorld();
            node->m_distorter = std::move(distorter);
            node->RebuildGrid();
            node->UpdateWorldBounds();
        }
    }
    // Not in the source's group: the caller places the node.
    node->SetParent(nullptr);
    return node;
}

bool cmDistortedInstanceNode::SetupFromRecord(const cmObjectNode* source, const GUID& masterId,
                                              std::unique_ptr<kdEnvelopeDistorter>&& distorter, double cellSize,
                                              const geMatrix3& masterToUnit)
{
    if (!distorter || cellSize <= 0.0 || m_distorter)
        return false;
    m_masterId = masterId;
    m_distorter = std::move(distorter);
    m_cellSize = cellSize;
    CopyProperties(source, CopyAll);
    m_masterToUnit = masterToUnit;
    return true;
}

void cmDistortedInstanceNode::GetDistortionData(double& cellSize, geMatrix3& masterToUnit) const
{
    cellSize = m_cellSize;
    masterToUnit = m_masterToUnit;
}

bool cmDistortedInstanceNode::SetEnvelope(const kdEnvelopeDistorter* distorter)
{
    if (!distorter || IsInvalid())
        return false;
    if (!m_distorter->DiffersFrom(distorter))
        return true;
    m_distorter->CopyFrom(*distorter);
    RebuildGrid();
    UpdateWorldBounds();
    // Reported as a placement change: the ancestors' bounds follow.
    SetTransform(GetLocalToWorld(), true);
    return true;
}

// -- The distorted grid.

bool cmDistortedInstanceNode::RebuildGrid()
{
    if (!m_distorter || !m_distorter->HasEnvelope())
        return false;
    const geBox2 box = m_distorter->GetEnvelopeBounds();
    if (box.isUnset())
        return false;
    m_grid.reset();
    if (m_cellSize <= 0.0)
        return false;
    const int columns = CellCount(box.width(), m_cellSize);
    const int rows = CellCount(box.height(), m_cellSize);
    auto grid = std::make_unique<cmMeshModel>(columns, rows, m_cellSize * columns, m_cellSize * rows);
    if (grid->IsEmpty())
        return false;
    grid->SetOrigin(static_cast<float>(box.min.x), static_cast<float>(box.min.y), 0.0f);

    const auto* master = dynamic_cast<const cmModelNode*>(GetMaster());
    const cmMeshModel* source = master ? master->GetMeshModel() : nullptr;
    if (!source || source->IsEmpty())
        return false;
    const int sourceColumns = source->GetColumns();
    const int sourceRows = source->GetRows();
    const double cellWidth = source->GetCellSizeX(), cellHeight = source->GetCellSizeY();
    const double originX = source->GetOriginX(), originY = source->GetOriginY();
    cmMeshModel* target = grid.get();

    auto corner = [&](int c, int r, gePoint3& local, gePoint3& mapped) {
        const float z = source->Get(c, r);
        local = gePoint3(originX + c * cellWidth, originY + r * cellHeight, z);
        if (z == NoHeight)
            return false;
        const gePoint2 unit = m_masterToUnit * gePoint2(local.x, local.y);
        mapped = m_distorter->MapPoint(gePoint3(unit.x, unit.y, z));
        return true;
    };
    double sourceArea = 0.0, mappedArea = 0.0;
    // One column pair a unit of work; triangles of neighbouring units may share cells, and the
    // grid's triangle drawing keeps the higher height whichever thread writes first.
#pragma omp parallel for schedule(static) num_threads(cmGridLoops::ThreadCount()) reduction(+ : sourceArea, mappedArea)
    for (int i = 0; i < sourceColumns - 1; ++i) {
        for (int j = 1; j < sourceRows; ++j) {
            gePoint3 local[4], mapped[4];
            const bool has[4] = {corner(i, j - 1, local[0], mapped[0]), corner(i + 1, j - 1, local[1], mapped[1]),
                                 corner(i + 1, j, local[2], mapped[2]), corner(i, j, local[3], mapped[3])};
            if (!has[0])
                continue;
            auto render = [&](int a, int b, int c) {
                target->RenderTriangle(mapped[a], mapped[b], mapped[c], true);
                sourceArea += TriangleArea(local[a], local[b], local[c]);
                mappedArea += TriangleArea(mapped[a], mapped[b], mapped[c]);
            };
            if (has[1]) {
                if (!has[2])
                    continue;
                render(0, 1, 2);
            }
            if (has[2] && has[3])
                render(0, 2, 3);
        }
    }
    // Heights follow the distortion's average linear scale.
    if (sourceArea > 0.0 && mappedArea > 0.0)
        grid->Multiply(static_cast<float>(std::sqrt(mappedArea) / std::sqrt(sourceArea)));
    m_grid = std::move(grid);
    return true;
}

// -- Node operations.

float cmDistortedInstanceNode::GetHeight(const gePoint2& point, float height, uint32_t* colour, bool, bool includedOnly,
                                         k3dColourSetterMap*, int, int) const
{
    if (!IsVisible())
        return height;
    if (includedOnly && !IsIncluded() && m_parent)
        return height;
    if (!m_grid)
        return height;
    float value = m_grid->GetInterpolated(point.x, point.y);
    float z = m_xyScale * m_zOffset;
    if (value != NoHeight && (m_useTilt || m_useFade))
        ApplyTiltAndFade(m_worldToLocal * point, value, z);
    return Combine(height, value, m_combineMode, m_zScale, z, ChooseColour(cmNoColour, colour), colour);
}

void cmDistortedInstanceNode::Transform(const geMatrix3& m, bool notify)
{
    if (m_distorter)
        m_distorter->Transform2D(m);
    cmInstanceNode::Transform(m, notify);
    RebuildGrid();
}

std::unique_ptr<cmObjectNode> cmDistortedInstanceNode::Clone() const
{
    if (IsInvalid())
        return nullptr;
    auto copy = std::make_unique<cmDistortedInstanceNode>();
    copy->m_masterId = m_masterId;
    cmModelTree* tree = GetModelTree();
    if (tree && !m_masterId.IsNull()) {
        tree->AddMasterUse(m_masterId);
        copy->CopyFrom(tree->GetMaster(m_masterId));
    }
    copy->m_distorter = m_distorter->Clone();
    copy->m_cellSize = m_cellSize;
    copy->m_grid = m_grid ? m_grid->Clone(true) : nullptr;
    copy->m_masterToUnit = m_masterToUnit;
    if (copy->IsInvalid())
        return nullptr;
    copy->UpdateWorldBounds();
    return copy;
}

void cmDistortedInstanceNode::ComputeWorldBounds(geBox2& box)
{
    box = m_distorter ? m_distorter->GetEnvelopeBounds() : geBox2();
    m_worldBounds = box;
}

bool cmDistortedInstanceNode::GetRealWorldBounds(geBox2& box, geMatrix3& ancestors) const
{
    ancestors = geMatrix3::identity();
    box = m_distorter ? m_distorter->GetEnvelopeBounds() : geBox2();
    return !box.isUnset();
}

// -- The archive form.

void cmDistortedInstanceNode::Serialize(Archive& ar)
{
    cmInstanceNode::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1);
        ar.WriteObject(m_distorter.get());
        ar << m_cellSize;
        SerializeGeMatrix3(ar, m_masterToUnit);
        ar << uint8_t(m_grid ? 1 : 0);
        if (m_grid)
            m_grid->Serialize(ar);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "cmDistortedInstanceNode");
    SerialObject* distorter = ar.ReadObject(CALVORA_CLASS(kdEnvelopeDistorter));
    m_distorter.reset(ar.LastReadWasNew() ? static_cast<kdEnvelopeDistorter*>(distorter) : nullptr);
    ar >> m_cellSize;
    SerializeGeMatrix3(ar, m_masterToUnit);
    uint8_t present = 0;
    ar >> present;
    m_grid.reset();
    if (present) {
        auto grid = std::make_unique<cmMeshModel>();
        grid->Serialize(ar);
        m_grid = std::move(grid);
    }
}
