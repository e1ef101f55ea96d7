/*
 * Turns found files into entries that carry a command id; the list owns them, so a returned
 * pointer holds while the list grows but not after RemoveAll or an AddFile that ran out of memory.
 */
#include "foundation/files/utFFL.h"

#include <new>

#include "foundation/services/SystemServices.h"

utFFL_FileData* utFFL::AddFile(const utDirRead::Entry& found, int commandId)
{
    try {
        auto data = std::make_unique<utFFL_FileData>();
        std::string fileName = FileNameOfPath(found.path);
        // "a.tar.gz" splits into "a.tar" and ".gz"; without a dot, substr takes the whole name.
        size_t dot = fileName.rfind('.');
        data->name = fileName.substr(0, dot);
        data->extension = dot == std::string::npos ? std::string() : fileName.substr(dot);
        data->fullName = data->name + data->extension;
        data->path = found.path;
        data->commandId = commandId;
        m_files.push_back(std::move(data));
        return m_files.back().get();
    } catch (const std::bad_alloc&) {
        RemoveAll();
        return nullptr;
    }
}

utFFL_FileData* utFFL::FindByCommandId(int commandId) const
{
    for (const auto& file : m_files) {
        if (file->commandId == commandId)
            return file.get();
    }
    return nullptr;
}
