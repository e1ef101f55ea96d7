#pragma once
// Small calls of the operating system that the rest of the program may not make itself: the
// executable's folder, error descriptions, temporary folders and process limits.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace System {

// The folder of the running executable, ending with a separator; "./" when the system cannot say.
std::string ExecutableFolder();
// The system's untranslated description of an error number, or an empty text for a number it
// does not know.
std::string ErrorDescription(uint32_t errorCode);
// A new, empty folder under the system's temporary folder, named prefix + six random
// characters; an empty path when none could be made.
std::filesystem::path MakeTemporaryFolder(const std::string& prefix);
// A temporary folder made as above and removed with all it holds when the scope ends; path is
// empty when none could be made.
struct TemporaryFolderScope {
    explicit TemporaryFolderScope(const std::string& prefix) : path(MakeTemporaryFolder(prefix)) {}
    ~TemporaryFolderScope();
    TemporaryFolderScope(const TemporaryFolderScope&) = delete;
    TemporaryFolderScope& operator=(const TemporaryFolderScope&) = delete;
    std::filesystem::path path;
};
// The number of the running process (a forked child has its own).
int ProcessId();
// A new, empty file in the system's temporary folder, named prefix + six random characters, made
// readable and writable by its owner only; an empty path when none could be made.
std::filesystem::path MakeTemporaryFile(const std::string& prefix);
// Memory for a large table that is read in random order: from 2 MiB on it is aligned to and, where
// the system offers them, backed by huge pages, so that address translation stays in its caches.
// Null when the memory cannot be had. Release with FreeLargeTable.
void* AllocateLargeTable(size_t bytes);
void FreeLargeTable(void* memory);
// Advice for a large block just allocated and not yet written (however allocated): the huge
// pages that fit inside it are used where the system offers them, so that its first writes
// fault far fewer pages. Nothing for a block under 2 MiB; the block works the same either way.
void AdviseHugePages(void* memory, size_t bytes);
// What one look-up of a path (links followed) tells: whether it is a folder, whether its owner
// may write it, its last write as nanoseconds since the Unix epoch, and its size. False when the
// path cannot be reached (a link that leads nowhere). A folder listing asks this once per entry
// instead of once for each fact.
struct PathFacts {
    bool isFolder = false;
    bool ownerWritable = false;
    int64_t modifiedUnixNs = 0;
    uint64_t size = 0;
};
bool GetPathFacts(const std::string& path, PathFacts& facts);
// Stops this process from writing core files (crash tests that end a child on purpose).
void DisableCoreFiles();

// While it lives, writing a file past bytes fails with "file too large" instead of raising a
// signal; stands in for a full disk in tests. The old limit and signal action come back at the end.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(uint64_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool IsActive() const { return m_active; }

private:
    uint64_t m_oldSoft = 0;
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// While it lives, the process's address space is held to bytes: an allocation past it fails as
// out of memory. For tests of readers that must not size buffers from a damaged file's counts;
// nothing is limited under the address sanitizer, whose shadow memory alone exceeds any limit.
class ScopedAddressSpaceLimit {
public:
    explicit ScopedAddressSpaceLimit(uint64_t bytes);
    ~ScopedAddressSpaceLimit();
    ScopedAddressSpaceLimit(const ScopedAddressSpaceLimit&) = delete;
    ScopedAddressSpaceLimit& operator=(const ScopedAddressSpaceLimit&) = delete;
    bool IsActive() const { return m_active; }

private:
    uint64_t m_oldSoft = 0;
    bool m_active = false;
};

// While it lives, this thread's file access is checked as an unprivileged user's, so that a
// folder's mode refuses writes even when the process runs as the super-user (whose rights pass
// every mode); nothing changes for an ordinary user. For tests of refused writes.
class ScopedUnprivilegedFileAccess {
public:
    ScopedUnprivilegedFileAccess();
    ~ScopedUnprivilegedFileAccess();
    ScopedUnprivilegedFileAccess(const ScopedUnprivilegedFileAccess&) = delete;
    ScopedUnprivilegedFileAccess& operator=(const ScopedUnprivilegedFileAccess&) = delete;

private:
    bool m_dropped = false;
};

} // namespace System
