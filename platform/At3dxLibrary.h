#pragma once
// The outside 3D model reader as a table of its eleven entry points, filled here by an adapter
// over Assimp, which runs in a program of its own (calvora-modelreader, beside this one) so that
// a damaged file cannot take the caller down. The reader reads one file at a time into layers (one a mesh of the file, named
// after it) of float vertices and triangles of three vertex indices counted from 0; what it read
// stays until At3d_Clear. All texts are narrow. One user at a time, on one thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct At3dxEntryPoints {
    void (*WriteFlag)(int flag, int value) = nullptr;
    // Non-zero when the file was read as that kind (the double is a scale, always 1.0).
    int (*Read)(int kind, const char* path, double scale) = nullptr;
    void (*Clear)() = nullptr;
    // The layer after previous (none: the first), its name written into a buffer of
    // kAt3dxLayerNameSize characters; none after the last.
    void* (*GetNextLayer)(void* previous, char* name) = nullptr;
    int (*VertexCount)(const char* layer) = nullptr;
    // Three floats a vertex, for at most count vertices.
    void (*GetAllFloatVertices)(const char* layer, int count, float* xyz) = nullptr;
    // The three vertex indices of a face; zeros for a face the layer does not hold.
    void (*GetFace)(int face, const char* layer, int* indices) = nullptr;
    int (*FaceCount)(const char* layer) = nullptr;
    int (*LayerCount)() = nullptr;
    void (*Start)() = nullptr;
    void (*Stop)() = nullptr;

    // True when all eleven are there.
    bool IsComplete() const;
};

constexpr size_t kAt3dxLayerNameSize = 256;

// A model kind the reader takes and the file extension (lower case, without the dot) it reads.
struct At3dxKind {
    int code;
    const char* extension;
};
const std::vector<At3dxKind>& At3dxKinds();
// The kinds registered for a file's extension (case ignored), in order.
std::vector<int> At3dxKindsForPath(const std::string& path);

// Binds the library: fills every entry point; false (table untouched) when it is not there.
bool LoadAt3dxLibrary(At3dxEntryPoints& entries);
// Releases it; what was read is dropped.
void FreeAt3dxLibrary();

// The limits of one read: a read that crashes, is ended by a signal or passes either limit reads
// as nothing. Answers the limits it replaced.
struct At3dxLimits {
    std::chrono::milliseconds time{std::chrono::minutes(2)};
    uint64_t memoryBytes = uint64_t(4) << 30;
};
At3dxLimits SetAt3dxLimits(At3dxLimits limits);
