/*
 * Edits a guide line of the drawing: moves it, locks it, deletes it, or copies it to one position
 * or as a row at a fixed spacing. WriteValues fills the controls from the members and ReadValues
 * takes them back and records whether they parsed, which EnableControls then uses to switch the
 * buttons. The edit and button handlers follow that read-then-enable order, so a new handler that
 * changes a value should too. The copy count and spacing are shared by all instances, while the
 * positions belong to one dialog. The opener registered at the end runs the dialog modally on the
 * active document.
 */
#include "forms/drawing/uiGuidePropertiesDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "forms/drawing/uiNodePropertiesDialog.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "view2d/kcGuideLineManager.h"

namespace {

using Dialog = uiGuidePropertiesDialog;

constexpr unsigned Text(int n) { return utTemplateTextId(Dialog::kTemplateId, n); }
constexpr unsigned kMillimetres = 125;
constexpr unsigned kInches = 126;
constexpr unsigned kZeroSpacing = 511;
// Positions closer than this count as the same place, for Move and for a copy at a position. With
// the guide at 100, an entry of 100.0005 leaves Move disabled and 100.5 enables it.
constexpr double kSamePosition = 0.001;

} // namespace

// Value fields carry text id 0 because WriteValues fills them. Both unit labels start as
// millimetres until OnInitDialog sets the unit in use.
utDialogTemplate uiGuidePropertiesDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 180, 196);
    t.Add(Kind::Static, GuideHeader, {6, 6, 168, 10}, Text(1), Style::Bold);
    t.Add(Kind::Static, ReferenceLabel, {12, 20, 80, 8}, Text(2));
    t.Add(Kind::Static, Reference, {96, 20, 76, 8}, 0);
    t.Add(Kind::Static, -1, {12, 36, 50, 8}, Text(3));
    t.Add(Kind::Edit, Position, {64, 34, 70, 12}, 0, Style::Number);
    t.Add(Kind::Static, PositionUnits, {138, 36, 36, 8}, kMillimetres);
    t.Add(Kind::CheckBox, Locked, {12, 52, 80, 10}, Text(4));
    t.Add(Kind::Button, Move, {64, 66, 52, 14}, Text(5));
    t.Add(Kind::Button, Delete, {120, 66, 54, 14}, Text(6));
    t.Add(Kind::Static, CopiesHeader, {6, 88, 168, 10}, Text(7), Style::Bold);
    t.Add(Kind::RadioButton, CopyAtPosition, {12, 102, 160, 10}, Text(8));
    t.Add(Kind::RadioButton, CopiesAtSpacing, {12, 114, 160, 10}, Text(9));
    t.Add(Kind::Edit, NewValue, {64, 130, 70, 12}, 0, Style::Number);
    t.Add(Kind::Static, NewUnits, {138, 132, 36, 8}, kMillimetres);
    t.Add(Kind::Static, CountLabel, {12, 148, 50, 8}, Text(10));
    t.Add(Kind::Edit, Count, {64, 146, 40, 12}, 0, Style::Number);
    t.Add(Kind::Spin, CountSpin, {104, 146, 10, 12}, 0);
    t.Add(Kind::Button, CreateCopies, {64, 162, 70, 14}, Text(11));
    t.Add(Kind::Button, Close, {124, 178, 50, 14}, Text(12));
    return t;
}

// A function static handed out by reference, so the last count is offered again the next time the
// dialog opens. Code that writes it must keep it within kMinCount and kMaxCount, as ReadValues and
// OnSpin do by clamping.
int& uiGuidePropertiesDialog::CopyCount()
{
    static int count = 1;
    return count;
}

double& uiGuidePropertiesDialog::Spacing()
{
    static double spacing = 1.0;
    return spacing;
}

// A vertical guide is placed by its x and a horizontal one by its y. Other kinds have no single
// coordinate and give 0.
double uiGuidePropertiesDialog::CoordinateOf(const kcGuideLine& guide)
{
    switch (guide.GetKind()) {
    case kcGuideLine::Vertical: return guide.GetPosition().x;
    case kcGuideLine::Horizontal: return guide.GetPosition().y;
    default: return 0.0;
    }
}

