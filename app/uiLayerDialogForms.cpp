/*
 * Lays out two modal layer forms and carries values between their controls and the dialog objects,
 * which the forms hold by reference and which must therefore outlive them. The new-layer form does
 * this in one exchange method that serves both directions. The delete form fills its controls in
 * OnInitDialog and uses the exchange for saving only, since its list entries carry layer pointers
 * beside their names.
 */
#include "app/uiLayerDialogForms.h"

#include <cstdint>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "document/uiLayerDeleteDialog.h"
#include "document/uiLayerNewDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned NewText(int n) { return utTemplateTextId(uiLayerNewDialog::TemplateId, n); }
constexpr unsigned DeleteText(int n) { return utTemplateTextId(uiLayerDeleteDialog::TemplateId, n); }

} // namespace

// -- New layer

uiLayerNewForm::uiLayerNewForm(uiLayerNewDialog& dialog)
    : utTaskPanelDlg(uiLayerNewDialog::TemplateId), m_dialog(dialog)
{
}

utDialogTemplate uiLayerNewForm::Template()
{
    using Kind = utControlKind;
    utDialogTemplate t(uiLayerNewDialog::TemplateId, 160, 82);
    // Labels that no code addresses take -1 as their number.
    t.Add(Kind::Static, -1, {6, 8, 40, 8}, NewText(1));
    t.Add(Kind::Edit, kName, {50, 6, 104, 12});
    t.Add(Kind::Static, -1, {6, 26, 40, 8}, NewText(2));
    t.Add(Kind::ColourPicker, kColour, {50, 24, 40, 12});
    t.Add(Kind::CheckBox, kVisible, {6, 42, 148, 10}, NewText(3));
    t.Add(Kind::CheckBox, kMakeActive, {6, 54, 148, 10}, NewText(4));
    t.Add(Kind::Button, kOk, {50, 66, 50, 14}, NewText(5));
    t.Add(Kind::Button, 2, {104, 66, 50, 14}, NewText(6));
    return t;
}

void uiLayerNewForm::DoDataExchange(utDataExchange& dx)
{
    // Both directions start from the dialog's values. On opening they go on to the controls; on
    // saving the exchange overwrites these locals, and the setters below hand them back.
    std::string name = m_dialog.GetName();
    // The dialog keeps the colour signed and the exchange wants it unsigned; the casts here and
    // below carry the same 32 bits across.
    std::uint32_t colour = std::uint32_t(m_dialog.GetColour());
    bool visible = m_dialog.GetVisible();
    bool makeActive = m_dialog.GetMakeActive();
    dx.Text(kName, name);
    dx.Colour(kColour, colour);
    dx.Check(kVisible, visible);
    dx.Check(kMakeActive, makeActive);
    if (dx.IsSaving()) {
        m_dialog.SetName(name);
        m_dialog.SetColour(std::int32_t(colour));
        m_dialog.SetVisible(visible);
        m_dialog.SetMakeActive(makeActive);
    }
}

// -- Delete layer

uiLayerDeleteForm::uiLayerDeleteForm(uiLayerDeleteDialog& dialog)
    : utTaskPanelDlg(uiLayerDeleteDialog::TemplateId), m_dialog(dialog)
{
    // Both buttons are mapped, because choosing either one can change whether the target list may
    // be used.
    MapCommand(kMove, [this] { EnableTargets(); });
    MapCommand(kDelete, [this] { EnableTargets(); });
}

utDialogTemplate uiLayerDeleteForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(uiLayerDeleteDialog::TemplateId, 170, 92);
    t.Add(Kind::Static, -1, {6, 6, 158, 8}, DeleteText(1));
    // No template text: OnInitDialog puts the layer's name here.
    t.Add(Kind::Static, kLayerName, {6, 16, 158, 8}, 0, Style::Bold);
    t.Add(Kind::RadioButton, kMove, {6, 30, 158, 10}, DeleteText(2), Style::Group);
    t.Add(Kind::Static, kTargetCaption, {18, 44, 40, 8}, DeleteText(3));
    t.Add(Kind::ComboBox, kTargets, {60, 42, 104, 80}, 0, Style::DropDownList);
    t.Add(Kind::RadioButton, kDelete, {6, 58, 158, 10}, DeleteText(4));
    t.Add(Kind::Button, kOk, {60, 74, 50, 14}, DeleteText(5));
    t.Add(Kind::Button, kCancel, {114, 74, 50, 14}, DeleteText(6));
    return t;
}

bool uiLayerDeleteForm::OnInitDialog()
{
    const bool result = utTaskPanelDlg::OnInitDialog();
    if (!m_dialog.GetLayer() || !m_dialog.GetLayers())
        return result;
    Window().SetControlText(kLayerName, m_dialog.GetLayer()->GetName());
    Window().SetCheck(kMove, 1);
    Window().SetCheck(kDelete, 0);
    Window().ResetContent(kTargets);
    for (kcCadLayer* layer : m_dialog.GetTargetLayers()) {
        const int entry = Window().AddString(kTargets, layer->GetName());
        // The layer travels with its entry as a pointer, tied to the index AddString returned. It
        // is read back on saving, so the layers must live as long as the form is open.
        Window().SetItemData(kTargets, entry, reinterpret_cast<std::intptr_t>(layer));
    }
    Window().SetCurSel(kTargets, m_dialog.GetPreselectedTarget());
    // Brings the target controls in line with the checks just set, without waiting for a click.
    EnableTargets();
    return result;
}

void uiLayerDeleteForm::EnableTargets()
{
    const bool move = Window().GetCheck(kMove) == 1;
    Window().EnableControl(kTargetCaption, move);
    Window().EnableControl(kTargets, move);
}

void uiLayerDeleteForm::DoDataExchange(utDataExchange& dx)
{
    if (!dx.IsSaving())
        return;
    // Only a checked move button means moving; any other state is taken as deleting the objects.
    if (Window().GetCheck(kMove) != 1) {
        m_dialog.SetChoice(uiLayerDeleteDialog::DeleteObjects);
        return;
    }
    // No entry chosen leaves the target none: the document then deletes nothing.
    const int entry = Window().GetCurSel(kTargets);
    m_dialog.SetChoice(uiLayerDeleteDialog::MoveObjects,
                       entry >= 0 ? reinterpret_cast<kcCadLayer*>(Window().GetItemData(kTargets, entry)) : nullptr);
}

void RegisterLayerDialogTemplates()
{
    RegisterDialogTemplate(&uiLayerNewForm::Template);
    RegisterDialogTemplate(&uiLayerDeleteForm::Template);
}
