// The measure form in its real window with an arc picked, and the extend form's preview on the
// Qt surface: their pictures, and the preview taken off pixel for pixel.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>

#include "app/qt/FormWindow.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/uiExtendForm.h"
#include "forms/drawing/uiMeasureForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcSnapManager.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

// Drives the measure and extend forms over a real 2D view and compares what they show with stored
// pictures. SetUp puts a line and a half circle into the document's active layer and paints them,
// so both tests start from the same drawn surface. Mouse events go to the view rather than to the
// forms, and the outcome is read back from the form window's controls or from the surface's
// pixels. The snap manager is shared beyond the fixture, so it is reset before and after each
// test.
class MeasureExtendPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0));
        kcSnapManager::Get().Reset();
        document = std::make_unique<KorvaneCadDoc>(&manager);
        // A white 300 x 200 view, two pixels a job unit.
        surface.ResizePicture(300, 200);
        view().SetDocument(document.get());
        view().SetMapping({0, 0}, 2);
        // An open line and an open half circle round (80, 20).
        auto line = std::make_unique<kcCadPolyline>();
        // The first point added to an empty polyline only sets its start; the second makes the
        // segment.
        line->AddLineTo({10, 20});
        line->AddLineTo({40, 20});
        auto arc = std::make_unique<kcCadPolyline>();
        arc->AddLineTo({70, 20});
        // A bulge of 1.0 is a half turn, here counterclockwise: radius 10, with its lowest point
        // at (80, 10).
        arc->AddArcTo({90, 20}, 1.0);
        kcCadLayer* layer = document->GetLayerManager()->GetActiveLayer();
        ASSERT_TRUE(layer->AddObject(std::move(line), true));
        ASSERT_TRUE(layer->AddObject(std::move(arc), true));
        surface.PaintPending();
    }
    void TearDown() override { kcSnapManager::Get().Reset(); }
    kcCadView& view() { return surface.View(); }
    void MoveTo(gePoint2 point)
    {
        const utPixelPoint at = view().WorldToScreen(point);
        view().OnMouseMove(0, at.x, at.y);
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    mcToolpathManager manager;
    CadSurfaceView surface;
    // Declared last and so destroyed first, while the manager it points to still exists.
    std::unique_ptr<KorvaneCadDoc> document;
};

TEST_F(MeasureExtendPictures, TheMeasureFormWithAnArcPicked)
{
    uiMeasureForm form(document.get());
    FormWindow window(form, uiMeasureForm::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    window.SetCheck(uiMeasureForm::TwoPointsRadio, 0);
    window.SetCheck(uiMeasureForm::ObjectRadio, 1);
    form.OnCommand(uiMeasureForm::ObjectRadio);
    // Half a unit, or one screen pixel, inside the arc's lowest point. The expected 10.0 is thus
    // the arc's own radius, not the 9.5 from its centre to the click.
    const utPixelPoint at = view().WorldToScreen({80, 10.5});
    view().OnLButtonDown(kcMouseKeys::LeftButton, at.x, at.y);
    view().OnLButtonUp(0, at.x, at.y);
    EXPECT_EQ(window.GetControlText(uiMeasureForm::ArcRadius), "10.0 mm");
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "measure-form-arc", 60));
}

TEST_F(MeasureExtendPictures, TheExtensionPreviewIsDottedGreenXor)
{
    // A deep copy, so that later drawing on the surface cannot change it.
    const QImage before = surface.Picture().copy();
    uiExtendForm form(document.get());
    // One unit short of the line's end at (40, 20), close enough for the form to take up the line.
    MoveTo({39, 20});
    ASSERT_FALSE(form.GetFirst().IsEmpty());
    EXPECT_TRUE(testsupport::MatchesGolden(surface.Picture(), "extend-preview"));
    // More than 40 units from either contour, so nothing is left to preview.
    MoveTo({60, 60});
    EXPECT_EQ(surface.Picture(), before) << "the preview is taken off pixel for pixel";
}

} // namespace
