/*
 * Checks the preview objects that stand in a drawing for components of the tree. Preview and
 * component find each other by id, and the tests follow that link through selection, rotation,
 * deletion, new ids, recreation and archiving. The manager and the update counter come from the
 * base fixture. Most tests build a component and its preview through one helper and own the
 * preview as a local, so its destructor, which also removes the linked component, runs while the
 * manager is still there. The last tests cover the active preview, which draws the manager's
 * working picture, and the queries that find a component preview behind another object.
 */
#include <gtest/gtest.h>

#include "cad/kcLayerPreviews.h"
#include "cad/kcSelectionList.h"
#include "components/ComponentPreviews.h"
#include "components/tests/JobFixtures.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/KorvaneImage.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

class PreviewTest : public jobtest::JobTest {
protected:
    // A flat top-level component over a box, with its preview linked both ways.
    std::unique_ptr<kcCadModelPreview> AddWithPreview(const geBox2& box, cmObjectNode** node = nullptr)
    {
        // The raw pointer is taken before the move, since AddNode takes the leaf over and the
        // local is empty afterwards.
        auto leaf = std::make_unique<nodetest::FlatLeaf>(2.0f, box);
        cmObjectNode* raw = leaf.get();
        EXPECT_TRUE(manager.AddNode(std::move(leaf), true, GUID::Null()));
        manager.UpdateBounds();
        auto preview = std::make_unique<kcCadModelPreview>(raw);
        // The preview got its half of the link from the constructor. The node's half has to be set
        // by hand here, because this preview is never put into a layer.
        raw->SetPreviewId(preview->GetId());
        if (node)
            *node = raw;
        return preview;
    }
};

// Counts the pictures drawn and remembers the last one by address, so a test can tell which image
// object was used and not just that something was drawn.
class ImageCounter : public testsupport::RecordingGraphicsView {
public:
    void DrawImage(const KorvaneImage* image, double, double, double, double) override
    {
        ++images;
        last = image;
    }
    int images = 0;
    const KorvaneImage* last = nullptr;
};

// A stand-in for a component's envelope distorter: it bends the preview it is given.
class FakeDistorter : public kcCadObject {
public:
    // Not owned. Null stands for a distorter that has lost its preview.
    kcComponentPreview* bent = nullptr;
};

} // namespace

TEST_F(PreviewTest, PictureCoversTheComponentWithinThePixelBudget)
{
    cmObjectNode* node = nullptr;
    auto preview = AddWithPreview(geBox2({12, 22}, {20, 26}), &node);
    EXPECT_EQ(preview->GetComponentId(), node->GetId());
    EXPECT_EQ(preview->GetComponent(), node);
    EXPECT_EQ(preview->GetCadObject(), preview.get());
    EXPECT_FALSE(preview->HasFlag(kcCadObject::AlwaysDrawn));
    EXPECT_FALSE(preview->IsCreatedEmpty());
    ASSERT_TRUE(preview->GetImage());
    const int width = preview->GetPixelWidth(), height = preview->GetPixelHeight();
    // 500,000 pixels over the component plus 3 on every side.
    EXPECT_LE((width - 6) * (height - 6), 501000);
    // The box is 8 by 4, so 500,000 pixels at 2:1 come to about 1000 by 500, and the border of 3
    // makes the picture about 1006 by 506. The border is taken off before the area and the ratio
    // are compared, and the margin of 1000 leaves room for rounding to whole pixels.
    EXPECT_GE((width - 6) * (height - 6), 499000);
    EXPECT_NEAR(double(width - 6) / (height - 6), 2.0, 0.01);
    EXPECT_EQ(preview->GetTransparentIndex(), 0);
    geBox2 extents;
    EXPECT_TRUE(preview->GetObjectExtents(extents));
    // One pixel is about 8 / 1000 = 0.008 units here, so even the 3-pixel border (0.024) stays
    // inside the tolerance of 0.05.
    EXPECT_NEAR(extents.min.x, 12.0, 0.05);
    EXPECT_NEAR(extents.max.y, 26.0, 0.05);
    EXPECT_TRUE(kcIsLayerPreview(preview.get()));
}

