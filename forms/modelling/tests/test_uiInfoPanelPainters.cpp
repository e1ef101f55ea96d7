// The information painters of the drawing and modelling toolboxes: the material size block, when
// it is left out, and the modelling panel's repaints.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneToolbox.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiInfoPanelPainters.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utStringTable.h"

namespace {

struct Line {
    utRect rect;
    std::string text;
};

// Only text is recorded. Fills, colours and the last flag of DrawText are dropped, so a test can
// check wording and position but not appearance.
class RecordingCanvas : public uiPanelInfoCanvas {
public:
    void FillRect(const utRect&, std::uint32_t) override {}
    void DrawText(const utRect& rect, const std::string& text, std::uint32_t, bool) override
    {
        lines.push_back({rect, text});
    }
    std::vector<Line> lines;
};

// The metric setting outlives a single test, so it is saved before and put back after. Otherwise
// the unit changes made here would leak into later tests.
class ModelSizePainter : public ::testing::Test {
protected:
    void SetUp() override { savedMetric = IsMetric(); }
    void TearDown() override { SetMetric(savedMetric); }
    // Each call paints on a fresh canvas and then replaces rects, so rects belongs to the latest
    // call only. Read the positions before drawing again. The bottom edge is a parameter because
    // the block is placed upwards from it.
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
    // The toolbox callbacks read formShown and groupsBottom when they are called, so a test can
    // change either one after the painter is built and the next Draw sees it.
    bool formShown = false;
    int groupsBottom = 0;
    // The callbacks are, in order, whether a form shows, the repaint request and the bottom of the
    // groups. The repaint is left empty because these tests paint directly.
    uiInfoPanelToolbox toolbox{[this] { return formShown; }, {}, [this] { return groupsBottom; }};
    mcMaterialBlock block;
    // Both block hooks hand out the address of the fixture's block. It is declared before the
    // hooks, so it is destroyed after them.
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
    // The two rows fix the number format. In inches 4.12345 is expected with four decimals as
    // 4.1235, while a whole number keeps one decimal, as in 2.0.
    const Case cases[] = {
        {true, 100, 50, 12.7, {"(X): 100.0 ", "(Y): 50.0 ", "(Z): 12.7 "}},
        {false, 4.12345, 2, 0.5, {"(X): 4.1235 ", "(Y): 2.0 ", "(Z): 0.5 "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metric ? "mm" : "inch");
        // The block is entered in the same units the job is then switched to, so the expected
        // figures are the entered ones.
        ASSERT_TRUE(block.SetBlock(c.metric, c.x, c.y, c.z, 0, {0, 0}, 0));
        SetMetric(c.metric);
        uiModelSizeTaskPanelPaintManager painter(true, true, 100, true, toolbox);
        const std::vector<std::string> texts = Draw(painter);
        // This must stop the test on a wrong count, because texts and rects are indexed up to 3
        // below.
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[0], LoadStringId(165));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(texts[i + 1], painter.Label(i) + c.lines[i] + GetUnitsName());
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: the label begins with its string and the padding follows it.
            EXPECT_EQ(painter.Label(i).rfind(LoadStringId(166 + i), 0), 0u);
        }
        // The heading at the margin, the lines indented twice as far, one line height apart.
        EXPECT_EQ(rects[0].left, 10);
        EXPECT_EQ(rects[1].left, 20);
        // The distance between two tops equals the height of one line, so the lines touch without
        // a gap or an overlap.
        EXPECT_EQ(rects[2].top - rects[1].top, rects[1].bottom - rects[1].top);
        // The block hangs from the panel's bottom: its last line ends one 10-pixel margin above
        // 800, at 790.
        EXPECT_EQ(rects[3].bottom, 800 - 10);
    }
}

TEST_F(ModelSizePainter, LabelsArePaddedToTheLongestPlusOne)
{
    // Labels of equal length that all end in a space mean that even the longest one has been
    // padded, which is the plus one.
    uiModelSizeTaskPanelPaintManager painter(true, true, 100, true, toolbox);
    const size_t length = painter.Label(0).size();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(painter.Label(i).size(), length);
        EXPECT_EQ(painter.Label(i).back(), ' ');
    }
}

TEST_F(ModelSizePainter, DrawsNothingUnsetShortOverTheGroupsOrUnderAForm)
{
    // The lowest start is 500 here. Four lines of 16 and the margin of 10 make 74, so a bottom of
    // 574 starts the block exactly at 500 and it is drawn, while 573 starts it at 499 and it is
    // left out.
    uiModelSizeTaskPanelPaintManager painter(true, true, 500, true, toolbox);
    // Unset block.
    EXPECT_TRUE(Draw(painter).empty());
    ASSERT_TRUE(block.SetBlock(true, 100, 50, 12.7, 0, {0, 0}, 0));
    // 16-pixel lines and a 10-pixel margin: the block starts at bottom - 74.
    EXPECT_EQ(Draw(painter, 574).size(), 4u);
    EXPECT_TRUE(Draw(painter, 573).empty());
    // Groups that reach below where the block would start keep it off their commands.
    groupsBottom = 800 - 74;
    EXPECT_EQ(Draw(painter).size(), 4u);
    // With a bottom of 800 the block starts at 726. Groups ending at 726 only touch it, but at 727
    // they overlap it by one pixel and it is left out.
    groupsBottom = 800 - 73;
    EXPECT_TRUE(Draw(painter).empty());
    // The groups are moved away again so that the form alone can be the reason for the empty
    // result.
    groupsBottom = 0;
    formShown = true;
    EXPECT_TRUE(Draw(painter).empty());
}

