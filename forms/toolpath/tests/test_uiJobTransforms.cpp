// The live datum edits without a form: a 600 x 400 block with three drawing objects (one standing
// for an object of a system layer), moved, scaled and put back through a recording job.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "forms/toolpath/tests/FakeJobTarget.h"
#include "forms/toolpath/uiJobTransforms.h"

namespace {

using toolpathtest::Block;

// A job, its recording target and the edit state together. The order of the members matters: the
// state takes a pointer to the job, and the starting positions are copied from the target, so both
// must be built first.
struct Fixture {
    mcMaterialBlock job = Block(600, 400, 20);
    toolpathtest::FakeJob doc;
    uiJobDatumState state{&job};
    std::vector<std::vector<gePoint2>> before = doc.objects;

    // The extents are recorded before any edit, because scaling the contents works from the
    // extents at open and not from the current ones.
    Fixture() { state.vectorExtentsAtOpen = doc.GetVectorExtents(); }
    // Every point of every object moved by m from where it was at the start.
    void ExpectObjectsMovedBy(const geMatrix3& m, double tol = 1e-9) const
    {
        // The matrix is the sum of all changes since the start, not just the last one, as the
        // comparison is with the first positions.
        for (size_t i = 0; i < before.size(); ++i)
            for (size_t j = 0; j < before[i].size(); ++j) {
                const gePoint2 want = m * before[i][j];
                EXPECT_NEAR(doc.objects[i][j].x, want.x, tol) << "object " << i << " point " << j;
                EXPECT_NEAR(doc.objects[i][j].y, want.y, tol) << "object " << i << " point " << j;
            }
    }
};

// A uniform scale that keeps the given point in place. With 0.5 about (300, 200), the point (600,
// 400) goes to (450, 300).
geMatrix3 Scaling(double s, gePoint2 about)
{
    geMatrix3 m = geMatrix3::identity();
    m.scaleAbout(about, gePoint2(s, s));
    return m;
}

} // namespace

