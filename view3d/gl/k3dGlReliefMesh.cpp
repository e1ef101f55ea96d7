/*
 * Thins a height grid to a coarse mesh and draws it lit from a GL display list. Build only fills
 * the vertex, normal and index arrays and marks the list stale, so it needs no context. Draw
 * compiles the arrays into the list when it is stale or not yet made, then replays it. Release
 * deletes the list but keeps the arrays, so a later Draw can compile them again.
 */
#include "view3d/gl/k3dGlReliefMesh.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>

#include "components/cmMeshModel.h"

namespace {

// The sampled columns (rows): every step-th index and the last one.
std::vector<int> Samples(int count, int step)
{
    // With count 10 and step 4 this gives 0, 4, 8 and then 9; with count 9 it stops at 0, 4, 8.
    // The test against the last index keeps it from appearing twice, which would make a cell of no
    // width.
    std::vector<int> at;
    for (int i = 0; i < count; i += step)
        at.push_back(i);
    if (at.empty() || at.back() != count - 1)
        at.push_back(count - 1);
    return at;
}

// NaN and infinities count as missing too, which keeps them out of the vertices and slopes.
bool HasHeight(float z) { return std::isfinite(z) && z != utFloatGrid::NoValue; }

} // namespace

// Deletes no display list: Release has to run before, while the list's context is current.
k3dGlReliefMesh::~k3dGlReliefMesh() = default;

void k3dGlReliefMesh::Build(const cmMeshModel& grid, uint32_t colour)
{
    m_vertices.clear();
    m_normals.clear();
    m_indices.clear();
    m_colour = colour;
    m_listStale = true;
    const int columns = grid.GetColumns(), rows = grid.GetRows();
    if (columns < 2 || rows < 2 || !grid.GetData())
        return;
    // Division rounded up: a longer side of 192 gives step 1, 193 gives 2 and 1000 gives 1191 /
    // 192 = 6. Both directions share the step.
    const int step = std::max(1, (std::max(columns, rows) + kMostCells - 1) / kMostCells);
    const std::vector<int> xs = Samples(columns, step), ys = Samples(rows, step);
    const int nx = int(xs.size()), ny = int(ys.size());
    const float zBase = grid.GetZBase();
    std::vector<float> z(size_t(nx) * ny);
    std::vector<float> px(nx), py(ny);
    // Each x is read at row 0 and each y at column 0, so the mesh relies on x depending on the
    // column alone and y on the row alone.
    for (int i = 0; i < nx; ++i)
        px[i] = float(grid.CellToWorld(xs[i], 0).x);
    for (int j = 0; j < ny; ++j)
        py[j] = float(grid.CellToWorld(0, ys[j]).y);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            z[size_t(j) * nx + i] = grid.Get(xs[i], ys[j]);
    auto at = [&](int i, int j) { return z[size_t(j) * nx + i]; };

    m_vertices.resize(size_t(nx) * ny * 3);
    m_normals.resize(size_t(nx) * ny * 3);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const size_t v = (size_t(j) * nx + i) * 3;
            const float h = at(i, j);
            m_vertices[v] = px[i];
            m_vertices[v + 1] = py[j];
            // A point without height still takes its slot, at the base, so that vertex j * nx + i
            // stays the sample (i, j). No triangle refers to it.
            m_vertices[v + 2] = zBase + (HasHeight(h) ? h : 0.0f);
            // Central differences over the neighbours with height.
            const int i0 = i > 0 && HasHeight(at(i - 1, j)) ? i - 1 : i;
            // At a border or beside a hole the index falls back to the point itself and the
            // difference becomes one-sided; with neither neighbour the slope stays 0.
            const int i1 = i + 1 < nx && HasHeight(at(i + 1, j)) ? i + 1 : i;
            const int j0 = j > 0 && HasHeight(at(i, j - 1)) ? j - 1 : j;
            const int j1 = j + 1 < ny && HasHeight(at(i, j + 1)) ? j + 1 : j;
            float dx = 0.0f, dy = 0.0f;
            if (HasHeight(h) && i1 != i0)
                dx = (at(i1, j) - at(i0, j)) / (px[i1] - px[i0]);
            if (HasHeight(h) && j1 != j0)
                dy = (at(i, j1) - at(i, j0)) / (py[j1] - py[j0]);
            // The upward normal of a height surface is (-dx, -dy, 1) scaled to length 1: a slope
            // of 1 along x gives about (-0.71, 0, 0.71).
            const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
            m_normals[v] = -dx / length;
            m_normals[v + 1] = -dy / length;
            m_normals[v + 2] = 1.0f / length;
        }
    m_indices.reserve(size_t(nx - 1) * (ny - 1) * 6);
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            // With nx = 4, the cell i = 1, j = 2 has a = 9, b = 10, c = 13 and d = 14. The cell is
            // split along a-d.
            const uint32_t a = uint32_t(j * nx + i), b = a + 1, c = a + uint32_t(nx), d = c + 1;
            const bool ha = HasHeight(at(i, j)), hb = HasHeight(at(i + 1, j)), hc = HasHeight(at(i, j + 1)),
                       hd = HasHeight(at(i + 1, j + 1));
            // Counter-clockwise seen from above.
            if (ha && hb && hd)
                m_indices.insert(m_indices.end(), {a, b, d});
            // The halves are tested apart: a cell missing only b keeps this one, while a missing a
            // or d drops both.
            if (ha && hd && hc)
                m_indices.insert(m_indices.end(), {a, d, c});
        }
}

void k3dGlReliefMesh::Draw()
{
    if (IsEmpty())
        return;
    if (m_listStale || m_list == 0) {
        if (m_list == 0)
            m_list = glGenLists(1);
        // The stale flag stays set when no list name is to be had, so the next Draw tries again.
        if (m_list == 0)
            return;
        glNewList(m_list, GL_COMPILE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        // The arrays are read while the list is compiled, so replaying it no longer touches them.
        glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
        glNormalPointer(GL_FLOAT, 0, m_normals.data());
        glDrawElements(GL_TRIANGLES, GLsizei(m_indices.size()), GL_UNSIGNED_INT, m_indices.data());
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glEndList();
        m_listStale = false;
    }
    // Saves the state set below, so the caller gets back its own lighting, front face, enables and
    // colour.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    glFrontFace(GL_CCW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_RESCALE_NORMAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glColor3ub(GLubyte(m_colour & 0xFF), GLubyte((m_colour >> 8) & 0xFF), GLubyte((m_colour >> 16) & 0xFF));
    glCallList(m_list);
    glPopAttrib();
}

void k3dGlReliefMesh::Release()
{
    if (m_list != 0)
        glDeleteLists(m_list, 1);
    m_list = 0;
    m_listStale = true;
}
