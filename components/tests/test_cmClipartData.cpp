// Clipart packages and .3dClip files: collecting a component, the records written, reading back
// into the job's units, rejecting inconsistent files, and a write that fails leaving the old file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayerManager.h"
#include "components/cmClipartData.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmMeshModelStream.h"
#include "components/cmModelNode.h"
#include "components/cmModelTree.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/JobFixtures.h"
#include "components/tests/ModelFixtures.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/tagged/tfInstanceRecords.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfStreamIO.h"
#include "geometry/kdContour.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "platform/System.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;
using modeltest::AddInstance;
using modeltest::AddMaster;
using testsupport::ScopedUnits;

namespace {

std::vector<uint8_t> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A job tree with one master (a random 6 x 4 grid) and a group of two placed instances of it.
struct GroupJob {
    cmModelTree tree;
    GUID masterId;
    cmGroupNode* group = nullptr;
    cmInstanceNode* first = nullptr;
    cmInstanceNode* second = nullptr;

    GroupJob()
    {
        auto master = std::make_unique<cmModelNode>(gridtest::MakeRandomGrid(6, 4, 7), cmCombineMode::Add, "leaf");
        masterId = master->GetId();
        tree.AddMasterModel(std::move(master));
        auto made = std::make_unique<cmGroupNode>("pair");
        group = made.get();
        EXPECT_TRUE(tree.AddNode(std::move(made), true, GUID::Null()));
        first = AddInstance(tree, masterId, group->GetId());
        second = AddInstance(tree, masterId, group->GetId());
        second->Transform(geMatrix3::translation(gePoint2(20, 5)), false);
        second->SetName("moved");
        group->UpdateWorldBounds();
    }
    const cmMeshModel& MasterGrid() const { return *tree.GetMaster(masterId)->GetMeshModel(); }
};

std::vector<uint16_t> Tags(const tfTaggedFile& file)
{
    std::vector<uint16_t> tags;
    for (size_t i = 0; i < file.GetCount(); ++i)
        tags.push_back(file.GetAt(i)->GetTag());
    return tags;
}

fs::path Scratch(const char* name)
{
    // Inside the test program's sandbox, which goes when the program ends.
    static const fs::path folder = [] {
        fs::path made = testsupport::SandboxFolder() / "clipart";
        fs::create_directories(made);
        return made;
    }();
    return folder / name;
}

// The file's records written one by one and read back into a new file object; keep may change a
// record or drop it (false).
std::unique_ptr<cmClipartFile> Rewritten(cmClipartFile& file,
                                         const std::function<bool(tfTaggedRecord&)>& keep = nullptr)
{
    tfMemoryIO stream;
    for (size_t i = 0; i < file.GetCount(); ++i) {
        if (keep && !keep(*file.GetAt(i)))
            continue;
        EXPECT_EQ(file.GetAt(i)->Write(&stream), tfOK);
    }
    stream.Seek(0, false);
    auto read = std::make_unique<cmClipartFile>();
    EXPECT_EQ(read->ReadIdentifier(&stream), tfOK);
    EXPECT_EQ(read->ReadAll(&stream), tfOK);
    return read;
}

// The tags of the records, found by walking over each by the size its header announces; empty
// unless the walk ends exactly at the end of the bytes.
std::vector<uint16_t> TagsBySize(const std::vector<uint8_t>& bytes)
{
    tfMemoryIO stream(bytes);
    std::vector<uint16_t> tags;
    while (!stream.IsAtEnd()) {
        tfTaggedRecord header(0, 0, 0);
        if (header.ReadHeader(&stream) != tfOK || header.SkipPayload(&stream) != tfOK)
            return {};
        tags.push_back(header.GetTag());
    }
    return stream.Position() == bytes.size() ? tags : std::vector<uint16_t>{};
}

// A record whose write always fails, as a full disk would.
class FailingRecord : public tfTaggedRecord {
public:
    FailingRecord() : tfTaggedRecord(tfTagCategory, 0, 1) {}
    int Write(tfStreamIO*) override { return tfErrWrite; }
};

} // namespace

