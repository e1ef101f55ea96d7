// The component properties form on the strict fake window over a job with a 10 mm thick block:
// what it shows for the selection, how the edits scale and shift the components, when typed
// values apply (fake clock), which undo records it leaves, and that each edit rebuilds once.
#include <gtest/gtest.h>

#include <strings.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/CommonControls.h"
#include "components/cmComponentUndoStates.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentParamsDialog.h"
#include "forms/modelling/uiShapeFormRules.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/FakeClock.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "view2d/kcMeasureTool.h"

namespace {

using Form = uiComponentParamsDialog;

// A small picture file, as a material's.
bool WritePicture(const std::filesystem::path& path)
{
    // Encode allocates the block and passes it out, so it has to go back through FreeMemory. When
    // encoding fails, the function returns before a file is created.
    KorvaneImage image(4, 4, 24);
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (!image.Encode(block, size, KorvaneImage::FormatBmp))
        return false;
    // The stream is a temporary that is closed at the end of this statement. That matters for the
    // size check below, which would otherwise read the file before the last bytes were flushed.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(block), size);
    KorvaneImage::FreeMemory(block);
    return std::filesystem::file_size(path) == size_t(size);
}

class Boxes : public MessageHandler {
public:
    // Keeps only the text, which is all these tests compare, and answers 0 instead of a button's
    // id.
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        shown.push_back(text);
        return 0;
    }
    std::vector<std::string> shown;
};

// Gives each test a form over the job's document, with a fake clock in place of real waiting. The
// helpers change the selection or the window and then let the form react, so the tests go the same
// way as a user's input.
class ComponentParams : public modellingtest::ModellingJob {
protected:
    std::unique_ptr<Form> Open()
    {
        auto form = std::make_unique<Form>(document.get());
        // The unique_ptr is the owner. A form that deleted itself on closing would be deleted a
        // second time when the pointer goes out of scope.
        form->SetAutoDelete(false);
        // The window has to be attached before OnInitDialog, which fills its controls.
        form->Attach(&window);
        form->OnInitDialog();
        return form;
    }
    // Only these components selected; the form hears of it as the tree tells it.
    void Select(std::initializer_list<cmObjectNode*> nodes)
    {
        models->DeselectAll();
        for (cmObjectNode* node : nodes)
            node->SetSelected(true);
    }
    // Plays one keystroke: the new text first, then the change notification, on which the form
    // reads the field and starts or restarts its delay. A trailing blank in the text makes the
    // form apply the value within this call.
    void Type(Form& form, int id, const std::string& text)
    {
        window.SetControlText(id, text);
        form.OnCommand(id, utNotify::EditChange);
    }
    // The height as the form measures it on the component, with its Z scale included. The results
    // are compared with a tolerance because the scaling is done in floating point.
    double Height(Form& form, cmObjectNode* node) { return form.GetHeightRange(node); }
    // The name ids of the records, newest first.
    std::vector<int> Records()
    {
        std::vector<int> names;
        for (size_t i = 0; i < History().GetUndoCount(); ++i)
            names.push_back(History().GetUndoState(i)->GetNameId());
        return names;
    }

    testsupport::FakeClock clock;
    testsupport::FakeDialogWindow window{Form::kTemplateId};
};

// One factor is used for the whole selection, taken from its tallest component. Typing 20 over
// heights 10 and 5 gives 20 / 10 = 2, so they become 20 and 10. Scaling each to 20 separately
// would lose their proportion.
TEST_F(ComponentParams, HeightScalesTheTallestToTheValueAndZeroLeavesHeightsWithOneRecord)
{
    cmObjectNode* a = AddComponent("A", 10.0f);
    cmObjectNode* b = AddComponent("B", 5.0f);
    Select({a, b});
    auto form = Open();
    EXPECT_DOUBLE_EQ(std::stod(window.GetControlText(Form::Height)), 10.0);
    // Drops the records made while the components were set up, so that the list below holds the
    // edits of the form alone.
    History().Clear();
    const int rebuilds = counter->rebuilds;
    Type(*form, Form::Height, "20 ");
    EXPECT_NEAR(Height(*form, a), 20.0, 1e-4);
    EXPECT_NEAR(Height(*form, b), 10.0, 1e-4);
    EXPECT_EQ(Records(), std::vector<int>{Form::kUndoHeight});
    EXPECT_EQ(counter->rebuilds, rebuilds + 1);

    // Zero would flatten the components for good, since no later factor could raise them again.
    // The heights therefore stay, but the entry still leaves a record, which the undo steps below
    // have to count.
    Type(*form, Form::Height, "0 ");
    EXPECT_NEAR(Height(*form, a), 20.0, 1e-4);
    EXPECT_NEAR(Height(*form, b), 10.0, 1e-4);
    EXPECT_EQ(Records(), (std::vector<int>{Form::kUndoHeight, Form::kUndoHeight}));

    // Undo gives both their heights back.
    History().Undo(document.get());
    // The first undo takes back the zero entry, which had changed nothing. Only this second one
    // brings back 10 and 5.
    History().Undo(document.get());
    EXPECT_NEAR(Height(*form, a), 10.0, 1e-4);
    EXPECT_NEAR(Height(*form, b), 5.0, 1e-4);
}

