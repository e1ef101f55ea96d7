#include "foundation/services/k3dIGraphicsView.h"

#include <algorithm>
#include <utility>

utPixelRect WidenAndClip(const utPixelRect& rect, int width, int height)
{
    utPixelRect out;
    out.left = std::max(0, rect.left - 1);
    out.top = std::max(0, rect.top - 1);
    out.right = std::min(width, rect.right + 1);
    out.bottom = std::min(height, rect.bottom + 1);
    return out;
}

namespace {

std::vector<std::pair<const void*, k3dClickCallback>>& ClickCallbacks()
{
    static std::vector<std::pair<const void*, k3dClickCallback>> callbacks;
    return callbacks;
}

} // namespace

bool k3dRegisterClickCallback(const void* owner, k3dClickCallback callback)
{
    auto& callbacks = ClickCallbacks();
    if (!owner || !callback ||
        std::any_of(callbacks.begin(), callbacks.end(), [owner](const auto& c) { return c.first == owner; }))
        return false;
    callbacks.emplace_back(owner, std::move(callback));
    return true;
}

bool k3dUnregisterClickCallback(const void* owner)
{
    auto& callbacks = ClickCallbacks();
    const auto at =
        std::find_if(callbacks.begin(), callbacks.end(), [owner](const auto& c) { return c.first == owner; });
    if (at == callbacks.end())
        return false;
    callbacks.erase(at);
    return true;
}

void k3dNotifyClick(int x, int y, bool control)
{
    // A callback may unregister itself (or another) while it runs: call copies.
    const auto callbacks = ClickCallbacks();
    for (const auto& [owner, callback] : callbacks)
        callback(x, y, control);
}
