#pragma once
// Closed contours filled into a 1-bit mask (utMonoBitmap) that covers a box. Mask cell (c, r)
// covers x from min x + c x cell width and y from min y + r x cell height, where cell width is
// the box width / mask width and cell height the box height / mask height; row 0 lies at the
// box's minimum y. The contours are polygonised at half the mean cell size and each point is
// rounded to the nearest cell (the whole part of its cell coordinate + 0.5, halves rounding up).
// A cell is set when its centre lies inside, by the even-odd rule over every polygon of the
// call (a contour inside another leaves a hole and overlaps cancel; a centre on a left or bottom
// edge counts as inside, one on a right or top edge as outside), and when the one-pixel outline
// of a polygon passes through it: the square from (2, 2) to (6, 6) on cells of 1 sets columns
// and rows 2 to 6.
//
// The fill sets bits and clears none: bits already set in the mask stay set. Every refusal
// answers false with the mask untouched; the mask is never freed or resized here.

class geBox2;
class kdContour;
class kdContourGroup;
struct utMonoBitmap;

// Fills one contour. An open contour is closed by its first point. False for a missing mask or
// one without bits, an unset box or one of zero width or height, a missing, empty or single
// point contour, and a polygon of fewer than 3 points.
bool RasteriseContour(utMonoBitmap* mask, const geBox2& box, const kdContour* contour);

// Fills the closed contours of the group together; open ones are ignored, and so is a closed
// contour whose polygon has 2 points or fewer. False, mask untouched, for the refusals above, a
// missing or empty group, and a group in which no closed contour gives a polygon.
bool RasteriseContourGroup(utMonoBitmap* mask, const geBox2& box, const kdContourGroup* group);
