// The add draft form on the strict fake window over a job holding one ramp of 1 to 4 mm: the
// angle's limits by table, the edit and slider, and how repeated applies replace or keep the
// previous draft.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneIdentity.h"
#include "cad/kcCadContour.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiAddDraftDialog.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Form = uiAddDraftDialog;

TEST(DraftAngle, IsLimitedAndRoundedForTheSlider)
{
    // The angle is held between 0 and 45, and the slider takes the limited angle rounded to a
    // whole degree, a half going up: 10.5 gives 11. NaN and infinity both give 0, so infinity is
    // not treated as a large angle, which would give 45.
    const struct {
        double angle, clamped;
        int position;
    } cases[] = {
        {60, 45, 45},
        {-5, 0, 0},
        {10.4, 10.4, 10},
        {10.5, 10.5, 11},
        {44.6, 44.6, 45},
        {0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
        {std::numeric_limits<double>::infinity(), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ClampDraftAngle(c.angle), c.clamped) << c.angle;
        EXPECT_EQ(DraftSliderPosition(c.angle), c.position) << c.angle;
    }
}

// A progress window whose Cancel was pressed.
class CancelledWindow : public utProgressWindow {
public:
    // False asks the caller to stop. Both progress calls and IsCancelled say the same, so the work
    // sees the cancel whichever of them it looks at.
    bool SetPercentProgress(int) override { return false; }
    bool StepProgress() override { return false; }
    bool IsCancelled() override { return true; }
    void SetText(const std::string&, bool) override {}
    bool SetRange(int, int, int, bool, bool) override { return true; }
    void SetPosition(int, bool) override {}
    void Step() override {}
    void PumpMessages() override {}
};

class DraftForm : public modellingtest::ModellingJob {
protected:
    void SetUp() override
    {
        // The base goes first, as it makes the job whose models are used below.
        ModellingJob::SetUp();
        // A ramp from 1 to 4 mm over cells [0, 60)^2.
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        // Cells without a value make the component smaller than the grid. The last test needs this
        // to tell a copy of the ramp from one of the whole grid.
        relief->Reset(utFloatGrid::NoValue);
        // Column 0 gets 1.0 and column 59 gets 1 + 59 x 0.05 = 3.95. All rows are alike, so the
        // ramp rises along the columns only.
        for (int r = 0; r < 60; ++r)
            for (int c = 0; c < 60; ++c)
                relief->SetHeight(c, r, 1.0f + 0.05f * c);
        ASSERT_NE(models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Block", false, nullptr, true,
                                                 false),
                  nullptr);
        // Brings the composite up to date with the new block before a form is opened over it.
        models->UpdateCompositeModel(false, false);
        // The lambda reads ctrl each time it is called, so a test can press or release the key
        // later just by setting the member.
        keys.isKeyDown = [this](int key) { return key == kKeyControl && ctrl; };
        hooks = std::make_unique<testsupport::ScopedAppHooks>(keys);
    }
    void TearDown() override
    {
        // Taken away before the job is closed, so the faked keyboard does not stay in force beyond
        // the test.
        hooks.reset();
        ModellingJob::TearDown();
    }
    std::unique_ptr<Form> Open()
    {
        auto form = std::make_unique<Form>(document.get());
        form->Attach(&window);
        form->OnInitDialog();
        return form;
    }
    // The limits are applied when the edit loses the focus, so both notifications are needed, in
    // the order a user would cause them.
    void TypeAndLeave(Form& form, const std::string& text)
    {
        window.SetControlText(Form::Edit, text);
        form.OnCommand(Form::Edit, utNotify::EditChange);
        form.OnCommand(Form::Edit, utNotify::KillFocus);
    }
    void ApplyAt(Form& form, double angle)
    {
        // No change notification is sent, so Apply has to read the angle from the edit itself. The
        // field shows one decimal, which is also how the angle appears in the draft's name.
        WriteFieldOneDecimal(window, Form::Edit, angle);
        form.OnCommand(Form::Apply);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        std::vector<GUID> ids;
        // The null id stands for the top level. The names come in the order of the components
        // there, the newest last.
        models->GetChildIds(ids, GUID::Null());
        for (const GUID& id : ids)
            names.push_back(models->FindNodeById(id)->GetName());
        return names;
    }
    static std::string DraftName(const char* angle) { return FormatMessageId(Form::kTextName, {angle}); }

    bool ctrl = false;
    utAppHooks keys;
    std::unique_ptr<testsupport::ScopedAppHooks> hooks;
    testsupport::FakeDialogWindow window{Form::kTemplateId};
};

