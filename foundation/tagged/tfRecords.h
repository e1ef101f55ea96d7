#pragma once
// The small record kinds of a tagged file: the file identifier, time, version numbers, texts
// (application name, category), the preview image and the units. Each built for writing carries
// version 1; each reader takes the stored header and reads the payload with ReadPayload.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Guid.h"

class tfFileIdentifierRecord : public tfTaggedRecord {
public:
    // {A4AE827D-6991-43F7-A375-09DDF91359E7}, whose bytes open every tagged file after the header.
    static const uint8_t IdentifierBytes[16];
    static GUID Identifier() { return GUID::FromBytes(IdentifierBytes); }

    explicit tfFileIdentifierRecord(uint16_t id = 0);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return HeaderSize + 16; }
    // tfErrNotIdentifier when the stored bytes differ.
    int ReadPayload(tfStreamIO* stream);
};

// Seconds since 1 January 1970 as a signed 64-bit value.
class tfTimeRecord : public tfTaggedRecord {
public:
    explicit tfTimeRecord(uint16_t id = 0);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return HeaderSize + 8; }
    int ReadPayload(tfStreamIO* stream);
    void SetNow();
    int64_t GetTime() const { return m_time; }
    void SetTime(int64_t time) { m_time = time; }

private:
    int64_t m_time = 0;
};

class tfVersionInfoRecord : public tfTaggedRecord {
public:
    tfVersionInfoRecord(uint16_t id = 0, uint16_t first = 0, uint16_t second = 0);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return HeaderSize + 4; }
    int ReadPayload(tfStreamIO* stream);
    uint16_t GetFirst() const { return m_first; }
    uint16_t GetSecond() const { return m_second; }

private:
    uint16_t m_first;
    uint16_t m_second;
};

// A text payload: byte version 1, u16 count n, n UTF-16 code units. A text built from a longer
// one keeps its first MaxLength units.
class tfTextRecord : public tfTaggedRecord {
public:
    static constexpr size_t MaxLength = 63999;

    tfTextRecord(uint16_t tag, uint16_t id, uint16_t version, const std::u16string& text = {});
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return HeaderSize + 3 + 2 * static_cast<uint32_t>(m_text.size()); }
    // tfErrVersion for a payload version other than 1.
    int ReadPayload(tfStreamIO* stream);
    const std::u16string& GetText() const { return m_text; }
    std::string GetTextUtf8() const;

private:
    std::u16string m_text;
};

class tfAppNameRecord : public tfTextRecord {
public:
    explicit tfAppNameRecord(const std::u16string& text = {}) : tfTextRecord(tfTagAppName, 0, 1, text) {}
};

class tfCategoryRecord : public tfTextRecord {
public:
    explicit tfCategoryRecord(const std::u16string& text = {}) : tfTextRecord(tfTagCategory, 0, 1, text) {}
};

// u32 byte count n, then n bytes of an encoded image.
class tfThumbnailRecord : public tfTaggedRecord {
public:
    // Copies the bytes; none when count is 0 or bytes is null.
    tfThumbnailRecord(uint16_t id = 0, uint32_t count = 0, const void* bytes = nullptr);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return HeaderSize + 4 + static_cast<uint32_t>(m_bytes.size()); }
    int ReadPayload(tfStreamIO* stream);
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class tfUnitsRecord : public tfTaggedRecord {
public:
    explicit tfUnitsRecord(uint32_t units = 0);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return HeaderSize + 4; }
    int ReadPayload(tfStreamIO* stream);
    uint32_t GetUnits() const { return m_units; }

private:
    uint32_t m_units;
};
