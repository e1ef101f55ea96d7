#pragma once
// The rules of tracing a bitmap into vectors, apart from the form that shows them: the colour
// table of a reduced palette, the linking of the checked colours into one index, the dark test of
// the threshold mode, the index images the tracer walks (each source pixel a 2 x 2 block, so that
// regions one pixel wide keep their inner outlines), the three sliders' mappings, and the fit of
// the traced boundaries on every processor.
//
// The fit gives each boundary's contour a slot of its own, by the boundary's index, and the
// contours join the group in that order: the vectors never depend on which thread finished first.
// The workers only count finished boundaries; the loop's master thread (the caller's, the
// interface thread) steps the progress window from that count, so the window is only ever called
// from the thread that made it.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/imaging/utCQuantizer.h"

class ImageBoundaryList;
class KorvaneImage;
class geMatrix3;
class imgIBoundaryCurveFitter;
class imgIndexedImage;
class kdContourGroup;
class utProgressBar;

namespace trace {

inline constexpr int kMaxColours = 16;
using Palette = std::array<utPaletteEntry, 256>;
using ColourTable = std::vector<utPaletteEntry>; // at most kMaxColours entries

// The largest index image built: 2^28 pixels (a quarter of a gigabyte). A larger one is refused
// before anything is allocated.
inline constexpr std::uint64_t kMaxIndexPixels = std::uint64_t(1) << 28;

// Equal red, green and blue (the reserved byte plays no part).
bool SameColour(const utPaletteEntry& a, const utPaletteEntry& b);

// The first entry, then each further entry whose colour differs from all kept so far, until
// kMaxColours are kept.
ColourTable BuildColourTable(const utPaletteEntry* palette, int count);

// (306 R + 601 G + 117 B) / 1024, integer division.
int Luminance(const utPaletteEntry& colour);
// Dark: a luminance at most threshold x 256 (the threshold display and the trace agree on it).
bool IsDark(const utPaletteEntry& colour, double threshold);

// The index of the first checked box of the first count boxes (bit i box i); -1 for none.
int FirstChecked(std::uint32_t checked, int count);

// Each of the 256 entries mapped to the index of its equal table colour, a checked colour to the
// first checked one's index. False when no box is checked or an entry equals no table colour.
bool MapColourIndices(const Palette& palette, const ColourTable& table, std::uint32_t checked,
                      std::array<std::uint8_t, 256>& map);
// The entries of the base palette in threshold mode: 1 for light or the transparent index, 0 for dark.
std::array<std::uint8_t, 256> MapThresholdIndices(const Palette& base, int transparentIndex, double threshold);
// The palette with every entry equal to a checked table colour replaced by the link colour;
// false when no entry changed.
bool PaintLinkedColours(Palette& palette, const ColourTable& table, std::uint32_t checked, const utPaletteEntry& link);

// Whether an index image of a w x h source (2w x 2h pixels) may be built.
bool IndexImageFits(int width, int height);
// The index image of the picture, each pixel the map of its palette index, row 0 the picture's
// bottom row; none when it does not fit, or memory runs out.
std::unique_ptr<imgIndexedImage> BuildIndexImage(const KorvaneImage& picture, const std::array<std::uint8_t, 256>& map);
// The index image of a toolpath outline's picture: 1 for a pixel that is not transparent, 0 for one that is.
std::unique_ptr<imgIndexedImage> BuildOpaqueImage(const KorvaneImage& picture);

// -- The sliders.
// Corner limit 0.1 .. 5 against a position 0 .. 100, 0 the sharpest end (5.0).
int CornerSliderPosition(double cornerLimit);
double CornerLimitFromSlider(int position);
// Minimum region area 1 .. 10 pixels: the position itself.
double MinimumAreaFromSlider(int position);
// Fade 0 .. 230 against a percentage 0 .. 100, truncated both ways.
int FadeSliderPosition(int fade);
int FadeFromSlider(int position);

// -- The parallel fit.
// The threads the fit runs on: 0 (the start) is one per processor.
void SetFitThreadCount(int threads);
int GetFitThreadCount();

// Fits each boundary (every step of the fitter on), maps the contours by toJob and collects them
// in boundary order; an empty or missing fit is left out. The progress is stepped once per
// finished boundary; a false answer (a cancel) stops the workers taking further boundaries and
// sets cancelled, and the answer is then none.
std::unique_ptr<kdContourGroup> FitBoundariesInOrder(const ImageBoundaryList& boundaries,
                                                     imgIBoundaryCurveFitter& fitter, const geMatrix3& toJob,
                                                     utProgressBar* progress, bool& cancelled);

} // namespace trace
