#pragma once
// The geometry of the trim tool, free of any view: a clicked vector is split at the click into two
// pieces running away from it, each piece looks for the first place along it where something cuts
// it, and what lies beyond the cuts is kept.
//
// Every tolerance is a multiple of the trim tolerance t (ten times the job's base tolerance:
// 0.01 mm or 0.0004 inch), see kcTrimTolerances.
//
// The search is narrowed: each piece keeps the box of its polygon up to its current cut, a vector
// whose bounds miss that box is neither polygonised nor intersected, and the box shrinks each time
// the cut moves earlier. kcTrimSearchStats counts the contours polygonised, so that the narrowing
// can be checked.

#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"

class kcCadContour;
class kcCadLayerManager;
class kcCadObject;
class kdContour;

struct kcTrimTolerances {
    double trim;         // t: polygonising the pieces
    double point;        // 1.5 t: a point lies on a piece
    double minRemainder; // 10 t: a shorter remainder is dropped
    double minSplitPart; // 0.1 t: a shorter partial span is dropped when a loop is rebuilt
    double rejoin;       // 0.1 mm or 0.004 inch: joining when the tool is left

    static kcTrimTolerances ForUnits(bool metric);
};

struct kcTrimSearchStats {
    int polygonised = 0; // other contours polygonised by CutByObject
};

// The cut finder of one piece.
struct kcTrimPiece {
    kcTrimPiece(std::unique_ptr<kdContour> piece, double tolerance);
    ~kcTrimPiece();
    kcTrimPiece(const kcTrimPiece&) = delete;
    kcTrimPiece& operator=(const kcTrimPiece&) = delete;

    std::unique_ptr<kdContour> piece; // begins at the click
    double tolerance;
    std::vector<gePoint2> points; // the piece polygonised at the tolerance
    int cutSegment = 0;           // the segment holding the cut; the last one to begin with
    geBox2 searchBox;             // the points up to the cut, grown by the tolerance
    double cutParameter = 1.0;    // on the cut segment
    const kcCadObject* cuttingObject = nullptr;
    gePoint2 cutPoint; // the last point to begin with
    bool cutAtPoint = false;

    bool IsCut() const { return cuttingObject != nullptr || cutAtPoint; }
    int GetSegmentCount() const { return points.size() < 2 ? 0 : static_cast<int>(points.size()) - 1; }
    // Whether (segment, parameter) lies before the cut.
    bool IsEarlier(int segment, double parameter) const;

    // The points of the list as cuts (within 1.5 t of the piece). A point on the piece's start or
    // end is skipped unless allowEnds is set; then it is taken, but not within the first quarter
    // of the first segment or the last quarter of the last. True when any candidate was found.
    bool CutAtPoints(const std::vector<gePoint2>& list, bool allowEnds);
    // The first crossing with another vector's contour; nothing when its bounds miss the search
    // box (unless narrowing is off). The stats count a polygonised contour.
    bool CutByObject(const kdContour& other, const kcCadObject* object, bool narrow = true,
                     kcTrimSearchStats* stats = nullptr);
    // The first crossing of the piece with itself.
    bool SelfCut(const kcCadObject* self);
    // The two pieces of an open vector crossing each other.
    bool MutualCut(kcTrimPiece& other, const kcCadObject* self);

    // The part of the piece from its cut to its far end (the whole piece when uncut); none when
    // it is empty, a lone point or shorter than 10 t.
    std::unique_ptr<kdContour> Remainder() const;

private:
    void SetCut(int segment, double parameter, const gePoint2& point);
    void UpdateSearchBox();
};

// The two pieces of a contour split at (span, parameter), both beginning at that point: a closed
// contour gives the whole loop both ways; an open one the run to the end (forward) and the run
// back to the start (backward), either missing at the very start or end. False for an empty or
// lone-point contour, a span out of range or a parameter outside [0, 1].
bool SplitContourAtHit(const kdContour& contour, int spanIndex, double parameter, std::unique_ptr<kdContour>& backward,
                       std::unique_ptr<kdContour>& forward);

// Every cut search for the pieces of the clicked vector: the new ends (ends allowed), the open ends
// (ends skipped), every other visible contour of the visible layers, the piece itself, and for an
// open vector the two pieces against each other. Either piece may be none.
void FindTrimCuts(kcCadLayerManager& layers, kcCadContour& clicked, kcTrimPiece* backward, kcTrimPiece* forward,
                  const std::vector<gePoint2>& newEnds, const std::vector<gePoint2>& openEnds, bool narrow = true,
                  kcTrimSearchStats* stats = nullptr);

// The part of a closed contour between the two cuts that does not hold the click (the loop
// restarted at the click, from the forward cut to the backward cut); none when a cut is not found
// again, the cuts come in the wrong order, or what is left is shorter than 10 t.
std::unique_ptr<kdContour> TrimClosedContour(const kdContour& contour, int spanIndex, double parameter,
                                             const kcTrimPiece& backward, const kcTrimPiece& forward);

// The visible open contours of the visible layers, in layer order.
std::vector<kcCadContour*> VisibleOpenContours(kcCadLayerManager& layers);
// The start and end of every one of them.
std::vector<gePoint2> CollectOpenEnds(kcCadLayerManager& layers);

// Whether a contour can be trimmed: spans, and every coordinate finite and within the range the
// intersection arithmetic keeps (a corrupt vector changes nothing).
bool IsTrimmableContour(const kdContour& contour);
