#pragma once
// The stored classes of text blocks (blocks, lines, words, characters, base curves and kerning
// tables), with those of the libraries below, made known by name to the archive. Start-up calls
// this once before any file is read; calling it again does nothing.

void RegisterTextClasses();
