/*
 * Shows the snap settings in a dialog and writes them back into the live objects. The snap
 * manager's settings are edited through a reference, while the grid and the guide lines come from
 * the document and may be absent. Opening runs WriteValues, then ReadValues, then EnableControls,
 * so controls and objects agree from the start. Each mapped check box click runs ReadValues and
 * EnableControls again, and OK does one last ReadValues before it saves.
 */
#include "forms/drawing/uiSnappingDialog.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcSnapGrid.h"
#include "view2d/kcSnapManager.h"

namespace {

constexpr unsigned kMillimetres = 125;
constexpr unsigned kInches = 126;
// ReadValues takes only kChecked as on, so a box in the indeterminate state reads as off.
constexpr int kUnchecked = 0, kChecked = 1, kIndeterminate = 2;

int CheckOf(bool on) { return on ? kChecked : kUnchecked; }

} // namespace

// A null document, or one whose grid or guides are of another class, leaves m_grid or m_guides
// null, and the other methods test these before use.
uiSnappingDialog::uiSnappingDialog(KorvaneCadDoc* document)
    : utTaskPanelDlg(kTemplateId), m_document(document), m_snap(kcSnapManager::Get()),
      m_nudgeDistance(GetFixedNudgeDistance())
{
    DeclareFormClass("uiSnappingDialog");
    if (document) {
        m_grid = dynamic_cast<kcSnapGrid*>(document->GetSnapGrid());
        m_guides = dynamic_cast<kcGuideLineManager*>(document->GetGuideLineManager());
    }
    // Only the check boxes act at once. The spacing, angle and nudge fields have no handler here,
    // so a number typed there is taken with the next box click or with OK.
    for (int id : {CursorText, GuidesShown, ObjectCentres, Ends, MidPoints, ArcCentres, Intersections, Grid,
                   JobCentreAndCorners, VertHoriz, Angles, SnapLengths, Geometry, Constraints})
        MapCommand(id, [this] { OnCheck(); });
    MapCommand(Ok, [this] { OnOk(); });
}

bool uiSnappingDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    WriteValues();
    m_nudgeDistance = GetFixedNudgeDistance();
    // Must follow WriteValues: ReadValues copies the boxes into the live settings, so boxes not
    // yet filled would switch the snaps off.
    ReadValues();
    const std::string units = LoadStringId(IsMetric() ? kMillimetres : kInches);
    Window().SetControlText(GridUnits, units);
    Window().SetControlText(NudgeUnits, units);
    EnableControls();
    return true;
}

void uiSnappingDialog::WriteValues()
{
    utIDialogWindow& window = Window();
    const kcSnapSettings& s = m_snap.GetSettings();
    const kcGeomSnap& geometry = m_snap.GetGeomSnap();
    window.SetCheck(CursorText, CheckOf(s.displayCursorText));
    window.SetCheck(Geometry, CheckOf(s.snapGeometry));
    window.SetCheck(ObjectCentres, CheckOf(geometry.snapObjectCentres));
    window.SetCheck(Ends, CheckOf(geometry.snapEnds));
    window.SetCheck(MidPoints, CheckOf(geometry.snapMidPoints));
    window.SetCheck(ArcCentres, CheckOf(geometry.snapArcCentres));
    window.SetCheck(Intersections, CheckOf(geometry.snapIntersections));
    if (m_grid) {
        // One box shows and snaps: the grid snaps exactly when it is shown.
        kcSnapGrid::SetSnapping(kcSnapGrid::IsVisible());
        window.SetCheck(Grid, CheckOf(kcSnapGrid::IsVisible()));
        double spacing = kcSnapGrid::GetSpacing();
        // The false makes the exchange write the value into the field; ReadValues passes true to
        // read it.
        utDataExchange(window, false).Text(GridSpacing, spacing);
    } else {
        window.SetCheck(Grid, kIndeterminate);
        window.SetControlText(GridSpacing, "");
    }
    window.SetCheck(Constraints, CheckOf(s.snapConstraints));
    window.SetCheck(VertHoriz, CheckOf(s.snapVertHoriz));
    window.SetCheck(Angles, CheckOf(s.snapAngular));
    double angle = s.constraintAngle;
    utDataExchange(window, false).Text(Angle, angle);
    window.SetCheck(SnapLengths, CheckOf(s.snapLengths));
    window.SetCheck(JobCentreAndCorners, CheckOf(s.snapJobCentreAndCorners));
    window.SetCheck(GuidesShown, m_guides ? CheckOf(m_guides->AreVisible()) : kIndeterminate);
    utDataExchange(window, false).Text(NudgeDistance, m_nudgeDistance);
}

