// The measure tool: points snapped or raw, the span pick with its contour and arc centre, the
// monitors' list, and the XOR line that a run of moves draws without repainting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "geometry/kdSpan.h"
#include "view2d/View2dServices.h"
#include "view2d/kcMeasureTool.h"
#include "view2d/kcSnapManager.h"
#include "view2d/tests/ToolEventJob.h"

namespace {

struct Monitor : kcMeasureToolMonitor {
    void OnMeasureChanged(kcMeasureTool*) override { ++changed; }
    bool OnMeasureDone(kcMeasureTool*) override
    {
        ++done;
        return answer;
    }
    int changed = 0, done = 0;
    bool answer = false;
};

class MeasureTool : public ToolEventJob {
protected:
    void SetUp() override
    {
        ToolEventJob::SetUp();
        // An open line (10, 20)-(60, 20) and an open half circle (70, 20)-(90, 20) round (80, 20).
        AddPolyline({{10, 20}, {60, 20}});
        auto arc = std::make_unique<kcCadPolyline>();
        arc->AddLineTo({70, 20});
        arc->AddArcTo({90, 20}, 1.0);
        kcCadLayer* layer = document->GetLayerManager()->GetActiveLayer();
        ASSERT_TRUE(layer->AddObject(std::move(arc), true));
        ASSERT_TRUE(document->ActivateTool("kcMeasureTool"));
        tool = dynamic_cast<kcMeasureTool*>(document->GetActiveTool());
        ASSERT_NE(tool, nullptr);
    }
    kcMeasureTool* tool = nullptr;
};

// A click beside the line's end takes the end with snapping on, the raw click with it off; the
// monitors hear of every change, and moves draw the XOR line without repainting.
TEST_F(MeasureTool, PointsSnapToEndsUnlessSnappingIsOff)
{
    for (bool snap : {true, false}) {
        SCOPED_TRACE(snap);
        Monitor monitor;
        tool->SetSnapPoints(snap);
        Click({0, 0});
        surface.Clear();
        Move({40, 40});
        Move({59.4, 20.6});
        EXPECT_TRUE(surface.CallsOf("invalidate").empty());
        EXPECT_TRUE(surface.CallsOf("invalidate all").empty());
        for (const auto& line : surface.CallsOf("polyline"))
            EXPECT_TRUE(line.flag) << "XOR";
        Click({59.4, 20.6});
        EXPECT_EQ(tool->GetState(), kcMeasureTool::StateNoPoint);
        EXPECT_EQ(tool->GetSecondPoint().x, snap ? 60.0 : view.ScreenToWorld(view.WorldToScreen({59.4, 20.6})).x);
        EXPECT_GE(monitor.changed, 4);
    }
}

// Escape with no monitor does nothing; with two the newest is asked first and one answering true
// stops the round.
TEST_F(MeasureTool, DoneStopsAtTheFirstMonitorThatTakesIt)
{
    view.OnKeyDown(kcMeasureTool::kKeyEscape, 1, 0);
    Monitor older;
    Monitor newer;
    newer.answer = true;
    EXPECT_EQ(kcMeasureToolMonitor::GetMonitorCount(), 2u);
    view.OnKeyDown(kcMeasureTool::kKeyEscape, 1, 0);
    EXPECT_EQ(newer.done, 1);
    EXPECT_EQ(older.done, 0);
    newer.answer = false;
    view.OnRButtonUp(0, 10, 10);
    EXPECT_EQ(older.done, 1);
}

// Picking the arc gives its contour and centre, the line afterwards drops the centre, and a miss
// clears everything; a centre 4000 pixels out is not marked.
TEST_F(MeasureTool, SpanPicksCarryTheirContour)
{
    tool->SetMode(kcMeasureTool::ModeSpan, &view);
    ASSERT_EQ(tool->GetState(), kcMeasureTool::StateSpan);
    Click({80, 10.5});
    ASSERT_NE(tool->GetSpan(), nullptr);
    EXPECT_TRUE(tool->GetSpan()->IsArc());
    EXPECT_NEAR(tool->GetArcCentre().x, 80.0, 1e-9);
    EXPECT_NEAR(tool->GetArcCentre().y, 20.0, 1e-9);
    EXPECT_TRUE(tool->GetContourInfo().valid);
    EXPECT_TRUE(tool->GetContourInfo().open);
    EXPECT_EQ(tool->GetContourInfo().spans, 1);
    Click({30, 20});
    ASSERT_NE(tool->GetSpan(), nullptr);
    EXPECT_TRUE(tool->GetSpan()->IsStraight());
    EXPECT_TRUE(tool->GetArcCentre().isUnset());
    EXPECT_NEAR(tool->GetContourInfo().length, 50.0, 1e-9);
    Click({30, 45});
    EXPECT_EQ(tool->GetSpan(), nullptr);
    EXPECT_FALSE(tool->GetContourInfo().valid);

    // A point of the arc near its start kept at its pixel while the zoom puts the centre, 10 mm to
    // its right, 20 or 4000 pixels right of it: the cross is drawn only the first time.
    const gePoint2 onArc{80 - 10 * std::cos(0.02), 20 - 10 * std::sin(0.02)};
    const utPixelPoint bottom = view.WorldToScreen(onArc);
    std::vector<size_t> lines;
    for (double scale : {2.0, 400.0}) {
        SCOPED_TRACE(scale);
        view.SetMapping({0, 0}, scale);
        const utPixelPoint p0 = view.WorldToScreen(onArc);
        view.SetMapping({1, 1}, scale);
        const utPixelPoint p1 = view.WorldToScreen(onArc);
        view.SetMapping({double(bottom.x - p0.x) / (p1.x - p0.x), double(bottom.y - p0.y) / (p1.y - p0.y)}, scale);
        ASSERT_EQ(view.WorldToScreen(onArc).x, bottom.x);
        ASSERT_EQ(view.WorldToScreen(onArc).y, bottom.y);
        surface.Clear();
        Click(onArc);
        ASSERT_NE(tool->GetSpan(), nullptr);
        const utPixelPoint centre = view.WorldToScreen({80, 20});
        size_t cross = 0;
        for (const auto& call : surface.CallsOf("polyline"))
            cross += std::abs(call.points[0].x - centre.x) <= 4 && std::abs(call.points[0].y - centre.y) <= 4;
        lines.push_back(cross);
    }
    EXPECT_EQ(lines[0], 2u) << "the centre's two pixel lines";
    EXPECT_EQ(lines[1], 0u) << "no cross 4000 pixels out";
}

} // namespace
