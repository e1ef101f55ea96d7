// The nesting form's parts builder on 2,000 rectangles each holding a circle (4,000 loose vectors,
// grouped by containment into 2,000 parts of an outline and its hole) against the job's own
// grouping of the same objects into shapes (ContourGroupsFromObjects), the peer it should stay
// within 2x of.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectList.h"
#include "document/DocumentClasses.h"
#include "document/tests/ClipboardJob.h"
#include "forms/drawing/NestingParts.h"
#include "geometry/kdContourGroupList.h"
#include "testsupport/AppScopes.h"
#include "view2d/kcShapeBuilders.h"

namespace {

// In 50 columns these fill 40 rows.
constexpr int kShapes = 2000;
constexpr int kColumns = 50;

// The document's layer owns the contours and sources only points to them, so the pointers are good
// no longer than the job. Members are built in the order declared and destroyed in reverse, so the
// scoped settings are in place before the job and outlast it.
struct PartsJob {
    PartsJob()
    {
        RegisterDocumentClasses();
        kcCadLayer* layer = job.document->GetLayers().GetActiveLayer();
        for (int i = 0; i < kShapes; ++i) {
            // The row comes from a whole-number division: shape 51 lands in column 1 and row 1, at
            // (10, 10). Cells are 10 apart and rectangles 8 wide, so neighbours do not touch.
            const double x = 10.0 * (i % kColumns), y = 10.0 * (i / kColumns);
            std::unique_ptr<kcCadContour> rect = CreateRectangle(8, 8, {x, y}, 0);
            std::unique_ptr<kcCadContour> circle = CreateCircle(4, {x + 4, y + 4});
            // Taken before the moves below, after which rect and circle would be null.
            sources.push_back(rect.get());
            sources.push_back(circle.get());
            layer->AddObject(std::move(rect), false);
            layer->AddObject(std::move(circle), false);
        }
    }
    testsupport::ScopedSettings settings;
    clipboardtest::ClipboardJob job;
    std::vector<kcCadObject*> sources;
};

void BM_NestingPartsFromRectanglesWithCircles(benchmark::State& state)
{
    PartsJob parts;
    std::size_t made = 0;
    for (auto _ : state) {
        // A fresh list for each pass, or the parts of earlier passes would be counted again.
        nestJob::PartList list;
        uiNestingPartsBuilder builder(*parts.job.document, {});
        builder.Build(parts.sources, list);
        made = list.size();
        // One part of the wrong kind or without exactly two contours sets the count to 0, and the
        // test after the loop then fails the run.
        for (const auto& part : list)
            if (part->SourceKind != 2 || part->GetOutline()->GetCount() != 2)
                made = 0;
    }
    if (made != kShapes)
        state.SkipWithError("not one part of two contours per rectangle");
    state.counters["parts"] = static_cast<double>(made);
}
BENCHMARK(BM_NestingPartsFromRectanglesWithCircles)->Unit(benchmark::kMillisecond);

void BM_NestingPartsPeerContourGroups(benchmark::State& state)
{
    PartsJob parts;
    // Filled once outside the loop, so only the grouping is timed.
    kcCadObjectList objects(false);
    for (kcCadObject* object : parts.sources)
        objects.AddTail(object);
    int groups = 0;
    for (auto _ : state) {
        std::unique_ptr<kdContourGroupList> shapes =
            parts.job.document->ContourGroupsFromObjects(&objects, parts.job.document->GetUnitsTolerance(), nullptr);
        // A null result counts as no shapes and ends in the error below.
        groups = shapes ? shapes->GetCount() : 0;
    }
    if (groups != kShapes)
        state.SkipWithError("not one shape per rectangle");
    state.counters["shapes"] = groups;
}
BENCHMARK(BM_NestingPartsPeerContourGroups)->Unit(benchmark::kMillisecond);

} // namespace
