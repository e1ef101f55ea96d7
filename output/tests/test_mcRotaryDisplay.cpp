#include <gtest/gtest.h>

#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/RotaryWrapState.h"

TEST(RotaryDisplay, AskedOnlyWhileWrappedAndLeftOnYes)
{
    int flat = 0;
    utAppHooks app;
    app.setRotaryDisplay = [&flat](bool rotary) { flat += !rotary; };
    testsupport::ScopedAppHooks hooks(app);
    auto& boxes = testsupport::Messages();
    boxes.Clear();
    ResetRotaryWrapping();
    EXPECT_FALSE(AskToLeaveRotaryDisplay(true));
    EXPECT_TRUE(boxes.Boxes().empty());

    GetRotaryWrapState() = {1, 314.159f, 20.0f};
    EXPECT_TRUE(AskToLeaveRotaryDisplay(false));
    EXPECT_TRUE(boxes.Boxes().empty());
    boxes.QueueAnswer(IDNO);
    EXPECT_TRUE(AskToLeaveRotaryDisplay(true));
    EXPECT_EQ(flat, 0);
    boxes.QueueAnswer(IDYES);
    EXPECT_FALSE(AskToLeaveRotaryDisplay(true));
    EXPECT_EQ(flat, 1);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].flags & MB_TYPEMASK, unsigned(MB_YESNO));

    GetRotaryWrapState() = {2, 0.000001f, 0.0f}; // too small a circumference: not wrapped
    EXPECT_FALSE(AskToLeaveRotaryDisplay(true));
    ResetRotaryWrapping();
}
