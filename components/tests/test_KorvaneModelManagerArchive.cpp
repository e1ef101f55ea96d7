// The model manager's record in the job and the clipboard copy form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "components/ComponentPreviews.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "components/cmTextureNode.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/ArchiveFixtures.h"
#include "components/tests/JobFixtures.h"
#include "foundation/files/utSSFile.h"
#include "platform/Archive.h"
#include "platform/CompoundFile.h"
#include "platform/System.h"

namespace {

using jobtest::JobTest;

std::unique_ptr<cmModelNode> Master()
{
    auto grid = std::make_unique<cmMeshModel>(4, 4, 4.0, 4.0);
    grid->Reset(2.0f);
    return std::make_unique<cmModelNode>(std::move(grid), cmCombineMode::MergeHeighest, "Master");
}

std::unique_ptr<cmTextureNode> Texture()
{
    auto tile = std::make_unique<cmMeshModel>(2, 2, 2.0, 2.0);
    tile->Reset(1.0f);
    auto node = std::make_unique<cmTextureNode>(std::move(tile), geBox2({0, 0}, {8, 8}), cmCombineMode::Add, "T");
    node->SetMapper(std::make_unique<cmTextureTiler>(node.get()));
    static_cast<cmTextureTiler*>(node->GetMapper())->BuildTiledGrid();
    return node;
}

// A master, an instance of it at the top and a texture.
struct Components {
    GUID masterId, instanceId, textureId;
};

Components Fill(KorvaneModelManager& manager)
{
    // A coarse working relief keeps the composite updates of every added component quick.
    manager.CreateWorkingModel(2000, false, false);
    Components ids;
    auto master = Master();
    ids.masterId = master->GetId();
    manager.AddMasterModel(std::move(master));
    auto instance = std::make_unique<cmInstanceNode>(ids.masterId, nullptr, &manager);
    ids.instanceId = instance->GetId();
    manager.AddNode(std::move(instance), true, GUID::Null());
    auto texture = Texture();
    ids.textureId = texture->GetId();
    manager.AddNode(std::move(texture), true, GUID::Null());
    manager.UpdateBounds();
    return ids;
}

using archivetest::Stored;

void ReadInto(KorvaneModelManager& manager, const std::vector<uint8_t>& bytes)
{
    archivetest::ReadStored(manager, bytes);
}

// Pastes bytes of the copy form as the paste command does; what it adds is appended to the lists.
void PasteInto(KorvaneModelManager& manager, const std::vector<uint8_t>& bytes, const std::vector<kcCadObject*>& pasted,
               bool keepDuplicateMasters, std::vector<cmObjectNode*>& nodes, std::vector<cmObjectNode*>& masters)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    manager.ReadComponentDataFromArchive(ar, pasted, keepDuplicateMasters, nodes, masters);
}

std::string ErrorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const SerializeError& e) {
        return e.what();
    }
    return {};
}

} // namespace

using ManagerArchive = JobTest;

TEST_F(ManagerArchive, RecordKeepsTreeReliefsAndFields)
{
    const Components ids = Fill(manager);
    ASSERT_NE(manager.GetWorkingRelief(), nullptr);
    manager.GetWorkingRelief()->SetHeight(1, 1, 3.5f);
    manager.SetModelZBase(-1.5);
    manager.SetTextureFileName("oak.png");
    manager.SetDefaultColour(0x102030);
    const auto bytes = Stored([&](Archive& ar) { manager.Serialize(ar); });

    KorvaneModelManager read;
    ReadInto(read, bytes);
    ASSERT_NE(read.FindNodeById(ids.instanceId), nullptr);
    ASSERT_NE(read.FindNodeById(ids.textureId), nullptr);
    EXPECT_NE(read.GetMaster(ids.masterId), nullptr);
    EXPECT_EQ(read.GetModelZBase(), -1.5);
    EXPECT_EQ(read.GetTextureFileName(), "oak.png");
    EXPECT_EQ(read.GetDefaultColour(), 0x102030u);
    ASSERT_NE(read.GetWorkingRelief(), nullptr);
    EXPECT_TRUE(read.GetWorkingRelief()->SameSize(*manager.GetWorkingRelief()));
    EXPECT_EQ(read.GetWorkingRelief()->Get(1, 1), 3.5f);
    // The edit base and its snapshot follow the working relief's layout.
    ASSERT_NE(read.GetEditSnapshot(), nullptr);
    EXPECT_TRUE(read.GetEditSnapshot()->SameSize(*manager.GetWorkingRelief()));
    // The composite comes from the file too.
    EXPECT_EQ(read.GetCompositeRelief() != nullptr, manager.GetCompositeRelief() != nullptr);
}

