// The mirror form over the strict fake window, in a job with a 2D view and the test's clipboard:
// mirrors in place and as copies, across a selected line, the copy that cannot be made, Ctrl,
// the select tool's keys, and one undo step a click.
#include <gtest/gtest.h>

#include <memory>

#include "cad/kcCadToolpathPreview.h"
#include "document/kcClipboard.h"
#include "forms/drawing/MirrorForm.h"
#include "forms/drawing/tests/TransformFormFixture.h"
#include "foundation/services/AppProgress.h"
#include "testsupport/RecordingDrawSurface.h"
#include "view2d/kcCadView.h"
#include "view2d/kcSelectionMirror.h"
#include "view2d/kcViewSelectTool.h"

namespace {

using Form = MirrorForm;
using transformformtest::ExpectBox;
using transformformtest::TransformFormTest;

// Adds a sized 2D view, a clipboard in memory and a Ctrl key that tests hold or release through a
// flag.
class MirrorFormTest : public TransformFormTest {
protected:
    void SetUp() override
    {
        // The base goes first because the view is given the document it sets up.
        TransformFormTest::SetUp();
        view.SetSurface(&surface);
        view.SetDocument(document.get());
        ASSERT_TRUE(view.OnSize(surface.width, surface.height));
        // The clipboard in use before is kept, so that TearDown can put it back.
        savedClipboard = InstallClipboard(&clipboard);
    }
    void TearDown() override
    {
        // The base is taken down while the test's clipboard is still installed. The clipboard is a
        // member of the fixture, so it must be uninstalled before the fixture dies, or a dangling
        // pointer would stay installed.
        TransformFormTest::TearDown();
        InstallClipboard(savedClipboard);
    }
    Form* OpenMirror() { return Open<Form>("MirrorForm"); }
    void SetCopy(Form& form, bool on)
    {
        window->SetCheck(Form::CreateCopy, on ? 1 : 0);
        form.OnCommand(Form::CreateCopy);
    }
    // Goes over the objects whether selected or not, so it shows whether originals moved when only
    // their copies are selected.
    geBox2 AllObjectsBox()
    {
        geBox2 box;
        for (kcCadObject* object : Objects())
            box.extend(object->GetExtents());
        return box;
    }

