// The geometry of the three dimension kinds, shared by the builders (which make parts) and the
// previews (which draw straight into a view without the text).
#include <cmath>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadDimensioningObject.h"
#include "cad/txtAutoLayoutData.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "geometry/DimensionDrawing.h"
#include "geometry/kdArcSpan.h"

namespace {

using Align = kcCadDimensioningObject::Align;

// ValueText looks both ids up in the string table; each caller passes a built-in format along, so
// the dimension still gets its text where the table has none.
constexpr unsigned kAngleTextId = 927;
constexpr unsigned kRadiusTextId = 928;
// Only arcs are given this colour; the preview's line and arrow calls pass none.
constexpr uint32_t kPreviewColour = 0x00FF00; // green

// Where the layouts put their pieces. Text answers the text's box, grown by its clearance, or
// an unset box where no text is placed.
class DimensionSink {
public:
    virtual ~DimensionSink() = default;
    // A false from one of these calls makes the layout return false at once. Pieces sent before
    // that are not taken back, so a caller that gets false has to discard the result, as the
    // Create functions do.
    virtual bool Line(const gePoint2& from, const gePoint2& to) = 0;
    // The direction is the way the tip points. The linear and arc layouts pass a unit vector, the
    // angle layout a chord vector as long as the arrow, so an implementation must not count on
    // unit length.
    virtual bool Arrow(const gePoint2& tip, const gePoint2& direction, double width, double length) = 0;
    virtual bool Arc(const gePoint2& from, const gePoint2& to, const gePoint2& centre) = 0;
    virtual bool Text(const std::string& text, const gePoint2& anchor, int32_t horizontal, int32_t vertical,
                      geBox2& box) = 0;
};

// Turns the pieces into parts of a dimension object. It keeps references to the object and the
// settings, so it must not outlive them; each Build makes one on the stack for a single layout
// run.
class PartSink : public DimensionSink {
public:
    PartSink(kcCadDimensioningObject& object, const txtAutoLayoutData& settings)
        : m_object(object), m_settings(settings)
    {
    }
    bool Line(const gePoint2& from, const gePoint2& to) override
    {
        // A piece that the text box swallowed to its end leaves nothing to draw.
        if (gePoint2::isNear(from, to, 1e-9))
            return true;
        return m_object.AddLinePart(from, to);
    }
    bool Arrow(const gePoint2& tip, const gePoint2& direction, double width, double length) override
    {
        return m_object.AddArrowPart(tip, direction, width, length);
    }
    bool Arc(const gePoint2& from, const gePoint2& to, const gePoint2& centre) override
    {
        return m_object.AddArcPart(from, to, centre);
    }
    bool Text(const std::string& text, const gePoint2& anchor, int32_t horizontal, int32_t vertical,
              geBox2& box) override
    {
        // The settings are shared by reference and constant, so a copy takes the anchor. The
        // layout's anchor can differ from the user's text point: a linear dimension with its text
        // between the ends centres it on the dimension line.
        txtAutoLayoutData settings = m_settings;
        settings.anchor = anchor;
        return m_object.AddTextPart(text, settings, horizontal, vertical, &box);
    }

private:
    kcCadDimensioningObject& m_object;
    const txtAutoLayoutData& m_settings;
};

// Draws the pieces at once and reports success for each of them, so a preview layout stops early
// only on a check of its own.
class PreviewSink : public DimensionSink {
public:
    explicit PreviewSink(IKorvaneGraphicsView& view) : m_view(view) {}
    bool Line(const gePoint2& from, const gePoint2& to) override
    {
        DrawDimensionLine(m_view, from, to);
        return true;
    }
    bool Arrow(const gePoint2& tip, const gePoint2& direction, double width, double length) override
    {
        DrawDimensionArrow(m_view, tip, direction, width, length);
        return true;
    }
    bool Arc(const gePoint2& from, const gePoint2& to, const gePoint2& centre) override
    {
        DrawDimensionArc(m_view, from, to, centre, kPreviewColour, true);
        return true;
    }
    bool Text(const std::string&, const gePoint2&, int32_t, int32_t, geBox2& box) override
    {
        // An unset box tells the layouts that there is nothing to leave room for: lines run
        // through unbroken, leaders reach the text point, and the two arcs of an angle meet there.
        box.reset();
        return true;
    }

private:
    IKorvaneGraphicsView& m_view;
};

struct Sizes {
    int precision = 0;
    double gap = 0.0;
    double arrowWidth = 0.0;
    double arrowLength = 0.0;
    double textHeight = 0.0;

