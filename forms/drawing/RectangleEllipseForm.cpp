/*
 * Keeps a shape's size, anchor and corners in step between the dialog fields, the members and the
 * selected object, and builds or rebuilds the shape from them. Typed text reaches the members
 * through UpdateData(true); a drag or a newly selected shape comes in through SetFromDragBox,
 * which writes the fields back. OnCreate is the fork: with an editable shape selected it replaces
 * that shape, otherwise it adds a new one. Shapes are built from a lower-left corner, so the
 * anchor is converted by CornerFromAnchor on the way out and by AnchorOfBox on the way in.
 */
#include "forms/drawing/RectangleEllipseForm.h"

#include <cmath>

#include "cad/kcCadContour.h"
#include "cad/kcCadObject.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "view2d/kcShapeBuilders.h"

namespace {

constexpr int kRectangleUndoName = 329, kEllipseUndoName = 343;

// Brings a positive value to the nearest multiple of the tolerance: 12.3456 at 0.001 becomes
// 12.346.
double Snapped(double value, double tolerance) { return tolerance * std::trunc(value / tolerance + 0.5); }

} // namespace

// The form's remembered settings under its shape's section, in the order they are written.
template <class Self, class Walk> void RectangleEllipseForm::WalkSettings(Self& self, Walk& walk)
{
    // Loading and saving share this list, so a key added here takes part in both. The corner type
    // is not in it: a new form starts with square corners but remembers the radius.
    walk.Int("AnchorIndex", self.m_anchor);
    walk.Double("AnchorXPos", self.m_anchorX);
    walk.Double("AnchorYPos", self.m_anchorY);
    walk.Double("Width", self.m_width);
    walk.Double("Height", self.m_height);
    walk.Double("CornerRadius", self.m_cornerRadius);
}

RectangleEllipseForm::RectangleEllipseForm(KorvaneCadDoc* document, bool rectangle)
    : m_document(document), m_rectangle(rectangle), m_cornerRadius(IsMetric() ? 10.0 : 0.25)
{
    DeclareFormClass("RectangleEllipseForm");
    utSettingsLoad walk(Section());
    WalkSettings(*this, walk);
    // An index outside 0 to 4 from the settings becomes the centre; CornerFromAnchor would
    // otherwise fall to its default and put the shape at the origin.
    if (m_anchor < 0 || m_anchor > 4)
        m_anchor = 4;
    StartDrawingForm(*this, document, 1, this);

    MapCommand(CreateButton, [this] { OnCreate(); });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
    // Relies on the five anchor ids being consecutive, 1090 to 1094.
    for (int id = AnchorTopLeft; id <= AnchorCentre; ++id)
        MapCommand(id, [this] { OnAnchor(); });
    for (int id : {Width, Height})
        MapCommand(id, utNotify::EditChange, [this] {
            // Reads the fields rather than the members, which still hold the old values while the
            // user types.
            Window().EnableControl(CreateButton, ReadField(Window(), Width) > 0 && ReadField(Window(), Height) > 0);
        });
    if (rectangle)
        for (int id : {Square, Rounded, Inverted})
            MapCommand(id, [this] {
                // The new corner type must be in m_cornerType before UpdateControls uses it to
                // enable the radius and choose the picture.
                UpdateData(true);
                UpdateControls();
            });
}

RectangleEllipseForm::~RectangleEllipseForm() { EndToolForm(m_document, {"kcDrawRectangleTool", "kcDrawEllipseTool"}); }

bool RectangleEllipseForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    // RadiusUnits is listed for the rectangle alone because the ellipse template has no such
    // control.
    uiToolFormInit steps{m_rectangle ? std::vector<int>{Units, SizeUnits, RadiusUnits}
                                     : std::vector<int>{Units, SizeUnits},
                         [this] { UpdateControls(); },
                         {},
                         ToolName(),
                         [this] {
                             geBox2 box;
                             double radius = 0;
                             return GetSelectedShape(box, radius) != nullptr;
                         },
                         [this] { Changed(); }};
    InitToolForm(*this, m_document, steps);
    return true;
}

void RectangleEllipseForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& window = Window();
    // The exchange works on a copy, so a save that finds no button checked (a negative index)
    // leaves the current anchor in place.
    int anchor = m_anchor;
    dx.Radio({AnchorTopLeft, AnchorTopLeft + 1, AnchorTopLeft + 2, AnchorTopLeft + 3, AnchorCentre}, anchor);
    if (dx.IsSaving()) {
        if (anchor >= 0)
            m_anchor = anchor;
        m_width = ReadField(window, Width);
        m_height = ReadField(window, Height);
        m_anchorX = ReadField(window, AnchorX);
        m_anchorY = ReadField(window, AnchorY);
        if (m_rectangle) {
            m_cornerRadius = ReadField(window, CornerRadius);
            m_cornerType = window.GetCheck(Square) ? 0 : window.GetCheck(Rounded) ? 1 : 2;
        }
        return;
    }
    WriteField(window, AnchorX, m_anchorX);
    WriteField(window, AnchorY, m_anchorY);
    WriteField(window, Width, m_width);
    WriteField(window, Height, m_height);
    if (m_rectangle) {
        WriteField(window, CornerRadius, m_cornerRadius);
        window.SetCheck(Square, m_cornerType == 0);
        window.SetCheck(Rounded, m_cornerType == 1);
        window.SetCheck(Inverted, m_cornerType == 2);
    }
}

