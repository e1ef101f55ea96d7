// Texture nodes: the brick pattern, heights through mask and blend, and the archive form.
#include <gtest/gtest.h>

#include <memory>

#include "components/cmGroupNode.h"
#include "components/cmMeshModel.h"
#include "components/cmTextureNode.h"
#include "platform/Archive.h"

namespace {

constexpr float NoHeight = utFloatGrid::NoValue;

// A 4 x 4 tile of unit cells whose every cell has its own height: 1 + column + 10 x row.
std::unique_ptr<cmMeshModel> Tile()
{
    auto tile = std::make_unique<cmMeshModel>(4, 4, 4.0, 4.0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            tile->SetHeight(c, r, float(1 + c + 10 * r));
    return tile;
}

float TileAt(int c, int r) { return float(1 + c + 10 * r); }

struct Pattern {
    bool alternate = false;
    bool mirrorY = false;
    double brickOffset = 0.0;
    double overlapX = 0.0;
    double overlapY = 0.0;
};

// A texture over (0, 0)-(16, 16) with reference points that keep the tile's own scale.
std::unique_ptr<cmTextureNode> Texture(const Pattern& pattern = {})
{
    auto node =
        std::make_unique<cmTextureNode>(Tile(), geBox2({0, 0}, {16, 16}), cmCombineMode::MergeHeighest, "Texture");
    node->SetReferencePoints({0, 0}, {0, 10}, {10, 0});
    auto tiler = std::make_unique<cmTextureTiler>(node.get());
    tiler->SetMirror(pattern.alternate, pattern.mirrorY);
    tiler->SetBrickOffset(pattern.brickOffset);
    tiler->SetOverlap(pattern.overlapX, pattern.overlapY);
    tiler->BuildTiledGrid();
    node->SetMapper(std::move(tiler));
    geBox2 box;
    node->ComputeWorldBounds(box);
    return node;
}

const cmTextureTiler& Tiler(const cmTextureNode& node) { return *static_cast<cmTextureTiler*>(node.GetMapper()); }

// The pattern's cell (column, row), past the border.
float PatternAt(const cmTextureTiler& tiler, int column, int row)
{
    return tiler.GetTiledGrid()->Get(tiler.GetBorder() + column, tiler.GetBorder() + row);
}

std::vector<uint8_t> Stored(const SerialObject& object)
{
    MemoryArchiveStream stream;
    Archive out(stream, Archive::Store);
    out.WriteObject(&object);
    return stream.Bytes();
}

std::unique_ptr<SerialObject> Read(const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive in(stream, Archive::Load);
    return std::unique_ptr<SerialObject>(in.ReadObject());
}

} // namespace

TEST(cmTextureTiler, WithoutOverlapsThePeriodIsTwoTilesAndTheSecondRowShiftsByTheBrickOffsetWrapping)
{
    const auto node = Texture({.brickOffset = 2.0});
    const cmTextureTiler& tiler = Tiler(*node);
    ASSERT_FALSE(tiler.HasFailed());
    EXPECT_EQ(tiler.GetTiledColumns(), 8);
    EXPECT_EQ(tiler.GetTiledRows(), 8);
    EXPECT_EQ(tiler.GetTiledGrid()->GetColumns(), 8 + 2 * 7);
    // First row of tiles at columns 0 and 4.
    EXPECT_EQ(PatternAt(tiler, 1, 1), TileAt(1, 1));
    EXPECT_EQ(PatternAt(tiler, 5, 1), TileAt(1, 1));
    // Second row from row 4, tiles at columns 2 and 6; the one at 6 wraps to columns 0 and 1.
    EXPECT_EQ(PatternAt(tiler, 2, 4), TileAt(0, 0));
    EXPECT_EQ(PatternAt(tiler, 7, 5), TileAt(1, 1));
    EXPECT_EQ(PatternAt(tiler, 0, 4), TileAt(2, 0));
    EXPECT_EQ(PatternAt(tiler, 1, 7), TileAt(3, 3));
    // The border repeats the far side of the pattern, corners included.
    EXPECT_EQ(PatternAt(tiler, -1, 3), PatternAt(tiler, 7, 3));
    EXPECT_EQ(PatternAt(tiler, 8, 2), PatternAt(tiler, 0, 2));
    EXPECT_EQ(PatternAt(tiler, -7, -7), PatternAt(tiler, 1, 1));
    EXPECT_EQ(PatternAt(tiler, 14, 14), PatternAt(tiler, 6, 6));
}

TEST(cmTextureTiler, OverlapsMirroringAndFailure)
{
    {
        // One cell of overlap in X: period 2 x 4 - 2 = 6 columns; the second tile starts at
        // column 3 and merges the higher height over the first one's last column.
        const auto node = Texture({.overlapX = 1.0});
        const cmTextureTiler& tiler = Tiler(*node);
        EXPECT_EQ(tiler.GetTiledColumns(), 6);
        EXPECT_EQ(tiler.GetTiledRows(), 8);
        EXPECT_EQ(PatternAt(tiler, 3, 0), TileAt(3, 0));
        EXPECT_EQ(PatternAt(tiler, 4, 0), TileAt(1, 0));
    }
    {
        // One cell of overlap in Y: the second row of tiles starts at row 3 and wraps its last
        // row over row 0 of the first.
        const auto node = Texture({.overlapY = 1.0});
        const cmTextureTiler& tiler = Tiler(*node);
        EXPECT_EQ(tiler.GetTiledRows(), 6);
        EXPECT_EQ(PatternAt(tiler, 0, 3), TileAt(0, 3));
        EXPECT_EQ(PatternAt(tiler, 0, 4), TileAt(0, 1));
        EXPECT_EQ(PatternAt(tiler, 0, 0), TileAt(0, 3));
    }
    {
        // The mirroring flips before every tile, so the first tile is mirrored in X; mirror Y
        // turns the second row of tiles upside down.
        const auto node = Texture({.alternate = true, .mirrorY = true});
        const cmTextureTiler& tiler = Tiler(*node);
        EXPECT_EQ(PatternAt(tiler, 0, 0), TileAt(3, 0));
        EXPECT_EQ(PatternAt(tiler, 4, 0), TileAt(0, 0));
        EXPECT_EQ(PatternAt(tiler, 0, 4), TileAt(3, 3));
        EXPECT_EQ(PatternAt(tiler, 4, 7), TileAt(0, 0));
    }
    {
        // Overlaps of a whole tile leave no pattern: the node then keeps the heights below.
        const auto node = Texture({.overlapX = 4.0});
        EXPECT_TRUE(Tiler(*node).HasFailed());
        EXPECT_EQ(Tiler(*node).GetTiledGrid(), nullptr);
        EXPECT_EQ(node->GetLocalHeight({5, 5}, 2.5f, nullptr, false, false, nullptr, 0, 0), 2.5f);
    }
}

TEST(cmTextureNode, HeightsRepeatThePatternInsideTheBoxOnly)
{
    const auto node = Texture();
    // At cell sample points the pattern's heights come through exactly; one period is 8 units.
    EXPECT_FLOAT_EQ(node->GetLocalHeight({5, 1}, NoHeight, nullptr, false, false, nullptr, 0, 0), TileAt(1, 1));
    EXPECT_FLOAT_EQ(node->GetLocalHeight({13, 9}, NoHeight, nullptr, false, false, nullptr, 0, 0), TileAt(1, 1));
    // Merged over a higher height below, the height below stays.
    EXPECT_FLOAT_EQ(node->GetLocalHeight({5, 1}, 100.0f, nullptr, false, false, nullptr, 0, 0), 100.0f);
    // The box edge is inside; beyond it nothing changes.
    EXPECT_NE(node->GetLocalHeight({16, 16}, NoHeight, nullptr, false, false, nullptr, 0, 0), NoHeight);
    EXPECT_EQ(node->GetLocalHeight({16.01, 8}, NoHeight, nullptr, false, false, nullptr, 0, 0), NoHeight);
}

TEST(cmTextureNode, MaskAndBlendLimitTheTexture)
{
    auto node = Texture();
    utMonoBitmap mask;
    InitMonoBitmap(mask, 16, 16);
    mask.Set(4, 0); // the cell of (5, 1): integer parts of (4.5, 0.5)
    node->SetMask(mask, geMatrix3::identity());
    EXPECT_FLOAT_EQ(node->GetLocalHeight({5, 1}, NoHeight, nullptr, false, false, nullptr, 0, 0), TileAt(1, 1));
    // Where the bit is clear the height below stays, though the pattern has heights there.
    EXPECT_EQ(node->GetLocalHeight({6, 1}, 0.5f, nullptr, false, false, nullptr, 0, 0), 0.5f);

    node->SetMask(utMonoBitmap{}, geMatrix3::identity());
    auto blend = std::make_unique<cmBlendFromCentre>();
    node->SetBlend(std::move(blend));
    node->SetBlendOn(true);
    // Weight 1 at the centre (8, 8), 0 on the edge, 1 - 0.5^2 half way out.
    const float atCentre = PatternAt(Tiler(*node), 0, 0);
    EXPECT_FLOAT_EQ(node->GetBlend()->GetWeight({8, 8}), 1.0f);
    EXPECT_FLOAT_EQ(node->GetBlend()->GetWeight({16, 3}), 0.0f);
    EXPECT_FLOAT_EQ(node->GetBlend()->GetWeight({12, 8}), 0.75f);
    EXPECT_FLOAT_EQ(node->GetLocalHeight({8, 8}, NoHeight, nullptr, false, false, nullptr, 0, 0), atCentre);
    EXPECT_FLOAT_EQ(node->GetLocalHeight({12, 8}, NoHeight, nullptr, false, false, nullptr, 0, 0),
                    0.75f * PatternAt(Tiler(*node), 4, 0));
    EXPECT_FLOAT_EQ(node->GetLocalHeight({16, 8}, NoHeight, nullptr, false, false, nullptr, 0, 0), 0.0f);
}

TEST(cmTextureNode, ArchiveKeepsPatternBlendAndMask)
{
    auto node = Texture({.alternate = true, .brickOffset = 1.0, .overlapX = 1.0});
    node->SetBlend(std::make_unique<cmBlendFromCentre>());
    node->SetBlendOn(true);
    utMonoBitmap mask;
    InitMonoBitmap(mask, 17, 2);
    mask.Set(16, 1);
    mask.Set(3, 0);
    node->SetMask(mask, geMatrix3::translation({1, 2}));

    const auto read = Read(Stored(*node));
    auto* texture = dynamic_cast<cmTextureNode*>(read.get());
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetMapper(), nullptr);
    const cmTextureTiler& tiler = Tiler(*texture);
    EXPECT_EQ(tiler.GetNode(), texture);
    EXPECT_TRUE(tiler.GetMirrorAlternate());
    EXPECT_EQ(tiler.GetBrickOffset(), 1.0);
    EXPECT_EQ(tiler.GetOverlapX(), 1.0);
    ASSERT_FALSE(tiler.HasFailed());
    EXPECT_EQ(tiler.GetTiledColumns(), 6);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(PatternAt(tiler, c, 5), PatternAt(Tiler(*node), c, 5)) << c;
    ASSERT_TRUE(texture->IsBlendOn());
    ASSERT_NE(texture->GetBlend(), nullptr);
    EXPECT_EQ(texture->GetBlend()->GetOwner(), texture);
    ASSERT_NE(texture->GetMask(), nullptr);
    EXPECT_EQ(texture->GetMask()->bits, node->GetMask()->bits);
    EXPECT_EQ(texture->GetMaskTransform()[0].z, 1.0);
    EXPECT_EQ(texture->GetMaskTransform()[1].z, 2.0);
    for (const gePoint2 p : {gePoint2(4.5, -0.5), gePoint2(2, 2), gePoint2(15.5, 0.5)})
        EXPECT_EQ(texture->GetLocalHeight(p, 0.25f, nullptr, false, false, nullptr, 0, 0),
                  node->GetLocalHeight(p, 0.25f, nullptr, false, false, nullptr, 0, 0));
}

