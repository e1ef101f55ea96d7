// Trees rendered a run at a time against the same trees evaluated cell by cell through GetHeight:
// every height, colour and owner must agree bit for bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "components/cmActiveComponentNode.h"
#include "components/cmCellLanes.h"
#include "components/cmGroupNode.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/ModelFixtures.h"
#include "components/tests/NodeFixtures.h"
#include "components/tests/PictureFixtures.h"

namespace {

constexpr float N = utFloatGrid::NoValue;

// A tree whose edit base and preview overlay the test supplies, as the model manager does.
class EditTree : public cmModelTree {
public:
    cmMeshModel* GetEditBaseRelief() override { return base.get(); }
    cmMeshModel* GetPreviewOverlay() override { return overlay.get(); }
    int32_t GetPreviewOverlayMode() const override { return overlayMode; }
    std::unique_ptr<cmMeshModel> base;
    std::unique_ptr<cmMeshModel> overlay;
    int32_t overlayMode = 0;
};

// A master of mixed heights and holes, with a few cells of the values that test the edge rules:
// -0, heights just above and below 1e-5 next to holes, and negative heights.
GUID AddMixedMaster(cmModelTree& tree, int columns, int rows, uint32_t seed, cmCombineMode mode)
{
    std::unique_ptr<cmMeshModel> grid = gridtest::MakeRandomGrid(columns, rows, seed);
    grid->SetHeight(1, 1, -0.0f);
    grid->SetHeight(2, 1, N);
    grid->SetHeight(3, 2, 2e-5f);
    grid->SetHeight(4, 2, N);
    grid->SetHeight(5, 3, 5e-6f);
    grid->SetHeight(6, 3, N);
    auto master = std::make_unique<cmModelNode>(std::move(grid), mode, "mixed");
    const GUID id = master->GetId();
    tree.AddMasterModel(std::move(master));
    return id;
}

struct Rendered {
    std::vector<float> heights;
    std::vector<uint32_t> colours;
    std::vector<uint16_t> owners;
};

// The composite grids: fine, 300 columns (two runs, the second partly filled) over [-4, 26) x
// [-3, 9); and coarse, cells of the masters' size 1 on their sample points.
bool g_coarse = false;

std::unique_ptr<cmMeshModel> CompositeGrid(float below)
{
    auto grid = g_coarse ? std::make_unique<cmMeshModel>(40, 14, 40.0, 14.0)
                         : std::make_unique<cmMeshModel>(300, 24, 30.0, 12.0);
    grid->SetOrigin(-4.0f, -3.0f, 0.0f);
    grid->Reset(below);
    return grid;
}

// The composite below the tree rendered by render(grid, colours or none, owners or none), with
// its heights, colours and owners read back.
template <class Render> Rendered RenderInto(float below, bool withColours, bool withOwners, Render render)
{
    auto grid = CompositeGrid(below);
    const int columns = grid->GetColumns(), rows = grid->GetRows();
    Rendered out;
    out.colours.assign(size_t(columns) * rows, 0x123456);
    k3dColourSetterMap owners(columns, rows);
    render(*grid, withColours ? out.colours.data() : nullptr, withOwners ? &owners : nullptr);
    out.heights = gridtest::Cells(*grid);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            out.owners.push_back(owners.Get(c, r));
    return out;
}

// A block of a grid's cells: rows from firstRow up to endRow, columns likewise.
struct Block {
    int firstRow = 0, endRow = INT_MAX, firstColumn = 0, endColumn = INT_MAX;
};

// What evaluation cell by cell gives: the loop the renderer ran before it took runs; only the
// block's cells when one is given.
Rendered CellByCell(const cmGroupNode& root, float below, bool withColours, bool withOwners, bool includedOnly,
                    const Block& block = {})
{
    return RenderInto(below, withColours, withOwners,
                      [&](cmMeshModel& grid, uint32_t* colours, k3dColourSetterMap* owners) {
                          for (int r = block.firstRow; r < std::min(block.endRow, grid.GetRows()); ++r)
                              for (int c = block.firstColumn; c < std::min(block.endColumn, grid.GetColumns()); ++c) {
                                  const size_t i = size_t(r) * grid.GetColumns() + c;
                                  grid.GetData()[i] = root.GetHeight(grid.CellToWorld(c, r), grid.GetData()[i],
                                                                     colours ? &colours[i] : nullptr, false,
                                                                     includedOnly, owners, c, r);
                              }
                      });
}

Rendered ByRuns(const cmGroupNode& root, float below, bool withColours, bool withOwners, bool includedOnly)
{
    // A tree whose bounds miss the grid is refused, the grid left as it was, as cell by cell.
    return RenderInto(below, withColours, withOwners,
                      [&](cmMeshModel& grid, uint32_t* colours, k3dColourSetterMap* owners) {
                          root.RenderIntoGrid(&grid, colours, owners, includedOnly, nullptr);
                      });
}

// Bit for bit, so that -0 and +0 differ, except that any two NaNs agree: which NaN an operation
// on two of them (or on an invalid pair) gives depends on the order the compiler puts the operands
// in, which differs between optimisation levels.
bool SameHeight(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof(float)) == 0;
}

