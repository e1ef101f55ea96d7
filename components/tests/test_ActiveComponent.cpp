#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include <algorithm>
#include <optional>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "components/ComponentPreviews.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmComponentTexts.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/DrawingFixtures.h"
#include "components/tests/JobFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"

namespace {

constexpr float N = utFloatGrid::NoValue;

class EditMonitor : public cmModelTreeMonitor {
public:
    void OnComponentActivated(cmObjectNode* node) override { activated.push_back(node->GetId()); }
    void OnComponentEditingFinished(cmObjectNode* node) override { finished.push_back(node->GetId()); }
    std::vector<GUID> activated, finished;
};

// The block is 20 x 10 from (10, 20); the working relief has about 50,000 cells over it.
class ActiveTest : public jobtest::JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        SetStringTable({});
        drawingScope.emplace(&drawing);
        ASSERT_TRUE(manager.CreateWorkingModel(50000, false, false));
        monitor.AttachTree(&manager);
    }
    void TearDown() override
    {
        manager.FinishComponentEditing(false);
        monitor.DetachTree();
        drawing.undo.clear();
        drawing.selection.Clear();
        drawing.layers.DeleteAllLayers();
        drawingScope.reset();
        JobTest::TearDown();
    }

    // A component of height h over the box (cells of the working layout), with its preview.
    cmInstanceNode* AddBox(const std::string& name, const geBox2& box, float h, cmCombineMode mode = cmCombineMode::Add)
    {
        std::unique_ptr<cmMeshModel> relief = manager.GetWorkingRelief()->Clone(false);
        relief->Reset(N);
        for (int r = 0; r < relief->GetRows(); ++r)
            for (int c = 0; c < relief->GetColumns(); ++c)
                if (box.isInside(relief->CellToWorld(c, r), 0.0))
                    relief->SetHeight(c, r, h);
        return manager.AddComponentFromRelief(relief.get(), mode, true, name, false, nullptr, true, false);
    }
    static float HeightOf(cmObjectNode* node, const gePoint2& point)
    {
        node->BeginEvaluation();
        const float h = node->GetHeight(point, N, nullptr, false, false, nullptr, 0, 0);
        node->EndEvaluation();
        return h;
    }
    float TreeHeight(const gePoint2& point) { return HeightOf(&manager.GetRoot(), point); }
    std::vector<GUID> TopIds() const
    {
        std::vector<GUID> ids;
        manager.GetChildIds(ids, GUID::Null());
        return ids;
    }
    std::vector<std::string> TopNames() const { return jobtest::TopNames(manager); }
    int StandIns() const
    {
        int count = 0;
        for (kcCadLayer* layer : drawing.layers.GetLayers())
            for (kcCadObject* object : layer->GetObjects())
                count += object->IsKindOf(CALVORA_CLASS(kcActiveComponentPreview)) ? 1 : 0;
        return count;
    }
    kcCadObject* PreviewOf(const cmObjectNode* node) const
    {
        return drawing.layers.FindObjectById(node->GetPreviewId());
    }
    // Raises the edit base by dz over the box.
    void EditBase(const geBox2& box, float dz)
    {
        cmMeshModel* base = manager.GetEditBaseRelief();
        for (int r = 0; r < base->GetRows(); ++r)
            for (int c = 0; c < base->GetColumns(); ++c)
                if (box.isInside(base->CellToWorld(c, r), 0.0) && base->Get(c, r) != N)
                    base->SetHeight(c, r, base->Get(c, r) + dz);
    }
    // An open or closed vector on the active layer, selected.
    void SelectVector(const std::vector<gePoint2>& points, bool close)
    {
        auto contour = std::make_unique<kdContour>(-1, 0.001);
        for (size_t i = 0; i + 1 < points.size(); ++i)
            ASSERT_TRUE(contour->AddLine2D(points[i], points[i + 1], kdSpan::TypeLine));
        if (close) {
            ASSERT_TRUE(contour->AddLine2D(points.back(), points.front(), kdSpan::TypeLine));
        }
        auto objectOwned = std::make_unique<kcCadContour>(std::move(contour));
        auto* object = objectOwned.get();
        drawing.layers.GetActiveLayer()->AddObject(std::move(objectOwned), true);
        drawing.AddToSelection(object);
    }
    std::string LastMessage() const
    {
        const auto& boxes = testsupport::Messages().Boxes();
        return boxes.empty() ? std::string() : boxes.back().text;
    }

    drawingtest::Drawing drawing;
    std::optional<testsupport::ScopedActiveCadDocument> drawingScope;
    EditMonitor monitor;
    const geBox2 boxA{{12, 22}, {16, 26}};
    const geBox2 boxB{{20, 22}, {26, 28}};
};

} // namespace

