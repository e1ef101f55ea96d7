/*
 * Holds the records of one tagged file in order, and reads or writes them as a whole. Add is the
 * one way in, for callers and for both read methods, and it keeps the file identifier unique and
 * in front. Load runs ReadIdentifier and then ReadAll on the same stream, while Save runs WriteAll
 * into a temporary file; both leave their code in m_lastResult.
 */
#include "foundation/tagged/tfTaggedFile.h"

#include <new>

#include "foundation/tagged/tfStreamIO.h"
#include "platform/AtomicFile.h"

tfTaggedFile::~tfTaggedFile() = default;

int tfTaggedFile::Add(std::unique_ptr<tfTaggedRecord>&& record)
{
    if (!record)
        return tfErrMemory;
    const bool identifier = record->GetTag() == tfTagFileIdentifier;
    // Looking at the front is enough, since an identifier is never stored elsewhere.
    if (identifier && !m_records.empty() && m_records.front()->GetTag() == tfTagFileIdentifier) {
        record.reset();
        return tfErrSecondIdentifier;
    }
    // Room is made before the record is moved, so when memory runs out the list is unchanged and
    // the caller still holds the record.
    try {
        m_records.reserve(m_records.size() + 1);
    } catch (const std::bad_alloc&) {
        return tfErrMemory;
    }
    // An identifier added late still goes first: time, units becomes identifier, time, units.
    if (identifier)
        m_records.insert(m_records.begin(), std::move(record));
    else
        m_records.push_back(std::move(record));
    return tfOK;
}

// Gives the first match in file order; a negative id accepts any id. The file keeps ownership of
// the result.
tfTaggedRecord* tfTaggedFile::Find(uint16_t tag, int id) const
{
    for (const auto& record : m_records)
        if (record->GetTag() == tag && (id < 0 || record->GetId() == id))
            return record.get();
    return nullptr;
}

int tfTaggedFile::ReadIdentifier(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    if (!m_records.empty())
        return tfErrNotEmpty;
    std::unique_ptr<tfTaggedRecord> record = tfReadRecord(stream);
    if (!record)
        return tfErrRead;
    if (record->GetTag() != tfTagFileIdentifier)
        return tfErrNotIdentifier;
    return Add(std::move(record));
}

int tfTaggedFile::ReadAll(tfStreamIO* stream)
{
    if (!stream)
        return tfErrNoStream;
    // One record is allowed because ReadIdentifier may have run before; it must then be the
    // identifier.
    if (m_records.size() > 1)
        return tfErrNotEmpty;
    if (m_records.size() == 1 && m_records.front()->GetTag() != tfTagFileIdentifier)
        return tfErrNotIdentifier;
    for (;;) {
        // A clean end falls between records; a stream that cannot tell its end is judged after
        // the failed read instead.
        const int64_t remaining = stream->GetRemaining();
        if (remaining == 0)
            return m_records.empty() ? tfErrNothing : tfOK;
        std::unique_ptr<tfTaggedRecord> record = tfReadRecord(stream);
        if (!record) {
            // With a known length, bytes were left when the read failed, so that is an error and
            // not an end. Records added before a failure stay in the list.
            if (remaining < 0 && stream->IsAtEnd())
                return m_records.empty() ? tfErrNothing : tfOK;
            return tfErrRead;
        }
        if (const int code = Add(std::move(record)); code != tfOK)
            return code;
    }
}

int tfTaggedFile::WriteAll(tfStreamIO* stream) const
{
    if (!stream)
        return tfErrNoStream;
    if (m_records.empty())
        return tfErrNothing;
    for (const auto& record : m_records)
        if (const int code = record->Write(stream); code != tfOK)
            return code;
    return tfOK;
}

bool tfTaggedFile::Save(const std::filesystem::path& path) const
{
    if (m_records.empty()) {
        m_lastResult = tfErrNothing;
        return false;
    }
    // Writing goes to a temporary file, so a record that fails halfway through WriteAll leaves an
    // existing file at the path as it was; only Commit replaces it.
    AtomicFile file(path);
    if (!file.Open()) {
        m_lastResult = tfErrWrite;
        return false;
    }
    tfArchiveWriteIO stream(file.Stream());
    m_lastResult = WriteAll(&stream);
    if (m_lastResult != tfOK)
        return false; // the temporary file goes with `file`
    if (!file.Commit()) {
        m_lastResult = tfErrWrite;
        return false;
    }
    return true;
}

bool tfTaggedFile::Load(const std::filesystem::path& path)
{
    if (!m_records.empty()) {
        m_lastResult = tfErrNotEmpty;
        return false;
    }
    tfFileIO stream(path, false);
    if (stream.IsFailed()) {
        m_lastResult = tfErrNoStream;
        return false;
    }
    // The identifier is read first so that a foreign file is refused before its other records are
    // read. If ReadAll fails later, the records read so far remain, and another Load on this
    // object gives tfErrNotEmpty.
    m_lastResult = ReadIdentifier(&stream);
    if (m_lastResult == tfOK)
        m_lastResult = ReadAll(&stream);
    return m_lastResult == tfOK;
}
