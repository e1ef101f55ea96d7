#include "shapes/shpShapeParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/params/luaParameterList.h"
#include "foundation/params/utParameter.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"

namespace {

const double kPi = std::acos(-1.0);
double Rad(double degrees) { return degrees * kPi / 180.0; }

// The round profile's rise for a circle of radius R, e inside the outline, as the profile table
// gives it in terms of the distance from the centre: R (sqrt(1 - (sin a (R - e) / R)^2) - cos a).
double Arc(double R, double aDegrees, double e)
{
    const double a = Rad(aDegrees);
    const double t = std::sin(a) * (R - e) / R;
    return R * (std::sqrt(1 - t * t) - std::cos(a));
}

shpShapeParameters Make(int profile, int limiting, double limit, double angle, double base)
{
    shpShapeParameters p;
    p.SetProfile(profile);
    p.SetHeightLimiting(limiting);
    p.SetLimitHeight(static_cast<float>(limit));
    p.SetAngle(angle);
    p.SetBaseHeight(static_cast<float>(base));
    return p;
}

} // namespace

TEST(ShapeParameters, ProfileHeightsFollowTheProfileAndItsLimiting)
{
    const double limitRadius = 3 / (1 - std::cos(Rad(45)));
    struct Case {
        const char* what;
        int profile, limiting;
        double limit, angle, base, d, r, expected;
    };
    const Case cases[] = {
        {"half round at the centre", 0, 0, 0, 90, 1, 0, 5, 6},
        {"half round at the outline", 0, 0, 0, 90, 1, 5, 5, 1},
        {"round at 45", 0, 0, 0, 45, 0, 2, 8, Arc(8, 45, 6)},
        {"round at angle 0", 0, 0, 0, 0, 1.5, 2, 5, 1.5},
        {"angled at angle 0", 1, 0, 0, 0, 1.5, 2, 5, 1.5},
        {"angled 30 unlimited", 1, 0, 0, 30, 1, 90, 100, 1 + 10 * std::tan(Rad(30))},
        {"angled 30 limited to 2", 1, 1, 2, 30, 1, 90, 100, 3},
        {"angled -30 limited to 2", 1, 1, 2, -30, 1, 90, 100, -1},
        {"round limited, beyond the limiting radius", 0, 1, 3, 45, 1, 20 - limitRadius - 0.5, 20, 4},
        {"round limited, on the limiting arc", 0, 1, 3, 45, 1, 15, 20, 1 + Arc(limitRadius, 45, 5)},
        {"round limited, circle inside the limiting radius", 0, 1, 3, 45, 0, 2, 8, Arc(8, 45, 6)},
        {"round cut down", 0, 0, 0, -90, 1, 0, 5, -4},
        {"round limited and cut down", 0, 1, 3, -45, 1, 0, 20, -2},
        {"flat", 2, 0, 0, 45, 2, 1, 5, 2},
        {"plain", 5, 0, 0, 45, 2, 1, 5, 2},
    };
    for (const Case& c : cases) {
        const shpShapeParameters p = Make(c.profile, c.limiting, c.limit, c.angle, c.base);
        EXPECT_NEAR(p.ProfileHeight(c.d, c.r), c.expected, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(p.GetProfileFunction()(p, c.d, c.r), p.ProfileHeight(c.d, c.r)) << c.what;
    }
    EXPECT_NEAR(Make(0, 1, 3, 45, 0).GetLimitingRadius(), 10.2426, 1e-4);
}

TEST(ShapeParameters, TheEvaluatorAgreesWithProfileHeightAcrossTheCircle)
{
    for (int profile : {0, 1, 2, 3, 4, 5})
        for (int limiting : {0, 1, 2, 3})
            for (double angle : {-60.0, 0.0, 30.0, 89.0}) {
                const shpShapeParameters p = Make(profile, limiting, 2.5, angle, 0.75);
                const shpProfileFunction f = p.GetProfileFunction();
                for (double r : {0.5, 4.0, 30.0})
                    for (double d = 0; d <= r; d += r / 16)
                        EXPECT_DOUBLE_EQ(f(p, d, r), p.ProfileHeight(d, r))
                            << profile << " " << limiting << " " << angle << " " << d << " " << r;
            }
}

TEST(ShapeParameters, SettersClampOrRefuse)
{
    shpShapeParameters p;
    EXPECT_TRUE(p.SetAngle(95));
    EXPECT_EQ(p.GetAngle(), 90);
    EXPECT_TRUE(p.SetProfile(shpProfileAngled)); // 90 is too steep for a slope
    EXPECT_DOUBLE_EQ(p.GetAngle(), 89.9);
    p.SetAngle(95);
    EXPECT_EQ(p.GetAngle(), 45);
    p.SetAngle(-95);
    EXPECT_EQ(p.GetAngle(), -45);

    EXPECT_FALSE(p.SetProfile(6));
    EXPECT_FALSE(p.SetProfile(-1));
    EXPECT_FALSE(p.SetHeightLimiting(4));
    EXPECT_FALSE(p.SetCombineMode(6));
    EXPECT_FALSE(p.SetTiltType(3));
    EXPECT_EQ(p.GetProfile(), shpProfileAngled);
    EXPECT_EQ(p.GetHeightLimiting(), 0);
    EXPECT_EQ(p.GetCombineMode(), 0);
    EXPECT_EQ(p.GetTiltType(), 0);

    // A round profile limited to a height that is not positive cannot be evaluated.
    shpShapeParameters round;
    EXPECT_FALSE(round.SetHeightLimiting(shpLimitToHeight));
    EXPECT_TRUE(round.SetLimitHeight(3));
}

TEST(ShapeParameters, DefaultToleranceFollowsTheUnits)
{
    {
        testsupport::ScopedUnits mm(true);
        EXPECT_DOUBLE_EQ(shpShapeParameters().GetTolerance(), 0.05);
    }
    testsupport::ScopedUnits inch(false);
    EXPECT_DOUBLE_EQ(shpShapeParameters().GetTolerance(), 0.05 * 0.03937007874);
}

TEST(ShapeParameters, EqualityIgnoresWhatDoesNotChangeTheShape)
{
    const shpShapeParameters a = Make(0, 0, 0, 45, 1);
    shpShapeParameters b = a;
    b.SetTolerance(0.5);
    EXPECT_TRUE(a.IsEqual(b, false));
    b.SetCombineMode(2);
    EXPECT_FALSE(a.IsEqual(b, false));
    EXPECT_TRUE(a.IsEqual(b, true));

    EXPECT_TRUE(Make(2, 0, 0, 10, 1).IsEqual(Make(2, 0, 0, 60, 1), false));
    EXPECT_FALSE(Make(0, 0, 0, 10, 1).IsEqual(Make(0, 0, 0, 60, 1), false));
    EXPECT_TRUE(Make(0, 0, 4, 45, 1).IsEqual(Make(0, 0, 7, 45, 1), false));  // no limiting
    EXPECT_FALSE(Make(1, 1, 4, 45, 1).IsEqual(Make(1, 1, 7, 45, 1), false)); // limited
    EXPECT_FALSE(Make(0, 0, 0, 45, 1).IsEqual(Make(0, 0, 0, 45, 1.1), false));

    // The tilt counts only when on.
    shpShapeParameters t = a, u = a;
    t.SetTiltAnchor(gePoint2(0, 0));
    t.SetTiltDirection(gePoint2(1, 0));
    EXPECT_TRUE(a.IsEqual(t, false));
    t.SetTiltType(1);
    u.SetTiltType(1);
    EXPECT_FALSE(t.IsEqual(u, false)); // one has a tilt vector
    u.SetTiltAnchor(gePoint2(0, 0));
    u.SetTiltDirection(gePoint2(1, 0));
    EXPECT_TRUE(t.IsEqual(u, false));
    u.SetTiltAngle(10.0000001);
    EXPECT_FALSE(t.IsEqual(u, false));
    u.SetTiltAngle(t.GetTiltAngle());
    u.SetTiltDirection(gePoint2(2, 0));
    EXPECT_FALSE(t.IsEqual(u, false));
}

TEST(ShapeParameters, TheProfileSectionHoldsTheFormsSettingsInOrder)
{
    testsupport::ScopedSettings settings;
    const shpShapeParameters saved = Make(1, 1, 2.5, 30, 0.25);
    EXPECT_FALSE(saved.SaveToProfile(""));
    ASSERT_TRUE(saved.SaveToProfile("uiShapeForm"));

    std::ifstream in(settings.File());
    std::stringstream text;
    text << in.rdbuf();
    size_t last = 0;
    for (const char* key : {"shpVersion", "shpProfile", "shpHeightLimiting", "cmCombineMode", "shpBaseHeight",
                            "shpLimitHeight", "shpAngle", "shpTolerance"}) {
        const size_t at = text.str().find(std::string(key) + "=");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    EXPECT_EQ(text.str().find("shpTilt"), std::string::npos);

    shpShapeParameters loaded;
    EXPECT_FALSE(loaded.LoadFromProfile(""));
    ASSERT_TRUE(loaded.LoadFromProfile("uiShapeForm"));
    EXPECT_TRUE(loaded.IsEqual(saved, false));
    EXPECT_NEAR(loaded.ProfileHeight(0, 100), saved.ProfileHeight(0, 100), 1e-9);
}

TEST(ShapeParameters, BadIntsInTheProfileBecomeZero)
{
    testsupport::ScopedSettings settings;
    ProfileSetInt("S", "shpProfile", 7);
    ProfileSetInt("S", "shpHeightLimiting", 4);
    ProfileSetInt("S", "cmCombineMode", -1);
    shpShapeParameters p = Make(1, 2, 3, 30, 1);
    p.SetCombineMode(3);
    ASSERT_TRUE(p.LoadFromProfile("S"));
    EXPECT_EQ(p.GetProfile(), 0);
    EXPECT_EQ(p.GetHeightLimiting(), 0);
    EXPECT_EQ(p.GetCombineMode(), 0);
    EXPECT_EQ(p.GetAngle(), 30);      // missing keys keep the current values
    EXPECT_EQ(p.GetLimitHeight(), 3); // and the profile read is set without clamping
}

TEST(ShapeParameters, NamedValuesCarryTheTilt)
{
    shpShapeParameters p = Make(3, 3, 4, -20, 0.5);
    p.SetCombineMode(2);
    p.SetTiltType(1);
    p.SetTiltAnchor(gePoint2(3, 4));
    p.SetTiltAngle(-12);
    std::unique_ptr<utParameterList> slot;
    luaParameterList values(&slot);
    EXPECT_FALSE(shpShapeParameters::HasShapeParameters(&values));
    EXPECT_FALSE(p.WriteToParameters(nullptr));
    ASSERT_TRUE(p.WriteToParameters(&values));
    EXPECT_TRUE(shpShapeParameters::HasShapeParameters(&values));

    std::vector<std::string> names;
    for (size_t i = 0; i < slot->GetCount(); ++i)
        names.push_back(slot->GetAt(i)->GetName());
    const std::vector<std::string> expected = {"shpVersion",
                                               "shpProfile",
                                               "shpHeightLimiting",
                                               "cmCombineMode",
                                               "shpBaseHeight",
                                               "shpLimitHeight",
                                               "shpAngle",
                                               "shpTolerance",
                                               "shpTiltType",
                                               "shpTiltAnchorValid",
                                               "shpTiltAnchorX",
                                               "shpTiltAnchorY",
                                               "shpTiltDirectionValid",
                                               "shpTiltAngle"}; // an unset direction writes no coordinates
    EXPECT_EQ(names, expected);

    shpShapeParameters q;
    q.ReadFromParameters(&values);
    EXPECT_TRUE(q.IsEqual(p, false));
    EXPECT_EQ(q.GetTiltAnchor().x, 3);
    EXPECT_TRUE(q.GetTiltDirection().isUnset());

    // A valid flag that is false wins over coordinates that are there.
    values.SetBool("shpTiltAnchorValid", false);
    shpShapeParameters r;
    r.SetTiltAnchor(gePoint2(9, 9));
    r.ReadFromParameters(&values);
    EXPECT_TRUE(r.GetTiltAnchor().isUnset());

    values.SetInt("shpProfile", 9);
    values.SetInt("cmCombineMode", -3);
    r.ReadFromParameters(&values);
    EXPECT_EQ(r.GetProfile(), 0);
    EXPECT_EQ(r.GetCombineMode(), 0);
}
