/*
 * Builds a palette by sorting pixels into an octree keyed on the bits of red, green and blue, high
 * bits first. ProcessImage checks the whole bitmap before it touches the tree, then feeds each
 * pixel to AddColor and lets ReduceToLimit merge nodes until the leaf limit holds again. Colour
 * sums live in the leaves alone and move up when ReduceTree merges children, so no pixel is lost
 * from the means. GetColorTable reads the leaves and changes nothing, so more bitmaps can be added
 * after it.
 */
#include "foundation/imaging/utCQuantizer.h"

#include <algorithm>
#include <cstring>

namespace {

// Channel sums over a pixel count as one colour; no pixels give black.
utPaletteEntry MeanColour(uint64_t red, uint64_t green, uint64_t blue, uint64_t alpha, uint64_t count)
{
    utPaletteEntry entry;
    if (count > 0) {
        entry.red = static_cast<uint8_t>(red / count);
        entry.green = static_cast<uint8_t>(green / count);
        entry.blue = static_cast<uint8_t>(blue / count);
        entry.alpha = static_cast<uint8_t>(alpha / count);
    }
    return entry;
}

} // namespace

// Parents own their children; nextReducible only links the branching nodes of one level, so a node
// must leave that list before it is freed.
struct utCQuantizer::Node {
    bool isLeaf = false;
    // 64-bit sums: a leaf of a large picture gathers more than 2^32 / 255 pixels.
    uint64_t pixelCount = 0;
    uint64_t red = 0, green = 0, blue = 0, alpha = 0;
    std::unique_ptr<Node> children[8];
    Node* nextReducible = nullptr;

    utPaletteEntry Mean() const { return MeanColour(red, green, blue, alpha, pixelCount); }
};

namespace {

struct Leaf {
    utPaletteEntry colour;
    uint64_t count;
};

// A template because Node is private to utCQuantizer and cannot be named here. Leaves come out in
// child-index order, which keeps neighbours in the tree next to each other for GetColorTable's
// runs.
template <class NodeT> void GatherLeaves(const NodeT* node, std::vector<Leaf>& leaves)
{
    if (!node)
        return;
    if (node->isLeaf) {
        leaves.push_back({node->Mean(), node->pixelCount});
        return;
    }
    for (const auto& child : node->children)
        GatherLeaves(child.get(), leaves);
}

// The top byte is widened to unsigned first, since shifted as an int it could reach the sign bit.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr size_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;

} // namespace

utCQuantizer::utCQuantizer(int colourCount, int colourBits)
    : m_leafLimit(std::max(colourCount, 16)), m_requested(colourCount),
      m_colourBits(static_cast<unsigned>(colourBits) > 7 ? kMaxBits : colourBits)
{
}

utCQuantizer::~utCQuantizer() = default;

void utCQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    std::unique_ptr<Node>* slot = &m_root;
    for (int level = 0;; ++level) {
        if (!*slot) {
            *slot = std::make_unique<Node>();
            Node* made = slot->get();
            if (level == m_colourBits) {
                made->isLeaf = true;
                ++m_leafCount;
            } else {
                made->nextReducible = m_reducible[level];
                m_reducible[level] = made;
            }
        }
        Node* node = slot->get();
        // A merged node is a leaf above the full depth, so later pixels of its region stop here
        // and its children are never made again.
        if (node->isLeaf) {
            ++node->pixelCount;
            node->red += red;
            node->green += green;
            node->blue += blue;
            node->alpha += alpha;
            return;
        }
        const int shift = 7 - level;
        // One bit of each channel picks the child: red 200, green 100, blue 50 give 4 at level 0
        // (bits 1, 0, 0) and 6 at level 1 (1, 1, 0).
        const int index = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
        slot = &node->children[index];
    }
}

void utCQuantizer::ReduceToLimit()
{
    // A node with a single child merges without lowering the count; only an empty tree of
    // reducible nodes ends the loop early.
    while (m_leafCount > m_leafLimit && ReduceTree()) {}
}

bool utCQuantizer::ReduceTree()
{
    // The deepest listed level is taken because the children there can only be leaves: a branching
    // child would be listed one level down. Their sums are therefore complete.
    int level = m_colourBits - 1;
    while (level > 0 && !m_reducible[level])
        --level;
    if (level < 0 || !m_reducible[level])
        return false;
    Node* node = m_reducible[level];
    m_reducible[level] = node->nextReducible;
    node->nextReducible = nullptr;

    int children = 0;
    for (auto& child : node->children) {
        if (!child)
            continue;
        node->pixelCount += child->pixelCount;
        node->red += child->red;
        node->green += child->green;
        node->blue += child->blue;
        node->alpha += child->alpha;
        child.reset();
        ++children;
    }
    node->isLeaf = true;
    // Three leaves becoming one lower the count by 2, a single child by 0.
    m_leafCount -= children - 1;
    return true;
}

