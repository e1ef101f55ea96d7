/*
 * Writes and reads the payloads of the small record kinds. A write first lets
 * tfTaggedRecord::Write put out the header, stops on its code if that fails, and then adds the
 * payload fields in a fixed order; ReadPayload expects the stream just behind the header and takes
 * the same fields in the same order. The two must change together with GetSize, which counts the
 * same bytes.
 */
#include "foundation/tagged/tfRecords.h"

#include <chrono>
#include <cstring>
#include <new>

#include "foundation/tagged/tfStreamIO.h"
#include "platform/Text.h"

const uint8_t tfFileIdentifierRecord::IdentifierBytes[16] = {0x7D, 0x82, 0xAE, 0xA4, 0x91, 0x69, 0xF7, 0x43,
                                                             0xA3, 0x75, 0x09, 0xDD, 0xF9, 0x13, 0x59, 0xE7};

tfFileIdentifierRecord::tfFileIdentifierRecord(uint16_t id) : tfTaggedRecord(tfTagFileIdentifier, id, 1)
{
    // The size is set in each derived constructor because a virtual call made from the base
    // constructor would not reach this class's GetSize.
    m_size = GetSize();
}

int tfFileIdentifierRecord::Write(tfStreamIO* stream)
{
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    return tfWrite16(stream, IdentifierBytes) ? tfOK : tfErrWrite;
}

int tfFileIdentifierRecord::ReadPayload(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    uint8_t bytes[16];
    if (!tfRead16(stream, bytes))
        return tfErrRead;
    // All 16 bytes must match, which separates a readable but foreign file (tfErrNotIdentifier)
    // from a truncated one (tfErrRead).
    return std::memcmp(bytes, IdentifierBytes, 16) == 0 ? tfOK : tfErrNotIdentifier;
}

tfTimeRecord::tfTimeRecord(uint16_t id) : tfTaggedRecord(tfTagTime, id, 1)
{
    m_size = GetSize();
    SetNow();
}

void tfTimeRecord::SetNow()
{
    // The cast drops fractions of a second: 1.9 s after the epoch is stored as 1.
    m_time =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int tfTimeRecord::Write(tfStreamIO* stream)
{
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    return tfWriteValue(stream, m_time) ? tfOK : tfErrWrite;
}

int tfTimeRecord::ReadPayload(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    return tfReadValue(stream, m_time) ? tfOK : tfErrRead;
}

tfVersionInfoRecord::tfVersionInfoRecord(uint16_t id, uint16_t first, uint16_t second)
    : tfTaggedRecord(tfTagVersionInfo, id, 1), m_first(first), m_second(second)
{
    m_size = GetSize();
}

int tfVersionInfoRecord::Write(tfStreamIO* stream)
{
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    return tfWriteValue(stream, m_first) && tfWriteValue(stream, m_second) ? tfOK : tfErrWrite;
}

int tfVersionInfoRecord::ReadPayload(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    return tfReadValue(stream, m_first) && tfReadValue(stream, m_second) ? tfOK : tfErrRead;
}

// The text is cut before the size is taken, so a 70000-unit text is kept as 63999 units and
// GetSize gives HeaderSize + 3 + 127998. The cut applies only here; a text read from a stream can
// hold up to 65535 units.
tfTextRecord::tfTextRecord(uint16_t tag, uint16_t id, uint16_t version, const std::u16string& text)
    : tfTaggedRecord(tag, id, version), m_text(text.substr(0, MaxLength))
{
    m_size = GetSize();
}

std::string tfTextRecord::GetTextUtf8() const { return Utf16ToUtf8(m_text); }

int tfTextRecord::Write(tfStreamIO* stream)
{
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    // The payload is a tagged string whose leading byte is the payload version 1.
    return tfWriteString(stream, m_text) ? tfOK : tfErrWrite;
}

int tfTextRecord::ReadPayload(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    // The leading byte is read here rather than through tfReadString, so that an unknown payload
    // version is reported as tfErrVersion and not as a plain read error.
    uint8_t version = 0;
    if (!tfReadValue(stream, version))
        return tfErrRead;
    if (version != 1)
        return tfErrVersion;
    return tfReadCountedText(stream, m_text) ? tfOK : tfErrRead;
}

tfThumbnailRecord::tfThumbnailRecord(uint16_t id, uint32_t count, const void* bytes)
    : tfTaggedRecord(tfTagThumbnail, id, 1)
{
    if (count > 0 && bytes) {
        try {
            m_bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
        } catch (const std::bad_alloc&) {
            // When memory runs out the record is still built, but without an image, and its size
            // then counts only the header and the zero count.
            m_bytes.clear();
        }
    }
    m_size = GetSize();
}

int tfThumbnailRecord::Write(tfStreamIO* stream)
{
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    const uint32_t count = static_cast<uint32_t>(m_bytes.size());
    if (!tfWriteValue(stream, count))
        return tfErrWrite;
    // An empty image ends with its count, because a transfer of zero bytes fails.
    if (count > 0 && !tfWriteBytes(stream, m_bytes.data(), count))
        return tfErrWrite;
    return tfOK;
}

int tfThumbnailRecord::ReadPayload(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    uint32_t count = 0;
    if (!tfReadValue(stream, count))
        return tfErrRead;
    if (count == 0)
        return tfOK;
    // The stored count is checked against the bytes left before memory is taken, so a damaged
    // count such as 0xFFFFFFFF fails here instead of asking for 4 GB. A stream that cannot tell
    // its length passes, and the catch below handles a failed allocation.
    if (!tfCanRead(stream, count))
        return tfErrRead;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(count);
    } catch (const std::bad_alloc&) {
        return tfErrMemory;
    }
    if (!tfReadBytes(stream, bytes.data(), count))
        return tfErrRead;
    // Replaced only after the whole block has arrived, so a failed read leaves the held bytes as
    // they were.
    m_bytes = std::move(bytes);
    return tfOK;
}

tfUnitsRecord::tfUnitsRecord(uint32_t units) : tfTaggedRecord(tfTagUnits, 0, 1), m_units(units) { m_size = GetSize(); }

int tfUnitsRecord::Write(tfStreamIO* stream)
{
    if (const int code = tfTaggedRecord::Write(stream); code != tfOK)
        return code;
    return tfWriteValue(stream, m_units) ? tfOK : tfErrWrite;
}

int tfUnitsRecord::ReadPayload(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    return tfReadValue(stream, m_units) ? tfOK : tfErrRead;
}
