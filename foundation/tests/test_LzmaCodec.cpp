/*
 * Checks the LZMA wrappers against each other and against computed input, with no stored streams.
 * Pack makes the reference stream with the one-call encoder; PackPieces hands over the same bytes
 * as separate spans under equal settings, so both outputs can be compared byte for byte. For
 * decoding, the vector form is first checked against the raw input and then serves as the
 * reference for the block form and for the form that splits its output between a head and a block.
 */
#include "foundation/files/LzmaCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The stream and its properties are kept apart because the decoding calls take them as separate
// arguments; neither is enough alone.
struct Packed {
    std::vector<uint8_t> bytes;
    uint8_t props[LzmaPropsSize] = {};
};

Packed Pack(const std::vector<uint8_t>& raw)
{
    Packed p;
    // Twice the input plus 64 leaves room for data that does not compress, and gives an empty
    // input a 64-byte buffer.
    p.bytes.resize(raw.size() * 2 + 64);
    // Both sizes go in as capacities and come back as lengths written, so the buffer can be cut
    // down only after the call.
    size_t size = p.bytes.size(), propsSize = LzmaPropsSize;
    // These settings, with a dictionary of 1 << 20 bytes, must match those in PackPieces or the
    // streams cannot be compared. EXPECT is used because a fatal ASSERT cannot leave a function
    // that returns a value.
    EXPECT_EQ(
        LzmaCompress(p.bytes.data(), &size, raw.data(), raw.size(), p.props, &propsSize, 5, 1 << 20, 3, 0, 2, 32, 2),
        0);
    EXPECT_EQ(propsSize, LzmaPropsSize);
    p.bytes.resize(size);
    return p;
}

std::vector<uint8_t> Sample()
{
    std::vector<uint8_t> raw(100000);
    // Only bits 7 to 14 of the square survive, so the bytes repeat every 16384 positions and
    // compress well. For i = 100 the byte is 10000 >> 7 = 78.
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uint8_t((i * i) >> 7);
    return raw;
}

} // namespace

TEST(LzmaCodec, RoundTripAndTheLengthBound)
{
    const std::vector<uint8_t> raw = Sample();
    const Packed p = Pack(raw);
    EXPECT_LT(p.bytes.size(), raw.size());
    std::vector<uint8_t> out;
    EXPECT_EQ(LzmaUncompress(out, raw.size(), p.bytes.data(), p.bytes.size(), p.props, LzmaPropsSize), 0);
    EXPECT_EQ(out, raw);
    // No more than asked for.
    EXPECT_EQ(LzmaUncompress(out, 1000, p.bytes.data(), p.bytes.size(), p.props, LzmaPropsSize), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(raw.begin(), raw.begin() + 1000));
    // A huge claimed length yields only what the stream holds, without allocating the claim.
    LzmaUncompress(out, size_t(1) << 40, p.bytes.data(), p.bytes.size(), p.props, LzmaPropsSize);
    // Only the output size is checked here; the returned code is left open.
    EXPECT_LT(out.size(), raw.size() + 64);
}

TEST(LzmaCodec, ShortStreamsAndBadPropertiesAreReported)
{
    const std::vector<uint8_t> raw = Sample();
    const Packed p = Pack(raw);
    std::vector<uint8_t> out;
    const int cut = LzmaUncompress(out, raw.size(), p.bytes.data(), p.bytes.size() / 2, p.props, LzmaPropsSize);
    // Half a stream may be reported by a code or by short output; either one satisfies the test.
    EXPECT_TRUE(cut != 0 || out.size() < raw.size());
    EXPECT_NE(LzmaUncompress(out, raw.size(), p.bytes.data(), p.bytes.size(), p.props, 4), 0);
    // The first byte packs three LZMA settings and is valid only below 225, so 0xFF has to be
    // refused.
    const uint8_t badProps[LzmaPropsSize] = {0xFF, 0, 0, 1, 0};
    EXPECT_NE(LzmaUncompress(out, raw.size(), p.bytes.data(), p.bytes.size(), badProps, LzmaPropsSize), 0);
}

