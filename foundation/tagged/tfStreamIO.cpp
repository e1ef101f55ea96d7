/*
 * Moves bytes between the tagged format and a file, a memory block or an archive stream, and
 * builds the format's strings and sized integers on top. The value helpers go through tfWriteBytes
 * and tfReadBytes, which turn a missing stream into a plain false. Each stream refuses a null
 * buffer or a zero count itself, so callers with nothing to transfer must skip the call.
 */
#include "foundation/tagged/tfStreamIO.h"

#include <cstring>

#include "platform/Archive.h"

tfStreamIO::~tfStreamIO() = default;

tfFileIO::tfFileIO(const std::filesystem::path& path, bool write) : m_write(write)
{
    if (path.empty())
        return;
    m_file = std::fopen(path.c_str(), write ? "wb" : "rb");
    if (m_file && !write) {
        if (std::fseek(m_file, 0, SEEK_END) == 0)
            m_length = std::ftell(m_file);
        // A file whose length cannot be found or that cannot be rewound is closed again, so
        // IsFailed reports it and an open reading file has a known length.
        if (m_length < 0 || std::fseek(m_file, 0, SEEK_SET) != 0) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }
}

tfFileIO::~tfFileIO()
{
    if (m_file)
        std::fclose(m_file);
}

bool tfFileIO::Read(void* buffer, uint32_t count)
{
    // The count is passed as the size of one item, so a result of 1 means that all bytes arrived;
    // a short read gives 0.
    return buffer && m_file && !m_write && count >= 1 && std::fread(buffer, count, 1, m_file) == 1;
}

bool tfFileIO::Write(const void* buffer, uint32_t count)
{
    return buffer && m_file && m_write && count >= 1 && std::fwrite(buffer, count, 1, m_file) == 1;
}

bool tfFileIO::Seek(int64_t offset, bool relative)
{
    return m_file && std::fseek(m_file, static_cast<long>(offset), relative ? SEEK_CUR : SEEK_SET) == 0;
}

// The end flag is set only by a read that runs past the end: after reading exactly the last byte
// this is still false, while GetRemaining already gives 0.
bool tfFileIO::IsAtEnd() { return m_file && std::feof(m_file) != 0; }

int64_t tfFileIO::GetRemaining()
{
    if (!m_file || m_write)
        return -1;
    const long pos = std::ftell(m_file);
    // A seek may go past the end; at position 120 of a 100-byte file this gives 0 and not -20,
    // which would look like an unknown length.
    return pos < 0 ? -1 : std::max<int64_t>(0, m_length - pos);
}

bool tfMemoryIO::Read(void* buffer, uint32_t count)
{
    // The position is compared first so that the unsigned subtraction cannot wrap. With 10 bytes
    // and position 8, a read of 4 fails and moves nothing.
    if (!buffer || count < 1 || m_pos > m_bytes.size() || m_bytes.size() - m_pos < count)
        return false;
    std::memcpy(buffer, m_bytes.data() + m_pos, count);
    m_pos += count;
    return true;
}

bool tfMemoryIO::Write(const void* buffer, uint32_t count)
{
    if (!buffer || count < 1)
        return false;
    // Overwrites in place and grows only by what passes the end: 4 bytes written at position 8 of
    // 10 make 12.
    if (m_bytes.size() < m_pos + count)
        m_bytes.resize(m_pos + count);
    std::memcpy(m_bytes.data() + m_pos, buffer, count);
    m_pos += count;
    return true;
}

bool tfMemoryIO::Seek(int64_t offset, bool relative)
{
    const int64_t target = (relative ? static_cast<int64_t>(m_pos) : 0) + offset;
    // The end itself is a valid target, for appending; a refused seek keeps the position.
    if (target < 0 || target > static_cast<int64_t>(m_bytes.size()))
        return false;
    m_pos = static_cast<size_t>(target);
    return true;
}

bool tfArchiveWriteIO::Write(const void* buffer, uint32_t count)
{
    if (!buffer || count < 1)
        return false;
    // The archive stream reports failure by throwing, which becomes the false that callers here
    // expect.
    try {
        m_stream.Write(buffer, count);
        return true;
    } catch (const ArchiveError&) {
        return false;
    }
}

bool tfWriteBytes(tfStreamIO* stream, const void* value, uint32_t count)
{
    return stream && stream->Write(value, count);
}

bool tfReadBytes(tfStreamIO* stream, void* value, uint32_t count) { return stream && stream->Read(value, count); }

bool tfWriteString(tfStreamIO* stream, const std::u16string& text)
{
    // Checked before the narrowing below, where 65536 units would become a count of 0.
    if (text.size() > 0xFFFF)
        return false;
    const uint8_t marker = 1;
    const uint16_t count = static_cast<uint16_t>(text.size());
    if (!tfWriteValue(stream, marker) || !tfWriteValue(stream, count))
        return false;
    return count == 0 || tfWriteBytes(stream, text.data(), 2u * count);
}

bool tfReadString(tfStreamIO* stream, std::u16string& text)
{
    uint8_t marker = 0;
    return tfReadValue(stream, marker) && marker == 1 && tfReadCountedText(stream, text);
}

bool tfReadCountedText(tfStreamIO* stream, std::u16string& text)
{
    uint16_t count = 0;
    if (!tfReadValue(stream, count))
        return false;
    // Read into a local text so that the caller's text changes only on success.
    std::u16string chars(count, u'\0');
    if (count > 0 && !tfReadBytes(stream, chars.data(), 2u * count))
        return false;
    text = std::move(chars);
    return true;
}

// Must match tfWriteString: one marker byte, two count bytes and two per unit, so three units take
// 9 bytes.
uint32_t tfStringSize(const std::u16string& text) { return 2u * static_cast<uint32_t>(text.size()) + 3u; }

bool tfWriteSizedInt(tfStreamIO* stream, int32_t value)
{
    const uint16_t count = 4;
    return tfWriteValue(stream, count) && tfWriteValue(stream, value);
}

bool tfReadSizedInt(tfStreamIO* stream, int32_t& value)
{
    uint16_t count = 0;
    return tfReadValue(stream, count) && count == 4 && tfReadValue(stream, value);
}

bool tfCanRead(tfStreamIO* stream, uint64_t count)
{
    // Without a stream the answer is also true; the read that follows is what fails.
    const int64_t remaining = stream ? stream->GetRemaining() : -1;
    return remaining < 0 || count <= static_cast<uint64_t>(remaining);
}
