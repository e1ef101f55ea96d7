// The emboss and smooth forms on the strict fake window over an activated component: the blend
// ends, the emboss strength, the spread into empty cells, OK's enabling, and Cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentSmoothingForms.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

// Marks a cell that holds no height. It is a fixed marker and not a measured value, so the tests
// compare it exactly.
constexpr float kNo = cmMeshModel::NoValue;

// A progress window whose Cancel is pressed once the bar passes a percentage.
class CancelAt : public utProgressBar {
public:
    explicit CancelAt(int percent) : m_percent(percent) {}
    // Returning false is what asks the calculation to stop. With a limit of 40, 39 lets it go on
    // and 40 stops it.
    bool SetPercentProgress(int percent) override { return percent < m_percent; }
    bool StepProgress() override { return true; }
    // Stays false even after the limit is passed, so a form has to act on the answer of
    // SetPercentProgress to notice the cancel.
    bool IsCancelled() override { return false; }
    void SetText(const std::string&, bool) override {}

private:
    int m_percent;
};

// Puts the cancelling window into either form by overriding the method that makes it; everything
// else is the form's own behaviour.
template <class Form> class Cancelling : public Form {
public:
    using Form::Form;
    // Far above 100 percent, so the calculation runs to its end unless a test sets a lower limit.
    // It is read when the progress window is made, so it has to be set before Open delivers the
    // calculation.
    int cancelAt = 1000;

protected:
    std::unique_ptr<utProgressBar> MakeProgress() override { return std::make_unique<CancelAt>(cancelAt); }
};

class SmoothingForms : public modellingtest::ModellingJob {
protected:
    // A component of height h over a block of cells, activated for editing.
    void ActivateBlock(float h, int n)
    {
        cmObjectNode* node = AddComponent("Leaf", h, n);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(models->ActivateComponent(node->GetId(), false));
        ASSERT_NE(Edit(), nullptr);
    }
    cmMeshModel* Edit() const { return models->GetEditBaseRelief(); }
    // Takes a copy, as the forms change the edited surface in place and the tests compare it with
    // its earlier state. The cell count is widened to 64 bits before the multiplication, so a
    // large surface can't overflow it.
    std::vector<float> Cells() const
    {
        const cmMeshModel* e = Edit();
        return std::vector<float>(e->GetData(), e->GetData() + int64_t(e->GetColumns()) * e->GetRows());
    }
    // Opening only posts the calculation; it runs when the posted command is delivered. The exact
    // comparison also shows that it was posted once and that nothing else was.
    template <class Form> void Open(Form& form, testsupport::FakeDialogWindow& window)
    {
        form.Attach(&window);
        form.OnInitDialog();
        ASSERT_EQ(window.posted, std::vector<int>{uiComponentSmoothingForm::Calculate});
        window.DeliverPosted(form);
    }
    // The position alone has no effect on the form, which works on the release notification.
    void Slide(utTaskPanelDlg& form, testsupport::FakeDialogWindow& window, int id, int position)
    {
        window.SetPos(id, position);
        form.OnCommand(id, utNotify::SliderReleased);
    }
};

// The slider blends between the untouched component at 0 and the smoothest level at 100. Both ends
// must be exact, not merely close, so that going back to 0 loses nothing.
TEST_F(SmoothingForms, SmoothBlendEndsAndOkEnabling)
{
    ActivateBlock(2.0f, 12);
    const std::vector<float> start = Cells();
    testsupport::FakeDialogWindow window{uiSmoothModelDialog::kTemplateId};
    auto form = std::make_unique<uiSmoothModelDialog>(document.get(), nullptr);
    Open(*form, window);
    ASSERT_TRUE(form->IsCalculated());
    // The calculation fills the levels but leaves the component as it was, since the blend still
    // stands at 0. For the same reason OK stays greyed.
    EXPECT_EQ(Cells(), start);
    EXPECT_FALSE(window.IsControlEnabled(uiSmoothModelDialog::Ok));
    // Position 1 still counts as no smoothing, so OK must not come on yet.
    Slide(*form, window, uiSmoothModelDialog::BlendSlider, 1);
    EXPECT_FALSE(window.IsControlEnabled(uiSmoothModelDialog::Ok));
    Slide(*form, window, uiSmoothModelDialog::BlendSlider, 100);
    EXPECT_TRUE(window.IsControlEnabled(uiSmoothModelDialog::Ok));
    const cmMeshModel& third = *form->GetLevels()[3];
    // Compared byte by byte: at the end of the slider the last level is copied as it is, with no
    // rounding from a blend.
    EXPECT_EQ(std::memcmp(Edit()->GetData(), third.GetData(), start.size() * sizeof(float)), 0);
    Slide(*form, window, uiSmoothModelDialog::BlendSlider, 0);
    EXPECT_EQ(Cells(), start);
}

