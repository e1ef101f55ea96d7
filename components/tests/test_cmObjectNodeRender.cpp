#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>

#include "components/cmCombineMode.h"
#include "components/cmGroupNode.h"
#include "components/cmMeshModel.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dLighting.h"
#include "components/k3dTextureImage.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/ModelFixtures.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/utPaletteColour.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

using nodetest::FlatLeaf;
using nodetest::Leaf;

namespace {

constexpr float N = utFloatGrid::NoValue;

// The data pixels (index other than 0) of an 8-bit image and the set of indices they hold.
std::set<int> DataIndices(const KorvaneImage& image, int& count)
{
    std::set<int> indices;
    count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (int index = image.GetPixelIndex(x, y)) {
                indices.insert(index);
                ++count;
            }
    return indices;
}

} // namespace

TEST(cmObjectNodeRender, ReliefCoversTheDataWithItsMargins)
{
    // 10 x 5 at cell 0.1: 100 x 50 samples, the data box grown by a step, 2 cells each side.
    auto node = Leaf(3.0f, cmCombineMode::MergeHeighest, geBox2({1, 2}, {11, 7}));
    auto relief = node->CreateRelief(0.1, 2);
    ASSERT_TRUE(relief);
    EXPECT_EQ(relief->GetColumns(), 104);
    EXPECT_EQ(relief->GetRows(), 54);
    EXPECT_NEAR(relief->GetOriginX(), 0.8, 1e-6);
    EXPECT_NEAR(relief->GetOriginY(), 1.8, 1e-6);
    EXPECT_NEAR(relief->GetCellSizeX(), 0.1, 1e-6);
    EXPECT_EQ(relief->GetZBase(), 0.0f);
    EXPECT_EQ(relief->Get(1, 1), N); // margin
    EXPECT_EQ(relief->Get(2, 2), 3.0f);
    EXPECT_EQ(relief->Get(101, 51), 3.0f);

    auto unmargined = node->CreateRelief(0.5, 0);
    ASSERT_TRUE(unmargined);
    EXPECT_EQ(unmargined->GetColumns(), 20);
    EXPECT_EQ(unmargined->GetRows(), 10);

    struct Case {
        double cell;
        int margin;
        geBox2 box;
    } refused[] = {
        {0.0, 2, geBox2({0, 0}, {10, 5})},
        {-0.1, 2, geBox2({0, 0}, {10, 5})},
        {0.1, -1, geBox2({0, 0}, {10, 5})},
        {0.1, 2, geBox2({0, 0}, {0.0005, 5})},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(Leaf(1.0f, cmCombineMode::MergeHeighest, c.box)->CreateRelief(c.cell, c.margin))
            << c.cell << " " << c.margin;
}

TEST(cmObjectNodeRender, MultiplyNodeIsSampledAsAddAndKeepsItsMode)
{
    // A Multiply node over no height would multiply nothing; every rendering samples it as Add.
    auto multiply = Leaf(2.5f, cmCombineMode::Multiply, geBox2({0, 0}, {4, 3}));
    auto add = Leaf(2.5f, cmCombineMode::Add, geBox2({0, 0}, {4, 3}));
    auto fromMultiply = multiply->CreateRelief(0.25, 1);
    auto fromAdd = add->CreateRelief(0.25, 1);
    ASSERT_TRUE(fromMultiply);
    ASSERT_TRUE(fromAdd);
    ASSERT_TRUE(fromMultiply->SameSize(*fromAdd));
    EXPECT_TRUE(std::equal(fromAdd->GetData(), fromAdd->GetData() + fromAdd->GetCellCount(), fromMultiply->GetData()));
    EXPECT_EQ(multiply->GetCombineMode(), cmCombineMode::Multiply);

    geBox2 area;
    EXPECT_TRUE(multiply->CreateGreyscaleImage(1000, area, 1));
    EXPECT_TRUE(multiply->CreateShadedImage(64, 2, nullptr, nullptr, nullptr));
    EXPECT_TRUE(multiply->CreateOutline(0.25, nullptr));
    EXPECT_EQ(multiply->GetCombineMode(), cmCombineMode::Multiply);
}

TEST(cmObjectNodeRender, HiddenNodeHasNoPicturesButAReliefAndARange)
{
    auto node = Leaf(4.0f, cmCombineMode::MergeHeighest, geBox2({0, 0}, {6, 4}));
    node->cmObjectNodeProperties::SetVisible(false);
    geBox2 area;
    EXPECT_FALSE(node->CreateGreyscaleImage(1000, area, 1));
    EXPECT_FALSE(node->CreateShadedImage(64, 2, nullptr, nullptr, nullptr));
    EXPECT_FALSE(node->CreateOutline(0.25, nullptr));
    EXPECT_TRUE(node->CreateRelief(0.25, 0));

    cmMeshModel reference(20, 20, 20.0, 20.0); // cell 1 from (0, 0)
    node->ComputeHeightRange(&reference);
    float lo, hi;
    node->GetHeightRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 4.0f);
    node->ComputeHeightRange(nullptr);
    node->GetHeightRange(lo, hi);
    EXPECT_EQ(hi, N);
}

