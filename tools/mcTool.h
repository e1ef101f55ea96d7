#pragma once
// mcTool: the base of every cutting tool. A tool is a solid of revolution given by its profile, a
// bulge polyline in the half-plane (distance from the axis, height above the tip) that starts at
// the tip (0, 0). From the profile the tool keeps its radius, its height (the top of the cutting
// surface) and two sampled curves: the profile's lowest height at a radius and its largest radius
// at a height. The kinds (mcToolKinds.h) build their own profiles and answer some queries by
// closed formulas.
//
// Every length a tool holds is in its own units, those of its cutting data (millimetres when
// m_data.m_inMM is set). Operations that take a units flag (metric: true for millimetres)
// convert their input from and their result to those units, in single precision.
//
// A tool is usable when it has a profile (or is a drill bank, kind 13). A failed profile build
// leaves a tool without profile, curves or wireframes; such a tool answers false or none where it
// is asked for a copy or a comparison, and must not be asked for profile heights. NoValue below
// is utFloatGrid::NoValue: beyond the profile, or no grid data.
//
// A tool used against a height grid is first cloned into the grid's units, bound with
// PrepareForProjection and released with ReleaseProjectionData; one tool object serves one
// projection or simulation at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "foundation/imaging/utFloatGrid.h"
#include "offset/mcToolQueries.h"
#include "platform/Archive.h"
#include "platform/Guid.h"
#include "tools/mcToolData.h"

class cmMeshModel;
class kdBulgePolyline;
class mcToolShape;
class mcIToolpathProgressMonitor;
class utCurveInterpolator;

// Kind codes of cutting tools, stored as int32. 7 and 10 belong to no kind.
enum mcToolType : int32_t {
    BallNose = 0,
    EndMill = 1,
    RadiusedEndMill = 2,
    VBit = 3,
    Engraving = 4,
    RadiusedEngraving = 5, // tapered ball nose
    Drill = 6,
    FormTool = 8,
    DiamondDrag = 9,
    ToolGroupBegin = 11,
    ToolGroupEnd = 12,
    DrillBankTemplate = 13,
};

// An inclusive range of grid cells along one axis.
struct mcCellRange {
    int first = 0;
    int last = -1;
};

// A wireframe of the tool for the progress window: 3D points and the units they are in.
struct mcToolWireframe {
    std::vector<gePoint3> points;
    bool inMM = true;
};

// What binds a tool to one height grid, and its three wireframes. Made empty with every tool and
// by every CopyFrom.
struct mcToolProjectionState {
    mcToolProjectionState();
    ~mcToolProjectionState();
    mcToolProjectionState(const mcToolProjectionState&) = delete;
    mcToolProjectionState& operator=(const mcToolProjectionState&) = delete;

    cmMeshModel* grid = nullptr;                   // not owned
    float cellSize = 0.0f;                         // the grid's mean cell size
    float stepDistance = 0.0f;                     // the same, as the stepping distance along moves
    float sweepThreshold = 0.0f;                   // (5 x cell size) squared
    int radiusInCells = 0;                         // effective radius / cell size, rounded
    double radiusSquared = 0.0;                    // effective radius squared, grid units
    std::unique_ptr<mcToolShape> shape;            // ring sampler of tools narrower than 8 cells
    float outsideValue = 0.0f;                     // height of points outside the grid when allowed
    mcIToolpathProgressMonitor* monitor = nullptr; // not owned, may be none
    float zOffset = 0.0f;                          // added to tip heights by CutSegment
    // The grid code's floors of the cut's height by squared distance, and the profile values
    // they were made for (a table is used only where its values match).
    std::vector<float> cutFloors;
    float cutFloorsMadeFor[3] = {};

    int wireframeCounter = 0;
    mcToolWireframe wireframes[3];
};

class mcTool : public SerialObject {
    CALVORA_DECLARE_SERIAL(mcTool)
public:
    // A new id, kind 0, radius and height 0, empty cutting data, no profile.
    mcTool();
    // As the default, with a copy of data in its own units, the kind, and radius := diameter / 2.
    mcTool(int32_t kind, const mcToolData& data);
    mcTool(const mcTool&) = delete;
    mcTool& operator=(const mcTool&) = delete;
    ~mcTool() override;

    // Version 2: kind, radius, height, cutting data, two null curve references, the profile's
    // byte count and bytes, the id, a null reserved reference. Reading accepts versions up to 2
    // ("mcTool::Serialize - wrong version" above); a profile block whose size or segment count
    // disagrees with its bytes throws "mcTool::Serialize - bad profile". Curves stored by older
    // programs are kept only when they cover the stored radius and height.
    void Serialize(Archive& ar) override;

    // -- The virtual operations, in slot order.

