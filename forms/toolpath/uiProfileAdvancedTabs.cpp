/*
 * Edits the profile form's settings through a set of option pages and switches between them behind
 * a tab control. The functions given to SetOptionPageWindows supply the page windows; CreatePages
 * asks for one per page, and a page that gets none stays in the list but exchanges nothing. Most
 * page commands store the controls in the shared records and then recompute pictures and enabling
 * from those records, while a few check boxes flip their record directly. Because the records are
 * shared, one page's choice can limit another: a lead in rules out a whole-vector ramp, and corner
 * sharpening switches tabs off.
 */
#include "forms/toolpath/uiProfileAdvancedTabs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "cad/kcCadContour.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kMillimetres = 125, kInches = 126;
constexpr unsigned kCaptionTabs = 436, kCaptionLeads = 439, kCaptionRamping = 438, kCaptionOrder = 811,
                   kCaptionCorners = 437;
// The height of the row of tabs over the pages, in pixels.
constexpr int kTabRowHeight = 24;
// The order page's boxes and the order options they stand for.
constexpr std::pair<int, int> kOrderBoxes[] = {{1001, 10}, {1000, 0}, {1003, 2}, {1004, 6}, {1005, 8}};

// A function-local static is constructed on first use, so setting the functions does not depend on
// the initialisation order of other files. Until they are set both members are empty, which is why
// the users test them before calling.
uiOptionPageWindows& PageWindows()
{
    static uiOptionPageWindows windows;
    return windows;
}

// Without an active document this does nothing, so the pages can change options with no job open.
void Redraw2d()
{
    if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
        document->InvalidateCadView(true);
}

// The number in a field; the record keeps its value for text that is no number.
void Number(utDataExchange& dx, utIDialogWindow& window, int id, double& value)
{
    if (dx.IsSaving())
        (void)ReadNumberField(window, id, value);
    else
        dx.Text(id, value);
}

void EnableAll(utIDialogWindow& window, std::initializer_list<int> ids, bool enable)
{
    for (int id : ids)
        window.EnableControl(id, enable);
}

// The flag alone is not enough: it can stay set while the chosen tool is not tapered, and then
// sharpening has no effect on the tabs page.
bool SharpensCorners(const uiProfileMachineForm& form)
{
    return form.m_settings.params.m_cornerSharpen && IsTaperedProfileTool(form.m_tool.get(), form.m_settings.params);
}

} // namespace

// Set these before CreatePages, the one place that calls make; pages already created do not get
// windows later. The returned set lets a caller put the previous one back.
uiOptionPageWindows SetOptionPageWindows(uiOptionPageWindows windows)
{
    return std::exchange(PageWindows(), std::move(windows));
}

// -- The page base

uiProfileOptionPage::uiProfileOptionPage(int templateId, uiProfileMachineForm& form)
    : utTaskPanelDlg(templateId), m_form(form)
{
}

// The order matters: UpdateControls decides from the records, not from the controls, so updating
// first would show the state before the click.
void uiProfileOptionPage::Refresh()
{
    (void)UpdateData(true);
    (void)UpdateControls();
}

// The pages call this from OnInitDialog, so the labels show the units in force when the page was
// initialised.
void uiProfileOptionPage::ShowUnits(std::initializer_list<int> ids)
{
    const std::string units = LoadStringId(IsMetric() ? kMillimetres : kInches);
    for (int id : ids)
        Window().SetControlText(id, units);
}

// -- Tabs

uiProfileTabsPage::uiProfileTabsPage(uiProfileMachineForm& form) : uiProfileOptionPage(kTemplateId, form)
{
    // Flips the record instead of reading the page, so the number fields are not stored by this
    // click but at the next exchange. UpdateControls runs before the redraw, so ShowToolpathTabs
    // already has its new value when the view is invalidated.
    MapCommand(UseTabs, [this] {
        m_form.m_settings.params.m_useTabs = !m_form.m_settings.params.m_useTabs;
        UpdateControls();
        Redraw2d();
    });
    // Passes the form's own command id, not this page's constant of the same name, so the form
    // does the work.
    MapCommand(EditTabs, [this] { (void)m_form.OnCommand(uiProfileMachineForm::EditTabs); });
}

bool uiProfileTabsPage::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    ShowUnits({LengthUnits, ThicknessUnits});
    return true;
}

