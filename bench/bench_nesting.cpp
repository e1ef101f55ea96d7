// Nesting mixed parts (rectangles, L shapes, 32-gons and triangles of 40 to 160 mm) on 1220 × 2440
// sheets at a 6.35 mm gap, through the nesting job on libnest2d, against our own bottom-left fill
// of the same parts' boxes in shelves. Both layouts are checked before they count: every part on
// its sheet, no two parts closer than the gap. Reported: time, sheets and utilisation (the parts'
// area over the sheets used, the last one up to its highest part); the goal is a utilisation above
// the fill's. The counters name the rotations tried and the placer's accuracy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <polyclipping/clipper.hpp>
#include <random>
#include <vector>

#include "geometry/kdContour.h"
#include "view2d/nest/LibNest2dKit.h"
#include "view2d/nestJob.h"

namespace {

constexpr double kSheetW = 1220, kSheetH = 2440, kGap = 6.35;

using Shape = std::vector<gePoint2>;

// The mixed parts, the same for every run.
std::vector<Shape> MixedParts(int count)
{
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> size(40, 160);
    std::vector<Shape> parts;
    for (int i = 0; i < count; ++i) {
        const double w = size(random), h = size(random);
        switch (i % 4) {
        case 0: parts.push_back({{0, 0}, {w, 0}, {w, h}, {0, h}}); break;
        case 1: parts.push_back({{0, 0}, {w, 0}, {w, h / 3}, {w / 3, h / 3}, {w / 3, h}, {0, h}}); break;
        case 2: {
            Shape gon;
            for (int k = 0; k < 32; ++k) {
                const double a = 2 * M_PI * k / 32;
                gon.push_back({w / 2 + w / 2 * std::cos(a), w / 2 + w / 2 * std::sin(a)});
            }
            parts.push_back(gon);
            break;
        }
        default: parts.push_back({{0, 0}, {w, 0}, {0, h}}); break;
        }
    }
    return parts;
}

double Area(const Shape& shape)
{
    double a = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const gePoint2& p = shape[i];
        const gePoint2& q = shape[(i + 1) % shape.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) / 2;
}

struct Layout {
    std::vector<Shape> placed; // in sheet coordinates
    std::vector<int> sheet;    // from 1
    int sheets = 0;
};

// Inside its sheet, and no two on a sheet nearer than the gap (each grown by half of it must not
// meet another): Clipper's own arithmetic, independent of the kit's.
bool IsValid(const Layout& layout)
{
    const double eps = 1e-3;
    std::vector<ClipperLib::Paths> grown(layout.placed.size());
    std::vector<ClipperLib::IntRect> boxes(layout.placed.size());
    for (std::size_t i = 0; i < layout.placed.size(); ++i) {
        ClipperLib::Path path;
        for (const gePoint2& p : layout.placed[i]) {
            if (p.x < -eps || p.y < -eps || p.x > kSheetW + eps || p.y > kSheetH + eps) {
                std::fprintf(stderr, "part %zu leaves its sheet at (%g, %g)\n", i, p.x, p.y);
                return false;
            }
            path.push_back({ClipperLib::cInt(std::llround(p.x * 1000)), ClipperLib::cInt(std::llround(p.y * 1000))});
        }
        ClipperLib::ClipperOffset offset(2.0, 0.5);
        offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        offset.Execute(grown[i], (kGap / 2 - 0.01) * 1000);
        ClipperLib::Clipper bounds;
        bounds.AddPaths(grown[i], ClipperLib::ptSubject, true);
        boxes[i] = bounds.GetBounds();
    }
    for (std::size_t i = 0; i < grown.size(); ++i)
        for (std::size_t j = i + 1; j < grown.size(); ++j) {
            if (layout.sheet[i] != layout.sheet[j])
                continue;
            const ClipperLib::IntRect &a = boxes[i], &b = boxes[j];
            if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top)
                continue;
            ClipperLib::Clipper clipper;
            clipper.AddPaths(grown[i], ClipperLib::ptSubject, true);
            clipper.AddPaths(grown[j], ClipperLib::ptClip, true);
            ClipperLib::Paths both;
            clipper.Execute(ClipperLib::ctIntersection, both);
            if (!both.empty()) {
                std::fprintf(stderr, "parts %zu and %zu lie closer than the gap\n", i, j);
                return false;
            }
        }
    return true;
}

double Utilisation(const std::vector<Shape>& parts, const Layout& layout)
{
    double area = 0;
    for (const Shape& part : parts)
        area += Area(part);
    double top = 0;
    for (std::size_t i = 0; i < layout.placed.size(); ++i)
        if (layout.sheet[i] == layout.sheets)
            for (const gePoint2& p : layout.placed[i])
                top = std::max(top, p.y);
    const double used = (layout.sheets - 1) * kSheetW * kSheetH + kSheetW * top;
    return used > 0 ? area / used : 0;
}

