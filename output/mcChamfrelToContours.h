#pragma once
// Turns the cutting runs of a toolpath (made for V-bit carving) back into vectors as its moves are
// walked: the runs' centre lines, the outlines the tool cuts along them, or only the rectangle
// round all cutting moves. A run starts at a plunge and ends at the retract after it, or at a feed
// that climbs above the surface level. Runs that start and end at one point (a V-bit pushed into
// a corner and back) become circles of the tool's cutting radius at their depth.

#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "toolpaths/mcToolpathOutput.h"

class kdContourGroup;

class mcChamfrelToContours : public mcToolpathOutput {
public:
    // Takes a copy of the toolpath's tool in the toolpath's units; without one the output has
    // failed and Begin refuses. With joinRunEnds each run that does not close also gives a line
    // from its first point to its last.
    mcChamfrelToContours(const mcToolpath& toolpath, double surfaceZ, double tolerance, bool joinRunEnds, bool boxOnly);
    ~mcChamfrelToContours() override;

    // Centre lines in place of the outlines of the cut (off at construction).
    void SetCentreLines(bool on) { m_centreLines = on; }
    bool IsFailed() const { return m_failed; }

    bool Supports(int32_t) override { return false; }
    // Makes the contour group and starts at the home point; false when a group already exists or
    // the tool copy is missing.
    bool Begin(mcToolpathInfo* info, mcToolpath* toolpath, utParameterList* parameters) override;
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    // Collects the move; false for a kind other than rapid, feed, plunge and retract, and for a run
    // that starts or ends above the surface level.
    bool Move(const mcOutputMove& move, bool firstRapid, const mcTool* tool) override;
    // Drops the tool copy; with box only, adds the rectangle round the cutting moves (none when
    // there were none).
    bool End() override;

    // The contours collected; the caller owns them. None before Begin or once taken.
    std::unique_ptr<kdContourGroup> TakeContours();
    int GetMoveCount() const { return m_moveCount; }

private:
    bool FinishRun();
    double RadiusAtDepthOf(double z) const;
    void AddOutline();
    void AddCircle(const gePoint3& centre, double radius);

    std::unique_ptr<mcTool> m_tool;
    bool m_metric;
    double m_tolerance;
    double m_surfaceZ;
    bool m_centreLines = false;
    bool m_joinRunEnds;
    bool m_boxOnly;
    bool m_failed = false;
    std::unique_ptr<kdContourGroup> m_contours;
    geBox2 m_box;
    std::vector<gePoint3> m_run;
    gePoint3 m_last;
    int32_t m_lastKind = 9;
    int m_moveCount = 0;
};
