#include "calc/models/triAt3dReader.h"

#include <filesystem>
#include <stdexcept>

#include "calc/models/triModel.h"

namespace {

// Flags the importer clears before every read.
constexpr int kClearedFlags[] = {62, 133, 77, 91, 87};

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// The layer as a mesh, or none when it has no vertices or faces, more than a mesh can hold, or
// a face naming a vertex it does not have.
std::unique_ptr<triIndexedTriMesh> ReadLayer(const At3dxEntryPoints& entries, const char* name)
{
    const int vertexCount = entries.VertexCount(name);
    const int faceCount = entries.FaceCount(name);
    if (vertexCount <= 0 || faceCount <= 0 || uint32_t(vertexCount) >= triVertexArray::kMaxCount ||
        faceCount >= triIndexedTriMesh::kMaxFaces)
        return nullptr;
    auto mesh = std::make_unique<triIndexedTriMesh>(faceCount, uint32_t(vertexCount));
    if (!mesh->HasFaces())
        return nullptr;
    static_assert(sizeof(triVertex) == 3 * sizeof(float));
    entries.GetAllFloatVertices(name, vertexCount, reinterpret_cast<float*>(mesh->GetVertices().GetData()));
    for (int f = 0; f < faceCount; ++f) {
        int indices[3] = {-1, -1, -1};
        entries.GetFace(f, name, indices);
        triFace& face = mesh->GetFaces()[f];
        for (int k = 0; k < 3; ++k) {
            if (indices[k] < 0 || indices[k] >= vertexCount)
                return nullptr;
            face.v[k] = indices[k];
        }
    }
    mesh->SetName(name);
    mesh->InvalidateBounds();
    return mesh;
}

} // namespace

triAt3dReader::triAt3dReader() : triAt3dReader(Library{LoadAt3dxLibrary, FreeAt3dxLibrary}) {}

triAt3dReader::triAt3dReader(Library library) : m_library(std::move(library)) {}

triAt3dReader::~triAt3dReader()
{
    if (m_bound)
        Unload();
}

void triAt3dReader::Load()
{
    if (m_bound)
        return;
    m_saved = std::fegetenv(&m_environment) == 0;
    At3dxEntryPoints entries;
    if (!m_library.load || !m_library.load(entries))
        return;
    if (!entries.IsComplete()) {
        if (m_library.release)
            m_library.release();
        return;
    }
    m_entries = entries;
    m_bound = true;
    m_entries.Start();
}

void triAt3dReader::Unload()
{
    if (m_bound) {
        m_entries.Stop();
        if (m_library.release)
            m_library.release();
        m_entries = {};
        m_bound = false;
    }
    if (m_saved)
        std::fesetenv(&m_environment);
}

std::unique_ptr<triModel> triImportAt3dModel(const std::string& path, const std::vector<int>& kinds,
                                             triAt3dReader& reader, std::string* error, triAt3dFailure* failure)
{
    triAt3dFailure ignored;
    triAt3dFailure& why = failure ? *failure : ignored;
    why = triAt3dFailure::None;
    reader.Load();
    if (!reader.IsBound()) {
        reader.Unload();
        SetError(error, "The 3D model reader library is not available.");
        why = triAt3dFailure::NotBound;
        return nullptr;
    }
    const At3dxEntryPoints& entries = reader.GetEntryPoints();
    for (int flag : kClearedFlags)
        entries.WriteFlag(flag, 0);
    if (path.size() > kAt3dxMaxPathBytes) {
        reader.Unload();
        SetError(error, "The model file's path is too long for the 3D model reader.");
        why = triAt3dFailure::PathTooLong;
        return nullptr;
    }
    bool read = false;
    try {
        for (int kind : kinds)
            if (entries.Read(kind, path.c_str(), 1.0) != 0) {
                read = true;
                break;
            }
    } catch (const std::exception& e) {
        entries.Clear();
        reader.Unload();
        SetError(error, std::string("The model could not be read: ") + e.what());
        why = triAt3dFailure::Raised;
        return nullptr;
    } catch (...) {
        entries.Clear();
        reader.Unload();
        SetError(error, "The model could not be read.");
        why = triAt3dFailure::Raised;
        return nullptr;
    }
    std::unique_ptr<triModel> model;
    const int layers = read ? entries.LayerCount() : 0;
    if (layers >= 1) {
        model = std::make_unique<triModel>();
        char name[kAt3dxLayerNameSize] = {};
        void* layer = nullptr;
        // No more layers than the reader said it holds, should it go on answering.
        for (int i = 0; i < layers; ++i) {
            name[0] = '\0';
            layer = entries.GetNextLayer(layer, name);
            if (!layer)
                break;
            name[kAt3dxLayerNameSize - 1] = '\0';
            model->AddMesh(ReadLayer(entries, name));
        }
    }
    entries.Clear();
    reader.Unload();
    if (!read) {
        SetError(error, "The model file could not be read.");
        why = triAt3dFailure::NotRead;
        return nullptr;
    }
    if (!model || model->IsEmpty()) {
        SetError(error, "The model file holds no triangles.");
        why = triAt3dFailure::NoMesh;
        return nullptr;
    }
    model->ComputeNormals();
    model->SetName(std::filesystem::path(path).stem().string());
    return model;
}
