#pragma once
// A window of the user interface as the layers below it see one: an opaque handle that only the
// user-interface code, which made it, turns back into its window. Null is no window.

struct PlatformWindow; // never defined below the user interface
using WindowHandle = PlatformWindow*;
