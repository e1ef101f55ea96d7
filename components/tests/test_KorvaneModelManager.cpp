#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmGroupNode.h"
#include "components/cmJobDocument.h"
#include "components/cmModelNode.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

namespace {

constexpr float N = utFloatGrid::NoValue;

class FakeBlock : public mcMaterialBlockInfo {
public:
    bool IsInMM() const override { return true; }
    double GetWidth() const override { return width; }
    double GetHeight() const override { return height; }
    double Thickness() const override { return 5; }
    gePoint3 GetMinCorner() const override { return width > 0 ? gePoint3(10, 20, -5) : gePoint3(); }
    int GetZOrigin() const override { return 0; }
    double width = 20, height = 10;
};

class FakeDocument : public cmJobDocument {
public:
    void Invalidate2dView(bool) override { ++redraws2d; }
    void Invalidate3dView() override { ++redraws3d; }
    int FindSimulationMaterial(const std::string& name) const override { return name == "Walnut" ? 4 : -1; }
    std::string GetSimulationMaterialPicture(int) const override { return "/nowhere/walnut.png"; }
    int redraws2d = 0, redraws3d = 0;
};

class CompositeMonitor : public cmModelTreeMonitor {
public:
    void OnCompositeUpdated() override
    {
        ++updates;
        if (reenter)
            nestedAnswer =
                GetTree() && static_cast<KorvaneModelManager*>(GetTree())->UpdateCompositeModel(false, false);
    }
    int updates = 0;
    bool reenter = false;
    bool nestedAnswer = true;
};

// A manager over a 20 x 10 block from (10, 20) with the active document set; the default budget
// gives 1414 x 707 cells.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::Messages().Clear();
        active.emplace(&document);
        monitor.AttachTree(&manager);
    }
    void TearDown() override
    {
        monitor.DetachTree();
        active.reset();
        testsupport::Messages().Clear();
    }
    // A flat component of height h and colour over a box of job coordinates.
    cmObjectNode* Add(float h, const geBox2& box, uint32_t colour, cmCombineMode mode = cmCombineMode::MergeHeighest)
    {
        auto leaf = std::make_unique<nodetest::FlatLeaf>(h, box, colour);
        leaf->cmObjectNodeProperties::SetCombineMode(mode);
        cmObjectNode* node = leaf.get();
        EXPECT_TRUE(manager.AddNode(std::move(leaf), true, GUID::Null()));
        manager.UpdateBounds(); // as component creation does
        return node;
    }
    // The cell of the composite under a job point.
    std::pair<int, int> CellAt(double x, double y) const
    {
        int c = 0, r = 0;
        double fx, fy;
        manager.GetCompositeRelief()->GetCellAndFraction(x, y, c, r, fx, fy);
        return {c, r};
    }
    float HeightAt(double x, double y) const
    {
        auto [c, r] = CellAt(x, y);
        return manager.GetCompositeRelief()->Get(c, r);
    }
    uint32_t ColourAt(double x, double y) const
    {
        auto [c, r] = CellAt(x, y);
        return manager.GetDisplayTexture()->GetCellColour(c, r);
    }

    FakeBlock block;
    testsupport::ScopedJobHooks job{
        utJobHooks{nullptr, nullptr, [this]() -> const mcMaterialBlockInfo* { return &block; }}};
    FakeDocument document;
    KorvaneModelManager manager;
    CompositeMonitor monitor;
    std::optional<testsupport::ScopedActiveDocument> active;
};

} // namespace

TEST_F(ManagerTest, CompositeLiesOverTheMaterialBlock)
{
    EXPECT_EQ(manager.GetZMultiplier(), 1.0f);
    EXPECT_EQ(manager.GetDefaultColour(), 0x14C8C8u);
    EXPECT_TRUE(manager.GetSelectionHighlight());
    EXPECT_FALSE(manager.GetCompositeRelief());
    float lo, hi;
    EXPECT_FALSE(manager.GetCompositeZRange(lo, hi, false));
    EXPECT_EQ(lo, N);

    Add(3.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    const rlfDrawableRelief* composite = manager.GetCompositeRelief();
    ASSERT_TRUE(composite);
    EXPECT_EQ(composite->GetColumns(), 1414);
    EXPECT_EQ(composite->GetRows(), 707);
    EXPECT_EQ(composite->GetOriginX(), 10.0f);
    EXPECT_EQ(composite->GetOriginY(), 20.0f);
    EXPECT_FLOAT_EQ(composite->GetRealWidth(), 20.0f);
    EXPECT_EQ(composite->GetHighlight(), 0.4f);
    EXPECT_EQ(manager.GetDisplayTexture()->GetWidth(), 1414);
    EXPECT_EQ(manager.GetColourOwnerMap()->GetHeight(), 707);
    EXPECT_TRUE(k3dDisplayList::Get().IsShown(composite));
    EXPECT_EQ(monitor.updates, 1);
    EXPECT_EQ(document.redraws2d, 1);

    // The component's cells have its height and colour and name it as their owner.
    EXPECT_EQ(HeightAt(14, 23), 3.0f);
    EXPECT_EQ(HeightAt(25, 27), N);
    EXPECT_EQ(ColourAt(14, 23), 0x00FF00u);
    auto [c, r] = CellAt(14, 23);
    EXPECT_EQ(manager.GetColourOwnerMap()->Get(c, r), 0);
    auto [c2, r2] = CellAt(25, 27);
    EXPECT_EQ(manager.GetColourOwnerMap()->Get(c2, r2), k3dColourSetterMap::NoOwner);
    // No material picture: the default colour, red 200, green 200, blue 20, where nothing paints.
    EXPECT_EQ(ColourAt(25, 27), 0x14C8C8u);

    ASSERT_TRUE(manager.GetCompositeZRange(lo, hi, false));
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 3.0f);

    manager.SetReliefHighlight(false);
    EXPECT_EQ(composite->GetHighlight(), 0.0f);
    EXPECT_EQ(document.redraws3d, 1);
}

