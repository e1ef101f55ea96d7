/*
 * Packs a component and the master models its instances refer to into tagged records, and rebuilds
 * them from such records. Saving borrows existing nodes: Collect lists them, SetClipartData turns
 * masters and then nodes into records, and the file is written. Loading owns what it builds:
 * ClipartReader makes nodes record by record, and a successful read ends with a single top node in
 * the job's units. The m_ownsNodes flag separates the two uses: it decides whether Clear deletes
 * and whether the Take methods hand anything out.
 */
#include "components/cmClipartData.h"

#include <algorithm>
#include <array>

#include "components/cmDistortedInstanceNode.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModelStream.h"
#include "components/cmModelNode.h"
#include "foundation/ge/geUnits.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/tagged/tfInstanceRecords.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "platform/Text.h"

namespace {

// Growth step of the lists: a full list of 10 entries gets room for 20.
constexpr size_t ListBlock = 10;
constexpr int PreviewSize = 512;
constexpr int PreviewMargin = 2;
// The step count is not passed to the distorted instance record, so an envelope read back is
// rebuilt with this number.
constexpr int EnvelopeSteps = 100;

template <class T> void Append(std::vector<T>& list, T entry)
{
    if (list.size() == list.capacity())
        list.reserve(list.size() + ListBlock);
    list.push_back(entry);
}

tfNodeProperties TaggedProperties(const cmObjectNode& node)
{
    tfNodeProperties tagged;
    node.ToTagged(tagged);
    return tagged;
}

} // namespace

// -- cmClipartData

cmClipartData::cmClipartData() : m_ownsNodes(true), m_metric(::IsMetric()) {}

// The package only borrows node and the masters found through it, so they must outlive it.
cmClipartData::cmClipartData(cmObjectNode* node, const cmMeshModel* composite, const k3dTextureImage* textureImage,
                             bool metric)
    : m_ownsNodes(false), m_metric(metric)
{
    Collect(node, false);
    // Collect leaves the list empty for a null node, so this test also guards the call through
    // node. A group without instances has no masters and gets no preview.
    if (!m_nodes.empty() && !m_masters.empty())
        m_preview = node->CreateShadedImage(PreviewSize, PreviewMargin, nullptr, composite, textureImage);
}

cmClipartData::~cmClipartData() { Clear(); }

bool cmClipartData::IsEmpty() const { return m_nodes.empty() || m_masters.empty(); }

void cmClipartData::Clear()
{
    // A group owns its members only once they joined it; members still listed are loose.
    while (!m_nodes.empty()) {
        cmObjectNode* node = m_nodes.back();
        m_nodes.pop_back();
        // A borrowing package merely forgets the pointers here and in the loop below.
        if (m_ownsNodes)
            delete node;
    }
    while (!m_masters.empty()) {
        cmModelNode* master = m_masters.back().node;
        m_masters.pop_back();
        if (m_ownsNodes)
            delete master;
    }
    m_preview.reset();
}

// Lists node and, for a group, everything below it, children before their group. That order
// carries over into the file, where a group record needs its members already read. A node that is
// neither group nor instance empties the whole package, and the false result runs up through the
// recursion.
bool cmClipartData::Collect(cmObjectNode* node, bool nested)
{
    if (!node)
        return false;
    if (auto* group = dynamic_cast<cmGroupNode*>(node)) {
        cmGroupNode::Position position = group->GetHeadPosition();
        while (cmObjectNode* child = group->GetNext(position))
            if (!Collect(child, true))
                return false;
    } else if (!dynamic_cast<cmInstanceNode*>(node)) {
        Clear();
        return false;
    }
    Append(m_nodes, node);
    // Masters are gathered in the outermost call, once the list is complete. With instances on
    // masters A, B and A, the first adds A with count 1, the second adds B with count 1, and the
    // third finds A and raises it to 2.
    if (!nested) {
        for (cmObjectNode* listed : m_nodes) {
            const auto* instance = dynamic_cast<const cmInstanceNode*>(listed);
            if (!instance || HasMasterModel(instance->GetMasterId(), true))
                continue;
            auto* master = dynamic_cast<cmModelNode*>(instance->GetMaster());
            // One instance without a usable master drops the whole package, since its record could
            // not be resolved on reading.
            if (!master) {
                Clear();
                return false;
            }
            Append(m_masters, cmCDM_MasterModel{master, 1});
        }
    }
    return !m_nodes.empty();
}

// With count set, a hit also adds one use, so this is not a pure query. Collect and AddInstance
// tally the instances of a master this way.
bool cmClipartData::HasMasterModel(const GUID& id, bool count)
{
    for (cmCDM_MasterModel& master : m_masters)
        if (master.node->GetId() == id) {
            if (count)
                ++master.useCount;
            return true;
        }
    return false;
}

