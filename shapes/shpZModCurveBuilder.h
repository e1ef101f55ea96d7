#pragma once
// The weave of vectors swept together: one shpZMCB_Data for every usable vector of a selection,
// their crossings with themselves and each other, over and under marks that alternate along
// every vector and differ on the two sides of every crossing, and each vector's z-modification
// curve on request. The contours are not owned and must outlive the builder.
//
// A builder that holds no data is how a caller learns that nothing can be woven.

#include <memory>
#include <vector>

#include "geometry/shpZMCB_Data.h"

class kdContour;
class kdContourGroup;
class utProgressBar;

class shpZModCurveBuilder {
public:
    // One data for every contour of the group that is neither empty nor a single point, in the
    // group's order, polygonised at the tolerance; none for a missing or empty group or a
    // tolerance that is not positive. With buildNow the crossings and marks are made at once.
    shpZModCurveBuilder(const kdContourGroup* group, double tolerance, bool buildNow,
                        const shpWeaveSettings* settings = nullptr, utProgressBar* progress = nullptr);
    ~shpZModCurveBuilder();
    shpZModCurveBuilder(const shpZModCurveBuilder&) = delete;
    shpZModCurveBuilder& operator=(const shpZModCurveBuilder&) = delete;

    // Each vector's crossings with itself and with every vector after it, then the sort of every
    // vector's records, then the marks, vector by vector, over first. False when there is no
    // vector. Call it once: a second call adds every crossing again.
    bool BuildIntersections(utProgressBar* progress);

    // The curve of the data made from that contour (the same object, not an equal one); none for
    // a contour the builder does not hold.
    const kdContour* GetZCurve(const kdContour* contour);

    void RemoveAll() { m_data.clear(); }
    bool IsEmpty() const { return m_data.empty(); }
    int GetCount() const { return static_cast<int>(m_data.size()); }
    shpZMCB_Data& GetData(int index) const { return *m_data[index]; }

private:
    std::vector<std::unique_ptr<shpZMCB_Data>> m_data;
};