TEST(ActiveComponentNode, HasTheFixedIdIsCountedAndIsNeverStored)
{
    const int before = cmActiveComponentNode::GetLiveCount();
    {
        cmActiveComponentNode node(nullptr, nullptr);
        EXPECT_EQ(node.GetId(), cmActiveComponentId());
        EXPECT_EQ(node.GetId().ToString(), "{57EB7366-6B91-4351-ACAC-ACACACACACAC}");
        EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), before + 1);
        EXPECT_FALSE(node.IsModified()); // no tree, no edit base
        EXPECT_EQ(node.TakeInner(), nullptr);

        MemoryArchiveStream stream;
        Archive out(stream, Archive::Store);
        try {
            node.Serialize(out);
            ADD_FAILURE() << "stored";
        } catch (const SerializeError& error) {
            EXPECT_STREQ(error.what(), "cmActiveComponentNode::Serialize - should not be serialized!");
        }
    }
    EXPECT_EQ(cmActiveComponentNode::GetLiveCount(), before);
    EXPECT_NE(RuntimeClass::FromName("cmActiveComponentNode"), nullptr);
}

TEST_F(ActiveTest, ActivationPutsTheNodeInThePlaceOfTheComponentAndKeepsItsLook)
{
    cmInstanceNode* x = AddBox("X", boxB, 1.0f);
    cmInstanceNode* a = AddBox("A", boxA, 2.0f, cmCombineMode::Subtract);
    cmInstanceNode* y = AddBox("Y", boxB, 3.0f, cmCombineMode::MergeHeighest);
    const GUID id = a->GetId();
    const gePoint2 inside(14, 24), outside(22, 24);
    const float heightInside = TreeHeight(inside), heightOutside = TreeHeight(outside);
    const GUID previewId = a->GetPreviewId();

    ASSERT_TRUE(manager.ActivateComponent(id, false));
    cmActiveComponentNode* active = manager.GetActiveComponentNode();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->GetInner(), a);
    EXPECT_FALSE(manager.FindNodeById(id));
    EXPECT_EQ(TopIds(), (std::vector<GUID>{x->GetId(), cmActiveComponentId(), y->GetId()}));
    GUID activeId;
    ASSERT_TRUE(manager.GetActiveComponentId(activeId));
    EXPECT_EQ(activeId, id);
    // Shown as Add of the heights the component made, keeping its own mode for later.
    EXPECT_EQ(active->GetCombineMode(), cmCombineMode::Add);
    EXPECT_EQ(active->GetComponentCombineMode(), cmCombineMode::Subtract);
    EXPECT_NEAR(TreeHeight(inside), heightInside, 1e-3);
    EXPECT_NEAR(TreeHeight(outside), heightOutside, 1e-3);
    cmMeshModel* base = manager.GetEditBaseRelief();
    EXPECT_NEAR(base->GetInterpolated(inside.x, inside.y), heightInside, 1e-3);
    EXPECT_FALSE(drawing.layers.FindObjectById(previewId));
    EXPECT_EQ(StandIns(), 1);
    EXPECT_EQ(monitor.activated, std::vector<GUID>{cmActiveComponentId()});

    // Asking again changes nothing.
    const std::string digest = active->GetDigest();
    ASSERT_TRUE(manager.ActivateComponent(id, false));
    EXPECT_EQ(manager.GetActiveComponentNode(), active);
    EXPECT_EQ(active->GetDigest(), digest);
    EXPECT_EQ(StandIns(), 1);
    EXPECT_EQ(monitor.activated.size(), 1u);
    EXPECT_TRUE(drawing.undo.empty());
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());

    EXPECT_FALSE(manager.ActivateComponent(cmActiveComponentId(), false));
    EXPECT_FALSE(manager.ActivateComponent(GUID::Null(), false));
    EXPECT_EQ(LastMessage(), "Attempt to activate NULL component");
}