TEST_F(PreviewTest, SelectingAndRotatingFollowTheComponent)
{
    cmObjectNode* node = nullptr;
    auto preview = AddWithPreview(geBox2({12, 22}, {20, 26}), &node);
    preview->SetSelected(true);
    EXPECT_TRUE(node->IsSelected());
    preview->SetSelected(false);
    EXPECT_FALSE(node->IsSelected());

    EXPECT_TRUE(preview->CanTransform(0x1F)); // every kind, shear included, unlike a plain bitmap
    EXPECT_FALSE(kcCadBitmap().CanTransform(0x02));
    // Taken before the selection as well as the rotation, so the single update expected below
    // covers both calls together.
    const int updates = counter.updates;
    const int width = preview->GetPixelWidth(), height = preview->GetPixelHeight();
    preview->SetSelected(true);
    // The turn is about the middle of the box, (16, 24). The 8 by 4 box becomes 4 by 8 and spans
    // 14 to 18 in x and 20 to 28 in y, which gives the extents checked at the end.
    preview->Transform(geMatrix3::rotation(90, gePoint2(16, 24)));
    EXPECT_TRUE(preview->IsSelected());
    EXPECT_EQ(counter.updates, updates + 1);
    geBox2 bounds;
    geMatrix3 ancestors;
    ASSERT_TRUE(node->GetRealWorldBounds(bounds, ancestors));
    EXPECT_NEAR(bounds.width(), 4.0, 1e-6);
    EXPECT_NEAR(bounds.height(), 8.0, 1e-6);
    // A new picture, upright to the turned component, within the same budget.
    EXPECT_NEAR(preview->GetPixelWidth(), height, 2);
    EXPECT_NEAR(preview->GetPixelHeight(), width, 2);
    const geBox2& extents = preview->GetExtents();
    EXPECT_NEAR(extents.min.x, 14.0, 0.05);
    EXPECT_NEAR(extents.max.y, 28.0, 0.05);
}

TEST_F(PreviewTest, HiddenComponentsAreLeftOutOfBoxSelection)
{
    auto preview = AddWithPreview(geBox2({12, 22}, {20, 26}));
    const geBox2 all({0, 0}, {50, 50});
    // The box encloses the whole component, so the Shown flag alone decides the two answers.
    EXPECT_TRUE(preview->IsInBox(all, false, nullptr));
    preview->SetStateFlag(kcCadObject::Shown, false);
    EXPECT_FALSE(preview->IsInBox(all, false, nullptr));
}

TEST_F(PreviewTest, DeletingThePreviewDeletesTheComponent)
{
    auto keep = AddWithPreview(geBox2({11, 21}, {13, 23}));
    auto preview = AddWithPreview(geBox2({12, 22}, {20, 26}));
    const int updates = counter.updates;
    // The id is copied out first, because the preview that holds it is about to be destroyed.
    const GUID id = preview->GetComponentId();
    preview.reset();
    EXPECT_FALSE(manager.FindNodeById(id));
    EXPECT_EQ(manager.GetRoot().GetCount(), 1u);
    EXPECT_EQ(counter.updates, updates + 1);

    // Unlinked: nothing found, nothing deleted.
    auto unlinked = std::make_unique<kcCadModelPreview>();
    EXPECT_FALSE(unlinked->GetComponent());
    EXPECT_FALSE(unlinked->HasComponent());
    EXPECT_FALSE(unlinked->UpdatePicture());
    EXPECT_FALSE(unlinked->RecreateComponent());
    unlinked.reset();
    EXPECT_EQ(manager.GetRoot().GetCount(), 1u);

    // While the document closes, the component goes without a composite update.
    document.destroying = true;
    // The counter still stands at the one update from the first deletion, although the second
    // component has left the tree too.
    keep.reset();
    EXPECT_TRUE(manager.IsEmpty());
    EXPECT_EQ(counter.updates, updates + 1);
}

TEST_F(PreviewTest, NewIdsAndRecreatedComponentsKeepTheLink)
{
    cmObjectNode* node = nullptr;
    auto preview = AddWithPreview(geBox2({12, 22}, {20, 26}), &node);
    preview->CreateNewObjectId();
    // The node finds its preview by id, so a new id on the preview has to be written to the node
    // too, or the link would break in that direction.
    EXPECT_EQ(node->GetPreviewId(), preview->GetId());
    EXPECT_FALSE(preview->Clone());

    const GUID old = preview->GetComponentId();
    ASSERT_TRUE(preview->RecreateComponent());
    EXPECT_NE(preview->GetComponentId(), old);
    cmObjectNode* copy = preview->GetComponent();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetPreviewId(), preview->GetId());
    // The recreated component is a second node with an id of its own. The first one stays in the
    // tree, and the preview now points to the copy.
    EXPECT_EQ(manager.GetRoot().GetCount(), 2u);
}

TEST_F(PreviewTest, ReleasedPictureLeavesTheLink)
{
    auto preview = AddWithPreview(geBox2({12, 22}, {20, 26}));
    preview->SetSelected(true);
    const GUID id = preview->GetId();
    // Only the image and the outline go. The id, the selection and the component link stay, which
    // is what lets UpdatePicture build the picture again.
    preview->ReleasePicture();
    EXPECT_FALSE(preview->GetImage());
    EXPECT_FALSE(preview->GetOutline());
    EXPECT_EQ(preview->GetId(), id);
    EXPECT_TRUE(preview->IsSelected());
    EXPECT_TRUE(preview->HasComponent());
    EXPECT_TRUE(preview->UpdatePicture());
    EXPECT_TRUE(preview->GetImage());
}

