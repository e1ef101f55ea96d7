/*
 * Runs a table of box and picture sizes through the fit and compares the whole-pixel results; a
 * zero box side, or a picture side that is zero or negative, must give 0 x 0.
 */
#include <gtest/gtest.h>

#include "foundation/imaging/AspectFit.h"

TEST(AspectFit, KeepsThePicturesProportionsWithinTheBox)
{
    struct Case {
        int boxW, boxH, picW, picH;
        AspectFitSize result;
    } cases[] = {
        {100, 100, 200, 100, {100, 50}}, // wide: the box's width
        {100, 100, 100, 200, {50, 100}}, // tall: the box's height
        {100, 100, 10, 10, {100, 100}},  // grows to fill
        {100, 50, 30, 10, {100, 33}},    // cut toward zero, not rounded
        {100, 50, 10, 30, {16, 50}},     {100, 0, 10, 10, {0, 0}},   {0, 100, 10, 10, {0, 0}},
        {100, 100, 0, 10, {0, 0}},       {100, 100, 10, -1, {0, 0}},
    };
    for (const Case& c : cases) {
        // In the 100 x 50 box the 10 x 30 picture is limited by height: 50 * 10 / 30 = 16.67
        // becomes 16.
        const AspectFitSize got = AspectFit(c.boxW, c.boxH, c.picW, c.picH);
        EXPECT_EQ(got, c.result) << c.boxW << "x" << c.boxH << " " << c.picW << "x" << c.picH << ": " << got.width
                                 << "x" << got.height;
    }
}
