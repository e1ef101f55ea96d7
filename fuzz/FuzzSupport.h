#pragma once
// What the fuzz targets share: the stored classes registered once, and a scratch file for readers
// that only open paths.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "geometry/GeometryClasses.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace fuzz {

inline void RegisterOnce()
{
    static const bool done = (RegisterGeometryClasses(), true);
    (void)done;
}

// A file in a private temporary folder holding the input, rewritten for every run; the folder
// goes when the target ends.
inline std::filesystem::path ScratchFile(const char* name, const uint8_t* data, size_t size)
{
    static const System::TemporaryFolderScope folder("calvora-fuzz-");
    const std::filesystem::path file = folder.path / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

// Every message box of a failed read answers its default without a window.
class SilentMessages : public MessageHandler {
public:
    int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return IDOK; }
};

// The bytes of a file, to hold against the input: readers of paths only read.
inline std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Up to count object records read in a row from the bytes (so that back references between them
// are tried too), each owned once; reading stops at the first error.
inline std::vector<std::unique_ptr<SerialObject>> ReadObjects(const uint8_t* data, size_t size, int count)
{
    MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
    Archive ar(stream, Archive::Load);
    std::vector<std::unique_ptr<SerialObject>> owned;
    try {
        for (int i = 0; i < count; ++i) {
            SerialObject* object = ar.ReadObject();
            if (object && ar.LastReadWasNew())
                owned.emplace_back(object);
        }
    } catch (const std::exception&) {
    }
    return owned;
}

} // namespace fuzz