namespace {

// Two and a quarter megabytes, more than the encoder's window of a dictionary and a half, so
// that the window moves along the input: runs, a slow ramp and noise, with a repeat further back
// than the dictionary reaches.
std::vector<uint8_t> LargeSample()
{
    std::vector<uint8_t> raw(9 << 18);
    uint32_t state = 12345;
    for (size_t i = 0; i < raw.size(); ++i) {
        // The generator steps for each byte, even in bands that ignore it, so the noise at a
        // position depends on the position alone.
        state = state * 1103515245u + 12345u;
        // Bands are 64 KB long and cycle through ramp, noise, run and squares. Offset 200000 gives
        // 200000 >> 16 = 3, the squares.
        const size_t band = (i >> 16) % 4;
        raw[i] = band == 0 ? uint8_t(i >> 12) : band == 1 ? uint8_t(state >> 24) : band == 2 ? 7 : uint8_t(i * i >> 9);
    }
    // The last 256 KB become a copy of the first, 2 MB further back, which is twice the
    // dictionary. The ranges do not overlap.
    std::copy(raw.begin(), raw.begin() + (1 << 18), raw.end() - (1 << 18));
    return raw;
}

// The pieces' stream and its properties, or the encoder's code with an empty stream.
Packed PackPieces(const std::vector<uint8_t>& raw, const std::vector<size_t>& cuts, size_t capacity, int* code)
{
    std::vector<LzmaPiece> pieces;
    size_t at = 0;
    // Cuts are offsets into raw, in ascending order and no larger than its size, since cut - at is
    // unsigned. Equal neighbours make an empty piece: 0, 0, 1, 4099 gives lengths 0, 0, 1 and
    // 4098.
    for (size_t cut : cuts) {
        pieces.push_back({raw.data() + at, cut - at});
        at = cut;
    }
    // The remainder is always added, so n cuts make n + 1 pieces; a cut at the end leaves this one
    // empty. The pieces only point into raw, which has to outlive the call.
    pieces.push_back({raw.data() + at, raw.size() - at});
    Packed p;
    p.bytes.resize(capacity);
    size_t size = p.bytes.size(), propsSize = LzmaPropsSize;
    *code = LzmaCompressPieces(p.bytes.data(), &size, pieces.data(), pieces.size(), p.props, &propsSize, 5, 1 << 20, 3,
                               0, 2, 32, 2);
    p.bytes.resize(*code == 0 ? size : 0);
    return p;
}

} // namespace

TEST(LzmaCodec, PiecesMakeTheStreamOfTheJoinedInput)
{
    const std::vector<uint8_t> large = LargeSample();
    const std::vector<uint8_t> small = Sample();
    struct Case {
        const char* name;
        const std::vector<uint8_t>* raw;
        std::vector<size_t> cuts;
    } cases[] = {
        {"one piece", &small, {}},
        {"a 64-byte header, then the rest", &large, {64}},
        {"empty pieces and odd cuts", &large, {0, 0, 1, 4099, 4099, (1 << 20) + 3, (2 << 20) - 1}},
        {"cut at the end", &small, {small.size()}},
    };
    const Packed wholeLarge = Pack(large), wholeSmall = Pack(small);
    for (const Case& c : cases) {
        // Cases refer to their input by address, so this comparison picks the matching reference
        // without packing again for each case.
        const Packed& whole = c.raw == &large ? wholeLarge : wholeSmall;
        int code = -1;
        const Packed pieces = PackPieces(*c.raw, c.cuts, c.raw->size() * 2 + 64, &code);
        ASSERT_EQ(code, 0) << c.name;
        EXPECT_EQ(pieces.bytes, whole.bytes) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(pieces.props, pieces.props + 5),
                  std::vector<uint8_t>(whole.props, whole.props + 5))
            << c.name;
    }
    // No input at all is the one-call encoder's stream of nothing.
    const std::vector<uint8_t> none;
    int code = -1;
    // With no cuts and no input, the encoder receives a single piece of length zero.
    EXPECT_EQ(PackPieces(none, {}, 64, &code).bytes, Pack(none).bytes);
    EXPECT_EQ(code, 0);
}

TEST(LzmaCodec, PiecesIntoTooSmallABufferIsTheOverflowCode)
{
    const std::vector<uint8_t> raw = Sample();
    // The pieces give the same stream as Pack, so its length is the exact capacity needed: one
    // byte less must fail with 7, and the exact size must succeed.
    const size_t needed = Pack(raw).bytes.size();
    int code = -1;
    PackPieces(raw, {64}, needed - 1, &code);
    EXPECT_EQ(code, 7);
    PackPieces(raw, {64}, needed, &code);
    EXPECT_EQ(code, 0);
}

TEST(LzmaCodec, BlockDecodingYieldsWhatTheVectorFormDoes)
{
    const std::vector<uint8_t> raw = LargeSample();
    const Packed p = Pack(raw);
    struct Case {
        const char* name;
        size_t maxLength;
        size_t srcLen;
    } cases[] = {
        {"whole", raw.size(), p.bytes.size()},
        {"a bound below the stream", 1000, p.bytes.size()},
        {"a bound between two doublings", (1 << 20) + 17, p.bytes.size()},
        {"a huge claimed length", size_t(1) << 40, p.bytes.size()},
        {"a stream cut short", raw.size(), p.bytes.size() / 3},
        {"nothing asked", 0, p.bytes.size()},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> vector;
        LzmaBlock block;
        const int vectorCode = LzmaUncompress(vector, c.maxLength, p.bytes.data(), c.srcLen, p.props, LzmaPropsSize);
        const int blockCode = LzmaUncompress(block, c.maxLength, p.bytes.data(), c.srcLen, p.props, LzmaPropsSize);
        // Codes are compared rather than expected to be zero, so the cut stream must fail or
        // succeed the same way in both forms.
        EXPECT_EQ(blockCode, vectorCode) << c.name;
        // This has to stop the test on a mismatch, because the std::equal below takes its length
        // from the vector and would read past a shorter block.
        ASSERT_EQ(block.size, vector.size()) << c.name;
        EXPECT_TRUE(block.size == 0 || std::equal(vector.begin(), vector.end(), block.bytes.get())) << c.name;
    }
    // Properties of the wrong size are refused alike.
    std::vector<uint8_t> vector;
    LzmaBlock block;
    EXPECT_EQ(LzmaUncompress(block, raw.size(), p.bytes.data(), p.bytes.size(), p.props, 4),
              LzmaUncompress(vector, raw.size(), p.bytes.data(), p.bytes.size(), p.props, 4));
    // Without this check, two forms that both accepted the properties would pass the comparison
    // above.
    EXPECT_NE(LzmaUncompress(block, raw.size(), p.bytes.data(), p.bytes.size(), p.props, 4), 0);
}

