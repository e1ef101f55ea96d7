#pragma once
// The MD5 digest (RFC 1321) of a block of bytes or of the heights of a float grid, as 32
// upper-case hexadecimal digits. The component model compares the digest of a height grid with a
// recorded one to see whether the heights changed.

#include <cstddef>
#include <cstdint>
#include <string>

class utFloatGrid;

class utMD5 {
public:
    utMD5() { Init(); }
    virtual ~utMD5() = default;

    void Init();
    void Update(const void* bytes, size_t length);
    // Pads, writes the 16 digest bytes and clears the state; Init before the next message.
    void Final(uint8_t digest[16]);
    // Final, then the digest as 32 upper-case hexadecimal digits.
    std::string HexDigest();

    std::string DigestOfBuffer(const void* bytes, size_t length);
    // The digest of every cell in row order, each as a little-endian IEEE single; a grid without
    // cells gives the digest of no bytes.
    std::string DigestOfGrid(const utFloatGrid& grid);

private:
    void Transform(const uint8_t block[64]);

    uint32_t m_state[4];
    uint64_t m_bitCount;
    uint8_t m_block[64];
};