// The selection is shifted as one body. The highest offset goes from 2 to 5, a shift of 3, and the
// other follows from -1 to 2, so the distance of 3 between them is kept.
TEST_F(ComponentParams, BaseHeightMovesTheHighestToTheValueAndKeepsTheDistances)
{
    cmObjectNode* a = AddComponent("A", 1.0f);
    cmObjectNode* b = AddComponent("B", 1.0f);
    a->SetZOffset(2.0f);
    b->SetZOffset(-1.0f);
    Select({a, b});
    auto form = Open();
    History().Clear();
    const int rebuilds = counter->rebuilds;
    Type(*form, Form::BaseHeight, "5");
    // The typed text has no trailing blank and the clock stands still, so leaving the field is the
    // only thing that can apply it.
    form->OnCommand(Form::BaseHeight, utNotify::KillFocus);
    EXPECT_FLOAT_EQ(a->GetZOffset(), 5.0f);
    EXPECT_FLOAT_EQ(b->GetZOffset(), 2.0f);
    EXPECT_EQ(Records(), std::vector<int>{Form::kUndoBase});
    EXPECT_EQ(counter->rebuilds, rebuilds + 1);
}

// Covers the three ways in which a typed height reaches the component, one after the other on the
// same form. Each part must leave no timer behind, or it would disturb the next.
TEST_F(ComponentParams, TypedValuesApplyAfterTheDelayAtATrailingBlankOrWhenLeavingTheField)
{
    cmObjectNode* a = AddComponent("A", 10.0f);
    Select({a});
    auto form = Open();
    Type(*form, Form::Height, "2");
    clock.Advance(1500);
    // The second keystroke restarts the two seconds. After a further 1999 ms, 3499 ms have passed
    // since the first one, and still nothing is applied; one millisecond more fires the timer.
    // Applying the first text would have given a height of 2 on the way to 20.
    Type(*form, Form::Height, "20");
    clock.Advance(1999);
    EXPECT_NEAR(Height(*form, a), 10.0, 1e-4);
    EXPECT_TRUE(form->IsPending(Form::Height));
    clock.Advance(1);
    EXPECT_NEAR(Height(*form, a), 20.0, 1e-4);
    EXPECT_FALSE(form->IsPending(Form::Height));

    Type(*form, Form::Height, "15 ");
    EXPECT_NEAR(Height(*form, a), 15.0, 1e-4);
    // The blank is only the signal to apply: it is taken off the field again, so the next
    // keystroke starts from a plain number.
    EXPECT_EQ(window.GetControlText(Form::Height), "15");

    Type(*form, Form::Height, "12");
    form->OnCommand(Form::Height, utNotify::KillFocus);
    EXPECT_NEAR(Height(*form, a), 12.0, 1e-4);
    // Nothing is left to fire later.
    History().Clear();
    // Well past the two seconds, so a timer that was not stopped when the value was applied would
    // show here as an extra record.
    clock.Advance(5000);
    EXPECT_EQ(History().GetUndoCount(), 0u);
}

