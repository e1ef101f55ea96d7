#pragma once
// A translucent cylinder of the 3D view between two points, drawn from a triangle mesh. The mesh is
// not stored: a cylinder without one builds it at its first drawing from the radius, the two points
// and 36 segments round.

#include <cstdint>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dDrawable.h"

class k3dCylinder : public k3dDrawable {
    CALVORA_DECLARE_SERIAL(k3dCylinder)

public:
    static constexpr int kSegments = 36;

    k3dCylinder() = default;

    // Version 1 is written; 0 and 1 are read alike; a newer one throws
    // "k3dCylinder::Serialize - wrong version". The mesh is not stored.
    void Serialize(Archive& ar) override;
    // Always true.
    bool Draw(IKorvaneGraphicsView* view) override;

    // Start = origin + axis direction x start offset, end = start + axis direction x length; the
    // mesh and the bounds are forgotten.
    void Place(int axis, const gePoint3& origin, const gePoint3& direction, double startOffset, double length,
               double radius);
    // The side of the cylinder as two triangles a segment (none for a radius of 0 or less, equal
    // points or fewer than 3 segments).
    void BuildMesh(int segments);
    int GetTriangleCount() const { return int(m_faces.size()); }
    const std::vector<k3dVertex>& GetVertices() const { return m_vertices; }

    int GetAxis() const { return m_axis; }
    const gePoint3& GetStart() const { return m_start; }
    const gePoint3& GetEnd() const { return m_end; }
    double GetRadius() const { return m_radius; }
    uint32_t GetColour() const { return m_colour; }
    float GetOpacity() const { return m_opacity; }
    bool IsWireframe() const { return m_wireframe; }
    void SetWireframe(bool on) { m_wireframe = on; }

protected:
    void ComputeBounds() override;

private:
    int32_t m_axis = 0;
    gePoint3 m_direction{1, 0, 0};
    uint32_t m_colour = 0xC8C8C8; // grey 200
    float m_opacity = 0.2f;
    bool m_wireframe = true;
    gePoint3 m_start{0, 0, 0};
    gePoint3 m_end{100, 0, 0};
    double m_radius = 50.0;
    // Stored and read back as they came; nothing gives them a meaning.
    double m_extra = 0.0;
    bool m_hasExtra = false;
    double m_startOffset = 0.0;
    double m_length = 100.0;
    int32_t m_count = 100;
    std::vector<k3dVertex> m_vertices;
    std::vector<k3dIndexedFace> m_faces;
};
