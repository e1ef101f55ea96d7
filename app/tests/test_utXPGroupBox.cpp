// The themed group box without its widget: the rectangles of its styles, the caption rule, and
// which colour changes reach the owner form's record of the box (and so the controls inside it).
#include <gtest/gtest.h>

#include "app/utXPGroupBox.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

class FakeBoxWindow : public utIXPGroupBoxWindow {
public:
    std::string GetWindowText() const override { return text; }
    void Redraw() override { ++redraws; }
    std::string text = "Tool";
    int redraws = 0;
};

TEST(XPGroupBox, StylesOneAndTwoWithoutCaptionStartSixPixelsDown)
{
    utXPGroupBox box;
    box.SetStyle(2);
    const utXPGroupBoxLayout layout = box.Layout(100, 60, 0, 0); // no window: no caption
    EXPECT_TRUE(layout.captionText.empty());
    EXPECT_EQ(layout.area, (utRect{1, 7, 99, 59}));
    EXPECT_TRUE(layout.hasPanel);
    EXPECT_EQ(layout.panelFill, box.GetClientBackground());
    EXPECT_FALSE(layout.hasClient);
}

TEST(XPGroupBox, TheCaptionTakesItsPlaceByStyleAndAlignment)
{
    FakeBoxWindow window;
    utXPGroupBox box;
    box.SetWindow(&window);
    // A caption 30 x 12 in a box of 100 x 60: area (1, 1)-(99, 59).
    struct Case {
        int style, alignment;
        utRect caption;
    };
    for (const Case& c : {
             Case{0, 0, {11, 1, 41, 13}},
             Case{0, 1, {35, 1, 65, 13}},
             Case{0, 2, {59, 1, 89, 13}},
             Case{1, 0, {3, 3, 33, 15}},
             Case{2, 1, {35, 3, 65, 15}},
             Case{2, 2, {67, 3, 97, 15}},
         }) {
        box.SetStyle(c.style).SetAlignment(c.alignment);
        const utXPGroupBoxLayout layout = box.Layout(100, 60, 30, 12);
        EXPECT_EQ(layout.caption, c.caption) << c.style << "/" << c.alignment;
        if (c.style == 0) {
            // The frame starts half the caption down, and the caption (filled) covers its line.
            EXPECT_TRUE(layout.hasFrame);
            EXPECT_EQ(layout.frame, (utRect{1, 7, 99, 59}));
        } else {
            EXPECT_EQ(layout.client, (utRect{1, 17, 99, 59}));
            EXPECT_EQ(layout.clientRounded, c.style == 2);
            EXPECT_EQ(layout.panelFill, box.GetCaptionBackground());
        }
    }
    EXPECT_EQ(box.PaintedCaption(), " Tool ");
    box.SetAlignment(7);
    EXPECT_EQ(box.GetAlignment(), 0);
}

TEST(XPGroupBox, SetCaptionNeedsTheWindow)
{
    utXPGroupBox box;
    box.SetCaption("Passes");
    EXPECT_EQ(box.GetCaption(), "");
    FakeBoxWindow window;
    box.SetWindow(&window);
    box.SetCaption("Passes");
    EXPECT_EQ(box.GetCaption(), " Passes ");
    EXPECT_EQ(window.redraws, 1);
    box.SetFontName(std::string(40, 'x'));
    EXPECT_EQ(box.GetFont().face.size(), utXPGroupBoxFont::kMaxFace);
    box.ApplyStandardLook();
    EXPECT_EQ(box.GetStyle(), 2);
    EXPECT_EQ(box.GetCaptionBackground(), 0xF0F0F0u);
    EXPECT_EQ(box.GetClientBackground(), 0xFFFFFFu);
    EXPECT_EQ(box.GetFont().weight, 700);
}

// A form with one box and a static inside it.
constexpr int kBoxForm = 60731;

utDialogTemplate BoxFormTemplate()
{
    utDialogTemplate t(kBoxForm, 120, 80);
    t.Add(utControlKind::GroupBox, 1010, {2, 2, 100, 60});
    t.Add(utControlKind::Static, 1011, {10, 20, 40, 10});
    return t;
}

TEST(XPGroupBox, OnlyTheTwoColourCallReachesTheFormsRecord)
{
    utTaskPanelDlg form;
    testsupport::FakeDialogWindow window(BoxFormTemplate());
    form.Attach(&window);
    form.SetBackgroundColour(0x123456);
    form.OnInitDialog();
    utXPGroupBox box;
    box.SetOwnerForm(&form, 1010);
    EXPECT_EQ(form.GetControlColour(1011), 0x123456u);
    box.SetBackgroundColours(0xF0F0F0, 0x00FF00);
    EXPECT_EQ(form.GetControlColour(1011), 0x00FF00u);
    box.SetBackgroundColour(0x0000FF);
    EXPECT_EQ(box.GetClientBackground(), 0x0000FFu);
    EXPECT_EQ(form.GetControlColour(1011), 0x00FF00u); // the controls keep the colour they had
    form.Attach(nullptr);
}

} // namespace
