#pragma once
// The small dialogs' faces in the shell: the notes dialog (made by class name for the job's notes
// command, opened where it last stood, inside the screens there are) and the options dialog, both
// resizing with their controls anchored.

// Registers the large edit dialog's template, the notes dialog's template, form factory and face,
// and the options dialog's face.
void RegisterSmallDialogs();
