// The wrap form: which selections it works on, Apply and the live re-apply over its own previous
// step, the offset's delayed re-apply, the sliders, the spacing mapping, the settings and the
// parameters stored on the text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "forms/drawing/uiWrapTextDialog.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "testsupport/FakeClock.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"
#include "text/tests/TextFixtures.h"
#include "text/txtBlock.h"

using namespace drawingformtest;
using testsupport::StoredRecord;

namespace {

using Form = uiWrapTextDialog;

// Gives each test its own document, window and clock, and puts back the state that outlives a
// form. The helpers change the control or the selection first and then send the command, so a test
// goes through the form's own handlers and does not set its fields.
class WrapForm : public DrawingFormTest {
protected:
    void SetUp() override
    {
        DrawingFormTest::SetUp();
        // KeepSize is static and outlives a form. The test with the too long text leaves it false,
        // and the next test would then start with stretching chosen.
        Form::KeepSize() = true;
        // The message list is shared as well; clearing it lets a test count only the boxes it
        // caused itself.
        testsupport::Messages().Clear();
    }
    void TearDown() override
    {
        DrawingFormTest::TearDown();
        // Set again after the base class has finished, so nothing done while it tears down can
        // carry over into the next test.
        Form::KeepSize() = true;
    }
    // Makes an open contour of one straight span. The contour object is handed over to Add, and
    // the pointer returned is for looking only.
    kcCadContour* AddLine(gePoint2 a, gePoint2 b)
    {
        auto contour = std::make_unique<kdContour>(0.001);
        contour->MoveTo2D(a);
        contour->LineTo2D(b);
        return Add(std::make_unique<kcCadContour>(std::move(contour)));
    }
    txtBlock* AddText(const std::string& text, double size = 5.0) { return Add(text_test::MakeBlock(text, size)); }
    // Clears first, so the selection holds exactly these objects in the order given. With a form
    // open this also counts as a new selection and ends its live state.
    void SelectAll(std::initializer_list<kcCadObject*> objects)
    {
        document->ClearSelection();
        for (kcCadObject* object : objects)
            document->GetSelection().Add(object, true, false);
    }
    Form* OpenForm() { return Open<Form>("uiWrapTextDialog"); }
    size_t Undos() const { return document->GetUndoManager().GetUndoCount(); }
    int LastUndoName() const
    {
        const umUndoRedoState* state = document->GetUndoManager().GetUndoState(0);
        // With no step at all the answer is -1, so a comparison with a real name fails cleanly and
        // no null state is read.
        return state ? state->GetNameId() : -1;
    }
    // The text of that GUID now (an undo puts a new object in its place).
    txtBlock* TextById(const GUID& id) const
    {
        return dynamic_cast<txtBlock*>(document->GetLayerManager()->FindObjectById(id));
    }
    // A check box toggled, or a radio button checked (its group's others cleared), and clicked.
    void Click(Form& form, int id)
    {
        // The radio groups are listed here because a check has to clear the other members; an id
        // found in no group is treated as a check box and toggled.
        const std::vector<std::vector<int>> groups = {
            {Form::KeepSizeRadio, Form::StretchRadio},
            {Form::AlignFirst, Form::AlignFirst + 1, Form::AlignFirst + 2},
            {Form::JustifyLeftRadio, Form::JustifyCentreRadio, Form::JustifyRightRadio},
            {Form::OrientationAlongRadio, Form::OrientationUprightRadio}};
        bool radio = false;
        for (const std::vector<int>& group : groups)
            for (int member : group)
                if (member == id) {
                    radio = true;
                    for (int other : group)
                        window->SetCheck(other, other == id ? 1 : 0);
                }
        if (!radio)
            window->SetCheck(id, window->GetCheck(id) ? 0 : 1);
        // Sent only after the check states are set, as with a real automatic button, where the
        // notification follows the change.
        form.OnCommand(id);
    }