TEST(LzmaCodec, DecodingAfterAHeadYieldsWhatTheVectorFormDoes)
{
    // The stream is longer than its 1 MB window, so the decoder's own window wraps.
    const std::vector<uint8_t> raw = LargeSample();
    const Packed p = Pack(raw);
    struct Case {
        const char* name;
        size_t maxLength;
        size_t srcLen;
    } cases[] = {
        {"whole", raw.size(), p.bytes.size()},
        {"a bound below the stream", 1000, p.bytes.size()},
        {"a bound inside the head", 40, p.bytes.size()},
        {"a huge claimed length", size_t(1) << 40, p.bytes.size()},
        {"a stream cut short", raw.size(), p.bytes.size() / 3},
        {"a stream cut inside the head", raw.size(), 8},
        {"nothing asked", 0, p.bytes.size()},
    };
    for (const Case& c : cases)
        for (const size_t headSize : {size_t(0), size_t(64), size_t(5000)}) {
            const std::string name = std::string(c.name) + ", head " + std::to_string(headSize);
            std::vector<uint8_t> vector;
            const int vectorCode =
                LzmaUncompress(vector, c.maxLength, p.bytes.data(), c.srcLen, p.props, LzmaPropsSize);
            std::vector<uint8_t> head(headSize, 0xEE);
            LzmaBlock rest;
            const int code = LzmaUncompressAfterHead(head.data(), headSize, rest, c.maxLength, p.bytes.data(), c.srcLen,
                                                     p.props, LzmaPropsSize);
            EXPECT_EQ(code, vectorCode) << name;
            // The head takes output first and the block gets the rest. A bound of 40 with a head
            // of 64 puts 40 bytes in the head and none in the block; the whole input with that
            // head leaves 2359296 - 64 = 2359232.
            const size_t inHead = std::min(headSize, vector.size());
            EXPECT_TRUE(std::equal(vector.begin(), vector.begin() + inHead, head.begin())) << name;
            ASSERT_EQ(rest.size, vector.size() - inHead) << name;
            EXPECT_TRUE(rest.size == 0 || std::equal(vector.begin() + inHead, vector.end(), rest.bytes.get())) << name;
        }
    uint8_t head[64];
    LzmaBlock rest;
    EXPECT_NE(LzmaUncompressAfterHead(head, 64, rest, raw.size(), p.bytes.data(), p.bytes.size(), p.props, 4), 0);
    EXPECT_EQ(rest.size, 0u);
}

TEST(LzmaCodec, ADamagedStoredSizeAndDictionaryCostNoMemoryBeyondTheInput)
{
    // A short stream that claims 3.9 GB and a 4 GB dictionary: the decoder's window is bounded by
    // what the input can expand to, and the stream's end is the error (under the address
    // sanitizer a window of the claimed size would abort the run).
    const std::vector<uint8_t> raw = Sample();
    Packed p = Pack(raw);
    // Only the four dictionary-size bytes are overwritten; the first byte keeps its valid
    // settings, so the properties themselves are not the cause of the error.
    p.props[1] = p.props[2] = p.props[3] = p.props[4] = 0xFF;
    p.bytes.resize(p.bytes.size() / 2);
    uint8_t head[16] = {};
    LzmaBlock rest;
    EXPECT_NE(LzmaUncompressAfterHead(head, sizeof(head), rest, size_t(0xEBC8A070), p.bytes.data(), p.bytes.size(),
                                      p.props, LzmaPropsSize),
              0);
    EXPECT_LE(rest.size, raw.size());
    // The window of a 1015-byte stream claiming as much stays within its reach; a real stream's
    // dictionary and size are kept.
    EXPECT_LE(LzmaDecodeWindow(0xFFFFFFFFu, size_t(0xEBC8A070), 1015), size_t(1015) * 65536 + (size_t(1) << 20));
    // The window is the smallest of the limits in play. Here 9000 input bytes could expand far
    // past 16 MB and the output is 64 MB, so the dictionary decides; in the next line the
    // 100000-byte output does.
    EXPECT_EQ(LzmaDecodeWindow(1u << 24, size_t(64) << 20, 9000), size_t(1) << 24);
    EXPECT_EQ(LzmaDecodeWindow(1u << 24, 100000, 9000), 100000u);
}
