// The create shape form on the strict fake window over a real job and the real shape engine:
// what it shows for the selection, which controls its settings allow, when typing rebuilds, and
// which shape goes into the component.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/CommonControls.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "document/KorvaneAppShell.h"
#include "document/umDocumentUndoStates.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/tests/ShowingToolbox.h"
#include "forms/modelling/uiShapeForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "shapes/shpShapeCache.h"
#include "testsupport/FakeDialogWindow.h"
#include "view2d/kcMeasureTool.h"

namespace {

using Form = uiShapeForm;

// Tests select vectors in a real document, drive the form through its window and read the
// resulting cells. The one window serves each form opened with Open, so a second form finds the
// controls as the first left them.
class ShapeForm : public modellingtest::ModellingJob {
protected:
    std::unique_ptr<Form> Open(bool accumulate = false)
    {
        // Accumulate keeps the combine group of controls; without it the form hides them and moves
        // the rest up, as a test below checks.
        auto form = std::make_unique<Form>(document.get(), accumulate);
        form->Attach(&window);
        form->OnInitDialog();
        return form;
    }
    // A rectangle from (x0, y0) to (x1, y1), open when asked.
    kcCadContour* AddRect(double x0, double y0, double x1, double y1, bool closed = true)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({x0, y0});
        for (gePoint2 p : {gePoint2{x1, y0}, gePoint2{x1, y1}, gePoint2{x0, y1}})
            contour->LineTo2D(p);
        // A closed contour needs both the line back to the start and JoinEnds. An open one stops
        // at (x0, y1) and lacks its left side.
        if (closed) {
            contour->LineTo2D({x0, y0});
            contour->JoinEnds();
        }
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        // The pointer is taken before the move, which leaves the unique_ptr empty. The layer owns
        // the object afterwards.
        kcCadContour* raw = object.get();
        document->GetLayers().GetLayers().front()->AddObject(std::move(object), true);
        return raw;
    }
    void Select(kcCadObject* object)
    {
        // This replaces the selection. Tests that want to add a second vector to the first call
        // AddToSelection themselves, which an open form sees as a selection change.
        document->ClearSelection();
        document->AddToSelection(object);
    }
    void Click(Form& form, int id)
    {
        // The fake window is set to the state a user's click would leave, then the form is told,
        // since the form reads the window when the command arrives.
        window.SetCheck(id, 1);
        form.OnCommand(id);
    }
    void Type(Form& form, int id, const std::string& text)
    {
        window.SetControlText(id, text);
        form.OnCommand(id, utNotify::EditChange);
    }
    // The cell of the relief at a point of the job.
    static float At(const cmMeshModel& relief, double x, double y)
    {
        geBox2 box;
        relief.GetBounds(box);
        // The point's share of the bounds is scaled to a cell number and cut to a whole one. In a
        // 20 mm wide relief x = 10 falls on the middle column. A point on the far edge would give
        // a column one past the last, so points must lie inside.
        const int c = int((x - box.min.x) / box.width() * relief.GetColumns());
        const int r = int((y - box.min.y) / box.height() * relief.GetRows());
        return relief.GetHeight(c, r);
    }
    // Flat profile at base height h, chosen in the form.
    void MakeFlat(Form& form, double h)
    {
        // The height is set without an edit notice, so it does not pass through the handling of
        // typed text; the form picks it up with the commands that follow.
        window.SetControlText(Form::BaseHeight, std::to_string(h));
        Click(form, Form::Flat);
    }

    testsupport::FakeDialogWindow window{Form::kTemplateId};
};

