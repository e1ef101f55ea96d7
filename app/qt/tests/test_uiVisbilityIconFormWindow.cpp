// The visibility form in the generic form window: after its own message the window shows the
// image of the state alone (golden picture, with stand-in pictures for the three images).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <vector>

#include "app/qt/FormWindow.h"
#include "app/uiVisbilityIconForm.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogTemplate.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

constexpr int kLayersView = 60735;

utDialogTemplate LayersViewTemplate()
{
    utDialogTemplate t(kLayersView, 60, 18);
    uiVisbilityIconForm::AddVisibilityControls(t, 4, 4);
    return t;
}

// An 8 by 8 opaque picture of one colour.
utBitmapResource Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    utBitmapResource bitmap;
    bitmap.width = bitmap.height = 8;
    for (int i = 0; i < 64; ++i)
        bitmap.bits.insert(bitmap.bits.end(), {b, g, r, 255});
    return bitmap;
}

class LayersView : public uiVisbilityIconForm {
public:
    LayersView() : uiVisbilityIconForm(kHidden, false) { SetBackgroundColour(0xFFFFFF); }
    void ApplyVisibility(int state) override { SetVisibilityState(state); }
};

TEST(VisibilityIconFormWindow, ShowsTheImageOfTheStateAfterItsMessage)
{
    if (!FindDialogTemplate(kLayersView))
        RegisterDialogTemplate(&LayersViewTemplate);
    RegisterBitmapResource(uiVisbilityIconForm::kVisibleImage, Solid(0, 160, 0));
    RegisterBitmapResource(uiVisbilityIconForm::kHiddenImage, Solid(200, 0, 0));
    RegisterBitmapResource(uiVisbilityIconForm::kMixedImage, Solid(0, 0, 200));
    LayersView form;
    FormWindow window(form, kLayersView);
    window.resize(window.TemplateSize());
    ASSERT_TRUE(window.InitDialog());
    EXPECT_FALSE(form.AreImagesReady());
    QCoreApplication::processEvents(); // the form's own message
    ASSERT_TRUE(form.AreImagesReady());
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "visibility-form-hidden"));
    form.OnCommand(uiVisbilityIconForm::kHiddenImage); // a click on the shown image
    EXPECT_EQ(form.GetVisibilityState(), uiVisbilityIconForm::kVisible);
    EXPECT_EQ(window.GetCheck(uiVisbilityIconForm::kCheckBox), 1);
}

} // namespace
