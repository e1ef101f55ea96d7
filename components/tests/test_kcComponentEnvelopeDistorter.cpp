#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "cad/kcHitTestQuery.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/cmJobDocument.h"
#include "components/cmModelNode.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "components/kcDistortableComponentPreview.h"
#include "components/tests/EnvelopeFixtures.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/ModelFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "geometry/kdEnvelopeDistorter.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

using Corners = kcEnvelopeDistorter::Corners;

namespace {

class FakeBlock : public mcMaterialBlockInfo {
public:
    bool IsInMM() const override { return true; }
    double GetWidth() const override { return 40; }
    double GetHeight() const override { return 20; }
    double Thickness() const override { return 5; }
    gePoint3 GetMinCorner() const override { return {-10, -10, -5}; }
    int GetZOrigin() const override { return 0; }
};

class CompositeCounter : public cmModelTreeMonitor {
public:
    void OnCompositeUpdated() override { ++updates; }
    int updates = 0;
};

class FakeDocument : public cmJobDocument {
public:
    KorvaneModelManager* GetModelManager() override { return manager; }
    KorvaneModelManager* manager = nullptr;
};

// An open job whose tree holds a 10 x 5 master at height 3, an instance of it and a distorted
// instance made from that instance.
class ComponentDistorterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::Messages().Clear();
        document.manager = &manager;
        active.emplace(&document);
        masterId = modeltest::AddMaster(manager, 3.0f, 10, 5);
        source = modeltest::AddInstance(manager, masterId);
        std::unique_ptr<cmDistortedInstanceNode> made = cmDistortedInstanceNode::CreateFrom(source, 0.1);
        node = made.get();
        ASSERT_TRUE(manager.AddNode(std::move(made), true, GUID::Null()));
        manager.UpdateBounds();
        counter.AttachTree(&manager);
    }
    void TearDown() override
    {
        counter.DetachTree();
        active.reset();
        testsupport::Messages().Clear();
    }
    bool InTree(const GUID& id) { return manager.FindNodeById(id) != nullptr; }

    FakeBlock block;
    testsupport::ScopedJobHooks job{
        utJobHooks{nullptr, nullptr, [this]() -> const mcMaterialBlockInfo* { return &block; }}};
    FakeDocument document;
    KorvaneModelManager manager;
    CompositeCounter counter;
    GUID masterId;
    cmInstanceNode* source = nullptr;
    cmDistortedInstanceNode* node = nullptr;
    std::optional<testsupport::ScopedActiveDocument> active;
};

} // namespace

TEST_F(ComponentDistorterTest, StandsForTheComponentOnItsOwnEnvelope)
{
    kcComponentEnvelopeDistorter d(node);
    kcDistortableComponentPreview* preview = d.GetComponentPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_EQ(preview->GetOwner(), &d);
    EXPECT_EQ(preview->GetCadObject(), &d);
    EXPECT_EQ(preview->GetComponent(), node);
    EXPECT_EQ(node->GetPreviewId(), d.GetId());
    EXPECT_FALSE(d.HasFlag(kcCadObject::AlwaysDrawn));
    EXPECT_TRUE(d.GetShowGrid());

    // The envelope is the node's, so mapping through it left the node as it was.
    ASSERT_NE(d.GetDistorter(), nullptr);
    EXPECT_FALSE(d.GetDistorter()->DiffersFrom(node->GetDistorter()));
    EXPECT_EQ(d.GetCorners(), (Corners{0, 1, 2, 3}));
    ASSERT_NE(manager.GetCompositeRelief(), nullptr);

    // The preview queries find the distorter and what it bends.
    EXPECT_TRUE(kcIsComponentPreview(&d));
    EXPECT_EQ(kcGetComponentPreview(&d), static_cast<kcComponentPreview*>(preview));
    EXPECT_EQ(GetInnerModelPreview(&d), preview->GetModelPreview());
    envelopetest::Selection s;
    s.Add(envelopetest::Polyline({{0, 0}, {2, 0}, {2, 2}}));
    kcContourEnvelopeDistorter vectors(&s.list, 0.01, 0);
    EXPECT_FALSE(kcIsComponentPreview(&vectors));
    EXPECT_EQ(kcGetComponentPreview(&vectors), nullptr);
}