TEST_F(DraftForm, TypedAnglesAreLimitedWhenTheEditIsLeft)
{
    auto form = Open();
    EXPECT_EQ(window.GetControlText(Form::Edit), "10.0");
    EXPECT_EQ(window.GetPos(Form::Slider), 10);
    TypeAndLeave(*form, "60");
    EXPECT_EQ(window.GetControlText(Form::Edit), "45.0");
    EXPECT_EQ(window.GetPos(Form::Slider), 45);
    TypeAndLeave(*form, "-5");
    EXPECT_EQ(window.GetControlText(Form::Edit), "0.0");
    EXPECT_EQ(window.GetPos(Form::Slider), 0);
    TypeAndLeave(*form, "10.5");
    EXPECT_EQ(window.GetPos(Form::Slider), 11);
    window.SetPos(Form::Slider, 30);
    // The slider also works the other way: its position of 30 is written into the edit as "30.0"
    // and becomes the angle of the form.
    form->OnCommand(Form::Slider, utNotify::Scroll);
    EXPECT_EQ(window.GetControlText(Form::Edit), "30.0");
    EXPECT_DOUBLE_EQ(form->GetAngle(), 30.0);
}

TEST_F(DraftForm, ARepeatedApplyReplacesThePreviousDraftUnlessSomethingCameBetween)
{
    auto form = Open();
    ApplyAt(*form, 10);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Block", DraftName("10.0")}));
    // The default passed is 0, so reading 10 proves that the apply has stored its angle.
    EXPECT_DOUBLE_EQ(ProfileGetDouble(Form::kSection, Form::kKeyAngle, 0), 10.0);
    ApplyAt(*form, 20);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Block", DraftName("20.0")}));

    // A vector drawn in between keeps the draft before it.
    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D({1, 1});
    contour->LineTo2D({5, 5});
    // Drawing the vector puts a step of its own on the history, so the draft of 20 is no longer
    // the latest thing done. The next apply then adds to it instead of replacing it.
    ASSERT_NE(AddNewObject(document.get(), std::make_unique<kcCadContour>(std::move(contour)), 293, false), nullptr);
    ApplyAt(*form, 30);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Block", DraftName("20.0"), DraftName("30.0")}));
}

TEST_F(DraftForm, ADraftThatGivesNothingBringsThePreviousOneBack)
{
    auto form = Open();
    ApplyAt(*form, 10);
    const GUID first = form->GetLastDraftId();
    ASSERT_FALSE(first.IsNull());
    {
        // The hook holds only inside this block, so just one apply is cancelled. The return type
        // is spelled out because the hook expects a pointer to the base class.
        testsupport::ScopedProgressWindowHooks cancelled{{[](const std::string&, bool, bool, int) {
            return std::unique_ptr<utProgressWindow>(std::make_unique<CancelledWindow>());
        }}};
        ApplyAt(*form, 20);
    }
    // The second apply takes the first draft away before it makes its own. When that is cancelled,
    // the draft of 10 has to be there again, not merely the block.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Block", DraftName("10.0")}));
    GUID newest;
    ASSERT_TRUE(document->GetLastUndoStateId(newest));
    // The form remembers its draft by the id of an undo state, not of a component. Bringing the
    // draft back can change the newest id, so the form has to follow it or the next apply would
    // add a second draft.
    EXPECT_EQ(form->GetLastDraftId(), newest);
    // And it is still the one a further apply replaces.
    ApplyAt(*form, 20);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Block", DraftName("20.0")}));
}

TEST_F(DraftForm, AngleZeroAddsAPlainCopyAndCtrlKeepsTheWholeGrid)
{
    auto form = Open();
    ApplyAt(*form, 0);
    std::vector<GUID> ids;
    models->GetChildIds(ids, GUID::Null());
    ASSERT_EQ(ids.size(), 2u);
    // Kept as a value, so it can still be compared after the next apply has changed the list.
    const geBox2 plain = models->FindNodeById(ids.back())->GetWorldBounds();
    ctrl = true;
    // With an empty history there is no previous draft to replace, so the second copy is added
    // beside the first and the list holds three.
    History().Clear();
    ApplyAt(*form, 0);
    models->GetChildIds(ids, GUID::Null());
    ASSERT_EQ(ids.size(), 3u);
    const geBox2 whole = models->FindNodeById(ids.back())->GetWorldBounds();
    geBox2 grid;
    models->GetCompositeRelief()->GetBounds(grid);
    // Without Ctrl the copy covers the ramp alone, under three quarters of the grid's width. With
    // Ctrl it reaches across nearly all of it, both ways.
    EXPECT_LT(plain.width(), grid.width() * 0.75);
    EXPECT_GT(whole.width(), grid.width() * 0.95);
    EXPECT_GT(whole.height(), grid.height() * 0.95);
}

} // namespace