void uiProfileTabsPage::DoDataExchange(utDataExchange& dx)
{
    mcProfileParameterData& p = m_form.m_settings.params;
    dx.Check(UseTabs, p.m_useTabs);
    Number(dx, Window(), TabLength, p.m_tabLength);
    Number(dx, Window(), TabThickness, p.m_tabThickness);
    dx.Check(TabsIn3d, p.m_tabs3d);
}

bool uiProfileTabsPage::UpdateControls()
{
    const bool sharpening = SharpensCorners(m_form);
    // Sharpening overrides tabs without clearing m_useTabs, so the user's choice comes back when
    // sharpening ends. ShowToolpathTabs follows this combined state: with tabs ticked and
    // sharpening active it is false.
    const bool tabs = m_form.m_settings.params.m_useTabs && !sharpening;
    Window().EnableControl(UseTabs, !sharpening);
    EnableAll(
        Window(),
        {TabLength, LengthCaption, TabThickness, ThicknessCaption, TabsIn3d, EditTabs, LengthUnits, ThicknessUnits},
        tabs);
    ShowToolpathTabs = tabs;
    return true;
}

// -- Leads

uiProfileLeadsPage::uiProfileLeadsPage(uiProfileMachineForm& form) : uiProfileOptionPage(kTemplateId, form)
{
    for (int id : {UseLeads, LeadOut, Linear, Arc})
        MapCommand(id, [this] { Refresh(); });
    // The number fields refresh on every edit because the picture depends on the length and the
    // overcut. While the text is not a valid number, the record and the picture keep the last good
    // value.
    for (int id : {Angle, Radius, Length, Overcut})
        MapCommand(id, utNotify::EditChange, [this] { Refresh(); });
}

bool uiProfileLeadsPage::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    ShowUnits({LengthUnits, RadiusUnits, OvercutUnits});
    return true;
}

void uiProfileLeadsPage::DoDataExchange(utDataExchange& dx)
{
    mcLeadData& leads = m_form.m_settings.leads;
    dx.Check(UseLeads, leads.m_doLeadIn);
    dx.Check(LeadOut, leads.m_doLeadOut);
    if (dx.IsSaving()) {
        // Only the Linear button is read; anything else is stored as an arc, type 1.
        leads.m_leadType = Window().GetCheck(Linear) == 1 ? 0 : 1;
    } else {
        Window().SetCheck(Linear, leads.m_leadType == 0);
        Window().SetCheck(Arc, leads.m_leadType != 0);
    }
    Number(dx, Window(), Length, leads.m_leadLength);
    Number(dx, Window(), Angle, leads.m_linearAngle);
    Number(dx, Window(), Radius, leads.m_circularRadius);
    Number(dx, Window(), Overcut, leads.m_overcutDistance);
}

// Adds up the kind from a base and two options: linear starts at 1 and arc at 5, a lead out adds 1
// and an overcut adds 2. A linear lead with both gives 1 + 1 + 2 = 4; an arc with only an overcut
// gives 5 + 0 + 2 = 7.
int uiProfileLeadsPage::LeadKind() const
{
    const mcLeadData& leads = m_form.m_settings.leads;
    // Written as a negated comparison so that a length that is not a number also counts as no
    // lead.
    if (!leads.m_doLeadIn || !(leads.m_leadLength > 0))
        return 0;
    const int first = leads.m_leadType == 0 ? 1 : 5;
    return first + (leads.m_doLeadOut ? 1 : 0) + (leads.m_overcutDistance > 0 ? 2 : 0);
}

bool uiProfileLeadsPage::UpdateControls()
{
    const int kind = LeadKind();
    // Pictures of kinds 1 to 8.
    constexpr int kPictures[] = {402, 401, 400, 399, 397, 405, 404, 403};
    SetImageState(393, 1);
    // Picture 393 stays on as the base and at most one other joins it: kind 4 shows entry 3,
    // picture 399, while kind 0 matches none.
    for (int k = 1; k <= 8; ++k)
        SetImageState(kPictures[k - 1], kind == k ? 1 : 0);
    const mcLeadData& leads = m_form.m_settings.leads;
    // Enabling follows the check box and not the lead kind. With a length of zero the picture
    // shows no lead, but the length field must stay usable so that one can be typed.
    const bool on = leads.m_doLeadIn;
    EnableAll(Window(),
              {Linear, Arc, LengthCaption, Length, LengthUnits, LeadOut, OvercutCaption, Overcut, OvercutUnits}, on);
    EnableAll(Window(), {AngleCaption, Angle, AngleUnits}, on && leads.m_leadType == 0);
    EnableAll(Window(), {RadiusCaption, Radius, RadiusUnits}, on && leads.m_leadType == 1);
    return true;
}

