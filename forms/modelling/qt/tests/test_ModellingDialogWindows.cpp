// The two name dialogs in their real windows: templates 556 and 614 built, and the pictures hold.
#include <gtest/gtest.h>

#include <QEvent>
#include <QScrollArea>
#include <QTest>

#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "geometry/kdContour.h"
#include "shapes/shpShapeCache.h"

#include "app/KorvaneToolbox.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtTaskPanel.h"
#include "app/qt/utSliderEdit.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentNameDialogs.h"
#include "forms/modelling/uiInfoPanelPainters.h"
#include "forms/modelling/uiShapeForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

// Needs no job, since the dialog works on the name alone. The given name must appear unchanged,
// with Ok already enabled.
TEST(ModellingDialogWindows, TheNameDialogShowsItsProposalAndThePictureHolds)
{
    uiComponentNameDialog dialog("Leaf");
    FormWindow window(dialog);
    ASSERT_TRUE(window.IsBuilt());
    window.InitDialog();
    EXPECT_EQ(window.GetControlText(uiComponentNameDialog::Name), "Leaf");
    EXPECT_TRUE(window.IsControlEnabled(uiComponentNameDialog::Ok));
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "component-name-dialog", 40));
}

using ModellingJobWindows = modellingtest::ModellingJob;

// The job has no component yet, so the first number is free and the proposal is "Component 1",
// with the Add mode checked.
TEST_F(ModellingJobWindows, TheNewComponentDialogProposesAFreeNameAndThePictureHolds)
{
    uiComponentNewDialog dialog(document.get());
    FormWindow window(dialog);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetControlText(uiComponentNewDialog::Name), "Component 1");
    EXPECT_EQ(window.GetCheck(uiComponentNewDialog::ModeAdd), 1);
    window.resize(window.TemplateSize());
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "component-new-dialog", 40));
}

TEST_F(ModellingJobWindows, TheCreateShapeFormOfAJobAndThePictureHolds)
{
    {
        uiShapeForm form(document.get(), false);
        // As the modelling toolbox gives it.
        form.SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
        FormWindow window(form, uiShapeForm::kTemplateId);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        EXPECT_EQ(window.GetControlText(uiShapeForm::Name), "Component 1");
        EXPECT_EQ(window.GetControlText(uiShapeForm::LimitEnd), "10.0");
        EXPECT_FALSE(window.IsControlVisible(uiShapeForm::CombineAdd));
        // The form asks for a height other than its template's, so the change is added before the
        // grab: a change of -40 would make the window 40 pixels lower.
        QSize size = window.TemplateSize();
        size.setHeight(size.height() + form.GetHeightChange());
        window.resize(size);
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "create-shape-form", 40));
        window.ReleaseForm();
    }
}

// In its real window the base slider's release rebuilds the flat shape at the new height, and a
// double click on the zero mark under it puts the height back to 0 and rebuilds.
TEST_F(ModellingJobWindows, TheShapeFormRebuildsOnTheSlidersReleaseAndTheZeroMarksDoubleClick)
{
    // A square of 10 by 10 from (5, 5) to (15, 15). The last point repeats the first, and JoinEnds
    // then closes the contour.
    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D({5, 5});
    for (gePoint2 p : {gePoint2{15, 5}, gePoint2{15, 15}, gePoint2{5, 15}, gePoint2{5, 5}})
        contour->LineTo2D(p);
    contour->JoinEnds();
    auto object = std::make_unique<kcCadContour>(std::move(contour));
    // Taken before the move, because the layer owns the object afterwards and the selection below
    // still needs its address.
    kcCadContour* rectangle = object.get();
    document->GetLayers().GetLayers().front()->AddObject(std::move(object), true);
    {
        uiShapeForm form(document.get(), false);
        FormWindow window(form, uiShapeForm::kTemplateId);
        ASSERT_TRUE(window.InitDialog());
        window.show();
        // The mouse events below go to real controls, so the window must be on the screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        document->AddToSelection(rectangle);
        // The check is set and the command sent by hand, the two things a user's click would bring
        // about.
        window.SetCheck(uiShapeForm::Flat, 1);
        form.OnCommand(uiShapeForm::Flat);
        form.OnCommand(uiShapeForm::Calculate);
        ASSERT_TRUE(form.HasShape());
        // Fetches the model from the form on each call, so it reads the shape as last rebuilt. The
        // middle cell is sampled because it lies well inside the shape.
        const auto height = [&form] {
            const cmMeshModel& shape = *form.GetCache()->GetModel();
            return shape.GetHeight(shape.GetColumns() / 2, shape.GetRows() / 2);
        };
        EXPECT_FLOAT_EQ(height(), 0.0f);

        QWidget* slider = window.Control(uiShapeForm::BaseSlider);
        // Three pixels from the right end is close to the slider's largest value, far enough from
        // 0 for the checks below.
        const QPoint near(slider->width() - 3, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, near);
        // Dragging only writes the number.
        EXPECT_FLOAT_EQ(height(), 0.0f);
        EXPECT_NE(window.GetControlText(uiShapeForm::BaseHeight), "0.0");
        QTest::mouseRelease(slider, Qt::LeftButton, {}, near);
        // The exact height depends on the slider's width in pixels, so the test asks only for more
        // than 4 here and then for agreement with the form's own setting.
        EXPECT_GT(height(), 4.0f);
        EXPECT_FLOAT_EQ(height(), form.GetSettings().GetBaseHeight());

        QTest::mouseDClick(window.Control(uiShapeForm::BaseZeroMark), Qt::LeftButton, {}, QPoint(1, 1));
        // The zero mark writes a plain "0", without the decimal of the "0.0" compared above.
        EXPECT_EQ(window.GetControlText(uiShapeForm::BaseHeight), "0");
        EXPECT_FLOAT_EQ(height(), 0.0f);
        window.ReleaseForm();
    }
}