TEST(JobTransforms, ADatumChangeMovesEveryObjectWithTheMaterial)
{
    // The move follows from where the block lies before and after. From code 1 (lower right) to 3
    // (upper left), a block spanning X -600 to 0 and Y 0 to 400 comes to span X 0 to 600 and Y
    // -400 to 0, so it moves by (600, -400).
    struct Case {
        int from, to;
        gePoint2 fromDatum, toDatum, move;
    };
    for (const Case& c : {Case{0, 4, {0, 0}, {0, 0}, {-300, -200}}, Case{0, 2, {0, 0}, {0, 0}, {-600, -400}},
                          Case{1, 3, {0, 0}, {0, 0}, {600, -400}}, Case{4, 0, {0, 0}, {0, 0}, {300, 200}},
                          // Unchecking the offset box puts the datum back on its corner.
                          Case{0, 0, {25, -40}, {0, 0}, {-25, 40}}, Case{0, 0, {0, 0}, {5, 7}, {5, 7}}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Fixture f;
        f.job = Block(600, 400, 20, true, c.from, c.fromDatum);
        // The state is built anew because it keeps its own copies of the block, which must match
        // the job just replaced.
        f.state = uiJobDatumState(&f.job);
        // This changes only the edited copy. The job itself follows in ApplyToJob.
        f.state.edited.SetXYOrigin(c.to, c.toDatum);
        ASSERT_TRUE(ApplyToJob(f.state, kJobChangeDatum, &f.doc));
        f.ExpectObjectsMovedBy(geMatrix3::translation(c.move));
        EXPECT_EQ(f.job.GetXYOrigin(), c.to);
        EXPECT_NEAR(f.job.GetXYOriginPoint().x, c.toDatum.x, 1e-12);
        EXPECT_NEAR(f.job.GetXYOriginPoint().y, c.toDatum.y, 1e-12);
        // The material itself moved by the same amount: the objects keep their place on it.
        const geBox2 was = BlockBox2(Block(600, 400, 20, true, c.from, c.fromDatum)), now = BlockBox2(f.job);
        EXPECT_NEAR(now.min.x - was.min.x, c.move.x, 1e-9);
        EXPECT_NEAR(now.min.y - was.min.y, c.move.y, 1e-9);
        // The tolerance is 0, so any move must show in the accumulated transform, which a later
        // revert inverts.
        EXPECT_TRUE(f.state.accumulated.isIdentity(0) == (c.move.x == 0 && c.move.y == 0));
    }
}

TEST(JobTransforms, AUnitsSwitchScalesAboutTheOriginOnlyWhenAskedTo)
{
    for (bool scale : {true, false}) {
        SCOPED_TRACE(scale);
        Fixture f;
        f.job = Block(250, 250, 10);
        f.state = uiJobDatumState(&f.job);
        f.state.scaleOnUnitsChange = scale;
        // Only the unit flag changes; the numbers stay 250, 250 and 10. Whether they are converted
        // is decided by scaleOnUnitsChange when the edit is applied.
        f.state.edited.SetBlock(false, 250, 250, 10, 0, {0, 0}, mcMaterialBlock::ZSurface);
        ASSERT_TRUE(ApplyToJob(f.state, kJobChangeUnits, &f.doc));
        EXPECT_FALSE(f.job.IsInMM());
        // With scaling, 250 * 0.03937007874 = 9.842519685 and 10 * 0.03937007874 = 0.3937007874.
        // Without it, 250 mm simply becomes 250 inches.
        const double size = scale ? 9.842519685 : 250.0, depth = scale ? 0.3937007874 : 10.0;
        EXPECT_NEAR(f.job.GetWidth(), size, 1e-9);
        EXPECT_NEAR(f.job.GetHeight(), size, 1e-9);
        EXPECT_NEAR(f.job.Thickness(), depth, 1e-9);
        f.ExpectObjectsMovedBy(scale ? Scaling(0.03937007874, {0, 0}) : geMatrix3::identity());
        // And back to millimetres gives the job it started as.
        f.state.edited.SetBlock(true, f.job.GetWidth(), f.job.GetHeight(), f.job.Thickness(), 0, {0, 0}, 0);
        // The inch factor is rounded, so going there and back need not cancel to the last digit;
        // the checks below allow 1e-6 instead of 1e-9.
        ASSERT_TRUE(ApplyToJob(f.state, kJobChangeUnits, &f.doc));
        EXPECT_NEAR(f.job.GetWidth(), 250.0, 1e-6);
        f.ExpectObjectsMovedBy(geMatrix3::identity(), 1e-6);
    }
}

TEST(JobTransforms, ScalingContentsFitsTheOpeningBlockAndSwitchingItOffOnlyRecentres)
{
    Fixture f;
    f.state.scaleContents = true;
    f.state.edited.SetBlock(true, 300, 400, 20, 0, {0, 0}, mcMaterialBlock::ZSurface);
    ASSERT_TRUE(ApplyToJob(f.state, kJobChangeSize, &f.doc));
    // Half size about the opening centre (300, 200), then onto the new centre (150, 200).
    const geMatrix3 fit = geMatrix3::translation({-150, 0}) * Scaling(0.5, {300, 200});
    f.ExpectObjectsMovedBy(fit);
    EXPECT_NEAR(f.job.GetWidth(), 300.0, 0);

    // A second size change starts from the extents at open again, not from the fitted objects.
    f.state.edited.SetBlock(true, 300, 200, 20, 0, {0, 0}, mcMaterialBlock::ZSurface);
    ASSERT_TRUE(ApplyToJob(f.state, kJobChangeSize, &f.doc));
    // Both ratios are now 0.5, and the new centre is (150, 100), so the shift from (300, 200)
    // becomes (-150, -100).
    f.ExpectObjectsMovedBy(geMatrix3::translation({-150, -100}) * Scaling(0.5, {300, 200}));

    // Taking the scaling out restores the objects' full size but keeps the shift between the two
    // centres, (150, 100) - (300, 200).
    f.state.scaleContents = false;
    ASSERT_TRUE(ApplyToJob(f.state, kJobChangeScaleContents, &f.doc));
    f.ExpectObjectsMovedBy(geMatrix3::translation({-150, -100}));

    // Without scaling a size change leaves the objects where they are.
    f.state.edited.SetBlock(true, 900, 900, 20, 0, {0, 0}, mcMaterialBlock::ZSurface);
    ASSERT_TRUE(ApplyToJob(f.state, kJobChangeSize, &f.doc));
    f.ExpectObjectsMovedBy(geMatrix3::translation({-150, -100}));
    EXPECT_NEAR(f.job.GetWidth(), 900.0, 0);
}

TEST(JobTransforms, RevertAfterMixedChangesGivesTheOpeningJobByOneInverse)
{
    Fixture f;
    const mcMaterialBlock opening = f.job;
    f.state.scaleOnUnitsChange = true;
    f.state.edited.SetXYOrigin(4, {0, 0});
    ASSERT_TRUE(ApplyToJob(f.state, kJobChangeDatum, &f.doc));
    f.state.scaleContents = true;
    f.state.edited.SetBlock(true, 450, 300, 20, 4, {0, 0}, 0);
    ASSERT_TRUE(ApplyToJob(f.state, kJobChangeSize, &f.doc));
    // The size numbers stay and only the unit flag changes. With scaleOnUnitsChange set this
    // scales the objects, so the revert has to undo a scale as well as shifts.
    f.state.edited.SetBlock(false, 450, 300, 20, 4, {0, 0}, 0);
    ASSERT_TRUE(ApplyToJob(f.state, kJobChangeUnits, &f.doc));
    f.state.edited.SetXYOrigin(1, {2, 3});
    ASSERT_TRUE(ApplyToJob(f.state, kJobChangeDatum, &f.doc));
    f.state.scaleContents = false;
    ASSERT_TRUE(ApplyToJob(f.state, kJobChangeScaleContents, &f.doc));
    // Each of the five edits sent exactly one transform to the job.
    ASSERT_EQ(f.doc.applied.size(), 5u);

    const size_t transforms = f.doc.applied.size();
    // The accumulated transform holds all five edits, so its inverse takes the objects straight
    // back. The block is compared for equality and not within a tolerance, so conversion rounding
    // must not remain in it.
    RevertJob(f.state, &f.doc);
    EXPECT_EQ(f.doc.applied.size(), transforms + 1) << "one inverse, not one per change";
    EXPECT_TRUE(f.job == opening);
    f.ExpectObjectsMovedBy(geMatrix3::identity(), 1e-9);
    EXPECT_EQ(f.doc.zooms, 1);

    // Nothing applied: nothing to take back.
    Fixture g;
    RevertJob(g.state, &g.doc);
    EXPECT_TRUE(g.doc.applied.empty());
    EXPECT_TRUE(g.job == opening);
}

TEST(JobTransforms, ACompositeThatCannotBeShownPutsTheAppliedBlockBack)
{
    Fixture f;
    // The target now reports that the composite can't be shown, which makes ApplyToJob give up the
    // edit and return false.
    f.doc.compositeAnswers = false;
    f.state.edited.SetXYOrigin(4, {0, 0});
    EXPECT_FALSE(ApplyToJob(f.state, kJobChangeDatum, &f.doc));
    // The job, the applied copy and the edited copy must agree again on the old origin, or the
    // next edit would start from a block that was refused.
    EXPECT_TRUE(f.job == f.state.applied);
    EXPECT_EQ(f.state.applied.GetXYOrigin(), 0);
    EXPECT_EQ(f.state.edited.GetXYOrigin(), 0) << "what the controls show again";
    // The first call is for the new block and the second for the old one. The second is refused as
    // well, which changes nothing in the outcome.
    EXPECT_EQ(f.doc.compositeCalls, 2) << "shown again for the block put back";
    EXPECT_EQ(f.doc.sheetUpdates, 1);
    // No transform was sent to the objects, so a refused composite leaves none to invert.
    EXPECT_TRUE(f.doc.applied.empty());
    EXPECT_TRUE(f.state.accumulated.isIdentity(0));
}

TEST(JobTransforms, AnInvalidSizeOrNoJobAppliesNothing)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (double width : {inf, nan}) {
        SCOPED_TRACE(width);
        Fixture f;
        const mcMaterialBlock opening = f.job;
        f.state.scaleContents = true;
        // The setter refuses sizes of 0 or less but not a formula's infinity or NaN.
        f.state.edited.SetBlock(true, width, 400, 20, 0, {0, 0}, 0);
        // The calculation reports the bad size through valid, and ApplyToJob then returns before
        // it changes the job or the objects.
        EXPECT_FALSE(ComputeJobTransform(f.state, f.doc.GetVectorExtents(), kJobChangeSize).valid);
        EXPECT_FALSE(ApplyToJob(f.state, kJobChangeSize, &f.doc));
        EXPECT_TRUE(f.job == opening);
        EXPECT_TRUE(f.doc.applied.empty());
    }
    Fixture f;
    f.state.edited.SetXYOrigin(4, {0, 0});
    // The edit itself is valid, but with no target to carry it the job keeps its origin.
    EXPECT_FALSE(ApplyToJob(f.state, kJobChangeDatum, nullptr));
    EXPECT_EQ(f.job.GetXYOrigin(), 0);
}

