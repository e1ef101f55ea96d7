#pragma once
// The stored classes of text blocks (blocks, lines, words, characters, base curves and kerning
// tables), of text layout, variables and plate data, with those of the libraries below, made
// known by name to the archive; and the text block maker behind txtAutoLayoutData, installed on
// the first call. Start-up calls this once before any file is read; calling it again does nothing.

void RegisterTextClasses();
