// A paste with components renders again only the composite's cells the pasted components reach;
// the composite must come out cell for cell as a full rebuild gives it, through undo and redo.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "document/DocumentClasses.h"
#include "document/tests/ClipboardJob.h"
#include "foundation/imaging/KorvaneImage.h"

namespace {

// Everything a composite update writes: heights, both textures and the owner cells.
struct Composite {
    std::vector<float> heights;
    std::vector<uint8_t> base, display;
    std::vector<uint16_t> owners;
    bool operator==(const Composite&) const = default;
};

Composite Take(KorvaneModelManager& models)
{
    Composite taken;
    const rlfDrawableRelief* relief = models.GetCompositeRelief();
    const k3dTextureImage* base = models.GetBaseTexture();
    const k3dTextureImage* display = models.GetDisplayTexture();
    k3dColourSetterMap* owners = models.GetColourOwnerMap();
    if (!relief || !base || !display || !owners)
        return taken;
    const size_t cells = size_t(relief->GetColumns()) * relief->GetRows();
    taken.heights.assign(relief->GetData(), relief->GetData() + cells);
    taken.base.assign(base->GetBits(), base->GetBits() + base->GetRowStride() * base->GetHeight());
    taken.display.assign(display->GetBits(), display->GetBits() + display->GetRowStride() * display->GetHeight());
    for (int r = 0; r < owners->GetHeight(); ++r)
        taken.owners.insert(taken.owners.end(), owners->Row(r), owners->Row(r) + owners->GetWidth());
    return taken;
}

// The working preview's pixels, which a full update paints again.
std::vector<uint8_t> WorkingPreviewPixels(KorvaneModelManager& models)
{
    const kcCadBitmap* preview = models.GetWorkingPreview();
    const KorvaneImage* image = preview ? preview->GetImage() : nullptr;
    if (!image || !image->IsValid())
        return {};
    return std::vector<uint8_t>(image->GetBits(), image->GetBits() + size_t(image->GetWidth()) * image->GetHeight());
}

// The range and data rectangle the composite's check holds, while one stands, against a fresh
// check of a copy of its cells; whether one stood.
bool ExpectCheckAsFresh(rlfDrawableRelief& relief)
{
    int firstRow = 0, endRow = 0;
    if (!relief.GetCheckedRows(firstRow, endRow))
        return false;
    std::unique_ptr<cmMeshModel> copy = relief.Clone(true);
    EXPECT_TRUE(copy);
    if (!copy)
        return true;
    cmCellRect kept, fresh;
    bool keptFound = false, freshFound = false;
    EXPECT_TRUE(relief.CheckValid(kept, keptFound));
    EXPECT_TRUE(copy->CheckValid(fresh, freshFound));
    EXPECT_EQ(keptFound, freshFound);
    if (keptFound && freshFound) {
        EXPECT_TRUE(kept.left == fresh.left && kept.right == fresh.right && kept.bottom == fresh.bottom &&
                    kept.top == fresh.top);
    }
    float keptLow = 0, keptHigh = 0, freshLow = 0, freshHigh = 0;
    EXPECT_EQ(relief.GetTrueMinMaxZ(keptLow, keptHigh), copy->GetTrueMinMaxZ(freshLow, freshHigh));
    EXPECT_EQ(keptLow, freshLow);
    EXPECT_EQ(keptHigh, freshHigh);
    return true;
}

// What the composite and the working preview show now against what a full rebuild makes of the
// same tree.
void ExpectAsFullRebuild(KorvaneModelManager& models, const char* when)
{
    SCOPED_TRACE(when);
    ExpectCheckAsFresh(*models.GetCompositeRelief());
    const Composite now = Take(models);
    const std::vector<uint8_t> preview = WorkingPreviewPixels(models);
    ASSERT_FALSE(now.heights.empty());
    ASSERT_FALSE(preview.empty());
    ASSERT_TRUE(models.UpdateCompositeModel(false, false));
    EXPECT_TRUE(preview == WorkingPreviewPixels(models));
    const Composite full = Take(models);
    EXPECT_TRUE(now.heights == full.heights);
    EXPECT_TRUE(now.base == full.base);
    EXPECT_TRUE(now.display == full.display);
    EXPECT_TRUE(now.owners == full.owners);
}

// A component whose heights fill its grid to the edges, so that its bounds' last cells count.
kcCadObject* AddFullComponent(clipboardtest::ClipboardJob& job, double x, double y)
{
    auto relief = std::make_unique<cmMeshModel>(13, 11, 10.0, 10.0);
    relief->SetOrigin(float(x), float(y), 0.0f);
    for (int r = 0; r < relief->GetRows(); ++r)
        for (int c = 0; c < relief->GetColumns(); ++c)
            relief->SetHeight(c, r, 0.5f + float(r * c % 5) / 4.0f);
    cmInstanceNode* node = job.document->GetModelManager()->AddComponentFromRelief(
        relief.get(), cmCombineMode::Add, true, "Full", false, nullptr, true, false);
    return node ? job.document->GetLayers().FindObjectById(node->GetPreviewId()) : nullptr;
}

} // namespace

