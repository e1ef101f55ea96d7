#pragma once
// The rulers' ticks as plain data: what a ruler along the 2D view shows for the view's mapping
// (the major, minor and label steps, the label format, and every tick with its pixel and length).
// The ruler windows (view2d/qt/kcRulerBar) only paint this list; the cursor mark's bands are
// worked out here too, so that moving it inverts just the pixels that change.

#include <cstdint>
#include <string>
#include <vector>

// One ruler's description of the view: the horizontal ruler runs along the columns (first: the x
// of column 0, last: the x of the last column), the vertical one along the rows (first: the y of
// the bottom row, last: the y of row 0).
struct kcRulerInfo {
    double viewLength = 0;  // pixels
    double first = 0;       // job coordinate at the first pixel
    double last = 0;        // job coordinate at the last pixel
    double scale = 1;       // pixels per job unit
    double majorStep = 0;   // from kcRulerMajorStep
    int32_t viewPixels = 0; // the view's length again, as a pixel count
    int32_t extraLength = 0;
};

// The major step for c, the job length of 50 pixels.
double kcRulerMajorStep(double jobPer50Pixels);
// The decimals of the labels for a major step, and the format they stand for ("%1.0f" to
// "%1.4f"). A step of 1 or 10 shows whole numbers, 0.1 one decimal: a step at least the bound.
int kcRulerLabelDecimals(double majorStep);
std::string kcRulerLabelFormat(double majorStep);
// Whether t lies within a thousandth of a step of a multiple of the step.
bool kcRulerOnStep(double t, double step);

struct kcRulerTick {
    double value = 0;
    int32_t pixel = 0;  // the view's column (horizontal) or row (vertical) the tick stands at
    int32_t length = 0; // pixels across the ruler
    bool major = false;
    bool labelled = false;
    std::string label; // labelled ticks: the value in the label format
};

struct kcRulerLayout {
    double majorStep = 0, minorStep = 0, labelStep = 0;
    int decimals = 0;
    std::vector<kcRulerTick> ticks;
};

// The ticks of a ruler whose drawing area is areaLength pixels along and depth pixels across.
// None when the range holds no minor step or more minor steps than the area has pixels.
kcRulerLayout kcLayoutRuler(const kcRulerInfo& info, bool horizontal, int32_t areaLength, int32_t depth);

// A pixel band [start, end) along a ruler; empty when start >= end.
struct kcRulerBand {
    int32_t start = 0, end = 0;
    bool Empty() const { return start >= end; }
};
// The cursor mark at position (width pixels) on a ruler whose area runs [areaStart, areaEnd):
// empty (hidden) when it starts at areaStart or before, or at the far edge or beyond.
kcRulerBand kcRulerMarkBand(int32_t areaStart, int32_t areaEnd, int32_t position, int32_t width);
// The bands to invert to move a drawn mark from one band to the next: the pixels of either that
// the other does not cover (at most four bands).
std::vector<kcRulerBand> kcRulerMarkChanges(const kcRulerBand& drawn, const kcRulerBand& next);