TEST_F(ComponentDistorterTest, ANewEnvelopeBendsTheComponent)
{
    kcComponentEnvelopeDistorter d(node);
    ASSERT_NE(d.GetDistortable(), nullptr);
    const int before = counter.updates;
    geBox2 original;
    ASSERT_TRUE(d.GetComponentPreview()->GetExtents(original));
    EXPECT_EQ(modeltest::TreeHeightAt(manager, {15, 2.5}), utFloatGrid::NoValue);
    // Stretched to twice the width.
    auto wide = envelopetest::Polyline({{-0.2, -0.2}, {20, -0.2}, {20, 5.2}, {-0.2, 5.2}, {-0.2, -0.2}});
    ASSERT_TRUE(d.SetEnvelopeFromContour(wide.get(), {0, 1, 2, 3}));
    EXPECT_FALSE(node->GetDistorter()->DiffersFrom(d.GetDistorter()));
    EXPECT_NEAR(node->GetDistorter()->GetEnvelopeBounds().max.x, 20, 1e-9);
    EXPECT_GT(counter.updates, before);
    // The picture follows the component.
    geBox2 extents;
    ASSERT_TRUE(d.GetComponentPreview()->GetExtents(extents));
    EXPECT_GT(extents.width(), 1.8 * original.width());
    EXPECT_NEAR(extents.height(), original.height(), 0.5);
    EXPECT_NE(modeltest::TreeHeightAt(manager, {15, 2.5}), utFloatGrid::NoValue);
}

TEST_F(ComponentDistorterTest, IdsFollowTheDistorter)
{
    kcComponentEnvelopeDistorter d(node);
    d.CreateNewId();
    EXPECT_EQ(node->GetPreviewId(), d.GetId());
    const GUID chosen = GUID::Create();
    d.SetId(chosen);
    EXPECT_EQ(node->GetPreviewId(), chosen);
}

TEST_F(ComponentDistorterTest, DeletingTheDistorterDeletesTheComponent)
{
    const GUID id = node->GetId();
    auto d = std::make_unique<kcComponentEnvelopeDistorter>(node);
    ASSERT_NE(d->GetDistortable(), nullptr);
    // Clones are plain distorters that bend nothing: a model preview cannot be copied.
    std::unique_ptr<kcCadObject> copy = d->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetRuntimeClass(), CALVORA_CLASS(kcEnvelopeDistorter));
    EXPECT_EQ(static_cast<kcEnvelopeDistorter*>(copy.get())->GetDistortable(), nullptr);
    copy.reset();
    EXPECT_TRUE(InTree(id));
    d.reset();
    EXPECT_FALSE(InTree(id));
}

// When the distorter cannot be set up the component used to go with the preview that was
// dropped, and nobody was told.
TEST_F(ComponentDistorterTest, AComponentWhoseDistorterCannotBeSetUpSurvivesAndTheUserIsTold)
{
    // A distorter without an envelope leaves the node valid, but gives nothing to start from.
    auto made = std::make_unique<cmDistortedInstanceNode>();
    const cmDistortedInstanceNode donor; // of the properties, with an id of its own
    ASSERT_TRUE(
        made->SetupFromRecord(&donor, masterId, std::make_unique<kdEnvelopeDistorter>(), 0.1, geMatrix3::identity()));
    cmDistortedInstanceNode* raw = made.get();
    const GUID id = raw->GetId();
    const GUID previewId = raw->GetPreviewId();
    ASSERT_TRUE(manager.AddNode(std::move(made), true, GUID::Null()));
    {
        kcComponentEnvelopeDistorter d(raw);
        EXPECT_EQ(d.GetDistortable(), nullptr);
        EXPECT_EQ(d.GetDistorter(), nullptr);
        EXPECT_EQ(kcGetComponentPreview(&d), nullptr);
    }
    EXPECT_TRUE(InTree(id));
    EXPECT_EQ(raw->GetPreviewId(), previewId);
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, kcComponentEnvelopeDistorter::SetupFailedText);

    // A node outside the tree (an invalid one cannot join it) is reported the same way.
    testsupport::Messages().Clear();
    cmDistortedInstanceNode loose;
    kcComponentEnvelopeDistorter d(&loose);
    EXPECT_EQ(d.GetDistortable(), nullptr);
    EXPECT_EQ(testsupport::Messages().Boxes().size(), 1u);

    // A preview of a plain instance is no distortable, and the instance stays too.
    kcDistortableComponentPreview plain(std::make_unique<kcCadModelPreview>(source), nullptr);
    EXPECT_TRUE(plain.IsInvalid());
    EXPECT_TRUE(InTree(source->GetId()));
}

