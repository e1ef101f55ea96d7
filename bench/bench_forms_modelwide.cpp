// The forms that act on the whole model, against their floors in the same run:
// - the triangulate form's triangulator making 50,000 triangles of a 1000 x 1000 composite
//   (height field, seeds, insertion, the mesh) against triGreedyMesh run directly on the same
//   height field to the same count: at most 1.05 times the floor (counters form_ms, floor_ms,
//   ratio). The mesh step (mesh_ms) is shown beside the bare walk over the triangulation's
//   records that any writing of the mesh makes (walk_ms, outside both sides). On a shared
//   machine the wall times wander by several per cent: the instruction counts under callgrind
//   (the form's lambda against the floor's Init and InsertNext) are the steadier measure;
// - the slice form's Apply making ten slices with boundaries of a 2000 x 2000 composite against
//   the outline and offset calls of those slices alone: at most 1.5 times the floor, in wall
//   time (ratio) and in processor time (cpu_ratio);
// - the depth-camera wizard's row and column passes over a 2000 x 2000 texture grid against one
//   plain copy of it: at most 5 times the floor and under 50 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

#include "calc/models/triIndexedTriMesh.h"
#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "forms/modelling/ModellingForms.h"
#include "forms/modelling/uiKinectWizardDialog.h"
#include "forms/modelling/uiModelTriangulator.h"
#include "forms/modelling/uiSlicingDialog.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "geometry/kdContourGroup.h"
#include "shapes/triGreedyMesh.h"
#include "shapes/triHeightMap.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(const Clock::time_point& since) { return std::chrono::duration<double>(Clock::now() - since).count(); }
// The processor time of the whole process, worker threads included: on a loaded machine the wall
// time also counts the waits for a core. Run with OMP_WAIT_POLICY=passive, so that the workers
// of a parallel loop do not spin on after it.
double ProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A job of 200 x 200 mm whose working relief holds about cells x cells, with one component of the
// height function over the whole grid and the composite rendered.
struct ModelJob {
    template <class Height> ModelJob(int cells, Height height)
    {
        RegisterModellingForms();
        block.SetBlock(true, 200, 200, 40, 0, {0, 0}, 0);
        document = std::make_unique<KorvaneCadDoc>(&manager);
        models = document->GetModelManager();
        models->CreateWorkingModel(cells * cells, false, false);
        models->CreateCompositeModel(false);
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        for (int r = 0; r < relief->GetRows(); ++r)
            for (int c = 0; c < relief->GetColumns(); ++c) {
                const gePoint2 p = relief->CellToWorld(c, r);
                relief->SetHeight(c, r, height(p.x, p.y));
            }
        models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Model", false, nullptr, false, false);
        models->UpdateCompositeModel(false, false);
    }
    ~ModelJob() { document.reset(); }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    KorvaneModelManager* models = nullptr;
};

float Waves(double x, double y) { return float(5 + 3 * std::sin(x / 7) * std::cos(y / 11) + 0.02 * x); }

// A dome 30 mm high over most of the block, nothing outside it.
float Dome(double x, double y)
{
    const double d2 = (x - 100) * (x - 100) + (y - 100) * (y - 100);
    return d2 < 90 * 90 ? float(30 * std::sqrt(1 - d2 / (90 * 90))) : utFloatGrid::NoValue;
}

