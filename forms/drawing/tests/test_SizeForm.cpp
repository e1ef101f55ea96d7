// The size form over the strict fake window: proportional and free sizes, percentages, a line
// with no height, and Apply kept off for the current size.
#include <gtest/gtest.h>

#include "cad/kcCadObject.h"
#include "forms/drawing/SelectionTransforms.h"
#include "forms/drawing/SizeForm.h"
#include "forms/drawing/tests/TransformFormFixture.h"

namespace {

using Form = SizeForm;
using transformformtest::ExpectBox;
using transformformtest::TransformFormTest;

class SizeFormTest : public TransformFormTest {
protected:
    // A 100 x 50 rectangle from (0, 0), selected, and the form.
    Form* OpenOnPanel()
    {
        Select(AddRectangle(0, 0, 100, 50));
        return Open<Form>("SizeForm");
    }
};

TEST_F(SizeFormTest, ProportionalWidthDoublesAboutTheCentre)
{
    Form* form = OpenOnPanel();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Text(Form::Width), "100.0");
    EXPECT_EQ(Text(Form::Height), "50.0");
    EXPECT_FALSE(window->IsControlEnabled(Form::ApplyButton));
    const size_t before = Steps();
    // Proportions are kept when the form opens, so the factor 200 / 100 = 2 also goes to the
    // height and to both percentages.
    Type(*form, Form::Width, "200");
    EXPECT_EQ(Text(Form::Height), "100.0");
    EXPECT_EQ(Text(Form::WidthPercent), "200.00");
    EXPECT_EQ(Text(Form::HeightPercent), "200.00");
    EXPECT_TRUE(window->IsControlEnabled(Form::ApplyButton));
    form->OnCommand(Form::ApplyButton);
    // Doubled about the centre (50, 25): 100 to either side in X and 50 in Y.
    ExpectBox(SelectionBox(), -50, -25, 150, 75);
    EXPECT_EQ(Text(Form::Width), "200.0");
    EXPECT_EQ(Text(Form::Height), "100.0");
    // After Apply the new size is the base for the percentages, so they return to 100 while the
    // sizes keep their new values.
    EXPECT_EQ(Text(Form::WidthPercent), "100.00");
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(NewestStepName(), Form::kUndoName);
}

TEST_F(SizeFormTest, WithoutProportionsAPercentageScalesItsAxisOnly)
{
    Form* form = OpenOnPanel();
    ASSERT_NE(form, nullptr);
    window->SetCheck(Form::KeepProportions, 0);
    form->OnCommand(Form::KeepProportions);
    // Asked of the class, not of this form: the choice is not tied to one open form.
    EXPECT_FALSE(Form::KeepsProportions());
    // 50 % of 100 gives a width of 50, and the height stays. About the centre X of 50 the box then
    // runs from 25 to 75.
    Type(*form, Form::WidthPercent, "50");
    EXPECT_EQ(Text(Form::Width), "50.0");
    EXPECT_EQ(Text(Form::Height), "50.0");
    form->OnCommand(Form::ApplyButton);
    ExpectBox(SelectionBox(), 25, 0, 75, 50);

    // 12.5 % in the height field is 12.5 %, about the bottom-left corner.
    window->SetCheck(kAnchorRadios[4], 0);
    // No command follows these two SetCheck calls, so Apply has to read the anchor from the radios
    // when it runs.
    window->SetCheck(kAnchorRadios[2], 1);
    // 12.5 % of 50 is 6.25. With the bottom edge fixed at 0 the box ends at 6.25, and the fraction
    // must survive both in the percentage and in the size.
    Type(*form, Form::HeightPercent, "12.5");
    EXPECT_EQ(Text(Form::Height), "6.25");
    form->OnCommand(Form::ApplyButton);
    ExpectBox(SelectionBox(), 25, 0, 75, 6.25);
}

// A height of 0 offers nothing to divide by, so a percentage or a factor in Y has no meaning. The
// width still works: 80 / 40 = 2 about the centre (20, 10) gives -20 to 60, with Y left at 10.
TEST_F(SizeFormTest, AHorizontalLineKeepsItsHeightFieldsOff)
{
    Select(AddLine({0, 10}, {40, 10}));
    Form* form = Open<Form>("SizeForm");
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(window->IsControlEnabled(Form::Height));
    EXPECT_FALSE(window->IsControlEnabled(Form::HeightPercent));
    EXPECT_TRUE(window->IsControlEnabled(Form::Width));
    Type(*form, Form::Width, "80");
    form->OnCommand(Form::ApplyButton);
    ExpectBox(SelectionBox(), -20, 10, 60, 10);
}

TEST_F(SizeFormTest, TheCurrentSizeTypedBackOrABadFieldKeepsApplyOff)
{
    Form* form = OpenOnPanel();
    ASSERT_NE(form, nullptr);
    // A difference of 0.0005 counts as the current size and one of 0.002 does not. Zero, a
    // negative size and a division by zero are refused, while a formula that yields a usable size
    // is accepted.
    const struct {
        const char* width;
        bool apply;
    } cases[] = {{"100.0005", false}, {"100.002", true}, {"0", false}, {"-5", false}, {"1/0", false}, {"2*60", true}};
    for (const auto& c : cases) {
        // Each case starts again from 100 x 50. The fields drive each other while proportions are
        // kept, so values left by the case before would otherwise carry over.
        Type(*form, Form::Width, "100");
        Type(*form, Form::Height, "50");
        Type(*form, Form::Width, c.width);
        EXPECT_EQ(window->IsControlEnabled(Form::ApplyButton), c.apply) << c.width;
    }
    EXPECT_EQ(Text(Form::Height), "60.0") << "the formula's 120 keeps the proportions";
    const size_t before = Steps();
    Type(*form, Form::Width, "100.0005");
    // The command is sent although the button is off, so Apply itself has to notice that there is
    // nothing to do.
    form->OnCommand(Form::ApplyButton);
    EXPECT_EQ(Steps(), before);
}

// The rows give the wanted size, the current size, whether proportions are kept and whether the
// width was edited last. With proportions the last edited side decides: 200 x 25 on 100 x 50 with
// the height last gives 25 / 50 = 0.5 for both axes.
TEST(SelectionTransforms, SizeFactorsTable)
{
    // A side with no usable ratio gives way. For a line of 100 x 0 the width's factor 2 serves
    // both axes, and without proportions the unusable axis gets 1, as for the width of -1. If both
    // sides are 0 with proportions kept there is no result, and that row's factors are not read.
    const struct {
        double w, h, W, H;
        bool keep, widthLast;
        bool any;
        double sx, sy;
    } cases[] = {
        {200, 100, 100, 50, true, true, true, 2, 2},  {200, 25, 100, 50, true, false, true, 0.5, 0.5},
        {200, 0, 100, 0, true, false, true, 2, 2},    {0, 0, 100, 50, true, true, false, 0, 0},
        {50, 50, 100, 50, false, true, true, 0.5, 1}, {80, 0, 40, 0, false, true, true, 2, 1},
        {-1, 100, 100, 50, false, true, true, 1, 2},
    };
    for (const auto& c : cases) {
        const std::optional<gePoint2> f = SizeFactors(c.w, c.h, c.W, c.H, c.keep, c.widthLast);
        ASSERT_EQ(f.has_value(), c.any) << c.w << " x " << c.h;
        if (f) {
            EXPECT_DOUBLE_EQ(f->x, c.sx) << c.w << " x " << c.h;
            EXPECT_DOUBLE_EQ(f->y, c.sy) << c.w << " x " << c.h;
        }
    }
}

} // namespace
