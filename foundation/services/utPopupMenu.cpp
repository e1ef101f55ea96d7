#include "foundation/services/utPopupMenu.h"

#include <utility>

namespace {
utPopupMenuHook& Hook()
{
    static utPopupMenuHook hook;
    return hook;
}
} // namespace

utPopupMenuHook InstallPopupMenuHook(utPopupMenuHook hook) { return std::exchange(Hook(), std::move(hook)); }

int TrackPopupMenu(int menuId, const utPixelPoint& at, const utPopupMenuState& state)
{
    return Hook() ? Hook()(menuId, at, state) : 0;
}
