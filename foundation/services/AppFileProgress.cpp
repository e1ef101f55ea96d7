/*
 * Keeps one replaceable step hook, which StepFileProgress calls if it is set and otherwise does
 * nothing.
 */
#include "foundation/services/AppFileProgress.h"

#include <utility>

namespace {
utFileProgressHooks g_fileProgressHooks;
} // namespace

utFileProgressHooks InstallFileProgressHooks(utFileProgressHooks hooks)
{
    return std::exchange(g_fileProgressHooks, std::move(hooks));
}

void StepFileProgress()
{
    if (g_fileProgressHooks.step)
        g_fileProgressHooks.step();
}
