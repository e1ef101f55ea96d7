#pragma once
// A sweep rail: a vector turned into a line-span polyline at the vector's own tolerance, with its
// 2D length, the drawing object it came from, its rail number and the cross sections placed along
// it in ascending rail-1 position. A rail without a polyline (missing, empty or point vector) has
// length 0 and answers every query with its neutral value.
//
// Ownership of the sections: a rail numbered 0 (single-rail sweep) or 1 owns the sections in its
// list; a rail numbered 2 lists the same objects as its partner rail 1 and never deletes them.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "platform/Guid.h"

class kdContour;
class shpCrossSection;

class shpDriveRail {
public:
    shpDriveRail(const kdContour* contour, const GUID& sourceId, uint32_t referenceWord, int railNumber);
    virtual ~shpDriveRail();
    shpDriveRail(const shpDriveRail&) = delete;
    shpDriveRail& operator=(const shpDriveRail&) = delete;

    // Remakes polyline and clone from the contour (length and backward flag reset first); false
    // for a missing, empty or point contour or a failed copy, leaving the rail without polyline.
    bool SetContour(const kdContour* contour);
    bool Assign(const kdContour* contour, const GUID& sourceId, uint32_t referenceWord);
    // Reverses polyline and clone and toggles the backward flag; nothing without a polyline.
    void Reverse();
    bool IsClosed() const;

    // The fraction of the length at the point of the rail nearest to the point, in [0, 1]; 0 with
    // the nearest point untouched without a polyline.
    double GetParameter(const gePoint2& point, gePoint2* nearest) const;
    // The rail point at fraction t (the ends outside (0, 1)); unset without a polyline.
    gePoint2 GetPoint(double t) const;
    // The fractions of the length at the vertices of the source vector, 0 first and exactly 1
    // last; false (array empty) without a polyline or when the polyline does not follow them.
    bool GetVertexParameters(std::vector<double>& parameters) const;
    // True, with the vertex, when a vertex of the source vector lies strictly within the distance.
    bool NearestPointWithin(const gePoint2& point, double distance, gePoint2& vertex) const;

    // The first section whose rail point lies within the distance (inclusive) of the rail point
    // at t; none for t outside [0, 1].
    shpCrossSection* FindSectionNear(double t, double distance) const;
    // The first section whose position 1 (or 2) differs from t by less than 1e-15.
    shpCrossSection* FindSectionAt(double t, bool usePosition1) const;
    // Takes the section (unless the rail is number 2): false for none or a position 1 outside
    // [0, 1]; sections of equal position keep the order they were added in.
    bool AddSection(shpCrossSection* section);
    // Removes (and, unless number 2, deletes) the first section within 1e-8 of t.
    bool RemoveSectionAt(double t);
    void RemoveAllSections();
    // Removes the section from the list without deleting it.
    bool DetachSection(const shpCrossSection* section);
    const std::vector<shpCrossSection*>& GetSections() const { return m_sections; }

    const kdContour* GetPolyline() const { return m_polyline.get(); }
    const kdContour* GetSourceClone() const { return m_source.get(); }
    double GetLength() const { return m_length; }
    int GetRailNumber() const { return m_railNumber; }
    bool IsBackward() const { return m_backward; }
    const GUID& GetSourceId() const { return m_sourceId; }
    uint32_t GetReferenceWord() const { return m_referenceWord; }
    shpDriveRail* GetPartner() const { return m_partner; }
    void SetPartner(shpDriveRail* partner) { m_partner = partner; }

private:
    bool OwnsSections() const { return m_railNumber != 2; }
    void ClearContour();

    GUID m_sourceId{};
    uint32_t m_referenceWord = 0;
    bool m_backward = false;
    std::unique_ptr<kdContour> m_polyline;
    std::unique_ptr<kdContour> m_source;
    double m_length = 0.0;
    int m_railNumber = 0;
    shpDriveRail* m_partner = nullptr;
    std::vector<shpCrossSection*> m_sections;
};
