#pragma once
// Height-map files are read into reliefs by the 3D view, which installs its reader here
// (InstallHeightMapReader); until it does, no file is read. A reader answers the relief of the
// file at a UTF-8 path, or none when the file cannot be read.

#include <functional>
#include <memory>
#include <string>

class rlfDrawableRelief;

using rlfHeightMapReader = std::function<std::unique_ptr<rlfDrawableRelief>(const std::string& path)>;

// Installs the reader (an empty one: none) and answers the one it replaced.
rlfHeightMapReader InstallHeightMapReader(rlfHeightMapReader reader);
// The relief of the height-map file through the installed reader; none without one.
std::unique_ptr<rlfDrawableRelief> ReadHeightMapRelief(const std::string& path);
