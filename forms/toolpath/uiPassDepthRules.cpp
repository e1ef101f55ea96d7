/*
 * Holds the editing rules behind the pass depth dialog and the mapping between depths and diagram
 * rows. Edits go to a working copy whose start depth is 0, and Commit hands it back under the
 * caller's own start depth. The list is expected to run in ascending order and end at the total,
 * with the pass before the end marking the last pass boundary when that option is active. The
 * summaries are worked out on trial lists and leave the working copy alone.
 */
#include "forms/toolpath/uiPassDepthRules.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kSame = mcToolpathDepths::kSameDepth;

std::vector<double> DepthsOf(const mcToolpathDepths& list)
{
    std::vector<double> depths;
    for (size_t i = 0; i < list.GetCount(); ++i)
        depths.push_back(list.GetDepth(i));
    return depths;
}

// Adds the depths in the order given without sorting, so the caller has to pass them ascending.
void Refill(mcToolpathDepths& list, const std::vector<double>& depths)
{
    list.Clear();
    for (double d : depths)
        list.AddDepth(d);
}

} // namespace

// The caller's thickness is also taken as the applied one, so that the first ApplyLastPass can
// find the boundary already in the list.
uiPassDepthEdit::uiPassDepthEdit(double total, double stepdown, const mcToolpathDepthData& caller)
    : m_total(total), m_stepdown(stepdown), m_working(caller), m_appliedLastPass(caller.m_lastPassThickness)
{
    // Every depth in the dialog is measured from the start depth.
    m_working.m_depths.SetStartDepth(0.0);
    m_openingCount = static_cast<int>(m_working.m_depths.GetCount());
}

bool uiPassDepthEdit::Select(int index)
{
    if (index < 0 || index >= static_cast<int>(Passes().GetCount()))
        return false;
    m_selected = index;
    return true;
}

// The final pass is fixed at the bottom, and with the last pass option on the one above it is the
// boundary. Of four passes, indexes 0 to 2 may be edited without the option and 0 to 1 with it.
bool uiPassDepthEdit::MayEditPass(int index) const
{
    const int last = static_cast<int>(Passes().GetCount()) - 1;
    return index >= 0 && index < last && (!m_working.m_useLastPassThickness || index < last - 1);
}

bool uiPassDepthEdit::MayMakeSinglePass() const
{
    const size_t count = Passes().GetCount();
    // Two passes with an active last pass are already what a request for one pass gives.
    return count > 1 && !(count == 2 && ActiveLastPass() > 0.0);
}

// Returns 0 unless the option is on and the thickness lies strictly between 0 and the total; a
// thickness of 10 in a total of 10 counts as none.
double uiPassDepthEdit::ActiveLastPass() const
{
    const double t = m_working.m_lastPassThickness;
    return m_working.m_useLastPassThickness && t > 0.0 && t < m_total ? t : 0.0;
}

void uiPassDepthEdit::ClampSelection()
{
    const int last = static_cast<int>(Passes().GetCount()) - 1;
    // An empty list has last = -1, and std::clamp needs an upper bound not below the lower one.
    m_selected = std::clamp(m_selected, 0, std::max(last, 0));
}

void uiPassDepthEdit::BuildStepdownPasses()
{
    m_working.BuildPasses(m_total, m_stepdown);
    m_selected = 0;
}

// The last pass counts as one of the n. A total of 20 in 4 passes gives 5, 10, 15, 20; with a last
// pass of 2 three passes share 18, giving 6, 12, 18, 20.
mcToolpathDepths uiPassDepthEdit::EvenList(int n) const
{
    mcToolpathDepths list;
    n = std::max(n, 1);
    double step = m_total / n;
    const double t = ActiveLastPass();
    if (t > 0.0) {
        --n;
        step = n > 0 ? (m_total - t) / n : 0.0;
    }
    for (int i = 1; i < n; ++i)
        list.AddDepth(step * i);
    if (t > 0.0)
        list.AddDepth(m_total - t);
    // The total is added as it is, not as step * n, so rounding cannot shift the final depth.
    list.AddDepth(m_total);
    return list;
}

