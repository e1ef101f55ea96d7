#include "output/mcToolpathSaveRoutes.h"

#include <gtest/gtest.h>

#include "foundation/params/utParameterList.h"
#include "output/tests/SaveTestSupport.h"
#include "platform/Printers.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcToolpathTexts.h"

using namespace savetest;

namespace {

class Routes : public ::testing::Test, public SaveJob {
protected:
    mcToolpathSaveRoutes routes{&m_manager};
};

size_t CountLines(const std::string& text, const std::string& start)
{
    size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        n += line.rfind(start, 0) == 0;
    return n;
}

} // namespace

TEST_F(Routes, ToolsUsedListsEachChangeOfToolAndNamesEveryToolpath)
{
    std::vector<mcToolpath*> list = {Add("A", 1, "End Mill 6"), Add("B", 1, "End Mill 6"), Add("C", 2, "V-Bit 60")};
    EXPECT_EQ(mcToolpathSaveRoutes::ToolsUsedText(list), "1 = End Mill 6\r\n2 = V-Bit 60\r\n");
    EXPECT_EQ(mcToolpathSaveRoutes::ToolpathNamesText(list), "A\r\nB\r\nC\r\n");
    list.push_back(Add("D", 1, "End Mill 6")); // back to tool 1: listed again
    EXPECT_EQ(mcToolpathSaveRoutes::ToolsUsedText(list), "1 = End Mill 6\r\n2 = V-Bit 60\r\n1 = End Mill 6\r\n");
}

TEST_F(Routes, ChoiceOfToolpathsFollowsVisibilityOrTheCurrentOne)
{
    Add("A", 1, "t");
    Add("B", 1, "t");
    Add("C", 1, "t");
    m_manager.SetVisibleAt(1, false, false);
    m_manager.SetCurrent(1, false);
    std::vector<mcToolpath*> visible = routes.CollectToolpaths(true);
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0]->GetName(), "A");
    EXPECT_EQ(visible[1]->GetName(), "C");
    std::vector<mcToolpath*> current = routes.CollectToolpaths(false);
    ASSERT_EQ(current.size(), 1u);
    EXPECT_EQ(current[0]->GetName(), "B");
}

TEST_F(Routes, PlainRunWritesEveryChosenToolpathAndPublishesItsTexts)
{
    Add("First", 1, "End Mill 6");
    Add("Second", 2, "End Mill 3");
    const mcPostPInfo post = Post("begin HEADER\n\"([TOOLPATHS_OUTPUT])\"\nbegin TOOLCHANGE\n\"M6 T[T]\"\n");
    const fs::path target = m_folder / "job.nc";
    mcToolpathInfo info;
    ASSERT_TRUE(routes.SaveToolpaths(target.string(), &post, true, &info));
    const std::string text = Slurp(target);
    EXPECT_NE(text.find("First"), std::string::npos);
    EXPECT_NE(text.find("M6 T2"), std::string::npos);
    EXPECT_GT(CountLines(text, "G1"), 4u);
    utParameterList& published = mcToolpathSaveRoutes::RunParameters();
    EXPECT_EQ(published.GetString("ppPostProcessor", "", false), "Route");
    EXPECT_EQ(published.GetString("ppToolsUsed", "", false), "1 = End Mill 6\r\n2 = End Mill 3\r\n");
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST_F(Routes, FailedRunLeavesTheOlderFileUnderTheTargetName)
{
    Add("Flat", 1, "t");
    mcToolpath* indexed = Add("Turned", 1, "t");
    mcToolpathPosData pos = indexed->GetPosData();
    pos.SetHome(pos.GetHomeX(), pos.GetHomeY(), pos.GetHomeZ(), 90.0f);
    indexed->ApplyPositionData(pos, 0);
    const mcPostPInfo post = Post(""); // no ROTARY_A_INDEX section
    const fs::path target = m_folder / "kept.nc";
    WriteText(target, "the user's older file");
    mcToolpathInfo info;
    EXPECT_FALSE(routes.SaveToolpaths(target.string(), &post, true, &info));
    EXPECT_EQ(Slurp(target), "the user's older file");
    EXPECT_EQ(FilesIn(m_folder), (std::vector<std::string>{"kept.nc", "route.pp"}));
    ASSERT_FALSE(testsupport::Messages().Boxes().empty());
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, "ERROR: Attempt to output indexed file through non-indexed PP");
}