    // Time moves only through Advance, in milliseconds, so the one second delays can be tested on
    // both sides of their limit without waiting.
    testsupport::FakeClock clock;
};

// Opens the form once and then changes the selection under it, so the controls have to follow
// selection changes and not just the state at opening.
TEST_F(WrapForm, OnlyOneVectorAndOneTextOfOneLineCanBeWrapped)
{
    kcCadContour* line = AddLine({0, 0}, {100, 0});
    kcCadContour* other = AddLine({0, 20}, {100, 20});
    txtBlock* twoLines = AddText("AB\nCD");
    txtBlock* oneLine = AddText("AB");
    Form* form = OpenForm();
    // The one valid row names the text before the line, while other tests select the line first:
    // the order of the two must not matter.
    const struct {
        std::vector<kcCadObject*> selected;
        bool valid;
    } cases[] = {{{line, other}, false}, {{line, twoLines}, false}, {{oneLine, line}, true}, {{line}, false}};
    for (const auto& c : cases) {
        document->ClearSelection();
        for (kcCadObject* object : c.selected)
            document->GetSelection().Add(object, true, false);
        EXPECT_EQ(window->IsControlEnabled(Form::ApplyButton), c.valid);
        EXPECT_EQ(window->IsControlEnabled(Form::OffsetField), c.valid);
        EXPECT_TRUE(window->IsControlEnabled(Form::OrientationAlongRadio)) << "the orientation stays enabled";
        // Called directly, past the disabled button, so Apply itself has to refuse the selection
        // and leave no undo step.
        form->Apply();
        EXPECT_EQ(Undos(), c.valid ? 1u : 0u);
        // Each row counts from zero again; without this the step of the valid row would still be
        // there when the last row expects none.
        document->GetUndoManager().Clear();
    }
}

// Follows the undo count through the live state: the first Apply makes 1 and a click keeps it at
// 1, an Apply after a new selection makes 2 and a click keeps that, a foreign step makes 3 and the
// next click 4.
TEST_F(WrapForm, ALiveReApplyReplacesTheWrapUntilAnotherEditComesBetween)
{
    kcCadContour* line = AddLine({0, 0}, {100, 0});
    txtBlock* text = AddText("AB");
    const GUID id = text->GetId();
    // The whole stored record is compared, so a parameter left behind by a wrap would show up as
    // well as a changed outline.
    const std::vector<uint8_t> original = StoredRecord(*text);
    SelectAll({line, text});
    Form* form = OpenForm();
    form->OnCommand(Form::ApplyButton);
    ASSERT_TRUE(form->IsWrapped());
    EXPECT_EQ(Undos(), 1u);
    EXPECT_EQ(LastUndoName(), Form::kUndoName);
    ASSERT_NE(TextById(id), nullptr);
    EXPECT_TRUE(TextById(id)->IsWrappedOnCurve());

    Click(*form, Form::ReverseCheck);
    EXPECT_TRUE(form->GetReverse());
    EXPECT_EQ(Undos(), 1u) << "the previous wrap was undone first";
    EXPECT_TRUE(form->IsWrapped());
    ASSERT_EQ(document->GetSelection().GetCount(), 2u) << "the text stays selected";
    // One undo gives the text back as it was before any wrap.
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    // Looked up again by its id, because the pointer from before the undo may no longer be the
    // object in the document.
    ASSERT_NE(TextById(id), nullptr);
    EXPECT_EQ(StoredRecord(*TextById(id)), original);
    ASSERT_TRUE(document->GetUndoManager().Redo(document.get()));

    // A new selection ends the live state: the next Apply stacks on top, and is live again.
    SelectAll({line, TextById(id)});
    form->OnCommand(Form::ApplyButton);
    EXPECT_EQ(Undos(), 2u);
    Click(*form, Form::ReverseCheck);
    EXPECT_EQ(Undos(), 2u);
    // Another edit in between: the re-apply stacks on top of it.
    document->AddUndoState(std::make_unique<umVectorTransformState>(301, line, geMatrix3::identity()));
    // Three steps stand here, the newest being the transform. Taking back the top step would now
    // undo that edit and not the wrap, so the form must add a fourth.
    Click(*form, Form::ReverseCheck);
    EXPECT_EQ(Undos(), 4u);
}

TEST_F(WrapForm, ReAppliesChangeTheTextInPlaceAndOneUndoGivesBackTheOriginal)
{
    kcCadContour* line = AddLine({0, 0}, {60, 0});
    txtBlock* text = AddText("Wrap me");
    const GUID id = text->GetId();
    const GUID layer = text->GetLayerId();
    const std::vector<uint8_t> original = StoredRecord(*text);
    SelectAll({line, text});
    Form* form = OpenForm();
    form->OnCommand(Form::ApplyButton);
    ASSERT_TRUE(form->IsWrapped());
    // Each click re-applies over the first wrap's step: fit, spacing and alignment changes that
    // scale the outlines, and back to sizes that keep them.
    const struct {
        // Names the control to click, or for the slider rows just the row in a failure message.
        int control;
        // A slider position from 0 upwards, or -1 for a row that is a plain click.
        int spacingPosition;
    } clicks[] = {{Form::ReverseCheck, -1},      {Form::StretchRadio, -1},
                  {Form::SpacingSlider, 10},     {Form::AlignFirst + 2, -1},
                  {Form::KeepSizeRadio, -1},     {Form::SpacingSlider, 25},
                  {Form::JustifyRightRadio, -1}, {Form::OrientationUprightRadio, -1},
                  {Form::ReverseCheck, -1}};
    for (const auto& click : clicks) {
        if (click.spacingPosition >= 0) {
            window->SetPos(Form::SpacingSlider, click.spacingPosition);
            form->OnCommand(Form::SpacingSlider, utNotify::SliderReleased);
        } else {
            Click(*form, click.control);
        }
        ASSERT_EQ(Undos(), 1u) << click.control;
        // An ASSERT, because the lines below read through the old pointer, which would be stale if
        // a re-apply had replaced the object.
        ASSERT_EQ(TextById(id), text) << "the text stays where it is";
        EXPECT_EQ(text->GetLayerId(), layer);
        EXPECT_TRUE(text->IsSelected());
        EXPECT_EQ(document->GetSelection().GetCount(), 2u);
        EXPECT_TRUE(line->IsSelected());
    }
    ASSERT_TRUE(form->IsWrapped());
    // Taken before the undo, as the redo and the single Apply further down must both reproduce
    // these bytes.
    const std::vector<uint8_t> reApplied = StoredRecord(*text);

    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));
    ASSERT_NE(TextById(id), nullptr);
    EXPECT_EQ(StoredRecord(*TextById(id)), original) << "undo gives back the text before the first Apply";
    EXPECT_EQ(TextById(id)->GetLayerId(), layer);
    ASSERT_TRUE(document->GetUndoManager().Redo(document.get()));
    ASSERT_NE(TextById(id), nullptr);
    EXPECT_EQ(StoredRecord(*TextById(id)), reApplied) << "redo gives back the last re-apply";
    ASSERT_TRUE(document->GetUndoManager().Undo(document.get()));

    // One Apply of the final settings on the original text wraps it as the re-applies did.
    SelectAll({line, TextById(id)});
    // The clicks end at keep size, the third alignment, right justification, upright and spacing
    // position 25. Reverse was toggled twice and is back where it began, so this one Apply has the
    // same settings as the last re-apply.
    window->SetPos(Form::SpacingSlider, 25);
    form->OnCommand(Form::ApplyButton);
    ASSERT_TRUE(form->IsWrapped());
    EXPECT_EQ(StoredRecord(*TextById(id)), reApplied);
}

