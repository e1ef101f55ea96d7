// The star tool's XOR preview on the Qt surface: its picture, and the picture put back exactly
// when the drag is cancelled.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "document/KorvaneCadDoc.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/kcShapeTools.h"
#include "view2d/qt/CadSurfaceView.h"
#include "view2d/tests/DrawingFormFakes.h"

namespace {

TEST(ShapeToolPictures, AStarPreviewMatchesTheGoldenPictureAndLeavesNoTrace)
{
    testsupport::ScopedSettings settings;
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    drawingfakes::Shell shell;
    auto* form = shell.Show<drawingfakes::StarForm>();
    form->points = 5;
    form->percentage = 50;

    // A white 300 x 200 view, one pixel a job unit.
    CadSurfaceView surface;
    surface.ResizePicture(300, 200);
    kcCadView& view = surface.View();
    view.SetMapping({0, 0}, 1);
    surface.PaintPending();
    const QImage before = surface.Picture().copy();

    kcDrawStarTool tool("kcDrawStarTool", &document, 478);
    tool.LButtonDown(&view, kMouseLeft, 150, 100, view.ScreenToWorld({150, 100}));
    for (const utPixelPoint at : {utPixelPoint{160, 95}, utPixelPoint{175, 85}, utPixelPoint{190, 70}})
        tool.MouseMove(&view, kMouseLeft, at.x, at.y, view.ScreenToWorld(at));
    EXPECT_TRUE(testsupport::MatchesGolden(surface.Picture(), "view2d-star-preview"));

    tool.KeyDown(&view, kcDrawTool::kKeyEscape, 1, 0, 190, 70, view.ScreenToWorld({190, 70}));
    EXPECT_EQ(surface.Picture(), before) << "the preview is taken off pixel for pixel";
    EXPECT_FALSE(tool.IsCaptured());
    EXPECT_FALSE(shell.drawing.HasForm());
}

} // namespace
