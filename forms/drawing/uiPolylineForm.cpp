/*
 * Builds a polyline from typed coordinates while the drawing tool is active, and shows where the
 * cursor stands relative to the last point. Three pairs of edits describe the next point in
 * different ways; the pair that gets the focus sets m_entryMode, and only that pair is read and
 * filled. Typing updates the members, TypedPoint turns them into a point or an unset one, and
 * UpdateControls enables Add accordingly. The tool holds the points, and the form looks it up anew
 * for each action because it may no longer be active. m_updating marks the form's own writes, so
 * that they are not taken for typing.
 */
#include "forms/drawing/uiPolylineForm.h"

#include <cmath>
#include <numbers>

#include "app/FormulaField.h"
#include "cad/kcCadContour.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/NumberText.h"
#include "geometry/kdContour.h"
#include "view2d/kcSnapManager.h"

namespace {

constexpr int kEdits[] = {uiPolylineForm::AbsoluteX, uiPolylineForm::AbsoluteY, uiPolylineForm::Angle,
                          uiPolylineForm::Length,    uiPolylineForm::OffsetX,   uiPolylineForm::OffsetY};
constexpr int kReadouts[] = {uiPolylineForm::CursorX,       uiPolylineForm::CursorY,
                             uiPolylineForm::CursorAngle,   uiPolylineForm::CursorDistance,
                             uiPolylineForm::CursorOffsetX, uiPolylineForm::CursorOffsetY};
// Under this the cursor stands on the last point.
constexpr double kOnLastPoint = 0.0001;

// How close a typed absolute point may come to the last one and still be a new point.
double SamePointTolerance() { return IsMetric() ? 0.001 : 0.0001; }

// The field's number, a formula's value or a plain number; false for text that gives no finite
// number (a formula that fails, NaN, infinity).
bool ReadTypedNumber(utIDialogWindow& window, int id, double& out)
{
    const std::string text = window.GetControlText(id);
    double read = 0.0;
    bool valid = false;
    if (IsFormulaText(text)) {
        valid = EvaluateFormula(text, &read);
    } else {
        const utControlText field(window, id);
        read = ReadEditValue(field, nullptr, &valid);
    }
    // out stays untouched on failure; ReadOne and OnEditChanged rely on this to keep the last good
    // value.
    if (!valid || !std::isfinite(read))
        return false;
    out = read;
    return true;
}

// Gives 0 for a missing tool, polyline or contour, so callers may pass the tool unchecked.
int PointCount(const kcDrawPolylineTool* tool)
{
    const kcCadPolyline* polyline = tool ? tool->GetPolyline() : nullptr;
    const kdContour* contour = polyline ? const_cast<kcCadPolyline*>(polyline)->GetContour() : nullptr;
    if (!contour || contour->IsEmpty())
        return 0;
    // A lone start point has no span yet and is counted separately. Otherwise there is one more
    // point than spans: three spans make four points.
    return contour->IsPoint() ? 1 : contour->GetSpanCount() + 1;
}

} // namespace

uiPolylineForm::uiPolylineForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiPolylineForm");
    StartDrawingForm(*this, document, 0, nullptr);
    for (int id : kEdits)
        MapCommand(id, utNotify::EditChange, [this] { OnEditChanged(); });
    // The focus chooses the entry mode, not the typing, so the mode is already set when the first
    // change arrives.
    MapCommand(AbsoluteX, utNotify::SetFocus, [this] { OnFocus(EntryAbsolute); });
    MapCommand(AbsoluteY, utNotify::SetFocus, [this] { OnFocus(EntryAbsolute); });
    MapCommand(Angle, utNotify::SetFocus, [this] { OnFocus(EntryPolar); });
    MapCommand(Length, utNotify::SetFocus, [this] { OnFocus(EntryPolar); });
    MapCommand(OffsetX, utNotify::SetFocus, [this] { OnFocus(EntryOffset); });
    MapCommand(OffsetY, utNotify::SetFocus, [this] { OnFocus(EntryOffset); });
    MapCommand(AddButton, [this] { OnAdd(); });
    MapCommand(FinishButton, [this] { OnFinish(); });
    MapCommand(RemoveButton, [this] { OnRemove(); });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
}

uiPolylineForm::~uiPolylineForm()
{
    // A polyline with spans is kept: the form going is as good as Finish.
    if (kcDrawPolylineTool* tool = GetTool(); tool && PointCount(tool) > 1)
        tool->Finish(m_document->GetCadView(), false);
    // Comes after Finish, which needs the tool to be still active.
    EndToolForm(m_document, {kToolName});
}

bool uiPolylineForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    uiToolFormInit steps{{}, {}, {}, kToolName, [] { return false; }, {}};
    InitToolForm(*this, m_document, steps);
    // No pair matches EntryNone, so WriteValues starts the form with all six edits blank.
    m_entryMode = EntryNone;
    WriteValues();
    UpdateControls();
    return true;
}

