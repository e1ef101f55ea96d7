#pragma once
// The geometry receiver of the DXF and DWG imports: it turns the primitives the vectoriser
// (DxfVectoriser.h) hands it into contours, chaining lines, polylines and arcs that meet end to
// start (within 0.001) into one contour, and places each finished contour as a kcCadContour on
// the active layer of the import's layer manager. The height of planar geometry is kept as the
// object's double parameter "DXF_Z"; the contour itself lies at z 0.
//
// Contours carry the job's tolerance (0.001 in a millimetre job, 0.00004 in an inch job). A
// contour that ends up empty or a single point is dropped; a circle the circle builder refuses
// makes nothing. Destruction places the chain being built.

#include <memory>
#include <string>
#include <vector>

#include "foundation/ge/gePoint.h"

class kcCadLayerManager;
class kdContour;

// Object axes of the DXF arbitrary axis rule for a normal: x and y of the plane it defines.
struct DxfObjectAxes {
    gePoint3 x, y;
};
DxfObjectAxes ArbitraryAxes(const gePoint3& normal);

// One vertex of a lightweight polyline: position and the bulge of the segment leaving it.
struct odaBulgeVertex {
    gePoint2 point;
    double bulge = 0.0;
};

// A 2D similarity or affine map applied to primitives after their own placement: x' = a x + b y + e,
// y' = c x + d y + f; z' = zScale z + dz.
struct odaTransform {
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
    double zScale = 1.0, dz = 0.0;
    gePoint2 Apply(const gePoint2& p) const { return {a * p.x + b * p.y + e, c * p.x + d * p.y + f}; }
    gePoint3 Apply(const gePoint3& p) const
    {
        return {a * p.x + b * p.y + e, c * p.x + d * p.y + f, zScale * p.z + dz};
    }
    bool IsIdentity() const
    {
        return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && e == 0.0 && f == 0.0 && zScale == 1.0 && dz == 0.0;
    }
    double Determinant() const { return a * d - b * c; }
    // Rotation and one scale, possibly mirrored: circles stay circles.
    bool IsSimilarity() const;
    // The scale of a similarity.
    double Scale() const;
    // this after other.
    odaTransform After(const odaTransform& other) const;
};

class OdGiConveyorGeometryDumper {
public:
    // Adds a layer "DXF Data" when the manager holds none.
    explicit OdGiConveyorGeometryDumper(kcCadLayerManager& layers);
    ~OdGiConveyorGeometryDumper();
    OdGiConveyorGeometryDumper(const OdGiConveyorGeometryDumper&) = delete;
    OdGiConveyorGeometryDumper& operator=(const OdGiConveyorGeometryDumper&) = delete;

    // The layer of that name becomes the active one (the chain so far is placed first); an unknown
    // name changes nothing.
    void SetCurrentLayer(const std::string& name);
    // The chain when it ends within 0.001 of p; else a new empty contour, started at p when start.
    kdContour& CurrentContour(const gePoint2& p, bool start);
    void FlushContour();

    // -- The primitives

    // n vertices with bulges, closed or not, on the plane of the normal at the elevation; the
    // transform applies after the plane's placement.
    void PolylineWithBulges(const std::vector<odaBulgeVertex>& vertices, bool closed, const gePoint3& normal,
                            double elevation, const odaTransform* transform = nullptr);
    void Circle(const gePoint3& centre, double radius, const gePoint3& normal);
    void Circle3Points(const gePoint3& p1, const gePoint3& p2, const gePoint3& p3);
    void Arc3Points(const gePoint3& start, const gePoint3& middle, const gePoint3& end);
    void ArcByCentre(const gePoint3& centre, double radius, const gePoint3& normal, const gePoint3& startDirection,
                     double sweep);
    // Each face (its vertex count taken by magnitude) a chain from its first vertex; x and y only.
    void Shell(const std::vector<gePoint3>& vertices, const std::vector<int>& faceList);
    // The simplifier's output: fewer than two points are ignored.
    void SimplifiedPolyline(const std::vector<gePoint3>& points);

    // The contours placed so far.
    size_t PlacedCount() const { return m_placed; }

private:
    void PlaceNow(std::unique_ptr<kdContour> contour, double height);

    kcCadLayerManager& m_layers;
    std::unique_ptr<kdContour> m_current;
    double m_tolerance;
    size_t m_placed = 0;
};
