#include "forms/modelling/uiModelTriangulator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

#include "calc/models/triIndexedTriMesh.h"
#include "components/cmMeshModel.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "shapes/triGreedyMesh.h"
#include "shapes/triHeightMap.h"

namespace {

constexpr const char* kKeyTriangles = "NumberOfTriangles";
constexpr const char* kKeyErrorMM = "MaxErrorMM";
constexpr const char* kKeyErrorInches = "MaxErrorINCHES";
constexpr const char* kKeyMethod = "LimitingMethod";
constexpr const char* kKeyBackFace = "BackFace";
constexpr int kStepEvery = 100;

// The triangulation's pools serve one triangulator at a time.
bool g_running = false;

bool HasHeight(float h) { return h != utFloatGrid::NoValue && !std::isnan(h); }

struct Corners {
    const cmMeshModel* grid;
    std::vector<const triMeshTriangle*>* useful;
};

// The triangulation's vertices lie on cells: the nearest one, halves away from 0 (as lround, and
// without its call).
int Cell(double v) { return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5); }

// A corner whose cell lies off the grid (never for the triangulation's own vertices). The cells
// of a grid the height field could be made for are numbered below it.
constexpr uint32_t kOffGrid = UINT32_MAX;

bool CornerHasHeight(const cmMeshModel& grid, const gePoint2& p)
{
    const int c = Cell(p.x), r = Cell(p.y);
    return grid.PointIsOnModel(c, r) && HasHeight(grid.GetHeight(c, r));
}

} // namespace

void uiTriangulateSettings::Check(bool metric)
{
    if (triangles < kMinTriangles)
        triangles = kMinTriangles;
    if (!(maxError > 0) || !std::isfinite(maxError))
        maxError = DefaultError(metric);
    if (limitingMethod < 0 || limitingMethod > 1)
        limitingMethod = 0;
    if (backFace < 0 || backFace > 2)
        backFace = 0;
}

uiTriangulateSettings uiTriangulateSettings::Read(bool metric)
{
    uiTriangulateSettings settings;
    settings.triangles = ProfileGetInt(kSection, kKeyTriangles, kDefaultTriangles);
    settings.maxError = ProfileGetDouble(kSection, metric ? kKeyErrorMM : kKeyErrorInches, DefaultError(metric));
    settings.limitingMethod = ProfileGetInt(kSection, kKeyMethod, 0);
    settings.backFace = ProfileGetInt(kSection, kKeyBackFace, 0);
    settings.Check(metric);
    return settings;
}

void uiTriangulateSettings::Write(bool metric) const
{
    ProfileSetInt(kSection, kKeyTriangles, triangles);
    ProfileSetDouble(kSection, metric ? kKeyErrorMM : kKeyErrorInches, maxError);
    ProfileSetInt(kSection, kKeyMethod, limitingMethod);
    ProfileSetInt(kSection, kKeyBackFace, backFace);
}

int FrontTriangleTarget(int triangles, int backFace) { return backFace == 1 ? triangles / 2 : triangles; }

std::vector<std::pair<int, int>> CollectBoundaryCells(const cmMeshModel& grid)
{
    std::vector<std::pair<int, int>> cells;
    const int columns = grid.GetColumns(), rows = grid.GetRows();
    if (grid.IsEmpty())
        return cells;
    const float* data = grid.GetData();
    const auto valued = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < columns && r < rows && HasHeight(data[c + int64_t(r) * columns]);
    };
    for (int r = 0; r < rows; ++r) {
        const float* row = data + int64_t(r) * columns;
        for (int c = 0; c < columns; ++c)
            if (!HasHeight(row[c]) && (valued(c - 1, r) || valued(c + 1, r) || valued(c, r - 1) || valued(c, r + 1)))
                cells.emplace_back(c, r);
    }
    return cells;
}

void ShuffleCells(std::vector<std::pair<int, int>>& cells, uint32_t seed)
{
    // The engine's output is fixed by the standard; the distributions are not, so the pick is
    // our own.
    std::mt19937 engine(seed);
    for (size_t i = cells.size(); i > 1; --i) {
        const size_t j = static_cast<size_t>(engine() % i);
        std::swap(cells[i - 1], cells[j]);
    }
}

uiModelTriangulator::uiModelTriangulator() = default;

uiModelTriangulator::~uiModelTriangulator()
{
    m_mesh.reset();
    if (m_owner) {
        triGreedyMesh::ClearPools();
        g_running = false;
    }
}

