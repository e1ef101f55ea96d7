// The folder tree's workers without a toolkit: every request's results are handed back and
// posted, the busy edges are posted, and stopping ends the workers with requests still queued.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/uiExplorerTreeWorkers.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Waits up to five seconds for the condition.
bool WaitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Every result the workers handed back, as the interface thread takes them.
std::vector<std::shared_ptr<uiExplorerTreeItem>> TakeAll(uiExplorerTreeWorkers& workers)
{
    std::vector<std::shared_ptr<uiExplorerTreeItem>> results;
    while (auto result = workers.TakeResult())
        results.push_back(std::move(result));
    return results;
}

TEST(ExplorerTreeWorkers, ListingsAndRefreshesComeBackAndEachChildFlagIsSettled)
{
    const fs::path root = testsupport::FreshFolder("workers");
    for (const char* folder : {"one/inner", "two", ".hidden"})
        fs::create_directories(root / folder);
    {
        std::ofstream(root / "file.txt") << "not a folder";
    }

    std::atomic<int> posts{0};
    std::atomic<int> edges{0};
    uiExplorerTreeWorkers workers([&] { ++posts; }, [&] { ++edges; });
    workers.Start();
    auto listing = std::make_shared<uiExplorerTreeItem>(utShellPath(root));
    listing->ExchangeEnumerate(true);
    listing->ExchangeRefresh(true);
    workers.QueueRequest(listing);
    ASSERT_TRUE(WaitFor([&] { return posts > 0 && workers.BusyCount() == 0; }));

    // The folder itself; both subfolders (no file, no hidden folder) in the tree's order, each
    // presumed to hold folders; then "two" once more, settled without any.
    std::vector<std::string> names;
    std::vector<bool> children;
    for (const auto& result : TakeAll(workers)) {
        names.push_back(result->GetDisplayName());
        children.push_back(result->HasChildren());
        EXPECT_EQ(result->listedFrom, result == listing ? nullptr : listing);
    }
    EXPECT_EQ(names, (std::vector<std::string>{root.filename().string(), "one", "two", "two"}));
    EXPECT_EQ(children, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(listing->ExchangeEnumerate(false)); // both flags taken
    EXPECT_GE(edges.load(), 2);
    EXPECT_EQ(edges % 2, 0);
}

// A gate in the question whether a folder holds folders: the listing's children come back while
// it is shut, each with its button; opened, only those without folders come again.
TEST(ExplorerTreeWorkers, ListedChildrenComeBackBeforeTheirFlagsSettle)
{
    const fs::path root = testsupport::FreshFolder("workers-settle");
    for (const char* folder : {"empty", "full/inner"})
        fs::create_directories(root / folder);
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> asked{0};
    std::atomic<int> posts{0};
    uiExplorerTreeWorkers workers([&] { ++posts; }, {}, &uiExplorerTreeWorkers::ListSubfolders,
                                  [&](const utShellPath& folder) {
                                      ++asked;
                                      std::unique_lock guard(lock);
                                      opened.wait(guard, [&] { return open; });
                                      return folder.HasSubfolders();
                                  });
    workers.Start();
    auto listing = std::make_shared<uiExplorerTreeItem>(utShellPath(root));
    listing->ExchangeEnumerate(true);
    workers.QueueRequest(listing);
    ASSERT_TRUE(WaitFor([&] { return asked > 0; }));

    std::map<std::string, std::shared_ptr<uiExplorerTreeItem>> shown;
    ASSERT_TRUE(WaitFor([&] {
        for (auto& result : TakeAll(workers))
            shown[result->GetDisplayName()] = result;
        return shown.size() == 2;
    }));
    for (const auto& [name, item] : shown)
        EXPECT_TRUE(item->HasChildren()) << name << " before its flag settled";
    {
        std::lock_guard guard(lock);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(WaitFor([&] { return workers.BusyCount() == 0; }));

    std::vector<std::string> settled;
    for (const auto& result : TakeAll(workers))
        settled.push_back(result->GetDisplayName());
    EXPECT_EQ(settled, std::vector<std::string>{"empty"});
    EXPECT_TRUE(shown["full"]->HasChildren());
    EXPECT_FALSE(shown["empty"]->HasChildren());
    EXPECT_EQ(asked.load(), 2);
}

TEST(ExplorerTreeWorkers, StopEndsTheWorkersWithRequestsLeftAndPostsNothingMore)
{
    const fs::path root = testsupport::FreshFolder("workers-stop");
    std::atomic<int> posts{0};
    std::atomic<int> listed{0};
    uiExplorerTreeWorkers workers([&] { ++posts; }, {},
                                  [&](const utShellPath&) {
                                      ++listed;
                                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                      return std::vector<utShellPath>{utShellPath(root)};
                                  });
    workers.Start();
    for (int i = 0; i < 200; ++i) {
        auto item = std::make_shared<uiExplorerTreeItem>(utShellPath(root));
        item->ExchangeEnumerate(true);
        workers.QueueRequest(item);
    }
    ASSERT_TRUE(WaitFor([&] { return listed > 0; }));
    workers.Stop();
    EXPECT_FALSE(workers.IsRunning());
    const int after = posts;
    EXPECT_LT(listed.load(), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posts.load(), after);
}

} // namespace
