// The scale model form and its height dialog on the strict fake window, over a job of two
// components 10 mm high: the slider's mapping by table, the previewed heights, what OK records,
// and that no way of ending the form leaves the composite shown scaled.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "document/KorvaneAppShell.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiScaleModelDialog.h"
#include "foundation/services/utDialogTemplate.h"
#include "platform/MessageBox.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Form = uiScaleModelDialog;
using Height = uiModelHeightDialog;

// The two tables describe two straight lines that meet at position 50, scale 1. Below it fifty
// steps cover 0.1 to 1, so 25 gives 0.1 + 0.45 = 0.55; above it fifty steps cover 1 to 5, so 75
// gives 1 + 2 = 3.
TEST(ScaleModelSlider, PositionsAndScalesMapBothWays)
{
    const struct {
        int position;
        double scale;
    } positions[] = {{50, 1.0}, {0, 0.1}, {100, 5.0}, {75, 3.0}, {25, 0.55}};
    for (const auto& p : positions)
        EXPECT_NEAR(ScaleFromSliderPosition(p.position), p.scale, 1e-12) << p.position;
    // The way back also takes scales the slider cannot show: 0.05 is held at position 0 and 200 at
    // position 100.
    const struct {
        double scale;
        int position;
    } scales[] = {{0.55, 25}, {1.0, 50}, {0.05, 0}, {3.0, 75}, {5.0, 100}, {200.0, 100}, {0.1, 0}};
    for (const auto& s : scales)
        EXPECT_EQ(SliderPositionFromScale(s.scale), s.position) << s.scale;
}

// The first argument is the new height, the second the present one. 10.0005 against 10 is a change
// of 0.0005, too small to count, and a present height of 0 is refused because no factor can turn
// it into 5.
TEST(ScaleModelSlider, TheHeightDialogWantsAPositiveChangeAboveAThousandth)
{
    EXPECT_TRUE(CanSetModelHeight(25, 10));
    EXPECT_FALSE(CanSetModelHeight(10.0005, 10));
    EXPECT_FALSE(CanSetModelHeight(0, 10));
    EXPECT_FALSE(CanSetModelHeight(-3, 10));
    EXPECT_FALSE(CanSetModelHeight(5, 0));
}

// The shell's modal loop: the function plays the user over the height dialog's strict window.
class HeightShell : public IKorvaneAppShell {
public:
    // InstallAppShell hands back the shell that was in place; it is kept so that the destructor
    // can restore it when the test's scope ends.
    explicit HeightShell(std::function<void(Height&, testsupport::FakeDialogWindow&)> run)
        : m_run(std::move(run)), m_saved(InstallAppShell(this))
    {
    }
    ~HeightShell() override { InstallAppShell(m_saved); }
    int RunModalDialog(utTaskPanelDlg& form) override
    {
        // Any other modal form is cancelled without running the callback, so a test has to check
        // for itself that its callback ran.
        auto* dialog = dynamic_cast<Height*>(&form);
        if (!dialog)
            return IDCANCEL;
        testsupport::FakeDialogWindow window{Height::kTemplateId};
        dialog->Attach(&window);
        dialog->OnInitDialog();
        m_run(*dialog, window);
        // The window is a local of this call while the dialog belongs to the caller, so the dialog
        // is detached before the window goes.
        dialog->Attach(nullptr);
        return IDCANCEL;
    }

private:
    std::function<void(Height&, testsupport::FakeDialogWindow&)> m_run;
    IKorvaneAppShell* m_saved;
};

// Both components start at scale 1. B is 4 high with an offset of 1 and merges by the highest, so
// it stays below A and the composite's highest point is A's 10.
class ScaleForm : public modellingtest::ModellingJob {
protected:
    void SetUp() override
    {
        ModellingJob::SetUp();
        a = AddComponent("A", 10.0f);
        b = AddComponent("B", 4.0f, 5, cmCombineMode::MergeHeighest);
        b->SetZOffset(1.0f);
        models->UpdateCompositeModel(false, false);
    }
    std::unique_ptr<Form> Open()
    {
        // The window is attached first because OnInitDialog fills its controls. The caller owns
        // the form, which as a local of the test goes before the fixture's window.
        auto form = std::make_unique<Form>(document.get());
        form->Attach(&window);
        form->OnInitDialog();
        return form;
    }
    void Type(Form& form, const std::string& text)
    {
        window.SetControlText(Form::ScalePercent, text);
        form.OnCommand(Form::ScalePercent, utNotify::EditChange);
    }
    float CompositeHighest()
    {
        float low = 0, high = 0;
        // This reads the composite as shown, with the multiplier in it: at multiplier 2 it gives
        // 20 while the components are still at scale 1.
        models->GetCompositeRelief()->GetTrueMinMaxZ(low, high);
        return high;
    }
    // stod reads the leading number and ignores text after it, but throws when there is no number,
    // so a blank label has to be compared as text.
    static double Number(const std::string& text) { return std::stod(text); }

