#pragma once
// An imported 3D model: named indexed triangle meshes shown in the 3D view, read from STL files
// (binary or ASCII) and handed to the modelling and the relief machining, which walk its triangles.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "calc/models/triIndexedTriMesh.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/services/k3dDrawable.h"

class utProgressBar;

class triModel : public k3dDrawable {
    CALVORA_DECLARE_SERIAL(triModel)

public:
    // Facet counts an STL file may hold.
    static constexpr uint32_t kMaxStlFacets = 30000000;
    static constexpr uint32_t kDefaultColour = 13150780; // RGB 60, 170, 200
    // Kinds of LoadModelFile.
    enum FileKind { kStlFile = 0, kRhinoFile = 3, kOffFile = 4 };

    triModel();
    ~triModel() override;

    // Version 2: name, colour, transform (its rows of doubles), show axes, the meshes as
    // class-tagged objects, wireframe colour and wireframe. Version 1 ends after the meshes;
    // versions above 2 throw "triModel::Serialize - wrong version". Meshes read without a face
    // array are left out.
    void Serialize(Archive& ar) override;

    // Draws every mesh's faces, moved by the transform, lit in the model's colour or as
    // outlines in the wireframe colour, then (with show axes) the X and Y arrows at the
    // bounds' corner; false without a view.
    bool Draw(IKorvaneGraphicsView* view) override;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    uint32_t GetColour() const { return m_colour; }
    void SetColour(uint32_t colour) { m_colour = colour; }
    const geMatrix4& GetTransform() const { return m_transform; }
    void SetTransform(const geMatrix4& transform) { m_transform = transform; }
    bool GetShowAxes() const { return m_showAxes; }
    void SetShowAxes(bool show) { m_showAxes = show; }
    bool IsWireframe() const { return m_wireframe; }
    void SetWireframe(bool wireframe) { m_wireframe = wireframe; }
    uint32_t GetWireframeColour() const { return m_wireframeColour; }
    void SetWireframeColour(uint32_t colour) { m_wireframeColour = colour; }

    // Appends a mesh that has a face array (others are dropped) and resets the bounds.
    void AddMesh(std::unique_ptr<triIndexedTriMesh> mesh);
    bool IsEmpty() const { return m_meshes.empty(); }
    size_t GetMeshCount() const { return m_meshes.size(); }
    triIndexedTriMesh* GetMesh(size_t i) { return m_meshes[i].get(); }
    const triIndexedTriMesh* GetMesh(size_t i) const { return m_meshes[i].get(); }
    int64_t GetTriangleCount() const;
    // Every mesh's triangles in list order; false at the first stop.
    bool ForEachTriangle(triTriangleCallback callback, void* context) const;
    void Transform(const geMatrix4& matrix, bool recompute);
    void ComputeNormals();
    // The first mesh of that name, case ignored; none for an empty name.
    triIndexedTriMesh* FindMesh(const std::string& name) const;
    bool HasMesh(const std::string& name) const { return FindMesh(name) != nullptr; }
    // Deletes every mesh of that name (case ignored); false when none was removed.
    bool RemoveMeshes(const std::string& name);
    // The model's bounds and every mesh's.
    void InvalidateAllBounds();

    // Reads a binary or ASCII STL file into one new mesh; false (and nothing added) when the
    // file cannot be read whole.
    bool ReadStl(const std::string& path, utProgressBar* progress);
    // The facets of a binary STL file as they stand, the first step of ReadStl: face i has the
    // corners 3i, 3i + 1 and 3i + 2 and the file's normal, nothing merged and the bounds unset.
    // None for a count outside 1 to kMaxStlFacets, a short file or no memory.
    static std::unique_ptr<triIndexedTriMesh> ReadBinaryStlFacets(const std::string& path, utProgressBar* progress);
    // True when the file's first line begins with "solid" and one of the next ten lines with
    // "facet normal".
    static bool IsAsciiStl(const std::string& path);
    bool ReadAsciiStl(const std::string& path, utProgressBar* progress);
    // Reads an OFF file's faces, each split into a fan of triangles, as one mesh named after the
    // file; false (nothing added) for a file that is not whole or names a vertex it lacks.
    bool ReadOff(const std::string& path);
    // Reads a Rhino file's meshes (and, with useRenderMeshes, its breps' render meshes) through
    // node and the rhino3dm package (triModel3dm.cpp); true when a mesh was added. readOk: the
    // package could read the file; meshesFromBreps, plainMeshes: what the meshes came from.
    // Without node or the package it says that 3DM files cannot be read here.
    // While node reads, progress (when given) is stepped and its Cancel ends the read; so does the
    // time limit, the setting ModelImport/Read3dmSeconds (default 60).
    bool Read3dm(const std::string& path, bool useRenderMeshes, bool& readOk, bool& meshesFromBreps, bool& plainMeshes,
                 utProgressBar* progress = nullptr);
    // The meshes the reading script wrote (its output file's bytes), appended as Read3dm does;
    // false for bytes that are not such a file or whose counts run past its end.
    bool Add3dmMeshes(const std::vector<uint8_t>& bytes, bool useRenderMeshes, bool& readOk, bool& meshesFromBreps,
                      bool& plainMeshes);
    // A model read from a file of a kind (FileKind), named after the file; none on failure.
    static std::unique_ptr<triModel> LoadModelFile(const std::string& path, int kind, utProgressBar* progress);

protected:
    // The union of the meshes' bounds, without the transform.
    void ComputeBounds() override;

private:
    std::string m_name;
    std::vector<std::unique_ptr<triIndexedTriMesh>> m_meshes;
    uint32_t m_colour = kDefaultColour;
    geMatrix4 m_transform = geMatrix4::identity();
    bool m_showAxes = false;
    bool m_wireframe = false;
    uint32_t m_wireframeColour = 0;
};

// A polygon mesh of triangles and quads (a quad's third and fourth index differ; a triangle
// repeats its third) as a triangle mesh: every face its own vertices, quads split along the
// shorter diagonal, then merged and given face normals. Triangles with a corner that is not a
// finite number are left out, and counted into *leftOut when given. None when a face names a
// vertex that is not there, or for no faces (those left out too).
std::unique_ptr<triIndexedTriMesh> triConvertPolygonMesh(const std::vector<triVertex>& vertices,
                                                         const std::vector<std::array<int32_t, 4>>& faces,
                                                         int64_t* leftOut = nullptr);
// Shows, when count is above 0, the one message that count triangles with corners that are not
// numbers were left out of the model read.
void triReportNonFiniteTriangles(int64_t count);
