/*
 * Works out where the program keeps its per-user data and, on request, makes or fills those
 * folders. Two roots taken from environment variables feed everything: the application-data folder
 * and the public files folder. Most getters append fixed names to one of them and, through Cached,
 * keep the answer in one process-wide set of paths behind a mutex. The getters create nothing on
 * disk, so a returned path need not exist; making folders is left to the Ensure functions and
 * CopyShippedPostProcessors.
 */
#include "foundation/files/utDataFolders.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "foundation/files/utDirRead.h"
#include "foundation/files/utResource.h"
#include "foundation/services/AppMessageHooks.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

// An unset slot means "not worked out yet". A set slot may hold an empty path: that there was no
// home folder is remembered too, until the cache is cleared.
struct CachedPaths {
    std::optional<fs::path> appData, toolDatabase, toolpathDefaults, bitmapTextures, vectorTextures, postProcessors,
        materialImages, tutorialFiles;
};

struct FolderCache {
    std::mutex mutex;
    CachedPaths paths;
};

FolderCache& Cache()
{
    // Built at the first call, under the language's thread-safe static initialisation, so it is
    // ready even for a caller that runs during another file's static setup.
    static FolderCache cache;
    return cache;
}

// Answers a copy, because a reference into the cache could be changed by ClearDataFolderCache once
// the lock is gone.
template <typename Make> fs::path Cached(std::optional<fs::path> CachedPaths::*slot, Make make)
{
    FolderCache& cache = Cache();
    {
        std::lock_guard lock(cache.mutex);
        if (cache.paths.*slot)
            return *(cache.paths.*slot);
    }
    // Made outside the lock: making one path may ask for another cached one.
    fs::path made = make();
    // Two threads may both arrive here with a path of their own. The first one stores it, the
    // second drops its result and returns the stored one, so both answer the same.
    std::lock_guard lock(cache.mutex);
    if (!(cache.paths.*slot))
        cache.paths.*slot = std::move(made);
    return *(cache.paths.*slot);
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and one set to nothing look alike to the callers, whose empty() tests then
    // move on to the next choice.
    return value ? std::string(value) : std::string();
}

std::string VersionWord()
{
    // Built by appending: g++ 12 warns falsely (-Wrestrict) on a chain of + here.
    std::string word = "V";
    word += std::to_string(kProgramVersionMajor);
    word += '.';
    word += std::to_string(kProgramVersionMinor);
    return word;
}

// The "Korvane Files" folder; empty when there is no home folder to put it in.
fs::path PublicFilesRoot()
{
    // The override is the whole folder; "Korvane Files" is not appended to it.
    if (std::string path = Environment("CALVORA_USER_FILES"); !path.empty())
        return path;
    if (std::string home = Environment("HOME"); !home.empty())
        return fs::path(home) / "Documents" / "Korvane Files";
    return {};
}

// Looks in the folder itself, not below it. A missing folder lists nothing and so gives false.
bool HoldsPostProcessor(const fs::path& folder)
{
    utDirRead lister;
    lister.SetFolder(folder.string(), false);
    lister.ReadFiles("*.pp");
    return !lister.GetFiles().empty();
}

bool MakeFolderLevel(const fs::path& folder, bool withParents)
{
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return true;
    if (withParents)
        fs::create_directories(folder, ec);
    else
        fs::create_directory(folder, ec);
    // The disk is asked again instead of trusting the create call, which answers false when
    // another process made the folder in the meantime. A plain file of that name still gives
    // false.
    return fs::is_directory(folder, ec);
}

} // namespace

fs::path GetAppDataFolder()
{
    return Cached(&CachedPaths::appData, [] {
        // Taken as it stands, without the product and version levels added below.
        if (std::string path = Environment("CALVORA_DATA_DIR"); !path.empty())
            return fs::path(path);
        fs::path base;
        if (std::string xdg = Environment("XDG_DATA_HOME"); !xdg.empty())
            base = xdg;
        else if (std::string home = Environment("HOME"); !home.empty())
            base = fs::path(home) / ".local" / "share";
        else
            return fs::path();
        return base / "Korvane" / GetProductName() / VersionWord();
    });
}

fs::path GetAppDataSubfolder(std::string_view name)
{
    fs::path folder = GetAppDataFolder();
    // The bare name is a relative path; CopyShippedPostProcessors relies on that to notice that
    // there is no application-data folder.
    return folder.empty() ? fs::path(name) : folder / name;
}

fs::path GetToolDatabaseFolder()
{
    // The inner call goes through Cached again for the appData slot, so the first use fills two
    // slots.
    return Cached(&CachedPaths::toolDatabase, [] { return GetAppDataSubfolder("ToolDatabase"); });
}

