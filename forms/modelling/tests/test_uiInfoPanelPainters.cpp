// The information painters of the drawing and modelling toolboxes: the material size block, when
// it is left out, and the modelling panel's repaints.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiInfoPanelPainters.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utStringTable.h"

namespace {

struct Line {
    utRect rect;
    std::string text;
};

class RecordingCanvas : public uiPanelInfoCanvas {
public:
    void FillRect(const utRect&, std::uint32_t) override {}
    void DrawText(const utRect& rect, const std::string& text, std::uint32_t, bool) override
    {
        lines.push_back({rect, text});
    }
    std::vector<Line> lines;
};

class ModelSizePainter : public ::testing::Test {
protected:
    void SetUp() override { savedMetric = IsMetric(); }
    void TearDown() override { SetMetric(savedMetric); }
    std::vector<std::string> Draw(const uiModelSizeTaskPanelPaintManager& painter, int bottom = 800)
    {
        RecordingCanvas canvas;
        painter.DrawPanelInfo(canvas, {0, 0, 245, bottom});
        std::vector<std::string> texts;
        for (const Line& line : canvas.lines)
            texts.push_back(line.text);
        rects.clear();
        for (const Line& line : canvas.lines)
            rects.push_back(line.rect);
        return texts;
    }

    bool savedMetric = true;
    bool formShown = false;
    uiInfoPanelToolbox toolbox{[this] { return formShown; }, {}};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    std::vector<utRect> rects;
};

TEST_F(ModelSizePainter, WritesTheBlockSizeInTheJobUnits)
{
    struct Case {
        bool metric;
        double x, y, z;
        std::vector<std::string> lines; // after the heading, without the labels
    };
    const Case cases[] = {
        {true, 100, 50, 12.7, {"(X): 100.0 ", "(Y): 50.0 ", "(Z): 12.7 "}},
        {false, 4.12345, 2, 0.5, {"(X): 4.1235 ", "(Y): 2.0 ", "(Z): 0.5 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metric ? "mm" : "inch");
        ASSERT_TRUE(block.SetBlock(c.metric, c.x, c.y, c.z, 0, {0, 0}, 0));
        SetMetric(c.metric);
        uiModelSizeTaskPanelPaintManager painter(true, true, 100, true, toolbox);
        const std::vector<std::string> texts = Draw(painter);
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[0], LoadStringId(165));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(texts[i + 1], painter.Label(i) + c.lines[i] + GetUnitsName());
            EXPECT_EQ(painter.Label(i).rfind(LoadStringId(166 + i), 0), 0u);
        }
        // The heading at the margin, the lines indented twice as far, one line height apart.
        EXPECT_EQ(rects[0].left, 10);
        EXPECT_EQ(rects[1].left, 20);
        EXPECT_EQ(rects[2].top - rects[1].top, rects[1].bottom - rects[1].top);
        EXPECT_EQ(rects[3].bottom, 800 - 10);
    }
}

TEST_F(ModelSizePainter, LabelsArePaddedToTheLongestPlusOne)
{
    uiModelSizeTaskPanelPaintManager painter(true, true, 100, true, toolbox);
    const size_t length = painter.Label(0).size();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(painter.Label(i).size(), length);
        EXPECT_EQ(painter.Label(i).back(), ' ');
    }
}

TEST_F(ModelSizePainter, DrawsNothingUnsetShortOrUnderAForm)
{
    uiModelSizeTaskPanelPaintManager painter(true, true, 500, true, toolbox);
    // Unset block.
    EXPECT_TRUE(Draw(painter).empty());
    ASSERT_TRUE(block.SetBlock(true, 100, 50, 12.7, 0, {0, 0}, 0));
    // 16-pixel lines and a 10-pixel margin: the block starts at bottom - 74.
    EXPECT_EQ(Draw(painter, 574).size(), 4u);
    EXPECT_TRUE(Draw(painter, 573).empty());
    formShown = true;
    EXPECT_TRUE(Draw(painter).empty());
}

TEST(InfoPanelPainters, LowestStartYByScreenResolution)
{
    struct Case {
        int dpi;
        int size, sizeWithAlignment, components;
    };
    for (const Case& c : {Case{96, 570, 656, 332}, Case{110, 570, 656, 332}, Case{111, 510, 596, 362},
                          Case{130, 510, 596, 362}, Case{131, 430, 516, 382}, Case{192, 430, 516, 382}}) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(uiModelSizeTaskPanelPaintManager::LowestStartY(c.dpi, false), c.size);
        EXPECT_EQ(uiModelSizeTaskPanelPaintManager::LowestStartY(c.dpi, true), c.sizeWithAlignment);
        EXPECT_EQ(uiComponentInfoTaskPanelPaintManager::LowestStartY(c.dpi), c.components);
    }
}

class ComponentInfoPainter : public modellingtest::ModellingJob {
protected:
    bool formShown = false;
    int repaints = 0;
    uiComponentInfoTaskPanelPaintManager painter{
        true, true, 332, true, uiInfoPanelToolbox{[this] { return formShown; }, [this] { ++repaints; }}};
};

TEST_F(ComponentInfoPainter, RepaintsOncePerSelectionChangeUnlessAFormShows)
{
    cmObjectNode* node = AddComponent("Leaf");
    models->DeselectAll();
    ASSERT_TRUE(painter.AttachTree(models));
    repaints = 0;
    node->SetSelected(true);
    EXPECT_EQ(repaints, 1);
    node->SetSelected(false);
    EXPECT_EQ(repaints, 2);
    formShown = true;
    node->SetSelected(true);
    models->UpdateCompositeModel(false, false);
    EXPECT_EQ(repaints, 2);
    formShown = false;
    models->UpdateCompositeModel(false, false);
    EXPECT_EQ(repaints, 3);
    painter.DetachTree();
}

} // namespace
