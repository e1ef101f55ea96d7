// Saving and loading a large job (a working relief of 16 million cells, 50 components, 200
// toolpaths, 10,000 vectors) in MB of file a second, with the time of each storage; against the
// floor of the same stream bytes written and read through libgsf alone. The grids' own encoder
// (LZMA) is timed apart, so that what the job file adds around it can be set against the copy:
//   save - pack  vs  copy write,  load - unpack  vs  copy read.
// Inside BM_SaveJob the encoders are also timed through their seams (GridLzma_s, BitmapLzma_s),
// and OutsideEncoders_s is the rest of the save, the figure to set against BM_CopyWrite; BM_LoadJob
// does the same with the decoders' seams, its OutsideEncoders_s set against BM_CopyRead.
#include <benchmark/benchmark.h>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdVersionRecord.h"
#include "foundation/files/LzmaCodec.h"
#include "foundation/files/utSSFile.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr int kComponents = 50, kToolpaths = 200, kVectors = 10000, kMovesPerToolpath = 2000;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The encoders inside a save, timed through their compressor seams: the grids' LZMA (every
// height grid of the model manager's stream) and the bitmaps' (the working relief's preview
// picture in the 2D data).
double g_gridLzmaSeconds = 0, g_bitmapLzmaSeconds = 0;
template <class F> int TimeInto(double& counter, F&& encode)
{
    const Clock::time_point t = Clock::now();
    const int result = encode();
    counter += Seconds(t);
    return result;
}
template <double* Counter> int TimedCompressPieces(uint8_t* dest, size_t* destLen, const LzmaPiece* pieces,
                                                   size_t count, uint8_t* props, size_t* propsLen, int level,
                                                   unsigned dictSize, int lc, int lp, int pb, int fb, int numThreads)
{
    return TimeInto(*Counter, [&] {
        return LzmaCompressPieces(dest, destLen, pieces, count, props, propsLen, level, dictSize, lc, lp, pb, fb,
                                  numThreads);
    });
}

// The load's figures are CPU time: on a shared machine a pinned run's wall clock counts the other
// programs too, and CPU time is what the copy's CPU column holds.
double CpuNow() { return double(std::clock()) / CLOCKS_PER_SEC; }
template <class F> int CpuTimeInto(double& counter, F&& decode)
{
    const double t = CpuNow();
    const int result = decode();
    counter += CpuNow() - t;
    return result;
}

// The decoders inside a load, through their seams as the encoders.
template <double* Counter> int TimedUncompressAfterHead(uint8_t* head, size_t headSize, LzmaBlock& rest,
                                                        size_t maxLength, const uint8_t* src, size_t srcLen,
                                                        const uint8_t* props, size_t propsSize)
{
    return CpuTimeInto(*Counter, [&] {
        return LzmaUncompressAfterHead(head, headSize, rest, maxLength, src, srcLen, props, propsSize);
    });
}
template <double* Counter> int TimedUncompress(std::vector<uint8_t>& out, size_t maxLength, const uint8_t* src,
                                               size_t srcLen, const uint8_t* props, size_t propsSize)
{
    return CpuTimeInto(*Counter, [&] { return LzmaUncompress(out, maxLength, src, srcLen, props, propsSize); });
}

// Message boxes answer at once; the last one is kept for a benchmark that fails.
class Silent : public MessageHandler {
public:
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        last = text;
        return IDOK;
    }
    std::string last;
};

