#pragma once
// A component packed for a 3D clipart file (.3dClip) and the file itself.
//
// cmClipartData carries a component's nodes (every member before its group, so the last entry is
// the top node), the master models its instances use with their use counts, a preview picture
// and the units of its lengths. A package collected from a job only borrows the job's nodes; a
// package read from a file owns them until the model manager takes them out.
//
// cmClipartFile is the tagged file: identifier, application name, version, times, units,
// thumbnail, then one record per master model and one per node, the top node last.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tagged/tfObjectRecords.h"
#include "foundation/tagged/tfTaggedFile.h"
#include "platform/Guid.h"

class KorvaneImage;
class cmMeshModel;
class cmModelNode;
class cmObjectNode;
class k3dTextureImage;

struct cmCDM_MasterModel {
    cmModelNode* node = nullptr;
    int useCount = 0; // instances of the package that refer to it
};

class cmClipartData {
public:
    // An empty, owning package in the job's units.
    cmClipartData();
    // A borrowing package of node (Collect (node, false)); with nodes and masters found, a shaded
    // preview of 512 pixels over the given composite relief and texture image.
    cmClipartData(cmObjectNode* node, const cmMeshModel* composite, const k3dTextureImage* textureImage, bool metric);
    ~cmClipartData();
    cmClipartData(const cmClipartData&) = delete;
    cmClipartData& operator=(const cmClipartData&) = delete;

    // Either list is empty.
    bool IsEmpty() const;
    // Empties both lists (deleting the nodes and masters when owning) and drops the preview.
    void Clear();
    // Appends node (members of a group first, in child order); the top call (nested false) then
    // lists the masters of the instances. Only a borrowing package collects. Kinds other than groups and instances, and an instance
    // whose master is not a model node, empty the package and answer false.
    bool Collect(cmObjectNode* node, bool nested);
    // A listed master has that id; with count, its use count rises by one.
    bool HasMasterModel(const GUID& id, bool count);
    // False, nothing added, when that node or one of the same id is listed. An owning package
    // takes the node only when the answer is true.
    bool AddMasterModel(cmModelNode* node, int useCount);
    // False, nothing added, when that node or one of the same id is listed.
    bool AddNode(cmObjectNode* node);
    // Takes the node with that id out of the list; the caller owns it. None when it is not listed
    // or the package only borrows its nodes.
    std::unique_ptr<cmObjectNode> TakeNode(const GUID& id);
    // Takes the master at index out of the list, its use count into useCount; none when the index
    // is out of range or the package borrows.
    std::unique_ptr<cmModelNode> TakeMasterModel(size_t index, int* useCount = nullptr);

    bool OwnsNodes() const { return m_ownsNodes; }
    const std::vector<cmObjectNode*>& GetNodes() const { return m_nodes; }
    const std::vector<cmCDM_MasterModel>& GetMasterModels() const { return m_masters; }
    // The last node, or none.
    cmObjectNode* GetTopNode() const { return m_nodes.empty() ? nullptr : m_nodes.back(); }
    const KorvaneImage* GetPreview() const { return m_preview.get(); }
    void SetPreview(std::unique_ptr<KorvaneImage>&& preview);
    bool IsMetric() const { return m_metric; }
    void SetMetric(bool metric) { m_metric = metric; }

private:
    bool m_ownsNodes;
    std::vector<cmObjectNode*> m_nodes;
    std::vector<cmCDM_MasterModel> m_masters;
    std::unique_ptr<KorvaneImage> m_preview;
    bool m_metric;
};

class cmClipartFile : public tfTaggedFile {
public:
    static constexpr uint16_t Version1 = 4;
    static constexpr uint16_t Version2 = 514;
    static constexpr uint32_t UnitsMillimetres = 1;
    static constexpr uint32_t UnitsInches = 2;

    // Adds the package's records behind the identifier, application name and version records.
    // False when the preview cannot be encoded (shown to the user), or without masters or nodes.
    bool SetClipartData(const cmClipartData& data, const std::u16string& applicationName, uint16_t version1 = Version1,
                        uint16_t version2 = Version2);
    // A new owning package built from the records, its top node with a new id and scaled into the
    // job's units; none for any inconsistency (every node made so far deleted).
    // Takes the grids out of the master records.
    std::unique_ptr<cmClipartData> CreateClipartData();

    // Writes every record through a temporary file that replaces path only when all were written.
    bool Write(const std::filesystem::path& path) const { return Save(path); }
    // Reads identifier and records; false when the file cannot be read or this object already
    // holds records.
    bool Read(const std::filesystem::path& path) { return Load(path); }

private:
    // The stream forms the records borrow while they wait to be written.
    std::vector<std::unique_ptr<tfStreamObject>> m_streamObjects;
};

// The saving command without its file dialog: the package of node, the file's records, then the
// write; "Failed to write clipart data" is shown when the write fails.
bool SaveComponentAsClipart(cmObjectNode* node, const cmMeshModel* composite, const k3dTextureImage* textureImage,
                            const std::filesystem::path& path);
// Reads a clipart file into a new owning package in the job's units; none when it is unreadable.
std::unique_ptr<cmClipartData> LoadClipartFile(const std::filesystem::path& path);
