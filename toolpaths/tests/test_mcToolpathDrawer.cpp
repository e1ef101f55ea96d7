#include "toolpaths/mcToolpathDrawer.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "cad/keEntityGroup.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcDicedPanel.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

using testmoves::HandMadeMoves;

// Records the 3D polylines with the colour in force when each was drawn.
class Recording3DView : public testsupport::RecordingGraphicsView {
public:
    struct Line {
        int32_t colour;
        int style;
        std::vector<gePoint3> points;
    };
    std::vector<Line> lines;
    int32_t colour = -1;

    void SetColour(int32_t c) override { colour = c; }
    bool DrawPolyline3(const gePoint3* points, int count) override
    {
        lines.push_back({colour, 0, {points, points + count}});
        return true;
    }
    void DrawStyledPolyline3(const gePoint3* points, int style, int count) override
    {
        lines.push_back({colour, style, {points, points + count}});
    }
    std::vector<Line> Of(int32_t c) const
    {
        std::vector<Line> out;
        for (const Line& l : lines)
            if (l.colour == c)
                out.push_back(l);
        return out;
    }
};

std::unique_ptr<mcTool> EndMill()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 2.0;
    data.m_stepover = 3.0;
    data.m_feedRate = 1000;
    data.m_plungeRate = 500;
    data.m_rateUnits = 1;
    return std::make_unique<mcEndMillTool>(data);
}

// A square of feeds at Z -2 with a plunge before it and a retract after it, between rapids.
HandMadeMoves Square()
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {0, 0, 5});
    m.Line(7, {0, 0, 5}, {0, 0, -2});
    m.Point(0, {0, 0, -2});
    m.Line(3, {0, 0, -2}, {10, 0, -2});
    m.Line(3, {10, 0, -2}, {10, 10, -2});
    m.Line(3, {10, 10, -2}, {0, 10, -2});
    m.Line(3, {0, 10, -2}, {0, 0, -2});
    m.Point(1, {0, 0, -2});
    m.Line(8, {0, 0, -2}, {0, 0, 5});
    m.Line(2, {0, 0, 5}, {0, 0, 20});
    m.Point(10, {0, 0, 20});
    return m;
}

class Drawer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRotaryWrapping();
        GetMoveDisplayFlags() = {};
    }
    void TearDown() override
    {
        ResetRotaryWrapping();
        GetMoveDisplayFlags() = {};
    }
    std::unique_ptr<mcToolpath> Make(const HandMadeMoves& moves, mcToolpathPosData pos = {})
    {
        auto toolpath = std::make_unique<mcToolpath>("Square", EndMill(), pos, std::make_unique<keEntityGroup>());
        toolpath->SetMoves(moves.Take(), moves.Length());
        return toolpath;
    }
    // Tiles of 50 x 50 over a 100 x 100 block (which the job hooks must hand out), moved to the
    // origin when drawn, the one holding the point current; none when that fails.
    mcDicedPanelManager* TileAt(const gePoint2& point)
    {
        if (!m_block.SetBlock(true, 100, 100, 20, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface))
            return nullptr;
        mcDicedPanelManager* tiles = mcToolpathManager::Get().GetDicedPanelManager(true);
        if (!tiles || !tiles->Rebuild(50, 50, mcDicedPanelManager::Panels, mcDicedBorders()))
            return nullptr;
        tiles->SetEnabled(true);
        tiles->SetPreviewInPlace(false);
        const int panel = tiles->FindPanel(point);
        return panel >= 0 && tiles->SetCurrentPanel(panel) ? tiles : nullptr;
    }
    testsupport::ScopedUnits m_units{true};
    mcMaterialBlock m_block;
    Recording3DView m_view;
};

