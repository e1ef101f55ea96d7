#pragma once
// uiBitmapPropertiesDialog: the modal properties dialog of one bitmap. Its fade slider sets the
// bitmap's fade level as it moves; nothing else goes back to the bitmap. The window itself
// belongs to the application, whose modal loop shows it (RunModalDialog); without one the dialog
// answers cancel at once, so the drawing and its tests run headless.

#include <string>

#include "foundation/services/utModalDialog.h"

class kcCadBitmap;

class uiBitmapPropertiesDialog : public utModalDialog {
public:
    static constexpr int TemplateId = 542;
    int GetTemplateId() const override { return TemplateId; }

    explicit uiBitmapPropertiesDialog(kcCadBitmap& bitmap) : m_bitmap(bitmap) {}
    int DoModal() { return RunModalDialog(*this); }

    // The slider's range and starting place: the fade levels.
    static constexpr int SliderMinimum = 0;
    static constexpr int SliderMaximum = 255;
    int GetSliderPosition() const;
    // A move of the slider: the bitmap takes the fade.
    void OnSliderMoved(int position);
    // The text beside the slider, "%d %%" of its place.
    std::string GetSliderText() const;

private:
    kcCadBitmap& m_bitmap;
};
