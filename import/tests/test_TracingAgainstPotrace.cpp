// Our tracing and fitting against potrace on the same bitmaps, both at alpha 1.0 and a tolerance
// of 0.2 pixels: the same outlines and holes, curves at most about a pixel apart. On discs, axis
// squares and annuli the fitted areas agree within 0.5 % and the curves within half a pixel; on
// turned squares and stroked letters within 3 %: a corner whose rounding would move the outline
// more than 3 pixels stays sharp in our fit, where potrace rounds it (without that rule the letters
// agree within 0.02 % and 0.33 pixels). The figures go to the test's output and its recorded
// properties.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/imaging/imgIndexedImage.h"
#include "geometry/kdContour.h"
#include "import/TraceSettings.h"
#include "import/imgBoundaryCurveFitter.h"
#include "import/imgBoundaryTracer.h"
#include "import/tests/PotraceYardstick.h"

using namespace tracingtest;

namespace {

struct Picture {
    std::string name;
    int width, height;
    std::function<bool(double, double)> inside;
    bool smooth = true; // no corners that the two fits treat differently
};

std::vector<Picture> Pictures()
{
    const auto letters = [](double x, double y) {
        const double w = 12;
        // C: an arc of strokes.
        for (int i = 0; i < 12; ++i) {
            const double a0 = (45 + 22.5 * i) * gePi / 180, a1 = (45 + 22.5 * (i + 1)) * gePi / 180;
            if (InStroke(x, y, {45 + 30 * std::cos(a0), 50 + 33 * std::sin(a0)},
                         {45 + 30 * std::cos(a1), 50 + 33 * std::sin(a1)}, w))
                return true;
        }
        return InStroke(x, y, {85, 85}, {110, 15}, w) || InStroke(x, y, {110, 15}, {135, 85}, w) ||
               InStroke(x, y, {97, 62}, {123, 62}, w) || InStroke(x, y, {155, 15}, {155, 85}, w) ||
               InStroke(x, y, {155, 85}, {195, 85}, w) || InStroke(x, y, {212, 15}, {230, 85}, w) ||
               InStroke(x, y, {230, 85}, {248, 15}, w);
    };
    const double c = std::cos(0.5), s = std::sin(0.5);
    return {
        {"disc", 80, 80, [](double x, double y) { return InDisc(x, y, 40.2, 39.7, 30.5); }},
        {"small disc", 20, 20, [](double x, double y) { return InDisc(x, y, 10, 10, 5.3); }},
        {"square", 80, 80, [](double x, double y) { return x > 20 && x < 60 && y > 20 && y < 60; }},
        {"turned square", 90, 90,
         [c, s](double x, double y) {
             const double u = (x - 45) * c + (y - 45) * s, v = -(x - 45) * s + (y - 45) * c;
             return std::abs(u) < 25 && std::abs(v) < 25;
         },
         false},
        {"annulus", 90, 90,
         [](double x, double y) { return InDisc(x, y, 45, 45, 38) && !InDisc(x, y, 45.3, 44.6, 21); }},
        {"letters CALV", 260, 100, letters, false},
    };
}

TEST(TracingAgainstPotrace, SameOutlinesAndHolesWithAreasWithinHalfAPercent)
{
    ASSERT_EQ(GetTraceCornerLimit(), 1.0);
    ASSERT_EQ(GetTracePixelTolerance(), 0.2);
    double largestDistance = 0, largestAreaDifference = 0;
    for (const Picture& picture : Pictures()) {
        SCOPED_TRACE(picture.name);
        imgIndexedImage image(picture.width, picture.height, nullptr, 0);
        Paint(image, picture.inside);
        ASSERT_FALSE(TouchesAtACorner(image, 1));

        PotraceTrace theirs(PotraceBitmap(image, 1));
        ASSERT_TRUE(theirs.Ok());
        const std::vector<FlatOutline> reference = Flatten(theirs);

        ImgBoundaryTracer tracer(&image, false, false);
        std::unique_ptr<ImageBoundaryList> list = tracer.TraceColour(1, 0.0, nullptr);
        ASSERT_TRUE(list);
        ASSERT_EQ(list->GetCount(), int(reference.size()));
        imgBoundaryCurveFitterAdapter fitter;
        int holes = 0, referenceHoles = 0;
        for (const FlatOutline& o : reference)
            referenceHoles += o.hole;
        double pictureDistance = 0, pictureArea = 0;
        for (const auto& boundary : list->GetBoundaries()) {
            holes += boundary->IsHole();
            std::unique_ptr<kdContour> contour = fitter.Fit(boundary.get(), true, true, true, true);
            ASSERT_TRUE(contour);
            FlatOutline ours;
            ours.hole = boundary->IsHole();
            contour->GetPolyline(ours.points, 0.002);
            // Its partner: potrace's outline of the same kind nearest to it.
            const FlatOutline* partner = nullptr;
            for (const FlatOutline& o : reference)
                if (o.hole == ours.hole &&
                    (!partner || (o.Centre() - ours.Centre()).length() < (partner->Centre() - ours.Centre()).length()))
                    partner = &o;
            ASSERT_TRUE(partner);
            const double area = std::abs(ours.SignedArea()), theirArea = std::abs(partner->SignedArea());
            const double difference = std::abs(area - theirArea) / theirArea;
            EXPECT_LE(difference, picture.smooth ? 0.005 : 0.03) << area << " against " << theirArea;
            const double distance =
                std::max(LargestDistance(ours.points, partner->points), LargestDistance(partner->points, ours.points));
            EXPECT_LT(distance, picture.smooth ? 0.5 : 1.5);
            pictureDistance = std::max(pictureDistance, distance);
            pictureArea = std::max(pictureArea, difference);
        }
        EXPECT_EQ(holes, referenceHoles);
        std::cout << "  " << picture.name << ": " << list->GetCount() << " outlines, " << holes
                  << " holes; largest distance " << pictureDistance << " px, largest area difference "
                  << 100 * pictureArea << " %\n";
        largestDistance = std::max(largestDistance, pictureDistance);
        largestAreaDifference = std::max(largestAreaDifference, pictureArea);
    }
    RecordProperty("LargestDistancePixels", std::to_string(largestDistance));
    RecordProperty("LargestAreaDifferencePercent", std::to_string(100 * largestAreaDifference));
}

} // namespace
