/*
 * Runs the kernel on random points, a square and pairs of nested polygons, and fails when a node
 * is off its sites or its circle is not empty. Each test resets the input, feeds it, calls Compute
 * and only then passes the state to CheckInvariants, which reads the finished diagram.
 */
#include "offset/tests/VDTestSupport.h"
#include <gtest/gtest.h>
#include <random>
using namespace vdtest;
TEST(VDSmoke, RandomPoints)
{
    VDKernel k;
    k.ResetInput();
    // The fixed seed repeats the same 500 points on each run with one standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0, 100);
    for (int i = 0; i < 500; ++i)
        k.AddInputPoint(u(rng), u(rng));
    VDRunResult r = k.Compute();
    EXPECT_TRUE(r.complete);
    auto rep = CheckInvariants(k.State());
    EXPECT_EQ(rep.siteMismatches, 0) << rep.first << " worst " << rep.worstSite;
    EXPECT_EQ(rep.emptyViolations, 0) << rep.worstEmpty;
    printf("nodes %d edges %d checked %d\n", k.State().nodeCount, k.State().edgeCount, rep.nodesChecked);
}
TEST(VDSmoke, Square)
{
    VDKernel k;
    k.ResetInput();
    k.SetQuiet(false);
    AddPolygon(k, {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    VDRunResult r = k.Compute();
    EXPECT_TRUE(r.complete);
    auto rep = CheckInvariants(k.State());
    EXPECT_EQ(rep.siteMismatches, 0) << rep.first << " worst " << rep.worstSite;
    EXPECT_EQ(rep.emptyViolations, 0) << rep.worstEmpty;
}
TEST(VDSmoke, Polygons)
{
    for (int n : {3, 5, 12, 50}) {
        VDKernel k;
        k.ResetInput();
        k.SetQuiet(false);
        AddPolygon(k, RegularPolygon(0, 0, 10, n, 0.1));
        // At n = 3 the outer sides are still 10 * cos(60°) = 5 from the centre, so this ring of
        // radius 4 stays clear of them.
        AddPolygon(k, RegularPolygon(0, 0, 4, n, 0.3, true));
        VDRunResult r = k.Compute();
        EXPECT_TRUE(r.complete);
        auto rep = CheckInvariants(k.State());
        EXPECT_EQ(rep.siteMismatches, 0) << n << " " << rep.first << " worst " << rep.worstSite;
        EXPECT_EQ(rep.emptyViolations, 0) << rep.worstEmpty;
    }
}