TEST(cmObjectNodeRender, HeightRangeOverTheReferenceCellsOnly)
{
    // Two heights in a group; the reference grid covers only the lower one.
    cmGroupNode group;
    group.AddChild(Leaf(-2.0f, cmCombineMode::MergeHeighest, geBox2({0, 0}, {5, 5})));
    group.AddChild(Leaf(7.0f, cmCombineMode::MergeHeighest, geBox2({10, 0}, {15, 5})));
    group.UpdateWorldBounds();
    cmMeshModel left(5, 5, 5.0, 5.0);
    group.ComputeHeightRange(&left);
    float lo, hi;
    group.GetHeightRange(lo, hi);
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 0.0f); // a range below 0 is stretched to reach it

    cmMeshModel both(16, 6, 16.0, 6.0);
    group.ComputeHeightRange(&both);
    group.GetHeightRange(lo, hi);
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 7.0f);
}

TEST(cmObjectNodeRender, GreyscalePreviewAndItsPalette)
{
    auto flat = Leaf(6.0f, cmCombineMode::MergeHeighest, geBox2({0, 0}, {8, 4}));
    geBox2 area;
    auto image = flat->CreateGreyscaleImage(5000, area, 3);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBpp(), 8);
    EXPECT_EQ(image->GetTransIndex(), 0);
    EXPECT_EQ(utPaletteEntryToColour(image->GetPalette()[0]), 0x00FF00u);
    EXPECT_EQ(utPaletteEntryToColour(image->GetPalette()[1]), 0u);
    EXPECT_EQ(utPaletteEntryToColour(image->GetPalette()[100]), 0x606060u); // 100 & 0xF8 = 96
    EXPECT_EQ(utPaletteEntryToColour(image->GetPalette()[255]), 0xF8F8F8u);
    // k = sqrt(5000 / 0.5) = 100: 100 x 50 pixels plus 3 on every side.
    EXPECT_EQ(image->GetWidth(), 106);
    EXPECT_EQ(image->GetHeight(), 56);
    EXPECT_NEAR(area.min.x, -0.24, 1e-9);
    EXPECT_NEAR(area.max.y, 4.24, 1e-9);
    int count = 0;
    EXPECT_EQ(DataIndices(*image, count), std::set<int>{100}); // flat: all index 100
    EXPECT_EQ(count, 100 * 50);
    EXPECT_EQ(image->GetPixelIndex(0, 0), 0);

    // Heights 10 and 255: step 1, the lower at index 5, the higher at 250.
    cmGroupNode group;
    group.AddChild(Leaf(10.0f, cmCombineMode::MergeHeighest, geBox2({0, 0}, {4, 4})));
    group.AddChild(Leaf(255.0f, cmCombineMode::MergeHeighest, geBox2({4.5, 0}, {8, 4})));
    group.UpdateWorldBounds();
    auto twoLevels = group.CreateGreyscaleImage(5000, area, 0);
    ASSERT_TRUE(twoLevels);
    EXPECT_EQ(DataIndices(*twoLevels, count), (std::set<int>{5, 250}));
    float lo, hi;
    group.GetHeightRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 255.0f);
}