TEST_F(Routes, RejectedPostProcessorIsReported)
{
    Add("A", 1, "t");
    mcPostPInfo post = Post("");
    WriteText(post.path, "not a post processor");
    testsupport::Messages().Clear();
    mcToolpathInfo info;
    EXPECT_FALSE(routes.SaveToolpaths((m_folder / "x.nc").string(), &post, true, &info));
    EXPECT_EQ(testsupport::Messages().Boxes().back().text, "ERROR: failed to initialise post processor");
    EXPECT_FALSE(fs::exists(m_folder / "x.nc"));
}

TEST_F(Routes, TiledRunWritesOneFileForEachPanelThroughOnePostProcessor)
{
    Add("Wide", 1, "t", 150); // across both panels
    mcDicedPanelManager* tiles = m_manager.GetDicedPanelManager(true);
    ASSERT_TRUE(tiles);
    ASSERT_TRUE(tiles->Rebuild(100, 100, mcDicedPanelManager::Panels, mcDicedBorders()));
    ASSERT_EQ(tiles->GetPanelCount(), 2);
    tiles->SetEnabled(true);
    const mcPostPInfo post = Post("begin FEED_MOVE\n\"N[N] G1 X[X]\"\n");
    mcToolpathInfo info;
    ASSERT_TRUE(routes.SaveToolpaths((m_folder / "panel.nc").string(), &post, true, &info));
    EXPECT_FALSE(fs::exists(m_folder / "panel.nc"));
    EXPECT_GT(CountLines(Slurp(m_folder / "T1_panel.nc"), "N"), 2u);
    EXPECT_GT(CountLines(Slurp(m_folder / "T2_panel.nc"), "N"), 2u);
    // One post processor and one list of published values served both panels.
    utParameterList& published = mcToolpathSaveRoutes::RunParameters();
    EXPECT_EQ(published.GetString("ppLastFileOutput", "", false), "T2_panel.nc");

    // A panel without cuts gets no file.
    m_manager.RemoveAll();
    Add("Left", 1, "t", 40);
    fs::remove(m_folder / "T1_panel.nc");
    fs::remove(m_folder / "T2_panel.nc");
    ASSERT_TRUE(routes.SaveToolpaths((m_folder / "panel.nc").string(), &post, true, &info));
    EXPECT_TRUE(fs::exists(m_folder / "T1_panel.nc"));
    EXPECT_FALSE(fs::exists(m_folder / "T2_panel.nc"));
    tiles = m_manager.GetDicedPanelManager(false);
    if (tiles)
        tiles->SetEnabled(false);
}

TEST_F(Routes, TapeSplittingIntoThreeFilesNamesTheirCountAndEnds)
{
    std::vector<double> depths;
    for (int i = 1; i <= 400; ++i)
        depths.push_back(-0.01 * i);
    auto toolpath = mcMakeRoundedRectangleToolpath("Deep", 40, 30, 5, depths);
    m_manager.Add(std::move(toolpath));
    const mcPostPInfo post = Post("TAPE_SPLITTING = 1000 400 %s-%d 1 NO\n");
    mcToolpathInfo info;
    ASSERT_TRUE(routes.SaveToolpaths((m_folder / "tape.nc").string(), &post, true, &info));
    utParameterList& published = mcToolpathSaveRoutes::RunParameters();
    const int files = published.GetInt("ppNumFilesOutput", 0, false);
    ASSERT_GE(files, 3);
    const auto& boxes = testsupport::Messages().Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(std::to_string(files)), std::string::npos);
    EXPECT_NE(boxes[0].text.find(std::string(published.GetString("ppFirstFileOutput", "", false))), std::string::npos);
    EXPECT_NE(boxes[0].text.find(std::string(published.GetString("ppLastFileOutput", "", false))), std::string::npos);
}

TEST_F(Routes, SheetCheckListsEmptyToolpathsAndOnesFromAnotherSheetOnce)
{
    mcToolpath* a = Add("A", 1, "t");
    mcToolpath* b = Add("B", 1, "t");
    mcToolpath* c = Add("C", 1, "t");
    EXPECT_TRUE(mcToolpathSaveRoutes::CheckSheets({a, b, c}).empty());
    c->SetActiveSheet(2);
    auto problems = mcToolpathSaveRoutes::CheckSheets({a, b, c});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].toolpath, c);
    EXPECT_NE(problems[0].message.find('2'), std::string::npos);

    a->SetActiveSheet(1);
    b->SetActiveSheet(1);
    c->SetActiveSheet(1);
    b->SetMoves(nullptr, 0);
    problems = mcToolpathSaveRoutes::CheckSheets({a, b, c});
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].toolpath, b);
    const std::string text = mcToolpathSaveRoutes::SheetProblemsText(problems);
    EXPECT_NE(text.find("B - " + problems[0].message + "\r\n"), std::string::npos);
}