TEST_F(Drawer, SquareIsOneFeedPolylineBetweenItsPlungeAndRetractInTheMoveColours)
{
    mcToolpathPosData pos;
    pos.SetStartZGap(6.0);
    pos.SetSafeZGap(5.0); // below the start height: the plunge is drawn whole
    auto toolpath = Make(Square(), pos);
    ASSERT_TRUE(toolpath->Draw(&m_view));

    const auto feeds = m_view.Of(kFeedColour);
    ASSERT_EQ(feeds.size(), 1u);
    ASSERT_EQ(feeds[0].points.size(), 5u);
    EXPECT_DOUBLE_EQ(feeds[0].points[2].x, 10.0);
    EXPECT_DOUBLE_EQ(feeds[0].points[2].y, 10.0);
    EXPECT_DOUBLE_EQ(feeds[0].points[4].x, 0.0);
    EXPECT_EQ(m_view.Of(kRapidColour).size(), 2u);
    const auto plunges = m_view.Of(kPlungeColour);
    ASSERT_EQ(plunges.size(), 1u);
    EXPECT_DOUBLE_EQ(plunges[0].points[0].z, 5.0);
    EXPECT_DOUBLE_EQ(plunges[0].points[1].z, -2.0);
    const auto retracts = m_view.Of(kRetractColour);
    ASSERT_EQ(retracts.size(), 1u);
    EXPECT_DOUBLE_EQ(retracts[0].points[1].z, 5.0);
    EXPECT_EQ(kRapidColour, 240);
    EXPECT_EQ(kRetractColour, 0x33C800);
}

TEST_F(Drawer, CompositeDrawsEachChildsMoves)
{
    mcCompositeToolpath composite("Both", EndMill(), mcToolpathPosData(), nullptr);
    ASSERT_TRUE(composite.AddToolpath(Make(Square())));
    ASSERT_TRUE(composite.AddToolpath(Make(Square())));
    ASSERT_TRUE(composite.Draw(&m_view));
    EXPECT_EQ(m_view.Of(kFeedColour).size(), 2u);
    EXPECT_EQ(m_view.Of(kPlungeColour).size(), 2u);
}

TEST_F(Drawer, VerticalPlungeFromAboveTheStartHeightIsRapidDownToIt)
{
    mcToolpathPosData pos;
    pos.SetSafeZGap(10.0);
    pos.SetStartZGap(1.0);
    auto toolpath = Make(Square(), pos);
    ASSERT_TRUE(toolpath->Draw(&m_view));
    const double startZ = pos.GetStartZ(0.0);
    const auto plunges = m_view.Of(kPlungeColour);
    ASSERT_EQ(plunges.size(), 1u);
    EXPECT_DOUBLE_EQ(plunges[0].points[0].z, startZ);
    // The rapid before the plunge, then the rapid part of the plunge, then the last rapid.
    const auto rapids = m_view.Of(kRapidColour);
    ASSERT_EQ(rapids.size(), 3u);
    EXPECT_DOUBLE_EQ(rapids[1].points[0].z, 5.0);
    EXPECT_DOUBLE_EQ(rapids[1].points[1].z, startZ);
}

TEST_F(Drawer, HiddenKindsAreNotDrawnAndFeedsStillAre)
{
    GetMoveDisplayFlags() = {false, false, false};
    auto toolpath = Make(Square());
    ASSERT_TRUE(toolpath->Draw(&m_view));
    ASSERT_EQ(m_view.lines.size(), 1u);
    EXPECT_EQ(m_view.lines[0].colour, kFeedColour);
}

TEST_F(Drawer, ArcsAreDrawnThroughTheirFeedsAndCarryPointReplacesTheStart)
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {20, 0, 5});
    m.Line(7, {20, 0, 5}, {20, 0, -3});
    m.Point(0, {20, 0, -3});
    m.Arc({20, 0, -3}, {{25, 5, -3}, {30, 0, -3}}, 5.0, 1.0, {25, 0, -3}, {25, 5, -3}, 180.0);
    m.Point(1, {30, 0, -3});
    m.Line(8, {30, 0, -3}, {30, 0, 6});
    m.Point(10, {0, 0, 20});
    auto toolpath = Make(m);
    gePoint3 carry{-5, -6, 30};
    ASSERT_TRUE(toolpath->DrawMoves(&m_view, &carry));
    const auto feeds = m_view.Of(kFeedColour);
    ASSERT_EQ(feeds.size(), 1u);
    ASSERT_EQ(feeds[0].points.size(), 3u);
    EXPECT_DOUBLE_EQ(feeds[0].points[1].y, 5.0);
    const auto rapids = m_view.Of(kRapidColour);
    ASSERT_FALSE(rapids.empty());
    EXPECT_DOUBLE_EQ(rapids[0].points[0].x, -5.0);
    EXPECT_DOUBLE_EQ(rapids[0].points[0].z, 30.0);
}

