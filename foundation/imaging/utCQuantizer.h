#pragma once
// utCQuantizer: reduces the colours of a bitmap to a palette of at most a requested number of
// colours by octree quantisation: every pixel goes into an octree of limited depth, and whenever
// the tree holds more leaves than allowed, the deepest reducible node is merged into one leaf.
// Bitmaps of 1, 4, 8 and 24 bits a pixel are taken; anything else, or a block too short for what
// its header says, is refused with nothing added.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One palette entry in the order bitmaps store them.
struct utPaletteEntry {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;
    bool operator==(const utPaletteEntry&) const = default;
};

class utCQuantizer {
public:
    // colourBits is the tree depth: values above 7 (as unsigned) become 8. The tree may hold up to
    // max(colourCount, 16) leaves.
    utCQuantizer(int colourCount, int colourBits);
    virtual ~utCQuantizer();
    utCQuantizer(const utCQuantizer&) = delete;
    utCQuantizer& operator=(const utCQuantizer&) = delete;

    // Adds every pixel of a packed device-independent bitmap of size bytes: an information
    // header, a colour table of its used-colour count (or 2^bits entries when that is 0) of
    // blue, green, red, reserved, then uncompressed rows padded to 4 bytes. False, with nothing
    // added, for other bit counts, compressed pixels, a pixel index beyond the colour table, or
    // a block shorter than the header says.
    bool ProcessImage(const void* bitmap, size_t size);
    // Adds one colour to the tree; it does not reduce the tree (ProcessImage does after each
    // pixel).
    void AddColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

    // Colour-table index of pixel (x, y) of a 1-, 4- or 8-bit row block (0 for other bit counts).
    static unsigned GetPixelIndex(int x, int y, int bitCount, size_t rowStride, const uint8_t* pixels);

    // The number of leaves, that is of colours the tree holds.
    int GetColorCount() const { return m_leafCount; }
    // The palette: with 16 or more colours requested, the leaf colours in tree order; with fewer,
    // the leaves are merged into at most the requested count, each entry the pixel-weighted mean
    // of a run of consecutive leaves.
    std::vector<utPaletteEntry> GetColorTable() const;

private:
    struct Node;
    static constexpr int kMaxBits = 8;

    // Merges the deepest, most recently made reducible node into a leaf; false when none is left.
    bool ReduceTree();
    // Reduces the tree while it holds more leaves than the limit.
    void ReduceToLimit();

    std::unique_ptr<Node> m_root;
    int m_leafCount = 0;
    Node* m_reducible[kMaxBits + 1] = {}; // per level, most recently made first
    int m_leafLimit;
    int m_requested;
    int m_colourBits;
};