bool uiModelTriangulator::Start(const cmMeshModel& grid, bool mask)
{
    if (g_running && !m_owner)
        return false;
    const int columns = grid.GetColumns(), rows = grid.GetRows();
    if (columns < 2 || rows < 2)
        return false;
    if (m_owner) {
        m_mesh.reset();
        triGreedyMesh::ClearPools();
    }
    m_owner = g_running = true;
    m_grid = &grid;
    const double pixel = grid.GetPixelSize() > 0 ? grid.GetPixelSize() : 1.0;
    const float* cells = grid.GetData();
    int64_t missing = 0;
    m_map = std::make_unique<triHeightMap>(columns, rows, [&](int r, double* values) {
        const float* row = cells + int64_t(r) * columns;
        int64_t empty = 0;
        if (mask)
            for (int c = 0; c < columns; ++c) {
                const float h = row[c];
                const bool valued = (h != utFloatGrid::NoValue) & (h == h);
                empty += valued ? 0 : 1;
                values[c] = valued & (h != 0) ? 1.0 : 0.0;
            }
        else
            // valued ? h / pixel : 0, as a mask over the quotient's bits: the compiler keeps a
            // choice between numbers as a branch, and takes several cells at a time only this way.
            for (int c = 0; c < columns; ++c) {
                const float h = row[c];
                const uint64_t valued = (h != utFloatGrid::NoValue) & (h == h);
                empty += static_cast<int64_t>(1 - valued);
                const double scaled = double(h) / pixel;
                values[c] = std::bit_cast<double>(std::bit_cast<uint64_t>(scaled) & (0 - valued));
            }
        missing += empty;
    });
    m_allValued = missing == 0;
    m_mesh = std::make_unique<triGreedyMesh>();
    if (!m_mesh->Init(m_map.get())) {
        m_mesh.reset();
        return false;
    }
    // A grid with a height everywhere has no empty cell to seed.
    if (m_allValued)
        return true;
    std::vector<std::pair<int, int>> seeds = CollectBoundaryCells(grid);
    ShuffleCells(seeds, kSeed);
    for (const auto& [c, r] : seeds)
        m_mesh->InsertCell(c, r);
    return true;
}

double uiModelTriangulator::MaxError() const { return m_mesh ? m_mesh->MaxError() : 0.0; }

size_t uiModelTriangulator::TriangleCount() const { return m_mesh ? m_mesh->TriangleCount() : 0; }

bool uiModelTriangulator::RefineByNumber(int target, int full, utProgressBar* progress)
{
    if (!m_mesh)
        return false;
    const size_t wanted = static_cast<size_t>(std::max(target, 0));
    long countdown = 0;
    bool cancelled = false;
    while (m_mesh->TriangleCount() < wanted) {
        if (!m_mesh->InsertNext())
            break;
        if (progress && --countdown <= 0) {
            const size_t count = m_mesh->TriangleCount();
            progress->SetPercentProgress(full > 0 ? static_cast<int>(int64_t(count) * 100 / full) : 100);
            if (progress->IsCancelled()) {
                cancelled = true;
                break;
            }
            countdown = std::max<long>(1, static_cast<long>(count / 100));
        }
    }
    if (cancelled)
        return false;
    // Triangles wholly over empty cells are dropped from the mesh: make up for them, ending when
    // no further point can be inserted.
    const int useful = CountUseful();
    if (useful < target) {
        const size_t dropped = m_mesh->TriangleCount() - static_cast<size_t>(useful);
        while (m_mesh->TriangleCount() < wanted + dropped && m_mesh->InsertNext()) {}
    }
    return true;
}

bool uiModelTriangulator::RefineByError(double limit, utProgressBar* progress,
                                        const std::function<std::string(double)>& text)
{
    if (!m_mesh)
        return false;
    for (int i = 0; i < kMaxInsertions; ++i) {
        if (!m_mesh->InsertNext() || m_mesh->MaxError() <= limit)
            break;
        if (progress && (i + 1) % kStepEvery == 0) {
            if (text)
                progress->SetText(text(m_mesh->MaxError()), true);
            progress->StepProgress();
            if (progress->IsCancelled())
                return false;
        }
    }
    return true;
}

void uiModelTriangulator::RefineFlat()
{
    if (!m_mesh)
        return;
    for (int i = 0; i < kMaxInsertions; ++i)
        if (!m_mesh->InsertNext() || m_mesh->MaxError() <= kFlatError)
            break;
}