    // Zero is allowed throughout, and a NaN size fails its comparison and is refused. The text
    // height is not tested here; only the linear layout reads it.
    bool Valid() const { return precision >= 0 && gap >= 0.0 && arrowWidth >= 0.0 && arrowLength >= 0.0; }
};

std::string Number(double value, int width, int precision) { return FormatDouble(value, width, precision, 1); }

// The table's text of the id with the number as its one argument.
std::string ValueText(unsigned id, const char* builtIn, const std::string& number)
{
    std::string format;
    // An empty table entry counts as none, since formatting with it would lose the number.
    if (!LookupString(id, format) || format.empty())
        format = builtIn;
    return mcFormatText(format, {number});
}

bool IsNearOrUnset(const gePoint2& a, const gePoint2& b, double tolerance)
{
    // The unset tests come first, so that no distance is taken from a point without coordinates.
    return a.isUnset() || b.isUnset() || gePoint2::isNear(a, b, tolerance);
}

gePoint2 Unit(const gePoint2& v)
{
    // The vector must not be zero. The layouts make sure of that by refusing points within the job
    // tolerance of the centre or vertex before they call this.
    gePoint2 u = v;
    u.normalize();
    return u;
}

// The start of the piece of the segment from a to b that lies in the box, or none.
bool EntryPoint(const geBox2& box, const gePoint2& a, const gePoint2& b, gePoint2& entry)
{
    if (box.isUnset())
        return false;
    // The far end of the clipped piece is not needed here. The entry point counts only when the
    // answer is true; callers fall back to the text point otherwise.
    gePoint2 exit;
    return box.clipSegment(a, b, entry, exit) != 0;
}

gePoint2 Turned(const gePoint2& point, const gePoint2& centre, double degrees)
{
    // The angle is in degrees, which is why PointAtChord divides its result in radians by
    // geDegToRad.
    return geMatrix3::rotation(degrees, centre) * point;
}

// The dimension line's direction and length for the kind; false when it is too short.
bool LinearDirection(int32_t kind, const gePoint2& first, const gePoint2& second, gePoint2& u, double& length)
{
    const double tolerance = GetJobBaseTolerance();
    if (IsNearOrUnset(first, second, tolerance))
        return false;
    // Dropping one component projects the distance on the measured axis. From (0,0) to (30,40) the
    // aligned length is 50, the horizontal one 30 with u = (1,0), and the vertical one 40 with u =
    // (0,1). The sign stays, so u points from the first towards the second point.
    gePoint2 g = second - first;
    if (kind == kcCadLinearDimensioningObject::Horizontal)
        g.y = 0.0;
    else if (kind == kcCadLinearDimensioningObject::Vertical)
        g.x = 0.0;
    length = g.length();
    // Tested again after the projection: (0,0) and (0,40) are far apart, yet have no horizontal
    // length. This also keeps the division below away from zero.
    if (length < tolerance)
        return false;
    u = g / length;
    return true;
}

bool LayOutLinear(DimensionSink& sink, int32_t kind, const gePoint2& first, const gePoint2& second,
                  const gePoint2& textPoint, const Sizes& sizes)
{
    gePoint2 u;
    double length = 0.0;
    // LinearDirection stands last because it fills u and length, which the rest relies on. All
    // refusals on input happen here, before a piece has reached the sink.
    if (!sizes.Valid() || textPoint.isUnset() || !LinearDirection(kind, first, second, u, length))
        return false;
    // n is u turned a quarter anticlockwise. The text point splits into a part along the measured
    // direction and a part across it, and the latter alone sets how far off the dimension line
    // lies. With a horizontal kind, points (0,0) and (30,40) and text at (10,60), along is 10,
    // across is 60, S is (0,60) and E is (30,60).
    const gePoint2 n(-u.y, u.x);
    const gePoint2 m = textPoint - first;
    const double along = gePoint2::dot(m, u);
    const double across = gePoint2::dot(m, n);
    const gePoint2 S = first + n * across;
    const gePoint2 E = first + u * length + n * across;

    double a = sizes.arrowLength;
    // Two arrows need twice their length. With arrows of 3, a distance of 5 gets none, and a = 0
    // lets the line below run the full way from S to E; at 6 both fit and no line is left between
    // them.
    if ((E - S).length() < 2.0 * a) {
        a = 0.0;
    } else if (!sink.Arrow(S, -u, sizes.arrowWidth, a) || !sink.Arrow(E, u, sizes.arrowWidth, a)) {
        return false;
    }

    const std::string text = Number(length, 1, sizes.precision);
    int32_t horizontal = Align::AlignCentre;
    int32_t vertical = Align::AlignCentre;
    geBox2 box;
    // Text beyond either end sits at the text point with a leader to the nearer end; exactly on an
    // end still counts as between.
    if (along < 0.0 || along > length) {
        // The vector passed points from the text back to the dimension line, so the alignment lets
        // the text grow away from the line. The 5.0 is in degrees and matters for the aligned kind
        // only.
        ChooseTextAlignment(along < 0.0 ? u : -u, kind, 5.0, horizontal, vertical);
        if (!sink.Text(text, textPoint, horizontal, vertical, box))
            return false;
        gePoint2 entry;
        const bool leaderOk = along < 0.0 ? sink.Line(EntryPoint(box, textPoint, S, entry) ? entry : textPoint, S)
                                          : sink.Line(E, EntryPoint(box, E, textPoint, entry) ? entry : textPoint);
        if (!leaderOk || !sink.Line(S + u * a, E - u * a))
            return false;
    } else {
        // Between the ends the text is always centred on the line; the user's point decides only
        // the distance across.
        if (!sink.Text(text, (S + E) * 0.5, Align::AlignCentre, Align::AlignCentre, box))
            return false;
        const gePoint2 from = S + u * a;
        const gePoint2 to = E - u * a;
        gePoint2 entry, exit;
        // The line is broken around the text box. Where the box reaches past an arrow, one of the
        // two pieces has no length, and PartSink drops it.
        if (!box.isUnset() && box.clipSegment(from, to, entry, exit)) {
            if (!sink.Line(from, entry) || !sink.Line(exit, to))
                return false;
        } else if (!sink.Line(from, to)) {
            return false;
        }
    }

    // The gap between the measured point and its extension line is capped at the distance of the
    // dimension line from the first point: with a gap of 2 and a distance of 1 the line starts 1
    // away, not beyond the dimension line.
    const double H = std::min(sizes.gap, std::fabs(across));
    // The extension lines run past the dimension line by half the text height.
    const double h = sizes.textHeight / 2;
    const gePoint2 measured[2] = {first, second};
    const gePoint2 ends[2] = {S, E};
    for (int i = 0; i < 2; ++i) {
        // The side is found for each point separately, because the text can lie between the two
        // measured points, and their extension lines then run in opposite directions.
        const double s = gePoint2::dot(textPoint - measured[i], n) >= 0.0 ? 1.0 : -1.0;
        if (!sink.Line(measured[i] + n * (s * H), ends[i] + n * (s * h)))
            return false;
    }
    return true;
}

bool LayOutArc(DimensionSink& sink, const gePoint2& centre, double radius, const gePoint2& textPoint,
               const Sizes& sizes)
{
    // Written as a negation so that a NaN radius is refused too. The text must be clear of the
    // centre because the direction of the radius line comes from it.
    if (!(radius > 0.0) || !sizes.Valid() || IsNearOrUnset(textPoint, centre, GetJobBaseTolerance()))
        return false;
    const gePoint2 d = Unit(textPoint - centre);
    // The point of the circle in the direction of the text, where the arrow's tip goes in both
    // cases.
    const gePoint2 I = centre + d * radius;
    const double a = sizes.arrowLength;
    const std::string text = ValueText(kRadiusTextId, "R%s", Number(radius, 1, sizes.precision));
    geBox2 box;
    gePoint2 entry, exit;
    // Squares are compared, which spares a root. With radius 10, text 6 from the centre takes this
    // branch: a line from the centre through the text and an arrow pointing outwards. Text 15 away
    // gets a leader from outside and an arrow pointing inwards. Text exactly on the circle counts
    // as inside.
    if (radius * radius >= (textPoint - centre).lengthSquared()) {
        if (!sink.Text(text, textPoint, Align::AlignCentre, Align::AlignCentre, box))
            return false;
        // The radius line is broken around the text box and ends at the arrow's base, not at its
        // tip.
        if (!box.isUnset() && box.clipSegment(centre, I, entry, exit)) {
            if (!sink.Line(centre, entry) || !sink.Line(exit, I - d * a))
                return false;
        } else if (!sink.Line(centre, I - d * a)) {
            return false;
        }
        return sink.Arrow(I, d, sizes.arrowWidth, a);
    }
    // Text right of the centre starts at its anchor and text left of it ends there, so it grows
    // away from the circle. Nearly straight above or below it is centred.
    const int32_t horizontal = std::fabs(textPoint.x - centre.x) < 0.0001 ? Align::AlignCentre
                               : textPoint.x > centre.x                   ? Align::AlignStart
                                                                          : Align::AlignEnd;
    if (!sink.Text(text, textPoint, horizontal, Align::AlignCentre, box))
        return false;
    if (!sink.Line(I + d * a, EntryPoint(box, I, textPoint, entry) ? entry : textPoint))
        return false;
    return sink.Arrow(I, -d, sizes.arrowWidth, a);
}

// The point of the circle about centre through from at chord length c, turning anticlockwise
// (sign +1) or clockwise (-1); false when the chord is longer than the diameter.
bool PointAtChord(const gePoint2& from, const gePoint2& centre, double c, double sign, gePoint2& out)
{
    const double r = (from - centre).length();
    // A chord of at most the diameter keeps the acos argument at -1 or above. The radius must not
    // be 0, which the caller's tolerance tests rule out.
    if (c > 2.0 * r)
        return false;
    // Law of cosines, c² = 2r²(1 - cos t): radius 10 and chord 10 give acos(0.5), 60 degrees. A
    // chord of 0 returns the starting point.
    const double turn = std::acos(1.0 - c * c / (2.0 * r * r));
    out = Turned(from, centre, sign * turn / geDegToRad);
    return true;
}

// Strictly inside the wedge from a anticlockwise to b about the vertex.
bool InWedge(const gePoint2& p, const gePoint2& vertex, const gePoint2& a, const gePoint2& b)
{
    // Two side tests describe a wedge of less than half a turn only, so the points must be ordered
    // that way before the call.
    return gePoint2::sideOf(p, vertex, a) == 1 && gePoint2::sideOf(p, vertex, b) == -1;
}

// The arc from a anticlockwise to b in two halves, so that neither turns more than half a circle.
bool HalvedArc(DimensionSink& sink, const gePoint2& a, const gePoint2& b, const gePoint2& vertex, double radius)
{
    // The helper takes 3D points, so z is set to 0. Without a midpoint the whole layout fails.
    const gePoint3 mid3 = ArcMidPointFromCentre(gePoint3(a.x, a.y, 0.0), gePoint3(b.x, b.y, 0.0), radius, vertex);
    if (mid3.isUnset())
        return false;
    const gePoint2 mid(mid3.x, mid3.y);
    return sink.Arc(a, mid, vertex) && sink.Arc(mid, b, vertex);
}

bool LayOutAngle(DimensionSink& sink, const gePoint2& vertex, gePoint2 first, gePoint2 second,
                 const gePoint2& textPoint, const Sizes& sizes)
{
    const double tolerance = GetJobBaseTolerance();
    if (!sizes.Valid() || vertex.isUnset() || IsNearOrUnset(first, vertex, tolerance) ||
        IsNearOrUnset(second, vertex, tolerance) || IsNearOrUnset(textPoint, vertex, tolerance))
        return false;
    // Orders the arms so that the turn from first to second is anticlockwise and at most half a
    // circle, as InWedge needs; the user may pick them in either order.
    if (gePoint2::cross(first - vertex, second - vertex).z < 0.0)
        std::swap(first, second);
    // The dimension measures the side the text is on, the reflex side too.
    if (!InWedge(textPoint, vertex, first, second))
        std::swap(first, second);

    // The text point sets the radius of the arc, and the arms are drawn to that radius, however
    // far out the measured points lie.
    const double R = (textPoint - vertex).length();
    const gePoint2 W1 = vertex + Unit(first - vertex) * R;
    const gePoint2 W2 = vertex + Unit(second - vertex) * R;
    const gePoint2 v1 = first - vertex;
    const gePoint2 v2 = second - vertex;
    // atan2 of cross and dot product gives the signed turn from first to second, from -180 to 180
    // degrees. With arms at 0 and 90 degrees, text at 45 gives 90; text at 200 has swapped the
    // arms, giving -90, which becomes 270 once a full turn is added.
    double theta = std::atan2(v1.x * v2.y - v1.y * v2.x, gePoint2::dot(v1, v2));
    if (theta < 0.0)
        theta += 2.0 * gePi;
    const std::string text = ValueText(kAngleTextId, "%s\xC2\xB0", Number(theta * 180.0 / gePi, 0, sizes.precision));

    geBox2 box;
    // The text goes first because its box decides where the arc is interrupted.
    if (!sink.Text(text, textPoint, Align::AlignCentre, Align::AlignCentre, box))
        return false;
    if (!sink.Line(vertex, W1) || !sink.Line(vertex, W2))
        return false;

    const double a = sizes.arrowLength;
    gePoint2 Q1 = W1, Q2 = W2, N1, N2;
    // N1 and N2 are the arrows' bases, one arrow length along the chord into the measured angle,
    // so each arrow leans with the arc and its tip touches the arm. If the arrow is longer than
    // the diameter, there are no arrows and the arc reaches the arms.
    if (PointAtChord(W1, vertex, a, 1.0, N1) && PointAtChord(W2, vertex, a, -1.0, N2)) {
        // An arrow of length 0 would have a zero direction, so it is left out; its base then
        // coincides with the arm's end.
        if (a > 0.0 && (!sink.Arrow(W1, W1 - N1, sizes.arrowWidth, a) || !sink.Arrow(W2, W2 - N2, sizes.arrowWidth, a)))
            return false;
        Q1 = N1;
        Q2 = N2;
    }

    // The arc stops short of the text by the angle its box spans at the text point.
    double beta = 0.0;
    if (!box.isUnset()) {
        gePoint2 S;
        (textPoint - vertex).perpendicular(S);
        S.normalize();
        // The segment through the text point at right angles to the radius is made far longer than
        // the box, so that its ends lie outside and the clipped piece is the full width of the box
        // there.
        const double k = 10.0 * box.maxSize();
        gePoint2 entry, exit;
        if (!box.clipSegment(textPoint + S * k, textPoint - S * k, entry, exit))
            return false;
        // The clipped width is taken as arc length and turned into degrees: a width of 10 at
        // radius 50 gives about 11.5, half of it on each side of the text.
        beta = (exit - entry).length() * 180.0 / (R * gePi);
    }
    const gePoint2 G1 = Turned(textPoint, vertex, -beta / 2);
    const gePoint2 G2 = Turned(textPoint, vertex, beta / 2);
    // If the arrow's base already lies in the gap kept for the text, no arc is left to draw on
    // this side.
    if (!InWedge(Q1, vertex, G1, G2) && !HalvedArc(sink, Q1, G1, vertex, R))
        return false;
    if (!InWedge(Q2, vertex, G1, G2) && !HalvedArc(sink, G2, Q2, vertex, R))
        return false;
    return true;
}

Sizes MakeSizes(const txtAutoLayoutData* settings, int precision, double gap, double arrowWidth, double arrowLength)
{
    Sizes sizes;
    sizes.precision = precision;
    sizes.gap = gap;
    sizes.arrowWidth = arrowWidth;
    sizes.arrowLength = arrowLength;
    // Previews pass no settings, so the height is 0 unless the caller sets it afterwards.
    sizes.textHeight = settings ? settings->height : 0.0;
    return sizes;
}

template <class Dimension> std::unique_ptr<Dimension> Built(std::unique_ptr<Dimension> dimension, bool built)
{
    // After a failed build the object is destroyed on return together with the parts it has
    // received, and the caller gets null.
    return built ? std::move(dimension) : nullptr;
}

} // namespace

