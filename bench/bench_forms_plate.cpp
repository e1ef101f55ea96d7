// Plate generation against its floor, in the same run: a Create of 1,000 data rows with a
// template of three text blocks (each a counter's token) and a circle, 10 x 10 plates a sheet,
// against the 1,000 archive round trips of the same template alone. Create should take at most 3
// times the floor (the ratio counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/txtAutoLayoutData.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiPlateProductionDialog.h"
#include "geometry/kdContour.h"
#include "platform/Archive.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/FreshProfile.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

// Wall time since the given point. The steady clock never steps back, so adjusting the system time
// during a run cannot distort a sum.
double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_PlateGeneration1000Rows(benchmark::State& state)
{
    RegisterToolpathForms();
    (void)testsupport::UseFreshProfile();
    // The call hands back the maker it replaces. The last line of the function reinstalls it, so
    // benchmarks that run later in the same process find it as it was.
    const txtBlockMaker savedMaker = InstallTextBlockMaker({});
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    kcCadLayer* layer = document.GetLayers().GetActiveLayer();
    auto circle = std::make_unique<kcCadContour>(CreateCircleContour(20, 20, 10, 0.001, 0.0));
    // The selection takes the raw pointer before the move empties the unique_ptr. The object
    // itself stays at the same address once the layer holds it.
    document.AddToSelection(circle.get());
    layer->AddObject(std::move(circle), false);
    for (int i = 0; i < 3; ++i) {
        txtAutoLayoutData settings;
        // The anchors step 5 up in y (12, 17, 22), so blocks of height 4 do not share an anchor.
        settings.anchor = {12, 12 + 5.0 * i};
        settings.height = 4;
        std::unique_ptr<kcCadObject> text = settings.CreateTextBlock("!!No!!");
        (void)settings.SaveToObject(text.get(), "!!No!!");
        document.AddToSelection(text.get());
        layer->AddObject(std::move(text), false);
    }
    // 1000 rows at 10 x 10 plates a sheet fill 10 sheets.
    std::string rows;
    for (int r = 0; r < 1000; ++r)
        rows += "row" + std::to_string(r) + "\r\n";
    // This list does not own its objects, since the layer already holds them. It is gathered once,
    // before any Create can alter the selection.
    kcCadObjectList templateObjects(false);
    for (kcCadObject* object : document.GetSelection())
        templateObjects.AddTail(object);

    double create = 0, floor = 0;
    for (auto _ : state) {
        // A dialog of its own each time, and the run taken back afterwards, outside the clock.
        uiPlateProductionDialog dialog(document);
        (void)dialog.m_variables.Add(new txtVariable("No", GUID{}, txtPosition(), txtPosition(), txtVariable::Counter));
        testsupport::FakeDialogWindow window{uiPlateProductionDialog::Template()};
        dialog.Attach(&window);
        dialog.OnInitDialog();
        window.SetCheck(uiPlateProductionDialog::AutoCount, 0);
        window.SetControlText(uiPlateProductionDialog::PlatesX, "10");
        window.SetControlText(uiPlateProductionDialog::PlatesY, "10");
        window.SetControlText(uiPlateProductionDialog::DataText, rows);
        // Reads the text put into the control above, so it must follow SetControlText. It stays
        // outside the clock, which covers OnCreate alone.
        dialog.ParseDataText();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(dialog.OnCreate());
        create += Seconds(start);
        state.PauseTiming();
        // Without the undo each run would leave its plates behind and the next would start on a
        // fuller document. The pause affects only the library's own time, as create and floor have
        // their own clock.
        document.OnEditUndo();
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        for (int r = 0; r < 1000; ++r) {
            MemoryArchiveStream stream;
            {
                // The inner scope destroys the storing archive before the stream's bytes are read,
                // so nothing written on closing is missed.
                Archive store(stream, Archive::Store);
                store.WriteObject(&templateObjects);
            }
            MemoryArchiveStream source(stream.Bytes());
            Archive load(source, Archive::Load);
            std::unique_ptr<kcCadObjectList> copy(load.ReadObjectAs<kcCadObjectList>());
            // Nothing else holds the loaded objects, so the list must free them. That happens at
            // the end of each round, inside the floor's time.
            copy->SetOwnsObjects(true);
            benchmark::DoNotOptimize(copy);
        }
        floor += Seconds(start);
    }
    state.counters["create_ms"] = 1000 * create / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["ratio"] = floor > 0 ? create / floor : 0;
    InstallTextBlockMaker(savedMaker);
}
BENCHMARK(BM_PlateGeneration1000Rows)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
