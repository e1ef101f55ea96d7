// The toolpaths toolbox's painter on a recording canvas: the current toolpath's lines in their
// order and colours below the reserved top, and nothing when a form shows, without toolpaths or
// without room.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneToolbox.h"
#include "cad/keEntityGroup.h"
#include "forms/toolpath/uiToolpathInfoTaskPanelPaintManager.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

namespace {

struct RecordingCanvas : uiPanelInfoCanvas {
    struct Line {
        utRect rect;
        std::string text;
        std::uint32_t colour;
    };
    void FillRect(const utRect&, std::uint32_t) override {}
    void DrawText(const utRect& rect, const std::string& text, std::uint32_t colour, bool) override
    {
        lines.push_back({rect, text, colour});
    }
    std::vector<Line> lines;
};

// The painter measures its labels as it is made: the table goes in first.
struct Strings {
    Strings()
    {
        SetStringTable({{169, "Current"},
                        {170, "Depth"},
                        {171, "Feed"},
                        {172, "Plunge"},
                        {173, "Spindle"},
                        {180, "Tool"},
                        {215, "Home"},
                        {216, "Safe Z"},
                        {217, "Time"},
                        {218, "rpm"},
                        {271, "Lowest"},
                        {764, "2D tolerance"}});
    }
    ~Strings() { SetStringTable({}); }
};

struct ToolpathInfoPainter : ::testing::Test {
    ToolpathInfoPainter()
    {
        mcToolData data;
        data.m_inMM = true;
        data.m_feedRate = 20;
        data.m_toolNumber = 4;
        data.m_spindleSpeed = 18000;
        auto toolpath =
            std::make_unique<mcToolpath>("Pocket 1", std::make_unique<mcTool>(1, data), mcToolpathPosData(), nullptr);
        toolpath->SetDouble("_2dToolpathTolerance", 0.02);
        EXPECT_TRUE(manager.Add(std::move(toolpath)));
        manager.SetCurrent(0, false);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& line : canvas.lines)
            texts.push_back(line.text);
        return texts;
    }
    Strings strings;
    testsupport::ScopedUnits units{true};
    mcToolpathManager manager;
    RecordingCanvas canvas;
    // Every label 8 pixels a character: "2D tolerance" is the widest.
    uiToolpathInfoTaskPanelPaintManager painter{&manager, 281, false,
                                                [](const std::string& text) { return int(text.size()) * 8; }};
};

TEST_F(ToolpathInfoPainter, TheCurrentToolpathsLinesEndAtTheBottomInTheirColours)
{
    EXPECT_EQ(painter.ValueColumn(), 12 * 8 + 12) << "the widest label, 2D tolerance, and 12 pixels";
    painter.DrawPanelInfo(canvas, {0, 0, 200, 800});
    const std::vector<std::string> texts = Texts();
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[0], "Current");
    EXPECT_EQ(texts[1], "Pocket 1");
    EXPECT_EQ(texts[2].rfind("Tool [4] ", 0), 0u) << texts[2];
    EXPECT_EQ(texts[3], "Feed");
    EXPECT_EQ(texts[4], "20.0 mm/sec");
    EXPECT_EQ(canvas.lines[4].rect.left, 20 + painter.ValueColumn());
    // The block ends at the bottom: safe Z is the last line with room for its value; the lowest Z
    // and the tolerances wait for two more lines.
    EXPECT_EQ(texts[texts.size() - 2], "Safe Z");
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Lowest"), texts.end());
    // Eleven lines of 16 and 9 pixels end at the bottom.
    EXPECT_EQ(canvas.lines[0].rect.top, 800 - (11 * 16 + 9));
    bool depthInRed = false;
    for (const auto& line : canvas.lines)
        depthInRed = depthInRed || (line.text == "Depth" && line.colour == 0x323296u);
    EXPECT_TRUE(depthInRed);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "18000 rpm"), texts.end());
}

TEST_F(ToolpathInfoPainter, NothingIsDrawnWithAFormWithoutToolpathsOrWithoutRoom)
{
    bool formShown = true;
    painter.blocked = [&] { return formShown; };
    painter.DrawPanelInfo(canvas, {0, 0, 200, 800});
    EXPECT_TRUE(canvas.lines.empty());
    formShown = false;
    // Below the reserved top only 3 lines and 8 pixels remain.
    painter.DrawPanelInfo(canvas, {0, 0, 200, 281 + 3 * 16 + 8});
    EXPECT_TRUE(canvas.lines.empty());
    // Room for a few lines: the first ones only, within the panel.
    painter.DrawPanelInfo(canvas, {0, 0, 200, 281 + 3 * 16 + 9});
    EXPECT_EQ(canvas.lines.size(), 3u);
    canvas.lines.clear();
    manager.RemoveAll();
    painter.DrawPanelInfo(canvas, {0, 0, 200, 800});
    EXPECT_TRUE(canvas.lines.empty());
}

TEST(ToolpathInfoReservedTop, FollowsTheScreensResolutionAndTheDetailedSummary)
{
    struct Case {
        double dpi;
        bool detailed;
        int top;
    } const cases[] = {{96, false, 281}, {110, false, 281}, {120, false, 311},
                       {130, true, 335}, {144, false, 331}, {144, true, 355}};
    for (const Case& c : cases)
        EXPECT_EQ(ToolpathInfoReservedTop(c.dpi, c.detailed), c.top) << c.dpi << " " << c.detailed;
}

TEST_F(ToolpathInfoPainter, TheInstalledPainterPaintsTheToolboxUntilAFormShows)
{
    KorvaneToolbox toolbox;
    const auto installed = InstallToolpathInfoPainter(toolbox, &manager, 96, false,
                                                      [](const std::string& text) { return int(text.size()) * 8; });
    const auto* painting = dynamic_cast<const uiToolpathInfoTaskPanelPaintManager*>(&toolbox.GetPaintManager());
    ASSERT_EQ(painting, installed.get());
    painting->DrawPanelInfo(canvas, {0, 0, 200, 800});
    ASSERT_FALSE(canvas.lines.empty());
    EXPECT_EQ(canvas.lines[0].text, "Current");
    EXPECT_FALSE(installed->blocked());
}

} // namespace