// -- Ramping

uiProfileRampingPage::uiProfileRampingPage(uiProfileMachineForm& form) : uiProfileOptionPage(kTemplateId, form)
{
    // The number fields are not mapped, since neither pictures nor enabling depend on their
    // values; they are stored with the next click here or when the page is left.
    for (int id : {DoRamping, TypeOneWay, TypeBackAndForth, TypeWhole, ByDistance, ByAngle, OnLeadIn})
        MapCommand(id, [this] { Refresh(); });
}

bool uiProfileRampingPage::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    ShowUnits({DistanceUnits, MaxUnits});
    return true;
}

// Changes the records themselves, and the first test must come before the second. With a lead in,
// type 2 becomes 1, and a ramp on the lead in is then kept because the type is no longer 2.
// Without a lead in, type 2 stays and the lead in flag is cleared.
void uiProfileRampingPage::Normalise()
{
    mcRampingData& r = m_form.m_settings.ramping;
    const bool leadIn = m_form.m_settings.leads.m_doLeadIn;
    if (leadIn && r.m_rampingType == 2)
        r.m_rampingType = 1;
    if (!leadIn || r.m_rampingType == 2)
        r.m_rampOnLeadIn = false;
}

void uiProfileRampingPage::DoDataExchange(utDataExchange& dx)
{
    mcRampingData& r = m_form.m_settings.ramping;
    utIDialogWindow& w = Window();
    if (dx.IsSaving()) {
        r.m_doRamping = w.GetCheck(DoRamping) == 1;
        // Both start at -1 so that a group that yields no choice leaves the stored value alone.
        int type = -1, constraint = -1;
        dx.Radio({TypeOneWay, TypeBackAndForth, TypeWhole}, type);
        if (type >= 0)
            r.m_rampingType = type;
        dx.Radio({ByDistance, ByAngle}, constraint);
        if (constraint >= 0)
            r.m_rampingConstraint = constraint;
        r.m_rampOnLeadIn = w.GetCheck(OnLeadIn) == 1;
        Normalise();
    } else {
        // Needed when loading too, because the lead in may have been switched on the leads page
        // since this page was last filled. Showing the page can therefore change the stored ramp
        // type.
        Normalise();
        w.SetCheck(DoRamping, r.m_doRamping ? 1 : 0);
        int type = r.m_rampingType, constraint = r.m_rampingConstraint;
        dx.Radio({TypeOneWay, TypeBackAndForth, TypeWhole}, type);
        dx.Radio({ByDistance, ByAngle}, constraint);
        w.SetCheck(OnLeadIn, r.m_rampOnLeadIn && r.m_rampingType != 2 ? 1 : 0);
    }
    Number(dx, w, Distance, r.m_rampingDistance);
    Number(dx, w, Angle, r.m_rampingAngle);
    Number(dx, w, MaxDistance, r.m_rampingAngleMaxDistance);
}

