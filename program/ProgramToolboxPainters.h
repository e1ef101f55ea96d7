#pragma once
// The information painters of the drawing and modelling toolboxes in the program: made when the
// main frame is, from the primary screen's resolution and the application font, and given to each
// of the two toolboxes as the frame fills it with its command groups. A toolbox's panel repaints
// through its widget.

#include <memory>

class QtShell;
class uiToolboxInfoPainters;

// Fills the shell's frame setup; call before QtShell::Start. The painters are made into `painters`,
// which must outlive the shell (declare it before the shell).
void SetUpToolboxPainters(QtShell& shell, std::unique_ptr<uiToolboxInfoPainters>& painters);