// A toolpath of straight moves along a zig-zag, the shape a pocket's passes have.
std::unique_ptr<mcToolpath> MakeToolpath(int index)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    auto t = std::make_unique<mcToolpath>("Pocket " + std::to_string(index), std::make_unique<mcEndMillTool>(data),
                                          mcToolpathPosData(), nullptr);
    std::vector<uint8_t> moves;
    auto put = [&moves](int32_t type, float sx, float sy, float sz, float ex, float ey, float ez) {
        const float values[6] = {sx, sy, sz, ex, ey, ez};
        const int32_t size = 32;
        const size_t at = moves.size();
        moves.resize(at + 32);
        std::memcpy(&moves[at], &type, 4);
        std::memcpy(&moves[at + 4], values, 24);
        std::memcpy(&moves[at + 28], &size, 4);
    };
    float x = 0, y = float(index);
    put(9, 0, y, 20, 0, y, 20); // the start, at safe Z
    for (int i = 0; i < kMovesPerToolpath; ++i) {
        const float nx = (i % 2) ? 0.0f : 1000.0f;
        put(3, x, y, -2, nx, y + 0.5f, -2);
        x = nx;
        y += 0.5f;
    }
    put(10, x, y, 20, x, y, 20); // the end record
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[moves.size()]);
    std::memcpy(buffer.get(), moves.data(), moves.size());
    t->SetMoves(std::move(buffer), int32_t(moves.size()));
    t->SetString("EditingDialog", "uiPocketMachineForm");
    return t;
}

// The large job, made once: it is the open document while the benchmarks run.
struct LargeJob {
    LargeJob()
    {
        RegisterDocumentClasses();
        InstallMessageHandler(&silent);
        block.SetBlock(true, 4000, 4000, 50, 0, {0, 0}, 0);
        InstallJobHooks({{}, [this] { return &block; }, [this] { return &block; }});
        folder = System::MakeTemporaryFolder("calvora-bench-job-");
        path = (folder / "large.kjb3d").string();
        document = std::make_unique<KorvaneCadDoc>(&manager);
        auto layer = std::make_unique<kcCadLayer>("Vectors");
        kcCadLayer* vectors = layer.get();
        document->GetLayers().AddLayer(std::move(layer), -1);
        document->GetLayers().SetActiveLayer(vectors);
        for (int i = 0; i < kVectors; ++i) {
            auto contour = std::make_unique<kdContour>(-1, 0.001);
            const double cx = (i % 100) * 40.0, cy = (i / 100) * 40.0;
            contour->AddLine2D({cx, cy}, {cx + 30, cy}, kdSpan::TypeLine);
            contour->AddLine2D({cx + 30, cy}, {cx + 30, cy + 30}, kdSpan::TypeLine);
            contour->AddLine2D({cx + 30, cy + 30}, {cx, cy + 30}, kdSpan::TypeLine);
            contour->AddLine2D({cx, cy + 30}, {cx, cy}, kdSpan::TypeLine);
            vectors->AddObject(std::make_unique<kcCadContour>(std::move(contour)), false);
        }
        KorvaneModelManager* models = document->GetModelManager();
        models->CreateWorkingModel(16000000, false, false);
        rlfDrawableRelief* working = models->GetWorkingRelief();
        const double cell = working->GetCellSizeX();
        for (int i = 0; i < kComponents; ++i) {
            auto relief = std::make_unique<rlfDrawableRelief>(300, 300, 300 * cell, 300 * cell);
            relief->SetOrigin(float((i % 10) * 380 * cell), float((i / 10) * 380 * cell), 0.0f);
            for (int r = 0; r < 300; ++r)
                for (int c = 0; c < 300; ++c) {
                    const double dx = c - 150.0, dy = r - 150.0;
                    relief->SetHeight(c, r, float(std::max(0.0, 10.0 - (dx * dx + dy * dy) / 2500.0)));
                }
            models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Dome " + std::to_string(i), false,
                                           nullptr, true, false);
            grids.push_back(std::move(relief));
        }
        models->UpdateCompositeModel(false, false);
        for (int i = 0; i < kToolpaths; ++i)
            manager.Add(MakeToolpath(i));
        document->SaveJobFile(path, "Calvora", true, true);
        fileSize = fs::file_size(path);
    }
    ~LargeJob()
    {
        document.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // The job's grids, as the model manager's stream packs them.
    std::vector<const cmMeshModel*> Grids() const
    {
        std::vector<const cmMeshModel*> all{document->GetModelManager()->GetCompositeRelief(),
                                            document->GetModelManager()->GetWorkingRelief()};
        for (const auto& grid : grids)
            all.push_back(grid.get());
        return all;
    }

    Silent silent;
    mcMaterialBlock block;
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    std::vector<std::unique_ptr<cmMeshModel>> grids;
    fs::path folder;
    std::string path;
    uint64_t fileSize = 0;
};

