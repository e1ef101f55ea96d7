#include "app/uiExplorerTreeWorkers.h"

std::vector<utShellPath> uiExplorerTreeWorkers::ListSubfolders(const utShellPath& folder)
{
    std::vector<utShellPath> folders;
    const auto names = folder.EnumObjects(utShellPath::EnumFolders);
    if (!names)
        return folders;
    for (const std::filesystem::path& name : *names) {
        utShellPath child(folder, name);
        if (child.IsBrowsableFolder())
            folders.push_back(std::move(child));
    }
    return folders;
}

uiExplorerTreeWorkers::uiExplorerTreeWorkers(std::function<void()> post, std::function<void()> busyChanged,
                                             FolderLister lister)
    : m_post(std::move(post)), m_busyChanged(std::move(busyChanged)), m_lister(std::move(lister))
{
}

uiExplorerTreeWorkers::~uiExplorerTreeWorkers() { Stop(); }

void uiExplorerTreeWorkers::Start()
{
    if (!m_threads.empty())
        return;
    {
        std::lock_guard lock(m_requestLock);
        m_quit = false;
    }
    m_posting = true;
    for (int i = 0; i < kWorkerCount; ++i)
        m_threads.emplace_back([this] { Run(); });
}

void uiExplorerTreeWorkers::Stop()
{
    // Posting ends first: whoever receives the posts may be going away with us.
    m_posting = false;
    {
        std::lock_guard lock(m_requestLock);
        m_quit = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void uiExplorerTreeWorkers::QueueRequest(std::shared_ptr<uiExplorerTreeItem> item)
{
    if (!item)
        return;
    {
        std::lock_guard lock(m_requestLock);
        m_requests.push_back(std::move(item));
    }
    m_work.notify_one();
}

std::shared_ptr<uiExplorerTreeItem> uiExplorerTreeWorkers::TakeResult()
{
    std::lock_guard lock(m_resultLock);
    if (m_results.empty())
        return nullptr;
    std::shared_ptr<uiExplorerTreeItem> item = std::move(m_results.front());
    m_results.pop_front();
    return item;
}

void uiExplorerTreeWorkers::Run()
{
    for (;;) {
        {
            std::unique_lock lock(m_requestLock);
            m_work.wait(lock, [this] { return m_quit || !m_requests.empty(); });
            if (m_quit)
                return;
        }
        ChangeBusy(+1);
        for (;;) {
            std::shared_ptr<uiExplorerTreeItem> item;
            {
                std::lock_guard lock(m_requestLock);
                if (m_quit || m_requests.empty())
                    break;
                item = std::move(m_requests.front());
                m_requests.pop_front();
            }
            Process(item);
        }
        ChangeBusy(-1);
    }
}

void uiExplorerTreeWorkers::Process(const std::shared_ptr<uiExplorerTreeItem>& item)
{
    const utShellPath& path = item->GetPath();
    if (item->ExchangeRefresh(false)) {
        item->SetShellInfo(path.GetDisplayName(), path.HasSubfolders());
        PostResult(item);
    }
    if (item->ExchangeEnumerate(false)) {
        for (utShellPath& child : m_lister(path)) {
            auto made = std::make_shared<uiExplorerTreeItem>(std::move(child));
            made->SetShellInfo(made->GetPath().GetDisplayName(), made->GetPath().HasSubfolders());
            PostResult(std::move(made));
        }
    }
}

void uiExplorerTreeWorkers::PostResult(std::shared_ptr<uiExplorerTreeItem> item)
{
    {
        std::lock_guard lock(m_resultLock);
        m_results.push_back(std::move(item));
    }
    if (m_posting && m_post)
        m_post();
}

void uiExplorerTreeWorkers::ChangeBusy(int step)
{
    const int before = m_busy.fetch_add(step);
    if ((before == 0 || before + step == 0) && m_posting && m_busyChanged)
        m_busyChanged();
}
