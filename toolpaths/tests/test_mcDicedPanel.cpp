// The tiling grid over the material block, its monitors and stored forms, and the filter that
// cuts moves down to one tile.
#include "toolpaths/mcDicedPanel.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/cmMeshModel.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

std::string Thrown(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// A millimetre job whose block the tiling reads.
class Tiling : public ::testing::Test {
protected:
    void SetBlock(double width, double height, int xyOrigin = mcMaterialBlock::XYLowerLeft, gePoint2 origin = {0, 0})
    {
        ASSERT_TRUE(block.SetBlock(true, width, height, 20, xyOrigin, origin, mcMaterialBlock::ZSurface));
    }
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks job{{{}, [this] { return &block; }, {}}};
};

class EventLog : public mcDicedPanelMonitor {
public:
    EventLog(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void OnManagerCreated(mcDicedPanelManager*) override { m_log.push_back(m_name + " created"); }
    void OnManagerDestroyed(mcDicedPanelManager*) override { m_log.push_back(m_name + " destroyed"); }
    void OnPanelsChanged(mcDicedPanelManager*) override { m_log.push_back(m_name + " panels"); }
    void OnCurrentPanelChanged(mcDicedPanelManager* m) override
    {
        m_log.push_back(m_name + " current " + std::to_string(m->GetCurrentPanel()));
    }
    void OnEnabledChanged(mcDicedPanelManager*) override { m_log.push_back(m_name + " enabled"); }
    void OnPlacementChanged(mcDicedPanelManager*) override { m_log.push_back(m_name + " placement"); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST_F(Tiling, GridRunsRowByRowFromTheBottomLeft)
{
    SetBlock(2500, 1200);
    mcDicedPanelManager tiles(1000, 1000, mcDicedPanelManager::Panels, mcDicedBorders());
    ASSERT_EQ(tiles.GetColumns(), 3);
    ASSERT_EQ(tiles.GetRows(), 2);
    ASSERT_EQ(tiles.GetPanelCount(), 6);
    EXPECT_EQ(tiles.GetColumnLineCount(), 2);
    EXPECT_DOUBLE_EQ(tiles.GetColumnLine(0), 1000);
    EXPECT_DOUBLE_EQ(tiles.GetColumnLine(1), 2000);
    EXPECT_DOUBLE_EQ(tiles.GetColumnLine(2), 2500); // beyond the lines: the block's right edge
    EXPECT_EQ(tiles.GetRowLineCount(), 1);
    EXPECT_DOUBLE_EQ(tiles.GetRowLine(0), 1000);
    EXPECT_DOUBLE_EQ(tiles.GetRowLine(1), 1200);
    EXPECT_EQ(tiles.GetCurrentPanel(), 0);

    struct Want {
        const char* name;
        double x0, y0, x1, y1;
    };
    const Want want[] = {{"T1", 0, 0, 1000, 1000},    {"T2", 1000, 0, 2000, 1000},    {"T3", 2000, 0, 2500, 1000},
                         {"T4", 0, 1000, 1000, 1200}, {"T5", 1000, 1000, 2000, 1200}, {"T6", 2000, 1000, 2500, 1200}};
    for (int i = 0; i < 6; ++i) {
        const mcDicedPanel* p = tiles.GetPanel(i);
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(p->GetName(), want[i].name);
        EXPECT_EQ(p->GetBox(), geBox2(gePoint2(want[i].x0, want[i].y0), gePoint2(want[i].x1, want[i].y1)));
        EXPECT_EQ(p->GetOffset(), gePoint2(-want[i].x0, -want[i].y0));
    }
    EXPECT_EQ(tiles.FindPanel({2100, 500}), 2);
    EXPECT_EQ(tiles.FindPanel({1000, 500}), -1); // on a cut: strictly inside no panel
}

TEST_F(Tiling, ARemainderCountsOnlyAboveRounding)
{
    struct Case {
        double width, tile;
        int columns;
    };
    for (const Case c :
         {Case{2000, 1000, 2}, Case{2000.000005, 1000, 2}, Case{2000.0001, 1000, 3}, Case{999, 1000, 1}}) {
        SetBlock(c.width, 500);
        mcDicedPanelManager tiles(c.tile, 1000, 0, mcDicedBorders());
        EXPECT_EQ(tiles.GetColumns(), c.columns) << c.width;
    }
    SetBlock(2000, 500);
    mcDicedPanelManager tiles;
    EXPECT_FALSE(tiles.Rebuild(0, 1000, 0, mcDicedBorders()));
    EXPECT_FALSE(tiles.Rebuild(1000, -1, 0, mcDicedBorders()));
    EXPECT_EQ(tiles.GetPanelCount(), 0);
    EXPECT_EQ(tiles.GetCurrentPanel(), -1);
}

// Outer edges get the outer margins, never less than 0.001 inch; inner cuts the overlaps; the
// column and row modes give every panel the left and bottom margins.
TEST_F(Tiling, BordersOfOuterAndInnerEdges)
{
    SetBlock(2000, 2000);
    mcDicedPanelManager none(1000, 1000, 0, mcDicedBorders());
    const mcDicedBorders& first = none.GetPanel(0)->GetBorders();
    EXPECT_DOUBLE_EQ(first.Left, 0.0254);
    EXPECT_DOUBLE_EQ(first.Bottom, 0.0254);
    EXPECT_DOUBLE_EQ(first.Right, 0.0);
    EXPECT_DOUBLE_EQ(first.Top, 0.0);
    EXPECT_TRUE(first.UseLeft && first.UseRight && first.UseTop && first.UseBottom);
    EXPECT_FALSE(first.UseColumnOverlap || first.UseRowOverlap);
    EXPECT_DOUBLE_EQ(none.GetPanel(3)->GetBorders().Right, 0.0254);
    EXPECT_DOUBLE_EQ(none.GetPanel(3)->GetBorders().Top, 0.0254);
    EXPECT_EQ(none.GetPanel(0)->GetExtendedBox(), geBox2(gePoint2(-0.0254, -0.0254), gePoint2(1000, 1000)));

    mcDicedBorders margins(5, 6, 7, 8, 2, 3);
    mcDicedPanelManager overlapping(1000, 1000, 0, margins);
    const mcDicedBorders& b0 = overlapping.GetPanel(0)->GetBorders();
    EXPECT_DOUBLE_EQ(b0.Left, 5);
    EXPECT_DOUBLE_EQ(b0.Bottom, 8);
    EXPECT_DOUBLE_EQ(b0.Right, 2);
    EXPECT_DOUBLE_EQ(b0.Top, 3);
    const mcDicedBorders& b3 = overlapping.GetPanel(3)->GetBorders();
    EXPECT_DOUBLE_EQ(b3.Left, 2);
    EXPECT_DOUBLE_EQ(b3.Right, 6);
    EXPECT_DOUBLE_EQ(b3.Top, 7);

    mcDicedPanelManager columns(1000, 2000, mcDicedPanelManager::Columns, margins);
    EXPECT_DOUBLE_EQ(columns.GetPanel(1)->GetBorders().Left, 5);

    testsupport::ScopedUnits inches(false);
    mcDicedPanelManager inch(1000, 1000, 0, mcDicedBorders());
    EXPECT_DOUBLE_EQ(inch.GetPanel(0)->GetBorders().Left, 0.001);
}

// Whatever the XY origin, the panels cover the block; a block at 0, 0 tiles as before.
TEST_F(Tiling, PanelsStartAtTheBlocksCorner)
{
    SetBlock(2500, 1200, mcMaterialBlock::XYCentre, {0, 0});
    mcDicedPanelManager centred(1000, 1000, 0, mcDicedBorders());
    ASSERT_EQ(centred.GetPanelCount(), 6);
    EXPECT_EQ(centred.GetPanel(0)->GetBox(), geBox2(gePoint2(-1250, -600), gePoint2(-250, 400)));
    EXPECT_EQ(centred.GetPanel(5)->GetBox(), geBox2(gePoint2(750, 400), gePoint2(1250, 600)));
    EXPECT_EQ(centred.GetPanel(0)->GetOffset(), gePoint2(1250, 600));
    EXPECT_EQ(centred.FindPanel({-1200, -500}), 0); // material left of X 0 lies on a panel
    EXPECT_DOUBLE_EQ(centred.GetColumnLine(5), 1250);

    SetBlock(2500, 1200, mcMaterialBlock::XYUpperRight, {0, 0});
    mcDicedPanelManager topRight(1000, 1000, 0, mcDicedBorders());
    EXPECT_EQ(topRight.GetPanel(2)->GetBox(), geBox2(gePoint2(-500, -1200), gePoint2(0, -200)));
}

TEST_F(Tiling, MonitorsHearFromTheNewestAndCurrentPanelRules)
{
    SetBlock(2500, 1200);
    std::vector<std::string> log;
    EventLog older(log, "older");
    EventLog newer(log, "newer");
    {
        mcDicedPanelManager tiles(1000, 1000, 0, mcDicedBorders());
        EXPECT_EQ(log, (std::vector<std::string>{"newer created", "older created", "newer panels", "older panels"}));
        log.clear();
        EXPECT_TRUE(tiles.SetCurrentPanel(5));
        EXPECT_FALSE(tiles.SetCurrentPanel(6));
        EXPECT_EQ(tiles.GetCurrentPanel(), 5);
        EXPECT_TRUE(tiles.SetCurrentPanel(-1));
        EXPECT_EQ(tiles.GetCurrentPanel(), -1);
        EXPECT_EQ(log, (std::vector<std::string>{"newer current 5", "older current 5"}));
        log.clear();
        tiles.SetEnabled(true);
        tiles.SetPreviewInPlace(false);
        EXPECT_EQ(log,
                  (std::vector<std::string>{"newer enabled", "older enabled", "newer placement", "older placement"}));
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"newer destroyed", "older destroyed"}));
}

std::vector<uint8_t> StoreObject(const SerialObject* object)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    ar.WriteObject(object);
    return stream.Bytes();
}

template <class T> std::unique_ptr<T> LoadObject(const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    return std::unique_ptr<T>(ar.ReadObjectAs<T>());
}

// Offset of the first int32 after the class tag of a first object of that class.
size_t RecordStart(const char* className) { return 2 + 2 + 2 + std::string(className).size(); }

TEST_F(Tiling, StoredTilingReadsBackAsStoredAndRefusesNewerVersions)
{
    SetBlock(2500, 1200);
    mcDicedPanelManager tiles(1000, 1000, mcDicedPanelManager::Rows, mcDicedBorders(1, 2, 3, 4, 5, 6));
    tiles.SetEnabled(true);
    tiles.SetCurrentPanel(4);
    const auto bytes = StoreObject(&tiles);

    SetBlock(100, 100, mcMaterialBlock::XYCentre, {0, 0}); // stored panels do not follow the block
    auto read = LoadObject<mcDicedPanelManager>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetPanelCount(), 6);
    EXPECT_EQ(read->GetPanel(2)->GetBox(), tiles.GetPanel(2)->GetBox());
    EXPECT_EQ(read->GetPanel(2)->GetExtendedBox(), tiles.GetPanel(2)->GetExtendedBox());
    EXPECT_EQ(read->GetPanel(2)->GetBorders(), tiles.GetPanel(2)->GetBorders());
    EXPECT_EQ(read->GetCurrentPanel(), 4);
    EXPECT_TRUE(read->IsEnabled());
    EXPECT_EQ(read->GetBorders(), tiles.GetBorders());
    double w, h;
    int mode;
    read->GetTileSettings(w, h, mode);
    EXPECT_EQ(mode, mcDicedPanelManager::Rows);
    EXPECT_EQ(StoreObject(read.get()), bytes);

    // A newer version of each class is refused with its own text.
    auto bumped = [&](size_t at) {
        auto copy = bytes;
        copy[at] += 1;
        return copy;
    };
    const size_t manager = RecordStart("mcDicedPanelManager");
    const size_t panel = manager + 16 + RecordStart("mcDicedPanel");
    const size_t borders = panel + 4 + 4 + 2 * 2 + 32; // version, name "T1", box
    EXPECT_EQ(Thrown([&] { LoadObject<mcDicedPanelManager>(bumped(manager)); }),
              "mcDicedPanelManager::Serialize - wrong version");
    EXPECT_EQ(Thrown([&] { LoadObject<mcDicedPanelManager>(bumped(panel)); }),
              "mcDicedPanel::Serialize - wrong version");
    EXPECT_EQ(Thrown([&] { LoadObject<mcDicedPanelManager>(bumped(borders)); }),
              "mcDicedBorders::Serialize - wrong version");
    // A short record fails with the archive's end of file; a negative panel count with the text.
    EXPECT_FALSE(Thrown([&] { LoadObject<mcDicedPanelManager>({bytes.begin(), bytes.end() - 3}); }).empty());
    auto negative = bytes;
    negative[manager + 12] = 0xFF, negative[manager + 13] = 0xFF, negative[manager + 14] = 0xFF,
                       negative[manager + 15] = 0xFF;
    EXPECT_EQ(Thrown([&] { LoadObject<mcDicedPanelManager>(negative); }),
              "mcDicedPanelManager::Serialize - bad panels");
}