void ExpectSameBits(const Rendered& runs, const Rendered& cells, const char* what)
{
    ASSERT_EQ(runs.heights.size(), cells.heights.size());
    int differing = 0;
    for (size_t i = 0; i < cells.heights.size(); ++i)
        if (!SameHeight(runs.heights[i], cells.heights[i]) && differing++ < 3)
            ADD_FAILURE() << what << ": cell " << i << " " << runs.heights[i] << " against " << cells.heights[i];
    EXPECT_EQ(differing, 0) << what;
    EXPECT_EQ(runs.colours, cells.colours) << what;
    EXPECT_EQ(runs.owners, cells.owners) << what;
}

// The row loops' AVX2 builds (where the processor has it) and their baseline builds, each
// against the cells one at a time.
void CompareEveryWay(cmModelTree& tree, const char* what, std::initializer_list<float> belows = {N, 1.5f})
{
    cmGroupNode& root = tree.GetRoot();
    root.UpdateWorldBounds();
    root.BeginEvaluation();
    for (const bool wide : {true, false}) {
        cmCellLanes::AllowWide(wide);
        for (const bool coarse : {false, true}) {
            g_coarse = coarse;
            for (const float below : belows)
                for (const bool colours : {false, true})
                    for (const bool owners : {false, true})
                        for (const bool includedOnly : {false, true})
                            ExpectSameBits(ByRuns(root, below, colours, owners, includedOnly),
                                           CellByCell(root, below, colours, owners, includedOnly), what);
        }
    }
    cmCellLanes::AllowWide(true);
    g_coarse = false;
    root.EndEvaluation();
}

// A tree that shows something: some cell of the composite has height.
bool AnyHeight(cmModelTree& tree)
{
    cmGroupNode& root = tree.GetRoot();
    root.UpdateWorldBounds();
    root.BeginEvaluation();
    const Rendered cells = CellByCell(root, N, false, false, false);
    root.EndEvaluation();
    for (float h : cells.heights)
        if (h != N)
            return true;
    return false;
}

cmInstanceNode* Placed(cmModelTree& tree, const GUID& master, const geMatrix3& placement, cmCombineMode mode,
                       const GUID& parent = GUID::Null())
{
    cmInstanceNode* instance = modeltest::AddInstance(tree, master, parent);
    instance->SetCombineMode(mode);
    instance->SetTransform(placement, true);
    instance->UpdateWorldBounds();
    return instance;
}

// A component alone over the composite grid (no height below), by GetHeight cell by cell.
std::unique_ptr<cmMeshModel> ComponentCellByCell(cmObjectNode& component)
{
    auto grid = CompositeGrid(N);
    component.BeginEvaluation();
    for (int r = 0; r < grid->GetRows(); ++r)
        for (int c = 0; c < grid->GetColumns(); ++c)
            grid->utFloatGrid::SetHeight(
                c, r,
                component.GetHeight(grid->CellToWorld(c, r), grid->Get(c, r), nullptr, false, false, nullptr, c, r));
    component.EndEvaluation();
    return grid;
}

// Sampling as the grid documents it, written out plainly: the floor rule by nearbyint, then the
// mean of the two bilinear orders with the edge rule, each step in single precision.
using gridtest::EdgeRuleLerp;

float SampledAsDocumented(const cmMeshModel& grid, double x, double y)
{
    const double fx = (x - grid.GetOriginX()) / grid.GetCellSizeX();
    const double fy = (y - grid.GetOriginY()) / grid.GetCellSizeY();
    const double c = std::nearbyint(fx - 0.499999985), r = std::nearbyint(fy - 0.499999985);
    if (!(c >= 0 && c < grid.GetColumns() && r >= 0 && r < grid.GetRows()))
        return N;
    const int c0 = int(c), r0 = int(r);
    const float tx = float(fx - c0), ty = float(fy - r0);
    const int c1 = std::min(c0 + 1, grid.GetColumns() - 1), r1 = std::min(r0 + 1, grid.GetRows() - 1);
    const float z00 = grid.Get(c0, r0), z10 = grid.Get(c1, r0), z01 = grid.Get(c0, r1), z11 = grid.Get(c1, r1);
    const float xFirst = EdgeRuleLerp(EdgeRuleLerp(z00, z10, tx), EdgeRuleLerp(z01, z11, tx), ty);
    const float yFirst = EdgeRuleLerp(EdgeRuleLerp(z00, z01, ty), EdgeRuleLerp(z10, z11, ty), tx);
    if (xFirst == N)
        return yFirst;
    if (yFirst == N)
        return xFirst;
    return float((double(xFirst) + yFirst) / 2.0);
}

} // namespace

