#pragma once
// A relief's grid sampled into a coarse lit triangle mesh for the frames drawn while the user turns,
// pans or zooms the view: at most kMostCells cells a side, built once when such a drag starts and
// kept in a GL display list, so that each frame of the drag is one call the rasteriser fills at its
// own speed instead of the relief's cast of every pixel. Cells without height leave holes.

#include <cstdint>
#include <vector>

class cmMeshModel;

class k3dGlReliefMesh {
public:
    static constexpr int kMostCells = 192;

    k3dGlReliefMesh() = default;
    ~k3dGlReliefMesh();
    k3dGlReliefMesh(const k3dGlReliefMesh&) = delete;
    k3dGlReliefMesh& operator=(const k3dGlReliefMesh&) = delete;

    // Samples the grid (a step of whole cells, the last row and column always kept) at heights
    // above its Z base; the display list is made at the next Draw, in the context then current.
    void Build(const cmMeshModel& grid, uint32_t colour);
    bool IsEmpty() const { return m_indices.empty(); }
    // Lit with depth in the current context, in the colour given (0x00BBGGRR).
    void Draw();
    // Lets go of the display list; the context it was made in must be current.
    void Release();

    // What was sampled: x, y, z a vertex, its normal, and three vertex indices a triangle.
    const std::vector<float>& Vertices() const { return m_vertices; }
    const std::vector<float>& Normals() const { return m_normals; }
    const std::vector<uint32_t>& Triangles() const { return m_indices; }

private:
    std::vector<float> m_vertices;
    std::vector<float> m_normals;
    std::vector<uint32_t> m_indices;
    uint32_t m_colour = 0;
    unsigned m_list = 0;
    bool m_listStale = true;
};
