// A binary STL of 5,000,000 facets (a wavy height field of 1581 x 1581 cells, two facets a
// cell, every facet with its own corners as files carry them), written once to a temporary
// file. The reader's reading (the facets into a new mesh) runs beside a plain loop that reads the
// same file's 50-byte facets into the same kind of new mesh; its merging (vertices, then face
// normals) and the whole reader are timed apart. Counter: facets per second. A field of about a
// million facets, sound and with corners that are not numbers, times the merge and the reader on
// both.
// Then the same model rasterised into a 2000 x 2000 height grid, flat and wrapped round an axis,
// beside the grid's own triangle drawing called directly.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "calc/models/triIndexedTriMesh.h"
#include "calc/models/triModel.h"
#include "calc/models/triRasterise.h"
#include "components/cmMeshModel.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace {

constexpr int kCells = 1581;
constexpr uint32_t kFacets = 2u * kCells * kCells;

float Height(int i, int j) { return float(std::sin(i * 0.01) * std::cos(j * 0.013) * 5.0); }

// A binary STL of the wavy field over cells x cells cells, two facets a cell; with nanEvery, every
// nanEvery-th facet has one corner that is not a number.
std::string WriteField(const std::string& name, int cells, uint32_t nanEvery = 0)
{
    // The files' folder, removed at exit (the large file is 250 MB).
    static const System::TemporaryFolderScope folder("calvora-bench-");
    const std::filesystem::path file = folder.path / name;
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    char header[80] = "binary height field";
    std::fwrite(header, 1, sizeof header, out);
    const uint32_t facets = 2u * uint32_t(cells) * uint32_t(cells);
    std::fwrite(&facets, 4, 1, out);
    uint32_t written = 0;
    const auto facet = [&](float(&&c)[9]) {
        if (nanEvery > 0 && written % nanEvery == nanEvery / 2)
            c[written % 9] = std::numeric_limits<float>::quiet_NaN();
        const float normal[3] = {0, 0, 1};
        const uint16_t attributes = 0;
        std::fwrite(normal, 4, 3, out);
        std::fwrite(c, 4, 9, out);
        std::fwrite(&attributes, 2, 1, out);
        ++written;
    };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            const float x0 = float(i), x1 = float(i + 1), y0 = float(j), y1 = float(j + 1);
            facet({x0, y0, Height(i, j), x1, y0, Height(i + 1, j), x1, y1, Height(i + 1, j + 1)});
            facet({x0, y0, Height(i, j), x1, y1, Height(i + 1, j + 1), x0, y1, Height(i, j + 1)});
        }
    std::fclose(out);
    return file.string();
}

const std::string& StlFile()
{
    static const std::string path = WriteField("field.stl", kCells);
    return path;
}

void SetFacetRate(benchmark::State& state, uint32_t facets = kFacets)
{
    state.counters["facets/s"] =
        benchmark::Counter(double(facets) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The peer: the header, then the facets in blocks of 4096, each copied into the same result a
// reader gives, a mesh made for the file (its blocks new for every file, so their first writes
// fault the pages in): face i with the corners 3i to 3i + 2 and the facet's normal, the corners in
// the vertex array. With touched set, the same mesh is written again for every file instead: the
// floor of reading, the file's bytes without the memory's first writes.
void PlainFacetLoop(benchmark::State& state, bool touched)
{
    const std::string& path = StlFile();
    std::vector<unsigned char> block(4096 * 50);
    std::unique_ptr<triIndexedTriMesh> mesh;
    if (touched) {
        mesh = std::make_unique<triIndexedTriMesh>(int32_t(kFacets), 3 * kFacets);
        std::memset(mesh->GetFaces(), 0, sizeof(triFace) * kFacets);
        std::memset(mesh->GetVertices().GetData(), 0, sizeof(triVertex) * 3 * kFacets);
    }
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        unsigned char header[84];
        if (std::fread(header, 1, sizeof header, in) != sizeof header)
            state.SkipWithError("short file");
        uint32_t count = 0;
        std::memcpy(&count, header + 80, 4);
        if (!touched)
            mesh = std::make_unique<triIndexedTriMesh>(int32_t(count), 3 * count);
        triFace* faces = mesh->GetFaces();
        triVertex* vertices = mesh->GetVertices().GetData();
        for (uint32_t first = 0; first < count; first += 4096) {
            const uint32_t n = std::min<uint32_t>(4096, count - first);
            if (std::fread(block.data(), 50, n, in) != n)
                state.SkipWithError("short file");
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t i = first + k;
                faces[i].v[0] = int32_t(3 * i);
                faces[i].v[1] = int32_t(3 * i + 1);
                faces[i].v[2] = int32_t(3 * i + 2);
                std::memcpy(faces[i].normal, &block[size_t(k) * 50], 12);
                std::memcpy(&vertices[size_t(3) * i], &block[size_t(k) * 50 + 12], 36);
            }
        }
        std::fclose(in);
        benchmark::DoNotOptimize(vertices);
        if (!touched)
            mesh.reset();
    }
    SetFacetRate(state);
}
void BM_StlPlainFacetLoop(benchmark::State& state) { PlainFacetLoop(state, false); }
BENCHMARK(BM_StlPlainFacetLoop)->Unit(benchmark::kMillisecond);
void BM_StlPlainFacetLoopTouchedMesh(benchmark::State& state) { PlainFacetLoop(state, true); }
BENCHMARK(BM_StlPlainFacetLoopTouchedMesh)->Unit(benchmark::kMillisecond);

