#pragma once
// One record of a tagged file: a 10-byte header (u16 tag, u16 id, u16 version, u32 size of the
// whole record) and a payload. Readers are registered by tag; a record of a tag without a reader
// is kept as a tfUnknownRecord and written back unchanged.
//
// Every read, write and file operation of the format returns one of the codes below.

#include <cstdint>
#include <memory>
#include <vector>

class tfStreamIO;

enum tfResult : int {
    tfOK = 0,
    tfErrMemory = 2,           // memory could not be had
    tfErrNoStream = 3,         // no stream was given
    tfErrVersion = 4,          // a payload's own version is newer than this reader knows
    tfErrNothing = 5,          // no records, or a record without its object
    tfErrNotEmpty = 6,         // the file or record already holds what is to be read
    tfErrNotIdentifier = 7,    // the first record is not the file identifier, or its bytes differ
    tfErrSecondIdentifier = 8, // a second identifier was added
    tfErrWrite = 9,
    tfErrRead = 10, // also a damaged header: a size below the header or beyond the stream's end
    tfErrSeek = 11,
};

enum tfTag : uint16_t {
    tfTagUnknown = 1, // in memory, a record kept unread
    tfTagFileIdentifier = 2,
    tfTagTime = 3,
    tfTagVersionInfo = 4,
    tfTagAppName = 5,
    tfTagThumbnail = 6,
    tfTagCategory = 7,
    tfTagMeshModel = 8,
    tfTagModelInstanceInfo = 9,
    tfTagGroupInstanceInfo = 10,
    tfTagDistortedInstanceInfo = 11,
    tfTagMasterModel = 12,
    tfTagContour = 13,
    tfTagKinectDepthData = 14,
    tfTagKinectImageData = 15,
    tfTagUnits = 16,
};

class tfTaggedRecord {
public:
    static constexpr uint32_t HeaderSize = 10;

    tfTaggedRecord(uint16_t tag, uint16_t id, uint16_t version) : m_tag(tag), m_id(id), m_version(version) {}
    virtual ~tfTaggedRecord();

    // The header with the size of GetSize; each kind writes its payload after it.
    virtual int Write(tfStreamIO* stream);
    // The byte size of the whole record, header included.
    virtual uint32_t GetSize() { return m_size; }

    // Reads the four header fields. A size below the header, or one that runs past the end of a
    // stream that knows its end, is refused with tfErrRead.
    int ReadHeader(tfStreamIO* stream);
    void CopyHeader(const tfTaggedRecord& other);
    uint32_t GetPayloadSize() const { return m_size - HeaderSize; }
    int SkipPayload(tfStreamIO* stream);

    uint16_t GetTag() const { return m_tag; }
    uint16_t GetId() const { return m_id; }
    uint16_t GetVersion() const { return m_version; }
    uint32_t GetStoredSize() const { return m_size; }

protected:
    int WriteHeader(tfStreamIO* stream, uint16_t tag);

    uint16_t m_tag;
    uint16_t m_id;
    uint16_t m_version;
    uint32_t m_size = HeaderSize;
};

// A record of a tag that has no reader: its payload bytes, written back under the stored tag.
class tfUnknownRecord : public tfTaggedRecord {
public:
    explicit tfUnknownRecord(const tfTaggedRecord& header);
    int Write(tfStreamIO* stream) override;
    uint32_t GetSize() override { return HeaderSize + static_cast<uint32_t>(m_payload.size()); }
    // Reads the header's payload size of bytes.
    int ReadPayload(tfStreamIO* stream);

    uint16_t GetStoredTag() const { return m_storedTag; }
    const std::vector<uint8_t>& GetPayload() const { return m_payload; }

private:
    uint16_t m_storedTag;
    std::vector<uint8_t> m_payload;
};

// A reader takes the header just read and the stream, and returns a new record of its kind with
// the payload read, or none.
using tfReaderFunction = std::unique_ptr<tfTaggedRecord> (*)(const tfTaggedRecord& header, tfStreamIO* stream);

// A node of the program-wide list of readers; a node puts itself at the front when constructed.
// The nodes of the format's own kinds are made by RegisterTaggedRecordReaders.
class tfRecordFactory {
public:
    tfRecordFactory(uint16_t tag, tfReaderFunction reader);
    tfRecordFactory(const tfRecordFactory&) = delete;
    tfRecordFactory& operator=(const tfRecordFactory&) = delete;

    // The reader of the tag, or null.
    static tfReaderFunction Find(uint16_t tag);

    const uint16_t tag;
    const tfReaderFunction reader;
    const tfRecordFactory* const next;
};

// Makes the readers of every record kind known; start-up calls it before a tagged file is read.
// Calling it again does nothing.
void RegisterTaggedRecordReaders();

// The reader's common step: a record of kind R built by make, given the header, filled by
// its ReadPayload; none unless that gives tfOK.
template <class R, class Make>
std::unique_ptr<tfTaggedRecord> tfReadWith(const tfTaggedRecord& header, tfStreamIO* stream, uint16_t tag, Make make)
{
    if (header.GetTag() != tag)
        return nullptr;
    std::unique_ptr<R> record = make();
    record->CopyHeader(header);
    if (record->ReadPayload(stream) != tfOK)
        return nullptr;
    return record;
}

// The next record of the stream through its tag's reader, or as a tfUnknownRecord; none when
// the header or the payload cannot be read.
std::unique_ptr<tfTaggedRecord> tfReadRecord(tfStreamIO* stream);
// The first record with the tag and (unless id is negative) the id, read through its reader;
// every other record is passed over by its size. None when not found or on a damaged header.
std::unique_ptr<tfTaggedRecord> tfFindRecord(tfStreamIO* stream, uint16_t tag, int id);
// True, with the stream back at its start, when the first header carries the identifier's tag.
bool tfIsTaggedFile(tfStreamIO* stream);
