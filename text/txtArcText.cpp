// The arc layout of a text block: building the arc, its handles and what dragging each does.
#include "text/txtArcText.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/utPlaneGeometry.h"
#include "geometry/kdContour.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"

// Lays the first line of a text block along a circular arc by giving the block a new base curve,
// and turns drags of the arc's handles into changes of that arc. Radius, centre, anchor and the
// flipped flag describe the arc; a radius of zero means straight text centred on the anchor.
// DragHandle takes the point into block coordinates, hands it to the method for that handle and
// maps the handle's new place back. Bending and resizing change these values and rebuild the
// curve, while moving and rotating carry the existing curve along rigidly, so values and curve
// must change together.
CALVORA_IMPLEMENT_SERIAL(txtArcText, SerialObject, 1)

namespace {

constexpr double TwoPi = 2.0 * gePi;
constexpr double MaxSteps = 100000.0;

// The negated test also catches a NaN length; a vector without a usable direction becomes straight
// up.
gePoint2 Unit(gePoint2 v)
{
    const double length = v.length();
    if (!(length > 0.0) || !std::isfinite(length))
        return {0.0, 1.0};
    return v * (1.0 / length);
}

// The unit normal on the left of the direction a to b.
gePoint2 LeftNormal(const gePoint2& a, const gePoint2& b)
{
    const gePoint2 d = Unit(b - a);
    return {-d.y, d.x};
}

// Positive when b points to the left of a, which is how the bend methods tell the two sides of the
// chord apart.
double Cross(const gePoint2& a, const gePoint2& b) { return a.x * b.y - a.y * b.x; }

// The vector from p to its foot on the infinite line through a and b.
gePoint2 ToLine(const gePoint2& p, const gePoint2& a, const gePoint2& b)
{
    const gePoint2 d = b - a;
    const double l = d.lengthSquared();
    // When a and b coincide there is no line, so the foot is a itself.
    if (!(l > 0.0))
        return a - p;
    const double t = gePoint2::dot(p - a, d) / l;
    return a + d * t - p;
}

gePoint2 Mapped(const txtBlock* block, const gePoint2& p)
{
    // An unset point stands for "no handle" and must stay unset, so it is not put through the
    // transform.
    if (p.isUnset() || !block || !block->HasTransform())
        return p;
    return block->GetTransform() * p;
}

} // namespace

txtArcText::txtArcText() = default;

// A block without lines marks the object invalid, after which rebuilding, flipping and the handles
// all refuse.
txtArcText::txtArcText(txtBlock* block) : m_block(block)
{
    if (!block || block->GetLineCount() == 0) {
        m_invalid = true;
        return;
    }
    m_anchor = m_centre = GetChordMiddle();
}

// The arc is taken over for another block, but the cached height is not, because it was measured
// on the other block's line.
txtArcText::txtArcText(txtBlock* block, const txtArcText& other)
    : m_block(block), m_radius(other.m_radius), m_centre(other.m_centre), m_anchor(other.m_anchor),
      m_reserved(other.m_reserved), m_flipped(other.m_flipped), m_invalid(other.m_invalid)
{
}

void txtArcText::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_radius << m_reserved << m_flipped;
        ar << m_centre.x << m_centre.y << m_anchor.x << m_anchor.y;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != ArchiveVersion)
        ThrowWrongVersion("txtArcText::Serialize");
    ar >> m_radius >> m_reserved >> m_flipped;
    ar >> m_centre.x >> m_centre.y >> m_anchor.x >> m_anchor.y;
    // A negative cache means "not measured", so the next GetHeight asks the line again.
    m_heightCache = -1.0;
}

// Stores the values only; the block's curve follows at the next RebuildBaseCurve.
void txtArcText::SetArc(double radius, const gePoint2& centre, const gePoint2& anchor)
{
    m_radius = radius;
    m_centre = centre;
    m_anchor = anchor;
}

const txtLine* txtArcText::FirstLine() const { return m_block ? m_block->GetLine(0) : nullptr; }

