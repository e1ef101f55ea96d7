/*
 * Turns a folder into a sorted list of clipart files and then into decorated thumbnails, on one
 * worker thread that hands its results to a sink. Callers change the folder, icon size, sink and
 * task under m_lock, raise m_workSet and wake the worker, which runs tasks until one returns false
 * and then sleeps. Reading the folder and making a picture work on copies with the lock released.
 * The generation copied along with them decides afterwards whether the result is still wanted.
 */
#include "app/uiThumbnailThread.h"

#include <algorithm>
#include <new>

#include "app/uiThumbnailImage.h"
#include "document/CKorvaneThumbnailExtractor.h"
#include "foundation/imaging/KorvaneImage.h"

uiThumbnailThread::uiThumbnailThread(int iconSize) : m_preview(&ExtractPreview), m_iconSize(iconSize) {}

// Joins before the members go: destroying a std::thread that is still joinable ends the program.
uiThumbnailThread::~uiThumbnailThread() { Stop(); }

bool uiThumbnailThread::Start()
{
    if (m_thread.joinable())
        return true;
    {
        // Set before the thread exists, since Run leaves at once when it finds the flag false, as
        // it is after a Stop.
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = true;
    }
    m_thread = std::thread([this] { Run(); });
    return m_thread.joinable();
}

void uiThumbnailThread::Stop()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_running = false;
        // The wait in Run looks only at m_workSet, so clearing m_running alone would leave a
        // sleeping worker asleep and the join below waiting forever.
        m_workSet = true;
    }
    m_work.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

std::uint64_t uiThumbnailThread::SetFolder(const utShellPath& folder, int iconSize, Sink sink)
{
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_folder = folder;
        m_iconSize = iconSize;
        m_sink = std::move(sink);
        m_files.clear();
        m_next = 0;
        m_task = Task::Listing;
        // Raised under the same lock as the folder and sink, so the worker cannot pair a new
        // folder with an old number. The first call returns 1, a Relist after it 2.
        generation = ++m_generation;
        m_workSet = true;
    }
    m_work.notify_one();
    return generation;
}

// Keeps the folder, icon size and sink of the last SetFolder; only the file list and the
// generation start afresh.
std::uint64_t uiThumbnailThread::Relist()
{
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_files.clear();
        m_next = 0;
        m_task = Task::Listing;
        generation = ++m_generation;
        m_workSet = true;
    }
    m_work.notify_one();
    return generation;
}

std::uint64_t uiThumbnailThread::GetGeneration() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_generation;
}

void uiThumbnailThread::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_running) {
        m_work.wait(lock, [this] { return m_workSet; });
        // Reset before the tasks run, not after: a request that arrives during them raises the
        // flag again, and the next wait returns at once.
        m_workSet = false;
        // The tasks take m_lock themselves, and a std::mutex must not be locked twice by one
        // thread.
        lock.unlock();
        while (RunTask()) {}
        lock.lock();
    }
}

bool uiThumbnailThread::RunTask()
{
    Task task;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_running)
            return false;
        task = m_task;
    }
    switch (task) {
    case Task::Listing: return RunListing();
    case Task::Thumbnail: return RunThumbnail();
    case Task::None: break;
    }
    return false;
}

std::vector<std::string> uiThumbnailThread::ListFolder(const utShellPath& folder)
{
    std::vector<std::string> files;
    const auto directory = folder.BindToFolder();
    const auto names = folder.EnumObjects(utShellPath::EnumNonFolders);
    if (!directory || !names)
        return files;
    std::vector<std::string> kept;
    for (const std::filesystem::path& name : *names)
        if (IsClipartFileKind(name.string()))
            kept.push_back(name.string());
    // Sorted as bare names, before the directory is joined on. Names that ClipartNameLess holds
    // equal keep the order in which the folder gave them.
    std::stable_sort(kept.begin(), kept.end(), ClipartNameLess);
    for (const std::string& name : kept)
        files.push_back((*directory / name).string());
    return files;
}

bool uiThumbnailThread::RunListing()
{
    utShellPath folder;
    std::uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        folder = m_folder;
        generation = m_generation;
    }
    // The folder is read without the lock, so that the interface thread never waits for a large
    // folder; a listing asked for meanwhile makes this one void.
    std::vector<std::string> files = ListFolder(folder);
    std::lock_guard<std::mutex> guard(m_lock);
    // True keeps the loop in Run going, so the next RunTask reads the task set by the newer
    // request.
    if (generation != m_generation)
        return m_running;
    m_files = std::move(files);
    m_next = 0;
    m_task = Task::Thumbnail;
    // Sent for zero files too, so the receiver still clears its old items. The sink runs under
    // m_lock here and in RunThumbnail, so it must not call back into SetFolder, Relist,
    // GetGeneration or Stop.
    if (m_sink)
        m_sink({generation, static_cast<int>(m_files.size()), nullptr});
    return !m_files.empty();
}

bool uiThumbnailThread::RunThumbnail()
{
    std::string path;
    std::uint64_t generation;
    int iconSize;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_next >= m_files.size()) {
            m_task = Task::None;
            return false;
        }
        // The index moves on before the picture is made, so a file that ends as a placeholder is
        // not tried again in this listing.
        path = m_files[m_next++];
        generation = m_generation;
        iconSize = m_iconSize;
    }
    std::unique_ptr<uiThumbnailImage> item = MakeThumbnail(path, iconSize, m_preview);
    std::lock_guard<std::mutex> guard(m_lock);
    // A thumbnail of a folder no longer shown is dropped here; one already posted is dropped by
    // the receiver, which knows the generation it shows.
    if (generation == m_generation && m_sink)
        m_sink({generation, 0, std::move(item)});
    return m_running;
}

std::unique_ptr<uiThumbnailImage> uiThumbnailThread::MakeThumbnail(const std::string& path, int iconSize,
                                                                   const PreviewSource& preview)
{
    auto item = std::make_unique<uiThumbnailImage>(iconSize);
    // Set ahead of the try, so a placeholder item carries its path as well.
    item->SetFileName(path);
    try {
        std::unique_ptr<KorvaneImage> bitmap = preview ? preview(path) : nullptr;
        if (bitmap)
            item->SetImage(std::move(*bitmap));
        else
            item->SetPlaceholderImage();
    } catch (const std::bad_alloc&) {
        // Running out of memory on one preview costs only that picture; other exceptions are not
        // caught here.
        item->SetPlaceholderImage();
    }
    return item;
}

std::unique_ptr<KorvaneImage> uiThumbnailThread::ExtractPreview(const std::string& path)
{
    CKorvaneThumbnailExtractor extractor;
    if (extractor.Extract(path, false) != CKorvaneThumbnailExtractor::StatusOk)
        return nullptr;
    // A stated size beyond the limit was refused before decoding (StatusTooLarge).
    return extractor.GetBitmap();
}