// Refuses null and a master already listed, by pointer or by id. An owning package takes node over
// only when the result is true; after false it is still the caller's, so the reader releases its
// unique_ptr after the call, not before.
bool cmClipartData::AddMasterModel(cmModelNode* node, int useCount)
{
    if (!node)
        return false;
    for (const cmCDM_MasterModel& master : m_masters)
        if (master.node == node || master.node->GetId() == node->GetId())
            return false;
    Append(m_masters, cmCDM_MasterModel{node, useCount});
    return true;
}

// Follows the ownership rule of AddMasterModel. The node's id must be set beforehand, because
// duplicates are recognised by it.
bool cmClipartData::AddNode(cmObjectNode* node)
{
    if (!node)
        return false;
    for (const cmObjectNode* listed : m_nodes)
        if (listed == node || listed->GetId() == node->GetId())
            return false;
    Append(m_nodes, node);
    return true;
}

// Moves a node out of the list to the caller. A borrowing package gives null, because a unique_ptr
// to a node owned elsewhere would delete it a second time.
std::unique_ptr<cmObjectNode> cmClipartData::TakeNode(const GUID& id)
{
    if (!m_ownsNodes)
        return nullptr;
    auto found = std::find_if(m_nodes.begin(), m_nodes.end(), [&](cmObjectNode* n) { return n->GetId() == id; });
    if (found == m_nodes.end())
        return nullptr;
    std::unique_ptr<cmObjectNode> node(*found);
    m_nodes.erase(found);
    return node;
}

// Erasing moves the later masters down by one, so a caller emptying the list should keep taking
// index 0 instead of counting up. useCount is written only when a master is returned.
std::unique_ptr<cmModelNode> cmClipartData::TakeMasterModel(size_t index, int* useCount)
{
    if (!m_ownsNodes || index >= m_masters.size())
        return nullptr;
    if (useCount)
        *useCount = m_masters[index].useCount;
    std::unique_ptr<cmModelNode> master(m_masters[index].node);
    m_masters.erase(m_masters.begin() + static_cast<std::ptrdiff_t>(index));
    return master;
}

void cmClipartData::SetPreview(std::unique_ptr<KorvaneImage>&& preview) { m_preview = std::move(preview); }

// -- cmClipartFile: writing

