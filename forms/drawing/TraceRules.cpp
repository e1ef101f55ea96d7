/*
 * Prepares palette pictures for boundary tracing and turns traced boundaries into contours. The
 * palette is reduced to a table of distinct colours, and a bit mask says which of them are
 * checked. From these, or from a brightness threshold, a 256-entry map is made that
 * BuildIndexImage applies to every pixel while doubling the picture. FitBoundariesInOrder later
 * fits curves to the boundaries on several threads and returns them in their original order. The
 * slider functions convert between settings and slider positions.
 */
#include "forms/drawing/TraceRules.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <thread>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/imgIndexedImage.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "import/imgBoundaryCurveFitter.h"
#include "import/imgBoundaryTracer.h"

namespace trace {

namespace {

// 0 means no count has been set, and GetFitThreadCount then chooses one itself.
std::atomic<int> g_threads{0};

// The image of 2w x 2h pixels, each source pixel through index(x, y) into its 2 x 2 block.
template <class Index> std::unique_ptr<imgIndexedImage> Doubled(const KorvaneImage& picture, Index index)
{
    const int w = picture.GetWidth(), h = picture.GetHeight();
    // Checked before allocating. A size that does not fit, a failed allocation and an image
    // without data all end in a null result, so callers need a single test.
    if (!IndexImageFits(w, h))
        return nullptr;
    std::unique_ptr<imgIndexedImage> image;
    try {
        image = std::make_unique<imgIndexedImage>(2 * w, 2 * h, nullptr, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!image->HasData())
        return nullptr;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* low = image->Row(2 * y);
        std::uint8_t* high = image->Row(2 * y + 1);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t value = index(x, y);
            // The source pixel (3, 1) fills columns 6 and 7 of rows 2 and 3.
            low[2 * x] = low[2 * x + 1] = high[2 * x] = high[2 * x + 1] = value;
        }
    }
    return image;
}

} // namespace

