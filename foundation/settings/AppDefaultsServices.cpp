#include "foundation/settings/AppDefaultsServices.h"

namespace {
AppDefaultsServices::Hooks g_hooks;
} // namespace

namespace AppDefaultsServices {
void Install(Hooks hooks) { g_hooks = std::move(hooks); }
const Hooks& Installed() { return g_hooks; }
} // namespace AppDefaultsServices