double txtArcText::GetHeight()
{
    if (m_heightCache < 0.0) {
        const txtLine* line = FirstLine();
        m_heightCache = line ? line->GetHeight() : 0.0;
    }
    // A height of zero is answered as 1, so that handle offsets and the chord tolerance do not
    // shrink to nothing.
    return m_heightCache != 0.0 ? m_heightCache : 1.0;
}

gePoint2 txtArcText::GetUpDirection()
{
    const txtLine* line = FirstLine();
    if (!line)
        return {0.0, 1.0};
    // On an arc this is the outward direction through the anchor. For flipped text that is the
    // side away from the letters, and the negated normal below gives straight flipped text the
    // same sense before it is bent.
    if (m_radius != 0.0)
        return Unit(m_anchor - m_centre);
    const gePoint2 normal = LeftNormal(line->GetStartPoint(), line->GetEndPoint());
    return m_flipped ? -normal : normal;
}

gePoint2 txtArcText::GetRadialAtStart()
{
    const txtLine* line = FirstLine();
    if (line && m_radius != 0.0)
        return Unit(line->GetStartPoint() - m_centre);
    return GetUpDirection();
}

gePoint2 txtArcText::GetRadialAtEnd()
{
    const txtLine* line = FirstLine();
    if (line && m_radius != 0.0)
        return Unit(line->GetEndPoint() - m_centre);
    return GetUpDirection();
}

double txtArcText::LineWidth()
{
    const txtLine* line = FirstLine();
    if (!line)
        return 1.0;
    const double width = line->GetWidth();
    return width > 0.0 ? width : GetHeight();
}

// The radius at which the line covers half a circle: a width of 31.4 gives about 10.
double txtArcText::GetHalfTurnRadius() { return LineWidth() / gePi; }

// The radius at which the line would close a full circle, plus a thousandth so that its ends do
// not meet.
double txtArcText::GetMinimumRadius() { return 1.001 * LineWidth() / TwoPi; }

gePoint2 txtArcText::GetChordMiddle() const
{
    const txtBaseCurve* curve = m_block ? m_block->GetBaseCurve() : nullptr;
    if (!curve || curve->GetPoints().empty())
        return {};
    return (curve->GetPoints().front() + curve->GetPoints().back()) * 0.5;
}

// --- Building the curve --------------------------------------------------------------------------

void txtArcText::StraightCurve()
{
    const txtLine* line = FirstLine();
    gePoint2 u{1.0, 0.0};
    if (line) {
        const gePoint2 d = line->GetEndPoint() - line->GetStartPoint();
        // Ends closer than 0.001 give no reliable direction, so the text is laid horizontally.
        if (d.lengthSquared() >= 1e-6)
            u = Unit(d);
    }
    const double w = LineWidth();
    m_block->SetBaseCurve(std::make_unique<txtBaseCurve>(m_anchor - u * (w / 2.0), m_anchor + u * (w / 2.0)));
}

