#pragma once
// What the 2D view's library installs in the libraries below it: the factory of the document's
// drawing tools (the select, pan, zoom, shape and arc tools of this library, stand-ins for the
// tools still to come) and the preference hook that keeps the nudge distances; it reads the snap
// manager's settings. Start-up calls this once.

#include <memory>

#include "document/kcCadTool.h"

void RegisterView2dServices();

// The tool of a table entry as this library makes it: the select tool for "kcSelectTool", the
// tools of this library by their class names, a stand-in of the base for the others. Each tool
// snaps through the snap manager.
std::unique_ptr<kcCadTool> MakeView2dTool(const kcCadToolEntry& entry, KorvaneCadDoc* document);
