// The folder tree's workers without a toolkit: every request's results are handed back and
// posted, the busy edges are posted, and stopping ends the workers with requests still queued.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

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

TEST(ExplorerTreeWorkers, ListingsAndRefreshesComeBackOncePostedEach)
{
    const fs::path root = testsupport::FreshFolder("workers");
    for (const char* folder : {"one/inner", "two", ".hidden"})
        fs::create_directories(root / folder);
    fs::create_directories(root / "two");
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
    ASSERT_TRUE(WaitFor([&] { return posts == 3 && workers.BusyCount() == 0; }));

    std::set<std::string> names;
    bool refreshed = false;
    while (auto result = workers.TakeResult()) {
        if (result == listing) {
            refreshed = true;
            EXPECT_TRUE(result->HasChildren());
            continue;
        }
        names.insert(result->GetDisplayName());
        EXPECT_EQ(result->HasChildren(), result->GetDisplayName() == "one");
    }
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(names, (std::set<std::string>{"one", "two"})); // no file, no hidden folder
    EXPECT_FALSE(listing->ExchangeEnumerate(false));         // both flags taken
    EXPECT_GE(edges.load(), 2);
    EXPECT_EQ(edges % 2, 0);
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