// A rename waits one second, where heights wait two. The second keystroke at 600 ms restarts the
// wait, so the name arrives 1000 ms after it, 1600 ms after the first, and the half-typed "To" is
// not applied.
TEST_F(ComponentParams, RenameAppliesASecondAfterTheLastKeystrokeTrimmedAndRefusesABlankName)
{
    cmObjectNode* a = AddComponent("A");
    Select({a});
    auto form = Open();
    History().Clear();
    Type(*form, Form::Name, " To");
    clock.Advance(600);
    Type(*form, Form::Name, " Top  ");
    clock.Advance(999);
    EXPECT_EQ(a->GetName(), "A");
    clock.Advance(1);
    EXPECT_EQ(a->GetName(), "Top");
    EXPECT_EQ(Records(), std::vector<int>{Form::kUndoName});

    // A blank name runs through the same timer but is dropped when it fires. The field goes back
    // to the component's name, and the count of one shows that the refusal left no record.
    Type(*form, Form::Name, "   ");
    clock.Advance(1000);
    EXPECT_EQ(a->GetName(), "Top");
    EXPECT_EQ(window.GetControlText(Form::Name), "Top");
    EXPECT_EQ(History().GetUndoCount(), 1u);
}

TEST_F(ComponentParams, CloseAppliesWhatWasTypedBeforeItsTimerFired)
{
    cmObjectNode* a = AddComponent("A", 10.0f);
    Select({a});
    auto form = Open();
    Type(*form, Form::Height, "20");
    Type(*form, Form::BaseHeight, "1.5");
    Type(*form, Form::Name, "Lid");
    // Shorter than both delays, so nothing has been applied yet and the three results below must
    // come from the close button. A form that merely stopped its timers would lose the typed
    // values.
    clock.Advance(500);
    form->OnCommand(Form::CloseButton);
    EXPECT_NEAR(Height(*form, a), 20.0, 1e-4);
    EXPECT_FLOAT_EQ(a->GetZOffset(), 1.5f);
    EXPECT_EQ(a->GetName(), "Lid");
    form.reset();
    // The form is gone: its timers with it.
    EXPECT_EQ(clock.Advance(5000), 0);
}

// A component taken out of the tree (undo, a script) while its typed height waits: the timer
// finds nothing selected and records nothing.
TEST_F(ComponentParams, AComponentRemovedWhileItsTimerRunsGetsNothing)
{
    cmObjectNode* a = AddComponent("A", 10.0f);
    Select({a});
    auto form = Open();
    Type(*form, Form::Height, "20");
    Type(*form, Form::Name, "Gone");
    // RemoveNode hands the component over to the caller. Holding it here keeps it alive, so the
    // checks at the end can still read its name and scale.
    std::unique_ptr<cmObjectNode> removed = models->RemoveNode(a->GetId());
    ASSERT_TRUE(removed);
    History().Clear();
    // Long enough for both waiting timers, the name's after one second and the height's after two.
    // Each must look up the selection when it fires and not use a component remembered from the
    // time of typing.
    clock.Advance(2000);
    EXPECT_EQ(History().GetUndoCount(), 0u);
    EXPECT_EQ(removed->GetName(), "A");
    EXPECT_FLOAT_EQ(removed->GetZScale(), 1.0f);
}

// A height of 0 stays 0 under any scale, so a flat component alone offers nothing to edit. With
// the 3 mm one selected as well, the tallest height is no longer zero and a factor can be worked
// out, so the controls come back.
TEST_F(ComponentParams, AFlatComponentDisablesTheHeightControlsUnlessSeveralAreSelected)
{
    cmObjectNode* flat = AddComponent("Flat", 0.0f);
    cmObjectNode* other = AddComponent("Other", 3.0f);
    const int heightControls[] = {Form::HeightSlider, Form::Height, Form::HeightCaption, Form::HeightZero,
                                  Form::HeightFull};
    Select({flat});
    auto form = Open();
    for (int id : heightControls)
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    // The form stays open, so this also checks that it enables the controls again on a change of
    // selection, not only when it is opened.
    Select({flat, other});
    for (int id : heightControls)
        EXPECT_TRUE(window.IsControlEnabled(id)) << id;
}

