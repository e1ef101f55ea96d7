#pragma once
// mcContourGroupToolpath: cuts a group of finished contours (the tool centre's path, 2D or 3D) at
// a list of pass depths, entering each cut by a plunge or a zigzag ramp and linking cuts through
// the safe height. A contour's own Z is added to every pass height. The moves are built once, in
// the constructor (a size pass, then a write pass into a buffer of exactly that size), and are
// never rebuilt: a toolpath read from a job file keeps the buffer it was stored with.
//
// Stored form (behind mcToolpath's): int32 version 2, the depths, (2) OrderByLevel as one byte.
// A version outside 1 to 2 throws "mcContourGroupToolpath::Serialize - wrong version"; version 1
// reads with OrderByLevel false.

#include <memory>
#include <string>

#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathDepths.h"

class kdContour;
class kdContourGroup;
class keEntityGroup;
class mcRampingData;

// The order in which the contours are taken through the passes.
struct mcContourCutOrder {
    // False: contour after contour, each through all its passes; true: level by level.
    bool orderByLevel = false;
    // With orderByLevel: every contour at one pass before the next pass (true), or chains of
    // linked contours, each through all passes at the chain's level (false).
    bool allContoursPerPass = false;
};

class mcContourGroupToolpath : public mcToolpath {
    CALVORA_DECLARE_SERIAL(mcContourGroupToolpath)
public:
    static constexpr int32_t ArchiveVersion = 2;

    // Empty depths, both flags false, no moves (for the job file).
    mcContourGroupToolpath();
    // Builds the moves when the group exists and is not empty. The ramping record is required
    // (a default one plunges); neither it nor the group is kept, and the group is left as it was.
    // Without a tool arcs are cut as single feeds.
    mcContourGroupToolpath(const std::string& name, std::unique_ptr<mcTool> tool, const mcToolpathDepths& depths,
                           mcContourCutOrder order, const mcToolpathPosData& posData, const mcRampingData& ramping,
                           const kdContourGroup* contours, std::unique_ptr<keEntityGroup> sourceVectors);
    ~mcContourGroupToolpath() override;

    void Serialize(Archive& ar) override;
    // The job Z of a depth below the material surface (ZFromSurface of the negated depth; the
    // surface is Z 0 without a material block), rounded to float as the move records hold it.
    static float ZFromDepth(double depth);
    // Replaces the open job's selection by the source vectors; nothing without them or a job.
    void SelectSourceVectors() override;

    const mcToolpathDepths& GetDepths() const { return m_depths; }
    bool GetOrderByLevel() const { return m_orderByLevel; }
    bool GetAllContoursPerPass() const { return m_allContoursPerPass; }

private:
    class Builder;

    mcToolpathDepths m_depths;
    bool m_orderByLevel = false;
    bool m_allContoursPerPass = false; // used only while the moves are built
};