TEST(cmObjectNodeRender, ShadedImageLightsTheNodeOrTheTexture)
{
    auto node = std::make_unique<FlatLeaf>(2.0f, geBox2({0, 0}, {10, 5}), 0x2040C0);
    auto image = node->CreateShadedImage(64, 2, nullptr, nullptr, nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBpp(), 32);
    // 60 pixels across, 30 up, 2 of margin each side.
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(image->GetHeight(), 34);
    const k3dLighting light(k3dLightParameters{}, 0x646464, gePoint3(0, 1, 1), gePoint3(0, 0, 1));
    const uint32_t lit = light.Shade(gePoint3(0, 0, 1), 0x2040C0);
    EXPECT_NE(lit, 0x2040C0u);
    EXPECT_EQ(utPaletteEntryToColour(image->GetPixelColor(20, 15)), lit);
    EXPECT_EQ(utPaletteEntryToColour(image->GetPixelColor(0, 0)), 0u); // margin

    // A node without a colour of its own, colour mode 0, over a texture: the texture lit.
    auto plain = std::make_unique<FlatLeaf>(2.0f, geBox2({0, 0}, {10, 5}), cmNoColour);
    plain->SetColourMode(0);
    cmMeshModel textureGrid(10, 5, 10.0, 5.0);
    k3dTextureImage texture(10, 5);
    texture.Fill(0x10A050);
    texture.SetGridSize(10, 5);
    auto textured = plain->CreateShadedImage(64, 2, nullptr, &textureGrid, &texture);
    ASSERT_TRUE(textured);
    EXPECT_EQ(utPaletteEntryToColour(textured->GetPixelColor(20, 15)), light.Shade(gePoint3(0, 0, 1), 0x10A050));

    geBox2 thin({0, 0}, {0.0005, 5});
    EXPECT_FALSE(node->CreateShadedImage(64, 2, &thin, nullptr, nullptr));
    geBox2 away({50, 50}, {60, 60});
    EXPECT_FALSE(node->CreateShadedImage(64, 2, &away, nullptr, nullptr)); // no data there
}

TEST(cmObjectNodeRender, OutlineOfTheNode)
{
    auto node = Leaf(1.0f, cmCombineMode::MergeHeighest, geBox2({2, 3}, {6, 5}));
    auto outline = node->CreateOutline(0.5, nullptr);
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->GetCount(), 1);
    const geBox2 box = outline->FirstContour()->GetBounds();
    // Samples from 1 (2 - 2 x 0.5) every 0.5: data from 2 to 6 (closed bounds), each sample's
    // cell half a cell wide beyond it.
    EXPECT_NEAR(box.min.x, 2.0, 1e-9);
    EXPECT_NEAR(box.max.x, 6.5, 1e-9);
    EXPECT_NEAR(box.min.y, 3.0, 1e-9);
    EXPECT_FALSE(node->CreateOutline(0.0, nullptr));
}