bool uiProfileRampingPage::UpdateControls()
{
    const mcRampingData& r = m_form.m_settings.ramping;
    const bool leadIn = m_form.m_settings.leads.m_doLeadIn;
    const int t = r.m_rampingType;
    const bool onLead = r.m_rampOnLeadIn && t != 2;
    // A ramp on the lead in overrides the stored constraint, so the angle counts only without one.
    // The maximum distance also needs a type other than one way: constraint 1 with type 1 gives
    // byAngle and withMax, with type 0 only byAngle.
    const bool byAngle = !onLead && r.m_rampingConstraint == 1;
    const bool withMax = byAngle && t != 0;
    utIDialogWindow& w = Window();
    constexpr int kTypePictures[] = {384, 383, 394};
    const bool on = r.m_doRamping;
    SetImageState(393, on ? 0 : 1);
    for (int i = 0; i < 3; ++i)
        SetImageState(kTypePictures[i], on && t == i ? 1 : 0);
    // The detail pictures come in two exclusive sets, for a ramp on the lead in and for a plain
    // one. A whole-vector ramp, type 2, matches neither set and shows only its type picture, 394.
    const bool leadPictures = on && leadIn && onLead;
    SetImageState(395, leadPictures && t != 0 ? 1 : 0);
    SetImageState(396, leadPictures && t == 0 ? 1 : 0);
    const bool plain = on && !leadPictures;
    SetImageState(388, plain && t == 0 && !byAngle ? 1 : 0);
    SetImageState(390, plain && t == 0 && byAngle ? 1 : 0);
    SetImageState(386, plain && t == 1 && !byAngle ? 1 : 0);
    SetImageState(387, plain && t == 1 && byAngle ? 1 : 0);

    // These controls matter only for types 0 and 1, so they are switched off together in the two
    // early exits. The list's backing array lives as long as this variable, so it can be passed on
    // more than once.
    const std::initializer_list<int> rest = {ConstraintCaption, OnLeadIn,      ByDistance, ByAngle,
                                             Distance,          DistanceUnits, Angle,      AngleCaption,
                                             MaxCaption,        MaxDistance,   MaxUnits};
    if (!on) {
        EnableAll(w, {TypeCaption, TypeOneWay, TypeBackAndForth, TypeWhole}, false);
        EnableAll(w, rest, false);
        return true;
    }
    EnableAll(w, {TypeCaption, TypeOneWay, TypeBackAndForth}, true);
    // Mirrors Normalise: the type it would replace cannot be picked while there is a lead in.
    w.EnableControl(TypeWhole, !leadIn);
    if (t == 2) {
        EnableAll(w, rest, false);
        return true;
    }
    w.EnableControl(ConstraintCaption, true);
    w.EnableControl(OnLeadIn, leadIn);
    // On the lead in neither distance nor angle can be edited. Otherwise just one of them can:
    // constraint 0 enables the distance and leaves the angle and the maximum disabled.
    EnableAll(w, {ByDistance, ByAngle}, !onLead);
    EnableAll(w, {Distance, DistanceUnits}, !onLead && !byAngle);
    EnableAll(w, {Angle, AngleCaption}, byAngle);
    EnableAll(w, {MaxCaption, MaxDistance, MaxUnits}, withMax);
    return true;
}

// -- Order

uiProfileSequencePage::uiProfileSequencePage(uiProfileMachineForm& form) : uiProfileOptionPage(kTemplateId, form)
{
    // Refresh runs the whole exchange, so a click on any of these stores all five boxes.
    for (int id : {1000, 1003, 1004, 1005})
        MapCommand(id, [this] { Refresh(); });
}

void uiProfileSequencePage::DoDataExchange(utDataExchange& dx)
{
    mcSequencingData& sequencing = m_form.m_settings.sequencing;
    // Box ids and option numbers do not run in parallel: box 1000 is option 0, but 1001 is option
    // 10. Saving and loading use the same table, so they cannot disagree; a new option needs only
    // a new pair there and a box in the template.
    for (const auto& [box, option] : kOrderBoxes) {
        if (dx.IsSaving())
            sequencing.SetOption(option, Window().GetCheck(box) == 1);
        else
            Window().SetCheck(box, sequencing.HasOption(option) ? 1 : 0);
    }
}

// -- Corners

uiProfileCornersPage::uiProfileCornersPage(uiProfileMachineForm& form) : uiProfileOptionPage(kTemplateId, form)
{
    MapCommand(Square, [this] {
        m_form.m_settings.params.m_squareCorners = !m_form.m_settings.params.m_squareCorners;
        (void)m_form.UpdateControls();
    });
    // Updates the whole form and not just this page, because sharpening also decides whether the
    // tabs page can be used.
    MapCommand(Sharpen, [this] {
        m_form.m_settings.params.m_cornerSharpen = !m_form.m_settings.params.m_cornerSharpen;
        (void)m_form.UpdateControls();
        Redraw2d();
    });
}

bool uiProfileCornersPage::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    (void)UpdateData(true);
    ShowUnits({OffsetUnits});
    return true;
}

void uiProfileCornersPage::DoDataExchange(utDataExchange& dx)
{
    mcProfileParameterData& p = m_form.m_settings.params;
    dx.Check(Square, p.m_squareCorners);
    dx.Check(Sharpen, p.m_cornerSharpen);
}

