// Nesting part sets on 1220 × 2440 sheets at 90 degree steps, through the nesting job on the
// program's true-shape kit, beside libnest2d on the parts' convex hulls and beside our own
// bottom-left fill of the parts' boxes in shelves, all in the same run. The sets: 20 rectangles,
// 30 L and T shapes, 50 block letters (some with holes) at a 5 mm clearance; 100 and 500 mixed
// parts (rectangles, L shapes, 32-gons and triangles of 40 to 160 mm) at 6.35 mm.
//
// Every layout is checked apart from the placers, with Clipper: each part's material grown by just
// under half the clearance must stay on its sheet and meet no other part's. Reported: sheets,
// utilisation (the parts' area over the sheets used, the last one up to its highest part), the
// pairs that overlap and the parts that leave their sheet (both must be 0), and the time on one
// core. With CALVORA_NEST_PICTURES naming a folder, each layout's first sheet is written there as
// SVG.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <polyclipping/clipper.hpp>
#include <random>
#include <string>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "view2d/nest/LibNest2dKit.h"
#include "view2d/nest/ShapeNestKit.h"
#include "view2d/nestJob.h"

namespace {

// Millimetres. A sheet runs from 0 to 1220 in x and from 0 to 2440 in y; the placers, the check
// and the picture all take it from here.
constexpr double kSheetW = 1220, kSheetH = 2440;

using Outline = std::vector<gePoint2>;
using Shape = std::vector<Outline>; // the outer contour first, then its holes

// Counter-clockwise from the origin: a foot w long and arm high, and an upright arm wide and h
// high.
Outline Ell(double w, double h, double arm) { return {{0, 0}, {w, 0}, {w, arm}, {arm, arm}, {arm, h}, {0, h}}; }
Outline Tee(double w, double h, double arm)
{
    // The left edge of the stem, centred under the bar: with w 300 and arm 80, l is 110 and the
    // stem runs from 110 to 190.
    const double l = (w - arm) / 2;
    return {{l, 0}, {l + arm, 0}, {l + arm, h - arm}, {w, h - arm}, {w, h}, {0, h}, {0, h - arm}, {l, h - arm}};
}

// One input for the placers. The name also becomes the benchmark's label and part of the picture's
// file name; gap is the clearance in millimetres.
struct PartSet {
    const char* name;
    std::vector<Shape> parts;
    double gap;
};

PartSet Rectangles()
{
    // The fixed seed gives each benchmark that asks for this set the same parts, so the placers
    // can be compared on equal input.
    std::mt19937 random(20);
    std::uniform_real_distribution<double> w(200, 500), h(150, 450);
    PartSet set{"rectangles", {}, 5};
    for (int i = 0; i < 20; ++i) {
        const double a = w(random), b = h(random);
        set.parts.push_back({{{0, 0}, {a, 0}, {a, b}, {0, b}}});
    }
    return set;
}

PartSet EllsAndTees()
{
    std::mt19937 random(30);
    std::uniform_real_distribution<double> size(220, 360), arm(60, 100);
    PartSet set{"L and T shapes", {}, 5};
    for (int i = 0; i < 30; ++i) {
        // Drawn one after another into named values, so the generator is used in a fixed order.
        // Drawn directly as function arguments, the order would be left to the compiler and the
        // set could change.
        const double w = size(random), h = size(random), a = arm(random);
        // Even i gives an L and odd i a T, 15 of each. The arm is at most 100 and the sides at
        // least 220, so the notches always have some width.
        set.parts.push_back({i % 2 ? Tee(w, h, a) : Ell(w, h, a)});
    }
    return set;
}

// Block letters on a grid 5 wide and 7 high, 40 mm to the step.
PartSet Letters()
{
    // Holes are wound counter-clockwise like the outer contours. Direction therefore does not tell
    // a hole from an outline, and whatever reads these shapes has to use the even-odd rule.
    const std::vector<Shape> alphabet = {
        {{{0, 0}, {5, 0}, {5, 1}, {1, 1}, {1, 7}, {0, 7}}},                                                 // L
        {{{2, 0}, {3, 0}, {3, 6}, {5, 6}, {5, 7}, {0, 7}, {0, 6}, {2, 6}}},                                 // T
        {{{0, 0}, {5, 0}, {5, 1}, {1, 1}, {1, 3}, {4, 3}, {4, 4}, {1, 4}, {1, 6}, {5, 6}, {5, 7}, {0, 7}}}, // E
        {{{0, 0}, {1, 0}, {1, 3}, {4, 3}, {4, 4}, {1, 4}, {1, 6}, {5, 6}, {5, 7}, {0, 7}}},                 // F
        {{{0, 0}, {1, 0}, {1, 3}, {4, 3}, {4, 0}, {5, 0}, {5, 7}, {4, 7}, {4, 4}, {1, 4}, {1, 7}, {0, 7}}}, // H
        {{{0, 0}, {5, 0}, {5, 7}, {4, 7}, {4, 1}, {1, 1}, {1, 7}, {0, 7}}},                                 // U
        {{{0, 0}, {5, 0}, {5, 1}, {1, 1}, {1, 6}, {5, 6}, {5, 7}, {0, 7}}},                                 // C
        {{{0, 0}, {5, 0}, {5, 1}, {1.4, 1}, {5, 6}, {5, 7}, {0, 7}, {0, 6}, {3.6, 6}, {0, 1}}},             // Z
        {{{0, 0}, {5, 0}, {5, 7}, {0, 7}}, {{1, 1}, {4, 1}, {4, 6}, {1, 6}}},                               // O
        {{{0, 0}, {4, 0}, {5, 1}, {5, 6}, {4, 7}, {0, 7}},
         {{1, 1}, {3.6, 1}, {4, 1.4}, {4, 5.6}, {3.6, 6}, {1, 6}}},                                             // D
        {{{0, 0}, {1, 0}, {1, 3}, {5, 3}, {5, 7}, {0, 7}}, {{1, 4}, {4, 4}, {4, 6}, {1, 6}}},                   // P
        {{{0, 0}, {1, 0}, {1.3, 2}, {3.7, 2}, {4, 0}, {5, 0}, {3, 7}, {2, 7}}, {{1.6, 3}, {3.4, 3}, {2.5, 6}}}, // A
    };
    PartSet set{"letters", {}, 5};
    for (int i = 0; i < 50; ++i) {
        // 7 shares no factor with the 12 letters, so the index visits them all before it repeats:
        // 0, 7, 2, 9 and so on. Fifty parts make four full rounds and two more, so L and Z come
        // five times and the others four. The letter is a copy, which leaves the alphabet unscaled
        // for the next round.
        Shape letter = alphabet[(i * 7) % alphabet.size()];
        for (Outline& outline : letter)
            for (gePoint2& p : outline)
                p = {p.x * 40, p.y * 40};
        set.parts.push_back(letter);
    }
    return set;
}

PartSet Mixed(int count)
{
    // One seed for both sizes and two draws for each part, so the first 100 parts of the larger
    // set are exactly the smaller set.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> size(40, 160);
    PartSet set{count == 100 ? "100 mixed" : "500 mixed", {}, 6.35};
    for (int i = 0; i < count; ++i) {
        const double w = size(random), h = size(random);
        // The four kinds take turns, so each makes up a quarter of the set.
        switch (i % 4) {
        case 0: set.parts.push_back({{{0, 0}, {w, 0}, {w, h}, {0, h}}}); break;
        case 1: set.parts.push_back({Ell(w, h, h / 3)}); break;
        // A polygon of 32 corners on a circle of diameter w, moved by w / 2 so that its box starts
        // at the origin. The height is drawn but not used here, which keeps the draws in step for
        // the parts after it.
        case 2: {
            Outline gon;
            for (int k = 0; k < 32; ++k) {
                const double a = 2 * M_PI * k / 32;
                gon.push_back({w / 2 + w / 2 * std::cos(a), w / 2 + w / 2 * std::sin(a)});
            }
            set.parts.push_back({gon});
            break;
        }
        default: set.parts.push_back({{{0, 0}, {w, 0}, {0, h}}}); break;
        }
    }
    return set;
}

// The index is the benchmark's argument, 0 to 4 as registered below; any value not listed gives
// the largest set.
PartSet SetOf(int index)
{
    switch (index) {
    case 0: return Rectangles();
    case 1: return EllsAndTees();
    case 2: return Letters();
    case 3: return Mixed(100);
    default: return Mixed(500);
    }
}

// Clipper works on integers, so a millimetre becomes 1000 units: lengths are kept to a thousandth
// of a millimetre, and areas come out a million times too large until divided by kGrid twice.
constexpr double kGrid = 1000;

ClipperLib::Paths ToPaths(const Shape& shape)
{
    ClipperLib::Paths paths;
    for (const Outline& outline : shape) {
        ClipperLib::Path path;
        // Rounded to the nearest unit, so a coordinate moves by at most 0.0005 mm; a plain cast
        // would pull every value towards zero.
        for (const gePoint2& p : outline)
            path.push_back({ClipperLib::cInt(std::llround(p.x * kGrid)), ClipperLib::cInt(std::llround(p.y * kGrid))});
        paths.push_back(path);
    }
    return paths;
}

// Clipper's area carries a sign from the direction of the path, so holes subtract only if they run
// against their outline. Paths that come out of a Clipper operation do; those straight from
// ToPaths need not.
double Area(const ClipperLib::Paths& paths)
{
    double area = 0;
    for (const ClipperLib::Path& path : paths)
        area += ClipperLib::Area(path);
    return std::fabs(area);
}

// The even-odd union turns the contours into material with its holes reversed, ready for the
// signed sum. For the letter O, 200 × 280 less a hole of 120 × 200 gives 56000 - 24000 = 32000
// square millimetres.
double Area(const Shape& shape)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToPaths(shape), ClipperLib::ptSubject, true);
    ClipperLib::Paths material;
    clipper.Execute(ClipperLib::ctUnion, material, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    return Area(material) / (kGrid * kGrid);
}

