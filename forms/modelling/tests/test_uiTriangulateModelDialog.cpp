// The triangulate model form: its settings, seeds and targets by table, the triangulator over a
// 50 x 50 hemisphere relief, and the form on the strict fake window over a job holding a
// hemisphere, with the lists the job's 3D view is told to draw recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calc/models/triIndexedTriMesh.h"
#include "calc/models/triModel.h"
#include "components/cmMeshModel.h"
#include "document/k3dDocumentView.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiModelTriangulator.h"
#include "forms/modelling/uiTriangulateModelDialog.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "shapes/triGreedyMesh.h"
#include "shapes/triHeightMap.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Form = uiTriangulateModelDialog;
using Settings = uiTriangulateSettings;
// Cells without a height are told by exact comparison with this value, so a grid has to store it
// unchanged and never a height worked out to be near it.
constexpr float kNone = utFloatGrid::NoValue;

// A grid of n x n cells of 1 mm holding a hemisphere of radius r round its centre, no height
// outside it.
std::unique_ptr<cmMeshModel> Hemisphere(int n = 50, double r = 20)
{
    auto grid = std::make_unique<cmMeshModel>(n, n, double(n), double(n));
    // With n = 50 the centre is 24.5, between cells 24 and 25, so the relief is symmetric and its
    // highest cells are the four at d2 = 0.5, with height sqrt(399.5).
    const double centre = (n - 1) / 2.0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double d2 = (x - centre) * (x - centre) + (y - centre) * (y - centre);
            // The comparison is strict: a cell exactly at radius r gets no height rather than a
            // height of 0, so all the heights in the grid are above 0.
            grid->SetHeight(x, y, d2 < r * r ? float(std::sqrt(r * r - d2)) : kNone);
        }
    return grid;
}

TEST(TriangulateSettings, KeysOutOfRangeReadTheirDefaults)
{
    testsupport::ScopedSettings fresh;
    // Read before any key is written, so these are the values used when the settings hold nothing.
    const Settings defaults = Settings::Read(true);
    EXPECT_EQ(defaults.triangles, 50000);
    EXPECT_DOUBLE_EQ(defaults.maxError, 0.1);
    EXPECT_EQ(defaults.limitingMethod, 0);
    EXPECT_EQ(defaults.backFace, 0);
    ProfileSetInt(Settings::kSection, "NumberOfTriangles", 500);
    // Each unit has its own key for the error. Zero and a negative value are both refused: the
    // metric 0 reads as 0.1 and the inch -1 as 0.004.
    ProfileSetDouble(Settings::kSection, "MaxErrorMM", 0);
    ProfileSetDouble(Settings::kSection, "MaxErrorINCHES", -1);
    ProfileSetInt(Settings::kSection, "LimitingMethod", 5);
    ProfileSetInt(Settings::kSection, "BackFace", 3);
    const Settings metric = Settings::Read(true);
    // A count that is too low is raised to the minimum of 1000; it does not go back to the default
    // of 50000.
    EXPECT_EQ(metric.triangles, 1000);
    EXPECT_DOUBLE_EQ(metric.maxError, 0.1);
    EXPECT_EQ(metric.limitingMethod, 0);
    EXPECT_EQ(metric.backFace, 0);
    EXPECT_DOUBLE_EQ(Settings::Read(false).maxError, 0.004);
    // The choices were tried above their range with 5 and 3; here one is tried below it, and a
    // limiting method of 1 shows that a value in range is kept.
    ProfileSetInt(Settings::kSection, "BackFace", -1);
    ProfileSetInt(Settings::kSection, "LimitingMethod", 1);
    EXPECT_EQ(Settings::Read(true).backFace, 0);
    EXPECT_EQ(Settings::Read(true).limitingMethod, 1);
}

TEST(TriangulateSettings, TheInvertedBackFaceHalvesTheFrontsTarget)
{
    // The inverted back face repeats the front's triangles, so the front gets half of the number
    // asked for, rounded down: 50001 gives 25000. The other two choices leave the front the whole
    // number.
    EXPECT_EQ(FrontTriangleTarget(50000, 1), 25000);
    EXPECT_EQ(FrontTriangleTarget(50001, 1), 25000);
    EXPECT_EQ(FrontTriangleTarget(50000, 0), 50000);
    EXPECT_EQ(FrontTriangleTarget(50000, 2), 50000);
}

