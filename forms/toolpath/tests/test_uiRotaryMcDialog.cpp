// The rotary question over the strict fake window: the angle the wrapped length covers, a
// diameter that is no usable number, and what OK and Cancel leave; its template, and the question
// as the save form asks it.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/CarvingFormFixture.h"
#include "forms/toolpath/uiRotaryMcDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"
#include "output/forms/uiToolpathFormHooks.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Dialog = uiRotaryMcDialog;

// The fixture drives the dialog without a real window: Open() attaches the fake one and runs
// OnInitDialog, Type() plays an edit, and the tests read the results from the window's controls or
// the dialog's getters. The string table is global, so TearDown empties it again.
class RotaryDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterToolpathForms();
        // Two of the keys are built from the template id and a control number, so they belong to
        // this dialog's own controls. "%s degrees" is the pattern the angle is put into, as in
        // "687.5 degrees".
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
        // The text must be in the control before the notification, because the dialog works out
        // the angle and the state of OK while it handles EditChange.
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
    // The angle is the length over the circumference times 360: 600 / (pi * 100) * 360 = 687.549,
    // shown with one decimal and not reduced to a single turn. Twice the diameter halves it to
    // 343.77, shown as 343.8.
    EXPECT_EQ(window.GetControlText(Dialog::Angle), "687.5 degrees");
    EXPECT_TRUE(window.IsControlEnabled(Dialog::Ok));
    Type("200");
    EXPECT_EQ(window.GetControlText(Dialog::Angle), "343.8 degrees");
}

TEST_F(RotaryDialog, NoUsableDiameterDisablesOk)
{
    Open();
    // "1e999" does not fit in a double and "nan" is a word strtod accepts as a number, so it is
    // not enough that a text parses.
    for (const char* text : {"", "0", "-5", "abc", "1e999", "nan"}) {
        SCOPED_TRACE(text);
        // A usable diameter enables OK again for each case, so the disabling seen below comes from
        // this text and not from the one before.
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
    // Cancel has to come before OK here: the getters still give 100 and true while the controls
    // already hold 80 and the other choice. The OK that follows then reads those same controls.
    dialog.OnCommand(Dialog::Cancel);
    EXPECT_DOUBLE_EQ(dialog.GetDiameter(), 100.0);
    EXPECT_TRUE(dialog.IsZZeroOnSurface());
    dialog.OnCommand(Dialog::Ok);
    EXPECT_DOUBLE_EQ(dialog.GetDiameter(), 80.0);
    EXPECT_FALSE(dialog.IsZZeroOnSurface());
}

TEST_F(RotaryDialog, ItsTemplateIsRegisteredWithEveryControlInsideAndShippedTexts)
{
    const utDialogTemplate* t = FindDialogTemplate(Dialog::TemplateId);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->id, Dialog::TemplateId);
    for (const utDialogControl& c : t->controls) {
        const utDialogUnitRect& r = c.rect;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.cx > 0 && r.cy > 0 && r.x + r.cx <= t->cx && r.y + r.cy <= t->cy)
            << "control " << c.id;
    }
    carvingtest::ExpectShippedCaptions(*t, CALVORA_TESTDATA);
}

// The save form's question runs the dialog modally on its values and hands back what OK took.
TEST_F(RotaryDialog, TheSaveFormsQuestionRunsTheDialogAndTakesItsAnswersOnlyAfterOk)
{
    const auto& ask = GetToolpathFormHooks().runRotaryDialog;
    ASSERT_TRUE(ask);
    // The callback below changes the dialog in both cases. With IDOK the caller receives 80 and
    // false; with IDCANCEL it keeps the 50 and true it passed in.
    struct Case {
        int button;
        bool answered;
        double diameter;
        bool zOnSurface;
    } cases[] = {{IDOK, true, 80.0, false}, {IDCANCEL, false, 50.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        int shown = 0;
        testsupport::ScopedModalDialog<Dialog> run([&](Dialog& d) {
            ++shown;
            EXPECT_FALSE(d.WrapsX());
            EXPECT_DOUBLE_EQ(d.GetDiameter(), 50.0);
            EXPECT_DOUBLE_EQ(d.GetCircumference(), 300.0);
            EXPECT_TRUE(d.IsZZeroOnSurface());
            EXPECT_FALSE(d.IsMetric());
            d.SetDiameter(80.0);
            d.SetZZeroOnSurface(false);
            return c.button;
        });
        double diameter = 50.0;
        bool zOnSurface = true;
        EXPECT_EQ(ask(false, diameter, 300.0, zOnSurface, false), c.answered);
        // Without this count, a hook that returned false without running the dialog would pass the
        // Cancel case, since it leaves the values alone too.
        EXPECT_EQ(shown, 1);
        EXPECT_DOUBLE_EQ(diameter, c.diameter);
        EXPECT_EQ(zOnSurface, c.zOnSurface);
    }
}

} // namespace