TEST(cmClipartData, GroupOfTwoInstancesListsMembersFirstAndOneSharedMaster)
{
    GroupJob job;
    cmClipartData data(job.group, nullptr, nullptr, true);
    EXPECT_FALSE(data.OwnsNodes());
    ASSERT_EQ(data.GetNodes().size(), 3u);
    EXPECT_EQ(data.GetNodes()[0], job.first);
    EXPECT_EQ(data.GetNodes()[1], job.second);
    EXPECT_EQ(data.GetTopNode(), job.group);
    ASSERT_EQ(data.GetMasterModels().size(), 1u);
    EXPECT_EQ(data.GetMasterModels()[0].node->GetId(), job.masterId);
    EXPECT_EQ(data.GetMasterModels()[0].useCount, 2);
    ASSERT_NE(data.GetPreview(), nullptr);
    EXPECT_EQ(std::max(data.GetPreview()->GetWidth(), data.GetPreview()->GetHeight()), 512);
    // A listed node or id is refused a second time.
    EXPECT_FALSE(data.AddNode(job.first));
    EXPECT_FALSE(data.AddMasterModel(data.GetMasterModels()[0].node, 1));
}

TEST(cmClipartData, OnlyGroupsAndInstancesCanBeCollected)
{
    GroupJob job;
    // A master model is not a component of its own.
    cmClipartData master(job.tree.GetMaster(job.masterId), nullptr, nullptr, true);
    EXPECT_TRUE(master.IsEmpty());
    EXPECT_EQ(master.GetPreview(), nullptr);
    // A node of another kind empties what was collected before it.
    cmClipartData data(job.first, nullptr, nullptr, true);
    ASSERT_FALSE(data.IsEmpty());
    cmObjectNode other;
    EXPECT_FALSE(data.Collect(&other, false));
    EXPECT_TRUE(data.GetNodes().empty());
    EXPECT_TRUE(data.GetMasterModels().empty());
    EXPECT_FALSE(data.Collect(nullptr, false));
    // An empty package makes no file.
    cmClipartFile file;
    EXPECT_FALSE(file.SetClipartData(master, u"Calvora"));
    // An instance whose master is missing cannot be packed.
    cmInstanceNode orphan(GUID::Create(), nullptr, nullptr);
    EXPECT_FALSE(data.Collect(&orphan, false));
    EXPECT_TRUE(data.IsEmpty());
}

