#include "foundation/files/LzmaCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/System.h"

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

CLzmaEncProps EncoderProps(int level, unsigned dictSize, int lc, int lp, int pb, int fb, int numThreads)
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
    return props;
}

// The pieces as the encoder's input stream.
struct PiecesInput {
    ISeqInStream stream;
    const LzmaPiece* pieces;
    size_t count;
    size_t index = 0, offset = 0;

    static SRes Read(void* self, void* buffer, size_t* size)
    {
        auto* in = static_cast<PiecesInput*>(self);
        auto* out = static_cast<uint8_t*>(buffer);
        size_t done = 0;
        while (done < *size && in->index < in->count) {
            const LzmaPiece& piece = in->pieces[in->index];
            const size_t take = std::min(*size - done, piece.size - in->offset);
            if (take > 0)
                std::memcpy(out + done, piece.data + in->offset, take);
            done += take;
            in->offset += take;
            if (in->offset == piece.size) {
                ++in->index;
                in->offset = 0;
            }
        }
        *size = done;
        return SZ_OK;
    }
};

// The caller's buffer as the encoder's output stream; overflow as the one-call encoder reports it.
struct BufferOutput {
    ISeqOutStream stream;
    uint8_t* data;
    size_t left;
    bool overflow = false;

    static size_t Write(void* self, const void* bytes, size_t size)
    {
        auto* out = static_cast<BufferOutput*>(self);
        if (out->left < size) {
            size = out->left;
            out->overflow = true;
        }
        std::memcpy(out->data, bytes, size);
        out->data += size;
        out->left -= size;
        return size;
    }
};

} // namespace

int LzmaCompress(uint8_t* dest, size_t* destLen, const uint8_t* src, size_t srcLen, uint8_t* outProps,
                 size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp, int pb, int fb, int numThreads)
{
    const CLzmaEncProps props = EncoderProps(level, dictSize, lc, lp, pb, fb, numThreads);
    SizeT written = *destLen;
    SizeT propsSize = *outPropsSize;
    const SRes result =
        LzmaEncode(dest, &written, src, srcLen, &props, outProps, &propsSize, 0, nullptr, &g_alloc, &g_alloc);
    *destLen = written;
    *outPropsSize = propsSize;
    return result;
}

int LzmaCompressPieces(uint8_t* dest, size_t* destLen, const LzmaPiece* pieces, size_t count, uint8_t* outProps,
                       size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp, int pb, int fb,
                       int numThreads)
{
    const CLzmaEncProps props = EncoderProps(level, dictSize, lc, lp, pb, fb, numThreads);
    CLzmaEncHandle encoder = LzmaEnc_Create(&g_alloc);
    if (!encoder)
        return SZ_ERROR_MEM;
    PiecesInput in{{&PiecesInput::Read}, pieces, count};
    BufferOutput out{{&BufferOutput::Write}, dest, *destLen};
    SizeT propsSize = *outPropsSize;
    SRes result = LzmaEnc_SetProps(encoder, &props);
    if (result == SZ_OK)
        result = LzmaEnc_WriteProperties(encoder, outProps, &propsSize);
    if (result == SZ_OK)
        result = LzmaEnc_Encode(encoder, &out.stream, &in.stream, nullptr, &g_alloc, &g_alloc);
    LzmaEnc_Destroy(encoder, &g_alloc, &g_alloc);
    *destLen -= out.left;
    *outPropsSize = propsSize;
    return out.overflow ? SZ_ERROR_OUTPUT_EOF : result;
}

namespace {

// The decoding loop of both forms. grow(size) makes the output at least size bytes, keeping
// what it holds, and returns where it lies now, or null when memory is short; done(size) trims
// it to the bytes decoded.
template <class Grow, class Done> int Uncompress(size_t maxLength, const uint8_t* src, size_t srcLen,
                                                 const uint8_t* props, size_t propsSize, Grow&& grow, Done&& done)
{
    done(0);
    if (propsSize != LzmaPropsSize)
        return SZ_ERROR_UNSUPPORTED;
    if (maxLength == 0)
        return SZ_OK;
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    if (const SRes result = LzmaDec_AllocateProbs(&decoder, props, LzmaPropsSize, &g_alloc); result != SZ_OK)
        return result;
    size_t capacity = FirstCapacity(maxLength, srcLen);
    uint8_t* dic = grow(capacity);
    if (!dic) {
        LzmaDec_FreeProbs(&decoder, &g_alloc);
        return SZ_ERROR_MEM;
    }
    // The output is the decoder's dictionary, as in the SDK's one-call decoder; when it is full
    // before the stream ends it is enlarged and the decoder told where it now lies.
    decoder.dic = dic;
    decoder.dicBufSize = capacity;
    LzmaDec_Init(&decoder);
    size_t inPos = 0;
    SRes result = SZ_OK;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    for (;;) {
        SizeT inLen = srcLen - inPos;
        result = LzmaDec_DecodeToDic(&decoder, capacity, src + inPos, &inLen, LZMA_FINISH_ANY, &status);
        inPos += inLen;
        if (result != SZ_OK || status != LZMA_STATUS_NOT_FINISHED || decoder.dicPos < capacity || capacity == maxLength)
            break;
        capacity = capacity > maxLength / 2 ? maxLength : capacity * 2;
        dic = grow(capacity);
        if (!dic) {
            result = SZ_ERROR_MEM;
            break;
        }
        decoder.dic = dic;
        decoder.dicBufSize = capacity;
    }
    if (result == SZ_OK && status == LZMA_STATUS_NEEDS_MORE_INPUT)
        result = SZ_ERROR_INPUT_EOF;
    done(decoder.dicPos);
    LzmaDec_FreeProbs(&decoder, &g_alloc);
    return result;
}

} // namespace

