/*
 * Drives the panel that puts holding tabs on the selected vectors. DoDataExchange keeps the
 * controls and m_tabs in step, and UpdateControls reads the controls into the record before it
 * decides what to enable, so the record follows a change of mode. OnAddTabs saves the record to
 * the profile and the parcel, then hands a bounded copy of it to the active document. OnCancel
 * passes the parcel on to a new profile form, and this form is gone before that one is shown.
 */
#include "forms/toolpath/uiTabForm.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/utXPGroupBox.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr const char* kSection = "uiTabForm";
constexpr const char* kTabTool = "kcToolpathTabTool";

// atoi yields 0 for an empty field or one that does not start with a number, so the caller sees 0
// and not an error. Limits are set later, in Step and OnAddTabs.
int ReadInt(const utIDialogWindow& window, int id) { return std::atoi(window.GetControlText(id).c_str()); }

} // namespace

uiTabForm::uiTabForm(std::unique_ptr<uiToolpathDialogData> data) : utTaskPanelDlg(kTemplateId), m_data(std::move(data))
{
    DeclareFormClass("uiTabForm");
    SetClearToolbox(true);
    MapCommand(AddTabs, [this] { OnAddTabs(); });
    MapCommand(DeleteTabs, [this] { OnDeleteTabs(); });
    MapCommand(ByNumber, [this] {
        // With a window, UpdateControls reads the radio buttons into m_autoType again. Without one
        // it returns at once, and this assignment is what stays.
        m_tabs.m_autoType = 0;
        UpdateControls();
    });
    MapCommand(BySpacing, [this] {
        m_tabs.m_autoType = 1;
        UpdateControls();
    });
    MapCommand(CloseButton, [this] { OnCancel(); });
    for (const auto& [spin, edit] : {std::pair{NumberSpin, Number}, {MinimumSpin, Minimum}, {MaximumSpin, Maximum}}) {
        // The lambdas need a plain copy: before C++20 a structured binding cannot be captured, and
        // the handlers run after the loop variables are gone.
        const int field = edit;
        MapCommand(spin, utNotify::SpinUp, [this, field] { Step(field, true); });
        MapCommand(spin, utNotify::SpinDown, [this, field] { Step(field, false); });
    }
}

uiTabForm::~uiTabForm()
{
    // Another tool the user chose meanwhile stays; the tab tool gives way to the select tool.
    if (m_toolActive)
        if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
            document->ActivateSelectTool();
}

bool uiTabForm::HaveJob() { return KorvaneCadDoc::GetActive() != nullptr; }

bool uiTabForm::OnInitDialog()
{
    // The profile is read first and the parcel second, so what the parcel supplies replaces the
    // values saved last time.
    m_tabs.ReadFromProfile(kSection);
    if (m_data)
        m_tabs.Read(m_data.get());
    utTaskPanelDlg::OnInitDialog();
    if (Window().HasControl(Header)) {
        m_header = std::make_unique<utXPGroupBox>();
        m_header->AttachToDialogControl(*this, Header);
        m_header->ApplyStandardLook();
    }
    (void)UpdateData(false);
    Window().SetControlText(SpacingUnits, LoadStringId(IsMetric() ? kTextMillimetres : kTextInches));
    // This must follow UpdateData(false): UpdateControls starts by reading the fields back, and
    // before they are filled it would replace the loaded record with whatever the blank controls
    // hold.
    UpdateControls();
    // Without an active document m_toolActive stays false, and the destructor then leaves the
    // current tool alone.
    if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
        m_toolActive = document->ActivateTool(kTabTool);
    return true;
}

void uiTabForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& w = Window();
    // Radio works with the position in this list: ByNumber is 0 and BySpacing is 1, the same
    // values the rest of the form tests m_autoType for.
    dx.Radio({ByNumber, BySpacing}, m_tabs.m_autoType);
    if (dx.IsSaving()) {
        // The three counts enter the record as typed, with no range check.
        m_tabs.m_numTabs = ReadInt(w, Number);
        m_tabs.m_minNumTabs = ReadInt(w, Minimum);
        m_tabs.m_maxNumTabs = ReadInt(w, Maximum);
        // A spacing that is no number keeps the last good one.
        (void)ReadNumberField(w, Spacing, m_tabs.m_tabDistance);
    } else {
        w.SetControlText(Number, std::to_string(m_tabs.m_numTabs));
        w.SetControlText(Minimum, std::to_string(m_tabs.m_minNumTabs));
        w.SetControlText(Maximum, std::to_string(m_tabs.m_maxNumTabs));
        w.SetControlText(Spacing, FormatLength(m_tabs.m_tabDistance));
    }
    dx.Check(TabAtStart, m_tabs.m_tabAtStart);
    // A negative index stands for no button checked. It counts as by number, so code that runs
    // after an exchange never meets it.
    if (m_tabs.m_autoType < 0)
        m_tabs.m_autoType = 0;
}

bool uiTabForm::UpdateControls()
{
    if (!HasWindow())
        return false;
    (void)UpdateData(true);
    utIDialogWindow& w = Window();
    if (!HaveJob()) {
        w.EnableControl(AddTabs, false);
        return false;
    }
    const bool byNumber = m_tabs.m_autoType == 0;
    for (int id : {Number, NumberSpin})
        w.EnableControl(id, byNumber);
    // The fields of the mode not chosen are only disabled. They keep their text and are still read
    // into the record, so switching back loses nothing.
    for (int id : {Spacing, SpacingUnits, Minimum, MinimumSpin, Maximum, MaximumSpin})
        w.EnableControl(id, !byNumber);
    w.EnableControl(TabAtStart, true);
    return true;
}

// Moves one count by 1 from what its field shows now and writes the result back to the field only;
// the record picks it up at the next UpdateData(true). Number stays within 1 to 100, the other two
// within 0 to 100.
void uiTabForm::Step(int edit, bool up)
{
    utIDialogWindow& w = Window();
    int value = ReadInt(w, edit) + (up ? 1 : -1);
    if (edit == Number) {
        value = std::clamp(value, 1, 100);
    } else {
        value = std::clamp(value, 0, 100);
        // Minimum may not pass Maximum, nor Maximum drop below Minimum. With both at 5, a step up
        // on Minimum gives 6 and is cut back to 5.
        if (edit == Minimum)
            value = std::min(value, ReadInt(w, Maximum));
        else
            value = std::max(value, ReadInt(w, Minimum));
        // The second clamp is needed because the other field may hold a typed value out of range:
        // with 250 in Minimum, a step on Maximum would otherwise yield 250 instead of 100.
        value = std::clamp(value, 0, 100);
    }
    w.SetControlText(edit, std::to_string(value));
}

void uiTabForm::OnAddTabs()
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!document) {
        if (HasWindow())
            Window().EnableControl(AddTabs, false);
        return;
    }
    if (HasWindow())
        (void)UpdateData(true);
    // Saved before the limits below are applied: those act on settings alone and leave m_tabs as
    // the user typed it.
    m_tabs.WriteToProfile(kSection);
    if (m_data)
        m_tabs.Write(m_data.get());
    KorvaneCadDoc::TabSettings settings;
    settings.startAtStart = m_tabs.m_tabAtStart;
    // A spacing of zero or less cannot place tabs, so it falls back to the fixed number even in
    // spacing mode. Equal count and maximum leave no room for variation.
    if (m_tabs.m_autoType == 0 || m_tabs.m_tabDistance <= 0) {
        settings.count = settings.maximum = std::clamp(m_tabs.m_numTabs, 1, 100);
    } else {
        settings.spacing = m_tabs.m_tabDistance;
        // Minimum 3 and maximum 8 pass unchanged. Minimum 12 with maximum 5 raises the maximum to
        // 12, and 0 with 0 gives a maximum of 1, so the maximum is at least 1 and not below the
        // count.
        settings.count = std::max(m_tabs.m_minNumTabs, 0);
        settings.maximum = std::min(m_tabs.m_maxNumTabs, 100);
        if (settings.maximum < settings.count)
            settings.maximum = settings.count;
        if (settings.maximum <= 0)
            settings.maximum = 1;
    }
    (void)document->AddTabsToSelection(settings);
    document->InvalidateCadView(true);
}