TEST_F(ComponentParams, SeveralSelectedDisableTiltAndFadeAndNameOnlyForOne)
{
    cmObjectNode* a = AddComponent("A");
    cmObjectNode* b = AddComponent("B");
    Select({a});
    auto form = Open();
    EXPECT_TRUE(window.IsControlEnabled(Form::Tilt));
    EXPECT_TRUE(window.IsControlEnabled(Form::Fade));
    EXPECT_TRUE(window.IsControlEnabled(Form::Name));
    EXPECT_EQ(window.GetControlText(Form::Name), "A");
    // The same form has to switch from one component to two: the name field is not only greyed but
    // emptied, since "A" would be wrong for both.
    Select({a, b});
    EXPECT_FALSE(window.IsControlEnabled(Form::Tilt));
    EXPECT_FALSE(window.IsControlEnabled(Form::Fade));
    EXPECT_FALSE(window.IsControlEnabled(Form::Name));
    EXPECT_EQ(window.GetControlText(Form::Name), "");
    // No rename happens with two selected.
    Type(*form, Form::Name, "Both");
    clock.Advance(1000);
    EXPECT_EQ(a->GetName(), "A");
    EXPECT_EQ(b->GetName(), "B");
}

TEST_F(ComponentParams, NothingSelectedShowsOnlyTheCaptionAndClose)
{
    AddComponent("A");
    models->DeselectAll();
    auto form = Open();
    // Walks the template's own list and not a list of ids written here, so a control added later
    // is checked too.
    for (const utDialogControl& control : Form::Template().controls) {
        // The painted images' statics are hidden always; the header box is the base's.
        if (control.id <= 0 || control.id == Form::kHeaderBoxId || (control.style & utControlStyle::Bitmap))
            continue;
        const bool expected = control.id == Form::NoSelection || control.id == Form::CloseButton;
        EXPECT_EQ(window.IsControlVisible(control.id), expected) << control.id;
    }
}

// Tilt and fade each need a line, given by two points. These belong to the component that was
// selected when they were picked, so a change of selection has to clear them, or the next
// component would get a line drawn for another.
TEST_F(ComponentParams, TiltIsClampedAndPickedPointsAreForgottenOnAnotherSelection)
{
    cmObjectNode* a = AddComponent("A");
    cmObjectNode* b = AddComponent("B");
    Select({a});
    auto form = Open();
    // The angle of 85 is above the limit: it is cut to 80 and the tilt is applied, not refused.
    ASSERT_TRUE(form->SetTiltOnSelection({1, 1}, {5, 1}, 85, true));
    EXPECT_DOUBLE_EQ(a->GetTiltAngle(), 80.0);
    EXPECT_TRUE(a->IsTilted());

    // A fade line picked with the measure tool, then another component selected.
    form->OnCommand(Form::PickFade);
    form->OnMeasure({2, 2}, {8, 2}, true);
    EXPECT_FALSE(form->GetFadeStart().isUnset());
    Select({b});
    EXPECT_TRUE(form->GetFadeStart().isUnset());
    EXPECT_TRUE(form->GetFadeEnd().isUnset());
    EXPECT_TRUE(form->GetTiltStart().isUnset());
}

// The first part makes one edit of each kind and checks that each leaves a record under its own
// name. The second part repeats a mode change on the active component alone, which must be left
// untouched.
TEST_F(ComponentParams, EveryEditRecordsItsNameAndLeavesTheActiveComponentOut)
{
    cmObjectNode* a = AddComponent("A");
    cmObjectNode* b = AddComponent("B");
    Select({a});
    auto form = Open();
    History().Clear();
    form->OnCommand(Form::ModeSubtract);
    EXPECT_EQ(a->GetCombineMode(), cmCombineMode::Subtract);
    form->SetTiltOnSelection({1, 1}, {5, 1}, 10, true);
    form->SetFadeOnSelection({1, 1}, {5, 1}, 0.5, true);
    Type(*form, Form::Height, "3 ");
    Type(*form, Form::BaseHeight, "1 ");
    window.SetCurSel(Form::ColourMode, 1);
    form->OnCommand(Form::ColourMode, utNotify::SelChange);
    // Made last because the rename waits for the clock, while the other edits apply at once: the
    // two numbers end in a blank, and the rest are commands or direct calls. In this order the
    // newest record is sure to be the name.
    Type(*form, Form::Name, "Renamed");
    clock.Advance(1000);
    // Reads backwards from the calls above, as the newest record comes first.
    EXPECT_EQ(Records(), (std::vector<int>{Form::kUndoName, Form::kUndoColour, Form::kUndoBase, Form::kUndoHeight,
                                           Form::kUndoFade, Form::kUndoTilt, Form::kUndoMode}));
    // Each record gives back only its own part: undoing the name keeps the colour mode.
    History().Undo(document.get());
    EXPECT_EQ(a->GetName(), "A");
    EXPECT_EQ(a->GetColourMode(), 1);
    // Takes back the colour mode only. The offset of 1 came from the older base height record,
    // which is not undone, so it has to stay.
    History().Undo(document.get());
    EXPECT_EQ(a->GetColourMode(), 0);
    EXPECT_FLOAT_EQ(a->GetZOffset(), 1.0f);

    // The active component is never recorded nor changed; alone it makes no record.
    ASSERT_TRUE(models->ActivateComponent(b->GetId(), false));
    ASSERT_NE(Active(), nullptr);
    Select({Active()});
    History().Clear();
    form->OnCommand(Form::ModeMultiply);
    EXPECT_EQ(History().GetUndoCount(), 0u);
    EXPECT_NE(Active()->GetCombineMode(), cmCombineMode::Multiply);
}

