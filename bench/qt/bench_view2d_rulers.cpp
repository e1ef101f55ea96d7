// The rulers and the grid on the 2D view's Qt surface (offscreen): a repaint of a 3840-pixel
// ruler at its densest ticks (5 pixels apart) against QPainter drawing the same ticks and labels
// straight (at most 1.5x, under 1 ms), and the grid at 1-pixel spacing on a 3840 x 2160 view,
// thinned by its Draw, against QPainter drawing the same crosses straight (at most 1.5x, under
// 3 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>
#include <vector>

#include "view2d/kcCadView.h"
#include "view2d/kcRulerTicks.h"
#include "view2d/kcSnapGrid.h"
#include "view2d/qt/CadSurfaceView.h"
#include "view2d/qt/kcRulerBar.h"

namespace {

constexpr int kLength = 3840, kHeight = 2160;

void StartQt()
{
    if (qApp)
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_view2d_rulers";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // never destroyed: see bench_view2d.cpp
}

// A view of kLength x kHeight pixels at 50 pixels a unit: c = 1 gives major 1, minor 0.1, a tick
// every 5 pixels, the densest a ruler shows.
struct RulerView {
    RulerView()
    {
        StartQt();
        view.OnSize(kLength, kHeight);
        view.SetMapping({-3.3, -2.2}, 50);
        ruler = std::make_unique<kcRulerBar>(nullptr, view, true);
        ruler->resize(kLength + 2, kcRulerBar::kMargin);
    }
    kcCadView view;
    std::unique_ptr<kcRulerBar> ruler;
};

void BM_RulerRepaint(benchmark::State& state)
{
    RulerView r;
    for (auto _ : state) {
        r.ruler->Draw();
        benchmark::DoNotOptimize(r.ruler->Picture().constBits());
    }
    state.counters["ticks"] =
        double(kcLayoutRuler(r.view.GetHorizontalRulerInfo(), true, kLength - 2, kcRulerBar::kDepth - 4).ticks.size());
}
BENCHMARK(BM_RulerRepaint)->Unit(benchmark::kMicrosecond);

// The floor: the same ticks and labels, worked out once, drawn with one QPainter onto a filled
// picture of the ruler's size.
void BM_QPainterRulerTicks(benchmark::State& state)
{
    RulerView r;
    const kcRulerLayout layout =
        kcLayoutRuler(r.view.GetHorizontalRulerInfo(), true, kLength - 2, kcRulerBar::kDepth - 4);
    QFont font("Times New Roman");
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    QImage image(kLength + 2, kcRulerBar::kMargin, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(0xFFF0F0F0);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::black, 0));
        painter.setFont(font);
        for (const kcRulerTick& tick : layout.ticks) {
            const int x = 2 + tick.pixel;
            painter.drawLine(x, 22 - tick.length, x, 21);
            if (tick.labelled)
                painter.drawText(QPoint(x, 2 + metrics.ascent()), QString::fromStdString(tick.label));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QPainterRulerTicks)->Unit(benchmark::kMicrosecond);

// A grid of 1-pixel spacing on a 3840 x 2160 view: Draw thins it to crosses about 25 pixels apart.
struct GridView {
    GridView()
    {
        StartQt();
        surface.ResizePicture(kLength, kHeight);
        surface.View().SetMapping({0, 0}, 1);
        surface.PaintPending();
        kcSnapGrid::SetVisible(true);
        kcSnapGrid::SetSpacing(1);
    }
    CadSurfaceView surface;
    kcSnapGrid grid;
};

void BM_GridOnePixelSpacing(benchmark::State& state)
{
    GridView g;
    kcCadView& view = g.surface.View();
    // Straight onto the picture, as inside the view's paint (a buffer there is the paint's own).
    for (auto _ : state) {
        g.grid.Draw(&view);
        benchmark::DoNotOptimize(g.surface.Picture().constBits());
    }
}
BENCHMARK(BM_GridOnePixelSpacing)->Unit(benchmark::kMillisecond);

// The floor: the same thinned crosses (every 25th pixel each way), one QPainter polyline each.
void BM_QPainterGridCrosses(benchmark::State& state)
{
    StartQt();
    std::vector<QPolygon> crosses;
    for (int y = kHeight - 1; y >= 0; y -= 25)
        for (int x = 0; x < kLength; x += 25)
            crosses.push_back(
                QPolygon({QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y), QPoint(x, y - 1), QPoint(x, y + 1)}));
    QImage image(kLength, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setPen(QPen(QColor(200, 200, 200), 0));
        for (const QPolygon& cross : crosses)
            painter.drawPolyline(cross);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["crosses"] = double(crosses.size());
}
BENCHMARK(BM_QPainterGridCrosses)->Unit(benchmark::kMillisecond);

} // namespace
