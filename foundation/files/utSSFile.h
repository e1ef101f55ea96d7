#pragma once
// utSSFile: the program's handle on a structured-storage compound file (job files, engraving
// fonts, older model files), with a stack of open storages so that a writer can step into a
// sub-storage, make streams in it and step out again. Every operation answers false when the file
// refuses it, and leaves the stack as it was.
//
// A compound file is either opened for reading (Open) or written new (Create); Open refuses
// write access because a stored file is never changed in place. A created file reaches its path
// only when Close finds the whole file written; until then, and after a failed or discarded write,
// the path keeps what it held before.

#include <memory>
#include <string>
#include <vector>

#include "platform/CompoundFile.h" // CompoundStreamFile, STGM_* flags, IsCompoundFile

class utSSFile {
public:
    utSSFile() = default;
    utSSFile(const utSSFile&) = delete;
    utSSFile& operator=(const utSSFile&) = delete;
    // Closes the file; a file being written while an exception unwinds is discarded instead.
    virtual ~utSSFile();

    // Opens an existing compound file for reading (STGM_READ with a sharing flag). False, with the
    // object closed, when the file is missing, is not a compound file or write access is asked.
    bool Open(const std::string& path, unsigned mode);
    // Starts a new compound file; mode needs write access, and STGM_CREATE to replace a file that
    // exists. False, with the object closed, when the file cannot be made.
    bool Create(const std::string& path, unsigned mode);
    // Releases the storages from the innermost to the root and ends the file. For a created file,
    // true only when every write succeeded and the file now stands at its path. Closing a closed
    // object is true.
    bool Close();
    // Ends a created file without touching its path (a read file is simply closed).
    void Discard();

    // Enters the named sub-storage of the current storage.
    bool OpenStorage(const std::string& name, unsigned mode);
    // Makes a sub-storage in the current storage and, with makeCurrent, enters it.
    bool CreateStorage(const std::string& name, bool makeCurrent, unsigned mode);
    // Leaves the current storage; false when only the root is open.
    bool CloseStorage();
    // Opens or makes the named stream of the current storage into the caller's stream object,
    // which is then read or written through an archive.
    bool OpenStream(const std::string& name, CompoundStreamFile& stream, unsigned mode);
    bool CreateStream(const std::string& name, CompoundStreamFile& stream, unsigned mode);

    bool IsOpen() const { return m_open; }
    // Why the last Open failed (the compound-file reader's words); empty after one that succeeded.
    const std::string& GetOpenError() const { return m_openError; }
    const std::string& GetPath() const { return m_path; }
    // The temporary file of the file last created (kept after Close, for its report); empty for
    // a file opened for reading.
    const std::string& GetTemporaryPath() const { return m_temporaryPath; }
    // The system's error number of the last Close that failed to put a created file in place; 0
    // after one that succeeded or failed without one.
    int GetCloseError() const { return m_closeError; }
    // Open storages including the root: 0 while closed.
    size_t GetStorageDepth() const { return m_stack.size(); }

private:
    bool Start(std::unique_ptr<CompoundFile> file, const std::string& path);
    void Release();

    bool m_open = false;
    std::string m_path;
    std::string m_openError;
    std::string m_temporaryPath;
    int m_closeError = 0;
    std::unique_ptr<CompoundFile> m_file;
    std::vector<CompoundStorage> m_stack; // root first, current last
    int m_uncaughtAtStart = 0;
};
