// The bitmap properties dialog opened by the bitmap itself through the shell's modal loop: the
// slider in percent of the fade, the fade set as it moves and kept however the dialog closes, the
// job marked modified by a change, and the selection cleared on opening.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "cad/kcCadBitmap.h"
#include "forms/drawing/tests/DrawingFormFixture.h"
#include "forms/drawing/uiBitmapPropertiesDialog.h"
#include "foundation/imaging/KorvaneImage.h"

namespace {

using Dialog = uiBitmapPropertiesDialog;

// The shell's modal loop over the strict window of the dialog's template: the script plays the
// user; the answer is the button that ended the dialog, else Esc (2).
class ModalShell : public drawingformtest::ToolboxShell {
public:
    using Script = std::function<void(Dialog&, testsupport::FakeDialogWindow&)>;
    int RunModalDialog(utTaskPanelDlg& dialog) override
    {
        ++runs;
        testsupport::FakeDialogWindow window(dialog.GetTemplateId());
        dialog.Attach(&window);
        initialised = dialog.OnInitDialog();
        if (initialised && script)
            script(static_cast<Dialog&>(dialog), window);
        return window.endAnswer ? window.endAnswer : 2;
    }
    Script script;
    int runs = 0;
    bool initialised = false;
};

class BitmapPropertiesTest : public drawingformtest::DrawingFormTest {
protected:
    kcCadBitmap* Place()
    {
        auto image = std::make_unique<KorvaneImage>(4, 4, 8);
        return Add(std::make_unique<kcCadBitmap>(std::move(image), gePoint2{0, 0}, 8, 8, "picture"));
    }
    static void Slide(Dialog& dialog, testsupport::FakeDialogWindow& window, int percent)
    {
        window.SetPos(Dialog::FadeSlider, percent);
        dialog.OnCommand(Dialog::FadeSlider, utNotify::Scroll);
    }
    ModalShell modal;
};

TEST_F(BitmapPropertiesTest, OpensAtTheFadesPercentAndClearsTheSelection)
{
    kcCadBitmap* bitmap = Place();
    Select(bitmap);
    modal.script = [&](Dialog&, testsupport::FakeDialogWindow& window) {
        EXPECT_EQ(window.GetPos(Dialog::FadeSlider), 52);
        EXPECT_EQ(window.GetControlText(Dialog::Percent), "52 %");
        EXPECT_TRUE(document->GetSelection().IsEmpty());
    };
    bitmap->ShowPropertiesDialog();
    EXPECT_EQ(modal.runs, 1);
    EXPECT_TRUE(modal.initialised);
    EXPECT_FALSE(document->IsModified()) << "opening alone changes nothing";
}

TEST_F(BitmapPropertiesTest, TheSliderSetsTheFadeAndMarksTheJobModified)
{
    kcCadBitmap* bitmap = Place();
    struct Case {
        int percent, fade;
    };
    for (const Case& c : {Case{100, 230}, Case{0, 0}, Case{50, 115}}) {
        SCOPED_TRACE(c.percent);
        document->SetModifiedFlag(false);
        modal.script = [&](Dialog& dialog, testsupport::FakeDialogWindow& window) {
            Slide(dialog, window, c.percent);
            EXPECT_EQ(bitmap->GetFade(), c.fade) << "at once, while the dialog is open";
            EXPECT_EQ(window.GetControlText(Dialog::Percent), std::to_string(c.percent) + " %");
            dialog.OnCommand(Dialog::OkButton);
            EXPECT_EQ(window.endAnswer, 1);
        };
        bitmap->ShowPropertiesDialog();
        EXPECT_EQ(bitmap->GetFade(), c.fade);
        EXPECT_TRUE(document->IsModified()) << "a job closed now asks to be saved";
    }
    // A move that gives the same fade is no change.
    document->SetModifiedFlag(false);
    modal.script = [&](Dialog& dialog, testsupport::FakeDialogWindow& window) { Slide(dialog, window, 50); };
    bitmap->ShowPropertiesDialog();
    EXPECT_FALSE(document->IsModified());
}

TEST_F(BitmapPropertiesTest, EscKeepsTheFadeSetWithTheSlider)
{
    kcCadBitmap* bitmap = Place();
    modal.script = [&](Dialog& dialog, testsupport::FakeDialogWindow& window) { Slide(dialog, window, 10); };
    bitmap->ShowPropertiesDialog();
    EXPECT_EQ(bitmap->GetFade(), 23);
}

TEST_F(BitmapPropertiesTest, WithoutAJobTheDialogEndsAtOnce)
{
    auto bitmap = std::make_unique<kcCadBitmap>(std::make_unique<KorvaneImage>(4, 4, 8), gePoint2{0, 0}, 8, 8, "");
    const int fade = bitmap->GetFade();
    document.reset();
    modal.script = [&](Dialog& dialog, testsupport::FakeDialogWindow& window) { Slide(dialog, window, 90); };
    bitmap->ShowPropertiesDialog();
    EXPECT_EQ(modal.runs, 1);
    EXPECT_FALSE(modal.initialised);
    EXPECT_EQ(bitmap->GetFade(), fade);
}

} // namespace