TEST_F(ShapeForm, FlatRectangleFillsItsInsideWithTheBaseHeight)
{
    // The form is open before anything is selected, so these checks also show that it follows the
    // document's selection.
    auto form = Open();
    Select(AddRect(5, 5, 15, 15));
    EXPECT_TRUE(form->HasClosedVectors());
    EXPECT_TRUE(window.IsControlEnabled(Form::Calculate));
    MakeFlat(*form, 2.5);
    form->OnCommand(Form::Calculate);
    ASSERT_TRUE(form->HasShape());
    const cmMeshModel& shape = *form->GetCache()->GetModel();
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 2.5f);
    EXPECT_FLOAT_EQ(At(shape, 5.5, 14.5), 2.5f);
    // Cells outside the vector hold NoValue, which is not the same as height 0: they take no part
    // in the shape.
    EXPECT_EQ(At(shape, 2, 10), utFloatGrid::NoValue);
    EXPECT_EQ(At(shape, 10, 18), utFloatGrid::NoValue);
    // The addresses are compared: the preview overlay is the cached model itself, so a rebuild of
    // the cache shows without a copy.
    EXPECT_EQ(models->GetPreviewOverlay(), &shape);
    EXPECT_TRUE(form->IsEditing());
    EXPECT_TRUE(window.IsControlEnabled(Form::Close));
    // The job's Undo drops the preview and leaves the history alone.
    const size_t steps = History().GetUndoCount();
    // Dropping the preview is no step of its own, so the undo count must stay the same.
    form->ResetForUndo();
    EXPECT_FALSE(form->IsEditing());
    EXPECT_EQ(History().GetUndoCount(), steps);
}

TEST_F(ShapeForm, RoundedShapeComesFromTheEngine)
{
    auto form = Open();
    Select(AddRect(5, 5, 15, 15));
    form->OnCommand(Form::Calculate);
    ASSERT_TRUE(form->HasShape());
    const cmMeshModel& shape = *form->GetCache()->GetModel();
    // x = 6 lies 1 mm inside the edge and x = 10 lies 5 mm inside, so a rounded shape has to be
    // higher at the second.
    EXPECT_GT(At(shape, 10, 10), At(shape, 6, 10));
    EXPECT_EQ(At(shape, 2, 10), utFloatGrid::NoValue);
}

TEST_F(ShapeForm, AnOpenVectorAloneMarksNothingAndCannotBeShaped)
{
    auto form = Open();
    Select(AddRect(5, 5, 15, 15, false));
    EXPECT_FALSE(form->HasClosedVectors());
    EXPECT_FALSE(window.IsControlEnabled(Form::Calculate));
    // The mask exists even when no vector can be shaped; it is simply empty, with each byte zero.
    ASSERT_NE(form->GetMask(), nullptr);
    const utMonoBitmap& mask = *form->GetMask();
    EXPECT_TRUE(std::all_of(mask.bits.begin(), mask.bits.end(), [](uint8_t b) { return b == 0; }));
}

// A flat shape has one height throughout, so only the base height controls stay usable. Going back
// to the rounded profile must enable the angle again.
TEST_F(ShapeForm, FlatProfileDisablesTheAngleAndLimitControls)
{
    auto form = Open();
    Click(*form, Form::Flat);
    for (int id : {Form::AngleLabel, Form::Angle, Form::AngleSlider, Form::LimitHeading, Form::LimitNone, Form::Limit1,
                   Form::Limit2, Form::Limit3})
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    for (int id : Form::kAngleMarks)
        EXPECT_FALSE(window.IsControlEnabled(id)) << id;
    for (int id : {Form::BaseHeight, Form::BaseSlider, Form::BaseMinus, Form::BasePlus, Form::BaseZeroMark})
        EXPECT_TRUE(window.IsControlEnabled(id)) << id;
    Click(*form, Form::Rounded);
    EXPECT_TRUE(window.IsControlEnabled(Form::Angle));
}

TEST_F(ShapeForm, TypingRebuildsOnlyOnATrailingBlank)
{
    auto form = Open();
    Select(AddRect(5, 5, 15, 15));
    MakeFlat(*form, 1.0);
    form->OnCommand(Form::Calculate);
    ASSERT_TRUE(form->HasShape());
    // The reference is kept across the rebuild on purpose: the form refills the same model, and
    // the later checks read the new heights through it.
    const cmMeshModel& shape = *form->GetCache()->GetModel();
    Type(*form, Form::BaseHeight, "3");
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 1.0f);
    // The trailing blank commits the number: the shape is rebuilt at 3 and the blank is taken out
    // of the box again.
    Type(*form, Form::BaseHeight, "3 ");
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 3.0f);
    EXPECT_EQ(window.GetControlText(Form::BaseHeight), "3");
}