TEST(cmNodeRuns, SamplingOnAndBetweenSamplePointsGivesTheDocumentedFormula)
{
    // Values that test every shortcut: signed zeros, holes, heights either side of 1e-5, heights
    // whose differences overflow, NaN and infinity.
    const float values[] = {1.0f,   -0.0f, 0.0f,  N,      5e-6f,         2e-5f,    -3.5f,     2e38f,
                            -2e38f, 7.25f, 1e38f, -1e38f, std::nanf(""), INFINITY, -INFINITY, 0.5f};
    auto grid = gridtest::MakeGrid(16, 16);
    grid->SetOrigin(-3.0f, 2.0f, 0.0f);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c)
            grid->SetHeight(c, r, values[(c * 5 + r * 3 + c * r) % 16]);
    int differing = 0;
    for (int r = -2; r < 36; ++r)
        for (int c = -2; c < 36; ++c) {
            // Every sample point, the points between, and points a rounding step either side.
            const double x = -3.0 + c * 0.5 + (c % 3 == 0 ? 1.4e-8 : 0.0),
                         y = 2.0 + r * 0.5 - (r % 4 == 0 ? 1e-9 : 0.0);
            const float sampled = grid->GetInterpolated(x, y), documented = SampledAsDocumented(*grid, x, y);
            if (std::memcmp(&sampled, &documented, sizeof(float)) != 0 && differing++ < 3)
                ADD_FAILURE() << "at " << x << ", " << y << ": " << sampled << " against " << documented;
        }
    EXPECT_EQ(differing, 0);
    // Far beyond the int range and NaN coordinates are outside the grid.
    EXPECT_EQ(grid->GetInterpolated(1e300, 2.0), N);
    EXPECT_EQ(grid->GetInterpolated(-1e300, 2.0), N);
    EXPECT_EQ(grid->GetInterpolated(std::nan(""), 2.0), N);
}

TEST(cmNodeRuns, OneInstancePlacedEveryWayMatchesCellByCell)
{
    struct Case {
        const char* what;
        geMatrix3 placement;
    };
    geMatrix3 mirrored = geMatrix3::identity();
    mirrored.mirrorAbout({3, 0}, {3, 5});
    geMatrix3 scaled = geMatrix3::identity();
    scaled.scaleAbout({0, 0}, {1.7, 0.6});
    const Case cases[] = {
        {"in place", geMatrix3::identity()},
        {"by whole cells", geMatrix3::translation({2, 1})},
        {"by a tenth of a cell", geMatrix3::translation({0.3, -0.05})},
        {"by fractions", geMatrix3::translation({1.37, 2.91})},
        {"partly outside", geMatrix3::translation({-6.5, 5.25})},
        // Whole cells on the coarse grid read the master's cells directly; the near misses do not.
        {"by whole cells, partly outside", geMatrix3::translation({-7, 4})},
        {"by whole cells and 2^-30", geMatrix3::translation({2 + std::ldexp(1.0, -30), 1})},
        {"by whole cells and 1e-12", geMatrix3::translation({2 + 1e-12, 1})},
        {"a row and 1e-13 up", geMatrix3::translation({2, 1 + 1e-13})},
        {"wholly outside", geMatrix3::translation({100, 100})},
        {"scaled", scaled},
        {"rotated", geMatrix3::rotation(33, {4, 3})},
        {"a quarter turn", geMatrix3::rotation(90, {0, 0})},
        {"mirrored", mirrored},
    };
    for (const Case& c : cases) {
        for (const cmCombineMode mode :
             {cmCombineMode::MergeHeighest, cmCombineMode::Subtract, cmCombineMode::Multiply, cmCombineMode::Replace}) {
            cmModelTree tree;
            const GUID master = AddMixedMaster(tree, 23, 9, 7, cmCombineMode::Add);
            cmInstanceNode* instance = Placed(tree, master, c.placement, mode);
            instance->SetZOffset(0.25f);
            instance->SetColourMode(1);
            instance->SetColour(0x00AA00);
            // From no height a multiplying component shows nothing; over 1.5 it does.
            if (std::string(c.what) != "wholly outside" && mode != cmCombineMode::Multiply) {
                EXPECT_TRUE(AnyHeight(tree)) << c.what;
            }
            CompareEveryWay(tree, c.what);
        }
    }
}