TEST(PasteComposite, RendersThePastedRowsAsAFullRebuildDoesThroughUndoAndRedo)
{
    RegisterDocumentClasses();
    for (const float multiplier : {1.0f, 2.5f}) {
        SCOPED_TRACE(multiplier);
        clipboardtest::ClipboardJob job;
        KorvaneModelManager& models = *job.document->GetModelManager();
        ASSERT_TRUE(models.SetZMultiplier(multiplier));
        // Two components low in the material, with one high up between them in the tree, so the
        // pasted copies (each right after its original) move the high one's place in the owners.
        kcCadObject* low = job.AddComponent("A", 10.0, 5.0);
        kcCadObject* high = job.AddComponent("B", 150.0, 80.0);
        kcCadObject* right = job.AddComponent("C", 100.0, 8.0);
        // Off the cells' lattice and over the low one, so that blocks overlap and runs start
        // between the usual run boundaries.
        kcCadObject* across = AddFullComponent(job, 14.37, 9.61);
        kcCadObject* vector = job.AddSquare(40.0, 40.0);
        ASSERT_TRUE(low && high && right && across);
        // Something under edit, so that the working preview shows more than an empty grid.
        cmMeshModel* edited = models.GetEditBaseRelief();
        ASSERT_NE(edited, nullptr);
        for (int c = 0; c < edited->GetColumns(); c += 3)
            edited->SetHeight(c, edited->GetRows() / 2, 0.5f + float(c % 7));
        // The high one selected and tinted, so the paste's new selection must untint it.
        job.document->ClearSelection();
        job.document->AddToSelection(high);
        ASSERT_TRUE(models.UpdateCompositeModel(false, false));
        kcCadObjectList copied(false);
        for (kcCadObject* object : {low, right, across, vector})
            copied.AddTail(object);
        ASSERT_TRUE(job.document->CopyToClipboard(&copied));

        // Marks in the top row and, in the rows of the low components, right of them all: a paste
        // of the low components must reach neither.
        rlfDrawableRelief& relief = *models.GetCompositeRelief();
        const size_t columns = size_t(relief.GetColumns());
        const auto column = [&](double x) { return size_t((x - relief.GetOriginX()) / relief.GetCellSizeX()); };
        const auto row = [&](double y) { return size_t((y - relief.GetOriginY()) / relief.GetCellSizeY()); };
        const size_t marks[] = {size_t(relief.GetRows() - 1) * columns, row(10.0) * columns + column(190.0),
                                row(12.0) * columns + column(60.0)};
        std::vector<float> marked;
        for (const size_t cell : marks) {
            marked.push_back(relief.GetData()[cell]);
            relief.GetData()[cell] = 42.0f;
        }
        ASSERT_TRUE(job.document->DoEditPaste(false, false));
        ASSERT_EQ(models.GetRoot().GetCount(), 7u);
        for (size_t i = 0; i < marked.size(); ++i) {
            EXPECT_EQ(models.GetCompositeRelief()->GetData()[marks[i]], 42.0f) << "mark " << i << " was rendered again";
            models.GetCompositeRelief()->GetData()[marks[i]] = marked[i];
        }
        ExpectAsFullRebuild(models, "pasted");

        ASSERT_TRUE(job.document->GetUndoManager().Undo(job.document.get()));
        ASSERT_EQ(models.GetRoot().GetCount(), 4u);
        ExpectAsFullRebuild(models, "undone");
        ASSERT_TRUE(job.document->GetUndoManager().Redo(job.document.get()));
        ASSERT_EQ(models.GetRoot().GetCount(), 7u);
        ExpectAsFullRebuild(models, "redone");

        // A second paste over the first, after a redo's full rebuild.
        ASSERT_TRUE(job.document->DoEditPaste(false, false));
        ASSERT_EQ(models.GetRoot().GetCount(), 10u);
        // Nothing wrote the cells since: the paste's check goes on from the rebuild's, over the
        // rows of the blocks and of the components already there (the high one's too).
        int first = 0, end = 0;
        if (multiplier == 1.0f) {
            EXPECT_TRUE(models.GetCompositeRelief()->GetCheckedRows(first, end));
        }
        ExpectAsFullRebuild(models, "pasted again");
    }
}

TEST(PasteComposite, SelectionChangedWhileUpdatesWaitTintsAsAFullRebuildDoes)
{
    RegisterDocumentClasses();
    clipboardtest::ClipboardJob job;
    KorvaneModelManager& models = *job.document->GetModelManager();
    kcCadObject* low = job.AddComponent("A", 10.0, 5.0);
    kcCadObject* high = job.AddComponent("B", 150.0, 80.0);
    ASSERT_TRUE(low && high);
    kcCadObjectList copied(false);
    copied.AddTail(low);
    ASSERT_TRUE(job.document->CopyToClipboard(&copied));
    rlfDrawableRelief& relief = *models.GetCompositeRelief();
    const size_t topCell = size_t(relief.GetRows() - 1) * relief.GetColumns();

    // The high one tinted, then left out of the selection by a paste while updates wait: its
    // cells, far from the pasted one, lose their tint.
    job.document->ClearSelection();
    job.document->AddToSelection(high);
    ASSERT_TRUE(models.UpdateCompositeModel(false, false));
    float topHeight = 0.0f;
    {
        cmCompositeUpdateLock wait(&models, false, false);
        ASSERT_TRUE(job.document->DoEditPaste(false, false));
        EXPECT_FALSE(high->IsSelected());
        topHeight = relief.GetData()[topCell];
        relief.GetData()[topCell] = 42.0f;
    }
    EXPECT_EQ(models.GetCompositeRelief()->GetData()[topCell], 42.0f) << "the whole composite was rendered again";
    models.GetCompositeRelief()->GetData()[topCell] = topHeight;
    ExpectAsFullRebuild(models, "untinted");

    // The other way: chosen while a paste's update waits, the high one takes the tint.
    {
        cmCompositeUpdateLock wait(&models, false, false);
        ASSERT_TRUE(job.document->DoEditPaste(false, false));
        job.document->AddToSelection(high);
    }
    ExpectAsFullRebuild(models, "tinted");
}
