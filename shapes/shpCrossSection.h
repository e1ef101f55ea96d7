#pragma once
// A sweep cross section: an open vector normalised onto the X axis (start at the origin, end on
// the positive X axis) and sampled as a height profile over its width, with its place along one or
// two rails, its ease flags and, for a vector of two or more spans, one sub-section per span. A
// section whose vector is missing, empty, a point or closed, or that cannot be sampled, has no
// profile: it is invalid (IsValid false) and whoever made it deletes it.
//
// Rail positions are fractions of each rail's length in [0, 1]; a single-rail section holds the
// same value in both. A span sub-section holds instead the fractions of its parent's width at
// which its span starts and ends.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Guid.h"

class cmObjectNode;
class kdContour;
class utCurveInterpolator;

// Links the spans of one section to those of the next, so that a blend between them stretches
// each span onto its partner. The span-end arrays belong to the two sections.
struct shpSpanMap {
    const std::vector<double>* spanEnds = nullptr;
    const std::vector<double>* nextSpanEnds = nullptr;
    double width = 0.0;
    double nextWidth = 0.0;
    int spanCount = 0;

    // Maps the across fraction u of the blend at weight w of the later section to a fraction of
    // each section; u itself for both when no span end is reached.
    void Map(double w, double u, double& uA, double& uB) const;
};

// True when the vector from start to end points strictly between 45 and 225 degrees, the
// directions normalisation reverses; false for a missing, empty, point or closed contour.
bool IsBackwardSection(const kdContour* contour);

class shpCrossSection {
public:
    // Normalised (when asked) and sampled at the step; a step that is not positive becomes the
    // chord between the contour's ends divided by 100.
    shpCrossSection(const kdContour* contour, double position1, double position2, bool normalise, double step);
    shpCrossSection(const kdContour* contour, const GUID& sourceId, uint32_t referenceWord, double position1,
                    double position2, bool normalise, double step);
    // Single-rail form: both rail positions take the one position.
    shpCrossSection(const kdContour* contour, const GUID& sourceId, uint32_t referenceWord, double position,
                    bool normalise, double step);
    // Component form, always normalised; the node is not owned.
    shpCrossSection(const kdContour* contour, double position, double step, const GUID& componentId,
                    const cmObjectNode* componentNode, bool tile, double overlap, bool tileExactly, bool mirror);
    // Copies every field and clones contour, profile and sub-sections; the span map is not copied.
    shpCrossSection(const shpCrossSection& other);
    shpCrossSection& operator=(const shpCrossSection&) = delete;
    ~shpCrossSection();

    // None for an invalid section or when memory runs out.
    std::unique_ptr<shpCrossSection> Clone() const;
    bool IsValid() const { return m_profile != nullptr; }

    int GetSpanCount() const { return static_cast<int>(m_subSections.size()); }
    // Index -1 (or a single section): the rail positions; otherwise the sub-section's start and
    // end fractions. False for an index outside [0, count) or a missing output.
    bool GetPositions(int spanIndex, double* position1, double* position2) const;
    // The profile height at fraction u (clamped to [0, 1]) of the whole section (index -1 or a
    // single section) or of the span's sub-section; 0 without a profile. The index must name a
    // sub-section.
    double GetHeight(int spanIndex, double u) const;
    double GetProfileHeight(double u) const;

    // Builds the span map to the next section, or clears it (see the header of shpSpanMap).
    void MatchSpans(const shpCrossSection* next, bool enabled);
    bool HasSpanMap() const { return m_spanMap != nullptr; }
    // Through the span map when there is one; otherwise both outputs are u.
    void MapAcross(double w, double u, double& uA, double& uB) const;

    // Any output may be null. An overlap outside [0, 1) is stored as 0.
    void GetTileOptions(bool* tile, double* overlap, bool* tileExactly, bool* mirror) const;
    void SetTileOptions(bool tile, double overlap, bool tileExactly, bool mirror);
    bool HasComponentId() const;
    bool HasSourceId() const;

    const kdContour* GetContour() const { return m_contour.get(); }
    const utCurveInterpolator* GetProfile() const { return m_profile.get(); }
    const GUID& GetSourceId() const { return m_sourceId; }
    uint32_t GetReferenceWord() const { return m_referenceWord; }
    const GUID& GetComponentId() const { return m_componentId; }
    const cmObjectNode* GetComponentNode() const { return m_componentNode; }
    bool IsBackward() const { return m_backward; }
    bool IsSingle() const { return m_single; }
    double GetWidth() const { return m_width; }
    double GetStep() const { return m_step; }
    double GetMinHeight() const { return m_minHeight; }
    double GetMaxHeight() const { return m_maxHeight; }
    double GetPosition1() const { return m_position1; }
    double GetPosition2() const { return m_position2; }
    // Moves the section along its rails; the rail lists keep their order (the caller's to mind).
    void SetPositions(double position1, double position2)
    {
        m_position1 = position1;
        m_position2 = position2;
    }
    bool GetEaseIn() const { return m_easeIn; }
    bool GetEaseOut() const { return m_easeOut; }
    void SetEaseIn(bool easeIn) { m_easeIn = easeIn; }
    void SetEaseOut(bool easeOut) { m_easeOut = easeOut; }
    const std::vector<double>& GetSpanEnds() const { return m_spanEnds; }
    const shpCrossSection* GetSubSection(int index) const { return m_subSections[static_cast<size_t>(index)].get(); }

private:
    void SetUp(const kdContour* contour, bool normalise, double step);
    bool SplitIntoSpans();
    void MakeInvalid();

    std::unique_ptr<kdContour> m_contour;
    GUID m_sourceId{};
    uint32_t m_referenceWord = 0;
    std::unique_ptr<utCurveInterpolator> m_profile;
    bool m_backward = false;
    double m_width = 0.0;
    double m_step = 0.0;
    double m_minHeight = 0.0;
    double m_maxHeight = 0.0;
    double m_position1 = 0.0;
    double m_position2 = 0.0;
    bool m_single = false;
    GUID m_componentId{};
    const cmObjectNode* m_componentNode = nullptr;
    bool m_tile = false;
    bool m_tileExactly = false;
    bool m_mirror = false;
    double m_overlap = 0.0;
    bool m_easeIn = true;
    bool m_easeOut = true;
    std::vector<std::unique_ptr<shpCrossSection>> m_subSections;
    std::vector<double> m_spanEnds;
    std::unique_ptr<shpSpanMap> m_spanMap;
};
