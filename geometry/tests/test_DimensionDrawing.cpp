#include "geometry/DimensionDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdLineSpan.h"

namespace {

// Records what is drawn, one entry a call.
class RecordingView : public IKorvaneGraphicsView {
public:
    struct Call {
        std::string what; // "pen" or "line"
        uint32_t colour = 0;
        bool dotted = false;
        bool xorMode = false;
        std::vector<gePoint2> points;
    };
    void SetPen(uint32_t colour, bool dotted, bool) override { calls.push_back({"pen", colour, dotted, false, {}}); }
    void DrawPolyline(const gePoint2* points, int count, bool xorMode) override
    {
        calls.push_back({"line", 0, false, xorMode, std::vector<gePoint2>(points, points + count)});
    }
    void DrawPointArray(const std::vector<gePoint2>& points, int count, bool xorMode) override
    {
        DrawPolyline(points.data(), count, xorMode);
    }
    double PixelsToWorld(int pixels) override { return 0.3 * pixels; }
    // Dimension graphics belong to the 2D view: these must not be called.
    void SetColour(int32_t) override { calls.push_back({"3D colour", 0, false, false, {}}); }
    void DrawPolylineAtHeight(const gePoint2*, double, int) override
    {
        calls.push_back({"3D line", 0, false, false, {}});
    }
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
    DrawDimensionArrow(view, {10, 0}, {2, 0}, 2, 3); // the direction need not be a unit vector
    const std::vector<std::vector<gePoint2>> expected = {{{7, 1}, {10, 0}}, {{10, 0}, {7, -1}}, {{7, -1}, {7, 1}}};
    EXPECT_EQ(Lines(view), expected);
    EXPECT_EQ(view.calls.size(), 9u); // each side a dimension line with its pens

    RecordingView none;
    DrawDimensionArrow(none, {10, 0}, {0, 0}, 2, 3);
    EXPECT_TRUE(none.calls.empty());
}

TEST(DimensionDrawing, SpanInItsColourThenColourZeroWithTheSameDots)
{
    RecordingView view;
    DrawDimensionSpan(view, kdLineSpan(gePoint2(0, 0), gePoint2(4, 0)), 0x0000FF, true);
    ASSERT_EQ(view.calls.size(), 3u);
    EXPECT_EQ(view.calls[0].colour, 0x0000FFu);
    EXPECT_TRUE(view.calls[0].dotted);
    EXPECT_TRUE(view.calls[1].xorMode);
    EXPECT_EQ(view.calls[1].points, (std::vector<gePoint2>{{0, 0}, {4, 0}}));
    EXPECT_EQ(view.calls[2].colour, 0u);
    EXPECT_TRUE(view.calls[2].dotted);
}

TEST(DimensionDrawing, ArcTakesTheShorterWayWithinAThirdOfAPixel)
{
    struct Case {
        gePoint2 start, end;
        double xSign, ySign; // the quadrant the quarter circle about the origin lies in
    } cases[] = {
        {{100, 0}, {0, 100}, 1, 1},     // anticlockwise
        {{0, 100}, {100, 0}, 1, 1},     // clockwise
        {{100, 0}, {0, -100}, 1, -1},   // clockwise
        {{-100, 0}, {0, -100}, -1, -1}, // anticlockwise
    };
    // At a radius of 100 the tolerance, not the arc's angular step, decides the chords.
    for (const Case& c : cases) {
        RecordingView view; // one pixel is 0.3 job units
        DrawDimensionArc(view, c.start, c.end, {0, 0}, 0x123456, false);
        const auto lines = Lines(view);
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<gePoint2>& points = lines[0];
        ASSERT_GE(points.size(), 3u);
        EXPECT_NEAR(points.front().x, c.start.x, 1e-9);
        EXPECT_NEAR(points.front().y, c.start.y, 1e-9);
        EXPECT_NEAR(points.back().x, c.end.x, 1e-9);
        EXPECT_NEAR(points.back().y, c.end.y, 1e-9);
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].length(), 100.0, 1e-9);
            EXPECT_GE(points[i].x * c.xSign, -1e-9);
            EXPECT_GE(points[i].y * c.ySign, -1e-9);
            // A third of a pixel is 0.1; the arc's points are not evenly spaced in angle, so a
            // chord may stray a little further, but far less than a whole pixel's 0.3.
            if (i > 0) {
                EXPECT_GE(((points[i - 1] + points[i]) * 0.5).length(), 100.0 - 0.12);
            }
        }
    }
}