uiGuidePropertiesDialog::uiGuidePropertiesDialog(kcGuideLine* guide, kcICadView* view, KorvaneCadDoc* document)
    : utTaskPanelDlg(kTemplateId), m_guide(guide), m_view(view), m_document(document)
{
    DeclareFormClass("uiGuidePropertiesDialog");
    // All three start equal, so Move stays disabled until the position is edited.
    referencePosition = position = newPosition = guide ? CoordinateOf(*guide) : 0.0;
    MapCommand(Position, utNotify::EditChange, [this] {
        ReadValues();
        EnableControls();
    });
    MapCommand(NewValue, utNotify::EditChange, [this] {
        ReadValues();
        EnableControls();
    });
    MapCommand(CopyAtPosition, [this] { OnMode(true); });
    MapCommand(CopiesAtSpacing, [this] { OnMode(false); });
    // Up passes -1 and down 1; OnSpin turns the sign round, so up raises the count.
    MapCommand(CountSpin, utNotify::SpinUp, [this] { OnSpin(-1); });
    MapCommand(CountSpin, utNotify::SpinDown, [this] { OnSpin(1); });
    MapCommand(Locked, [this] { OnLocked(); });
    MapCommand(Move, [this] { OnMove(); });
    MapCommand(Delete, [this] { OnDelete(); });
    MapCommand(CreateCopies, [this] { OnCreate(); });
}

bool uiGuidePropertiesDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    // Written first so that the read after it finds filled edits and sets m_valid from real values
    // before EnableControls needs it.
    WriteValues();
    ReadValues();
    utIDialogWindow& window = Window();
    const std::string units = LoadStringId(IsMetric() ? kMillimetres : kInches);
    window.SetControlText(PositionUnits, units);
    window.SetControlText(NewUnits, units);
    EnableControls();
    return true;
}

void uiGuidePropertiesDialog::DoDataExchange(utDataExchange& dx)
{
    if (dx.IsSaving())
        ReadValues();
    else
        WriteValues();
}

void uiGuidePropertiesDialog::WriteValues()
{
    utIDialogWindow& window = Window();
    char reference[64];
    // Three decimals in metric and four in inches: 12.5 shows as 12.500 or 12.5000.
    std::snprintf(reference, sizeof reference, "%.*f", IsMetric() ? 3 : 4, referencePosition);
    window.SetControlText(Reference, reference);
    double shown = position;
    utDataExchange(window, false).Text(Position, shown);
    window.SetCheck(Locked, m_guide && m_guide->IsLocked() ? 1 : 0);
    window.SetCheck(CopyAtPosition, absoluteCopy ? 1 : 0);
    window.SetCheck(CopiesAtSpacing, absoluteCopy ? 0 : 1);
    window.SetControlText(Count, std::to_string(CopyCount()));
    double value = absoluteCopy ? newPosition : Spacing();
    utDataExchange(window, false).Text(NewValue, value);
}

// Returns whether both number edits parsed, and keeps the result in m_valid. The count has no say
// in it: an entry such as 2.5 is ignored and the previous count stays.
bool uiGuidePropertiesDialog::ReadValues()
{
    utIDialogWindow& window = Window();
    bool valid = ReadFiniteNumber(window, Position, position);
    // Read as a double so that a count far past an int's range is clamped, never overflowed.
    double count = CopyCount();
    utDataExchange dx(window, true);
    dx.Text(Count, count);
    if (!dx.Failed() && std::isfinite(count) && count == std::trunc(count)) {
        const double clamped = std::clamp(count, double(kMinCount), double(kMaxCount));
        CopyCount() = static_cast<int>(clamped);
        // Rewrites the edit only when clamping changed the number, so an acceptable entry is left
        // as typed.
        if (clamped != count)
            window.SetControlText(Count, std::to_string(CopyCount()));
    }
    // Must come before the next read, since the mode decides whether the shared edit is stored as
    // a position or as the spacing.
    absoluteCopy = window.GetCheck(CopyAtPosition) == 1;
    // The read stands left of && so that it runs even when the position was invalid.
    valid = ReadFiniteNumber(window, NewValue, absoluteCopy ? newPosition : Spacing()) && valid;
    m_valid = valid;
    return valid;
}

// Relies on m_valid from the last ReadValues, so call that first after an edit changes. With no
// guide everything set here is disabled.
void uiGuidePropertiesDialog::EnableControls()
{
    utIDialogWindow& window = Window();
    const bool guide = m_guide != nullptr;
    for (int id : {CountLabel, Count, CountSpin})
        window.EnableControl(id, guide && !absoluteCopy);
    window.EnableControl(Move, guide && m_valid && std::fabs(position - referencePosition) > kSamePosition);
    for (int id : {Locked, Delete, CopyAtPosition, CopiesAtSpacing, Position, NewValue})
        window.EnableControl(id, guide);
    window.EnableControl(CreateCopies, guide && m_valid);
}

void uiGuidePropertiesDialog::OnMode(bool absolute)
{
    // The edit still holds the value of the mode left (the radios already show the new one).
    ReadFiniteNumber(Window(), NewValue, absoluteCopy ? newPosition : Spacing());
    // Switched only after the old value is stored. If 40 was typed as a position, it goes to
    // newPosition, and the edit then shows the spacing. Calling ReadValues first would have put 40
    // into the spacing, because it follows the radios.
    absoluteCopy = absolute;
    double value = absoluteCopy ? newPosition : Spacing();
    utDataExchange(Window(), false).Text(NewValue, value);
    ReadValues();
    EnableControls();
}

