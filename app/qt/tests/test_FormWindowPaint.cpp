// How a form paints, offscreen: its background colour (pure red while none was set), its images
// only while their state is not 0 (those in a group box painted by the box), and the colour rule of
// its statics and buttons (the group box holding a control's centre gives it the box's colour).
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>

#include "app/qt/FormWindow.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

using Kind = utControlKind;

constexpr int kPicture = 60120;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr QRgb kOutsideImage = qRgb(0, 0, 200);
constexpr QRgb kInsideImage = qRgb(200, 0, 200);

// No texts, so that the pictures hold no font.
utDialogTemplate Picture()
{
    utDialogTemplate t(kPicture, 80, 48);
    t.Add(Kind::GroupBox, 201, {40, 2, 38, 44});
    t.Add(Kind::Static, 202, {4, 4, 30, 10});
    t.Add(Kind::Static, 203, {44, 8, 30, 10});
    t.AddImage(204, {4, 20, 12, 12});
    t.AddImage(205, {44, 24, 12, 12});
    t.Add(Kind::Static, -1, {60, 38, 16, 6}); // in the box, without an id
    return t;
}

// An 8 by 8 bitmap resource of one opaque colour (blue, green, red, alpha bytes).
utBitmapResource Solid(QRgb colour)
{
    utBitmapResource bitmap;
    bitmap.width = bitmap.height = 8;
    for (int i = 0; i < 64; ++i)
        bitmap.bits.insert(bitmap.bits.end(),
                           {static_cast<std::uint8_t>(qBlue(colour)), static_cast<std::uint8_t>(qGreen(colour)),
                            static_cast<std::uint8_t>(qRed(colour)), 255});
    return bitmap;
}

// A self-painted form's window over the picture template, with solid bitmaps for its images.
struct Painted {
    bool registered = [] {
        RegisterDialogTemplate(&Picture);
        RegisterBitmapResource(204, Solid(kOutsideImage));
        RegisterBitmapResource(205, Solid(kInsideImage));
        return true;
    }();
    utTaskPanelDlg form; // no template id: the form paints itself
    FormWindow window{form, kPicture};
    Painted()
    {
        EXPECT_TRUE(window.InitDialog());
        window.SetGroupBoxColour(201, kWhite);
    }

    QPoint Centre(int id) const { return window.Control(id)->geometry().center(); }
    QPoint UnnamedCentre() const { return QPoint(window.BaseUnitX() * 68 / 4, window.BaseUnitY() * 41 / 8); }
    QPoint ImageCentre(int id) const
    {
        const utTaskPanelDlgImage* image = form.FindImage(id);
        return QPoint(image->rect.left + 4, image->rect.top + 4); // inside its 8 pixels
    }
};

QRgb At(const QImage& image, QPoint point) { return (image.pixel(point) & 0xFFFFFFu) | 0xFF000000u; }

TEST(FormWindowPaint, AnUnsetColourPaintsPureRedAndAControlInABoxTakesTheBoxsColour)
{
    Painted p;
    ASSERT_NE(p.form.FindImage(205), nullptr);
    EXPECT_TRUE(p.form.FindImage(205)->inBox);
    EXPECT_FALSE(p.form.FindImage(204)->inBox);
    const QImage picture = testsupport::GrabWidget(p.window);

    EXPECT_EQ(At(picture, {1, 1}), qRgb(255, 0, 0));
    EXPECT_EQ(At(picture, p.Centre(202)), qRgb(255, 0, 0));     // outside the box: the form's colour
    EXPECT_EQ(At(picture, p.Centre(203)), qRgb(255, 255, 255)); // inside: the box's
    EXPECT_EQ(At(picture, p.UnnamedCentre()), qRgb(255, 255, 255));
    EXPECT_EQ(At(picture, p.ImageCentre(204)), kOutsideImage);
    EXPECT_EQ(At(picture, p.ImageCentre(205)), kInsideImage);
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "form-base-unset-colour"));
}

TEST(FormWindowPaint, ImagesArePaintedOnlyWhileTheirStateIsNotZero)
{
    Painted p;
    p.form.SetBackgroundColour(0x00A000); // green
    EXPECT_EQ(p.form.SetImageState(204, 0), 1);
    EXPECT_EQ(p.form.SetImageState(205, 0), 1);
    const QImage off = testsupport::GrabWidget(p.window);
    EXPECT_EQ(At(off, p.ImageCentre(204)), qRgb(0, 160, 0));
    EXPECT_EQ(At(off, p.ImageCentre(205)), qRgb(255, 255, 255));
    EXPECT_EQ(At(off, p.Centre(202)), qRgb(0, 160, 0)); // the statics follow the new colour
    EXPECT_EQ(At(off, p.Centre(203)), qRgb(255, 255, 255));
    EXPECT_EQ(At(off, p.UnnamedCentre()), qRgb(255, 255, 255));
    EXPECT_TRUE(testsupport::MatchesGolden(off, "form-base-images-off"));

    // Any state but 0 draws, in the box as outside it.
    p.form.SetImageState(204, 3);
    p.form.SetImageState(205, -1);
    const QImage on = testsupport::GrabWidget(p.window);
    EXPECT_EQ(At(on, p.ImageCentre(204)), kOutsideImage);
    EXPECT_EQ(At(on, p.ImageCentre(205)), kInsideImage);
}

TEST(FormWindowPaint, ANewBoxColourRepaintsTheControlsInsideIt)
{
    Painted p;
    p.form.SetBackgroundColour(0xFF0000);      // blue
    p.window.SetGroupBoxColour(201, 0x00FFFF); // yellow
    std::uint32_t colour = 0;
    ASSERT_TRUE(p.window.ControlColour(203, colour));
    EXPECT_EQ(colour, 0x00FFFFu);
    ASSERT_TRUE(p.window.ControlColour(202, colour));
    EXPECT_EQ(colour, 0xFF0000u);
    EXPECT_FALSE(p.window.ControlColour(201, colour)); // a box is no static or button
    const QImage picture = testsupport::GrabWidget(p.window);
    EXPECT_EQ(At(picture, p.Centre(203)), qRgb(255, 255, 0));
    EXPECT_EQ(At(picture, p.UnnamedCentre()), qRgb(255, 255, 0));
    EXPECT_EQ(At(picture, p.Centre(202)), qRgb(0, 0, 255));
}

TEST(FormWindowPaint, ADialogWithItsOwnTemplateIsNotFilledWithTheFormsColour)
{
    RegisterDialogTemplate(&Picture);
    utTaskPanelDlg dialog(kPicture); // given its template: the dialog's own background
    FormWindow window(dialog);
    ASSERT_TRUE(window.InitDialog());
    const QImage picture = testsupport::GrabWidget(window);
    EXPECT_NE(At(picture, {1, 1}), qRgb(255, 0, 0));
    std::uint32_t colour = 0;
    EXPECT_FALSE(window.ControlColour(202, colour));
}

} // namespace