bool uiPassDepthEdit::ApplyEvenPasses(int n)
{
    if (n < 1 || n > 999)
        return false;
    // Even passes no longer follow the tool's stepdown, so the option is dropped.
    m_working.m_keepToolStepdown = false;
    // Assigning the new list would replace the start depth as well, so it is kept aside and put
    // back.
    const double start = m_working.m_depths.GetStartDepth();
    m_working.m_depths = EvenList(n);
    m_working.m_depths.SetStartDepth(start);
    m_selected = 0;
    return true;
}

bool uiPassDepthEdit::SetUseLastPass(bool use)
{
    m_working.m_useLastPassThickness = use;
    return true;
}

bool uiPassDepthEdit::CanApplyLastPass(double a) const
{
    if (!m_working.m_useLastPassThickness || !(a > 0.0))
        return false;
    const std::vector<double> depths = DepthsOf(Passes());
    if (depths.size() <= 1)
        return true;
    // The last pass but one is the present boundary; applying is worthwhile only if it moves by at
    // least 0.001.
    return std::fabs((m_total - a) - depths[depths.size() - 2]) >= 0.001;
}

// Moves the last pass boundary and leaves the passes above it as they are. With 6, 12, 18, 20 and
// an applied thickness of 2, a new thickness of 1 gives 6, 12, 19, 20; a thickness of 10 gives 6,
// 10, 20.
bool uiPassDepthEdit::ApplyLastPass(double a)
{
    if (!std::isfinite(a) || !(a > 0.0) || !(a < m_total))
        return false;
    const double boundary = m_total - a;
    std::vector<double> depths = DepthsOf(Passes());
    // The pass at the old boundary moves to the new one instead of staying behind as an extra pass.
    const double p = m_appliedLastPass;
    if (p > 0.0) {
        const int nearest = Passes().NearestIndex(m_total - p);
        if (nearest >= 0 && std::fabs(depths[static_cast<size_t>(nearest)] - (m_total - p)) <= 0.001) {
            // Placed just beyond the new boundary, the old one is dropped by the loop below. Left
            // at 18 it would survive beside a new boundary of 19.
            depths[static_cast<size_t>(nearest)] = boundary + kSame;
            std::sort(depths.begin(), depths.end());
        }
    }
    std::vector<double> rebuilt;
    for (double d : depths) {
        // Stopping at the first depth on or past the boundary relies on ascending order.
        if (!(d < boundary))
            break;
        rebuilt.push_back(d);
    }
    rebuilt.push_back(boundary);
    rebuilt.push_back(m_total);
    Refill(m_working.m_depths, rebuilt);
    m_appliedLastPass = a;
    m_working.m_lastPassThickness = a;
    ClampSelection();
    return true;
}

double uiPassDepthEdit::PassLimit() const { return m_total - ActiveLastPass(); }

bool uiPassDepthEdit::SetSelectedDepth(double depth)
{
    if (!std::isfinite(depth) || depth < 0.0 || depth > PassLimit() || !MayEditPass(m_selected))
        return false;
    if (!m_working.m_depths.SetDepth(static_cast<size_t>(m_selected), depth))
        return false;
    // The new depth may pass its neighbours, so the selection is found again by depth. Moving the
    // first of 5, 10, 20 to 12 gives 10, 12, 20 with index 1 selected.
    m_working.m_depths.Sort();
    m_selected = std::max(m_working.m_depths.NearestIndex(depth), 0);
    return true;
}

bool uiPassDepthEdit::DeleteSelected()
{
    const int last = static_cast<int>(Passes().GetCount()) - 1;
    // The final pass cannot be deleted, so the list keeps its full depth.
    if (m_selected < 0 || m_selected >= last)
        return false;
    std::vector<double> depths = DepthsOf(Passes());
    depths.erase(depths.begin() + m_selected);
    const double start = m_working.m_depths.GetStartDepth();
    Refill(m_working.m_depths, depths);
    m_working.m_depths.SetStartDepth(start);
    ClampSelection();
    return true;
}