void ChooseTextAlignment(const gePoint2& d, int32_t kind, double threshold, int32_t& horizontal, int32_t& vertical)
{
    // For a unit vector the arc sine of a component is its angle from the other axis. With a
    // threshold of 5, d = (0.05, 0.9987) lies about 2.9 degrees off the vertical, so the text is
    // centred horizontally. A component rounded to just over 1 gives NaN, fails the comparison and
    // is rightly decided by its sign.
    const auto fromAxis = [threshold](double component) {
        return std::fabs(std::asin(component) / geDegToRad) < threshold;
    };
    switch (kind) {
    case kcCadLinearDimensioningObject::Horizontal:
        horizontal = d.x > 0.0 ? Align::AlignEnd : Align::AlignStart;
        vertical = Align::AlignCentre;
        break;
    case kcCadLinearDimensioningObject::Vertical:
        horizontal = Align::AlignCentre;
        vertical = d.y < 0.0 ? Align::AlignEnd : Align::AlignStart;
        break;
    case kcCadLinearDimensioningObject::Aligned:
        horizontal = fromAxis(d.x) ? Align::AlignCentre : d.x > 0.0 ? Align::AlignEnd : Align::AlignStart;
        vertical = fromAxis(d.y) ? Align::AlignCentre : d.y < 0.0 ? Align::AlignEnd : Align::AlignStart;
        break;
    // LinearDirection measures an unknown kind like an aligned one, while its text is centred both
    // ways here.
    default:
        horizontal = Align::AlignCentre;
        vertical = Align::AlignCentre;
        break;
    }
}