// Covers both ways a delayed write gets done: after 1000 ms, or early when the selection changes.
TEST_F(WrapForm, AReApplysSettingsReachTheProfileASecondLaterOrWhenTheSessionEnds)
{
    kcCadContour* line = AddLine({0, 0}, {100, 0});
    txtBlock* text = AddText("AB");
    SelectAll({line, text});
    Form* form = OpenForm();
    form->Apply();
    ASSERT_FALSE(ProfileGetBool(Form::kSection, "ReverseCurve", false)) << "the first Apply writes at once";
    Click(*form, Form::ReverseCheck);
    ASSERT_TRUE(form->GetReverse());
    clock.Advance(999);
    // At 999 ms the profile must still hold the value of the first Apply; the single millisecond
    // that follows makes the second complete.
    EXPECT_FALSE(ProfileGetBool(Form::kSection, "ReverseCurve", false));
    clock.Advance(1);
    EXPECT_TRUE(ProfileGetBool(Form::kSection, "ReverseCurve", false));

    Click(*form, Form::ReverseCheck);
    // The clock does not move after the click, and the profile still holds true from the first
    // half. Reading false below therefore shows that the selection change itself wrote the pending
    // value.
    document->ClearSelection();
    EXPECT_FALSE(ProfileGetBool(Form::kSection, "ReverseCurve", true)) << "written when the selection changes";
}

