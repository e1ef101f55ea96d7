// The arc tool's two creation modes, and the tool driven through the 2D view's events.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "view2d/View2dServices.h"
#include "view2d/kcArcTool.h"
#include "view2d/tests/CadViewJob.h"
#include "view2d/tests/DrawingFormFakes.h"

namespace {

using drawingfakes::ArcForm;

void ExpectArc(const ArcForm::Arc& arc, gePoint2 start, gePoint2 end, double bulge)
{
    EXPECT_NEAR(arc.start.x, start.x, 1e-9);
    EXPECT_NEAR(arc.start.y, start.y, 1e-9);
    EXPECT_NEAR(arc.end.x, end.x, 1e-9);
    EXPECT_NEAR(arc.end.y, end.y, 1e-9);
    EXPECT_NEAR(arc.bulge, bulge, 1e-9);
}

// The shorter way round from the start: anticlockwise up to and through the opposite point,
// clockwise once the end lies right of the line from the centre to the start.
TEST(ArcToolModes, CentreStartEndTakesTheShorterArc)
{
    struct Case {
        gePoint2 third;
        gePoint2 end;
        double bulge;
    } cases[] = {
        {{-30, 0}, {-10, 0}, 1.0},                            // straight through the centre
        {{0, 3}, {0, 10}, std::tan(std::numbers::pi / 8)},    // a quarter anticlockwise
        {{0, -3}, {0, -10}, -std::tan(std::numbers::pi / 8)}, // a quarter clockwise
        {{-5, -1},
         gePoint2{-5, -1} * (10 / std::hypot(5.0, 1.0)), // beyond a half circle
         -std::tan((std::numbers::pi - std::atan2(1.0, 5.0)) / 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.third.x << "," << c.third.y);
        drawingfakes::Shell shell;
        ArcForm& form = *shell.Show<ArcForm>();
        kcArcToolCentreStartEndMode mode(&form);
        mode.Click(nullptr, {0, 0});
        mode.Click(nullptr, {10, 0});
        mode.Click(nullptr, c.third);
        ASSERT_EQ(form.created.size(), 1u);
        ExpectArc(form.created[0], {10, 0}, c.end, c.bulge);
        ASSERT_EQ(form.shown.size(), 1u) << "the form shows the arc it creates";
        EXPECT_EQ(mode.GetStep(), 0);
    }
}

// A start on the centre, or an end towards the centre (a zero direction: NaN once), is no step.
TEST(ArcToolModes, PointsOnTheCentreAreIgnored)
{
    drawingfakes::Shell shell;
    ArcForm& form = *shell.Show<ArcForm>();
    kcArcToolCentreStartEndMode mode(&form);
    mode.Click(nullptr, {5, 5});
    mode.Click(nullptr, {5.0005, 5});
    EXPECT_EQ(mode.GetStep(), 1) << "within 0.001 mm of the centre";
    gePoint2 anchor;
    mode.GetAnchor(anchor);
    EXPECT_EQ(anchor.x, 5);
    mode.Click(nullptr, {15, 5});
    ASSERT_EQ(mode.GetStep(), 2);
    for (const gePoint2& onCentre : {gePoint2{5, 5}, gePoint2{5.0004, 4.9998}}) {
        mode.Move(onCentre);
        mode.Click(nullptr, onCentre);
        mode.RightClick(nullptr, onCentre);
    }
    EXPECT_TRUE(form.shown.empty()) << "nothing reaches the form";
    EXPECT_TRUE(form.created.empty());
    EXPECT_EQ(mode.GetStep(), 2) << "still waiting for the end";
    mode.Click(nullptr, {15, 5.0000001});
    EXPECT_TRUE(form.created.empty()) << "an end on the start makes no arc";
    mode.RightClick(nullptr, {5, 15});
    ASSERT_EQ(form.created.size(), 1u) << "a right click in step 2 is the third click";
    EXPECT_TRUE(std::isfinite(form.created[0].bulge));
    mode.Reset();
    EXPECT_EQ(mode.GetStep(), 0);
    // Once the form has closed the mode no longer reaches it.
    shell.drawing.form.reset();
    for (const gePoint2& p : {gePoint2{5, 5}, gePoint2{15, 5}, gePoint2{5, 15}})
        mode.Click(nullptr, p);
    EXPECT_EQ(mode.GetStep(), 0) << "the arc's step ended, with no form to reach";
}

// Start, middle, end and start, end, middle give the one arc from the start through the middle.
TEST(ArcToolModes, ThreePointsInEitherOrderGiveTheSameArc)
{
    const gePoint2 start{10, 0}, middle{10 * std::sqrt(0.5), 10 * std::sqrt(0.5)}, end{0, 10};
    for (const auto& [second, third] : {std::pair{middle, end}, std::pair{end, middle}}) {
        drawingfakes::Shell shell;
        ArcForm& form = *shell.Show<ArcForm>();
        kcArcToolThreePointMode mode(&form);
        mode.Click(nullptr, start);
        mode.Click(nullptr, start + gePoint2{0.0002, 0});
        EXPECT_EQ(mode.GetStep(), 1) << "a second point on the first is ignored";
        mode.Click(nullptr, second);
        mode.Click(nullptr, third);
        ASSERT_EQ(form.created.size(), 1u);
        ExpectArc(form.created[0], start, end, std::tan(std::numbers::pi / 8));
    }
    drawingfakes::Shell shell;
    ArcForm& form = *shell.Show<ArcForm>();
    kcArcToolThreePointMode mode(&form);
    for (const gePoint2& p : {gePoint2{0, 0}, gePoint2{10, 0}, gePoint2{4, 0}})
        mode.Click(nullptr, p);
    EXPECT_TRUE(form.created.empty()) << "three points on a line make no arc";
    EXPECT_EQ(mode.GetStep(), 2);
}

class ArcTool : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ASSERT_TRUE(view.OnSize(300, 200));
        view.SetMapping({0, 0}, 2);
        form = shell.Show<ArcForm>();
        form->log = &created;
        document->ActivateTool("kcArcTool");
        tool = dynamic_cast<kcArcTool*>(document->GetActiveTool());
        ASSERT_NE(tool, nullptr);
        tool->SetMode(std::make_unique<kcArcToolCentreStartEndMode>(form));
    }
    void Click(utPixelPoint at)
    {
        view.OnMouseMove(0, at.x, at.y);
        view.OnLButtonDown(kcMouseKeys::LeftButton, at.x, at.y);
        view.OnLButtonUp(0, at.x, at.y);
    }

    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    drawingfakes::Shell shell;
    ArcForm* form = nullptr;
    kcArcTool* tool = nullptr;
    std::vector<ArcForm::Arc> created;
};

// A right click in step 2 creates the arc at the cursor and closes the form; in steps 0 and 1 it
// only closes it. The mode's construction is erased either way.
TEST_F(ArcTool, ARightClickEndsTheArcInStepTwoAndClosesTheForm)
{
    for (int clicks : {0, 1, 2}) {
        SCOPED_TRACE(clicks);
        if (!shell.drawing.HasForm()) {
            form = shell.Show<ArcForm>();
            form->log = &created;
            document->ActivateTool("kcArcTool");
            tool->SetMode(std::make_unique<kcArcToolCentreStartEndMode>(form));
        }
        const std::vector<uint32_t> before = surface.pixels;
        const utPixelPoint points[] = {{101, 71}, {141, 71}};
        for (int i = 0; i < clicks; ++i)
            Click(points[i]);
        EXPECT_EQ(tool->GetMode()->GetStep(), clicks);
        created.clear();
        view.OnMouseMove(0, 101, 111);
        view.OnRButtonUp(0, 101, 111);
        EXPECT_EQ(created.size(), clicks == 2 ? 1u : 0u);
        EXPECT_FALSE(shell.drawing.HasForm());
        EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
        EXPECT_EQ(surface.pixels, before);
    }
}

} // namespace