// Our floor: the parts' boxes, tallest first, left to right in shelves from the bottom of each
// sheet, the gap between them and from the edges' half.
Layout ShelfFill(const std::vector<Shape>& parts)
{
    std::vector<std::size_t> order(parts.size());
    std::vector<geBox2> boxes(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        order[i] = i;
        for (const gePoint2& p : parts[i])
            boxes[i].extend(p.x, p.y);
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].height() > boxes[b].height(); });
    Layout layout;
    layout.placed.resize(parts.size());
    layout.sheet.resize(parts.size());
    double x = kGap / 2, y = kGap / 2, shelf = 0;
    layout.sheets = 1;
    for (std::size_t i : order) {
        const double w = boxes[i].width(), h = boxes[i].height();
        if (x + w + kGap / 2 > kSheetW) {
            x = kGap / 2;
            y += shelf + kGap;
            shelf = 0;
        }
        if (y + h + kGap / 2 > kSheetH) {
            ++layout.sheets;
            x = y = kGap / 2;
            shelf = 0;
        }
        for (const gePoint2& p : parts[i])
            layout.placed[i].push_back({p.x - boxes[i].min.x + x, p.y - boxes[i].min.y + y});
        layout.sheet[i] = layout.sheets;
        x += w + kGap;
        shelf = std::max(shelf, h);
    }
    return layout;
}

Layout Nest(const std::vector<Shape>& parts, double step)
{
    Layout layout;
    nestPartData::ResetSerial();
    nestJob job("Nesting", nullptr);
    nestParameters parameters;
    parameters.ClearanceGap = kGap;
    job.SetParameters(parameters);
    auto list = std::make_unique<nestJob::PartList>();
    for (const Shape& shape : parts) {
        auto contour = std::make_unique<kdContour>();
        for (std::size_t i = 0; i < shape.size(); ++i)
            contour->AddLine2D(shape[i], shape[(i + 1) % shape.size()]);
        auto part = std::make_unique<nestPartData>(std::move(contour), 1, 1, 0);
        part->RotationStep = step;
        list->push_back(std::move(part));
    }
    std::vector<const nestPartData*> made;
    for (const auto& part : *list)
        made.push_back(part.get());
    job.SetParts(std::move(list));
    auto sheet = std::make_unique<nestSheetData>("Sheet", 999, kSheetW, kSheetH);
    sheet->Corner = 1;
    job.AddSheet(sheet);
    const nestJob::Results* results = job.Run();
    if (!results)
        return layout;
    for (const auto& nested : *results) {
        const std::size_t index = std::find(made.begin(), made.end(), nested->Part) - made.begin();
        Shape placed;
        for (const gePoint2& p : parts[index])
            placed.push_back(nested->Transform * p);
        layout.placed.push_back(placed);
        layout.sheet.push_back(nested->Sheet);
    }
    layout.sheets = job.GetSheetCount();
    return layout;
}

void Report(benchmark::State& state, const std::vector<Shape>& parts, const Layout& layout)
{
    if (layout.placed.size() != parts.size() || !IsValid(layout)) {
        state.SkipWithError("the layout is not valid or not whole");
        return;
    }
    state.counters["sheets"] = layout.sheets;
    state.counters["utilisation"] = Utilisation(parts, layout);
}

void BM_NestOnLibNest2d(benchmark::State& state)
{
    const std::vector<Shape> parts = MixedParts(static_cast<int>(state.range(0)));
    const double step = static_cast<double>(state.range(1));
    LibNest2dKit kit;
    INestKit* replaced = nestJob::UseKit(&kit);
    Layout layout;
    for (auto _ : state)
        layout = Nest(parts, step);
    nestJob::UseKit(replaced);
    Report(state, parts, layout);
    state.counters["rotations"] = step >= 360 ? 1 : std::floor(360 / step);
    state.counters["accuracy"] = kit.GetAccuracy();
}
BENCHMARK(BM_NestOnLibNest2d)
    ->Args({100, 90})
    ->Args({100, 360})
    ->Args({500, 360})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

void BM_NestShelfFillFloor(benchmark::State& state)
{
    const std::vector<Shape> parts = MixedParts(static_cast<int>(state.range(0)));
    Layout layout;
    for (auto _ : state)
        layout = ShelfFill(parts);
    Report(state, parts, layout);
}
BENCHMARK(BM_NestShelfFillFloor)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
