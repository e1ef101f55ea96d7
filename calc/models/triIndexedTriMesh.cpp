#include "calc/models/triIndexedTriMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <vector>

#include "foundation/ge/geMatrix4.h"
#include "foundation/imaging/FastSqrt.h"
#include "foundation/text/utMessages.h"
#include "platform/System.h"

CALVORA_IMPLEMENT_SERIAL(triVertexArray, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(triIndexedTriMesh, SerialObject, 1)

namespace {

constexpr int32_t kVertexArrayVersion = 1;
constexpr int32_t kMeshVersion = 1;
constexpr float kMergeDistance = 0.00001f;
constexpr unsigned kInformationFlags = 0x80;

template <class T> triBlock<T> AllocateUnfilled(size_t count)
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    if (count > SIZE_MAX / sizeof(T))
        return nullptr;
    return triBlock<T>(static_cast<T*>(System::AllocateLargeTable(count * sizeof(T))));
}

gePoint3 ToPoint(const triVertex& v) { return {v.x, v.y, v.z}; }

// Exact repeats of a position (the same bits) joined before the merge proper: each vertex gets
// the index of the first vertex of its position, and the positions are kept once, in order of
// first appearance. The merge would join them anyway (equal positions have equal keys and tie in
// index order, so a vertex and its repeats always share one representative, the first of them),
// and it then sorts and walks far fewer entries: a mesh read from a file repeats each corner once
// for every face around it. Positions with a coordinate that is not finite are never joined.
class ExactVertexIndex {
public:
    // positions must hold room for every vertex that may be added. The table starts at the size
    // that a closed mesh of as many corners needs (about one position for every six corners), so
    // that a mesh read from a file never grows it; one with fewer repeats grows it as it goes.
    ExactVertexIndex(triVertex* positions, uint32_t corners) : m_positions(positions)
    {
        uint32_t capacity = 1u << 16;
        while (capacity < (1u << 31) && uint64_t(capacity) * 7 < uint64_t(corners / 6) * 10)
            capacity *= 2;
        Grow(capacity);
    }
    bool IsValid() const { return m_slots != nullptr; }
    uint32_t GetCount() const { return m_count; }

    static uint32_t Hash(const triVertex& v)
    {
        uint32_t bits[3];
        std::memcpy(bits, &v, sizeof bits);
        uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) ^ bits[1];
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) ^ bits[2];
        h *= 0x94D049BB133111EBull;
        return uint32_t(h >> 32);
    }
    // Asks for the slot of a position that Add will be given soon, so that its cache miss
    // overlaps the work before.
    void Prefetch(uint32_t hash) const { __builtin_prefetch(m_slots.get() + (hash & (m_capacity - 1))); }

    // The index of the position (of that hash), appended when it is new; UINT32_MAX when memory ran out.
    uint32_t Add(const triVertex& v, uint32_t hash)
    {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return Append(v);
        // Kept at most 70 % full, so that probe runs stay short.
        if (uint64_t(m_count + 1) * 10 > uint64_t(m_capacity) * 7 && !Grow(2 * m_capacity))
            return UINT32_MAX;
        Slot* slots = m_slots.get();
        for (uint32_t slot = hash & (m_capacity - 1);; slot = (slot + 1) & (m_capacity - 1)) {
            Slot& s = slots[slot];
            if (s.index == kEmpty) {
                s = {v, m_count};
                return Append(v);
            }
            if (std::memcmp(&s.position, &v, sizeof v) == 0)
                return s.index;
        }
    }

