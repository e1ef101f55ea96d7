/*
 * Checks the sculpting brushes at three levels: how a stroke is cut into dabs, what a dab or a
 * single Kernel call does to the cells, and how settings are refused, saved and loaded.
 * RecordingTool stands in for a real brush, so the place and strength of dabs can be read back
 * without changing a grid. Tests that run real brushes use grids with cells of size 1, so that
 * cell indices and coordinates agree, and compare the result with values worked out in the test or
 * with a copy taken beforehand.
 */
#include "shapes/sculptTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "shapes/tests/ShapeFixtures.h"
#include "testsupport/AppScopes.h"

using namespace shapetest;

namespace {

// The value of an empty cell; it has to equal the grid's own mark for no height.
constexpr float H = 9999999.0f;

// Records its dabs instead of making them.
class RecordingTool : public sculptTool {
public:
    // The blend mode and factor are fixed at 1 and 0, as the recorded dabs do not show them.
    RecordingTool(int radius, float strength, double stepFactor) : sculptTool(radius, strength, 1, 0, stepFactor) {}
    bool ApplyDab(const gePoint2& point, float strength, bool, bool, bool, cmMeshModel*, const cmMeshModel*,
                  geBox3&) override
    {
        dabs.push_back({point, strength});
        // Answers that nothing changed. The counts below rely on Stroke going on to its next dab
        // all the same.
        return false;
    }
    float Kernel(int, int, int, int, float h, float, float, const cmMeshModel&, const cmMeshModel*, bool) override
    {
        return h;
    }
    struct Dab {
        gePoint2 at;
        float strength;
    };
    std::vector<Dab> dabs;
};

std::unique_ptr<cmMeshModel> Filled(int n, float value)
{
    auto m = Model(n, n, 1);
    m->Fill(value);
    return m;
}

// A grid of n x n cells of size 1 with gentle random heights and a few empty cells.
std::unique_ptr<cmMeshModel> Random(int n, unsigned seed)
{
    auto m = Model(n, n, 1);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(0, 5);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            m->SetHeight(c, r, random() % 17 == 0 ? H : height(random));
    return m;
}

} // namespace

TEST(SculptStroke, DabsAreSpacedByRadiusAndStepFactor)
{
    struct Case {
        int radius;
        double stepFactor;
        double length;
        int dabs;
    };
    // Before any limit the spacing is the radius times the step factor, and the count is the
    // length over the spacing: 10 x 0.5 = 5, and 20 / 5 = 4 dabs.
    const Case cases[] = {
        {10, 0.1, 20, 10}, // spacing 1 raised to 2 cells
        {22, 0.5, 20, 2},  // spacing 11: the minimum of two dabs
        {10, 0.5, 20, 4},  // spacing 5
        {100, 0.2, 20, 5}, // spacing 20 capped at 4 below a step factor of 0.31
        {100, 0.4, 60, 2}, // not capped: 40
    };
    auto grid = Model(10, 10, 1);
    geBox3 bounds;
    for (const Case& c : cases) {
        RecordingTool tool(c.radius, 2, c.stepFactor);
        tool.Stroke(gePoint2(0, 0), 0.2f, gePoint2(c.length, 0), 1.0f, false, false, false, grid.get(), nullptr,
                    bounds);
        ASSERT_EQ(static_cast<int>(tool.dabs.size()), c.dabs) << c.radius << " " << c.stepFactor;
        const int n = c.dabs;
        for (int k = 0; k < n; ++k) {
            // The dabs end exactly at the end of the stroke and none falls on its start: four dabs
            // over 20 lie at 5, 10, 15 and 20.
            EXPECT_NEAR(tool.dabs[k].at.x, c.length * (k + 1) / n, 1e-9);
            // The strength runs one dab behind the position. With four dabs the first has 2 x 0.2
            // = 0.4 and the last 2 x 0.8 = 1.6, short of the full 2.
            EXPECT_NEAR(tool.dabs[k].strength, 2 * (0.2 + k * 0.8 / n), 1e-6);
        }
    }
}

