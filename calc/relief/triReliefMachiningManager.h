#pragma once
// Relief machining: 3D roughing of the job's relief (a height grid) over the material block.
// Two strategies: Z-level roughing clears the material in flat levels one stepdown apart, each
// level's region being the boundary less the islands where the relief stands above it, filled
// with raster lines or offset rings (one composite toolpath, a child per level); raster roughing
// projects raster lines onto the relief with the tool grown by the allowance and repeats deep
// paths at whole stepdowns (one contour-group toolpath).
//
// Lengths are in the job's units, heights in the job's Z frame. Everything runs on the
// user-interface thread. No text is shown for ordinary failures: each step answers none or
// false and the caller reports; a cancel through the progress leaves no toolpath behind. While
// a side is calculated the job's material block is resized to the side's material box and put
// back afterwards on every path.

#include <memory>
#include <string>
#include <vector>

#include "calc/models/triMC_SideData.h"
#include "calc/models/triModelTab.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class cmMeshModel;
class k3dDrawable;
class kdContourGroup;
class kdDrawableContourGroup;
class mcCompositeToolpath;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// One side of the work to machine: its side data, the working grid (a copy of the relief with
// margins, tabs and the floor applied, cell values measured from the floor), the boundary, the
// material boxes and the result.
class triReliefMachiningData {
public:
    // model is copied (none leaves the data without a grid); the boundary is cloned; result,
    // drawable2 and drawable3 pass to the data. The working grid is the relief widened by the
    // margins when they are in use (new cells at floorZ), the tabs' triangles merged in keeping
    // the higher height, its Z base moved to floorZ with the absolute heights kept; cells without
    // height go to the floor, and so do cells below it unless hint 4 is given. A failed copy,
    // widening or tab merge leaves the data without a grid.
    triReliefMachiningData(const cmMeshModel* model, const geBox3& materialBox, int boundaryMode,
                           const kdContourGroup* boundary, float floorZ, const triModelMargins& margins,
                           const triModelTabList* tabs, std::unique_ptr<k3dDrawable> result,
                           std::unique_ptr<k3dDrawable> drawable2, std::unique_ptr<k3dDrawable> drawable3,
                           const triMC_HintList* hints);
    virtual ~triReliefMachiningData();
    triReliefMachiningData(const triReliefMachiningData&) = delete;
    triReliefMachiningData& operator=(const triReliefMachiningData&) = delete;

    triMC_SideData& GetSideData() { return m_side; }
    const triMC_SideData& GetSideData() const { return m_side; }
    cmMeshModel* GetGrid() const { return m_grid.get(); }
    // The working grid before the tabs were merged in; none without tabs.
    cmMeshModel* GetGridWithoutTabs() const { return m_gridWithoutTabs.get(); }
    // The boundary's group; none when no boundary was given.
    const kdContourGroup* GetBoundary() const;
    int GetBoundaryMode() const { return m_boundaryMode; }
    // The material box as given: the first rebuilds the material block and gives the safe Z, the
    // second the top and bottom of the levels and the projection's floor.
    const geBox3& GetMaterialBox() const { return m_materialBox; }
    const geBox3& GetLevelBox() const { return m_levelBox; }
    const triModelMargins& GetMargins() const { return m_margins; }
    double GetMaterialThickness() const { return m_thickness; }

    k3dDrawable* GetResult() const { return m_result.get(); }
    // Deletes the current result (taking it out of the 3D display list) and keeps the new one.
    void SetResult(std::unique_ptr<k3dDrawable> result);
    // Hands the result over; the data forgets it.
    std::unique_ptr<k3dDrawable> TakeResult() { return std::move(m_result); }

private:
    bool MergeTabs(const triModelTabList& tabs);
    void ApplyFloor(cmMeshModel& grid, float floorZ) const;

    triMC_SideData m_side;
    double m_thickness = 0.0;
    std::unique_ptr<cmMeshModel> m_grid;
    std::unique_ptr<cmMeshModel> m_gridWithoutTabs;
    std::unique_ptr<kdDrawableContourGroup> m_boundary;
    int m_boundaryMode = 0;
    geBox3 m_materialBox;
    geBox3 m_levelBox;
    triModelMargins m_margins;
    std::unique_ptr<k3dDrawable> m_result;
    std::unique_ptr<k3dDrawable> m_drawable2;
    std::unique_ptr<k3dDrawable> m_drawable3;
};

class triReliefMachiningManager {
public:
    // Builds one side (see triReliefMachiningData) and keeps it only when it has a working grid.
    triReliefMachiningManager(const cmMeshModel* model, const geBox3& materialBox, int boundaryMode,
                              const kdContourGroup* boundary, float floorZ, const triModelMargins& margins,
                              const triModelTabList* tabs, std::unique_ptr<k3dDrawable> result,
                              std::unique_ptr<k3dDrawable> drawable2, std::unique_ptr<k3dDrawable> drawable3,
                              const triMC_HintList* hints);
    virtual ~triReliefMachiningManager();
    triReliefMachiningManager(const triReliefMachiningManager&) = delete;
    triReliefMachiningManager& operator=(const triReliefMachiningManager&) = delete;

    // Every side in order; true when at least one produced a toolpath, which becomes the side's
    // result (listed in the 3D display list, hidden). False at once without a tool, for a
    // negative allowance or a safe Z gap not above 0. zLevelStrategy: 0 raster at 0 degrees, 1
    // raster at 90, 2 offset rings; zLevelProfile: 0 profile first, 1 profile last, else none.
    bool Calculate(const mcTool* tool, double allowance, double rasterAngle, double safeZGap, double tolerance,
                   bool doZLevel, int zLevelStrategy, int zLevelProfile);

