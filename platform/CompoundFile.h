#pragma once
// Structured-storage compound files (the OLE format of job and font files), read and written
// through libgsf. A file is either opened for reading or created new for writing; an existing
// file is never changed in place. A new file is written to a temporary file in the target's folder
// and moves to the target only when Commit finds every byte written, so a failed or abandoned
// write leaves the target as it was.
//
// Names of storages and streams are UTF-8, at most 31 UTF-16 units, without '/', '\', ':' or '!',
// and are compared without regard to letter case, as the format's own readers do.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Archive.h"

// Access flags of storages and streams, with the platform's numeric values that callers pass on.
// Sharing flags are accepted and not enforced: the program holds a file open only while it reads
// or writes it.
enum : unsigned {
    STGM_READ = 0x0,
    STGM_WRITE = 0x1,
    STGM_READWRITE = 0x2,
    STGM_SHARE_EXCLUSIVE = 0x10,
    STGM_SHARE_DENY_WRITE = 0x20,
    STGM_SHARE_DENY_READ = 0x30,
    STGM_SHARE_DENY_NONE = 0x40,
    STGM_CREATE = 0x1000,
    STGM_DIRECT = 0x0,
    STGM_TRANSACTED = 0x10000,
};

// True when the mode asks for write access (STGM_WRITE or STGM_READWRITE).
bool HasWriteAccess(unsigned mode);

namespace compound {
struct FileState;
struct WriteNode;
} // namespace compound
struct _GsfInput;
struct _GsfOutput;
struct _GsfInfile;

// A named stream of a compound file, read or written through an archive. Reading an unopened
// stream gives 0 bytes; writing one, or a write the file refuses, throws ArchiveError(WriteFailed)
// and marks the file failed so that it is not committed. Of one file only one stream is written at
// a time: creating the next stream closes the one before.
class CompoundStreamFile : public ArchiveStream {
public:
    CompoundStreamFile() = default;
    CompoundStreamFile(const CompoundStreamFile&) = delete;
    CompoundStreamFile& operator=(const CompoundStreamFile&) = delete;
    ~CompoundStreamFile() override;

    bool IsOpen() const { return m_in || m_out; }
    size_t Read(void* data, size_t size) override;
    void Write(const void* data, size_t size) override;
    // Bytes in the stream: its size when reading, the bytes written so far when writing.
    uint64_t GetLength() const;
    // Closes the stream; false when a written stream could not be finished (the file is then
    // marked failed). Closing a closed stream is true.
    bool Close();

private:
    friend class CompoundStorage;
    friend struct compound::FileState;
    std::shared_ptr<compound::FileState> m_file;
    _GsfInput* m_in = nullptr;
    _GsfOutput* m_out = nullptr;
    uint64_t m_written = 0;
};

// A storage of an open compound file: a handle that copies share. An empty handle stands for no
// storage. Each operation returns an empty handle or false when the file refuses: a missing or
// invalid name, a name already taken (when creating), an entry of the other kind, write access
// asked of a file opened for reading, creation without write access, or a file already ended.
// In a file being written, storages made earlier can be entered again; its streams cannot be
// opened for reading.
class CompoundStorage {
public:
    CompoundStorage() = default;
    CompoundStorage(const CompoundStorage& other);
    CompoundStorage& operator=(const CompoundStorage& other);
    ~CompoundStorage();
    explicit operator bool() const { return m_file != nullptr; }

    CompoundStorage OpenStorage(const std::string& name, unsigned mode) const;
    CompoundStorage CreateStorage(const std::string& name, unsigned mode) const;
    bool OpenStream(const std::string& name, CompoundStreamFile& stream, unsigned mode) const;
    bool CreateStream(const std::string& name, CompoundStreamFile& stream, unsigned mode) const;

private:
    friend class CompoundFile;
    std::shared_ptr<compound::FileState> m_file;
    _GsfInfile* m_in = nullptr; // a reference held while the handle lives
    compound::WriteNode* m_out = nullptr;
};

// One compound file opened for reading or being written.
class CompoundFile {
public:
    // Opens an existing compound file for reading; null when it is missing, is not a compound
    // file, has a directory too large or too deep to read safely (more than 4096 entries, or
    // links more than 4096 deep) or a root entry with siblings. error, when given, receives why
    // (and is emptied on success).
    static std::unique_ptr<CompoundFile> Open(const std::string& path, std::string* error = nullptr);
    // Starts writing a new compound file; null when the target exists and replace is false, or
    // the temporary file cannot be made in the target's folder.
    static std::unique_ptr<CompoundFile> Create(const std::string& path, bool replace);
    ~CompoundFile(); // as Discard

    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    bool IsWriting() const;
    CompoundStorage Root() const;
    // Ends the file. A written file is finished and moved over the target; true when that
    // succeeded with every write before it. A file being read is simply closed (true).
    bool Commit();
    // Ends the file without writing anything to the target; the temporary file is removed.
    void Discard();
    // Why the last Commit of a written file failed: the system's error number (0 when it
    // succeeded or failed without one, as on a write refused earlier).
    int GetCommitError() const;
    // The temporary file a written file goes to before it replaces the target; empty when reading.
    std::string GetTemporaryPath() const;

private:
    explicit CompoundFile(std::shared_ptr<compound::FileState> state);
    std::shared_ptr<compound::FileState> m_state;
};

// True when the file at path starts with the compound-file signature.
bool IsCompoundFile(const std::string& path);