TEST(SculptStroke, AShortStrokeDabsHalfWayAndAtItsEnd)
{
    auto grid = Model(10, 10, 1);
    geBox3 bounds;
    RecordingTool tool(10, 2, 0.3);
    // Half a cell long, so the two-dab minimum applies. Half way between 0.2 and 0.6 the pressure
    // is 0.4, and unlike in the longer strokes above the last dab gets the full end pressure.
    tool.Stroke(gePoint2(1, 1), 0.2f, gePoint2(1.5, 1), 0.6f, false, false, false, grid.get(), nullptr, bounds);
    ASSERT_EQ(tool.dabs.size(), 2u);
    EXPECT_DOUBLE_EQ(tool.dabs[0].at.x, 1.25);
    EXPECT_FLOAT_EQ(tool.dabs[0].strength, 2 * 0.4f);
    EXPECT_DOUBLE_EQ(tool.dabs[1].at.x, 1.5);
    EXPECT_FLOAT_EQ(tool.dabs[1].strength, 2 * 0.6f);

    tool.dabs.clear(); // the press: the same point twice
    tool.Stroke(gePoint2(3, 3), 1, gePoint2(3, 3), 1, false, false, false, grid.get(), nullptr, bounds);
    // A stroke without length still makes its two dabs, both at the one point.
    ASSERT_EQ(tool.dabs.size(), 2u);
    EXPECT_DOUBLE_EQ(tool.dabs[0].at.x, 3);
    EXPECT_DOUBLE_EQ(tool.dabs[1].at.x, 3);
}

TEST(SculptDeposit, DepositAndSubtractAtTheCentre)
{
    auto grid = Model(60, 60, 1);
    auto other = Model(60, 60, 1);
    // The one filled cell of this grid, at the centre of the subtracting dab.
    other->SetHeight(40, 30, 5);
    sculptDepositTool deposit(22, 1, 2, 0.5f, 0.1, 675, true);
    sculptDepositTool subtract(22, 1, 2, 0.5f, 0.1, 676, false);
    geBox3 bounds;
    // Cell (c, r) samples (c, r): the centre cell of a dab at (20.2, 30.1) is (20, 30).
    ASSERT_TRUE(deposit.ApplyDab(gePoint2(20.2, 30.1), 1, false, false, false, grid.get(), nullptr, bounds));
    EXPECT_NEAR(grid->Get(20, 30), 1.1, 1e-5); // 0.5 x (22 - 0) x 0.1 on an empty cell
    EXPECT_EQ(grid->Get(20 + 23, 30), H);      // beyond the radius
    EXPECT_DOUBLE_EQ(bounds.min.x, 0);         // the window, clipped to the grid
    // The window is the centre cell plus and minus the radius: 20 + 22 = 42 here, while 20 - 22 =
    // -2 is clipped to 0 above. The rows start at 30 - 22 = 8.
    EXPECT_DOUBLE_EQ(bounds.max.x, 42);
    EXPECT_DOUBLE_EQ(bounds.min.y, 8);
    EXPECT_NEAR(bounds.max.z, 1.1, 1e-5);
    ASSERT_TRUE(subtract.ApplyDab(gePoint2(40, 30), 1, false, false, false, other.get(), nullptr, bounds));
    // The same 1.1 as the deposit makes, taken away: 5 - 1.1 = 3.9.
    EXPECT_NEAR(other->Get(40, 30), 3.9, 1e-5);

    // With Shift the falloff is linear: half weight half way out.
    auto flat = Model(60, 60, 1);
    ASSERT_TRUE(deposit.ApplyDab(gePoint2(20, 30), 1, true, false, false, flat.get(), nullptr, bounds));
    // Cell 31 lies 11 out from the centre, half the radius, so the weight is 0.5. The sum comes to
    // 0.25 x 21.5 x 0.1 = 0.5375.
    EXPECT_NEAR(flat->Get(31, 30), 0.5 / 2 * (22 - 11.0 / 22) * 0.1, 1e-3);
    // A dab with Shift leaves the tool in the linear mode; the next dab without it restores mode
    // 2.
    EXPECT_EQ(deposit.GetBlendMode(), 1);
    deposit.ApplyDab(gePoint2(20, 30), 1, false, false, false, flat.get(), nullptr, bounds);
    EXPECT_EQ(deposit.GetBlendMode(), 2); // back to its own

    // A dab whose centre is off the grid does nothing.
    EXPECT_FALSE(deposit.ApplyDab(gePoint2(-5, 30), 1, false, false, false, flat.get(), nullptr, bounds));
}

