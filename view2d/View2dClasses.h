#pragma once
// The stored classes of the 2D view (the snap grid, guide lines and their manager), with those of
// the document below, made known by name to the archive. Start-up calls this once before any file
// is read; calling it again does nothing.

void RegisterView2dClasses();