    // The tool's size as the database editor lists it; empty for the base.
    virtual std::string GetSizeText() const;
    virtual void NewId();
    // A copy in the given units with the same id (each kind: its own class); none for the base
    // and when CopyFrom fails.
    virtual std::unique_ptr<mcTool> Clone(bool metric) const;
    // A copy grown by the allowance (in the requested units); none for a negative allowance, for
    // kinds without offset tools and when the rebuild fails.
    virtual std::unique_ptr<mcTool> CreateOffsetTool(double allowance, bool metric) const;
    // The profile's height at a radius, the tool's height beyond the radius.
    virtual float GetHeightAtRadius(float radius, bool metric) const;
    // The profile's radius at a height, the tool's radius above the height.
    virtual float GetRadiusAtHeight(float height, bool metric) const;
    virtual float GetFlatRadius(bool metric) const;
    virtual float GetTipRadius(bool metric) const;
    // Sets the data's name to the kind's name; nothing for the base.
    virtual void MakeDefaultName();
    // An empty or missing text leaves the name.
    virtual void SetName(const std::optional<std::string>& name);
    virtual void SetNotes(const std::string& notes);
    virtual void SetGroupPath(const std::string& path);
    virtual bool HasFlatBottom() const;
    // The depth at which the tool cuts its full width; 0 for the base.
    virtual float GetFullWidthDepth(bool metric) const;
    // The included angle in degrees; 0 for the base.
    virtual double GetAngle() const;
    virtual int GetToolType() const;
    virtual std::optional<std::string> GetName() const;
    virtual float GetStepdown(bool metric) const;
    // The clearance stepover, or the stepover when that is not positive.
    virtual float GetClearStepover(bool metric) const;
    // Same kind and size; false for the base.
    virtual bool IsSameTool(const SerialObject* other) const;
    // Both usable, same units, stepovers and stepdowns within 0.001.
    virtual bool SameStepping(const mcTool* other) const;
    // Both usable, same rate units, feed, plunge and spindle within 0.001.
    virtual bool SameRates(const mcTool* other) const;
    // Binds the tool to a grid (units: the grid's); false for a grid without data.
    virtual bool PrepareForProjection(cmMeshModel* grid, mcIToolpathProgressMonitor* monitor, bool metric,
                                      float outsideValue);
    virtual bool ReleaseProjectionData();
    // Passes of a cut from first depth to total depth: 1 for a first depth not positive, else
    // total / first truncated.
    virtual int GetPassCount(double firstDepth, double totalDepth) const;
    // Depth of pass n (from 0): (n + 1) x first depth.
    virtual float GetNthPassDepth(int n, double firstDepth) const;
    virtual bool IsDrillBank() const;
    // Lowers the cells of the ranges within the radius to the tool at the tip; true when a cell
    // changed.
    virtual bool CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double radiusSquared,
                         cmMeshModel* grid);
    // The highest tip height at which the tool touches the cells of the ranges within the radius,
    // starting from startHeight (NoValue: none yet); NoValue when no cell counts.
    virtual float GetCellContactHeight(const gePoint2& point, float startHeight, const mcCellRange& columns,
                                       const mcCellRange& rows, double radiusSquared, const cmMeshModel* grid) const;
    virtual bool ReservedQuery() const;

    // -- Copying.

    // Id, kind, radius and height (converted), cutting data (Assign), a fresh projection state;
    // then, except for group markers, the curves and profile, converted. False when the source
    // has no curves or a copy fails.
    bool CopyFrom(const mcTool& tool, bool metric);

    // -- Profile and geometry.

    // Polygonises arcs, samples both curves, keeps the polyline and sets radius and height. False,
    // leaving no curves and no profile, when a point of the polyline is not a finite number or
    // lies more than a million sample steps (10 m, 400 inches) out, when polygonising fails or
    // when a curve has no samples (the lowest point not at height 0). An owned polyline is taken;
    // a borrowed one is cloned.
    bool SetProfile(std::unique_ptr<kdBulgePolyline> polyline);
    bool SetProfile(const kdBulgePolyline& polyline);
    // The height curve at the radius (NoValue beyond the tool's radius), converted.
    float GetProfileHeight(float radius, bool metric) const;
    // The radius curve at the height (NoValue above the tool's height), converted.
    float GetProfileRadius(float height, bool metric) const;
    // Three wireframes at start angles 0, 30 and 60 (radians); false for a tool without profile.
    bool BuildWireframes();
    // Wireframe (counter mod 3 when advancing, else 0) in the requested units; the counter steps
    // on every call.
    const std::vector<gePoint3>& GetWireframe(bool metric, bool advance);

    float GetRadius(bool metric) const;
    // An offset tool's growth before its kind rebuilds the profile: radius and height by the
    // allowance, the data diameter by twice it, in single precision.
    void GrowBy(float allowance);
    float GetHeight() const { return m_height; }
    bool IsUsable() const { return m_profile != nullptr || m_kind == DrillBankTemplate; }
    bool IsLocked() const { return m_data.IsLocked(); }
    void SetLocked(bool locked) { m_data.SetLocked(locked); }
    // Equal diameters (exactly), units and tool numbers.
    bool SameBasics(const mcTool& other) const;

    const GUID& GetId() const { return m_id; }
    int32_t GetKind() const { return m_kind; }
    bool IsMetric() const { return m_data.m_inMM; }
    mcToolData& GetData() { return m_data; }
    const mcToolData& GetData() const { return m_data; }
    const kdBulgePolyline* GetProfile() const { return m_profile.get(); }
    const utCurveInterpolator* GetHeightCurve() const { return m_heightCurve.get(); }
    const utCurveInterpolator* GetRadiusCurve() const { return m_radiusCurve.get(); }
    mcToolProjectionState& GetProjectionState() { return *m_projection; }
    const mcToolProjectionState& GetProjectionState() const { return *m_projection; }

    // The tool as geometry and offsetting take it: depth at a half-width as GetHeightAtRadius
    // answers it (for a V-bit beyond its radius, the cone's full depth), the flat radius, the
    // kind, the half-width at a depth and the cutting data's stepping. Valid as long as the tool.
    const mcToolQueries& AsProfile() const { return m_profileView; }
    // The cutting data's stepover in the requested units (the tool's own converted by 25.4).
    double GetStepover(bool metric) const;

    // -- Grid operations (tools on height grids).

    // Where the tip rests when the tool is lowered over (x, y); NoValue where the point has no
    // height and outside points are not allowed.
    float GetContactHeight(const gePoint2& point, bool outsideAllowed, const cmMeshModel* grid) const;
    // GetContactHeight at every point into heights (as many), the points shared out among
    // threads: the same heights as point by point. The grid must not change meanwhile.
    void GetContactHeights(std::span<const gePoint2> points, bool outsideAllowed, const cmMeshModel* grid,
                           std::span<float> heights) const;
    // Cuts the tool at the tip below top; answers the radius cut (0 when the tip is above top).
    float CutAtPoint(const gePoint3& tip, float top, bool metric, cmMeshModel* grid);
    // Cuts one linear move from tip position to tip position.
    void CutAlong(const gePoint3& from, const gePoint3& to, bool cutStart, float top, bool metric, cmMeshModel* grid);
    // Binds the tool for cutting into a grid: PrepareForProjection with the monitor, and a Z offset
    // that CutSegment adds to tip heights (the grid's negated Z base turns job heights into cell
    // heights). False when the grid has no height range.
    bool PrepareGridCutting(cmMeshModel* grid, mcIToolpathProgressMonitor* monitor, bool metric, float zOffset);
    // CutAlong between two points of x, y, z, a (a is not read), their heights shifted by the
    // offset PrepareGridCutting was given.
    void CutSegment(const float from[4], const float to[4], bool cutStart, float top, bool metric, cmMeshModel* grid);
    // Forgets the grid, frees the sampled shape and flushes the monitor (ReleaseProjectionData).
    void EndGridCutting();
    // The square of n cells around (column, row) clipped to the grid; false when it lies wholly
    // outside.
    static bool ClipCellSquare(int column, int row, int n, const cmMeshModel* grid, mcCellRange& columns,
                               mcCellRange& rows);
    // The contact of a tool whose effective radius is at most one cell: the point and four
    // points at the radius.
    float ProbeContactHeight(const gePoint2& point, bool outsideAllowed, const cmMeshModel* grid) const;

    // The height curve read at a radius in the tool's units, without the radius guard.
    float HeightCurveAt(float radius) const;
    float RadiusCurveAt(float height) const;

