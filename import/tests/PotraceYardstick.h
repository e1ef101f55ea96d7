#pragma once
// potrace, the yardstick our tracing is measured against in the tests and benchmarks: the same
// bitmap traced by it (no speckles dropped, alphamax and opttolerance as given), its curves
// flattened, and the pictures both are compared on.

#include <potracelib.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "foundation/imaging/imgIndexedImage.h"

namespace tracingtest {

// The bitmap of the pixels holding index; row r of the image is potrace's y = r, so both trace in
// the same frame.
class PotraceBitmap {
public:
    PotraceBitmap(const imgIndexedImage& image, uint8_t index)
    {
        constexpr int bits = 8 * sizeof(potrace_word);
        m_bitmap.w = image.GetWidth();
        m_bitmap.h = image.GetHeight();
        m_bitmap.dy = (m_bitmap.w + bits - 1) / bits;
        m_words.assign(size_t(m_bitmap.dy) * size_t(m_bitmap.h), 0);
        m_bitmap.map = m_words.data();
        const potrace_word high = potrace_word(1) << (bits - 1);
        for (int y = 0; y < m_bitmap.h; ++y) {
            const uint8_t* row = image.Row(y);
            potrace_word* words = m_words.data() + size_t(y) * size_t(m_bitmap.dy);
            for (int x = 0; x < m_bitmap.w; ++x)
                if (row[x] == index)
                    words[x / bits] |= high >> (x % bits);
        }
    }
    const potrace_bitmap_t* Get() const { return &m_bitmap; }

private:
    potrace_bitmap_t m_bitmap{};
    std::vector<potrace_word> m_words;
};

struct PotraceTrace {
    potrace_state_t* state = nullptr;
    explicit PotraceTrace(const PotraceBitmap& bitmap, double alphaMax = 1.0, double optTolerance = 0.2)
    {
        potrace_param_t* param = potrace_param_default();
        param->turdsize = 0;
        param->alphamax = alphaMax;
        param->opticurve = 1;
        param->opttolerance = optTolerance;
        state = potrace_trace(param, bitmap.Get());
        potrace_param_free(param);
    }
    ~PotraceTrace()
    {
        if (state)
            potrace_state_free(state);
    }
    PotraceTrace(const PotraceTrace&) = delete;
    PotraceTrace& operator=(const PotraceTrace&) = delete;
    bool Ok() const { return state && state->status == POTRACE_STATUS_OK; }
    int Count() const
    {
        int count = 0;
        for (const potrace_path_t* p = Ok() ? state->plist : nullptr; p; p = p->next)
            ++count;
        return count;
    }
};

// One outline as a closed polygon (its curves flattened finely), with potrace's hole sign.
struct FlatOutline {
    bool hole = false;
    std::vector<gePoint2> points;

    double SignedArea() const
    {
        double twice = 0;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++)
            twice += points[j].x * points[i].y - points[i].x * points[j].y;
        return twice / 2;
    }
    gePoint2 Centre() const
    {
        gePoint2 sum(0, 0);
        for (const gePoint2& p : points)
            sum += p;
        return sum * (1.0 / double(points.size()));
    }
};

inline std::vector<FlatOutline> Flatten(const PotraceTrace& trace, int stepsPerCurve = 32)
{
    std::vector<FlatOutline> outlines;
    for (const potrace_path_t* path = trace.Ok() ? trace.state->plist : nullptr; path; path = path->next) {
        FlatOutline outline;
        outline.hole = path->sign == '-';
        const potrace_curve_t& curve = path->curve;
        const auto point = [](const potrace_dpoint_t& p) { return gePoint2(p.x, p.y); };
        gePoint2 current = point(curve.c[curve.n - 1][2]);
        for (int i = 0; i < curve.n; ++i) {
            const gePoint2 end = point(curve.c[i][2]);
            if (curve.tag[i] == POTRACE_CORNER) {
                outline.points.push_back(point(curve.c[i][1]));
                outline.points.push_back(end);
            } else {
                const gePoint2 c1 = point(curve.c[i][0]), c2 = point(curve.c[i][1]);
                for (int k = 1; k <= stepsPerCurve; ++k) {
                    const double t = double(k) / stepsPerCurve, s = 1 - t;
                    outline.points.push_back(current * (s * s * s) + c1 * (3 * s * s * t) + c2 * (3 * s * t * t) +
                                             end * (t * t * t));
                }
            }
            current = end;
        }
        outlines.push_back(std::move(outline));
    }
    return outlines;
}

// The largest distance from a point of a to the closed polygon b.
inline double LargestDistance(const std::vector<gePoint2>& a, const std::vector<gePoint2>& b)
{
    double largest = 0;
    for (const gePoint2& p : a) {
        double nearest = std::numeric_limits<double>::infinity();
        for (size_t i = 0, j = b.size() - 1; i < b.size(); j = i++)
            nearest = std::min(nearest, gePoint2::vectorToSegment(p, b[j], b[i], false).lengthSquared());
        largest = std::max(largest, nearest);
    }
    return std::sqrt(largest);
}

// Shapes drawn into index 1 by the centre of each pixel.
template <class Inside> void Paint(imgIndexedImage& image, Inside inside)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (inside(x + 0.5, y + 0.5))
                image.Set(x, y, 1);
}

inline bool InDisc(double x, double y, double cx, double cy, double r)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Within half the width of the segment from a to b: a stroke with round ends.
inline bool InStroke(double x, double y, gePoint2 a, gePoint2 b, double width)
{
    return gePoint2::vectorToSegment(gePoint2(x, y), a, b, false).length() <= width / 2;
}

// True when two pixels of the index touch only at a corner somewhere: there the tracers may
// part ways on purpose.
inline bool TouchesAtACorner(const imgIndexedImage& image, uint8_t index)
{
    for (int y = 0; y + 1 < image.GetHeight(); ++y)
        for (int x = 0; x + 1 < image.GetWidth(); ++x) {
            const bool a = image.Get(x, y) == index, b = image.Get(x + 1, y) == index;
            const bool c = image.Get(x, y + 1) == index, d = image.Get(x + 1, y + 1) == index;
            if ((a && d && !b && !c) || (b && c && !a && !d))
                return true;
        }
    return false;
}

} // namespace tracingtest