fs::path GetToolpathDefaultsFolder()
{
    return Cached(&CachedPaths::toolpathDefaults, [] { return GetAppDataSubfolder("ToolpathDefaults"); });
}

fs::path GetBitmapTexturesFolder()
{
    return Cached(&CachedPaths::bitmapTextures, [] { return GetAppDataSubfolder("BitmapTextures"); });
}

fs::path GetVectorTexturesFolder()
{
    return Cached(&CachedPaths::vectorTextures, [] { return GetAppDataSubfolder("VectorTextures"); });
}

fs::path GetPostProcessorFolder()
{
    return Cached(&CachedPaths::postProcessors, [] {
        fs::path mine = GetAppDataSubfolder("My_PostP");
        // The choice is kept with the path: a file put into "My_PostP" after the first call
        // changes nothing until ClearDataFolderCache.
        return HoldsPostProcessor(mine) ? mine : GetAppDataSubfolder("PostP");
    });
}

bool CopyShippedPostProcessors()
{
    const fs::path target = GetAppDataSubfolder("PostP");
    if (!target.is_absolute())
        return false; // no application-data folder
    if (HoldsPostProcessor(target))
        return true;
    // The first resource folder that has post processors supplies them all; later ones are not
    // merged in.
    for (const fs::path& resources : ProgramResourceFolders()) {
        const fs::path shipped = resources / "PostP";
        if (!HoldsPostProcessor(shipped))
            continue;
        std::error_code ec;
        fs::create_directories(target, ec);
        utDirRead lister;
        lister.SetFolder(shipped.string(), false);
        lister.ReadFiles("*.pp");
        for (const utDirRead::Entry& file : lister.GetFiles()) {
            const fs::path from = fs::u8path(file.path);
            // A failed copy does not stop the others. The error code is overwritten each time, and
            // the closing check of the target decides the answer.
            fs::copy_file(from, target / from.filename(), fs::copy_options::skip_existing, ec);
        }
        break;
    }
    return HoldsPostProcessor(target);
}

bool AppDataFolderExists()
{
    fs::path folder = GetAppDataFolder();
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec);
}

bool EnsureAppDataFolder()
{
    fs::path folder = GetAppDataFolder();
    return !folder.empty() && MakeFolderLevel(folder, true);
}

fs::path AppendVersionFolder(const fs::path& base) { return base / (GetProductName() + " " + VersionWord()); }

bool GetPublicFilesFolder(std::string_view subfolder, bool versioned, fs::path& out, bool storeAlways)
{
    fs::path path = PublicFilesRoot();
    if (path.empty())
        return false;
    if (!subfolder.empty())
        path /= subfolder;
    if (versioned)
        path = AppendVersionFolder(path);
    std::error_code ec;
    bool exists = fs::is_directory(path, ec);
    // Without storeAlways a missing folder leaves the caller's out as it was.
    if (exists || storeAlways)
        out = path;
    return exists;
}

fs::path GetMaterialImagesFolder()
{
    return Cached(&CachedPaths::materialImages, [] {
        fs::path path;
        // The answer is ignored on purpose of the last argument: path is set even when the folder
        // is missing, and stays empty only without a public root.
        GetPublicFilesFolder("Material Images", false, path, true);
        return path;
    });
}

fs::path GetTutorialFilesFolder()
{
    return Cached(&CachedPaths::tutorialFiles, [] {
        fs::path path;
        GetPublicFilesFolder("Tutorial Files", true, path, true);
        return path;
    });
}

bool EnsurePublicFolders()
{
    fs::path root = PublicFilesRoot();
    if (root.empty())
        return false;
    // The documents folder itself may be missing on a fresh system, so the root is made with
    // its parents; the folders inside it one level at a time.
    const fs::path folders[] = {
        root / "Material Images",
        root / "Gadgets",
        AppendVersionFolder(root / "Gadgets"),
        root / "Config",
        AppendVersionFolder(root / "Config"),
    };
    if (!MakeFolderLevel(root, true))
        return false;
    // The order of the array matters: each version folder follows its parent, which a single-level
    // create cannot make.
    for (const fs::path& folder : folders)
        if (!MakeFolderLevel(folder, false))
            return false;
    return true;
}

void ClearDataFolderCache()
{
    FolderCache& cache = Cache();
    std::lock_guard lock(cache.mutex);
    // Paths handed out earlier are copies and stay as they were.
    cache.paths = {};
}

std::string GetProgramFolder() { return System::ExecutableFolder(); }
