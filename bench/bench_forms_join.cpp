// The join form's counts against their floor, in the same run: a keystroke in the tolerance field
// over 10,000 selected open segments (the selection's contours taken, the groups and texts
// dropped, the joiner's counts shown) against kdContourRejoiner::Rejoin alone on copies of the
// same segments. The counts should take at most 1.3 times the floor and under 100 ms a keystroke
// (the counters keystroke_ms, floor_ms, ratio). The form cannot hand the user's vectors to the
// rejoiner, which takes what it is given: it copies them first, and the copies, timed apart
// (copies_ms), are the rest of its floor (ratio_to_copies_and_floor).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "bench/BenchForms.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/DrawingForms.h"
#include "forms/drawing/JoinForm.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourRejoiner.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

// 10,000 segments in 100 rows of 100, each 0.005 mm short of the next and every other one drawn
// backwards, so that every row joins into one vector at the default tolerance.
std::vector<std::unique_ptr<kdContour>> Segments()
{
    std::vector<std::unique_ptr<kdContour>> out;
    for (int i = 0; i < 10000; ++i) {
        const double x = 2.0 * (i % 100), y = 3.0 * (i / 100);
        auto contour = std::make_unique<kdContour>(0.001);
        const gePoint2 start{x, y}, end{x + 2 - 0.005, y};
        contour->MoveTo2D(i % 2 ? end : start);
        contour->LineTo2D(i % 2 ? start : end);
        out.push_back(std::move(contour));
    }
    return out;
}

void BM_JoinCounts10000Segments(benchmark::State& state)
{
    benchforms::RunSandbox();
    RegisterDrawingForms();
    benchforms::Quiet quiet;
    MessageHandler* savedHandler = InstallMessageHandler(&quiet);
    {
        mcToolpathManager manager;
        KorvaneCadDoc document(&manager);
        kcCadLayer* layer = document.GetLayerManager()->GetActiveLayer();
        std::vector<std::unique_ptr<kdContour>> segments = Segments();
        for (const std::unique_ptr<kdContour>& segment : segments) {
            auto object = std::make_unique<kcCadContour>(segment->Clone());
            kcCadContour* drawn = object.get();
            layer->AddObject(std::move(object), false);
            document.GetSelection().Add(drawn, true, true);
        }
        document.GetSelection().NotifyChanged();
        testsupport::FakeDialogWindow window{JoinForm::Template()};
        JoinForm form(&document);
        static_cast<utTaskPanelDlg&>(form).Attach(&window);
        form.OnInitDialog();
        double keystrokes = 0, floor = 0, copying = 0;
        int step = 0;
        for (auto _ : state) {
            window.SetControlText(JoinForm::Tolerance, ++step % 2 ? "0.01" : "0.02");
            auto start = std::chrono::steady_clock::now();
            form.OnCommand(JoinForm::Tolerance, utNotify::EditChange);
            keystrokes += benchforms::Seconds(start);

            state.PauseTiming();
            kdContourRejoiner rejoiner;
            std::vector<std::unique_ptr<kdContour>> copies;
            copies.reserve(segments.size());
            start = std::chrono::steady_clock::now();
            for (const std::unique_ptr<kdContour>& segment : segments)
                copies.push_back(segment->Clone());
            copying += benchforms::Seconds(start);
            state.ResumeTiming();
            start = std::chrono::steady_clock::now();
            for (std::unique_ptr<kdContour>& copy : copies)
                rejoiner.AddContour(std::move(copy));
            kdRejoinOptions options;
            options.tolerance = step % 2 ? 0.01 : 0.02;
            options.allowSameEnds = true;
            benchmark::DoNotOptimize(rejoiner.Rejoin(options));
            floor += benchforms::Seconds(start);
        }
        if (window.GetControlText(JoinForm::OpenAfter) != "100" || window.GetControlText(JoinForm::OpenNow) != "10000")
            state.SkipWithError("the counts are not those of 100 joined rows");
        state.counters["keystroke_ms"] = 1000 * keystrokes / static_cast<double>(state.iterations());
        state.counters["floor_ms"] = 1000 * floor / static_cast<double>(state.iterations());
        state.counters["ratio"] = floor > 0 ? keystrokes / floor : 0;
        state.counters["copies_ms"] = 1000 * copying / static_cast<double>(state.iterations());
        state.counters["ratio_to_copies_and_floor"] = floor + copying > 0 ? keystrokes / (floor + copying) : 0;
    }
    InstallMessageHandler(savedHandler);
}
BENCHMARK(BM_JoinCounts10000Segments)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