TEST_F(Drawer, RunsAreDrawnInTheRunStyle)
{
    auto toolpath = Make(Square());
    toolpath->SetShowMoves(false);
    toolpath->SetShowRuns(true);
    ASSERT_TRUE(toolpath->Draw(&m_view));
    ASSERT_EQ(m_view.lines.size(), 1u);
    EXPECT_EQ(m_view.lines[0].style, kRunLineStyle);
    EXPECT_EQ(m_view.lines[0].points.size(), 5u);
}

TEST_F(Drawer, WrappedFeedFromA0ToA90Takes181Steps)
{
    mcMaterialBlock block;
    ASSERT_TRUE(SetRotaryWrapping(1, &block, 40.0));
    const float quarter = GetRotaryWrapState().circumference / 4.0f;
    std::vector<gePoint3> points;
    AppendWrappedMove({0, 3, 5, 0}, {quarter, 3, 5, 0}, points);
    ASSERT_EQ(points.size(), 182u); // 181 steps from the start
    const double r = 5.0 + GetRotaryWrapState().radialOffset;
    EXPECT_NEAR(points.front().z, r, 1e-5);
    EXPECT_DOUBLE_EQ(points.front().y, 3.0);
    EXPECT_NEAR(points[1].x, r * std::sin(90.0 / 181 * geDegToRad), 1e-4);
    EXPECT_NEAR(points.back().x, r, 1e-4);
    EXPECT_NEAR(points.back().z, 0.0, 1e-4);
}

TEST_F(Drawer, DrawerPaintsEachKindFromThePenAndDwellsDrawNothing)
{
    mcToolpathDrawer drawer(&m_view);
    mcToolpathInfo info;
    info.m_posData.SetHome(1, 2, 30, 0);
    ASSERT_TRUE(drawer.Begin(&info, nullptr, nullptr));
    EXPECT_EQ(drawer.GetLastKind(), 9);
    const struct {
        int32_t kind;
        int32_t colour;
    } cases[] = {
        {omRapid, kRapidColour}, {omPlunge, kPlungeColour}, {omFeed, kFeedColour}, {omRetract, kRetractColour}};
    double x = 1;
    for (const auto& c : cases) {
        mcOutputMove move;
        move.kind = c.kind;
        move.x = ++x;
        ASSERT_TRUE(drawer.Move(move, false, nullptr));
        ASSERT_FALSE(m_view.lines.empty());
        EXPECT_EQ(m_view.lines.back().colour, c.colour);
        EXPECT_DOUBLE_EQ(m_view.lines.back().points[1].x, x);
    }
    EXPECT_DOUBLE_EQ(m_view.lines.front().points[0].y, 2.0);
    const size_t drawn = m_view.lines.size();
    mcOutputMove dwell;
    dwell.kind = omDwell;
    dwell.x = x;
    EXPECT_TRUE(drawer.Move(dwell, false, nullptr));
    EXPECT_EQ(m_view.lines.size(), drawn);
    mcOutputMove arc;
    arc.kind = omArcClockwise;
    EXPECT_FALSE(drawer.Move(arc, false, nullptr));
    drawer.SetPen({geUnset, 0, 0});
    EXPECT_DOUBLE_EQ(drawer.GetPen().x, x);
    EXPECT_TRUE(drawer.End());
    EXPECT_FALSE(drawer.Move(dwell, false, nullptr)); // the view is forgotten
}

