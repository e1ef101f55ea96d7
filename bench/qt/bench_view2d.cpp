// The 2D view on its Qt surface (offscreen): a full repaint of a job of 50,000 contours against
// the same polylines drawn straight onto a QImage with QPainter (at most 1.5x), and a 3-pixel pan
// (the picture scrolled in place, two strips drawn again) against one full copy of the view's
// picture (at most 3x). Both pairs run in the same process on the same 1200 x 800 picture.
// Then one wheel step of zoom on a job of 100,000 vectors at 1600 x 1000, in and out by turns at
// the window's centre through the view's own zoom and the surface's paint (under 16 ms), against
// QPainter drawing the same polylines, mapped beforehand at both scales (at most 1x); once for
// octagons (straight spans) and once for circles (two arcs each, polygonised by the view). Each
// step is timed alone, its median and 90th percentile given beside the mean. Two floors stand
// beside it: clearing the picture, and reading every contour's kept polyline with no drawing (the
// walk over the objects the layers hold). Last, a 40-pixel pan of the same job (about 1 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "document/KorvaneCadDoc.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

constexpr int kWidth = 1200, kHeight = 800;
constexpr int kZoomWidth = 1600, kZoomHeight = 1000, kZoomVectors = 100000;

// One application for the whole run, whichever benchmark comes first, and never destroyed: torn
// down at exit after Qt's own statics it crashed now and then.
void EnsureApplication()
{
    if (qApp)
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_view2d";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The times of single steps, given as the median and the 90th percentile in milliseconds.
class StepTimes {
public:
    explicit StepTimes(benchmark::State& state) : m_state(state) {}
    ~StepTimes()
    {
        if (m_times.empty())
            return;
        std::sort(m_times.begin(), m_times.end());
        const auto at = [&](double q) { return m_times[std::min(m_times.size() - 1, size_t(q * m_times.size()))]; };
        m_state.counters["median_ms"] = at(0.5);
        m_state.counters["p90_ms"] = at(0.9);
    }
    template <class Step> void Time(Step&& step)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        m_times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }

private:
    benchmark::State& m_state;
    std::vector<double> m_times;
};

// The corners of octagon i of count (closed: 9 points), 3 mm across, laid out on a 2,400 x
// 1,600 mm sheet.
std::vector<gePoint2> Octagon(int i, int count)
{
    const int columns = static_cast<int>(std::ceil(std::sqrt(count * 1.5)));
    const double cx = 5 + (i % columns) * (2390.0 / columns), cy = 5 + (i / columns) * (2390.0 / columns);
    std::vector<gePoint2> corners;
    for (int k = 0; k <= 8; ++k)
        corners.push_back({cx + 3 * std::cos(k * M_PI / 4), cy + 3 * std::sin(k * M_PI / 4)});
    return corners;
}

// A circle of the same size and place as octagon i: two half-circle arcs.
std::unique_ptr<kdContour> Circle(int i, int count)
{
    const std::vector<gePoint2> corners = Octagon(i, count);
    const gePoint2 east = corners[0], west = corners[4];
    auto contour = std::make_unique<kdContour>(0.01);
    contour->MoveToXY(east.x, east.y);
    contour->ArcTo2D(west, 1.0);
    contour->ArcTo2D(east, 1.0);
    return contour;
}

enum class Shapes { Octagons, Circles };

// A job of count octagons (or circles) and a view of all of it.
struct Job {
    explicit Job(int count, int width = kWidth, int height = kHeight, Shapes shapes = Shapes::Octagons)
    {
        EnsureApplication();
        document = std::make_unique<KorvaneCadDoc>(&manager);
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<kdContour> contour;
            if (shapes == Shapes::Circles) {
                contour = Circle(i, count);
            } else {
                contour = std::make_unique<kdContour>(0.01);
                const std::vector<gePoint2> corners = Octagon(i, count);
                contour->MoveToXY(corners[0].x, corners[0].y);
                for (size_t k = 1; k < corners.size(); ++k)
                    contour->LineToXY(corners[k].x, corners[k].y);
                contour->JoinEnds();
            }
            auto group = std::make_unique<kdContourGroup>();
            group->AddContour(std::move(contour));
            document->AddContourGroup(std::move(group), false, false, 0, false, nullptr, -1, GUID::Null());
        }
        document->ActivateSelectTool();
        surface = std::make_unique<CadSurfaceView>();
        surface->View().SetDocument(document.get());
        surface->ResizePicture(width, height);
        surface->View().ZoomToBox(geBox2({0, 0}, {2400, 1600}), 0.02);
        surface->PaintPending();
    }
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    std::unique_ptr<CadSurfaceView> surface;
};

