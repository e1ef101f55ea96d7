/*
 * Draws and edits circles from a panel of centre and size fields. The radius is the one stored
 * size; a program-wide flag decides whether the Size field shows it as it is or doubled, so each
 * read and write of that field goes through the flag. The tool's drag, a selection change and
 * typing all end up in the same three members, and Create turns them into a new contour or a
 * replacement for the selected circle. Boxes passed around here stand for a circle by their
 * diagonal, not by their sides.
 */
#include "forms/drawing/CCircleForm.h"

#include <cmath>

#include "cad/kcCadContour.h"
#include "cad/kcCadObject.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utStringTable.h"
#include "view2d/kcShapeBuilders.h"

namespace {

constexpr double kHalfDiagonal = 0.7071067811865476;

// An unset box gives a default point, so callers that need a real centre test the result with
// isUnset.
gePoint2 BoxCentre(const geBox2& box)
{
    if (box.isUnset())
        return {};
    return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2};
}

double BoxHalfDiagonal(const geBox2& box) { return std::hypot(box.width(), box.height()) / 2; }

// The caption of a radio button as the size caption shows it: its first character and ":".
std::string ShortCaption(const std::string& caption) { return caption.empty() ? ":" : caption.substr(0, 1) + ":"; }

} // namespace

// Shared by all instances and used as the radio index in DoDataExchange, so it has to stay 0
// (radius) or 1 (diameter).
int& CCircleForm::UseDiameter()
{
    static int useDiameter = 0;
    return useDiameter;
}

// The form's remembered settings, in the order they are written.
template <class Self, class Walk> void CCircleForm::WalkSettings(Self& self, Walk& walk)
{
    // One walk serves loading and saving. SaveSettings passes a const form, which works because
    // UseDiameter is static and the other members are then just read.
    walk.Int("UseDiameter", self.UseDiameter());
    walk.Double("CentreXPos", self.m_centreX, 0.0);
    walk.Double("CentreYPos", self.m_centreY, 0.0);
    walk.Double("Radius", self.m_radius, 0.0);
}

CCircleForm::CCircleForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("CCircleForm");
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    // Any other stored number becomes 1, since the flag doubles as a radio index.
    UseDiameter() = UseDiameter() != 0 ? 1 : 0;
    StartDrawingForm(*this, document, 1, this);

    MapCommand(CreateButton, [this] { Create(false); });
    MapCommand(RadiusRadio, [this] {
        // m_radius stays as it is when the choice changes; the field alone is rewritten, so a
        // radius of 5 then shows as 10 under diameter.
        UseDiameter() = 0;
        UpdateRadiusField();
    });
    MapCommand(DiameterRadio, [this] {
        UseDiameter() = 1;
        UpdateRadiusField();
    });
    MapCommand(Size, utNotify::EditChange, [this] { OnSizeChanged(); });
    MapCommand(CloseButton, [this] { OnClose(); });
}

CCircleForm::~CCircleForm() { EndToolForm(m_document, {kToolName}); }

bool CCircleForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    // The selection test fills a box that is dropped; the caller gets just the yes or no.
    uiToolFormInit steps{{Units},
                         [this] { UpdateControls(); },
                         [this] { UpdateRadiusField(); },
                         kToolName,
                         [this] {
                             geBox2 box;
                             return GetSelectedCircleBox(box);
                         },
                         [this] { Changed(); }};
    InitToolForm(*this, m_document, steps);
    return true;
}

void CCircleForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& window = Window();
    // The radio choice is settled before Size is read, because it decides what the number means:
    // 10 typed under diameter is stored as a radius of 5. A negative mode leaves the choice alone.
    int mode = UseDiameter();
    dx.Radio({RadiusRadio, DiameterRadio}, mode);
    if (dx.IsSaving()) {
        if (mode >= 0)
            UseDiameter() = mode;
        m_centreX = ReadField(window, CentreX);
        m_centreY = ReadField(window, CentreY);
        const double size = ReadField(window, Size);
        m_radius = UseDiameter() ? size / 2 : size;
    } else {
        WriteField(window, CentreX, m_centreX);
        WriteField(window, CentreY, m_centreY);
        WriteField(window, Size, UseDiameter() ? 2 * m_radius : m_radius);
    }
    SetImageState(DiameterImage, UseDiameter() ? 1 : 0, false);
    SetImageState(RadiusImage, UseDiameter() ? 0 : 1, false);
}

