#pragma once
// Whether a key is held down now, by virtual-key code (utAppHooks::isKeyDown): Shift, Ctrl and Alt
// from the keyboard's modifiers, any other key from the presses and releases the application has
// seen since the first question.

// Virtual-key code of a Qt key (Qt::Key), 0 for one without.
int VirtualKeyOfQtKey(int qtKey);
bool QtIsKeyDown(int virtualKey);