// On false the block keeps the curve it had. The anchor counts here only for its direction from
// the centre; the distance comes from the radius.
bool txtArcText::RebuildBaseCurve()
{
    if (!m_block || m_invalid || m_anchor.isUnset() || m_centre.isUnset())
        return false;
    if (m_radius == 0.0) {
        StraightCurve();
        return true;
    }
    const double minimum = GetMinimumRadius();
    // The limit is written back to the member with its sign kept: for a width of 100 the minimum
    // is about 15.93, so 5 becomes 15.93 and -5 becomes -15.93.
    if (m_radius > 0.0 && m_radius < minimum)
        m_radius = minimum;
    else if (m_radius < 0.0 && m_radius > -minimum)
        m_radius = -minimum;
    const double r = std::fabs(m_radius);
    const double w = LineWidth();
    // The share of the full circle that the text covers: a width of 31.4 at radius 10 gives 0.5.
    double f = w / (TwoPi * r);
    if (f >= 1.0)
        f = 0.999;
    const double e = 0.001 * GetHeight();
    // A chord over the angle s strays from its arc by r(1 - cos(s/2)); setting that to e gives s =
    // 2 acos((r - e)/r). With height 10 and radius 10, e is 0.01 and s about 0.089 radians.
    const double ratio = std::clamp((r - e) / r, -1.0, 1.0);
    // Within the chord tolerance, but never more than MaxSteps steps: a huge radius (a damaged
    // record) is drawn coarser rather than in countless pieces.
    const double step = std::max(std::min(2.0 * std::acos(ratio), gePi / 20.0), TwoPi * f / MaxSteps);
    const double turns = step > 0.0 ? std::ceil(TwoPi * f / step) : 0.0;
    // Fewer than two steps cannot show a bend; the negated test sends a NaN count here too.
    if (!(turns >= 2.0)) {
        StraightCurve();
        return true;
    }
    // Equal halves put a curve point exactly in the anchor's direction. Half a circle at 0.089
    // radians needs 36 steps, 18 on each side; an odd count loses one step and the others widen to
    // fill the span.
    const int half = static_cast<int>(turns) / 2;
    const double span = gePi * f / half;
    const gePoint2 toAnchor = m_anchor - m_centre;
    const double theta0 = std::atan2(toAnchor.y, toAnchor.x);
    // Outside the arc the text reads clockwise; flipped, inside it, anticlockwise.
    const double start = m_flipped ? theta0 - gePi * f : theta0 + gePi * f;
    // With the anchor at 90 degrees and f at 0.5, unflipped text runs from 180 down to 0 degrees
    // and flipped text from 0 up to 180.
    const double direction = m_flipped ? 1.0 : -1.0;
    auto contour = std::make_unique<kdContour>(-1, e);
    for (int i = 0; i <= 2 * half; ++i) {
        const double theta = start + direction * span * i;
        const gePoint2 p = m_centre + gePoint2(std::cos(theta), std::sin(theta)) * r;
        if (!(i == 0 ? contour->MoveTo2D(p) : contour->LineTo2D(p)))
            return false;
    }
    auto curve = std::make_unique<txtBaseCurve>(contour.get());
    if (!curve->IsUsable())
        return false;
    m_block->SetBaseCurve(std::move(curve));
    return true;
}

// Leaves the flipped flag and the block's curve as they are; callers rebuild afterwards.
void txtArcText::ResetToStraight()
{
    m_radius = 0.0;
    m_anchor = m_centre = GetChordMiddle();
}

void txtArcText::ResetKeepingPlace()
{
    if (m_flipped) {
        // Undoes the shift made by Flip: a baseline lifted from 0 to 10 comes back to 0. The
        // direction has to be read before the radius and the flag are cleared, since it depends on
        // both.
        m_anchor = m_centre = GetChordMiddle() + GetUpDirection() * GetHeight();
        m_radius = 0.0;
        m_flipped = false;
    } else {
        ResetToStraight();
    }
    RebuildBaseCurve();
}

void txtArcText::MoveBy(const gePoint2& v)
{
    m_anchor += v;
    m_centre += v;
    // A shift changes neither radius nor directions, so the curve is moved instead of rebuilt.
    if (m_block && m_block->GetBaseCurve())
        m_block->MoveBaseCurve(geMatrix3::translation(v));
}

bool txtArcText::Flip()
{
    if (m_radius != 0.0 || m_flipped || m_invalid || !m_block)
        return false;
    // Set before the direction is asked for, so that GetUpDirection gives the negated normal and
    // the minus sign below lifts the baseline by one height.
    m_flipped = true;
    MoveBy(GetUpDirection() * -GetHeight());
    return true;
}

// --- Handles -------------------------------------------------------------------------------------