TEST_F(ManagerTest, LockedUpdatesRenderOnceAtTheOutermostRelease)
{
    Add(2.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
    {
        cmCompositeUpdateLock outer(&manager, false, false);
        EXPECT_TRUE(manager.IsLockHeld());
        {
            cmCompositeUpdateLock nested(&manager, false, false);
            EXPECT_TRUE(manager.UpdateCompositeModel(false, false));
            EXPECT_TRUE(manager.UpdateCompositeModel(false, false));
            EXPECT_TRUE(manager.IsUpdatePending());
            EXPECT_FALSE(nested.Release()); // a nested lock's release does nothing
        }
        EXPECT_FALSE(manager.GetCompositeRelief()); // nothing rendered yet
        EXPECT_EQ(monitor.updates, 0);
        EXPECT_TRUE(outer.Release());
        EXPECT_FALSE(manager.IsLockHeld());
        EXPECT_FALSE(manager.IsUpdatePending());
        EXPECT_EQ(monitor.updates, 1);
        EXPECT_FALSE(outer.Release()); // already released; the destructor adds nothing
    }
    EXPECT_EQ(monitor.updates, 1);
    EXPECT_EQ(HeightAt(14, 23), 2.0f);

    // An outermost lock with nothing asked for releases without rendering.
    {
        cmCompositeUpdateLock quiet(&manager, false, false);
        EXPECT_TRUE(quiet.Release());
    }
    EXPECT_EQ(monitor.updates, 1);

    // While a lock is held a selection change leaves the colours alone.
    cmObjectNode* node = manager.GetRoot().GetHead();
    {
        cmCompositeUpdateLock lock(&manager, false, false);
        node->SetSelected(true);
        EXPECT_EQ(ColourAt(14, 23), 0x00FF00u);
    }
    EXPECT_EQ(monitor.updates, 1);
}

TEST_F(ManagerTest, UpdateDuringAnUpdateIsRefused)
{
    monitor.reenter = true;
    Add(2.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
    EXPECT_TRUE(manager.UpdateCompositeModel(false, false));
    EXPECT_FALSE(monitor.nestedAnswer);
    EXPECT_EQ(monitor.updates, 1);
}

TEST_F(ManagerTest, SelectionTintsTheCellsOfSelectedComponents)
{
    cmObjectNode* first = Add(2.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
    cmObjectNode* second = Add(5.0f, geBox2({20, 22}, {24, 25}), 0xFF0000);
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    const std::vector<float> heights(manager.GetCompositeRelief()->GetData(),
                                     manager.GetCompositeRelief()->GetData() +
                                         manager.GetCompositeRelief()->GetCellCount());

    first->SetSelected(true); // the manager tints at once
    // Half way from green (0, 255, 0) toward red 200: red 100, green 128 (127.5 rounded).
    EXPECT_EQ(ColourAt(14, 23), 0x008064u);
    EXPECT_EQ(ColourAt(22, 23), 0xFF0000u);
    EXPECT_EQ(ColourAt(27, 27), 0x14C8C8u);
    auto [c, r] = CellAt(14, 23);
    EXPECT_EQ(manager.GetColourOwnerMap()->Get(c, r), 0 | k3dColourSetterMap::SelectedMark);
    auto [c2, r2] = CellAt(22, 23);
    EXPECT_EQ(manager.GetColourOwnerMap()->Get(c2, r2), 1);
    EXPECT_GE(document.redraws3d, 1);
    // Every cell against the rule a cell at a time: the components' edges fall inside the
    // stretches the tint takes together, and the rows end with a part of one.
    auto expectEachCellTinted = [&] {
        const k3dTextureImage& base = *manager.GetBaseTexture();
        const k3dTextureImage& display = *manager.GetDisplayTexture();
        const k3dColourSetterMap& owners = *manager.GetColourOwnerMap();
        int wrong = 0, tinted = 0;
        for (int row = 0; row < owners.GetHeight(); ++row)
            for (int column = 0; column < owners.GetWidth(); ++column) {
                const bool selected = owners.Get(column, row) & k3dColourSetterMap::SelectedMark;
                const uint32_t colour = base.GetPixel(column, row);
                tinted += selected;
                wrong += display.GetPixel(column, row) != (selected ? KorvaneModelManager::TintColour(colour) : colour);
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(tinted, 0);
    };
    expectEachCellTinted();
    second->SetSelected(true);
    expectEachCellTinted();
    second->SetSelected(false);
    // A whole update marks and tints the selected component's cells again over its fresh owners.
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    EXPECT_EQ(manager.GetColourOwnerMap()->Get(c, r), 0 | k3dColourSetterMap::SelectedMark);
    expectEachCellTinted();

    // With the highlight off the plain colours come back and no height moves, after a whole
    // update too.
    manager.SetSelectionHighlight(false);
    ASSERT_TRUE(manager.UpdateSelectionColours(false));
    EXPECT_EQ(ColourAt(14, 23), 0x00FF00u);
    EXPECT_EQ(manager.GetColourOwnerMap()->Get(c, r), 0);
    EXPECT_TRUE(std::equal(heights.begin(), heights.end(), manager.GetCompositeRelief()->GetData()));
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    EXPECT_EQ(ColourAt(14, 23), 0x00FF00u);
    EXPECT_EQ(ColourAt(22, 23), 0xFF0000u);
    EXPECT_EQ(manager.GetColourOwnerMap()->Get(c, r), 0);
    EXPECT_EQ(manager.GetColourOwnerMap()->Get(c2, r2), 1);

    testsupport::ScopedActiveDocument noJob(nullptr);
    EXPECT_FALSE(manager.UpdateSelectionColours(false));
    EXPECT_FALSE(manager.UpdateCompositeModel(false, false));
}

TEST(KorvaneModelManagerTint, EachChannelIsTheRoundedMeanWithTheTint)
{
    // Against the blend written in doubles: 0.5 x colour + 0.5 x tint, rounded half away from 0.
    for (uint32_t v = 0; v < 256; ++v)
        for (const int shift : {0, 8, 16}) {
            const uint32_t colour = (v << shift) | (0xFF000000u & (v << 24));
            uint32_t expected = 0;
            for (const int channel : {0, 8, 16}) {
                const double mean =
                    0.5 * ((colour >> channel) & 0xFF) + 0.5 * ((KorvaneModelManager::SelectionTint >> channel) & 0xFF);
                expected |= uint32_t(std::min(255L, std::lround(mean))) << channel;
            }
            ASSERT_EQ(KorvaneModelManager::TintColour(colour), expected) << std::hex << colour;
        }
}

TEST_F(ManagerTest, ZMultiplierRangeAndItsUse)
{
    struct Case {
        float set, stored, scale;
    } cases[] = {
        {0.0f, 1.0f, 1.0f},    {-2.0f, 1.0f, 1.0f}, {1000.5f, 1.0f, 1.0f},
        {2.5f, 2.5f, 2.5f},    {1.0f, 1.0f, 1.0f},  {1000.0f, 1000.0f, 1.0f}, // 1000 is kept but leaves the heights
        {0.25f, 0.25f, 0.25f},
    };
    Add(4.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
    for (const Case& c : cases) {
        EXPECT_TRUE(manager.SetZMultiplier(c.set));
        EXPECT_EQ(manager.GetZMultiplier(), c.stored) << c.set;
        ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
        EXPECT_EQ(HeightAt(14, 23), 4.0f * c.scale) << c.set;
        EXPECT_EQ(HeightAt(27, 27), N) << c.set;
    }
}

TEST_F(ManagerTest, MaterialNamesAndDefaultColour)
{
    Add(1.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    // A name no simulation material has is forgotten and the default colour stays.
    manager.SetTextureFileName("Oak");
    EXPECT_EQ(manager.GetTextureFileName(), "");
    EXPECT_EQ(ColourAt(27, 27), 0x14C8C8u);

    manager.SetDefaultColour(0x102030);
    EXPECT_EQ(ColourAt(27, 27), 0x102030u);
    EXPECT_EQ(ColourAt(14, 23), 0x00FF00u);
    EXPECT_EQ(monitor.updates, 3); // the first, the Oak update and the colour's
}

TEST_F(ManagerTest, CompositeThatCannotBeMadeIsTriedAgain)
{
    block.width = 0; // no box: no grid
    EXPECT_FALSE(manager.UpdateCompositeModel(false, false));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, "KorvaneModelManager::Create composite model error");
    EXPECT_FALSE(manager.GetCompositeRelief());
    EXPECT_EQ(monitor.updates, 0);

    block.width = 20;
    EXPECT_TRUE(manager.UpdateCompositeModel(false, false));
    EXPECT_TRUE(manager.GetCompositeRelief());
}

TEST(cmJobDocument, SimulationGridOfTheBlock)
{
    FakeBlock block; // 20 x 10 x 5 from (10, 20, -5)
    geBox3 box;
    int columns = 0, rows = 0;
    struct Case {
        double width, height;
        int quality, count;
        bool border;
        int columns, rows;
    } cases[] = {
        {20, 10, 0, 0, false, 1414, 707},        // 1,000,000 cells
        {20, 10, 1, 0, false, 2000, 1000},       // 2,000,000
        {20, 10, 2, 0, false, 2828, 1414},       // 4,000,000
        {20, 10, 0, 50000, false, 316, 158},     // an explicit budget
        {20, 10, 0, 49999, false, 1414, 707},    // too small to count
        {20, 10, 0, 0, true, 1414 + 4, 707 + 4}, // 2 cells on every side, whatever the thickness
        {10, 10, 0, 0, false, 1000, 1000},       {10, 10, 0, 0, true, 1004, 1004},
    };
    for (const Case& c : cases) {
        block.width = c.width;
        block.height = c.height;
        GetSimulationGrid(&block, c.quality, box, columns, rows, c.border, c.count);
        EXPECT_EQ(columns, c.columns) << c.width << " " << c.quality << " " << c.count << " " << c.border;
        EXPECT_EQ(rows, c.rows) << c.width << " " << c.quality << " " << c.count << " " << c.border;
    }

    // The block's 3D box, grown sideways by the border's cells and kept in Z.
    block.width = block.height = 10;
    GetSimulationGrid(&block, 0, box, columns, rows, false, 0);
    EXPECT_EQ(box.min, gePoint3(10, 20, -5));
    EXPECT_EQ(box.max, gePoint3(20, 30, 0));
    GetSimulationGrid(&block, 0, box, columns, rows, true, 0);
    EXPECT_DOUBLE_EQ(box.min.x, 10 - 2 * 0.01);
    EXPECT_DOUBLE_EQ(box.max.y, 30 + 2 * 0.01);
    EXPECT_EQ(box.min.z, -5.0);
    EXPECT_EQ(box.max.z, 0.0);

    block.width = 0;
    GetSimulationGrid(&block, 0, box, columns, rows, false, 0);
    EXPECT_EQ(columns, 0);
    EXPECT_TRUE(box.isUnset());
}

// Closing the document empties the tree and every master, a master whose count still says it is
// in use too.
TEST_F(ManagerTest, ClearModelEmptiesTheTreeAndEveryMaster)
{
    Add(2.0f, geBox2(gePoint2(10, 10), gePoint2(20, 20)), 0x0000FF);
    auto unused = std::make_unique<cmModelNode>(gridtest::MakeGrid(4, 4, std::vector<float>(16, 1.0f)),
                                                cmCombineMode::MergeHeighest, "unused");
    auto stale = std::make_unique<cmModelNode>(gridtest::MakeGrid(4, 4, std::vector<float>(16, 1.0f)),
                                               cmCombineMode::MergeHeighest, "stale");
    const GUID staleId = stale->GetId();
    ASSERT_TRUE(manager.AddMasterModel(std::move(unused)));
    ASSERT_TRUE(manager.AddMasterModel(std::move(stale)));
    ASSERT_TRUE(manager.AddMasterUse(staleId)); // a use no instance holds
    manager.ClearModel();
    EXPECT_TRUE(manager.GetRoot().IsEmpty());
    EXPECT_EQ(manager.GetMasterCount(), 0u);
}

// A composite's base picture is made when something first needs it apart from the display
// picture, which stands in for it until then. Through full updates, a selection's tint, an update
// of added components, a clear and a new colour, a manager whose base is made late must show and
// hold what one whose base was made with the composite does.
TEST_F(ManagerTest, ABaseMadeLateIsTheOneMadeWithTheComposite)
{
    KorvaneModelManager early;
    cmObjectNode* selected[2] = {};
    const auto add = [](KorvaneModelManager& into, float h, const geBox2& box, uint32_t colour) {
        auto leaf = std::make_unique<nodetest::FlatLeaf>(h, box, colour);
        cmObjectNode* node = leaf.get();
        EXPECT_TRUE(into.AddNode(std::move(leaf), true, GUID::Null()));
        into.UpdateBounds();
        return node;
    };
    KorvaneModelManager* both[2] = {&manager, &early};
    for (int k = 0; k < 2; ++k) {
        selected[k] = add(*both[k], 2.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
        add(*both[k], 5.0f, geBox2({15, 23}, {24, 27}), 0xFF0000);
    }
    ASSERT_TRUE(early.UpdateCompositeModel(false, false));
    ASSERT_TRUE(early.GetBaseTexture()); // made now, and painted by the update after
    const auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(manager.GetDisplayTexture() && early.GetDisplayTexture());
        EXPECT_EQ(manager.GetDisplayTexture()->GetColours(), early.GetDisplayTexture()->GetColours());
        const k3dColourSetterMap& a = *manager.GetColourOwnerMap();
        const k3dColourSetterMap& b = *early.GetColourOwnerMap();
        for (int r = 0; r < a.GetHeight(); r += 7)
            for (int c = 0; c < a.GetWidth(); ++c)
                ASSERT_EQ(a.Get(c, r), b.Get(c, r)) << c << ", " << r;
        const rlfDrawableRelief& ha = *manager.GetCompositeRelief();
        EXPECT_TRUE(std::equal(ha.GetData(), ha.GetData() + ha.GetCellCount(), early.GetCompositeRelief()->GetData()));
    };
    for (KorvaneModelManager* m : both)
        ASSERT_TRUE(m->UpdateCompositeModel(false, false));
    same("a full update");
    for (int k = 0; k < 2; ++k)
        selected[k]->SetSelected(true); // tinted at once
    same("the tint");
    EXPECT_NE(manager.GetDisplayTexture()->GetColours(), manager.GetBaseTexture()->GetColours());
    EXPECT_EQ(manager.GetBaseTexture()->GetColours(), early.GetBaseTexture()->GetColours());

    // A fresh pair, the late one's base not made, for an update of added components.
    KorvaneModelManager late, made;
    KorvaneModelManager* pair[2] = {&late, &made};
    for (KorvaneModelManager* m : pair) {
        add(*m, 2.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
        ASSERT_TRUE(m->UpdateCompositeModel(false, false));
    }
    ASSERT_TRUE(made.GetBaseTexture());
    ASSERT_TRUE(made.UpdateCompositeModel(false, false));
    for (KorvaneModelManager* m : pair) {
        cmObjectNode* added = add(*m, 3.0f, geBox2({25, 26}, {27, 29}), 0x0000FF);
        ASSERT_TRUE(m->UpdateCompositeModelForAdded({added->GetId()}, false, false));
    }
    EXPECT_EQ(late.GetDisplayTexture()->GetColours(), made.GetDisplayTexture()->GetColours());
    EXPECT_EQ(late.GetBaseTexture()->GetColours(), made.GetBaseTexture()->GetColours());

    // A clear and a new plain colour over a base not made.
    KorvaneModelManager cleared;
    add(cleared, 2.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
    ASSERT_TRUE(cleared.UpdateCompositeModel(false, false));
    cleared.ClearCompositeModel();
    cleared.SetDefaultColour(0x102030);
    const std::vector<uint32_t> shown = cleared.GetDisplayTexture()->GetColours();
    EXPECT_EQ(cleared.GetBaseTexture()->GetColours(), shown);
    EXPECT_EQ(shown.front(), 0x102030u);
}

namespace {

// Everything an update writes: heights, both pictures and the owner cells.
struct CompositeState {
    std::vector<float> heights;
    std::vector<uint32_t> base, display;
    std::vector<uint16_t> owners;
};

CompositeState TakeState(KorvaneModelManager& m)
{
    CompositeState state;
    const rlfDrawableRelief& relief = *m.GetCompositeRelief();
    state.heights.assign(relief.GetData(), relief.GetData() + relief.GetCellCount());
    state.base = m.GetBaseTexture()->GetColours();
    state.display = m.GetDisplayTexture()->GetColours();
    const k3dColourSetterMap& owners = *m.GetColourOwnerMap();
    for (int r = 0; r < owners.GetHeight(); ++r)
        for (int c = 0; c < owners.GetWidth(); ++c)
            state.owners.push_back(owners.Get(c, r));
    return state;
}

// A flat component in a manager: at the tail, at the head, or after a node.
cmObjectNode* AddFlat(KorvaneModelManager& m, float h, const geBox2& box, uint32_t colour, cmCombineMode mode,
                      const cmObjectNode* after = nullptr, bool atHead = false)
{
    auto leaf = std::make_unique<nodetest::FlatLeaf>(h, box, colour);
    leaf->cmObjectNodeProperties::SetCombineMode(mode);
    cmObjectNode* node = leaf.get();
    const bool added =
        after ? m.InsertNodeAfter(std::move(leaf), after->GetId()) : m.AddNode(std::move(leaf), !atHead, GUID::Null());
    EXPECT_TRUE(added);
    m.UpdateBounds();
    return node;
}

// A component whose bounds say less than it covers, as a distorted one's grid may reach past its
// envelope: it tells the render so, and paints its box wherever it is asked.
class SpillingLeaf : public nodetest::FlatLeaf {
public:
    SpillingLeaf(float height, const geBox2& painted, const geBox2& bounds, uint32_t colour)
        : FlatLeaf(height, painted, colour), m_bounds(bounds)
    {
        UpdateWorldBounds();
    }
    void ComputeWorldBounds(geBox2& box) override { box = m_worldBounds = m_bounds; }
    bool StaysInWorldBounds() const override { return false; }
    float GetHeight(const gePoint2& point, float height, uint32_t* colour, bool, bool, k3dColourSetterMap* owners,
                    int column, int row) const override
    {
        return GetLocalHeight(point, height, colour, false, false, owners, column, row);
    }
    void GetRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool, bool, k3dColourSetterMap*,
                       int) const override
    {
        for (int k = 0; k < run.count; ++k) {
            const int p = run.positions[k];
            heights[p] = GetHeight(run.points[p], heights[p], colours ? &colours[p] : nullptr, false, false, nullptr,
                                   run.firstColumn + p, run.row);
        }
    }

private:
    geBox2 m_bounds;
};

} // namespace

// An update of added components renders their cells alone, carrying on from what the kept
// components left in them where every added component comes after every kept one reaching the
// cells, and rendering them whole otherwise. Either way heights (bit for bit), both pictures and
// the owners must be those of a whole update. A cell beside an added component, inside its block
// but out of its reach, tells which way went: carried on, it keeps what it held.
TEST_F(ManagerTest, AddedComponentsRenderAsAWholeUpdateDoes)
{
    using M = cmCombineMode;
    const geBox2 left({12, 22}, {18, 27}), right({16, 24}, {22, 29}), far({25, 21}, {29, 24});
    const geBox2 over({14, 23}, {20, 28});
    struct Kept {
        cmObjectNode *a = nullptr, *b = nullptr, *c = nullptr;
    };
    struct Round {
        // The added components, the first of them marked beside.
        std::function<std::vector<cmObjectNode*>(KorvaneModelManager&, const Kept&)> add;
        bool carriesOn;
    };
    struct Case {
        const char* name;
        // The kept components and anything set before the whole update.
        std::function<Kept(KorvaneModelManager&)> keep;
        std::vector<Round> rounds;
    };
    const auto three = [&](KorvaneModelManager& m) {
        Kept kept;
        kept.a = AddFlat(m, 2.0f, left, 0x00FF00, M::MergeHeighest);
        kept.b = AddFlat(m, 1.0f, right, 0xFF0000, M::Add);
        kept.c = AddFlat(m, 3.0f, far, 0x808000, M::Replace);
        return kept;
    };
    const auto overBoth = [&](float h, M mode) {
        return [=](KorvaneModelManager& m, const Kept&) {
            return std::vector<cmObjectNode*>{AddFlat(m, h, over, 0x0000FF, mode)};
        };
    };
    std::vector<Case> cases;
    for (const auto& [mode, h] : std::vector<std::pair<M, float>>{{M::Add, 0.5f},
                                                                  {M::Subtract, 0.75f},
                                                                  {M::MergeHeighest, 2.5f},
                                                                  {M::MergeLowest, 1.5f},
                                                                  {M::Multiply, 2.0f},
                                                                  {M::Replace, 0.25f},
                                                                  {M::Subtract, 0.0f}})
        cases.push_back({"one mode over two kept", three, {{overBoth(h, mode), true}}});
    cases.push_back({"several overlapping, over the kept",
                     three,
                     {{[&](KorvaneModelManager& m, const Kept&) {
                           return std::vector<cmObjectNode*>{
                               AddFlat(m, 4.0f, over, 0x0000FF, M::MergeLowest),
                               AddFlat(m, 1.0f, geBox2({17, 25}, {26, 28}), 0x00FFFF, M::Subtract),
                               AddFlat(m, 0.5f, geBox2({19, 22}, {23, 26}), 0xFF00FF, M::Add)};
                       },
                       true}}});
    cases.push_back({"put before a kept one it overlaps",
                     three,
                     {{[&](KorvaneModelManager& m, const Kept& kept) {
                           return std::vector<cmObjectNode*>{AddFlat(m, 2.5f, over, 0x0000FF, M::Add, kept.a)};
                       },
                       false}}});
    cases.push_back({"one at the head far off, one at the tail over the kept",
                     three,
                     {{[&](KorvaneModelManager& m, const Kept&) {
                           cmObjectNode* tail = AddFlat(m, 2.5f, over, 0x0000FF, M::Add);
                           AddFlat(m, 1.0f, geBox2({26, 26}, {29, 29}), 0xFFFFFF, M::Add, nullptr, true);
                           return std::vector<cmObjectNode*>{tail, m.GetRoot().GetHead()};
                       },
                       true}}});
    cases.push_back({"put before a kept one whose bounds are elsewhere but which covers it",
                     [&](KorvaneModelManager& m) {
                         Kept kept = three(m);
                         auto spilling = std::make_unique<SpillingLeaf>(1.5f, over, far, 0x00FFFF);
                         spilling->cmObjectNodeProperties::SetCombineMode(M::Replace);
                         EXPECT_TRUE(m.AddNode(std::move(spilling), true, GUID::Null()));
                         m.UpdateBounds();
                         return kept;
                     },
                     {{[&](KorvaneModelManager& m, const Kept& kept) {
                           return std::vector<cmObjectNode*>{AddFlat(m, 2.5f, over, 0x0000FF, M::Replace, kept.c)};
                       },
                       false}}});
    cases.push_back({"a Z multiplier",
                     [&](KorvaneModelManager& m) {
                         m.SetZMultiplier(2.5f);
                         return three(m);
                     },
                     {{overBoth(0.5f, M::Add), false}}});
    cases.push_back({"the root moved and back, its scale not 1",
                     [&](KorvaneModelManager& m) {
                         m.GetRoot().Transform(geMatrix3::translation({1, 0}), false);
                         m.GetRoot().Transform(geMatrix3::translation({-1, 0}), false);
                         return three(m);
                     },
                     {{overBoth(0.5f, M::Add), false}}});
    cases.push_back({"the root moved",
                     [&](KorvaneModelManager& m) {
                         m.GetRoot().Transform(geMatrix3::translation({0.5, 0.25}), false);
                         return three(m);
                     },
                     {{overBoth(0.5f, M::Add), false}}});
    cases.push_back({"the root tilted",
                     [&](KorvaneModelManager& m) {
                         m.GetRoot().SetTiltData({10, 20}, {30, 30}, 10.0);
                         m.GetRoot().SetUseTilt(true);
                         return three(m);
                     },
                     {{overBoth(0.5f, M::Add), false}}});
    // Infinities of both signs added give NaN, which a render puts right as no height, its owner
    // the last component evaluated; a kept cell so put right is no longer what its components made.
    const auto infinities = [&](KorvaneModelManager& m) {
        Kept kept;
        kept.a = AddFlat(m, INFINITY, left, 0x00FF00, M::Add);
        kept.b = AddFlat(m, -INFINITY, right, 0xFF0000, M::Add);
        return kept;
    };
    cases.push_back({"a NaN of the kept under the added", infinities, {{overBoth(2.0f, M::MergeHeighest), false}}});
    cases.push_back({"a NaN the added make, then more added over it",
                     [&](KorvaneModelManager& m) {
                         Kept kept;
                         kept.a = AddFlat(m, INFINITY, left, 0x00FF00, M::Add);
                         return kept;
                     },
                     {{overBoth(-INFINITY, M::Add), true}, {overBoth(2.0f, M::MergeHeighest), false}}});
    // Every component evaluated after a NaN came out owns the cell in turn, a far one too; one
    // put at the head moves them all.
    cases.push_back({"a NaN owned by a far kept one, every place moved",
                     [&](KorvaneModelManager& m) {
                         Kept kept = infinities(m);
                         AddFlat(m, 1.0f, far, 0x808000, M::Add);
                         return kept;
                     },
                     {{[&](KorvaneModelManager& m, const Kept&) {
                           return std::vector<cmObjectNode*>{
                               AddFlat(m, 1.0f, geBox2({26, 26}, {29, 29}), 0xFFFFFF, M::Add, nullptr, true)};
                       },
                       false}}});
    cases.push_back({"hidden ones, kept and added",
                     [&](KorvaneModelManager& m) {
                         Kept kept = three(m);
                         AddFlat(m, 9.0f, over, 0xFFFFFF, M::Replace)->SetVisible(false);
                         return kept;
                     },
                     {{[&](KorvaneModelManager& m, const Kept&) {
                           cmObjectNode* shown = AddFlat(m, 0.5f, over, 0x0000FF, M::Add);
                           // Hidden before it joins the tree: hiding it there would ask for a whole update.
                           auto leaf = std::make_unique<nodetest::FlatLeaf>(7.0f, left, 0xFFFFFF);
                           leaf->SetVisible(false);
                           cmObjectNode* hidden = leaf.get();
                           EXPECT_TRUE(m.AddNode(std::move(leaf), true, GUID::Null()));
                           m.UpdateBounds();
                           return std::vector<cmObjectNode*>{shown, hidden};
                       },
                       true}}});
    cases.push_back({"a group handing on the colour below",
                     three,
                     {{[&](KorvaneModelManager& m, const Kept&) {
                           auto group = std::make_unique<cmGroupNode>("passes");
                           group->SetColourMode(0);
                           group->AddChild(std::make_unique<nodetest::FlatLeaf>(0.5f, over, 0x0000FF));
                           cmObjectNode* node = group.get();
                           EXPECT_TRUE(m.AddNode(std::move(group), true, GUID::Null()));
                           m.UpdateBounds();
                           return std::vector<cmObjectNode*>{node};
                       },
                       true}}});

    // m takes the added components' updates; whole takes the same tree and whole updates only.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KorvaneModelManager m, whole;
        const Kept kept = c.keep(m), wholeKept = c.keep(whole);
        if (kept.c) {
            kept.a->SetSelected(true);
            wholeKept.a->SetSelected(true);
        }
        ASSERT_TRUE(m.UpdateCompositeModel(false, false));
        ASSERT_TRUE(whole.UpdateCompositeModel(false, false));
        for (size_t round = 0; round < c.rounds.size(); ++round) {
            SCOPED_TRACE(round);
            // The selection moves while the update waits: the tint must follow inside the added
            // cells and beyond them.
            const auto select = [&](const Kept& in) {
                if (in.c) {
                    in.a->SetSelected(round % 2 != 0);
                    in.b->SetSelected(round % 2 == 0);
                    in.c->SetSelected(round % 2 == 0);
                }
            };
            rlfDrawableRelief& relief = *m.GetCompositeRelief();
            size_t beside = 0;
            float held = 0.0f;
            {
                cmCompositeUpdateLock wait(&m, false, false);
                const std::vector<cmObjectNode*> added = c.rounds[round].add(m, kept);
                select(kept);
                std::vector<GUID> ids;
                for (const cmObjectNode* node : added)
                    ids.push_back(node->GetId());
                const geBox2& box = added.front()->GetWorldBounds();
                int column = 0, row = 0;
                double fx, fy;
                relief.GetCellAndFraction(box.min.x, (box.min.y + box.max.y) / 2, column, row, fx, fy);
                beside = size_t(row) * relief.GetColumns() + size_t(column - 1);
                held = relief.GetData()[beside];
                relief.GetData()[beside] = 42.0f;
                ASSERT_TRUE(m.UpdateCompositeModelForAdded(ids, false, false));
            }
            EXPECT_EQ(relief.GetData()[beside] == 42.0f, c.rounds[round].carriesOn);
            relief.GetData()[beside] = held;
            c.rounds[round].add(whole, wholeKept);
            select(wholeKept);
            ASSERT_TRUE(whole.UpdateCompositeModel(false, false));
            const CompositeState partial = TakeState(m), full = TakeState(whole);
            ASSERT_EQ(partial.heights.size(), full.heights.size());
            EXPECT_EQ(std::memcmp(partial.heights.data(), full.heights.data(), full.heights.size() * sizeof(float)), 0);
            EXPECT_TRUE(partial.base == full.base);
            EXPECT_TRUE(partial.display == full.display);
            EXPECT_TRUE(partial.owners == full.owners);
        }
    }
}

// After an update of added components the composite's bounds come from the range of the cells
// beyond their blocks, when the blocks held neither end of it, and of the blocks: they must be
// those a pass over every cell gives.
TEST_F(ManagerTest, AddedComponentsLeaveTheBoundsAPassOverTheCellsGives)
{
    using M = cmCombineMode;
    const geBox2 left({12, 22}, {18, 27}), far({25, 21}, {29, 24}), around({11, 21}, {19, 28});
    const geBox2 corner({26, 26}, {29, 29});
    struct Case {
        const char* name;
        std::vector<std::tuple<float, geBox2, M>> kept, added;
    } cases[] = {
        {"within the range", {{2.0f, left, M::Add}, {-1.0f, far, M::Add}}, {{0.5f, left, M::Add}}},
        {"above it", {{2.0f, left, M::Add}, {-1.0f, far, M::Add}}, {{6.0f, left, M::Replace}}},
        {"over its top, lowered", {{5.0f, left, M::Add}, {1.0f, far, M::Add}}, {{0.5f, around, M::Replace}}},
        {"over its bottom, raised", {{-5.0f, left, M::Add}, {1.0f, far, M::Add}}, {{0.5f, around, M::Replace}}},
        {"over no height", {}, {{1.5f, left, M::Add}}},
        {"all below the base", {{-2.0f, far, M::Add}}, {{-3.0f, left, M::Add}}},
        {"the top beyond a kept one's bounds", {{-5.0f, corner, M::Add}}, {{1.0f, corner, M::Replace}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KorvaneModelManager m;
        // Highest of all, beyond its own bounds but within the tree's, which the render keeps to.
        auto spilling = std::make_unique<SpillingLeaf>(9.0f, geBox2({27, 24.5}, {28, 25.5}), far, 0x00FFFF);
        ASSERT_TRUE(m.AddNode(std::move(spilling), true, GUID::Null()));
        for (const auto& [h, box, mode] : c.kept)
            AddFlat(m, h, box, 0x00FF00, mode);
        ASSERT_TRUE(m.UpdateCompositeModel(false, false));
        std::vector<GUID> ids;
        for (const auto& [h, box, mode] : c.added)
            ids.push_back(AddFlat(m, h, box, 0x0000FF, mode)->GetId());
        ASSERT_TRUE(m.UpdateCompositeModelForAdded(ids, false, false));
        rlfDrawableRelief& relief = *m.GetCompositeRelief();
        const geBox3 kept = relief.GetBounds();
        relief.InvalidateBounds();
        const geBox3 scanned = relief.GetBounds();
        const double ends[2][2] = {{kept.min.z, kept.max.z}, {scanned.min.z, scanned.max.z}};
        EXPECT_EQ(std::memcmp(ends[0], ends[1], sizeof ends[0]), 0)
            << kept.min.z << " " << kept.max.z << " against " << scanned.min.z << " " << scanned.max.z;
        EXPECT_EQ(kept.isUnset(), scanned.isUnset());
    }
}

// Components chosen and let go while a lock waits with no update asked for are tinted once, when
// the lock goes, as they would have been at once without it.
TEST_F(ManagerTest, SelectionChangedUnderALockIsTintedAtItsRelease)
{
    cmObjectNode* left = Add(2.0f, geBox2({12, 22}, {16, 25}), 0x00FF00);
    cmObjectNode* right = Add(3.0f, geBox2({20, 23}, {26, 28}), 0xFF0000);
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    left->SetSelected(true);
    const uint32_t plain = ColourAt(22, 25);
    const uint32_t tinted = ColourAt(14, 23);
    ASSERT_NE(tinted, 0x00FF00u);
    {
        cmCompositeUpdateLock lock(&manager, false, false);
        left->SetSelected(false);
        right->SetSelected(true);
        EXPECT_EQ(ColourAt(14, 23), tinted) << "tinted while the lock is held";
    }
    EXPECT_EQ(ColourAt(14, 23), 0x00FF00u);
    EXPECT_NE(ColourAt(22, 25), plain);
    const std::vector<uint32_t> released = manager.GetDisplayTexture()->GetColours();
    ASSERT_TRUE(manager.UpdateSelectionColours(false));
    EXPECT_EQ(manager.GetDisplayTexture()->GetColours(), released);
}
