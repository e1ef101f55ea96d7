/*
 * Collects a centre, an item count, an angle and two options, and turns them into one transform
 * per copy for the shared copy routine. The constructor loads the settings and wires the controls,
 * and DoDataExchange moves values between fields and members. The centre is shared by all
 * instances and kept in step with the select tool in both directions: OnCentreTyped sends typed
 * values to the tool, and CentreSet brings the tool's point back to the fields. A copy is allowed
 * only when IsCopyValid finds a usable selection, count and step.
 */
#include "forms/drawing/uiCircularCopyForm.h"

#include <cmath>
#include <string>

#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"
#include "view2d/kcViewSelectTool.h"

gePoint2& uiCircularCopyForm::Centre()
{
    // One static point serves the whole program, so it outlives the form, and callers change it
    // through the returned reference.
    static gePoint2 centre{kUnsetCentre, kUnsetCentre};
    return centre;
}

void uiCircularCopyForm::ResetCentre() { Centre() = {kUnsetCentre, kUnsetCentre}; }

// The form's remembered settings, in the order they are written. The units and the centre are
// written for other programs; the centre is kept for the session instead.
template <class Self, class Walk> void uiCircularCopyForm::WalkSettings(Self& self, Walk& walk)
{
    // The walk takes its values by reference, so the unit flag needs a local variable. As the key
    // is write-only, loading cannot change the job's units.
    bool metric = IsMetric();
    walk.Bool("InMM", metric, {.use = utKeyUse::WriteOnly});
    walk.Double("CircCentreX", self.Centre().x, {.use = utKeyUse::WriteOnly});
    walk.Double("CircCentreY", self.Centre().y, {.use = utKeyUse::WriteOnly});
    walk.Int("CircNumItems", self.m_items);
    walk.Bool("CircIsTotalAngle", self.m_isTotalAngle);
    walk.Double("CircAngle", self.m_angle);
    walk.Bool("CircRotateCopies", self.m_rotateCopies);
    walk.Bool("CircGroupCopies", self.m_groupCopies);
}

uiCircularCopyForm::uiCircularCopyForm(KorvaneCadDoc* document) : uiSelectionCopyForm(document)
{
    DeclareFormClass("uiCircularCopyForm");
    gePoint2& centre = Centre();
    geBox2 material;
    // Only a centre that has never been set is taken from the material: extents from (0, 0) to
    // (200, 100) give (100, 50). A centre left by an earlier form is kept.
    if (centre.x == kUnsetCentre && centre.y == kUnsetCentre && document && document->GetMaterialExtents(material))
        centre = {(material.min.x + material.max.x) / 2, (material.min.y + material.max.y) / 2};
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    // Stored settings can hold anything. The source counts as the first item, so fewer than 2
    // items would leave nothing to copy.
    if (m_items < 2)
        m_items = 2;
    if (!std::isfinite(m_angle))
        m_angle = 360;
    StartDrawingForm(*this, document, 1, this);

    for (int id : {Items, Angle})
        MapCommand(id, utNotify::EditChange, [this] { OnFieldChanged(); });
    for (int id : {RotateCheck, TotalRadio, BetweenRadio})
        MapCommand(id, [this] { OnFieldChanged(); });
    for (int id : {CentreX, CentreY}) {
        MapCommand(id, utNotify::EditChange, [this] { OnCentreTyped(true); });
        MapCommand(id, utNotify::KillFocus, [this] { OnCentreTyped(false); });
    }
    MapCommand(ItemsSpin, utNotify::SpinUp, [this] { OnSpin(-1); });
    MapCommand(ItemsSpin, utNotify::SpinDown, [this] { OnSpin(1); });
    MapCommand(CopyButton, [this] { Copy(); });
    MapCommand(CloseButton, [this] {
        // RunCopy hands out the address of m_busy and the window, so the form must not go away
        // while a copy is running.
        if (m_busy)
            return;
        ShowCentreOnTool(false);
        CloseDrawingForm(*this, m_document);
    });
}

uiCircularCopyForm::~uiCircularCopyForm()
{
    if (m_document)
        m_document->ActivateSelectTool(0, 0);
    kcSelectionMonitor::Detach();
}

bool uiCircularCopyForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog() || !m_document)
        return false;
    m_document->AddRotationHandleMonitor(this);
    Changed();
    ShowCentreOnTool(true);
    // An anchor already set on the tool takes precedence in the fields over the remembered centre.
    // WriteCentre changes the fields alone; Centre() follows when they are next read.
    const gePoint2 anchor = m_document->GetSelectToolAnchor();
    if (!anchor.isUnset())
        WriteCentre(anchor);
    m_initialised = true;
    return true;
}

void uiCircularCopyForm::ShowCentreOnTool(bool shown)
{
    // The active tool may be another kind or missing; the cast then gives null and nothing is
    // done.
    if (auto* select = dynamic_cast<kcViewSelectTool*>(m_document ? m_document->GetActiveTool() : nullptr))
        select->SetCentreShownByForm(shown);
}

void uiCircularCopyForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& window = Window();
    if (dx.IsSaving()) {
        // The centre and angle are read into locals and stored only when all three fields are
        // valid, so one bad field cannot leave a mixture of old and new values. The count and the
        // check boxes below are taken either way.
        gePoint2 centre = Centre();
        bool valid = ReadFormulaField(window, CentreX, centre.x) && ReadFormulaField(window, CentreY, centre.y);
        double angle = m_angle;
        valid = ReadFormulaField(window, Angle, angle) && valid;
        m_fieldsValid = valid;
        if (valid) {
            Centre() = centre;
            m_angle = angle;
        }
        m_items = ReadCountField(window, Items, 2);
        m_isTotalAngle = window.GetCheck(TotalRadio) != 0;
        m_rotateCopies = window.GetCheck(RotateCheck) != 0;
        m_groupCopies = window.GetCheck(GroupCheck) != 0;
    } else {
        WriteCentre(Centre());
        WriteField(window, Angle, m_angle);
        window.SetControlText(Items, std::to_string(m_items));
        window.SetCheck(TotalRadio, m_isTotalAngle ? 1 : 0);
        window.SetCheck(BetweenRadio, m_isTotalAngle ? 0 : 1);
        window.SetCheck(RotateCheck, m_rotateCopies ? 1 : 0);
        window.SetCheck(GroupCheck, m_groupCopies ? 1 : 0);
    }
}

void uiCircularCopyForm::WriteCentre(const gePoint2& point)
{
    // Writing X can raise an edit notification while Y still holds its old value. The flag makes
    // OnCentreTyped ignore it, so that mixed point never reaches the tool.
    m_writingFields = true;
    WriteField(Window(), CentreX, point.x);
    WriteField(Window(), CentreY, point.y);
    m_writingFields = false;
}

bool uiCircularCopyForm::IsCopyValid()
{
    // A step of 0 would put the copies on top of the source, so it disables Copy just as a count
    // of 1 does.
    return CanCopySelection() && m_items > 1 && CircularCopyStep(m_angle, m_items, m_isTotalAngle) != 0;
}

void uiCircularCopyForm::EnableControls(bool hasBox)
{
    utIDialogWindow& window = Window();
    if (!hasBox) {
        window.SetControlText(SelectionWidth, "");
        window.SetControlText(SelectionHeight, "");
    }
    for (int id : {CentreX, CentreY, CentreLabel, XLabel, YLabel, Items, ItemsSpin, TotalRadio, BetweenRadio, Angle,
                   AngleLabel, AngleKindLabel, RotateCheck, GroupCheck})
        window.EnableControl(id, hasBox);
    // The pictures work in pairs with opposite states, since the template lays both pictures of a
    // pair on the same rectangle.
    SetImageState(RotatePicture, m_rotateCopies ? 1 : 0);
    SetImageState(KeepPicture, m_rotateCopies ? 0 : 1);
    SetImageState(TotalPicture, m_isTotalAngle ? 1 : 0);
    SetImageState(BetweenPicture, m_isTotalAngle ? 0 : 1);
    window.EnableControl(CopyButton, IsCopyValid());
}

void uiCircularCopyForm::OnCentreTyped(bool needNumber)
{
    if (m_writingFields || !m_document || !HasWindow())
        return;
    gePoint2 centre = Centre();
    const bool x = ReadFormulaField(Window(), CentreX, centre.x);
    const bool y = ReadFormulaField(Window(), CentreY, centre.y);
    // During typing both fields must read as numbers before the handle moves, so a half-typed
    // value has no effect. Leaving a field passes false and goes on with what could be read.
    if (needNumber && !(x && y))
        return;
    Centre() = centre;
    // The tool may report the new anchor back through CentreSet. The flag stops that call from
    // rewriting the field the user is typing in.
    m_writingCentre = true;
    m_document->SetSelectToolAnchor(centre.x, centre.y);
    m_writingCentre = false;
    m_document->InvalidateCadView(true);
}

void uiCircularCopyForm::CentreSet(const gePoint2& point)
{
    if (point.isUnset() || m_writingCentre || !HasWindow())
        return;
    Centre() = point;
    WriteCentre(point);
}

void uiCircularCopyForm::OnSpin(int delta)
{
    // The lower limit of 2 matches the one used by the constructor and by DoDataExchange.
    if (!StepCountField(Window(), Items, m_items, delta, 2))
        return;
    ReadAndEnable();
}

void uiCircularCopyForm::RunCopy()
{
    // The step is the angle from one item to the next: 4 items at 30 degrees each place copies at
    // 30, 60 and 90 degrees from the source, and CopyCount gives 3.
    const double step = CircularCopyStep(m_angle, m_items, m_isTotalAngle);
    const gePoint2 centre = Centre();
    // The extents are taken before any copy is made, so each placement uses the box of the source
    // alone. The lambda below refers to these locals and must not be kept after this method
    // returns.
    const geBox2 box = m_document->GetSelection().GetExtents();
    const gePoint2 boxCentre{(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2};
    const bool rotate = m_rotateCopies;
    CopySelectionToPlaces(
        *m_document, kUndoName, &m_busy, HasWindow() ? &Window() : nullptr, m_items,
        [&](int i) { return CircularCopyTransform(i, step, centre, boxCentre, rotate); }, m_groupCopies, &centre);
}

void uiCircularCopyForm::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
}