TEST(TriangulateSeeds, AreTheEmptyCellsBesideHeights)
{
    // With a height in every cell there is no empty cell to collect; the grid's own edge does not
    // count as a boundary.
    cmMeshModel full(4, 3, 4, 3);
    full.Reset(1.0f);
    EXPECT_TRUE(CollectBoundaryCells(full).empty());

    // One height in the middle of a 3 x 3 grid: its four neighbours, not the corners.
    cmMeshModel one(3, 3, 3, 3);
    one.Reset(kNone);
    one.SetHeight(1, 1, 2.0f);
    // The pairs are column and row, collected row by row. The order is part of the check, because
    // the shuffle starts from it and another order would give other triangles.
    const std::vector<std::pair<int, int>> expected{{1, 0}, {0, 1}, {2, 1}, {1, 2}};
    EXPECT_EQ(CollectBoundaryCells(one), expected);

    cmMeshModel empty(3, 3, 3, 3);
    // Without any height no empty cell has a height beside it, so there are no seeds here either.
    empty.Reset(kNone);
    EXPECT_TRUE(CollectBoundaryCells(empty).empty());
}

TEST(TriangulateSeeds, TheShuffleIsAFixedPermutation)
{
    std::vector<std::pair<int, int>> cells;
    // The pairs all differ, so a cell lost or doubled by the shuffle shows when the sorted lists
    // are compared below.
    for (int i = 0; i < 200; ++i)
        cells.emplace_back(i, -i);
    std::vector<std::pair<int, int>> a = cells, b = cells;
    ShuffleCells(a, uiModelTriangulator::kSeed);
    ShuffleCells(b, uiModelTriangulator::kSeed);
    // The same seed has to give the same order, or one relief would be triangulated differently
    // from run to run.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, cells);
    std::sort(a.begin(), a.end());
    std::sort(cells.begin(), cells.end());
    EXPECT_EQ(a, cells);
}

// Flattens the vertices in the mesh's order, so that comparing two results checks the order of the
// triangles and their corners as well as the exact coordinates.
std::vector<float> Corners(const triIndexedTriMesh& mesh)
{
    std::vector<float> all;
    for (uint32_t i = 0; i < mesh.GetVertexCount(); ++i) {
        const triVertex& v = mesh.GetVertices()[i];
        all.insert(all.end(), {v.x, v.y, v.z});
    }
    return all;
}

TEST(ModelTriangulator, TheSameReliefGivesTheSameTrianglesFacingUpOverHeightsOnly)
{
    const std::unique_ptr<cmMeshModel> grid = Hemisphere();
    std::vector<float> first;
    for (int run = 0; run < 2; ++run) {
        // Lives for one pass of the loop only: a second triangulator cannot start while this one
        // is running.
        uiModelTriangulator triangulator;
        ASSERT_TRUE(triangulator.Start(*grid, false));
        ASSERT_TRUE(triangulator.RefineByNumber(1500, 1500, nullptr));
        EXPECT_GE(triangulator.TriangleCount(), 1500u);
        std::unique_ptr<triIndexedTriMesh> mesh = triangulator.BuildMesh("FrontFace");
        ASSERT_NE(mesh, nullptr);
        // Faces share no vertices: each has three of its own.
        EXPECT_EQ(mesh->GetVertexCount(), 3u * uint32_t(mesh->GetFaceCount()));
        // TriangleCount may include triangles wholly over empty cells. CountUseful leaves them
        // out, and so does the mesh.
        EXPECT_EQ(mesh->GetFaceCount(), triangulator.CountUseful());
        for (int32_t f = 0; f < mesh->GetFaceCount(); ++f) {
            const triFace& face = mesh->GetFaces()[f];
            EXPECT_GT(face.normal[2], 0.0f) << f;
            bool anyHeight = false;
            for (int k = 0; k < 3; ++k) {
                const triVertex& v = mesh->GetVertices()[size_t(face.v[k])];
                // The cells are 1 mm, so a corner's coordinates are its column and row. Adding 0.5
                // before the cut to int takes 23.9999 to cell 24 instead of 23.
                anyHeight = anyHeight || grid->GetHeight(int(v.x + 0.5), int(v.y + 0.5)) != kNone;
            }
            EXPECT_TRUE(anyHeight) << f;
        }
        if (run == 0)
            first = Corners(*mesh);
        else
            EXPECT_EQ(Corners(*mesh), first);
    }
}

