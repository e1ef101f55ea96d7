// The job setup's live datum edit on a job of 100,000 vectors: a datum change (bottom left to
// centre and back) through ApplyToJob with a composite that answers at once, and Cancel's one
// inverse through RevertJob, each against TransformAllObjects of the same matrix alone. The edit
// should cost at most 1.2 times the transform alone and stay under 150 ms.
#include <benchmark/benchmark.h>

#include "bench/BenchSquares.h"
#include "cad/kcCadLayer.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/uiJobTransforms.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr int kVectors = 100000;

// The job's objects through the document; the composite and sheets answer at once.
class FastCompositeJob : public uiJobTarget {
public:
    explicit FastCompositeJob(KorvaneCadDoc& document) : m_document(document) {}
    geBox2 GetVectorExtents() override
    {
        geBox2 box;
        m_document.GetVectorExtents(box);
        return box;
    }
    bool ShowComposite3dView(bool, bool) override { return true; }
    void UpdateSheetsFromMaterial() override {}
    void TransformAllObjects(const geMatrix3& matrix) override { m_document.TransformAllObjects(matrix); }
    void ZoomToMaterial(double) override {}

private:
    KorvaneCadDoc& m_document;
};

struct Job {
    Job()
    {
        document.GetLayers().AddLayer(std::make_unique<kcCadLayer>("Layer 1"), -1);
        bench_squares::AddSquares(document, kVectors, false);
        block.SetBlock(true, 500, 800, 20, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
    }
    mcToolpathManager toolpaths;
    KorvaneCadDoc document{&toolpaths};
    mcMaterialBlock block;
    FastCompositeJob target{document};
};

Job& SharedJob()
{
    static Job job;
    return job;
}

// The datum to the centre and back: two edits, each one translation of every object.
void BM_DatumChangeApplied(benchmark::State& state)
{
    Job& job = SharedJob();
    for (auto _ : state) {
        uiJobDatumState datum(&job.block);
        datum.edited.SetXYOrigin(mcMaterialBlock::XYCentre, {0, 0});
        benchmark::DoNotOptimize(ApplyToJob(datum, kJobChangeDatum, &job.target));
        RevertJob(datum, &job.target);
    }
}
BENCHMARK(BM_DatumChangeApplied)->Unit(benchmark::kMillisecond);

// The floor: the same two translations straight through the document.
void BM_TransformAllObjectsAlone(benchmark::State& state)
{
    Job& job = SharedJob();
    const geMatrix3 there = geMatrix3::translation({-250, -400}), back = geMatrix3::translation({250, 400});
    for (auto _ : state) {
        job.document.TransformAllObjects(there);
        job.document.TransformAllObjects(back);
    }
}
BENCHMARK(BM_TransformAllObjectsAlone)->Unit(benchmark::kMillisecond);

} // namespace