TEST(cmObjectNodeRender, TreeRenderSharedOutByRowsGivesTheCellByCellResult)
{
    // Overlapping components of every kind of combination on a grid large enough for threads;
    // each cell, its colour and its owner against one evaluation of that cell alone.
    nodetest::RecordingTree sink;
    cmGroupNode root;
    root.SetTree(&sink);
    const cmCombineMode modes[] = {cmCombineMode::Add, cmCombineMode::MergeHeighest, cmCombineMode::Subtract,
                                   cmCombineMode::MergeLowest};
    for (int i = 0; i < 8; ++i)
        root.AddChild(std::make_unique<FlatLeaf>(1.0f + i, geBox2({i * 3.0, i * 2.0}, {i * 3.0 + 12, i * 2.0 + 9}),
                                                 0x010101u * (i + 1)));
    cmGroupNode::Position at = root.GetHeadPosition();
    for (int i = 0; cmObjectNode* child = root.GetNext(at); ++i)
        child->cmObjectNodeProperties::SetCombineMode(modes[i % 4]);
    root.UpdateWorldBounds();
    cmMeshModel grid(400, 300, 40.0, 30.0);
    std::vector<uint32_t> colours(400 * 300, cmNoColour);
    k3dColourSetterMap owners(400, 300);
    root.BeginEvaluation();
    ASSERT_TRUE(root.RenderIntoGrid(&grid, colours.data(), &owners, false, nullptr));
    k3dColourSetterMap single(400, 300);
    for (int r = 0; r < 300; r += 7)
        for (int c = 0; c < 400; c += 3) {
            uint32_t colour = cmNoColour;
            const float h = root.GetHeight(grid.CellToWorld(c, r), N, &colour, false, false, &single, c, r);
            ASSERT_EQ(grid.Get(c, r), h) << c << "," << r;
            ASSERT_EQ(colours[c + r * 400], colour) << c << "," << r;
            ASSERT_EQ(owners.Get(c, r), single.Get(c, r)) << c << "," << r;
        }
    root.EndEvaluation();
}