bool uiPassDepthEdit::DoubleClick(int hit, double depth)
{
    // A miss adds a pass at the clicked depth and selects it; a hit selects that pass first
    // because DeleteSelected works on the selection.
    if (hit < 0) {
        if (!std::isfinite(depth) || !m_working.m_depths.AddDepth(depth))
            return false;
        m_working.m_depths.Sort();
        m_selected = std::max(m_working.m_depths.NearestIndex(depth), 0);
        return true;
    }
    if (!Select(hit))
        return false;
    return DeleteSelected();
}

// Sums up a list as a count of regular passes plus, if it differs, the last one. For 6, 12, 18, 20
// and a stepdown of 6, the last step of 2 differs from 6 by more than 0.06, so the result is 3
// passes of 6 and a last of 2.
uiPassDepthEdit::Summary uiPassDepthEdit::Describe(const mcToolpathDepths& list) const
{
    Summary s;
    const std::vector<double> depths = DepthsOf(list);
    s.count = static_cast<int>(depths.size());
    if (s.count == 0)
        return s;
    s.thickness = depths.front();
    if (s.count > 1) {
        const double last = depths[depths.size() - 1] - depths[depths.size() - 2];
        // With two passes the one before the last is the first, whose thickness is its own depth.
        const double before =
            depths.size() > 2 ? depths[depths.size() - 2] - depths[depths.size() - 3] : depths[depths.size() - 2];
        if (std::fabs(last - before) > 0.01 * m_stepdown) {
            s.thickness = before;
            s.lastDiffers = true;
            s.lastThickness = last;
            --s.count;
        }
    }
    return s;
}

uiPassDepthEdit::Summary uiPassDepthEdit::StepdownSummary() const
{
    mcToolpathDepthData trial;
    const double t = ActiveLastPass();
    trial.m_useLastPassThickness = t > 0.0;
    trial.m_lastPassThickness = t;
    // An active last pass overrides the keep option in the trial, as it is built from the tool's
    // stepdown and that thickness.
    trial.m_keepToolStepdown = t > 0.0 ? false : m_working.m_keepToolStepdown;
    trial.BuildPasses(m_total, m_stepdown);
    Summary s = Describe(trial.m_depths);
    // The regular thickness of a stepdown list is the total over its passes, unless the last differs.
    if (!s.lastDiffers && s.count > 0)
        s.thickness = m_total / s.count;
    return s;
}

uiPassDepthEdit::Summary uiPassDepthEdit::EvenSummary(int n) const
{
    if (n < 1 || n > 1000)
        return {};
    return Describe(EvenList(n));
}

void uiPassDepthEdit::Commit(mcToolpathDepthData& caller) const
{
    // Read before the list is assigned, since the working list brings its own start depth of 0.
    const double start = caller.m_depths.GetStartDepth();
    caller.m_depths = m_working.m_depths;
    caller.m_depths.SetStartDepth(start);
    caller.m_useLastPassThickness = m_working.m_useLastPassThickness;
    caller.m_lastPassThickness = m_working.m_lastPassThickness;
    caller.m_keepToolStepdown = m_working.m_keepToolStepdown;
    caller.m_valid = m_working.m_valid;
}

double PassDepthAtY(double total, int y, int height)
{
    if (height < 2)
        return 0.0;
    // Dividing by height - 1 lets the lowest row reach the total: with a height of 101, row 100 is
    // the full depth. Rows outside the area are clamped, and a height below 2 is caught above
    // because it would divide by zero.
    return total * std::min(std::max(y, 0), height - 1) / (height - 1);
}

int PassDepthLineY(double total, double depth, int height)
{
    if (!(total > 0.0))
        return 0;
    // Depths outside 0 to total land on the nearest edge. A depth of 5 in a total of 20 over a
    // height of 100 gives row 25.
    return static_cast<int>(std::lround(std::min(std::max(depth / total, 0.0), 1.0) * height));
}

int PassHitTest(const mcToolpathDepths& passes, double total, int y, int height)
{
    if (!(total > 0.0))
        return -1;
    for (size_t i = 0; i < passes.GetCount(); ++i)
        if (std::abs(PassDepthLineY(total, passes.GetDepth(i) - passes.GetStartDepth(), height) - y) < 3)
            return static_cast<int>(i);
    return -1;
}