// The triangles triGreedyMesh itself makes of the grid, driven by hand the way the form's
// triangulation goes: heights over the mean cell size (0 where none), the shuffled boundary,
// insertion up to the target; then each triangle with a corner on a height, in the mesh's list
// order, as its corners in job coordinates (clockwise from above, a cell without height at Z 0).
std::vector<float> GreedyMeshCorners(const cmMeshModel& grid, int target)
{
    triHeightMap map(grid.GetColumns(), grid.GetRows());
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetColumns(); ++c) {
            const float h = grid.GetHeight(c, r);
            // Dividing by the cell size puts heights in the same unit as columns and rows. On 0.5
            // mm cells a height of 2 mm becomes 4.
            map.At(c, r) = h == kNone ? 0.0 : h / grid.GetPixelSize();
        }
    // Called once all the cells are written and before the mesh is set up on the map.
    map.UpdateRange();
    std::vector<float> corners;
    {
        // The inner block destroys the mesh before ClearPools is called at the end of the
        // function.
        triGreedyMesh mesh;
        EXPECT_TRUE(mesh.Init(&map));
        std::vector<std::pair<int, int>> seeds = CollectBoundaryCells(grid);
        // The seed must be the triangulator's own. Another order of insertion gives other
        // triangles, and the comparison with its mesh would fail.
        ShuffleCells(seeds, uiModelTriangulator::kSeed);
        for (const auto& [c, r] : seeds)
            mesh.InsertCell(c, r);
        // InsertNext returns false when no point is left, so a target beyond what the grid can
        // hold ends the loop instead of running for ever.
        while (mesh.TriangleCount() < size_t(target) && mesh.InsertNext()) {}
        // Triangles wholly over empty cells are made up for by further insertion.
        std::pair<const cmMeshModel*, size_t> dropped{&grid, 0};
        // The callback captures nothing, so the grid and the running count reach it through the
        // user pointer. Vertices are in cells here and index the grid directly.
        mesh.ForEachTriangle(
            [](const triMeshTriangle& t, void* user) {
                auto& [g, count] = *static_cast<std::pair<const cmMeshModel*, size_t>*>(user);
                bool any = false;
                for (int k = 0; k < 3; ++k)
                    any = any || g->GetHeight(int(t.Vertex(k).x), int(t.Vertex(k).y)) != kNone;
                count += any ? 0 : 1;
            },
            &dropped);
        // With a target of 1200 and 150 dropped triangles, 1050 are kept, so insertion goes on to
        // 1350. The dropped ones are counted only once: those that appear during this second
        // insertion are not made up for. With none dropped nothing more is inserted.
        if (mesh.TriangleCount() - dropped.second < size_t(target))
            while (mesh.TriangleCount() < size_t(target) + dropped.second && mesh.InsertNext()) {}
        struct Walk {
            const cmMeshModel* grid;
            std::vector<float>* out;
        } walk{&grid, &corners};
        mesh.ForEachTriangle(
            [](const triMeshTriangle& t, void* user) {
                const Walk& w = *static_cast<Walk*>(user);
                float z[3];
                bool any = false;
                for (int k = 0; k < 3; ++k) {
                    // Heights are read from the grid again rather than from the map, so Z is in
                    // job units and has not been through the division by the cell size.
                    const float h = w.grid->GetHeight(int(t.Vertex(k).x), int(t.Vertex(k).y));
                    any = any || h != kNone;
                    z[k] = h == kNone ? 0.0f : h;
                }
                if (!any)
                    return;
                // Swapping corners 1 and 2 turns the winding round. The sums are made in double
                // and cut to float last, as the comparison with the built mesh is exact.
                for (int k : {0, 2, 1})
                    w.out->insert(w.out->end(),
                                  {float(t.Vertex(k).x * w.grid->GetCellSizeX() + w.grid->GetOriginX()),
                                   float(t.Vertex(k).y * w.grid->GetCellSizeY() + w.grid->GetOriginY()), z[k]});
            },
            &walk);
    }
    triGreedyMesh::ClearPools();
    return corners;
}

