// The slider edit's arithmetic: the range, typed text, where the pop-up opens and what its thumb
// gives.
#include <gtest/gtest.h>

#include "app/utSliderEditModel.h"

namespace {

TEST(SliderEdit, TypedNumberOpensThePopupWithTheThumbClampedToItsEnd)
{
    // Positions count steps from the minimum, so 50 in a range from 0 by 0.2 is (50 - 0) / 0.2 =
    // 250, while the thumb has only 100 places to stand.
    utSliderEditModel field;
    field.SetRange(0, 0.2, 80);
    EXPECT_TRUE(field.OnTextChanged("50"));
    EXPECT_DOUBLE_EQ(field.GetValue(), 50);
    const utSliderEditModel::Opening opening = field.Open("50");
    EXPECT_EQ(opening.position, 250);
    EXPECT_EQ(opening.thumbOffset, 100);
    EXPECT_FALSE(opening.textChanged);
    // The pop-up limits the position to its range: the thumb sits at the right end.
    const utSliderPopupModel popup(opening.position, 0, 100);
    EXPECT_EQ(popup.GetPosition(), 100);
    EXPECT_EQ(popup.GetThumbOffset(), 100);
}

TEST(SliderEdit, PositionsPastTheMaximumReachTheFormButNotTheValue)
{
    utSliderEditModel field;
    field.SetRange(0, 1, 95);
    utSliderPopupModel popup(0, 0, 100);
    // The drag goes pixel by pixel so that the field is offered the positions up to its maximum
    // before those beyond it. Position 100 stands for 0 + 100 * 1, above 95, so it returns false
    // and 95 stays.
    for (int x = 12; x <= 130; ++x) {
        const int position = popup.OnDrag(x);
        field.OnPopupPosition(position);
    }
    EXPECT_EQ(popup.OnDrag(500), 100);
    EXPECT_FALSE(field.OnPopupPosition(100));
    EXPECT_DOUBLE_EQ(field.GetValue(), 95);
    EXPECT_EQ(popup.OnDrag(-40), 0);
    EXPECT_EQ(popup.GetThumbOffset(), 0);
}

TEST(SliderEdit, TextThatIsNoNumberInRangeChangesNothing)
{
    utSliderEditModel field;
    field.SetRange(0, 1, 95);
    ASSERT_TRUE(field.OnTextChanged(" 12.5 "));
    // An accepted 12.5 comes first, so a refused text that reset or clamped the value would show.
    // "1e999" overflows a double, and "nan" fails every ordered comparison, so it slips past a
    // check that only asks whether a value lies below or above the limits.
    for (const char* text : {"120", "abc", "", "  ", "12abc", "-1", "1e999", "nan"})
        EXPECT_FALSE(field.OnTextChanged(text)) << '"' << text << '"';
    EXPECT_DOUBLE_EQ(field.GetValue(), 12.5);
    // Zero is the minimum itself: the limit is inclusive, and a valid 0 must not be confused with
    // a failed parse.
    EXPECT_TRUE(field.OnTextChanged("0"));
    EXPECT_DOUBLE_EQ(field.GetValue(), 0);
}

TEST(SliderEdit, DegenerateRangesGiveAHundredSingleSteps)
{
    struct Case {
        double minimum, step, maximum;
        double expectedStep, expectedMaximum;
    };
    // A zero step or an empty range gives step 1 and a maximum of minimum + 100, so 5 becomes 105
    // and -3 becomes 97. The second case loses its usable step of 0.5 too; the third passes
    // unchanged.
    for (const Case& c : {Case{5, 0, 50, 1, 105}, Case{-3, 0.5, -3, 1, 97}, Case{0, 0.2, 80, 0.2, 80}}) {
        utSliderEditModel field;
        field.SetRange(c.minimum, c.step, c.maximum);
        EXPECT_DOUBLE_EQ(field.GetStep(), c.expectedStep) << c.minimum;
        EXPECT_DOUBLE_EQ(field.GetMaximum(), c.expectedMaximum) << c.minimum;
    }
    utSliderEditModel field;
    EXPECT_FALSE(field.SetValue(100.5));
    EXPECT_TRUE(field.SetValue(100));
    // 12.25 is exact in binary, so one decimal is a true tie and goes to the even digit, not up to
    // 12.3.
    EXPECT_EQ(utSliderEditModel::FormatValue(12.25), "12.2");
}

TEST(SliderEdit, OpeningClampsTheTextAndPlacesThePopup)
{
    utSliderEditModel field;
    field.SetRange(10, 0.5, 20);
    // Unlike typing, opening pulls an out-of-range number to the nearest limit and reports that
    // the text must change. The position is then (20 - 10) / 0.5 = 20.
    const utSliderEditModel::Opening high = field.Open("35");
    EXPECT_TRUE(high.textChanged);
    EXPECT_DOUBLE_EQ(field.GetValue(), 20);
    EXPECT_EQ(high.position, 20);
    EXPECT_EQ(high.thumbOffset, 20);
    // Not dragged: the button's left edge less the thumb offset and half the button.
    EXPECT_EQ(utSliderEditModel::PopupAnchorX(false, 300, 200, 16, high.thumbOffset), 200 - 20 - 8);
    EXPECT_EQ(utSliderEditModel::PopupAnchorX(true, 300, 200, 16, high.thumbOffset), 300);
    // Dragged, the thumb comes under the pointer: its tip is 13 pixels into the window.
    const utSliderPopupModel dragged(40, 0, 100);
    EXPECT_EQ(dragged.WindowLeft(300, true), 300 - 40 - 13);
    EXPECT_EQ(dragged.WindowLeft(300, false), 308);
}

TEST(SliderPopup, ArrowKeysStayWithinTheRange)
{
    utSliderPopupModel popup(1, 0, 100);
    EXPECT_EQ(popup.OnArrow(false), 0);
    EXPECT_EQ(popup.OnArrow(false), 0);
    utSliderPopupModel top(99, 0, 100);
    EXPECT_EQ(top.OnArrow(true), 100);
    EXPECT_EQ(top.OnArrow(true), 100);
    EXPECT_EQ(top.GetThumbOffset(), 100);
}

} // namespace