bool kcCadLinearDimensioningObject::Build(const txtAutoLayoutData& settings, int precision, double gap,
                                          double arrowWidth, double arrowLength)
{
    PartSink sink(*this, settings);
    // A false answer can leave this object with some of its parts already added.
    return LayOutLinear(sink, m_kind, m_first, m_second, m_textPoint,
                        MakeSizes(&settings, precision, gap, arrowWidth, arrowLength));
}

bool kcCadArcDimensioningObject::Build(const txtAutoLayoutData& settings, int precision, double gap, double arrowWidth,
                                       double arrowLength)
{
    PartSink sink(*this, settings);
    // The arc layout does not use the gap, but a negative one still fails the check of the sizes.
    return LayOutArc(sink, m_centre, m_radius, m_textPoint,
                     MakeSizes(&settings, precision, gap, arrowWidth, arrowLength));
}

bool kcCadAngleDimensioningObject::Build(const txtAutoLayoutData& settings, int precision, double gap,
                                         double arrowWidth, double arrowLength)
{
    PartSink sink(*this, settings);
    return LayOutAngle(sink, m_vertex, m_first, m_second, m_textPoint,
                       MakeSizes(&settings, precision, gap, arrowWidth, arrowLength));
}

std::unique_ptr<kcCadLinearDimensioningObject> CreateLinearDimension(int32_t kind, const gePoint2& first,
                                                                     const gePoint2& second,
                                                                     const txtAutoLayoutData& settings, int precision,
                                                                     double gap, double arrowWidth, double arrowLength)
{
    auto dimension = std::make_unique<kcCadLinearDimensioningObject>(kind, first, second, settings.anchor);
    // Built gets this as a finished value. Calling Build inside the argument list would leave its
    // order against the move of the pointer open, and the pointer could already be empty.
    const bool built = dimension->Build(settings, precision, gap, arrowWidth, arrowLength);
    return Built(std::move(dimension), built);
}

