#include "output/mcPostProcessorScanner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "foundation/files/utDataFolders.h"
#include "output/mcConfigPostProcessor.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::string PostText(const std::string& name, const std::string& extra = {})
{
    return "POST_NAME = \"" + name + "\"\nFILE_EXTENSION = \"tap\"\nUNITS = MM\n" + extra +
           "begin FEED_MOVE\n\"G1 X[X]\"\n";
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

std::vector<mcPostPInfo> Copy(mcPostProcessorScanner& scanner)
{
    std::vector<mcPostPInfo> list;
    scanner.CopyTo(list);
    return list;
}

size_t CountBoxesWith(const std::string& part)
{
    size_t n = 0;
    for (const auto& box : testsupport::Messages().Boxes())
        n += box.text.find(part) != std::string::npos;
    return n;
}

class Scanner : public ::testing::Test {
protected:
    Scanner() : m_folder(testsupport::FreshFolder("postp"))
    {
        m_scanner.SetFolder([this] { return m_folder; });
        testsupport::Messages().Clear();
    }
    fs::path m_folder;
    mcPostProcessorScanner m_scanner;
};

} // namespace

TEST_F(Scanner, SummariesInNameOrderWithTheirFlags)
{
    Write(m_folder / "b.pp", PostText("Zeta", "DIRECT_OUTPUT = \"Mach4|args.txt\"\nbegin TOOLCHANGE\n\"M6\"\n"));
    Write(m_folder / "a.pp", PostText("Alpha", "RUN_EXE_AFTER = \"Conv|cmd.txt\"\nPRINT_DIRECT = YES\n"));
    Write(m_folder / "c.ppx", PostText("Other")); // not a .pp file
    ASSERT_TRUE(m_scanner.RequestScan(nullptr));
    std::vector<mcPostPInfo> list = Copy(m_scanner);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].postName, "Alpha");
    EXPECT_EQ(list[0].fileTitle, "a");
    EXPECT_EQ(list[0].extension, "tap");
    EXPECT_EQ(list[0].path, (m_folder / "a.pp").string());
    EXPECT_TRUE(list[0].hasRunExeAfter);
    EXPECT_EQ(list[0].runExeAfter, "Conv|cmd.txt");
    EXPECT_TRUE(list[0].printDirect);
    EXPECT_FALSE(list[0].hasDirectOutput);
    EXPECT_FALSE(list[0].hasToolChange);
    EXPECT_EQ(list[1].postName, "Zeta");
    EXPECT_TRUE(list[1].hasToolChange);
    EXPECT_TRUE(list[1].hasDirectOutput);
    EXPECT_EQ(list[1].directOutput, "Mach4|args.txt");
    EXPECT_FALSE(list[1].takesDrillBanks);
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST_F(Scanner, FirstOfTwoFilesWithOneNameIsKeptAndBothPathsAreNamed)
{
    Write(m_folder / "A_first.pp", PostText("Same"));
    Write(m_folder / "b_second.pp", PostText("Same"));
    Write(m_folder / "c.pp", PostText("same")); // differs only in case: listed too
    ASSERT_TRUE(m_scanner.Scan());
    std::vector<mcPostPInfo> list = Copy(m_scanner);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].postName, "Same");
    EXPECT_EQ(list[0].fileTitle, "A_first");
    EXPECT_EQ(list[1].postName, "same");
    EXPECT_TRUE(m_scanner.HadDuplicates());
    const auto& boxes = testsupport::Messages().Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& text = boxes[0].text;
    const size_t name = text.find("Same"), first = text.find((m_folder / "A_first.pp").string()),
                 second = text.find((m_folder / "b_second.pp").string());
    ASSERT_NE(name, std::string::npos);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_TRUE(name < first && first < second) << text;
    EXPECT_EQ(boxes[0].flags, 128u);
}

TEST_F(Scanner, WorkerQueuesItsMessagesForTheUserInterfaceThread)
{
    Write(m_folder / "bad.pp", "POST_NAME = \"Bad\"\nFILE_EXTENSION = \"nc\"\n"); // no UNITS
    Write(m_folder / "good.pp", PostText("Good"));
    std::thread worker([this] { m_scanner.Scan(); });
    worker.join();
    // Nothing was shown from the worker.
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_EQ(Copy(m_scanner).size(), 1u);
    EXPECT_EQ(CountBoxesWith("No UNITS = directive found in file"), 1u);

    // Once per scan: a second scan shows it once more, a plain copy not at all.
    ASSERT_TRUE(m_scanner.RequestScan(nullptr));
    Copy(m_scanner);
    Copy(m_scanner);
    EXPECT_EQ(CountBoxesWith("No UNITS = directive found in file"), 2u);
}

