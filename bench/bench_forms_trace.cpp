// The bitmap-tracing form's trace against the tracer and the fitter alone on the same index image,
// on 1, 2 and 3 threads: a 2000 x 2000 picture of sixteen colours with eight checked (discs of
// every colour over a patchwork), and a 2000 x 2000 line-art scan (dark strokes and specks on
// white) in threshold mode. The form adds the index image, the vectors put into the job with their
// undo record and the progress window's count; it should stay within 1.5x of its peer. Each run
// prints the process's peak memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/PeakMemory.h"
#include "cad/kcCadBitmap.h"
#include "cad/kcCadLayer.h"
#include "cad/kcSelectionList.h"
#include "document/DocumentClasses.h"
#include "document/tests/ClipboardJob.h"
#include "forms/drawing/TraceRules.h"
#include "forms/drawing/uiFitVectorsForm.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/imgIndexedImage.h"
#include "geometry/kdContourGroup.h"
#include "import/BoundaryFitting.h"
#include "import/TraceSettings.h"
#include "import/imgBoundaryCurveFitter.h"
#include "import/imgBoundaryTracer.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Form = uiFitVectorsForm;

constexpr int kSide = 2000;
constexpr int kChecked = 8;

utPaletteEntry Colour(int k)
{
    return {static_cast<uint8_t>(k % 2 ? 210 : 40), static_cast<uint8_t>((k / 4) * 70 + 20),
            static_cast<uint8_t>((k % 4) * 70 + 20), 0};
}