// placed and sheet run in parallel, one entry for each placed part. Their order need not be that
// of the input, and they are shorter than the input if a part found no place. Zero sheets means
// that nothing was placed.
struct Layout {
    std::vector<Shape> placed; // in sheet coordinates
    std::vector<int> sheet;    // from 1
    int sheets = 0;
};

// overlaps counts pairs of parts, outside counts single parts.
struct Check {
    int overlaps = 0, outside = 0;
};

// Clipper's own arithmetic, independent of the placers'.
Check Validate(const Layout& layout, double gap)
{
    Check check;
    const ClipperLib::Paths sheet = ToPaths({{{0, 0}, {kSheetW, 0}, {kSheetW, kSheetH}, {0, kSheetH}}});
    std::vector<ClipperLib::Paths> grown(layout.placed.size());
    std::vector<ClipperLib::IntRect> boxes(layout.placed.size());
    for (std::size_t i = 0; i < layout.placed.size(); ++i) {
        ClipperLib::Clipper material;
        material.AddPaths(ToPaths(layout.placed[i]), ClipperLib::ptSubject, true);
        ClipperLib::Paths solid;
        // The union has to come before the growing: the offset tells holes from outlines by
        // direction, and only after the union do they run opposite ways. Then outlines grow
        // outwards and holes shrink, as material with a clearance around it should.
        material.Execute(ClipperLib::ctUnion, solid, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
        // The second number is the arc tolerance in grid units, so the rounded corners are true to
        // 0.0005 mm. Round joins keep the growth to the real distance; mitred corners would reach
        // further and report parts that are far enough apart.
        ClipperLib::ClipperOffset offset(2.0, 0.5);
        offset.AddPaths(solid, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        // For a 5 mm gap each part grows by 2.49 mm, so two parts count as overlapping once they
        // are nearer than 4.98 mm. The 0.01 mm held back lets parts that sit exactly at the
        // clearance pass in spite of rounding.
        offset.Execute(grown[i], (gap / 2 - 0.01) * kGrid);
        ClipperLib::Clipper clipper;
        clipper.AddPaths(grown[i], ClipperLib::ptSubject, true);
        // Must be read before the sheet is added, because the bounds cover every path the clipper
        // holds.
        boxes[i] = clipper.GetBounds();
        clipper.AddPaths(sheet, ClipperLib::ptClip, true);
        ClipperLib::Paths outside;
        // What is left after the sheet is taken away sticks out. The grown shape is tested, so a
        // part also has to keep about half the gap from the sheet's edge.
        clipper.Execute(ClipperLib::ctDifference, outside, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
        // One square grid unit, a millionth of a square millimetre: slivers from rounding do not
        // count.
        if (Area(outside) > 1.0)
            ++check.outside;
    }
    for (std::size_t i = 0; i < grown.size(); ++i)
        for (std::size_t j = i + 1; j < grown.size(); ++j) {
            if (layout.sheet[i] != layout.sheet[j])
                continue;
            const ClipperLib::IntRect &a = boxes[i], &b = boxes[j];
            // A cheap test that spares most pairs the full intersection. In Clipper's rectangles
            // top is the smaller y and bottom the larger, so a.bottom < b.top means that a lies
            // wholly at lower y than b.
            if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top)
                continue;
            ClipperLib::Clipper clipper;
            clipper.AddPaths(grown[i], ClipperLib::ptSubject, true);
            clipper.AddPaths(grown[j], ClipperLib::ptClip, true);
            ClipperLib::Paths both;
            clipper.Execute(ClipperLib::ctIntersection, both, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
            if (Area(both) > 1.0)
                ++check.overlaps;
        }
    return check;
}

// Takes the area of all the parts asked for, placed or not, so the figure has meaning only when
// every part found a place; Report turns the other case into an error.
double Utilisation(const std::vector<Shape>& parts, const Layout& layout)
{
    double area = 0;
    for (const Shape& part : parts)
        area += Area(part);
    double top = 0;
    // Only the last sheet is measured, and the outer contour is enough since holes lie inside it.
    for (std::size_t i = 0; i < layout.placed.size(); ++i)
        if (layout.sheet[i] == layout.sheets)
            for (const gePoint2& p : layout.placed[i].front())
                top = std::max(top, p.y);
    // Two sheets with the last one filled up to 1000 mm give 2976800 + 1220000 = 4196800 square
    // millimetres. With no sheets the first term is negative, and the test below returns 0 in
    // place of a division.
    const double used = (layout.sheets - 1) * kSheetW * kSheetH + kSheetW * top;
    return used > 0 ? area / used : 0;
}

// Our floor: the parts' boxes, tallest first, left to right in shelves from the bottom of each
// sheet, the gap between them and from the edges' half.
Layout ShelfFill(const std::vector<Shape>& parts, double gap)
{
    // Indices are sorted, not the parts, so each result is stored at its part's own place in the
    // input.
    std::vector<std::size_t> order(parts.size());
    std::vector<geBox2> boxes(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        order[i] = i;
        for (const gePoint2& p : parts[i].front())
            boxes[i].extend(p.x, p.y);
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].height() > boxes[b].height(); });
    Layout layout;
    layout.placed.resize(parts.size());
    layout.sheet.resize(parts.size());
    // x and y are the lower left corner for the next box, and shelf is the height of the tallest
    // box on the current shelf.
    double x = gap / 2, y = gap / 2, shelf = 0;
    layout.sheets = 1;
    for (std::size_t i : order) {
        const double w = boxes[i].width(), h = boxes[i].height();
        // With a gap of 5, two boxes 500 wide leave x at 1012.5; a third of 300 would need 1315,
        // so it starts a new shelf. y has to rise by the old shelf's height before that is
        // cleared.
        if (x + w + gap / 2 > kSheetW) {
            x = gap / 2;
            y += shelf + gap;
            shelf = 0;
        }
        // Tested after the shelf, since a box that has just moved up may now pass the top edge. A
        // box larger than a whole sheet is not caught here; the largest in these sets is 500 ×
        // 450.
        if (y + h + gap / 2 > kSheetH) {
            ++layout.sheets;
            x = y = gap / 2;
            shelf = 0;
        }
        for (const Outline& outline : parts[i]) {
            Outline moved;
            // One shift for all contours of the part, so the holes keep their place in the
            // outline.
            for (const gePoint2& p : outline)
                moved.push_back({p.x - boxes[i].min.x + x, p.y - boxes[i].min.y + y});
            layout.placed[i].push_back(moved);
        }
        layout.sheet[i] = layout.sheets;
        x += w + gap;
        shelf = std::max(shelf, h);
    }
    return layout;
}

Layout Nest(const std::vector<Shape>& parts, double gap)
{
    Layout layout;
    nestPartData::ResetSerial();
    nestJob job("Nesting", nullptr);
    nestParameters parameters;
    parameters.ClearanceGap = gap;
    parameters.Resolution = 0.5; // the default setting, in millimetres
    job.SetParameters(parameters);
    auto list = std::make_unique<nestJob::PartList>();
    // The parts are handed over to the job below, so their addresses are noted here in input
    // order; they serve to trace each result back to its shape and are only compared.
    std::vector<const nestPartData*> made;
    for (const Shape& shape : parts) {
        auto group = std::make_unique<kdContourGroup>();
        for (const Outline& outline : shape) {
            auto contour = std::make_unique<kdContour>();
            for (std::size_t i = 0; i < outline.size(); ++i)
                contour->AddLine2D(outline[i], outline[(i + 1) % outline.size()]);
            group->AddContour(std::move(contour));
        }
        auto part = std::make_unique<nestPartData>(std::move(group), 0, 1, 1, false, 0);
        part->RotationStep = 90;
        made.push_back(part.get());
        list->push_back(std::move(part));
    }
    job.SetParts(std::move(list));
    auto sheet = std::make_unique<nestSheetData>("Sheet", 999, kSheetW, kSheetH);
    sheet->Corner = 1;
    job.AddSheet(sheet);
    const nestJob::Results* results = job.Run();
    // A run without results gives an empty layout with no sheets, which Report then marks as an
    // error.
    if (!results)
        return layout;
    for (const auto& nested : *results) {
        // The position in made is also the position in parts, so this relies on each result
        // pointing to one of the parts built above.
        const std::size_t index = std::find(made.begin(), made.end(), nested->Part) - made.begin();
        Shape placed;
        // The transform is applied to the input's own outlines, so the check and the picture see
        // the real shapes and holes even when the kit placed only hulls.
        for (const Outline& outline : parts[index]) {
            Outline moved;
            for (const gePoint2& p : outline)
                moved.push_back(nested->Transform * p);
            placed.push_back(moved);
        }
        layout.placed.push_back(placed);
        layout.sheet.push_back(nested->Sheet);
    }
    layout.sheets = job.GetSheetCount();
    return layout;
}

// The first sheet as SVG, y up.
void Picture(const char* set, const char* placer, const Layout& layout)
{
    const char* folder = std::getenv("CALVORA_NEST_PICTURES");
    if (!folder || !*folder)
        return;
    std::string name = std::string(folder) + "/" + set + " - " + placer + ".svg";
    // Only the file name is changed, for example to L_and_T_shapes_-_true_shape.svg; the search
    // starts behind the folder and its slash, so spaces in the folder's path stay as they are.
    std::replace(name.begin() + std::string(folder).size() + 1, name.end(), ' ', '_');
    // The folder has to exist already: a file stream does not create it, and after a failed open
    // the writes below do nothing.
    std::ofstream out(name);
    // The view box is in millimetres, so coordinates can be written unscaled, while the image
    // shows at a quarter of that, 305 × 610.
    out << "<svg xmlns='http://www.w3.org/2000/svg' width='" << kSheetW / 4 << "' height='" << kSheetH / 4
        << "' viewBox='0 0 " << kSheetW << ' ' << kSheetH << "'>\n<rect width='" << kSheetW << "' height='" << kSheetH
        << "' fill='#f4efe4' stroke='black' stroke-width='4'/>\n";
    for (std::size_t i = 0; i < layout.placed.size(); ++i) {
        if (layout.sheet[i] != 1)
            continue;
        out << "<path fill-rule='evenodd' fill='#6a9fd4' stroke='#123' stroke-width='1.5' d='";
        for (const Outline& outline : layout.placed[i]) {
            // SVG counts y downwards, so each y is taken from the sheet's height and the sheet's
            // bottom edge lands at 2440.
            for (std::size_t k = 0; k < outline.size(); ++k)
                out << (k ? 'L' : 'M') << outline[k].x << ',' << kSheetH - outline[k].y << ' ';
            out << "Z ";
        }
        out << "'/>\n";
    }
    out << "</svg>\n";
}

// Called after the timed loop, so neither the check nor the picture adds to the time.
void Report(benchmark::State& state, const PartSet& set, const Layout& layout, const char* placer)
{
    const Check check = Validate(layout, set.gap);
    state.counters["parts"] = double(layout.placed.size());
    state.counters["sheets"] = layout.sheets;
    state.counters["utilisation"] = Utilisation(set.parts, layout);
    state.counters["overlaps"] = check.overlaps;
    state.counters["outside"] = check.outside;
    state.SetLabel(set.name);
    // Drawn before the count is tested, so an incomplete layout can still be looked at.
    Picture(set.name, placer, layout);
    if (layout.placed.size() != set.parts.size())
        state.SkipWithError("not every part was placed");
}

void BM_NestTrueShape(benchmark::State& state)
{
    const PartSet set = SetOf(int(state.range(0)));
    ShapeNestKit kit;
    // The job is given the address of a local object, so the earlier kit has to be put back before
    // this function returns.
    INestKit* replaced = nestJob::UseKit(&kit);
    Layout layout;
    for (auto _ : state)
        layout = Nest(set.parts, set.gap);
    nestJob::UseKit(replaced);
    Report(state, set, layout, "true shape");
}
// One run for each index of SetOf, and a single pass in each, in place of the library's own choice
// of how often to repeat.
BENCHMARK(BM_NestTrueShape)->DenseRange(0, 4)->Unit(benchmark::kSecond)->Iterations(1);

void BM_NestLibNest2dHulls(benchmark::State& state)
{
    const PartSet set = SetOf(int(state.range(0)));
    LibNest2dKit kit;
    // Keeps the work on one core, so that the times can be set side by side.
    kit.SetParallel(false);
    INestKit* replaced = nestJob::UseKit(&kit);
    Layout layout;
    for (auto _ : state)
        layout = Nest(set.parts, set.gap);
    nestJob::UseKit(replaced);
    Report(state, set, layout, "libnest2d hulls");
}
BENCHMARK(BM_NestLibNest2dHulls)->DenseRange(0, 4)->Unit(benchmark::kSecond)->Iterations(1);

void BM_NestShelfFill(benchmark::State& state)
{
    const PartSet set = SetOf(int(state.range(0)));
    Layout layout;
    for (auto _ : state)
        layout = ShelfFill(set.parts, set.gap);
    Report(state, set, layout, "shelf fill");
}
// Without a fixed number of passes the library repeats this fast fill until the time is steady;
// the last layout is the one reported.
BENCHMARK(BM_NestShelfFill)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

} // namespace