// Null when there is no document, another tool is active or the active tool is of another type.
// Callers must test it each time.
kcDrawPolylineTool* uiPolylineForm::GetTool() const
{
    if (!m_document || !m_document->IsToolActive(kToolName))
        return nullptr;
    return dynamic_cast<kcDrawPolylineTool*>(m_document->GetActiveTool());
}

// Without a tool the point is unset, which callers treat the same as a polyline that has no point
// yet.
gePoint2 uiPolylineForm::GetLastPoint() const
{
    const kcDrawPolylineTool* tool = GetTool();
    return tool ? tool->GetLastPoint() : gePoint2();
}

void uiPolylineForm::SetCursorPoint(const gePoint2& point)
{
    m_cursor = point;
    UpdateControls();
}

bool uiPolylineForm::ReadOne(int id, double& value)
{
    if (ReadTypedNumber(Window(), id, value))
        return true;
    // Refused: the field shows the last good value again.
    m_updating = true;
    // Written under m_updating, or the change would come back through OnEditChanged.
    WriteField(Window(), id, value);
    m_updating = false;
    return false;
}

bool uiPolylineForm::ReadValues()
{
    switch (m_entryMode) {
    // The single & is deliberate: both fields are read even if the first fails, so two bad entries
    // are both restored in one pass. With && the second would keep its bad text.
    case EntryAbsolute: return ReadOne(AbsoluteX, m_absoluteX) & ReadOne(AbsoluteY, m_absoluteY);
    case EntryPolar: return ReadOne(Angle, m_angle) & ReadOne(Length, m_length);
    case EntryOffset: return ReadOne(OffsetX, m_offsetX) & ReadOne(OffsetY, m_offsetY);
    default: return true;
    }
}

void uiPolylineForm::WriteValues()
{
    utIDialogWindow& window = Window();
    m_updating = true;
    const struct {
        int mode, first, second;
        double a, b;
    } groups[] = {{EntryAbsolute, AbsoluteX, AbsoluteY, m_absoluteX, m_absoluteY},
                  {EntryPolar, Angle, Length, m_angle, m_length},
                  {EntryOffset, OffsetX, OffsetY, m_offsetX, m_offsetY}};
    for (const auto& group : groups) {
        // The pairs not in use are blanked on screen only. Their members keep the values, which
        // return when the pair gets the focus again.
        if (group.mode != m_entryMode) {
            window.SetControlText(group.first, "");
            window.SetControlText(group.second, "");
            continue;
        }
        for (const auto& [id, value] : {std::pair{group.first, group.a}, std::pair{group.second, group.b}}) {
            const std::string shown = window.GetControlText(id);
            // A field that already reads as the value keeps the user's own text, such as 12.50 for
            // 12.5. Empty text is tested separately, since it must be filled even if it would read
            // as a value of 0.
            if (shown.empty() || ReadField(window, id) != value)
                WriteField(window, id, value);
        }
    }
    m_updating = false;
}

void uiPolylineForm::OnFocus(int mode)
{
    if (kcDrawPolylineTool* tool = GetTool())
        tool->ClearRubberLine(m_document->GetCadView());
    // Set before the two calls below, which both go by the mode.
    m_entryMode = mode;
    WriteValues();
    UpdateControls();
}

void uiPolylineForm::OnEditChanged()
{
    if (m_updating)
        return;
    // UpdateControls may blank the edits, and the changes this causes must not come back in here.
    m_updating = true;
    // While the user types, a field that is no number yet keeps the last good value unshown.
    const auto keep = [this](int id, double& value) { ReadTypedNumber(Window(), id, value); };
    switch (m_entryMode) {
    case EntryAbsolute: keep(AbsoluteX, m_absoluteX), keep(AbsoluteY, m_absoluteY); break;
    case EntryPolar: keep(Angle, m_angle), keep(Length, m_length); break;
    case EntryOffset: keep(OffsetX, m_offsetX), keep(OffsetY, m_offsetY); break;
    default: break;
    }
    UpdateControls();
    m_updating = false;
}