TEST(ModelTriangulator, TheMeshIsTheGreedyTriangulationsOwn)
{
    // A hemisphere with empty cells round it (seeds, dropped triangles) and a grid of 0.5 mm
    // cells away from the origin with a height everywhere (no seeds, every triangle kept).
    std::unique_ptr<cmMeshModel> waves = std::make_unique<cmMeshModel>(40, 30, 20.0, 15.0);
    // An origin other than zero, with 0.5 mm cells, shows a missing offset or scale that the
    // hemisphere's 1 mm cells would hide.
    waves->SetOrigin(-7, 3, 0);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            waves->SetHeight(c, r, float(2 + std::sin(c / 3.0) * std::cos(r / 5.0)));
    const std::unique_ptr<cmMeshModel> hemisphere = Hemisphere();
    for (const cmMeshModel* grid : {hemisphere.get(), waves.get()}) {
        // The reference is finished, its mesh destroyed and the pools cleared, before the
        // triangulator starts on the same grid.
        const std::vector<float> expected = GreedyMeshCorners(*grid, 1200);
        ASSERT_FALSE(expected.empty());
        uiModelTriangulator triangulator;
        ASSERT_TRUE(triangulator.Start(*grid, false));
        ASSERT_TRUE(triangulator.RefineByNumber(1200, 1200, nullptr));
        std::unique_ptr<triIndexedTriMesh> mesh = triangulator.BuildMesh("FrontFace");
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(Corners(*mesh), expected) << grid->GetColumns() << " columns";
    }
}

TEST(ModelTriangulator, OneRunsAtATime)
{
    const std::unique_ptr<cmMeshModel> grid = Hemisphere(10, 4);
    uiModelTriangulator first;
    ASSERT_TRUE(first.Start(*grid, false));
    uiModelTriangulator second;
    // The first is still alive and started, so the second is refused. Tests that need several runs
    // therefore let each triangulator go out of scope before the next.
    EXPECT_FALSE(second.Start(*grid, false));
}

TEST(ModelTriangulator, ANumberBeyondTheCellsEndsWhenNoPointIsLeft)
{
    // 12 x 12 cells can never hold 5000 triangles: insertion stops when the cells run out.
    const std::unique_ptr<cmMeshModel> grid = Hemisphere(12, 5);
    uiModelTriangulator triangulator;
    ASSERT_TRUE(triangulator.Start(*grid, false));
    // Running out of points counts as success. The 144 cells are corners of at most 2 x 11 x 11 =
    // 242 triangles, far below 5000, and with all of them used hardly any error remains.
    EXPECT_TRUE(triangulator.RefineByNumber(5000, 5000, nullptr));
    EXPECT_LT(triangulator.TriangleCount(), 5000u);
    EXPECT_NEAR(triangulator.MaxError(), 0.0, uiModelTriangulator::kFlatError);
}

TEST(ModelTriangulator, ByErrorStopsAtTheLimit)
{
    const std::unique_ptr<cmMeshModel> grid = Hemisphere();
    // Each call has its own triangulator, destroyed on return, so the two calls compared below
    // never overlap, whichever is evaluated first.
    const auto countAt = [&grid](double limit) {
        uiModelTriangulator triangulator;
        EXPECT_TRUE(triangulator.Start(*grid, false));
        EXPECT_TRUE(triangulator.RefineByError(limit, nullptr));
        EXPECT_LE(triangulator.MaxError(), limit);
        return triangulator.TriangleCount();
    };
    EXPECT_GT(countAt(0.05), countAt(0.5));
}

