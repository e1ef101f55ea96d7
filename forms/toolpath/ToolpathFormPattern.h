#pragma once
// The steps every toolpath form follows around its base (uiMachiningTemplateDialog), as plain
// functions the forms call, so that each form states only its own values (section, keys, file
// name, format string, create function).
//
// The order of a form's life: the constructor takes a numbered default name
// (MakeDefaultToolpathName) and reads its settings; window initialisation of a new toolpath reads
// the default position data and the default tool file (ReadDefaultToolFile); Calculate reads and
// checks the controls, runs inside a busy scope, calls the kind's create function, and on success
// saves the settings and the default tool file (WriteDefaultToolFile).
//
// Who owns what: the toolbox owns the form it shows; a parcel (uiToolpathDialogData) owns its
// tools until the rebuilt form takes them; the toolpath manager owns a toolpath once it is added.

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class mcTool;
class mcToolpathManager;

// The program-wide counter of a form kind's default names, starting at 1 (the profile form's
// four modes share the kind "Profile").
int& DefaultNameCounter(std::string_view kind);

// The format (one "%d") filled with the counter; while the manager holds a toolpath of that name
// (without regard to case) the counter goes up and the name is formed again, until the counter
// reaches 99, when the last name formed is kept. The name taken does not raise the counter.
// A format without "%d" is the name itself.
std::string MakeDefaultToolpathName(std::string_view format, int& counter, const mcToolpathManager* manager);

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