// The material list is replaced by hooks over four names, so the test doesn't depend on installed
// materials. It goes through choosing a texture, finding the entry for a texture set from
// elsewhere, and a selection in which one component can't take a texture.
TEST_F(ComponentParams, TextureListSelectsByNameAndAComponentWithoutTextureKeepsItsMode)
{
    const std::vector<std::string> names = {"None", "Oak", "Pine", "Walnut"};
    const std::filesystem::path folder = testsupport::FreshFolder("materials");
    // Starts at 1 because "None" has no picture.
    for (size_t i = 1; i < names.size(); ++i)
        ASSERT_TRUE(WritePicture(folder / (names[i] + ".bmp")));
    // The hooks refer to names and folder and don't copy them, so both have to be declared above
    // and live longer.
    testsupport::ScopedSimulationMaterialHooks materials{{
        [&](const std::string& name) {
            // Ignores upper and lower case, and gives -1 for a name that is not in the list.
            for (size_t i = 0; i < names.size(); ++i)
                if (strcasecmp(names[i].c_str(), name.c_str()) == 0)
                    return int(i);
            return -1;
        },
        [&](int i) { return i > 0 && i < int(names.size()) ? (folder / (names[i] + ".bmp")).string() : std::string(); },
        [&](int i) { return i >= 0 && i < int(names.size()) ? names[i] : std::string(); },
        {},
    }};
    Boxes boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    cmObjectNode* a = AddComponent("A");
    Select({a});
    auto form = Open();
    // "None" is left out, so an entry of the list is one less than its index in names: entry 0 is
    // Oak and entry 2 is Walnut. The choice below relies on this.
    ASSERT_EQ(window.GetCount(Form::Texture), 3);
    // A texture chosen from the material list.
    window.SetCurSel(Form::Texture, 2);
    form->OnCommand(Form::Texture, utNotify::SelChange);
    EXPECT_EQ(a->GetColourMode(), 2);
    std::string name;
    a->GetTextureName(name);
    EXPECT_EQ(name, "Walnut");
    EXPECT_EQ(window.GetCurSel(Form::Texture), 2);
    EXPECT_TRUE(boxes.shown.empty());

    struct Case {
        const char* file; // another each time: the same file keeps the name it had
        const char* name;
        int entry;
    };
    for (const Case& c : {Case{"Oak.bmp", "  ", 0}, Case{"Pine.bmp", "  pine ", 1}, Case{"Walnut.bmp", "Cherry", 2}}) {
        ASSERT_TRUE(a->SetTextureImage((folder / c.file).string(), c.name));
        // The texture was set on the component directly, past the form, so the form has to read it
        // again before the list can be compared.
        form->UpdateControls();
        EXPECT_EQ(window.GetCurSel(Form::Texture), c.entry) << c.name;
    }

    // An empty component has no picture to take: it keeps its mode, the other takes the texture,
    // and the message shows once.
    std::unique_ptr<cmInstanceNode> empty = models->NewEmptyInstance("Empty");
    // AddNode takes the ownership away from the unique_ptr. The plain pointer stays usable because
    // the tree now holds the component.
    cmInstanceNode* raw = empty.get();
    ASSERT_TRUE(models->AddNode(std::move(empty), true, GUID::Null()));
    // The case rests on this: if the empty component could take a texture, no message would be
    // due.
    ASSERT_FALSE(raw->CanTakeTexture());
    cmObjectNode* b = AddComponent("B");
    Select({raw, b});
    window.SetCurSel(Form::Texture, 0);
    form->OnCommand(Form::Texture, utNotify::SelChange);
    EXPECT_EQ(raw->GetColourMode(), 0);
    EXPECT_EQ(b->GetColourMode(), 2);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], LoadStringId(Form::kTextNoTexture));
}

