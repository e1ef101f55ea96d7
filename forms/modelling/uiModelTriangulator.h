#pragma once
// The arithmetic of the triangulate model form, apart from its window: the form's settings with
// their read checks, the boundary seeds and their shuffle, the refinement targets, and
// uiModelTriangulator, which turns a relief into a triangle mesh by greedy insertion.
//
// The triangulation's records live in process-wide pools (triGreedyMesh), so one triangulator
// runs at a time: a second one made while another lives fails its Start. The boundary seeds are
// shuffled by our own generator from a fixed start value (std::mt19937 and a Fisher-Yates pass),
// so the same relief gives the same triangles on every machine.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class cmMeshModel;
class triGreedyMesh;
class triHeightMap;
class triIndexedTriMesh;
struct triMeshTriangle;
class utProgressBar;

struct uiTriangulateSettings {
    static constexpr const char* kSection = "uiTriangulateForm";
    static constexpr int kMinTriangles = 1000;
    static constexpr int kDefaultTriangles = 50000;
    static constexpr double kDefaultErrorMM = 0.1;
    static constexpr double kDefaultErrorInches = 0.004;

    int triangles = kDefaultTriangles;
    double maxError = kDefaultErrorMM; // job units
    int limitingMethod = 0;            // 0: by error, 1: by number of triangles
    int backFace = 0;                  // 0: none, 1: inverted, 2: flat

    static double DefaultError(bool metric) { return metric ? kDefaultErrorMM : kDefaultErrorInches; }
    // The checks the settings are read with: a number below 1000 becomes 1000, an error that is
    // not above 0 (or not finite) the default, a method or back face out of range 0.
    void Check(bool metric);
    static uiTriangulateSettings Read(bool metric);
    void Write(bool metric) const;
};

// The front face's target by number: half the number with the inverted back face, so that
// front and back together hold about the number asked for.
int FrontTriangleTarget(int triangles, int backFace);

// The cells without height that have a 4-neighbour with height, row by row.
std::vector<std::pair<int, int>> CollectBoundaryCells(const cmMeshModel& grid);
// A uniform shuffle by std::mt19937 from the seed with our own Fisher-Yates pass.
void ShuffleCells(std::vector<std::pair<int, int>>& cells, uint32_t seed);

class uiModelTriangulator {
public:
    static constexpr uint32_t kSeed = 5489u;
    // The flat back face's insertions stop once the error left is at most this.
    static constexpr double kFlatError = 0.01;
    static constexpr int kMaxInsertions = 1000001;

    uiModelTriangulator();
    ~uiModelTriangulator();
    uiModelTriangulator(const uiModelTriangulator&) = delete;
    uiModelTriangulator& operator=(const uiModelTriangulator&) = delete;

    // The height field of the grid: each cell's height divided by the pixel size (plain), or 1
    // where the grid holds a height other than 0 (mask); cells without height 0. The corner
    // triangles made and the boundary seeded in shuffled order. False when another triangulator
    // runs, or the grid is too small.
    bool Start(const cmMeshModel& grid, bool mask);
    // Insertion until the triangle count reaches the target or no point is left; then, while
    // fewer than the target are useful, on up to the target plus the dropped ones, ending when
    // no point is left. The progress (may be none) is set against full and may cancel the first
    // loop. False when cancelled.
    bool RefineByNumber(int target, int full, utProgressBar* progress);
    // Insertion while the largest error left exceeds the limit (in height-field units), at most
    // kMaxInsertions; the progress (may be none) steps every 100 and may cancel, with its text
    // made by the function from the error left. False when cancelled.
    bool RefineByError(double limit, utProgressBar* progress,
                       const std::function<std::string(double error)>& text = {});
    // The flat cap's insertions: while a candidate is left and the error after it exceeds
    // kFlatError, at most kMaxInsertions.
    void RefineFlat();
    // The largest error left, in height-field units.
    double MaxError() const;
    size_t TriangleCount() const;
    // Triangles with at least one corner on a cell with height.
    int CountUseful() const;
    // The useful triangles as a mesh of three corners each in the grid's coordinates (a cell
    // without height at Z 0), its faces facing up; none when there is none or memory is short.
    std::unique_ptr<triIndexedTriMesh> BuildMesh(const std::string& name) const;

private:
    // The triangles with a corner on a cell with height, in the triangulation's list order.
    std::vector<const triMeshTriangle*> UsefulTriangles() const;

    const cmMeshModel* m_grid = nullptr;
    std::unique_ptr<triHeightMap> m_map;
    std::unique_ptr<triGreedyMesh> m_mesh;
    bool m_owner = false;
    // Every cell of the grid holds a height: every triangle is then useful.
    bool m_allValued = false;
};
