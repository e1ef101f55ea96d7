#pragma once
// Where node finds the packages the program's own scripts run on (rhino3dm for 3DM models,
// LibreDWG's WebAssembly build for DWG drawings) and where those scripts are.

#include <filesystem>
#include <string>

// The folder holding node_modules/<package>: CALVORA_NODE_TOOLS when set, else node-tools beside
// the program, else the source tree's build/node-tools; empty when none has the package.
std::filesystem::path FindNodeToolsFolder(const std::string& package);
// A script of the program's resources ("3dm/read3dm.js"); empty when no resource folder has it.
std::filesystem::path FindResourceScript(const std::string& relativePath);