// The second entry comes at 600 ms and starts the wait afresh: at 1599 ms nothing has changed, at
// 1600 ms the offset is 25. A wait counted from the first key would have ended at 1000 ms.
TEST_F(WrapForm, TypingTheOffsetReAppliesOneSecondAfterTheLastKeystroke)
{
    kcCadContour* line = AddLine({0, 0}, {100, 0});
    txtBlock* text = AddText("AB");
    const GUID id = text->GetId();
    SelectAll({line, text});
    Form* form = OpenForm();
    form->Apply();
    ASSERT_TRUE(form->IsWrapped());
    // The default of -1 tells a text without the parameter from one wrapped with an offset of 0.
    const auto wrappedOffset = [&] { return TextById(id)->GetDoubleParameter("_txtblkOffsetDistance", -1.0, false); };
    ASSERT_EQ(wrappedOffset(), 0.0);
    Type(*form, Form::OffsetField, "2");
    clock.Advance(600);
    Type(*form, Form::OffsetField, "25");
    clock.Advance(999);
    EXPECT_EQ(wrappedOffset(), 0.0) << "not yet";
    clock.Advance(1);
    EXPECT_EQ(wrappedOffset(), 25.0);
    EXPECT_EQ(form->GetOffset(), 25);
    EXPECT_EQ(Undos(), 1u);

    // A formula that fails, or no finite number, leaves the offset as it was.
    for (const char* refused : {"1/0", "nan", "2*("}) {
        Type(*form, Form::OffsetField, refused);
        // Lets the full delay run out, so the refused entry has been through the delayed re-apply
        // when the offset is checked.
        clock.Advance(1000);
        EXPECT_EQ(form->GetOffset(), 25) << refused;
    }
}

// A re-apply for every scroll notice would wrap the text again and again during one drag; only the
// release may do it.
TEST_F(WrapForm, DraggingASliderWaitsForItsRelease)
{
    kcCadContour* line = AddLine({0, 0}, {100, 0});
    txtBlock* text = AddText("AB");
    const GUID id = text->GetId();
    SelectAll({line, text});
    Form* form = OpenForm();
    form->Apply();
    const auto wrappedSpacing = [&] { return TextById(id)->GetDoubleParameter("_txtblkSpacingValue", -1.0, false); };
    ASSERT_EQ(wrappedSpacing(), 1.0);
    window->SetPos(Form::SpacingSlider, 60);
    form->OnCommand(Form::SpacingSlider, utNotify::Scroll);
    EXPECT_EQ(wrappedSpacing(), 1.0) << "thumb dragged";
    form->OnCommand(Form::SpacingSlider, utNotify::SliderReleased);
    EXPECT_EQ(wrappedSpacing(), Form::SpacingOfPosition(60)) << "thumb released";
    // Position 60 goes to a spacing and back to the same whole number, so the conversion may not
    // lose a step by rounding down.
    EXPECT_EQ(Form::PositionOfSpacing(form->GetSpacing()), 60);
    EXPECT_EQ(Undos(), 1u);
}

