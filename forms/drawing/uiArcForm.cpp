/*
 * Edits one arc held as start, end and bulge. The bulge is the value kept; radius and height are
 * worked out from it for display, and typing either one gives a new bulge. An arc comes in through
 * SetArc, from the selection for example, and goes out through OnCreate, which changes the
 * selected arc or adds a new contour. Radius and height change sign between the fields and the
 * geometry, in both directions. The drawing tool must be active before a mode can be given to it,
 * and the settings are saved on Create and on closing.
 */
#include "forms/drawing/uiArcForm.h"

#include <cmath>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadObject.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "view2d/kcArcTool.h"

namespace {

bool IsFinitePoint(const gePoint3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && !p.isUnset(); }

// Measured in the plane only; a difference in z does not count.
double Chord(const gePoint3& a, const gePoint3& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// The ends lie too close for an arc.
bool TooShort(const gePoint3& start, const gePoint3& end) { return Chord(start, end) <= GetJobBaseTolerance(); }

// A bulge the form can draw: a finite one of at most a half circle.
bool IsDrawableBulge(double bulge) { return std::isfinite(bulge) && std::fabs(bulge) <= 1; }

} // namespace

// The form's remembered settings, in the order they are written.
template <class Self, class Walk> void uiArcForm::WalkSettings(Self& self, Walk& walk)
{
    // One list serves loading and saving: Self is the plain form when loading and the const form
    // when saving, so a key added here is handled in both.
    walk.Int("CreationMode", self.m_mode, 0);
    walk.Double("StartXPos", self.m_start.x);
    walk.Double("StartYPos", self.m_start.y);
    walk.Double("EndXPos", self.m_end.x);
    walk.Double("EndYPos", self.m_end.y);
    walk.Double("Bulge", self.m_bulge, {.valid = IsDrawableBulge});
}

uiArcForm::uiArcForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiArcForm");
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    // Any stored number other than 1, say 7, becomes 0, so one of the two radio buttons always
    // matches.
    m_mode = m_mode == 1 ? 1 : 0;
    StartDrawingForm(*this, document, 1, this);

    MapCommand(ThreePoint, [this] { OnMode(0); });
    MapCommand(CentreStartEnd, [this] { OnMode(1); });
    MapCommand(CreateButton, [this] { OnCreate(); });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
    for (int id : {StartX, StartY, EndX, EndY, Radius, Height}) {
        MapCommand(id, utNotify::SetFocus, [this, id] {
            m_focus = id;
            // Kept with the same change of sign as in OnRadiusDone, so an untouched field compares
            // exactly equal there.
            if (id == Radius)
                m_radiusAtFocus = -ReadField(Window(), Radius);
            else if (id == Height)
                m_heightAtFocus = -ReadField(Window(), Height);
        });
        MapCommand(id, utNotify::KillFocus, [this, id] {
            // Cleared only if this field still has the focus, so a newer field that has already
            // reported its focus is not lost.
            if (m_focus == id)
                m_focus = 0;
            if (id == Radius)
                OnRadiusDone();
            else if (id == Height)
                OnHeightDone();
        });
    }
    for (int id : {StartX, StartY, EndX, EndY})
        MapCommand(id, utNotify::EditChange, [this, id] { OnCoordinateChanged(id); });
}

uiArcForm::~uiArcForm()
{
    SaveSettings();
    EndToolForm(m_document, {kToolName});
}

bool uiArcForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    UpdateControls();
    if (m_document) {
        // Comes before OnMode, which does nothing to the tool unless it is the active one.
        m_document->ActivateTool(kToolName);
        OnMode(m_mode);
        if (kdArcSpan* arc = GetSelectedArc())
            SetArc(arc->GetStart(), arc->GetEnd(), arc->GetBulge());
        else
            ClearSelectionAndRefresh(m_document);
        FocusCadView(m_document);
    }
    StyleAsHeader(m_modeBox, ModeBox);
    return true;
}

void uiArcForm::DoDataExchange(utDataExchange& dx)
{
    int mode = m_mode;
    dx.Radio({ThreePoint, CentreStartEnd}, mode);
    if (dx.IsSaving()) {
        // No button checked gives a negative index, and the old mode then stays. The coordinates
        // are not read here: OnCoordinateChanged takes them while they are typed.
        if (mode >= 0)
            m_mode = mode;
        return;
    }
    utIDialogWindow& window = Window();
    WriteField(window, StartX, m_start.x);
    WriteField(window, StartY, m_start.y);
    WriteField(window, EndX, m_end.x);
    WriteField(window, EndY, m_end.y);
    WriteRadiusAndHeight();
}

void uiArcForm::WriteRadiusAndHeight()
{
    WriteField(Window(), Height, -SagittaFromBulge(m_start, m_end, m_bulge));
    WriteField(Window(), Radius, -RadiusFromBulge(m_start, m_end, m_bulge));
}

bool uiArcForm::UpdateControls()
{
    Window().SetControlText(CreateButton, LoadStringId(GetSelectedArc() ? kApplyText : kCreateText));
    Window().EnableControl(CreateButton, true);
    return true;
}

// Looks at the first span only, and returns a pointer into the selected object, which must not be
// kept once the selection changes.
kdArcSpan* uiArcForm::GetSelectedArc() const
{
    kcCadObject* object = SingleSelectedObject(m_document);
    kdContour* contour = object ? object->GetContour() : nullptr;
    kdSpan* span = contour ? contour->FirstSpan() : nullptr;
    return span && span->IsArc() ? dynamic_cast<kdArcSpan*>(span) : nullptr;
}