void BM_FullRepaint(benchmark::State& state)
{
    Job job(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        job.surface->InvalidateAll(true);
        job.surface->PaintPending();
        benchmark::DoNotOptimize(job.surface->Picture().constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FullRepaint)->Arg(50000)->Unit(benchmark::kMillisecond);

// The floor: the same contours' pixel polylines, mapped once beforehand, drawn with one QPainter.
void BM_QPainterPolylines(benchmark::State& state)
{
    Job job(static_cast<int>(state.range(0)));
    kcCadView& view = job.surface->View();
    std::vector<QPolygon> polylines;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        QPolygon polygon;
        for (const gePoint2& corner : Octagon(i, count)) {
            const utPixelPoint p = view.WorldToScreen(corner);
            polygon << QPoint(p.x, p.y);
        }
        polylines.push_back(polygon);
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 0));
        for (const QPolygon& polyline : polylines)
            painter.drawPolyline(polyline);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QPainterPolylines)->Arg(50000)->Unit(benchmark::kMillisecond);

// A 3-pixel pan to the right and back, each scrolling the picture and drawing two strips again.
void BM_Pan3Pixels(benchmark::State& state)
{
    Job job(static_cast<int>(state.range(0)));
    kcCadView& view = job.surface->View();
    const double step = 3 / view.GetScale();
    bool right = true;
    for (auto _ : state) {
        const gePoint2 from{100, 100}, to{right ? 100 + step : 100 - step, 100};
        view.PanBy(from, to);
        right = !right;
        benchmark::DoNotOptimize(job.surface->Picture().constBits());
    }
}
BENCHMARK(BM_Pan3Pixels)->Arg(20)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The floor: one full copy of the view's picture.
void BM_PictureCopy(benchmark::State& state)
{
    EnsureApplication();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        QImage copy = image.copy();
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(BM_PictureCopy)->Unit(benchmark::kMillisecond);

// One wheel step at the centre of the window, in and out by turns, each painted as the window
// would paint it.
void BM_ZoomStep(benchmark::State& state)
{
    Job job(kZoomVectors, kZoomWidth, kZoomHeight, static_cast<Shapes>(state.range(0)));
    kcCadView& view = job.surface->View();
    bool in = true;
    StepTimes times(state);
    for (auto _ : state) {
        times.Time([&] {
            view.OnMouseWheel(0, in ? 120 : -120, kZoomWidth / 2, kZoomHeight / 2);
            job.surface->PaintPending();
        });
        in = !in;
        benchmark::DoNotOptimize(job.surface->Picture().constBits());
    }
    state.SetItemsProcessed(state.iterations() * kZoomVectors);
}
BENCHMARK(BM_ZoomStep)->Arg(int(Shapes::Octagons))->Arg(int(Shapes::Circles))->Unit(benchmark::kMillisecond);

// The floor: the polylines the view draws at each of the two scales, mapped to pixels beforehand,
// drawn with one QPainter onto a cleared picture of the same size.
void BM_ZoomStepQPainter(benchmark::State& state)
{
    Job job(kZoomVectors, kZoomWidth, kZoomHeight, static_cast<Shapes>(state.range(0)));
    kcCadView& view = job.surface->View();
    std::vector<QPolygon> polylines[2];
    for (int step = 0; step < 2; ++step) {
        view.OnMouseWheel(0, step == 0 ? 120 : -120, kZoomWidth / 2, kZoomHeight / 2);
        const double tolerance = view.GetPickTolerance() / 4.0;
        std::vector<gePoint2> points;
        for (kcCadLayer* layer : job.document->GetLayers().GetLayers())
            for (kcCadObject* object : layer->GetObjects()) {
                auto* contour = dynamic_cast<kcCadContour*>(object);
                if (!contour || !contour->GetContour())
                    continue;
                const int count = contour->GetContour()->GetPolyline(points, tolerance);
                QPolygon polygon;
                for (int k = 0; k < count; ++k) {
                    const utPixelPoint p = view.WorldToScreen(points[size_t(k)]);
                    polygon << QPoint(p.x, p.y);
                }
                polylines[step].push_back(polygon);
            }
    }
    QImage image(kZoomWidth, kZoomHeight, QImage::Format_RGB32);
    int step = 0;
    StepTimes times(state);
    for (auto _ : state) {
        times.Time([&] {
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setPen(QPen(Qt::black, 0));
            for (const QPolygon& polyline : polylines[step])
                painter.drawPolyline(polyline);
        });
        step = 1 - step;
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kZoomVectors);
}
BENCHMARK(BM_ZoomStepQPainter)->Arg(int(Shapes::Octagons))->Arg(int(Shapes::Circles))->Unit(benchmark::kMillisecond);

// The first floor: clearing a picture of the zoom step's size, as every step does first.
void BM_ZoomFloorClear(benchmark::State& state)
{
    EnsureApplication();
    QImage image(kZoomWidth, kZoomHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ZoomFloorClear)->Unit(benchmark::kMillisecond);

// The zoom step's two scales, in and out by turns from the job's first view, each painted once:
// f(step, the tolerance the view's contours are drawn at).
template <class F> void ForEachZoomScale(Job& job, F f)
{
    kcCadView& view = job.surface->View();
    for (int step = 0; step < 2; ++step) {
        view.OnMouseWheel(0, step == 0 ? 120 : -120, kZoomWidth / 2, kZoomHeight / 2);
        job.surface->PaintPending();
        f(step, view.GetPickTolerance() / 4.0);
    }
}

// f(contour) for the contour of every plain vector of the job's layers, in the layers' order.
template <class F> void ForEachContour(Job& job, F f)
{
    for (kcCadLayer* layer : job.document->GetLayers().GetLayers())
        for (kcCadObject* object : layer->GetObjects()) {
            auto* contour = dynamic_cast<kcCadContour*>(object);
            if (contour && contour->GetContour())
                f(*contour->GetContour());
        }
}

// The second floor: the zoom step's walk over the layers' objects alone, at the two scales by
// turns, reading each contour's kept polyline (the points the view maps) and drawing nothing.
void BM_ZoomFloorWalk(benchmark::State& state)
{
    Job job(kZoomVectors, kZoomWidth, kZoomHeight, static_cast<Shapes>(state.range(0)));
    double tolerances[2];
    ForEachZoomScale(job, [&](int step, double tolerance) { tolerances[step] = tolerance; });
    std::vector<gePoint2> buffer;
    int step = 0;
    StepTimes times(state);
    for (auto _ : state) {
        double sum = 0;
        times.Time([&] {
            ForEachContour(job, [&](const kdContour& contour) {
                int count = 0;
                const std::vector<gePoint2>& points = contour.GetPolylineKept(buffer, tolerances[step], count);
                for (int k = 0; k < count; ++k)
                    sum += points[size_t(k)].x;
            });
        });
        step = 1 - step;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kZoomVectors);
}
BENCHMARK(BM_ZoomFloorWalk)->Arg(int(Shapes::Octagons))->Arg(int(Shapes::Circles))->Unit(benchmark::kMillisecond);

// The third floor: only the reading of the points the zoom step maps, at the two scales by turns,
// from where the contours keep them, their places gathered beforehand: the memory the step must
// read, with no walk over the objects and nothing drawn.
void BM_ZoomFloorPoints(benchmark::State& state)
{
    Job job(kZoomVectors, kZoomWidth, kZoomHeight, static_cast<Shapes>(state.range(0)));
    struct Kept {
        const gePoint2* points;
        int count;
    };
    std::vector<Kept> kept[2];
    std::vector<gePoint2> buffer;
    ForEachZoomScale(job, [&](int step, double tolerance) {
        ForEachContour(job, [&](const kdContour& contour) {
            int count = 0;
            const std::vector<gePoint2>& points = contour.GetPolylineKept(buffer, tolerance, count);
            // A polyline made into the buffer is not kept: it would be made again each step.
            if (&points != &buffer)
                kept[step].push_back({points.data(), count});
        });
    });
    size_t points = 0;
    for (const Kept& k : kept[1])
        points += size_t(k.count);
    int step = 0;
    StepTimes times(state);
    for (auto _ : state) {
        double sum = 0;
        times.Time([&] {
            for (const Kept& k : kept[step])
                for (int i = 0; i < k.count; ++i)
                    sum += k.points[i].x + k.points[i].y;
        });
        step = 1 - step;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["points"] = double(points);
    state.counters["kept"] = double(kept[1].size());
    state.counters["megabytes"] = double(points * sizeof(gePoint2)) / 1e6;
    state.SetItemsProcessed(state.iterations() * kZoomVectors);
}
BENCHMARK(BM_ZoomFloorPoints)->Arg(int(Shapes::Octagons))->Arg(int(Shapes::Circles))->Unit(benchmark::kMillisecond);

// A 40-pixel pan of the zoom step's job to the right and back, zoomed in one step so that the
// strips drawn again hold objects.
void BM_Pan40Pixels(benchmark::State& state)
{
    Job job(kZoomVectors, kZoomWidth, kZoomHeight);
    kcCadView& view = job.surface->View();
    view.OnMouseWheel(0, 120, kZoomWidth / 2, kZoomHeight / 2);
    job.surface->PaintPending();
    const double step = 40 / view.GetScale();
    bool right = true;
    StepTimes times(state);
    for (auto _ : state) {
        const gePoint2 from{100, 100}, to{right ? 100 + step : 100 - step, 100};
        times.Time([&] { view.PanBy(from, to); });
        right = !right;
        benchmark::DoNotOptimize(job.surface->Picture().constBits());
    }
}
BENCHMARK(BM_Pan40Pixels)->Unit(benchmark::kMillisecond);

} // namespace
