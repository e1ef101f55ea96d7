#pragma once
// The Voronoi kernel: the Voronoi diagram of points, straight segments and circular arcs, and the
// offset curves read from it. A VDKernel holds one diagram at a time; the program uses the
// process-wide one (VoronoiKernel()), tests make their own so that nothing carries over.
//
// Use: ResetInput, add points, segments and arcs (world units; indices returned are valid only
// until the next Compute, which sorts the points), Compute, then read nodes and edges or ask for
// offset curves. Arcs are replaced by tangent polylines before the construction, within 1e-6 of the
// kernel's frame or the caller's deviation (Compute).
//
// Failure: input the construction cannot handle (crossing, overlapping or touching sites) is
// repaired and the construction restarted, up to 500 times. Beyond that, on a cancel through the
// progress callback, when the restart check asks to stop, or when memory runs out, Compute returns
// failed; the kernel's data are then released and the next input starts clean.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The progress hook: called with the user pointer and -1 every `interval` inserted sites; an
// answer of 0 cancels the computation.
using VDProgressCallback = int (*)(void* user, int value);

// One closed offset loop: items firstItem to lastItem in order, at `distance` (world units).
struct VDOffsetCurve {
    int firstItem = 0;
    int lastItem = -1;
    double distance = 0;
};

// A vertex of an offset loop and the site the loop follows from it to the next vertex.
// kind: 0 segment, 2 point, 6 a replaced arc with the vertex inside its circle, 7 outside it.
// x, y are in the kernel's frame; edge is the diagram edge the vertex lies on (-1 for circles
// around isolated points).
struct VDOffsetItem {
    int site = -1;
    int kind = 0;
    double x = 0, y = 0;
    int edge = -1;
};

// Options of the kernel's own offsets (the curve approximation's tolerance band).
struct VDKernelOffsetOptions {
    double pass[4] = {0, 0, 0, 0};
    double increment = 0; // first distance, world units
    double step = 0;      // step between levels; 0 or less gives one level
    bool automatic = false;
    bool leftOnly = false;  // the side where a segment's line value is positive
    bool rightOnly = false; // the negative side
    bool done = false;      // out
};

struct VDRunResult {
    bool complete = false;  // the diagram was computed
    bool fatal = false;     // the kernel ended through its fatal exit
    bool cancelled = false; // ... because the progress callback answered 0
    int restarts = 0;
    bool problems = false;  // repairs, numerical trouble or a fallback were needed
    bool desperate = false; // a topological fallback of the segment insertion was used
};

namespace vd {
class VDDiagram;
class VDState;
struct VDKernelAccess;
} // namespace vd

class VDKernel {
public:
    VDKernel();
    ~VDKernel();
    VDKernel(const VDKernel&) = delete;
    VDKernel& operator=(const VDKernel&) = delete;

    // Forgets the input and the frame; the next point added gets index 2.
    void ResetInput();
    int AddInputPoint(double x, double y, int attr1 = 0, int attr2 = -1, int attr3 = -1);
    int AddInputSegment(int start, int end, int attr1 = 0, int attr2 = -1, int attr3 = -1);
    // Adds a point and a segment from `current` to it; `current` becomes the new point.
    void AddInputSegmentTo(int& current, double x, double y, int attr1 = 0, int attr2 = -1, int attr3 = -1);
    int AddSegmentWithPoints(double x1, double y1, double x2, double y2, int attr1 = 0, int attr2 = -1, int attr3 = -1);
    // Gives an input point new attributes, as the diagram's readers see them (after Compute the
    // index is the point's index in the computed diagram); false for an index out of range.
    bool SetPointAttributes(int point, int attr1, int attr2, int attr3);
    // An arc from start to end about (cx, cy); direction 1 anticlockwise, otherwise clockwise.
    int AddInputArc(int start, int end, double cx, double cy, int direction);
    void AddInputArcTo(int& current, double x, double y, double cx, double cy, int direction);

    // Runs the construction with the program's options. Never throws. arcDeviation (world units)
    // above 0 replaces the arcs by tangent polylines within it, though never finer than the
    // default 1e-6 of the kernel's frame; 0 takes the default.
    VDRunResult Compute(double arcDeviation = 0);
    // Compute for input given in the unit frame already: the frame is neither shifted nor
    // scaled, and the bounding box grows by marginFactor. The diagram is prepared for its
    // readers (PrepareForReaders). False on a failure or when no diagram came of it.
    bool ComputeInUnitFrame(int marginFactor);
    bool IsDiagramComplete() const;

    void SetProgressCallback(VDProgressCallback callback, void* user, int interval);
    // Called with the restart count on every restart; true ends the computation.
    void SetRestartCheck(std::function<bool(int restartCount)> check);
    // Diagnostics print only when quiet is off (the program keeps it on); the sink receives them.
    void SetQuiet(bool quiet);
    void SetDiagnosticSink(std::function<void(const std::string&)> sink);

    // The frame: world = value / scale + shift.
    double GetScale() const;
    double GetShiftX() const;
    double GetShiftY() const;

    // Offset loops at `increment`, `increment` + step, ... (world units). False with the error flag
    // set when the diagram is missing or the first distance is out of range.
    bool ComputeKernelOffsets(VDKernelOffsetOptions& options);
    int GetOffsetCurveCount() const;
    const VDOffsetCurve* GetOffsetCurve(int i) const;
    const VDOffsetItem* GetOffsetElement(int i) const;
    bool GetErrorFlag() const;

    // Bytes held by the kernel's tables at the largest point of the last computations.
    size_t GetPeakBytes() const;

    // Whether the edge list of PrepareEdgeList keeps the regions on both sides of every segment.
    void SetBothSides(bool bothSides);

    // Brings a computed diagram into the form its readers take: clearances as distances (the
    // construction works with their squares) and every edge between two points split where it
    // comes nearest to them. Idempotent; false without a diagram or when memory runs out.
    bool PrepareForReaders();
    // PrepareForReaders, then the edge list of the walks (VDDiagram::ListedEdge): the edges that
    // bound the regions on `side` of the segments (0 right, otherwise left; see SetBothSides).
    bool PrepareEdgeList(int side);
    // Forgets the offset loops computed last.
    void ClearOffsetCurves();

    // Releases every table (and forgets a pending restart or cancel).
    void FreeDiagramData();

    // The diagram's read-only face; it stays valid, and current, for the kernel's life.
    const vd::VDDiagram& Diagram() const { return *m_diagram; }

private:
    friend struct vd::VDKernelAccess;
    std::unique_ptr<vd::VDState> m_state;
    std::unique_ptr<vd::VDDiagram> m_diagram;
};

// The program's kernel.
VDKernel& VoronoiKernel();
