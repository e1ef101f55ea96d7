#pragma once
// The stored classes of the component model, with those of the libraries below it, made known by
// name to the archive, and the height grid installed as the object that the tagged format's
// mesh-model records read into. Start-up calls this once before any file is read (every test
// program's main does too); calling it again does nothing.

void RegisterComponentClasses();