bool SameColour(const utPaletteEntry& a, const utPaletteEntry& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Keeps the first appearance of each colour in palette order: red, blue, red gives red, blue. A
// null palette gives an empty table, and colours past kMaxColours are dropped.
ColourTable BuildColourTable(const utPaletteEntry* palette, int count)
{
    ColourTable table;
    for (int i = 0; palette && i < count && static_cast<int>(table.size()) < kMaxColours; ++i)
        if (std::none_of(table.begin(), table.end(),
                         [&](const utPaletteEntry& kept) { return SameColour(kept, palette[i]); }))
            table.push_back(palette[i]);
    return table;
}

int Luminance(const utPaletteEntry& colour)
{
    // The weights add up to 1024, so a grey keeps its own value: 200, 200, 200 gives 200. Pure
    // green at 255 gives 149, with the fraction cut off.
    return (306 * colour.red + 601 * colour.green + 117 * colour.blue) / 1024;
}

// The threshold is a fraction of 256 and the limit itself counts as dark: at 0.5, luminance 128 is
// dark and 129 is not.
bool IsDark(const utPaletteEntry& colour, double threshold) { return Luminance(colour) <= threshold * 256; }

int FirstChecked(std::uint32_t checked, int count)
{
    for (int i = 0; i < count && i < kMaxColours; ++i)
        if (checked & (1u << i))
            return i;
    return -1;
}

// Merges all checked colours into the first checked one. With colours 1 and 3 of four checked,
// entries of colour 3 map to 1 and those of colour 2 stay 2. Fails when nothing is checked or when
// a palette colour is not in the table; the map may then be partly written and must not be used.
bool MapColourIndices(const Palette& palette, const ColourTable& table, std::uint32_t checked,
                      std::array<std::uint8_t, 256>& map)
{
    const int count = static_cast<int>(table.size());
    const int first = FirstChecked(checked, count);
    if (first < 0)
        return false;
    for (size_t e = 0; e < palette.size(); ++e) {
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            if (SameColour(table[size_t(i)], palette[e]))
                found = i;
        if (found < 0)
            return false;
        map[e] = static_cast<std::uint8_t>((checked & (1u << found)) ? first : found);
    }
    return true;
}

// Dark entries become 0, light ones 1. The transparent entry becomes 1 however dark it is; an
// index of -1 matches no entry.
std::array<std::uint8_t, 256> MapThresholdIndices(const Palette& base, int transparentIndex, double threshold)
{
    std::array<std::uint8_t, 256> map{};
    for (size_t e = 0; e < base.size(); ++e)
        map[e] = (!IsDark(base[e], threshold) || static_cast<int>(e) == transparentIndex) ? 1 : 0;
    return map;
}

// Gives every palette entry of a checked colour the link's red, green and blue and leaves the rest
// of the entry alone. The result tells that an entry matched, even if it already had the link's
// colour.
bool PaintLinkedColours(Palette& palette, const ColourTable& table, std::uint32_t checked, const utPaletteEntry& link)
{
    bool changed = false;
    for (utPaletteEntry& entry : palette)
        for (size_t i = 0; i < table.size(); ++i)
            if ((checked & (1u << i)) && SameColour(entry, table[i])) {
                entry.red = link.red;
                entry.green = link.green;
                entry.blue = link.blue;
                changed = true;
                break;
            }
    return changed;
}

bool IndexImageFits(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    // Counts the pixels of the doubled image. The 64-bit product matters: 30000 x 30000 doubled is
    // 3.6 billion, more than a 32-bit int holds.
    return 4 * std::uint64_t(width) * std::uint64_t(height) <= kMaxIndexPixels;
}

std::unique_ptr<imgIndexedImage> BuildIndexImage(const KorvaneImage& picture, const std::array<std::uint8_t, 256>& map)
{
    return Doubled(picture, [&](int x, int y) { return map[picture.GetPixelIndex(x, y)]; });
}

std::unique_ptr<imgIndexedImage> BuildOpaqueImage(const KorvaneImage& picture)
{
    // Transparent pixels are 0 here, the reverse of MapThresholdIndices, where they become 1.
    return Doubled(picture, [&](int x, int y) -> std::uint8_t { return picture.IsTransparent(x, y) ? 0 : 1; });
}

// The slider runs backwards: limit 5.0 is position 0 and limit 0.1 is position 100. Whole
// positions lose a little: 1.0 gives 82, which CornerLimitFromSlider turns into 0.982.
int CornerSliderPosition(double cornerLimit)
{
    const double a = std::clamp((cornerLimit - 0.1) / 4.9 * 100, 0.0, 100.0);
    return 100 - static_cast<int>(a);
}

double CornerLimitFromSlider(int position) { return std::clamp((100 - position) / 100.0 * 4.9 + 0.1, 0.1, 5.0); }

double MinimumAreaFromSlider(int position) { return std::clamp(position, 1, 10); }

// Integer division cuts off in both directions, so a round trip can lower the value: a fade of 100
// gives position 43, and 43 gives 98.
int FadeSliderPosition(int fade) { return std::clamp(fade * 100 / 230, 0, 100); }

int FadeFromSlider(int position) { return std::clamp(position * 230 / 100, 0, 230); }

// A negative count is stored as 0, which returns to the automatic choice.
void SetFitThreadCount(int threads) { g_threads.store(std::max(0, threads)); }

int GetFitThreadCount()
{
    const int set = g_threads.load();
    if (set > 0)
        return set;
#ifdef _OPENMP
    return std::max(1, omp_get_num_procs());
#else
    return 1;
#endif
}

// Each thread writes only the slot of its boundary's index, so the result's order does not depend
// on which fit ends first. The one fitter serves all threads, so its Fit must allow simultaneous
// calls. Cancelling returns null; having no boundaries returns an empty group.
std::unique_ptr<kdContourGroup> FitBoundariesInOrder(const ImageBoundaryList& boundaries,
                                                     imgIBoundaryCurveFitter& fitter, const geMatrix3& toJob,
                                                     utProgressBar* progress, bool& cancelled)
{
    const int count = boundaries.GetCount();
    std::vector<std::unique_ptr<kdContour>> slots(static_cast<size_t>(count));
    std::atomic<bool> cancel{false};
    std::atomic<int> finished{0};
    int stepped = 0; // the master thread's alone
    // The master thread steps the window once for each boundary finished since its last look.
    auto stepProgress = [&] {
        // With 7 boundaries finished and 4 stepped, this makes three steps, stopping as soon as
        // the progress bar reports a cancel. Only the master thread may call it, since stepped is
        // a plain int.
        const int now = finished.load();
        for (; stepped < now && !cancel.load(); ++stepped)
            if (progress && !progress->StepProgress())
                cancel.store(true);
    };
    [[maybe_unused]] const int team = GetFitThreadCount();
#pragma omp parallel num_threads(team)
    {
#ifdef _OPENMP
        const bool master = omp_get_thread_num() == 0;
#else
        const bool master = true;
#endif
#pragma omp for schedule(dynamic, 1) nowait
        // Boundaries are handed out one at a time, so a slow fit does not hold up a fixed share.
        // The nowait lets the master leave the loop early and keep the window going; the end of
        // the parallel block still waits for every thread.
        for (int i = 0; i < count; ++i) {
            if (!cancel.load()) {
                try { // nothing may leave the loop's body
                    std::unique_ptr<kdContour> contour = fitter.Fit(boundaries.GetAt(i), true, true, true, true);
                    if (contour && !contour->IsEmpty()) {
                        contour->Transform2D(toJob);
                        slots[size_t(i)] = std::move(contour);
                    }
                } catch (const std::bad_alloc&) {
                    slots[size_t(i)].reset(); // this boundary is left out
                }
            }
            // Counted even for skipped, empty or failed boundaries; otherwise the master's wait
            // below would never reach count.
            finished.fetch_add(1);
            if (master)
                stepProgress();
        }
        if (master) {
            // The master's share is done: it keeps the window going until the others finish.
            while (finished.load() < count) {
                stepProgress();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // Catches boundaries that finished between the last step and the end of the wait.
            stepProgress();
        }
    }
    cancelled = cancel.load();
    if (cancelled)
        return nullptr;
    // All threads have joined by now, so the slots can be read without locking. Empty slots are
    // passed over, and the rest keep their order.
    auto group = std::make_unique<kdContourGroup>();
    for (std::unique_ptr<kdContour>& contour : slots)
        if (contour)
            group->AddContour(std::move(contour));
    return group;
}

} // namespace trace