TEST_F(PreviewTest, ArchiveFormKeepsTheComponentId)
{
    auto preview = AddWithPreview(geBox2({12, 22}, {20, 26}));
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        preview->Serialize(out);
    }
    stream.Rewind();
    kcCadModelPreview read;
    Archive in(stream, Archive::Load);
    read.Serialize(in);
    EXPECT_EQ(read.GetComponentId(), preview->GetComponentId());
    EXPECT_EQ(read.GetId(), preview->GetId());
    ASSERT_TRUE(read.GetImage());
    EXPECT_EQ(read.GetTransparentIndex(), 0);
    EXPECT_EQ(read.GetPixelWidth(), preview->GetPixelWidth());
    EXPECT_FALSE(read.HasFlag(kcCadObject::AlwaysDrawn));
    read.ClearComponentId(); // its destructor must not take the component

    // A newer version of either preview is refused with its own text.
    // The version word lies back from the end by the bytes that follow it.
    auto refused = [](SerialObject& writer, SerialObject& reader, size_t fromEnd, const char* text) {
        MemoryArchiveStream bytes;
        {
            Archive out(bytes, Archive::Store);
            writer.Serialize(out);
        }
        std::vector<uint8_t> raw = bytes.Bytes();
        // A fatal assertion leaves only this lambda, not the test around it.
        ASSERT_GT(raw.size(), fromEnd);
        // This index is the first byte of the version word. With 4 the word ends the stream, and
        // with 20 sixteen more bytes follow it. A field added after the version would change these
        // distances.
        raw[raw.size() - fromEnd] = 2;
        MemoryArchiveStream damaged(raw);
        Archive in(damaged, Archive::Load);
        try {
            reader.Serialize(in);
            ADD_FAILURE() << text;
        } catch (const SerializeError& error) {
            EXPECT_STREQ(error.what(), text);
        }
    };
    kcCadModelPreview emptyPreview, into;
    refused(emptyPreview, into, 20, "kcCadModelPreview::Serialize - wrong version");
    kcActiveComponentPreview active, activeInto;
    refused(active, activeInto, 4, "kcActiveComponentPreview::Serialize - wrong version");
}

TEST_F(PreviewTest, ActivePreviewsAreCountedAndDrawTheWorkingPreview)
{
    // The count is compared with a baseline, so active previews alive before this test do not
    // matter.
    const int before = kcActiveComponentPreview::GetLiveCount();
    {
        kcActiveComponentPreview a, b;
        EXPECT_EQ(kcActiveComponentPreview::GetLiveCount(), before + 2);
        EXPECT_TRUE(kcIsLayerPreview(&a));
        ImageCounter view;
        a.Draw(&view, nullptr, nullptr);
        EXPECT_EQ(view.images, 0); // no working relief, nothing to show
        manager.CreateWorkingModel(50000, false, false);
        a.Draw(&view, nullptr, nullptr);
        EXPECT_EQ(view.images, 1);
        EXPECT_EQ(view.last, manager.GetWorkingPreview()->GetImage());
    }
    EXPECT_EQ(kcActiveComponentPreview::GetLiveCount(), before);
}

TEST_F(PreviewTest, PreviewsAreFoundOnModelPreviewsAndComponentDistorters)
{
    auto preview = AddWithPreview(geBox2({12, 22}, {20, 26}));
    kcCadBitmap bitmap;
    FakeDistorter distorter, lost;
    distorter.bent = preview.get();
    EXPECT_TRUE(kcIsComponentPreview(preview.get()));
    EXPECT_EQ(kcGetComponentPreview(preview.get()), preview.get());
    EXPECT_FALSE(kcIsComponentPreview(&bitmap));
    EXPECT_FALSE(kcGetComponentPreview(&bitmap));
    EXPECT_FALSE(kcIsComponentPreview(&distorter)); // no distorters known yet

    // The program's own queries come back at the end of the test.
    testsupport::ScopedComponentDistorterQueries fakeQueries(
        {[](const kcCadObject* object) { return dynamic_cast<const FakeDistorter*>(object) != nullptr; },
         [](kcCadObject* object) { return static_cast<FakeDistorter*>(object)->bent; }});
    // The second query casts without a check, so it relies on the first having accepted the
    // object.
    EXPECT_TRUE(kcIsComponentPreview(&distorter));
    EXPECT_EQ(kcGetComponentPreview(&distorter), preview.get());
    EXPECT_FALSE(kcGetComponentPreview(&lost)); // its distortable was lost

    kcSelectionList selection;
    selection.Add(&bitmap, true, true);
    EXPECT_FALSE(kcListHasComponentPreview(selection));
    selection.Add(preview.get(), true, true);
    selection.Add(&distorter, true, true);
    EXPECT_TRUE(kcListHasComponentPreview(selection));
    // The distorter bends the same preview that is selected beside it, yet the count is 2:
    // selected objects are counted, not distinct previews.
    EXPECT_EQ(kcCountComponentPreviews(selection), 2);
    // Emptied while the objects it refers to are still alive.
    selection.Clear();
}