TEST(cmClipartFile, RecordsFollowTheFileOrderAndReadBackAsTheSameTree)
{
    ScopedUnits units(true);
    GroupJob job;
    const fs::path path = Scratch("pair.3dClip");
    {
        cmClipartData data(job.group, nullptr, nullptr, true);
        cmClipartFile file;
        ASSERT_TRUE(file.SetClipartData(data, u"Calvora"));
        // Records the package does not know are kept but play no part.
        ASSERT_EQ(file.Add(std::make_unique<tfCategoryRecord>(u"Flowers")), tfOK);
        ASSERT_TRUE(file.Write(path));
    }

    cmClipartFile read;
    ASSERT_TRUE(read.Read(path));
    EXPECT_EQ(Tags(read),
              (std::vector<uint16_t>{tfTagFileIdentifier, tfTagAppName, tfTagVersionInfo, tfTagTime, tfTagTime,
                                     tfTagUnits, tfTagThumbnail, tfTagMasterModel, tfTagModelInstanceInfo,
                                     tfTagModelInstanceInfo, tfTagGroupInstanceInfo, tfTagCategory}));
    EXPECT_EQ(static_cast<tfTextRecord*>(read.Find(tfTagAppName, 0))->GetTextUtf8(), "Calvora");
    auto* version = static_cast<tfVersionInfoRecord*>(read.Find(tfTagVersionInfo, 1));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->GetFirst(), 4);
    EXPECT_EQ(version->GetSecond(), 514);
    ASSERT_NE(read.Find(tfTagTime, 0), nullptr);
    ASSERT_NE(read.Find(tfTagTime, 1), nullptr);
    EXPECT_EQ(static_cast<tfUnitsRecord*>(read.Find(tfTagUnits, 0))->GetUnits(), cmClipartFile::UnitsMillimetres);
    const auto& png = static_cast<tfThumbnailRecord*>(read.Find(tfTagThumbnail, 1))->GetBytes();
    KorvaneImage thumbnail;
    EXPECT_TRUE(thumbnail.Decode(png.data(), png.size(), KorvaneImage::FormatPng));
    auto* group = static_cast<tfGroupInstanceInfoRecord*>(read.Find(tfTagGroupInstanceInfo, 0));
    EXPECT_EQ(group->members, (std::vector<GUID>{job.first->GetId(), job.second->GetId()}));

    std::unique_ptr<cmClipartData> data = read.CreateClipartData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->OwnsNodes());
    ASSERT_EQ(data->GetNodes().size(), 1u);
    auto* top = dynamic_cast<cmGroupNode*>(data->GetTopNode());
    ASSERT_NE(top, nullptr);
    EXPECT_NE(top->GetId(), job.group->GetId());
    EXPECT_EQ(top->GetName(), "pair");
    ASSERT_EQ(top->GetCount(), 2u);
    auto* second = dynamic_cast<cmInstanceNode*>(top->GetAt(2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), "moved");
    EXPECT_NE(second->GetId(), job.second->GetId());
    EXPECT_EQ(second->GetMasterId(), job.masterId);
    EXPECT_EQ(second->GetParent(), top);
    EXPECT_EQ(second->GetLocalToWorld(), job.second->GetLocalToWorld());

    ASSERT_EQ(data->GetMasterModels().size(), 1u);
    EXPECT_EQ(data->GetMasterModels()[0].useCount, 2);
    const cmModelNode* master = data->GetMasterModels()[0].node;
    EXPECT_EQ(master->GetId(), job.masterId);
    EXPECT_EQ(master->GetName(), "leaf");
    EXPECT_EQ(master->GetCombineMode(), cmCombineMode::Add);
    ASSERT_NE(master->GetMeshModel(), nullptr);
    EXPECT_EQ(gridtest::Cells(*master->GetMeshModel()), gridtest::Cells(job.MasterGrid()));

    // The package hands its nodes over.
    std::unique_ptr<cmModelNode> taken = data->TakeMasterModel(0);
    EXPECT_EQ(taken.get(), master);
    EXPECT_NE(data->TakeNode(top->GetId()), nullptr);
    EXPECT_TRUE(data->IsEmpty());

    // A file object is read once.
    EXPECT_FALSE(read.Read(path));
}

TEST(cmClipartFile, DistortedInstanceKeepsItsEnvelopeCellSizeAndTransform)
{
    ScopedUnits units(true);
    cmModelTree tree;
    const GUID masterId = AddMaster(tree, 2.0f, 10, 5);
    cmInstanceNode* source = AddInstance(tree, masterId);
    std::unique_ptr<cmDistortedInstanceNode> made = cmDistortedInstanceNode::CreateFrom(source, 0.25);
    cmDistortedInstanceNode* node = made.get();
    ASSERT_TRUE(tree.AddNode(std::move(made), true, GUID::Null()));
    ASSERT_FALSE(node->IsInvalid());

    cmClipartData data(node, nullptr, nullptr, true);
    cmClipartFile file;
    ASSERT_TRUE(file.SetClipartData(data, u"Calvora"));
    std::unique_ptr<cmClipartData> back = Rewritten(file)->CreateClipartData();
    ASSERT_NE(back, nullptr);
    auto* distorted = dynamic_cast<cmDistortedInstanceNode*>(back->GetTopNode());
    ASSERT_NE(distorted, nullptr);
    EXPECT_EQ(distorted->GetMasterId(), masterId);
    double cellSize = 0, expectedCell = 0;
    geMatrix3 transform, expectedTransform;
    distorted->GetDistortionData(cellSize, transform);
    node->GetDistortionData(expectedCell, expectedTransform);
    EXPECT_EQ(cellSize, 0.25);
    EXPECT_EQ(transform, expectedTransform);
    ASSERT_NE(distorted->GetDistorter(), nullptr);
    EXPECT_FALSE(distorted->GetDistorter()->DiffersFrom(node->GetDistorter()));
    EXPECT_EQ(back->GetMasterModels()[0].useCount, 1);
}