TEST_F(SmoothingForms, SmoothWithoutPreservingSpreadsNextToTheComponentOnly)
{
    ActivateBlock(2.0f, 10);
    // Has to be stored before the form is opened, as the form takes the state of its box from the
    // profile.
    ProfileSetBool(uiSmoothModelDialog::kSection, "PreserveTransparency", false);
    testsupport::FakeDialogWindow window{uiSmoothModelDialog::kTemplateId};
    auto form = std::make_unique<uiSmoothModelDialog>(document.get(), nullptr);
    Open(*form, window);
    EXPECT_EQ(window.GetCheck(uiSmoothModelDialog::PreserveTransparency), 0);
    Slide(*form, window, uiSmoothModelDialog::BlendSlider, 100);
    // Column 11 lies just outside the block of 10 cells, and smoothing may raise it there. The far
    // corner must stay empty, so the spread is limited to the surroundings and does not fill the
    // whole surface.
    EXPECT_NE(Edit()->Get(11, 5), kNo);
    EXPECT_GT(Edit()->Get(11, 5), 0.0f);
    EXPECT_EQ(Edit()->Get(Edit()->GetColumns() - 1, Edit()->GetRows() - 1), kNo);

    // Ticking the box back starts again from the component and keeps its empty cells empty.
    window.SetCheck(uiSmoothModelDialog::PreserveTransparency, 1);
    // The old levels contain the spread cells, so they are no longer valid. The form counts as
    // uncalculated until the newly posted calculation has been delivered.
    form->OnCommand(uiSmoothModelDialog::PreserveTransparency);
    EXPECT_FALSE(form->IsCalculated());
    window.DeliverPosted(*form);
    Slide(*form, window, uiSmoothModelDialog::BlendSlider, 100);
    EXPECT_EQ(Edit()->Get(11, 5), kNo);
    form->OnCommand(uiSmoothModelDialog::Ok);
    // The default passed is false, as is the value stored at the start, so true can only come from
    // OK saving the box.
    EXPECT_TRUE(ProfileGetBool(uiSmoothModelDialog::kSection, "PreserveTransparency", false));
}

TEST_F(SmoothingForms, CancelledSmoothingStaysUncalculated)
{
    ActivateBlock(2.0f, 12);
    const std::vector<float> start = Cells();
    testsupport::FakeDialogWindow window{uiSmoothModelDialog::kTemplateId};
    auto form = std::make_unique<Cancelling<uiSmoothModelDialog>>(document.get(), nullptr);
    // Stops the calculation partway, after some of the work is done but before all levels are
    // filled.
    form->cancelAt = 40;
    Open(*form, window);
    EXPECT_FALSE(form->IsCalculated());
    EXPECT_FALSE(window.IsControlEnabled(uiSmoothModelDialog::Ok));
    // The slider cannot blank the component with the levels the cancel left empty.
    Slide(*form, window, uiSmoothModelDialog::BlendSlider, 100);
    EXPECT_EQ(Cells(), start);
}

TEST_F(SmoothingForms, SmoothCancelUndoesTheStepAtOnce)
{
    ActivateBlock(2.0f, 12);
    const std::vector<float> start = Cells();
    const size_t steps = History().GetUndoCount();
    {
        // The block makes sure that the window is destroyed after the form, which is released by
        // hand at its end.
        testsupport::FakeDialogWindow window{uiSmoothModelDialog::kTemplateId};
        auto form = std::make_unique<uiSmoothModelDialog>(document.get(), nullptr);
        Open(*form, window);
        Slide(*form, window, uiSmoothModelDialog::BlendSlider, 100);
        EXPECT_NE(Cells(), start);
        form->OnCommand(uiSmoothModelDialog::Cancel);
        // Checked before the form is destroyed: the old heights must be back as soon as Cancel
        // returns.
        EXPECT_EQ(Cells(), start);
        form.reset();
    }
    EXPECT_EQ(Active(), nullptr);
    // Cancel may take steps away but must not leave one more, or the user could undo into an edit
    // that was given up.
    EXPECT_LE(History().GetUndoCount(), steps);
}

