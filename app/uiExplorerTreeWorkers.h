#pragma once
// The folder tree's five workers and its two queues. The interface thread queues items
// (QueueRequest); one waiting worker wakes per request and drains the request queue, other workers
// join as more requests come. For an item marked for refresh a worker fills its display name and
// child flag and hands it back; for one marked for listing it makes a new item for every browsable
// subfolder, fills it and hands it back. Handing back appends to the result queue and calls the
// post hook, which must only post (a queued call to the interface thread): a worker never waits
// on the interface thread. The interface thread takes results one at a time (TakeResult).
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
#include <thread>
#include <vector>

#include "app/uiExplorerTreeItem.h"

class uiExplorerTreeWorkers {
public:
    static constexpr int kWorkerCount = 5;

    // The subfolders of a folder a worker lists: by default the browsable folders of
    // utShellPath::EnumObjects (hidden ones left out), as absolute places.
    using FolderLister = std::function<std::vector<utShellPath>(const utShellPath& folder)>;
    static std::vector<utShellPath> ListSubfolders(const utShellPath& folder);

    // post is called from a worker after each result is queued, and when the busy count goes from
    // 0 to 1 or back (busyChanged); both must only post.
    explicit uiExplorerTreeWorkers(std::function<void()> post, std::function<void()> busyChanged = {},
                                   FolderLister lister = &ListSubfolders);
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

private:
    void Run();
    void Process(const std::shared_ptr<uiExplorerTreeItem>& item);
    void PostResult(std::shared_ptr<uiExplorerTreeItem> item);
    void ChangeBusy(int step);

    std::function<void()> m_post;
    std::function<void()> m_busyChanged;
    FolderLister m_lister;

    std::mutex m_requestLock;
    std::condition_variable m_work;
    std::deque<std::shared_ptr<uiExplorerTreeItem>> m_requests;
    bool m_quit = false;

    std::mutex m_resultLock;
    std::deque<std::shared_ptr<uiExplorerTreeItem>> m_results;
    std::atomic<bool> m_posting{true};

    std::atomic<int> m_busy{0};
    std::vector<std::thread> m_threads;
};
