#pragma once
// The popup menus of the resources as the document opens them. The application installs the
// menu window; until it does, no menu shows and nothing is chosen.

#include <functional>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"

// Shows the menu of the resource id at the pixel, with check marks at the item ids, and answers
// the id of the item chosen, or 0 when the menu was dismissed.
using kcPopupMenuHook = std::function<int(int menuId, const utPixelPoint& at, const std::vector<int>& checked)>;
// Installs the hook (none brings back the absent menu) and answers the one it replaced.
kcPopupMenuHook InstallPopupMenuHook(kcPopupMenuHook hook);
int TrackPopupMenu(int menuId, const utPixelPoint& at, const std::vector<int>& checked);
