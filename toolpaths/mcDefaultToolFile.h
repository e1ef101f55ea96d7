#pragma once
// The default tool files of the toolpath kinds: the tools a form or a calculation last used, kept
// in the toolpath defaults folder as an int32 version, an int32 count and each tool as an archived
// object. The forms read and write them, and the V-bit carving calculation writes its own on an
// interactive success, so both go through these.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

class mcTool;

// The default tool file of a form: in the toolpath defaults folder under its file name.
std::filesystem::path DefaultToolFilePath(std::string_view fileName);

// Writes the file (int32 version, int32 count, each tool as an archived object; a null tool is
// archived as none) through a temporary file, so an interrupted write leaves the old file whole.
// A failure shows "Error saving default tools\n%s" with the path; false then.
bool WriteDefaultToolFile(const std::filesystem::path& path, int version, std::initializer_list<const mcTool*> tools);

// Reads the file when its version is the one the form knows: the count is read and not used, and
// toolCount tools are read in the order written. A missing file or another version gives no tools
// and says nothing; a damaged file shows "Error loading default tools\n%s" with the path and gives
// no tools.
std::vector<std::unique_ptr<mcTool>> ReadDefaultToolFile(const std::filesystem::path& path, int knownVersion,
                                                         int toolCount);

// The tools of a file read whole, in the order written; repeated says of each whether the file
// stored it as a reference to one read before (the tool is then a copy of that one).
struct mcDefaultTools {
    std::vector<std::unique_ptr<mcTool>> tools;
    std::vector<bool> repeated;
};

// The general reader: a file whose version the form knows (knows) gives, after the count,
// slots (version, count) tool objects; another version gives no tools and says nothing. Missing
// and damaged files as above.
mcDefaultTools ReadDefaultTools(const std::filesystem::path& path, const std::function<bool(int32_t version)>& knows,
                                const std::function<int(int32_t version, int32_t count)>& slots);
