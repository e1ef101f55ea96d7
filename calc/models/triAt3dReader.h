#pragma once
// The binding of the outside model reader for one import: Load binds the library and starts it
// (only when every entry point is there), Unload stops and releases it and puts the
// floating-point environment back as it was before Load, whatever the library did to it.
// triImportAt3dModel runs a whole import through a binding.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cfenv>

#include "platform/At3dxLibrary.h"

class triModel;

// How the outside model reader's library is had: load fills the table (false: the library is not
// there), release lets it go. The default is the program's own reader.
struct triAt3dLibrary {
    std::function<bool(At3dxEntryPoints&)> load;
    std::function<void()> release;
};

class triAt3dReader {
public:
    using Library = triAt3dLibrary;

    triAt3dReader();
    explicit triAt3dReader(Library library);
    // Unloads a binding still held.
    ~triAt3dReader();
    triAt3dReader(const triAt3dReader&) = delete;
    triAt3dReader& operator=(const triAt3dReader&) = delete;

    // Saves the floating-point environment, binds the library and, when all eleven entry points
    // are there, calls At3d_Start once; with one missing the library is released again at once.
    void Load();
    // With a binding: At3d_Stop, then the library released. In every case after a Load, the saved
    // floating-point environment is restored.
    void Unload();
    // Whether the library is bound (the module handle is there).
    bool IsBound() const { return m_bound; }
    const At3dxEntryPoints& GetEntryPoints() const { return m_entries; }

private:
    Library m_library;
    At3dxEntryPoints m_entries;
    bool m_bound = false;
    bool m_saved = false;
    std::fenv_t m_environment{};
};

// Why triImportAt3dModel gave no model.
enum class triAt3dFailure {
    None,
    NotBound,    // the library could not be bound
    PathTooLong, // the path does not fit the reader's kAt3dxMaxPathBytes
    NotRead,     // no kind read the file
    Raised,      // the reader threw while reading
    NoMesh,      // no layer held both vertices and faces
};
// The longest path (in bytes, without its terminator) the reader takes.
constexpr size_t kAt3dxMaxPathBytes = 259;

// Imports a model through a binding: binds it, sets the flags 62, 133, 77, 91 and 87 to 0,
// refuses a path longer than kAt3dxMaxPathBytes,
// reads the file as each of the kinds in turn until one succeeds, makes a mesh of every layer
// with vertices and faces (named after the layer), clears the reader, computes face normals,
// names the model after the file and unbinds. None, with *error saying why when given, when the
// library cannot be bound, no kind reads the file, the reader throws, or no mesh was made.
// Counts and indices the library answers are checked: a layer that names a vertex it does not
// hold is left out.
std::unique_ptr<triModel> triImportAt3dModel(const std::string& path, const std::vector<int>& kinds,
                                             triAt3dReader& reader, std::string* error = nullptr,
                                             triAt3dFailure* failure = nullptr);