// The tilt angle's slider edit: dragging its pop-up only writes the number, the pop-up closing
// builds the shape at that angle.
TEST_F(ModellingJobWindows, TheTiltAnglesPopUpClosingRebuildsTheShape)
{
    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D({5, 5});
    for (gePoint2 p : {gePoint2{15, 5}, gePoint2{15, 15}, gePoint2{5, 15}, gePoint2{5, 5}})
        contour->LineTo2D(p);
    contour->JoinEnds();
    auto object = std::make_unique<kcCadContour>(std::move(contour));
    // Selected before the layer takes it over; moving the unique_ptr does not change the object's
    // address.
    document->AddToSelection(object.get());
    document->GetLayers().GetLayers().front()->AddObject(std::move(object), true);
    uiShapeForm form(document.get(), false);
    FormWindow window(form, uiShapeForm::kTemplateId);
    ASSERT_TRUE(window.InitDialog());
    window.SetCheck(uiShapeForm::Tilt, 1);
    form.OnCommand(uiShapeForm::Tilt);
    // Stands in for measuring along the square's lower edge, from (5, 5) to (15, 5). The shape has
    // to exist after it, as the cache is read next.
    form.OnMeasureResult({5, 5}, {15, 5}, false);
    ASSERT_NE(form.GetCache(), nullptr);
    // Kept so that the test can show the pop-up's movement leaves the shape's angle alone,
    // whatever it was.
    const double before = form.GetCache()->GetParameters().GetTiltAngle();
    auto* field = dynamic_cast<utSliderEdit*>(window.Control(uiShapeForm::TiltAngle));
    ASSERT_NE(field, nullptr);
    // Fifths of a degree: position 125 is 25 degrees.
    field->OnPopupPosition(125);
    EXPECT_EQ(window.GetControlText(uiShapeForm::TiltAngle), "25.0");
    EXPECT_EQ(form.GetCache()->GetParameters().GetTiltAngle(), before);
    // Closing at the same position is what applies it: 125 divided by 5 gives the 25 degrees now
    // found in the shape.
    field->OnPopupClosed(125);
    EXPECT_DOUBLE_EQ(form.GetCache()->GetParameters().GetTiltAngle(), 25.0);
    window.ReleaseForm();
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // Returning false lets the event go on to the widget, so counting does not stop it from
    // painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// The drawing toolbox's panel shows the block's size under its groups; the modelling panel is
// painted again once when a node is selected.
TEST_F(ModellingJobWindows, TheToolboxPanelsShowTheBlockSizeAndRepaintOnASelectedNode)
{
    ASSERT_TRUE(block.SetBlock(true, 100, 50, 12.7, 0, {0, 0}, 0));
    // Declared before the toolboxes and their areas, so it is destroyed after them.
    uiToolboxInfoPainters painters({96, 96, 13});
    KorvaneToolbox drawing, modelling;
    std::unique_ptr<QScrollArea> drawingArea(MakeTaskPanelArea(drawing));
    std::unique_ptr<QScrollArea> modellingArea(MakeTaskPanelArea(modelling));
    // The callbacks hold the areas by reference, so they may run only while the areas live. The
    // drawing panel also gives its content height, while the modelling panel gives just a repaint.
    painters.Give(
        IKorvaneAppShell::Toolbox::Drawing, drawing, [&drawingArea] { drawingArea->widget()->update(); },
        [&drawingArea] { return drawingArea->widget()->sizeHint().height(); });
    painters.Give(IKorvaneAppShell::Toolbox::Modelling, modelling,
                  [&modellingArea] { modellingArea->widget()->update(); });
    for (KorvaneToolbox* toolbox : {&drawing, &modelling}) {
        toolbox->SetCompactMargins(true);
        toolbox->GetPanel().AddGroup(1).caption = "Drawing";
    }
    drawingArea->resize(245, 650);
    drawingArea->show();
    auto* panel = static_cast<QtTaskPanel*>(drawingArea->widget());
    // The panel is laid out again for its new size and group before the grab.
    panel->Reposition();
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*panel), "drawing-toolbox-model-size", 40));

    cmObjectNode* node = AddComponent("Leaf");
    // Makes sure the node starts unselected, so that selecting it below is a real change.
    models->DeselectAll();
    modellingArea->resize(245, 400);
    modellingArea->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(modellingArea.get()));
    ASSERT_TRUE(painters.Components().AttachTree(models));
    // Lets the paints from showing the window and attaching the tree finish before the counter is
    // installed; otherwise they would be counted as well.
    QCoreApplication::processEvents();
    PaintCounter counter;
    modellingArea->widget()->installEventFilter(&counter);
    node->SetSelected(true);
    QCoreApplication::processEvents();
    // Qt merges several waiting updates into one paint, so this shows that the selection led to a
    // repaint, not how often one was requested.
    EXPECT_EQ(counter.paints, 1);
    // The painters let go of the component tree before the toolboxes are emptied and the test's
    // objects are destroyed.
    painters.Components().DetachTree();
    drawing.RemoveAll();
    modelling.RemoveAll();
}

} // namespace
