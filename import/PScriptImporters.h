#pragma once
// Adds the PostScript reader (PostScript, EPS, AI, PDF) and its font preparation into the
// document's file importers, keeping the other importers installed.

#include <string>

void AddPostScriptImporters();

// The title of the progress window an import's conversion runs under: "Importing " and the
// file's name.
std::string ImportProgressTitle(const std::string& path);