bool txtArcText::HandleExists(int kind) const
{
    if (m_invalid)
        return false;
    switch (kind) {
    case BendAbove: return !m_flipped;
    case BendBelow: return !(m_radius > 0.0) || m_flipped;
    case RotateStart:
    case RotateEnd:
    case ResizeStart:
    case ResizeEnd: return m_radius != 0.0;
    case Move: return !(m_radius < 0.0);
    default: return false;
    }
}

gePoint2 txtArcText::HandlePointInBlock(int kind)
{
    if (!HandleExists(kind))
        return {};
    const txtLine* line = FirstLine();
    switch (kind) {
    case BendAbove:
    case Move: {
        if (!line || m_anchor.isUnset() || m_centre.isUnset())
            return {};
        // The middle handle's direction is the unflipped one.
        gePoint2 up = GetUpDirection();
        if (kind == Move && m_flipped && m_radius == 0.0)
            up = -up;
        return m_anchor + up * (kind == Move ? line->GetHeight() / 2.0 : line->GetHeight());
    }
    case BendBelow:
        if (m_radius == 0.0 && !m_flipped)
            return m_anchor;
        // Flip lifts the baseline by a height and turns the direction round, so this point does
        // not jump: with height 10 the baseline goes from 0 to 10 and the handle is still at 0.
        return m_anchor + GetUpDirection() * GetHeight();
    default: break;
    }
    if (!line)
        return {};
    const bool atStart = kind == RotateStart || kind == ResizeStart;
    const gePoint2 point = atStart ? line->GetStartPoint() : line->GetEndPoint();
    const gePoint2 radial = atStart ? GetRadialAtStart() : GetRadialAtEnd();
    // Rotation handles sit on the outer edge of the arc and resize handles on the inner one. The
    // baseline is the inner edge of unflipped text and the outer edge of flipped text, hence the
    // swapped cases.
    if (kind == RotateStart || kind == RotateEnd)
        return m_flipped ? point : point + radial * GetHeight();
    return m_flipped ? point - radial * GetHeight() : point;
}

gePoint2 txtArcText::GetHandlePoint(int kind) { return Mapped(m_block, HandlePointInBlock(kind)); }

// Point and tolerance are compared after the block's transform. The handle is written only on a
// hit.
int txtArcText::HitTestHandles(const gePoint2& point, double tolerance, gePoint2* handle)
{
    if (!m_block || m_invalid)
        return None;
    const auto near = [&](int kind) {
        const gePoint2 h = GetHandlePoint(kind);
        if (h.isUnset() || !gePoint2::isNear(h, point, tolerance))
            return false;
        if (handle)
            *handle = h;
        return true;
    };
    // Only a single line offers the bend, rotate and resize handles; where handles overlap, the
    // lowest kind wins.
    if (m_block->GetLineCount() == 1)
        for (int kind = BendAbove; kind <= ResizeEnd; ++kind)
            if (near(kind))
                return kind;
    return near(Move) ? Move : None;
}

gePoint2 txtArcText::ProjectOnHandleLine(const gePoint2& p)
{
    const gePoint2 u = GetUpDirection();
    const gePoint2 from = m_radius != 0.0 ? m_centre : m_anchor;
    const gePoint2 to = from + u * 9999.9;
    return from + (to - from) * gePoint2::segmentParam(p, from, to);
}

// Bends the text through q, the wanted anchor, with s and e as the chord's ends. On false the
// anchor is already overwritten, so the caller has to reset the arc, as both callers do.
bool txtArcText::BendThrough(gePoint2 q, const gePoint2& s, const gePoint2& e, const gePoint2& up)
{
    // Bent no further than half a turn.
    const double m = GetHalfTurnRadius();
    const gePoint2 c = GetChordMiddle();
    // For a width of 31.4 the limit is 10, so a q 25 away from the chord's middle is brought back
    // to 10.
    if ((q - c).length() > m)
        q = c + up * m;
    m_anchor = q;
    gePoint2 centre = m_centre;
    const double radius = CircleFromThreePoints(s, m_anchor, e, centre);
    if (!(radius > 0.0))
        return false;
    m_centre = centre;
    m_radius = std::max(radius, GetMinimumRadius());
    RebuildBaseCurve();
    // The arc's start back on the line the text stood on, the anchor on the moved circle.
    const txtBaseCurve* curve = m_block->GetBaseCurve();
    if (!curve || curve->GetPoints().empty())
        return true;
    // Taken before the centre moves, while anchor and centre still belong together. The anchor is
    // then set anew from the radius, because raising that to the minimum can leave q off the
    // circle.
    const gePoint2 direction = Unit(m_anchor - m_centre);
    const gePoint2 o = ToLine(curve->GetPoints().front(), s, e);
    m_centre += o;
    m_block->MoveBaseCurve(geMatrix3::translation(o));
    m_anchor = m_centre + direction * m_radius;
    return true;
}