TEST(SculptSmoothing, EveryCellSeesTheHeightsFromBeforeTheDab)
{
    auto grid = Random(40, 3);
    // Kept because the expected means have to come from untouched heights; means that took in
    // cells already smoothed would differ.
    const std::unique_ptr<cmMeshModel> before = grid->Clone(true);
    // Blend mode 0 gives full weight everywhere within the radius, so the expected values need no
    // falloff.
    sculptSmoothingTool tool(6, 1, 0, 0, 0.3);
    geBox3 bounds;
    ASSERT_TRUE(tool.ApplyDab(gePoint2(20, 20), 0.7f, false, false, false, grid.get(), nullptr, bounds));
    // Goes four cells past the radius of 6 on each side, so that untouched cells are checked as
    // well.
    for (int r = 10; r <= 30; ++r)
        for (int c = 10; c <= 30; ++c) {
            const double d = std::hypot(c - 20, r - 20);
            const float h = before->Get(c, r);
            if (d > 6) {
                EXPECT_EQ(grid->Get(c, r), h);
                continue;
            }
            float sum = 0; // the 7 x 7 mean of the grid as it was, empty cells as 0
            for (int j = -3; j <= 3; ++j)
                for (int i = -3; i <= 3; ++i) {
                    const float v = before->Get(c + i, r + j);
                    sum += v == H ? 0 : v;
                }
            const float m = sum / 49;
            // An empty cell blends as if from 0. With a mean of 2, an empty cell becomes 1.4 and a
            // cell at 4 becomes 4 - 0.7 x 2 = 2.6.
            const float expected = h == H ? m * 0.7f : h + 0.7f * (m - h);
            EXPECT_NEAR(grid->Get(c, r), expected, 1e-4) << c << " " << r;
        }
}

TEST(SculptSmoothing, AtTheCornerOnlyCellsOnTheGridCount)
{
    auto grid = Filled(10, 4);
    sculptSmoothingTool tool(3, 1, 0, 0, 0.3);
    // At cell (0, 0) only a 4 x 4 part of the 7 x 7 window is on the grid. The mean stays at 4, so
    // cells off the grid are left out and not counted as 0.
    EXPECT_FLOAT_EQ(tool.Kernel(0, 0, 3, 3, 4, 0, 1, *grid, nullptr, false), 4);
    grid->SetHeight(1, 1, H); // an empty cell counts as 0
    // One of the 16 cells now adds nothing: 4 x 15 / 16 = 3.75.
    EXPECT_FLOAT_EQ(tool.Kernel(0, 0, 3, 3, 4, 0, 1, *grid, nullptr, false), 4 * 15 / 16.0f);
    // Cell (1, 1) sees 5 x 5 cells, one of them empty, for a mean of 3.84. Half strength on an
    // empty cell gives 1.92.
    EXPECT_FLOAT_EQ(tool.Kernel(1, 1, 4, 4, H, 0, 0.5f, *grid, nullptr, false), 4 * 24 / 25.0f * 0.5f);
}