bool uiProfileCornersPage::UpdateControls()
{
    const mcProfileParameterData& p = m_form.m_settings.params;
    const mcTool* tool = m_form.m_tool.get();
    const bool tapered = IsTaperedProfileTool(tool, p);
    // Only effective sharpening counts here, so a ticked flag with an untapered tool shows the
    // plain corner pictures. The two states make four combinations, and exactly one of pictures
    // 336 to 339 is on.
    const bool sharpen = tapered && p.m_cornerSharpen;
    const bool square = p.m_squareCorners;
    SetImageState(336, square && !sharpen ? 1 : 0);
    SetImageState(337, !square && !sharpen ? 1 : 0);
    SetImageState(338, !square && sharpen ? 1 : 0);
    SetImageState(339, square && sharpen ? 1 : 0);
    utIDialogWindow& w = Window();
    w.EnableControl(Square, p.m_profileType != 2);
    w.EnableControl(Sharpen, tapered);
    double depth = 0.0;
    // The depth comes straight from the form's field, so the offset follows what is typed there
    // even before it is stored. The sign is dropped: -5 and 5 give the same offset.
    const bool haveDepth =
        m_form.HasWindow() && ReadNumberField(m_form.Window(), uiProfileMachineForm::CutDepth, depth);
    depth = std::fabs(depth);
    std::string offset;
    bool enable = false;
    if (tool && sharpen && haveDepth && depth > 0) {
        // Enabling is decided apart from the value: the field can be enabled yet empty when the
        // tool gives no radius at this depth or the difference exceeds the tool's own radius.
        enable = true;
        const bool metric = IsMetric();
        const float radius = tool->GetProfileRadius(static_cast<float>(depth), metric);
        // The offset is how much wider the tool is at the cut depth than at its tip. A radius of 3
        // at the depth and a tip radius of 0.5 give 2.5, shown as 2.500 in metric or 2.5000 in
        // inches.
        const double difference = static_cast<double>(radius) - tool->GetTipRadius(metric);
        if (radius != utFloatGrid::NoValue && tool->GetRadius(metric) >= difference) {
            char text[64];
            std::snprintf(text, sizeof text, metric ? "%.3f" : "%.4f", difference);
            offset = text;
        }
    }
    EnableAll(w, {OffsetCaption, Offset, OffsetUnits}, enable);
    // Written in every case, so an offset from an earlier tool or depth does not stay on display.
    w.SetControlText(Offset, offset);
    return true;
}

// -- The tab control

uiProfileAdvancedTabs::~uiProfileAdvancedTabs()
{
    // Each page is detached before its window is destroyed, so it does not keep a pointer to a
    // window that is gone. The page objects themselves go afterwards, with the vector.
    for (Held& held : m_pages) {
        held.page->Attach(nullptr);
        if (held.destroy)
            held.destroy();
    }
}

// Call this once per object: it appends to the page lists and then makes windows for all pages
// held. Mind the arguments: corners comes first here but last among the tabs.
void uiProfileAdvancedTabs::CreatePages(uiProfileMachineForm& owner, bool corners, bool tabs, bool leads, bool ramping,
                                        bool order)
{
    m_owner = &owner;
    struct Wanted {
        bool wanted;
        Page kind;
        unsigned caption;
    };
    // The order of this table fixes the tab order, and skipped pages leave no gap. With only leads
    // and corners wanted, leads is index 0 and corners index 1, in the tab control as well as in
    // m_pages.
    const Wanted wanted[] = {{tabs, Tabs, kCaptionTabs},
                             {leads, Leads, kCaptionLeads},
                             {ramping, Ramping, kCaptionRamping},
                             {order, Order, kCaptionOrder},
                             {corners, Corners, kCaptionCorners}};
    // Pages are created even when the form has no window or no tab control; only the captions are
    // left out.
    const bool tabControl = owner.HasWindow() && owner.Window().HasControl(kTabControl);
    for (const Wanted& w : wanted) {
        if (!w.wanted)
            continue;
        Held held;
        switch (w.kind) {
        case Tabs: held.page = std::make_unique<uiProfileTabsPage>(owner); break;
        case Leads: held.page = std::make_unique<uiProfileLeadsPage>(owner); break;
        case Ramping: held.page = std::make_unique<uiProfileRampingPage>(owner); break;
        case Order: held.page = std::make_unique<uiProfileSequencePage>(owner); break;
        case Corners: held.page = std::make_unique<uiProfileCornersPage>(owner); break;
        }
        if (tabControl)
            owner.Window().AddString(kTabControl, LoadStringId(w.caption));
        // m_kinds and m_pages run in parallel, and GetPage relies on equal indexes, so both must
        // grow together.
        m_kinds.push_back(w.kind);
        m_pages.push_back(std::move(held));
    }
    if (const auto& make = PageWindows().make) {
        for (Held& held : m_pages) {
            uiOptionPageWindow made = make(owner, *held.page, held.page->GetTemplateId());
            held.window = made.window;
            held.destroy = std::move(made.destroy);
            if (!held.window)
                continue;
            // The window has to be attached before OnInitDialog, which writes the units into its
            // controls. A background set before the pages existed is applied here; 0xFFFFFFFF
            // means none was set.
            held.page->Attach(held.window);
            if (m_background != 0xFFFFFFFFu)
                held.page->SetBackgroundColour(m_background);
            (void)held.page->OnInitDialog();
        }
    }
    // With no pages m_current stays at -1, because ShowOnly would index an empty vector.
    if (!m_pages.empty())
        ShowOnly(0);
}