std::unique_ptr<kcCadArcDimensioningObject> CreateArcDimension(kcCadContour* object, const kdSpan* span,
                                                               const txtAutoLayoutData& settings, int precision,
                                                               double gap, double arrowWidth, double arrowLength)
{
    kdContour* contour = object ? object->GetContour() : nullptr;
    if (!contour || !span || !span->IsArc())
        return nullptr;
    // The span must belong to this object's contour, because the dimension records the arc by
    // object id and span index, not by pointer.
    const int32_t index = contour->GetSpanIndex(span);
    if (index < 0)
        return nullptr;
    gePoint3 centre;
    // The cast relies on the IsArc test above. GetCentre returns the radius and fills in the
    // centre, of which only x and y are kept.
    const double radius = static_cast<const kdArcSpan*>(span)->GetCentre(centre);
    auto dimension = std::make_unique<kcCadArcDimensioningObject>(object->GetId(), index, gePoint2(centre.x, centre.y),
                                                                  radius, settings.anchor);
    const bool built = dimension->Build(settings, precision, gap, arrowWidth, arrowLength);
    return Built(std::move(dimension), built);
}

std::unique_ptr<kcCadAngleDimensioningObject> CreateAngleDimension(const gePoint2& vertex, const gePoint2& first,
                                                                   const gePoint2& second,
                                                                   const txtAutoLayoutData& settings, int precision,
                                                                   double gap, double arrowWidth, double arrowLength)
{
    auto dimension = std::make_unique<kcCadAngleDimensioningObject>(vertex, first, second, settings.anchor);
    const bool built = dimension->Build(settings, precision, gap, arrowWidth, arrowLength);
    return Built(std::move(dimension), built);
}