TEST(SculptSmoothing, EditModesOnlyRaiseOrOnlyLower)
{
    // Mode 1 may only raise the heights and mode 2 may only lower them.
    for (int mode : {1, 2}) {
        auto grid = Random(50, 9);
        const std::unique_ptr<cmMeshModel> before = grid->Clone(true);
        sculptSmoothingTool tool(12, 1, 2, 0.3f, 0.3);
        tool.SetEditMode(mode);
        geBox3 bounds;
        ASSERT_TRUE(
            tool.Stroke(gePoint2(10, 25), 1, gePoint2(40, 25), 1, false, false, false, grid.get(), nullptr, bounds));
        int moved = 0;
        for (int64_t i = 0; i < grid->GetCellCount(); ++i) {
            const float was = before->GetData()[i], now = grid->GetData()[i];
            // Empty cells are passed over, since their marker is larger than any real height here
            // and would upset the comparison.
            if (was == H)
                continue;
            if (mode == 1)
                ASSERT_GE(now, was);
            else
                ASSERT_LE(now, was);
            moved += now != was;
        }
        // Without this count, a brush that moved nothing would pass as well.
        EXPECT_GT(moved, 100) << mode;
    }
}

TEST(SculptEraser, BringsBackTheReferenceOrCutsAway)
{
    auto reference = Filled(30, 1);
    // Three special cells: the reference is empty at (20, 10), where the grid is almost 0, and the
    // grid itself is empty at (21, 10).
    reference->SetHeight(20, 10, H);
    auto grid = Filled(30, 3);
    grid->SetHeight(20, 10, 0.00005f);
    grid->SetHeight(21, 10, H);
    sculptEraserTool eraser(3, 1, 0, 0, 0.3);
    EXPECT_TRUE(eraser.IsEraser());
    // A quarter of the way from 3 to the reference's 1 gives 2.5.
    EXPECT_FLOAT_EQ(eraser.Kernel(5, 5, 0, 0, 3, 0, 0.25f, *grid, reference.get(), false), 3 + 0.25f * (1 - 3));
    // An empty cell starts from 0, so a quarter of the way to 1 is 0.25.
    EXPECT_FLOAT_EQ(eraser.Kernel(21, 10, 0, 0, H, 0, 0.25f, *grid, reference.get(), false), 0.25f);
    // An empty reference counts as 0 in the kernel, so 2 drops by a quarter to 1.5.
    EXPECT_FLOAT_EQ(eraser.Kernel(20, 10, 0, 0, 2, 0, 0.25f, *grid, reference.get(), false), 1.5f);
    EXPECT_EQ(eraser.Kernel(5, 5, 0, 0, 3, 0, 1, *grid, nullptr, false), 3); // no reference

    geBox3 bounds;
    ASSERT_TRUE(eraser.ApplyDab(gePoint2(20, 10), 1, false, false, false, grid.get(), reference.get(), bounds));
    EXPECT_EQ(grid->Get(20, 10), H); // near 0 above an empty reference: gone
    // With Shift the eraser empties the cells instead of drawing them towards the reference.
    ASSERT_TRUE(eraser.ApplyDab(gePoint2(5, 5), 1, true, false, false, grid.get(), reference.get(), bounds));
    // A cell must be empty exactly when it lies within 3 of the centre: (2, 5) is 3 away and goes,
    // while the corner (2, 2) is 4.24 away and stays.
    for (int r = 2; r <= 8; ++r)
        for (int c = 2; c <= 8; ++c)
            EXPECT_EQ(grid->Get(c, r) == H, std::hypot(c - 5, r - 5) <= 3) << c << " " << r;
}

TEST(SculptSmudge, DragsTheHeightsAlongTheStroke)
{
    auto grid = Filled(60, 0);
    // A block of 7 x 7 cells at height 5 round the start of the stroke, on flat ground at 0.
    for (int r = 27; r <= 33; ++r)
        for (int c = 17; c <= 23; ++c)
            grid->SetHeight(c, r, 5);
    sculptSmudgeTool smudge(6, 1, 0, 0, 0.3);
    geBox3 bounds;
    // Has to come before Stroke, as this is where the brush takes up the heights it will drag.
    smudge.BeginStroke(gePoint2(20, 30), grid.get(), nullptr);
    EXPECT_TRUE(smudge.HasSource());
    EXPECT_TRUE(smudge.Stroke(gePoint2(20, 30), 0.8f, gePoint2(32, 30), 0.8f, false, false, false, grid.get(), nullptr,
                              bounds));
    // The block ended at column 23, so any height at column 30 was brought there by the stroke.
    EXPECT_GT(grid->Get(30, 30), 1); // material carried along
    EXPECT_LT(grid->Get(20, 30), 5);

    auto untouched = Filled(60, 0);
    smudge.BeginStroke(gePoint2(-20, 30), untouched.get(), nullptr); // off the grid: nothing to drag
    EXPECT_FALSE(smudge.HasSource());
    // The stroke itself runs over the grid, yet it must not pick up a source on the way.
    smudge.Stroke(gePoint2(5, 30), 1, gePoint2(30, 30), 1, false, false, false, untouched.get(), nullptr, bounds);
    EXPECT_FALSE(smudge.HasSource());
    for (int64_t i = 0; i < untouched->GetCellCount(); ++i)
        ASSERT_EQ(untouched->GetData()[i], 0);
}

