/*
 * Builds small indexed images from text rows, enlarges them and lists pixels and points for
 * comparison, and supplies a progress bar that cancels itself after a set number of steps. A test
 * can so state its picture and its stopping point inline.
 */
#pragma once
// Small images drawn in the tests, and a progress object that cancels after a number of steps.

#include <memory>
#include <string>
#include <vector>

#include "foundation/imaging/imgIndexedImage.h"
#include "foundation/services/AppProgress.h"
#include "import/imgBoundaryTracer.h"

namespace tracingtest {

// Rows top first; '#' is index 1, '.' index 0, a digit that index.
inline std::unique_ptr<imgIndexedImage> Draw(const std::vector<std::string>& rows)
{
    // The first row sets the width, so there must be a row, and no later row may be shorter than
    // it.
    auto image = std::make_unique<imgIndexedImage>(int(rows.front().size()), int(rows.size()), nullptr, 0);
    for (int r = 0; r < image->GetHeight(); ++r)
        for (int c = 0; c < image->GetWidth(); ++c) {
            const char ch = rows[size_t(r)][size_t(c)];
            image->Set(c, r, ch == '#' ? 1 : ch == '.' ? 0 : uint8_t(ch - '0'));
        }
    return image;
}

// Each pixel a 2 x 2 block.
inline std::unique_ptr<imgIndexedImage> Doubled(const imgIndexedImage& image)
{
    auto doubled = std::make_unique<imgIndexedImage>(2 * image.GetWidth(), 2 * image.GetHeight(), nullptr, 0);
    // Halving rounds down: columns 6 and 7 both copy source column 3.
    for (int r = 0; r < doubled->GetHeight(); ++r)
        for (int c = 0; c < doubled->GetWidth(); ++c)
            doubled->Set(c, r, image.Get(c / 2, r / 2));
    return doubled;
}

inline std::vector<uint8_t> PixelsOf(const imgIndexedImage& image)
{
    return {image.Pixels(), image.Pixels() + size_t(image.GetWidth()) * image.GetHeight()};
}

inline std::vector<imgBoundaryPoint> Points(std::initializer_list<std::pair<int, int>> points)
{
    std::vector<imgBoundaryPoint> out;
    for (auto [x, y] : points)
        out.push_back({x, y});
    return out;
}

class CancellingProgress : public utProgressBar {
public:
    explicit CancellingProgress(int stepsAllowed) : m_left(stepsAllowed) {}
    bool SetPercentProgress(int) override { return !m_cancelled; }
    bool StepProgress() override
    {
        ++steps;
        // The count drops before it is tested: with 2 steps allowed, two calls return true, the
        // third returns false, and it stays cancelled from then on.
        if (--m_left < 0)
            m_cancelled = true;
        return !m_cancelled;
    }
    bool IsCancelled() override { return m_cancelled; }
    void SetText(const std::string&, bool) override {}
    int steps = 0;

private:
    int m_left;
    bool m_cancelled = false;
};

} // namespace tracingtest