    // The result of the first side of the code, or none.
    k3dDrawable* GetResult(int sideCode) const;
    // The same handed over to the caller; the side forgets it.
    std::unique_ptr<k3dDrawable> TakeResult(int sideCode);
    triReliefMachiningData* FindSide(int sideCode) const;
    void ClearResults();
    void Clear() { m_sides.clear(); }
    int GetSideCount() const { return static_cast<int>(m_sides.size()); }

    // Unset (DBL_MAX) until set; copied into every toolpath's position data.
    const gePoint3& GetHome() const { return m_home; }
    void SetHome(const gePoint3& home) { m_home = home; }
    triMachiningDepths& GetDepths() { return m_depths; }

private:
    triMachiningDepths m_depths;
    std::vector<std::unique_ptr<triReliefMachiningData>> m_sides;
    gePoint3 m_home;
};

// -- The steps, each answering a new object owned by the caller, or none.

// The progress text of a side code: the string-table text of codes 0 to 4, else "*INVALID SIDE*".
std::string GetSideProgressText(int sideCode);
// The toolpath name of a side code; empty for codes outside 0 to 4.
std::string GetSideToolpathName(int sideCode);

// How far the boundary is grown outward for a boundary mode (0 or less: not at all). clipInY is
// set when the grown boundary is to be cut back in Y to the grid (margins that differ).
double GetBoundaryOffset(int boundaryMode, bool zLevel, const triModelMargins& margins, double flatRadius,
                         double stepover, double allowance, bool& clipInY);

// One side: the boundary grown by its mode, the safe Z, then the chosen strategy. An empty result
// is deleted.
std::unique_ptr<mcToolpath> CalculateReliefSide(triReliefMachiningData* data, const mcTool* tool, double allowance,
                                                double rasterAngle, double safeZGap, double tolerance, bool doZLevel,
                                                int zLevelStrategy, int zLevelProfile, const gePoint3& home,
                                                utProgressBar* progress);

// The levels from one stepdown below the top down to the bottom, each a child of the composite.
// Each level keeps the tool's centre its radius and the allowance from every sample of the
// relief standing above the level.
std::unique_ptr<mcCompositeToolpath>
CalculateZLevelRoughing(triReliefMachiningData& data, const mcTool& tool, double stepover, double allowance,
                        double safeZ, int zOriginCode, const geBox3& materialBox, double tolerance,
                        const kdContourGroup* boundary, const std::string& name, const gePoint3& home,
                        utProgressBar* progress, int zLevelStrategy, int zLevelProfile);

// One level's region filled with raster lines at the angle, with the region's profile first, last
// or not at all; every contour at Z = level.
std::unique_ptr<mcToolpath> ZLevelRasterPass(kdContourGroup& region, const mcTool& tool, double level, double tolerance,
                                             int zOriginCode, const geBox3& materialBox, int zLevelProfile,
                                             double angle, const std::string& name, const mcToolpathPosData& posData);

// The start depth below the material surface of a level's offset pass: the level's depth below
// the surface of the block in force (surface Z - level) less half a stepdown, so that the one
// pass of half a stepdown below it lies at Z = level whatever the Z origin, as the raster pass
// does. The level itself is a job Z, not a depth: taken as one, a surface origin would cut above
// the material and a bottom origin far below the level.
double ZLevelStartDepth(double level, double stepdown);

// One level's region cleared with offset rings at Z = level (area clearance).
std::unique_ptr<mcToolpath> ZLevelOffsetPass(kdContourGroup& region, const mcTool& tool, double level, double stepdown,
                                             double tolerance, const std::string& name,
                                             const mcToolpathPosData& posData);

// Raster lines over the boundary (or the grid's box) projected onto the relief with the tool
// grown by the allowance, repeated at whole stepdowns where deeper than 1.05 stepdowns.
std::unique_ptr<mcToolpath> CalculateRasterRoughing(triReliefMachiningData& data, const mcTool& tool, double stepover,
                                                    double allowance, double safeZ, int zOriginCode,
                                                    const geBox3& materialBox, double tolerance,
                                                    const kdContourGroup* boundary, const std::string& name,
                                                    const gePoint3& home, utProgressBar* progress, double rasterAngle);

// The path repeated with every Z raised to at least top - e for e = stepdown, 2 stepdown, ...
// below depth (flat runs merged within mergeTolerance), then the path itself; a copy of the path
// when stepdown >= depth or stepdown <= 0.
std::unique_ptr<kdContourGroup> SplitIntoDepthPasses(const kdContourGroup& path, double stepdown, double depth,
                                                     double mergeTolerance, const geBox3& materialBox);

// Parallel lines at the angle (degrees) 1.01 times the half-diagonal either side of the box's
// centre, spacing apart, every second one reversed with zigzag. None for an unset box, a
// negative spacing or one above the box's larger side; an empty group for a spacing of 0.
std::unique_ptr<kdContourGroup> CreateBoxRasterLines(const geBox2& box, double spacing, double angleDegrees,
                                                     bool zigzag);

// The group intersected with the box; none for an empty group or an empty result.
std::unique_ptr<kdContourGroup> ClipGroupToBox(const kdContourGroup& group, const geBox2& box);

// Outlines of the cells where the relief stands above the level (cells without height count as
// above) in real-world coordinates, each cell the square of one cell size centred on its sample;
// none for an empty grid, 4 or fewer such cells, or no outline.
std::unique_ptr<kdContourGroup> FindIslandsAtLevel(const cmMeshModel& grid, double level);
