#pragma once
// uiThumbnailThread: the clipart view's background worker. Given a folder it lists the files of
// the clipart kinds (IsClipartFileKind) in case-blind name order, then makes one decorated
// thumbnail after another, handing each over as a result.
//
// Results go to the sink on the worker's thread, and the sink must only post them on (to the
// interface thread's event queue): the worker never waits for its receiver, so a view that is
// being closed never hangs the hand-over. Each SetFolder starts a new generation; every result
// carries the generation of the listing it belongs to, the worker drops what it made for an older
// one, and the receiver drops any older result still on its way. Destruction stops the worker and
// waits at most for the thumbnail being made.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/files/utShellPath.h"

class KorvaneImage;
class uiThumbnailImage;

// One hand-over: the start of a listing (no item, fileCount the files found, which clears the
// receiver's items), or one thumbnail.
struct uiThumbnailResult {
    std::uint64_t generation = 0;
    int fileCount = 0;
    std::unique_ptr<uiThumbnailImage> item;
};

class uiThumbnailThread {
public:
    using Sink = std::function<void(uiThumbnailResult)>;
    // A file's preview: the bitmap over background (20, 20, 20), or none when it has no readable
    // one. The default reads it with CKorvaneThumbnailExtractor.
    using PreviewSource = std::function<std::unique_ptr<KorvaneImage>(const std::string& path)>;

    explicit uiThumbnailThread(int iconSize = 64);
    ~uiThumbnailThread();
    uiThumbnailThread(const uiThumbnailThread&) = delete;
    uiThumbnailThread& operator=(const uiThumbnailThread&) = delete;

    // Starts the worker unless it runs; whether it runs.
    bool Start();
    // Stops the worker: the running flag cleared, the worker woken, its thread joined.
    void Stop();

    // Lists the folder anew with the icon size, results to the sink; the new generation.
    std::uint64_t SetFolder(const utShellPath& folder, int iconSize, Sink sink);
    // Lists the same folder again (its files changed); the new generation.
    std::uint64_t Relist();
    std::uint64_t GetGeneration() const;
    // Replaces how previews are read (tests, benchmarks); before Start.
    void SetPreviewSource(PreviewSource source) { m_preview = std::move(source); }

    // The listing of a folder as the worker makes it: full paths of the clipart kinds, in
    // case-blind order of their file names; empty when the folder cannot be read.
    static std::vector<std::string> ListFolder(const utShellPath& folder);
    // One thumbnail of that size from the source's preview, the placeholder when there is none.
    static std::unique_ptr<uiThumbnailImage> MakeThumbnail(const std::string& path, int iconSize,
                                                           const PreviewSource& preview);
    // The default preview source.
    static std::unique_ptr<KorvaneImage> ExtractPreview(const std::string& path);

private:
    enum class Task { None, Listing, Thumbnail };
    void Run();
    bool RunTask();
    bool RunListing();
    bool RunThumbnail();

    PreviewSource m_preview;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_work;
    bool m_workSet = false; // the auto-reset work event
    bool m_running = true;
    // Guarded by m_lock:
    Task m_task = Task::None;
    Sink m_sink;
    int m_iconSize;
    utShellPath m_folder{utFolderDesktop};
    std::uint64_t m_generation = 0;
    std::vector<std::string> m_files;
    size_t m_next = 0;
};
