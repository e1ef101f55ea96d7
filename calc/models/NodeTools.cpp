#include "calc/models/NodeTools.h"

#include <cstdlib>

#include "foundation/files/utResource.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

bool HoldsPackage(const fs::path& folder, const std::string& package)
{
    std::error_code error;
    return !folder.empty() && fs::is_regular_file(folder / "node_modules" / package / "package.json", error);
}

} // namespace

fs::path FindNodeToolsFolder(const std::string& package)
{
    if (const char* set = std::getenv("CALVORA_NODE_TOOLS"))
        return HoldsPackage(set, package) ? fs::path(set) : fs::path();
    const fs::path beside = fs::path(System::ExecutableFolder()) / "node-tools";
    if (HoldsPackage(beside, package))
        return beside;
#ifdef CALVORA_SOURCE_NODE_TOOLS
    if (HoldsPackage(CALVORA_SOURCE_NODE_TOOLS, package))
        return CALVORA_SOURCE_NODE_TOOLS;
#endif
    return {};
}

fs::path FindResourceScript(const std::string& relativePath)
{
    for (const fs::path& folder : ProgramResourceFolders()) {
        std::error_code error;
        const fs::path script = folder / relativePath;
        if (fs::is_regular_file(script, error))
            return script;
    }
    return {};
}