bool RectangleEllipseForm::UpdateControls()
{
    utIDialogWindow& window = Window();
    if (m_rectangle) {
        for (int id : {SizeCaption, CornerRadius, RadiusUnits})
            window.EnableControl(id, m_cornerType != 0);
        SetImageState(SquareImage, m_cornerType == 0);
        SetImageState(RoundedImage, m_cornerType == 1);
        SetImageState(InvertedImage, m_cornerType == 2);
    }
    geBox2 box;
    double radius = 0;
    window.SetControlText(CreateButton, LoadStringId(GetSelectedShape(box, radius) ? kApplyText : kCreateText));
    window.EnableControl(CreateButton, m_width > 0 && m_height > 0);
    return true;
}

bool RectangleEllipseForm::IsEditableShape(kcCadObject* object, double& cornerRadius) const
{
    // Zeroed first, so an ellipse, a null object or one without a contour reports no corner
    // radius.
    cornerRadius = 0;
    kdContour* contour = object ? object->GetContour() : nullptr;
    if (!contour)
        return false;
    return m_rectangle ? IsRectangle(contour, cornerRadius) : IsEllipse(contour);
}

double RectangleEllipseForm::GetSignedCornerRadius() const
{
    if (!m_rectangle || !HasWindow() || Window().GetCheck(Square))
        return 0.0;
    // The type comes from the buttons but the size from the member, so a newly typed radius counts
    // only after UpdateData(true). A radius of 5 with Inverted checked gives -5.
    return Window().GetCheck(Rounded) ? m_cornerRadius : -m_cornerRadius;
}

void RectangleEllipseForm::SetAnchorPoint(const gePoint2& point)
{
    if (point.isUnset())
        return;
    m_anchorX = point.x;
    m_anchorY = point.y;
    WriteField(Window(), AnchorX, m_anchorX);
    WriteField(Window(), AnchorY, m_anchorY);
}

// The inverse of CornerFromAnchor, with y growing upwards. For a box from (0, 0) to (40, 20),
// index 0 gives (0, 20), and CornerFromAnchor(0, 20, 40, 20, 0) leads back to (0, 0).
gePoint2 RectangleEllipseForm::AnchorOfBox(const geBox2& box, int index)
{
    if (box.isUnset())
        return {};
    switch (index) {
    case 0: return {box.min.x, box.max.y};
    case 1: return box.max;
    case 2: return {box.max.x, box.min.y};
    case 3: return box.min;
    case 4: return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2};
    default: return {};
    }
}

gePoint2 RectangleEllipseForm::CornerFromAnchor(double x, double y, double w, double h, int index)
{
    switch (index) {
    case 0: return {x, y - h};
    case 1: return {x - w, y - h};
    case 2: return {x - w, y};
    case 3: return {x, y};
    // A 40 by 20 shape centred on (50, 50) has its corner at (30, 40).
    case 4: return {x - w / 2, y - h / 2};
    default: return {0, 0};
    }
}

// Keeps the chosen anchor index and moves its position to that point of the box. The sign of r
// picks the corner type: -3 gives radius 3 with inverted corners. With r = 0 the corners turn
// square and the old radius stays for later use.
void RectangleEllipseForm::SetFromDragBox(const geBox2& box, double r)
{
    if (box.isUnset())
        return;
    m_width = box.width();
    m_height = box.height();
    const gePoint2 anchor = AnchorOfBox(box, m_anchor);
    if (!anchor.isUnset()) {
        m_anchorX = anchor.x;
        m_anchorY = anchor.y;
    }
    if (r != 0) {
        m_cornerRadius = std::fabs(r);
        m_cornerType = r > 0 ? 1 : 2;
    } else
        m_cornerType = 0;
    UpdateData(false);
}

std::unique_ptr<kcCadContour> RectangleEllipseForm::Build(double width, double height, const gePoint2& corner) const
{
    return m_rectangle ? CreateRectangle(width, height, corner, GetSignedCornerRadius())
                       : CreateEllipse(width, height, corner);
}

void RectangleEllipseForm::CreateFromMembers()
{
    const gePoint2 corner = CornerFromAnchor(m_anchorX, m_anchorY, m_width, m_height, m_anchor);
    std::unique_ptr<kcCadContour> shape = Build(m_width, m_height, corner);
    if (!shape)
        return;
    AddNewObject(m_document, std::move(shape), m_rectangle ? kRectangleUndoName : kEllipseUndoName, false);
    SaveSettings();
}