bool uiProfileAdvancedTabs::ExchangePages(bool save)
{
    // Hidden pages take part too. Saving copies their controls over the records, so after changing
    // a record from outside, load the pages before the next save. A page's failed exchange is
    // ignored and does not stop the others.
    for (Held& held : m_pages)
        if (held.window)
            (void)held.page->UpdateData(save);
    return true;
}

bool uiProfileAdvancedTabs::UpdatePages()
{
    bool all = true;
    // The loop goes on after a failure, so one page answering false does not leave the later ones
    // out of date.
    for (Held& held : m_pages)
        if (held.window && !held.page->UpdateControls())
            all = false;
    return all;
}

void uiProfileAdvancedTabs::SetPagesBackground(std::uint32_t colour)
{
    m_background = colour;
    for (Held& held : m_pages)
        held.page->SetBackgroundColour(colour);
    // The page windows took their colour when they were placed: placed again, they take this one.
    if (m_current >= 0 && m_current < static_cast<int>(m_pages.size()))
        PlacePages();
}

void uiProfileAdvancedTabs::SelectPage(int index)
{
    // Selecting the current page again does nothing: it neither stores nor reloads its controls.
    if (index < 0 || index >= static_cast<int>(m_pages.size()) || index == m_current)
        return;
    // The page being left must be stored before the next one is filled. If a lead in is ticked on
    // the leads page, the ramping page then sees it while loading and replaces a whole-vector
    // ramp.
    if (m_current >= 0 && m_pages[m_current].window)
        (void)m_pages[m_current].page->UpdateData(true);
    ShowOnly(index);
}

// The index must be valid, as it is not checked here; both callers make sure of it.
void uiProfileAdvancedTabs::ShowOnly(int index)
{
    // Set first because PlacePages uses it to decide which window to show. Should the tab control
    // report the selection back through SelectPage, the equal index also ends that call at once.
    m_current = index;
    if (m_owner && m_owner->HasWindow() && m_owner->Window().HasControl(kTabControl))
        m_owner->Window().SetCurSel(kTabControl, index);
    PlacePages();
    Held& shown = m_pages[index];
    if (shown.window) {
        (void)shown.page->UpdateData(false);
        (void)shown.page->UpdateControls();
    }
}

void uiProfileAdvancedTabs::PlacePages()
{
    utRect area;
    if (m_owner && m_owner->HasWindow() && m_owner->Window().HasControl(kTabControl)) {
        // Below the row of tabs.
        area = m_owner->Window().GetControlRect(kTabControl);
        // The clamp keeps the area from turning inside out: a control from 100 to 300 gives a top
        // of 124, while one from 100 to 110 gives 110, an empty area.
        area.top = std::min(area.bottom, area.top + kTabRowHeight);
    }
    // Every page with a window is placed, not just the current one, since the same call also hides
    // the others. Without a tab control the area is a default rectangle.
    if (const auto& place = PageWindows().place)
        for (int i = 0; i < static_cast<int>(m_pages.size()); ++i)
            if (m_pages[i].window)
                place(*m_pages[i].window, i == m_current, area);
}

// Looks up by kind because a page's index depends on which pages were asked for. The result is
// null for a page that was not created, and the page still belongs to this object.
uiProfileOptionPage* uiProfileAdvancedTabs::GetPage(Page page) const
{
    for (size_t i = 0; i < m_kinds.size(); ++i)
        if (m_kinds[i] == page)
            return m_pages[i].page.get();
    return nullptr;
}
