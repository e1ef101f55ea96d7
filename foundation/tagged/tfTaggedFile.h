#pragma once
// A tagged file in memory: an ordered list of owned records, the file identifier first. Save
// writes through a temporary file in the target's folder that replaces the target only when every
// record was written, so a failed save leaves the old file as it was.

#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/tagged/tfTaggedRecord.h"

class tfTaggedFile {
public:
    tfTaggedFile() = default;
    virtual ~tfTaggedFile();
    tfTaggedFile(const tfTaggedFile&) = delete;
    tfTaggedFile& operator=(const tfTaggedFile&) = delete;

    // tfOK, and the file owns the record; tfErrMemory for none or when the list cannot grow (the
    // record then stays the caller's); tfErrSecondIdentifier, the record deleted, for an identifier
    // when the file starts with one. An identifier goes in front, every other record at the end.
    int Add(std::unique_ptr<tfTaggedRecord>&& record);
    // The first record with the tag and, unless id is negative, the id. Records kept unread carry
    // tfTagUnknown and are not found under their stored tag.
    tfTaggedRecord* Find(uint16_t tag, int id) const;

    int ReadIdentifier(tfStreamIO* stream);
    // Reads the records after the identifier up to the end of the stream. A record that cannot
    // be read, the last one cut short included, ends the reading with tfErrRead; the records
    // before it stay in the file.
    int ReadAll(tfStreamIO* stream);
    // Every record in order; tfErrNothing without records, else the first code that is not tfOK.
    int WriteAll(tfStreamIO* stream) const;

    bool Save(const std::filesystem::path& path) const;
    // The file must hold no records. True when the identifier and all records were read.
    bool Load(const std::filesystem::path& path);
    // The code of the last Save or Load (tfOK when it succeeded).
    int GetLastResult() const { return m_lastResult; }

    size_t GetCount() const { return m_records.size(); }
    tfTaggedRecord* GetAt(size_t index) const { return m_records[index].get(); }

private:
    std::vector<std::unique_ptr<tfTaggedRecord>> m_records;
    mutable int m_lastResult = tfOK;
};
