#pragma once
// The create shape form's rules that need no window: how its three sliders (positions 0 to 100)
// map to the angle, the base height and the limit height and back, which slider messages rebuild
// the shape, when typed text commits, how a double click finds a slider's zero mark, and the flat
// profile's fill of the shape relief from the selection's mask.
//
// The base height slider spans minus to plus half the material thickness and the limit slider up to
// the thickness. While the block is unset the thickness is 0: a zero or non-finite divisor puts the
// base slider at its middle and the limit slider at 0, where a division would give an infinity
// that no slider position holds.

#include <optional>
#include <string>
#include <string_view>

#include "foundation/services/utDialogWindow.h"

class utFloatGrid;
struct utMonoBitmap;

namespace shapeform {

constexpr int kSliderMiddle = 50;
constexpr int kSliderMaximum = 100;

// Slider 1642 to the angle in degrees: from 90 at the top through 0 at the middle to -90.
double AngleFromSlider(int position);
// The angle to its slider position; none for an angle outside -90..90 (or not a number): the
// slider stays where it is.
std::optional<int> SliderFromAngle(double angle);

// Slider 1983 to the base height, halfThickness being half the material thickness.
double BaseHeightFromSlider(int position, double halfThickness);
int SliderFromBaseHeight(double height, double halfThickness);

// Slider 1982 to the limit height: never below 1 % of the thickness.
double LimitFromSlider(int position, double thickness);
int SliderFromLimit(double limit, double thickness);

// The scroll codes of the line, page and end steps (SB_LINEUP .. SB_BOTTOM).
constexpr int kScrollLineUp = 0, kScrollLineDown = 1, kScrollPageUp = 2, kScrollPageDown = 3, kScrollTop = 6,
              kScrollBottom = 7;

// The slider messages that rebuild the shape: the line, page and end steps and the release of the
// mouse; dragging the thumb only updates the numbers.
bool SliderMessageRebuilds(int code);

// A number field's text commits when it ends in white space and holds more than white space: the
// trimmed text, which the form writes back with the caret at its end. None while typing goes on.
std::optional<std::string> CommittedText(std::string_view text);

// A typed or stored length that is not a finite number keeps the previous value.
double FiniteOr(double value, double previous);

// A double click within `reach` pixels each way of a mark's rectangle.
bool NearMark(const utRect& mark, int x, int y, int reach = 4);

// The flat profile without tilt: every cell of the relief whose mask bit is set takes the height,
// every other cell no height. False, the relief untouched, when the mask does not have the relief's
// columns and rows (the relief was made again since the mask was filled): the engine then builds.
bool FillFlatShape(utFloatGrid& relief, const utMonoBitmap& mask, float height);

} // namespace shapeform