TEST_F(ActiveTest, AMovedTiltedAndFadedComponentLooksTheSameWhileEdited)
{
    cmInstanceNode* a = AddBox("A", boxA, 2.0f);
    ASSERT_TRUE(a->SetTiltData({12, 24}, {16, 24}, 10.0));
    a->SetUseTilt(true);
    ASSERT_TRUE(a->SetFadeData({12, 22}, {12, 26}, 0.5));
    a->SetUseFade(true);
    a->SetZOffset(0.25f);
    a->Transform(geMatrix3::translation({1.5, 0.5}), true);
    manager.UpdateBounds();
    const std::vector<gePoint2> points{{14, 23}, {15.5, 24.5}, {17, 26}};
    std::vector<float> before;
    for (const gePoint2& p : points)
        before.push_back(TreeHeight(p));

    ASSERT_TRUE(manager.ActivateComponent(a->GetId(), false));
    // The edit base is flat; the node tilts and fades it as the component did.
    cmMeshModel* base = manager.GetEditBaseRelief();
    EXPECT_NEAR(base->GetInterpolated(15.5, 24.5), 2.0f, 1e-3);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(TreeHeight(points[i]), before[i], 1e-3) << i;
    // The component got its switches and Z offset back after its heights were taken.
    EXPECT_TRUE(a->GetUseTilt());
    EXPECT_TRUE(a->GetUseFade());
    EXPECT_FLOAT_EQ(a->GetZOffset(), 0.25f);

    ASSERT_TRUE(manager.FinishComponentEditing(true));
    ASSERT_EQ(manager.FindNodeById(a->GetId()), a);
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_NEAR(TreeHeight(points[i]), before[i], 1e-3) << i;
}

TEST_F(ActiveTest, FinishingWithoutChangePutsTheComponentBackWithoutUndo)
{
    AddBox("X", boxB, 1.0f);
    cmInstanceNode* a = AddBox("A", boxA, 2.0f);
    const GUID id = a->GetId();
    const std::vector<GUID> order = TopIds();
    ASSERT_TRUE(manager.ActivateComponent(id, false));
    EXPECT_FALSE(manager.GetActiveComponentNode()->IsModified());

    ASSERT_TRUE(manager.FinishComponentEditing(true));
    EXPECT_FALSE(manager.GetActiveComponentNode());
    EXPECT_EQ(manager.FindNodeById(id), a);
    EXPECT_EQ(TopIds(), order);
    auto* preview = dynamic_cast<kcCadModelPreview*>(PreviewOf(a));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetComponent(), a);
    EXPECT_EQ(StandIns(), 0);
    EXPECT_TRUE(drawing.undo.empty());
    EXPECT_EQ(monitor.finished, std::vector<GUID>{id});
    EXPECT_NEAR(TreeHeight({14, 24}), 2.0f, 1e-3);
    // Nothing under edit: finishing is done at once.
    EXPECT_TRUE(manager.FinishComponentEditing(true));
}

TEST_F(ActiveTest, AnyOneCellChangedMarksTheEditModified)
{
    // The digest tells a change of any one cell, the last ones and a zero's sign included, and
    // the same heights put back read as unchanged.
    cmInstanceNode* a = AddBox("A", boxA, 2.0f);
    ASSERT_TRUE(manager.ActivateComponent(a->GetId(), false));
    cmActiveComponentNode* active = manager.GetActiveComponentNode();
    cmMeshModel* base = manager.GetEditBaseRelief();
    const int columns = base->GetColumns(), rows = base->GetRows();
    const std::vector<std::pair<int, int>> cells = {
        {0, 0}, {columns - 1, rows - 1}, {columns - 2, rows - 1}, {columns / 2, rows / 3}};
    for (auto [c, r] : cells) {
        const float kept = base->Get(c, r);
        for (float other : {kept == 0.0f ? 1.0f : 0.0f, -0.0f, 2.0f + 1e-6f}) {
            if (std::bit_cast<uint32_t>(other) == std::bit_cast<uint32_t>(kept))
                continue;
            base->SetHeight(c, r, other);
            EXPECT_TRUE(active->IsModified()) << c << ", " << r << " := " << other;
            base->SetHeight(c, r, kept);
            EXPECT_FALSE(active->IsModified()) << c << ", " << r;
        }
    }
    manager.FinishComponentEditing(false);
}