std::vector<const triMeshTriangle*> uiModelTriangulator::UsefulTriangles() const
{
    std::vector<const triMeshTriangle*> useful;
    if (!m_mesh || !m_grid)
        return useful;
    useful.reserve(m_mesh->TriangleCount());
    Corners corners{m_grid, &useful};
    if (m_allValued)
        m_mesh->ForEachTriangle(
            [](const triMeshTriangle& t, void* user) { static_cast<Corners*>(user)->useful->push_back(&t); }, &corners);
    else
        m_mesh->ForEachTriangle(
            [](const triMeshTriangle& t, void* user) {
                auto* c = static_cast<Corners*>(user);
                for (int i = 0; i < 3; ++i)
                    if (CornerHasHeight(*c->grid, t.Vertex(i))) {
                        c->useful->push_back(&t);
                        return;
                    }
            },
            &corners);
    return useful;
}

int uiModelTriangulator::CountUseful() const
{
    if (!m_mesh || !m_grid)
        return 0;
    if (m_allValued)
        return static_cast<int>(m_mesh->TriangleCount());
    return static_cast<int>(UsefulTriangles().size());
}

std::unique_ptr<triIndexedTriMesh> uiModelTriangulator::BuildMesh(const std::string& name) const
{
    if (!m_mesh || !m_grid)
        return nullptr;
    const std::vector<const triMeshTriangle*> useful = UsefulTriangles();
    if (useful.empty() || useful.size() >= size_t(triIndexedTriMesh::kMaxFaces))
        return nullptr;
    const int32_t faces = static_cast<int32_t>(useful.size());
    auto mesh = std::make_unique<triIndexedTriMesh>(faces, static_cast<uint32_t>(faces) * 3);
    if (!mesh->HasFaces())
        return nullptr;
    mesh->SetName(name);

    // First the walk over the triangulation's records, which writes each corner's X and Y in
    // order and notes its cell; then the heights of the noted cells, read from the grid in a run
    // of independent loads, and the faces.
    const cmMeshModel& grid = *m_grid;
    const double cellX = grid.GetCellSizeX(), cellY = grid.GetCellSizeY();
    const double originX = grid.GetOriginX(), originY = grid.GetOriginY();
    const int64_t columns = grid.GetColumns();
    triVertex* vertices = mesh->GetVertices().GetData();
    std::vector<uint32_t> cells(size_t(faces) * 3);
    // The records are scattered: those of the triangles a little ahead are asked for early, in
    // two steps (the edges, then what they point to).
    constexpr int32_t kAhead = 8;
    for (int32_t f = 0; f < faces; ++f) {
        if (f + 2 * kAhead < faces)
            __builtin_prefetch(useful[size_t(f + 2 * kAhead)]->anchor);
        if (f + kAhead < faces) {
            triEdge* anchor = useful[size_t(f + kAhead)]->anchor;
            __builtin_prefetch(anchor->origin);
            __builtin_prefetch(anchor->Sym()->origin);
            __builtin_prefetch(anchor->InvRot()->Onext());
        }
        triEdge* anchor = useful[size_t(f)]->anchor;
        // The mesh's normals are the negated cross product of the corners in order: the
        // triangulation's anticlockwise corners go in reverse so that the faces look up.
        const gePoint2* points[3] = {anchor->origin, anchor->Lnext()->Sym()->origin, anchor->Sym()->origin};
        for (int k = 0; k < 3; ++k) {
            const int c = Cell(points[k]->x), r = Cell(points[k]->y);
            const size_t i = size_t(f) * 3 + size_t(k);
            vertices[i].x = static_cast<float>(c * cellX + originX);
            vertices[i].y = static_cast<float>(r * cellY + originY);
            cells[i] = grid.PointIsOnModel(c, r) ? static_cast<uint32_t>(c + r * columns) : kOffGrid;
        }
    }

    const float* heights = m_grid->GetData();
    const size_t cornerCount = cells.size();
    constexpr size_t kCellsAhead = 32;
    for (size_t i = 0; i < cornerCount; ++i) {
        if (i + kCellsAhead < cornerCount && cells[i + kCellsAhead] != kOffGrid)
            __builtin_prefetch(heights + cells[i + kCellsAhead]);
        const float h = cells[i] != kOffGrid ? heights[cells[i]] : utFloatGrid::NoValue;
        vertices[i].z = HasHeight(h) ? h : 0.0f;
    }
    triFace* out = mesh->GetFaces();
    for (int32_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
            out[f].v[k] = f * 3 + k;
    mesh->ComputeFaceNormals();
    return mesh;
}
