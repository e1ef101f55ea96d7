/*
 * Keeps the one registered mirror as a plain pointer that it does not own or delete.
 */
#include "view2d/kcSelectionMirror.h"

namespace {

kcISelectionMirror* g_mirror = nullptr;

} // namespace

kcISelectionMirror* RegisterSelectionMirror(kcISelectionMirror* mirror)
{
    kcISelectionMirror* old = g_mirror;
    g_mirror = mirror;
    return old;
}

kcISelectionMirror* GetSelectionMirror() { return g_mirror; }
