/*
 * Runs one drawing form for two shapes, a regular polygon or a star, with m_star choosing the
 * settings keys, the builder and the shape test. The members hold the centre, radius, count and
 * inner percentage; UpdateData(true) fills them from the fields and UpdateData(false) writes them
 * back. Creating reads the fields first, saves the settings, then either replaces the selected
 * shape of the form's own kind or adds a new one. A change of selection goes the other way: the
 * selected shape's measures are loaded into the members and then the fields. PolygonForm and
 * StarForm only fix the kind and offer shape helpers.
 */
#include "forms/drawing/PolygonStarForms.h"

#include <algorithm>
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

constexpr double kMinPercent = 1.0, kMaxPercent = 99.0;

// The percentage a star's radii give, within the form's limits.
double PercentOf(double outer, double inner)
{
    // The negated test also catches a radius that is not a number, so the division below always
    // has a positive divisor. Radii 40 and 10 give 25.
    if (!(outer > 0))
        return 50.0;
    if (outer <= inner)
        return kMaxPercent;
    return std::clamp(inner / outer * 100.0, kMinPercent, kMaxPercent);
}

} // namespace

// The form's remembered settings under its shape's section, in the order they are written.
template <class Self, class Walk> void uiRegularShapeForm::WalkSettings(Self& self, Walk& walk)
{
    // Loading and saving share this one list, so the keys cannot drift apart. The count has its
    // own key per shape, and a polygon neither reads nor writes the percentage.
    walk.Double("CentreXPos", self.m_centreX);
    walk.Double("CentreYPos", self.m_centreY);
    walk.Double("Radius", self.m_radius);
    walk.Int(self.m_star ? "NumPoints" : "NumSides", self.m_count);
    if (self.m_star)
        walk.Double("InnerRadiusPercentD", self.m_percent);
}

uiRegularShapeForm::uiRegularShapeForm(KorvaneCadDoc* document, bool star) : m_document(document), m_star(star)
{
    DeclareFormClass("uiRegularShapeForm");
    utSettingsLoad walk(Section());
    WalkSettings(*this, walk);
    // Stored values may lie outside the limits, and the spin handlers step from m_count, so it has
    // to start in range.
    m_count = std::clamp(m_count, kMinCount, kMaxCount);
    if (star)
        m_percent = std::clamp(m_percent, kMinPercent, kMaxPercent);
    StartDrawingForm(*this, document, 1, this);

    MapCommand(CreateButton, [this] { OnCreate(); });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
    MapCommand(Count, utNotify::EditChange, [this] { OnCountChanged(); });
    // The handlers take a delta of 0 or less as one step up, so SpinUp passes -1 and raises the
    // value.
    MapCommand(CountSpin, utNotify::SpinUp, [this] { OnCountSpin(-1); });
    MapCommand(CountSpin, utNotify::SpinDown, [this] { OnCountSpin(1); });
    // Looks at the field only; m_radius keeps its old value until the next UpdateData(true).
    MapCommand(Radius, utNotify::EditChange,
               [this] { Window().EnableControl(CreateButton, ReadField(Window(), Radius) > 0); });
    if (star) {
        MapCommand(InnerSpin, utNotify::SpinUp, [this] { OnPercentSpin(-1); });
        MapCommand(InnerSpin, utNotify::SpinDown, [this] { OnPercentSpin(1); });
    }
}

uiRegularShapeForm::~uiRegularShapeForm() { EndToolForm(m_document, {ToolName()}); }

bool uiRegularShapeForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    uiToolFormInit steps{{Units},
                         [this] { UpdateControls(); },
                         {},
                         ToolName(),
                         [this] {
                             Shape shape;
                             return GetSelectedShape(shape);
                         },
                         [this] { Changed(); }};
    InitToolForm(*this, m_document, steps);
    return true;
}

void uiRegularShapeForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& window = Window();
    if (!dx.IsSaving()) {
        WriteField(window, CentreX, m_centreX);
        WriteField(window, CentreY, m_centreY);
        WriteField(window, Radius, m_radius);
        window.SetControlText(Count, std::to_string(m_count));
        if (m_star)
            WriteFieldOneDecimal(window, InnerPercent, m_percent);
        return;
    }
    m_centreX = ReadField(window, CentreX);
    m_centreY = ReadField(window, CentreY);
    m_radius = ReadField(window, Radius);
    const int count = ReadFieldInt(window, Count);
    m_count = std::clamp(count, kMinCount, kMaxCount);
    // A star keeps a small count's text as typed; a polygon and every too large count show the
    // count taken.
    if (count > kMaxCount || (count < kMinCount && !m_star))
        window.SetControlText(Count, std::to_string(m_count));
    if (m_star) {
        const double percent = ReadField(window, InnerPercent);
        m_percent = std::clamp(percent, kMinPercent, kMaxPercent);
        // The field is rewritten only when the limit changed the number: 120 becomes 99 and is
        // shown so, while 33.3 stays as typed.
        if (percent != m_percent)
            WriteFieldOneDecimal(window, InnerPercent, m_percent);
    }
}

bool uiRegularShapeForm::UpdateControls()
{
    Shape shape;
    Window().SetControlText(CreateButton, LoadStringId(GetSelectedShape(shape) ? kApplyText : kCreateText));
    Window().EnableControl(CreateButton, m_radius > 0);
    return true;
}

// Follows the same rule as the data exchange, but on each edit. A star's text below kMinCount
// stays while m_count already holds kMinCount.
void uiRegularShapeForm::OnCountChanged()
{
    const int count = ReadFieldInt(Window(), Count);
    m_count = std::clamp(count, kMinCount, kMaxCount);
    if (count > kMaxCount || (count < kMinCount && !m_star))
        Window().SetControlText(Count, std::to_string(m_count));
}

void uiRegularShapeForm::OnCountSpin(int delta)
{
    const int count = m_count + (delta <= 0 ? 1 : -1);
    if (count < kMinCount || count > kMaxCount)
        return;
    m_count = count;
    // The text must be set before UpdateData(true), which reads the count back from the field and
    // would otherwise restore the old one.
    Window().SetControlText(Count, std::to_string(m_count));
    UpdateData(true);
}

void uiRegularShapeForm::OnPercentSpin(int delta)
{
    // Rounds the field to a whole percentage before stepping: 33.4 becomes 33, then 34 up or 32
    // down. A step past 1 or 99 is dropped and the field left alone.
    const double whole = std::trunc(ReadField(Window(), InnerPercent) + 0.5);
    const double percent = whole + (delta <= 0 ? 1 : -1);
    if (percent < kMinPercent || percent > kMaxPercent)
        return;
    m_percent = percent;
    WriteFieldOneDecimal(Window(), InnerPercent, m_percent);
    UpdateData(true);
}

void uiRegularShapeForm::SaveSettings() const
{
    utSettingsSave walk(Section());
    WalkSettings(*this, walk);
}

// Gives null without a document. The inner radius is a length, not a percentage, and a polygon
// ignores it.
std::unique_ptr<kcCadContour> uiRegularShapeForm::Build(const gePoint2& centre, double radius, double inner,
                                                        int count) const
{
    if (!m_document)
        return nullptr;
    return m_star ? ::CreateStar(centre, radius, inner, count) : ::CreatePolygon(centre, radius, count);
}

bool uiRegularShapeForm::PlaceAt(const gePoint2& point, bool select)
{
    // The percentage becomes a length here: radius 50 at 40 percent gives an inner radius of 20.
    return AddNewObject(m_document, Build(point, m_radius, m_percent * 0.01 * m_radius, m_count), UndoName(), select) !=
           nullptr;
}

void uiRegularShapeForm::SetFromDrag(double x, double y, double radius)
{
    // An unset coordinate or a radius not above 0 leaves the form as it was. Count and percentage
    // are never touched by a drag.
    if (x == geUnset || y == geUnset || !(radius > 0))
        return;
    m_centreX = x;
    m_centreY = y;
    m_radius = radius;
    UpdateData(false);
}

