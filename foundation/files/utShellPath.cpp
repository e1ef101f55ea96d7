/*
 * Turns folder numbers, known-folder identifiers and parent-child pairs into one shared path, and
 * answers questions about it from the disk. The constructors leave the list unset when nothing
 * matches, or when the folder lies in the home folder and there is none. FileSystemPath swaps the
 * empty Desktop list for the real folder, and the queries that touch the disk go through it, the
 * listing ones by way of BindToFolder. No answer is cached, so a query sees the disk as it is at
 * that moment.
 */
#include "foundation/files/utShellPath.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The user's home folder; empty without one.
fs::path Home()
{
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::path();
}

// A folder below the home folder; none without a home folder.
std::optional<fs::path> InHome(const char* name)
{
    fs::path home = Home();
    if (home.empty())
        return std::nullopt;
    return name ? home / name : home;
}

fs::path DesktopFolder() { return InHome("Desktop").value_or(fs::path()); }

bool IsHidden(const fs::path& name) { return !name.empty() && name.native().front() == '.'; }

} // namespace

utShellPath::utShellPath(int specialFolder)
{
    std::optional<fs::path> list;
    switch (specialFolder) {
    // An empty path held by the optional, unlike an empty optional, reaches Assign and makes the
    // Desktop rather than a null path.
    case utFolderDesktop: list = fs::path(); break;
    case utFolderPersonal: list = InHome("Documents"); break;
    case utFolderDesktopDirectory: list = InHome("Desktop"); break;
    case utFolderDrives: list = fs::path("/"); break;
    case utFolderMyPictures: list = InHome("Pictures"); break;
    case utFolderProfile: list = InHome(nullptr); break;
    default: // the Control Panel, the Network and the folders this system does not have
        break;
    }
    if (list)
        Assign(*list);
}

utShellPath::utShellPath(const GUID& knownFolder)
{
    std::optional<fs::path> list;
    if (knownFolder == utKnownFolderComputer)
        list = fs::path("/");
    else if (knownFolder == utKnownFolderUsersFiles || knownFolder == utKnownFolderProfile)
        list = InHome(nullptr);
    else if (knownFolder == utKnownFolderDesktop)
        list = InHome("Desktop");
    else if (knownFolder == utKnownFolderDocuments)
        list = InHome("Documents");
    else if (knownFolder == utKnownFolderPictures)
        list = InHome("Pictures");
    if (list)
        Assign(*list);
}

utShellPath::utShellPath(const utShellPath& parent, const fs::path& child)
{
    if (parent.IsNull())
        return;
    // Appending to the Desktop's empty list would give a relative path, so its folder is used. An
    // absolute child replaces the parent: "/a" with "/b" gives "/b".
    Assign(parent.IsDesktop() ? DesktopFolder() / child : *parent.m_list / child);
}

utShellPath::~utShellPath() = default;

void utShellPath::Assign(const fs::path& idList) { m_list = std::make_shared<const fs::path>(idList); }

bool utShellPath::IsEqual(const utShellPath& other) const
{
    if (IsNull() || other.IsNull())
        return IsNull() && other.IsNull();
    // Compares text only: "/a/b/../c" equals "/a/c", links are not followed, and the Desktop's
    // empty list differs from the path of its folder.
    return m_list->lexically_normal() == other.m_list->lexically_normal();
}

fs::path utShellPath::FileSystemPath() const
{
    if (IsNull())
        return {};
    return IsDesktop() ? DesktopFolder() : *m_list;
}

bool utShellPath::HasSubfolders() const
{
    const auto folder = BindToFolder();
    if (!folder)
        return false;
    std::error_code error;
    // With error codes, a folder that cannot be read ends the loop instead of throwing.
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        // Kept apart from error, so one entry whose type cannot be read does not stop the search.
        std::error_code typeError;
        if (!IsHidden(it->path().filename()) && it->is_directory(typeError))
            return true;
    }
    return false;
}

bool utShellPath::IsFileSystem() const
{
    const fs::path path = FileSystemPath();
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

bool utShellPath::IsBrowsableFolder() const
{
    const fs::path path = FileSystemPath();
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

std::optional<fs::path> utShellPath::BindToFolder() const
{
    if (!IsBrowsableFolder())
        return std::nullopt;
    return FileSystemPath();
}

std::optional<std::vector<fs::path>> utShellPath::EnumObjects(unsigned flags) const
{
    const auto folder = BindToFolder();
    if (!folder)
        return std::nullopt;
    std::vector<fs::path> names;
    std::error_code error;
    for (fs::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
        fs::path name = it->path().filename();
        if (IsHidden(name) && !(flags & EnumIncludeHidden))
            continue;
        std::error_code typeError;
        // False also when the type cannot be read, so such an item, a dangling link for one, is
        // listed among the non-folders.
        const bool isFolder = it->is_directory(typeError);
        if (flags & (isFolder ? EnumFolders : EnumNonFolders))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string utShellPath::GetDisplayName() const
{
    if (IsNull())
        return {};
    if (IsDesktop())
        return "Desktop";
    const fs::path normal = m_list->lexically_normal();
    // A trailing slash leaves no file name: "/a/b/" falls back to its parent path "/a/b" and shows
    // "b", while "/" has no name either way and is shown whole.
    const fs::path name = normal.has_filename() ? normal.filename() : normal.parent_path().filename();
    return name.empty() ? normal.string() : name.string();
}

std::string utShellPath::GetPath() const { return FileSystemPath().string(); }
