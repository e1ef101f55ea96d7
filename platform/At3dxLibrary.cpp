#include "platform/At3dxLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/mesh.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace {

struct ReaderState {
    std::unique_ptr<Assimp::Importer> importer;
    const aiScene* scene = nullptr;
    // One name a mesh: its own, else "Layer n"; repeats get " 2", " 3", ... so that every
    // layer can be asked for by name.
    std::vector<std::string> layers;
    std::unordered_map<int, int> flags;
};

ReaderState& State()
{
    static ReaderState state;
    return state;
}

const aiMesh* FindLayer(const char* name)
{
    ReaderState& state = State();
    if (!state.scene || !name)
        return nullptr;
    for (size_t i = 0; i < state.layers.size(); ++i)
        if (state.layers[i] == name)
            return state.scene->mMeshes[i];
    return nullptr;
}

void NameLayers()
{
    ReaderState& state = State();
    state.layers.clear();
    for (unsigned i = 0; i < state.scene->mNumMeshes; ++i) {
        std::string base = state.scene->mMeshes[i]->mName.C_Str();
        if (base.empty())
            base = "Layer " + std::to_string(i + 1);
        base = base.substr(0, kAt3dxLayerNameSize - 8);
        std::string name = base;
        for (int n = 2; std::find(state.layers.begin(), state.layers.end(), name) != state.layers.end(); ++n)
            name = base + " " + std::to_string(n);
        state.layers.push_back(name);
    }
}

void Start()
{
    State().importer = std::make_unique<Assimp::Importer>();
    // Points and lines are not surfaces: they are left out of the layers.
    State().importer->SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
}

void Clear()
{
    ReaderState& state = State();
    if (state.importer)
        state.importer->FreeScene();
    state.scene = nullptr;
    state.layers.clear();
}

void Stop()
{
    Clear();
    State().importer.reset();
    State().flags.clear();
}

void WriteFlag(int flag, int value) { State().flags[flag] = value; }

int Read(int kind, const char* path, double)
{
    Clear();
    ReaderState& state = State();
    const std::vector<At3dxKind>& kinds = At3dxKinds();
    if (!state.importer || !path ||
        std::none_of(kinds.begin(), kinds.end(), [kind](const At3dxKind& k) { return k.code == kind; }))
        return 0;
    state.scene = state.importer->ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType);
    if (!state.scene)
        return 0;
    NameLayers();
    return 1;
}

int LayerCount() { return State().scene ? int(State().layers.size()) : 0; }

void* GetNextLayer(void* previous, char* name)
{
    // A layer is known by its position plus one, so that none is never a layer.
    const size_t next = reinterpret_cast<size_t>(previous);
    ReaderState& state = State();
    if (!state.scene || next >= state.layers.size())
        return nullptr;
    if (name) {
        std::strncpy(name, state.layers[next].c_str(), kAt3dxLayerNameSize - 1);
        name[kAt3dxLayerNameSize - 1] = '\0';
    }
    return reinterpret_cast<void*>(next + 1);
}

int VertexCount(const char* layer)
{
    const aiMesh* mesh = FindLayer(layer);
    return mesh ? int(mesh->mNumVertices) : 0;
}

int FaceCount(const char* layer)
{
    const aiMesh* mesh = FindLayer(layer);
    return mesh ? int(mesh->mNumFaces) : 0;
}

void GetAllFloatVertices(const char* layer, int count, float* xyz)
{
    const aiMesh* mesh = FindLayer(layer);
    if (!mesh || !xyz)
        return;
    const unsigned n = std::min(unsigned(std::max(count, 0)), mesh->mNumVertices);
    for (unsigned i = 0; i < n; ++i) {
        xyz[3 * i] = mesh->mVertices[i].x;
        xyz[3 * i + 1] = mesh->mVertices[i].y;
        xyz[3 * i + 2] = mesh->mVertices[i].z;
    }
}

void GetFace(int face, const char* layer, int* indices)
{
    if (!indices)
        return;
    indices[0] = indices[1] = indices[2] = 0;
    const aiMesh* mesh = FindLayer(layer);
    if (!mesh || face < 0 || unsigned(face) >= mesh->mNumFaces || mesh->mFaces[face].mNumIndices != 3)
        return;
    for (int k = 0; k < 3; ++k)
        indices[k] = int(mesh->mFaces[face].mIndices[k]);
}

} // namespace

bool At3dxEntryPoints::IsComplete() const
{
    return WriteFlag && Read && Clear && GetNextLayer && VertexCount && GetAllFloatVertices && GetFace && FaceCount &&
           LayerCount && Start && Stop;
}

const std::vector<At3dxKind>& At3dxKinds()
{
    static const std::vector<At3dxKind> kinds = {
        // PLY is left out: this Assimp's reader never returns from a header cut short.
        {1, "obj"}, {3, "3ds"}, {4, "dae"}, {5, "fbx"}, {6, "off"}, {7, "gltf"}, {8, "glb"}, {9, "3mf"},
    };
    return kinds;
}

std::vector<int> At3dxKindsForPath(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::vector<int> codes;
    for (const At3dxKind& kind : At3dxKinds())
        if (extension == kind.extension)
            codes.push_back(kind.code);
    return codes;
}

bool LoadAt3dxLibrary(At3dxEntryPoints& entries)
{
    entries.WriteFlag = WriteFlag;
    entries.Read = Read;
    entries.Clear = Clear;
    entries.GetNextLayer = GetNextLayer;
    entries.VertexCount = VertexCount;
    entries.GetAllFloatVertices = GetAllFloatVertices;
    entries.GetFace = GetFace;
    entries.FaceCount = FaceCount;
    entries.LayerCount = LayerCount;
    entries.Start = Start;
    entries.Stop = Stop;
    return true;
}

void FreeAt3dxLibrary() { Stop(); }
