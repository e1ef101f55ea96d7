// The large edit dialog's template.
#include "app/uiLargeEditDialog.h"

#include "foundation/services/utDialogTemplate.h"
#include "platform/MessageBox.h"

utDialogTemplate uiLargeEditDialog::Template()
{
    using Kind = utControlKind;
    utDialogTemplate t(kTemplate, 300, 200);
    // The edit has no template text because DoDataExchange fills it from m_text under the same
    // control number; the two buttons take texts 1 and 2 of this template.
    t.Add(Kind::Edit, kText, {6, 6, 288, 166}, 0, utControlStyle::Multiline);
    t.Add(Kind::Button, IDOK, {188, 180, 50, 14}, utTemplateTextId(kTemplate, 1));
    t.Add(Kind::Button, IDCANCEL, {244, 180, 50, 14}, utTemplateTextId(kTemplate, 2));
    return t;
}

void uiLargeEditDialog::Register() { RegisterDialogTemplate(&uiLargeEditDialog::Template); }
