#pragma once
// The program's data folders. The application-data folder is $CALVORA_DATA_DIR, else
// $XDG_DATA_HOME (default ~/.local/share)/Korvane/<product name>/V4.5; the public files folder
// ("Korvane Files") is $CALVORA_USER_FILES, else ~/Documents/Korvane Files. A function answers
// an empty path (or false) when the folder it builds on cannot be had (no home folder).
// Paths marked cached are worked out at first use and kept for the whole run.

#include <filesystem>
#include <string_view>

// The program version that names the data folders: V4.5 (from the version numbers 4 and 514).
inline constexpr int kProgramVersionMajor = 4;
inline constexpr int kProgramVersionMinor = 514 / 100;

// The folder of the executable, ending with a separator ("./" when the system cannot say).
std::string GetProgramFolder();
std::filesystem::path GetAppDataFolder(); // cached
// The application-data folder with the name inside it (the bare name when that folder is empty).
std::filesystem::path GetAppDataSubfolder(std::string_view name);
std::filesystem::path GetToolDatabaseFolder();     // "ToolDatabase", cached
std::filesystem::path GetToolpathDefaultsFolder(); // "ToolpathDefaults", cached
std::filesystem::path GetBitmapTexturesFolder();   // "BitmapTextures", cached
std::filesystem::path GetVectorTexturesFolder();   // "VectorTextures", cached
// "My_PostP" when it holds at least one *.pp file, else "PostP"; cached either way.
std::filesystem::path GetPostProcessorFolder();

// The post processors that come with the program (a "PostP" folder among the program's resource
// folders) copied into the application-data "PostP" while that folder holds none, as an
// installation would leave them; a file of the same name there is never replaced. True when the
// folder then holds at least one.
bool CopyShippedPostProcessors();

bool AppDataFolderExists();
// True when the application-data folder exists or could be made, with any missing parents.
bool EnsureAppDataFolder();

// base/"Calvora V4.5" (the product name, a blank and the version).
std::filesystem::path AppendVersionFolder(const std::filesystem::path& base);
// "Korvane Files", then the subfolder when one is given, then the version folder when versioned.
// True (and out set) only when that path is an existing folder; with storeAlways out is set in
// any case. False without out set when the public files folder cannot be had.
bool GetPublicFilesFolder(std::string_view subfolder, bool versioned, std::filesystem::path& out, bool storeAlways);
// "Korvane Files"/"Material Images", cached (also before the folder exists).
std::filesystem::path GetMaterialImagesFolder();
// "Korvane Files"/"Tutorial Files"/"Calvora V4.5", cached (also before the folder exists).
std::filesystem::path GetTutorialFilesFolder();
// Makes "Korvane Files", "Material Images", "Gadgets" and its version folder, "Config" and its
// version folder, in that order; false at the first that neither exists nor can be made.
bool EnsurePublicFolders();

// Forgets the cached paths, so that the next call works them out again (tests, a change of the
// folder settings).
void ClearDataFolderCache();
