#pragma once
// kdSlotGeometrySelector: finds, among the closed vectors selected for a pocket, the slots exactly
// one tool wide, so that the pocket cuts each as one pass along its centre line instead of
// clearing it. Two shapes count: a closed outline of constant width 2w (a straight or curved slot
// with round ends), and a ring between an outer boundary and its single hole whose width is 2w.
// Widths are tested on the shapes' Voronoi clearances within the tolerance t (the pocket takes
// 0.01 w). Lengths are in the job's units.

#include <memory>
#include <vector>

class kdContour;
class kdContourGroup;
class mcToolProfile;

class kdSlotGeometrySelector {
public:
    // One slot: its source vectors (a group that lends them: the opened outline, or the outer
    // boundary and its hole) and the owning group of its centre line.
    struct ContourGroupPair {
        std::unique_ptr<kdContourGroup> sources;
        std::unique_ptr<kdContourGroup> centreLine;
    };
    // A ring slot's outer boundary and hole, owned here.
    struct RingPair {
        std::unique_ptr<kdContour> outer;
        std::unique_ptr<kdContour> hole;
    };

    // w: the half-width (the tool radius), t: the tolerance of the width tests.
    kdSlotGeometrySelector(double halfWidth, double tolerance);
    virtual ~kdSlotGeometrySelector();

    // Sorts contours into outline slots (the opened outlines, appended to outlineSlots), ring
    // pairs and the rest: remaining is replaced by a new owning group of the contours that are no
    // slot. The contours are oriented by their nesting (outer boundaries anticlockwise). True when
    // any slot was found; false for an empty group, when a contour was lost on the way, or when a
    // ring candidate does not open into exactly one contour (then no slot of any kind counts).
    bool SelectSlots(kdContourGroup& contours, kdContourGroup& outlineSlots, std::vector<RingPair>& ringPairs,
                     std::unique_ptr<kdContourGroup>& remaining) const;
    // Appends one pair per slot: a ring's centre ring midway between boundary and hole, an
    // outline's centre line. A slot whose centre line cannot be made is left out. The pairs lend
    // the ring pairs' and outline slots' contours, which must outlive them. tool may be none.
    void MakeCentreLines(const std::vector<RingPair>& ringPairs, const kdContourGroup& outlineSlots,
                         const mcToolProfile* tool, std::vector<ContourGroupPair>& pairs) const;
    // Every centre line takes the smallest order index among its pair's source vectors.
    static void AssignCentreLineOrder(std::vector<ContourGroupPair>& pairs);

    double GetHalfWidth() const { return m_halfWidth; }
    double GetTolerance() const { return m_tolerance; }

private:
    // The contour offset by first and back by -first; none when an offset fails.
    std::unique_ptr<kdContourGroup> Opened(const kdContour& contour, double first) const;
    // The largest and smallest positive clearance of the shapes' diagram; false when it fails.
    bool Clearances(kdContourGroup& shapes, double& largest, double& smallest) const;

    double m_halfWidth;
    double m_tolerance;
};
