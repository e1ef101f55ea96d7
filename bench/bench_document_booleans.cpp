// The document's Booleans against Clipper called directly on the same polygons in the same run.
//
// Weld: 500 overlapping circles (radius 5, centres scattered over a 150 mm square) united one at a
// time as the weld does (BooleanOfGroups of the outline so far with the next circle, at ten times
// the millimetre tolerance), against Clipper uniting the same polygonised circles one at a time;
// the restoring of the circles' arcs into the outline is timed apart, and the whole weld command
// (with its undo records) for the record.
//
// Subtract: a star of 10,000 line vertices less a second star turned half a step, through
// BooleanOfGroups against Clipper's difference of the same polygons, and the whole command.
#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcContourShapes.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdCurveRestorer.h"
#include "geometry/kdPolygonClipper.h"
#include "platform/gpcHeap.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr int kCircles = 500;
constexpr int kStarVertices = 10000;
constexpr double kPolygonTolerance = 0.01; // ten times the millimetre tolerance, as the Booleans use
// Clipper's integers as the clipper layer makes them: coordinates below 2^8 scaled to 2^50.
const double kScale = std::ldexp(1.0, 50 - 8);

std::vector<std::unique_ptr<kdContour>> MakeCircles()
{
    std::vector<std::unique_ptr<kdContour>> circles;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0.0, 150.0);
    for (int i = 0; i < kCircles; ++i) {
        const double x = at(random), y = at(random);
        circles.push_back(MakeCircleContour({x, y}, 10.0));
    }
    return circles;
}

// A star of n vertices round (100, 100), radii alternating 90 and 60, turned by the phase.
std::unique_ptr<kdContour> MakeStar(int n, double phase)
{
    auto star = std::make_unique<kdContour>(-1, 0.001);
    for (int i = 0; i <= n; ++i) {
        const double angle = 2 * std::numbers::pi * (i % n + phase) / n;
        const double r = i % 2 == 0 ? 90.0 : 60.0;
        const gePoint2 p{100 + r * std::cos(angle), 100 + r * std::sin(angle)};
        if (i == 0)
            star->MoveTo2D(p);
        else
            star->LineTo2D(p);
    }
    star->JoinEnds();
    return star;
}

ClipperLib::Path ToPath(const kdContour& contour)
{
    std::vector<gePoint2> points;
    const int n = contour.GetPolyline(points, kPolygonTolerance);
    ClipperLib::Path path;
    // The polyline of a closed contour ends on its first point; a Clipper path does not.
    for (int i = 0; i + 1 < n; ++i)
        path.emplace_back(std::llround(points[i].x * kScale), std::llround(points[i].y * kScale));
    return path;
}

std::unique_ptr<kdContourGroup> GroupOf(const kdContour& contour)
{
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(contour.Clone());
    return group;
}

// A job of one layer whose selection is the given contours, rebuilt for every run of a command.
struct Job {
    Job()
    {
        RegisterDocumentClasses();
        document = std::make_unique<KorvaneCadDoc>(&manager);
        document->AddView(&view);
        auto owned = std::make_unique<kcCadLayer>("Layer 1");
        layer = owned.get();
        document->GetLayers().AddLayer(std::move(owned), -1);
        document->GetLayers().SetActiveLayer(layer);
    }
    void Select(const std::vector<const kdContour*>& contours)
    {
        document->ClearSelection();
        layer->DeleteAllObjects();
        document->GetUndoManager().Clear();
        for (const kdContour* contour : contours) {
            auto object = std::make_unique<kcCadContour>(contour->Clone());
            kcCadContour* placed = object.get();
            layer->AddObject(std::move(object), true);
            document->AddToSelection(placed);
        }
    }
    mcToolpathManager manager;
    testsupport::RecordingGraphicsViewOf<kcICadView> view;
    std::unique_ptr<KorvaneCadDoc> document;
    kcCadLayer* layer = nullptr;
};

const std::vector<std::unique_ptr<kdContour>>& Circles()
{
    static const std::vector<std::unique_ptr<kdContour>> circles = MakeCircles();
    return circles;
}

// -- Weld

void BM_Weld_UnionOneAtATime(benchmark::State& state)
{
    std::vector<std::unique_ptr<kdContourGroup>> operands;
    for (const auto& circle : Circles())
        operands.push_back(GroupOf(*circle));
    for (auto _ : state) {
        gpcHeap heap(1000000, 0, 40, 1000);
        std::unique_ptr<kdContourGroup> united = operands.front()->Clone();
        for (size_t i = 1; i < operands.size() && united; ++i)
            united = BooleanOfGroups(united.get(), operands[i].get(), kdBooleanUnion, kPolygonTolerance);
        benchmark::DoNotOptimize(united.get());
        state.counters["outlines"] = united ? united->GetCount() : 0;
    }
}
BENCHMARK(BM_Weld_UnionOneAtATime)->Unit(benchmark::kMillisecond);