private:
    // The position is kept in the slot, so that a look-up touches one cache line.
    struct Slot {
        triVertex position;
        uint32_t index;
    };
    static constexpr uint32_t kEmpty = UINT32_MAX;

    uint32_t Append(const triVertex& v)
    {
        m_positions[m_count] = v;
        return m_count++;
    }
    bool Grow(uint32_t capacity)
    {
        if (capacity == 0)
            return false;
        triBlock<Slot> slots = AllocateUnfilled<Slot>(capacity);
        if (!slots)
            return false;
        std::fill_n(slots.get(), capacity, Slot{{0, 0, 0}, kEmpty});
        for (uint32_t i = 0; i < m_capacity; ++i) {
            const Slot& old = m_slots[i];
            if (old.index == kEmpty)
                continue;
            uint32_t slot = Hash(old.position) & (capacity - 1);
            while (slots[slot].index != kEmpty)
                slot = (slot + 1) & (capacity - 1);
            slots[slot] = old;
        }
        m_slots = std::move(slots);
        m_capacity = capacity;
        return true;
    }

    triVertex* m_positions;
    triBlock<Slot> m_slots;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};

// Refuses a stored count whose bytes the stream cannot hold, before allocating for it.
void CheckRemaining(const Archive& ar, uint64_t bytes)
{
    const std::optional<size_t> remaining = ar.Remaining();
    if (remaining && bytes > *remaining)
        throw ArchiveError(ArchiveError::EndOfFile, "end of archive");
}

} // namespace

void triBlockFree::operator()(void* block) const { System::FreeLargeTable(block); }

triVertexArray::triVertexArray(uint32_t count) { Allocate(count); }

bool triVertexArray::Allocate(uint32_t count)
{
    m_data.reset();
    m_count = 0;
    if (count >= kMaxCount)
        return false;
    m_data = AllocateUnfilled<triVertex>(count);
    if (!m_data)
        return false;
    m_count = count;
    return true;
}

void triVertexArray::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kVertexArrayVersion << m_count;
        if (m_count > 0)
            ar.Write(m_data.get(), size_t(m_count) * sizeof(triVertex));
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != kVertexArrayVersion)
        ThrowUnsupportedVersion("triVertexArray::Serialize");
    uint32_t count = 0;
    ar >> count;
    if (count >= kMaxCount)
        ThrowOutOfMemory("triVertexArray::Serialize");
    CheckRemaining(ar, uint64_t(count) * sizeof(triVertex));
    if (!Allocate(count))
        ThrowOutOfMemory("triVertexArray::Serialize");
    if (count > 0)
        ar.Read(m_data.get(), size_t(count) * sizeof(triVertex));
}

triIndexedTriMesh::triIndexedTriMesh() : m_vertices(std::make_unique<triVertexArray>()) {}

triIndexedTriMesh::triIndexedTriMesh(int32_t faceCount, uint32_t vertexCount)
    : m_vertices(std::make_unique<triVertexArray>(vertexCount))
{
    if (faceCount < 0 || faceCount >= kMaxFaces || m_vertices->GetCount() != vertexCount)
        return;
    m_faces = AllocateUnfilled<triFace>(size_t(faceCount));
    if (m_faces)
        m_faceCount = faceCount;
}

triIndexedTriMesh::~triIndexedTriMesh() = default;

void triIndexedTriMesh::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kMeshVersion << m_name;
        ar.WriteObject(m_vertices.get());
        ar << m_faceCount;
        if (m_faceCount > 0)
            ar.Write(m_faces.get(), size_t(m_faceCount) * sizeof(triFace));
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != kMeshVersion)
        ThrowUnsupportedVersion("triIndexedTriMesh::Serialize");
    ar >> m_name;
    triVertexArray* vertices = ar.ReadObjectAs<triVertexArray>();
    if (vertices && !ar.LastReadWasNew())
        throw SerializeError("triIndexedTriMesh::Serialize - shared vertex array");
    m_vertices.reset(vertices ? vertices : new triVertexArray);
    m_vertexNormals.clear();
    m_bounds.reset();
    m_faces.reset();
    m_faceCount = 0;
    int32_t faceCount = 0;
    ar >> faceCount;
    if (faceCount < 0 || faceCount >= kMaxFaces)
        ThrowOutOfMemory("triIndexedTriMesh::Serialize");
    CheckRemaining(ar, uint64_t(faceCount) * sizeof(triFace));
    triBlock<triFace> faces = AllocateUnfilled<triFace>(size_t(faceCount));
    if (!faces)
        ThrowOutOfMemory("triIndexedTriMesh::Serialize");
    if (faceCount > 0)
        ar.Read(faces.get(), size_t(faceCount) * sizeof(triFace));
    // Every walk of the faces reads the vertices they name.
    const uint32_t vertexCount = m_vertices->GetCount();
    for (int32_t f = 0; f < faceCount; ++f)
        for (int32_t index : faces[f].v)
            if (index < 0 || uint32_t(index) >= vertexCount)
                throw SerializeError("triIndexedTriMesh::Serialize - bad vertex index");
    m_faces = std::move(faces);
    m_faceCount = faceCount;
}