// A progress window whose Cancel was pressed.
class CancelledWindow : public utProgressWindow {
public:
    // Both progress calls answer false and IsCancelled answers true, so the cancellation shows
    // whichever of them the caller looks at, from its first call on.
    bool SetPercentProgress(int) override { return false; }
    bool StepProgress() override { return false; }
    bool IsCancelled() override { return true; }
    void SetText(const std::string&, bool) override {}
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int, bool) override {}
    void Step() override {}
    void PumpMessages() override {}
};

// Counts the calls that name a list apart from those that pass null. The last list named is kept
// after a null call, so it tells what was shown, not what is showing now.
struct ViewCounts {
    k3dDisplayList* shownList = nullptr;
    int shown = 0, jobShown = 0;
};

// Adds a dome and a recording view to the job of the base class. Each test opens its form as a
// local, so the form is gone before TearDown takes the view and the job away.
class TriangulateForm : public modellingtest::ModellingJob {
protected:
    void SetUp() override
    {
        ModellingJob::SetUp();
        // A hemisphere of radius 6 mm at the block's centre.
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        relief->Reset(kNone);
        for (int r = 0; r < relief->GetRows(); ++r)
            for (int c = 0; c < relief->GetColumns(); ++c) {
                // Heights are set by job position and not by cell index, so the dome has its 6 mm
                // radius about (10, 10) whatever the size of the relief's cells.
                const gePoint2 p = relief->CellToWorld(c, r);
                const double d2 = (p.x - 10) * (p.x - 10) + (p.y - 10) * (p.y - 10);
                if (d2 < 36)
                    relief->SetHeight(c, r, float(std::sqrt(36 - d2)));
            }
        ASSERT_NE(
            models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Dome", false, nullptr, true, false),
            nullptr);
        models->UpdateCompositeModel(false, false);
        document->Set3dView(&view);
    }
    void TearDown() override
    {
        // The view is a member of this fixture, so the document lets go of it before the base
        // class takes the job down.
        document->Set3dView(nullptr);
        ModellingJob::TearDown();
    }
    std::unique_ptr<Form> Open()
    {
        auto form = std::make_unique<Form>(document.get());
        // The window is attached first, since the initialisation fills and enables its controls.
        form->Attach(&window);
        EXPECT_TRUE(form->OnInitDialog());
        return form;
    }
    void Type(Form& form, int id, const std::string& text, bool leave)
    {
        // The text goes into the window before the form is notified, as it would when typed. With
        // leave false the edit keeps the focus, which tells what happens on a keystroke from what
        // happens on leaving.
        window.SetControlText(id, text);
        form.OnCommand(id, utNotify::EditChange);
        if (leave)
            form.OnCommand(id, utNotify::KillFocus);
    }
    void Click(Form& form, int id, std::initializer_list<int> group)
    {
        // The whole group is set before the command is sent, so the form finds exactly one button
        // checked when it reacts.
        for (int other : group)
            window.SetCheck(other, other == id ? 1 : 0);
        form.OnCommand(id);
    }
    std::vector<std::string> Meshes(const Form& form)
    {
        std::vector<std::string> names;
        // The model is tested in the loop's condition, so a form without one gives an empty list.
        for (size_t i = 0; form.GetModel() && i < form.GetModel()->GetMeshCount(); ++i)
            names.push_back(form.GetModel()->GetMesh(i)->GetName());
        return names;
    }

    // The job's 3D view: which list it is told to draw.
    class View : public k3dIDocumentView {
    public:
        explicit View(ViewCounts& counts) : m_counts(counts) {}
        void Activate() override {}
        void Invalidate() override {}
        void SetRotaryDisplay(bool) override {}
        void OnViewTop() override {}
        void OnZoomAll() override {}
        int GetRotaryDisplayMode() const override { return 0; }
        double GetWrapCircumference() const override { return 0; }
        void ShowFormDisplayList(k3dDisplayList* list) override
        {
            if (list) {
                m_counts.shownList = list;
                ++m_counts.shown;
            } else {
                // A null list stands for a return to the job's own drawing.
                ++m_counts.jobShown;
            }
        }

    private:
        ViewCounts& m_counts;
    };
    ViewCounts counts;
    View view{counts};
    // Aliases of the fields the view writes, so the tests read the current counts by short names.
    k3dDisplayList*& shownList = counts.shownList;
    int& shown = counts.shown;
    int& jobShown = counts.jobShown;
    testsupport::FakeDialogWindow window{Form::kTemplateId};
};

