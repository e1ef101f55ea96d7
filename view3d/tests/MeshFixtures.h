#pragma once
// Triangle models of the 3D view's tests: a hemisphere and a box, their faces turned outward as
// meshes turn them (the normal is the negated cross product of the edges).

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "calc/models/triIndexedTriMesh.h"
#include "calc/models/triModel.h"

namespace meshtest {

// A model of the triangles, each turned so that its normal points away from inside.
inline std::unique_ptr<triModel> ModelOf(std::vector<std::array<gePoint3, 3>> triangles, const gePoint3& inside,
                                         uint32_t colour)
{
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(triangles.size()), uint32_t(3 * triangles.size()));
    for (size_t f = 0; f < triangles.size(); ++f) {
        std::array<gePoint3, 3>& t = triangles[f];
        const gePoint3 u = t[1] - t[0], v = t[2] - t[0], out = (t[0] + t[1] + t[2]) / 3 - inside;
        const gePoint3 cross(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        if (cross.x * out.x + cross.y * out.y + cross.z * out.z > 0)
            std::swap(t[1], t[2]);
        for (int k = 0; k < 3; ++k) {
            mesh->GetVertices()[3 * f + k] = {float(t[k].x), float(t[k].y), float(t[k].z)};
            mesh->GetFaces()[f].v[k] = int32_t(3 * f + k);
        }
    }
    mesh->SetName("FrontFace");
    auto model = std::make_unique<triModel>();
    model->AddMesh(std::move(mesh));
    model->ComputeNormals();
    model->SetColour(colour);
    return model;
}

// A hemisphere of radius r on z = 0 about the origin.
inline std::unique_ptr<triModel> Hemisphere(double r, uint32_t colour)
{
    constexpr int kAround = 32, kUp = 12;
    const auto at = [r](int i, int j) {
        const double a = 2 * std::numbers::pi * i / kAround, b = std::numbers::pi / 2 * j / kUp;
        return gePoint3(r * std::cos(b) * std::cos(a), r * std::cos(b) * std::sin(a), r * std::sin(b));
    };
    std::vector<std::array<gePoint3, 3>> triangles;
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kUp; ++j) {
            triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return ModelOf(std::move(triangles), gePoint3(0, 0, 0), colour);
}

// The box from min to max, two triangles a face.
inline std::unique_ptr<triModel> Box(const gePoint3& min, const gePoint3& max, uint32_t colour)
{
    const auto corner = [&](int i) {
        return gePoint3(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
    };
    // Each face by its four corners in turn round it.
    constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    std::vector<std::array<gePoint3, 3>> triangles;
    for (const auto& f : kFaces) {
        triangles.push_back({corner(f[0]), corner(f[1]), corner(f[2])});
        triangles.push_back({corner(f[0]), corner(f[2]), corner(f[3])});
    }
    return ModelOf(std::move(triangles), (min + max) * 0.5, colour);
}

} // namespace meshtest
