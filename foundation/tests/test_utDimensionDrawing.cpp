/*
 * Checks which calls the dimension drawing makes on a graphics view, and in what order.
 * RecordingView appends pen changes and lines to one list, so a test can see that each dimension
 * line is a pen, a line and a second pen that ends the dotted green. Lines cuts that list down to
 * the points.
 */
#include "foundation/utDimensionDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/IKorvaneGraphicsView.h"

namespace {

// Records what is drawn, one entry a call.
class RecordingView : public IKorvaneGraphicsView {
public:
    struct Call {
        std::string what;   // "pen" or "line"
        uint32_t colour = 0;
        bool dotted = false;
        bool xorMode = false;
        std::vector<gePoint2> points;
    };
    // The third argument is dropped, so no test here can check it.
    void SetPen(uint32_t colour, bool dotted, bool) override { calls.push_back({"pen", colour, dotted, false, {}}); }
    void DrawPolyline(const gePoint2* points, int count, bool xorMode) override
    {
        calls.push_back({"line", 0, false, xorMode, std::vector<gePoint2>(points, points + count)});
    }
    // Passed on so that both ways of drawing are recorded alike as "line". The count must not
    // exceed the size of the vector.
    void DrawPointArray(const std::vector<gePoint2>& points, int count, bool xorMode) override
    {
        DrawPolyline(points.data(), count, xorMode);
    }
    double PixelsToWorld(int pixels) override { return 0.3 * pixels; }
    std::vector<Call> calls;
};

// The lines drawn, each with the pen it was drawn with.
std::vector<std::vector<gePoint2>> Lines(const RecordingView& view)
{
    std::vector<std::vector<gePoint2>> lines;
    for (const auto& call : view.calls)
        if (call.what == "line")
            lines.push_back(call.points);
    return lines;
}

} // namespace

TEST(DimensionDrawing, LineIsGreenDottedAndExclusiveOr)
{
    RecordingView view;
    DrawDimensionLine(view, {1, 2}, {3, 4});
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(view.calls[0].what, "pen");
    EXPECT_EQ(view.calls[0].colour, 0x00FF00u);
    EXPECT_TRUE(view.calls[0].dotted);
    EXPECT_EQ(view.calls[1].what, "line");
    EXPECT_TRUE(view.calls[1].xorMode);
    EXPECT_EQ(view.calls[1].points, (std::vector<gePoint2>{{1, 2}, {3, 4}}));
    EXPECT_EQ(view.calls[2].what, "pen");
    EXPECT_EQ(view.calls[2].colour, 0u);
    EXPECT_FALSE(view.calls[2].dotted);
}

TEST(DimensionDrawing, ArrowSidesThenBack)
{
    RecordingView view;
    // The direction {2, 0} counts as {1, 0}. From the tip at x = 10 the arrow goes back 3 to x =
    // 7, and the width of 2 is split into 1 on either side, giving {7, 1} and {7, -1}.
    DrawDimensionArrow(view, {10, 0}, {2, 0}, 2, 3);   // the direction need not be a unit vector
    const std::vector<std::vector<gePoint2>> expected = {
        {{7, 1}, {10, 0}}, {{10, 0}, {7, -1}}, {{7, -1}, {7, 1}}};
    EXPECT_EQ(Lines(view), expected);
    EXPECT_EQ(view.calls.size(), 9u);   // each side a dimension line with its pens

    // A direction of zero length points nowhere, so not even a pen is set.
    RecordingView none;
    DrawDimensionArrow(none, {10, 0}, {0, 0}, 2, 3);
    EXPECT_TRUE(none.calls.empty());
}
