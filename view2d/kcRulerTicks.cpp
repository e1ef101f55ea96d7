/*
 * Turns the view's scale and visible job range into a list of ruler ticks, and works out which
 * pixels a moving cursor mark has to invert. The view describes itself in a kcRulerInfo, with the
 * major step chosen from the job length of 50 pixels; kcLayoutRuler derives the minor and label
 * steps from that and places the ticks. Nothing is kept between calls, so a change of zoom or
 * position needs a new description and a new layout.
 */
#include "view2d/kcRulerTicks.h"

#include <cmath>
#include <cstdio>

#include "view2d/kcCadView.h"

double kcRulerMajorStep(double c)
{
    static constexpr struct {
        double above, step;
    } kSteps[] = {{5000, 50000}, {1000, 20000}, {500, 1000}, {100, 500},    {50, 200},       {10, 100},
                  {1, 10},       {0.1, 1},      {0.01, 0.1}, {0.001, 0.01}, {0.0001, 0.001}, {0.00001, 0.0001}};
    // The bounds fall from row to row, so the first one below c decides. At 2 pixels per unit c is
    // 25, which is above 10 and gives a step of 100, or 200 pixels; c = 10 itself gives 10.
    for (const auto& s : kSteps)
        if (c > s.above)
            return s.step;
    return 0.00001;
}

int kcRulerLabelDecimals(double majorStep)
{
    // Compared with a little slack: the steps are decimal fractions that doubles hold inexactly.
    constexpr double slack = 1e-9;
    if (majorStep >= 1 - slack)
        return 0;
    if (majorStep >= 0.1 - slack * 0.1)
        return 1;
    if (majorStep >= 0.01 - slack * 0.01)
        return 2;
    if (majorStep >= 0.001 - slack * 0.001)
        return 3;
    return 4;
}

std::string kcRulerLabelFormat(double majorStep)
{
    return "%1." + std::to_string(kcRulerLabelDecimals(majorStep)) + "f";
}

bool kcRulerOnStep(double t, double step)
{
    // Written as a negation so that a step that is not a number is refused as well.
    if (!(step > 0))
        return false;
    const double r = t / step;
    return std::fabs(r - std::round(r)) <= 0.001;
}

kcRulerLayout kcLayoutRuler(const kcRulerInfo& info, bool horizontal, int32_t areaLength, int32_t depth)
{
    kcRulerLayout layout;
    layout.majorStep = info.majorStep;
    layout.minorStep = info.majorStep / 10;
    layout.decimals = kcRulerLabelDecimals(info.majorStep);
    if (!(layout.minorStep > 0) || !(info.scale > 0))
        return layout;
    layout.labelStep = 2 * info.majorStep;
    // Labels stand two major steps apart, unless the range is shorter than three such gaps and the
    // view is long enough to hold more of them.
    if (info.first + 3 * layout.labelStep > info.last && info.viewLength > 300)
        layout.labelStep = info.majorStep;

    const double minor = layout.minorStep;
    // Truncation goes towards zero: with a minor step of 1, first = 12.7 starts at 12, which the
    // loop skips, while -12.7 starts at -12, already inside the range.
    const double start = std::trunc(std::trunc(info.first / minor) * minor * 10000) / 10000;
    // Counted in doubles: a tiny step over a wide range must not overflow a count.
    const double count = std::floor((info.last - start) / minor);
    if (!(count >= 1) || count > double(areaLength))
        return layout;
    const int32_t majorLength = depth / 3, minorLength = depth / 5;
    char text[64];
    for (int64_t i = 0;; ++i) {
        // Each value from the start, not by adding steps up: no drift across the ruler.
        double t = start + double(i) * minor;
        if (t > info.last)
            break;
        if (t < info.first)
            continue;
        if (std::fabs(t) < minor * 1e-3)
            t = 0; // no "-0"
        const double offset = (t - info.first) * info.scale;
        if (offset < 0)
            continue;
        kcRulerTick tick;
        tick.value = t;
        // Tested by value and not by i, because the start need not be a multiple of the major
        // step.
        tick.major = kcRulerOnStep(t, layout.majorStep);
        tick.labelled = kcRulerOnStep(t, layout.labelStep);
        tick.length = tick.major ? majorLength : minorLength;
        const auto along = int32_t(std::floor(offset));
        // Rows count downwards while the job's y grows upwards: in a view of 200 rows an offset of
        // 0.4 falls on row 199.
        tick.pixel = horizontal ? along : info.viewPixels - 1 - along;
        if (tick.labelled) {
            std::snprintf(text, sizeof text, "%1.*f", layout.decimals, t);
            tick.label = text;
        }
        layout.ticks.push_back(std::move(tick));
    }
    return layout;
}

kcRulerBand kcRulerMarkBand(int32_t areaStart, int32_t areaEnd, int32_t position, int32_t width)
{
    const int32_t start = areaStart + position;
    if (start <= areaStart || start >= areaEnd)
        return {};
    return {start, std::min(start + std::max(width, 1), areaEnd)};
}

std::vector<kcRulerBand> kcRulerMarkChanges(const kcRulerBand& drawn, const kcRulerBand& next)
{
    std::vector<kcRulerBand> out;
    const auto minus = [&out](const kcRulerBand& a, const kcRulerBand& b) {
        if (a.Empty())
            return;
        if (b.Empty() || b.end <= a.start || b.start >= a.end) {
            out.push_back(a);
            return;
        }
        if (a.start < b.start)
            out.push_back({a.start, b.start});
        if (b.end < a.end)
            out.push_back({b.end, a.end});
    };
    // Moving a mark from [10, 13) to [11, 14) gives [10, 11) and [13, 14); the shared pixels stay
    // inverted.
    minus(drawn, next);
    minus(next, drawn);
    return out;
}

// -- The view's descriptions.

kcRulerInfo kcCadView::GetHorizontalRulerInfo()
{
    kcRulerInfo info;
    info.viewLength = double(m_width);
    info.viewPixels = m_width;
    info.scale = m_scale;
    info.first = ScreenToWorld({0, 0}).x;
    info.last = ScreenToWorld({m_width - 1, 0}).x;
    info.majorStep = kcRulerMajorStep(50 / m_scale);
    return info;
}

kcRulerInfo kcCadView::GetVerticalRulerInfo()
{
    kcRulerInfo info;
    info.viewLength = double(m_height);
    info.viewPixels = m_height;
    info.scale = m_scale;
    info.first = ScreenToWorld({0, m_height - 1}).y;
    info.last = ScreenToWorld({0, 0}).y;
    info.majorStep = kcRulerMajorStep(50 / m_scale);
    return info;
}
