/*
 * Wraps Linux and C library calls so that a failed call shows as a plain result: an empty path or
 * text, false, null, or a scope that stays inactive. The limit and identity scopes change a
 * setting in the constructor and put it back in the destructor only if the change took hold.
 * Resource limits belong to the whole process, so scopes of one kind must end in reverse order;
 * the file identity belongs to one thread.
 */
#include "platform/System.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/fsuid.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace System {

std::string ExecutableFolder()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "./";
    std::string folder = exe.parent_path().string();
    // An executable directly in the root gives "/", which already ends as promised; "/opt/app"
    // becomes "/opt/app/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool GetPathFacts(const std::string& path, PathFacts& facts)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    facts.isFolder = S_ISDIR(st.st_mode);
    facts.ownerWritable = (st.st_mode & S_IWUSR) != 0;
    // Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2000000005.
    facts.modifiedUnixNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    // Only a regular file reports its length; a folder or device gives 0.
    facts.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    return true;
}

std::string ErrorDescription(uint32_t errorCode)
{
    // A number above INT_MAX would turn negative in the cast, so it counts as unknown.
    const char* text = errorCode <= INT_MAX ? strerrordesc_np(int(errorCode)) : nullptr;
    return text ? std::string(text) : std::string();
}

std::filesystem::path MakeTemporaryFolder(const std::string& prefix)
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string.
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

int ProcessId() { return int(getpid()); }

TemporaryFolderScope::~TemporaryFolderScope()
{
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code error;
    if (!path.empty())
        std::filesystem::remove_all(path, error);
}

std::filesystem::path MakeTemporaryFile(const std::string& prefix)
{
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return {};
    // Only the name is handed on; the empty file stays on disk until the caller removes it.
    close(fd);
    return pattern;
}

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
} // namespace

void* AllocateLargeTable(size_t bytes)
{
    // malloc(0) may return null, which a caller would take for out of memory.
    if (bytes < kHugePage)
        return std::malloc(bytes ? bytes : 1);
    // Whole multiples of the alignment: 3 MiB becomes 4 MiB.
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, rounded);
    AdviseHugePages(memory, rounded);
    return memory;
}

void FreeLargeTable(void* memory) { std::free(memory); }

void AdviseHugePages(void* memory, size_t bytes)
{
    if (!memory || bytes < kHugePage)
        return;
    // The advice takes whole pages: the ones that lie wholly inside the block.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
    // Start rounds up, end rounds down: with 4096-byte pages, 2 MiB at address 10000 gives 12288
    // to 2105344.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(memory) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) / page * page;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void DisableCoreFiles()
{
    struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(uint64_t bytes)
{
    rlimit old{};
    if (getrlimit(RLIMIT_FSIZE, &old) != 0)
        return;
    m_oldSoft = old.rlim_cur;
    // Ignored before the limit is lowered, since the signal's default action ends the process.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    // The hard limit stays, so the destructor can raise the soft one again without privileges.
    limit.rlim_cur = bytes;
    m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_active)
        std::signal(SIGXFSZ, m_oldHandler);
}

ScopedAddressSpaceLimit::ScopedAddressSpaceLimit(uint64_t bytes)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)bytes;
#else
    rlimit old{};
    if (getrlimit(RLIMIT_AS, &old) != 0)
        return;
    m_oldSoft = old.rlim_cur;
    rlimit limit = old;
    // A soft limit above the hard one is refused, so the smaller of the two is used.
    limit.rlim_cur = old.rlim_max == RLIM_INFINITY ? bytes : std::min<uint64_t>(bytes, old.rlim_max);
    m_active = setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

ScopedAddressSpaceLimit::~ScopedAddressSpaceLimit()
{
    if (!m_active)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = m_oldSoft;
    setrlimit(RLIMIT_AS, &limit);
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (!m_active)
        return;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // The hard limit is read afresh and kept; only the soft one goes back.
    limit.rlim_cur = m_oldSoft;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_oldHandler);
}

ScopedUnprivilegedFileAccess::ScopedUnprivilegedFileAccess()
{
    // The file-system identity is the calling thread's own; giving up user 0 there also gives up
    // the rights that pass a file's mode. 65534 is the customary unprivileged "nobody".
    if (::geteuid() != 0)
        return;
    ::setfsgid(65534);
    ::setfsuid(65534);
    m_dropped = true;
}

ScopedUnprivilegedFileAccess::~ScopedUnprivilegedFileAccess()
{
    // Without this check an ordinary user's thread would ask for user 0.
    if (!m_dropped)
        return;
    ::setfsuid(0);
    ::setfsgid(0);
}

} // namespace System