// Each redraw test compares the control with the object's old state, so it has to stand before the
// setter that overwrites that state.
void uiSnappingDialog::ReadValues()
{
    utIDialogWindow& window = Window();
    kcSnapSettings& s = m_snap.GetSettings();
    kcGeomSnap& geometry = m_snap.GetGeomSnap();
    auto checked = [&window](int id) { return window.GetCheck(id) == kChecked; };
    bool redraw = false;

    s.displayCursorText = checked(CursorText);
    if (m_guides) {
        const bool shown = checked(GuidesShown);
        redraw = redraw || shown != m_guides->AreVisible();
        m_guides->SetVisible(shown);
    }
    s.snapGeometry = checked(Geometry);
    geometry.snapObjectCentres = checked(ObjectCentres);
    geometry.snapEnds = checked(Ends);
    geometry.snapMidPoints = checked(MidPoints);
    geometry.snapArcCentres = checked(ArcCentres);
    geometry.snapIntersections = checked(Intersections);

    // The grid's state is reached through static functions; m_grid only tells whether the job has
    // a grid at all.
    if (m_grid) {
        const bool on = checked(Grid);
        // Showing and snapping are compared separately, since other code may have set them apart
        // before this box joins them.
        redraw = redraw || on != kcSnapGrid::IsVisible() || on != kcSnapGrid::IsSnapping();
        kcSnapGrid::SetVisible(on);
        kcSnapGrid::SetSnapping(on);
        double spacing = kcSnapGrid::GetSpacing();
        utDataExchange(window, true).Text(GridSpacing, spacing);
        // The sign is dropped, so -5 is stored as a spacing of 5.
        spacing = std::fabs(spacing);
        // A small difference is stored without asking for a redraw: from 10 to 10.01 in metric is
        // 0.01, below the 0.02 limit, while 10 to 10.5 redraws.
        redraw = redraw || std::fabs(spacing - kcSnapGrid::GetSpacing()) > (IsMetric() ? 0.02 : 0.002);
        kcSnapGrid::SetSpacing(spacing);
    }

    s.snapConstraints = checked(Constraints);
    s.snapVertHoriz = checked(VertHoriz);
    s.snapAngular = checked(Angles);
    double angle = s.constraintAngle;
    utDataExchange read(window, true);
    read.Text(Angle, angle);
    // Only 0 to 90 degrees, both ends included, is accepted. With 45 in force, typing 95 or
    // something unreadable keeps 45 and puts it back in the field.
    if (!read.Failed() && angle >= 0.0 && angle <= 90.0) {
        s.constraintAngle = angle;
    } else {
        angle = s.constraintAngle;
        utDataExchange(window, false).Text(Angle, angle);
    }
    s.snapLengths = checked(SnapLengths);
    s.snapJobCentreAndCorners = checked(JobCentreAndCorners);
    utDataExchange(window, true).Text(NudgeDistance, m_nudgeDistance);

    if (redraw && m_document)
        m_document->InvalidateCadView(true);
}

void uiSnappingDialog::EnableControls()
{
    utIDialogWindow& window = Window();
    const kcSnapSettings& s = m_snap.GetSettings();
    for (int id : {ObjectCentres, Ends, MidPoints, ArcCentres, Intersections})
        window.EnableControl(id, s.snapGeometry);
    // The spacing can be edited while the grid is shown, or while it snaps unseen with a spacing
    // above zero. Without a grid, m_grid ends the test first.
    const bool grid = m_grid && (kcSnapGrid::IsVisible() || (kcSnapGrid::IsSnapping() && kcSnapGrid::GetSpacing() > 0));
    for (int id : {GridLabel, GridSpacing, GridUnits})
        window.EnableControl(id, grid);
    for (int id : {VertHoriz, Angles, SnapLengths})
        window.EnableControl(id, s.snapConstraints);
    // The angle needs both its own box and the constraints box, so clearing either greys it.
    for (int id : {AngleLabel, Angle, AngleUnits})
        window.EnableControl(id, s.snapConstraints && s.snapAngular);
}

void uiSnappingDialog::OnCheck()
{
    // Has to come first, because EnableControls decides from the stored settings and not from the
    // boxes.
    ReadValues();
    EnableControls();
}

void uiSnappingDialog::OnOk()
{
    // Takes up numbers typed since the last box click, which would otherwise be missing from what
    // is saved.
    ReadValues();
    utProfileBatch batch; // one write of the profile for all of them
    m_snap.GetGeomSnap().SaveSettings();
    if (m_grid)
        kcSnapGrid::SaveSettings();
    if (m_guides)
        m_guides->SaveSettings();
    m_snap.SaveSettings();
    // The member may still hold a negative number as typed; the sign is dropped only here, so -2
    // is saved as 2.
    SetFixedNudgeDistance(std::fabs(m_nudgeDistance));
}