TEST_F(Scanner, FilterDropsPostProcessors)
{
    Write(m_folder / "a.pp", PostText("Keep"));
    Write(m_folder / "b.pp", PostText("Drop"));
    ASSERT_TRUE(m_scanner.RequestScan([](mcConfigPostProcessor& pp) { return pp.GetPostName() == "Keep"; }));
    std::vector<mcPostPInfo> list = Copy(m_scanner);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].postName, "Keep");
}

TEST_F(Scanner, CopyDuringAScanGetsAWholeTable)
{
    for (int i = 0; i < 3; ++i)
        Write(m_folder / ("old" + std::to_string(i) + ".pp"), PostText("Old " + std::to_string(i)));
    ASSERT_TRUE(m_scanner.RequestScan(nullptr));
    ASSERT_EQ(Copy(m_scanner).size(), 3u);

    for (int i = 0; i < 8; ++i)
        Write(m_folder / ("new" + std::to_string(i) + ".pp"), PostText("New " + std::to_string(i)));
    std::atomic<int> read{0};
    m_scanner.SetReader([&read](const std::string& path) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ++read;
        return std::make_unique<mcConfigPostProcessor>(path);
    });
    ASSERT_TRUE(m_scanner.RequestScan(nullptr));
    // Copies made while the slow scan runs: each sees all of one table.
    std::vector<size_t> sizes;
    while (read < 11) {
        sizes.push_back(Copy(m_scanner).size());
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    sizes.push_back(Copy(m_scanner).size());
    for (size_t size : sizes)
        EXPECT_TRUE(size == 3u || size == 11u) << size;
    EXPECT_EQ(sizes.back(), 11u);
}

TEST_F(Scanner, QuitIsNoticedBetweenFiles)
{
    for (int i = 0; i < 40; ++i)
        Write(m_folder / ("p" + std::to_string(i) + ".pp"), PostText("P " + std::to_string(i)));
    std::atomic<int> read{0};
    {
        mcPostProcessorScanner scanner;
        scanner.SetFolder([this] { return m_folder; });
        scanner.SetReader([&read](const std::string& path) {
            ++read;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return std::make_unique<mcConfigPostProcessor>(path);
        });
        ASSERT_TRUE(scanner.RequestScan(nullptr));
        while (read == 0)
            std::this_thread::yield();
    } // the destructor signals the quit and waits
    EXPECT_LT(read.load(), 40);
}

TEST(ScannerFolder, EmptyMyPostPLeavesThePostPFolderForTheRun)
{
    const fs::path data = testsupport::FreshFolder("scanner-data");
    testsupport::ScopedEnv env("CALVORA_DATA_DIR", data.c_str());
    ClearDataFolderCache();
    fs::create_directories(data / "My_PostP");
    fs::create_directories(data / "PostP");
    Write(data / "PostP" / "shipped.pp", PostText("Shipped"));
    mcPostProcessorScanner scanner;
    ASSERT_TRUE(scanner.Scan());
    Write(data / "My_PostP" / "mine.pp", PostText("Mine"));
    ASSERT_TRUE(scanner.Scan());
    std::vector<mcPostPInfo> list = Copy(scanner);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].postName, "Shipped");
    ClearDataFolderCache();
}

TEST(ScannerFolder, StartUpScanListsEveryPostProcessorOfTheProgramsFolder)
{
    const fs::path data = testsupport::FreshFolder("startup-data");
    testsupport::ScopedEnv env("CALVORA_DATA_DIR", data.c_str());
    ClearDataFolderCache();
    fs::create_directories(data / "PostP");
    Write(data / "PostP" / "one.pp", PostText("One"));
    Write(data / "PostP" / "two.pp", PostText("Two", "PRINT_DIRECT = YES\n"));
    ASSERT_TRUE(RequestFirstPostProcessorScan());
    std::vector<mcPostPInfo> list = Copy(mcPostProcessorScanner::Get());
    EXPECT_EQ(list.size(), 2u);
    ClearDataFolderCache();
}