TEST(JobTransforms, BoxMapsAndFits)
{
    // The line has a height but no width, which is the case where a scale by width would divide by
    // zero.
    const geBox2 unset, a({0, 0}, {600, 400}), b({100, 100}, {400, 200}), line({0, 0}, {0, 50});
    struct Case {
        const char* name;
        geMatrix3 m;
        gePoint2 in, out;
    };
    for (const Case& c : {
             // Mapping a onto b scales by 300 / 600 in X and 100 / 400 in Y. The line's centre (0,
             // 25) goes to b's centre (250, 150), a move of (250, 125). The uniform fit takes the
             // smaller ratio, 0.25, about the centres: 250 + 300 * 0.25 = 325 and 150 + 200 * 0.25
             // = 200. Without scaling, the centres differ by (-50, -50), which gives (550, 350).
             Case{"map scales each side onto the target", MapBoxTransform(a, b), {600, 400}, {400, 200}},
             Case{"map of an unset box is the identity", MapBoxTransform(unset, b), {7, 9}, {7, 9}},
             Case{"map onto an unset box is the identity", MapBoxTransform(a, unset), {7, 9}, {7, 9}},
             Case{"map of a line only moves it", MapBoxTransform(line, b), {0, 0}, {250, 125}},
             Case{"uniform fit by the smaller ratio", FitBoxTransform(a, b, true), {600, 400}, {325, 200}},
             Case{"translate-only fit", FitBoxTransform(a, b, false), {600, 400}, {550, 350}},
             Case{"fit of an empty box is the identity", FitBoxTransform(line, b, true), {7, 9}, {7, 9}},
         }) {
        SCOPED_TRACE(c.name);
        // All nine entries are checked, because a single mapped point doesn't exercise the whole
        // matrix.
        for (int i = 0; i < 3; ++i)
            for (double v : {c.m[i].x, c.m[i].y, c.m[i].z})
                EXPECT_TRUE(std::isfinite(v));
        const gePoint2 out = c.m * c.in;
        EXPECT_NEAR(out.x, c.out.x, 1e-9);
        EXPECT_NEAR(out.y, c.out.y, 1e-9);
    }
}