    cmObjectNode* a = nullptr;
    cmObjectNode* b = nullptr;
    testsupport::FakeDialogWindow window{Form::kTemplateId};
};

TEST_F(ScaleForm, ScaleTwoPreviewsTwiceTheHeightsAndOkDoublesTheComponentsAsOneStep)
{
    auto form = Open();
    EXPECT_DOUBLE_EQ(Number(window.GetControlText(Form::Range)), 10.0);
    EXPECT_EQ(window.GetPos(Form::Slider), 50);
    EXPECT_EQ(window.GetControlText(Form::ScalePercent), "100.0");

    Type(*form, "200");
    EXPECT_DOUBLE_EQ(form->GetScale(), 2.0);
    // Scale 2 is a quarter of the way from 1 to 5, which is position 62.5 and shows as 62. The
    // typed scale stays exactly 2 and is not read back from the slider.
    EXPECT_EQ(window.GetPos(Form::Slider), 62);
    EXPECT_DOUBLE_EQ(Number(window.GetControlText(Form::Range)), 20.0);
    EXPECT_DOUBLE_EQ(Number(window.GetControlText(Form::Highest)), 20.0);
    EXPECT_DOUBLE_EQ(Number(window.GetControlText(Form::Lowest)), 0.0);
    // The preview lives in the model manager's multiplier alone; the components keep their own
    // scales until OK.
    EXPECT_FLOAT_EQ(models->GetZMultiplier(), 2.0f);
    EXPECT_NEAR(CompositeHighest(), 20.0f, 1e-3) << "the composite is shown scaled";

    // Clearing the history after the preview makes the count below that of OK alone.
    History().Clear();
    form->OnCommand(Form::Ok);
    // OK moves the factor from the multiplier into the components. If both kept it, the composite
    // would show 40 instead of 20.
    EXPECT_FLOAT_EQ(models->GetZMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(a->GetZScale(), 2.0f);
    EXPECT_FLOAT_EQ(b->GetZScale(), 2.0f);
    // The offset is scaled along with the heights, 1 to 2, so B keeps its place relative to A.
    EXPECT_FLOAT_EQ(b->GetZOffset(), 2.0f);
    EXPECT_NEAR(CompositeHighest(), 20.0f, 1e-3) << "real heights, shown once";
    ASSERT_EQ(History().GetUndoCount(), 1u);
    EXPECT_EQ(History().GetUndoState(0)->GetNameId(), Form::kUndoName);

    History().Undo(document.get());
    EXPECT_FLOAT_EQ(a->GetZScale(), 1.0f);
    EXPECT_FLOAT_EQ(b->GetZScale(), 1.0f);
    EXPECT_FLOAT_EQ(b->GetZOffset(), 1.0f);
}

TEST_F(ScaleForm, OkAtOneRecordsNothingAndTypedScalesOutOfRangeOnlyMoveTheSlider)
{
    auto form = Open();
    // 20000 percent is scale 200. The slider goes to its end, but the form keeps the last scale it
    // accepted, here the 1.0 it opened with.
    Type(*form, "20000");
    EXPECT_EQ(window.GetPos(Form::Slider), 100);
    EXPECT_DOUBLE_EQ(form->GetScale(), 1.0);
    Type(*form, "-5");
    EXPECT_EQ(window.GetPos(Form::Slider), 0);
    EXPECT_DOUBLE_EQ(form->GetScale(), 1.0);
    History().Clear();
    form->OnCommand(Form::Ok);
    EXPECT_EQ(History().GetUndoCount(), 0u);
    EXPECT_FLOAT_EQ(a->GetZScale(), 1.0f);
}

TEST_F(ScaleForm, TheSliderStepsPreviewButTheThumbDragWaitsForTheRelease)
{
    auto form = Open();
    window.SetPos(Form::Slider, 75);
    // Scroll stands for the thumb being dragged: the scale and the percentage follow it, while the
    // multiplier waits for SliderReleased. A SliderStep, further down, previews at once.
    form->OnCommand(Form::Slider, utNotify::Scroll);
    EXPECT_DOUBLE_EQ(form->GetScale(), 3.0);
    EXPECT_EQ(window.GetControlText(Form::ScalePercent), "300.0");
    EXPECT_FLOAT_EQ(models->GetZMultiplier(), 1.0f);
    form->OnCommand(Form::Slider, utNotify::SliderReleased);
    EXPECT_FLOAT_EQ(models->GetZMultiplier(), 3.0f);
    window.SetPos(Form::Slider, 0);
    form->OnCommand(Form::Slider, utNotify::SliderStep);
    EXPECT_FLOAT_EQ(models->GetZMultiplier(), 0.1f);
}

TEST_F(ScaleForm, EveryEndOfTheFormPutsTheMultiplierBack)
{
    {
        auto form = Open();
        Type(*form, "250");
        EXPECT_FLOAT_EQ(models->GetZMultiplier(), 2.5f);
        form->OnCommand(Form::Cancel);
        EXPECT_FLOAT_EQ(models->GetZMultiplier(), 1.0f);
        EXPECT_FLOAT_EQ(a->GetZScale(), 1.0f);
    }
    {
        auto form = Open();
        Type(*form, "250");
        // The toolbox replaces the form: only its destructor runs.
        form.reset();
        EXPECT_FLOAT_EQ(models->GetZMultiplier(), 1.0f);
        // Putting the multiplier back is not enough by itself; the composite must show the plain
        // 10 again as well.
        EXPECT_NEAR(CompositeHighest(), 10.0f, 1e-3);
    }
}

TEST_F(ScaleForm, TheHeightDialogAppliesTheFactorAtOnce)
{
    auto form = Open();
    bool checked = false;
    // The callback runs inside the HeightButton command below, while the shell is installed, and
    // captures the test's locals by reference.
    HeightShell shell([&](Height& dialog, testsupport::FakeDialogWindow& w) {
        EXPECT_FALSE(w.IsControlEnabled(Height::Set));
        EXPECT_DOUBLE_EQ(Number(w.GetControlText(Height::NewHeight)), 10.0);
        w.SetControlText(Height::NewHeight, "10.0005");
        dialog.OnCommand(Height::NewHeight, utNotify::EditChange);
        EXPECT_FALSE(w.IsControlEnabled(Height::Set));
        w.SetControlText(Height::NewHeight, "25");
        dialog.OnCommand(Height::NewHeight, utNotify::EditChange);
        EXPECT_TRUE(w.IsControlEnabled(Height::Set));
        History().Clear();
        dialog.OnCommand(Height::Set);
        // Once set, the present height is 25 too, so the typed number is no longer a change and
        // the button goes off again.
        EXPECT_FALSE(w.IsControlEnabled(Height::Set));
        EXPECT_DOUBLE_EQ(dialog.GetHeight(), 25.0);
        EXPECT_EQ(w.GetControlText(Height::Current).substr(0, 6), "25.000");
        checked = true;
    });
    form->OnCommand(Form::HeightButton);
    // Without this check a dialog that never opened would skip every expectation in the callback
    // unnoticed.
    ASSERT_TRUE(checked);
    // The factor is 25 / 10 = 2.5. It goes straight into the components as one undo step, so the
    // form's own scale and the multiplier stay at 1.
    EXPECT_NEAR(a->GetZScale(), 2.5f, 1e-4);
    EXPECT_EQ(History().GetUndoCount(), 1u);
    EXPECT_DOUBLE_EQ(form->GetScale(), 1.0);
    EXPECT_EQ(window.GetControlText(Form::ScalePercent), "100.0");
    EXPECT_NEAR(Number(window.GetControlText(Form::Range)), 25.0, 1e-3);
    EXPECT_FLOAT_EQ(models->GetZMultiplier(), 1.0f);
    EXPECT_NEAR(CompositeHighest(), 25.0f, 1e-3);
}

TEST_F(ScaleForm, WithoutHeightsOnlyCancelIsEnabled)
{
    // From here on the fixture's two node pointers must not be used.
    models->DeleteComponentsWithIds({a->GetId(), b->GetId()}, false);
    models->UpdateCompositeModel(false, false);
    auto form = Open();
    EXPECT_FALSE(form->HasRange());
    for (int id : {Form::Slider, Form::ScalePercent, Form::HeightButton, Form::Ok, Form::CaptionRange})
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    EXPECT_TRUE(window.IsControlEnabled(Form::Cancel));
    EXPECT_EQ(window.GetControlText(Form::Range), " ");
}

} // namespace
