#pragma once
// A grid of rolling hills as a mesh drawable draws it (lit, depth-tested, two-sided, in one
// colour): n x n points a spacing apart about the origin, two triangles a cell, drawn at once or
// in pieces of a number of triangles. The software view's tests and benchmarks draw it.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dDrawable.h"

namespace meshtest {

class Hills : public k3dDrawable {
public:
    // Heights 4 + 3 sin(0.2 x / spacing) cos(0.15 y / spacing); pieces 0 draws all at once.
    Hills(int n, float spacing, int pieces) : m_half(0.5f * float(n - 1) * spacing), m_pieces(pieces)
    {
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                m_vertices.push_back({c * spacing - m_half, r * spacing - m_half,
                                      float(4.0 + 3.0 * std::sin(c * 0.2) * std::cos(r * 0.15))});
        for (int r = 0; r + 1 < n; ++r)
            for (int c = 0; c + 1 < n; ++c) {
                const int a = r * n + c, b = a + 1, d = a + n, e = d + 1;
                const int triangles[2][3] = {{a, b, e}, {a, e, d}};
                for (const auto& t : triangles) {
                    const k3dVertex &p = m_vertices[size_t(t[0])], &q = m_vertices[size_t(t[1])],
                                    &w = m_vertices[size_t(t[2])];
                    const float ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z, vx = w.x - p.x, vy = w.y - p.y,
                                vz = w.z - p.z;
                    m_faces.push_back({{t[0], t[1], t[2]}, {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx}});
                }
            }
    }
    bool Draw(IKorvaneGraphicsView* view) override
    {
        view->SetLighting(true);
        view->SetDepthTest(true);
        view->SetTwoSidedLighting(true);
        view->SetColour(int32_t(0xC8AA3C));
        const int count = int(m_faces.size()), step = m_pieces > 0 ? m_pieces : count;
        for (int start = 0; start < count; start += step)
            view->DrawIndexedTriangles(m_vertices.data(), m_faces.data() + start, std::min(step, count - start));
        view->SetLighting(false);
        return true;
    }
    size_t Count() const { return m_faces.size(); }

protected:
    void ComputeBounds() override
    {
        SetCachedBounds(geBox3(gePoint3(-m_half, -m_half, 1), gePoint3(m_half, m_half, 7)));
    }

private:
    float m_half;
    int m_pieces;
    std::vector<k3dVertex> m_vertices;
    std::vector<k3dIndexedFace> m_faces;
};

} // namespace meshtest
