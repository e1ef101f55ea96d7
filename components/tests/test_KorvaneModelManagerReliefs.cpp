/*
 * Checks how the model manager makes, moves and combines its reliefs, and tests its static
 * drafting and mask routines. The job tests share the fixture's manager, block, document and
 * update counter: they change the block, call the manager, then read the grids, previews and
 * counts it leaves. The edit base and its snapshot come into being when first asked for, so the
 * order of getter calls matters in several tests. The drafting and mask tests need no job; they
 * use grids of cell size 1, where cell numbers double as coordinates and distances can be worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/JobFixtures.h"
#include "components/tests/ProgressFixtures.h"
#include "components/tests/ReliefViewFixtures.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/kcAppMonitor.h"
#include "geometry/kdContour.h"

namespace {

// The marker of a cell without height. The tests compare it with ==, so they rely on it being an
// ordinary number and not a NaN.
constexpr float N = utFloatGrid::NoValue;

using ReliefTest = jobtest::JobTest;

// A progress window whose user cancels at once.
class CancellingWindow : public utProgressWindow {
public:
    // Both progress calls answer false and IsCancelled answers true, so a caller sees the cancel
    // whichever of them it looks at. SetRange still answers true, which keeps setting up the
    // window from looking like the failure.
    bool SetPercentProgress(int) override { return false; }
    bool StepProgress() override { return false; }
    bool IsCancelled() override { return true; }
    void SetText(const std::string&, bool) override {}
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int, bool) override {}
    void Step() override {}
    void PumpMessages() override {}
};

// Joins n points with n - 1 straight spans, in the order given, which fixes the line's left and
// right side. With close set, one more span runs from the last point back to the first, so the
// list must not be empty then. The checks are EXPECT and not ASSERT because ASSERT returns without
// a value, which a function returning a pointer cannot do.
std::unique_ptr<kdContour> Polyline(const std::vector<gePoint2>& points, bool close = false)
{
    auto contour = std::make_unique<kdContour>(-1, 0.001);
    for (size_t i = 0; i + 1 < points.size(); ++i)
        EXPECT_TRUE(contour->AddLine2D(points[i], points[i + 1], kdSpan::TypeLine));
    if (close) {
        EXPECT_TRUE(contour->AddLine2D(points.back(), points.front(), kdSpan::TypeLine));
    }
    return contour;
}

// A grid of cell size 1 from the origin, every cell at value.
std::unique_ptr<cmMeshModel> Grid(int columns, int rows, float value)
{
    // The real size equals the cell counts, which is what makes the cells 1 wide and 1 high.
    auto grid = std::make_unique<cmMeshModel>(columns, rows, double(columns), double(rows));
    grid->Reset(value);
    return grid;
}

// A grid without heights, of the size, origin, Z base, cell sizes and real size of made.
void ExpectBlankOfFrame(const cmMeshModel& grid, const cmMeshModel& made)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(grid.SameSize(made));
    EXPECT_EQ(grid.GetOriginX(), made.GetOriginX());
    EXPECT_EQ(grid.GetOriginY(), made.GetOriginY());
    EXPECT_EQ(grid.GetZBase(), made.GetZBase());
    EXPECT_EQ(grid.GetCellSizeX(), made.GetCellSizeX());
    EXPECT_EQ(grid.GetCellSizeY(), made.GetCellSizeY());
    EXPECT_EQ(grid.GetRealWidth(), made.GetRealWidth());
    EXPECT_EQ(grid.GetRealHeight(), made.GetRealHeight());
    EXPECT_TRUE(std::all_of(grid.GetData(), grid.GetData() + grid.GetCellCount(), [](float h) { return h == N; }));
}

} // namespace

TEST(ModelResolution, LevelsAndBudgets)
{
    // Each level doubles the budget, from 1 million at level 0 to 16 million at level 4. Levels
    // outside that range take the nearest end: -1 counts as 0 and 9 as 4.
    const std::pair<int, int> budgets[] = {{-1, 1000000}, {0, 1000000},  {1, 2000000}, {2, 4000000},
                                           {3, 8000000},  {4, 16000000}, {9, 16000000}};
    for (auto [level, budget] : budgets)
        EXPECT_EQ(KorvaneModelManager::GetModelResolutionCellCount(level), budget) << level;
    // The way back switches halfway between two budgets: 1500000 lies midway between 1 and 2
    // million and already gives level 1, while 1499999 still gives 0. A grid whose whole columns
    // and rows miss the budget slightly therefore reads back as its own level.
    const std::pair<int, int> readBack[] = {{0, 0},       {1499999, 0}, {1500000, 1},  {2999999, 1},  {3000000, 2},
                                            {5999999, 2}, {6000000, 3}, {11999999, 3}, {12000000, 4}, {99999999, 4}};
    for (auto [cells, level] : readBack)
        EXPECT_EQ(KorvaneModelManager::GetModelResolutionLevel(cells), level) << cells;
}

// An empty job's 3D view: the composite, as a new job makes it, shows the block in the job's
// colour at its size and Z, and follows the job setup.
TEST_F(ReliefTest, AnEmptyJobShowsItsBlockInTheMaterialColourAndFollowsTheSetup)
{
    manager.SetDefaultColour(0x2080C0); // red 192, green 128, blue 32
    ASSERT_TRUE(manager.CreateWorkingModel(KorvaneModelManager::GetModelResolutionCellCount(0), false, false));
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    rlfDrawableRelief* composite = manager.GetCompositeRelief();
    ASSERT_NE(composite, nullptr);
    EXPECT_TRUE(k3dDisplayList::Get().IsShown(composite));
    EXPECT_TRUE(composite->IsPlateShown());
    auto expectBox = [&](double bottom, double top) {
        // The qualified name calls the base class's GetBounds directly, without virtual dispatch.
        // The ASSERT below leaves only the lambda.
        const geBox3& box = composite->k3dDrawable::GetBounds();
        ASSERT_FALSE(box.isUnset());
        EXPECT_NEAR(box.min.x, 10, 1e-4);
        EXPECT_NEAR(box.min.y, 20, 1e-4);
        // The far sides get more slack than the near ones, 0.05 against 1e-4, since the grid ends
        // on whole cells.
        EXPECT_NEAR(box.max.x, 30, 0.05);
        EXPECT_NEAR(box.max.y, 30, 0.05);
        EXPECT_NEAR(box.min.z, bottom, 1e-4);
        EXPECT_NEAR(box.max.z, top, 1e-4);
    };
    // What the 3D view shows from above the block's middle: the colour, and the top it picks.
    auto expectSeen = [&](int32_t rgb, double top) {
        // With 15 pixels each way, pixel (7, 7) is the middle one, and the view looks straight
        // down at (20, 25), the middle of a block from (10, 20) to (30, 30).
        relieftest::ReliefView view(15, 15);
        view.LookOrtho(gePoint3(20, 25, 100), gePoint3(20, 25, 0), gePoint3(0, 1, 0), 15.0);
        // Lighting would shade the colour, so it is off while the pixel is compared and on again
        // at the end of the lambda.
        composite->SetLightingOn(false);
        ASSERT_TRUE(composite->Render(view));
        const uint8_t* p = view.GetPixelImage()->GetPixel(7, 7);
        EXPECT_EQ((p[0] << 16) | (p[1] << 8) | p[2], rgb);
        gePoint3 point;
        int cx = -1, cy = -1;
        ASSERT_TRUE(composite->Pick(&view, 7, 7, point, cx, cy, nullptr));
        EXPECT_NEAR(point.z, top, 1e-4);
        composite->SetLightingOn(true);
    };
    expectBox(-5, 0);
    // The default colour holds red in its lowest byte, while the pixel is packed here with red on
    // top: 0x2080C0 is seen as 0xC08020.
    expectSeen(0xC08020, 0);
    EXPECT_TRUE(std::all_of(composite->GetData(), composite->GetData() + composite->GetCellCount(),
                            [](float h) { return h == N; }));

    // The setup gives the block 8 of thickness on the machine bed and another colour.
    block.thickness = 8;
    // With zOrigin 2 and the corner at Z 0 the block stands on zero, so a thickness of 8 gives a
    // box from 0 to 8. Before, it hung below zero, from -5 to 0.
    block.corner.z = 0;
    block.zOrigin = 2;
    // The notices go out in this order once the block holds its new values. The box must follow
    // from them alone, since the test does not call UpdateCompositeModel again.
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanging);
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanged);
    manager.SetDefaultColour(0x00FF00);
    expectBox(0, 8);
    expectSeen(0x00FF00, 8);

    // Once the composite holds a height, it shows that and not the block.
    composite->SetHeight(10, 10, 2.0f);
    composite->InvalidateMinMax();
    EXPECT_FALSE(composite->IsPlateShown());
}

TEST_F(ReliefTest, WorkingResolutionIsLimitedAndMadeWithItsEditBaseAndPreview)
{
    EXPECT_EQ(manager.GetWorkingResolutionLevel(), 0);
    // Requests are held between 50000 and 16 million cells: 10000 is raised and 20000000 is
    // lowered.
    const std::pair<int, double> cases[] = {{10000, 50000}, {20000000, 16000000}};
    for (auto [asked, expected] : cases) {
        manager.SetWorkingResolution(asked);
        const rlfDrawableRelief* working = manager.GetWorkingRelief();
        ASSERT_TRUE(working);
        const double cells = double(working->GetColumns()) * working->GetRows();
        // Columns and rows are whole numbers, so the budget is met only nearly. On a 2 to 1 block
        // 50000 cells become about 316 x 158 = 49928, which is 72 short with 100 allowed.
        EXPECT_NEAR(cells, expected, expected * 0.002) << asked;
        EXPECT_EQ(working->GetOriginX(), 10.0f);
        EXPECT_EQ(working->GetOriginY(), 20.0f);
        EXPECT_FALSE(k3dDisplayList::Get().Contains(working));
        cmMeshModel* base = manager.GetEditBaseRelief();
        ASSERT_TRUE(base && manager.GetEditSnapshot());
        EXPECT_TRUE(base->SameSize(*working));
        EXPECT_TRUE(manager.GetEditSnapshot()->SameSize(*working));
        EXPECT_EQ(base->GetOriginY(), 20.0f);
    }
    EXPECT_EQ(manager.GetWorkingResolutionLevel(), 4);

    // A request of 0 means the default budget of 1 million, not the lower limit of 50000. On a 20
    // x 10 block the columns are the root of 2 million, 1414.2, cut to 1414, and the rows are 707.
    manager.CreateWorkingModel(0, false, false);
    const rlfDrawableRelief* working = manager.GetWorkingRelief();
    EXPECT_EQ(working->GetColumns(), 1414); // the default budget over 20 x 10
    EXPECT_EQ(working->GetRows(), 707);
    kcCadBitmap* preview = manager.GetWorkingPreview();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetName(), "Working Model Preview");
    EXPECT_EQ(preview->GetFade(), 120);
    EXPECT_EQ(preview->GetPixelWidth(), 1414);
    EXPECT_EQ(preview->GetPixelHeight(), 707);
    // The preview spans from the first column to the last, which is 1413 steps for 1414 columns,
    // so it is one cell shorter than the block in each direction.
    const double cell = working->GetPixelSize();
    const geBox2& extents = preview->GetExtents();
    EXPECT_NEAR(extents.min.x, 10.0, 1e-6);
    EXPECT_NEAR(extents.width(), 20.0 - cell, 1e-5);
    EXPECT_NEAR(extents.height(), 10.0 - cell, 1e-5);
    EXPECT_EQ(preview->GetPixelIndex(3, 3), 0); // the empty edit base is transparent
}

TEST_F(ReliefTest, WorkingModelNeedsAJobAndABlock)
{
    {
        // The job is taken away only inside these braces; the part below needs it back so that the
        // missing width is the sole reason for the refusal.
        testsupport::ScopedActiveDocument noJob(nullptr);
        EXPECT_FALSE(manager.CreateWorkingModel(0, true, false));
        EXPECT_FALSE(manager.GetWorkingModel());
        EXPECT_FALSE(manager.GetEditBaseRelief());
    }

    block.width = 0;
    EXPECT_FALSE(manager.CreateWorkingModel(0, true, false));
    // A count of one also shows that the refusal without a job put up no box.
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, "KorvaneModelManager::Create working model error");
    EXPECT_EQ(testsupport::Messages().Boxes()[0].flags, 128u);
    EXPECT_FALSE(manager.GetWorkingRelief());
}

TEST_F(ReliefTest, RebuildAfterTheBlockGrowsResamplesTheHeights)
{
    manager.CreateWorkingModel(1000000, false, false);
    rlfDrawableRelief* working = manager.GetWorkingRelief();
    const int columns = working->GetColumns(), rows = working->GetRows();
    // The left half at 3, the right half without data.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns / 2; ++c)
            working->SetHeight(c, r, 3.0f);

    // Both sides double, so the block keeps its proportions and the same budget gives the same
    // columns and rows over larger cells.
    block.width = 40;
    block.height = 20;
    ASSERT_TRUE(manager.RebuildWorkingModel(true));
    // The relief is fetched again, because the pointer taken before the rebuild may no longer be
    // the manager's relief.
    working = manager.GetWorkingRelief();
    EXPECT_EQ(working->GetColumns(), columns); // the same level: the same budget
    EXPECT_EQ(working->GetRows(), rows);
    EXPECT_FLOAT_EQ(working->GetRealWidth(), 40.0f);
    EXPECT_EQ(working->Get(2, 2), 6.0f); // doubled with the block
    EXPECT_EQ(working->Get(columns / 4, rows - 1), 6.0f);
    // A cell without height stays so: resampling must neither fill the right half from its
    // neighbours nor scale the marker as if it were a height.
    EXPECT_EQ(working->Get(columns * 3 / 4, rows / 2), N);
    EXPECT_TRUE(manager.GetCompositeRelief());

    // Without resampling the heights are gone.
    block.width = 20;
    ASSERT_TRUE(manager.RebuildWorkingModel(false));
    EXPECT_TRUE(manager.GetWorkingRelief()->IsTransparent());
}

TEST_F(ReliefTest, RepositionMovesEveryReliefToTheBlock)
{
    manager.CreateWorkingModel(60000, false, false);
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    ASSERT_TRUE(manager.CreateSimulation(40, 20, 20, 10, 10, 20, 0));
    ASSERT_TRUE(manager.SnapshotSimulation());
    block.corner = gePoint3(-3, 7, 0);
    EXPECT_TRUE(manager.RepositionReliefs());
    // The edit base and its snapshot are first asked for here, after the move. They have to come
    // out at the new corner and not at the one the working relief was made with.
    const cmMeshModel* grids[] = {manager.GetWorkingRelief(),    manager.GetEditBaseRelief(),
                                  manager.GetEditSnapshot(),     manager.GetCompositeRelief(),
                                  manager.GetSimulationRelief(), manager.GetSimulationSnapshot()};
    for (const cmMeshModel* grid : grids) {
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->GetOriginX(), -3.0f);
        EXPECT_EQ(grid->GetOriginY(), 7.0f);
    }
    ASSERT_TRUE(manager.GetWorkingPreview());
    EXPECT_NEAR(manager.GetWorkingPreview()->GetExtents().min.y, 7.0, 1e-6);
}

TEST_F(ReliefTest, OverlayCombinesOverTheEditBase)
{
    manager.CreateWorkingModel(50000, false, false);
    cmMeshModel* base = manager.GetEditBaseRelief();
    // With no overlay set the combined grid is the edit base itself, not a copy of it.
    EXPECT_EQ(manager.GetWorkingCombined(), base);
    base->SetHeight(5, 5, 2.0f);
    base->SetHeight(6, 5, 2.0f);
    std::unique_ptr<cmMeshModel> overlay = base->Clone(false);
    overlay->Reset(N);
    overlay->SetHeight(5, 5, 1.5f);
    overlay->SetHeight(7, 5, 4.0f);

    // The combination is written into the working relief. Cell (5, 5) has both heights and gives 2
    // + 1.5 = 3.5; (6, 5) has only the base's 2 and (7, 5) only the overlay's 4, so a missing
    // height leaves the other one unchanged.
    manager.SetPreviewOverlay(overlay.get(), int32_t(cmCombineMode::Add), false);
    EXPECT_EQ(counter.updates, 1);
    manager.SetPreviewOverlay(overlay.get(), int32_t(cmCombineMode::Add), false); // the same: no update
    EXPECT_EQ(counter.updates, 1);
    cmMeshModel* combined = manager.GetWorkingCombined();
    ASSERT_EQ(combined, manager.GetWorkingRelief());
    EXPECT_EQ(combined->Get(5, 5), 3.5f);
    EXPECT_EQ(combined->Get(6, 5), 2.0f);
    EXPECT_EQ(combined->Get(7, 5), 4.0f);
    EXPECT_EQ(base->Get(5, 5), 2.0f); // the edit base itself is left alone
    // The test owns the overlay and hands over a bare pointer, so it takes the overlay off again
    // before its own unique_ptr goes.
    manager.SetPreviewOverlay(nullptr, -1, false);
    EXPECT_EQ(manager.GetWorkingCombined(), base);
}

TEST_F(ReliefTest, ModelZBaseMovesTheCompositeBeyondTheTolerance)
{
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    // The composite's own update may have counted already, so the checks below compare with this
    // number and not with zero.
    const int updates = counter.updates;
    // A step this small is stored as the model's Z base, yet neither moves the composite nor
    // causes an update.
    manager.SetModelZBase(5e-8);
    EXPECT_EQ(manager.GetModelZBase(), 5e-8);
    EXPECT_EQ(counter.updates, updates);
    EXPECT_EQ(manager.GetCompositeRelief()->GetZBase(), 0.0f);
    manager.SetModelZBase(-2.5);
    EXPECT_EQ(counter.updates, updates + 1);
    EXPECT_EQ(manager.GetCompositeRelief()->GetZBase(), -2.5f);
}

TEST_F(ReliefTest, SimulationReliefStartsAtTheTopAndKeepsASnapshot)
{
    block.zOrigin = 2; // Z zero at the bottom: the top lies at the thickness
    ASSERT_TRUE(manager.CreateSimulation(30, 12, 24, 14, 8, 18, 0));
    rlfDrawableRelief* simulation = manager.GetSimulationRelief();
    ASSERT_TRUE(simulation);
    EXPECT_EQ(simulation->Get(0, 0), 5.0f);
    EXPECT_EQ(simulation->Get(29, 11), 5.0f);
    EXPECT_EQ(simulation->GetSurfaceZ(), 5.0f);
    EXPECT_EQ(simulation->GetThickness(), 5.0f);
    EXPECT_TRUE(simulation->IsSlab());
    EXPECT_EQ(simulation->GetOriginX(), 8.0f);
    EXPECT_TRUE(k3dDisplayList::Get().IsShown(simulation));
    EXPECT_EQ(document.freedImages, 1);
    EXPECT_EQ(document.simulationDrawings, 1);

    ASSERT_TRUE(manager.SnapshotSimulation());
    cmMeshModel* snapshot = manager.GetSimulationSnapshot();
    simulation->SetHeight(3, 3, 1.0f);
    EXPECT_EQ(snapshot->Get(3, 3), 5.0f);
    ASSERT_TRUE(manager.SnapshotSimulation());
    // The address must not change, so a pointer to the snapshot stays good across repeated
    // snapshots of the same simulation.
    EXPECT_EQ(manager.GetSimulationSnapshot(), snapshot); // the same size: copied in place
    EXPECT_EQ(snapshot->Get(3, 3), 1.0f);

    // While the composite is shown, a new simulation relief is listed but hidden.
    ASSERT_TRUE(manager.UpdateCompositeModel(false, false));
    block.zOrigin = 0;
    // The new simulation has no snapshot until one is taken, so the pointer kept above must not be
    // used from here on. With zOrigin 0 the top lies at 0 instead of at the thickness.
    ASSERT_TRUE(manager.CreateSimulation(30, 12, 24, 14, 8, 18, 0));
    EXPECT_EQ(manager.GetSimulationRelief()->Get(4, 4), 0.0f);
    EXPECT_FALSE(manager.GetSimulationSnapshot());
    EXPECT_TRUE(k3dDisplayList::Get().Contains(manager.GetSimulationRelief()));
    EXPECT_FALSE(k3dDisplayList::Get().IsShown(manager.GetSimulationRelief()));

    manager.DeleteSimulation();
    EXPECT_FALSE(manager.GetSimulationRelief());
    EXPECT_FALSE(manager.SnapshotSimulation());
    // The first creation gave one; the second creation and the deletion bring the other two.
    EXPECT_EQ(document.freedImages, 3);

    // Zero columns are refused with a message. It is the only box so far, so the failed snapshot
    // just above was silent.
    EXPECT_FALSE(manager.CreateSimulation(0, 12, 24, 14, 8, 18, 0));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, "KorvaneModelManager::CreateSimulation error");
}

TEST(DraftedModel, AnglesAcceptedAndRefused)
{
    // The grid needs a difference in height: a flat one gives no model at any angle, which would
    // hide what the angle does.
    auto spike = Grid(15, 15, 0.0f);
    spike->SetHeight(7, 7, 10.0f);
    // The range leaves out 0 and includes 65, so 65 is made and 65.1 is not.
    const std::pair<double, bool> angles[] = {{0, false}, {-10, false}, {65.1, false}, {65, true}, {45, true}};
    for (auto [angle, made] : angles)
        EXPECT_EQ(KorvaneModelManager::CreateDraftedModel(spike.get(), angle) != nullptr, made) << angle;

    EXPECT_FALSE(KorvaneModelManager::CreateDraftedModel(nullptr, 45));
    EXPECT_FALSE(KorvaneModelManager::CreateDraftedModel(Grid(8, 8, 4.0f).get(), 45)); // flat
    EXPECT_FALSE(KorvaneModelManager::CreateDraftedModel(Grid(8, 8, N).get(), 45));    // no data
    cmMeshModel empty;
    EXPECT_FALSE(KorvaneModelManager::CreateDraftedModel(&empty, 45));
}

TEST(DraftedModel, SlopesFallFromTheHeightsAround)
{
    // At 45 degrees the drop equals the distance: a cone around the spike, within the range.
    auto spike = Grid(15, 15, 0.0f);
    spike->SetHeight(7, 7, 10.0f);
    spike->SetHeight(0, 14, N);
    auto drafted = KorvaneModelManager::CreateDraftedModel(spike.get(), 45);
    ASSERT_TRUE(drafted);
    EXPECT_TRUE(drafted->SameSize(*spike));
    // The corner is 7 columns and 7 rows from the spike, a distance of the root of 98, about 9.9,
    // which leaves a height of about 0.1. That is still above the ground at 0, so the slope wins.
    // Cell (10, 11) is 3 and 4 away, a distance of 5, and gets 10 - 5 = 5.
    const float corner = static_cast<float>(10 - std::sqrt(98.0));
    const std::tuple<int, int, float> cells[] = {{7, 7, 10.0f}, {8, 7, 9.0f},   {10, 11, 5.0f},
                                                 {4, 3, 5.0f},  {0, 0, corner}, {0, 14, corner}}; // (0, 14) had none
    for (auto [c, r, h] : cells)
        EXPECT_NEAR(drafted->Get(c, r), h, 1e-5) << c << "," << r;

    // At 60 degrees the drop is distance / tan(60).
    auto steep = KorvaneModelManager::CreateDraftedModel(spike.get(), 60);
    ASSERT_TRUE(steep);
    // A steeper angle falls faster: 5 / tan(60) is about 2.89, so the cell that was 5 at 45
    // degrees is now about 7.11.
    EXPECT_NEAR(steep->Get(10, 11), 10 - 5 / std::tan(60 * M_PI / 180), 1e-4);

    // A cancel in the progress window gives none.
    testsupport::ScopedProgressWindowHooks windows{
        utProgressWindowHooks{[](const std::string&, bool, bool, int) -> std::unique_ptr<utProgressWindow> {
            return std::make_unique<CancellingWindow>();
        }}};
    EXPECT_FALSE(KorvaneModelManager::CreateDraftedModel(spike.get(), 45));
}

TEST(SplitLineMask, MarksTheCellsLeftOfTheLine)
{
    auto relief = Grid(20, 20, 0.0f);
    utMonoBitmap mask;
    ASSERT_TRUE(InitMonoBitmap(mask, 20, 20));
    EXPECT_EQ(mask.widthBytes, 4); // 20 bits padded to 32
    // The line runs towards larger x, so its left is towards larger y. At 10.5 it passes between
    // two rows of cells, and no cell lies on the line itself.
    auto line = Polyline({{0, 10.5}, {20, 10.5}});
    progresstest::CancelAfter progress;
    ASSERT_TRUE(KorvaneModelManager::RasteriseContourToMask(&mask, relief.get(), line.get(), &progress));
    EXPECT_EQ(progress.Calls(), 20);
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c)
            ASSERT_EQ(mask.IsSet(c, r), r > 10) << c << "," << r;
    // Row 11 starts at byte 44. Its third byte covers columns 16 to 23, of which only 16 to 19
    // exist, so the upper four bits are set and the padding stays clear.
    EXPECT_EQ(mask.bits[size_t(11 * mask.widthBytes)], 0xFF);
    EXPECT_EQ(mask.bits[size_t(11 * mask.widthBytes + 2)], 0xF0); // bits from the top of the byte

    // A left turn: the inner corner is left, the outer corner right of the bend.
    auto bend = Polyline({{0, 10.5}, {10.5, 10.5}, {10.5, 20}});
    // The mask still holds the first line's result, where (15, 15) was set. It must be clear now,
    // so a call has to replace the old bits and not just add to them. The progress argument may be
    // null.
    ASSERT_TRUE(KorvaneModelManager::RasteriseContourToMask(&mask, relief.get(), bend.get(), nullptr));
    EXPECT_TRUE(mask.IsSet(5, 15));
    EXPECT_FALSE(mask.IsSet(15, 15));
    EXPECT_FALSE(mask.IsSet(15, 5)); // nearest the vertex, right of the bend
    EXPECT_FALSE(mask.IsSet(5, 5));

    // The mask has to match the relief's size exactly: 19 columns against 20 are refused. A closed
    // contour, one without spans and a null mask are refused too.
    utMonoBitmap small;
    InitMonoBitmap(small, 19, 20);
    EXPECT_FALSE(KorvaneModelManager::RasteriseContourToMask(&small, relief.get(), line.get(), nullptr));
    auto closed = Polyline({{2, 2}, {18, 2}, {18, 18}}, true);
    EXPECT_FALSE(KorvaneModelManager::RasteriseContourToMask(&mask, relief.get(), closed.get(), nullptr));
    kdContour empty(-1, 0.001);
    EXPECT_FALSE(KorvaneModelManager::RasteriseContourToMask(&mask, relief.get(), &empty, nullptr));
    EXPECT_FALSE(KorvaneModelManager::RasteriseContourToMask(nullptr, relief.get(), line.get(), nullptr));
}

TEST(SplitLineMask, AnswersAsTheNearestPointOfTheWholeLine)
{
    // A wavering line over the grid: each cell's bit against the contour's own nearest point.
    auto relief = Grid(90, 70, 0.0f);
    std::vector<gePoint2> points;
    // x runs from 2 to 86.8, inside the 90 columns, so there are also cells whose nearest point is
    // an end of the line.
    for (int i = 0; i <= 160; ++i) {
        const double x = 2 + i * 0.53;
        points.push_back({x, 35 + 20 * std::sin(x * 0.21) + 6 * std::sin(x * 1.7)});
    }
    auto line = Polyline(points);
    utMonoBitmap mask;
    InitMonoBitmap(mask, 90, 70);
    ASSERT_TRUE(KorvaneModelManager::RasteriseContourToMask(&mask, relief.get(), line.get(), nullptr));
    const int last = line->GetSpanCount() - 1;
    auto unit = [](gePoint2 v) {
        v.normalize();
        return v;
    };
    int mismatches = 0, set = 0;
    for (int r = 0; r < 70; ++r)
        for (int c = 0; c < 90; ++c) {
            const gePoint2 p(c, r);
            int i = -1;
            double t = 0;
            line->FindClosestPoint(p, &i, &t);
            const kdSpan* span = line->GetSpan(i);
            const gePoint2 a(span->GetStart().x, span->GetStart().y), b(span->GetEnd().x, span->GetEnd().y);
            // Where the nearest point lies within a span, the side of that span decides.
            bool left = gePoint2::sideOf(p, a, b) > 0;
            // At a vertex between two spans, either span alone could give the wrong side, so both
            // are used. The two ends of the line have no neighbour and keep the side of their only
            // span.
            if ((t <= 1e-9 && i > 0) || (t >= 1 - 1e-9 && i < last)) {
                // The number of the span that ends at the vertex: with t at 0 on span 5 the pair
                // is 4 and 5, with t at 1 on span 5 it is 5 and 6.
                const int before = t <= 1e-9 ? i - 1 : i;
                const kdSpan* s0 = line->GetSpan(before);
                const kdSpan* s1 = line->GetSpan(before + 1);
                const gePoint2 d0 =
                    unit(gePoint2(s0->GetEnd().x - s0->GetStart().x, s0->GetEnd().y - s0->GetStart().y));
                const gePoint2 d1 =
                    unit(gePoint2(s1->GetEnd().x - s1->GetStart().x, s1->GetEnd().y - s1->GetStart().y));
                const gePoint2 vertex(s1->GetStart().x, s1->GetStart().y);
                // Unit directions make a short span count as much as a long one. For a turn from
                // (1, 0) to (0, 1) the mean is (0.5, 0.5) and its right (0.5, -0.5). A cell at
                // (4.5, -5.5) from the vertex gives a dot product of 5, so it is on the right.
                const gePoint2 mean((d0.x + d1.x) / 2, (d0.y + d1.y) / 2);
                const gePoint2 right(mean.y, -mean.x);
                left = gePoint2::dot(right, unit(p - vertex)) < 0;
            }
            mismatches += mask.IsSet(c, r) != left;
            set += left;
        }
    EXPECT_EQ(mismatches, 0);
    // Both sides must be well filled; otherwise a line that left nearly all cells on one side
    // would prove little.
    EXPECT_GT(set, 1000);
    EXPECT_LT(set, 90 * 70 - 1000);
}

// The edit base is made when first asked for, not with the working relief: it must be the blank
// clone made with the relief would be by then (the reliefs moved with the block, the relief's
// cells written), and the working preview painted before it is made must be the one painted
// from it.
TEST_F(ReliefTest, TheEditBaseMadeWhenFirstNeededIsTheOneMadeWithTheWorkingRelief)
{
    enum Before { Nothing, WorkingWritten, Moved };
    for (Before before : {Nothing, WorkingWritten, Moved}) {
        SCOPED_TRACE(int(before));
        block.corner = gePoint3(0, 0, 0);
        ASSERT_TRUE(manager.CreateWorkingModel(50000, false, false));
        rlfDrawableRelief* working = manager.GetWorkingRelief();
        // Set on the relief before the base exists, so that the base can be seen to take surface
        // and thickness from it.
        working->SetMaterial(1.5f, 4.0f, false);
        // Cloned before the move and the written cell, this gives the expected frame. The move is
        // repeated on it by hand, and a height written to the working relief must not reach the
        // base.
        std::unique_ptr<cmMeshModel> made = working->Clone(false);
        if (before == Moved) {
            block.corner = gePoint3(-3, 7, 0);
            ASSERT_TRUE(manager.RepositionReliefs());
            made->SetOrigin(-3.0f, 7.0f, 0.0f);
        }
        if (before == WorkingWritten) {
            working->SetHeight(4, 6, 2.5f);
            working->InvalidateMinMax();
        }
        kcCadBitmap* preview = manager.GetWorkingPreview();
        ASSERT_TRUE(preview);
        // A copy, because the refresh below repaints the same bitmap, and the picture from before
        // the base was made would be lost. It has to be taken before GetEditBaseRelief is first
        // called.
        const KorvaneImage shown = *preview->GetImage();
        const geBox2 extents = preview->GetExtents();

        cmMeshModel* base = manager.GetEditBaseRelief();
        ASSERT_TRUE(base);
        EXPECT_EQ(manager.GetEditBaseRelief(), base); // made once
        ExpectBlankOfFrame(*base, *made);
        EXPECT_EQ(base->GetSurfaceZ(), 1.5f);
        EXPECT_EQ(base->GetThickness(), 4.0f);

        // The preview painted from the base made now, again and afresh.
        manager.RefreshWorkingPreview();
        ASSERT_EQ(manager.GetWorkingPreview(), preview);
        const KorvaneImage* after = preview->GetImage();
        // One byte, a palette index, for each cell.
        const size_t bytes = size_t(base->GetColumns()) * base->GetRows();
        EXPECT_TRUE(std::equal(after->GetBits(), after->GetBits() + bytes, shown.GetBits()));
        EXPECT_EQ(after->GetPalette(), shown.GetPalette());
        EXPECT_EQ(after->GetTransIndex(), shown.GetTransIndex());
        EXPECT_EQ(after->GetTransColor(), shown.GetTransColor());
        ASSERT_TRUE(manager.CreateWorkingPreview());
        // The preview is fetched anew after CreateWorkingPreview and the earlier pointer is no
        // longer used, as the bitmap may have been replaced.
        EXPECT_EQ(manager.GetWorkingPreview()->GetExtents().min.x, extents.min.x);
        EXPECT_EQ(manager.GetWorkingPreview()->GetExtents().max.y, extents.max.y);
        EXPECT_EQ(manager.GetWorkingPreview()->GetImage()->GetPalette(), shown.GetPalette());
    }
}

// The edit snapshot is made when first asked for. Whatever happened to the base before that (an
// edit in it, the reliefs moved with the block), it must be the grid that a snapshot made with
// the base would be by then: blank, of the base's frame, and a sync copies the base into it.
TEST_F(ReliefTest, TheEditSnapshotMadeWhenFirstNeededIsTheOneMadeWithTheBase)
{
    enum Before { Nothing, BaseEdited, Moved, MovedAndEdited };
    for (Before before : {Nothing, BaseEdited, Moved, MovedAndEdited}) {
        SCOPED_TRACE(int(before));
        // Reset on each pass, since the Moved pass leaves the corner at (-3, 7) for the next one.
        block.corner = gePoint3(0, 0, 0);
        ASSERT_TRUE(manager.CreateWorkingModel(50000, false, false));
        cmMeshModel* base = manager.GetEditBaseRelief();
        ASSERT_TRUE(base);
        // What the snapshot made beside the base was, moved as the reliefs are moved.
        std::unique_ptr<cmMeshModel> made = base->Clone(false);
        if (before == Moved || before == MovedAndEdited) {
            block.corner = gePoint3(-3, 7, 0);
            ASSERT_TRUE(manager.RepositionReliefs());
            made->SetOrigin(-3.0f, 7.0f, 0.0f);
        }
        if (before == BaseEdited || before == MovedAndEdited)
            base->SetHeight(4, 6, 2.5f);

        // The first request comes after the move and the edit. The snapshot must take the moved
        // frame but not the height in the base, which arrives only with the sync.
        cmMeshModel* snapshot = manager.GetEditSnapshot();
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(manager.GetEditSnapshot(), snapshot); // made once
        ExpectBlankOfFrame(*snapshot, *made);
        ASSERT_TRUE(manager.SyncEditSnapshot());
        // After an edit both cells hold 2.5; on the other passes both hold the marker for no
        // height, which compares equal too.
        EXPECT_EQ(snapshot->Get(4, 6), base->Get(4, 6));
    }
}