TEST(cmNodeRuns, MastersOfTheGridsCellSizeAndJustOffItMatchCellByCell)
{
    // Cell sizes of 1 (the coarse grid's), one bit above and below, and 0.1 (the fine grid's,
    // whose cells are no whole binary fractions), each moved by whole cells of its own.
    const float sizes[] = {1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f), 0.1f};
    for (const float size : sizes) {
        for (const cmCombineMode mode : {cmCombineMode::Add, cmCombineMode::MergeLowest, cmCombineMode::Replace}) {
            cmModelTree tree;
            std::unique_ptr<cmMeshModel> grid = gridtest::MakeRandomGrid(16, 8, 21);
            grid->SetRealSize(16 * size, 8 * size);
            grid->SetHeight(2, 2, -0.0f);
            grid->SetHeight(5, 3, std::nanf(""));
            grid->SetHeight(6, 4, 2e-5f);
            grid->SetHeight(7, 4, N);
            auto master = std::make_unique<cmModelNode>(std::move(grid), cmCombineMode::Add, "sized");
            const GUID id = master->GetId();
            tree.AddMasterModel(std::move(master));
            Placed(tree, id, geMatrix3::translation({3.0 * size, 2.0 * size}), mode);
            Placed(tree, id, geMatrix3::translation({-5.0 * size, -1.0 * size}), cmCombineMode::MergeHeighest);
            // One over the whole coarse grid, so that its runs lie inside the master end to end.
            std::unique_ptr<cmMeshModel> wide = gridtest::MakeRandomGrid(48, 20, 23);
            wide->SetRealSize(48 * size, 20 * size);
            wide->SetHeight(10, 6, -0.0f);
            wide->SetHeight(11, 6, 0.0f);
            wide->SetHeight(12, 7, std::nanf(""));
            wide->SetHeight(20, 8, INFINITY);
            wide->SetHeight(30, 9, 5e-6f);
            auto cover = std::make_unique<cmModelNode>(std::move(wide), cmCombineMode::Add, "wide");
            const GUID coverId = cover->GetId();
            tree.AddMasterModel(std::move(cover));
            Placed(tree, coverId, geMatrix3::translation({-6.0 * size, -4.0 * size}), mode);
            ASSERT_TRUE(AnyHeight(tree)) << size;
            CompareEveryWay(tree, "sized masters");
        }
    }
}

TEST(cmNodeRuns, StacksOfComponentsGroupsAndOtherKindsMatchCellByCell)
{
    cmModelTree tree;
    const GUID a = AddMixedMaster(tree, 23, 9, 11, cmCombineMode::Add);
    const GUID b = AddMixedMaster(tree, 12, 12, 12, cmCombineMode::MergeHeighest);
    Placed(tree, a, geMatrix3::identity(), cmCombineMode::Add);
    cmInstanceNode* tilted = Placed(tree, b, geMatrix3::translation({3.5, -1.25}), cmCombineMode::MergeHeighest);
    ASSERT_TRUE(tilted->SetTiltData({0, 0}, {10, 3}, 12));
    tilted->SetUseTilt(true);
    ASSERT_TRUE(tilted->SetFadeData({2, 0}, {8, 8}, 0.7));
    tilted->SetUseFade(true);
    Placed(tree, a, geMatrix3::rotation(-20, {5, 5}), cmCombineMode::MergeLowest)->SetIncluded(true);
    cmInstanceNode* hidden = Placed(tree, b, geMatrix3::translation({1, 1}), cmCombineMode::Add);
    hidden->SetVisible(false);

    // A group of its own mode, scale and offset holding two instances; an empty group above.
    auto group = std::make_unique<cmGroupNode>("group");
    cmGroupNode* inner = group.get();
    ASSERT_TRUE(tree.AddNode(std::move(group), true, GUID::Null()));
    Placed(tree, b, geMatrix3::translation({-2, 0}), cmCombineMode::Add, inner->GetId());
    Placed(tree, a, geMatrix3::rotation(45, {0, 0}), cmCombineMode::Subtract, inner->GetId());
    inner->SetCombineMode(cmCombineMode::Add);
    inner->SetZOffset(-0.5f);
    inner->SetZScale(2.0f);
    inner->SetTransform(geMatrix3::translation({0.5, 0.5}), true);
    inner->SetIncluded(true);
    ASSERT_TRUE(tree.AddNode(std::make_unique<cmGroupNode>("empty"), true, GUID::Null()));
    // A kind without a run form of its own goes cell by cell inside the run.
    ASSERT_TRUE(
        tree.AddNode(nodetest::Leaf(3.0f, cmCombineMode::MergeHeighest, geBox2({-1, -1}, {4, 2})), true, GUID::Null()));
    ASSERT_TRUE(AnyHeight(tree));
    CompareEveryWay(tree, "stack");

    tree.GetRoot().SetColourMode(3);
    CompareEveryWay(tree, "stack in the components' colours");
}

