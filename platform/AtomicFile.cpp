#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

std::string RandomSuffix()
{
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    std::minstd_rand gen(seed ^ (static_cast<unsigned>(::getpid()) << 16) ^ counter.fetch_add(1));
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(8, 'x');
    for (char& c : s)
        c = digits[gen() % 36];
    return s;
}

AtomicRename& InstalledRename()
{
    static AtomicRename rename;
    return rename;
}

int Rename(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (const AtomicRename& planted = InstalledRename())
        return planted(from, to);
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Puts a rename on disk; failures are ignored because the rename itself has happened.
void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// File systems on which an unlinked file that is still open simply lives on until it is closed.
// Network ones (NFS, SMB) instead rename such a file aside first, which would leave the target
// missing for a moment, so there the replaced file is not held.
bool KeepsUnlinkedFilesInPlace(long type)
{
    switch (type) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC: return true;
    default: return false;
    }
}

// The file a rename is about to replace, held (O_PATH) so that the rename does not free its
// blocks: on a disk mounted with discard that costs tens of milliseconds for a large job, spent
// inside rename(). -1 when there is nothing worth holding (no target, not a plain file with one
// link, another kind of file system).
int HoldReplacedFile(const std::filesystem::path& target)
{
    const int fd = ::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    struct statfs fs;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || ::fstatfs(fd, &fs) != 0 ||
        !KeepsUnlinkedFilesInPlace(fs.f_type)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Replaced files let go of on threads of their own: the last close frees the blocks. Never
// destroyed, so that a release still running at exit finds its state.
struct Releases {
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;

    static Releases& Get()
    {
        static Releases* releases = new Releases;
        return *releases;
    }
    void Finished()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            --pending;
        }
        done.notify_all();
    }
};

void ReleaseReplacedFile(int fd)
{
    if (fd < 0)
        return;
    Releases& releases = Releases::Get();
    {
        std::lock_guard<std::mutex> lock(releases.mutex);
        ++releases.pending;
    }
    try {
        std::thread([fd, &releases] {
            ::close(fd);
            releases.Finished();
        }).detach();
    } catch (const std::system_error&) {
        ::close(fd); // no thread to be had: freed here, as a plain rename would have
        releases.Finished();
    }
}

} // namespace

void FinishReleasingReplacedFiles()
{
    Releases& releases = Releases::Get();
    std::unique_lock<std::mutex> lock(releases.mutex);
    releases.done.wait(lock, [&releases] { return releases.pending == 0; });
}

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(std::move(target)) {}

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Open()
{
    Abandon();
    m_error = 0;
    const auto folder = m_target.parent_path();
    struct stat existing;
    const bool hasTarget = ::stat(m_target.c_str(), &existing) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(1, '.');
        name += m_target.filename().string();
        name += ".tmp-";
        name += RandomSuffix();
        auto temp = folder / name;
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR)
                continue;
            m_error = errno;
            return false;
        }
        if (hasTarget)
            ::fchmod(fd, existing.st_mode & 07777);
        m_temp = std::move(temp);
        m_stream.Attach(fd, FileArchiveStream::CreateAlways);
        m_open = true;
        return true;
    }
    m_error = EEXIST;
    return false;
}

bool AtomicFile::Finish()
{
    if (!m_open) {
        m_error = m_error ? m_error : EBADF;
        return false;
    }
    if (m_finished)
        return true;
    if (!m_stream.Close()) {
        m_error = m_stream.Error();
        Abandon();
        return false;
    }
    // Synced through the path, so that a writer that replaced the temporary file is covered too.
    const int fd = ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        m_error = errno;
        if (fd >= 0)
            ::close(fd);
        Abandon();
        return false;
    }
    ::close(fd);
    m_finished = true;
    return true;
}

bool AtomicFile::Commit()
{
    if (!Finish())
        return false;
    const int replaced = HoldReplacedFile(m_target);
    if (const int error = Rename(m_temp, m_target); error != 0) {
        if (replaced >= 0)
            ::close(replaced); // still linked: nothing is freed
        m_error = error;
        Abandon();
        return false;
    }
    m_open = false;
    m_finished = false;
    m_temp.clear();
    SyncFolder(m_target.parent_path());
    ReleaseReplacedFile(replaced);
    return true;
}

void AtomicFile::Abandon()
{
    if (!m_open)
        return;
    if (!m_finished)
        m_stream.Close();
    ::unlink(m_temp.c_str());
    m_temp.clear();
    m_open = false;
    m_finished = false;
}

AtomicRename InstallAtomicRename(AtomicRename rename)
{
    AtomicRename old = std::move(InstalledRename());
    InstalledRename() = std::move(rename);
    return old;
}

bool WriteFileAtomically(const std::filesystem::path& target, const std::function<void(ArchiveStream&)>& write,
                         int* error)
{
    AtomicFile file(target);
    if (!file.Open()) {
        if (error)
            *error = file.Error();
        return false;
    }
    write(file.Stream()); // a throw abandons the file in its destructor
    if (!file.Commit()) {
        if (error)
            *error = file.Error();
        return false;
    }
    if (error)
        *error = 0;
    return true;
}
