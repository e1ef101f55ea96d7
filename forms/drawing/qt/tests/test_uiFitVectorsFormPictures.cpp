// The bitmap-tracing form in its real window over a sixteen-colour bitmap with four colours
// checked, and the bitmap in the 2D view while the form shows its threshold.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/qt/FormWindow.h"
#include "app/qt/utColourPopup.h"
#include "cad/kcCadBitmap.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/uiFitVectorsForm.h"
#include "foundation/imaging/KorvaneImage.h"
#include "import/TraceSettings.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcSnapManager.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

using Form = uiFitVectorsForm;

// Sixteen squares of 8 x 8 pixels in sixteen colours: reds across, greens up, blues alternating.
std::unique_ptr<KorvaneImage> SixteenSquares()
{
    auto image = std::make_unique<KorvaneImage>(32, 32, 8);
    // Starting from the image's own palette keeps the entries past the first sixteen as they were;
    // no pixel uses them.
    std::vector<utPaletteEntry> palette = image->GetPalette();
    // k / 4 and k % 4 together identify k, so no two of the sixteen colours are equal. Entry 5,
    // for example, gets red 200, green 80 and blue 80.
    for (int k = 0; k < 16; ++k)
        palette[size_t(k)] = {static_cast<uint8_t>(k % 2 ? 200 : 30), static_cast<uint8_t>((k / 4) * 80),
                              static_cast<uint8_t>((k % 4) * 80), 0};
    image->SetPaletteEntries(palette.data(), int(palette.size()));
    // Each 8 x 8 square takes one index, four squares to a row: pixel (9, 17) gets 2 * 4 + 1 = 9.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image->SetPixelIndex(x, y, static_cast<uint8_t>((y / 8) * 4 + x / 8));
    return image;
}

class FitVectorsPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0));
        kcSnapManager::Get().Reset();
        // These values outlive a form, so they are put back to their defaults; otherwise one
        // test's choices would show in the next one's picture.
        Form::Program() = Form::Values{};
        // Also kept outside the fixture, and fixed here for the same reason.
        SetTraceCornerLimit(1.0);
        document = std::make_unique<KorvaneCadDoc>(&manager);
        surface.ResizePicture(200, 160);
        surface.View().SetDocument(document.get());
        surface.View().SetMapping({0, 0}, 2);
        auto bitmap = std::make_unique<kcCadBitmap>(SixteenSquares(), gePoint2{10, 10}, 64, 64, "squares");
        // Taken before the move below hands the bitmap to the layer; the pointer does not own it.
        placed = bitmap.get();
        ASSERT_TRUE(document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(bitmap), true));
        // Each test builds its form after this, on a document whose selected object is the bitmap.
        document->GetSelection().Add(placed, true, false);
    }
    void TearDown() override { kcSnapManager::Get().Reset(); }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    mcToolpathManager manager;
    CadSurfaceView surface;
    // Goes before the surface and the manager, as members are destroyed in reverse order.
    std::unique_ptr<KorvaneCadDoc> document;
    kcCadBitmap* placed = nullptr;
};

TEST_F(FitVectorsPictures, SixteenSwatchesWithFourChecked)
{
    Form form(document.get());
    form.SetBackgroundColour(0xF0F0F0);
    FormWindow window(form, Form::kTemplateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    // Sixteen is also the most colours a table may hold (kMaxColours), so every swatch is in use.
    ASSERT_EQ(form.GetColourCount(), 16);
    for (int box : {0, 5, 10, 15}) {
        // Setting the check changes only the control; the command that follows lets the form read
        // it, as a user's click would.
        window.SetCheck(Form::CheckId(box), 1);
        form.OnCommand(Form::CheckId(box));
    }
    // Bit i stands for box i: 0x1 + 0x20 + 0x400 + 0x8000 = 0x8421.
    EXPECT_EQ(form.CheckedBoxes(), 0x8421u);
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "fit-vectors-form", 60));
}

// A click on a swatch checks or clears its box at once: the swatch is no colour picker.
TEST_F(FitVectorsPictures, ASwatchClickTogglesItsBoxWithoutAColourPopUp)
{
    Form form(document.get());
    FormWindow window(form, Form::kTemplateId);
    ASSERT_TRUE(window.InitDialog());
    window.resize(window.TemplateSize());
    // The click below is a real mouse event sent to the widget, so the window has to be shown
    // first.
    window.show();
    QWidget* swatch = window.Control(Form::SwatchId(1));
    ASSERT_NE(swatch, nullptr);
    ASSERT_TRUE(swatch->isVisible());
    // Read before the clicks, to prove afterwards that they left the swatch's colour alone.
    const std::uint32_t colour = window.GetColour(Form::SwatchId(1));
    // The first click checks box 1, which is bit 1 or 0x2, and the second clears it again.
    for (int check : {1, 0}) {
        QTest::mouseClick(swatch, Qt::LeftButton);
        EXPECT_EQ(window.findChild<utColourPopup*>(), nullptr);
        EXPECT_EQ(window.GetCheck(Form::CheckId(1)), check);
        EXPECT_EQ(form.CheckedBoxes(), check ? 0x2u : 0u);
    }
    EXPECT_EQ(window.GetColour(Form::SwatchId(1)), colour); // the form's colour, not one chosen
}

TEST_F(FitVectorsPictures, TheBitmapInThresholdPreview)
{
    Form form(document.get());
    FormWindow window(form, Form::kTemplateId);
    ASSERT_TRUE(window.InitDialog());
    // Both radios are set by hand before the command, so the form's handler finds exactly one of
    // them checked.
    window.SetCheck(Form::ColoursRadio, 0);
    window.SetCheck(Form::ThresholdRadio, 1);
    form.OnCommand(Form::ThresholdRadio);
    window.SetPos(Form::ModeSlider, 30);
    // Moving the slider does not itself tell the form; the scroll notification does.
    form.OnCommand(Form::ModeSlider, utNotify::Scroll);
    // The view's pending repaint has to run before the picture is read, or the comparison would
    // see the earlier drawing.
    surface.PaintPending();
    EXPECT_TRUE(testsupport::MatchesGolden(surface.Picture(), "bitmap-threshold-preview"));
}

} // namespace