// -- The printer route.

namespace {

struct FakePrintService : RawPrintService {
    std::string failAt; // the step that fails
    std::vector<std::string> steps;
    std::vector<size_t> blocks;
    std::string received;
    bool Step(const char* name)
    {
        steps.push_back(name);
        return failAt != name;
    }
    bool OpenPrinter(const std::string&) override { return Step("open"); }
    bool StartDoc(const std::string& name, const std::string& type) override
    {
        document = name;
        dataType = type;
        return Step("startdoc");
    }
    bool StartPage() override { return Step("startpage"); }
    bool Write(const char* data, size_t count) override
    {
        blocks.push_back(count);
        received.append(data, count);
        return Step("write");
    }
    bool EndPage() override { return Step("endpage"); }
    bool EndDoc() override { return Step("enddoc"); }
    bool ClosePrinter() override { return Step("close"); }
    std::string document, dataType;
};

} // namespace

TEST_F(Routes, PrinterGetsTheFileInBlocksAndEachFailingStepSaysSo)
{
    const fs::path file = m_folder / "spool.bin";
    std::string bytes(25000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    WriteText(file, bytes);
    FakePrintService ok;
    ASSERT_TRUE(mcToolpathSaveRoutes::SendFileToPrinter("Doc", file.string(), "lp0", "Raw", ok));
    EXPECT_EQ(ok.blocks, (std::vector<size_t>{10240, 10240, 4520}));
    EXPECT_EQ(ok.received, bytes);
    EXPECT_EQ(ok.dataType, "RAW");
    EXPECT_EQ(ok.document, "Doc");

    const std::pair<const char*, const char*> cases[] = {
        {"startdoc", "StartDocPrinter - failed"}, {"startpage", "StartPagePrinter - failed"},
        {"write", "WritePrinter failed!"},        {"endpage", "EndPagePrinter - failed"},
        {"enddoc", "EndDocPrinter - failed"},     {"close", "ClosePrinter - failed"},
    };
    for (const auto& [step, message] : cases) {
        testsupport::Messages().Clear();
        FakePrintService failing;
        failing.failAt = step;
        EXPECT_FALSE(mcToolpathSaveRoutes::SendFileToPrinter("Doc", file.string(), "lp0", "Raw", failing)) << step;
        ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u) << step;
        EXPECT_EQ(testsupport::Messages().Boxes()[0].text, message);
    }
    testsupport::Messages().Clear();
    FakePrintService unused;
    EXPECT_FALSE(mcToolpathSaveRoutes::SendFileToPrinter("Doc", (m_folder / "none").string(), "lp0", "Raw", unused));
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, "Failed to open temporary spool file");
    EXPECT_FALSE(mcToolpathSaveRoutes::SendFileToPrinter("Doc", file.string(), "lp0", "", unused));
}

TEST_F(Routes, PrinterOutputRemovesItsSpoolFileOnEveryPath)
{
    Add("Sign", 1, "t");
    const mcPostPInfo post = Post("PRINT_DIRECT = YES\n");
    std::string failAt, received, document;
    struct Service : FakePrintService {
        std::string* outReceived;
        std::string* outDocument;
        ~Service() override { *outReceived = received, *outDocument = document; }
    };
    routes.SetPrintServiceMaker([&]() -> std::unique_ptr<RawPrintService> {
        auto service = std::make_unique<Service>();
        service->failAt = failAt;
        service->outReceived = &received;
        service->outDocument = &document;
        return service;
    });
    ASSERT_TRUE(routes.OutputToPrinter(true, &post, "lp0", "Raw"));
    EXPECT_NE(received.find("G1 X"), std::string::npos);
    EXPECT_EQ(document, "Sign");
    EXPECT_TRUE(FilesIn(m_temp).empty());

    failAt = "write";
    EXPECT_FALSE(routes.OutputToPrinter(true, &post, "lp0", "Raw"));
    EXPECT_TRUE(FilesIn(m_temp).empty());
    EXPECT_EQ(testsupport::Messages().Boxes().back().text, mcToolpathText(286));
}

TEST_F(Routes, UnreachablePrintServerCannotOpenThePrinter)
{
    const fs::path file = m_folder / "spool.bin";
    WriteText(file, "G1 X1\n");
    std::unique_ptr<RawPrintService> cups = MakeRawPrintService();
    EXPECT_FALSE(mcToolpathSaveRoutes::SendFileToPrinter("Doc", file.string(), "nowhere", "Raw", *cups));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, mcToolpathText(287));
}
