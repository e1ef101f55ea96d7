// OFF files (Object File Format): an "OFF" line, the vertex, face and edge counts, a line of three
// coordinates a vertex, then a line a face: its corner count and that many vertex indices (what
// follows on the line, a colour, is not used). '#' starts a comment. Faces of any corner count
// are split into a fan of triangles, so that none is lost.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "calc/models/triModel.h"

namespace {

// The file's lines without comments and without blank lines, in order.
class Lines {
public:
    explicit Lines(const std::string& text) : m_in(text) {}
    bool Next(std::istringstream& line)
    {
        std::string text;
        while (std::getline(m_in, text)) {
            text = text.substr(0, text.find('#'));
            if (text.find_first_not_of(" \t\r\v\f") == std::string::npos)
                continue;
            line.clear();
            line.str(text);
            return true;
        }
        return false;
    }

private:
    std::istringstream m_in;
};

} // namespace

bool triModel::ReadOff(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Lines lines(text);
    std::istringstream line;
    std::string header;
    if (!lines.Next(line) || !(line >> header) || header != "OFF")
        return false;
    // The counts may follow the header on its own line.
    int64_t vertexCount = -1, faceCount = -1;
    if (!(line >> vertexCount) && (!lines.Next(line) || !(line >> vertexCount)))
        return false;
    // Every vertex and face takes at least a line of a few bytes: counts past that are refused
    // before anything is made for them.
    if (!(line >> faceCount) || vertexCount < 3 || faceCount < 1 || vertexCount > int64_t(text.size() / 6) ||
        faceCount > int64_t(text.size() / 6))
        return false;
    std::vector<triVertex> vertices(static_cast<size_t>(vertexCount));
    for (triVertex& v : vertices)
        if (!lines.Next(line) || !(line >> v.x >> v.y >> v.z))
            return false;
    std::vector<std::array<int32_t, 3>> triangles;
    for (int64_t f = 0; f < faceCount; ++f) {
        int64_t corners = 0;
        if (!lines.Next(line) || !(line >> corners) || corners < 3 || corners > vertexCount)
            return false;
        std::vector<int32_t> face(static_cast<size_t>(corners));
        for (int32_t& index : face) {
            int64_t read = -1;
            if (!(line >> read) || read < 0 || read >= vertexCount)
                return false;
            index = int32_t(read);
        }
        for (size_t k = 1; k + 1 < face.size(); ++k)
            triangles.push_back({face[0], face[k], face[k + 1]});
        if (triangles.size() >= size_t(triIndexedTriMesh::kMaxFaces))
            return false;
    }
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(triangles.size()), uint32_t(vertices.size()));
    if (!mesh->HasFaces())
        return false;
    std::copy(vertices.begin(), vertices.end(), mesh->GetVertices().GetData());
    for (size_t f = 0; f < triangles.size(); ++f)
        mesh->GetFaces()[f] = triFace{{triangles[f][0], triangles[f][1], triangles[f][2]}, {0, 0, 0}};
    mesh->InvalidateBounds();
    triReportNonFiniteTriangles(mesh->RemoveNonFiniteFaces());
    if (mesh->GetFaceCount() == 0)
        return false;
    mesh->ComputeFaceNormals();
    mesh->SetName(std::filesystem::path(path).stem().string());
    AddMesh(std::move(mesh));
    return true;
}