TEST_F(ShapeForm, OutOfRangeAngleIsRefusedAndTiltAngleIgnored)
{
    auto form = Open();
    Type(*form, Form::Angle, "30");
    form->UpdateData(true);
    EXPECT_DOUBLE_EQ(form->GetSettings().GetAngle(), 30);
    // The slider runs against the angle: 30 degrees sits at 34, while 45 sits lower, at 25.
    EXPECT_EQ(window.GetPos(Form::AngleSlider), 34);
    // A refused angle leaves the setting alone, and the box is rewritten with the value still in
    // force, so the two cannot disagree.
    window.SetControlText(Form::Angle, "95");
    form->UpdateData(true);
    EXPECT_DOUBLE_EQ(form->GetSettings().GetAngle(), 30);
    EXPECT_EQ(window.GetControlText(Form::Angle), "30.0");
    const double tilt = form->GetSettings().GetTiltAngle();
    // For the tilt angle only the setting is checked: 81 does not reach it.
    window.SetControlText(Form::TiltAngle, "81");
    form->UpdateData(true);
    EXPECT_DOUBLE_EQ(form->GetSettings().GetTiltAngle(), tilt);
}

TEST_F(ShapeForm, SlidersWriteTheirNumbers)
{
    // A 10 mm block: the base slider spans -5 to 5, the limit slider up to 10.
    auto form = Open();
    window.SetPos(Form::AngleSlider, 25);
    form->OnCommand(Form::AngleSlider, utNotify::Scroll);
    EXPECT_EQ(window.GetControlText(Form::Angle), "45.0");
    // Position 75 is three quarters of the way from -5 to 5, which is 2.5.
    window.SetPos(Form::BaseSlider, 75);
    form->OnCommand(Form::BaseSlider, utNotify::Scroll);
    EXPECT_FLOAT_EQ(form->GetSettings().GetBaseHeight(), 2.5f);
    // The lowest limit is 0.1, not 0, so the slider cannot ask for a shape limited to no height.
    window.SetPos(Form::LimitSlider, 0);
    form->OnCommand(Form::LimitSlider, utNotify::Scroll);
    EXPECT_FLOAT_EQ(form->GetSettings().GetLimitHeight(), 0.1f);
    // 12 is beyond the slider's 10, so the thumb stops at its end.
    window.SetControlText(Form::LimitHeight, "12");
    form->OnCommand(Form::LimitHeight, utNotify::EditChange);
    EXPECT_EQ(window.GetPos(Form::LimitSlider), 100);
}

TEST_F(ShapeForm, UnitLabelsFollowTheJob)
{
    auto form = Open();
    EXPECT_EQ(window.GetControlText(Form::BaseUnits), LoadStringId(125));
    EXPECT_EQ(window.GetControlText(Form::LimitEnd), "10.0");
    EXPECT_EQ(window.GetControlText(Form::BaseMinus), "-5.0");
    // The first form goes before the block is replaced, and a new one is opened to write its
    // labels from the new block. An empty block has no thickness, so the ends read 0.0.
    form.reset();
    block = mcMaterialBlock();
    form = Open();
    for (int id : {Form::LimitEnd, Form::BaseMinus, Form::BasePlus})
        EXPECT_EQ(window.GetControlText(id), "0.0") << id;
}

TEST_F(ShapeForm, WithoutCtrlTheCombineGroupGoesAndTheBlockMovesUp)
{
    // The rectangles are read before the form opens, because opening it moves the controls.
    const utRect box = window.GetControlRect(Form::CombineBox);
    const utRect name = window.GetControlRect(Form::Name);
    auto form = Open();
    // The shift is negative, which is upwards, by the height of the box less 3: a box 40 high
    // would move the controls below it by -37.
    const int dy = box.top - box.bottom + 3;
    EXPECT_EQ(form->GetHeightChange(), dy);
    EXPECT_EQ(window.GetControlRect(Form::Name).top, name.top + dy);
    for (int id : {Form::CombineBox, Form::CombineHeading, Form::CombineAdd, Form::CombineHighest})
        EXPECT_FALSE(window.IsControlVisible(id)) << id;
    form.reset();
    // The first window has already been rearranged, so the accumulating form gets one with the
    // template's own layout.
    testsupport::FakeDialogWindow fresh{Form::kTemplateId};
    auto accumulating = std::make_unique<Form>(document.get(), true);
    accumulating->Attach(&fresh);
    accumulating->OnInitDialog();
    EXPECT_TRUE(fresh.IsControlVisible(Form::CombineAdd));
    EXPECT_TRUE(fresh.IsControlVisible(Form::CombineHighest));
    EXPECT_EQ(fresh.GetControlRect(Form::Name), name);
}

