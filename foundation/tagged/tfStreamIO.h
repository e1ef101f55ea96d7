#pragma once
// The byte stream of the tagged format and its value encodings. Values are little-endian and
// packed; every transfer is all or nothing, and a transfer of zero bytes fails, as it does on the
// file stream that stored files were written through. Writers that may have nothing to write
// (an empty text, an empty block) therefore skip the transfer instead of calling it.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

class ArchiveStream;

class tfStreamIO {
public:
    virtual ~tfStreamIO();
    // The stream cannot be used.
    virtual bool IsFailed() const = 0;
    virtual bool Read(void* buffer, uint32_t count) = 0;
    virtual bool Write(const void* buffer, uint32_t count) = 0;
    // From the start of the stream, or from the current position when relative is set.
    virtual bool Seek(int64_t offset, bool relative) = 0;
    virtual bool IsAtEnd() = 0;
    // The bytes left to read from the current position, or -1 when the stream cannot tell (a
    // stream being written). Readers check stored sizes and counts against it before they seek
    // or allocate.
    virtual int64_t GetRemaining() { return -1; }
};

// A standard file, opened "wb" with the write flag and "rb" without; a null or empty path
// leaves it closed.
class tfFileIO : public tfStreamIO {
public:
    tfFileIO(const std::filesystem::path& path, bool write);
    ~tfFileIO() override;
    tfFileIO(const tfFileIO&) = delete;
    tfFileIO& operator=(const tfFileIO&) = delete;

    bool IsFailed() const override { return m_file == nullptr; }
    bool Read(void* buffer, uint32_t count) override;
    bool Write(const void* buffer, uint32_t count) override;
    bool Seek(int64_t offset, bool relative) override;
    bool IsAtEnd() override;
    int64_t GetRemaining() override;

private:
    std::FILE* m_file = nullptr;
    bool m_write = false;
    int64_t m_length = -1; // of a file opened for reading
};

// Bytes in memory, read and written at one position; the same transfer rules as the file.
class tfMemoryIO : public tfStreamIO {
public:
    tfMemoryIO() = default;
    explicit tfMemoryIO(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    bool IsFailed() const override { return false; }
    bool Read(void* buffer, uint32_t count) override;
    bool Write(const void* buffer, uint32_t count) override;
    bool Seek(int64_t offset, bool relative) override;
    bool IsAtEnd() override { return m_pos >= m_bytes.size(); }
    int64_t GetRemaining() override { return static_cast<int64_t>(m_bytes.size() - std::min(m_pos, m_bytes.size())); }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    size_t Position() const { return m_pos; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};

// Writes into an archive stream (the temporary file of a safe save); reading and seeking fail.
class tfArchiveWriteIO : public tfStreamIO {
public:
    explicit tfArchiveWriteIO(ArchiveStream& stream) : m_stream(stream) {}
    bool IsFailed() const override { return false; }
    bool Read(void*, uint32_t) override { return false; }
    bool Write(const void* buffer, uint32_t count) override;
    bool Seek(int64_t, bool) override { return false; }
    bool IsAtEnd() override { return false; }

private:
    ArchiveStream& m_stream;
};

// Raw values of 1 to 72 bytes as held in memory (byte, u16, u32, double, GUID, gePoint2,
// gePoint3, geBox2, geMatrix3); false on a failed transfer or without a stream.
bool tfWriteBytes(tfStreamIO* stream, const void* value, uint32_t count);
bool tfReadBytes(tfStreamIO* stream, void* value, uint32_t count);
inline bool tfWrite1(tfStreamIO* s, const void* v) { return tfWriteBytes(s, v, 1); }
inline bool tfWrite2(tfStreamIO* s, const void* v) { return tfWriteBytes(s, v, 2); }
inline bool tfWrite4(tfStreamIO* s, const void* v) { return tfWriteBytes(s, v, 4); }
inline bool tfWrite8(tfStreamIO* s, const void* v) { return tfWriteBytes(s, v, 8); }
inline bool tfWrite16(tfStreamIO* s, const void* v) { return tfWriteBytes(s, v, 16); }
inline bool tfWrite24(tfStreamIO* s, const void* v) { return tfWriteBytes(s, v, 24); }
inline bool tfWrite32(tfStreamIO* s, const void* v) { return tfWriteBytes(s, v, 32); }
inline bool tfWrite72(tfStreamIO* s, const void* v) { return tfWriteBytes(s, v, 72); }
inline bool tfRead1(tfStreamIO* s, void* v) { return tfReadBytes(s, v, 1); }
inline bool tfRead2(tfStreamIO* s, void* v) { return tfReadBytes(s, v, 2); }
inline bool tfRead4(tfStreamIO* s, void* v) { return tfReadBytes(s, v, 4); }
inline bool tfRead8(tfStreamIO* s, void* v) { return tfReadBytes(s, v, 8); }
inline bool tfRead16(tfStreamIO* s, void* v) { return tfReadBytes(s, v, 16); }
inline bool tfRead24(tfStreamIO* s, void* v) { return tfReadBytes(s, v, 24); }
inline bool tfRead32(tfStreamIO* s, void* v) { return tfReadBytes(s, v, 32); }
inline bool tfRead72(tfStreamIO* s, void* v) { return tfReadBytes(s, v, 72); }

// Any of the raw values above by its type.
template <class T> bool tfWriteValue(tfStreamIO* s, const T& v)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return tfWriteBytes(s, &v, sizeof(T));
}
template <class T> bool tfReadValue(tfStreamIO* s, T& v)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return tfReadBytes(s, &v, sizeof(T));
}

// Tagged string: byte 1, u16 count n, n UTF-16 code units; at most 65535 units. An empty text is
// the byte and a count of 0.
bool tfWriteString(tfStreamIO* stream, const std::u16string& text);
bool tfReadString(tfStreamIO* stream, std::u16string& text);
uint32_t tfStringSize(const std::u16string& text);
// The u16 count and the code units of a tagged string, after its leading byte.
bool tfReadCountedText(tfStreamIO* stream, std::u16string& text);

// Sized integer: u16 byte count 4, then the signed 32-bit value. A stored count other than 4 is
// not one this program writes and fails the read.
bool tfWriteSizedInt(tfStreamIO* stream, int32_t value);
bool tfReadSizedInt(tfStreamIO* stream, int32_t& value);
constexpr uint32_t tfSizedIntSize = 6;

// True when count more bytes can be read: the stream holds them, or cannot tell.
bool tfCanRead(tfStreamIO* stream, uint64_t count);
