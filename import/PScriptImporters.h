#pragma once
// Adds the PostScript reader (PostScript, EPS, AI, PDF) and its font preparation into the
// document's file importers, keeping the other importers installed.

void AddPostScriptImporters();
