#pragma once
// What the fuzz targets share: the stored classes registered once, and a scratch file for readers
// that only open paths.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "geometry/GeometryClasses.h"
#include "platform/System.h"

namespace fuzz {

inline void RegisterOnce()
{
    static const bool done = (RegisterGeometryClasses(), true);
    (void)done;
}

// A file in a private temporary folder holding the input, rewritten for every run.
inline std::filesystem::path ScratchFile(const char* name, const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = System::MakeTemporaryFolder("calvora-fuzz-");
    const std::filesystem::path file = folder / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

} // namespace fuzz