// The job keeps the manager as one stored object in the stream "ObjectData" of the storage
// "ModelObjects"; reading makes a fresh manager from the stored class.
TEST_F(ManagerArchive, JobStreamHoldsTheManagerAsOneObject)
{
    constexpr unsigned create = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    constexpr unsigned write = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    constexpr unsigned read = STGM_READ | STGM_SHARE_EXCLUSIVE;
    const Components ids = Fill(manager);
    manager.SetModelZBase(0.75);
    const std::filesystem::path folder = System::MakeTemporaryFolder("calvora-manager-stream-");
    const std::string path = (folder / "job.kjb3d").string();
    {
        utSSFile file;
        ASSERT_TRUE(file.Create(path, create));
        ASSERT_TRUE(file.CreateStorage("ModelObjects", true, write));
        CompoundStreamFile stream;
        ASSERT_TRUE(file.CreateStream("ObjectData", stream, write));
        Archive ar(stream, Archive::Store);
        ar.WriteObject(&manager);
        ASSERT_TRUE(stream.Close());
        file.Close();
    }
    utSSFile file;
    ASSERT_TRUE(file.Open(path, read));
    ASSERT_TRUE(file.OpenStorage("ModelObjects", read));
    CompoundStreamFile stream;
    ASSERT_TRUE(file.OpenStream("ObjectData", stream, read));
    Archive ar(stream, Archive::Load);
    std::unique_ptr<KorvaneModelManager> back(ar.ReadObjectAs<KorvaneModelManager>());
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->FindNodeById(ids.instanceId), nullptr);
    EXPECT_NE(back->FindNodeById(ids.textureId), nullptr);
    EXPECT_EQ(back->GetMasterUseCount(ids.masterId), 1);
    EXPECT_EQ(back->GetModelZBase(), 0.75);
    uint8_t extra = 0;
    EXPECT_EQ(stream.Read(&extra, 1), 0u) << "the record ends where the stream does";
    file.Close();
    std::filesystem::remove_all(folder);
}