unsigned utCQuantizer::GetPixelIndex(int x, int y, int bitCount, size_t rowStride, const uint8_t* pixels)
{
    const uint8_t* row = pixels + static_cast<size_t>(y) * rowStride;
    switch (bitCount) {
    // The leftmost pixel sits in the high bits: with 1 bit a pixel, x = 9 is bit 6 of the second
    // byte.
    case 8: return row[x];
    case 4: return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    default: return 0;
    }
}

bool utCQuantizer::ProcessImage(const void* bitmap, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(bitmap);
    if (!bytes || size < kInfoHeaderSize)
        return false;
    const uint32_t headerSize = ReadU32(bytes);
    const int32_t width = static_cast<int32_t>(ReadU32(bytes + 4));
    const int64_t height = static_cast<int32_t>(ReadU32(bytes + 8));
    const int bitCount = ReadU16(bytes + 14);
    const uint32_t compression = ReadU32(bytes + 16);
    const uint32_t coloursUsed = ReadU32(bytes + 32);
    if (headerSize < kInfoHeaderSize || headerSize > size)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return false;
    if (compression != kUncompressed || width < 0)
        return false;

    // A paletted bitmap that does not say how many colours it uses has all 2^bits.
    uint64_t tableEntries = coloursUsed;
    if (bitCount <= 8 && tableEntries == 0)
        tableEntries = uint64_t(1) << bitCount;
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -height : height);
    // Rows round up to 4 bytes: 5 pixels of 24 bits are 120 bits, so 16 bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
    const uint64_t pixelOffset = headerSize + tableEntries * 4;
    // Dividing the room left by rows, rather than multiplying stride by rows, cannot overflow.
    if (pixelOffset > size || (rows > 0 && stride > (size - pixelOffset) / rows))
        return false;
    const uint8_t* table = bytes + headerSize;
    const uint8_t* pixels = bytes + pixelOffset;

    // A pass of its own, so that a bad index is found before any colour is added; a full table
    // needs none.
    if (bitCount <= 8 && tableEntries < (uint64_t(1) << bitCount)) {
        for (uint64_t y = 0; y < rows; ++y)
            for (int x = 0; x < width; ++x)
                if (GetPixelIndex(x, static_cast<int>(y), bitCount, stride, pixels) >= tableEntries)
                    return false;
    }

    for (uint64_t y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* bgr;
            if (bitCount == 24)
                bgr = pixels + y * stride + static_cast<size_t>(x) * 3;
            else
                bgr = table + 4 * GetPixelIndex(x, static_cast<int>(y), bitCount, stride, pixels);
            AddColor(bgr[2], bgr[1], bgr[0], 0);
            ReduceToLimit();
        }
    }
    return true;
}

std::vector<utPaletteEntry> utCQuantizer::GetColorTable() const
{
    std::vector<Leaf> leaves;
    GatherLeaves(m_root.get(), leaves);
    std::vector<utPaletteEntry> palette;
    const int leafCount = static_cast<int>(leaves.size());
    if (m_requested >= 16 || m_requested >= leafCount) {
        for (const Leaf& leaf : leaves)
            palette.push_back(leaf.colour);
        return palette;
    }
    for (int k = 0; k < m_requested; ++k) {
        // Integer bounds split the leaves without gap or overlap: 16 leaves for 5 colours give
        // runs of 3, 3, 3, 3 and 4.
        const int from = k * leafCount / m_requested;
        const int to = (k + 1) * leafCount / m_requested;
        uint64_t count = 0, red = 0, green = 0, blue = 0, alpha = 0;
        for (int i = from; i < to; ++i) {
            const Leaf& leaf = leaves[static_cast<size_t>(i)];
            count += leaf.count;
            red += leaf.colour.red * leaf.count;
            green += leaf.colour.green * leaf.count;
            blue += leaf.colour.blue * leaf.count;
            alpha += leaf.colour.alpha * leaf.count;
        }
        palette.push_back(MeanColour(red, green, blue, alpha, count));
    }
    return palette;
}
