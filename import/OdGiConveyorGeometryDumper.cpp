/*
 * Turns drawing primitives into flat contours on the active CAD layer. Polylines, arcs and shell
 * faces pass through CurrentContour, which extends the open chain when a piece starts at its end
 * and otherwise flushes it and begins another. FlushContour flattens the finished chain and
 * PlaceNow stores it with its height as "DXF_Z"; full circles go straight to PlaceNow. The last
 * chain waits in m_current until a flush, so the layer manager must outlive the dumper, whose
 * destructor places it.
 */
#include "import/OdGiConveyorGeometryDumper.h"

#include <cmath>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"

namespace {

constexpr double kChainDistance = 0.001;

gePoint3 Cross(const gePoint3& u, const gePoint3& v)
{
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

gePoint3 Unit(const gePoint3& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector without length becomes the Z axis, so a zero normal counts as a plain view from
    // above.
    return length > 0.0 ? gePoint3(v.x / length, v.y / length, v.z / length) : gePoint3(0.0, 0.0, 1.0);
}

double Distance2D(const gePoint2& p, const gePoint2& q) { return std::hypot(p.x - q.x, p.y - q.y); }

gePoint2 XY(const gePoint3& p) { return {p.x, p.y}; }

// True when the object's X axis runs along world -X: normal (0,0,-1) gives x = (-1,0,0), while
// (0,0,1) gives (1,0,0).
bool Mirrors(const gePoint3& normal) { return ArbitraryAxes(normal).x.x < -0.999; }

} // namespace

DxfObjectAxes ArbitraryAxes(const gePoint3& normal)
{
    const gePoint3 n = Unit(normal);
    const double limit = 1.0 / 64.0;
    // The arbitrary axis rule of DXF: a normal close to world Z is crossed with world Y, because
    // its cross product with Z would almost vanish.
    const gePoint3 x =
        Unit(std::fabs(n.x) < limit && std::fabs(n.y) < limit ? Cross({0.0, 1.0, 0.0}, n) : Cross({0.0, 0.0, 1.0}, n));
    return {x, Unit(Cross(n, x))};
}

bool odaTransform::IsSimilarity() const
{
    const double scale2 = a * a + c * c;
    const double tolerance = 1e-9 * std::max(1.0, scale2);
    // The columns (a,c) and (b,d) must be perpendicular and equally long. a=2, d=-2 passes, so a
    // mirror is allowed; a=2, d=1 fails, as 1 - 4 = -3.
    return std::fabs(a * b + c * d) <= tolerance && std::fabs((b * b + d * d) - scale2) <= tolerance;
}

double odaTransform::Scale() const { return std::sqrt(a * a + c * c); }

odaTransform odaTransform::After(const odaTransform& o) const
{
    // The result applies o first and this transform second: a scale of 2 after a shift of 3 along
    // x gives e = 2 * 3 = 6.
    odaTransform t;
    t.a = a * o.a + b * o.c;
    t.b = a * o.b + b * o.d;
    t.c = c * o.a + d * o.c;
    t.d = c * o.b + d * o.d;
    t.e = a * o.e + b * o.f + e;
    t.f = c * o.e + d * o.f + f;
    t.zScale = zScale * o.zScale;
    t.dz = zScale * o.dz + dz;
    return t;
}

OdGiConveyorGeometryDumper::OdGiConveyorGeometryDumper(kcCadLayerManager& layers)
    : m_layers(layers), m_tolerance(IsMetric() ? 0.001 : 0.00004)
{
    if (m_layers.GetLayerCount() == 0)
        m_layers.AddLayer(std::make_unique<kcCadLayer>("DXF Data"), -1);
}

OdGiConveyorGeometryDumper::~OdGiConveyorGeometryDumper() { FlushContour(); }

void OdGiConveyorGeometryDumper::SetCurrentLayer(const std::string& name)
{
    kcCadLayer* layer = m_layers.FindLayerByName(name);
    if (!layer || layer == m_layers.PeekActiveLayer())
        return;
    // PlaceNow uses the layer active at that moment, so the open chain must be placed before the
    // switch or it would land on the new layer.
    FlushContour();
    m_layers.SetActiveLayer(layer);
}

kdContour& OdGiConveyorGeometryDumper::CurrentContour(const gePoint2& p, bool start)
{
    // Only x and y are compared. On a match p itself is not added: the next piece runs on from the
    // chain's own end, which closes the small gap. The returned reference lasts until the next
    // flush.
    if (m_current && !m_current->IsEmpty() && !m_current->IsPoint() &&
        Distance2D(XY(m_current->EndPoint()), p) < kChainDistance)
        return *m_current;
    FlushContour();
    m_current = std::make_unique<kdContour>(m_tolerance);
    if (start)
        m_current->MoveTo(gePoint3(p, 0.0));
    return *m_current;
}

void OdGiConveyorGeometryDumper::FlushContour()
{
    std::unique_ptr<kdContour> contour = std::move(m_current);
    if (!contour || contour->IsEmpty() || contour->IsPoint())
        return;
    if (contour->IsClosed())
        contour->JoinEnds();
    double lowest = 0.0, highest = 0.0;
    double height = 0.0;
    // A height is kept only when the whole chain lies at one z: all at 5 gives 5, a chain from 0
    // to 5 gives 0.
    if (contour->GetZRange(lowest, highest) && lowest == highest)
        height = lowest;
    contour->SetZ(0.0);
    PlaceNow(std::move(contour), height);
}

void OdGiConveyorGeometryDumper::PlaceNow(std::unique_ptr<kdContour> contour, double height)
{
    kcCadLayer* layer = m_layers.GetActiveLayer();
    if (!layer)
        return;
    auto object = std::make_unique<kcCadContour>(std::move(contour));
    object->SetDoubleParameter("DXF_Z", height);
    if (layer->AddObject(std::move(object), false))
        ++m_placed;
}

void OdGiConveyorGeometryDumper::PolylineWithBulges(const std::vector<odaBulgeVertex>& vertices, bool closed,
                                                    const gePoint3& normal, double elevation,
                                                    const odaTransform* transform)
{
    const size_t n = vertices.size();
    if (n == 0)
        return;
    const bool mirror = Mirrors(normal);
    // A mirror reverses the turn of an arc and so the sign of its bulge; a flipped normal and a
    // mirroring transform together cancel out.
    const double bulgeSign = (mirror ? -1.0 : 1.0) * (transform && transform->Determinant() < 0.0 ? -1.0 : 1.0);
    auto place = [&](size_t i) {
        gePoint2 p = vertices[i].point;
        if (mirror)
            p.x = -p.x;
        return transform ? transform->Apply(p) : p;
    };
    const gePoint2 p0 = place(0);
    size_t segments = n - 1;
    bool closing = false;
    // Four corners get a fourth, closing segment. With a fifth vertex repeating the first there
    // are four segments already, and that vertex's bulge goes unused.
    if (closed && Distance2D(place(n - 1), p0) >= 0.00001) {
        segments = n;
        closing = true;
    }
    if (segments == 0)
        return;
    kdContour& contour = CurrentContour(p0, true);
    for (size_t i = 1; i < n; ++i) {
        // A bulge belongs to the segment that leaves its vertex, hence i - 1 for the segment
        // arriving at i.
        const double bulge = vertices[i - 1].bulge * bulgeSign;
        if (bulge != 0.0)
            contour.ArcTo2D(place(i), bulge);
        else
            contour.LineTo2D(place(i));
    }
    if (closing) {
        const double bulge = vertices[n - 1].bulge * bulgeSign;
        if (bulge != 0.0)
            contour.ArcTo2D(p0, bulge);
        else
            contour.LineTo2D(p0);
    }
    const double z = transform ? transform->zScale * elevation + transform->dz : elevation;
    if (z != 0.0)
        contour.SetZ(z);
    // Ends the chain here, so that a later piece starting at the same point is not joined to the
    // closed outline.
    if (closed)
        FlushContour();
}

void OdGiConveyorGeometryDumper::Circle(const gePoint3& centre, double radius, const gePoint3& normal)
{
    (void)normal; // a circle is the same seen from either side
    std::unique_ptr<kdContour> circle = CreateCircleContour(centre.x, centre.y, radius, m_tolerance, 0.0);
    if (circle)
        PlaceNow(std::move(circle), centre.z);
}

void OdGiConveyorGeometryDumper::Circle3Points(const gePoint3& p1, const gePoint3& p2, const gePoint3& p3)
{
    const double ax = p1.x, ay = p1.y, bx = p2.x, by = p2.y, cx = p3.x, cy = p3.y;
    // Four times the signed area of the triangle; zero means the points lie in line or coincide,
    // and no circle exists. (1,0), (0,1), (-1,0) gives d = 4, centre (0,0) and radius 1.
    const double d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (d == 0.0)
        return;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    const gePoint3 centre((a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d,
                          (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d, p1.z);
    Circle(centre, std::hypot(ax - centre.x, ay - centre.y), {0.0, 0.0, 1.0});
}

void OdGiConveyorGeometryDumper::Arc3Points(const gePoint3& start, const gePoint3& middle, const gePoint3& end)
{
    const auto same = [](const gePoint3& p, const gePoint3& q) {
        return std::fabs(p.x - q.x) <= 1e-6 && std::fabs(p.y - q.y) <= 1e-6;
    };
    // Equal ends mean a full circle with start and middle as its diameter. ArcByCentre relies on
    // this for a full sweep: radius 5 about the origin arrives as (5,0), (-5,0), (5,0).
    if (same(start, end)) {
        if (same(start, middle))
            return;
        const gePoint3 centre((start.x + middle.x) / 2.0, (start.y + middle.y) / 2.0, (start.z + middle.z) / 2.0);
        const double radius =
            std::sqrt((start.x - centre.x) * (start.x - centre.x) + (start.y - centre.y) * (start.y - centre.y) +
                      (start.z - centre.z) * (start.z - centre.z));
        std::unique_ptr<kdContour> circle = CreateCircleContour(centre.x, centre.y, radius, m_tolerance, 0.0);
        if (circle)
            PlaceNow(std::move(circle), start.z);
        return;
    }
    kdContour& contour = CurrentContour(XY(start), true);
    const gePoint3 from(start.x, start.y, 0.0), to(end.x, end.y, 0.0);
    contour.ArcTo2D(XY(end), BulgeFromMidPointRaw(from, to, XY(middle)));
}

void OdGiConveyorGeometryDumper::ArcByCentre(const gePoint3& centre, double radius, const gePoint3& normal,
                                             const gePoint3& startDirection, double sweep)
{
    // A sweep of zero stands for the full circle.
    if (std::fabs(sweep) < 1e-12)
        sweep = 2.0 * M_PI;
    if (Mirrors(normal))
        sweep = -sweep;
    const double angle = std::atan2(startDirection.y, startDirection.x);
    const auto at = [&](double a) {
        return gePoint3(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z);
    };
    // Radius 2 about the origin from direction (1,0) with sweep pi passes (2,0), (0,2), (-2,0);
    // with a mirroring normal the middle becomes (0,-2).
    Arc3Points(at(angle), at(angle + sweep / 2.0), at(angle + sweep));
}

void OdGiConveyorGeometryDumper::Shell(const std::vector<gePoint3>& vertices, const std::vector<int>& faceList)
{
    for (size_t at = 0; at < faceList.size();) {
        // Each face is a count followed by that many indices, as in 4, 0, 1, 2, 3; the sign of the
        // count is ignored.
        const size_t count = static_cast<size_t>(std::abs(faceList[at]));
        ++at;
        // A zero count or one running past the end stops the walk, whereas a bad index below skips
        // only its own face.
        if (count == 0 || at + count > faceList.size())
            return;
        std::vector<gePoint2> face;
        bool valid = true;
        for (size_t k = 0; k < count; ++k) {
            const int index = faceList[at + k];
            if (index < 0 || static_cast<size_t>(index) >= vertices.size()) {
                valid = false;
                break;
            }
            face.push_back(XY(vertices[static_cast<size_t>(index)]));
        }
        at += count;
        if (!valid)
            continue;
        kdContour& contour = CurrentContour(face[0], true);
        for (size_t k = 1; k < face.size(); ++k)
            contour.LineTo2D(face[k]);
    }
}

void OdGiConveyorGeometryDumper::SimplifiedPolyline(const std::vector<gePoint3>& points)
{
    // Returns before CurrentContour, so a lone point does not flush the open chain.
    if (points.size() < 2)
        return;
    kdContour& contour = CurrentContour(XY(points[0]), true);
    for (size_t i = 1; i < points.size(); ++i)
        contour.LineTo2D(XY(points[i]));
}