// Both sliders run over the 10 mm thickness of the block. A height of 2.5 gives 2.5 / 10 * 100 =
// 25. The base slider has its zero in the middle, so an offset of 0 stands at 50 and positions
// below it are negative offsets.
TEST_F(ComponentParams, SlidersFollowTheValuesAndZeroThicknessPlacesThemSafely)
{
    cmObjectNode* a = AddComponent("A", 2.5f);
    Select({a});
    auto form = Open();
    EXPECT_EQ(window.GetPos(Form::HeightSlider), 25);
    EXPECT_EQ(window.GetPos(Form::BaseSlider), 50);
    // Dragging to 0 gives a tenth of a millimetre, not nothing; release applies it.
    window.SetPos(Form::HeightSlider, 0);
    // While the thumb is dragged only the form's own value follows. The component keeps its 2.5,
    // which spares a rebuild for every position passed on the way.
    form->OnSliderMessage(Form::HeightSlider, kScrollThumbTrack);
    EXPECT_DOUBLE_EQ(form->GetCurrentHeight(), 0.1);
    EXPECT_NEAR(Height(*form, a), 2.5, 1e-4);
    // Taken after the drag message, so the comparison below counts the release alone: one rebuild
    // for the whole movement.
    const int rebuilds = counter->rebuilds;
    form->OnSliderMessage(Form::HeightSlider, kNiceSliderReleasedCapture);
    EXPECT_NEAR(Height(*form, a), 0.1, 1e-4);
    EXPECT_EQ(counter->rebuilds, rebuilds + 1);
    // A step applies at once.
    window.SetPos(Form::BaseSlider, 75);
    form->OnSliderMessage(Form::BaseSlider, shapeform::kScrollLineDown);
    EXPECT_DOUBLE_EQ(form->GetCurrentBaseHeight(), 2.5);
    EXPECT_FLOAT_EQ(a->GetZOffset(), 2.5f);

    // An unset block: thickness 0 puts the height slider at 0 and the base slider in the middle.
    mcMaterialBlock unset;
    // Replaces the fixture's block until the end of the test. The block is declared above the
    // hooks, so it is still there when they are taken away. With a thickness of 0, the position
    // can't be found by dividing by it, and the sliders need these fixed places.
    testsupport::ScopedJobHooks unsetHooks{{{}, [&] { return &unset; }, [&] { return &unset; }}};
    form->LoadValues();
    EXPECT_EQ(window.GetPos(Form::HeightSlider), 0);
    EXPECT_EQ(window.GetPos(Form::BaseSlider), 50);
}

TEST_F(ComponentParams, ClosingWithTheHighlightOffTurnsItOn)
{
    cmObjectNode* a = AddComponent("A");
    Select({a});
    auto form = Open();
    ASSERT_TRUE(models->GetSelectionHighlight());
    History().Clear();
    // The command switches the model's highlight off directly. It is a matter of display, so it
    // must leave no undo record.
    form->OnCommand(Form::Highlight);
    EXPECT_FALSE(models->GetSelectionHighlight());
    EXPECT_EQ(window.GetCheck(Form::Highlight), 0);
    EXPECT_EQ(History().GetUndoCount(), 0u);
    // No close command is sent, so destroying the form has to be enough to bring the highlight
    // back. Otherwise the selection would stay invisible after the form is gone.
    form.reset();
    EXPECT_TRUE(models->GetSelectionHighlight());
}