void RectangleEllipseForm::OnCreate()
{
    // Checked on the fields before the members are touched. The negated test also refuses a value
    // that is not a number.
    if (!(ReadField(Window(), Width) > 0 && ReadField(Window(), Height) > 0)) {
        Window().EnableControl(CreateButton, false);
        return;
    }
    UpdateData(true);
    // Writes the values just read back, so the fields show what will be built.
    UpdateData(false);
    if (!m_document)
        return;
    geBox2 box;
    double radius = 0;
    if (GetSelectedShape(box, radius)) {
        ReplaceSelectedShape(box, radius);
        SaveSettings();
        return;
    }
    CreateFromMembers();
}

// Reads the new index first. With a shape selected, the position then jumps to that point of its
// box and typed sizes are replaced by the shape's own. Without one the typed position stays and
// now names another point of the shape to come.
void RectangleEllipseForm::OnAnchor()
{
    UpdateData(true);
    geBox2 box;
    double radius = 0;
    if (GetSelectedShape(box, radius))
        SetFromDragBox(box, radius);
}

kcCadObject* RectangleEllipseForm::GetSelectedShape(geBox2& box, double& cornerRadius) const
{
    kcCadObject* object = SingleSelectedObject(m_document);
    if (!object || !IsEditableShape(object, cornerRadius))
        return nullptr;
    box = object->GetExtents();
    return object;
}

bool RectangleEllipseForm::IsAnchorChanged(const geBox2& box, double tolerance) const
{
    if (box.isUnset())
        return true;
    const gePoint2 anchor = AnchorOfBox(box, m_anchor);
    if (anchor.isUnset())
        return false;
    // The box is snapped because the fields hold rounded text. At 0.001, an edge at 12.3456 snaps
    // to 12.346: a field of 12.345 is within the 0.002 margin, while 12.35 counts as a move.
    return std::fabs(Snapped(anchor.x, tolerance) - m_anchorX) > 2 * tolerance ||
           std::fabs(Snapped(anchor.y, tolerance) - m_anchorY) > 2 * tolerance;
}

void RectangleEllipseForm::ReplaceSelectedShape(const geBox2& box, double cornerRadius)
{
    UpdateData(true);
    geBox2 unused;
    double radius = 0;
    kcCadObject* old = GetSelectedShape(unused, radius);
    if (box.isUnset() || !old)
        return;
    // The old object is fetched before this, as GetSelectedShape needs the selection. Should the
    // clearing reach Changed(), it finds no shape and leaves the typed members alone.
    m_document->ClearSelection();
    const double tolerance = IsMetric() ? 0.001 : 0.0001;
    const bool widthChanged = std::fabs(m_width - box.width()) > tolerance;
    const bool heightChanged = std::fabs(m_height - box.height()) > tolerance;
    const bool anchorMoved = IsAnchorChanged(box, tolerance);
    const bool cornerChanged = std::fabs(GetSignedCornerRadius() - cornerRadius) > tolerance;
    if (!widthChanged && !heightChanged && !anchorMoved && !cornerChanged) {
        m_document->InvalidateCadView(true);
        return;
    }
    // An unchanged side takes the exact size of the box, so rounding in the field does not creep
    // into the shape: 33.333 typed over a width of 33.3333 keeps 33.3333.
    const double width = widthChanged ? m_width : box.width();
    const double height = heightChanged ? m_height : box.height();
    const gePoint2 corner = CornerFromAnchor(m_anchorX, m_anchorY, width, height, m_anchor);
    std::unique_ptr<kcCadContour> shape = Build(width, height, corner);
    if (!shape)
        return;
    if (kcCadObject* placed = ReplaceObject(m_document, old, std::move(shape)))
        m_document->GetSelection().Add(placed, true, false);
    m_document->InvalidateCadView(true);
}

void RectangleEllipseForm::SaveSettings() const
{
    utSettingsSave walk(Section());
    WalkSettings(*this, walk);
}

void RectangleEllipseForm::Changed()
{
    geBox2 box;
    double radius = 0;
    // When no suitable shape is selected the members stay as they are, ready for the next Create.
    if (GetSelectedShape(box, radius))
        SetFromDragBox(box, radius);
    UpdateControls();
    GetAppShell().RefreshSelectionStatus();
}

std::unique_ptr<kcCadContour> RectangleEllipseForm::CreateRectangle(double width, double height, const gePoint2& corner,
                                                                    double signedCornerRadius)
{
    // The leading :: is needed: without it the name would find this member again and recurse
    // without end.
    return ::CreateRectangle(width, height, corner, signedCornerRadius);
}

std::unique_ptr<kcCadContour> RectangleEllipseForm::CreateEllipse(double width, double height, const gePoint2& corner)
{
    return ::CreateEllipse(width, height, corner);
}
