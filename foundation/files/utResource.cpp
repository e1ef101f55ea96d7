/*
 * Reads a resource file whole into memory and gives out its bytes, directly or as copies. Load
 * finds the file, checks its size and fills the buffer; CopyToGlobal and CreateStream then work
 * from that buffer. Each Load reuses the same buffer, so the pointer from an earlier Load does not
 * keep the earlier contents.
 */
#include "foundation/files/utResource.h"

#include <fstream>
#include <new>
#include <sstream>
#include <system_error>

#include "foundation/files/utDataFolders.h"

namespace fs = std::filesystem;

std::vector<fs::path> ProgramResourceFolders()
{
    std::vector<fs::path> folders{fs::path(GetProgramFolder()) / "resources"};
#ifdef CALVORA_SOURCE_RESOURCES
    folders.emplace_back(CALVORA_SOURCE_RESOURCES);
#endif
    return folders;
}

namespace {

// The file of the resource: in the module, or in the first of the program's folders that has it.
fs::path FindResourceFile(const fs::path& module, const std::string& name, const std::string& type)
{
    // A name or type that leaves its folder is no resource.
    const fs::path relative = fs::path(type) / name;
    if (type.empty() || name.empty() || relative.is_absolute() || relative.lexically_normal() != relative)
        return {};
    // A given module replaces the program's folders; there is no falling back to them when it
    // lacks the resource.
    const std::vector<fs::path> folders = module.empty() ? ProgramResourceFolders() : std::vector<fs::path>{module};
    for (const fs::path& folder : folders) {
        std::error_code error;
        const fs::path file = folder / relative;
        if (fs::is_regular_file(file, error))
            return file;
    }
    return {};
}

} // namespace

const std::vector<uint8_t>* utResource::Load(const fs::path& module, const std::string& name, const std::string& type)
{
    // Reset first, so that a failed Load does not leave the previous resource looking loaded.
    m_data.clear();
    m_size = 0;
    m_loaded = false;
    const fs::path file = FindResourceFile(module, name, type);
    if (file.empty())
        return nullptr;
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    if (error)
        return nullptr;
    // Kept even if reading fails below, so a size above 0 does not prove that bytes are there;
    // IsLoaded does.
    m_size = size;
    if (m_size == 0)
        return nullptr;
    try {
        std::ifstream in(file, std::ios::binary);
        m_data.resize(static_cast<size_t>(m_size));
        // Also fails when the file did not open or has become shorter than the size just taken; a
        // partial read is thrown away.
        if (!in.read(reinterpret_cast<char*>(m_data.data()), static_cast<std::streamsize>(m_data.size()))) {
            m_data.clear();
            return nullptr;
        }
    } catch (const std::exception&) {
        m_data.clear();
        return nullptr;
    }
    m_loaded = true;
    return &m_data;
}

std::unique_ptr<std::vector<uint8_t>> utResource::CopyToGlobal() const
{
    if (!m_loaded)
        return nullptr;
    try {
        return std::make_unique<std::vector<uint8_t>>(m_data);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<std::istream> utResource::CreateStream() const
{
    if (!m_loaded)
        return nullptr;
    try {
        // Built from the byte range, so zero bytes inside the data are kept, and a later Load does
        // not disturb the stream.
        return std::make_unique<std::istringstream>(std::string(m_data.begin(), m_data.end()), std::ios::binary);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
