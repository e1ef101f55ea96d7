#pragma once
// Joins open contours end to end into longer ones and closes those whose ends meet: the offset
// creator's pieces, trimmed offsets, and vectors cut apart and put back together.
//
// Each contour end gets a key, its distance from a point beyond the pieces' bounds, so that two
// ends within the tolerance have keys within the tolerance: sorted by key, every end is compared
// only with the few ends in its window. Passes over the ends repeat until one joins nothing.
//
// Contours are added first; Rejoin turns the open ones into end records and back;
// DetachContours hands everything over and leaves the rejoiner empty for reuse. A failed Rejoin
// leaves the remaining contours with the end records, which DetachContours and the destructor
// delete.

#include <memory>
#include <vector>

#include "geometry/kdContourGroup.h"

class IEntityGroupGuidList;
class kdContour;

struct kdRejoinOptions {
    double tolerance = 0.0;
    // A start may meet a start and an end an end, one of the two contours being reversed.
    bool allowSameEnds = false;
    // When given, collects the GUIDs of contours absorbed into others.
    IEntityGroupGuidList* entityGroup = nullptr;
    // Lets pieces double back on each other (a turn of 180 degrees).
    bool skipReversalTest = false;
    // Joins only where the path turns by less than about 36 degrees; a contour a join closes
    // stays open to further joins until the passes end.
    bool smoothOnly = false;
};

class kdContourRejoiner {
public:
    kdContourRejoiner();
    virtual ~kdContourRejoiner();
    kdContourRejoiner(const kdContourRejoiner&) = delete;
    kdContourRejoiner& operator=(const kdContourRejoiner&) = delete;

    // Open and point contours wait to be joined, closed ones are kept aside (an empty contour is
    // deleted). False, the contour left with the caller, for a null contour or while end records
    // exist (after a failed Rejoin).
    bool AddContour(std::unique_ptr<kdContour>&& contour);
    int GetOpenCount() const;
    int GetClosedCount() const;
    int GetExtraCount() const; // point contours that found no partner

    // False when the open contours have no bounds or a join fails.
    bool Rejoin(const kdRejoinOptions& options);

    // The closed contours, then the open ones; the rejoiner starts again empty (contours still
    // held by end records are deleted).
    std::unique_ptr<kdContourGroup> DetachContours();
    // The point contours that found no partner; none when there are none.
    std::unique_ptr<kdContourGroup> DetachExtraContours();

private:
    enum EndKind { StartOfOpen = 0, EndOfOpen = 1, Consumed = 2, StartOfClosed = 3 };
    struct End {
        kdContour* contour; // shared by the two records of one contour; none once consumed
        int kind;
        double key;
        size_t partner; // the record of the contour's other end
    };

    void RemovePointsOnEnds();
    bool BuildEnds();
    bool Matches(const End& h, const End& m, const kdRejoinOptions& options) const;
    bool Join(End& h, End& m, const kdRejoinOptions& options);
    // Reverses the record's contour; its two records swap kinds.
    void Reverse(End& record);
    // Deletes the contours the records still hold and frees the records.
    void FreeEnds();

    std::unique_ptr<kdContourGroup> m_open;
    std::unique_ptr<kdContourGroup> m_closed;
    std::unique_ptr<kdContourGroup> m_spare;
    std::vector<End> m_ends;
};
