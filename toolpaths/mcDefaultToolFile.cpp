#include "toolpaths/mcDefaultToolFile.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/files/utDataFolders.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/FileArchiveStream.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kInfoMessage = 128;

// Whether the file at path holds exactly these bytes.
bool FileHolds(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size != bytes.size())
        return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> held(bytes.size());
    if (!in.read(held.data(), static_cast<std::streamsize>(held.size())))
        return bytes.empty() && in.eof();
    return std::equal(held.begin(), held.end(), bytes.begin(), bytes.end(),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

} // namespace

std::filesystem::path DefaultToolFilePath(std::string_view fileName)
{
    return GetToolpathDefaultsFolder() / std::string(fileName);
}

bool WriteDefaultToolFile(const std::filesystem::path& path, int version, std::initializer_list<const mcTool*> tools)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    bool written = false;
    try {
        MemoryArchiveStream bytes;
        {
            Archive ar(bytes, Archive::Store);
            ar << int32_t{version} << static_cast<int32_t>(tools.size());
            for (const mcTool* tool : tools)
                ar.WriteObject(tool);
        }
        // A Calculate saves the same tools again and again; a file already holding them is left
        // alone, since every replacement syncs the disk.
        if (FileHolds(path, bytes.Bytes()))
            return true;
        written = WriteFileAtomically(
            path, [&](ArchiveStream& stream) { stream.Write(bytes.Bytes().data(), bytes.Bytes().size()); });
    } catch (const std::exception&) {
        written = false; // the temporary file is gone; the old defaults stay as they were
    }
    if (!written)
        ShowMessage(mcFormatText("Error saving default tools\n%s", {path.string()}), kInfoMessage);
    return written;
}

mcDefaultTools ReadDefaultTools(const std::filesystem::path& path, const std::function<bool(int32_t version)>& knows,
                                const std::function<int(int32_t version, int32_t count)>& slots)
{
    mcDefaultTools read;
    FileArchiveStream stream;
    if (!stream.Open(path, FileArchiveStream::ReadOnly))
        return read; // no defaults yet
    try {
        Archive ar(stream, Archive::Load);
        int32_t version = 0, count = 0;
        ar >> version;
        if (!knows(version))
            return read;
        ar >> count;
        const int objects = slots(version, count);
        for (int i = 0; i < objects; ++i) {
            // The archive refuses a class that is no tool. A back reference names a tool read
            // before, which the list already owns: the form gets a copy of it.
            mcTool* tool = ar.ReadObjectAs<mcTool>();
            const bool repeated = tool && !ar.LastReadWasNew();
            if (repeated)
                read.tools.push_back(tool->Clone(tool->IsMetric()));
            else
                read.tools.emplace_back(tool);
            read.repeated.push_back(repeated);
        }
    } catch (const std::exception&) {
        read = {};
        ShowMessage(mcFormatText("Error loading default tools\n%s", {path.string()}), kInfoMessage);
    }
    return read;
}

std::vector<std::unique_ptr<mcTool>> ReadDefaultToolFile(const std::filesystem::path& path, int knownVersion,
                                                         int toolCount)
{
    return ReadDefaultTools(
               path, [=](int32_t version) { return version == knownVersion; },
               [=](int32_t, int32_t) { return toolCount; })
        .tools;
}