gePoint2 txtArcText::BendAboveTo(const gePoint2& p)
{
    const txtLine* line = FirstLine();
    if (!p.isUnset() && line) {
        const gePoint2 s = line->GetStartPoint();
        const gePoint2 e = line->GetEndPoint();
        const gePoint2 up = GetUpDirection();
        // The handle stands one height above the baseline, so that height comes off to get the
        // anchor. With the baseline at 0 and height 10, a drag to 14 bends through 4, while one to
        // 8 gives -2 and straightens the text.
        const gePoint2 q = ProjectOnHandleLine(p) - up * GetHeight();
        if (Cross(e - s, q - s) > 0.0 && BendThrough(q, s, e, up))
            return HandlePointInBlock(BendAbove);
    }
    ResetToStraight();
    RebuildBaseCurve();
    return HandlePointInBlock(BendAbove);
}

gePoint2 txtArcText::BendBelowTo(const gePoint2& p)
{
    if (p.isUnset() || !FirstLine()) {
        ResetKeepingPlace();
        return HandlePointInBlock(BendBelow);
    }
    // The drag is kept as an offset from the handle, measured before Flip changes the baseline and
    // the direction.
    const gePoint2 v = p - HandlePointInBlock(BendBelow);
    if (m_radius == 0.0 && !m_flipped)
        Flip();
    const txtBaseCurve* curve = m_block->GetBaseCurve();
    if (!curve || curve->GetPoints().empty())
        return HandlePointInBlock(BendBelow);
    // Copies, because BendThrough replaces the curve that holds these points while it still needs
    // them.
    const gePoint2 s0 = curve->GetPoints().front();
    const gePoint2 e0 = curve->GetPoints().back();
    const gePoint2 up = GetUpDirection();
    const gePoint2 q = ProjectOnHandleLine(HandlePointInBlock(BendBelow) + v) - up * GetHeight();
    // The bend must go to the right of the chord. With height 10 and the baseline lifted to 10, a
    // drag to -4 gives q at 6, below the chord; a drag to 3 gives 13, and the text goes back to
    // straight and unflipped.
    if (!(Cross(e0 - s0, q - s0) < 0.0)) {
        ResetKeepingPlace();
        return HandlePointInBlock(BendAbove);
    }
    if (!BendThrough(q, s0, e0, up))
        ResetKeepingPlace();
    return HandlePointInBlock(BendBelow);
}