// A selection change commits the shape that shows, not one built from the vectors selected now.
TEST_F(ShapeForm, SelectionChangeCommitsTheShownShape)
{
    // The two squares do not touch, so a value at (15, 15) could only come from the second one.
    kcCadContour* first = AddRect(2, 2, 8, 8);
    kcCadContour* second = AddRect(12, 12, 18, 18);
    auto form = Open();
    Select(first);
    // Rounded: the engine reads the vectors selected when it runs.
    form->OnCommand(Form::Calculate);
    ASSERT_TRUE(form->HasShape());
    // The height is copied out now, because the commit further down takes the preview away.
    const float shown = At(*form->GetCache()->GetModel(), 5, 5);
    ASSERT_NE(shown, utFloatGrid::NoValue);
    // Typed, not committed: the shape shown stays as it was.
    Type(*form, Form::BaseHeight, "1");
    // Adding the second vector is what triggers the commit. The form must write the shape it
    // already has; a rebuild here would take in both vectors and the typed 1.
    document->AddToSelection(second);
    const cmMeshModel& edit = *models->GetEditBaseRelief();
    EXPECT_FLOAT_EQ(At(edit, 5, 5), shown);
    EXPECT_EQ(At(edit, 15, 15), utFloatGrid::NoValue);
    EXPECT_FALSE(form->IsEditing());
}

TEST_F(ShapeForm, CloseButtonWritesTheShapeAndOtherClosingDoesNot)
{
    // The order of the runs matters. The button run leaves one component in the job, and the
    // second run must end with that same count.
    for (bool byButton : {true, false}) {
        SCOPED_TRACE(byButton);
        auto form = Open();
        Select(AddRect(5, 5, 15, 15));
        MakeFlat(*form, 2.0);
        form->OnCommand(Form::Calculate);
        ASSERT_TRUE(form->HasShape());
        if (byButton)
            form->OnCommand(Form::Close);
        form.reset();
        // However the form ends, no component is left active.
        EXPECT_EQ(Active(), nullptr);
        const cmGroupNode& root = models->GetRoot();
        if (byButton) {
            ASSERT_EQ(root.GetCount(), 1u);
            EXPECT_EQ(History().GetUndoState(0)->GetNameId(), Form::kUndoName);
        } else {
            EXPECT_EQ(root.GetCount(), 1u); // the first run's component
        }
        // The second run starts with nothing selected, as the first did.
        document->ClearSelection();
    }
}

// A build that comes to nothing (the engine has no vector to shape) leaves the close button
// usable and shows no shape.
TEST_F(ShapeForm, AFailedBuildEnablesTheCloseButtonAndShowsNothing)
{
    auto form = Open();
    // Nothing is selected, so the build has no vector to work on.
    form->OnCommand(Form::Calculate);
    EXPECT_TRUE(window.IsControlEnabled(Form::Close));
    EXPECT_FALSE(form->HasShape());
    EXPECT_FALSE(form->IsEditing());
}

TEST_F(ShapeForm, SliderStepsAndReleaseRebuildButDraggingDoesNot)
{
    auto form = Open();
    Select(AddRect(5, 5, 15, 15));
    MakeFlat(*form, 1.0);
    form->OnCommand(Form::Calculate);
    ASSERT_TRUE(form->HasShape());
    const cmMeshModel& shape = *form->GetCache()->GetModel();
    window.SetPos(Form::BaseSlider, 75); // 2.5 over a 10 mm block
    // A thumb being dragged updates the number in the box but not the shape, so the cell stays at
    // 1 until the release message.
    form->OnSliderMessage(Form::BaseSlider, kScrollThumbTrack);
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 1.0f);
    EXPECT_EQ(window.GetControlText(Form::BaseHeight), "2.5");
    form->OnSliderMessage(Form::BaseSlider, kNiceSliderReleasedCapture);
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 2.5f);
    window.SetPos(Form::BaseSlider, 100);
    form->OnSliderMessage(Form::BaseSlider, 3); // a page step
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 5.0f);
}

