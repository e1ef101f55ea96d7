/*
 * Moves bytes between callers and a descriptor through one 64 KiB buffer, which serves reading or
 * writing according to m_mode. Open obtains the descriptor and hands it to Attach, which sets up
 * the buffer; Read refills it when used up, and Write empties it through FlushBuffer when full.
 * Read and Write throw ArchiveError, while Open, Sync and Close return false and leave the errno
 * in m_error.
 */
#include "platform/FileArchiveStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr size_t kBufferSize = 1 << 16;
}

FileArchiveStream::~FileArchiveStream() { Close(); }

bool FileArchiveStream::Open(const std::filesystem::path& path, OpenMode mode)
{
    // The outcome of closing an earlier file is dropped here, so a writer who needs it calls Close
    // first.
    Close();
    const int flags = mode == ReadOnly ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    Attach(fd, mode);
    return true;
}

void FileArchiveStream::Attach(int fd, OpenMode mode)
{
    // Must run before m_fd changes, or bytes pending for the old file would go to the new one.
    Close();
    m_fd = fd;
    m_mode = mode;
    m_error = 0;
    m_buffer.assign(kBufferSize, 0);
    m_bufferPos = m_bufferEnd = 0;
}

size_t FileArchiveStream::Read(void* data, size_t size)
{
    if (m_fd < 0 || m_mode != ReadOnly)
        throw ArchiveError(ArchiveError::ReadFailed, "file not open for reading");
    auto* out = static_cast<unsigned char*>(data);
    size_t done = 0;
    // If reads come back full, asking for 100000 bytes of a 70000-byte file takes 65536, then
    // 4464, then meets the end and returns 70000.
    while (done < size) {
        if (m_bufferPos == m_bufferEnd) {
            ssize_t n;
            do {
                n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                m_error = errno;
                throw ArchiveError(ArchiveError::ReadFailed, std::string("read failed: ") + std::strerror(m_error));
            }
            if (n == 0)
                break;
            m_bufferPos = 0;
            m_bufferEnd = static_cast<size_t>(n);
        }
        const size_t n = std::min(size - done, m_bufferEnd - m_bufferPos);
        std::memcpy(out + done, m_buffer.data() + m_bufferPos, n);
        m_bufferPos += n;
        done += n;
    }
    return done;
}

bool FileArchiveStream::FlushBuffer()
{
    size_t done = 0;
    while (done < m_bufferEnd) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_bufferEnd - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            // The unwritten bytes are discarded, so a later Close does not try them again.
            m_bufferEnd = 0;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    m_bufferEnd = 0;
    return true;
}

void FileArchiveStream::Write(const void* data, size_t size)
{
    if (m_fd < 0 || m_mode == ReadOnly)
        throw ArchiveError(ArchiveError::WriteFailed, "file not open for writing");
    const auto* in = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // Never zero, because a full buffer is flushed as soon as it fills; the loop relies on
        // this to advance.
        const size_t n = std::min(size, m_buffer.size() - m_bufferEnd);
        std::memcpy(m_buffer.data() + m_bufferEnd, in, n);
        m_bufferEnd += n;
        in += n;
        size -= n;
        if (m_bufferEnd == m_buffer.size() && !FlushBuffer())
            throw ArchiveError(ArchiveError::WriteFailed, std::string("write failed: ") + std::strerror(m_error));
    }
}

bool FileArchiveStream::Sync()
{
    if (m_fd < 0)
        return false;
    // When reading, m_bufferEnd counts bytes that came from the file, so they must not be flushed;
    // Close makes the same distinction.
    if (m_mode != ReadOnly && !FlushBuffer())
        return false;
    if (::fsync(m_fd) != 0) {
        m_error = errno;
        return false;
    }
    return true;
}

bool FileArchiveStream::Close()
{
    if (m_fd < 0)
        return true;
    bool ok = m_mode == ReadOnly || FlushBuffer();
    if (::close(m_fd) != 0 && ok) {
        m_error = errno;
        ok = false;
    }
    // Forgotten even when close failed, since the number may by then belong to another file.
    m_fd = -1;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    m_bufferPos = m_bufferEnd = 0;
    return ok;
}
