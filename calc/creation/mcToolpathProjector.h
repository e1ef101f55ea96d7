#pragma once
// mcToolpathProjector: lays 2D work (toolpaths, contours, polylines) onto a height grid. Every run
// is resampled at the grid's pixel size, each sample takes the height under it (the bare cell, or
// where the tip of the prepared tool rests), samples off the grid are lifted to a lift height, and
// the sampled polyline is reduced again within a tolerance. A projector serves one call of its
// caller and holds a clone of the tool bound to the grid until it is destroyed.
//
// Off the model: a height of 9999999. The first point of every run is looked up strictly (a cell
// without height or a point outside the grid is off the model), later samples leniently unless
// the projector was built strict. Without noClip, samples outside the grid's box (its border
// counts as inside) are off the model without a lookup.
//
// mcToolpathProjectorPostProcessor is the toolpath output that gathers the feeds and plunges of a
// toolpath walk into runs and projects each run at its retract.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "toolpaths/mcToolpathOutput.h"

class cmMeshModel;
class kdContour;
class kdContourGroup;
class mcMaterialBlock;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// What a projection of a toolpath hands to the maker of the result toolpath: a toolpath cut at
// one pass of depth 0 below the start depth, every contour at its own Z.
struct mcProjectedToolpathData {
    std::string name;                           // the source toolpath's
    const mcTool* tool = nullptr;               // the source toolpath's (to be cloned in its own units)
    const mcToolpathPosData* posData = nullptr; // the source toolpath's
    double startDepth = 0.0;                    // depth of the job's Z zero below the surface
    double passDepth = 0.0;
    std::unique_ptr<kdContourGroup> contours; // owning, not empty; the maker may take it
    double tolerance = 0.0;                   // the projection's tolerance
};

// Makes the contour-group toolpath of a projection; none when it cannot. The contour-group kind
// installs it; until then ProjectToolpath and ProjectViaOutput answer none.
using mcProjectedToolpathFactory = std::function<std::unique_ptr<mcToolpath>(mcProjectedToolpathData& data)>;
// Replaces the installed maker and returns the old one.
mcProjectedToolpathFactory InstallProjectedToolpathFactory(mcProjectedToolpathFactory factory);

class mcToolpathProjector {
public:
    // Usable (a model) when the tool is usable (a profile, or a drill bank) and the model has
    // cells. The tool is cloned in the given units and prepared on the model with prepareZ;
    // when that fails the projector keeps the model but no tool, and projections with the tool's
    // shape answer none. progress may be none.
    mcToolpathProjector(const mcTool* tool, cmMeshModel* model, bool lenientLookup, bool noClip, float prepareZ,
                        bool metric, utProgressBar* progress);
    ~mcToolpathProjector();
    mcToolpathProjector(const mcToolpathProjector&) = delete;
    mcToolpathProjector& operator=(const mcToolpathProjector&) = delete;

    bool IsUsable() const { return m_model != nullptr; }
    bool HasTool() const { return m_tool != nullptr; }

    // The toolpath's cutting runs (plunge to retract, arcs as their feeds) projected one by one
    // and made into a toolpath by the installed maker. Lift height: the surface plus 0.95 of the
    // safe gap above it; floor: the material's lowest Z. None for no toolpath, an unusable
    // projector, nothing projected, a cancel, or no maker.
    std::unique_ptr<mcToolpath> ProjectToolpath(mcToolpath* toolpath, double tolerance, bool useToolShape,
                                                const mcMaterialBlock& material);
    // The same through a walk of the toolpath into mcToolpathProjectorPostProcessor: feeds and
    // plunges (Z taken relative to the surface) gathered, each run projected at its retract with
    // the safe Z as lift height. A toolpath holding arcs the walk cannot split, dwells or rotary
    // moves gives none. No progress on this path.
    std::unique_ptr<mcToolpath> ProjectViaOutput(mcToolpath* toolpath, double tolerance, bool useToolShape,
                                                 const mcMaterialBlock& material);
    // Each contour projected; none for an empty group, a tolerance not above 0, a cancel or an
    // empty result.
    std::unique_ptr<kdContourGroup> ProjectContourGroup(const kdContourGroup& group, bool useToolShape,
                                                        double tolerance, float liftZ, float zOffset, float floorZ);
    // The contour polygonised at the tolerance and projected; none for an empty contour, a
    // tolerance not above 0 or nothing projected.
    std::unique_ptr<kdContour> ProjectContour(const kdContour& contour, bool useToolShape, double tolerance,
                                              float liftZ, float zOffset, float floorZ, bool alignToGrid);
    // A polyline projected and reduced; none for no points, a tolerance not above 0, fewer than
    // two points kept, a run that is only its lift span, a cancel, or (with the tool's shape)
    // no prepared tool. 3D input adds its own Z to the projected heights.
    std::unique_ptr<kdContour> ProjectPolyline2D(const gePoint2* points, int count, bool useToolShape, double tolerance,
                                                 float liftZ, float zOffset, float floorZ, bool alignToGrid);
    std::unique_ptr<kdContour> ProjectPolyline3D(const gePoint3* points, int count, bool useToolShape, double tolerance,
                                                 float liftZ, float zOffset, float floorZ);