// The reader's reading: the file's facets into a new mesh, nothing merged.
void BM_StlRead(benchmark::State& state)
{
    const std::string& path = StlFile();
    for (auto _ : state) {
        std::unique_ptr<triIndexedTriMesh> mesh = triModel::ReadBinaryStlFacets(path, nullptr);
        if (!mesh)
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(mesh.get());
    }
    SetFacetRate(state);
}
BENCHMARK(BM_StlRead)->Unit(benchmark::kMillisecond);

// The reader's merging of what it read: vertices merged (exact repeats first), face normals
// computed. The reading before it is not timed.
void TimeMerge(benchmark::State& state, const std::string& path, uint32_t facets)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<triIndexedTriMesh> mesh = triModel::ReadBinaryStlFacets(path, nullptr);
        if (!mesh)
            state.SkipWithError("not read");
        state.ResumeTiming();
        mesh->MergeVertices(false);
        mesh->ComputeFaceNormals();
        benchmark::DoNotOptimize(mesh->GetVertexCount());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    SetFacetRate(state, facets);
}
void BM_StlMerge(benchmark::State& state) { TimeMerge(state, StlFile(), kFacets); }
BENCHMARK(BM_StlMerge)->Unit(benchmark::kMillisecond);

// The whole reader: facets read (those with corners that are not numbers left out, with the one
// message, not shown here), vertices merged, face normals computed.
void TimeWholeRead(benchmark::State& state, const std::string& path, uint32_t facets)
{
    struct Quiet : MessageHandler {
        int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return 1; }
    } quiet;
    MessageHandler* saved = InstallMessageHandler(&quiet);
    for (auto _ : state) {
        triModel model;
        if (!model.ReadStl(path, nullptr))
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(model.GetTriangleCount());
    }
    InstallMessageHandler(saved);
    SetFacetRate(state, facets);
}
void BM_StlReadAndMerge(benchmark::State& state) { TimeWholeRead(state, StlFile(), kFacets); }
BENCHMARK(BM_StlReadAndMerge)->Unit(benchmark::kMillisecond);

