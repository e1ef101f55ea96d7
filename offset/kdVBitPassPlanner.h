#pragma once
// The depths of V-carving: the passes at which the V-bit cuts, stepping down to the flat depth
// (or, without one, to the depth at which the V-bit is as wide as the widest part of the shapes,
// at most the bit's full depth), and for a flat-bottomed clearance tool the depths, boundary
// offsets and stepovers of its area-clearance passes. Depths, widths and offsets are in the
// diagram's units. Holds the diagram and the tools without owning them; the diagram is read
// once, by the constructor.

#include <vector>

class kdVoronoiDiagram;
class mcToolQueries;

class kdVBitPassPlanner {
public:
    // A flat depth of 0 or less carves without a depth limit. Without a V-bit there are no
    // carving passes; without a clearance tool, no clearance passes.
    kdVBitPassPlanner(const kdVoronoiDiagram& diagram, double flatDepth, const mcToolQueries* vbit,
                      const mcToolQueries* clearTool);

    // The carving passes, by increasing depth; a depth of 0 outside the range.
    int GetVBitPassCount() const { return static_cast<int>(m_passDepths.size()); }
    double GetVBitPassDepth(int index) const;
    // One carving pass: its depth, the V-bit's half-width there, its stepover, the extra passes
    // beside it (0 when none are needed), the clearance tool's offset and overlap (0 without a
    // clearance tool that fits), and whether it is the last. False outside the range.
    bool GetVBitPass(int index, double& depth, double& halfWidth, double& stepover, int& extraPasses,
                     double& clearOffset, double& clearOverlap, bool& isLast) const;

    // The clearance passes down to the flat depth; 0 without a clearance tool or flat depth.
    int GetClearPassCount() const;
    double GetClearPassDepth(int index) const;
    // One clearance pass: its depth, the boundary offset of the area to clear and the stepover.
    // False, with depth and offset 0 and the stepover 99999.99, without a clearance pass.
    bool GetClearPass(int index, double& depth, double& offset, double& stepover) const;

    double GetMaxClearance() const { return m_maxClearance; }
    // Without a flat depth: whether the widest part of the shapes is wider than the V-bit, so
    // that the carving stops at the bit's full depth and runs flat there.
    bool IsVBitTooSmall() const { return m_vbitTooSmall; }

private:
    // The clearance tool's pass depth, at most the flat depth.
    double ClearStepdown() const;
    // The V-bit's half-width at a depth, scaled down for an end mill.
    double CarvingRadius(double depth) const;

    bool m_metric;
    bool m_hasVBit;
    bool m_vbitTooSmall = false;
    double m_maxClearance = 0;
    double m_flatDepth;
    double m_depthAllowance = 0;
    double m_endMillFactor = 0.1;
    const mcToolQueries* m_vbit;
    const mcToolQueries* m_clearTool;
    std::vector<double> m_passDepths;
};
