// The dimensioning form in its real window, and the tool's rubber band on the Qt surface: the
// form's picture, and the band of each mode taken off pixel for pixel.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "app/qt/FormWindow.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/uiDimensioningForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcDimensioningModes.h"
#include "view2d/kcSnapManager.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

class DimensioningFormWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One font file for the font list, so that the picture does not depend on the system's faces.
        static const int font = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        ASSERT_GE(font, 0);
        ASSERT_TRUE(block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0));
        kcSnapManager::Get().Reset();
        savedFonts = uiDimensioningForm::ReplaceFontSources(
            {[] { return std::vector<std::string>{"DejaVu Sans"}; }, [] { return std::vector<std::string>{}; }});
        document = std::make_unique<KorvaneCadDoc>(&manager);
        // A white 300 x 200 view, two pixels a job unit, with an open half circle round (80, 20).
        surface.ResizePicture(300, 200);
        view().SetDocument(document.get());
        view().SetMapping({0, 0}, 2);
        auto arc = std::make_unique<kcCadPolyline>();
        arc->AddLineTo({90, 20});
        arc->AddArcTo({70, 20}, 1.0);
        ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(arc), true));
        surface.PaintPending();
    }
    void TearDown() override
    {
        uiDimensioningForm::ReplaceFontSources(savedFonts);
        kcSnapManager::Get().Reset();
    }
    kcCadView& view() { return surface.View(); }
    void MoveTo(gePoint2 point)
    {
        const utPixelPoint at = view().WorldToScreen(point);
        view().OnMouseMove(0, at.x, at.y);
    }
    void ClickAt(gePoint2 point)
    {
        MoveTo(point);
        const utPixelPoint at = view().WorldToScreen(point);
        view().OnLButtonDown(kcMouseKeys::LeftButton, at.x, at.y);
        view().OnLButtonUp(0, at.x, at.y);
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    uiDimensioningForm::FontSources savedFonts;
    mcToolpathManager manager;
    CadSurfaceView surface;
    std::unique_ptr<KorvaneCadDoc> document;
};

TEST_F(DimensioningFormWindow, TheFormAsItOpens)
{
    uiDimensioningForm form(document.get());
    FormWindow window(form, uiDimensioningForm::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_EQ(window.GetCheck(uiDimensioningForm::AlignedButton), 1);
    EXPECT_EQ(window.GetControlText(uiDimensioningForm::TextHeight), "0.2");
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "dimensioning-form", 60));
}

// Each mode's band while its points are being placed, on the real surface: after the moves and
// the tool's final erase the picture is the clean one again, pixel for pixel.
TEST_F(DimensioningFormWindow, EveryBandIsTakenOffPixelForPixel)
{
    const QImage clean = surface.Picture().copy();
    uiDimensioningForm form(document.get());
    FormWindow window(form, uiDimensioningForm::kTemplateId);
    ASSERT_TRUE(window.InitDialog());
    // Text 6 high: arrows 3 wide and 4.854 long.
    window.SetControlText(uiDimensioningForm::TextHeight, "6");
    form.OnCommand(uiDimensioningForm::TextHeight, utNotify::KillFocus);
    ASSERT_EQ(form.GetArrowWidth(), 3);
    struct Case {
        int button;
        std::vector<gePoint2> clicks;
        gePoint2 last;
        const char* golden; // the band before the erase, or none
    } cases[] = {
        {uiDimensioningForm::AlignedButton, {{20, 60}, {60, 70}}, {45, 85}, "dimension-band-aligned"},
        {uiDimensioningForm::AngleButton, {{20, 40}, {50, 40}, {20, 80}}, {45, 70}, nullptr},
        {uiDimensioningForm::ArcButton, {{80, 30.5}}, {88, 38}, "dimension-band-arc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(document->ActivateTool("kcDimensioningTool"));
        form.OnCommand(c.button);
        for (const gePoint2& p : c.clicks)
            ClickAt(p);
        for (gePoint2 p : {gePoint2{100, 90}, gePoint2{30, 30}, gePoint2{81, 31}, c.last})
            MoveTo(p);
        EXPECT_NE(surface.Picture(), clean) << "the band shows";
        if (c.golden) {
            EXPECT_TRUE(testsupport::MatchesGolden(surface.Picture(), c.golden));
        }
        document->ActivateSelectTool(0, 0);
        EXPECT_EQ(surface.Picture(), clean);
    }
}

} // namespace