// The composite's rows split by where the components reach: cells beyond them all, cells one
// plain instance on its master's sample points reaches alone, and cells several reach. Heights
// below of every awkward kind, the root's colour modes, a hidden and a left-out component after
// the others (a NaN is "changed" by every component evaluated), a textured master and a
// distorted kind that must go through the tree.
TEST(cmNodeRuns, RowsSplitByWhereComponentsReachMatchCellByCell)
{
    cmModelTree tree;
    const GUID a = AddMixedMaster(tree, 23, 9, 31, cmCombineMode::Add);
    const GUID b = AddMixedMaster(tree, 12, 6, 32, cmCombineMode::MergeHeighest);
    // NaN and infinity in a master read on its sample points.
    tree.GetMaster(a)->GetMeshModel()->SetHeight(8, 4, std::nanf(""));
    tree.GetMaster(a)->GetMeshModel()->SetHeight(12, 5, INFINITY);
    // A -0 among plain heights, and Z offsets of -0 that keep a -0 height -0 (+0 would make it +0).
    cmMeshModel* cellsOfA = tree.GetMaster(a)->GetMeshModel();
    cellsOfA->SetHeight(3, 4, -0.0f);
    for (const auto& [c, r] : {std::pair{4, 4}, {3, 5}, {4, 5}})
        cellsOfA->SetHeight(c, r, 1.0f);
    tree.GetMaster(a)->SetZOffset(-0.0f);
    cmInstanceNode* whole = Placed(tree, a, geMatrix3::translation({-4, -2}), cmCombineMode::Add);
    whole->SetColourMode(1);
    whole->SetColour(0x00AA00);
    whole->SetZOffset(-0.0f);
    cmInstanceNode* replacing = Placed(tree, b, geMatrix3::translation({10, 1}), cmCombineMode::Replace);
    replacing->SetZOffset(-0.5f);
    // Overlapping the first, by a fraction: the cells both reach go through the tree.
    Placed(tree, b, geMatrix3::translation({-1.25, 3.5}), cmCombineMode::MergeLowest)->SetIncluded(true);
    Placed(tree, a, geMatrix3::translation({3, 5}), cmCombineMode::Subtract)->SetVisible(false);
    Placed(tree, b, geMatrix3::translation({20, -3}), cmCombineMode::Multiply);
    const float belows[] = {N, 1.5f, -0.0f, std::nanf(""), -2.0f};
    for (const int32_t rootMode : {0, 1, 3}) {
        tree.GetRoot().SetColourMode(rootMode);
        tree.GetRoot().SetColour(0x3300CC);
        CompareEveryWay(tree, "split rows", {belows[0], belows[1], belows[2], belows[3], belows[4]});
    }

    // A hidden component last: a NaN below still takes its position as the owner.
    Placed(tree, b, geMatrix3::translation({1, 1}), cmCombineMode::Add)->SetVisible(false);
    CompareEveryWay(tree, "hidden last", {std::nanf(""), N});
    // A textured master goes through the tree for its colours.
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 12 * 6; ++i)
        pixels.push_back(0x010203 * i);
    ASSERT_TRUE(tree.GetMaster(b)->SetTextureImage(picturetest::WritePicture("rows.png", 12, 6, pixels), "rows"));
    ASSERT_TRUE(replacing->SetColourMode(2));
    tree.GetRoot().SetColourMode(0);
    CompareEveryWay(tree, "textured master", {N, 1.5f});
}

TEST(cmNodeRuns, RowsIntoAPictureMatchCellByCellInWords)
{
    cmModelTree tree;
    const GUID a = AddMixedMaster(tree, 23, 9, 41, cmCombineMode::Add);
    cmInstanceNode* whole = Placed(tree, a, geMatrix3::translation({2, 1}), cmCombineMode::MergeHeighest);
    whole->SetColourMode(1);
    whole->SetColour(0x12AA34); // three bytes that differ, so that their order shows
    Placed(tree, a, geMatrix3::translation({0.5, -1.5}), cmCombineMode::Add);
    cmGroupNode& root = tree.GetRoot();
    // In colour mode 3 the pixels take the components' colours, where they have one, straight.
    for (const int32_t rootMode : {0, 1, 3}) {
        root.SetColourMode(rootMode);
        root.SetColour(0x3300CC);
        root.UpdateWorldBounds();
        root.BeginEvaluation();
        for (const bool coarse : {false, true})
            for (const bool wide : {true, false}) {
                cmCellLanes::AllowWide(wide);
                g_coarse = coarse;
                const Rendered cells = CellByCell(root, N, true, true, false);
                const Rendered picture =
                    RenderInto(N, true, true, [&](cmMeshModel& grid, uint32_t* colours, k3dColourSetterMap* owners) {
                        k3dTextureImage image(grid.GetColumns(), grid.GetRows());
                        for (int r = 0; r < grid.GetRows(); ++r)
                            for (int c = 0; c < grid.GetColumns(); ++c)
                                image.SetPixel(c, r, colours[size_t(r) * grid.GetColumns() + c]);
                        ASSERT_TRUE(root.RenderIntoGrid(&grid, image, owners, false, nullptr));
                        for (int r = 0; r < grid.GetRows(); ++r)
                            for (int c = 0; c < grid.GetColumns(); ++c)
                                colours[size_t(r) * grid.GetColumns() + c] = image.GetPixel(c, r);
                    });
                Rendered expected = cells;
                for (uint32_t& colour : expected.colours)
                    colour &= 0xFFFFFF; // a picture keeps the three colour bytes
                ExpectSameBits(picture, expected, coarse ? "picture, coarse" : "picture, fine");
            }
        root.EndEvaluation();
    }
    cmCellLanes::AllowWide(true);
    g_coarse = false;
}