TEST(cmObjectNodeRender, PlainInstancePicturesAsTheTreeGivesThem)
{
    // A plain instance samples its master's grid straight; the same instance inside a group (of
    // no placement and no scale of its own) is sampled through the tree. Their pictures, areas and
    // ranges must agree, for a master of holes, NaN, infinities, extremes and signed zeros,
    // placed by fractions of a cell, scaled and mirrored.
    const float awkward[] = {-0.0f, 0.0f, N, 5e-6f, 2e-5f, -3.5f, 2e3f, -2e3f, NAN, INFINITY, -INFINITY};
    auto grid = gridtest::MakeRandomGrid(41, 27, 5);
    for (int r = 0; r < 27; ++r)
        for (int c = 0; c < 41; ++c)
            if ((c * 3 + r * 5) % 7 == 0)
                grid->SetHeight(c, r, awkward[(c + r * 2) % std::size(awkward)]);
    for (int c = 0; c < 41; ++c)
        grid->SetHeight(c, 13, N); // a row of holes across
    for (const auto& placed : modeltest::AxisPlacements(41.0, {-20.3, -13.0}))
        for (const bool withNaN : {false, true}) {
            cmModelTree tree;
            std::unique_ptr<cmMeshModel> cells = grid->Clone(true);
            if (!withNaN)
                for (int r = 0; r < 27; ++r)
                    for (int c = 0; c < 41; ++c)
                        if (std::isnan(cells->Get(c, r)) || std::isinf(cells->Get(c, r)))
                            cells->SetHeight(c, r, 1.25f);
            auto master = std::make_unique<cmModelNode>(std::move(cells), cmCombineMode::Add, "m");
            const GUID masterId = master->GetId();
            tree.AddMasterModel(std::move(master));
            auto group = std::make_unique<cmGroupNode>("group");
            const GUID groupId = group->GetId();
            ASSERT_TRUE(tree.AddNode(std::move(group), true, GUID::Null()));
            cmInstanceNode* instance = modeltest::AddInstance(tree, masterId, groupId);
            ASSERT_NE(instance, nullptr);
            instance->SetTransform(placed.placement, true);
            tree.GetRoot().UpdateWorldBounds();
            cmObjectNode* wrapper = tree.GetRoot().FindNode(groupId, false);
            ASSERT_NE(wrapper, nullptr);
            for (const int pixels : {5000, 7777}) {
                geBox2 alone, wrapped;
                const auto picture = instance->CreateGreyscaleImage(pixels, alone, 3);
                const auto general = wrapper->CreateGreyscaleImage(pixels, wrapped, 3);
                ASSERT_TRUE(picture && general) << placed.what;
                ASSERT_EQ(picture->GetWidth(), general->GetWidth()) << placed.what;
                ASSERT_EQ(picture->GetHeight(), general->GetHeight()) << placed.what;
                EXPECT_EQ(std::memcmp(&alone, &wrapped, sizeof alone), 0) << placed.what;
                int differing = 0;
                for (int y = 0; y < picture->GetHeight(); ++y)
                    for (int x = 0; x < picture->GetWidth(); ++x)
                        differing += picture->GetPixelIndex(x, y) != general->GetPixelIndex(x, y);
                EXPECT_EQ(differing, 0) << placed.what << ", NaN " << withNaN << ", " << pixels;
                EXPECT_EQ(picture->GetPalette().size(), general->GetPalette().size());
                EXPECT_EQ(std::memcmp(picture->GetPalette().data(), general->GetPalette().data(),
                                      picture->GetPalette().size() * sizeof(utPaletteEntry)),
                          0);
                // The range as values: the group's Add turns a -0 into +0.
                float lo = 0, hi = 0, groupLo = 0, groupHi = 0;
                instance->GetHeightRange(lo, hi);
                wrapper->GetHeightRange(groupLo, groupHi);
                EXPECT_TRUE(lo == groupLo || (std::isnan(lo) && std::isnan(groupLo))) << placed.what;
                EXPECT_TRUE(hi == groupHi || (std::isnan(hi) && std::isnan(groupHi))) << placed.what;
            }
            // The relief samples the same way, at a cell that meets the master's cells off their
            // sample points.
            const auto relief = instance->CreateRelief(0.37, 2);
            const auto generalRelief = wrapper->CreateRelief(0.37, 2);
            ASSERT_TRUE(relief && generalRelief) << placed.what;
            ASSERT_TRUE(relief->SameSize(*generalRelief)) << placed.what;
            EXPECT_EQ(relief->GetOriginX(), generalRelief->GetOriginX());
            EXPECT_EQ(relief->GetOriginY(), generalRelief->GetOriginY());
            int differing = 0;
            for (int64_t k = 0; k < relief->GetCellCount(); ++k) {
                const float a = relief->GetData()[k], b = generalRelief->GetData()[k];
                differing += !(a == b || (std::isnan(a) && std::isnan(b)));
            }
            EXPECT_EQ(differing, 0) << placed.what << ", NaN " << withNaN;
        }
}

