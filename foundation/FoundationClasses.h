#pragma once
// The stored classes of the foundation library, made known by name to the archive. Start-up calls
// this once before any file is read (the tagged record readers and the maker of node parameter
// lists come with it; every test program's main calls it too); calling it again does nothing.

void RegisterFoundationClasses();