    // The height under (x, y) relative to the grid's Z base, or 9999999 off the model. lenient: a
    // cell without height reads 0, a point outside the grid -zBase (the tool's outside value with
    // the tool's shape).
    float GetHeight(double x, double y, bool useToolShape, bool lenient) const;

    // Length-based progress: a total of 0 (or no progress object) reports nothing.
    void ResetProgress(double total);
    // False when the progress object answers cancel at a whole percentage.
    bool AdvanceProgress(const gePoint2& p, const gePoint2& q);

    // Keeps the first and last points and those needed to stay within the tolerance of the
    // chords between them (turns over 42.3 degrees always kept), in place; answers the count.
    int SimplifyPolyline(gePoint3* points, int count, double tolerance);
    static bool FitsChord(const gePoint3* points, int start, int end, double toleranceSquared);

    // Steps along one coordinate from a to b aligned to multiples of cell: the first and last
    // steps are the partial ones; answers the number of steps.
    static int ComputeGridSteps(double a, double b, double cell, double& first, double& last);

    const geBox2& GetModelBox() const { return m_modelBox; }
    float GetTopZ() const { return m_topZ; }

private:
    // Appends the samples of one run to m_out; false when cancelled.
    bool SampleRun(const gePoint3* points, int count, bool is3D, bool useToolShape, float liftZ, float zOffset,
                   float floorZ, bool alignToGrid);
    std::unique_ptr<kdContour> FinishRun(double tolerance, float liftZ);
    // The projected Z of a sample, or 9999999 off the model.
    float SampleZ(double x, double y, float inputZ, bool useToolShape, bool lenient, float zOffset, float floorZ) const;
    float ZFromHeight(float height, float inputZ, float zOffset, float floorZ) const;
    std::unique_ptr<mcToolpath> MakeResult(const mcToolpath& source, std::unique_ptr<kdContourGroup> contours,
                                           double tolerance, const mcMaterialBlock& material) const;

    std::unique_ptr<mcTool> m_tool;
    cmMeshModel* m_model = nullptr;
    bool m_metric = true;
    geBox2 m_modelBox;
    float m_zBase = 0.0f;
    float m_topZ = 0.0f;
    bool m_lenient = true;
    bool m_noClip = false;
    utProgressBar* m_progress = nullptr;
    double m_progressTotal = 0.0;
    double m_progressDone = 0.0;
    double m_progressNext = 0.0;
    std::vector<gePoint3> m_out;    // samples of the run being projected, reused
    std::vector<gePoint3> m_input;  // a run's input points, reused
    std::vector<gePoint2> m_input2; // polygonised contours, reused
    // Sampling of one run: positions (Z the input's), per segment its index and the end of its
    // samples, the heights, and the points looked up with their sample indices.
    std::vector<gePoint3> m_samples;
    std::vector<std::pair<int, size_t>> m_segments;
    std::vector<float> m_heights;
    std::vector<gePoint2> m_lookup;
    std::vector<size_t> m_lookupIndex;
    std::vector<float> m_batch;
};

class mcToolpathProjectorPostProcessor : public mcToolpathOutput {
public:
    mcToolpathProjectorPostProcessor(mcToolpathProjector* projector, bool useToolShape, double tolerance,
                                     const mcMaterialBlock& material, float liftZ);
    ~mcToolpathProjectorPostProcessor() override;

    bool Supports(int32_t) override { return false; }
    // False without a projector; else makes the result group.
    bool Begin(mcToolpathInfo* info, mcToolpath* toolpath, utParameterList* parameters) override;
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    // Feeds and plunges join the run, a retract projects it, rapids pass; anything else stops.
    bool Move(const mcOutputMove& move, bool firstRapid, const mcTool* tool) override;
    // An empty group is dropped; true when there is none. A run left open is dropped.
    bool End() override;

    std::unique_ptr<kdContourGroup> TakeGroup();

private:
    mcToolpathProjector* m_projector = nullptr;
    bool m_useToolShape = false;
    double m_tolerance = 0.0;
    float m_surfaceZ = 0.0f;
    float m_liftZ = 0.0f;
    float m_floorZ = 0.0f;
    std::vector<gePoint3> m_run;
    std::unique_ptr<kdContourGroup> m_group;
};