// A read package has no tree to find the master through, so a distorted instance gets its grid
// when the job takes it in.
class ClipartImport : public jobtest::JobTest {
protected:
    struct Drawing : IKorvaneCadDocument {
        kcCadLayerManager* GetLayerManager() override { return &layers; }
        kcCadLayerManager layers;
    };
    void SetUp() override
    {
        JobTest::SetUp();
        drawingScope.emplace(&drawing);
    }
    void TearDown() override
    {
        drawingScope.reset();
        JobTest::TearDown();
    }
    Drawing drawing;
    std::optional<testsupport::ScopedActiveCadDocument> drawingScope;
};

TEST_F(ClipartImport, DistortedInstanceRendersItsMasterOnceInTheJob)
{
    ScopedUnits units(true);
    cmModelTree source;
    const GUID masterId = AddMaster(source, 2.0f, 10, 5);
    std::unique_ptr<cmDistortedInstanceNode> made =
        cmDistortedInstanceNode::CreateFrom(AddInstance(source, masterId), 0.25);
    cmDistortedInstanceNode* original = made.get();
    ASSERT_TRUE(source.AddNode(std::move(made), true, GUID::Null()));
    ASSERT_NE(original->GetDistortedGrid(), nullptr);

    cmClipartFile file;
    ASSERT_TRUE(file.SetClipartData(cmClipartData(original, nullptr, nullptr, true), u"Calvora"));
    std::unique_ptr<cmClipartData> package = Rewritten(file)->CreateClipartData();
    ASSERT_NE(package, nullptr);
    auto* read = dynamic_cast<cmDistortedInstanceNode*>(package->GetTopNode());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetDistortedGrid(), nullptr);

    ASSERT_EQ(manager.AddComponentFromClipart(package.get(), "", cmCombineMode::Add, true, "", nullptr, false), read);
    const cmMeshModel* grid = read->GetDistortedGrid();
    ASSERT_NE(grid, nullptr);
    const cmMeshModel* expected = original->GetDistortedGrid();
    EXPECT_EQ(grid->GetColumns(), expected->GetColumns());
    EXPECT_EQ(grid->GetRows(), expected->GetRows());
    geBox2 box;
    expected->GetBounds(box);
    const gePoint2 centre((box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2);
    EXPECT_FLOAT_EQ(grid->GetInterpolated(centre.x, centre.y), expected->GetInterpolated(centre.x, centre.y));
    EXPECT_NEAR(grid->GetInterpolated(centre.x, centre.y), 2.0f, 1e-4);
}

