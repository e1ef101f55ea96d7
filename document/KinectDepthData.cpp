#include "document/KinectDepthData.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <new>

#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"

namespace {

constexpr uint16_t kPayloadVersion = 1;

// Reads count values of the element type after a header; the count is checked against the
// bytes left before anything is allocated.
template <class T> int ReadBlock(tfStreamIO* stream, size_t count, std::vector<T>& values)
{
    const uint64_t bytes = uint64_t(count) * sizeof(T);
    if (!tfCanRead(stream, bytes) || bytes > UINT32_MAX)
        return tfErrRead;
    try {
        values.assign(count, T{});
    } catch (const std::bad_alloc&) {
        return tfErrMemory;
    }
    if (count > 0 && !stream->Read(values.data(), uint32_t(bytes))) {
        values.clear();
        return tfErrRead;
    }
    return tfOK;
}

bool WriteWord(tfStreamIO* stream, uint16_t value) { return tfWriteValue(stream, value); }

// The header words (the version first), then the block, which must hold expectedCount values.
template <class T> int WritePayload(tfStreamIO* stream, std::initializer_list<uint16_t> header,
                                    const std::vector<T>& block, size_t expectedCount)
{
    if (!stream)
        return tfErrNoStream;
    if (block.empty())
        return tfErrNothing;
    // A damaged frame would write a payload its header does not describe; one too large for a
    // record's 32-bit size cannot be stored.
    if (block.size() != expectedCount || block.size() * sizeof(T) > UINT32_MAX - 64)
        return tfErrWrite;
    for (uint16_t word : header)
        if (!WriteWord(stream, word))
            return tfErrWrite;
    return stream->Write(block.data(), uint32_t(block.size() * sizeof(T))) ? tfOK : tfErrWrite;
}

// The version, then the header words, the last two the width and the height; then width x height
// x perPixel values into the empty block.
template <class T, size_t N>
int ReadPayload(tfStreamIO* stream, std::array<uint16_t, N>& words, size_t perPixel, std::vector<T>& block)
{
    if (!stream)
        return tfErrNoStream;
    if (!block.empty())
        return tfErrNotEmpty;
    uint16_t version = 0;
    if (!tfReadValue(stream, version))
        return tfErrWrite;
    for (uint16_t& word : words)
        if (!tfReadValue(stream, word))
            return tfErrWrite;
    if (version > kPayloadVersion)
        return tfErrVersion;
    return ReadBlock(stream, size_t(words[N - 2]) * words[N - 1] * perPixel, block);
}

} // namespace

uint32_t KinectDepthData::GetSize() const { return 8 + 2 * uint32_t(width) * uint32_t(height); }

int KinectDepthData::Write(tfStreamIO* stream) const
{
    return WritePayload(stream, {kPayloadVersion, kept, width, height}, samples, size_t(width) * height);
}

int KinectDepthData::Read(tfStreamIO* stream)
{
    std::array<uint16_t, 3> words{};
    const int code = ReadPayload(stream, words, 1, samples);
    if (code == tfOK) {
        kept = words[0];
        width = words[1];
        height = words[2];
    }
    return code;
}

uint32_t KinectImageData::GetSize() const { return 6 + 3 * uint32_t(width) * uint32_t(height); }

int KinectImageData::Write(tfStreamIO* stream) const
{
    return WritePayload(stream, {kPayloadVersion, width, height}, pixels, size_t(width) * height * 3);
}

int KinectImageData::Read(tfStreamIO* stream)
{
    std::array<uint16_t, 2> words{};
    const int code = ReadPayload(stream, words, 3, pixels);
    if (code == tfOK) {
        width = words[0];
        height = words[1];
    }
    return code;
}
