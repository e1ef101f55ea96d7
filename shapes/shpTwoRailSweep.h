#pragma once
// A sweep between two rails: every cross section spans the gap, its start on rail 1 and its end
// on rail 2, so it stretches to whatever the gap is. Both rails are walked in step; rows of points
// across the gap take their heights from the section profiles (blended between neighbouring
// sections with the ease curves) and the mesh of rows is drawn into the grid as triangles,
// keeping the higher height. End caps roll the end profile outwards where the rails end apart.
//
// The mesh is about three steps coarse each way (three steps a row along the rails, three a
// column across); the triangles fill the cells between. A build runs on the calling thread.

#include <memory>
#include <vector>

class cmMeshModel;
class kdContour;
class shpBlendInterpolator;
class shpCrossSection;
class utProgressBar;

class shpTwoRailSweep {
public:
    // Both rails polygonised at the tolerance and reversed on request. A missing, empty or point
    // rail, a tolerance or step that is not positive, or a failed polyline leaves the sweep
    // without rails (IsInvalid).
    shpTwoRailSweep(const kdContour* rail1, bool reverse1, const kdContour* rail2, bool reverse2, double tolerance,
                    double step, double blendFactor);
    ~shpTwoRailSweep();
    shpTwoRailSweep(const shpTwoRailSweep&) = delete;
    shpTwoRailSweep& operator=(const shpTwoRailSweep&) = delete;

    bool IsInvalid() const { return !m_rail1 || !m_rail2; }
    // A section normalised and sampled at step / 5, placed at its rail positions (fractions of
    // each rail's length) before any section at the same or a later rail-1 position. False for a
    // missing, empty or point contour or a section that cannot be sampled.
    bool AddCrossSection(const kdContour* contour, double position1, double position2, bool easeIn, bool easeOut);
    // Sweeps into the grid: span by span when asked and every section has the same span count
    // (two or more), else whole sections; the caps are added when asked, whatever the build gave.
    // False without both rails, sections or a grid, when the rails have no gap, or when a strip
    // cannot have its rows, or on a cancel through the progress (stepped every 100 rows of a
    // strip); what was drawn stays.
    bool Build(bool scaleWithWidth, bool sweepBetweenSpans, bool startCap, bool endCap, cmMeshModel* grid,
               utProgressBar* progress);
    // At least two sections, all with the first one's span count.
    bool AllSameSpanCount() const;
    // The largest distance between the rails walked in step; 0 without rails.
    double GetRailGap() const;

    const std::vector<std::unique_ptr<shpCrossSection>>& GetSections() const { return m_sections; }
    double GetStep() const { return m_step; }

    // Fills the inside of a closed contour with a flat height where the grid holds none: the
    // contour is rasterised over the grid's bounds at one bit a cell, and each set bit (c, r)
    // fills the cells of columns c - 2 ... c + 1 and rows r - 2 ... r + 1, a margin that closes
    // the seam between the sweep's rows and the fill. False for an open contour, no grid, a
    // height of 9999999 or a contour that does not rasterise.
    static bool FillInsideContour(const kdContour* contour, float height, cmMeshModel* grid);

private:
    struct Strip;
    bool BuildWholeSections(bool scaleWithWidth, cmMeshModel& grid, utProgressBar* progress);
    bool BuildBetweenSpans(bool scaleWithWidth, cmMeshModel& grid, utProgressBar* progress);
    bool RenderStrip(const Strip& strip, bool scaleWithWidth, cmMeshModel& grid, utProgressBar* progress);
    void AddCap(bool atStart, bool scaleWithWidth, double capScale, cmMeshModel& grid) const;
    int Divisions(double length) const;

    std::unique_ptr<kdContour> m_rail1;
    std::unique_ptr<kdContour> m_rail2;
    std::vector<std::unique_ptr<shpCrossSection>> m_sections;
    std::unique_ptr<shpBlendInterpolator> m_blend;
    double m_tolerance = 0.0;
    double m_step = 0.0;
};
