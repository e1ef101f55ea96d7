#pragma once
// The stored classes of shape creation and sculpting, with those of the libraries below them, made
// known by name to the archive. Start-up calls this once before any file is read (every test
// program's main does too); calling it again does nothing.

void RegisterShapeClasses();
