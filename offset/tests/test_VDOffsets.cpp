// The kernel's offset loops read from finished diagrams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "offset/tests/VDTestSupport.h"

using namespace vdtest;

namespace {

struct Recorder {
    std::string text;
    void Install(VDKernel& kernel)
    {
        kernel.SetQuiet(false);
        kernel.SetDiagnosticSink([this](const std::string& t) { text += t; });
    }
};

// An anticlockwise square of side 2 at (1, 1) .. (3, 3): the inside lies left of every segment.
void SquareKernel(VDKernel& kernel)
{
    kernel.ResetInput();
    AddPolygon(kernel, {{1, 1}, {3, 1}, {3, 3}, {1, 3}});
    ASSERT_TRUE(kernel.Compute().complete);
}

VDKernelOffsetOptions Inside(double distance, double step = 0)
{
    VDKernelOffsetOptions options;
    options.increment = distance;
    options.step = step;
    options.leftOnly = true;
    return options;
}

} // namespace

TEST(VDOffsets, SquareInsetByHalfIsOneLoopOfFourSegmentItems)
{
    VDKernel kernel;
    SquareKernel(kernel);
    VDKernelOffsetOptions options = Inside(0.5);
    ASSERT_TRUE(kernel.ComputeKernelOffsets(options));
    ASSERT_EQ(kernel.GetOffsetCurveCount(), 1);
    const VDOffsetCurve* curve = kernel.GetOffsetCurve(0);
    EXPECT_DOUBLE_EQ(curve->distance, 0.5);
    ASSERT_EQ(curve->lastItem - curve->firstItem + 1, 4);
    const double scale = kernel.GetScale();
    std::vector<Pt> corners;
    for (int i = curve->firstItem; i <= curve->lastItem; ++i) {
        const VDOffsetItem* item = kernel.GetOffsetElement(i);
        EXPECT_EQ(item->kind, 0);
        const double x = item->x / scale + kernel.GetShiftX(), y = item->y / scale + kernel.GetShiftY();
        // The loop's vertices lie on the corner bisectors, 0.5 in from both sides.
        EXPECT_NEAR(std::min(std::fabs(x - 1), std::fabs(x - 3)), 0.5, 1e-9);
        EXPECT_NEAR(std::min(std::fabs(y - 1), std::fabs(y - 3)), 0.5, 1e-9);
        corners.push_back({x, y});
    }
    // Four different corners of the inset square.
    for (size_t i = 0; i < corners.size(); ++i)
        for (size_t j = i + 1; j < corners.size(); ++j)
            EXPECT_GT(std::hypot(corners[i].x - corners[j].x, corners[i].y - corners[j].y), 0.9);
    ExpectSoundDiagram(kernel);
}

TEST(VDOffsets, LevelsStopAtTheLargestClearance)
{
    VDKernel kernel;
    SquareKernel(kernel);
    for (double distance : {1.0, 1.5}) {
        VDKernelOffsetOptions options = Inside(distance);
        kernel.ComputeKernelOffsets(options);
        EXPECT_EQ(kernel.GetOffsetCurveCount(), 0) << distance;
    }
    // Steps of 0.25 from 0.25: loops at 0.25, 0.5 and 0.75, none at the inradius.
    VDKernelOffsetOptions options = Inside(0.25, 0.25);
    ASSERT_TRUE(kernel.ComputeKernelOffsets(options));
    ASSERT_EQ(kernel.GetOffsetCurveCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(kernel.GetOffsetCurve(i)->distance, 0.25 * (i + 1));
    ExpectSoundDiagram(kernel);
}

TEST(VDOffsets, FirstDistanceOutOfRangeIsRefused)
{
    // A square of side 2000 is scaled by 1/2048; 2.048e-9 in world units becomes 1e-12.
    struct Case {
        double distance;
        const char* message;
    } cases[] = {{1e-12 * 2048, "ComputeOff() - requested offset is too small!"},
                 {1e7, "ComputeOff() - requested offset is too large!"}};
    for (const Case& c : cases) {
        VDKernel kernel;
        kernel.ResetInput();
        AddPolygon(kernel, {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}});
        ASSERT_TRUE(kernel.Compute().complete);
        ASSERT_DOUBLE_EQ(kernel.GetScale(), 1.0 / 2048);
        Recorder recorder;
        recorder.Install(kernel);
        VDKernelOffsetOptions options = Inside(c.distance);
        EXPECT_FALSE(kernel.ComputeKernelOffsets(options));
        EXPECT_TRUE(kernel.GetErrorFlag());
        EXPECT_TRUE(options.done);
        EXPECT_EQ(kernel.GetOffsetCurveCount(), 0);
        EXPECT_NE(recorder.text.find(std::string("\nwarning in ") + c.message + "\n"), std::string::npos)
            << recorder.text;
    }
}

TEST(VDOffsets, IsolatedPointGetsCirclesUpToItsCell)
{
    // A point in a ring of eight at distance 2: its cell is an octagon whose corners lie
    // 1 / cos(22.5 degrees) = 1.082 away, and its sides' midpoints (nodes of the split point
    // edges) 1 away: circles of 0.3, 0.6 and 0.9 fit, 1.2 does not.
    VDKernel kernel;
    kernel.ResetInput();
    kernel.AddInputPoint(0, 0);
    for (const Pt& p : RegularPolygon(0, 0, 2, 8))
        kernel.AddInputPoint(p.x, p.y);
    ASSERT_TRUE(kernel.Compute().complete);
    VDKernelOffsetOptions options;
    options.increment = 0.3;
    options.step = 0.3;
    ASSERT_TRUE(kernel.ComputeKernelOffsets(options));
    std::vector<double> radii;
    for (int i = 0; i < kernel.GetOffsetCurveCount(); ++i) {
        // Loops traced over the diagram's edges come with them; the circles carry no edge.
        const VDOffsetCurve* curve = kernel.GetOffsetCurve(i);
        const VDOffsetItem* a = kernel.GetOffsetElement(curve->firstItem);
        const VDOffsetItem* b = kernel.GetOffsetElement(curve->lastItem);
        if (a->edge != -1)
            continue;
        ASSERT_EQ(curve->lastItem - curve->firstItem, 1);
        EXPECT_EQ(a->kind, 2);
        EXPECT_EQ(b->edge, -1);
        EXPECT_EQ(b->site, a->site);
        const double cx = (a->x + b->x) / 2 / kernel.GetScale() + kernel.GetShiftX();
        const double cy = (a->y + b->y) / 2 / kernel.GetScale() + kernel.GetShiftY();
        if (std::hypot(cx, cy) < 1e-9)
            radii.push_back(curve->distance);
    }
    ASSERT_EQ(radii.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(radii[i], 0.3 * (i + 1), 1e-12);
    ExpectSoundDiagram(kernel);
}

TEST(VDOffsets, WithoutADiagramTheOffsetEntryFails)
{
    VDKernel kernel;
    kernel.ResetInput();
    VDKernelOffsetOptions options = Inside(0.5);
    EXPECT_FALSE(kernel.ComputeKernelOffsets(options));
    EXPECT_TRUE(kernel.GetErrorFlag());
}
