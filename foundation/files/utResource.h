#pragma once
// The program's embedded resources, as files of the resources/ folder: a resource of a type and
// a name is the file <type>/<name> in its module's folder. The program's own module is its
// resources/ folder beside the executable, else the source tree's (for builds run in place);
// a language library or another module is any folder laid out the same way.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <vector>

// Where the program's own resources are looked for, in order.
std::vector<std::filesystem::path> ProgramResourceFolders();

class utResource {
public:
    // Finds the resource in the module (an empty path: the program's own), records its size and
    // loads it when the size is not 0; returns the loaded bytes, or none (nothing found, an empty
    // resource, or one that could not be read).
    const std::vector<uint8_t>* Load(const std::filesystem::path& module, const std::string& name,
                                     const std::string& type);
    // A resource known by number: the number is its name.
    const std::vector<uint8_t>* Load(const std::filesystem::path& module, unsigned id, const std::string& type)
    {
        return Load(module, std::to_string(id), type);
    }

    bool IsLoaded() const { return m_loaded; }
    uint64_t GetSize() const { return m_size; }
    // A copy of the loaded bytes; none when nothing is loaded or memory cannot be had.
    std::unique_ptr<std::vector<uint8_t>> CopyToGlobal() const;
    // A stream over a copy of the bytes, which it owns; none when nothing is loaded or memory
    // cannot be had.
    std::unique_ptr<std::istream> CreateStream() const;

private:
    std::vector<uint8_t> m_data;
    uint64_t m_size = 0;
    bool m_loaded = false;
};