void uiGuidePropertiesDialog::OnSpin(int delta)
{
    // A delta of zero or less counts up; at either limit the count stays put.
    CopyCount() = std::clamp(CopyCount() + (delta <= 0 ? 1 : -1), kMinCount, kMaxCount);
    Window().SetControlText(Count, std::to_string(CopyCount()));
}

// Applies the lock to the guide at once, without waiting for Move.
void uiGuidePropertiesDialog::OnLocked()
{
    if (m_guide)
        m_guide->SetLocked(Window().GetCheck(Locked) == 1);
    ReadValues();
    EnableControls();
}

void uiGuidePropertiesDialog::OnMove()
{
    if (!ReadValues() || !m_guide)
        return;
    gePoint2 point = m_guide->GetPosition();
    if (m_guide->GetKind() == kcGuideLine::Vertical)
        point.x = position;
    else if (m_guide->GetKind() == kcGuideLine::Horizontal)
        point.y = position;
    m_guide->SetPosition(point);
    // The new place becomes the reference for later moves and spaced copies, and Move is disabled
    // again until the next edit.
    referencePosition = newPosition = position;
    m_guide->SetLocked(Window().GetCheck(Locked) == 1);
    if (m_view)
        m_view->Invalidate(true);
    WriteValues();
    EnableControls();
}

void uiGuidePropertiesDialog::OnDelete()
{
    if (!m_guide || !DeleteGuideWithUndo(m_document, m_view, m_guide))
        return;
    // Cleared so that the dialog holds no pointer to the deleted guide. When the deletion fails,
    // the dialog stays open with its guide.
    m_guide = nullptr;
    Window().EndDialog(kDeleted);
}

void uiGuidePropertiesDialog::OnCreate()
{
    if (!ReadValues() || !m_guide || !m_document)
        return;
    const bool locked = Window().GetCheck(Locked) == 1;
    const kcGuideLine::Kind kind = m_guide->GetKind();
    // Builds a copy with the guide's angle and other coordinate, replacing y when alongY is set
    // and x otherwise. The lock comes from the check box.
    auto make = [&](double coordinate, bool alongY) {
        gePoint2 point = m_guide->GetPosition();
        (alongY ? point.y : point.x) = coordinate;
        auto guide = std::make_unique<kcGuideLine>(point.x, point.y, m_guide->GetAngle());
        guide->SetLocked(locked);
        return guide;
    };
    if (absoluteCopy) {
        if (std::fabs(newPosition - referencePosition) < kSamePosition)
            return;
        std::unique_ptr<kcGuideLine> guide;
        if (kind == kcGuideLine::Angled) {
            guide =
                std::make_unique<kcGuideLine>(m_guide->GetPosition().x, m_guide->GetPosition().y, m_guide->GetAngle());
            guide->SetLocked(locked);
        } else {
            guide = make(newPosition, kind == kcGuideLine::Horizontal);
        }
        // Taken before the move, which leaves the unique_ptr empty.
        kcGuideLine* made = guide.get();
        if (!m_document->AddGuide(std::move(guide), m_view, true))
            return;
        // The dialog now edits the new copy, so a further move or delete acts on that one and not
        // on the guide it was opened for.
        m_guide = made;
        referencePosition = position = newPosition;
        WriteValues();
        EnableControls();
        return;
    }
    // Zero spacing would stack every copy on the guide itself. A negative spacing is accepted and
    // runs the row the other way.
    if (Spacing() == 0.0) {
        ShowMessageId(kZeroSpacing);
        return;
    }
    // Counts from 1 to skip the guide's own place: reference 10, spacing 5 and count 3 give 15, 20
    // and 25. It starts from referencePosition, so a typed position not yet applied by Move has no
    // effect. The dialog stays on the original guide.
    for (int i = 1; i <= CopyCount(); ++i)
        m_document->AddGuide(make(referencePosition + i * Spacing(), kind == kcGuideLine::Horizontal), m_view, false);
    if (m_view)
        m_view->Invalidate(true);
}

// Installs the callback that opens this dialog for a guide. The document is looked up at each
// opening, not at registration, and nothing opens without one or when the guide is not a
// kcGuideLine.
void RegisterGuidePropertiesOpener()
{
    InstallGuidePropertiesOpener([](kcIGuideLine* guide, kcICadView* view) {
        auto* own = dynamic_cast<kcGuideLine*>(guide);
        KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
        if (!own || !document)
            return;
        uiGuidePropertiesDialog dialog(own, view, document);
        GetAppShell().RunModalDialog(dialog);
    });
}