int LzmaUncompress(std::vector<uint8_t>& out, size_t maxLength, const uint8_t* src, size_t srcLen, const uint8_t* props,
                   size_t propsSize)
{
    auto grow = [&out](size_t size) -> uint8_t* {
        try {
            out.resize(size);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return out.data();
    };
    return Uncompress(maxLength, src, srcLen, props, propsSize, grow, [&out](size_t size) { out.resize(size); });
}

int LzmaUncompress(LzmaBlock& out, size_t maxLength, const uint8_t* src, size_t srcLen, const uint8_t* props,
                   size_t propsSize)
{
    // realloc moves a large block by remapping its pages, not by copying them.
    auto grow = [&out](size_t size) -> uint8_t* {
        auto* bytes = static_cast<uint8_t*>(std::realloc(out.bytes.get(), size));
        if (!bytes)
            return nullptr;
        (void)out.bytes.release();
        out.bytes.reset(bytes);
        return bytes;
    };
    auto done = [&out](size_t size) {
        out.size = size;
        if (size == 0)
            out.bytes.reset();
    };
    return Uncompress(maxLength, src, srcLen, props, propsSize, grow, done);
}

size_t LzmaDecodeWindow(uint32_t dictionarySize, size_t maxLength, size_t srcLen)
{
    // A window no larger than the output never wraps, so a damaged dictionary size costs nothing;
    // nor does a damaged stored size: the output can be no longer than the input can expand to.
    // Each match of the longest length costs at least fourteen of the range coder's most likely
    // decisions, about 0.3 bits, so one byte in yields well under 65536 bytes out.
    constexpr size_t kMostExpansion = size_t(1) << 16, kExpansionSlack = size_t(1) << 20;
    const size_t reachable =
        srcLen < (SIZE_MAX - kExpansionSlack) / kMostExpansion ? srcLen * kMostExpansion + kExpansionSlack : SIZE_MAX;
    return std::min<size_t>({size_t(dictionarySize), maxLength, reachable});
}

int LzmaUncompressAfterHead(uint8_t* head, size_t headSize, LzmaBlock& rest, size_t maxLength, const uint8_t* src,
                            size_t srcLen, const uint8_t* props, size_t propsSize)
{
    rest.bytes.reset();
    rest.size = 0;
    if (propsSize != LzmaPropsSize)
        return SZ_ERROR_UNSUPPORTED;
    if (maxLength == 0)
        return SZ_OK;
    CLzmaProps stream;
    if (const SRes result = LzmaProps_Decode(&stream, props, unsigned(propsSize)); result != SZ_OK)
        return result;
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    if (const SRes result = LzmaDec_AllocateProbs(&decoder, props, unsigned(propsSize), &g_alloc); result != SZ_OK)
        return result;
    const size_t window = LzmaDecodeWindow(stream.dicSize, maxLength, srcLen);
    std::unique_ptr<uint8_t, LzmaBlock::Free> dictionary(static_cast<uint8_t*>(std::malloc(window)));
    if (!dictionary) {
        LzmaDec_FreeProbs(&decoder, &g_alloc);
        return SZ_ERROR_MEM;
    }
    decoder.dic = dictionary.get();
    decoder.dicBufSize = window;
    LzmaDec_Init(&decoder);

    const size_t headWanted = std::min(headSize, maxLength);
    const size_t restMax = maxLength - headWanted;
    size_t decoded = 0, inPos = 0, capacity = 0;
    SRes result = SZ_OK;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    while (decoded < maxLength) {
        uint8_t* to = nullptr;
        size_t wanted = 0;
        if (decoded < headWanted) {
            to = head + decoded;
            wanted = headWanted - decoded;
        } else {
            const size_t at = decoded - headWanted;
            if (at == capacity) {
                // Reserved at once up to 64 MB: smaller heap blocks would be copied at each doubling,
                // larger ones are remapped; pages are only touched as bytes arrive.
                const size_t next = capacity == 0
                                        ? std::min(restMax, std::max(FirstCapacity(restMax, srcLen), size_t(64) << 20))
                                    : capacity > restMax / 2 ? restMax
                                                             : capacity * 2;
                auto* bytes = static_cast<uint8_t*>(std::realloc(rest.bytes.get(), next));
                if (!bytes) {
                    result = SZ_ERROR_MEM;
                    break;
                }
                (void)rest.bytes.release();
                rest.bytes.reset(bytes);
                System::AdviseHugePages(bytes, next);
                capacity = next;
            }
            to = rest.bytes.get() + at;
            wanted = capacity - at;
        }
        SizeT outLen = wanted, inLen = srcLen - inPos;
        result = LzmaDec_DecodeToBuf(&decoder, to, &outLen, src + inPos, &inLen, LZMA_FINISH_ANY, &status);
        inPos += inLen;
        decoded += outLen;
        if (result != SZ_OK || outLen < wanted)
            break;
    }
    if (result == SZ_OK && status == LZMA_STATUS_NEEDS_MORE_INPUT)
        result = SZ_ERROR_INPUT_EOF;
    rest.size = decoded > headWanted ? decoded - headWanted : 0;
    if (rest.size == 0)
        rest.bytes.reset();
    LzmaDec_FreeProbs(&decoder, &g_alloc);
    return result;
}