TEST_F(ShapeForm, UndoAndRedoStepTheFormsOwnRecordsAndNoneOutlivesIt)
{
    auto form = Open();
    Select(AddRect(5, 5, 15, 15));
    MakeFlat(*form, 1.0);
    form->OnCommand(Form::Calculate);
    Type(*form, Form::BaseHeight, "2 ");
    const cmMeshModel& shape = *form->GetCache()->GetModel();
    ASSERT_FLOAT_EQ(At(shape, 10, 10), 2.0f);
    // Counts are compared with these, not with fixed numbers, since earlier steps of the test are
    // in the history too.
    const size_t undo = History().GetUndoCount(), redo = History().GetRedoCount();
    ASSERT_NE(dynamic_cast<umShapeCreationEditState*>(History().GetUndoState(0)), nullptr);

    // Undo moves the record from one list to the other and brings back the shape, the setting and
    // the text in the box together. If one of them lagged, the next edit would start from the
    // wrong height.
    EXPECT_TRUE(History().Undo(document.get()));
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 1.0f);
    EXPECT_FLOAT_EQ(form->GetSettings().GetBaseHeight(), 1.0f);
    EXPECT_EQ(window.GetControlText(Form::BaseHeight), "1.0");
    EXPECT_EQ(History().GetUndoCount(), undo - 1);
    EXPECT_EQ(History().GetRedoCount(), redo + 1);

    EXPECT_TRUE(History().Redo(document.get()));
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 2.0f);
    EXPECT_EQ(window.GetControlText(Form::BaseHeight), "2.0");
    EXPECT_EQ(History().GetUndoCount(), undo);

    // The first build's record: undone, no shape shows.
    EXPECT_TRUE(History().Undo(document.get()));
    // With the second build already undone, this undoes the first, before which there was no shape
    // to show.
    EXPECT_TRUE(History().Undo(document.get()));
    EXPECT_FALSE(form->IsEditing());

    // Both builds are in the redo list at this point, so the form has to clear its records from
    // that list as well as from the undo list.
    form.reset();
    for (size_t i = 0; i < History().GetUndoCount(); ++i)
        EXPECT_EQ(dynamic_cast<umShapeCreationEditState*>(History().GetUndoState(i)), nullptr);
    for (size_t i = 0; i < History().GetRedoCount(); ++i)
        EXPECT_EQ(dynamic_cast<umShapeCreationEditState*>(History().GetRedoState(i)), nullptr);
}

// The shape is built from the vectors, so a move of the vectors has to carry it along, and the two
// must share one undo step.
TEST_F(ShapeForm, MovingTheVectorsMovesTheShapeAndOneUndoPutsBothBack)
{
    kcCadContour* rect = AddRect(2, 2, 8, 8);
    auto form = Open();
    Select(rect);
    MakeFlat(*form, 1.0);
    form->OnCommand(Form::Calculate);
    const cmMeshModel& shape = *form->GetCache()->GetModel();
    ASSERT_FLOAT_EQ(At(shape, 5, 5), 1.0f);
    const size_t steps = History().GetUndoCount();
    // To the middle of the 20 x 20 block: from 7 to 13.
    document->CentreSelectionOnMaterial(true, true);
    // The square is 6 wide, so centring puts its left side at (20 - 6) / 2 = 7. Cell (3, 3),
    // inside the old place, must be empty again.
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 1.0f);
    EXPECT_EQ(At(shape, 3, 3), utFloatGrid::NoValue);
    EXPECT_EQ(History().GetUndoCount(), steps + 1);

    EXPECT_TRUE(History().Undo(document.get()));
    EXPECT_NEAR(rect->GetExtents().min.x, 2.0, 1e-9);
    EXPECT_FLOAT_EQ(At(shape, 5, 5), 1.0f);
    EXPECT_EQ(At(shape, 12, 12), utFloatGrid::NoValue);
    EXPECT_TRUE(History().Redo(document.get()));
    EXPECT_NEAR(rect->GetExtents().min.x, 7.0, 1e-9);
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 1.0f);
}