TEST_F(TriangulateForm, TypedLimitsAreRaisedWhenTheEditIsLeftAndResultsWaitForAModel)
{
    auto form = Open();
    for (int id : {Form::CountResult, Form::ErrorReached, Form::Export, Form::Shaded}) {
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    }
    EXPECT_EQ(window.GetControlText(Form::CountResult), "");
    EXPECT_EQ(window.GetControlText(Form::ErrorReached), "");
    // The form opens limiting by error, so only the error can be edited until the other method is
    // chosen.
    EXPECT_FALSE(window.IsControlEnabled(Form::Number));
    Click(*form, Form::ByNumber, {Form::ByError, Form::ByNumber});
    EXPECT_TRUE(window.IsControlEnabled(Form::Number));
    EXPECT_FALSE(window.IsControlEnabled(Form::MaxError));
    Type(*form, Form::Number, "500", false);
    EXPECT_EQ(window.GetControlText(Form::Number), "500") << "kept while typed";
    // The setting is already raised to 1000 while the edit still shows 500. Rewriting the text at
    // each keystroke would get in the way of somebody typing 5000.
    EXPECT_EQ(form->GetSettings().triangles, 1000);
    Type(*form, Form::Number, "500", true);
    EXPECT_EQ(window.GetControlText(Form::Number), "1000");
    Type(*form, Form::MaxError, "0", true);
    EXPECT_DOUBLE_EQ(std::stod(window.GetControlText(Form::MaxError)), 0.1);
}

TEST_F(TriangulateForm, InInchJobsAnErrorOfNoneBecomesFourThousandths)
{
    // Set before the form opens, so that it starts in inches.
    testsupport::ScopedUnits inches(false);
    auto form = Open();
    Type(*form, Form::MaxError, "0", true);
    EXPECT_DOUBLE_EQ(std::stod(window.GetControlText(Form::MaxError)), 0.004);
}

TEST_F(TriangulateForm, CalculateShowsTheModelInTheFormsListAndDiscardingGivesTheJobBack)
{
    auto form = Open();
    form->OnCommand(Form::Calculate);
    ASSERT_NE(form->GetModel(), nullptr);
    EXPECT_EQ(Meshes(*form), std::vector<std::string>{Form::kFront});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(shownList, &form->GetDisplayList());
    EXPECT_TRUE(form->GetDisplayList().Contains(form->GetModel()));
    EXPECT_EQ(window.GetControlText(Form::CountResult), std::to_string(form->GetModel()->GetTriangleCount()));
    EXPECT_TRUE(window.IsControlEnabled(Form::Shaded));
    EXPECT_LE(form->GetErrorReached(), 0.1 + 1e-9);
    // The fallback is 0, so reading 0.1 proves that Calculate stored the key.
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Settings::kSection, "MaxErrorMM", 0), 0.1);

    // Changing the limit discards the model: the view shows the job again.
    Type(*form, Form::MaxError, "0.2", false);
    // The edit has not been left: the first change is enough to discard a model that no longer
    // matches the limit.
    EXPECT_EQ(form->GetModel(), nullptr);
    EXPECT_EQ(jobShown, 1);
    EXPECT_EQ(window.GetControlText(Form::CountResult), "");
}