TEST_F(Tiling, MaskingBlanksCellsOffTheCurrentPanelAtTheOrigin)
{
    SetBlock(20, 10);
    mcDicedPanelManager tiles(10, 10, 0, mcDicedBorders());
    cmMeshModel grid;
    ASSERT_TRUE(grid.Initialise(21, 11, 20, 10));
    grid.Reset(1.0f);
    tiles.MaskGridToCurrentPanel(&grid); // tiling off: untouched
    EXPECT_EQ(grid.Get(20, 5), 1.0f);
    tiles.SetEnabled(true);
    tiles.SetPreviewInPlace(false);
    tiles.MaskGridToCurrentPanel(&grid);
    const gePoint2 inside = grid.CellToWorld(5, 5), outside = grid.CellToWorld(18, 5);
    ASSERT_LT(inside.x, 10.0);
    ASSERT_GT(outside.x, 10.1);
    EXPECT_EQ(grid.Get(5, 5), 1.0f);
    EXPECT_EQ(grid.Get(18, 5), 9999999.0f);
}

// ---- the filter ------------------------------------------------------------------------------

struct Sent {
    int kind;
    double x, y, z;
    bool operator==(const Sent& o) const { return kind == o.kind && x == o.x && y == o.y && z == o.z; }
};
std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{" << s.kind << ", " << s.x << ", " << s.y << ", " << s.z << "}";
}

