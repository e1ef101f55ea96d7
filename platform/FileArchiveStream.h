#pragma once
// An archive stream over a file, buffered. Open reports failure with false and keeps the
// system error; Read returns fewer bytes only at the end of the file and throws
// ArchiveError(ReadFailed) on an I/O error; Write throws ArchiveError(WriteFailed) when the
// bytes cannot be written. Close (or Sync) must be called after writing to learn whether the
// last bytes reached the file; the destructor closes silently.

#include <filesystem>
#include <vector>

#include "platform/Archive.h"

class FileArchiveStream : public ArchiveStream {
public:
    enum OpenMode {
        ReadOnly,     // an existing file, from its start
        CreateAlways, // a new empty file, replacing one that exists (permissions 0666 less umask)
    };

    FileArchiveStream() = default;
    ~FileArchiveStream() override;
    FileArchiveStream(const FileArchiveStream&) = delete;
    FileArchiveStream& operator=(const FileArchiveStream&) = delete;

    bool Open(const std::filesystem::path& path, OpenMode mode);
    // Takes over an open descriptor (closed by Close); for files made elsewhere.
    void Attach(int fd, OpenMode mode);
    bool IsOpen() const { return m_fd >= 0; }
    // The errno of the last failure, 0 when none.
    int Error() const { return m_error; }

    size_t Read(void* data, size_t size) override;
    void Write(const void* data, size_t size) override;

    // Writes out the buffer and asks the system to put the file on disk; false on failure.
    bool Sync();
    // Writes out the buffer and closes; false when either failed. Closing a closed stream is true.
    bool Close();

private:
    bool FlushBuffer();

    int m_fd = -1;
    OpenMode m_mode = ReadOnly;
    int m_error = 0;
    std::vector<unsigned char> m_buffer;
    size_t m_bufferPos = 0; // reading: next byte in m_buffer
    size_t m_bufferEnd = 0; // reading: bytes held in m_buffer
};
