#pragma once
// What the 3D view's library installs in the libraries below it: the toolpath code's rotary display
// switch and its redraw of the 3D view, the preferences' working background colours and the
// display list's pick of a window pixel. Each goes to the main view while one exists and does
// nothing (the pick answers the origin) while none does. Start-up calls RegisterView3dServices
// once; safe to call again.

void RegisterView3dServices();

// The part a main view installs when it is made, for programs that never registered: everything
// but the redraw, which the shell or a test may have filled.
void ServeMainViewSeams();
