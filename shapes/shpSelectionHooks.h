#pragma once
// What the shape calculation needs of the open job, which lives above the shapes: whether a job is
// open, the component being edited, the job's units and the selection as contour groups. The
// job document installs these; until it does, there is no job and no selection.

#include <functional>
#include <memory>

#include "platform/Guid.h"

class kdContourGroupList;

struct shpSelectionHooks {
    std::function<bool()> hasDocument;             // a job is open
    std::function<bool(GUID& id)> activeComponent; // true, with its id, while a component is edited
    std::function<bool()> isMetric;                // the job's units; the program's flag until set
    // The selected closed vectors at the joining tolerance: one group per outer boundary with its
    // direct holes, or one group per contour when they overlap; none without a selection.
    std::function<std::unique_ptr<kdContourGroupList>(double joinTolerance)> selection;
};

// Replaces the installed hooks (empty members fall back to the defaults) and returns the old ones.
shpSelectionHooks InstallShapeSelectionHooks(shpSelectionHooks hooks);

bool ShapeJobIsOpen();
bool ShapeActiveComponent(GUID& id);
bool ShapeJobIsMetric();
std::unique_ptr<kdContourGroupList> ShapeSelectionGroups(double joinTolerance);
