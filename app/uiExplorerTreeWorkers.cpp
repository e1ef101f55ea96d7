#include "app/uiExplorerTreeWorkers.h"

#include <algorithm>
#include <chrono>

namespace fs = std::filesystem;

namespace {

// Results waiting beyond which the interface thread is behind.
constexpr size_t kResultsBehind = 64;
// The listed folders handed back together.
constexpr size_t kHandBackRun = 128;

// The display name of a child a listing found, when its list is its key: the folder's list is
// its key, and the child's is that, a separator and a plain name. No name otherwise.
bool ListedChildName(const uiExplorerTreeItem& folder, const utShellPath& child, std::string& name)
{
    const fs::path* list = folder.GetPath().GetIdList();
    const fs::path* childList = child.GetIdList();
    const std::string& base = folder.GetKey();
    if (!list || !childList || base.empty() || list->native() != base)
        return false;
    const std::string& text = childList->native();
    const bool rooted = base.back() == '/';
    const size_t start = rooted ? base.size() : base.size() + 1;
    if (text.size() <= start || text.compare(0, base.size(), base) != 0 || (!rooted && text[base.size()] != '/'))
        return false;
    name.assign(text, start);
    return name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

std::vector<utShellPath> uiExplorerTreeWorkers::ListSubfolders(const utShellPath& folder)
{
    std::vector<utShellPath> folders;
    const std::optional<fs::path> bound = folder.BindToFolder();
    if (!bound)
        return folders;
    // As utShellPath::EnumObjects lists folders, without its copies of the names and its order:
    // the tree orders the folders its own way.
    std::error_code error;
    for (fs::directory_iterator it(*bound, error), end; !error && it != end; it.increment(error)) {
        const std::string& text = it->path().native();
        const size_t slash = text.rfind('/');
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (start < text.size() && text[start] == '.')
            continue; // hidden
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.emplace_back(it->path());
    }
    return folders;
}

uiExplorerTreeWorkers::uiExplorerTreeWorkers(std::function<void()> post, std::function<void()> busyChanged,
                                             FolderLister lister, SubfolderProbe probe)
    : m_post(std::move(post)), m_busyChanged(std::move(busyChanged)), m_lister(std::move(lister)),
      m_probe(std::move(probe))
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
    bool waiting = false;
    {
        std::lock_guard lock(m_resultLock);
        waiting = !m_results.empty();
    }
    // Results kept from before a stop would post nothing of their own.
    if (waiting && m_post)
        m_post();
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

bool uiExplorerTreeWorkers::IsIdle()
{
    {
        std::lock_guard lock(m_requestLock);
        if (!m_requests.empty() || !m_unsettled.empty())
            return false;
    }
    return m_busy.load() == 0 && ResultsWaiting() == 0;
}

void uiExplorerTreeWorkers::Run()
{
    for (;;) {
        {
            std::unique_lock lock(m_requestLock);
            m_work.wait(lock, [this] { return m_quit || !m_requests.empty() || !m_unsettled.empty(); });
            if (m_quit)
                return;
        }
        ChangeBusy(+1);
        for (;;) {
            std::shared_ptr<uiExplorerTreeItem> item;
            bool settle = false;
            {
                std::lock_guard lock(m_requestLock);
                if (m_quit)
                    break;
                // Requests first: settling child flags waits for every listing asked for.
                std::deque<std::shared_ptr<uiExplorerTreeItem>>& queue = m_requests.empty() ? m_unsettled : m_requests;
                if (queue.empty())
                    break;
                settle = &queue == &m_unsettled;
                item = std::move(queue.front());
                queue.pop_front();
            }
            if (settle) {
                // Lower still: while the interface thread is behind (a listing's folders to show),
                // settling, whose results it would take too, waits for it.
                while (ResultsWaiting() > kResultsBehind && !Quitting())
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                Settle(item);
            } else {
                Process(item);
            }
        }
        ChangeBusy(-1);
    }
}

void uiExplorerTreeWorkers::Process(const std::shared_ptr<uiExplorerTreeItem>& item)
{
    const utShellPath& path = item->GetPath();
    if (item->ExchangeRefresh(false)) {
        item->SetShellInfo(path.GetDisplayName(), m_probe(path));
        PostResult(item);
    }
    if (item->ExchangeEnumerate(false)) {
        std::vector<utShellPath> children = m_lister(path);
        // Each child's name first, and their order: the items are made in that order and handed
        // back a few at a time, each going after the one before, so that the interface thread
        // shows the first while the last are made.
        struct Listed {
            std::string name;
            std::string sortText;
            bool listIsKey = false;
            utShellPath* place = nullptr;
        };
        std::vector<Listed> listed(children.size());
        for (size_t i = 0; i < children.size(); ++i) {
            Listed& child = listed[i];
            child.place = &children[i];
            child.listIsKey = ListedChildName(*item, children[i], child.name);
            if (!child.listIsKey)
                child.name = children[i].GetDisplayName();
            child.sortText = uiExplorerTreeItem::SortTextOf(child.name);
        }
        std::vector<Listed*> order;
        order.reserve(listed.size());
        for (Listed& child : listed)
            order.push_back(&child);
        std::sort(order.begin(), order.end(), [](const Listed* a, const Listed* b) {
            const int byText = a->sortText.compare(b->sortText);
            if (byText != 0)
                return byText < 0;
            return a->place->GetIdList()->native() < b->place->GetIdList()->native();
        });
        std::vector<std::shared_ptr<uiExplorerTreeItem>> unsettled;
        unsettled.reserve(order.size());
        size_t posted = 0;
        for (Listed* child : order) {
            // Shown at once with its button; whether it holds folders is settled later.
            auto made = std::make_shared<uiExplorerTreeItem>(std::move(*child->place), child->listIsKey,
                                                             std::move(child->name), uiExplorerTreeItem::Listed{});
            made->listedFrom = item;
            unsettled.push_back(std::move(made));
            if (unsettled.size() - posted == kHandBackRun) {
                PostResults({unsettled.begin() + std::ptrdiff_t(posted), unsettled.end()});
                posted = unsettled.size();
            }
        }
        PostResults({unsettled.begin() + std::ptrdiff_t(posted), unsettled.end()});
        // The listing answers the folder's own question.
        item->ExchangeSettle(false);
        if (children.empty() && item->HasChildren()) {
            item->SetHasChildren(false);
            PostResult(item);
        }
        if (!unsettled.empty()) {
            {
                std::lock_guard lock(m_requestLock);
                for (std::shared_ptr<uiExplorerTreeItem>& made : unsettled)
                    m_unsettled.push_back(std::move(made));
            }
            m_work.notify_all();
        }
    }
}

size_t uiExplorerTreeWorkers::ResultsWaiting()
{
    std::lock_guard lock(m_resultLock);
    return m_results.size();
}

bool uiExplorerTreeWorkers::Quitting()
{
    std::lock_guard lock(m_requestLock);
    return m_quit;
}

void uiExplorerTreeWorkers::Settle(const std::shared_ptr<uiExplorerTreeItem>& item)
{
    if (item->IsAbandoned() || !item->ExchangeSettle(false))
        return;
    if (!m_probe(item->GetPath())) {
        item->SetHasChildren(false);
        PostResult(item);
    }
}

void uiExplorerTreeWorkers::PostResult(std::shared_ptr<uiExplorerTreeItem> item)
{
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_resultLock);
        wasEmpty = m_results.empty();
        m_results.push_back(std::move(item));
    }
    Posted(wasEmpty);
}

void uiExplorerTreeWorkers::PostResults(std::span<const std::shared_ptr<uiExplorerTreeItem>> items)
{
    if (items.empty())
        return;
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_resultLock);
        wasEmpty = m_results.empty();
        m_results.insert(m_results.end(), items.begin(), items.end());
    }
    Posted(wasEmpty);
}

void uiExplorerTreeWorkers::Posted(bool wasEmpty)
{
    // The interface thread takes every result there is for one post.
    if (wasEmpty && m_posting && m_post)
        m_post();
}

void uiExplorerTreeWorkers::ChangeBusy(int step)
{
    const int before = m_busy.fetch_add(step);
    if ((before == 0 || before + step == 0) && m_posting && m_busyChanged)
        m_busyChanged();
}
