#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "view3d/CBallController.h"

namespace {

// A controller of radius 0.8 over a 200 x 200 window: pixel (100, 100) is the centre.
CBallController Ball(float radius = 0.8f)
{
    CBallController ball(radius);
    ball.Resize({0, 0, 200, 200});
    return ball;
}

// The angle (radians) of a unit quaternion's rotation.
float AngleOf(const bcUnitQuaternion& q) { return 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f)); }

} // namespace

TEST(CBallController, TheRadiusIsKeptBetweenATenthAndOne)
{
    EXPECT_FLOAT_EQ(CBallController(0.05f).GetRadius(), 0.1f);
    EXPECT_FLOAT_EQ(CBallController(1.5f).GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(CBallController(0.8f).GetRadius(), 0.8f);
}

TEST(CBallController, TheBallMeetsItsHyperbolicSheetWithoutAStep)
{
    EXPECT_FLOAT_EQ(CBallController::BallPoint(0, 0, 0.8f).z, 0.8f);
    // e = 0.32 is d / 2: the sphere's and the sheet's formulas agree there.
    EXPECT_NEAR(CBallController::BallPoint(0.4f, 0.4f, 0.8f).z, 0.5657f, 1e-4f);
    EXPECT_NEAR(std::sqrt(0.64f - 0.32f), 0.64f / (2.0f * std::sqrt(0.32f)), 1e-6f);
    // Just inside and just outside the seam stay close.
    EXPECT_NEAR(CBallController::BallPoint(0.3999f, 0.4f, 0.8f).z, CBallController::BallPoint(0.4001f, 0.4f, 0.8f).z,
                1e-3f);
}

TEST(CBallController, StepsThatDoNotMoveOrSpanTheBallTurnByZeroAndHalfATurn)
{
    const bcVector3 s(0.2f, 0.1f, 0.7f);
    const bcUnitQuaternion none = CBallController::Rotation(s, s, 0.8f);
    EXPECT_FLOAT_EQ(AngleOf(none), 0.0f);
    EXPECT_FLOAT_EQ(none.w, 1.0f);
    // Points 2r apart (and more) give t clamped to 1: 180 degrees.
    for (float apart : {1.6f, 2.5f}) {
        const bcUnitQuaternion half =
            CBallController::Rotation(bcVector3(-apart / 2, 0, 0.3f), bcVector3(apart / 2, 0, 0.3f), 0.8f);
        EXPECT_NEAR(AngleOf(half), std::numbers::pi_v<float>, 1e-3f) << apart;
    }
    // A drag that stays put leaves the orientation as it was.
    CBallController ball = Ball();
    ball.BeginDrag({120, 80});
    ball.Drag({120, 80});
    EXPECT_FLOAT_EQ(ball.GetOrientation().w, 1.0f);
}

TEST(CBallController, AQuarterTurnAboutZGivesItsMatrix)
{
    const bcUnitQuaternion q(std::numbers::pi_v<float> / 2, bcVector3(0, 0, 2));
    float m[16];
    q.ToMatrix(m);
    EXPECT_NEAR(m[1], -1.0f, 1e-6f);
    EXPECT_NEAR(m[4], 1.0f, 1e-6f);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[10], 1.0f, 1e-6f);
    // The general form agrees for a quaternion of any length; the zero one is the identity.
    bcQuaternion twice(q.w * 2, q.x * 2, q.y * 2, q.z * 2);
    float n[16];
    twice.ToMatrix(n);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(n[i], m[i], 1e-6f) << i;
    bcQuaternion(0, 0, 0, 0).ToMatrix(n);
    EXPECT_EQ(n[0], 1.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[15], 1.0f);
}

TEST(CBallController, AHorizontalDragTurnsAboutYAndEndsWithTheObjectAxesAsRows)
{
    CBallController ball = Ball();
    ball.BeginDrag({100, 100});
    ball.Drag({130, 100});
    ball.Drag({160, 100});
    const bcUnitQuaternion& q = ball.GetOrientation();
    // Moving right turns about Y.
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_GT(std::fabs(q.y), 0.1f);
    ball.EndDrag();
    EXPECT_FALSE(ball.IsDragging());
    const float* m = ball.GetRotationMatrix();
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_FLOAT_EQ(ball.GetObjectAxis(axis).x, m[4 * axis]);
        EXPECT_FLOAT_EQ(ball.GetObjectAxis(axis).y, m[4 * axis + 1]);
        EXPECT_FLOAT_EQ(ball.GetObjectAxis(axis).z, m[4 * axis + 2]);
    }

    // A drag kept to the object's own Z axis turns about that axis only.
    const bcUnitQuaternion before = ball.GetOrientation();
    ball.SetConstraintMode(CBallController::ObjectAxes);
    ball.SetConstraintAxis(2);
    ball.BeginDrag({150, 100});
    ball.Drag({100, 150});
    bcQuaternion step(before.w, -before.x, -before.y, -before.z); // the inverse of before
    step.Multiply(ball.GetOrientation());
    const bcVector3 axis = bcVector3(step.x, step.y, step.z).Normalised();
    const bcVector3& objectZ = ball.GetObjectAxis(2);
    EXPECT_GT(AngleOf(bcUnitQuaternion(step)), 0.1f);
    // Both ball points lie across the object's Z, so the step turns about it.
    EXPECT_NEAR(std::fabs(axis.Dot(objectZ.Normalised())), 1.0f, 1e-4f);
}

TEST(CBallController, AWindowWithoutSizeLeavesTheOrientationAlone)
{
    CBallController ball(0.8f);
    ball.Resize({0, 0, 0, 0});
    ball.BeginDrag({10, 10});
    ball.Drag({40, 20});
    EXPECT_FALSE(ball.IsDragging());
    EXPECT_FALSE(std::isnan(ball.GetOrientation().w));
    EXPECT_FLOAT_EQ(ball.GetOrientation().w, 1.0f);
    // Sized later, it drags.
    ball.Resize({0, 0, 100, 100});
    ball.BeginDrag({50, 50});
    ball.Drag({70, 50});
    EXPECT_LT(ball.GetOrientation().w, 1.0f);
}

TEST(CBallController, HoveringInAConstraintModeChoosesTheAxisOfTheNextDrag)
{
    CBallController ball = Ball();
    ball.SetConstraintMode(CBallController::CameraAxes);
    // Far right on the ball: the plane across X holds least of the point, across Y or Z more; a
    // point near the centre lies nearest the plane across Z only when it is off the Z axis.
    ball.Drag({100, 100});
    const int atCentre = ball.GetConstraintAxis();
    EXPECT_NE(atCentre, 2) << "the centre of the ball lies along Z";
    ball.Drag({199, 100});
    EXPECT_NE(ball.GetConstraintAxis(), 0) << "the right edge lies along X";
    ball.Reset(bcUnitQuaternion());
    EXPECT_EQ(ball.GetConstraintMode(), CBallController::Free);
    EXPECT_EQ(ball.GetConstraintAxis(), 0);
}