    // Declared before the view, so it is destroyed after the view that draws on it.
    testsupport::RecordingDrawSurface surface{400, 240};
    kcCadView view;
    kcMemoryClipboard clipboard;
    kcIClipboard* savedClipboard = nullptr;
    bool ctrl = false;
    // Declared after the flag its hook reads, so the flag is initialised first and outlives it.
    testsupport::ScopedAppHooks keyState{KeyHooks()};
    utAppHooks KeyHooks()
    {
        utAppHooks keys;
        // Reads the flag at the time of the call, so a test can change it between two presses.
        // Keys other than Ctrl are reported as up.
        keys.isKeyDown = [this](int key) { return key == kKeyControl && ctrl; };
        return keys;
    }
};

TEST_F(MirrorFormTest, RightInPlacePutsTheNewLeftEdgeOnTheOldRightEdgeInOneStep)
{
    ThreeSelected();
    Form* form = OpenMirror();
    ASSERT_NE(form, nullptr);
    // Steps are compared with the count just before the press, so whatever was recorded earlier
    // does not matter.
    const size_t before = Steps();
    form->OnCommand(Form::MirrorRight);
    // The three objects span x = 0 to 50. Mirrored at their right edge, x becomes 100 - x, which
    // gives 50 to 100.
    ExpectBox(SelectionBox(), 50, 0, 100, 10);
    EXPECT_EQ(Objects().size(), 3u);
    EXPECT_EQ(document->GetSelection().GetCount(), 3);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(NewestStepName(), Form::kUndoName);
    Undo();
    ExpectBox(AllObjectsBox(), 0, 0, 50, 10);
    EXPECT_EQ(document->GetSelection().GetCount(), 3) << "the selection as it was";
}

TEST_F(MirrorFormTest, WithCopyTheCopiesLieTwoGapsRightAndTheOriginalsStay)
{
    ThreeSelected();
    Form* form = OpenMirror();
    ASSERT_NE(form, nullptr);
    SetCopy(*form, true);
    const size_t before = Steps();
    form->OnCommand(Form::MirrorRight);
    EXPECT_EQ(Objects().size(), 6u);
    // The copies start 0.002 beyond the old right edge at 50, two gaps of 0.001, and keep the full
    // width of 50.
    ExpectBox(SelectionBox(), 50.002, 0, 100.002, 10);
    ExpectBox(AllObjectsBox(), 0, 0, 100.002, 10);
    EXPECT_EQ(Steps(), before + 1) << "copy and mirror are one step";
    Undo();
    EXPECT_EQ(Objects().size(), 3u);
    ExpectBox(AllObjectsBox(), 0, 0, 50, 10);
}

TEST_F(MirrorFormTest, ACopyThatCannotBeMadeMirrorsNothing)
{
    ThreeSelected();
    Form* form = OpenMirror();
    ASSERT_NE(form, nullptr);
    SetCopy(*form, true);
    // Copies are made by way of the clipboard, so one that refuses makes the copy fail; a count of
    // 100 leaves room for repeated tries.
    clipboard.refusals = 100;
    const size_t before = Steps();
    // Called directly and not through a button, so that the result can be checked.
    EXPECT_FALSE(Form::MirrorSelection(1, true, false));
    EXPECT_EQ(Objects().size(), 3u);
    // The originals are not mirrored in place of copies.
    ExpectBox(AllObjectsBox(), 0, 0, 50, 10);
    EXPECT_EQ(Steps(), before) << "the step begun is taken back";
    // The mirroring state has to end on the failing path too.
    EXPECT_FALSE(Form::IsMirroring());
}

TEST_F(MirrorFormTest, TheLineButtonMirrorsAcrossTheLastOpenVectorAndDeselectsIt)
{
    kcCadObject* square = AddRectangle(0, 0, 10, 10);
    kcCadObject* line = AddLine({20, -10}, {20, 30});
    // The line comes last in the selection, which is what makes it the mirror line.
    SelectAll({square, line});
    Form* form = OpenMirror();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(window->IsControlEnabled(Form::MirrorAcrossLine));
    form->OnCommand(Form::MirrorAcrossLine);
    // Across x = 20 a point goes to 40 - x, so 0 to 10 becomes 30 to 40, while the line stays
    // where it was.
    ExpectBox(square->GetExtents(), 30, 0, 40, 10);
    ExpectBox(line->GetExtents(), 20, -10, 20, 30);
    ASSERT_EQ(document->GetSelection().GetCount(), 1);
    EXPECT_EQ(document->GetSelection().GetHead(), square);

    kcCadObject* closed = AddRectangle(50, 0, 5, 5);
    SelectAll({square, closed});
    EXPECT_FALSE(window->IsControlEnabled(Form::MirrorAcrossLine)) << "a closed last vector is no line";
    // The call refuses by itself and does not rely on the disabled button; the square keeps its
    // place.
    EXPECT_FALSE(Form::MirrorSelection(6, false, false));
    ExpectBox(square->GetExtents(), 30, 0, 40, 10);
}

TEST_F(MirrorFormTest, CtrlCopiesWithTheBoxOffAndTheCentreButtonsCanUseTheJob)
{
    kcCadObject* square = AddRectangle(0, 0, 10, 10);
    Select(square);
    Form* form = OpenMirror();
    ASSERT_NE(form, nullptr);
    ctrl = true;
    form->OnCommand(Form::MirrorVerticalCentre);
    ctrl = false;
    // A mirror about its own centre leaves the square's box unchanged, so the object count is what
    // proves the copy.
    EXPECT_EQ(Objects().size(), 2u) << "a copy with Ctrl held";

    // About the job's centre (the 200 x 100 block): x = 100.
    window->SetCheck(Form::AboutJobCentre, 1);
    form->OnCommand(Form::AboutJobCentre);
    // The copy made with Ctrl is left selected, so the original has to be picked again.
    Select(square);
    form->OnCommand(Form::MirrorVerticalCentre);
    // About x = 100 a point goes to 200 - x, so 0 to 10 becomes 190 to 200.
    ExpectBox(square->GetExtents(), 190, 0, 200, 10);
}

TEST_F(MirrorFormTest, AToolpathOutlineInTheSelectionIsNeverCopied)
{
    kcCadObject* square = AddRectangle(0, 0, 10, 10);
    kcCadObject* outline = Add(std::make_unique<kcCadToolpathOutline>());
    Select(square);
    Form* form = OpenMirror();
    ASSERT_NE(form, nullptr);
    SetCopy(*form, true);
    // The outline joins the selection only after the box was checked, to show that the open form
    // clears it on a selection change.
    SelectAll({square, outline});
    EXPECT_EQ(window->GetCheck(Form::CreateCopy), 0) << "the copy box clears for an outline";
    const size_t before = Objects().size();
    form->OnCommand(Form::MirrorVerticalCentre);
    ctrl = true;
    form->OnCommand(Form::MirrorVerticalCentre);
    ctrl = false;
    EXPECT_TRUE(Form::MirrorSelection(1, true, false)) << "an explicit copy mirrors in place";
    EXPECT_EQ(Objects().size(), before) << "neither the box, Ctrl nor a caller copies an outline";
}

TEST_F(MirrorFormTest, TheSelectToolsKeysReachTheFormsMirror)
{
    kcCadObject* square = AddRectangle(0, 0, 10, 20);
    Select(square);
    // The form is not opened in this test: the select tool finds the mirror through this
    // registration, and it has to work with no form shown.
    ASSERT_NE(GetSelectionMirror(), nullptr);
    document->ActivateSelectTool(0, 0);
    auto* tool = dynamic_cast<kcViewSelectTool*>(document->GetActiveTool());
    // The keys below mean something only to the select tool, so the test stops here if another
    // tool is active.
    ASSERT_NE(tool, nullptr);
    const size_t before = Steps();
    tool->KeyDown(&view, 'H', 1, 0, 0, 0, {});
    // The square is mirrored about its own centre and its box does not change, so the new step and
    // its name are the proof that the key did something.
    ExpectBox(square->GetExtents(), 0, 0, 10, 20);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(NewestStepName(), Form::kUndoName);
    ctrl = true;
    tool->KeyDown(&view, 'V', 1, 0, 0, 0, {});
    EXPECT_EQ(Objects().size(), 2u) << "Ctrl makes a mirrored copy";
}

} // namespace