void BM_TriangulateAgainstTheGreedyMesh(benchmark::State& state)
{
    ModelJob job(1000, Waves);
    const rlfDrawableRelief* grid = job.models->GetCompositeRelief();
    constexpr int kTriangles = 50000;
    // The floor's height field, as the triangulator makes it.
    triHeightMap map(grid->GetColumns(), grid->GetRows());
    for (int r = 0; r < grid->GetRows(); ++r)
        for (int c = 0; c < grid->GetColumns(); ++c)
            map.At(c, r) = grid->GetHeight(c, r) / grid->GetPixelSize();
    map.UpdateRange();
    double form = 0, floor = 0, seeding = 0, refining = 0, building = 0, walking = 0;
    int64_t faces = 0;
    // The two alternate which goes first, so that neither always meets the other's leavings.
    bool formFirst = true;
    for (auto _ : state) {
        const auto runForm = [&] {
            const auto begin = Clock::now();
            {
                uiModelTriangulator triangulator;
                auto step = Clock::now();
                triangulator.Start(*grid, false);
                seeding += Seconds(step);
                step = Clock::now();
                triangulator.RefineByNumber(kTriangles, kTriangles, nullptr);
                refining += Seconds(step);
                step = Clock::now();
                std::unique_ptr<triIndexedTriMesh> mesh = triangulator.BuildMesh("FrontFace");
                building += Seconds(step);
                faces = mesh ? mesh->GetFaceCount() : 0;
            }
            form += Seconds(begin);
        };
        const auto runFloor = [&] {
            const auto begin = Clock::now();
            {
                triGreedyMesh mesh;
                mesh.Init(&map);
                while (mesh.TriangleCount() < size_t(kTriangles) && mesh.InsertNext()) {}
                benchmark::DoNotOptimize(mesh.TriangleCount());
                // Outside the floor: the bare walk over the triangles' records that any writing of
                // the mesh makes, reading the three corners of each.
                const auto walkBegin = Clock::now();
                double sum = 0;
                mesh.ForEachTriangle(
                    [](const triMeshTriangle& t, void* user) {
                        *static_cast<double*>(user) += t.Vertex(0).x + t.Vertex(1).y + t.Vertex(2).x;
                    },
                    &sum);
                benchmark::DoNotOptimize(sum);
                const double walk = Seconds(walkBegin);
                walking += walk;
                floor -= walk;
            }
            triGreedyMesh::ClearPools();
            floor += Seconds(begin);
        };
        if (formFirst) {
            runForm();
            runFloor();
        } else {
            runFloor();
            runForm();
        }
        formFirst = !formFirst;
    }
    state.counters["faces"] = double(faces);
    // The form's steps: the height field, corners and seeds; the insertion; the mesh.
    state.counters["start_ms"] = 1000 * seeding / state.iterations();
    state.counters["refine_ms"] = 1000 * refining / state.iterations();
    state.counters["mesh_ms"] = 1000 * building / state.iterations();
    state.counters["walk_ms"] = 1000 * walking / state.iterations();
    state.counters["form_ms"] = 1000 * form / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? form / floor : 0;
}
BENCHMARK(BM_TriangulateAgainstTheGreedyMesh)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_TenSlicesAgainstTheirOutlines(benchmark::State& state)
{
    ModelJob job(2000, Dome);
    rlfDrawableRelief* composite = job.models->GetCompositeRelief();
    float lowest = 0, highest = 0;
    composite->GetMinMaxZ(lowest, highest);
    const double thickness = (double(highest) - lowest) / 10;
    double form = 0, floor = 0, formCpu = 0, floorCpu = 0;
    for (auto _ : state) {
        job.document->GetUndoManager().Clear();
        testsupport::FakeDialogWindow window{uiSlicingDialog::kTemplateId};
        auto slicing = std::make_unique<uiSlicingDialog>(job.document.get(), double(highest) - lowest, thickness);
        slicing->Attach(&window);
        slicing->OnInitDialog();
        auto start = Clock::now();
        double cpu = ProcessorSeconds();
        slicing->OnCommand(uiSlicingDialog::Apply);
        form += Seconds(start);
        formCpu += ProcessorSeconds() - cpu;
        slicing.reset();
        job.document->OnEditUndo();

        start = Clock::now();
        cpu = ProcessorSeconds();
        double bottom = lowest;
        for (int k = 0; k < 10; ++k, bottom += thickness) {
            std::unique_ptr<kdContourGroup> outline = composite->CreateOutlineAbove(float(bottom), nullptr);
            if (bottom + thickness < highest)
                if (std::unique_ptr<kdContourGroup> top =
                        composite->CreateOutlineAbove(float(bottom + thickness), nullptr))
                    benchmark::DoNotOptimize(top->CreateOffsetSimple(-composite->GetCellSizeX(), 0, 1, true));
            benchmark::DoNotOptimize(outline);
        }
        floor += Seconds(start);
        floorCpu += ProcessorSeconds() - cpu;
    }
    state.counters["form_ms"] = 1000 * form / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? form / floor : 0;
    state.counters["form_cpu_ms"] = 1000 * formCpu / state.iterations();
    state.counters["floor_cpu_ms"] = 1000 * floorCpu / state.iterations();
    state.counters["cpu_ratio"] = floorCpu > 0 ? formCpu / floorCpu : 0;
}
BENCHMARK(BM_TenSlicesAgainstTheirOutlines)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MappingPassesAgainstACopy(benchmark::State& state)
{
    cmMeshModel texture(2000, 2000, 2000, 2000);
    for (int r = 0; r < 2000; ++r)
        for (int c = 0; c < 2000; ++c)
            texture.SetHeight(c, r, float((c * 7 + r * 13) % 255));
    const utCurveInterpolator curve = AlignmentCurve({KinectAlignmentPoint{0, 0, 0, 0, 0.4, 0.6}}, 0.001);
    std::unique_ptr<cmMeshModel> rows = texture.Clone(true), result = texture.Clone(true);
    double form = 0, floor = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        MapTextureRows(texture, curve, *rows);
        MapTextureColumns(*rows, curve, *result);
        form += Seconds(start);
        benchmark::DoNotOptimize(result->GetData());
        start = Clock::now();
        std::unique_ptr<cmMeshModel> copy = texture.Clone(true);
        floor += Seconds(start);
        benchmark::DoNotOptimize(copy->GetData());
    }
    state.counters["form_ms"] = 1000 * form / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? form / floor : 0;
}
BENCHMARK(BM_MappingPassesAgainstACopy)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
