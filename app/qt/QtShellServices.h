#pragma once
// The Qt side of the shell's services, in one record for InstallShellServices: message boxes,
// the key state, the clipboard, the open-file dialog and the output's save dialog, the context
// menus over the given menu data, and the modal loop of the plain dialogs. Of two hook records
// this side fills one member alone (appHooks: isKeyDown; outputHooks: saveFileDialog) and leaves
// the others empty, for the program to set before it installs the record.

#include "app/qt/QtPopupMenu.h"
#include "foundation/services/ShellServices.h"

ShellServices MakeQtShellServices(QtMenuSource menus = {});