TEST_F(ManagerArchive, OlderVersionsAndANewerOne)
{
    const KorvaneModelManager empty;
    const auto tree = Stored([&](Archive& ar) { const_cast<KorvaneModelManager&>(empty).cmModelTree::Serialize(ar); });
    auto record = [&](int32_t version, const std::function<void(Archive&)>& rest) {
        auto bytes = tree;
        const auto tail = Stored([&](Archive& ar) {
            ar << version;
            ar.WriteObject(nullptr);
            ar.WriteObject(nullptr);
            rest(ar);
        });
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    {
        // Version 3: the reliefs only; the fields keep their defaults.
        KorvaneModelManager read;
        read.SetTextureFileName("x.png");
        read.SetDefaultColour(1);
        ReadInto(read, record(3, [](Archive&) {}));
        EXPECT_EQ(read.GetModelZBase(), 0.0);
        EXPECT_EQ(read.GetTextureFileName(), "x.png") << "a field the record does not hold is not touched";
        KorvaneModelManager fresh;
        ReadInto(fresh, record(3, [](Archive&) {}));
        EXPECT_EQ(fresh.GetTextureFileName(), "");
        EXPECT_EQ(fresh.GetDefaultColour(), 0x14C8C8u);
    }
    {
        // Version 2 kept the master entries here, with their use counts.
        auto master = Master();
        const GUID id = master->GetId();
        kmmObjectNode entry(std::move(master), 3);
        KorvaneModelManager read;
        ReadInto(read, record(2, [&](Archive& ar) {
                     ar << uint32_t(1);
                     ar.WriteObject(&entry);
                 }));
        EXPECT_EQ(read.GetMasterUseCount(id), 3);
    }
    {
        // Version 4 adds the Z base alone.
        KorvaneModelManager read;
        read.SetTextureFileName("x.png");
        ReadInto(read, record(4, [](Archive& ar) { ar << -2.5; }));
        EXPECT_EQ(read.GetModelZBase(), -2.5);
        EXPECT_EQ(read.GetTextureFileName(), "x.png");
        EXPECT_EQ(read.GetDefaultColour(), 0x14C8C8u);
    }
    KorvaneModelManager read;
    EXPECT_EQ(ErrorOf([&] { ReadInto(read, record(6, [](Archive&) {})); }),
              "KorvaneModelManager::Serialize - wrong version");
}

// Inputs the fuzz target found, as it feeds them: a first byte choosing the reader (0: the
// manager's record), then the record.
TEST_F(ManagerArchive, DamagedRecordsFoundByFuzzingFailCleanly)
{
    // The first byte says which reader the fuzz target fed: 0 the manager's record, 1 or 2 the
    // copy form (2 keeping duplicate masters), pasted twice.
    for (const char* name : {"parent-of-the-roots-copy.bin", "pasted-master-with-a-parent.bin"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(CALVORA_TESTDATA) + "/fuzz/modelmanager/" + name, std::ios::binary);
        ASSERT_TRUE(file);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        const uint8_t mode = bytes[0];
        bytes.erase(bytes.begin());
        KorvaneModelManager read;
        if (mode == 0) {
            EXPECT_NE(ErrorOf([&] { ReadInto(read, bytes); }), "");
            continue;
        }
        std::vector<cmObjectNode*> nodes, masters;
        for (int paste = 0; paste < 2; ++paste) {
            try {
                PasteInto(read, bytes, {}, mode == 2, nodes, masters);
            } catch (const std::exception&) {
                // A damaged paste may fail; what it added must still hold together.
            }
        }
        // Reading the paste ends without touching freed nodes (the sanitizer run shows it); what
        // it reports added is what the tree holds, and masters stand outside the tree.
        EXPECT_EQ(read.GetRoot().GetCount(), nodes.size());
        for (const cmObjectNode* node : nodes)
            EXPECT_EQ(node->GetParent(), &read.GetRoot());
        for (const cmObjectNode* master : masters)
            EXPECT_EQ(master->GetParent(), nullptr);
    }
}

namespace {

// Previews of the top-level components, as the copy command is handed them.
std::vector<std::unique_ptr<kcCadModelPreview>> PreviewsOf(const std::vector<GUID>& ids)
{
    std::vector<std::unique_ptr<kcCadModelPreview>> previews;
    for (const GUID& id : ids) {
        previews.push_back(std::make_unique<kcCadModelPreview>());
        previews.back()->SetComponentId(id);
    }
    return previews;
}

std::vector<kcCadObject*> Objects(const std::vector<std::unique_ptr<kcCadModelPreview>>& previews)
{
    std::vector<kcCadObject*> objects;
    for (const auto& preview : previews)
        objects.push_back(preview.get());
    return objects;
}

} // namespace

TEST_F(ManagerArchive, PastingSharesMastersOrDuplicatesThem)
{
    testsupport::ScopedUnits metric(true);
    const Components ids = Fill(manager);
    const auto copied = PreviewsOf({ids.instanceId, ids.textureId});
    const auto bytes = Stored([&](Archive& ar) { manager.WriteComponentDataToArchive(ar, Objects(copied)); });

    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keeping duplicate masters" : "sharing masters");
        const auto pasted = PreviewsOf({ids.instanceId, ids.textureId});
        std::vector<cmObjectNode*> nodes, masters;
        const int32_t usesBefore = manager.GetMasterUseCount(ids.masterId);
        PasteInto(manager, bytes, Objects(pasted), keep, nodes, masters);
        ASSERT_EQ(nodes.size(), 2u);
        auto* instance = dynamic_cast<cmInstanceNode*>(nodes[0]);
        ASSERT_NE(instance, nullptr);
        EXPECT_NE(instance->GetId(), ids.instanceId);
        // New ids, placed right after the components they were copied from.
        GUID next;
        ASSERT_TRUE(manager.GetNextSiblingId(ids.instanceId, next));
        EXPECT_EQ(next, instance->GetId());
        EXPECT_EQ(pasted[0]->GetComponentId(), instance->GetId());
        EXPECT_EQ(pasted[1]->GetComponentId(), nodes[1]->GetId());
        if (!keep) {
            EXPECT_TRUE(masters.empty());
            EXPECT_EQ(instance->GetMasterId(), ids.masterId);
            EXPECT_EQ(manager.GetMasterUseCount(ids.masterId), usesBefore + 1);
        } else {
            ASSERT_EQ(masters.size(), 1u);
            EXPECT_NE(masters[0]->GetId(), ids.masterId);
            EXPECT_EQ(instance->GetMasterId(), masters[0]->GetId());
            EXPECT_EQ(manager.GetMasterUseCount(masters[0]->GetId()), 1);
            EXPECT_EQ(manager.GetMasterCount(), 2u);
        }
    }
}

