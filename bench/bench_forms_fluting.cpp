// The fluting and texture toolpaths against their floors, in the same run:
//  - 1,000 flutes of 200 mm through the fluting form's Calculate against the ramp builders alone
//    on the same vectors (goal: at most 1.5 times the floor, and under 1 s), and against the
//    creation called directly with the form's records (creation_ms, ratio_to_creation: what the
//    form's own steps add);
//  - a full-sheet texture (2,500 x 1,200 mm, stepover 3 mm, about 970 rows) inside 50 closed
//    contours through CreateTextureToolpath against the dash pattern and its clipping alone (goal:
//    at most 2 times the floor), with the process's peak memory.
// The counters give each side in milliseconds and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/PeakMemory.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/FluteToolpathBuilders.h"
#include "calc/creation/FlutingToolpathCreation.h"
#include "calc/creation/FlutingToolpathRules.h"
#include "calc/creation/TextureToolpathCreation.h"
#include "calc/creation/krRasterPattern.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiTextureForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/AppDefaults.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/RunTimeRandom.h"
#include "platform/System.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

// Each benchmark fills a Job with selected vectors, then times the bare geometry work and the full
// toolpath call in turn within one iteration, so both sides of the ratio run under the same
// conditions. Seconds are summed by hand and published as averages per iteration. The toolpaths
// made are removed from the manager between the timed spans, so neither their removal nor their
// build-up affects a figure. RunFolder must be in place before the forms are registered and the
// Job is built.
class Silent : public MessageHandler {
public:
    // Answers at once, so a message raised during a run cannot hold up the timing waiting for a
    // click.
    int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return IDOK; }
};

double SecondsSince(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The settings and default tool files of the run go to a folder of its own.
struct RunFolder {
    RunFolder() : saved(ProfileStore::Program().GetPath())
    {
        // The last argument replaces any value inherited from the environment. setenv copies the
        // text, so the temporary path may go at the end of the statement.
        setenv("CALVORA_DATA_DIR", (folder.path / "data").c_str(), 1);
        setenv("CALVORA_USER_FILES", (folder.path / "user").c_str(), 1);
        ProfileStore::Program().SetPath(folder.path / "profile.ini");
    }
    // Runs before the members are destroyed, so the profile path leaves the folder first. Each
    // benchmark has a static RunFolder; the later one saves the earlier one's path, and
    // destruction in reverse order brings the original back last.
    ~RunFolder() { ProfileStore::Program().SetPath(saved); }
    System::TemporaryFolderScope folder{"calvora-bench-flutes-"};
    std::filesystem::path saved;
};

std::unique_ptr<mcTool> EndMill()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6;
    data.m_stepover = 2;
    data.m_stepdown = 5;
    data.m_feedRate = 20;
    data.m_plungeRate = 5;
    data.m_spindleSpeed = 12000;
    return std::make_unique<mcEndMillTool>(data);
}

// A job over a block with its own manager and document, its objects selected.
struct Job {
    explicit Job(double width, double height) : saved(InstallMessageHandler(&silent))
    {
        block.SetBlock(true, width, height, 20, 0, {0, 0}, 0);
        // The lambdas capture this, so a Job must stay where it was built for as long as its hooks
        // are installed.
        hooks = InstallJobHooks({{}, [this] { return &block; }, [this] { return &block; }});
        document = std::make_unique<KorvaneCadDoc>(&manager);
    }
    // Toolpaths go while the document and hooks still exist, and the document goes before the
    // hooks that lead to this block. The silent handler is replaced last, so it still answers
    // messages raised during the teardown.
    ~Job()
    {
        manager.RemoveAll();
        document.reset();
        InstallJobHooks(hooks);
        InstallMessageHandler(saved);
    }
    // The layer takes ownership of the object, so the raw pointer needed for the selection is
    // taken before the move.
    void Select(std::unique_ptr<kdContour> contour)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* drawn = object.get();
        document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        document->AddToSelection(drawn);
    }

    // Declared before saved, whose initialiser installs this object's address.
    Silent silent;
    MessageHandler* saved;
    mcMaterialBlock block;
    utJobHooks hooks;
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
};