protected:
    // Factor from the tool's units to the requested ones (1, 25.4 or 1 / 25.4).
    float UnitsFactor(bool metric) const;
    // The kind's lengths converted to the requested units: value x UnitsFactor.
    float Converted(float value, bool metric) const { return value * UnitsFactor(metric); }

    GUID m_id;
    int32_t m_kind = BallNose;
    float m_radius = 0.0f;
    float m_height = 0.0f;
    mcToolData m_data;

private:
    class ProfileView : public mcToolQueries {
    public:
        explicit ProfileView(const mcTool* tool) : m_tool(tool) {}
        float GetProfileHeight(float radius, bool metric) const override;
        double GetFlatRadius(bool metric) const override;
        int GetToolKind() const override { return m_tool->GetToolType(); }
        double GetProfileRadius(double depth, bool metric) const override;
        double GetStepdown(bool metric) const override { return m_tool->GetStepdown(metric); }
        double GetStepover(bool metric) const override { return m_tool->GetStepover(metric); }
        double GetClearStepover(bool metric) const override { return m_tool->GetClearStepover(metric); }

    private:
        const mcTool* m_tool;
    };

    bool BuildWireframe(int index, const std::vector<gePoint2>& points);
    // A read's profile record (profile, read from record) met just before in the same units: as
    // SetProfile, but with copies of the curves sampled then. False, with nothing changed, for
    // another record. Keep remembers this tool's.
    bool TakeSampledProfile(const std::vector<uint8_t>& record, std::unique_ptr<kdBulgePolyline>& profile);
    void KeepSampledProfile(const std::vector<uint8_t>& record) const;

    std::unique_ptr<mcToolProjectionState> m_projection;
    // Never changed once made, so that tools read alike share them.
    std::shared_ptr<const utCurveInterpolator> m_heightCurve;
    std::shared_ptr<const utCurveInterpolator> m_radiusCurve;
    std::unique_ptr<kdBulgePolyline> m_profile;
    ProfileView m_profileView{this};
};