bool cmClipartFile::SetClipartData(const cmClipartData& data, const std::u16string& applicationName, uint16_t version1,
                                   uint16_t version2)
{
    // A file read before already starts with its identifier.
    if (!Find(tfTagFileIdentifier, -1) && Add(std::make_unique<tfFileIdentifierRecord>(1)) != tfOK)
        return false;
    if (Add(std::make_unique<tfAppNameRecord>(applicationName)) != tfOK ||
        Add(std::make_unique<tfVersionInfoRecord>(1, version1, version2)) != tfOK)
        return false;
    // Time record 0 is kept if the file has one, while an existing record 1 is set to the present
    // time on each save.
    if (!Find(tfTagTime, 0) && Add(std::make_unique<tfTimeRecord>(0)) != tfOK)
        return false;
    if (auto* saved = static_cast<tfTimeRecord*>(Find(tfTagTime, 1)))
        saved->SetNow();
    else if (Add(std::make_unique<tfTimeRecord>(1)) != tfOK)
        return false;
    if (Add(std::make_unique<tfUnitsRecord>(data.IsMetric() ? UnitsMillimetres : UnitsInches)) != tfOK)
        return false;

    if (const KorvaneImage* preview = data.GetPreview()) {
        uint8_t* block = nullptr;
        int32_t size = 0;
        // An empty result counts as a failure too. The block is freed on this path and, after the
        // record has been built from it, on the normal one.
        if (!preview->Encode(block, size, KorvaneImage::FormatPng) || size <= 0) {
            KorvaneImage::FreeMemory(block);
            ShowMessage("Failed to create 3d preview image memory buffer");
            return false;
        }
        const int code = Add(std::make_unique<tfThumbnailRecord>(1, static_cast<uint32_t>(size), block));
        KorvaneImage::FreeMemory(block);
        if (code != tfOK)
            return false;
    }

    // Records added so far stay in the file when this or a later step returns false, so the caller
    // must not write it then.
    if (data.GetMasterModels().empty())
        return false;
    // Masters go ahead of the nodes, because AddInstance turns down an instance whose master has
    // not been read.
    for (const cmCDM_MasterModel& master : data.GetMasterModels()) {
        auto grid = std::make_unique<cmMeshModelStream>(master.node->GetMeshModel());
        auto record = std::make_unique<tfMasterModelRecord>(TaggedProperties(*master.node), grid.get());
        // The record was given a plain pointer, so the file keeps the stream object alive for the
        // writing that follows.
        m_streamObjects.push_back(std::move(grid));
        if (Add(std::move(record)) != tfOK)
            return false;
    }

    if (data.GetNodes().empty())
        return false;
    for (cmObjectNode* node : data.GetNodes()) {
        std::unique_ptr<tfTaggedRecord> record;
        if (const auto* group = dynamic_cast<const cmGroupNode*>(node)) {
            std::vector<GUID> members;
            members.reserve(group->GetCount());
            cmGroupNode::Position position = group->GetHeadPosition();
            // The group record names its children by id; their own records come earlier, in the
            // order Collect listed them.
            while (const cmObjectNode* child = group->GetNext(position))
                members.push_back(child->GetId());
            record = std::make_unique<tfGroupInstanceInfoRecord>(TaggedProperties(*group), std::move(members));
        } else if (const auto* distorted = dynamic_cast<const cmDistortedInstanceNode*>(node)) {
            // This case stands before the plain instance because a distorted node is also a
            // cmInstanceNode and would be stored there without its envelope.
            const kdEnvelopeDistorter* distorter = distorted->GetDistorter();
            std::array<int, 4> corners{};
            const kdContour* envelope = distorter ? distorter->GetEnvelope(&corners) : nullptr;
            if (!envelope)
                return false; // without its envelope the node could not be read back
            std::unique_ptr<kdContour> copy = envelope->Clone();
            if (!copy)
                return false;
            const uint32_t stored[4] = {static_cast<uint32_t>(corners[0]), static_cast<uint32_t>(corners[1]),
                                        static_cast<uint32_t>(corners[2]), static_cast<uint32_t>(corners[3])};
            double cellSize = 0.0;
            geMatrix3 masterToUnit;
            distorted->GetDistortionData(cellSize, masterToUnit);
            record = std::make_unique<tfDistortedInstanceInfoRecord>(
                TaggedProperties(*distorted), distorted->GetMasterId(), cellSize, masterToUnit, copy.get(), stored);
            m_streamObjects.push_back(std::move(copy));
        } else if (const auto* instance = dynamic_cast<const cmInstanceNode*>(node)) {
            record = std::make_unique<tfModelInstanceInfoRecord>(TaggedProperties(*instance), instance->GetMasterId());
        } else {
            // A node of another kind, which could enter through AddNode, is left out without
            // failing the save.
            continue;
        }
        if (Add(std::move(record)) != tfOK)
            return false;
    }
    return true;
}

// -- cmClipartFile: reading

namespace {

// The package being read; it is deleted with every node made so far unless the read succeeds.
class ClipartReader {
public:
    explicit ClipartReader(cmClipartData& data) : m_data(data) {}

    bool MasterModel(tfMasterModelRecord& record)
    {
        // The grid is moved out of the stream object, so a record that does not own that object is
        // refused.
        auto* stream = dynamic_cast<cmMeshModelStream*>(record.model.GetObject());
        if (!stream || !record.model.OwnsObject())
            return false;
        std::unique_ptr<cmMeshModel> grid = stream->TakeModel();
        if (!grid)
            return false;
        auto master = std::make_unique<cmModelNode>(std::move(grid), cmCombineMode::MergeHeighest, "");
        master->FromTagged(record.instance);
        // The use count starts at 0 and rises by one with each instance record that names this
        // master.
        if (master->IsInvalid() || !m_data.AddMasterModel(master.get(), 0))
            return false;
        master.release();
        return true;
    }

    bool Instance(const tfModelInstanceInfoRecord& record)
    {
        auto instance = std::make_unique<cmInstanceNode>();
        instance->FromTagged(record);
        instance->SetMasterId(record.master);
        return AddInstance(std::move(instance), record.master);
    }

    bool DistortedInstance(const tfDistortedInstanceInfoRecord& record)
    {
        const auto* envelope = dynamic_cast<const kdContour*>(record.contour.GetObject());
        if (!envelope)
            return false;
        const std::array<int, 4> corners = {static_cast<int>(record.corners[0]), static_cast<int>(record.corners[1]),
                                            static_cast<int>(record.corners[2]), static_cast<int>(record.corners[3])};
        auto distorter = std::make_unique<kdEnvelopeDistorter>(envelope, corners, EnvelopeSteps);
        if (!distorter->HasEnvelope())
            return false;
        // The common properties are read into a temporary node first, and SetupFromRecord sets up
        // the real one from it.
        cmObjectNode source;
        source.FromTagged(record);
        auto node = std::make_unique<cmDistortedInstanceNode>();
        if (!node->SetupFromRecord(&source, record.master, std::move(distorter), record.value, record.transform))
            return false;
        // The stored id must be in place before AddInstance: AddNode compares ids, and a later
        // group record finds its members by them.
        node->cmObjectNodeProperties::SetId(record.id);
        return AddInstance(std::move(node), record.master);
    }

