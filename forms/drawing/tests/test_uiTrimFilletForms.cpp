// The trim and fillet forms over the strict fake window: their options, what the tools read of
// them, and their settings.
#include <gtest/gtest.h>

#include <cmath>

#include "forms/drawing/tests/DrawingFormFixture.h"
#include "forms/drawing/uiFilletForm.h"
#include "forms/drawing/uiTrimForm.h"
#include "foundation/settings/utProfile.h"
#include "view2d/kcTrimTool.h"

namespace {

using drawingformtest::DrawingFormTest;

class TrimFilletForms : public DrawingFormTest {
protected:
    void SetUp() override
    {
        DrawingFormTest::SetUp();
        ResetTrimAutoJoinVectors();
        uiFilletForm::ResetFilletRadius();
    }
    void TearDown() override
    {
        DrawingFormTest::TearDown();
        ResetTrimAutoJoinVectors();
        uiFilletForm::ResetFilletRadius();
    }
};

TEST_F(TrimFilletForms, TheTrimOptionStartsOnAndItsLabelTogglesIt)
{
    uiTrimForm* form = Open<uiTrimForm>("uiTrimForm");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(document->IsToolActive(uiTrimForm::kToolName));
    EXPECT_TRUE(TrimAutoJoinVectors()) << "on at the first start";
    EXPECT_EQ(window->GetCheck(uiTrimForm::AutoJoin), 1);
    form->OnCommand(uiTrimForm::AutoJoinLabel);
    EXPECT_FALSE(TrimAutoJoinVectors());
    EXPECT_EQ(window->GetCheck(uiTrimForm::AutoJoin), 0);
    form->OnCommand(uiTrimForm::AutoJoinLabel);
    EXPECT_TRUE(TrimAutoJoinVectors());
    EXPECT_EQ(window->GetCheck(uiTrimForm::AutoJoin), 1);
    // The box itself sets it; the close button stores it and leaves the tool.
    window->SetCheck(uiTrimForm::AutoJoin, 0);
    form->OnCommand(uiTrimForm::AutoJoin);
    EXPECT_FALSE(TrimAutoJoinVectors());
    form->OnCommand(uiTrimForm::CloseButton);
    EXPECT_FALSE(ProfileGetBool(uiTrimForm::kSection, "AutoJoinVectors", true));
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
    EXPECT_FALSE(shell.drawing.HasForm());
}

// The first radius follows the job's units; a stored one is read as the number it is.
TEST_F(TrimFilletForms, TheFilletRadiusDefaultsByUnitsAndIsReadUnconverted)
{
    struct Case {
        bool metric;
        double stored; // 0 as good as nothing stored
        double shown;
    } cases[] = {{true, 0, 5}, {false, 0, 0.2}, {false, 5, 5}, {true, -2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.metric << " " << c.stored);
        testsupport::ScopedUnits jobUnits{c.metric};
        uiFilletForm::ResetFilletRadius();
        ProfileSetDouble(uiFilletForm::kSection, "FilletRadius", c.stored);
        uiFilletForm* form = Open<uiFilletForm>("uiFilletForm");
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(uiFilletForm::FilletRadius(), c.shown);
        EXPECT_NEAR(std::stod(Text(uiFilletForm::Radius)), c.shown, 1e-12);
        EXPECT_TRUE(document->IsToolActive(uiFilletForm::kToolName));
        shell.drawing.RemoveForm();
    }
}

TEST_F(TrimFilletForms, TheToolRadiusFollowsTheTypeAndTheTypedValue)
{
    uiFilletForm* form = Open<uiFilletForm>("uiFilletForm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetToolRadius(), 5);
    window->SetCheck(uiFilletForm::RoundRadio, 0);
    window->SetCheck(uiFilletForm::DogBoneRadio, 1);
    form->OnCommand(uiFilletForm::DogBoneRadio);
    EXPECT_EQ(form->GetFilletType(), 1);
    EXPECT_NEAR(form->GetToolRadius(), 7.0710678118654755, 1e-12);
    // Typed values apply at once; a negative one stays negative for a dog-bone too.
    Type(*form, uiFilletForm::Radius, "-3");
    EXPECT_EQ(form->GetToolRadius(), -3);
    Type(*form, uiFilletForm::Radius, "8");
    EXPECT_NEAR(form->GetToolRadius(), 8 * std::sqrt(2.0), 1e-12);
    // Text that is no number leaves the last good radius, and the field gets it back on leaving.
    for (const char* bad : {"x", "nan", "inf", ""}) {
        Type(*form, uiFilletForm::Radius, bad);
        EXPECT_EQ(uiFilletForm::FilletRadius(), 8) << bad;
    }
    form->OnCommand(uiFilletForm::Radius, utNotify::KillFocus);
    EXPECT_EQ(Text(uiFilletForm::Radius), "8.0");
    form->OnCommand(uiFilletForm::CloseButton);
    EXPECT_EQ(ProfileGetDouble(uiFilletForm::kSection, "FilletRadius", 0), 8);
    EXPECT_EQ(ProfileGetInt(uiFilletForm::kSection, "FilletType", 0), 1);
    EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
}

} // namespace
