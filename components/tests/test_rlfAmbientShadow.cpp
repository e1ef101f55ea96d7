// The ambient shadow: hollows shaded by their depth below the neighbourhood, edges and flat grids
// not at all, and the program-wide strength in its steps.
#include <cmath>

#include <gtest/gtest.h>

#include "components/rlfAmbientShadow.h"
#include "components/rlfDrawableRelief.h"

TEST(rlfAmbientShadow, ShadesHollowsAwayFromTheEdges)
{
    rlfDrawableRelief relief(60, 50, 60.0, 50.0);
    relief.Fill(4.0f);
    ASSERT_TRUE(relief.ToggleAmbientShadow());
    for (int r = 0; r < 50; ++r)
        for (int c = 0; c < 60; ++c)
            ASSERT_EQ(relief.GetAmbientShadow()->GetShade(c, r), 0.0f) << "a flat grid: " << c << ", " << r;
    EXPECT_FALSE(relief.ToggleAmbientShadow()); // switched off
    // A pit of one cell 10 deep at (20, 20): the mean of its 19 x 19 neighbourhood is 10 x 360 / 361
    // above it, so d = 10 x 360 / 361 x 19 / 250, the shade 1 - (1 - d)^4.
    relief.SetHeight(20, 20, -6.0f);
    relief.SetHeight(50, 20, -6.0f); // too near the high edge: no shade
    ASSERT_TRUE(relief.ToggleAmbientShadow());
    const rlfAmbientShadow& shadow = *relief.GetAmbientShadow();
    const double d = 10.0 * 360 / 361 * 19 / 250;
    EXPECT_NEAR(shadow.GetShade(20, 20), 1 - std::pow(1 - d, 4), 1e-5);
    EXPECT_EQ(shadow.GetShade(50, 20), 0.0f);
    EXPECT_EQ(shadow.GetShade(21, 20), 0.0f); // above its neighbourhood's mean
    EXPECT_EQ(shadow.GetShade(5, 20), 0.0f);  // too near the low edge
}

TEST(rlfAmbientShadow, StrengthMovesInStepsOfFiftyAndStaysPositive)
{
    ASSERT_EQ(rlfAmbientShadow::GetStrength(), 250);
    rlfAmbientShadow::IncreaseStrength();
    EXPECT_EQ(rlfAmbientShadow::GetStrength(), 300);
    for (int i = 0; i < 10; ++i)
        rlfAmbientShadow::DecreaseStrength();
    EXPECT_EQ(rlfAmbientShadow::GetStrength(), 1);
    rlfAmbientShadow::IncreaseStrength();
    EXPECT_EQ(rlfAmbientShadow::GetStrength(), 51);
    rlfAmbientShadow::SetStrength(-3);
    EXPECT_EQ(rlfAmbientShadow::GetStrength(), 1);
    rlfAmbientShadow::SetStrength(250);
}
