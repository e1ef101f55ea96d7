/*
 * Reads and writes tool lists as a version, a count and one archive object per tool, and derives
 * each tool's group path from the markers in the list. Load and Save wrap the archive functions
 * ReadTools and WriteTools, turning exceptions into a message and the answer false. Group paths
 * are rebuilt after a successful load, because they depend on the order of the whole list.
 */
#include "tools/mcToolDatabase.h"

#include <exception>
#include <string>

#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "platform/AtomicFile.h"
#include "platform/FileArchiveStream.h"

namespace {

// Flags of a plain information message.
constexpr unsigned kInfoMessage = 128;

void ShowFileError(const char* key, const std::filesystem::path& path)
{
    ShowMessage(mcFormatText(mcLoadStringByKey(key), {path.string()}), kInfoMessage);
}

} // namespace

mcToolDatabase::~mcToolDatabase() = default;

void mcToolDatabase::WriteTools(Archive& ar, const mcToolList& list)
{
    ar << kFileVersion << static_cast<int32_t>(list.size());
    for (const std::unique_ptr<mcTool>& tool : list)
        ar.WriteObject(tool.get());
}

bool mcToolDatabase::ReadTools(Archive& ar, mcToolList& list)
{
    int32_t version = 0;
    ar >> version;
    // Answered before the count is read, as a newer layout may differ from here on. A negative
    // version is broken data and throws instead.
    if (version > kFileVersion)
        return false;
    if (version < 0)
        throw SerializeError("mcToolDatabase::Serialize - wrong version");
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw SerializeError("mcToolDatabase::Serialize - bad count");
    for (int32_t i = 0; i < count; ++i) {
        SerialObject* object = ar.ReadObject(mcTool::ThisClass());
        // Every record must be a tool of its own: a null or a reference back to a tool already
        // in the list would leave a hole or a tool owned twice.
        if (!object || !ar.LastReadWasNew())
            throw ArchiveError(ArchiveError::BadIndex, "mcToolDatabase: tool record expected");
        // The list takes ownership only after the record has passed both checks. Tools added
        // earlier stay in the list when a later record throws.
        list.emplace_back(static_cast<mcTool*>(object));
    }
    return true;
}

bool mcToolDatabase::Load(mcToolList& list, const std::filesystem::path& path)
{
    FileArchiveStream stream;
    if (!stream.Open(path, FileArchiveStream::ReadOnly))
        return false;
    try {
        // Declared inside the try block, so the archive is destroyed before the stream is closed
        // below.
        Archive ar(stream, Archive::Load);
        if (!ReadTools(ar, list)) {
            ShowMessage("ERROR: Tooldatabase written by later version of program", kInfoMessage);
            return false;
        }
    } catch (const std::exception&) {
        ShowFileError("IDS_TOOLDB_LOAD_ERROR", path);
        return false;
    }
    stream.Close();
    AssignGroupPaths();
    return true;
}

bool mcToolDatabase::LoadFile(const std::filesystem::path& path)
{
    // Emptied before the file is opened, so a failed load does not bring the old tools back.
    m_tools.clear();
    return Load(m_tools, path);
}

bool mcToolDatabase::Save(const mcToolList& list, const std::filesystem::path& path)
{
    bool written = false;
    try {
        // An exception that leaves this call ends in the same message as the answer false.
        written = WriteFileAtomically(path, [&list](ArchiveStream& stream) {
            Archive ar(stream, Archive::Store);
            WriteTools(ar, list);
        });
    } catch (const std::exception&) {
        written = false;
    }
    if (!written)
        ShowFileError("IDS_TOOLDB_SAVE_ERROR", path);
    return written;
}

bool mcToolDatabase::SaveFile(const std::filesystem::path& path) { return Save(m_tools, path); }

void mcToolDatabase::AssignGroupPaths()
{
    // Works as a stack of the groups open at the current tool, outermost at the front.
    std::vector<std::string> groups;
    for (const std::unique_ptr<mcTool>& tool : m_tools) {
        const int kind = tool->GetToolType();
        if (kind == ToolGroupBegin) {
            groups.push_back(tool->GetName().value_or(std::string()));
        } else if (kind == ToolGroupEnd) {
            if (!groups.empty())
                groups.pop_back();
        } else {
            std::string path;
            for (const std::string& name : groups) {
                // The address comparison keeps the separator when outer names are empty: groups ""
                // and "A" give " | A", so the depth stays visible. Testing the path alone would
                // give "A".
                if (!path.empty() || &name != &groups.front())
                    path += " | ";
                path += name;
            }
            tool->SetGroupPath(path);
        }
    }
}