TEST_F(ActiveTest, FinishingWithChangeKeepsTheIdAndUndoBringsTheOldHeightsBack)
{
    cmInstanceNode* a = AddBox("A", boxA, 2.0f);
    a->SetZOffset(0.5f);
    const GUID id = a->GetId();
    ASSERT_TRUE(manager.ActivateComponent(id, false));
    // The edit base holds the heights without the Z offset, which the node adds.
    EXPECT_NEAR(manager.GetEditBaseRelief()->GetInterpolated(14, 24), 2.0f, 1e-3);
    EXPECT_FLOAT_EQ(a->GetZOffset(), 0.5f);
    EXPECT_NEAR(TreeHeight({14, 24}), 2.5f, 1e-3);
    EditBase(boxA, 3.0f);
    EXPECT_TRUE(manager.GetActiveComponentNode()->IsModified());
    EXPECT_NEAR(TreeHeight({14, 24}), 5.5f, 1e-3);

    ASSERT_TRUE(manager.FinishComponentEditing(true));
    EXPECT_FALSE(manager.GetActiveComponentNode());
    cmObjectNode* edited = manager.FindNodeById(id);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->GetName(), "A");
    EXPECT_FLOAT_EQ(edited->GetZOffset(), 0.5f);
    EXPECT_NEAR(HeightOf(edited, {14, 24}), 5.5f, 1e-3);
    ASSERT_TRUE(dynamic_cast<kcCadModelPreview*>(PreviewOf(edited)));
    EXPECT_EQ(StandIns(), 0);
    EXPECT_EQ(drawing.UndoNames().back(), KorvaneModelManager::UndoEditComponent);
    EXPECT_TRUE(manager.GetEditBaseRelief()->IsTransparent());

    drawing.UndoAll();
    cmObjectNode* old = manager.FindNodeById(id);
    ASSERT_TRUE(old);
    EXPECT_NEAR(HeightOf(old, {14, 24}), 2.5f, 1e-3);
    EXPECT_EQ(manager.GetRoot().GetCount(), 1u);
    drawing.RedoAll();
    ASSERT_TRUE(manager.FindNodeById(id));
    EXPECT_NEAR(HeightOf(manager.FindNodeById(id), {14, 24}), 5.5f, 1e-3);
    EXPECT_EQ(manager.GetRoot().GetCount(), 1u);
}

// The component a kept edit makes takes the place of the one edited, first or between others, and
// holds the edit base's section as a copy of it would: the same heights, bit for bit, and frame.
// The base is then blank until the next edit, of the working relief's frame.
TEST_F(ActiveTest, AKeptEditsComponentHoldsTheBaseAsACopyOfItWould)
{
    auto gridOf = [&](const cmObjectNode* node) {
        const auto* instance = dynamic_cast<const cmInstanceNode*>(node);
        cmObjectNode* master = instance ? manager.GetMaster(instance->GetMasterId()) : nullptr;
        return master ? master->GetMeshModel() : nullptr;
    };
    for (int edited : {0, 1}) {
        SCOPED_TRACE(edited);
        cmInstanceNode* boxes[] = {AddBox("A", boxA, 2.0f), AddBox("B", boxB, 1.0f), AddBox("C", boxA, 0.5f)};
        const GUID id = boxes[edited]->GetId();
        const std::vector<GUID> order = TopIds();
        ASSERT_TRUE(manager.ActivateComponent(id, false));
        EditBase(geBox2({13, 23}, {24, 27}), -0.75f);
        cmMeshModel* base = manager.GetEditBaseRelief();
        base->SetHeight(base->GetColumns() / 2, base->GetRows() / 2, -0.0f);
        const std::unique_ptr<cmMeshModel> kept = base->Clone(true);
        ASSERT_TRUE(manager.FinishComponentEditing(true));
        EXPECT_EQ(TopIds(), order);

        const cmMeshModel* working = manager.GetWorkingRelief();
        base = manager.GetEditBaseRelief();
        ASSERT_TRUE(base && base->SameSize(*working));
        EXPECT_TRUE(base->IsTransparent());
        using Field = float (cmMeshModel::*)() const;
        const Field fields[] = {&cmMeshModel::GetCellSizeX, &cmMeshModel::GetCellSizeY, &cmMeshModel::GetOriginX,
                                &cmMeshModel::GetOriginY,   &cmMeshModel::GetRealWidth, &cmMeshModel::GetRealHeight,
                                &cmMeshModel::GetZBase};
        for (Field field : fields)
            EXPECT_EQ(std::bit_cast<uint32_t>((base->*field)()), std::bit_cast<uint32_t>((working->*field)()));

        // The copy's way: a component from a relief that stays.
        cmInstanceNode* twin =
            manager.AddComponentFromRelief(kept.get(), cmCombineMode::Add, true, "Twin", false, nullptr, false, false);
        cmMeshModel* made = gridOf(manager.FindNodeById(id));
        cmMeshModel* copied = gridOf(twin);
        ASSERT_TRUE(made && copied);
        ASSERT_EQ(made->GetColumns(), copied->GetColumns());
        ASSERT_EQ(made->GetRows(), copied->GetRows());
        EXPECT_LT(made->GetCellCount(), base->GetCellCount());
        EXPECT_EQ(std::memcmp(made->GetData(), copied->GetData(), sizeof(float) * made->GetCellCount()), 0);
        for (Field field : fields)
            EXPECT_EQ(std::bit_cast<uint32_t>((made->*field)()), std::bit_cast<uint32_t>((copied->*field)()));
        float lo = 0, hi = 0, copiedLo = 0, copiedHi = 0;
        EXPECT_EQ(made->GetMinMaxZ(lo, hi), copied->GetMinMaxZ(copiedLo, copiedHi));
        EXPECT_EQ(std::bit_cast<uint32_t>(lo), std::bit_cast<uint32_t>(copiedLo));
        EXPECT_EQ(std::bit_cast<uint32_t>(hi), std::bit_cast<uint32_t>(copiedHi));
        manager.DeleteComponentWithId(twin->GetId(), false);
        for (const GUID& each : order)
            manager.DeleteComponentWithId(each, false);
    }
}

