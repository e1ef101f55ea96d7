// The visibility form: the state, its check box and its three images.
#include "app/uiVisbilityIconForm.h"

#include "foundation/services/utDialogTemplate.h"

namespace {

// The check value runs opposite to the state: visible 0 gives 1 (checked), hidden 1 gives 0,
// anything else 2 (indeterminate).
int CheckOfState(int state) { return state == 0 ? 1 : state == 1 ? 0 : 2; }

// The inverse of CheckOfState for 0, 1 and 2, so a state survives the trip through the check box;
// change both together.
int StateOfCheck(int check) { return check == 0 ? 1 : check == 1 ? 0 : 2; }

} // namespace

uiVisbilityIconForm::uiVisbilityIconForm(int state, bool checkBoxMode)
    : utTaskPanelDlg(0, nullptr), m_state(state), m_checkBoxMode(checkBoxMode)
{
    DeclareFormClass("uiVisbilityIconForm");
    for (int id : {kCheckBox, kVisibleImage, kHiddenImage, kMixedImage})
        MapCommand(id, [this] { OnToggle(); });
    MapCommand(kImagesReadyMessage, [this] {
        m_imagesReady = true;
        ShowStateImages();
    });
}

void uiVisbilityIconForm::AddVisibilityControls(utDialogTemplate& dialog, int x, int y)
{
    dialog.Add(utControlKind::CheckBox, kCheckBox, {x, y, 10, 10}, 0, utControlStyle::ThreeState);
    // With x = 5 the check box starts at 5 and the images at 17, 27 and 37.
    int left = x + 12;
    for (int id : {kVisibleImage, kHiddenImage, kMixedImage}) {
        dialog.AddImage(id, {left, y, 10, 10});
        left += 10;
    }
}

bool uiVisbilityIconForm::OnInitDialog()
{
    const bool result = utTaskPanelDlg::OnInitDialog();
    for (int id : {kVisibleImage, kHiddenImage, kMixedImage}) {
        SetImageCommand(id, kCheckBox);
        SetImageState(id, 0, false);
    }
    // Posted, not called directly, so that the handler mapped in the constructor sets
    // m_imagesReady later, from the message queue.
    Window().PostCommand(kImagesReadyMessage);
    return result;
}

void uiVisbilityIconForm::ShowStateImages()
{
    // In check box mode the images keep the state 0 that OnInitDialog gave them.
    if (!m_imagesReady || m_checkBoxMode)
        return;
    SetImageState(kVisibleImage, m_state == kVisible ? 1 : 0, false);
    SetImageState(kHiddenImage, m_state == kHidden ? 1 : 0, false);
    SetImageState(kMixedImage, m_state == kMixed ? 1 : 0, true);
}

void uiVisbilityIconForm::SetVisibilityState(int state)
{
    m_state = state;
    // The state may be set before the window exists; the loading branch of DoDataExchange then
    // brings it to the check box.
    if (HasWindow())
        Window().SetCheck(kCheckBox, CheckOfState(state));
    ShowStateImages();
}

void uiVisbilityIconForm::OnToggle()
{
    // The next state follows from m_state, not from the check box's own value. It is stored before
    // ApplyVisibility, so GetVisibilityState already gives the new one there.
    switch (m_state) {
    case kVisible: m_state = kHidden; break;
    case kHidden: m_state = kVisible; break;
    default: m_state = StateAfterMixed(); break;
    }
    ApplyVisibility(m_state);
}

void uiVisbilityIconForm::DoDataExchange(utDataExchange& dx)
{
    if (dx.IsSaving()) {
        int check = 0;
        dx.Check(kCheckBox, check);
        // Check 1 is stored as state 0. Saving only records the state and does not call
        // ApplyVisibility.
        m_state = StateOfCheck(check);
        ShowStateImages();
    } else {
        SetVisibilityState(m_state);
    }
}