TEST(WrapFormSpacing, TheSliderMapsBothWays)
{
    // The three points do not lie on one straight line. Evenly spread from 0.5 to 3.0, position 25
    // would give 0.5 + 25 * 0.025 = 1.125, but it has to be exactly 1.0, the spacing that changes
    // nothing.
    const struct {
        int position;
        double spacing;
    } rows[] = {{0, 0.5}, {25, 1.0}, {100, 3.0}};
    for (const auto& row : rows) {
        EXPECT_DOUBLE_EQ(Form::SpacingOfPosition(row.position), row.spacing);
        EXPECT_EQ(Form::PositionOfSpacing(row.spacing), row.position);
    }
    // The scale follows the spacing only weakly: half the spacing gives 0.85 and three times the
    // spacing 1.2, with 1.0 as the fixed point.
    EXPECT_DOUBLE_EQ(Form::SpacingScale(1.0), 1.0);
    EXPECT_DOUBLE_EQ(Form::SpacingScale(0.5), 0.85);
    EXPECT_DOUBLE_EQ(Form::SpacingScale(3.0), 1.2);
}

// Builds the expected text by hand with the calls Apply should amount to and compares widths.
// Position 25 is spacing 1.0 and skips the scaling; position 0 is 0.5 and scales by 0.85.
TEST_F(WrapForm, ASpacingOf1LeavesTheTextsSpacingAndHalfScalesIt)
{
    kcCadContour* line = AddLine({0, 0}, {100, 0});
    for (int position : {25, 0}) {
        SCOPED_TRACE(position);
        txtBlock* text = AddText("AB");
        const double spacing = Form::SpacingOfPosition(position);
        // Never added to the document, so it neither joins the selection nor adds an undo step.
        std::unique_ptr<txtBlock> expected = text_test::MakeBlock("AB", 5.0);
        expected->SetJustification(2);
        expected->SetFollowCurve(true);
        if (spacing != 1.0)
            expected->ScaleSpacing(spacing, spacing, 1.0, Form::SpacingScale(spacing), true);
        ASSERT_TRUE(expected->WrapOnCurve(*line, false, 1.0, false, 0, 0.0));
        SelectAll({line, text});
        Form* form = OpenForm();
        // Only the slider's position is set and no notification is sent, so Apply has to read the
        // control for itself.
        window->SetPos(Form::SpacingSlider, position);
        form->Apply();
        ASSERT_TRUE(form->IsWrapped());
        // The order within the selection after a wrap is not assumed: whichever end is not the
        // line must be the text.
        auto* wrapped =
            dynamic_cast<txtBlock*>(document->GetSelection().GetHead() == line ? document->GetSelection().GetTail()
                                                                               : document->GetSelection().GetHead());
        ASSERT_NE(wrapped, nullptr);
        EXPECT_DOUBLE_EQ(wrapped->GetMaxLineWidth(), expected->GetMaxLineWidth());
    }
}

TEST_F(WrapForm, ATextLongerThanTheVectorIsStretchedToTheWholeVector)
{
    kcCadContour* line = AddLine({0, 0}, {10, 0});
    txtBlock* text = AddText("A long text");
    // Guards the premise: if the font made this text 10 wide or less, no message would be due and
    // the checks below would mean nothing.
    ASSERT_GT(text->GetMaxLineWidth(), 10.0);
    SelectAll({line, text});
    Form* form = OpenForm();
    form->Apply();
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, LoadStringId(Form::kTooLongMessage));
    EXPECT_FALSE(Form::KeepSize());
    EXPECT_EQ(window->GetCheck(Form::StretchRadio), 1);
    EXPECT_EQ(form->GetFillPercent(), 100);
    EXPECT_TRUE(form->IsWrapped());
    // Read through the original pointer, since the wrap changes the text in place.
    EXPECT_LE(text->GetMaxLineWidth(), 10.0);
}