TEST_F(ShapeForm, TheShapeWrittenByASelectionChangeIsUndoneAndRedoneByTheForm)
{
    kcCadContour* first = AddRect(2, 2, 8, 8);
    kcCadContour* second = AddRect(12, 12, 18, 18);
    auto form = Open();
    Select(first);
    MakeFlat(*form, 2.0);
    form->OnCommand(Form::Calculate);
    document->AddToSelection(second);
    // This is the component's own relief, not the preview. The same reference is read after the
    // undo and the redo, so both must change its cells in place.
    const cmMeshModel& edit = *models->GetEditBaseRelief();
    ASSERT_FLOAT_EQ(At(edit, 5, 5), 2.0f);
    // A written shape has a record of its own type, different from the one kept for each build of
    // the preview.
    ASSERT_NE(dynamic_cast<umShapeCreationState*>(History().GetUndoState(0)), nullptr);
    const size_t steps = History().GetUndoCount();
    EXPECT_TRUE(History().Undo(document.get()));
    // Undo has to restore NoValue and not 0, since the component had no cells here before the
    // shape was written.
    EXPECT_EQ(At(edit, 5, 5), utFloatGrid::NoValue);
    EXPECT_EQ(History().GetUndoCount(), steps - 1);
    EXPECT_TRUE(History().Redo(document.get()));
    EXPECT_FLOAT_EQ(At(edit, 5, 5), 2.0f);
    form.reset();
    for (size_t i = 0; i < History().GetUndoCount(); ++i)
        EXPECT_EQ(dynamic_cast<umShapeCreationState*>(History().GetUndoState(i)), nullptr);
    for (size_t i = 0; i < History().GetRedoCount(); ++i)
        EXPECT_EQ(dynamic_cast<umShapeCreationState*>(History().GetRedoState(i)), nullptr);
}

TEST_F(ShapeForm, DoubleClickNextToTheZeroMarkResetsTheBaseHeight)
{
    auto form = Open();
    Select(AddRect(5, 5, 15, 15));
    MakeFlat(*form, 1.0);
    form->OnCommand(Form::Calculate);
    const cmMeshModel& shape = *form->GetCache()->GetModel();
    const utRect mark = window.GetControlRect(Form::BaseZeroMark);
    // The area that answers a double click ends 4 pixels right of the mark: 5 changes nothing, 4
    // resets the height.
    form->OnDoubleClick(mark.right + 5, mark.top);
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 1.0f);
    form->OnDoubleClick(mark.right + 4, mark.top);
    EXPECT_EQ(window.GetControlText(Form::BaseHeight), "0");
    // The reset rebuilds at once. The cell is 0 and still part of the shape, not NoValue.
    EXPECT_FLOAT_EQ(At(shape, 10, 10), 0.0f);
}

TEST_F(ShapeForm, AVectorCarryingSettingsShowsThem)
{
    kcCadContour* carrier = AddRect(5, 5, 15, 15);
    shpShapeParameters carried;
    carried.SetProfile(1);
    carried.SetBaseHeight(1.5f);
    carried.SetAngle(30);
    // The settings are stored on the vector before it is selected; it is the selection that brings
    // them into the form.
    ASSERT_TRUE(carried.WriteToParameters(carrier));
    auto form = Open();
    Select(carrier);
    EXPECT_EQ(form->GetSettings().GetProfile(), 1);
    EXPECT_EQ(window.GetCheck(Form::Angular), 1);
    EXPECT_EQ(window.GetControlText(Form::BaseHeight), "1.5");
    EXPECT_EQ(window.GetControlText(Form::Angle), "30.0");
}