TEST(SculptTool, SettersRefuseOrIgnore)
{
    sculptSmoothingTool tool(45, 0.5f, 2, 0.3f, 0.4);
    // Copies the patch row by row, so that it can be compared after the refused calls.
    const std::vector<float> weights = [&] {
        std::vector<float> w;
        for (int j = 0; j < tool.GetPatch().GetSize(); ++j)
            for (int i = 0; i < tool.GetPatch().GetSize(); ++i)
                w.push_back(tool.GetPatch().Weight(i, j));
        return w;
    }();
    // The call succeeds but the factor still reads 0.3, so a result of true does not prove that
    // the value was taken.
    EXPECT_TRUE(tool.SetBlendFactor(0.305f));
    EXPECT_FLOAT_EQ(tool.GetBlendFactor(), 0.3f);
    EXPECT_FALSE(tool.SetBlendFactor(1.5f));
    EXPECT_FALSE(tool.SetRadius(0));
    EXPECT_FALSE(tool.SetRadius(1001));
    EXPECT_EQ(tool.GetRadius(), 45);
    EXPECT_FALSE(tool.SetStrength(101));
    EXPECT_FALSE(tool.SetStepFactor(1.5));
    EXPECT_EQ(tool.GetStepFactor(), 0.4);
    // The patch for radius 45 is 2 x 45 + 1 = 91 wide, so Weight(i, j) sits at i + j * 91 in the
    // copy.
    EXPECT_EQ(tool.GetPatch().Weight(30, 45), weights[30 + 45 * 91]);

    EXPECT_FALSE(tool.SetBlendMode(4)); // no falloff: no patch, and dabs do nothing
    EXPECT_FALSE(tool.HasPatch());
    auto grid = Filled(100, 1);
    geBox3 bounds;
    EXPECT_FALSE(tool.ApplyDab(gePoint2(50, 50), 1, false, false, false, grid.get(), nullptr, bounds));
    // A valid mode builds the patch again, so the same tool can be used further.
    EXPECT_TRUE(tool.SetBlendMode(1));
    EXPECT_TRUE(tool.HasPatch());
    // The centre of the patch is (45, 45). A point 22 cells to its right has a weight of 1 - 22 /
    // 45 = 0.511.
    EXPECT_NEAR(tool.GetPatch().Weight(45 + 22, 45), 1 - 22 / 45.0f, 1e-3); // linear falloff
    EXPECT_FLOAT_EQ(tool.GetPatch().Weight(0, 0), 0);                       // beyond the radius
}