gePoint2 txtArcText::RotateTo(int kind, const gePoint2& p, bool snap)
{
    const gePoint2 handle = HandlePointInBlock(kind);
    if (m_radius == 0.0 || handle.isUnset())
        return handle;
    const gePoint2 a = handle - m_centre;
    const gePoint2 b = p - m_centre;
    double angle = 0.0;
    if (!snap) {
        // The signed angle from the handle to the point, the short way round.
        angle = std::atan2(Cross(a, b), gePoint2::dot(a, b));
    } else if (b.length() >= 1e-5) {
        double delta = (std::atan2(b.y, b.x) - std::atan2(a.y, a.x)) / geDegToRad;
        if (std::fabs(delta) < 1e-6)
            delta = 0.0;
        // Brings the difference to the short way round: from 170 to -170 degrees is -340, which
        // becomes 20.
        while (delta > 180.0)
            delta -= 360.0;
        while (delta < -180.0)
            delta += 360.0;
        const gePoint2 toAnchor = m_anchor - m_centre;
        const double theta0 = std::atan2(toAnchor.y, toAnchor.x);
        const double target = theta0 + delta * geDegToRad;
        const double s = 15.0 * geDegToRad;
        // The anchor's final direction is snapped to 15 degrees, not the amount turned. From 90
        // degrees a drag of 20 aims at 110 and lands on 105; a drag of 24 aims at 114 and lands on
        // 120.
        double k = std::trunc(target / s);
        if (std::fabs(target - k * s) >= s / 2.0)
            k += target < 0.0 ? -1.0 : 1.0;
        angle = k * s - theta0;
    }
    const geMatrix3 turn = geMatrix3::rotation(angle / geDegToRad, m_centre);
    m_block->MoveBaseCurve(turn);
    // The anchor turns with the curve, or the next rebuild would put the text back at its old
    // angle.
    m_anchor = turn * m_anchor;
    return HandlePointInBlock(kind);
}

gePoint2 txtArcText::ResizeTo(int kind, const gePoint2& p)
{
    if (m_radius == 0.0 || m_centre.isUnset() || (p - m_centre).length() < 1e-6)
        return HandlePointInBlock(kind);
    // The point's distance from the centre becomes the radius, but not below what the line needs
    // to fit on the circle.
    const double radius = std::max(GetMinimumRadius(), (p - m_centre).length());
    if (m_anchor.isUnset()) {
        ResetToStraight();
    } else {
        m_radius = radius;
        m_anchor = m_centre + Unit(m_anchor - m_centre) * radius;
    }
    RebuildBaseCurve();
    return HandlePointInBlock(kind);
}

gePoint2 txtArcText::MoveTo(const gePoint2& point, bool axisLock, const gePoint2& origin)
{
    gePoint2 p = point;
    const gePoint2 handle = HandlePointInBlock(Move);
    if (p.isUnset() || handle.isUnset() || gePoint2::isNear(p, handle, 1e-6))
        return handle;
    // The lock keeps the larger of the two movements since the drag began: from (50, 5) to (58, 7)
    // the point becomes (58, 5).
    if (axisLock && !origin.isUnset() && !gePoint2::isNear(p, origin, 1e-9))
        p = std::fabs(p.x - origin.x) > std::fabs(p.y - origin.y) ? gePoint2(p.x, origin.y) : gePoint2(origin.x, p.y);
    MoveBy(p - handle);
    return HandlePointInBlock(Move);
}

// The snap flag means 15 degree steps for rotation and the axis lock for moving; the other handles
// ignore it. Origin, the start of the drag, is used by Move alone.
gePoint2 txtArcText::DragHandle(int kind, const gePoint2& point, bool snap, const gePoint2& origin)
{
    if (!m_block || !HandleExists(kind))
        return {};
    gePoint2 p = point;
    gePoint2 from = origin;
    if (m_block->HasTransform()) {
        // Unset points stay unset, since the handle methods test for them.
        if (!p.isUnset())
            p = m_block->GetInverseTransform() * p;
        if (!from.isUnset())
            from = m_block->GetInverseTransform() * from;
    }
    gePoint2 result;
    switch (kind) {
    case BendAbove: result = BendAboveTo(p); break;
    case BendBelow:
        // A text bent the other way (a negative radius) shows the handle but does not bend by it.
        result = m_radius == 0.0 || m_flipped ? BendBelowTo(p) : HandlePointInBlock(BendBelow);
        break;
    case RotateStart:
    case RotateEnd: result = RotateTo(kind, p, snap); break;
    case ResizeStart:
    case ResizeEnd: result = ResizeTo(kind, p); break;
    case Move: result = MoveTo(p, snap, from); break;
    default: break;
    }
    m_block->InvalidateExtents();
    return Mapped(m_block, result);
}