// A node with a mapper or blend type it does not know ends the read of the whole group with the
// node's text, where it used to stop inside the node's record and read the rest out of step.
TEST(cmTextureNode, UnknownMapperOrBlendTypeFailsTheRead)
{
    cmGroupNode group;
    auto node = Texture();
    node->SetBlend(std::make_unique<cmBlendFromCentre>());
    node->SetBlendOn(true);
    cmTextureNode* texture = node.get();
    group.AddChild(std::move(node));
    const std::vector<uint8_t> bytes = Stored(group);

    // The tiler's type id follows the texture's node record right behind the tile; find it by
    // writing the tile alone.
    MemoryArchiveStream tileStream;
    {
        Archive out(tileStream, Archive::Store);
        const_cast<cmMeshModel*>(texture->GetTile())->Serialize(out);
    }
    const std::vector<uint8_t>& tile = tileStream.Bytes();
    auto at = std::search(bytes.begin(), bytes.end(), tile.begin(), tile.end());
    ASSERT_NE(at, bytes.end());
    const size_t mapperType = size_t(at - bytes.begin()) + tile.size();
    ASSERT_EQ(bytes[mapperType], 1);

    struct Case {
        const char* text;
        size_t offset;
    };
    // The blend's type id comes after the mapper's record and the blend flag; find it by its
    // class name, whose record follows it.
    const std::string name = "cmBlendFromCentre";
    auto blendAt = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(blendAt, bytes.end());
    const size_t blendType = size_t(blendAt - bytes.begin()) - 6 - 4; // class tag, schema, length, type
    ASSERT_EQ(bytes[blendType], 1);
    for (const Case& c : {Case{"cmTextureNode::Serialize - unknown mapper type", mapperType},
                          Case{"cmTextureNode::Serialize - unknown blend type", blendType}}) {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> damaged = bytes;
        damaged[c.offset] = 2;
        try {
            Read(damaged);
            FAIL() << "read without error";
        } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    EXPECT_NE(Read(bytes), nullptr);
}
