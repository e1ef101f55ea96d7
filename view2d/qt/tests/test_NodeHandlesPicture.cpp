// The node-editing tool's handles on the Qt surface: smooth nodes blue, corners black, the start
// green, control points with their lines and a straight span's grey middle; and the picture put
// back exactly when a drag is let go within the pick tolerance.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "geometry/kdContour.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcHandleEditTool.h"
#include "view2d/kcSnapManager.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

TEST(NodeHandlesPicture, SmoothCornerAndStartNodesMatchTheGoldenPictureAndADragLeavesNoTrace)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 10, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    kcSnapSettings& snapping = kcSnapManager::Get().GetSettings();
    snapping.snapGeometry = snapping.snapConstraints = snapping.snapJobCentreAndCorners = false;
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);

    // A line to (60, 100), a Bezier to a smooth joint at (140, 100) (tangents along x), one to a
    // corner at (220, 100), and a last Bezier turning up.
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddLine2D({20, 60}, {60, 100});
    contour->BezierTo2D({140, 100}, {80, 140}, {110, 100});
    contour->BezierTo2D({220, 100}, {170, 100}, {200, 60});
    contour->BezierTo2D({270, 160}, {250, 110}, {260, 150});
    auto owned = std::make_unique<kcCadContour>(std::move(contour));
    kcCadContour* vector = owned.get();
    ASSERT_TRUE(document.GetLayerManager()->GetActiveLayer()->AddObject(std::move(owned), false));
    document.GetSelection().Add(vector, true, false);

    // A white 300 x 200 view, one pixel a job unit.
    CadSurfaceView surface;
    surface.ResizePicture(300, 200);
    kcCadView& view = surface.View();
    view.SetDocument(&document);
    view.SetMapping({0, 0}, 1);
    document.ActivateTool("kcHandleEditTool");
    auto* tool = dynamic_cast<kcHandleEditTool*>(document.GetActiveTool());
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->GetHandleList(), nullptr);
    view.Invalidate(true);
    surface.PaintPending();
    EXPECT_TRUE(testsupport::MatchesGolden(surface.Picture(), "view2d-node-handles"));

    // The corner pressed (now selected and drawn so), dragged about, let go near where it was.
    auto at = [&view](const gePoint2& p) { return view.WorldToScreen(p); };
    const utPixelPoint press = at({220, 100});
    tool->LButtonDown(&view, kMouseLeft, press.x, press.y, view.ScreenToWorld(press));
    view.Invalidate(true);
    surface.PaintPending();
    const QImage before = surface.Picture().copy();
    for (const gePoint2 p : {gePoint2{230, 120}, gePoint2{250, 140}, gePoint2{220.5, 100.5}}) {
        const utPixelPoint px = at(p);
        tool->MouseMove(&view, kMouseLeft, px.x, px.y, view.ScreenToWorld(px));
    }
    const utPixelPoint release = at({220.5, 100.5});
    tool->LButtonUp(&view, 0, release.x, release.y, view.ScreenToWorld(release));
    surface.PaintPending();
    EXPECT_EQ(surface.Picture(), before) << "the cancelled drag is taken off pixel for pixel";
    kcSnapManager::Get().Reset();
}

} // namespace