class Recorder : public mcToolpathOutput {
public:
    bool Supports(int32_t) override { return true; }
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return ++begun, true; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& m, bool, const mcTool*) override
    {
        moves.push_back({m.kind, m.x, m.y, m.z});
        return true;
    }
    bool End() override { return ++ended, true; }
    std::vector<Sent> moves;
    int begun = 0, ended = 0;
};

mcOutputMove M(int kind, double x, double y, double z)
{
    mcOutputMove m;
    m.kind = kind;
    m.x = x, m.y = y, m.z = z;
    return m;
}

// A tile from 100,100 to 200,200 without borders; safe Z 6, home at 0, 0, 20.
class Filter : public ::testing::Test {
protected:
    Filter() : panel("T1", geBox2(gePoint2(100, 100), gePoint2(200, 200)), nullptr)
    {
        info.m_posData.SetSafeZGap(6);
        safeZ = info.m_posData.GetSafeZ();
    }
    void Run(int mode, const std::vector<mcOutputMove>& moves)
    {
        panel.SetOutput(mode, &inner);
        ASSERT_TRUE(panel.Begin(&info, nullptr, nullptr));
        for (const auto& m : moves)
            ASSERT_TRUE(panel.Move(m, false, nullptr));
        panel.End();
    }
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks noBlock{{}};
    mcToolpathInfo info;
    mcDicedPanel panel;
    Recorder inner;
    double safeZ = 0;
};