TEST_F(ShapeForm, TheMeasuredTiltLineEnablesTheTiltAngleAndCoincidentPointsAreIgnored)
{
    auto form = Open();
    Select(AddRect(5, 5, 15, 15));
    Click(*form, Form::Tilt);
    EXPECT_TRUE(window.IsControlEnabled(Form::PickTilt));
    // Turning the tilt on allows a line to be picked, but the angle means nothing until there is
    // one, so its box stays off.
    EXPECT_FALSE(window.IsControlEnabled(Form::TiltAngle));
    // The points are 0.000001 apart, too close to give a direction.
    form->OnMeasureResult({5, 5}, {5, 5.000001}, false);
    EXPECT_FALSE(form->GetSettings().HasTiltVector());
    // The last argument says that the line is still being dragged: the settings take it, but no
    // shape is built until a call with false.
    form->OnMeasureResult({5, 5}, {15, 5}, true);
    EXPECT_TRUE(form->GetSettings().HasTiltVector());
    EXPECT_TRUE(window.IsControlEnabled(Form::TiltAngle));
    // Coincident points keep the line there was.
    form->OnMeasureResult({8, 8}, {8, 8.000001}, true);
    EXPECT_EQ(form->GetSettings().GetTiltAnchor().x, 5.0);
    // Still dragging: the shape shown is not yet the tilted one.
    EXPECT_FALSE(form->GetCache()->GetParameters().HasTiltVector());
    form->OnMeasureResult({5, 5}, {15, 5}, false);
    EXPECT_TRUE(form->IsEditing());
    EXPECT_TRUE(form->GetCache()->GetParameters().HasTiltVector());
    // An empty first point takes the line away. It is not read as the origin, which is a valid
    // start for a line.
    form->OnMeasureResult({}, {15, 5}, false);
    EXPECT_FALSE(form->GetSettings().HasTiltVector());
}

// The measure tool itself tells the form: the first click starts a line with no end (no tilt),
// the moves drag it, the second click ends it and builds the shape tilted.
TEST_F(ShapeForm, TheMeasureToolsClicksPickTheTiltLine)
{
    auto form = Open();
    Select(AddRect(5, 5, 15, 15));
    kcMeasureTool tool("kcMeasureTool", document.get());
    // With snapping off the clicks land exactly on the coordinates given, which the checks on the
    // line's ends depend on.
    tool.SetSnapPoints(false);
    tool.Activate(nullptr);
    // With the tilt off a measured distance is not the form's.
    tool.LButtonDown(nullptr, 0, 0, 0, {1, 1});
    tool.LButtonDown(nullptr, 0, 0, 0, {9, 1});
    EXPECT_FALSE(form->GetSettings().HasTiltVector());
    EXPECT_FALSE(form->IsEditing());
    Click(*form, Form::Tilt);
    // This gives the form a finished line and a built shape, so that the next click can be seen to
    // clear the line and the drag to leave the shape alone.
    form->OnMeasureResult({0, 0}, {1, 0}, false);
    ASSERT_TRUE(form->GetSettings().HasTiltVector());
    tool.LButtonDown(nullptr, 0, 0, 0, {5, 5});
    EXPECT_FALSE(form->GetSettings().HasTiltVector());
    tool.MouseMove(nullptr, 0, 0, 0, {15, 8});
    EXPECT_TRUE(form->GetSettings().HasTiltVector());
    EXPECT_TRUE(window.IsControlEnabled(Form::TiltAngle));
    // Dragging builds nothing: the shape shown is still the one along the first line.
    ASSERT_NE(form->GetCache(), nullptr);
    // The cached shape still has the end of the line from (0, 0) to (1, 0), while the settings
    // already follow the pointer.
    EXPECT_EQ(form->GetCache()->GetParameters().GetTiltDirection().x, 1.0);
    tool.LButtonDown(nullptr, 0, 0, 0, {15, 5});
    EXPECT_EQ(form->GetCache()->GetParameters().GetTiltAnchor().x, 5.0);
    // The direction is held as the line's end point and not as a difference from the anchor: it is
    // (15, 5) here, not (10, 0).
    EXPECT_EQ(form->GetCache()->GetParameters().GetTiltDirection().x, 15.0);
    EXPECT_EQ(form->GetCache()->GetParameters().GetTiltDirection().y, 5.0);
    EXPECT_TRUE(form->IsEditing());
    // A span picked in the other mode is no line of the form's.
    tool.SetMode(kcMeasureTool::ModeSpan, nullptr);
    tool.NotifyChanged();
    EXPECT_TRUE(form->GetSettings().HasTiltVector());
}

using modellingtest::ShowingToolbox;
using modellingtest::ToolboxShell;