// The text remembers the vector it was wrapped on as well as the settings, so the form must choose
// between two sources whenever the selection changes.
TEST_F(WrapForm, TheTextsStoredSettingsComeBackOnlyWithItsOwnVector)
{
    kcCadContour* line = AddLine({0, 0}, {100, 0});
    kcCadContour* other = AddLine({0, 30}, {100, 30});
    txtBlock* text = AddText("AB");
    SelectAll({line, text});
    Form* form = OpenForm();
    // Nothing is wrapped yet, so these two clicks only set the form's values and the Apply below
    // stores them.
    Click(*form, Form::AlignFirst + 2);
    Click(*form, Form::JustifyLeftRadio);
    form->Apply();
    ASSERT_TRUE(form->IsWrapped());
    // The third alignment button is stored as 4, not as its index 2; the last check of this test
    // maps 4 back to that button.
    EXPECT_EQ(text->GetIntParameter("_txtblkCurveAlign", -1, false), 4);
    form->OnCommand(Form::CloseButton);
    // The form's own values, changed after the wrap.
    ProfileSetInt(Form::kSection, "CurveAlign", 2);
    // Differs from the 0 stored on the text by the left button, so the checks can tell which
    // source was used.
    ProfileSetInt(Form::kSection, "Justification", 1);

    SelectAll({other, text});
    form = OpenForm();
    EXPECT_EQ(form->GetCurveAlign(), 2) << "another vector: the form's own";
    // The form stays open here, so the stored values must arrive with the selection change alone.
    SelectAll({line, text});
    EXPECT_EQ(form->GetCurveAlign(), 4);
    EXPECT_EQ(form->GetJustification(), 0);
    EXPECT_EQ(window->GetCheck(Form::AlignFirst + 2), 1);
}

// Each part writes values to the profile and opens a new form, because the settings are read on
// opening.
TEST_F(WrapForm, StoredSettingsAreReadSafely)
{
    // No spacing stored: 1, the text's spacing untouched (not squeezed by the first Apply).
    Form* form = OpenForm();
    EXPECT_EQ(form->GetSpacing(), 1.0);
    EXPECT_EQ(window->GetPos(Form::SpacingSlider), 25);
    form->OnCommand(Form::CloseButton);

    // 9.0 lies beyond the slider's range of 0.5 to 3.0. The expected result is the neutral 1.0,
    // not the nearest limit 3.0.
    ProfileSetDouble(Form::kSection, "SpacingValue", 9.0);
    // The alignment 3 is not accepted and falls back to 0, whereas 2 and 4 are used as valid
    // values in the test above.
    ProfileSetInt(Form::kSection, "CurveAlign", 3);
    form = OpenForm();
    EXPECT_EQ(form->GetSpacing(), 1.0);
    EXPECT_EQ(form->GetCurveAlign(), 0);
    form->OnCommand(Form::CloseButton);

    // The offset of older versions is read once from its bare key; Apply writes the unit's key.
    ProfileSetDouble(Form::kSection, "OffsetDistance", 2.5);
    form = OpenForm();
    EXPECT_EQ(form->GetOffset(), 2.5);
    // Written while the form is open, which then closes without an Apply. The 4.0 read at the end
    // shows that closing did not write the old 2.5 over it, and that the unit's key goes before
    // the bare one.
    ProfileSetDouble(Form::kSection, "OffsetDistanceMM", 4.0);
    form->OnCommand(Form::CloseButton);
    {
        // The units change back at the end of this block, so the form is opened and closed inside
        // it and never sees a change of units.
        testsupport::ScopedUnits inches{false};
        ProfileSetDouble(Form::kSection, "OffsetDistanceInch", 0.25);
        form = OpenForm();
        EXPECT_EQ(form->GetOffset(), 0.25) << "the inch job's own value, not the millimetres";
        form->OnCommand(Form::CloseButton);
    }
    form = OpenForm();
    EXPECT_EQ(form->GetOffset(), 4.0);
}

} // namespace
