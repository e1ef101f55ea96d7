#pragma once
// What the drawing asks of a calculated toolpath and of the program-wide toolpath manager. The
// toolpath subsystem implements mcIToolpath and installs the look-up at start-up; until it does,
// FindToolpath answers none, so previews and outlines draw and move nothing of toolpaths.

#include <functional>

#include "platform/Guid.h"

class geMatrix3;

class mcIToolpath {
public:
    virtual ~mcIToolpath() = default;
    // Whether the toolpath is shown (in the 3D view's display list and flagged visible).
    virtual bool IsVisible() const = 0;
    // Maps every move of the toolpath's move buffer through the matrix.
    virtual void Transform2D(const geMatrix3& m) = 0;
};

struct mcToolpathHooks {
    std::function<mcIToolpath*(const GUID&)> findToolpath; // the manager's toolpath of that id
    std::function<void()> redraw3dView;                    // the active document's 3D view
};

// Replaces the installed hooks and returns the old ones.
mcToolpathHooks InstallToolpathHooks(mcToolpathHooks hooks);
// The program-wide manager's toolpath with that id; none when there is none or nothing is installed.
mcIToolpath* FindToolpath(const GUID& id);
// Asks the active document's 3D view to redraw; nothing until installed.
void Redraw3dView();
