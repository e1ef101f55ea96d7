#pragma once
// The two calls through which height grids and bitmaps are packed with the LZMA SDK: a raw LZMA stream
// without a header, its five property bytes kept apart by the caller. Results are the SDK's
// codes: 0 success, 1 damaged data, 2 memory, 5 a bad parameter, 6 the input ended early, 7 the
// output buffer is too small, 12 a thread error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

constexpr size_t LzmaPropsSize = 5;

// Compresses src into dest, whose capacity *destLen gives; on success *destLen is the length
// written and outProps holds the property bytes (*outPropsSize, at least 5, becomes 5). The
// thread count is accepted for the stream's settings; the encoder is built single-threaded,
// which yields the same stream.
int LzmaCompress(uint8_t* dest, size_t* destLen, const uint8_t* src, size_t srcLen, uint8_t* outProps,
                 size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp, int pb, int fb, int numThreads);
// A packer of LzmaCompress's form: the seam through which tests plant a failing encoder and
// benchmarks time the encoder apart from the code around it.
using LzmaCompressor = int (*)(uint8_t* dest, size_t* destLen, const uint8_t* src, size_t srcLen, uint8_t* outProps,
                               size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp, int pb, int fb,
                               int numThreads);

// Input given as pieces, read one after the other as one input.
struct LzmaPiece {
    const uint8_t* data;
    size_t size;
};
// As LzmaCompress, over the pieces without joining them first: the encoder reads its input a
// window at a time, so a large input held in parts (a height grid's header and its cells) needs
// no copy of its own. The stream is byte for byte the one LzmaCompress makes of the joined input.
int LzmaCompressPieces(uint8_t* dest, size_t* destLen, const LzmaPiece* pieces, size_t count, uint8_t* outProps,
                       size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp, int pb, int fb,
                       int numThreads);
using LzmaPiecesCompressor = decltype(&LzmaCompressPieces);

// Decodes at most maxLength bytes from src into out. out grows with what the stream actually
// yields, never to a size the caller only claims, so a damaged length costs no memory; on return
// out.size() is the number of bytes decoded, which the caller compares with the length it
// expects. propsSize must be 5.
int LzmaUncompress(std::vector<uint8_t>& out, size_t maxLength, const uint8_t* src, size_t srcLen, const uint8_t* props,
                   size_t propsSize);

// Bytes decoded into memory of the codec's own, which grows without being cleared first.
struct LzmaBlock {
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t, Free> bytes;
    size_t size = 0;
};

// As LzmaUncompress, into a block: for large outputs (a height grid's hundreds of megabytes),
// where clearing the output as it grows and copying it at each doubling cost more than the
// decoder itself. The same bounds hold: the block grows only with what the stream yields.
int LzmaUncompress(LzmaBlock& out, size_t maxLength, const uint8_t* src, size_t srcLen, const uint8_t* props,
                   size_t propsSize);

// As LzmaUncompress into a block, with the first headSize bytes of the output going to head and
// only what follows into rest: a height grid's header apart from its cells, so that the cells can
// become the grid's own memory as they are. maxLength counts head and rest together. rest.size is
// the number of bytes decoded after the head; a stream that ends inside the head leaves it 0. The
// decoder keeps a window of its own (LzmaDecodeWindow) and copies out of it; rest is allocated
// with std::malloc, and an output larger than a few megabytes reserves up to 64 MB at once,
// address space that only the decoded bytes ever touch.
int LzmaUncompressAfterHead(uint8_t* head, size_t headSize, LzmaBlock& rest, size_t maxLength, const uint8_t* src,
                            size_t srcLen, const uint8_t* props, size_t propsSize);
// The window LzmaUncompressAfterHead keeps: the stream's dictionary, or less where the output
// cannot reach it (maxLength, or what srcLen bytes of stream can expand to), so that damaged sizes
// cost no memory beyond the input's reach. It never wraps before the output is whole.
size_t LzmaDecodeWindow(uint32_t dictionarySize, size_t maxLength, size_t srcLen);
// The decoders' seams, as the compressors': tests plant failing ones, benchmarks time them apart.
using LzmaDecompressor = int (*)(std::vector<uint8_t>& out, size_t maxLength, const uint8_t* src, size_t srcLen,
                                 const uint8_t* props, size_t propsSize);
using LzmaHeadDecompressor = decltype(&LzmaUncompressAfterHead);