// The edit base holds what the component does to the surface (negative heights for Subtract),
// so the component made from it adds them and looks as it did while edited.
TEST_F(ActiveTest, AnEditedSubtractComponentLowersTheSurfaceAsItDidWhileEdited)
{
    cmInstanceNode* a = AddBox("A", boxA, 2.0f, cmCombineMode::Subtract);
    const GUID id = a->GetId();
    const auto over = [](cmObjectNode* node, float below) {
        node->BeginEvaluation();
        const float h = node->GetHeight({14, 24}, below, nullptr, false, false, nullptr, 0, 0);
        node->EndEvaluation();
        return h;
    };
    EXPECT_NEAR(over(a, 10.0f), 8.0f, 1e-3);
    ASSERT_TRUE(manager.ActivateComponent(id, false));
    EXPECT_NEAR(over(manager.GetActiveComponentNode(), 10.0f), 8.0f, 1e-3);
    EditBase(boxA, 1.5f);
    ASSERT_TRUE(manager.FinishComponentEditing(true));
    cmObjectNode* edited = manager.FindNodeById(id);
    ASSERT_TRUE(edited);
    EXPECT_NEAR(over(edited, 10.0f), 9.5f, 1e-3);
}

TEST_F(ActiveTest, ActivatingAnotherComponentEndsTheFirstEdit)
{
    cmInstanceNode* a = AddBox("A", boxA, 2.0f);
    cmInstanceNode* b = AddBox("B", boxB, 1.0f);
    const GUID idA = a->GetId(), idB = b->GetId();

    // Unchanged, the first comes back as it was.
    ASSERT_TRUE(manager.ActivateComponent(idA, false));
    ASSERT_TRUE(manager.ActivateComponent(idB, false));
    EXPECT_EQ(manager.FindNodeById(idA), a);
    EXPECT_EQ(manager.GetActiveComponentNode()->GetInner(), b);
    EXPECT_TRUE(drawing.undo.empty());
    EXPECT_EQ(StandIns(), 1);

    // Changed, it is kept under its id.
    EditBase(boxB, 4.0f);
    ASSERT_TRUE(manager.ActivateComponent(idA, false));
    EXPECT_EQ(manager.GetActiveComponentNode()->GetInner(), a);
    ASSERT_TRUE(manager.FindNodeById(idB));
    EXPECT_NEAR(HeightOf(manager.FindNodeById(idB), {23, 25}), 5.0f, 1e-3);
    EXPECT_EQ(drawing.UndoNames().back(), KorvaneModelManager::UndoEditComponent);
    EXPECT_EQ(StandIns(), 1);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{manager.GetActiveComponentNode()->GetName(), "B"}));
}

