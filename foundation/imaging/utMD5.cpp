/*
 * Computes MD5 digests over data that may arrive in pieces of any length. Update gathers bytes
 * into 64-byte blocks and passes each full one to Transform, which folds it into the four state
 * words; Final pads the message, appends its length and writes the state out. The bit count serves
 * both as that length and as the fill level of the partial block. A message runs Init, Update as
 * often as needed, then Final or HexDigest once; the two DigestOf methods do the whole run
 * themselves and drop any message in progress.
 */
#include "foundation/imaging/utMD5.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/imaging/utFloatGrid.h"

namespace {

constexpr uint32_t Sine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// The row is the round, the column the step modulo 4.
constexpr int Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

} // namespace

void utMD5::Init()
{
    m_state[0] = 0x67452301;
    m_state[1] = 0xEFCDAB89;
    m_state[2] = 0x98BADCFE;
    m_state[3] = 0x10325476;
    m_bitCount = 0;
    std::memset(m_block, 0, sizeof m_block);
}

void utMD5::Transform(const uint8_t block[64])
{
    uint32_t x[16];
    // Words are put together byte by byte, lowest first, so the digest does not depend on the
    // machine's byte order.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        // Each round of 16 steps reads all 16 words once in its own order: step 17 is in round 1
        // and takes word (5 * 17 + 1) % 16 = 6.
        int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // Unsigned sums wrap at 2^32, as the algorithm needs. The sum must be taken before the
        // four words move along, because a is overwritten next.
        uint32_t sum = a + f + Sine[i] + x[k];
        a = d;
        d = c;
        c = b;
        b = b + std::rotl(sum, Shift[round][i % 4]);
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void utMD5::Update(const void* bytes, size_t length)
{
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    // Read before the count goes up, since it tells where the last call stopped. With 60 bytes
    // waiting and 10 arriving, 4 complete the block and the other 6 start the next one.
    size_t used = (m_bitCount / 8) % 64;
    m_bitCount += uint64_t(length) * 8;
    if (used > 0) {
        size_t take = std::min(length, 64 - used);
        std::memcpy(m_block + used, in, take);
        in += take;
        length -= take;
        if (used + take < 64)
            return;
        Transform(m_block);
    }
    for (; length >= 64; in += 64, length -= 64)
        Transform(in);
    if (length > 0)
        std::memcpy(m_block, in, length);
}

void utMD5::Final(uint8_t digest[16])
{
    // The length is saved first because the padding goes through Update too and raises the bit
    // count.
    uint8_t count[8];
    for (int i = 0; i < 8; ++i)
        count[i] = uint8_t(m_bitCount >> (8 * i));
    size_t used = (m_bitCount / 8) % 64;
    static const uint8_t padding[64] = {0x80};
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. At least one byte is added:
    // 55 used bytes take 1, but 56 take 64 and run into another block.
    Update(padding, used < 56 ? 56 - used : 120 - used);
    Update(count, 8);
    for (int i = 0; i < 16; ++i)
        digest[i] = uint8_t(m_state[i / 4] >> (8 * (i % 4)));
    // Zeros are not the starting values, so an Update without Init after this would give a wrong
    // digest.
    std::memset(m_state, 0, sizeof m_state);
    std::memset(m_block, 0, sizeof m_block);
    m_bitCount = 0;
}

std::string utMD5::HexDigest()
{
    uint8_t digest[16];
    Final(digest);
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : digest) {
        text += hex[byte >> 4];
        text += hex[byte & 0xF];
    }
    return text;
}

std::string utMD5::DigestOfBuffer(const void* bytes, size_t length)
{
    Init();
    Update(bytes, length);
    return HexDigest();
}

std::string utMD5::DigestOfGrid(const utFloatGrid& grid)
{
    Init();
    // The grid is const, so this is the read-only GetData, which leaves the grid's marks standing.
    // For an empty grid the count is 0 and the pointer is not read.
    const float* cells = grid.GetData();
    int64_t count = grid.GetCellCount();
    uint8_t bytes[4 * 256];
    for (int64_t done = 0; done < count;) {
        // Cells go through a small buffer 256 at a time, so 600 cells take chunks of 256, 256 and
        // 88.
        int64_t chunk = std::min<int64_t>(256, count - done);
        for (int64_t i = 0; i < chunk; ++i) {
            // The bit pattern is hashed, not the number: 1.0 goes in as 00 00 80 3F, and -0 and +0
            // give different digests although they compare equal.
            uint32_t bits = std::bit_cast<uint32_t>(cells[done + i]);
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] = uint8_t(bits >> (8 * b));
        }
        Update(bytes, size_t(chunk) * 4);
        done += chunk;
    }
    return HexDigest();
}