TEST_F(Filter, AFeedIntoTheTileRetractsRapidsAndPlungesFirst)
{
    info.m_posData.SetHome(0, 0, 1); // the tool waits below the safe height
    Run(mcDicedPanel::PreviewInPlace, {M(omRapid, 50, 150, 1), M(omFeed, 150, 150, -3)});
    // Entry at x 100, halfway: Z interpolated to 1 + 0.5 * (-3 - 1).
    EXPECT_EQ(
        inner.moves,
        (std::vector<Sent>{
            {omRetract, 0, 0, safeZ}, {omRapid, 100, 150, safeZ}, {omPlunge, 100, 150, -1}, {omFeed, 150, 150, -3}}));
}

TEST_F(Filter, LeavingRetractsAndCrossingRapidsSendNothing)
{
    Run(mcDicedPanel::PreviewInPlace,
        {M(omRapid, 150, 150, safeZ), M(omPlunge, 150, 150, -2), M(omFeed, 250, 150, -2), M(omFeed, 300, 150, -2),
         M(omRetract, 300, 150, safeZ), M(omRapid, 0, 150, safeZ)});
    // The first cut comes from home, above the safe height: a rapid over the plunge, no retract.
    EXPECT_EQ(inner.moves, (std::vector<Sent>{{omRapid, 150, 150, safeZ},
                                              {omPlunge, 150, 150, -2},
                                              {omFeed, 200, 150, -2},
                                              {omRetract, 200, 150, safeZ}}));
}

TEST_F(Filter, AFeedAcrossTheTileEntersAndLeaves)
{
    Run(mcDicedPanel::PreviewInPlace,
        {M(omRapid, 150, 150, safeZ), M(omPlunge, 150, 150, -1), M(omFeed, 150, 50, -1), M(omFeed, 150, 250, -1)});
    // Back in where it left: no rapid, straight down.
    EXPECT_EQ(inner.moves, (std::vector<Sent>{{omRapid, 150, 150, safeZ},
                                              {omPlunge, 150, 150, -1},
                                              {omFeed, 150, 100, -1},
                                              {omRetract, 150, 100, safeZ},
                                              {omPlunge, 150, 100, -1},
                                              {omFeed, 150, 200, -1},
                                              {omRetract, 150, 200, safeZ}}));
}

