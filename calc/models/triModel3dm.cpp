// Rhino 3DM files, read by node through the rhino3dm package: resources/3dm/read3dm.js writes the
// file's meshes into a scratch file of our own form, which is read back here with every count
// checked against its size.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "calc/models/NodeTools.h"
#include "calc/models/triModel.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "platform/ChildProcess.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kInformationFlags = 0x80;
constexpr int32_t kFromBrep = 1;
constexpr int32_t kPlainMesh = 2;
// A 3DM file's meshes come back well within this (a file of 28.6 MB, two million triangles,
// reads in under 5 s); a script that hangs on a damaged file is ended. The setting raises it.
constexpr int kDefaultTimeLimitSeconds = 60;

void SayCannotRead(const std::string& why) { ShowMessage("3DM files cannot be read here: " + why, kInformationFlags); }

// Reads little-endian values from the bytes, never past their end.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    size_t Remaining() const { return m_bytes.size() - m_at; }
    template <class T> bool Get(T& value)
    {
        if (Remaining() < sizeof(T))
            return false;
        std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
        m_at += sizeof(T);
        return true;
    }
    bool Skip(size_t bytes, const uint8_t*& at)
    {
        if (Remaining() < bytes)
            return false;
        at = m_bytes.data() + m_at;
        m_at += bytes;
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
};

} // namespace

bool triModel::Add3dmMeshes(const std::vector<uint8_t>& bytes, bool useRenderMeshes, bool& readOk,
                            bool& meshesFromBreps, bool& plainMeshes)
{
    readOk = meshesFromBreps = plainMeshes = false;
    Reader in(bytes);
    char magic[4];
    int32_t version = 0, read = 0;
    if (!in.Get(magic) || std::memcmp(magic, "C3DM", 4) != 0 || !in.Get(version) || version != 1 || !in.Get(read))
        return false;
    readOk = read != 0;
    // Every record is checked whole before any mesh is added, so that a damaged file adds nothing.
    std::vector<std::unique_ptr<triIndexedTriMesh>> meshes;
    std::vector<int32_t> origins;
    int64_t leftOut = 0;
    while (in.Remaining() > 0) {
        int32_t origin = 0;
        uint32_t vertexCount = 0, faceCount = 0;
        const uint8_t* data = nullptr;
        if (!in.Get(origin) || (origin != kFromBrep && origin != kPlainMesh) || !in.Get(vertexCount) ||
            vertexCount > in.Remaining() / 12)
            return false;
        in.Skip(size_t(vertexCount) * 12, data);
        std::vector<triVertex> vertices(vertexCount);
        if (vertexCount > 0)
            std::memcpy(vertices.data(), data, size_t(vertexCount) * 12);
        if (!in.Get(faceCount) || faceCount > in.Remaining() / 16)
            return false;
        in.Skip(size_t(faceCount) * 16, data);
        std::vector<std::array<int32_t, 4>> faces(faceCount);
        if (faceCount > 0)
            std::memcpy(faces.data(), data, size_t(faceCount) * 16);
        if (origin == kFromBrep && !useRenderMeshes)
            continue;
        // A mesh without faces, or with one naming a vertex it lacks, gives no mesh.
        std::unique_ptr<triIndexedTriMesh> mesh = triConvertPolygonMesh(vertices, faces, &leftOut);
        if (!mesh)
            continue;
        meshes.push_back(std::move(mesh));
        origins.push_back(origin);
    }
    triReportNonFiniteTriangles(leftOut);
    for (size_t i = 0; i < meshes.size(); ++i) {
        (origins[i] == kFromBrep ? meshesFromBreps : plainMeshes) = true;
        AddMesh(std::move(meshes[i]));
    }
    return !meshes.empty();
}

bool triModel::Read3dm(const std::string& path, bool useRenderMeshes, bool& readOk, bool& meshesFromBreps,
                       bool& plainMeshes, utProgressBar* progress)
{
    readOk = meshesFromBreps = plainMeshes = false;
    if (!std::ifstream(path, std::ios::binary))
        return false;
    const fs::path tools = FindNodeToolsFolder("rhino3dm");
    const fs::path script = FindResourceScript("3dm/read3dm.js");
    if (tools.empty() || script.empty()) {
        SayCannotRead("the rhino3dm package for node is not installed.");
        return false;
    }
    const System::TemporaryFolderScope scratch("calvora-3dm-");
    if (scratch.path.empty())
        return false;
    const fs::path out = scratch.path / "meshes.bin";
    // node runs in the scratch folder: a relative path is made absolute first.
    std::error_code error;
    const fs::path model = fs::absolute(path, error);
    if (error)
        return false;
    const int seconds = std::max(1, ProfileGetInt("ModelImport", "Read3dmSeconds", kDefaultTimeLimitSeconds));
    const auto keepGoing = [progress] {
        if (!progress)
            return true;
        progress->StepProgress();
        return !progress->IsCancelled();
    };
    const ChildProcessResult run =
        RunChildProcess("node", {script.string(), model.string(), out.string()}, scratch.path,
                        std::chrono::seconds(seconds), {{"NODE_PATH", (tools / "node_modules").string()}}, keepGoing);
    if (run.status == ChildProcessResult::StartFailed) {
        SayCannotRead("node is not installed.");
        return false;
    }
    if (run.status != ChildProcessResult::Exited || run.exitCode != 0)
        return false;
    std::ifstream file(out, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return Add3dmMeshes(bytes, useRenderMeshes, readOk, meshesFromBreps, plainMeshes);
}
