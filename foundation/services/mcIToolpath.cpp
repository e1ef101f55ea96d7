/*
 * Forwards toolpath look-ups and 3D redraw requests to the hooks held in one process-wide slot; an
 * empty hook gives nullptr or no redraw.
 */
#include "foundation/services/mcIToolpath.h"

#include <utility>

namespace {
mcToolpathHooks& Hooks()
{
    static mcToolpathHooks hooks;
    return hooks;
}
} // namespace

mcToolpathHooks InstallToolpathHooks(mcToolpathHooks hooks)
{
    // Taken out first so that the caller can reinstall the old set later.
    mcToolpathHooks old = std::move(Hooks());
    Hooks() = std::move(hooks);
    return old;
}

mcIToolpath* FindToolpath(const GUID& id) { return Hooks().findToolpath ? Hooks().findToolpath(id) : nullptr; }

void Redraw3dView()
{
    if (Hooks().redraw3dView)
        Hooks().redraw3dView();
}
