/*
 * Reads 3D model files by running a separate program on each and parsing the mesh dump it leaves
 * in a temporary folder. LoadAt3dxLibrary hands out the functions below as a table, and they work
 * on one shared state. Start has to come before Read; a successful Read fills the layers, which
 * the query functions then find by name or walk in order. Those layers last until the next Read,
 * Clear or Stop, and queries made without them answer zero or null.
 */
#include "platform/At3dxLibrary.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "platform/ChildProcess.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

// What the reading program handed back of one mesh.
struct Layer {
    std::string name;
    std::vector<float> xyz;
    std::vector<uint32_t> faces; // three vertex indices a triangle
};

struct ReaderState {
    bool started = false;
    // Set as the last step of a successful Read and reset by Clear; the queries go by this, not by
    // whether layers is empty.
    bool read = false;
    // One name a mesh: its own, else "Layer n"; repeats get " 2", " 3", ... so that every
    // layer can be asked for by name.
    std::vector<Layer> layers;
    std::unordered_map<int, int> flags;
    At3dxLimits limits;
};

ReaderState& State()
{
    static ReaderState state;
    return state;
}

// The first exact match wins, which is enough because NameLayers has made the names distinct. The
// pointer is good only until the layers are next cleared or replaced.
const Layer* FindLayer(const char* name)
{
    ReaderState& state = State();
    if (!state.read || !name)
        return nullptr;
    for (const Layer& layer : state.layers)
        if (layer.name == name)
            return &layer;
    return nullptr;
}

// Each name is checked against those already given out, so earlier meshes keep theirs: "a", "a",
// "" become "a", "a 2", "Layer 3", while "a", "a", "a 2" become "a", "a 2", "a 2 2".
void NameLayers()
{
    std::vector<std::string> names;
    for (size_t i = 0; i < State().layers.size(); ++i) {
        std::string base = State().layers[i].name;
        if (base.empty())
            base = "Layer " + std::to_string(i + 1);
        // Cut to 248 characters, leaving 7 for a suffix and 1 for the terminator in the 256 of a
        // name buffer. A longer name would be cut in GetNextLayer and then not be found by
        // FindLayer.
        base = base.substr(0, kAt3dxLayerNameSize - 8);
        std::string name = base;
        for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); ++n)
            name = base + " " + std::to_string(n);
        names.push_back(name);
    }
    for (size_t i = 0; i < names.size(); ++i)
        State().layers[i].name = names[i];
}

// The reading program: beside this program, else the one this build made.
fs::path ReadingProgram()
{
    std::error_code error;
    const fs::path beside = fs::path(System::ExecutableFolder()) / "calvora-modelreader";
    if (fs::is_regular_file(beside, error))
        return beside;
#ifdef CALVORA_BUILT_MODEL_READER
    if (fs::is_regular_file(CALVORA_BUILT_MODEL_READER, error))
        return CALVORA_BUILT_MODEL_READER;
#endif
    // An empty path tells Read that there is no program to run.
    return {};
}

// Reads little-endian values from the bytes, never past their end.
class Bytes {
public:
    explicit Bytes(const std::vector<char>& bytes) : m_bytes(bytes) {}
    size_t Remaining() const { return m_bytes.size() - m_at; }
    // All or nothing: when too little is left, neither the value nor the position changes. The
    // position therefore stays within the bytes and Remaining cannot wrap around.
    bool Get(void* value, size_t size)
    {
        if (Remaining() < size)
            return false;
        std::memcpy(value, m_bytes.data() + m_at, size);
        m_at += size;
        return true;
    }
    bool U32(uint32_t& value) { return Get(&value, sizeof value); }

private:
    // Held by reference, so the vector must outlive the reader.
    const std::vector<char>& m_bytes;
    size_t m_at = 0;
};

// The meshes the reading program wrote, every count checked against what is there; false and
// nothing kept for a file that is not whole.
bool ParseMeshes(const std::vector<char>& bytes, std::vector<Layer>& layers)
{
    Bytes in(bytes);
    char magic[4];
    uint32_t version = 0, count = 0;
    // A mesh takes at least 12 bytes, for its name length, vertex count and face count, so 30
    // bytes left allow a count of 2 at most. Checking this first keeps a damaged count from
    // causing a huge allocation, and dividing avoids an overflowing product.
    if (!in.Get(magic, 4) || std::memcmp(magic, "CVMR", 4) != 0 || !in.U32(version) || version != 1 || !in.U32(count) ||
        count > in.Remaining() / 12)
        return false;
    std::vector<Layer> read(count);
    for (Layer& layer : read) {
        uint32_t length = 0, vertices = 0, faces = 0;
        if (!in.U32(length) || length > in.Remaining())
            return false;
        layer.name.resize(length);
        // The result can be ignored here, as the length was compared with the remaining bytes just
        // above; the two array reads below rely on the same kind of check.
        in.Get(layer.name.data(), length);
        if (!in.U32(vertices) || vertices > in.Remaining() / 12)
            return false;
        layer.xyz.resize(size_t(vertices) * 3);
        in.Get(layer.xyz.data(), layer.xyz.size() * sizeof(float));
        if (!in.U32(faces) || faces > in.Remaining() / 12)
            return false;
        layer.faces.resize(size_t(faces) * 3);
        in.Get(layer.faces.data(), layer.faces.size() * sizeof(uint32_t));
    }
    if (in.Remaining() != 0)
        return false;
    // Handed over only once the whole input has passed, so a failure halfway leaves the caller's
    // layers as they were.
    layers = std::move(read);
    return true;
}