TEST_F(ActiveTest, AComponentWithoutHeightsOverTheBlockCannotBeEdited)
{
    // Hidden, or wholly beside the block.
    cmInstanceNode* hidden = AddBox("H", boxA, 2.0f);
    hidden->SetVisible(false);
    auto grid = std::make_unique<cmMeshModel>(geBox2({40, 40}, {50, 50}), manager.GetWorkingRelief()->GetPixelSize());
    grid->Reset(1.0f);
    cmInstanceNode* away =
        manager.AddComponentFromRelief(grid.get(), cmCombineMode::Add, true, "Away", false, nullptr, true, false);
    ASSERT_TRUE(away);
    const std::vector<GUID> order = TopIds();
    for (cmInstanceNode* node : {hidden, away}) {
        SCOPED_TRACE(node->GetName());
        testsupport::Messages().Clear();
        EXPECT_FALSE(manager.ActivateComponent(node->GetId(), false));
        EXPECT_EQ(LastMessage(), cmComponentText(KorvaneModelManager::TextNothingToEdit));
        ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
        EXPECT_EQ(testsupport::Messages().Boxes()[0].flags, 128u);
        EXPECT_FALSE(manager.GetActiveComponentNode());
        EXPECT_EQ(manager.FindNodeById(node->GetId()), node);
        EXPECT_TRUE(PreviewOf(node));
        EXPECT_EQ(StandIns(), 0);
    }
    EXPECT_EQ(TopIds(), order);

    // A new component has no master and nothing to show yet: it can be edited.
    std::unique_ptr<cmInstanceNode> empty = manager.NewEmptyInstance("New");
    const GUID emptyId = empty->GetId();
    ASSERT_TRUE(manager.AddNode(std::move(empty), true, GUID::Null()));
    testsupport::Messages().Clear();
    ASSERT_TRUE(manager.ActivateComponent(emptyId, false));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    // Given heights and kept, it becomes a component of its own under that id.
    cmMeshModel* base = manager.GetEditBaseRelief();
    for (int r = 10; r < 30; ++r)
        for (int c = 10; c < 30; ++c)
            base->SetHeight(c, r, 1.5f);
    // The base's cells go to the component.
    const gePoint2 inside = base->CellToWorld(20, 20);
    ASSERT_TRUE(manager.FinishComponentEditing(true));
    auto* made = dynamic_cast<cmInstanceNode*>(manager.FindNodeById(emptyId));
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->IsMissingMaster());
    EXPECT_NEAR(HeightOf(made, inside), 1.5f, 1e-3);
}

TEST_F(ActiveTest, ANewComponentLeftEmptyGoesWithItsStandIn)
{
    for (bool modified : {false, true}) {
        SCOPED_TRACE(modified);
        std::unique_ptr<cmInstanceNode> empty = manager.NewEmptyInstance("New");
        const GUID id = empty->GetId();
        ASSERT_TRUE(manager.AddNode(std::move(empty), true, GUID::Null()));
        ASSERT_TRUE(manager.ActivateComponent(id, false));
        ASSERT_EQ(StandIns(), 1);
        manager.GetActiveComponentNode()->SetModified(modified);
        ASSERT_TRUE(manager.FinishComponentEditing(true));
        EXPECT_FALSE(manager.GetActiveComponentNode());
        EXPECT_FALSE(manager.FindNodeById(id));
        EXPECT_EQ(StandIns(), 0);
        EXPECT_TRUE(manager.IsEmpty());
    }
}

TEST_F(ActiveTest, AnEditIsRecordedAsTheRectangleOfChangedCells)
{
    cmInstanceNode* a = AddBox("A", boxA, 2.0f);
    ASSERT_TRUE(manager.ActivateComponent(a->GetId(), false));
    ASSERT_TRUE(manager.SyncEditSnapshot());
    EXPECT_FALSE(manager.RecordActiveEdit(900)); // nothing changed yet

    cmMeshModel* base = manager.GetEditBaseRelief();
    const std::vector<float> before(base->GetData(), base->GetData() + base->GetCellCount());
    int c0 = -1, r0 = -1;
    for (int r = 0; r < base->GetRows() && c0 < 0; ++r)
        for (int c = 0; c < base->GetColumns() && c0 < 0; ++c)
            if (base->Get(c, r) != N) {
                c0 = c;
                r0 = r;
            }
    ASSERT_GE(c0, 0);
    base->SetHeight(c0 + 3, r0 + 1, 7.0f);             // changed
    base->SetHeight(c0 + 1, r0 + 4, N);                // emptied
    base->SetHeight(c0 - 1, r0 + 2, 1.0f);             // given data
    base->SetHeight(c0 + 2, r0 + 2, 2.0f + 0.000005f); // within tolerance
    ASSERT_TRUE(manager.RecordActiveEdit(900));
    auto* record = dynamic_cast<umActiveComponentModelModify*>(drawing.undo.back().get());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetNameId(), 900);
    const cmMeshModel* saved = record->GetSavedHeights();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetColumns(), 5); // c0 - 1 .. c0 + 3
    EXPECT_EQ(saved->GetRows(), 4);    // r0 + 1 .. r0 + 4
    EXPECT_EQ(record->SizeInBytes(), 52 + int(saved->GetMemorySize()));
    EXPECT_NEAR(saved->Get(0, 1), N, 1e-3);    // no data before
    EXPECT_NEAR(saved->Get(4, 0), 2.0f, 1e-3); // the height before

    const std::vector<float> edited(base->GetData(), base->GetData() + base->GetCellCount());
    EXPECT_TRUE(record->Undo(nullptr));
    EXPECT_EQ(std::vector<float>(base->GetData(), base->GetData() + base->GetCellCount()), before);
    EXPECT_TRUE(record->Redo(nullptr));
    EXPECT_EQ(std::vector<float>(base->GetData(), base->GetData() + base->GetCellCount()), edited);

    // Synchronised, the snapshot follows the edit and nothing is left to record.
    ASSERT_TRUE(manager.SyncEditSnapshot());
    EXPECT_FALSE(manager.RecordActiveEdit(900));
}

