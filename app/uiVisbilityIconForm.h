#pragma once
// A small task-panel form with a visibility control showing one of three states (0 visible,
// 1 hidden, 2 mixed), either as three painted images (419, 1014, 1013) or as a three-state check
// box (1001). The docked layers view (images) and the component tree (check box) derive from it
// and apply the state to what they stand for (ApplyVisibility). A click on the check box or any
// of the images toggles visible and hidden; the mixed state gives StateAfterMixed.
//
// The images show only once the form has finished initialising: OnInitDialog posts the form
// message 1125, on which the image of the state appears.

#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;

class uiVisbilityIconForm : public utTaskPanelDlg {
public:
    enum : int {
        kVisible = 0,
        kHidden = 1,
        kMixed = 2,
    };
    static constexpr int kCheckBox = 1001;
    static constexpr int kVisibleImage = 419;
    static constexpr int kHiddenImage = 1014;
    static constexpr int kMixedImage = 1013;
    static constexpr int kImagesReadyMessage = 1125;

    // No template and no parent: a task-panel form (the derived form's window brings the controls).
    uiVisbilityIconForm(int state, bool checkBoxMode);

    // Adds the check box and the three images to a derived form's template at (x, y) in dialog
    // units, the images 10 x 10 side by side after the check box.
    static void AddVisibilityControls(utDialogTemplate& dialog, int x, int y);

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    // Stores the state, sets the check box (0 checked, 1 unchecked, 2 indeterminate) and updates
    // the images.
    virtual void SetVisibilityState(int state);
    // Applies a new state to the layers or components the form stands for.
    virtual void ApplyVisibility(int state) = 0;
    // The state a click gives while the state is mixed.
    virtual int StateAfterMixed() const { return kVisible; }

    int GetVisibilityState() const { return m_state; }
    bool IsCheckBoxMode() const { return m_checkBoxMode; }
    bool AreImagesReady() const { return m_imagesReady; }

private:
    void ShowStateImages();
    void OnToggle();

    int m_state;
    bool m_checkBoxMode;
    bool m_imagesReady = false;
};