// A hole with a dwell at its foot, drawn through the tile right of the job's first one.
TEST_F(Drawer, DrillingThroughATileSkipsTheDwellAndCarriesTheLastPointBackToTheJob)
{
    testsupport::ScopedJobHooks job{{{}, [this] { return &m_block; }, {}}};
    mcDicedPanelManager* tiles = TileAt({60, 10});
    ASSERT_TRUE(tiles);

    HandMadeMoves m;
    m.Point(9, {60, 10, 20});
    m.Line(2, {60, 10, 20}, {60, 10, 5});
    m.Line(7, {60, 10, 5}, {60, 10, -4});
    m.Dwell({60, 10, -4}, 0.5);
    m.Line(8, {60, 10, -4}, {60, 10, 5});
    m.Point(10, {60, 10, 5});
    auto toolpath = Make(m);
    gePoint3 carry{0, 0, 0};
    const bool drawn = toolpath->DrawMoves(&m_view, &carry);
    tiles->SetEnabled(false);
    tiles->Clear();
    ASSERT_TRUE(drawn);

    const double shift = 50.0; // the tile's lower-left corner
    const auto plunges = m_view.Of(kPlungeColour);
    const auto retracts = m_view.Of(kRetractColour);
    ASSERT_FALSE(plunges.empty());
    ASSERT_FALSE(retracts.empty());
    EXPECT_DOUBLE_EQ(plunges.back().points[1].z, -4.0);
    EXPECT_DOUBLE_EQ(plunges.back().points[1].x, 60.0 - shift);
    // The retract starts at the foot of the hole: the dwell drew nothing in between.
    EXPECT_DOUBLE_EQ(retracts.back().points[0].z, -4.0);
    for (const auto& line : m_view.lines)
        EXPECT_FALSE(line.points.size() == 2 && line.points[0].z == -4.0 && line.points[1].z == -4.0);
    EXPECT_DOUBLE_EQ(carry.x, 60.0);
    EXPECT_DOUBLE_EQ(carry.y, 10.0);
    EXPECT_GE(carry.z, toolpath->GetPosData().GetSafeZ());
}

TEST_F(Drawer, ACompositeCarriesWhereEachChildLeftTheTileIntoTheNext)
{
    testsupport::ScopedJobHooks job{{{}, [this] { return &m_block; }, {}}};
    mcDicedPanelManager* tiles = TileAt({60, 10});
    ASSERT_TRUE(tiles);

    // Two holes in the tile whose lower-left corner is (50, 0), each its own toolpath, homed at
    // (0, 0, 30) outside the tile.
    const auto hole = [&](float x, float y) {
        HandMadeMoves m;
        m.Point(9, {0, 0, 30});
        m.Line(2, {0, 0, 30}, {x, y, 30});
        m.Line(2, {x, y, 30}, {x, y, 5});
        m.Line(7, {x, y, 5}, {x, y, -4});
        m.Line(8, {x, y, -4}, {x, y, 5});
        m.Line(2, {x, y, 5}, {0, 0, 30});
        m.Point(10, {0, 0, 30});
        mcToolpathPosData pos;
        pos.SetHome(0, 0, 30);
        return Make(m, pos);
    };
    mcCompositeToolpath composite("Holes", EndMill(), mcToolpathPosData(), nullptr);
    ASSERT_TRUE(composite.AddToolpath(hole(60, 10)));
    ASSERT_TRUE(composite.AddToolpath(hole(80, 30)));
    const bool drawn = composite.Draw(&m_view);
    tiles->SetEnabled(false);
    tiles->Clear();
    ASSERT_TRUE(drawn);

    // The second hole's tool comes from where the first left the tile (raised to its safe height),
    // not from home; in the tile's frame, shifted by its corner.
    const auto plunges = m_view.Of(kPlungeColour);
    ASSERT_EQ(plunges.size(), 2u);
    std::vector<Recording3DView::Line> toSecond;
    for (const auto& line : m_view.Of(kRapidColour))
        if (line.points.back().x == 30.0 && line.points.back().y == 30.0)
            toSecond.push_back(line);
    ASSERT_FALSE(toSecond.empty());
    EXPECT_DOUBLE_EQ(toSecond.front().points.front().x, 10.0);
    EXPECT_DOUBLE_EQ(toSecond.front().points.front().y, 10.0);
    EXPECT_GE(toSecond.front().points.front().z, mcToolpathPosData().GetSafeZ());
}

