// calvora-modelreader: reads one outside 3D model file with Assimp and writes its triangle meshes
// into a file of our own form, for the program to read back. It runs as a child of the program so
// that a file which crashes Assimp, or makes it eat memory or time, takes only this process down.
//
//   calvora-modelreader <model file> <extension> <output file> <memory limit in MiB>
//
// Only the loader Assimp has for the extension is used: a file is never handed to a loader
// chosen by its content. Exit status 0: the output holds the meshes; 1: the file was not read
// (why on standard error); 2: wrong arguments; 3: the output could not be written.
//
// The output, little-endian: "CVMR", a uint32 version (1), a uint32 mesh count, then each mesh:
// a uint32 name length and the name's bytes, a uint32 vertex count and three floats a vertex, a
// uint32 triangle count and three uint32 vertex indices a triangle.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/mesh.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer reserves terabytes of address space up front, so an address-space limit
// would stop it from starting: the resident size is watched instead.
void LimitMemory(uint64_t bytes)
{
    std::thread([bytes] {
        const long page = sysconf(_SC_PAGESIZE);
        for (;;) {
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                unsigned long size = 0, resident = 0;
                const bool got = std::fscanf(f, "%lu %lu", &size, &resident) == 2;
                std::fclose(f);
                if (got && uint64_t(resident) * uint64_t(page) > bytes) {
                    std::fputs("memory limit reached\n", stderr);
                    _exit(1);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }).detach();
}
#else
void LimitMemory(uint64_t bytes)
{
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}
#endif

class Output {
public:
    explicit Output(const char* path) : m_file(std::fopen(path, "wb")) {}
    ~Output()
    {
        if (m_file)
            std::fclose(m_file);
    }
    bool IsOpen() const { return m_file != nullptr; }
    void Bytes(const void* data, size_t size)
    {
        if (m_ok && size > 0)
            m_ok = std::fwrite(data, 1, size, m_file) == size;
    }
    void U32(uint32_t value) { Bytes(&value, sizeof value); }
    void F32(float value) { Bytes(&value, sizeof value); }
    bool Close()
    {
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        return m_ok && closed;
    }

private:
    std::FILE* m_file;
    bool m_ok = true;
};

uint32_t TriangleCount(const aiMesh& mesh)
{
    uint32_t count = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        count += mesh.mFaces[f].mNumIndices == 3 ? 1 : 0;
    return count;
}

void WriteMesh(Output& out, const aiMesh& mesh)
{
    const std::string name(mesh.mName.C_Str());
    out.U32(uint32_t(name.size()));
    out.Bytes(name.data(), name.size());
    out.U32(mesh.mNumVertices);
    for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
        out.F32(mesh.mVertices[i].x);
        out.F32(mesh.mVertices[i].y);
        out.F32(mesh.mVertices[i].z);
    }
    out.U32(TriangleCount(mesh));
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        if (mesh.mFaces[f].mNumIndices == 3)
            for (int k = 0; k < 3; ++k)
                out.U32(mesh.mFaces[f].mIndices[k]);
}

int Run(const char* modelPath, const std::string& extension, const char* outputPath)
{
    Assimp::Importer importer;
    if (extension.empty() || !importer.IsExtensionSupported("." + extension)) {
        std::fprintf(stderr, "no reader for .%s files\n", extension.c_str());
        return 1;
    }
    // Points and lines are not surfaces: they are left out of the meshes.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene* scene = importer.ReadFile(modelPath, aiProcess_Triangulate | aiProcess_SortByPType);
    if (!scene) {
        std::fprintf(stderr, "%s\n", importer.GetErrorString());
        return 1;
    }
    Output out(outputPath);
    if (!out.IsOpen())
        return 3;
    out.Bytes("CVMR", 4);
    out.U32(1);
    out.U32(scene->mNumMeshes);
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        WriteMesh(out, *scene->mMeshes[i]);
    return out.Close() ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    char* end = nullptr;
    const unsigned long long mebibytes = std::strtoull(argv[4], &end, 10);
    if (!end || *end != '\0')
        return 2;
    if (mebibytes > 0)
        LimitMemory(uint64_t(mebibytes) << 20);
    int status = 1;
    try {
        status = Run(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fputs("the reader failed\n", stderr);
    }
    std::fflush(stderr);
    // Nothing is left to free that matters: leave without the exit-time checks of a checked build.
    _exit(status);
}