bool IsLinearDimensionValid(int32_t kind, const gePoint2& first, const gePoint2& second)
{
    gePoint2 u;
    double length = 0.0;
    // The same test as in the layout, so the two cannot disagree about the points; text point and
    // sizes are not covered.
    return LinearDirection(kind, first, second, u, length);
}

void DrawLinearDimensionPreview(IKorvaneGraphicsView& view, int32_t kind, const gePoint2& first, const gePoint2& second,
                                const gePoint2& textPoint, double gap, double arrowWidth, double arrowLength,
                                double textHeight)
{
    PreviewSink sink(view);
    // Precision 0 merely passes the check of the sizes, as the preview shows no number.
    Sizes sizes = MakeSizes(nullptr, 0, gap, arrowWidth, arrowLength);
    sizes.textHeight = textHeight;
    // The result is ignored: with unusable input the layout stops before its first piece and
    // nothing is drawn.
    LayOutLinear(sink, kind, first, second, textPoint, sizes);
}

void DrawArcDimensionPreview(IKorvaneGraphicsView& view, const gePoint2& centre, double radius,
                             const gePoint2& textPoint, double arrowWidth, double arrowLength)
{
    PreviewSink sink(view);
    LayOutArc(sink, centre, radius, textPoint, MakeSizes(nullptr, 0, 0.0, arrowWidth, arrowLength));
}

void DrawAngleDimensionPreview(IKorvaneGraphicsView& view, const gePoint2& vertex, const gePoint2& first,
                               const gePoint2& second, const gePoint2& textPoint, double arrowWidth, double arrowLength)
{
    PreviewSink sink(view);
    LayOutAngle(sink, vertex, first, second, textPoint, MakeSizes(nullptr, 0, 0.0, arrowWidth, arrowLength));
}