class cmNodeRunsActive : public testing::TestWithParam<bool> {};

// On the fine grid and on the masters' own sample points.
TEST_P(cmNodeRunsActive, TheActiveComponentAndItsRenderingIntoTheEditBaseMatchCellByCell)
{
    EditTree tree;
    const GUID master = AddMixedMaster(tree, 23, 9, 5, cmCombineMode::Add);
    cmInstanceNode* component = Placed(tree, master, geMatrix3::translation({1.5, 0.75}), cmCombineMode::Subtract);
    const GUID other = modeltest::AddInstance(tree, AddMixedMaster(tree, 8, 8, 6, cmCombineMode::Add))->GetId();
    tree.base = CompositeGrid(N);
    tree.overlay = CompositeGrid(N);
    for (int c = 0; c < 300; c += 3)
        tree.overlay->SetHeight(c, 5, 0.5f * c);
    g_coarse = GetParam();
    tree.base = CompositeGrid(N);
    if (g_coarse) {
        tree.overlay = CompositeGrid(N);
        tree.overlay->SetHeight(7, 5, 2.0f);
    }
    tree.overlayMode = int32_t(cmCombineMode::Add);

    // Rendering the component into the edit base a run at a time, against GetHeight cell by cell.
    tree.GetRoot().UpdateWorldBounds();
    auto expected = ComponentCellByCell(*component);
    auto active = std::make_unique<cmActiveComponentNode>(tree.RemoveNode(component->GetId()), &tree);
    ASSERT_EQ(0, std::memcmp(tree.base->GetData(), expected->GetData(), expected->GetCellCount() * sizeof(float)));
    ASSERT_FALSE(tree.base->IsTransparent());

    // The active node in the tree, with and without the overlay, and tilted.
    cmActiveComponentNode* node = active.get();
    ASSERT_TRUE(tree.InsertNodeBefore(std::move(active), other));
    node->UpdateWorldBounds();
    CompareEveryWay(tree, "active");
    tree.overlay.reset();
    CompareEveryWay(tree, "active without overlay");
    ASSERT_TRUE(node->SetTiltData({0, 0}, {5, 5}, 20));
    node->SetUseTilt(true);
    CompareEveryWay(tree, "active tilted");
}

INSTANTIATE_TEST_SUITE_P(Layouts, cmNodeRunsActive, testing::Bool());

