#pragma once
// Writes a file so that readers see either the old file or the whole new one: the bytes go to a
// temporary file in the target's folder, and Commit puts it on disk and renames it over the
// target. Until Commit succeeds the target is untouched; a failed or abandoned write removes
// the temporary file. A new file gets the target's old permissions, else 0666 less the umask.
// The file a commit replaces is freed on a thread of its own after the rename (on local file
// systems), so that a large one's blocks are not given back while the writer waits.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/FileArchiveStream.h"

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile(); // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file; false with Error() set when the folder does not allow it.
    bool Open();
    // The stream into the temporary file; valid after Open.
    FileArchiveStream& Stream() { return m_stream; }
    // The temporary file, for writers that take a path (compound files); they must have closed
    // it before Commit.
    const std::filesystem::path& TemporaryPath() const { return m_temp; }
    const std::filesystem::path& TargetPath() const { return m_target; }

    // Flushes, syncs and closes the temporary file, then renames it over the target and syncs
    // the folder. False (Error() set, temporary file removed, target unchanged) on any failure.
    bool Commit();
    // The first half of Commit: flushes, syncs and closes the temporary file and keeps it, for a
    // writer of several files that puts them in place only when every one is whole; Commit then
    // only renames. False (Error() set, temporary file removed) on any failure.
    bool Finish();
    // Drops what was written; the target stays as it was.
    void Abandon();
    int Error() const { return m_error; }

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    FileArchiveStream m_stream;
    int m_error = 0;
    bool m_open = false;
    bool m_finished = false; // the temporary file is closed and synced, waiting for the rename
};

// Writes the file through an AtomicFile: write fills the stream; a throw from it (an
// ArchiveError or any other) abandons the write and goes on to the caller. Returns false with
// *error set (when given) when the file could not be made or committed.
bool WriteFileAtomically(const std::filesystem::path& target, const std::function<void(ArchiveStream&)>& write,
                         int* error = nullptr);

// Waits until every file replaced by a commit so far has been let go of (its space freed).
void FinishReleasingReplacedFiles();

// The rename that puts a written file in place: 0, or the errno value of its failure. The
// system's rename until a test installs another (to plant a failure); an empty function brings
// the system's back. Answers the one it replaced.
using AtomicRename = std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)>;
AtomicRename InstallAtomicRename(AtomicRename rename);