// An unset result means that there is nothing to add. Absolute entry is the only mode that works
// without a last point, so a typed polyline has to start with it.
gePoint2 uiPolylineForm::TypedPoint() const
{
    const gePoint2 last = GetLastPoint();
    switch (m_entryMode) {
    case EntryAbsolute: {
        const gePoint2 point{m_absoluteX, m_absoluteY};
        // In a metric job with the last point at (10, 10), a typed (10.0005, 10) is only 0.0005
        // away, under the 0.001 limit, and is refused.
        if (!last.isUnset() && std::hypot(point.x - last.x, point.y - last.y) < SamePointTolerance())
            return {};
        return point;
    }
    case EntryPolar: {
        // A negative length is accepted and runs opposite to the angle. Only zero is refused, as
        // it would repeat the last point.
        if (last.isUnset() || m_length == 0 || m_angle < -360 || m_angle > 360)
            return {};
        // Brings negative angles into the positive turn: -90 becomes 270, and a length of 10 from
        // (5, 5) then ends at (5, -5).
        const double degrees = m_angle < 0 ? m_angle + 360 : m_angle;
        const double radians = degrees * std::numbers::pi / 180;
        return {last.x + m_length * std::cos(radians), last.y + m_length * std::sin(radians)};
    }
    case EntryOffset:
        // One offset may be zero, for a step straight along an axis, but not both.
        if (last.isUnset() || (m_offsetX == 0 && m_offsetY == 0))
            return {};
        return {last.x + m_offsetX, last.y + m_offsetY};
    default: return {};
    }
}

void uiPolylineForm::OnAdd()
{
    kcDrawPolylineTool* tool = GetTool();
    if (!tool)
        return;
    kcICadView* view = m_document->GetCadView();
    tool->ClearRubberLine(view);
    // Reads the fields again instead of trusting the members alone. If either is refused, its last
    // good value is shown and no point is added in this pass.
    if (ReadValues()) {
        const gePoint2 point = TypedPoint();
        if (!point.isUnset())
            tool->AddPoint(view, point, false);
    }
    // The typed values stay, so an offset of (3, 0) can be added again for another step. An
    // absolute point that has become the last one is now too close to it, and Add is disabled.
    UpdateControls();
}

void uiPolylineForm::OnFinish()
{
    // A single point has no span, so there is nothing to finish.
    if (kcDrawPolylineTool* tool = GetTool(); tool && PointCount(tool) > 1)
        tool->Finish(m_document->GetCadView(), false);
    UpdateControls();
}

void uiPolylineForm::OnRemove()
{
    if (kcDrawPolylineTool* tool = GetTool(); tool && PointCount(tool) > 0)
        tool->RemoveLastPoint(m_document->GetCadView());
    UpdateControls();
}

void uiPolylineForm::ClearReadouts()
{
    // These fields have no change handler mapped, so m_updating is not needed here.
    for (int id : kReadouts)
        Window().SetControlText(id, "");
}

bool uiPolylineForm::UpdateControls()
{
    utIDialogWindow& window = Window();
    kcDrawPolylineTool* tool = GetTool();
    if (!tool) {
        // Blanking the edits raises change notifications, which would otherwise be read as typing.
        m_updating = true;
        for (int id : kEdits) {
            window.EnableControl(id, false);
            window.SetControlText(id, "");
        }
        m_updating = false;
        window.EnableControl(AddButton, false);
        window.EnableControl(FinishButton, false);
        ClearReadouts();
        return true;
    }
    const gePoint2 last = tool->GetLastPoint();
    const bool hasLast = !last.isUnset();
    window.EnableControl(AbsoluteX, true);
    window.EnableControl(AbsoluteY, true);
    // An angle, a length or an offset means nothing until there is a point to measure from.
    for (int id : {Angle, Length, OffsetX, OffsetY})
        window.EnableControl(id, hasLast);
    window.EnableControl(AddButton, !TypedPoint().isUnset());
    const int points = PointCount(tool);
    window.EnableControl(FinishButton, points > 1);
    window.EnableControl(RemoveButton, points > 0);

    // Before a cursor position is known all the readouts are blank. With a cursor but no last
    // point, only its absolute position is shown.
    if (m_cursor.isUnset()) {
        ClearReadouts();
        return true;
    }
    window.SetControlText(CursorX, FormatLength(m_cursor.x));
    window.SetControlText(CursorY, FormatLength(m_cursor.y));
    const int relative[] = {CursorAngle, CursorDistance, CursorOffsetX, CursorOffsetY};
    if (!hasLast) {
        for (int id : relative)
            window.SetControlText(id, "");
        return true;
    }
    // With the last point at (10, 10) and the cursor at (13, 14), the offsets are 3 and 4 and the
    // distance is 5.
    const gePoint2 d{m_cursor.x - last.x, m_cursor.y - last.y};
    const double length = std::hypot(d.x, d.y);
    // So close to the last point the direction would be mere rounding noise, so all four relative
    // readouts show zero.
    if (length < kOnLastPoint) {
        for (int id : relative)
            window.SetControlText(id, "0.0");
        return true;
    }
    window.SetControlText(CursorOffsetX, FormatLength(d.x));
    window.SetControlText(CursorOffsetY, FormatLength(d.y));
    window.SetControlText(CursorDistance, FormatLength(length));
    window.SetControlText(CursorAngle, FormatDouble(GetDirectionAngle(last, m_cursor), 0, 1, 1));
    return true;
}