TEST(InfoPanelPainters, LowestStartYByScreenResolution)
{
    struct Case {
        int dpi;
        int size, sizeWithAlignment, components;
    };
    // The resolutions sit on both sides of each limit: 110 and 111, then 130 and 131. In all three
    // bands the alignment adds 86 to the size block's start, for example 570 to 656.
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
        true, true, 332, true, uiInfoPanelToolbox{[this] { return formShown; }, [this] { ++repaints; }, {}}};
};

TEST_F(ComponentInfoPainter, RepaintsOncePerSelectionChangeUnlessAFormShows)
{
    cmObjectNode* node = AddComponent("Leaf");
    // The node has to start unselected, or selecting it below would not be a change. The count is
    // reset after attaching so that repaints from the setup are not included.
    models->DeselectAll();
    ASSERT_TRUE(painter.AttachTree(models));
    repaints = 0;
    node->SetSelected(true);
    EXPECT_EQ(repaints, 1);
    node->SetSelected(false);
    EXPECT_EQ(repaints, 2);
    // While the form shows, neither a selection change nor an update of the model may repaint, so
    // the count stays at 2.
    formShown = true;
    node->SetSelected(true);
    models->UpdateCompositeModel(false, false);
    EXPECT_EQ(repaints, 2);
    // Hiding the form does not make up for the skipped repaints. The next update adds just one,
    // giving 3.
    formShown = false;
    models->UpdateCompositeModel(false, false);
    EXPECT_EQ(repaints, 3);
    // The painter lets go of the tree while the job still exists.
    painter.DetachTree();
}

// The frame's two painters go to the drawing and the modelling toolbox, none to the others; the
// modelling panel repaints once for a node selected, not while its toolbox shows a form.
class ToolboxInfoPainters : public modellingtest::ModellingJob {
protected:
    // The painters are declared before the toolboxes. A toolbox refers to its painter after Give,
    // so the toolboxes have to be destroyed first.
    uiToolboxInfoPainters painters{{144, 144, 16}};
    KorvaneToolbox drawing, modelling, toolpaths;
    int repaints = 0;
};

TEST_F(ToolboxInfoPainters, GoToTheirToolboxesAndRepaintTheModellingPanel)
{
    using Toolbox = IKorvaneAppShell::Toolbox;
    // The toolbox's own paint manager is noted before Give is called, to show later that a refused
    // toolbox keeps it.
    const KorvaneTaskPanelPaintManager* standard = &toolpaths.GetPaintManager();
    EXPECT_TRUE(painters.Give(Toolbox::Drawing, drawing, [] {}));
    EXPECT_TRUE(painters.Give(Toolbox::Modelling, modelling, [this] { ++repaints; }));
    EXPECT_FALSE(painters.Give(Toolbox::Toolpaths, toolpaths, [] {}));
    // Addresses are compared because the toolbox must use the very painter held here, not a copy.
    EXPECT_EQ(&drawing.GetPaintManager(), &painters.ModelSize());
    EXPECT_EQ(&modelling.GetPaintManager(), &painters.Components());
    EXPECT_EQ(&toolpaths.GetPaintManager(), standard);
    // The start Y by the screen's 144 dots per inch.
    EXPECT_EQ(painters.ModelSize().GetValue(), 430);
    // 144 is above 130, so both painters take the start of the highest band: 430 for the size
    // block without alignment and 382 for the components.
    EXPECT_EQ(painters.Components().GetValue(), 382);
    EXPECT_TRUE(painters.ModelSize().DrawsInfo());

    cmObjectNode* node = AddComponent("Leaf");
    models->DeselectAll();
    ASSERT_TRUE(painters.Components().AttachTree(models));
    repaints = 0;
    node->SetSelected(true);
    EXPECT_EQ(repaints, 1);
    // Here the painter learns about the form from the real toolbox rather than from a flag, so the
    // deselection below must leave the count at 1.
    modelling.ShowForm(std::make_unique<utTaskPanelDlg>(), 595, 0, 0);
    ASSERT_TRUE(modelling.HasForm());
    node->SetSelected(false);
    EXPECT_EQ(repaints, 1);
    modelling.RemoveAll();
    painters.Components().DetachTree();
}

TEST_F(ToolboxInfoPainters, TheModelSizeBlockHidesUnderTheDrawingToolboxsForm)
{
    ASSERT_TRUE(block.SetBlock(true, 100, 50, 12.7, 0, {0, 0}, 0));
    painters.Give(IKorvaneAppShell::Toolbox::Drawing, drawing, [] {});
    RecordingCanvas canvas;
    // 1.5 x 10 pixels of margin at 144 dots per inch: the block starts at 1000 - 15 - 4 x 20.
    painters.ModelSize().DrawPanelInfo(canvas, {0, 0, 245, 1000});
    // The block starts at 905, well below the lowest start of 430, so its position does not hide
    // it. The empty result further down therefore comes from the form.
    ASSERT_EQ(canvas.lines.size(), 4u);
    EXPECT_EQ(canvas.lines[0].rect.top, 1000 - 15 - 80);
    EXPECT_EQ(canvas.lines[0].rect.left, 15);
    // The canvas keeps adding lines across paints, so the first four have to go before the second
    // check.
    canvas.lines.clear();
    drawing.ShowForm(std::make_unique<utTaskPanelDlg>(), 595, 0, 0);
    ASSERT_TRUE(drawing.HasForm());
    painters.ModelSize().DrawPanelInfo(canvas, {0, 0, 245, 1000});
    EXPECT_TRUE(canvas.lines.empty());
    drawing.RemoveAll();
}

} // namespace
