// The three sweep forms in their real windows: templates 964, 969 and 510 built, and the pictures
// hold.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

#include "app/KorvaneToolbox.h"
#include "app/qt/FormWindow.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/tests/SweepJob.h"
#include "forms/modelling/ui2RailSweepForm.h"
#include "forms/modelling/uiExtrudeForm.h"
#include "forms/modelling/uiTwoRailSweepForm.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "shapes/shpDriveRail.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

using SweepFormWindows = modellingtest::ModellingJob;

template <class Form> void ExpectPicture(Form& form, int templateId, const char* golden)
{
    // As the modelling toolbox gives it.
    form.SetBackgroundColour(KorvaneTaskPanelPaintManager::kStandardFormBackground);
    FormWindow window(form, templateId);
    ASSERT_TRUE(window.IsBuilt());
    ASSERT_TRUE(window.InitDialog());
    window.resize(window.TemplateSize());
    // Text is drawn by the platform's font engine: a few pixels of its edges may differ.
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), golden, 40));
    window.ReleaseForm();
}

TEST_F(SweepFormWindows, TheExtrudeFormAndThePictureHolds)
{
    uiExtrudeForm form(document.get(), GUID::Null());
    ExpectPicture(form, uiExtrudeForm::kTemplateId, "extrude-form");
    EXPECT_EQ(form.GetComponentName(), "Component 1");
}

TEST_F(SweepFormWindows, TheTwoRailSweepFormAndThePictureHolds)
{
    uiTwoRailSweepForm form(document.get());
    ExpectPicture(form, uiTwoRailSweepForm::kTemplateId, "two-rail-sweep-form");
}

TEST_F(SweepFormWindows, TheSelectionSweepFormAndThePictureHolds)
{
    ui2RailSweepForm form(document.get());
    ExpectPicture(form, ui2RailSweepForm::kTemplateId, "selection-sweep-form");
}

// A view that paints into a picture, scale job units a pixel, with the job point (x0, y0) at the
// top left corner and y growing upwards.
class PictureView : public IKorvaneGraphicsView {
public:
    PictureView(int width, int height, double scale, gePoint2 topLeft)
        : picture(width, height, QImage::Format_RGB32), m_scale(scale), m_topLeft(topLeft)
    {
        picture.fill(Qt::black);
        m_painter = std::make_unique<QPainter>(&picture);
    }
    void SetPen(uint32_t colour, bool, bool) override
    {
        m_colour = colour;
        m_painter->setPen(Colour(colour));
    }
    uint32_t GetPenColour() override { return m_colour; }
    void DrawPolyline(const gePoint2* points, int count, bool) override
    {
        std::vector<QPointF> pixels;
        for (int i = 0; i < count; ++i)
            pixels.push_back(Pixel(points[i]));
        m_painter->drawPolyline(pixels.data(), int(pixels.size()));
    }
    void DrawPointArray(const std::vector<gePoint2>& points, int count, bool x) override
    {
        DrawPolyline(points.data(), count, x);
    }
    void DrawMarker(const gePoint2& point, int half, uint32_t colour, bool, bool filled, uint32_t fill) override
    {
        const QPointF at = Pixel(point);
        const QRectF square(at.x() - half, at.y() - half, 2 * half, 2 * half);
        if (filled)
            m_painter->fillRect(square, Colour(fill));
        m_painter->setPen(Colour(colour));
        m_painter->drawRect(square);
        m_painter->setPen(Colour(m_colour));
    }
    double PixelsToWorld(int pixels) override { return pixels * m_scale; }
    utPixelPoint WorldToScreen(const gePoint2& p) override
    {
        const QPointF at = Pixel(p);
        return {int(at.x()), int(at.y())};
    }
    void SetColour(int32_t) override {}
    void DrawPolylineAtHeight(const gePoint2*, double, int) override {}
    QImage Finish()
    {
        m_painter.reset();
        return picture;
    }

    QImage picture;

private:
    static QColor Colour(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
    QPointF Pixel(const gePoint2& p) const { return {(p.x - m_topLeft.x) / m_scale, (m_topLeft.y - p.y) / m_scale}; }

    double m_scale;
    gePoint2 m_topLeft;
    uint32_t m_colour = 0;
    std::unique_ptr<QPainter> m_painter;
};

using SweepDrawing = sweeptest::SweepJob;

TEST_F(SweepDrawing, ARailWithTwoSectionsAndThePictureHolds)
{
    // The window outlives the form, whose closing still reads it.
    testsupport::FakeDialogWindow window{uiExtrudeForm::kTemplateId};
    uiExtrudeForm form(document.get(), GUID::Null());
    form.Attach(&window);
    form.OnInitDialog();
    // One rail 120 pixels long at 0.1 mm a pixel, the tent section on both its ends.
    kcCadContour* rail = AddVector({{2, 10}, {14, 10}});
    kcCadContour* section = AddSection();
    Select({rail});
    form.OnCommand(uiExtrudeForm::SelectRails);
    Select({section});
    ASSERT_TRUE(form.AddSectionAt({8, 10}, 0.4));
    ASSERT_EQ(form.GetRails()[0]->GetSections().size(), 2u);
    PictureView view(160, 80, 0.1, {0, 14});
    form.OnDraw(document.get(), &view, false);
    const QImage picture = view.Finish();
    // The colours of the parts, where they stand.
    EXPECT_EQ(picture.pixelColor(40, 40), QColor(255, 150, 50)) << "the rail between its chevrons";
    EXPECT_EQ(picture.pixelColor(80, 40), QColor(180, 180, 180)) << "the middle chevron's point";
    EXPECT_EQ(picture.pixelColor(60, 35), QColor(220, 220, 220)) << "a width line";
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "sweep-rail-sections"));
}

} // namespace