std::unique_ptr<triIndexedTriMesh> triIndexedTriMesh::Clone() const
{
    auto copy = std::make_unique<triIndexedTriMesh>(m_faceCount, GetVertexCount());
    if (!copy->HasFaces() || !HasFaces())
        return copy;
    copy->m_name = m_name;
    std::copy_n(m_faces.get(), m_faceCount, copy->m_faces.get());
    std::copy_n(m_vertices->GetData(), GetVertexCount(), copy->m_vertices->GetData());
    return copy;
}

void triIndexedTriMesh::ComputeFaceNormals()
{
    const triVertexArray& v = *m_vertices;
    for (int32_t f = 0; f < m_faceCount; ++f) {
        triFace& face = m_faces[f];
        const gePoint3 a = ToPoint(v[face.v[0]]);
        const gePoint3 ab = ToPoint(v[face.v[1]]) - a;
        const gePoint3 ac = ToPoint(v[face.v[2]]) - a;
        const gePoint3 n(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        const double lengthSquared = n.x * n.x + n.y * n.y + n.z * n.z;
        if (lengthSquared > 1e-14) {
            const double scale = -1.0 / std::sqrt(lengthSquared);
            face.normal[0] = float(n.x * scale);
            face.normal[1] = float(n.y * scale);
            face.normal[2] = float(n.z * scale);
        } else {
            face.normal[0] = 0;
            face.normal[1] = 0;
            face.normal[2] = 1;
        }
    }
}

bool triIndexedTriMesh::ComputeVertexNormals()
{
    const uint32_t count = GetVertexCount();
    if (count == 0)
        return false;
    std::vector<triVertex> normals;
    std::vector<uint32_t> uses;
    try {
        normals.assign(count, triVertex{0, 0, 0});
        uses.assign(count, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t f = 0; f < m_faceCount; ++f) {
        const triFace& face = m_faces[f];
        for (int32_t index : face.v) {
            normals[index].x += face.normal[0];
            normals[index].y += face.normal[1];
            normals[index].z += face.normal[2];
            ++uses[index];
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (uses[i] == 0)
            continue;
        const float n = float(uses[i]);
        normals[i] = {normals[i].x / n, normals[i].y / n, normals[i].z / n};
    }
    m_vertexNormals = std::move(normals);
    return true;
}

void triIndexedTriMesh::FlipFaces()
{
    for (int32_t f = 0; f < m_faceCount; ++f)
        std::swap(m_faces[f].v[1], m_faces[f].v[2]);
}

const geBox3& triIndexedTriMesh::GetBounds()
{
    if (m_bounds.isUnset()) {
        const triVertexArray& v = *m_vertices;
        for (uint32_t i = 0; i < v.GetCount(); ++i)
            m_bounds.extend(v[i].x, v[i].y, v[i].z);
    }
    return m_bounds;
}

bool triIndexedTriMesh::ForEachTriangle(triTriangleCallback callback, void* context) const
{
    if (!callback)
        return false;
    const triVertexArray& v = *m_vertices;
    for (int32_t f = 0; f < m_faceCount; ++f) {
        const triFace& face = m_faces[f];
        if (!callback(ToPoint(v[face.v[0]]), ToPoint(v[face.v[1]]), ToPoint(v[face.v[2]]), context))
            return false;
    }
    return true;
}

void triIndexedTriMesh::Transform(const geMatrix4& matrix, bool recompute)
{
    triVertexArray& v = *m_vertices;
    for (uint32_t i = 0; i < v.GetCount(); ++i) {
        const gePoint3 p = matrix * ToPoint(v[i]);
        v[i] = {float(p.x), float(p.y), float(p.z)};
    }
    m_bounds.reset();
    if (!recompute) {
        m_vertexNormals.clear();
        return;
    }
    ComputeFaceNormals();
    if (!m_vertexNormals.empty())
        ComputeVertexNormals();
}

int32_t triIndexedTriMesh::RemoveNonFiniteFaces()
{
    triVertexArray& v = *m_vertices;
    const auto finite = [&v](int32_t index) {
        const triVertex& p = v[uint32_t(index)];
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    int32_t kept = 0;
    for (int32_t f = 0; f < m_faceCount; ++f) {
        const triFace& face = m_faces[f];
        if (finite(face.v[0]) && finite(face.v[1]) && finite(face.v[2]))
            m_faces[kept++] = face;
    }
    const int32_t removed = m_faceCount - kept;
    if (removed == 0)
        return 0;
    m_faceCount = kept;
    // The vertices still used, in their order.
    constexpr uint32_t kUnused = UINT32_MAX;
    std::vector<uint32_t> newIndex(v.GetCount(), kUnused);
    for (int32_t f = 0; f < m_faceCount; ++f)
        for (int32_t index : m_faces[f].v)
            newIndex[uint32_t(index)] = 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < v.GetCount(); ++i)
        if (newIndex[i] != kUnused) {
            newIndex[i] = used;
            v[used++] = v[i];
        }
    v.Truncate(used);
    for (int32_t f = 0; f < m_faceCount; ++f)
        for (int32_t& index : m_faces[f].v)
            index = int32_t(newIndex[uint32_t(index)]);
    m_vertexNormals.clear();
    m_bounds.reset();
    return removed;
}

void triIndexedTriMesh::KeepFirstFaces(int32_t count)
{
    m_faceCount = std::clamp(count, 0, m_faceCount);
    uint32_t used = 0;
    for (int32_t f = 0; f < m_faceCount; ++f)
        for (int32_t index : m_faces[f].v)
            used = std::max(used, uint32_t(index) + 1);
    m_vertices->Truncate(used);
    m_vertexNormals.clear();
    m_bounds.reset();
}

void triIndexedTriMesh::MergeVertices(bool report)
{
    m_vertexNormals.clear();
    const uint32_t count = GetVertexCount();
    if (m_faceCount <= 0 || !m_faces || count == 0 || GetBounds().isUnset())
        return;
    const triVertexArray& v = *m_vertices;
    const auto failed = [] {
        ShowMessage("Error occured while merging vertices - using original data", kInformationFlags);
    };

    // Every vertex's index among the distinct positions, and those positions.
    triBlock<uint32_t> joined = AllocateUnfilled<uint32_t>(count);
    triBlock<triVertex> positions = AllocateUnfilled<triVertex>(count);
    if (!joined || !positions)
        return failed();
    uint32_t kinds = 0;
    {
        // Its table goes before the entries are made.
        ExactVertexIndex distinct(positions.get(), count);
        if (!distinct.IsValid())
            return failed();
        constexpr uint32_t kPrefetchAhead = 16;
        for (uint32_t i = 0; i < count; ++i) {
            if (i + kPrefetchAhead < count)
                distinct.Prefetch(ExactVertexIndex::Hash(v[i + kPrefetchAhead]));
            joined[i] = distinct.Add(v[i], ExactVertexIndex::Hash(v[i]));
            if (joined[i] == UINT32_MAX)
                return failed();
        }
        kinds = distinct.GetCount();
    }

    // A point outside the mesh, so that the distance to it sorts the vertices into shells. Only
    // finite positions bound it: one that is not would leave no distance to sort by.
    const auto isFinite = [](const triVertex& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    };
    geBox3 bounds;
    for (uint32_t i = 0; i < kinds; ++i)
        if (isFinite(positions[i]))
            bounds.extend(positions[i].x, positions[i].y, positions[i].z);
    if (bounds.isUnset())
        bounds = m_bounds;
    const gePoint3 reference = bounds.min + 1.1 * (bounds.max - bounds.min);
    // The entries carry their positions, so that the walk over the sorted keys reads them in order.
    struct Entry {
        float key;
        uint32_t index;
        uint32_t representative;
        triVertex position;
    };
    triBlock<Entry> entries = AllocateUnfilled<Entry>(kinds);
    if (!entries)
        return failed();
    for (uint32_t i = 0; i < kinds; ++i) {
        const gePoint3 d = ToPoint(positions[i]) - reference;
        // The table-driven root answers a number for any bits: a position that is not finite
        // gets a key that is not a number, which sorts last and is in no window.
        const float key = isFinite(positions[i]) ? FastSqrt(float(d.x * d.x + d.y * d.y + d.z * d.z))
                                                 : std::numeric_limits<float>::quiet_NaN();
        entries[i] = {key, i, i, positions[i]};
    }
    positions.reset();
    // Ties in index order, as a stable sort leaves them. A key that is not a number (a corner that
    // is not finite) sorts after every other, so that the order stays strict and the sort's time
    // does not depend on the values; such a key never falls in another's window below.
    std::sort(entries.get(), entries.get() + kinds, [](const Entry& a, const Entry& b) {
        const bool aNumber = !std::isnan(a.key), bNumber = !std::isnan(b.key);
        if (aNumber != bNumber)
            return aNumber;
        if (aNumber && a.key != b.key)
            return a.key < b.key;
        return a.index < b.index;
    });

    // Equal positions give equal keys, so a vertex's partners all lie in its key window.
    const auto windowEnd = [&](size_t i) {
        size_t j = i + 1;
        while (j < kinds && entries[j].key - entries[i].key <= kMergeDistance)
            ++j;
        return j;
    };
    uint32_t unique = 0;
    for (size_t i = 0; i < kinds; ++i) {
        Entry& entry = entries[i];
        if (entry.representative != entry.index)
            continue;
        ++unique;
        const gePoint3 p = ToPoint(entry.position);
        const size_t end = windowEnd(i);
        for (size_t j = i + 1; j < end; ++j) {
            Entry& other = entries[j];
            if (other.representative == other.index && (ToPoint(other.position) - p).length() < kMergeDistance)
                other.representative = entry.index;
        }
    }

    if (report) {
        const double kept = double(unique) / double(count) * 100.0;
        char text[256];
        std::snprintf(text, sizeof text,
                      "Original number of vertices \t= \t%d\nNumber merged vertices \t= \t%d\n\nReduction = %4.2f%%  - "
                      "%4.2f%% remaining",
                      int(count), int(unique), 100.0 - kept, kept);
        ShowMessage(text, kInformationFlags);
    }

    triVertexArray merged(unique);
    triBlock<uint32_t> newIndex = AllocateUnfilled<uint32_t>(kinds);
    if (merged.GetCount() != unique || !newIndex)
        return failed();
    constexpr uint32_t kUnassigned = UINT32_MAX;
    std::fill_n(newIndex.get(), kinds, kUnassigned);
    uint32_t next = 0;
    for (size_t i = 0; i < kinds; ++i) {
        const Entry& entry = entries[i];
        if (entry.representative != entry.index)
            continue;
        if (next < unique)
            merged[next] = entry.position;
        newIndex[entry.index] = next;
        const size_t end = windowEnd(i);
        for (size_t j = i + 1; j < end; ++j)
            if (entries[j].representative == entry.index)
                newIndex[entries[j].index] = next;
        ++next;
    }
    const bool complete = std::find(newIndex.get(), newIndex.get() + kinds, kUnassigned) == newIndex.get() + kinds;
    if (next != unique || !complete)
        return failed();
    for (int32_t f = 0; f < m_faceCount; ++f)
        for (int32_t& index : m_faces[f].v)
            index = int32_t(newIndex[joined[index]]);
    *m_vertices = std::move(merged);
    m_bounds.reset();
}