// Sixteen colours: a patchwork of 40-pixel patches with discs of radius 3 to 15 on it.
std::unique_ptr<KorvaneImage> Patchwork()
{
    auto image = std::make_unique<KorvaneImage>(kSide, kSide, 8);
    std::vector<utPaletteEntry> palette = image->GetPalette();
    for (int k = 0; k < 16; ++k)
        palette[size_t(k)] = Colour(k);
    image->SetPaletteEntries(palette.data(), int(palette.size()));
    std::mt19937 random(7);
    std::uniform_int_distribution<int> colour(0, 15), place(0, kSide - 1), radius(3, 15);
    const int patch = 40;
    std::vector<int> patches(size_t((kSide / patch) * (kSide / patch)));
    for (int& p : patches)
        p = colour(random);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            image->SetPixelIndex(x, y,
                                 static_cast<uint8_t>(patches[size_t((y / patch) * (kSide / patch) + x / patch)]));
    for (int disc = 0; disc < 6000; ++disc) {
        const int cx = place(random), cy = place(random), r = radius(random);
        const auto index = static_cast<uint8_t>(colour(random));
        for (int y = std::max(0, cy - r); y <= std::min(kSide - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(kSide - 1, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    image->SetPixelIndex(x, y, index);
    }
    return image;
}

// A grey scan: white paper, strokes 2 to 4 pixels wide (lines and circles) of dark grey with a
// lighter rim, and dark specks.
std::unique_ptr<KorvaneImage> LineArt()
{
    auto image = std::make_unique<KorvaneImage>(kSide, kSide, 8);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            image->SetPixelIndex(x, y, 250);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> place(0, kSide - 1), width(1, 2), size(20, 300);
    auto ink = [&](int x, int y, int grey) {
        if (x >= 0 && y >= 0 && x < kSide && y < kSide && image->GetPixelIndex(x, y) > grey)
            image->SetPixelIndex(x, y, static_cast<uint8_t>(grey));
    };
    auto dot = [&](double px, double py, int w) {
        for (int dy = -w - 1; dy <= w + 1; ++dy)
            for (int dx = -w - 1; dx <= w + 1; ++dx) {
                const double d = std::hypot(dx, dy);
                ink(int(px) + dx, int(py) + dy, d <= w ? 30 : d <= w + 1 ? 170 : 250);
            }
    };
    for (int stroke = 0; stroke < 700; ++stroke) {
        const int x = place(random), y = place(random), s = size(random), w = width(random);
        if (stroke % 2) {
            const int x2 = place(random), y2 = place(random);
            const double length = std::hypot(x2 - x, y2 - y);
            for (double t = 0; t <= length; t += 1.0)
                dot(x + (x2 - x) * t / length, y + (y2 - y) * t / length, w);
        } else {
            for (double a = 0; a < 2 * M_PI; a += 0.7 / s)
                dot(x + s * std::cos(a), y + s * std::sin(a), w);
        }
    }
    for (int speck = 0; speck < 20000; ++speck)
        dot(place(random), place(random), 1);
    return image;
}

// A job holding the picture, selected, with the form open on the strict window.
struct TraceJob {
    explicit TraceJob(std::unique_ptr<KorvaneImage> image, bool threshold)
    {
        RegisterDocumentClasses();
        Form::Program() = Form::Values{};
        SetTraceCornerLimit(1.0);
        auto placed = std::make_unique<kcCadBitmap>(std::move(image), gePoint2{0, 0}, kSide * 0.1, kSide * 0.1, "");
        bitmap = placed.get();
        job.document->GetLayers().GetActiveLayer()->AddObject(std::move(placed), false);
        job.document->GetSelection().Add(bitmap, true, false);
        form = std::make_unique<Form>(job.document.get());
        static_cast<utTaskPanelDlg&>(*form).Attach(&window);
        form->OnInitDialog();
        if (threshold) {
            window.SetCheck(Form::ColoursRadio, 0);
            window.SetCheck(Form::ThresholdRadio, 1);
            form->OnCommand(Form::ThresholdRadio);
            window.SetPos(Form::ModeSlider, 50);
            form->OnCommand(Form::ModeSlider, utNotify::Scroll);
        } else {
            for (int box = 0; box < kChecked; ++box) {
                window.SetCheck(Form::CheckId(box), 1);
                form->OnCommand(Form::CheckId(box));
            }
        }
    }
    ~TraceJob() { form.reset(); } // the form leaves the job before the job goes
    // Whether the form's colour boxes are the picture's colours in palette order.
    bool BoxesArePaletteEntries() const
    {
        const trace::ColourTable& table = form->GetColourTable();
        if (table.size() != 16)
            return false;
        for (int k = 0; k < 16; ++k)
            if (!trace::SameColour(table[size_t(k)], Colour(k)))
                return false;
        return true;
    }
    // The peer's index image: 1 where the form traces, 0 elsewhere, each pixel doubled.
    std::unique_ptr<imgIndexedImage> PeerImage(bool threshold) const
    {
        std::array<uint8_t, 256> map{};
        for (int i = 0; i < 256; ++i)
            map[size_t(i)] = threshold ? (i <= 128 ? 1 : 0) : (i < kChecked ? 1 : 0);
        return trace::BuildIndexImage(*bitmap->GetImage(), map);
    }

    testsupport::ScopedSettings settings;
    clipboardtest::ClipboardJob job;
    kcCadBitmap* bitmap = nullptr;
    testsupport::FakeDialogWindow window{Form::Template()};
    std::unique_ptr<Form> form;
};

void RunForm(benchmark::State& state, bool threshold)
{
    TraceJob job(threshold ? LineArt() : Patchwork(), threshold);
    if (!threshold && !job.BoxesArePaletteEntries()) {
        state.SkipWithError("the colour boxes are not the picture's colours");
        return;
    }
    trace::SetFitThreadCount(int(state.range(0)));
    size_t vectors = 0;
    for (auto _ : state) {
        job.form->Trace();
        state.PauseTiming();
        vectors = job.job.document->GetLayers().GetActiveLayer()->GetObjects().GetCount() - 1;
        job.form->OnCommand(Form::OkButton); // accepted, so that the next trace adds anew
        job.job.document->OnEditUndo();
        state.ResumeTiming();
    }
    trace::SetFitThreadCount(0);
    if (vectors == 0)
        state.SkipWithError("the trace made no vectors");
    state.counters["vectors"] = double(vectors);
    state.counters["peak_MB"] = PeakMegabytes();
}

void RunPeer(benchmark::State& state, bool threshold)
{
    TraceJob job(threshold ? LineArt() : Patchwork(), threshold);
    const std::unique_ptr<imgIndexedImage> image = job.PeerImage(threshold);
    const geMatrix3 toJob = geMatrix3::scaling({0.1, 0.1});
    imgBoundaryCurveFitterAdapter fitter;
    int contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<imgIndexedImage>(*image);
        state.ResumeTiming();
        ImgBoundaryTracer tracer(copy.release(), true, true);
        std::unique_ptr<ImageBoundaryList> list = tracer.TraceColour(1, Form::Program().minimumArea - 0.9, nullptr);
        std::unique_ptr<kdContourGroup> group =
            list ? FitBoundaries(*list, fitter, &toJob, nullptr, int(state.range(0))) : nullptr;
        contours = group ? group->GetCount() : 0;
        benchmark::DoNotOptimize(group);
    }
    if (contours == 0)
        state.SkipWithError("the peer traced nothing");
    state.counters["vectors"] = contours;
    state.counters["peak_MB"] = PeakMegabytes();
}

void BM_TraceColoursForm(benchmark::State& state) { RunForm(state, false); }
void BM_TraceColoursPeer(benchmark::State& state) { RunPeer(state, false); }
void BM_TraceThresholdForm(benchmark::State& state) { RunForm(state, true); }
void BM_TraceThresholdPeer(benchmark::State& state) { RunPeer(state, true); }

BENCHMARK(BM_TraceColoursForm)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TraceColoursPeer)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TraceThresholdForm)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TraceThresholdPeer)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
