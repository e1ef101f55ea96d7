/*
 * Moves tagged records between a stream and memory. Reading starts with the header, whose tag
 * picks a reader from a linked list of registered nodes; tfReadRecord keeps a tag without a reader
 * as raw payload bytes. Writing works out the size first, because the header states it ahead of
 * the payload. After a successful ReadHeader the stream stands at the payload, which must be read
 * or skipped before the next header can be read.
 */
#include "foundation/tagged/tfTaggedRecord.h"

#include <new>

#include "foundation/tagged/tfStreamIO.h"

namespace {
// Null by constant initialisation, so a node built during static start-up in another source file
// finds a valid list head.
const tfRecordFactory* g_readers = nullptr;
}

tfTaggedRecord::~tfTaggedRecord() = default;

int tfTaggedRecord::WriteHeader(tfStreamIO* stream, uint16_t tag)
{
    if (!stream)
        return tfErrNoStream;
    m_size = GetSize();
    if (!tfWriteValue(stream, tag) || !tfWriteValue(stream, m_id) || !tfWriteValue(stream, m_version) ||
        !tfWriteValue(stream, m_size))
        return tfErrWrite;
    return tfOK;
}

int tfTaggedRecord::Write(tfStreamIO* stream) { return WriteHeader(stream, m_tag); }

int tfTaggedRecord::ReadHeader(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    uint16_t tag = 0, id = 0, version = 0;
    uint32_t size = 0;
    if (!tfReadValue(stream, tag) || !tfReadValue(stream, id) || !tfReadValue(stream, version) ||
        !tfReadValue(stream, size))
        return tfErrRead;
    // The lower bound is tested first because the subtraction is unsigned: a size of 4 would wrap
    // to 4294967290. The fields are assigned only after both tests, so a refused header leaves the
    // record as it was.
    if (size < HeaderSize || !tfCanRead(stream, size - HeaderSize))
        return tfErrRead;
    m_tag = tag;
    m_id = id;
    m_version = version;
    m_size = size;
    return tfOK;
}

void tfTaggedRecord::CopyHeader(const tfTaggedRecord& other)
{
    m_tag = other.m_tag;
    m_id = other.m_id;
    m_version = other.m_version;
    m_size = other.m_size;
}

int tfTaggedRecord::SkipPayload(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    // The seek is relative to the payload's start: a stored size of 30 moves 20 bytes on, to the
    // next header.
    if (m_size < HeaderSize || !tfCanRead(stream, m_size - HeaderSize) ||
        !stream->Seek(static_cast<int64_t>(m_size - HeaderSize), true))
        return tfErrSeek;
    return tfOK;
}

tfUnknownRecord::tfUnknownRecord(const tfTaggedRecord& header)
    : tfTaggedRecord(tfTagUnknown, header.GetId(), header.GetVersion()), m_storedTag(header.GetTag())
{
    m_size = header.GetStoredSize();
}

int tfUnknownRecord::Write(tfStreamIO* stream)
{
    if (const int code = WriteHeader(stream, m_storedTag); code != tfOK)
        return code;
    if (!m_payload.empty() && !tfWriteBytes(stream, m_payload.data(), static_cast<uint32_t>(m_payload.size())))
        return tfErrWrite;
    return tfOK;
}

int tfUnknownRecord::ReadPayload(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    const uint32_t count = GetPayloadSize();
    // A size below the header makes count wrap, so this test has to come before count is used.
    if (m_size < HeaderSize || !tfCanRead(stream, count))
        return tfErrRead;
    try {
        m_payload.resize(count);
    } catch (const std::bad_alloc&) {
        return tfErrMemory;
    }
    if (count > 0 && !tfReadBytes(stream, m_payload.data(), count))
        return tfErrRead;
    return tfOK;
}

// next takes the old head before the body replaces it, so Find meets the newest node first and
// that one wins for a tag registered twice.
tfRecordFactory::tfRecordFactory(uint16_t t, tfReaderFunction r) : tag(t), reader(r), next(g_readers)
{
    g_readers = this;
}

tfReaderFunction tfRecordFactory::Find(uint16_t tag)
{
    for (const tfRecordFactory* node = g_readers; node; node = node->next)
        if (node->tag == tag)
            return node->reader;
    return nullptr;
}

std::unique_ptr<tfTaggedRecord> tfReadRecord(tfStreamIO* stream)
{
    if (!stream)
        return nullptr;
    tfTaggedRecord header(0, 0, 0);
    if (header.ReadHeader(stream) != tfOK)
        return nullptr;
    if (const tfReaderFunction reader = tfRecordFactory::Find(header.GetTag()))
        return reader(header, stream);
    auto unknown = std::make_unique<tfUnknownRecord>(header);
    if (unknown->ReadPayload(stream) != tfOK)
        return nullptr;
    return unknown;
}

std::unique_ptr<tfTaggedRecord> tfFindRecord(tfStreamIO* stream, uint16_t tag, int id)
{
    if (!stream)
        return nullptr;
    for (;;) {
        tfTaggedRecord header(0, 0, 0);
        if (header.ReadHeader(stream) != tfOK)
            return nullptr;
        if (header.GetTag() == tag && (id < 0 || header.GetId() == id)) {
            // A match without a reader ends the search with null; unlike tfReadRecord, no raw
            // record is made.
            const tfReaderFunction reader = tfRecordFactory::Find(tag);
            return reader ? reader(header, stream) : nullptr;
        }
        if (header.SkipPayload(stream) != tfOK)
            return nullptr;
    }
}

bool tfIsTaggedFile(tfStreamIO* stream)
{
    tfTaggedRecord header(0, 0, 0);
    if (!stream || header.ReadHeader(stream) != tfOK || header.GetTag() != tfTagFileIdentifier)
        return false;
    return stream->Seek(0, false);
}
