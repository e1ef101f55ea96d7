#pragma once
// The stored classes of toolpaths, their calculation and their output, with those of the libraries
// below them, made known by name to the archive. Start-up calls this once before any file is read
// (every test program's main does too); calling it again does nothing.

void RegisterToolpathClasses();