TEST(cmClipartFile, LengthsArriveInTheJobsUnits)
{
    struct Case {
        const char* what;
        bool fileMetric;
        bool unitsRecord;
        bool jobMetric;
        double scale;
    } cases[] = {
        {"inch file into a mm job", false, true, true, 25.4},
        {"mm file into an inch job", true, true, false, 0.03937007874},
        {"same units", true, true, true, 1.0},
        {"no units record counts as inches", true, false, true, 25.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupJob job;
        cmClipartData data(job.second, nullptr, nullptr, c.fileMetric);
        cmClipartFile file;
        ASSERT_TRUE(file.SetClipartData(data, u"Calvora"));
        std::unique_ptr<cmClipartFile> read =
            Rewritten(file, [&](tfTaggedRecord& r) { return c.unitsRecord || r.GetTag() != tfTagUnits; });
        ScopedUnits units(c.jobMetric);
        std::unique_ptr<cmClipartData> back = read->CreateClipartData();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->IsMetric(), c.jobMetric);
        // The instance sat at (20, 5); scaling about the origin moves and sizes it.
        const geMatrix3& placed = back->GetTopNode()->GetLocalToWorld();
        EXPECT_NEAR(placed[0].x, c.scale, 1e-9);
        EXPECT_NEAR(placed[0].z, 20 * c.scale, 1e-9);
        EXPECT_NEAR(placed[1].z, 5 * c.scale, 1e-9);
    }
}