TEST_F(ComponentDistorterTest, PictureHitsAreNodeHitsOfTheEnvelope)
{
    kcComponentEnvelopeDistorter d(node);
    kcHitTestQuery query(nullptr, {5, 2.5}, 0.1, kcHitTestQuery::TestBitmaps);
    ASSERT_TRUE(d.HitTest(query));
    auto* info = dynamic_cast<kcCadContourHitInfo*>(query.result.get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->kind, kCursorHitInfo::Node);
    EXPECT_EQ(info->object, &d);
    EXPECT_EQ(info->contourObject, &d);
    kcHitTestQuery away(nullptr, {30, 30}, 0.1, kcHitTestQuery::TestBitmaps);
    EXPECT_FALSE(d.HitTest(away));
}

TEST_F(ComponentDistorterTest, ArchiveFormRestoresThePreviewAndTheOwner)
{
    auto d = std::make_unique<kcComponentEnvelopeDistorter>(node);
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(d.get());
    }
    const std::vector<uint8_t> bytes = stream.Bytes();
    // The read copy stands for the same component: let the original go without deleting it.
    d->GetComponentPreview()->DetachComponent();
    d.reset();
    ASSERT_TRUE(InTree(node->GetId()));

    MemoryArchiveStream in(bytes);
    Archive ar(in, Archive::Load);
    std::unique_ptr<SerialObject> read(ar.ReadObject());
    auto* back = dynamic_cast<kcComponentEnvelopeDistorter*>(read.get());
    ASSERT_NE(back, nullptr);
    kcDistortableComponentPreview* preview = back->GetComponentPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetOwner(), back);
    EXPECT_EQ(preview->GetComponent(), node);
    EXPECT_TRUE(back->GetShowGrid());
    ASSERT_NE(back->GetDistorter(), nullptr);
    EXPECT_FALSE(back->GetDistorter()->DiffersFrom(node->GetDistorter()));

    // Newer versions of the preview's and the distorter's own words are refused by name.
    const struct {
        const char* text;
    } cases[] = {
        {"kcDistortableComponentPreview::Serialize - wrong version"},
        {"kcComponentEnvelopeDistorter::Serialize - wrong version"},
    };
    // The preview's version follows the base's version 1 after the class tag of
    // "kcDistortableComponentPreview"; the distorter's ends the record.
    const std::string name = "kcDistortableComponentPreview";
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    const size_t previewVersion = static_cast<size_t>(at - bytes.begin()) + name.size() + 4;
    const size_t offsets[] = {previewVersion, bytes.size() - 4};
    const GUID componentId = node->GetId();
    for (size_t i = 0; i < 2; ++i) {
        std::vector<uint8_t> damaged = bytes;
        ASSERT_EQ(damaged[offsets[i]], 1) << cases[i].text;
        damaged[offsets[i]] = 2;
        MemoryArchiveStream stream2(damaged);
        Archive ar2(stream2, Archive::Load);
        try {
            std::unique_ptr<SerialObject> refused(ar2.ReadObject());
            ADD_FAILURE() << cases[i].text;
        } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), cases[i].text);
        }
        // The half-read preview named the job's component; dropping it takes nothing of the job.
        EXPECT_TRUE(InTree(componentId)) << cases[i].text;
    }
}