TEST_F(Drawer, ADrillBankHeadIsDrawnDownToItsThirdPointAndBackUp)
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {5, 5, 10});
    m.DrillBank({5, 5, 10}, {5, 5, 10}, {5, 5, -3}, {{5, 5, -3}, {37, 5, -3}});
    m.Line(2, {5, 5, 10}, {0, 0, 20});
    m.Point(10, {0, 0, 20});
    auto toolpath = Make(m);
    ASSERT_TRUE(toolpath->DrawMoves(&m_view, nullptr));
    // The head's plunge and retract between the point before it and its third point.
    const auto plunges = m_view.Of(kPlungeColour);
    const auto retracts = m_view.Of(kRetractColour);
    ASSERT_EQ(plunges.size(), 1u);
    ASSERT_EQ(retracts.size(), 1u);
    EXPECT_EQ(plunges[0].points, (std::vector<gePoint3>{{5, 5, 10}, {5, 5, -3}}));
    EXPECT_EQ(retracts[0].points, (std::vector<gePoint3>{{5, 5, -3}, {5, 5, 10}}));
    // With plunges and retracts hidden the head draws nothing.
    m_view.lines.clear();
    GetMoveDisplayFlags() = {true, false, false};
    ASSERT_TRUE(toolpath->DrawMoves(&m_view, nullptr));
    EXPECT_TRUE(m_view.Of(kPlungeColour).empty());
    EXPECT_TRUE(m_view.Of(kRetractColour).empty());
}

TEST_F(Drawer, EveryPassOfADrillBankGroupDrawsItsHeadTheFirstToo)
{
    // Two depth passes of one group inside a run, as the drill-bank toolpath writes them: each
    // pass's head is drawn from where the tool stands down to that pass's depth and back up.
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {5, 5, 10});
    m.Point(0, {5, 5, 10});
    m.DrillBank({5, 5, 10}, {5, 5, 4}, {5, 5, -3}, {{5, 5, -3}, {37, 5, -3}});
    m.DrillBank({5, 5, 4}, {5, 5, 10}, {5, 5, -6}, {{5, 5, -6}, {37, 5, -6}});
    m.Point(1, {5, 5, 10});
    m.Line(2, {5, 5, 10}, {0, 0, 20});
    m.Point(10, {0, 0, 20});
    auto toolpath = Make(m);
    ASSERT_TRUE(toolpath->DrawMoves(&m_view, nullptr));
    const auto plunges = m_view.Of(kPlungeColour);
    ASSERT_EQ(plunges.size(), 2u);
    EXPECT_EQ(plunges[0].points, (std::vector<gePoint3>{{5, 5, 10}, {5, 5, -3}}));
    EXPECT_EQ(plunges[1].points, (std::vector<gePoint3>{{5, 5, 4}, {5, 5, -6}}));
    EXPECT_EQ(m_view.Of(kRetractColour).size(), 2u);
}

TEST_F(Drawer, ANestedCompositesChildrenDrawTheirRunsToo)
{
    mcCompositeToolpath composite("Outer", EndMill(), mcToolpathPosData(), nullptr);
    ASSERT_TRUE(composite.AddToolpath(Make(Square())));
    auto inner = std::make_unique<mcCompositeToolpath>("Inner", EndMill(), mcToolpathPosData(), nullptr);
    ASSERT_TRUE(inner->AddToolpath(Make(Square())));
    ASSERT_TRUE(composite.AddToolpath(std::move(inner)));
    composite.SetShowMoves(false);
    composite.SetShowRuns(true);
    ASSERT_TRUE(composite.Draw(&m_view));
    int runs = 0;
    for (const auto& line : m_view.lines)
        runs += line.style == kRunLineStyle ? 1 : 0;
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(m_view.Of(kPlungeColour).empty());
}

} // namespace