TEST_F(TriangulateForm, ByErrorTheBackFacesChangeWithoutRecalculatingAndByNumberTheyDiscard)
{
    auto form = Open();
    form->OnCommand(Form::Calculate);
    const triModel* model = form->GetModel();
    ASSERT_NE(model, nullptr);
    const int64_t front = model->GetTriangleCount();
    Click(*form, Form::InvertedBack, {Form::NoBack, Form::InvertedBack, Form::FlatBack});
    // The same pointer shows that the back face was added to the existing model and the front was
    // not calculated again.
    EXPECT_EQ(form->GetModel(), model);
    EXPECT_EQ(Meshes(*form), (std::vector<std::string>{Form::kFront, Form::kInverted}));
    EXPECT_EQ(model->GetTriangleCount(), 2 * front);
    Click(*form, Form::NoBack, {Form::NoBack, Form::InvertedBack, Form::FlatBack});
    EXPECT_EQ(form->GetModel(), model);
    EXPECT_EQ(Meshes(*form), std::vector<std::string>{Form::kFront});

    // The flat back face: at Z = 0, facing down.
    Click(*form, Form::FlatBack, {Form::NoBack, Form::InvertedBack, Form::FlatBack});
    ASSERT_EQ(Meshes(*form), (std::vector<std::string>{Form::kFront, Form::kFlat}));
    const triIndexedTriMesh* flat = form->GetModel()->FindMesh(Form::kFlat);
    // ASSERT stops at the first wrong vertex instead of reporting every one of them.
    for (uint32_t i = 0; i < flat->GetVertexCount(); ++i)
        ASSERT_EQ(flat->GetVertices()[i].z, 0.0f) << i;
    for (int32_t f = 0; f < flat->GetFaceCount(); ++f)
        ASSERT_LT(flat->GetFaces()[f].normal[2], 0.0f) << f;

    Click(*form, Form::NoBack, {Form::NoBack, Form::InvertedBack, Form::FlatBack});
    Click(*form, Form::ByNumber, {Form::ByError, Form::ByNumber});
    Type(*form, Form::Number, "2000", true);
    form->OnCommand(Form::Calculate);
    ASSERT_NE(form->GetModel(), nullptr);
    // By number the front's target depends on the back face: 2000 without one but 1000 with the
    // inverted one, so the model just calculated no longer fits.
    Click(*form, Form::InvertedBack, {Form::NoBack, Form::InvertedBack, Form::FlatBack});
    EXPECT_EQ(form->GetModel(), nullptr) << "by number the count would change: calculate again";
}

TEST_F(TriangulateForm, ByNumberWithTheInvertedBackTheFrontAimsAtHalf)
{
    auto form = Open();
    Click(*form, Form::ByNumber, {Form::ByError, Form::ByNumber});
    Type(*form, Form::Number, "4000", true);
    Click(*form, Form::InvertedBack, {Form::NoBack, Form::InvertedBack, Form::FlatBack});
    form->OnCommand(Form::Calculate);
    ASSERT_NE(form->GetModel(), nullptr);
    const int64_t frontCount = form->GetModel()->FindMesh(Form::kFront)->GetFaceCount();
    // Half of 4000. An insertion can add more than one triangle, so the count may pass the target
    // a little; the upper bound shows that the front did not aim at the full 4000.
    EXPECT_GE(frontCount, 2000);
    EXPECT_LT(frontCount, 2300);
    EXPECT_EQ(form->GetModel()->GetTriangleCount(), 2 * frontCount);
}

TEST_F(TriangulateForm, ACancelledRefinementKeepsTheTrianglesSoFar)
{
    auto form = Open();
    Click(*form, Form::ByNumber, {Form::ByError, Form::ByNumber});
    Type(*form, Form::Number, "40000", true);
    // Installed before Calculate, so the progress window it asks for is one that is already
    // cancelled.
    testsupport::ScopedProgressWindowHooks cancelled{{[](const std::string&, bool, bool, int) {
        return std::unique_ptr<utProgressWindow>(std::make_unique<CancelledWindow>());
    }}};
    form->OnCommand(Form::Calculate);
    ASSERT_NE(form->GetModel(), nullptr);
    EXPECT_GT(form->GetModel()->GetTriangleCount(), 0);
    // Far below the 40000 asked for but not empty: what was made before the cancellation was
    // noticed still becomes a model.
    EXPECT_LT(form->GetModel()->GetTriangleCount(), 1000);
}

TEST_F(TriangulateForm, ClosingTheFormDiscardsTheModel)
{
    auto form = Open();
    form->OnCommand(Form::Calculate);
    ASSERT_NE(form->GetModel(), nullptr);
    // The list the view was given belongs to the form, so the form has to hand the view back to
    // the job as it is destroyed, or the view would keep a pointer to a list that is gone.
    form.reset();
    EXPECT_EQ(jobShown, 1);
}

} // namespace