// The job's own Undo while a preview shows only drops it, both lists as they were; with no preview
// it steps the form's record back.
TEST_F(ShapeForm, TheJobsUndoWithAPreviewShowingDropsItAndKeepsBothLists)
{
    auto form = Open();
    ShowingToolbox toolbox(form.get());
    ToolboxShell shell(&toolbox);
    Select(AddRect(5, 5, 15, 15));
    MakeFlat(*form, 1.0);
    form->OnCommand(Form::Calculate);
    // A second build gives the form two records, so that the job's Undo further down has an
    // earlier shape to return to.
    Type(*form, Form::BaseHeight, "2 ");
    ASSERT_TRUE(form->IsEditing());
    const size_t undo = History().GetUndoCount(), redo = History().GetRedoCount();
    // This is the document's command and not the history's Undo: with a preview showing it must
    // stop at the preview and not take a step as well.
    document->OnEditUndo();
    EXPECT_FALSE(form->IsEditing());
    EXPECT_EQ(models->GetPreviewOverlay(), nullptr);
    EXPECT_EQ(History().GetUndoCount(), undo);
    EXPECT_EQ(History().GetRedoCount(), redo);
    // Nothing shows now: the job's Undo reaches the form's record, which puts the 1.0 shape back.
    document->OnEditUndo();
    EXPECT_EQ(History().GetUndoCount(), undo - 1);
    EXPECT_EQ(History().GetRedoCount(), redo + 1);
    EXPECT_FLOAT_EQ(form->GetSettings().GetBaseHeight(), 1.0f);
    toolbox.form = nullptr;
}

// A step of the user's that the form must not touch.
class UserStep : public umUndoRedoState {
public:
    // Both directions succeed without changing anything, so the test can follow the record's place
    // in the history and nothing else.
    UserStep() : umUndoRedoState(9001) {}
    bool Undo(KorvaneCadDoc*) override { return true; }
    bool Redo(KorvaneCadDoc*) override { return true; }
};

// Writing a shape that changes none of the component's cells records nothing and leaves the
// newest record, a step of the user's, where it is.
TEST_F(ShapeForm, ACommitThatChangesNothingLeavesTheUsersStepAlone)
{
    kcCadContour* first = AddRect(2, 2, 8, 8);
    kcCadContour* second = AddRect(12, 12, 18, 18);
    // The fixture's Click and Type write to its own window, so this test sets the controls of its
    // separate window directly.
    testsupport::FakeDialogWindow accumulating{Form::kTemplateId};
    auto form = std::make_unique<Form>(document.get(), true);
    form->Attach(&accumulating);
    form->OnInitDialog();
    Select(first);
    accumulating.SetControlText(Form::BaseHeight, "2");
    form->OnCommand(Form::Flat);
    // Both buttons of the pair are set by hand, so the form reads highest and not add; adding
    // would change the cells at the second commit.
    accumulating.SetCheck(Form::CombineAdd, 0);
    accumulating.SetCheck(Form::CombineHighest, 1);
    form->OnCommand(Form::CombineHighest);
    document->AddToSelection(second);
    const cmMeshModel& edit = *models->GetEditBaseRelief();
    ASSERT_FLOAT_EQ(At(edit, 5, 5), 2.0f);
    // A lower shape over the same cells, merged by the highest: nothing changes.
    Select(first);
    // At the highest of 2 and 1 each cell stays at 2, so this second commit has nothing to write.
    accumulating.SetControlText(Form::BaseHeight, "1");
    form->OnCommand(Form::Calculate);
    ASSERT_TRUE(form->HasShape());
    auto step = std::make_unique<UserStep>();
    // The address is kept before the move so that the record can be recognised in the history
    // later.
    const umUndoRedoState* mine = step.get();
    document->AddUndoState(std::move(step));
    const size_t steps = History().GetUndoCount();
    document->AddToSelection(second);
    EXPECT_FLOAT_EQ(At(edit, 5, 5), 2.0f);
    EXPECT_EQ(History().GetUndoCount(), steps);
    // A commit that dropped the newest record without checking whose it was would have removed
    // this one.
    EXPECT_EQ(History().GetUndoState(0), mine);
}

} // namespace
