#pragma once
// A place in the folder browsers' namespace. Its identifier list is a file-system path, shared
// by copies; the Desktop, the namespace's root, is the empty list and stands for the user's
// Desktop folder ($HOME/Desktop); a path without a list (a folder this system does not have,
// such as the Control Panel or the Network) is null and answers empty texts and false.
// Special folders are asked for by the platform's folder numbers, known folders by their
// identifiers; only the folders listed below are known.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Guid.h"

// The special folder numbers answered here.
enum utSpecialFolder : int {
    utFolderDesktop = 0x00,          // the namespace root: the empty list
    utFolderControlPanel = 0x03,     // none here
    utFolderPersonal = 0x05,         // $HOME/Documents
    utFolderDesktopDirectory = 0x10, // $HOME/Desktop as a folder of the file system
    utFolderDrives = 0x11,           // the computer: the file system's root
    utFolderNetwork = 0x12,          // none here
    utFolderMyPictures = 0x27,       // $HOME/Pictures
    utFolderProfile = 0x28,          // $HOME
};

// The known-folder identifiers answered here (any other gives a null path).
// The computer: the file system's root.
inline constexpr GUID utKnownFolderComputer{
    0x0AC0837C, 0xBBF8, 0x452A, {0x85, 0x0D, 0x79, 0xD0, 0x8E, 0x66, 0x7C, 0xA7}};
// The network: none here.
inline constexpr GUID utKnownFolderNetwork{
    0xD20BEEC4, 0x5CA8, 0x4905, {0xAE, 0x3B, 0xBF, 0x25, 0x1E, 0xA0, 0x9B, 0x53}};
// The user's files: $HOME.
inline constexpr GUID utKnownFolderUsersFiles{
    0xF3CE0F7C, 0x4901, 0x4ACC, {0x86, 0x48, 0xD5, 0xD4, 0x4B, 0x04, 0xEF, 0x8F}};
// The profile: $HOME.
inline constexpr GUID utKnownFolderProfile{
    0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};
// The libraries: none here.
inline constexpr GUID utKnownFolderLibraries{
    0x1B3EA5DC, 0xB587, 0x4786, {0xB4, 0xEF, 0xBD, 0x1D, 0xC3, 0x32, 0xAE, 0xAE}};
// The Desktop folder: $HOME/Desktop.
inline constexpr GUID utKnownFolderDesktop{
    0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
// Documents: $HOME/Documents.
inline constexpr GUID utKnownFolderDocuments{
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
// Pictures: $HOME/Pictures.
inline constexpr GUID utKnownFolderPictures{
    0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}};

class utShellPath {
public:
    // The enumeration flags of EnumObjects, with the platform's values.
    enum : unsigned { EnumFolders = 0x20, EnumNonFolders = 0x40, EnumIncludeHidden = 0x80 };

    utShellPath() = default; // null
    explicit utShellPath(int specialFolder);
    explicit utShellPath(const GUID& knownFolder);
    // Holds a copy of the list.
    explicit utShellPath(const std::filesystem::path& idList) { Assign(idList); }
    // The parent's list with the child's after it (a child of the Desktop lies in its folder).
    utShellPath(const utShellPath& parent, const std::filesystem::path& child);
    utShellPath(const utShellPath&) = default; // shares the list
    utShellPath& operator=(const utShellPath&) = default;
    virtual ~utShellPath();

    void Assign(const std::filesystem::path& idList);
    bool IsNull() const { return !m_list; }
    bool IsDesktop() const { return m_list && m_list->empty(); }
    // The list itself; none for a null path.
    const std::filesystem::path* GetIdList() const { return m_list.get(); }

    // The same place: both null, or the same list once "." and ".." are resolved.
    bool IsEqual(const utShellPath& other) const;
    // A folder holding at least one folder that is not hidden (a name starting with '.').
    bool HasSubfolders() const;
    // Something that exists in the file system.
    bool IsFileSystem() const;
    // A folder to browse into: a directory (an archive file is not one).
    bool IsBrowsableFolder() const;
    // The folder of the place; none when it is not one that can be opened.
    std::optional<std::filesystem::path> BindToFolder() const;
    // The names of the folder's items by the flags (folders, other items, hidden ones too), in
    // name order; none when the folder cannot be bound.
    std::optional<std::vector<std::filesystem::path>> EnumObjects(unsigned flags) const;
    // The name shown: "Desktop" for the Desktop, the last name of the path, the path itself for
    // the root; empty for a null path.
    std::string GetDisplayName() const;
    // The file-system path (the Desktop's folder for the Desktop); empty for a null path.
    std::string GetPath() const;

private:
    std::filesystem::path FileSystemPath() const;

    std::shared_ptr<const std::filesystem::path> m_list;
};
