/*
 * Gathers the usable contours of a group, finds where they cross themselves and each other, then
 * sorts and marks those crossings so that each contour's curve can be looked up by its pointer.
 */
#include "shapes/shpZModCurveBuilder.h"

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

shpZModCurveBuilder::shpZModCurveBuilder(const kdContourGroup* group, double tolerance, bool buildNow,
                                         const shpWeaveSettings* settings, utProgressBar* progress)
{
    if (!group || group->IsEmpty() || !(tolerance > 0.0))
        return;
    for (const kdContour* contour : group->GetContourList())
        if (contour && !contour->IsEmpty() && !contour->IsPoint())
            m_data.push_back(std::make_unique<shpZMCB_Data>(contour, tolerance, settings));
    if (buildNow)
        BuildIntersections(progress);
}

shpZModCurveBuilder::~shpZModCurveBuilder() = default;

bool shpZModCurveBuilder::BuildIntersections(utProgressBar* progress)
{
    if (m_data.empty())
        return false;
    for (size_t i = 0; i < m_data.size(); ++i) {
        m_data[i]->FindSelfIntersections(progress);
        // Starting at i + 1 meets each pair once: three contours give 0-1, 0-2 and 1-2.
        for (size_t j = i + 1; j < m_data.size(); ++j)
            shpZMCB_FindIntersections(m_data[i].get(), m_data[j].get(), progress);
    }
    // Sorting waits until all pairs are done, and marking until all are sorted, because the marks
    // alternate in order along each vector.
    for (const auto& data : m_data)
        data->SortIntersections();
    for (const auto& data : m_data)
        data->AssignMarks(nullptr, true);
    return true;
}

const kdContour* shpZModCurveBuilder::GetZCurve(const kdContour* contour)
{
    if (!contour)
        return nullptr;
    for (const auto& data : m_data)
        if (data->GetContour() == contour)
            return data->GetZCurve();
    return nullptr;
}