TEST(SculptTool, TheFormsBrushes)
{
    const sculptBrushSet set = CreateSculptingBrushes();
    struct Row {
        const sculptTool* tool;
        int radius;
        float strength;
        int blendMode;
        float blendFactor;
        double stepFactor;
        int cursor;
    };
    const Row rows[] = {
        {set.smoothing.get(), 45, 0.5f, 2, 0.3f, 0.4, 673}, {set.smudge.get(), 45, 0.5f, 2, 0.3f, 0.3, 674},
        {set.deposit.get(), 22, 1, 2, 0.5f, 0.1, 675},      {set.subtract.get(), 22, 1, 2, 0.5f, 0.1, 676},
        {set.eraser.get(), 45, 0.5f, 2, 0.3f, 0.3, 677},
    };
    for (const Row& r : rows) {
        // The cursor number differs in every row, so it names the brush when a check fails.
        EXPECT_EQ(r.tool->GetRadius(), r.radius) << r.cursor;
        EXPECT_EQ(r.tool->GetStrength(), r.strength) << r.cursor;
        EXPECT_EQ(r.tool->GetBlendMode(), r.blendMode) << r.cursor;
        EXPECT_EQ(r.tool->GetBlendFactor(), r.blendFactor) << r.cursor;
        EXPECT_EQ(r.tool->GetStepFactor(), r.stepFactor) << r.cursor;
        EXPECT_EQ(r.tool->GetCursorId(), r.cursor);
        EXPECT_EQ(r.tool->GetEditMode(), 0);
        EXPECT_FALSE(r.tool->GetKeepTransparent());
        EXPECT_TRUE(r.tool->HasPatch());
    }
    EXPECT_TRUE(set.deposit->IsAdding());
    EXPECT_FALSE(set.subtract->IsAdding());
    // The deposit brush holds a smoothing tool of its own, with its own strength and blend mode
    // but the same radius.
    const sculptSmoothingTool& inner = set.deposit->GetSmoothing();
    EXPECT_EQ(inner.GetRadius(), 22);
    EXPECT_EQ(inner.GetStrength(), 0.5f);
    EXPECT_EQ(inner.GetBlendMode(), 3);
    EXPECT_EQ(inner.GetBlendFactor(), 0.3f);
    EXPECT_EQ(inner.GetStepFactor(), 0.3);
    // A new radius has to reach the inner tool too, or the two would cover different areas.
    set.deposit->SetRadius(30);
    EXPECT_EQ(set.deposit->GetSmoothing().GetRadius(), 30);
    // Built without a cursor number, a tool takes the default one.
    EXPECT_EQ(sculptSmoothingTool(5, 1, 0, 0, 0.3).GetCursorId(), sculptTool::DefaultCursorId);
}

TEST(SculptTool, SettingsComeBackWhole)
{
    testsupport::ScopedSettings settings;
    sculptSmoothingTool saved(30, 2.5f, 3, 0.8f, 0.7);
    saved.SetEditMode(1);
    saved.SetKeepTransparent(true);
    saved.SaveSettings("Sculpting", "Smoothing");
    saved.SaveSettings("", "Other"); // nothing without a section

    // Starts with values that differ from the saved ones, so a setting that failed to load would
    // show below.
    sculptSmoothingTool loaded(45, 0.5f, 2, 0.3f, 0.4);
    loaded.LoadSettings("Sculpting", "Smoothing");
    EXPECT_EQ(loaded.GetRadius(), 30);
    EXPECT_FLOAT_EQ(loaded.GetStrength(), 2.5f);
    EXPECT_EQ(loaded.GetEditMode(), 1);
    EXPECT_TRUE(loaded.GetKeepTransparent());
    EXPECT_DOUBLE_EQ(loaded.GetStepFactor(), 0.7);
    EXPECT_EQ(loaded.GetBlendMode(), 3);
    EXPECT_FLOAT_EQ(loaded.GetBlendFactor(), 0.8f);
    // The patch is that of the loaded falloff, not the old one.
    ASSERT_EQ(loaded.GetPatch().GetSize(), saved.GetPatch().GetSize());
    // The sizes were asserted equal first, so indices taken from one patch are in range for the
    // other.
    for (int j = 0; j < saved.GetPatch().GetSize(); ++j)
        for (int i = 0; i < saved.GetPatch().GetSize(); ++i)
            ASSERT_FLOAT_EQ(loaded.GetPatch().Weight(i, j), saved.GetPatch().Weight(i, j));

    sculptSmoothingTool missing(12, 0.5f, 2, 0.3f, 0.4);
    missing.LoadSettings("Sculpting", "Nothing"); // missing keys keep the current values
    EXPECT_EQ(missing.GetRadius(), 12);
    EXPECT_EQ(missing.GetBlendMode(), 2);
}