TEST_F(Filter, SavingShiftsToTheTilesCornerAndInPlaceModesDoNot)
{
    const std::vector<mcOutputMove> moves = {M(omRapid, 150, 160, safeZ), M(omPlunge, 150, 160, -1),
                                             M(omFeed, 170, 180, -1)};
    struct Case {
        int mode;
        double dx, dy;
    };
    for (const Case c :
         {Case{mcDicedPanel::Saving, -100, -100}, Case{mcDicedPanel::PreviewInPlace, 0, 0},
          Case{mcDicedPanel::SimulationInPlace, 0, 0}, Case{mcDicedPanel::SimulationMoved, -100, -100}}) {
        inner.moves.clear();
        Run(c.mode, moves);
        ASSERT_EQ(inner.moves.size(), 3u) << c.mode;
        EXPECT_EQ(inner.moves[0], (Sent{omRapid, 150 + c.dx, 160 + c.dy, safeZ})) << c.mode;
        EXPECT_EQ(inner.moves[2], (Sent{omFeed, 170 + c.dx, 180 + c.dy, -1})) << c.mode;
    }
}

// Leaving, wandering beside the tile and coming back: the moves the filter makes of its own (the
// retract, the rapids above the entries, the plunges) are those of the in-place run moved by the
// same offset as the forwarded ones, never shifted twice.
TEST_F(Filter, ShiftedRunsAreTheInPlaceRunMoved)
{
    const std::vector<mcOutputMove> moves = {
        M(omRapid, 150, 150, safeZ),   M(omPlunge, 150, 150, -1),   M(omFeed, 150, 250, -1),  M(omFeed, 300, 250, -1),
        M(omFeed, 300, 120, -1),       M(omFeed, 250, 120, -1),     M(omFeed, 180, 120, -2),  M(omFeed, 180, 170, -2),
        M(omRetract, 180, 170, safeZ), M(omRapid, 120, 110, safeZ), M(omPlunge, 120, 110, -1)};
    Run(mcDicedPanel::PreviewInPlace, moves);
    const std::vector<Sent> inPlace = inner.moves;
    ASSERT_EQ(inPlace.size(), 11u); // with a retract, three rapids and two plunges of its own
    inner.moves.clear();
    Run(mcDicedPanel::Saving, moves);
    ASSERT_EQ(inner.moves.size(), inPlace.size());
    for (size_t i = 0; i < inPlace.size(); ++i)
        EXPECT_EQ(inner.moves[i], (Sent{inPlace[i].kind, inPlace[i].x - 100, inPlace[i].y - 100, inPlace[i].z})) << i;
}

TEST_F(Filter, CountOnlyForwardsNothingAndTellsWhetherTheTileIsCut)
{
    panel.SetCountOnly(true);
    Run(mcDicedPanel::Saving, {M(omRapid, 300, 300, safeZ), M(omPlunge, 300, 300, -1), M(omFeed, 400, 300, -1)});
    EXPECT_FALSE(panel.HasCuts());
    EXPECT_TRUE(inner.moves.empty());
    EXPECT_EQ(inner.begun, 0);
    EXPECT_EQ(inner.ended, 0);

    panel.SetCountOnly(true);
    Run(mcDicedPanel::Saving, {M(omRapid, 150, 150, safeZ), M(omPlunge, 150, 150, -1), M(omFeed, 160, 150, -1)});
    EXPECT_TRUE(panel.HasCuts());
    EXPECT_EQ(panel.GetPlungeCount(), 1);
    EXPECT_EQ(panel.GetFeedCount(), 1);
    EXPECT_TRUE(inner.moves.empty());
}

TEST_F(Filter, RefusesWithoutAnInnerOutputAndNeverTakesArcs)
{
    EXPECT_FALSE(panel.Begin(&info, nullptr, nullptr));
    EXPECT_FALSE(panel.Move(M(omFeed, 150, 150, -1), false, nullptr));
    EXPECT_FALSE(panel.End());
    panel.SetOutput(mcDicedPanel::Saving, &inner);
    EXPECT_FALSE(panel.Supports(ofArcs));
    EXPECT_TRUE(panel.Supports(ofToolChange));
    ASSERT_TRUE(panel.Begin(&info, nullptr, nullptr));
    EXPECT_FALSE(panel.Move(M(omDwell, 150, 150, -1), false, nullptr)); // no place for it first
}

} // namespace