// A field of 999,698 facets, sound (argument 0) and with a corner that is not a number in every
// seventh facet (argument 1): the merge alone over every facet as read (those corners kept), and
// the whole reader, which leaves those facets out. The values must not steer the merge's time:
// the two stay within 1.5x of each other.
constexpr int kMillionCells = 707;
constexpr uint32_t kMillionFacets = 2u * kMillionCells * kMillionCells;
const std::string& MillionFile(bool withNaN)
{
    static const std::string sound = WriteField("sound.stl", kMillionCells);
    static const std::string odd = WriteField("nan.stl", kMillionCells, 7);
    return withNaN ? odd : sound;
}
void BM_StlMillionMerge(benchmark::State& state) { TimeMerge(state, MillionFile(state.range(0) != 0), kMillionFacets); }
BENCHMARK(BM_StlMillionMerge)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
void BM_StlMillionRead(benchmark::State& state)
{
    TimeWholeRead(state, MillionFile(state.range(0) != 0), kMillionFacets);
}
BENCHMARK(BM_StlMillionRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// -- Rasterising the file's model into a 2000 x 2000 grid over its bounds, through the
// model's triangle walk, beside RenderTriangle called directly on the same triangles.

constexpr int kGridCells = 2000;

const triModel& FieldModel()
{
    static const std::unique_ptr<triModel> model = [] {
        auto m = std::make_unique<triModel>();
        m->ReadStl(StlFile(), nullptr);
        return m;
    }();
    return *model;
}

// The field bent round the X axis: its Y becomes the angle (one turn over its width), its height
// added to a radius of 200.
constexpr double kWrapRadius = 200;
const triModel& WrappedFieldModel()
{
    static const std::unique_ptr<triModel> model = [] {
        auto m = std::make_unique<triModel>();
        std::unique_ptr<triIndexedTriMesh> mesh = FieldModel().GetMesh(0)->Clone();
        triVertexArray& v = mesh->GetVertices();
        for (uint32_t i = 0; i < v.GetCount(); ++i) {
            const double angle = double(v[i].y) / kCells * 2 * 3.14159265358979323846;
            const double r = kWrapRadius + v[i].z;
            v[i] = {v[i].x, float(-r * std::sin(angle)), float(-r * std::cos(angle))};
        }
        mesh->InvalidateBounds();
        m->AddMesh(std::move(mesh));
        return m;
    }();
    return *model;
}

std::unique_ptr<cmMeshModel> FlatGrid()
{
    auto grid = std::make_unique<cmMeshModel>(kGridCells, kGridCells, double(kCells), double(kCells));
    return grid;
}

std::unique_ptr<cmMeshModel> WrappedGrid()
{
    const double size = 2 * 3.14159265358979323846 * kWrapRadius;
    auto grid = std::make_unique<cmMeshModel>(kGridCells, kGridCells, double(kCells), size);
    grid->SetOrigin(0.0f, float(-size / 2), 0.0f);
    return grid;
}

void SetRasterRate(benchmark::State& state, int64_t triangles)
{
    state.counters["triangles/s"] =
        benchmark::Counter(double(triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RasteriseFlatDirect(benchmark::State& state)
{
    const triIndexedTriMesh& mesh = *FieldModel().GetMesh(0);
    std::unique_ptr<cmMeshModel> grid = FlatGrid();
    for (auto _ : state) {
        state.PauseTiming();
        grid = FlatGrid();
        state.ResumeTiming();
        const triVertexArray& v = mesh.GetVertices();
        for (int32_t f = 0; f < mesh.GetFaceCount(); ++f) {
            const triFace& face = mesh.GetFaces()[f];
            const auto corner = [&](int k) {
                const triVertex& p = v[size_t(face.v[k])];
                return gePoint3(p.x, p.y, p.z);
            };
            grid->RenderTriangle(corner(0), corner(1), corner(2), true);
        }
        benchmark::DoNotOptimize(grid->GetData());
    }
    SetRasterRate(state, mesh.GetFaceCount());
}
BENCHMARK(BM_RasteriseFlatDirect)->Unit(benchmark::kMillisecond);

void BM_RasteriseFlat(benchmark::State& state)
{
    const triModel& model = FieldModel();
    std::unique_ptr<cmMeshModel> grid;
    for (auto _ : state) {
        state.PauseTiming();
        grid = FlatGrid();
        state.ResumeTiming();
        triRasteriseContext context;
        context.grid = grid.get();
        context.total = model.GetTriangleCount();
        model.ForEachTriangle(RasteriseTriangle, &context);
        benchmark::DoNotOptimize(grid->GetData());
    }
    SetRasterRate(state, model.GetTriangleCount());
}
BENCHMARK(BM_RasteriseFlat)->Unit(benchmark::kMillisecond);

// The wrapped walk on the bent field (unwrapping, sag splits at the modelling forms' 0.5 mm, the
// seam's second copies); its peer draws the same number of flat triangles directly.
void BM_RasteriseWrapped(benchmark::State& state)
{
    const triModel& model = WrappedFieldModel();
    std::unique_ptr<cmMeshModel> grid;
    int64_t drawn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid = WrappedGrid();
        state.ResumeTiming();
        triWrappedRasteriseContext context;
        context.grid = grid.get();
        context.total = model.GetTriangleCount();
        context.radius = kWrapRadius;
        model.ForEachTriangle(RasteriseWrappedTriangle, &context);
        drawn = context.drawn;
        benchmark::DoNotOptimize(grid->GetData());
    }
    SetRasterRate(state, model.GetTriangleCount());
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_RasteriseWrapped)->Unit(benchmark::kMillisecond);

} // namespace
