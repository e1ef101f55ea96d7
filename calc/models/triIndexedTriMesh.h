#pragma once
// Indexed triangle meshes of imported 3D models: a vertex array of float triples and faces of
// three vertex indices with a face normal, both stored as raw blocks so that files and archives
// move them whole.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "platform/Archive.h"

class geMatrix4;

// The records the 3D view draws, so that a mesh hands its arrays over as they are.
using triVertex = k3dVertex;
// Three vertex indices, then the face normal.
using triFace = k3dIndexedFace;

// Blocks of vertices and faces: large ones on huge pages where the system has them, so that
// the first writes of a model read from a file cost fewer page faults.
struct triBlockFree {
    void operator()(void* block) const;
};
template <class T> using triBlock = std::unique_ptr<T[], triBlockFree>;

// Called for every triangle of a walk with its three corners; false stops the walk.
using triTriangleCallback = bool (*)(const gePoint3& a, const gePoint3& b, const gePoint3& c, void* context);

class triVertexArray : public SerialObject {
    CALVORA_DECLARE_SERIAL(triVertexArray)

public:
    // Counts from this one on cannot be allocated (their bytes overflow 32 bits).
    static constexpr uint32_t kMaxCount = 357913942;

    triVertexArray() = default;
    // Allocates count vertices, not filled; leaves the array empty for a count that cannot be had.
    explicit triVertexArray(uint32_t count);

    // Version 1: the count, then count vertices of three floats. Reading another version throws
    // "triVertexArray::Serialize - unsupported version"; a count that cannot be allocated,
    // "triVertexArray::Serialize - out of memory".
    void Serialize(Archive& ar) override;

    uint32_t GetCount() const { return m_count; }
    triVertex* GetData() { return m_data.get(); }
    const triVertex* GetData() const { return m_data.get(); }
    triVertex& operator[](size_t i) { return m_data[i]; }
    const triVertex& operator[](size_t i) const { return m_data[i]; }
    // Replaces the contents by count vertices, not filled; false (and empty) when they cannot be had.
    bool Allocate(uint32_t count);
    // Keeps the first count vertices (no fewer than held), in the block they are in.
    void Truncate(uint32_t count) { m_count = std::min(m_count, count); }

private:
    uint32_t m_count = 0;
    triBlock<triVertex> m_data;
};

class triIndexedTriMesh : public SerialObject {
    CALVORA_DECLARE_SERIAL(triIndexedTriMesh)

public:
    // Face counts from this one on cannot be allocated.
    static constexpr int32_t kMaxFaces = 178956971;

    // No faces array and no vertices.
    triIndexedTriMesh();
    // Both arrays allocated, not filled. When either cannot be had the mesh has no face array
    // (HasFaces false) and callers discard it.
    triIndexedTriMesh(int32_t faceCount, uint32_t vertexCount);
    ~triIndexedTriMesh() override;

    // Version 1: the name, the vertex array as a class-tagged object, the face count and the
    // face records. Vertex normals and bounds are not stored. Reading another version throws
    // "triIndexedTriMesh::Serialize - unsupported version", a face count that cannot be had
    // "triIndexedTriMesh::Serialize - out of memory", and a face naming a vertex the array does
    // not hold "triIndexedTriMesh::Serialize - bad vertex index".
    void Serialize(Archive& ar) override;

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    bool HasFaces() const { return m_faces != nullptr; }
    int32_t GetFaceCount() const { return m_faceCount; }
    triFace* GetFaces() { return m_faces.get(); }
    const triFace* GetFaces() const { return m_faces.get(); }
    uint32_t GetVertexCount() const { return m_vertices->GetCount(); }
    // Writers of the vertices call InvalidateBounds when done.
    triVertexArray& GetVertices() { return *m_vertices; }
    const triVertexArray& GetVertices() const { return *m_vertices; }
    // One (unnormalised) normal a vertex after ComputeVertexNormals, else empty.
    const std::vector<triVertex>& GetVertexNormals() const { return m_vertexNormals; }

    // Same faces' indices, vertices and name; face normals are the caller's to recompute.
    std::unique_ptr<triIndexedTriMesh> Clone() const;
    // The negated unit cross product (B - A) x (C - A) of every face; (0, 0, 1) for a degenerate one.
    void ComputeFaceNormals();
    // Each vertex the mean of the normals of the faces using it ((0, 0, 0) for none). False
    // without vertices or memory.
    bool ComputeVertexNormals();
    // Reverses the winding of every face; the normals stay as they are.
    void FlipFaces();
    // The bounds of all vertices, cached until the vertices change; unset without vertices.
    const geBox3& GetBounds();
    void InvalidateBounds() { m_bounds.reset(); }
    // Every face's corners in face order; false when the callback stops it or there is none.
    bool ForEachTriangle(triTriangleCallback callback, void* context) const;
    // Every vertex transformed as a point. With recompute the face normals (and the vertex
    // normals when there were any) are computed again; without it the vertex normals are dropped.
    void Transform(const geMatrix4& matrix, bool recompute);
    // Merges vertices closer than 0.00001 into one; with report, shows how many were merged.
    // Positions that are not finite are each a vertex of their own, whatever their bits.
    void MergeVertices(bool report);
    // Drops every face with a corner that is not a finite number, and the vertices no face uses
    // then; answers how many faces were dropped.
    int32_t RemoveNonFiniteFaces();
    // Keeps the first count faces (no more than held) and the vertices up to the last they use.
    void KeepFirstFaces(int32_t count);

private:
    std::string m_name;
    int32_t m_faceCount = 0;
    triBlock<triFace> m_faces;
    std::unique_ptr<triVertexArray> m_vertices;
    geBox3 m_bounds;
    std::vector<triVertex> m_vertexNormals;
};