TEST(ActiveComponentModelModify, ClipsTheRectangleToTheGrid)
{
    auto grid = std::make_unique<cmMeshModel>(4, 3, 4.0, 3.0);
    grid->Reset(1.0f);
    grid->SetHeight(3, 2, 5.0f);
    struct Case {
        cmCellRect rect;
        int columns, rows; // kept, 0 for none
    };
    for (const Case& c :
         {Case{{-1, 1, 2, 0}, 3, 2}, Case{{0, 3, 2, 0}, 3, 3}, Case{{0, 1, 4, 0}, 4, 2}, Case{{1, 3, 4, 1}, 3, 2},
          Case{{2, 1, 1, 0}, 0, 0}, Case{{0, 0, 2, 1}, 0, 0}, Case{{4, 1, 6, 0}, 0, 0}, Case{{0, 5, 3, 3}, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.rect.left << " " << c.rect.top << " " << c.rect.right << " "
                                        << c.rect.bottom);
        umActiveComponentModelModify record(1, grid.get(), c.rect);
        const cmMeshModel* saved = record.GetSavedHeights();
        if (c.columns == 0) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(record.SizeInBytes(), 52);
            continue;
        }
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->GetColumns(), c.columns);
        EXPECT_EQ(saved->GetRows(), c.rows);
        EXPECT_EQ(record.SizeInBytes(), 52 + int(saved->GetMemorySize()));
    }
    // One cell beyond the last column and row: the cells inside are kept, the far corner among
    // them.
    umActiveComponentModelModify beyond(1, grid.get(), cmCellRect{1, 3, 4, 1});
    ASSERT_TRUE(beyond.GetSavedHeights());
    EXPECT_FLOAT_EQ(beyond.GetSavedHeights()->Get(2, 1), 5.0f);
    umActiveComponentModelModify whole(1, grid.get(), cmCellRect{0, 2, 3, 0});
    ASSERT_TRUE(whole.GetSavedHeights());
    EXPECT_EQ(whole.GetSavedHeights()->GetCellCount(), 12);
    // Without a job the swap finds no relief and leaves the block as it is.
    EXPECT_FALSE(whole.Undo(nullptr));
    EXPECT_FLOAT_EQ(whole.GetSavedHeights()->Get(3, 2), 5.0f);
}

TEST_F(ActiveTest, AnOpenVectorSplitsTheComponentIntoItsLeftAndRightSides)
{
    cmInstanceNode* a = AddBox("A", geBox2({12, 22}, {18, 28}), 2.0f);
    const GUID id = a->GetId();
    ASSERT_TRUE(manager.ActivateComponent(id, false));
    // A pending edit is kept first, so the parts have its heights.
    EditBase(geBox2({12, 22}, {18, 28}), 1.0f);
    // Left of a line running in +X is above it.
    SelectVector({{11, 25}, {19, 25}}, false);

    ASSERT_TRUE(manager.SplitActiveComponent());
    EXPECT_FALSE(manager.GetActiveComponentNode());
    EXPECT_FALSE(manager.FindNodeById(id));
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"A - A", "A - B"}));
    cmObjectNode* partA = manager.GetRoot().GetAt(1);
    cmObjectNode* partB = manager.GetRoot().GetAt(2);
    EXPECT_NEAR(HeightOf(partA, {15, 27}), 3.0f, 1e-3);
    EXPECT_EQ(HeightOf(partA, {15, 23}), N);
    EXPECT_NEAR(HeightOf(partB, {15, 23}), 3.0f, 1e-3);
    EXPECT_EQ(HeightOf(partB, {15, 27}), N);
    EXPECT_EQ(StandIns(), 0);
    ASSERT_EQ(drawing.selection.GetCount(), 1u);
    EXPECT_EQ(drawing.selection.GetHead(), PreviewOf(partA));
    // The kept edit, then the split as one batch.
    const std::vector<int> names = drawing.UndoNames();
    const auto split = std::find(names.begin(), names.end(), KorvaneModelManager::UndoSplitComponent);
    ASSERT_NE(split, names.end());
    EXPECT_EQ(*(split - 1), KorvaneModelManager::UndoEditComponent);
    EXPECT_EQ(names.back(), KorvaneModelManager::UndoSplitComponent);
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());

    drawing.UndoAll();
    // The parts' previews left with their records, and the selection with them.
    EXPECT_EQ(drawing.selection.GetCount(), 0u);
    EXPECT_EQ(TopNames(), std::vector<std::string>{"A"});
    ASSERT_TRUE(manager.FindNodeById(id));
    EXPECT_NEAR(HeightOf(manager.FindNodeById(id), {15, 23}), 2.0f, 1e-3);
}

