// STL files: binary (an 80-byte header, a facet count and 50-byte facets) and ASCII ("solid",
// then "facet" blocks of "vertex" lines).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "calc/models/triModel.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"

namespace {

constexpr size_t kBinaryHeaderSize = 80;
constexpr size_t kBinaryFacetSize = 50;
constexpr size_t kFacetsPerRead = 4096;
constexpr unsigned kInformationFlags = 0x80;
// A facet's three corners are copied into the vertex array as one block.
static_assert(sizeof(triVertex) == 12);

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

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// How the file ended: whether its "endsolid" line was met, and whether it ended inside a facet.
struct AsciiEnd {
    bool closed = false;
    bool inFacet = false;
};

// One run of the ASCII parser over the file from its start: counts facets (and vertices)
// without a mesh, fills the mesh with one. False when a vertex line cannot be read or would not
// fit the mesh.
bool ParseAsciiStl(utProgressBar* progress, std::FILE* file, triIndexedTriMesh* mesh, uint32_t& facets,
                   uint64_t& vertices, AsciiEnd& end)
{
    end = {};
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
            if (StartsWith(line, "endsolid"))
                end.closed = true;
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
    end.inFacet = inFacet;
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
    std::unique_ptr<triIndexedTriMesh> mesh = ReadBinaryStlFacets(path, progress);
    if (!mesh)
        return false;
    mesh->InvalidateBounds();
    triReportNonFiniteTriangles(mesh->RemoveNonFiniteFaces());
    if (mesh->GetFaceCount() == 0)
        return false;
    mesh->MergeVertices(false);
    mesh->ComputeFaceNormals();
    AddMesh(std::move(mesh));
    return true;
}

std::unique_ptr<triIndexedTriMesh> triModel::ReadBinaryStlFacets(const std::string& path, utProgressBar* progress)
{
    const File file = OpenForReading(path);
    if (!file)
        return nullptr;
    unsigned char header[kBinaryHeaderSize + 4];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return nullptr;
    uint32_t count = 0;
    std::memcpy(&count, header + kBinaryHeaderSize, 4);
    if (count < 1 || count > kMaxStlFacets)
        return nullptr;
    // A file too short for its count is refused before the arrays are made for it.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size < sizeof header + uintmax_t(count) * kBinaryFacetSize)
        return nullptr;
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(count), 3 * count);
    if (!mesh->HasFaces())
        return nullptr;
    triFace* faces = mesh->GetFaces();
    triVertex* vertices = mesh->GetVertices().GetData();
    const uint32_t step = std::max<uint32_t>(1, count / 100);
    std::vector<unsigned char> block(kFacetsPerRead * kBinaryFacetSize);
    for (uint32_t first = 0; first < count; first += uint32_t(kFacetsPerRead)) {
        const uint32_t n = std::min<uint32_t>(uint32_t(kFacetsPerRead), count - first);
        if (std::fread(block.data(), kBinaryFacetSize, n, file.get()) != n)
            return nullptr;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t i = first + k;
            const unsigned char* facet = block.data() + size_t(k) * kBinaryFacetSize;
            triFace& face = faces[i];
            for (uint32_t corner = 0; corner < 3; ++corner)
                face.v[corner] = int32_t(3 * i + corner);
            std::memcpy(face.normal, facet, 12);
            // The three corners lie together in the file as in the array; the two bytes of
            // attributes after them are not used.
            std::memcpy(vertices + size_t(3) * i, facet + 12, 36);
            if (progress && i % step == 0)
                progress->SetPercentProgress(int(double(i) / double(count) * 100.0));
        }
    }
    return mesh;
}

bool triModel::ReadAsciiStl(const std::string& path, utProgressBar* progress)
{
    const File file = OpenForReading(path);
    if (!file)
        return false;
    uint32_t facets = 0;
    uint64_t vertices = 0;
    AsciiEnd end;
    if (!ParseAsciiStl(progress, file.get(), nullptr, facets, vertices, end))
        return false;
    if (facets < 1 || facets > kMaxStlFacets)
        return false;
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(facets), 3 * facets);
    if (!mesh->HasFaces())
        return false;
    // Vertices a short facet leaves unwritten are at the origin, not whatever memory held.
    std::fill_n(mesh->GetVertices().GetData(), mesh->GetVertexCount(), triVertex{0, 0, 0});
    if (!ParseAsciiStl(progress, file.get(), mesh.get(), facets, vertices, end))
        return false;
    // A file cut short: the facet it ended in is left out, and the user told how many came in.
    if (!end.closed || end.inFacet) {
        if (end.inFacet && facets > 1)
            mesh->KeepFirstFaces(int32_t(facets - 1));
        else if (end.inFacet)
            return false;
        ShowMessage("The STL file ended early: " + std::to_string(mesh->GetFaceCount()) +
                        " facets were read before its end.",
                    kInformationFlags);
    }
    mesh->InvalidateBounds();
    triReportNonFiniteTriangles(mesh->RemoveNonFiniteFaces());
    if (mesh->GetFaceCount() == 0)
        return false;
    mesh->ComputeFaceNormals();
    AddMesh(std::move(mesh));
    return true;
}
