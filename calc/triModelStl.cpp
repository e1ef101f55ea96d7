// STL files: binary (an 80-byte header, a facet count and 50-byte facets) and ASCII ("solid",
// then "facet" blocks of "vertex" lines).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "calc/triModel.h"
#include "foundation/services/AppProgress.h"
#include "platform/System.h"

namespace {

constexpr size_t kBinaryHeaderSize = 80;
constexpr size_t kBinaryFacetSize = 50;
constexpr size_t kFacetsPerRead = 4096;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenForReading(const std::string& path) { return File(std::fopen(path.c_str(), "rb")); }

std::string TrimmedLower(const char* line)
{
    std::string text(line);
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The vertices of a binary file as they come, exact repeats (the same bits) given the index of
// their first appearance. The merge that follows would join them to that vertex anyway (equal
// positions have equal keys and tie in index order), so it sees the same vertices in the same
// order, only fewer of them. Vertices with a coordinate that is not finite are never joined.
class ExactVertexIndex {
public:
    explicit ExactVertexIndex(triVertex* vertices) : m_vertices(vertices) { Grow(1u << 16); }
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
    // Asks for the slot of a vertex that Add will be given soon, so that its cache miss overlaps
    // the work before.
    void Prefetch(uint32_t hash) const { __builtin_prefetch(m_slots.get() + (hash & (m_capacity - 1))); }

    // The index of the vertex (of that hash), appended when it is new; UINT32_MAX when memory ran out.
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
    struct Free {
        void operator()(Slot* slots) const { System::FreeLargeTable(slots); }
    };
    static constexpr uint32_t kEmpty = UINT32_MAX;

    uint32_t Append(const triVertex& v)
    {
        m_vertices[m_count] = v;
        return m_count++;
    }
    bool Grow(uint32_t capacity)
    {
        if (capacity == 0)
            return false;
        std::unique_ptr<Slot, Free> slots(static_cast<Slot*>(System::AllocateLargeTable(sizeof(Slot) * capacity)));
        if (!slots)
            return false;
        std::fill_n(slots.get(), capacity, Slot{{0, 0, 0}, kEmpty});
        for (uint32_t i = 0; i < m_capacity; ++i) {
            const Slot& old = m_slots.get()[i];
            if (old.index == kEmpty)
                continue;
            uint32_t slot = Hash(old.position) & (capacity - 1);
            while (slots.get()[slot].index != kEmpty)
                slot = (slot + 1) & (capacity - 1);
            slots.get()[slot] = old;
        }
        m_slots = std::move(slots);
        m_capacity = capacity;
        return true;
    }

    triVertex* m_vertices;
    std::unique_ptr<Slot, Free> m_slots;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// One run of the ASCII parser over the file from its start: counts facets (and vertices)
// without a mesh, fills the mesh with one. False when a vertex line cannot be read or would not
// fit the mesh.
bool ParseAsciiStl(utProgressBar* progress, std::FILE* file, triIndexedTriMesh* mesh, uint32_t& facets,
                   uint64_t& vertices)
{
    std::fseek(file, 0, SEEK_END);
    const long length = std::ftell(file);
    std::rewind(file);
    const uint32_t total = mesh ? uint32_t(mesh->GetFaceCount()) : 0;
    const uint32_t step = mesh ? std::max<uint32_t>(1, total / 100) : 5000;
    facets = 0;
    vertices = 0;
    bool inFacet = false;
    char buffer[1000];
    while (std::fgets(buffer, sizeof buffer, file)) {
        char* line = buffer;
        while (*line == ' ' || *line == '\t')
            ++line;
        for (char* c = line; *c; ++c)
            *c = char(std::tolower(static_cast<unsigned char>(*c)));
        if (!inFacet) {
            if (!StartsWith(line, "facet"))
                continue;
            inFacet = true;
            if (mesh) {
                // The face's corners are the next three vertices: a facet of fewer leaves them to
                // the vertices after it, so they must still lie in the array.
                if (facets >= total || vertices + 3 > mesh->GetVertexCount())
                    return false;
                triFace& face = mesh->GetFaces()[facets];
                for (int k = 0; k < 3; ++k)
                    face.v[k] = int32_t(vertices + uint64_t(k));
                face.normal[0] = face.normal[1] = face.normal[2] = 0;
            }
            ++facets;
            continue;
        }
        if (StartsWith(line, "endfacet")) {
            inFacet = false;
            continue;
        }
        if (StartsWith(line, "vertex")) {
            if (mesh) {
                const char* blank = std::strpbrk(line, " \t");
                double x = 0, y = 0, z = 0;
                if (!blank || std::sscanf(blank, "%lf %lf %lf", &x, &y, &z) < 3)
                    return false;
                if (vertices >= mesh->GetVertexCount())
                    return false;
                mesh->GetVertices()[size_t(vertices)] = {float(x), float(y), float(z)};
            }
            ++vertices;
        }
        if (progress && facets % step == 0) {
            const int percent = mesh ? 50 + int(50.0 * facets / total)
                                     : (length > 0 ? int(double(std::ftell(file)) / double(length) * 50.0) : 0);
            progress->SetPercentProgress(percent);
        }
    }
    return true;
}

} // namespace

bool triModel::IsAsciiStl(const std::string& path)
{
    const File file = OpenForReading(path);
    if (!file)
        return false;
    char buffer[1025];
    if (!std::fgets(buffer, sizeof buffer, file.get()))
        return false;
    const std::string first = TrimmedLower(buffer);
    if (first.size() < 5 || !first.starts_with("solid"))
        return false;
    for (int i = 0; i < 10 && std::fgets(buffer, sizeof buffer, file.get()); ++i) {
        const std::string line = TrimmedLower(buffer);
        if (line.size() >= 13 && line.starts_with("facet normal"))
            return true;
    }
    return false;
}

bool triModel::ReadStl(const std::string& path, utProgressBar* progress)
{
    if (path.empty())
        return false;
    if (IsAsciiStl(path))
        return ReadAsciiStl(path, progress);
    const File file = OpenForReading(path);
    if (!file)
        return false;
    unsigned char header[kBinaryHeaderSize + 4];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return false;
    uint32_t count = 0;
    std::memcpy(&count, header + kBinaryHeaderSize, 4);
    if (count < 1 || count > kMaxStlFacets)
        return false;
    // A file too short for its count is refused before the arrays are made for it.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size < sizeof header + uintmax_t(count) * kBinaryFacetSize)
        return false;
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(count), 3 * count);
    if (!mesh->HasFaces())
        return false;
    triFace* faces = mesh->GetFaces();
    ExactVertexIndex vertices(mesh->GetVertices().GetData());
    if (!vertices.IsValid())
        return false;
    const uint32_t step = std::max<uint32_t>(1, count / 100);
    std::vector<unsigned char> block(kFacetsPerRead * kBinaryFacetSize);
    std::vector<triVertex> corners(3 * kFacetsPerRead);
    std::vector<uint32_t> hashes(3 * kFacetsPerRead);
    constexpr uint32_t kPrefetchAhead = 16;
    for (uint32_t first = 0; first < count; first += uint32_t(kFacetsPerRead)) {
        const uint32_t n = std::min<uint32_t>(uint32_t(kFacetsPerRead), count - first);
        if (std::fread(block.data(), kBinaryFacetSize, n, file.get()) != n)
            return false;
        for (uint32_t k = 0; k < n; ++k)
            for (int corner = 0; corner < 3; ++corner) {
                triVertex& v = corners[3 * k + corner];
                std::memcpy(&v, block.data() + size_t(k) * kBinaryFacetSize + 12 + 12 * corner, 12);
                hashes[3 * k + corner] = ExactVertexIndex::Hash(v);
            }
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t i = first + k;
            triFace& face = faces[i];
            std::memcpy(face.normal, block.data() + size_t(k) * kBinaryFacetSize, 12);
            for (uint32_t corner = 0; corner < 3; ++corner) {
                const uint32_t c = 3 * k + corner;
                if (c + kPrefetchAhead < 3 * n)
                    vertices.Prefetch(hashes[c + kPrefetchAhead]);
                const uint32_t index = vertices.Add(corners[c], hashes[c]);
                if (index == UINT32_MAX)
                    return false;
                face.v[corner] = int32_t(index);
            }
            // The two bytes of attributes are not used.
            if (progress && i % step == 0)
                progress->SetPercentProgress(int(double(i) / double(count) * 100.0));
        }
    }
    mesh->GetVertices().Truncate(vertices.GetCount());
    mesh->InvalidateBounds();
    mesh->MergeVertices(false);
    mesh->ComputeFaceNormals();
    AddMesh(std::move(mesh));
    return true;
}

bool triModel::ReadAsciiStl(const std::string& path, utProgressBar* progress)
{
    const File file = OpenForReading(path);
    if (!file)
        return false;
    uint32_t facets = 0;
    uint64_t vertices = 0;
    if (!ParseAsciiStl(progress, file.get(), nullptr, facets, vertices))
        return false;
    if (facets < 1 || facets > kMaxStlFacets)
        return false;
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(facets), 3 * facets);
    if (!mesh->HasFaces())
        return false;
    // Vertices a short facet leaves unwritten are at the origin, not whatever memory held.
    std::fill_n(mesh->GetVertices().GetData(), mesh->GetVertexCount(), triVertex{0, 0, 0});
    if (!ParseAsciiStl(progress, file.get(), mesh.get(), facets, vertices))
        return false;
    mesh->InvalidateBounds();
    mesh->ComputeFaceNormals();
    AddMesh(std::move(mesh));
    return true;
}