void BM_FlutesThroughTheForm(benchmark::State& state)
{
    static RunFolder folder;
    RegisterToolpathForms();
    Job job(1200, 1100);
    kdContourGroup vectors(true);
    // Five columns of 200 rows: i = 7 is column 2, row 1, a line from (470, 11.05) to (670,
    // 11.05). The last ends at (1130, 218.95), inside the block.
    for (int i = 0; i < 1000; ++i) {
        auto line = std::make_unique<kdContour>(0.001);
        line->MoveToXYZ(10 + 230 * (i % 5), 10 + 1.05 * (i / 5), 0);
        line->LineToXYZ(210 + 230 * (i % 5), 10 + 1.05 * (i / 5), 0);
        // The floor needs its own copy, taken before Select moves the line away.
        vectors.AddContour(line->Clone());
        job.Select(std::move(line));
    }
    uiFlutingForm form(true);
    form.m_tool = EndMill();
    form.m_record.m_cutDepth = 3;
    form.m_record.m_fluteType = 2;
    form.m_record.m_rampType = 1;
    form.m_record.m_rampRatio = 0.5;
    const double t = FluteTolerance(false);
    const kcGeometryFilter filter;
    double builders = 0, throughForm = 0, creation = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // The ramp profile is made once per iteration and shared by all the vectors, and its cost
        // counts in the floor.
        const auto profile = MakeFluteRampProfile(form.m_record, t);
        for (const kdContour* vector : vectors.GetContourList())
            benchmark::DoNotOptimize(MakeFluteContour(*vector, form.m_record, 1, *profile, t, nullptr));
        builders += SecondsSince(start);
        // Cleared before each of the two creations, so that neither starts with an id left in the
        // record by a toolpath since removed.
        form.m_record.m_toolpathId = GUID::Null();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(form.OnCalculate());
        throughForm += SecondsSince(start);
        job.manager.RemoveAll();
        form.m_record.m_toolpathId = GUID::Null();
        start = std::chrono::steady_clock::now();
        // The arguments are read from the form after OnCalculate, so both creations use the values
        // the form holds by then.
        benchmark::DoNotOptimize(CreateFlutingToolpath(true, form.m_record, form.m_sequencing, form.m_posData, filter,
                                                       form.m_tool.get(), nullptr, GetCreate2dToolpathPreviews()));
        creation += SecondsSince(start);
        job.manager.RemoveAll();
    }
    state.counters["builders_ms"] = 1000 * builders / state.iterations();
    state.counters["form_ms"] = 1000 * throughForm / state.iterations();
    state.counters["ratio"] = builders > 0 ? throughForm / builders : 0;
    state.counters["creation_ms"] = 1000 * creation / state.iterations();
    state.counters["ratio_to_creation"] = creation > 0 ? throughForm / creation : 0;
}
// The library's own time covers the whole loop body, all three spans and the removals together, so
// only the counters compare the sides.
BENCHMARK(BM_FlutesThroughTheForm)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FullSheetTexture(benchmark::State& state)
{
    static RunFolder folder;
    RegisterToolpathForms();
    Job job(2500, 1200);
    // Ten columns by five rows of circles of radius 100. The last, i = 49, is centred on (2375,
    // 1080) and reaches (2475, 1180), still on the sheet.
    for (int i = 0; i < 50; ++i)
        job.Select(CreateCircleContour(125 + 250 * (i % 10), 120 + 240 * (i / 10), 100, 0.001, 0.0));
    mcTextureParameterData record;
    ApplyTextureSliders(record);
    const std::unique_ptr<mcTool> tool = EndMill();
    mcToolpathPosData pos;
    mcToolpathPosData::GetDefault(pos);
    const kcGeometryFilter filter;
    const geBox2 box({0, 0}, {2500, 1200});
    double floor = 0, full = 0;
    for (auto _ : state) {
        // Seeded alike before each side, so random draws start from the same state in both and in
        // every iteration.
        RunTimeSrand(1);
        auto start = std::chrono::steady_clock::now();
        {
            krRasterPattern pattern(box, record.m_length, record.m_stepover, record.m_overlap, record.m_angle);
            const std::unique_ptr<kdContourGroup> dashes = pattern.TakeGroup();
            keEntityGroup entities(job.document.get(), true, true);
            const std::unique_ptr<kdContourGroup> boundary =
                job.document->ContoursFromGroup(&entities, false, true, true, nullptr, nullptr);
            if (dashes && boundary)
                benchmark::DoNotOptimize(ClipTextureDashes(*dashes, *boundary, 0.001, nullptr));
        }
        // Read after the block closes, so freeing the pattern, dashes and boundary counts in the
        // floor.
        floor += SecondsSince(start);
        RunTimeSrand(1);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CreateTextureToolpath(false, record, pos, filter, tool.get(), nullptr));
        full += SecondsSince(start);
        job.manager.RemoveAll();
    }
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    state.counters["texture_ms"] = 1000 * full / state.iterations();
    state.counters["ratio"] = floor > 0 ? full / floor : 0;
    // The peak belongs to the whole process, so the floor's own dashes and any benchmark run
    // earlier count in it too.
    state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_FullSheetTexture)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
