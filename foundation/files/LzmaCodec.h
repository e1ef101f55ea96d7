#pragma once
// The two calls through which height grids and bitmaps are packed with the LZMA SDK: a raw LZMA stream
// without a header, its five property bytes kept apart by the caller. Results are the SDK's
// codes: 0 success, 1 damaged data, 2 memory, 5 a bad parameter, 6 the input ended early, 7 the
// output buffer is too small, 12 a thread error.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t LzmaPropsSize = 5;

// Compresses src into dest, whose capacity *destLen gives; on success *destLen is the length
// written and outProps holds the property bytes (*outPropsSize, at least 5, becomes 5). The
// thread count is accepted for the stream's settings; the encoder is built single-threaded,
// which yields the same stream.
int LzmaCompress(uint8_t* dest, size_t* destLen, const uint8_t* src, size_t srcLen, uint8_t* outProps,
                 size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp, int pb, int fb, int numThreads);

// Decodes at most maxLength bytes from src into out. out grows with what the stream actually
// yields, never to a size the caller only claims, so a damaged length costs no memory; on return
// out.size() is the number of bytes decoded, which the caller compares with the length it
// expects. propsSize must be 5.
int LzmaUncompress(std::vector<uint8_t>& out, size_t maxLength, const uint8_t* src, size_t srcLen, const uint8_t* props,
                   size_t propsSize);