bool CCircleForm::UpdateControls()
{
    utIDialogWindow& window = Window();
    for (int id : {CentreX, CentreY, Size, RadiusRadio, DiameterRadio, SizeCaption, CloseButton})
        window.EnableControl(id, true);
    geBox2 box;
    // The button reads Apply while an editable circle is the single selection, matching the branch
    // Create will take. It is enabled by m_radius, so callers must update the radius first.
    window.SetControlText(CreateButton, LoadStringId(GetSelectedCircleBox(box) ? kApplyText : kCreateText));
    window.EnableControl(CreateButton, m_radius > 0);
    return true;
}

void CCircleForm::UpdateRadiusField()
{
    utIDialogWindow& window = Window();
    // A negative radius is shown as an empty field, which Create refuses.
    if (m_radius < 0)
        window.SetControlText(Size, "");
    else
        WriteField(window, Size, UseDiameter() ? 2 * m_radius : m_radius);
    // The radio captions are read once and kept, as the size caption is built from one or the
    // other at each change of choice.
    if (m_radiusCaption.empty())
        m_radiusCaption = window.GetControlText(RadiusRadio);
    if (m_diameterCaption.empty())
        m_diameterCaption = window.GetControlText(DiameterRadio);
    window.SetCheck(RadiusRadio, UseDiameter() ? 0 : 1);
    window.SetCheck(DiameterRadio, UseDiameter() ? 1 : 0);
    window.SetControlText(SizeCaption, ShortCaption(UseDiameter() ? m_diameterCaption : m_radiusCaption));
    SetImageState(DiameterImage, UseDiameter() ? 1 : 0);
    SetImageState(RadiusImage, UseDiameter() ? 0 : 1);
}

// Keeps m_radius in step with each keystroke so that the Create button is enabled or disabled at
// once. The Size field itself is not written back, which would disturb the typing.
void CCircleForm::OnSizeChanged()
{
    const double size = ReadField(Window(), Size);
    m_radius = UseDiameter() ? size / 2 : size;
    UpdateControls();
}

void CCircleForm::OnClose() { CloseDrawingForm(*this, m_document); }

void CCircleForm::SetCentre(const gePoint2& centre)
{
    if (centre.isUnset())
        return;
    m_centreX = centre.x;
    m_centreY = centre.y;
    UpdateData(false);
}

// The radius is half the diagonal: a box 6 wide and 8 high gives 5. GetSelectedCircleBox builds
// its box to the same rule, so Changed can pass a selected circle through here and get its radius
// back.
void CCircleForm::SetFromDragBox(const geBox2& box)
{
    if (box.isUnset())
        return;
    m_radius = BoxHalfDiagonal(box);
    const gePoint2 centre = BoxCentre(box);
    if (!centre.isUnset()) {
        m_centreX = centre.x;
        m_centreY = centre.y;
    }
    UpdateData(false);
}

void CCircleForm::Create(bool select)
{
    utIDialogWindow& window = Window();
    // The texts are tested before the numbers, since 0 is a valid centre coordinate and cannot
    // stand for an empty field.
    if (window.GetControlText(CentreX).empty() || window.GetControlText(CentreY).empty() ||
        window.GetControlText(Size).empty()) {
        BeepRefused();
        return;
    }
    const double x = ReadField(window, CentreX);
    const double y = ReadField(window, CentreY);
    const double size = ReadField(window, Size);
    // Written as a negation so that a size that is not a number is refused too. The members are
    // set after this point, so a refusal leaves them as they were.
    if (!(size > 0)) {
        BeepRefused();
        return;
    }
    m_centreX = x;
    m_centreY = y;
    m_radius = UseDiameter() ? size / 2 : size;
    if (!m_document)
        return;
    geBox2 box;
    // A selected editable circle is replaced instead of a second one being drawn; select has no
    // effect on that path and the settings are not written.
    if (GetSelectedCircleBox(box)) {
        ReplaceSelectedCircle(box);
        return;
    }
    std::unique_ptr<kcCadContour> circle = CreateCircle(2 * m_radius, {m_centreX, m_centreY});
    if (!circle)
        return;
    if (AddNewObject(m_document, std::move(circle), kCreateUndoName, select))
        SaveSettings();
}