void uiRegularShapeForm::OnCreate()
{
    // Must come first, since the saved settings and the shape are both taken from the members.
    UpdateData(true);
    SaveSettings();
    Shape shape;
    if (GetSelectedShape(shape))
        ReplaceSelectedShape();
    else
        PlaceAt({m_centreX, m_centreY}, false);
}

// True only for a single selected object of this form's kind; otherwise neither output is written.
// A polygon reports an inner radius of 0.
bool uiRegularShapeForm::GetSelectedShape(Shape& shape, kcCadObject** object) const
{
    kcCadObject* selected = SingleSelectedObject(m_document);
    if (!selected)
        return false;
    if (m_star) {
        kcStarShape star;
        if (!IsStar(selected, &star))
            return false;
        shape = {star.centre, star.outerRadius, star.innerRadius, star.points};
    } else {
        kcPolygonShape polygon;
        if (!IsPolygon(selected, &polygon))
            return false;
        shape = {polygon.centre, polygon.radius, 0.0, polygon.sides};
    }
    if (object)
        *object = selected;
    return true;
}

void uiRegularShapeForm::ReplaceSelectedShape()
{
    Shape old;
    kcCadObject* object = nullptr;
    if (!(m_radius > 0) || !GetSelectedShape(old, &object))
        return;
    // Differences within this tolerance count as no change, so small rounding in the fields does
    // not alter the shape.
    const double tolerance = IsMetric() ? 0.001 : 0.0001;
    const double inner = m_percent * 0.01 * m_radius;
    const bool sized =
        std::fabs(m_radius - old.radius) > tolerance || (m_star && std::fabs(inner - old.inner) > tolerance);
    const double dx = m_centreX - old.centre.x, dy = m_centreY - old.centre.y;
    // Compares squared distances: in metric, offsets of 0.0006 both ways sum to 0.00000072, below
    // 0.000001, so the shape has not moved.
    const bool moved = !(dx * dx + dy * dy < tolerance * tolerance);
    if (!sized && !moved && m_count == old.count)
        return;
    // The object was fetched above because GetSelectedShape finds it through the selection, which
    // is emptied here.
    m_document->ClearSelection();
    const gePoint2 centre = moved ? gePoint2{m_centreX, m_centreY} : old.centre;
    // Without a real size change the old radii are passed on exactly, so changing only the count
    // or centre cannot shift them.
    std::unique_ptr<kcCadContour> shape =
        sized ? Build(centre, m_radius, inner, m_count) : Build(centre, old.radius, old.inner, m_count);
    if (!shape)
        return;
    if (kcCadObject* placed = ReplaceObject(m_document, object, std::move(shape)))
        m_document->GetSelection().Add(placed, true, false);
    m_document->InvalidateCadView(true);
}

// With no matching shape selected the fields keep their values. UpdateControls comes last because
// it enables the button from m_radius, which may just have changed.
void uiRegularShapeForm::Changed()
{
    Shape shape;
    if (GetSelectedShape(shape)) {
        m_centreX = shape.centre.x;
        m_centreY = shape.centre.y;
        m_radius = shape.radius;
        m_count = std::clamp(shape.count, kMinCount, kMaxCount);
        if (m_star)
            m_percent = PercentOf(shape.radius, shape.inner);
        UpdateData(false);
    }
    UpdateControls();
}

PolygonForm::PolygonForm(KorvaneCadDoc* document) : uiRegularShapeForm(document, false)
{
    DeclareFormClass("PolygonForm");
}

std::unique_ptr<kcCadContour> PolygonForm::CreatePolygon(const gePoint2& centre, double radius, int sides)
{
    // The leading :: picks the free function; without it the call would find this member and
    // recurse without end.
    return ::CreatePolygon(centre, radius, sides);
}

bool PolygonForm::IsEditablePolygon(kcCadObject* object) { return IsPolygon(object); }

StarForm::StarForm(KorvaneCadDoc* document) : uiRegularShapeForm(document, true) { DeclareFormClass("StarForm"); }

std::unique_ptr<kcCadContour> StarForm::CreateStar(const gePoint2& centre, double outer, double inner, int points)
{
    return ::CreateStar(centre, outer, inner, points);
}

bool StarForm::IsEditableStar(kcCadObject* object) { return IsStar(object); }
