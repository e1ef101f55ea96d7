/*
 * Holds one process-wide set of callbacks behind a mutex and answers each query through a copy of
 * that set, with a default when a callback is empty.
 */
#include "shapes/shpSelectionHooks.h"

#include <mutex>
#include <utility>

#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContourGroupList.h"

namespace {

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

shpSelectionHooks& Installed()
{
    static shpSelectionHooks hooks;
    return hooks;
}

// Callers run the hooks on this copy after the lock is released, so a hook may itself call these
// functions without deadlock, and a replacement cannot destroy a callback while it runs.
shpSelectionHooks Current()
{
    std::lock_guard lock(Lock());
    return Installed();
}

} // namespace

shpSelectionHooks InstallShapeSelectionHooks(shpSelectionHooks hooks)
{
    std::lock_guard lock(Lock());
    return std::exchange(Installed(), std::move(hooks));
}

bool ShapeJobIsOpen()
{
    const shpSelectionHooks hooks = Current();
    return hooks.hasDocument && hooks.hasDocument();
}

bool ShapeActiveComponent(GUID& id)
{
    const shpSelectionHooks hooks = Current();
    return hooks.activeComponent && hooks.activeComponent(id);
}

bool ShapeJobIsMetric()
{
    const shpSelectionHooks hooks = Current();
    return hooks.isMetric ? hooks.isMetric() : IsMetric();
}

std::unique_ptr<kdContourGroupList> ShapeSelectionGroups(double joinTolerance)
{
    const shpSelectionHooks hooks = Current();
    return hooks.selection ? hooks.selection(joinTolerance) : nullptr;
}
