/*
 * Keeps the one set of hooks, which Install swaps whole and Installed lends by reference.
 */
#include "foundation/settings/AppDefaultsServices.h"

#include <utility>

namespace {
AppDefaultsServices::Hooks g_hooks;
} // namespace

namespace AppDefaultsServices {
Hooks Install(Hooks hooks) { return std::exchange(g_hooks, std::move(hooks)); }
const Hooks& Installed() { return g_hooks; }
} // namespace AppDefaultsServices
