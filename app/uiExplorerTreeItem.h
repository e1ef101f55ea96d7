#pragma once
// One folder of the folder tree, or one request for a worker: its place, what a worker learnt of
// it (display name, whether it has subfolders) and what a worker is still to do (refresh the
// name, list the subfolders, settle the child flag). Items are shared by std::shared_ptr between
// the tree's nodes, the request queue, the result queue and the workers; the three flags, the name
// and the child flag are guarded by the item's own lock, the expanded flag and the node are the
// interface thread's alone.
//
// A folder listed by a worker first comes with its name and a child flag that is only presumed
// (set: the node shows its child button, as for a folder nobody has looked into); a later,
// lower-priority pass settles the flag and hands back those without subfolders. An item whose
// node went (or took another item) is abandoned: work still queued for it is skipped and its
// results are dropped.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/files/utShellPath.h"

struct uiExplorerTreeNode;

class uiExplorerTreeItem {
public:
    explicit uiExplorerTreeItem(utShellPath path);
    // A listed child, not yet shared: its name, its child flag presumed set and to be settled;
    // listIsKey when its list is its key already (the folder's key, "/" and a plain name).
    struct Listed {};
    uiExplorerTreeItem(utShellPath path, bool listIsKey, std::string displayName, Listed)
        : m_path(std::move(path)), m_keyIsList(listIsKey), m_key(listIsKey ? std::string() : KeyOf(m_path)),
          m_settle(true), m_displayName(std::move(displayName)), m_hasChildren(true)
    {
    }

    const utShellPath& GetPath() const { return m_path; }
    // The place as the tree compares places: its list with "." and ".." resolved and no
    // trailing separator; empty for the Desktop.
    const std::string& GetKey() const { return m_keyIsList ? m_path.GetIdList()->native() : m_key; }
    static std::string KeyOf(const utShellPath& path);
    // A display name as the order of a folder's children compares it: in lower case.
    static std::string SortTextOf(std::string text);

    // Set the flag to value and answer the value it had.
    bool ExchangeEnumerate(bool value);
    bool ExchangeRefresh(bool value);
    bool ExchangeSettle(bool value);

    // What a worker learnt, stored and read under the lock.
    void SetShellInfo(std::string displayName, bool hasChildren);
    void SetHasChildren(bool hasChildren);
    std::string GetDisplayName() const;
    bool HasChildren() const;

    void Abandon() { m_abandoned = true; }
    bool IsAbandoned() const { return m_abandoned; }

    // The folder a worker listed to find this one (none for other requests): the interface
    // thread finds the node to put it under through it.
    std::shared_ptr<uiExplorerTreeItem> listedFrom;

    // Set while the user holds the folder's node open (interface thread only).
    bool expanded = false;
    // The node showing this item, or null (interface thread only).
    uiExplorerTreeNode* node = nullptr;

private:
    const utShellPath m_path;
    bool m_keyIsList = false;
    std::string m_key; // when the list is not
    std::atomic<bool> m_abandoned{false};
    mutable std::mutex m_lock;
    bool m_enumerate = false;
    bool m_refresh = false;
    bool m_settle = false;
    std::string m_displayName;
    bool m_hasChildren = false;
};