// Uses the same document call as adding, but with default settings in place of the record. Neither
// the record, the profile nor the parcel changes.
void uiTabForm::OnDeleteTabs()
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!document) {
        if (HasWindow())
            Window().EnableControl(AddTabs, false);
        return;
    }
    (void)document->AddTabsToSelection({});
    document->InvalidateCadView(true);
}

void uiTabForm::OnCancel()
{
    if (!m_data) {
        CloseToolpathForm();
        return;
    }
    // The parcel leaves the form before the form is destroyed. It carries only the tab values that
    // OnAddTabs wrote to it; edits made after the last Add are dropped.
    std::unique_ptr<uiToolpathDialogData> data = std::move(m_data);
    const int templateId = data->GetTemplateId(), mode = data->GetFormMode();
    auto profile = std::make_unique<uiProfileMachineForm>(std::move(data), mode, true);
    // Everything needed from the new form is read now, because ShowToolpathForm takes over its
    // pointer.
    const int caption = profile->GetCaptionId(), icon = profile->GetIconId();
    const bool groups = !profile->GetClearToolbox();
    // Clearing the toolbox deletes this form: nothing of it is touched afterwards.
    RemoveAllFromToolpathToolbox();
    if (groups)
        BuildToolpathToolbox();
    ShowToolpathForm(std::move(profile), templateId, caption, icon);
}

utDialogTemplate uiTabForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = uiTabForm;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 170, 176);
    t.Add(Kind::GroupBox, F::Header, {2, 2, 166, 150});
    t.Add(Kind::RadioButton, F::ByNumber, {8, 10, 150, 10}, text(1), Style::Group);
    t.Add(Kind::Static, F::TitleNumber, {8, 22, 150, 8}, text(2), Style::Bold);
    t.Add(Kind::Static, F::CaptionNumber, {14, 36, 70, 8}, text(3));
    t.Add(Kind::Edit, F::Number, {90, 34, 40, 12});
    t.Add(Kind::Spin, F::NumberSpin, {130, 34, 10, 12});
    t.Add(Kind::RadioButton, F::BySpacing, {8, 54, 150, 10}, text(4));
    t.Add(Kind::Static, F::TitleSpacing, {8, 66, 150, 8}, text(5), Style::Bold);
    t.Add(Kind::Static, F::CaptionSpacing, {14, 80, 70, 8}, text(6));
    t.Add(Kind::Edit, F::Spacing, {90, 78, 40, 12}, 0, Style::Number);
    // The millimetre caption is only a starting text; OnInitDialog sets the one that fits the
    // job's units.
    t.Add(Kind::Static, F::SpacingUnits, {134, 80, 30, 8}, kTextMillimetres);
    t.Add(Kind::Static, F::CaptionMinimum, {14, 96, 70, 8}, text(7));
    t.Add(Kind::Edit, F::Minimum, {90, 94, 40, 12});
    t.Add(Kind::Spin, F::MinimumSpin, {130, 94, 10, 12});
    t.Add(Kind::Static, F::CaptionMaximum, {14, 112, 70, 8}, text(8));
    t.Add(Kind::Edit, F::Maximum, {90, 110, 40, 12});
    t.Add(Kind::Spin, F::MaximumSpin, {130, 110, 10, 12});
    t.Add(Kind::CheckBox, F::TabAtStart, {8, 130, 150, 10}, text(9));
    // The buttons start at 156, below the group box, which ends at 2 + 150 = 152.
    t.Add(Kind::Button, F::AddTabs, {8, 156, 50, 14}, text(10), Style::TaskPanelButton);
    t.Add(Kind::Button, F::DeleteTabs, {62, 156, 50, 14}, text(11), Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {116, 156, 50, 14}, text(12), Style::TaskPanelButton);
    return t;
}