// "Part.OBJ" gives "obj"; a path without an extension gives an empty string, which matches no
// kind.
std::string LowerExtension(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

void Start() { State().started = true; }

// The started mark, the flags and the limits stay, so another Read can follow without a new Start.
void Clear()
{
    State().read = false;
    State().layers.clear();
}

void Stop()
{
    Clear();
    State().started = false;
    State().flags.clear();
}

void WriteFlag(int flag, int value) { State().flags[flag] = value; }

// The file is read by the reading program in a process of its own, within the time and memory
// limits: a file that crashes the outside library, or runs it past a limit, reads as nothing.
int Read(int kind, const char* path, double)
{
    // Done before any check, so a failed read cannot leave the previous file's layers on show.
    Clear();
    ReaderState& state = State();
    const std::vector<At3dxKind>& kinds = At3dxKinds();
    const auto known = std::find_if(kinds.begin(), kinds.end(), [kind](const At3dxKind& k) { return k.code == kind; });
    // A file whose extension is not the kind's is not guessed at from its content.
    if (!state.started || !path || known == kinds.end() || LowerExtension(path) != known->extension)
        return 0;
    const fs::path program = ReadingProgram();
    const System::TemporaryFolderScope scratch("calvora-model-");
    std::error_code error;
    const fs::path file = fs::absolute(path, error);
    if (program.empty() || scratch.path.empty() || error)
        return 0;
    const fs::path out = scratch.path / "meshes.bin";
    // Shifting by 20 turns bytes into mebibytes: the default of 4 GiB becomes 4096. Anything under
    // one mebibyte is raised to 1 so that 0 is not passed on.
    const uint64_t mebibytes = std::max<uint64_t>(state.limits.memoryBytes >> 20, 1);
    const ChildProcessResult run =
        RunChildProcess(program.string(), {file.string(), known->extension, out.string(), std::to_string(mebibytes)},
                        scratch.path, state.limits.time);
    if (run.status != ChildProcessResult::Exited || run.exitCode != 0)
        return 0;
    std::ifstream in(out, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!ParseMeshes(bytes, state.layers))
        return 0;
    NameLayers();
    state.read = true;
    return 1;
}

int LayerCount() { return State().read ? int(State().layers.size()) : 0; }

// The handle is a number and must not be dereferenced. Null gives the first layer and handle 1;
// with two layers, passing handle 2 ends the walk.
void* GetNextLayer(void* previous, char* name)
{
    // A layer is known by its position plus one, so that none is never a layer.
    const size_t next = reinterpret_cast<size_t>(previous);
    ReaderState& state = State();
    if (!state.read || next >= state.layers.size())
        return nullptr;
    if (name) {
        std::strncpy(name, state.layers[next].name.c_str(), kAt3dxLayerNameSize - 1);
        // strncpy adds no terminator when the text fills the space it is given.
        name[kAt3dxLayerNameSize - 1] = '\0';
    }
    return reinterpret_cast<void*>(next + 1);
}

int VertexCount(const char* layer)
{
    const Layer* found = FindLayer(layer);
    return found ? int(found->xyz.size() / 3) : 0;
}

int FaceCount(const char* layer)
{
    const Layer* found = FindLayer(layer);
    return found ? int(found->faces.size() / 3) : 0;
}

void GetAllFloatVertices(const char* layer, int count, float* xyz)
{
    const Layer* found = FindLayer(layer);
    if (!found || !xyz)
        return;
    // A negative count copies nothing, and a count of 10 on a layer of 4 vertices copies 12
    // floats, leaving the rest of the buffer untouched.
    const size_t n = std::min(size_t(std::max(count, 0)) * 3, found->xyz.size());
    std::copy_n(found->xyz.begin(), n, xyz);
}

void GetFace(int face, const char* layer, int* indices)
{
    if (!indices)
        return;
    // Zeroed first, so the early return below still leaves defined indices.
    indices[0] = indices[1] = indices[2] = 0;
    const Layer* found = FindLayer(layer);
    if (!found || face < 0 || size_t(face) >= found->faces.size() / 3)
        return;
    // Indices too large for an int are held at INT32_MAX instead of turning negative.
    for (int k = 0; k < 3; ++k)
        indices[k] = int(std::min<uint32_t>(found->faces[3 * size_t(face) + k], INT32_MAX));
}

} // namespace

bool At3dxEntryPoints::IsComplete() const
{
    return WriteFlag && Read && Clear && GetNextLayer && VertexCount && GetAllFloatVertices && GetFace && FaceCount &&
           LayerCount && Start && Stop;
}

// Read looks a kind up by its code, not its position, so gaps in the codes do no harm. Extensions
// must be lower case here, as they are compared with the output of LowerExtension.
const std::vector<At3dxKind>& At3dxKinds()
{
    static const std::vector<At3dxKind> kinds = {
        // PLY is left out: this Assimp's reader never returns from a header cut short.
        {1, "obj"}, {3, "3ds"}, {4, "dae"}, {5, "fbx"},  {6, "off"},  {7, "gltf"},
        {8, "glb"}, {9, "3mf"}, {10, "x"},  {11, "dxf"}, {12, "lwo"},
    };
    return kinds;
}

std::vector<int> At3dxKindsForPath(const std::string& path)
{
    const std::string extension = LowerExtension(path);
    std::vector<int> codes;
    for (const At3dxKind& kind : At3dxKinds())
        if (extension == kind.extension)
            codes.push_back(kind.code);
    return codes;
}

// Binding succeeds even without the reading program, since the entries are functions of this file;
// its absence shows when Read returns 0.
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

// A table filled earlier stays bound, but Start is needed before Read works again.
void FreeAt3dxLibrary() { Stop(); }

// Takes effect at the next Read and outlasts Stop; passing the returned value back restores the
// former limits.
At3dxLimits SetAt3dxLimits(At3dxLimits limits) { return std::exchange(State().limits, limits); }
