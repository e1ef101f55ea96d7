#pragma once
// The steps every window-free creation of a selection's toolpath shares: the selected vectors it
// starts from, and handing the made toolpath to the job's manager.

#include <memory>
#include <string_view>

#include "platform/Guid.h"
#include "toolpaths/mcEditingDialogs.h"

class keEntityGroup;
class mcIToolpathDocument;
class mcToolpath;

// The selection's vectors, images and other objects left out; none (message 102 when
// interactive) when nothing is left.
std::unique_ptr<keEntityGroup> SelectedVectorGroup(mcIToolpathDocument& document, bool interactive);

// Registers the new toolpath with the job's active sheet: added when editedId is nil, else in the
// edited toolpath's place and list position, under its id. None when the manager refuses it.
mcToolpath* RegisterCreatedToolpath(mcIToolpathDocument& document, std::unique_ptr<mcToolpath> toolpath,
                                    const GUID& editedId);

// Puts the row's recalculation into the "EditingDialog" table, keeping the form the row holds.
void RegisterRowRecalculation(std::string_view formName, mcEditingDialogEntry entry);