TEST_F(ManagerArchive, TexturesAloneNeedNoMasterAndMetricDataScalesIntoAnInchJob)
{
    const Components ids = Fill(manager);
    // The copied previews live on: a preview that goes takes its component with it.
    const auto copied = PreviewsOf({ids.textureId});
    std::vector<uint8_t> bytes;
    {
        testsupport::ScopedUnits metric(true);
        bytes = Stored([&](Archive& ar) { manager.WriteComponentDataToArchive(ar, Objects(copied)); });
    }
    // Version 2, metric, a texture, one node and no master.
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes[4], 1);
    EXPECT_EQ(bytes[5], 1);
    EXPECT_EQ(bytes[10], 0);

    testsupport::ScopedUnits inches(false);
    const double width = manager.FindNodeById(ids.textureId)->GetWorldBounds().width();
    const auto pasted = PreviewsOf({ids.textureId});
    std::vector<cmObjectNode*> nodes, masters;
    PasteInto(manager, bytes, Objects(pasted), false, nodes, masters);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_NEAR(nodes[0]->GetWorldBounds().width(), width / 25.4, 1e-9);

    // Without a preview pasted with it the data stays as it was.
    std::vector<cmObjectNode*> unscaled;
    PasteInto(manager, bytes, {}, false, unscaled, masters);
    ASSERT_EQ(unscaled.size(), 1u);
    EXPECT_NEAR(unscaled[0]->GetWorldBounds().width(), width, 1e-9);
}

TEST_F(ManagerArchive, PastedComponentsScaleBetweenMillimetreAndInchJobs)
{
    const Components ids = Fill(manager);
    const double width = manager.FindNodeById(ids.instanceId)->GetWorldBounds().width();
    ASSERT_GT(width, 0.0);
    struct Case {
        const char* name;
        bool copiedMetric, pastedMetric, versionOne;
        double factor;
    } cases[] = {{"mm into mm", true, true, false, 1.0},
                 {"inch into mm", false, true, false, 25.4},
                 {"mm into inch", true, false, false, 1 / 25.4},
                 {"inch into inch", false, false, false, 1.0},
                 // The first form kept no units: its lengths are taken as the job's.
                 {"first form, inch job", true, false, true, 1.0}};
    const auto copied = PreviewsOf({ids.instanceId});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes;
        {
            testsupport::ScopedUnits units(c.copiedMetric);
            bytes = Stored([&](Archive& ar) { manager.WriteComponentDataToArchive(ar, Objects(copied)); });
        }
        if (c.versionOne) {
            ASSERT_GE(bytes.size(), 5u);
            bytes.erase(bytes.begin() + 4); // the units byte
            bytes[0] = 1;
        }
        testsupport::ScopedUnits units(c.pastedMetric);
        const auto pasted = PreviewsOf({ids.instanceId});
        std::vector<cmObjectNode*> nodes, masters;
        PasteInto(manager, bytes, Objects(pasted), false, nodes, masters);
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_NEAR(nodes[0]->GetWorldBounds().width(), width * c.factor, 1e-9);
        EXPECT_EQ(pasted[0]->GetComponentId(), nodes[0]->GetId());
    }
}

TEST_F(ManagerArchive, CopyFormErrorsAndEmptyCopies)
{
    Fill(manager);
    {
        // A preview whose component has gone copies nothing, which pastes as nothing.
        const auto copied = PreviewsOf({GUID::Create()});
        const auto bytes = Stored([&](Archive& ar) { manager.WriteComponentDataToArchive(ar, Objects(copied)); });
        std::vector<cmObjectNode*> nodes, masters;
        PasteInto(manager, bytes, {}, false, nodes, masters);
        EXPECT_TRUE(nodes.empty());
    }
    struct Case {
        uint32_t version;
        uint8_t texture;
        const char* error;
    };
    for (const Case& c :
         {Case{3, 0, "KorvaneModelManager::ReadComponentDataFromArchive - wrong version"},
          Case{2, 0, "KorvaneModelManager::ReadComponentDataFromArchive - invalid master model count"}}) {
        const auto bytes =
            Stored([&](Archive& ar) { ar << c.version << uint8_t(1) << c.texture << uint32_t(1) << uint32_t(0); });
        std::vector<cmObjectNode*> nodes, masters;
        EXPECT_EQ(ErrorOf([&] { PasteInto(manager, bytes, {}, false, nodes, masters); }), c.error);
    }
}