// The component being edited where it alone reaches the cells, which read its edit base and
// overlay straight when they lie on the cells' points: every way its properties, the overlay's
// mode and the root's colours combine, over an edit base and overlay of awkward heights, in
// whole rows and in a band of the composite rendered into its picture (the cells beyond the
// band left alone). An overlay off the cells' points, a moved root and a tilted node take the
// tree, and must agree too.
TEST(cmNodeRuns, TheActiveComponentAloneMatchesCellByCellInRowsAndBands)
{
    using M = cmCombineMode;
    struct Case {
        const char* what;
        M mode, overlayMode;
        int32_t colourMode, rootColourMode;
        float zOffset, zScale;
        bool overlay;
    };
    const Case cases[] = {
        {"as a form shows a shape", M::Add, M::Add, 0, 0, 0.0f, 1.0f, true},
        {"without an overlay", M::Add, M::Add, 0, 0, 0.0f, 1.0f, false},
        {"raised and scaled, its own colour", M::MergeHeighest, M::Subtract, 1, 0, 0.25f, -2.0f, true},
        {"lowest, the components' colours", M::MergeLowest, M::MergeHeighest, 1, 3, -0.0f, 1.0f, true},
        {"multiplying", M::Multiply, M::MergeLowest, 2, 3, 0.5f, 1.0f, true},
        {"replacing, the root's colour", M::Replace, M::Multiply, 1, 1, 0.0f, 0.5f, true},
        {"over a replacing overlay", M::Add, M::Replace, 1, 3, 1.0f, 1.0f, true},
        {"of a mode outside the list", M(9), M(7), 1, 3, 0.0f, 1.0f, true},
    };
    const float kinds[] = {1.5f, -0.0f, 0.0f, std::nanf(""), INFINITY, N, -3.0f, 2e-5f, N, 0.75f, N, N};
    const auto awkward = [&](cmMeshModel& grid, int step) {
        for (int r = 0; r < grid.GetRows(); ++r)
            for (int c = 0; c < grid.GetColumns(); ++c)
                grid.SetHeight(c, r, kinds[(c * step + r * 5 + c * r) % 12]);
    };
    const Block band{5, 17, 37, 251};
    for (const Case& k : cases) {
        for (const bool coarse : {false, true}) {
            for (const bool onCells : {true, false}) {
                SCOPED_TRACE(testing::Message() << k.what << (coarse ? ", coarse" : ", fine")
                                                << (onCells ? "" : ", the overlay off the cells"));
                g_coarse = coarse;
                EditTree tree;
                tree.base = CompositeGrid(N);
                awkward(*tree.base, 7);
                if (k.overlay) {
                    tree.overlay = CompositeGrid(N);
                    awkward(*tree.overlay, 3);
                    if (!onCells)
                        tree.overlay->SetOrigin(-4.0f + 0.5f * tree.overlay->GetCellSizeX(), -3.0f, 0.0f);
                }
                tree.overlayMode = int32_t(k.overlayMode);
                auto made = std::make_unique<cmActiveComponentNode>(nullptr, &tree);
                cmActiveComponentNode* node = made.get();
                ASSERT_TRUE(tree.AddNode(std::move(made), true, GUID::Null()));
                node->SetCombineMode(k.mode);
                node->SetColourMode(k.colourMode);
                node->SetColour(0x00AA00);
                node->SetZOffset(k.zOffset);
                node->SetZScale(k.zScale);
                node->UpdateWorldBounds();
                ASSERT_FALSE(node->GetWorldBounds().isUnset());
                // Another component over a corner: the cells both reach go through the tree.
                Placed(tree, AddMixedMaster(tree, 8, 5, 61, cmCombineMode::Add), geMatrix3::translation({20, 2}),
                       cmCombineMode::MergeHeighest);
                cmGroupNode& root = tree.GetRoot();
                root.SetColourMode(k.rootColourMode);
                root.SetColour(0x3300CC);
                CompareEveryWay(tree, k.what, {N, 1.5f, std::nanf("")});

                root.UpdateWorldBounds();
                root.BeginEvaluation();
                for (const bool wide : {true, false}) {
                    cmCellLanes::AllowWide(wide);
                    const Rendered cells = CellByCell(root, 1.5f, true, true, false, band);
                    const Rendered picture = RenderInto(
                        1.5f, true, true, [&](cmMeshModel& grid, uint32_t* colours, k3dColourSetterMap* owners) {
                            k3dTextureImage image(grid.GetColumns(), grid.GetRows());
                            for (int r = 0; r < grid.GetRows(); ++r)
                                for (int c = 0; c < grid.GetColumns(); ++c)
                                    image.SetPixel(c, r, colours[size_t(r) * grid.GetColumns() + c]);
                            ASSERT_TRUE(root.RenderIntoGrid(&grid, image, owners, false, nullptr, band.firstRow,
                                                            band.endRow, band.firstColumn, band.endColumn, 0));
                            for (int r = 0; r < grid.GetRows(); ++r)
                                for (int c = 0; c < grid.GetColumns(); ++c)
                                    colours[size_t(r) * grid.GetColumns() + c] = image.GetPixel(c, r);
                        });
                    Rendered expected = cells;
                    for (uint32_t& colour : expected.colours)
                        colour &= 0xFFFFFF;
                    ExpectSameBits(picture, expected, "band");
                }
                root.EndEvaluation();
                cmCellLanes::AllowWide(true);
            }
        }
    }
    g_coarse = false;
}

// A component rendered into the edit base on its own, placed every way: by whole cells it reads
// its master's rows straight, by anything else it goes a run at a time.
TEST(cmNodeRuns, AComponentRenderedIntoTheEditBaseMatchesCellByCell)
{
    struct Case {
        const char* what;
        geMatrix3 placement;
    };
    const Case cases[] = {
        {"in place", geMatrix3::identity()},
        {"by whole cells", geMatrix3::translation({3, 2})},
        {"by whole cells, partly outside", geMatrix3::translation({-7, -5})},
        {"by a fraction", geMatrix3::translation({1.5, 0.75})},
        {"by whole cells and 2^-30", geMatrix3::translation({3 + std::ldexp(1.0, -30), 2})},
        {"rotated", geMatrix3::rotation(30, {2, 2})},
    };
    for (const bool wide : {true, false})
        for (const bool coarse : {false, true})
            for (const Case& c : cases)
                for (const cmCombineMode mode :
                     {cmCombineMode::Add, cmCombineMode::Subtract, cmCombineMode::MergeLowest})
                    for (const bool visible : {true, false}) {
                        cmCellLanes::AllowWide(wide);
                        g_coarse = coarse;
                        EditTree tree;
                        const GUID master = AddMixedMaster(tree, 23, 9, 5, mode);
                        tree.GetMaster(master)->GetMeshModel()->SetHeight(9, 4, std::nanf(""));
                        // The component's own Z offset is left out of the edit base; its master's is not.
                        cmInstanceNode* component = Placed(tree, master, c.placement, cmCombineMode::Add);
                        tree.GetMaster(master)->SetZOffset(0.5f);
                        component->SetZScale(-2.0f);
                        component->SetVisible(visible);
                        tree.base = CompositeGrid(N);
                        tree.GetRoot().UpdateWorldBounds();
                        auto expected = ComponentCellByCell(*component);
                        cmActiveComponentNode active(tree.RemoveNode(component->GetId()), &tree);
                        EXPECT_EQ(0, std::memcmp(tree.base->GetData(), expected->GetData(),
                                                 expected->GetCellCount() * sizeof(float)))
                            << c.what << (coarse ? ", coarse" : ", fine") << ", mode " << int(mode) << ", visible "
                            << visible << (wide ? ", wide" : ", baseline");
                    }
    cmCellLanes::AllowWide(true);
    g_coarse = false;
}

