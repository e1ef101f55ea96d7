#pragma once
// The stored classes of the cutting tools, their data and the material block, with those of the
// libraries below it, made known by name to the archive. Start-up calls this once before any file
// is read (every test program's main does too); calling it again does nothing.

void RegisterToolClasses();
