#pragma once
// The folder tree's five workers and its queues. The interface thread queues items
// (QueueRequest); one waiting worker wakes per request and drains the request queue, other workers
// join as more requests come. For an item marked for refresh a worker fills its display name and
// child flag and hands it back. For one marked for listing it makes a new item for every browsable
// subfolder and hands each back at once with its name and a presumed child flag; those items go to
// a second queue, which workers take from only while no request waits, where each one's flag is
// settled (the folder is read for subfolders) and the items without any are handed back again.
// A listing also settles the listed folder's own flag. Abandoned items are not settled.
//
// Handing back appends to the result queue and, when the queue was empty, calls the post hook,
// which must only post (a queued call to the interface thread): a worker never waits on the
// interface thread. The interface thread takes results (TakeResult) until none is left.
//
// Stop (and the destructor) wakes every worker, waits for the current item of each to end and
// joins them; results handed back after that are kept but not posted. The queues are never
// locked together.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "app/uiExplorerTreeItem.h"

class uiExplorerTreeWorkers {
public:
    static constexpr int kWorkerCount = 5;

    // The subfolders of a folder a worker lists, in any order: by default its browsable folders
    // (directories, links followed; hidden ones left out), as absolute places.
    using FolderLister = std::function<std::vector<utShellPath>(const utShellPath& folder)>;
    static std::vector<utShellPath> ListSubfolders(const utShellPath& folder);
    // Whether a folder holds a subfolder: by default utShellPath::HasSubfolders.
    using SubfolderProbe = std::function<bool(const utShellPath& folder)>;
    static bool HasSubfolders(const utShellPath& folder) { return folder.HasSubfolders(); }

    // post is called from a worker when a result comes to an empty result queue, and busyChanged
    // when the busy count goes from 0 to 1 or back; both must only post.
    explicit uiExplorerTreeWorkers(std::function<void()> post, std::function<void()> busyChanged = {},
                                   FolderLister lister = &ListSubfolders, SubfolderProbe probe = &HasSubfolders);
    ~uiExplorerTreeWorkers();
    uiExplorerTreeWorkers(const uiExplorerTreeWorkers&) = delete;
    uiExplorerTreeWorkers& operator=(const uiExplorerTreeWorkers&) = delete;

    // Starts the workers once; later calls do nothing.
    void Start();
    void Stop();
    bool IsRunning() const { return !m_threads.empty(); }

    void QueueRequest(std::shared_ptr<uiExplorerTreeItem> item);
    // The oldest result, or none.
    std::shared_ptr<uiExplorerTreeItem> TakeResult();

    // Workers processing now.
    int BusyCount() const { return m_busy.load(); }
    // Nothing to do and nothing handed back untaken: no request or unsettled item waits, no worker
    // processes, no result waits. A request can wait with no worker busy yet, between its queueing
    // and a worker waking.
    bool IsIdle();

private:
    void Run();
    void Process(const std::shared_ptr<uiExplorerTreeItem>& item);
    void Settle(const std::shared_ptr<uiExplorerTreeItem>& item);
    size_t ResultsWaiting();
    bool Quitting();
    void PostResult(std::shared_ptr<uiExplorerTreeItem> item);
    void PostResults(std::span<const std::shared_ptr<uiExplorerTreeItem>> items);
    // After results came: posts when the queue had been empty.
    void Posted(bool wasEmpty);
    void ChangeBusy(int step);

    std::function<void()> m_post;
    std::function<void()> m_busyChanged;
    FolderLister m_lister;
    SubfolderProbe m_probe;

    std::mutex m_requestLock;
    std::condition_variable m_work;
    std::deque<std::shared_ptr<uiExplorerTreeItem>> m_requests;
    // Listed folders whose child flag is still presumed (under the request lock).
    std::deque<std::shared_ptr<uiExplorerTreeItem>> m_unsettled;
    bool m_quit = false;

    std::mutex m_resultLock;
    std::deque<std::shared_ptr<uiExplorerTreeItem>> m_results;
    std::atomic<bool> m_posting{true};

    std::atomic<int> m_busy{0};
    std::vector<std::thread> m_threads;
};