    // Takes the members out of the package and lists the group in their place. A missing member,
    // for instance one whose record comes after the group's, fails the read.
    bool Group(const tfGroupInstanceInfoRecord& record)
    {
        auto group = std::make_unique<cmGroupNode>(Utf16ToUtf8(record.name));
        group->FromTagged(record);
        for (const GUID& id : record.members) {
            std::unique_ptr<cmObjectNode> member = m_data.TakeNode(id);
            if (!member)
                return false;
            // The stored id has done its work once the member is found, so it gets a new one. A
            // nested group gets its new id when its outer group takes it.
            member->cmObjectNodeProperties::SetId(GUID::Create());
            if (!group->AddChild(std::move(member)))
                return false;
        }
        if (!m_data.AddNode(group.get()))
            return false;
        group.release();
        return true;
    }

private:
    // The master's use count rises before AddNode is tried; if that refuses the node, the whole
    // read is given up, so the count no longer matters.
    bool AddInstance(std::unique_ptr<cmInstanceNode>&& node, const GUID& master)
    {
        // The master record must come first.
        if (!m_data.HasMasterModel(master, true) || !m_data.AddNode(node.get()))
            return false;
        node.release();
        return true;
    }

    cmClipartData& m_data;
};

} // namespace

std::unique_ptr<cmClipartData> cmClipartFile::CreateClipartData()
{
    if (GetCount() == 0)
        return nullptr;
    auto data = std::make_unique<cmClipartData>();
    data->SetMetric(false); // a file without a units record is in inches
    ClipartReader reader(*data);
    for (size_t i = 0; i < GetCount(); ++i) {
        tfTaggedRecord* record = GetAt(i);
        bool ok = true;
        switch (record->GetTag()) {
        case tfTagMasterModel: ok = reader.MasterModel(static_cast<tfMasterModelRecord&>(*record)); break;
        case tfTagModelInstanceInfo:
            ok = reader.Instance(static_cast<const tfModelInstanceInfoRecord&>(*record));
            break;
        case tfTagDistortedInstanceInfo:
            ok = reader.DistortedInstance(static_cast<const tfDistortedInstanceInfoRecord&>(*record));
            break;
        case tfTagGroupInstanceInfo: ok = reader.Group(static_cast<const tfGroupInstanceInfoRecord&>(*record)); break;
        case tfTagUnits:
            // The units are just noted here and applied after the loop, so the record may stand
            // anywhere in the file.
            data->SetMetric(static_cast<const tfUnitsRecord&>(*record).GetUnits() == UnitsMillimetres);
            break;
        default: break;
        }
        if (!ok)
            return nullptr;
    }
    // Two instances and their group take the list through sizes 1, 2, 0 and 1. A second loose
    // component would leave 2 and is refused.
    if (data->GetNodes().size() != 1)
        return nullptr;
    cmObjectNode* top = data->GetTopNode();
    // The top node is in no group, so it gets its new id here. Masters keep their stored ids,
    // because the instances refer to them by these.
    top->cmObjectNodeProperties::SetId(GUID::Create());
    const bool jobMetric = ::IsMetric();
    // Scaling the top node is enough to convert the placement; the master grids are not touched.
    // An inch file in a metric job is scaled by 25.4, so a width of 2 becomes 50.8, and the flag
    // then follows the new unit.
    if (data->IsMetric() != jobMetric) {
        const double factor = jobMetric ? kMillimetresPerInch : kInchesPerMillimetre;
        top->Transform(geMatrix3::scaling(gePoint2(factor, factor)), false);
        data->SetMetric(jobMetric);
    }
    // Catches a top node without masters, such as an empty group.
    if (data->IsEmpty())
        return nullptr;
    return data;
}

// -- By path

bool SaveComponentAsClipart(cmObjectNode* node, const cmMeshModel* composite, const k3dTextureImage* textureImage,
                            const std::filesystem::path& path)
{
    // Nothing is copied out of the tree up front, so node and its masters must stay unchanged
    // until Write returns.
    cmClipartData data(node, composite, textureImage, ::IsMetric());
    cmClipartFile file;
    if (!file.SetClipartData(data, Utf8ToUtf16(GetProductName())))
        return false;
    if (!file.Write(path)) {
        ShowMessage("Failed to write clipart data");
        return false;
    }
    return true;
}

// Gives null both for a file that cannot be read and for one whose records do not form one
// component; no message is shown here.
std::unique_ptr<cmClipartData> LoadClipartFile(const std::filesystem::path& path)
{
    cmClipartFile file;
    if (!file.Read(path))
        return nullptr;
    return file.CreateClipartData();
}
