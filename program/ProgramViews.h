#pragma once
// The program's views in the shell's tabs: the 2D drawing view of the open job (the shell asks
// for it through QtShell::make2dView, since the shell library knows no view), and the commands
// the active 2D view handles itself, as the view link of the command router.

class QtShell;

// Fills the shell's 2D view maker and the router's view link; call before QtShell::Start.
void SetUpProgramViews(QtShell& shell);