void CCircleForm::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
}

bool CCircleForm::GetSelectedCircleBox(geBox2& box) const
{
    kcCadObject* object = SingleSelectedObject(m_document);
    double diameter = 0;
    if (!object || !IsEditableCircle(object, diameter))
        return false;
    const gePoint2 centre = BoxCentre(object->GetExtents());
    if (centre.isUnset())
        return false;
    // Scales the radius so that the box's diagonal equals the diameter. For a diameter of 10, h is
    // 5 * 0.7071 = 3.5355, the sides are 7.071 and the diagonal is 10. The object's own extents
    // could not be passed on, as their half diagonal would be 7.071 instead of 5.
    const double h = diameter / 2 * kHalfDiagonal;
    box = geBox2({centre.x - h, centre.y - h}, {centre.x + h, centre.y + h});
    return true;
}

// Without a usable box or tolerance the centre counts as changed, so the typed one is used.
bool CCircleForm::IsCentreChanged(const geBox2& box, double tolerance) const
{
    if (box.isUnset() || !(tolerance > 0))
        return true;
    const gePoint2 centre = BoxCentre(box);
    if (centre.isUnset())
        return false;
    // The circle's centre is brought to a multiple of the tolerance before comparing: 12.3456 at
    // 0.001 becomes 12.346, and the form's value counts as moved when it is more than 0.002 away.
    const double x = tolerance * std::trunc(centre.x / tolerance + 0.5);
    const double y = tolerance * std::trunc(centre.y / tolerance + 0.5);
    return std::fabs(x - m_centreX) > 2 * tolerance || std::fabs(y - m_centreY) > 2 * tolerance;
}

void CCircleForm::ReplaceSelectedCircle(const geBox2& box)
{
    UpdateData(true);
    // The object is fetched before the selection is cleared, because it is found through the
    // selection. Create has already checked the document.
    kcCadObject* old = SingleSelectedObject(m_document);
    if (box.isUnset() || !old)
        return;
    m_document->ClearSelection();
    const double tolerance = IsMetric() ? 0.001 : 0.0001;
    const double selectedRadius = BoxHalfDiagonal(box);
    const bool centreChanged = IsCentreChanged(box, tolerance);
    // Starts from the circle's own radius and takes the form's one when they differ by more than
    // the tolerance. A true radius of 3.33333 shown as 3.333 therefore stays 3.33333 when just the
    // centre is edited.
    double radius = selectedRadius;
    if (std::fabs(m_radius - selectedRadius) > tolerance)
        radius = m_radius;
    else if (!centreChanged) {
        m_document->InvalidateCadView(true);
        return;
    }
    const gePoint2 centre = centreChanged ? gePoint2{m_centreX, m_centreY} : BoxCentre(box);
    std::unique_ptr<kcCadContour> circle = CreateCircle(2 * radius, centre);
    if (!circle)
        return;
    // The new circle is selected in place of the old one, so the next Apply edits it again.
    if (kcCadObject* placed = ReplaceObject(m_document, old, std::move(circle)))
        m_document->GetSelection().Add(placed, true, false);
    m_document->InvalidateCadView(true);
}

// A selection that is no single editable circle leaves the typed values in place. The controls are
// updated last, since the button depends on the radius just loaded.
void CCircleForm::Changed()
{
    geBox2 box;
    if (GetSelectedCircleBox(box))
        SetFromDragBox(box);
    UpdateControls();
}

std::unique_ptr<kcCadContour> CCircleForm::CreateCircle(double diameter, const gePoint2& centre)
{
    // The leading :: reaches the free function of the same name; without it the method would call
    // itself without end.
    return ::CreateCircle(diameter, centre);
}

bool CCircleForm::IsEditableCircle(kcCadObject* object, double& diameter)
{
    return ::IsEditableCircle(object, diameter);
}
