#pragma once
// One folder of the folder tree, or one request for a worker: its place, what a worker learnt of
// it (display name, whether it has subfolders) and what a worker is still to do (refresh the
// name, list the subfolders). Items are shared by std::shared_ptr between the tree's nodes, the
// request queue, the result queue and the workers; the two flags, the name and the child flag are
// guarded by the item's own lock, the expanded flag is the interface thread's alone.

#include <mutex>
#include <string>

#include "foundation/files/utShellPath.h"

class uiExplorerTreeItem {
public:
    explicit uiExplorerTreeItem(utShellPath path) : m_path(std::move(path)) {}

    const utShellPath& GetPath() const { return m_path; }

    // Set the flag to value and answer the value it had.
    bool ExchangeEnumerate(bool value);
    bool ExchangeRefresh(bool value);

    // What a worker learnt, stored and read under the lock.
    void SetShellInfo(std::string displayName, bool hasChildren);
    std::string GetDisplayName() const;
    bool HasChildren() const;

    // Set while the user holds the folder's node open (interface thread only).
    bool expanded = false;

private:
    const utShellPath m_path;
    mutable std::mutex m_lock;
    bool m_enumerate = false;
    bool m_refresh = false;
    std::string m_displayName;
    bool m_hasChildren = false;
};
