#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "document/kcdBufferedStream.h"
#include "foundation/files/utSSFile.h"
#include "platform/Archive.h"
#include "platform/System.h"

namespace {

constexpr unsigned kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// What an archive's reads give, one after another, and where the stream ran out.
struct Reads {
    std::vector<std::vector<uint8_t>> pieces;
    std::vector<size_t> remaining;
    size_t endedAt = SIZE_MAX; // the read that threw EndOfFile
};

Reads ReadThrough(ArchiveStream& stream, const std::vector<size_t>& sizes)
{
    Reads reads;
    Archive ar(stream, Archive::Load);
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::vector<uint8_t> piece(sizes[i]);
        try {
            ar.Read(piece.data(), piece.size());
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.GetCause(), ArchiveError::EndOfFile);
            reads.endedAt = i;
            break;
        }
        reads.pieces.push_back(std::move(piece));
        reads.remaining.push_back(ar.Remaining().value_or(SIZE_MAX));
    }
    return reads;
}

} // namespace

// The archive takes small reads from the buffered stream's buffer in place: the bytes, what is
// left and where a short stream ends must be those of reading the same bytes from memory, for
// reads across the buffer's ends, reads as long as the buffer or longer, and empty reads.
TEST(kcdBufferedStream, ArchiveReadsGiveTheBytesReadingFromMemoryGives)
{
    const std::filesystem::path folder = System::MakeTemporaryFolder("calvora-buffered-");
    const std::string path = (folder / "stream.kjb3d").string();
    std::vector<uint8_t> bytes(3 * kcdBufferedStream::kSize + 123);
    uint32_t seed = 12345;
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    {
        utSSFile file;
        ASSERT_TRUE(file.Create(path, kCreate));
        CompoundStreamFile stream;
        ASSERT_TRUE(file.CreateStream("Data", stream, kCreate));
        stream.Write(bytes.data(), bytes.size());
        ASSERT_TRUE(stream.Close());
        ASSERT_TRUE(file.Close());
    }
    const size_t k = kcdBufferedStream::kSize;
    const std::vector<std::vector<size_t>> patterns = {
        {4, 8, 2, 1, 4, 8, 8, 8, 4, 4, 2, 2, 1, 1, 16, 4096, 3, 4},    // small, then a buffer's worth
        {k - 3, 8, k - 5, 0, 1, k, 2 * k, 7, 8},                       // across the buffer's end; past the end
        {1, k + 1, 4, k - 1, 1, 2, 3, 4, 5, 6, 7, 8, 120, 4, 4, 2, 9}, // a long read while bytes wait
        {3 * k + 120, 2, 1, 1},                                        // to the last byte, then one more
    };
    for (const auto& sizes : patterns) {
        MemoryArchiveStream memory(bytes);
        const Reads expected = ReadThrough(memory, sizes);
        utSSFile file;
        ASSERT_TRUE(file.Open(path, kRead));
        CompoundStreamFile stream;
        ASSERT_TRUE(file.OpenStream("Data", stream, kRead));
        kcdBufferedStream buffered(stream);
        const Reads got = ReadThrough(buffered, sizes);
        EXPECT_EQ(got.pieces, expected.pieces);
        EXPECT_EQ(got.remaining, expected.remaining);
        EXPECT_EQ(got.endedAt, expected.endedAt);
        file.Close();
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// The archive puts small writes into the buffered stream's buffer in place: the stream must come
// out as the same archive's writes to memory, in order, for values, writes that fill the buffer
// to its last byte or cross its end, writes as long as the buffer or longer, lasting writes and
// empty writes.
TEST(kcdBufferedStream, ArchiveWritesGiveTheBytesWritingToMemoryGives)
{
    const std::filesystem::path folder = System::MakeTemporaryFolder("calvora-buffered-");
    const std::string path = (folder / "stream.kjb3d").string();
    std::vector<uint8_t> source(4 * kcdBufferedStream::kSize);
    uint32_t seed = 987;
    for (uint8_t& b : source) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    const size_t k = kcdBufferedStream::kSize;
    // Raw writes of these sizes (taken from the source in turn), with values between them.
    const std::vector<std::vector<size_t>> patterns = {
        {k - 7, 7, 1, 0, k, 3},     // to the buffer's last byte, then a full buffer
        {5, k - 4, k + 1, 2, 0, 9}, // across the end; longer than the buffer while bytes wait
        {2 * k + 5, 1, k - 1, k},   // long first; the rest to exactly the end
    };
    auto writeAll = [&](Archive& ar, const std::vector<size_t>& sizes) {
        size_t from = 0;
        for (size_t i = 0; i < sizes.size(); ++i) {
            ar << int32_t(-5 - int32_t(i)) << 1.5 << uint8_t(i) << std::string("text");
            if (i % 2)
                ar.WriteLasting(source.data() + from, sizes[i]);
            else
                ar.Write(source.data() + from, sizes[i]);
            from = (from + sizes[i]) % k;
        }
        ar << -0.0f << uint16_t(0xFFFE) << int64_t(-1);
    };
    for (const auto& sizes : patterns) {
        MemoryArchiveStream memory;
        {
            Archive ar(memory, Archive::Store);
            writeAll(ar, sizes);
        }
        {
            utSSFile file;
            ASSERT_TRUE(file.Create(path, kCreate));
            CompoundStreamFile stream;
            ASSERT_TRUE(file.CreateStream("Data", stream, kCreate));
            kcdBufferedStream buffered(stream);
            Archive ar(buffered, Archive::Store);
            writeAll(ar, sizes);
            buffered.Flush();
            ASSERT_TRUE(stream.Close());
            ASSERT_TRUE(file.Close());
        }
        utSSFile file;
        ASSERT_TRUE(file.Open(path, kRead));
        CompoundStreamFile stream;
        ASSERT_TRUE(file.OpenStream("Data", stream, kRead));
        std::vector<uint8_t> written(size_t(stream.GetLength()));
        ASSERT_EQ(stream.Read(written.data(), written.size()), written.size());
        EXPECT_EQ(written, memory.Bytes());
        file.Close();
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
