// kcCadContour: holding tabs, placed on the object's contour and applied to toolpath contours.
#include <algorithm>
#include <cmath>

#include "cad/kcCadContour.h"

// Places holding tabs on the object's contour, by point or evenly along its length, finds and
// deletes them, and applies them to toolpath contours. m_tabs owns the tabs; the pointers handed
// out do not, and are good until DeleteTab, DeleteAllTabs or CreateTabsEvenly removes the tab. A
// tab's point is worked out against m_contour each time it is needed. ApplyTabsAndUpdate inserts
// the tabs through ApplyTabs before it updates the target's tab runs.
kcToolpathTab* kcCadContour::AddTab(const gePoint2& point)
{
    if (IsEmpty() || point.isUnset())
        return nullptr;
    auto tab = std::make_unique<kcToolpathTab>(m_contour.get(), point);
    if (tab->GetSpanIndex() < 0)
        return nullptr;
    m_tabs.push_back(std::move(tab));
    return m_tabs.back().get();
}

void kcCadContour::AddTabsAtPoints(const std::vector<gePoint2>& points, std::vector<kcToolpathTab*>* added)
{
    for (const gePoint2& point : points) {
        kcToolpathTab* tab = AddTab(point);
        if (tab && added)
            added->push_back(tab);
    }
}

void kcCadContour::GetTabPoints(std::vector<gePoint2>& points) const
{
    if (IsEmpty())
        return;
    for (const auto& tab : m_tabs)
        points.push_back(tab->GetPoint(m_contour.get()));
}

kcToolpathTab* kcCadContour::FindTab(const gePoint2& point, double distance) const
{
    if (point.isUnset() || !(distance > 0.0) || IsEmpty() || m_tabs.empty())
        return nullptr;
    kcToolpathTab* nearest = nullptr;
    double best = distance * distance;
    for (const auto& tab : m_tabs) {
        const gePoint2 at = tab->GetPoint(m_contour.get());
        if (at.isUnset())
            continue;
        const double d = (at - point).lengthSquared();
        // A tab exactly at the distance is accepted, but only while nothing has been found; among
        // equally near tabs the earlier wins. With distance 5, a tab offset by (3, 4) gives d 25,
        // equal to best.
        if (d < best || (!nearest && d == best)) {
            best = d;
            nearest = tab.get();
        }
    }
    return nearest;
}

bool kcCadContour::DeleteTab(kcToolpathTab* tab)
{
    // Only addresses are compared, so a pointer that is not held here is refused without being
    // read.
    auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [tab](const auto& held) { return held.get() == tab; });
    if (it == m_tabs.end())
        return false;
    m_tabs.erase(it);
    return true;
}

void kcCadContour::DeleteAllTabs() { m_tabs.clear(); }

bool kcCadContour::CreateTabsEvenly(double spacing, int count, int maximum, bool startAtStart)
{
    // The old tabs go before any check, so they are lost even when the result is false.
    DeleteAllTabs();
    if (IsEmpty())
        return false;
    // A tab never sits on an open contour's end.
    if (!m_contour->IsClosed())
        startAtStart = false;
    const double length = GetLength();
    if (!(length > 0.0))
        return false;
    int n = count;
    if (spacing > 0.0) {
        // With a spacing, count is the least number, and a positive maximum caps even that. Length
        // 100 and spacing 30 round 3.33 to 3, a step of 33.3.
        n = std::max(static_cast<int>(std::floor(length / spacing + 0.5)), count);
        if (maximum > 0)
            n = std::min(n, maximum);
    }
    if (n < 1)
        return true;

    const double step = length / n;
    gePoint2 start;
    int spanIndex = -1;
    double parameter = 0.0;
    GetStartCarriage(start, spanIndex, parameter);
    if (spanIndex < 0)
        return false;
    kdContourCarriage carriage(spanIndex, parameter);
    // Length 100 with n 4 puts tabs at 12.5, 37.5, 62.5 and 87.5; starting at the start, at 0, 25,
    // 50 and 75.
    if (!startAtStart)
        carriage.Move(m_contour.get(), step / 2.0);
    for (int i = 0; i < n; ++i) {
        auto tab = std::make_unique<kcToolpathTab>(carriage);
        if (tab->GetSpanIndex() < 0)
            return false;
        m_tabs.push_back(std::move(tab));
        carriage.Move(m_contour.get(), step);
    }
    return true;
}

bool kcCadContour::ApplyTabs(kdContour* target, double offset, double length, double height) const
{
    // Having no tabs is success before target is looked at, hence the separate target check in
    // ApplyTabsAndUpdate.
    if (m_tabs.empty() || IsEmpty())
        return true;
    if (!target || target->IsEmpty() || !(length > 0.0) || !(height > 0.0))
        return false;
    // The toolpath runs offset from the vector, so its tab lies about that far from the tab's
    // point; a path on the vector itself is searched within a fraction of the tab's height.
    const double search = offset < 1e-6 ? 0.1 * height : 1.9 * offset;
    // An offset of 3 gives a search of 5.7; an offset of 0 with height 2 gives 0.2.
    for (const auto& tab : m_tabs)
        target->InsertTab(tab->GetPoint(m_contour.get()), length, height, search);
    return true;
}

bool kcCadContour::ApplyTabsAndUpdate(kdContour* target, double offset, double length, double height, bool ramped) const
{
    if (!target || target->IsEmpty() || !ApplyTabs(target, offset, length, height))
        return false;
    target->UpdateTabRuns(ramped);
    return true;
}