TEST_F(ActiveTest, ClosedVectorsSplitOffWhatTheyEnclose)
{
    cmInstanceNode* a = AddBox("A", geBox2({12, 22}, {18, 28}), 2.0f);
    ASSERT_TRUE(manager.ActivateComponent(a->GetId(), false));
    // A ring: the inner square leaves a hole.
    SelectVector({{13, 23}, {17, 23}, {17, 27}, {13, 27}}, true);
    SelectVector({{14, 24}, {16, 24}, {16, 26}, {14, 26}}, true);
    ASSERT_TRUE(manager.SplitActiveComponent());
    ASSERT_EQ(TopNames(), (std::vector<std::string>{"A - A", "A - B"}));
    cmObjectNode* inside = manager.GetRoot().GetAt(1);
    cmObjectNode* outside = manager.GetRoot().GetAt(2);
    EXPECT_NEAR(HeightOf(inside, {13.5, 25}), 2.0f, 1e-3);
    EXPECT_EQ(HeightOf(inside, {15, 25}), N);
    EXPECT_NEAR(HeightOf(outside, {15, 25}), 2.0f, 1e-3);
    EXPECT_NEAR(HeightOf(outside, {12.5, 25}), 2.0f, 1e-3);
}

TEST_F(ActiveTest, ASelectionThatDoesNotSplitShowsWhyAndKeepsTheEdit)
{
    struct Case {
        const char* what;
        std::vector<std::vector<gePoint2>> vectors;
        std::vector<bool> closed;
        unsigned text;
    } cases[] = {
        {"line beside the data", {{{11, 29}, {19, 29}}}, {false}, KorvaneModelManager::TextSplitOneSided},
        {"ring around all of it",
         {{{11, 21}, {19, 21}, {19, 29}, {11, 29}}},
         {true},
         KorvaneModelManager::TextSplitOneSided},
        {"closed and open",
         {{{13, 23}, {17, 23}, {17, 27}}, {{11, 25}, {19, 25}}},
         {true, false},
         KorvaneModelManager::TextSplitNeedsVectors},
        {"two open",
         {{{11, 25}, {19, 25}}, {{11, 24}, {19, 24}}},
         {false, false},
         KorvaneModelManager::TextSplitNeedsVectors},
    };
    cmInstanceNode* a = AddBox("A", geBox2({12, 22}, {18, 28}), 2.0f);
    const GUID id = a->GetId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(manager.ActivateComponent(id, false));
        for (size_t i = 0; i < c.vectors.size(); ++i)
            SelectVector(c.vectors[i], c.closed[i]);
        testsupport::Messages().Clear();
        EXPECT_FALSE(manager.SplitActiveComponent());
        EXPECT_EQ(LastMessage(), cmComponentText(c.text));
        EXPECT_EQ(manager.GetActiveComponentNode()->GetInner(), a);
        EXPECT_EQ(TopNames(), std::vector<std::string>{"A"});
        while (drawing.selection.GetCount() > 0)
            drawing.RemoveFromSelection(drawing.selection.GetHead());
        ASSERT_TRUE(manager.FinishComponentEditing(false));
    }
    // Nothing selected is no split either, and says nothing.
    ASSERT_TRUE(manager.ActivateComponent(id, false));
    testsupport::Messages().Clear();
    EXPECT_FALSE(manager.SplitActiveComponent());
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST_F(ActiveTest, EveryStandInGoesWhenNoActiveNodeNamesOne)
{
    kcCadLayer* layer = drawing.layers.GetActiveLayer();
    layer->AddObject(std::make_unique<kcActiveComponentPreview>(), true);
    layer->AddObject(std::make_unique<kcActiveComponentPreview>(), true);
    ASSERT_EQ(StandIns(), 2);
    EXPECT_TRUE(manager.RemoveActivePreview(nullptr));
    EXPECT_EQ(StandIns(), 0);
    EXPECT_EQ(kcActiveComponentPreview::GetLiveCount(), 0);
}