TEST(cmActiveComponentNodeDigest, WithoutADigestOnlyTheCallerMarksTheEditChanged)
{
    for (const bool takeDigest : {true, false}) {
        EditTree tree;
        cmInstanceNode* component = modeltest::AddInstance(tree, AddMixedMaster(tree, 23, 9, 5, cmCombineMode::Add));
        tree.base = CompositeGrid(N);
        tree.GetRoot().UpdateWorldBounds();
        cmActiveComponentNode active(tree.RemoveNode(component->GetId()), &tree, takeDigest);
        ASSERT_FALSE(tree.base->IsTransparent());
        EXPECT_EQ(active.GetDigest().empty(), !takeDigest);
        EXPECT_FALSE(active.IsModified());
        // A change to the heights shows through the digest alone.
        tree.base->SetHeight(3, 3, 42.0f);
        EXPECT_EQ(active.IsModified(), takeDigest);
        active.SetModified(true);
        EXPECT_TRUE(active.IsModified());
    }
}

// A render into a grid cleared as it goes against the grid and its owners reset first and
// rendered: every height, pixel and owner the same, over a grid of awkward heights, for a tree
// that reaches some of the grid and for trees with nothing to render (hidden, empty, beyond it).
TEST(cmNodeRuns, ARenderClearingItsRowsMatchesAResetAndARender)
{
    auto withHeights = [] {
        auto grid = CompositeGrid(N);
        const float kinds[] = {1.5f, -0.0f, std::nanf(""), INFINITY, N, -3.0f};
        for (int r = 0; r < grid->GetRows(); ++r)
            for (int c = 0; c < grid->GetColumns(); ++c)
                grid->SetHeight(c, r, kinds[(c * 7 + r * 3) % 6]);
        return grid;
    };
    enum Tree { Reaching, Hidden, Empty, Beyond };
    for (const Tree kind : {Reaching, Hidden, Empty, Beyond})
        for (const bool coarse : {false, true}) {
            g_coarse = coarse;
            cmModelTree tree;
            if (kind != Empty) {
                const GUID a = AddMixedMaster(tree, 23, 9, 51, cmCombineMode::Add);
                Placed(tree, a, geMatrix3::translation(kind == Beyond ? gePoint2(500, 500) : gePoint2(2, 1)),
                       cmCombineMode::MergeHeighest)
                    ->SetColour(0x12AA34);
                Placed(tree, a, geMatrix3::translation({0.5, 4.5}), cmCombineMode::Add);
            }
            tree.GetRoot().SetColourMode(3);
            tree.GetRoot().SetVisible(kind != Hidden);
            tree.GetRoot().UpdateWorldBounds();
            auto reset = withHeights(), cleared = withHeights();
            k3dTextureImage resetPicture(reset->GetColumns(), reset->GetRows());
            k3dTextureImage clearedPicture(reset->GetColumns(), reset->GetRows());
            resetPicture.Fill(0x445566);
            clearedPicture.Fill(0x445566);
            k3dColourSetterMap resetOwners(reset->GetColumns(), reset->GetRows());
            k3dColourSetterMap clearedOwners(reset->GetColumns(), reset->GetRows());
            // Owners of every kind, marks too, that the cleared render must clear.
            for (int r = 0; r < reset->GetRows(); ++r)
                for (int c = 0; c < reset->GetColumns(); ++c)
                    clearedOwners.Set(c, r, uint16_t((c * 5 + r) % 3 == 0 ? 0x8001 : 0x4002 + c));
            reset->Reset(N);
            resetOwners.Reset();
            const bool rendered = tree.Render(reset.get(), &resetPicture, &resetOwners, false, nullptr);
            if (kind == Reaching) {
                ASSERT_TRUE(std::any_of(reset->GetData(), reset->GetData() + reset->GetCellCount(),
                                        [](float h) { return h != N; }));
            }
            EXPECT_EQ(tree.Render(cleared.get(), &clearedPicture, &clearedOwners, false, nullptr, true), rendered)
                << kind;
            EXPECT_EQ(std::memcmp(reset->GetData(), cleared->GetData(), reset->GetCellCount() * sizeof(float)), 0)
                << kind << (coarse ? ", coarse" : ", fine");
            EXPECT_EQ(resetPicture.GetColours(), clearedPicture.GetColours()) << kind;
            int differing = 0;
            for (int r = 0; r < reset->GetRows(); ++r)
                for (int c = 0; c < reset->GetColumns(); ++c)
                    differing += resetOwners.Get(c, r) != clearedOwners.Get(c, r);
            EXPECT_EQ(differing, 0) << kind;
        }
    g_coarse = false;
}
