#include "foundation/files/LzmaCodec.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Packed {
    std::vector<uint8_t> bytes;
    uint8_t props[LzmaPropsSize] = {};
};

Packed Pack(const std::vector<uint8_t>& raw)
{
    Packed p;
    p.bytes.resize(raw.size() * 2 + 64);
    size_t size = p.bytes.size(), propsSize = LzmaPropsSize;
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
    EXPECT_LT(out.size(), raw.size() + 64);
}

TEST(LzmaCodec, ShortStreamsAndBadPropertiesAreReported)
{
    const std::vector<uint8_t> raw = Sample();
    const Packed p = Pack(raw);
    std::vector<uint8_t> out;
    const int cut = LzmaUncompress(out, raw.size(), p.bytes.data(), p.bytes.size() / 2, p.props, LzmaPropsSize);
    EXPECT_TRUE(cut != 0 || out.size() < raw.size());
    EXPECT_NE(LzmaUncompress(out, raw.size(), p.bytes.data(), p.bytes.size(), p.props, 4), 0);
    const uint8_t badProps[LzmaPropsSize] = {0xFF, 0, 0, 1, 0};
    EXPECT_NE(LzmaUncompress(out, raw.size(), p.bytes.data(), p.bytes.size(), badProps, LzmaPropsSize), 0);
}