TEST(cmObjectNodeRender, HeightRangeTakesTheSamplesInOrder)
{
    // One row of samples over a plain instance, on its master's cells: the range is the lowest
    // and highest height taken in order, so that a NaN coming first stays and a later one does
    // not count, whichever way the samples are folded together (a NaN cell makes the samples
    // beside it NaN too).
    const std::vector<std::vector<float>> rows = {
        {N, N, NAN, 3.0f, -2.0f, 0.0f, 5.0f},
        {N, 1.5f, -2.5f, NAN, 4.0f, N, 0.0f, -0.0f},
        {0.0f, -0.0f, 2.0f, -1.0f, 0.0f, N},
        {INFINITY, 2e38f, -INFINITY, N, 1.0f, NAN},
        {N, N, N, N, N, 7.0f, N, NAN, N, 6.5f, 0.0f, -3.0f, N, N},
        {1.0f, 2.0f, 3.0f, 4.0f, 4.5f, NAN, -1.0f, 5.0f, 0.5f},
    };
    for (const auto& values : rows)
        for (const cmCombineMode mode : {cmCombineMode::MergeHeighest, cmCombineMode::Subtract}) {
            // 70 columns, the values cycled through and a few ordinary heights between.
            constexpr int Columns = 70;
            std::vector<float> cells(size_t(Columns) * 2);
            for (int c = 0; c < Columns; ++c)
                cells[size_t(c)] = cells[size_t(c + Columns)] =
                    c < int(values.size()) || c % 9 ? values[size_t(c) % values.size()] : 0.25f * float(c % 5);
            cmModelTree tree;
            auto master = std::make_unique<cmModelNode>(gridtest::MakeGrid(Columns, 2, cells), mode, "row");
            const GUID masterId = master->GetId();
            tree.AddMasterModel(std::move(master));
            cmInstanceNode* instance = modeltest::AddInstance(tree, masterId);
            ASSERT_NE(instance, nullptr);
            tree.GetRoot().UpdateWorldBounds();
            const cmMeshModel reference(Columns, 1, Columns, 1.0);
            instance->ComputeHeightRange(&reference);
            float lo = 0, hi = 0;
            instance->GetHeightRange(lo, hi);

            float minimum = N, maximum = N;
            instance->BeginEvaluation();
            for (int c = 0; c < Columns; ++c) {
                const float h = instance->GetHeight(gePoint2(c, 0.0), N, nullptr, true, false, nullptr, c, 0);
                if (h == N)
                    continue;
                minimum = minimum == N || h < minimum ? h : minimum;
                maximum = maximum == N || h > maximum ? h : maximum;
            }
            instance->EndEvaluation();
            // GetHeightRange stretches a range that keeps to one side of 0 to reach it.
            if (minimum > 0.0f && maximum > 0.0f)
                minimum = 0.0f;
            if (minimum < 0.0f && maximum < 0.0f)
                maximum = 0.0f;
            EXPECT_EQ(std::memcmp(&lo, &minimum, sizeof lo), 0) << lo << " against " << minimum;
            EXPECT_EQ(std::memcmp(&hi, &maximum, sizeof hi), 0) << hi << " against " << maximum;
        }
}

TEST(cmObjectNodeRender, GreyIndicesOfAwkwardHeights)
{
    // Below and beyond the range, NaN, infinities and the float extremes, steps' edges, signed
    // zeros and no height, at every offset of runs of several lengths.
    const float heights[] = {N,      2.0f, 2.0f + 0.5f, 1.999f, 4e6f,  -4e6f,   NAN,    INFINITY, -INFINITY, 3e38f,
                             -3e38f, 0.0f, -0.0f,       2.49f,  2.51f, 124.25f, 1e-30f, 200.0f,   N,         7.75f};
    constexpr int Count = std::size(heights);
    // The quotient truncated as the processor does it: outside the int range, and NaN, INT_MIN.
    auto truncated = [](float q) {
        return q >= -2147483648.0f && q < 2147483648.0f ? static_cast<int>(q) : std::numeric_limits<int>::min();
    };
    for (const float step : {0.5f, 1.0f, 0.01f})
        for (const int base : {5, 100})
            for (int first = 0; first < 5; ++first)
                for (const int count : {0, 3, 4, 9, Count - 5}) {
                    uint8_t indices[Count + 1];
                    std::fill(indices, indices + Count + 1, uint8_t(77));
                    cmObjectNode::GreyIndices(heights + first, count, 2.0f, step, base, indices);
                    for (int k = 0; k < count; ++k) {
                        const float h = heights[first + k];
                        const int sum = static_cast<int>(static_cast<uint32_t>(base) +
                                                         static_cast<uint32_t>(truncated((h - 2.0f) / step)));
                        const uint8_t expected = h == N ? 0 : static_cast<uint8_t>(std::min(255, sum));
                        EXPECT_EQ(indices[k], expected) << h << " step " << step << " base " << base;
                    }
                    EXPECT_EQ(indices[count], 77) << "past the run";
                }
}