// On a flat area the result is strength times height range times the normal's Z. With the opening
// strength of 10 percent this is 0.1 * 4 * 1 = 0.4. Unlike smoothing, embossing changes the
// component at once, so OK is enabled from the start.
TEST_F(SmoothingForms, EmbossOfAFlatAreaIsStrengthTimesRangeAndCancelRestores)
{
    ActivateBlock(4.0f, 20);
    const std::vector<float> start = Cells();
    testsupport::FakeDialogWindow window{uiEmbossComponentForm::kTemplateId};
    auto form = std::make_unique<uiEmbossComponentForm>(document.get(), nullptr);
    Open(*form, window);
    ASSERT_TRUE(form->IsCalculated());
    EXPECT_TRUE(window.IsControlEnabled(uiEmbossComponentForm::Ok));
    EXPECT_EQ(window.GetControlText(uiEmbossComponentForm::Strength), "10.0");
    // The middle of the block is flat: normal Z 1, range 4, strength 0.1.
    EXPECT_NEAR(Edit()->Get(10, 10), 0.4f, 1e-4);
    EXPECT_EQ(Edit()->Get(30, 30), kNo);

    // A typed 60 %: the slider goes to its end, the strength stays.
    window.SetControlText(uiEmbossComponentForm::Strength, "60");
    // The text has no trailing blank, so the typed number is not applied yet and only the slider
    // follows. Its range ends at 50 percent, so 60 puts it at position 100, and that must not be
    // read back as a strength of 0.5.
    form->OnCommand(uiEmbossComponentForm::Strength, utNotify::EditChange);
    EXPECT_EQ(window.GetPos(uiEmbossComponentForm::StrengthSlider), 100);
    EXPECT_DOUBLE_EQ(form->GetStrength(), 0.1);
    window.SetControlText(uiEmbossComponentForm::Strength, "25 ");
    // The blank applies the value at once: 0.25 * 4 gives the 1.0 checked below. It starts from
    // the original heights and not from the 0.4 embossed before.
    form->OnCommand(uiEmbossComponentForm::Strength, utNotify::EditChange);
    EXPECT_DOUBLE_EQ(form->GetStrength(), 0.25);
    EXPECT_EQ(window.GetControlText(uiEmbossComponentForm::Strength), "25");
    EXPECT_NEAR(Edit()->Get(10, 10), 1.0f, 1e-4);

    Slide(*form, window, uiEmbossComponentForm::SmoothingSlider, 33);
    EXPECT_EQ(window.GetControlText(uiEmbossComponentForm::SmoothingLabel), "33%");
    form->OnCommand(uiEmbossComponentForm::Cancel);
    EXPECT_EQ(Cells(), start);
}

// The slider's 0 to 100 cover strengths from 0.01 to 0.5 evenly, so position 50 gives 0.01 + 0.5 *
// 0.49 = 0.255. Positions and strengths outside these ranges are held at the nearer end.
TEST_F(SmoothingForms, EmbossStrengthSliderMapping)
{
    struct Case {
        int position;
        double strength;
    };
    for (const Case c : {Case{0, 0.01}, Case{100, 0.5}, Case{50, 0.255}, Case{-5, 0.01}, Case{120, 0.5}})
        EXPECT_NEAR(uiEmbossComponentForm::StrengthFromPosition(c.position), c.strength, 1e-12) << c.position;
    EXPECT_EQ(uiEmbossComponentForm::PositionFromStrength(0.6), 100);
    EXPECT_EQ(uiEmbossComponentForm::PositionFromStrength(0.005), 0);
    // (0.1 - 0.01) / 0.49 * 100 is about 18.37, which becomes the whole position 18.
    EXPECT_EQ(uiEmbossComponentForm::PositionFromStrength(0.1), 18);
}

TEST_F(SmoothingForms, CancelledEmbossStaysDisabled)
{
    ActivateBlock(4.0f, 20);
    testsupport::FakeDialogWindow window{uiEmbossComponentForm::kTemplateId};
    auto form = std::make_unique<Cancelling<uiEmbossComponentForm>>(document.get(), nullptr);
    // Embossing normally enables OK as soon as it is calculated, so a cancel halfway has to keep
    // the button greyed.
    form->cancelAt = 50;
    Open(*form, window);
    EXPECT_FALSE(form->IsCalculated());
    EXPECT_FALSE(window.IsControlEnabled(uiEmbossComponentForm::Ok));
}

} // namespace
