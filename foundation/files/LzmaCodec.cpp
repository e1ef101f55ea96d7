#include "foundation/files/LzmaCodec.h"

#include <algorithm>
#include <cstdlib>
#include <new>

extern "C" {
#include <LzmaDec.h>
#include <LzmaEnc.h>
}

namespace {

void* AllocBytes(void*, size_t size) { return std::malloc(size); }
void FreeBytes(void*, void* address) { std::free(address); }
ISzAlloc g_alloc = {&AllocBytes, &FreeBytes};

// The first output buffer: most grids pack to between a half and a tenth, so this is usually the
// whole result; a stream that yields more grows it by doubling.
size_t FirstCapacity(size_t maxLength, size_t srcLen)
{
    const size_t guess = std::max<size_t>(size_t(1) << 20, srcLen > SIZE_MAX / 16 ? SIZE_MAX : srcLen * 16);
    return std::min(maxLength, guess);
}

} // namespace

int LzmaCompress(uint8_t* dest, size_t* destLen, const uint8_t* src, size_t srcLen, uint8_t* outProps,
                 size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp, int pb, int fb, int numThreads)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = dictSize;
    props.lc = lc;
    props.lp = lp;
    props.pb = pb;
    props.fb = fb;
    props.numThreads = numThreads;
    SizeT written = *destLen;
    SizeT propsSize = *outPropsSize;
    const SRes result =
        LzmaEncode(dest, &written, src, srcLen, &props, outProps, &propsSize, 0, nullptr, &g_alloc, &g_alloc);
    *destLen = written;
    *outPropsSize = propsSize;
    return result;
}

int LzmaUncompress(std::vector<uint8_t>& out, size_t maxLength, const uint8_t* src, size_t srcLen, const uint8_t* props,
                   size_t propsSize)
{
    out.clear();
    if (propsSize != LzmaPropsSize)
        return SZ_ERROR_UNSUPPORTED;
    if (maxLength == 0)
        return SZ_OK;
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    if (const SRes result = LzmaDec_AllocateProbs(&decoder, props, LzmaPropsSize, &g_alloc); result != SZ_OK)
        return result;
    try {
        out.resize(FirstCapacity(maxLength, srcLen));
    } catch (const std::bad_alloc&) {
        LzmaDec_FreeProbs(&decoder, &g_alloc);
        return SZ_ERROR_MEM;
    }
    // The output is the decoder's dictionary, as in the SDK's one-call decoder; when it is full
    // before the stream ends it is enlarged and the decoder told where it now lies.
    decoder.dic = out.data();
    decoder.dicBufSize = out.size();
    LzmaDec_Init(&decoder);
    size_t inPos = 0;
    SRes result = SZ_OK;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    for (;;) {
        SizeT inLen = srcLen - inPos;
        result = LzmaDec_DecodeToDic(&decoder, out.size(), src + inPos, &inLen, LZMA_FINISH_ANY, &status);
        inPos += inLen;
        if (result != SZ_OK || status != LZMA_STATUS_NOT_FINISHED || decoder.dicPos < out.size() ||
            out.size() == maxLength)
            break;
        const size_t grown = out.size() > maxLength / 2 ? maxLength : out.size() * 2;
        try {
            out.resize(grown);
        } catch (const std::bad_alloc&) {
            result = SZ_ERROR_MEM;
            break;
        }
        decoder.dic = out.data();
        decoder.dicBufSize = out.size();
    }
    if (result == SZ_OK && status == LZMA_STATUS_NEEDS_MORE_INPUT)
        result = SZ_ERROR_INPUT_EOF;
    out.resize(decoder.dicPos);
    LzmaDec_FreeProbs(&decoder, &g_alloc);
    return result;
}