// The component starts at 4 mm, so typing 8 gives a scale of 2, and the base goes to 2. Reset sets
// the scale to 1 and the offset to 0, and the height field must show the measured 4 again.
TEST_F(ComponentParams, ResetGivesScaleOneAndBaseZeroWithoutARecord)
{
    cmObjectNode* a = AddComponent("A", 4.0f);
    Select({a});
    auto form = Open();
    Type(*form, Form::Height, "8 ");
    Type(*form, Form::BaseHeight, "2 ");
    // Placed after the two edits, so an empty history at the end speaks for the reset alone.
    History().Clear();
    form->OnCommand(Form::ResetButton);
    EXPECT_FLOAT_EQ(a->GetZScale(), 1.0f);
    EXPECT_FLOAT_EQ(a->GetZOffset(), 0.0f);
    EXPECT_EQ(History().GetUndoCount(), 0u);
    EXPECT_DOUBLE_EQ(std::stod(window.GetControlText(Form::Height)), 4.0);
}

} // namespace

namespace {

// Follows the whole way from the ticked box through the measure tool to the tilted component. The
// test does not call OnMeasure for the real line: the tool's second click has to reach the form by
// itself.
TEST_F(ComponentParams, APickedLineTiltsTheComponentWhenTheMeasureEnds)
{
    cmObjectNode* a = AddComponent("A");
    Select({a});
    auto form = Open();
    window.SetCheck(Form::Tilt, 1);
    form->OnCommand(Form::Tilt);
    // No line yet: the tilt stays off and the angle field waits for one.
    EXPECT_FALSE(a->IsTilted());
    EXPECT_FALSE(window.IsControlEnabled(Form::TiltAngle));
    // Set without a notification, so the 30 can take effect only if the form reads the field when
    // the line arrives.
    window.SetControlText(Form::TiltAngle, "30");
    // Directs the next measured line to the tilt; the same handler also serves the fade.
    form->SetPickTarget(true);
    History().Clear();
    const int rebuilds = counter->rebuilds;
    // Coincident points store nothing; the line the measure tool's two clicks make applies once.
    form->OnMeasure({4, 4}, {4, 4}, false);
    EXPECT_TRUE(form->GetTiltStart().isUnset());
    kcMeasureTool tool("kcMeasureTool", document.get());
    // Without snapping, the clicked positions are used as given, and nothing nearby can move an
    // end point.
    tool.SetSnapPoints(false);
    tool.Activate(nullptr);
    // The first click only sets the start, so the component must still be upright after it.
    tool.LButtonDown(nullptr, 0, 0, 0, {2, 2});
    EXPECT_FALSE(a->IsTilted());
    tool.LButtonDown(nullptr, 0, 0, 0, {9, 2});
    EXPECT_TRUE(a->IsTilted());
    EXPECT_DOUBLE_EQ(a->GetTiltAngle(), 30.0);
    EXPECT_TRUE(window.IsControlEnabled(Form::TiltAngle));
    // Together with the rebuild count this shows that the finished line is applied a single time,
    // although the tool was clicked twice.
    EXPECT_EQ(Records(), std::vector<int>{Form::kUndoTilt});
    EXPECT_EQ(counter->rebuilds, rebuilds + 1);
}

// A form without a document must still open, answer its queries with neutral values and take every
// command below without touching a model. A combine mode of -1 stands for no common mode.
TEST(ComponentParamsWithoutJob, TheQueriesGiveNothingAndTheEditsDoNothing)
{
    testsupport::FakeClock clock;
    testsupport::FakeDialogWindow window{Form::kTemplateId};
    Form form(nullptr);
    form.SetAutoDelete(false);
    form.Attach(&window);
    ASSERT_TRUE(form.OnInitDialog());
    EXPECT_TRUE(window.IsControlVisible(Form::NoSelection));
    EXPECT_FALSE(form.HasSelection());
    EXPECT_EQ(form.GetMaxHeight(), 0.0);
    EXPECT_EQ(form.GetHeightRange(nullptr), 0.0);
    EXPECT_EQ(form.GetCommonCombineMode(), -1);
    window.SetControlText(Form::Height, "5");
    form.OnCommand(Form::Height, utNotify::EditChange);
    form.OnCommand(Form::ModeAdd);
    form.OnCommand(Form::ResetButton);
    form.OnCommand(Form::BakeButton);
    form.OnCommand(Form::Highlight);
    // Only the height was typed, so a single timer is running. It still fires after its two
    // seconds and has to end quietly, with no component to change.
    EXPECT_EQ(clock.Advance(3000), 1);
    EXPECT_FALSE(form.SetTiltOnSelection({0, 0}, {1, 0}, 10, true));
}

} // namespace
