#include "toolpaths/mcEditingDialogs.h"

#include <utility>

#include "toolpaths/mcToolpath.h"

namespace {
mcEditingDialogTable& Table()
{
    static mcEditingDialogTable table;
    return table;
}
} // namespace

mcEditingDialogTable InstallEditingDialogs(mcEditingDialogTable table)
{
    return std::exchange(Table(), std::move(table));
}

bool RegisterEditingDialog(std::string_view formName, mcEditingDialogEntry entry)
{
    if (formName.empty())
        return false;
    Table().insert_or_assign(std::string(formName), std::move(entry));
    return true;
}

bool UnregisterEditingDialog(std::string_view formName)
{
    auto at = Table().find(formName);
    if (at == Table().end())
        return false;
    Table().erase(at);
    return true;
}

const mcEditingDialogEntry* FindEditingDialog(std::string_view formName)
{
    auto at = Table().find(formName);
    return at == Table().end() ? nullptr : &at->second;
}

const mcEditingDialogEntry* FindEditingDialog(mcToolpath* toolpath)
{
    if (!toolpath)
        return nullptr;
    return FindEditingDialog(std::string(toolpath->GetString("EditingDialog", "", false)));
}
