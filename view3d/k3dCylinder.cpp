/*
 * Holds a cylinder given by two end points and a radius, and turns it into triangles when it is
 * drawn. Place and Serialize set the shape and drop both the mesh and the cached bounds; Draw then
 * gets a new mesh from BuildMesh, and ComputeBounds hands a new box to the base class. Mesh and
 * box are derived from m_start, m_end and m_radius, so code that changes these must drop them too.
 */
#include "view3d/k3dCylinder.h"

#include <cmath>
#include <numbers>

#include "foundation/ge/geArchive.h"
#include "foundation/services/k3dIGraphicsView.h"

CALVORA_IMPLEMENT_SERIAL(k3dCylinder, k3dDrawable, 1)

namespace {

constexpr int32_t kCylinderVersion = 1;
constexpr uint32_t kWhite = 0xFFFFFF;

} // namespace

void k3dCylinder::Place(int axis, const gePoint3& origin, const gePoint3& direction, double startOffset, double length,
                        double radius)
{
    m_axis = axis;
    m_direction = direction;
    m_startOffset = startOffset;
    m_length = length;
    m_radius = radius;
    // The direction is used as given, not normalised. Origin (0, 0, 0), direction (1, 0, 0),
    // offset 10 and length 50 give the points (10, 0, 0) and (60, 0, 0).
    m_start = origin + direction * startOffset;
    m_end = m_start + direction * length;
    m_vertices.clear();
    m_faces.clear();
    InvalidateBounds();
}

void k3dCylinder::ComputeBounds()
{
    // a and b span the plane across the axis m_axis: 1 is y, 2 is z, any other value x. The box is
    // exact when the end points lie along that axis.
    gePoint3 a(0, 1, 0), b(0, 0, 1);
    if (m_axis == 1)
        a = gePoint3(1, 0, 0);
    else if (m_axis == 2)
        a = gePoint3(1, 0, 0), b = gePoint3(0, 1, 0);
    geBox3 box;
    for (const gePoint3& end : {m_start, m_end}) {
        box.extend(end);
        box.extend(end + a * m_radius);
        box.extend(end - a * m_radius);
        box.extend(end + b * m_radius);
        box.extend(end - b * m_radius);
    }
    SetCachedBounds(box);
}

void k3dCylinder::BuildMesh(int segments)
{
    m_vertices.clear();
    m_faces.clear();
    gePoint3 axis = m_end - m_start;
    // Written as negated comparisons so that a NaN radius or length is turned away too.
    if (!(m_radius > 0.0) || segments < 3 || !(axis.length() > 0.0))
        return;
    axis.normalize();
    // Two unit directions across the axis.
    const gePoint3 helper = std::fabs(axis.x) < 0.9 ? gePoint3(1, 0, 0) : gePoint3(0, 1, 0);
    gePoint3 u = gePoint3::cross(axis, helper);
    u.normalize();
    const gePoint3 v = gePoint3::cross(axis, u);
    // Vertex 2i lies on the start ring and 2i + 1 on the end ring; the face indices below rely on
    // this.
    for (int i = 0; i < segments; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / segments;
        const gePoint3 offset = u * (m_radius * std::cos(angle)) + v * (m_radius * std::sin(angle));
        for (const gePoint3& p : {m_start + offset, m_end + offset})
            m_vertices.push_back({float(p.x), float(p.y), float(p.z)});
    }
    for (int i = 0; i < segments; ++i) {
        // The last segment closes on the first: with 36 segments, i = 35 gives j = 0 and the faces
        // (70, 0, 1) and (70, 1, 71).
        const int j = (i + 1) % segments;
        const double angle = 2.0 * std::numbers::pi * (i + 0.5) / segments;
        const gePoint3 n = u * std::cos(angle) + v * std::sin(angle);
        const float normal[3] = {float(n.x), float(n.y), float(n.z)};
        m_faces.push_back({{2 * i, 2 * j, 2 * j + 1}, {normal[0], normal[1], normal[2]}});
        m_faces.push_back({{2 * i, 2 * j + 1, 2 * i + 1}, {normal[0], normal[1], normal[2]}});
    }
}

bool k3dCylinder::Draw(IKorvaneGraphicsView* view)
{
    auto* view3d = dynamic_cast<k3dIGraphicsView*>(view);
    if (!view3d)
        return true;
    if (m_faces.empty())
        BuildMesh(kSegments);
    view->SetFacesAsOutlines(m_wireframe);
    if (!m_wireframe)
        view->SetLighting(true);
    view->SetColourMaterial(true);
    view3d->SetFaceColour(m_colour, int(m_opacity * 255.0f));
    view3d->SetBlending(true);
    view->SetTwoSidedLighting(true);
    if (!m_faces.empty())
        view->DrawIndexedTriangles(m_vertices.data(), m_faces.data(), int(m_faces.size()));
    // Fixed values are set here, not those found on entry.
    view->SetFacesAsOutlines(false);
    view->SetTwoSidedLighting(false);
    view->SetDepthTest(false);
    view3d->SetBlending(false);
    view->SetColourMaterial(false);
    view->SetColour(int32_t(kWhite));
    view->SetLighting(false);
    return true;
}

void k3dCylinder::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // This order is the stored format; the reading below must follow it item by item.
        ar << kCylinderVersion << m_axis << m_direction << m_colour << m_opacity << m_wireframe << m_start << m_end
           << m_radius << m_extra << m_startOffset << m_length << m_count << m_hasExtra;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 0, kCylinderVersion, "k3dCylinder");
    ar >> m_axis >> m_direction >> m_colour >> m_opacity >> m_wireframe >> m_start >> m_end >> m_radius >> m_extra >>
        m_startOffset >> m_length >> m_count >> m_hasExtra;
    m_vertices.clear();
    m_faces.clear();
    InvalidateBounds();
}
