// Guides dragged with the select tool of the 2D view: what a drag leaves in the document and on
// the window.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "document/kcCadTool.h"
#include "view2d/View2dServices.h"
#include "view2d/kcGuideDragger.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcViewSelectTool.h"
#include "view2d/tests/CadViewJob.h"

namespace {

constexpr uint32_t kLeft = kcMouseKeys::LeftButton;

// A 300 x 200 view at 2 pixels a unit (150 x 100 units from the origin), the program's select tool
// active, and the window's pixels a pattern rather than plain white.
class GuideDrags : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ASSERT_NE(ActivateSelectTool(), nullptr);
        guides = dynamic_cast<kcGuideLineManager*>(document->GetGuideLineManager());
        ASSERT_NE(guides, nullptr);
        for (size_t i = 0; i < surface.pixels.size(); ++i)
            surface.pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }

    kcGuideLine* Only() const { return guides->GetGuides().size() == 1 ? guides->GetGuides()[0] : nullptr; }

    kcGuideLineManager* guides = nullptr;
};

TEST_F(GuideDrags, AClickOnARulerMakesAGuideWhereItWasPressed)
{
    guides->SetVisible(false);
    view.StartGuideDrag(true, {21, 150});
    EXPECT_TRUE(guides->AreVisible()) << "hidden guides are shown for the new one";
    view.OnLButtonUp(0, 21, 150);
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->GetKind(), kcGuideLine::Vertical);
    EXPECT_DOUBLE_EQ(Only()->GetPosition().x, 10.5) << "a click is not rounded";

    view.StartGuideDrag(false, {21, 150});
    view.OnMouseMove(kLeft, 21, 120);
    view.OnLButtonUp(0, 21, 120);
    ASSERT_EQ(guides->GetGuides().size(), 2u);
    EXPECT_EQ(guides->GetGuides()[1]->GetKind(), kcGuideLine::Horizontal);
    EXPECT_DOUBLE_EQ(guides->GetGuides()[1]->GetPosition().y, 40) << "39.5 brought to a step of 10 (3 pixels 1.5)";
}

TEST_F(GuideDrags, AMovedGuideKeepsItsIdAndAOnePixelMovePutsItBack)
{
    ASSERT_NE(document->AddVerticalGuide(&view, {50, 20}), nullptr);
    const GUID id = Only()->GetId();

    view.OnLButtonDown(kLeft, 100, 100);
    EXPECT_TRUE(guides->GetGuides().empty()) << "the guide leaves the job for the drag";
    view.OnMouseMove(kLeft, 101, 100);
    view.OnLButtonUp(0, 101, 100);
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->GetPosition(), gePoint2(50, 20));
    EXPECT_EQ(Only()->GetId(), id);

    view.OnLButtonDown(kLeft, 100, 100);
    view.OnMouseMove(kLeft, 130, 100);
    view.OnMouseMove(kLeft, 163, 100);
    view.OnLButtonUp(0, 163, 100);
    ASSERT_NE(Only(), nullptr);
    EXPECT_DOUBLE_EQ(Only()->GetPosition().x, 80) << "81.5 brought to a step of 10";
    EXPECT_EQ(Only()->GetId(), id);
}

TEST_F(GuideDrags, ADragAcrossTheViewsEdgeDeletesTheGuide)
{
    ASSERT_NE(document->AddHorizontalGuide(&view, {0, 50}), nullptr);
    view.OnLButtonDown(kLeft, 40, 99);
    view.OnMouseMove(kLeft, 40, 150);
    view.OnMouseMove(kLeft, 40, 230); // below the window: y under 0
    view.OnLButtonUp(0, 40, 230);
    EXPECT_TRUE(guides->GetGuides().empty());
}

TEST_F(GuideDrags, TheDragLeavesTheWindowAsItWasAndErasesEveryLineItInverts)
{
    ASSERT_NE(document->AddVerticalGuide(&view, {50, 20}), nullptr);
    const std::vector<uint32_t> before = surface.pixels;
    surface.Clear();
    view.OnLButtonDown(kLeft, 100, 100);
    for (int x : {110, 125, 140, 170})
        view.OnMouseMove(kLeft, x, 100);
    view.OnLButtonUp(0, 170, 100);
    // Every inverted line is drawn an even number of times, and the offset texts' boxes are put
    // back: the window is as it was before the drag, byte for byte.
    std::map<std::vector<int32_t>, int> atEnd;
    for (const auto& call : surface.CallsOf("polyline"))
        if (call.flag)
            ++atEnd[{call.points[0].x, call.points[0].y, call.points[1].x, call.points[1].y}];
    ASSERT_FALSE(atEnd.empty());
    for (const auto& [line, count] : atEnd)
        EXPECT_EQ(count % 2, 0) << "the line at x " << line[0] << " is left inverted";
    EXPECT_FALSE(surface.CallsOf("text").empty()) << "the offset text was shown";
    EXPECT_TRUE(surface.pixels == before);
}

TEST_F(GuideDrags, ACancelledMovePutsTheGuideBack)
{
    ASSERT_NE(document->AddVerticalGuide(&view, {50, 20}), nullptr);
    const GUID id = Only()->GetId();
    kcGuideDragger dragger;
    ASSERT_TRUE(dragger.Start(&view, document.get(), Only(), {50, 20}));
    dragger.DragTo(&view, {70, 20});
    dragger.Cancel(&view);
    ASSERT_NE(Only(), nullptr);
    EXPECT_EQ(Only()->GetPosition(), gePoint2(50, 20));
    EXPECT_EQ(Only()->GetId(), id);
    EXPECT_FALSE(dragger.IsActive());
}

} // namespace