LargeJob& Job()
{
    static LargeJob job;
    return job;
}

// Every storage and stream of the saved job, in the order the job file holds them.
struct Stream {
    std::string storage, name;
    std::vector<uint8_t> bytes;
};
std::vector<Stream> ReadStreams(const std::string& path)
{
    const char* const names[][2] = {{"VersionData", "Version"},       {"VectorData", "MaterialSize"},
                                    {"VectorData", "DocumentData"},   {"VectorData", "2dDataV2"},
                                    {"ModelObjects", "ObjectData"},   {"Toolpaths", "ToolpathData"},
                                    {"Toolpaths", "ToolpathPosData"}, {"Toolpaths", "Simulation"}};
    std::vector<Stream> streams;
    utSSFile file;
    file.Open(path, kRead);
    for (const auto& [storage, name] : names) {
        if (!file.OpenStorage(storage, kRead))
            continue;
        CompoundStreamFile stream;
        if (file.OpenStream(name, stream, kRead)) {
            std::vector<uint8_t> bytes(size_t(stream.GetLength()));
            stream.Read(bytes.data(), bytes.size());
            streams.push_back({storage, name, std::move(bytes)});
        }
        file.CloseStorage();
    }
    return streams;
}

void BM_SaveJob(benchmark::State& state)
{
    LargeJob& job = Job();
    const std::string target = (job.folder / "saved.kjb3d").string();
    std::map<std::string, double> storages;
    const LzmaPiecesCompressor savedBitmap = kcCadBitmap::SetCompressor(&TimedCompressPieces<&g_bitmapLzmaSeconds>);
    const LzmaPiecesCompressor savedGrid = cmMeshModel::SetCompressor(&TimedCompressPieces<&g_gridLzmaSeconds>);
    g_bitmapLzmaSeconds = g_gridLzmaSeconds = 0;
    double total = 0;
    for (auto _ : state) {
        // The steps of SaveJobFile, each timed (a headless save writes no previews).
        utSSFile file;
        Clock::time_point t = Clock::now();
        file.Create(target, kCreate);
        job.document->WriteVersionData(file, target, "Calvora");
        storages["VersionData_s"] += Seconds(t);
        t = Clock::now();
        job.document->WriteVectorData(file, target, nullptr);
        storages["VectorData_s"] += Seconds(t);
        t = Clock::now();
        job.document->WriteModelObjects(file, target, GUID::Null(), nullptr);
        storages["ModelObjects_s"] += Seconds(t);
        t = Clock::now();
        job.document->WriteToolpaths(file, target, nullptr);
        storages["Toolpaths_s"] += Seconds(t);
        t = Clock::now();
        file.Close();
        storages["Close_s"] += Seconds(t);
    }
    kcCadBitmap::SetCompressor(savedBitmap);
    cmMeshModel::SetCompressor(savedGrid);
    for (const auto& [name, seconds] : storages)
        total += seconds;
    storages["BitmapLzma_s"] = g_bitmapLzmaSeconds;
    storages["GridLzma_s"] = g_gridLzmaSeconds;
    // What the job file adds around the encoders: the figure set against the copy's write.
    storages["OutsideEncoders_s"] = total - g_bitmapLzmaSeconds - g_gridLzmaSeconds;
    for (const auto& [name, seconds] : storages)
        state.counters[name] = seconds / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations() * job.fileSize));
}
BENCHMARK(BM_SaveJob)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The drawing's stream alone ("2dDataV2": 10,000 contours and the relief's preview picture)
// written into memory, the time of the preview's encoder left out: the archive's own share of a
// save, without the compound file or the disk.
void BM_SaveVectorsToMemory(benchmark::State& state)
{
    LargeJob& job = Job();
    const LzmaPiecesCompressor savedBitmap = kcCadBitmap::SetCompressor(&TimedCompressPieces<&g_bitmapLzmaSeconds>);
    for (auto _ : state) {
        g_bitmapLzmaSeconds = 0;
        const Clock::time_point t = Clock::now();
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        job.document->SerializeCadData(ar, job.document->GetLayers());
        benchmark::DoNotOptimize(stream.Bytes().data());
        state.SetIterationTime(Seconds(t) - g_bitmapLzmaSeconds);
    }
    kcCadBitmap::SetCompressor(savedBitmap);
}
BENCHMARK(BM_SaveVectorsToMemory)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_SaveJobFile(benchmark::State& state)
{
    LargeJob& job = Job();
    const std::string target = (job.folder / "whole.kjb3d").string();
    for (auto _ : state)
        if (!job.document->SaveJobFile(target, "Calvora", true, true)) {
            state.SkipWithError(("the job was not saved: " + job.silent.last).c_str());
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations() * job.fileSize));
}
BENCHMARK(BM_SaveJobFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Loading into a new document while the large one waits aside: its toolpaths stay in the
// program's manager and the load reads into a manager of its own. BM_LoadJob takes the steps of
// LoadJobFile one by one, each timed in CPU seconds (FinishLoad_s: the composite and what follows
// the reads).
void BM_LoadJob(benchmark::State& state)
{
    LargeJob& job = Job();
    std::map<std::string, double> storages;
    const LzmaDecompressor savedBitmap = kcCadBitmap::SetDecompressor(&TimedUncompress<&g_bitmapLzmaSeconds>);
    const LzmaHeadDecompressor savedGrid = cmMeshModel::SetDecompressor(&TimedUncompressAfterHead<&g_gridLzmaSeconds>);
    g_bitmapLzmaSeconds = g_gridLzmaSeconds = 0;
    double total = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        mcToolpathManager manager;
        auto loaded = std::make_unique<KorvaneCadDoc>(&manager);
        state.ResumeTiming();
        utSSFile file;
        kcdVersionRecord record;
        record.path = job.path;
        GUID componentId = GUID::Null();
        auto step = [&](const char* name, auto&& run) {
            const double t = CpuNow();
            const bool ok = run();
            storages[name] += CpuNow() - t;
            failed = failed || !ok;
        };
        step("VersionData_s",
             [&] { return file.Open(job.path, kRead) && loaded->ReadVersionData(file, job.path, record); });
        step("VectorData_s", [&] {
            return loaded->ReadVectorData(file, true, job.path, record, &loaded->GetLayers(), GetJobMaterialBlock());
        });
        step("Toolpaths_s", [&] { return loaded->ReadToolpaths(file, job.path, record); });
        step("ModelObjects_s", [&] { return loaded->ReadModelObjects(file, job.path, record, componentId); });
        step("Close_s", [&] {
            file.Close();
            return true;
        });
        step("FinishLoad_s", [&] { return loaded->FinishJobLoad(record); });
        state.PauseTiming();
        if (failed) {
            state.SkipWithError(
                ("the job did not load: " + job.silent.last + KorvaneCadDoc::GetLastStreamError()).c_str());
            break;
        }
        loaded.reset();
        state.ResumeTiming();
    }
    kcCadBitmap::SetDecompressor(savedBitmap);
    cmMeshModel::SetDecompressor(savedGrid);
    if (failed)
        return;
    for (const auto& [name, seconds] : storages)
        total += seconds;
    storages["BitmapLzma_s"] = g_bitmapLzmaSeconds;
    storages["GridLzma_s"] = g_gridLzmaSeconds;
    // What the job file adds around the decoders: the figure set against the copy's read.
    storages["OutsideEncoders_s"] = total - g_bitmapLzmaSeconds - g_gridLzmaSeconds;
    for (const auto& [name, seconds] : storages)
        state.counters[name] = seconds / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations() * job.fileSize));
}
BENCHMARK(BM_LoadJob)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_LoadJobFile(benchmark::State& state)
{
    LargeJob& job = Job();
    for (auto _ : state) {
        state.PauseTiming();
        mcToolpathManager manager;
        auto loaded = std::make_unique<KorvaneCadDoc>(&manager);
        state.ResumeTiming();
        const bool loadedOk = loaded->LoadJobFile(job.path);
        state.PauseTiming();
        if (!loadedOk) {
            state.SkipWithError(
                ("the job did not load: " + job.silent.last + KorvaneCadDoc::GetLastStreamError()).c_str());
            break;
        }
        loaded.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * job.fileSize));
}
BENCHMARK(BM_LoadJobFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The grids' encoder alone: packing every grid of the job, and unpacking it.
void BM_GridsPack(benchmark::State& state)
{
    const std::vector<const cmMeshModel*> grids = Job().Grids();
    for (auto _ : state)
        for (const cmMeshModel* grid : grids) {
            cmPackedHeights pack;
            benchmark::DoNotOptimize(grid->WriteToArchive(pack));
        }
}
BENCHMARK(BM_GridsPack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_GridsUnpack(benchmark::State& state)
{
    std::vector<cmPackedHeights> packs;
    for (const cmMeshModel* grid : Job().Grids()) {
        packs.emplace_back();
        grid->WriteToArchive(packs.back());
    }
    for (auto _ : state)
        for (const cmPackedHeights& pack : packs) {
            cmMeshModel grid;
            std::string error;
            benchmark::DoNotOptimize(grid.InitialiseFromWriteData(pack, error));
        }
}
BENCHMARK(BM_GridsUnpack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peer: the job's stream bytes, as they are, written into a compound file and read back
// through libgsf alone.
void BM_CopyWrite(benchmark::State& state)
{
    LargeJob& job = Job();
    const std::vector<Stream> streams = ReadStreams(job.path);
    const std::string target = (job.folder / "copy.kjb3d").string();
    gsf_init();
    for (auto _ : state) {
        GError* error = nullptr;
        GsfOutput* sink = gsf_output_stdio_new(target.c_str(), &error);
        GsfOutfile* root = gsf_outfile_msole_new(sink);
        std::map<std::string, GsfOutfile*> storages;
        for (const Stream& s : streams) {
            GsfOutfile*& storage = storages[s.storage];
            if (!storage)
                storage = GSF_OUTFILE(gsf_outfile_new_child(root, s.storage.c_str(), TRUE));
            GsfOutput* out = gsf_outfile_new_child(storage, s.name.c_str(), FALSE);
            gsf_output_write(out, s.bytes.size(), s.bytes.data());
            gsf_output_close(out);
            g_object_unref(out);
        }
        for (auto& [name, storage] : storages) {
            gsf_output_close(GSF_OUTPUT(storage));
            g_object_unref(storage);
        }
        gsf_output_close(GSF_OUTPUT(root));
        g_object_unref(root);
        g_object_unref(sink);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * fs::file_size(target)));
}
BENCHMARK(BM_CopyWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_CopyRead(benchmark::State& state)
{
    LargeJob& job = Job();
    const std::vector<Stream> streams = ReadStreams(job.path);
    gsf_init();
    uint64_t read = 0;
    for (auto _ : state) {
        GError* error = nullptr;
        GsfInput* input = gsf_input_stdio_new(job.path.c_str(), &error);
        GsfInfile* root = gsf_infile_msole_new(input, &error);
        g_object_unref(input);
        for (const Stream& s : streams) {
            GsfInput* storage = gsf_infile_child_by_name(root, s.storage.c_str());
            GsfInput* in = gsf_infile_child_by_name(GSF_INFILE(storage), s.name.c_str());
            std::vector<uint8_t> bytes(size_t(gsf_input_size(in)));
            gsf_input_read(in, bytes.size(), bytes.data());
            read += bytes.size();
            benchmark::DoNotOptimize(bytes.data());
            g_object_unref(in);
            g_object_unref(storage);
        }
        g_object_unref(root);
    }
    benchmark::DoNotOptimize(read);
    state.SetBytesProcessed(int64_t(state.iterations() * job.fileSize));
}
BENCHMARK(BM_CopyRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
