// The rotary question over the strict fake window: the angle the wrapped length covers, a
// diameter that is no usable number, and what OK and Cancel leave.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "foundation/text/utStringTable.h"
#include "output/forms/OutputForms.h"
#include "output/forms/uiRotaryMcDialog.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Dialog = uiRotaryMcDialog;

class RotaryDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterOutputForms();
        SetStringTable({{125, "mm"},
                        {utTemplateTextId(Dialog::TemplateId, 3), "%s degrees"},
                        {utTemplateTextId(Dialog::TemplateId, 1), "X axis"}});
    }
    void TearDown() override { SetStringTable({}); }
    void Open()
    {
        dialog.Attach(&window);
        ASSERT_TRUE(dialog.OnInitDialog());
    }
    void Type(const std::string& text)
    {
        window.SetControlText(Dialog::Diameter, text);
        dialog.OnCommand(Dialog::Diameter, utNotify::EditChange);
    }

    // A 600 mm job wrapped around X on a 100 mm cylinder, Z zero on the surface.
    Dialog dialog{true, 100.0, 600.0, true, true};
    testsupport::FakeDialogWindow window{Dialog::TemplateId};
};

TEST_F(RotaryDialog, ShowsTheAngleOfTheWrappedLengthBeyondOneTurn)
{
    Open();
    EXPECT_EQ(window.GetControlText(Dialog::Title), "X axis");
    EXPECT_EQ(window.GetControlText(Dialog::UnitText), "mm");
    EXPECT_EQ(window.GetControlText(Dialog::Diameter), "100.0");
    EXPECT_EQ(window.GetCheck(Dialog::ZOnSurface), 1);
    EXPECT_EQ(window.GetCheck(Dialog::ZOnAxis), 0);
    EXPECT_EQ(dialog.FindImage(Dialog::XAxisImage)->state, 1);
    EXPECT_EQ(dialog.FindImage(Dialog::YAxisImage)->state, 0);
    EXPECT_EQ(window.GetControlText(Dialog::Angle), "687.5 degrees");
    EXPECT_TRUE(window.IsControlEnabled(Dialog::Ok));
    Type("200");
    EXPECT_EQ(window.GetControlText(Dialog::Angle), "343.8 degrees");
}

TEST_F(RotaryDialog, NoUsableDiameterDisablesOk)
{
    Open();
    for (const char* text : {"", "0", "-5", "abc", "1e999", "nan"}) {
        SCOPED_TRACE(text);
        Type("100");
        ASSERT_TRUE(window.IsControlEnabled(Dialog::Ok));
        Type(text);
        EXPECT_FALSE(window.IsControlEnabled(Dialog::Ok));
        EXPECT_EQ(window.GetControlText(Dialog::Angle), "");
    }
    // A diameter worked out elsewhere (a formula such as 1/0) is refused as well.
    for (double d : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 0.0})
        EXPECT_FALSE(Dialog::IsDiameter(d)) << d;
}

TEST_F(RotaryDialog, OkTakesTheAnswersAndCancelLeavesTheCallersValues)
{
    Open();
    Type("80");
    window.SetCheck(Dialog::ZOnSurface, 0);
    window.SetCheck(Dialog::ZOnAxis, 1);
    dialog.OnCommand(Dialog::Cancel);
    EXPECT_DOUBLE_EQ(dialog.GetDiameter(), 100.0);
    EXPECT_TRUE(dialog.IsZZeroOnSurface());
    dialog.OnCommand(Dialog::Ok);
    EXPECT_DOUBLE_EQ(dialog.GetDiameter(), 80.0);
    EXPECT_FALSE(dialog.IsZZeroOnSurface());
}

} // namespace
