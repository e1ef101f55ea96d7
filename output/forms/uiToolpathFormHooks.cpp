#include "output/forms/uiToolpathFormHooks.h"

#include <utility>

namespace {

uiToolpathFormHooks g_hooks;

} // namespace

uiToolpathFormHooks InstallToolpathFormHooks(uiToolpathFormHooks hooks)
{
    return std::exchange(g_hooks, std::move(hooks));
}

const uiToolpathFormHooks& GetToolpathFormHooks() { return g_hooks; }
