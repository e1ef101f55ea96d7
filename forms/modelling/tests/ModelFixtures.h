#pragma once
// Small triangle models for the placement and relief tests: an axis-aligned box, a tetrahedron
// and any list of triangles, each face its own corners.

#include <array>
#include <memory>
#include <vector>

#include "calc/models/triModel.h"
#include "foundation/ge/gePoint.h"

namespace modelfixtures {

using Triangle = std::array<gePoint3, 3>;

inline std::unique_ptr<triModel> ModelOf(const std::vector<Triangle>& triangles)
{
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(triangles.size()), uint32_t(3 * triangles.size()));
    for (size_t f = 0; f < triangles.size(); ++f) {
        mesh->GetFaces()[f] = triFace{{int32_t(3 * f), int32_t(3 * f + 1), int32_t(3 * f + 2)}, {0, 0, 1}};
        for (size_t k = 0; k < 3; ++k) {
            const gePoint3& p = triangles[f][k];
            mesh->GetVertices()[3 * f + k] = {float(p.x), float(p.y), float(p.z)};
        }
    }
    auto model = std::make_unique<triModel>();
    model->SetName("Part");
    model->AddMesh(std::move(mesh));
    return model;
}

// The box from lo to hi as twelve triangles.
inline std::unique_ptr<triModel> Box(const gePoint3& lo, const gePoint3& hi)
{
    const auto p = [&](int i) { return gePoint3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z); };
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Triangle> triangles;
    for (const auto& q : quads) {
        triangles.push_back({p(q[0]), p(q[1]), p(q[2])});
        triangles.push_back({p(q[0]), p(q[2]), p(q[3])});
    }
    return ModelOf(triangles);
}

inline std::unique_ptr<triModel> Tetrahedron()
{
    const gePoint3 a(0, 0, 0), b(10, 0, 0), c(0, 10, 0), d(0, 0, 10);
    return ModelOf({{a, b, c}, {a, b, d}, {a, c, d}, {b, c, d}});
}

} // namespace modelfixtures
