/*
 * Converts between slider positions, typed text and the numbers behind a shape, and fills a relief
 * with one flat height through a mask. Each slider has a pair of functions, one for each
 * direction; the way back to a position truncates, so a value between two steps takes the step
 * nearer the middle or the low end. The functions keep no state between calls, so their order is
 * free.
 */
#include "forms/modelling/uiShapeFormRules.h"

#include <algorithm>
#include <cmath>

#include "app/CommonControls.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "foundation/text/TextTrim.h"

namespace shapeform {

namespace {

bool UsableDivisor(double d) { return std::isfinite(d) && d != 0.0; }

} // namespace

double AngleFromSlider(int position)
{
    const double p = position;
    // Position 25 gives 90 - 25 / 50 * 90 = 45 degrees, and position 75 gives -(75 - 50) / 50 * 90
    // = -45.
    const double angle = p >= kSliderMiddle ? -(p - kSliderMiddle) / 50.0 * 90.0 : 90.0 - p / 50.0 * 90.0;
    return std::clamp(angle, -90.0, 90.0);
}

std::optional<int> SliderFromAngle(double angle)
{
    // Written as a negated range test so that a NaN, which fails both comparisons, is turned away
    // too.
    if (!(angle >= -90.0 && angle <= 90.0))
        return std::nullopt;
    const int step = static_cast<int>(50.0 * std::fabs(angle) / 90.0);
    return angle < 0 ? kSliderMiddle + step : angle > 0 ? kSliderMiddle - step : kSliderMiddle;
}

double BaseHeightFromSlider(int position, double halfThickness)
{
    if (!UsableDivisor(halfThickness))
        return 0.0;
    if (position > kSliderMiddle)
        return halfThickness * (position - kSliderMiddle) / 50.0;
    if (position < kSliderMiddle)
        return -halfThickness * (kSliderMiddle - position) / 50.0;
    return 0.0;
}

int SliderFromBaseHeight(double height, double halfThickness)
{
    if (!UsableDivisor(halfThickness) || !std::isfinite(height))
        return kSliderMiddle;
    // Clamped before the conversion, so that a height far beyond the block stays a valid int.
    const double steps = std::min(50.0 * std::fabs(height) / std::fabs(halfThickness), 50.0);
    if (height > 0)
        return kSliderMiddle + static_cast<int>(steps);
    if (height < 0)
        return kSliderMiddle - static_cast<int>(steps);
    return kSliderMiddle;
}

double LimitFromSlider(int position, double thickness)
{
    if (!std::isfinite(thickness))
        return 0.0;
    return thickness * std::max(position, 1) / 100.0;
}

int SliderFromLimit(double limit, double thickness)
{
    if (!UsableDivisor(thickness) || !std::isfinite(limit))
        return 0;
    return static_cast<int>(std::clamp(limit / thickness * 100.0, 0.0, double(kSliderMaximum)));
}

bool SliderMessageRebuilds(int code)
{
    switch (code) {
    case kScrollLineUp:
    case kScrollLineDown:
    case kScrollPageUp:
    case kScrollPageDown:
    case kScrollTop:
    case kScrollBottom:
    case kNiceSliderReleasedCapture: return true;
    default: return false;
    }
}

std::optional<std::string> CommittedText(std::string_view text)
{
    // A number typed as 12.5 gives none until a space follows it; then 12.5 comes back without the
    // space.
    if (text.empty() || !IsWhiteSpace(text.back()))
        return std::nullopt;
    const std::string_view trimmed = TrimWhiteSpace(text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

double FiniteOr(double value, double previous) { return std::isfinite(value) ? value : previous; }

bool NearMark(const utRect& mark, int x, int y, int reach)
{
    return x >= mark.left - reach && x <= mark.right + reach && y >= mark.top - reach && y <= mark.bottom + reach;
}

bool FillFlatShape(utFloatGrid& relief, const utMonoBitmap& mask, float height)
{
    const int columns = relief.GetColumns(), rows = relief.GetRows();
    // widthBytes is the length of one mask row in bytes, so 10 columns need (10 + 7) / 8 = 2. The
    // checks come before Fill, since a refusal has to leave the relief as it was.
    if (mask.width != columns || mask.height != rows || mask.widthBytes < (columns + 7) / 8 ||
        mask.bits.size() < size_t(mask.widthBytes) * size_t(rows) || relief.IsEmpty())
        return false;
    relief.Fill(utFloatGrid::NoValue);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (mask.IsSet(c, r))
                relief.SetHeight(c, r, height);
    return true;
}

} // namespace shapeform