void BM_Weld_ClipperOneAtATime(benchmark::State& state)
{
    std::vector<ClipperLib::Path> paths;
    for (const auto& circle : Circles())
        paths.push_back(ToPath(*circle));
    for (auto _ : state) {
        ClipperLib::Paths united{paths.front()};
        for (size_t i = 1; i < paths.size(); ++i) {
            ClipperLib::Clipper clipper;
            clipper.AddPaths(united, ClipperLib::ptSubject, true);
            clipper.AddPath(paths[i], ClipperLib::ptClip, true);
            ClipperLib::Paths next;
            clipper.Execute(ClipperLib::ctUnion, next, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
            united = std::move(next);
        }
        benchmark::DoNotOptimize(united.data());
        state.counters["outlines"] = double(united.size());
    }
}
BENCHMARK(BM_Weld_ClipperOneAtATime)->Unit(benchmark::kMillisecond);

void BM_Weld_RestoreArcs(benchmark::State& state)
{
    auto reference = std::make_unique<kdContourGroup>(true);
    std::unique_ptr<kdContourGroup> united;
    {
        gpcHeap heap(1000000, 0, 40, 1000);
        for (const auto& circle : Circles()) {
            reference->AddContour(circle->Clone());
            std::unique_ptr<kdContourGroup> next = GroupOf(*circle);
            united =
                united ? BooleanOfGroups(united.get(), next.get(), kdBooleanUnion, kPolygonTolerance) : std::move(next);
        }
    }
    for (auto _ : state) {
        const kdCurveRestorer restorer(*reference);
        int spans = 0;
        for (const kdContour* contour : united->GetContourList())
            if (std::unique_ptr<kdContour> restored = restorer.RestoreCurves(contour, kPolygonTolerance))
                spans += restored->GetSpanCount();
        state.counters["spans"] = spans;
    }
}
BENCHMARK(BM_Weld_RestoreArcs)->Unit(benchmark::kMillisecond);

void BM_Weld_Command(benchmark::State& state)
{
    Job job;
    std::vector<const kdContour*> contours;
    for (const auto& circle : Circles())
        contours.push_back(circle.get());
    for (auto _ : state) {
        state.PauseTiming();
        job.Select(contours);
        state.ResumeTiming();
        benchmark::DoNotOptimize(job.document->BooleanOnSelection(KorvaneCadDoc::BooleanWeld));
    }
}
BENCHMARK(BM_Weld_Command)->Unit(benchmark::kMillisecond);

// -- Subtract

const std::unique_ptr<kdContour>& Star(bool turned)
{
    static const std::unique_ptr<kdContour> star = MakeStar(kStarVertices, 0.0);
    static const std::unique_ptr<kdContour> other = MakeStar(kStarVertices, 0.5);
    return turned ? other : star;
}

void BM_Subtract_BooleanOfGroups(benchmark::State& state)
{
    std::unique_ptr<kdContourGroup> a = GroupOf(*Star(false)), b = GroupOf(*Star(true));
    for (auto _ : state) {
        gpcHeap heap(1000000, 0, 40, 1000);
        std::unique_ptr<kdContourGroup> rest =
            BooleanOfGroups(a.get(), b.get(), kdBooleanDifference, kPolygonTolerance);
        benchmark::DoNotOptimize(rest.get());
        state.counters["pieces"] = rest ? rest->GetCount() : 0;
    }
}
BENCHMARK(BM_Subtract_BooleanOfGroups)->Unit(benchmark::kMillisecond);

void BM_Subtract_ClipperDifference(benchmark::State& state)
{
    const ClipperLib::Path a = ToPath(*Star(false)), b = ToPath(*Star(true));
    for (auto _ : state) {
        ClipperLib::Clipper clipper;
        clipper.AddPath(a, ClipperLib::ptSubject, true);
        clipper.AddPath(b, ClipperLib::ptClip, true);
        ClipperLib::Paths rest;
        clipper.Execute(ClipperLib::ctDifference, rest, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        benchmark::DoNotOptimize(rest.data());
        state.counters["pieces"] = double(rest.size());
    }
}
BENCHMARK(BM_Subtract_ClipperDifference)->Unit(benchmark::kMillisecond);

void BM_Subtract_Command(benchmark::State& state)
{
    Job job;
    for (auto _ : state) {
        state.PauseTiming();
        job.Select({Star(false).get(), Star(true).get()});
        state.ResumeTiming();
        benchmark::DoNotOptimize(job.document->BooleanOnSelection(KorvaneCadDoc::BooleanSubtract));
    }
}
BENCHMARK(BM_Subtract_Command)->Unit(benchmark::kMillisecond);

} // namespace