TEST(cmClipartFile, InconsistentFilesGiveNoPackage)
{
    struct Case {
        const char* what;
        std::function<bool(tfTaggedRecord&)> edit;
    } cases[] = {
        {"group lists an id no record made",
         [](tfTaggedRecord& r) {
             if (r.GetTag() == tfTagGroupInstanceInfo)
                 static_cast<tfGroupInstanceInfoRecord&>(r).members.back() = GUID::Create();
             return true;
         }},
        {"instances without their master", [](tfTaggedRecord& r) { return r.GetTag() != tfTagMasterModel; }},
        {"two nodes of one id",
         [first = true, id = GUID()](tfTaggedRecord& r) mutable {
             if (r.GetTag() == tfTagModelInstanceInfo) {
                 auto& instance = static_cast<tfModelInstanceInfoRecord&>(r);
                 if (first)
                     id = instance.id;
                 else
                     instance.id = id;
                 first = false;
             }
             return true;
         }},
        {"two top nodes", [](tfTaggedRecord& r) { return r.GetTag() != tfTagGroupInstanceInfo; }},
        {"no nodes",
         [](tfTaggedRecord& r) {
             return r.GetTag() != tfTagGroupInstanceInfo && r.GetTag() != tfTagModelInstanceInfo;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupJob job;
        cmClipartData data(job.group, nullptr, nullptr, true);
        cmClipartFile file;
        ASSERT_TRUE(file.SetClipartData(data, u"Calvora"));
        EXPECT_EQ(Rewritten(file, c.edit)->CreateClipartData(), nullptr);
    }
    EXPECT_EQ(cmClipartFile().CreateClipartData(), nullptr);
}

TEST(cmClipartFile, AFailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    GroupJob job;
    const fs::path folder = System::MakeTemporaryFolder("calvora-clipart-fail-");
    const fs::path path = folder / "kept.3dClip";
    cmClipartData data(job.first, nullptr, nullptr, true);
    cmClipartFile good;
    ASSERT_TRUE(good.SetClipartData(data, u"Calvora"));
    ASSERT_TRUE(good.Write(path));
    const std::vector<uint8_t> before = FileBytes(path);
    ASSERT_FALSE(before.empty());

    cmClipartFile bad;
    ASSERT_TRUE(bad.SetClipartData(data, u"Calvora"));
    ASSERT_EQ(bad.Add(std::make_unique<FailingRecord>()), tfOK);
    EXPECT_FALSE(bad.Write(path));
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // Nothing to write, and no folder to write into, fail too.
    EXPECT_FALSE(cmClipartFile().Write(folder / "empty.3dClip"));
    EXPECT_FALSE(good.Write(folder / "missing" / "x.3dClip"));
    fs::remove_all(folder);
}

TEST(cmClipartFile, AReadFileWrittenAgainCanBeWalkedByItsRecordSizes)
{
    // A master record that was read holds no packed grid until it is written; its header once
    // counted the grid unpacked, so a reader skipping by sizes landed inside the grid's data.
    GroupJob job;
    const fs::path first = Scratch("walk-first.3dClip");
    const fs::path again = Scratch("walk-again.3dClip");
    cmClipartFile made;
    ASSERT_TRUE(made.SetClipartData(cmClipartData(job.group, nullptr, nullptr, true), u"Calvora"));
    ASSERT_TRUE(made.Write(first));
    cmClipartFile read;
    ASSERT_TRUE(read.Read(first));
    ASSERT_TRUE(read.Write(again));

    for (const fs::path& path : {first, again}) {
        SCOPED_TRACE(path.filename().string());
        const std::vector<uint8_t> bytes = FileBytes(path);
        EXPECT_EQ(TagsBySize(bytes), Tags(read));
        tfMemoryIO stream(bytes);
        std::unique_ptr<tfTaggedRecord> found = tfFindRecord(&stream, tfTagGroupInstanceInfo, 0);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(static_cast<tfGroupInstanceInfoRecord&>(*found).members,
                  (std::vector<GUID>{job.first->GetId(), job.second->GetId()}));
    }
}

TEST(cmClipartFile, AMasterRecordOverAGridWithANaNWritesTheSizeItAnnounces)
{
    // The grid is repaired (the NaN becomes no value) when it is packed; the header was sized by
    // the pack made when the record was built and the bytes by a second pack made at the write.
    std::unique_ptr<cmMeshModel> grid = gridtest::MakeRandomGrid(40, 30, 11);
    grid->SetHeight(17, 9, std::numeric_limits<float>::quiet_NaN());
    cmModelNode node(std::move(grid), cmCombineMode::Add, "nan");
    cmMeshModelStream stream(node.GetMeshModel());
    tfNodeProperties properties;
    node.ToTagged(properties);
    tfMasterModelRecord record(properties, &stream);
    tfUnitsRecord units(cmClipartFile::UnitsMillimetres);

    tfMemoryIO written;
    ASSERT_EQ(record.Write(&written), tfOK);
    const size_t masterBytes = written.Bytes().size();
    ASSERT_EQ(units.Write(&written), tfOK);
    EXPECT_EQ(record.GetStoredSize(), masterBytes);
    EXPECT_EQ(TagsBySize(written.Bytes()), (std::vector<uint16_t>{tfTagMasterModel, tfTagUnits}));
    tfMemoryIO find(written.Bytes());
    EXPECT_NE(tfFindRecord(&find, tfTagUnits, 0), nullptr);

    // What follows the header is the master as it was packed: the repaired cell reads back empty.
    tfMemoryIO back(written.Bytes());
    std::unique_ptr<tfTaggedRecord> readBack = tfReadRecord(&back);
    ASSERT_NE(readBack, nullptr);
    ASSERT_EQ(readBack->GetTag(), tfTagMasterModel);
    auto* readStream = dynamic_cast<cmMeshModelStream*>(static_cast<tfMasterModelRecord&>(*readBack).model.GetObject());
    ASSERT_NE(readStream, nullptr);
    EXPECT_EQ(gridtest::Cells(*readStream->GetModel()), gridtest::Cells(*node.GetMeshModel()));
    EXPECT_EQ(readStream->GetModel()->GetHeight(17, 9), gridtest::N);
}

TEST(cmClipartFile, AGridThatClaimsFourGigabytesIsRefusedWithoutTheirMemory)
{
    // A fuzzed file whose grid claims a raw size of 3.9 GB and a 4 GB dictionary over a stream of a
    // few hundred bytes: the read fails, and the decoder's window stays within what the stream can
    // expand to (the sanitized build aborted on the 3.9 GB request before).
    std::ifstream in(std::string(CALVORA_TESTDATA) + "/fuzz/clipart/grid-claiming-four-gigabytes.bin",
                     std::ios::binary);
    ASSERT_TRUE(in);
    tfMemoryIO stream(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    cmClipartFile file;
    ASSERT_EQ(file.ReadIdentifier(&stream), tfOK);
    EXPECT_NE(file.ReadAll(&stream), tfOK);
}