void uiArcForm::SetArc(const gePoint3& start, const gePoint3& end, double bulge)
{
    // The centre-start-end mode gives a NaN end and bulge for a point on the centre: refuse
    // anything not finite before it reaches the fields or an arc.
    if (!IsFinitePoint(start) || !IsFinitePoint(end) || !std::isfinite(bulge) || std::fabs(bulge) > 1)
        return;
    // A refused arc leaves the members and the fields as they were.
    if (gePoint3::isNear(start, end, GetJobBaseTolerance()))
        return;
    m_start = start;
    m_end = end;
    m_bulge = bulge;
    UpdateData(false);
}

void uiArcForm::CreateArc(const gePoint3& start, const gePoint3& end, double bulge, bool select)
{
    if (!m_document || !m_document->GetLayerManager()->GetActiveLayer())
        return;
    if (!IsFinitePoint(start) || !IsFinitePoint(end) || !std::isfinite(bulge) || TooShort(start, end))
        return;
    auto contour = std::make_unique<kdContour>(-1, GetJobBaseTolerance());
    if (!contour->AddArc(start, end, bulge))
        return;
    AddNewObject(m_document, std::make_unique<kcCadContour>(std::move(contour)), kCreateUndoName, select);
}

void uiArcForm::OnMode(int mode)
{
    // Remembered even when the tool is not active, so the choice still reaches the settings.
    m_mode = mode;
    if (!m_document || !m_document->IsToolActive(kToolName))
        return;
    auto* tool = dynamic_cast<kcArcTool*>(m_document->GetActiveTool());
    if (!tool)
        return;
    // Each mode is given this form, so the tool must let go of it before the form is gone; the
    // destructor ends the tool for that reason.
    if (mode == 1)
        tool->SetMode(std::make_unique<kcArcToolCentreStartEndMode>(this));
    else
        tool->SetMode(std::make_unique<kcArcToolThreePointMode>(this));
}

void uiArcForm::OnCreate()
{
    if (m_document && m_document->IsToolActive(kToolName))
        if (auto* tool = dynamic_cast<kcArcTool*>(m_document->GetActiveTool()))
            tool->ResetMode();
    // Typed ends too close together would make an arc of no length.
    if (TooShort(m_start, m_end)) {
        BeepRefused();
        return;
    }
    if (kdArcSpan* arc = GetSelectedArc()) {
        kcCadObject* object = SingleSelectedObject(m_document);
        // Copies, because a notification during the change could come back through Changed and
        // SetArc and alter the members between the three calls.
        const gePoint3 start = m_start, end = m_end;
        const double bulge = m_bulge;
        ChangeInPlace(m_document, object, [arc, start, end, bulge](kcCadObject&) {
            arc->SetStart(start);
            arc->SetEnd(end);
            arc->SetBulge(bulge);
        });
        GetAppShell().RefreshSelectionStatus();
        m_document->InvalidateCadView(true);
    } else
        CreateArc(m_start, m_end, m_bulge, true);
    WriteRadiusAndHeight();
    SaveSettings();
}

void uiArcForm::OnCoordinateChanged(int id)
{
    // Writing a field from code also raises the change notice. Only the field being typed in may
    // set a coordinate, or rounded display text would replace the exact value.
    if (m_focus != id)
        return;
    const double value = ReadField(Window(), id);
    if (!std::isfinite(value))
        return;
    switch (id) {
    case StartX: m_start.x = value; break;
    case StartY: m_start.y = value; break;
    case EndX: m_end.x = value; break;
    default: m_end.y = value; break;
    }
    // The bulge stays while the ends move, so the other two follow: a half circle over a chord of
    // 10 has radius 5, and over a chord of 20 radius 10.
    WriteRadiusAndHeight();
}

void uiArcForm::OnRadiusDone()
{
    double r = -ReadField(Window(), Radius);
    // Leaving the field without an edit must not work out the bulge again from the rounded text on
    // display.
    if (!std::isfinite(r) || (m_radiusAtFocus && r == *m_radiusAtFocus))
        return;
    const double chord = Chord(m_start, m_end);
    // No circle reaches both ends with a radius below half the chord. With a chord of 10 and 3
    // typed, r is -3 and 10 > 6, so r becomes -5, the field shows 5 and the arc is a half circle.
    if (chord > std::fabs(2 * r)) {
        r = std::copysign(chord / 2, r);
        WriteField(Window(), Radius, -r);
    }
    const double bulge = BulgeFromRadius(m_start, m_end, r);
    // Ends that coincide can give no finite bulge; the old one is then kept.
    if (std::isfinite(bulge) && std::fabs(bulge) <= 1) {
        m_bulge = bulge;
        WriteField(Window(), Height, -SagittaFromBulge(m_start, m_end, m_bulge));
    }
}

void uiArcForm::OnHeightDone()
{
    double h = -ReadField(Window(), Height);
    if (!std::isfinite(h) || (m_heightAtFocus && h == *m_heightAtFocus))
        return;
    const double chord = Chord(m_start, m_end);
    // A half circle is the most the form draws, and its height is half the chord. With a chord of
    // 10 and 8 typed, h is -8 and 16 > 10, so h becomes -5 and the field shows 5.
    if (std::fabs(2 * h) > chord) {
        h = std::copysign(chord / 2, h);
        WriteField(Window(), Height, -h);
    }
    const double bulge = BulgeFromHeight(m_start, m_end, h);
    if (std::isfinite(bulge) && std::fabs(bulge) <= 1) {
        m_bulge = bulge;
        WriteField(Window(), Radius, -RadiusFromBulge(m_start, m_end, m_bulge));
    }
}

void uiArcForm::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
}

void uiArcForm::Changed()
{
    // When no arc is selected the typed values stay, and just the button's text changes back to
    // creating.
    if (kdArcSpan* arc = GetSelectedArc())
        SetArc(arc->GetStart(), arc->GetEnd(), arc->GetBulge());
    UpdateControls();
}
