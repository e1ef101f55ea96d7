#pragma once
// mcToolpathManager: the job's calculated toolpaths, in order. It owns them, keeps the current
// one, gives each a slot number 1 to 255 (the top byte of its colour word, which tags what it cuts
// in the simulation; 0 once all are taken), keeps the job's tiling, keeps the 3D display list and
// the drawing in step, tells its monitors of every change in a fixed order, and stores the list as
// the job stream "ToolpathData". The program has one (Get); tests make their own.
//
// mcToolpathMonitor: told of the manager's changes. A monitor made without a manager waits on a
// process-wide list until AttachWaitingToolpathMonitors; its destructor detaches it and leaves
// that list. While OnToolpathRemoved runs the toolpath is unlinked and its number freed, but still
// exists, and the current index is not yet adjusted.
//
// Stored form ("ToolpathData"), version 3: int32 version, int32 count, the toolpaths as objects,
// int32 current, (2+) the 256-byte slot table, (3+) the tiling as an object or null. A newer
// version throws "mcToolpathManager::Serialize - wrong version"; a negative count, or an object
// that is not a new toolpath (or tiling), "mcToolpathManager::Serialize - bad list". Reading is all
// or nothing: a refused stream leaves the manager as it was. The current index is kept as stored;
// every operation checks it against the list.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/mcIToolpath.h"
#include "platform/Archive.h"
#include "platform/Guid.h"

class cmMeshModel;
class k3dIGraphicsView;
class mcDicedPanelManager;
class mcToolpath;
class mcToolpathManager;
class utProgressBar;
class IKorvaneCadDocument;
class mcToolpathTemplate;

class mcToolpathMonitor {
public:
    // Attached to the manager at once; with none, put on the waiting list.
    explicit mcToolpathMonitor(mcToolpathManager* manager = nullptr);
    virtual ~mcToolpathMonitor();
    mcToolpathMonitor(const mcToolpathMonitor&) = delete;
    mcToolpathMonitor& operator=(const mcToolpathMonitor&) = delete;

    // False for none; otherwise remembers it and joins its monitors.
    virtual bool Attach(mcToolpathManager* manager);
    // Leaves the manager it is attached to.
    virtual bool Detach();
    virtual void OnToolpathAdded(mcToolpath*) {}
    virtual void OnToolpathRemoved(mcToolpath*) {}
    virtual void OnToolpathChanged(mcToolpath*) {}
    virtual void OnCurrentChanged(mcToolpath*) {}
    virtual void OnToolpathMoved(mcToolpath*, int /*from*/, int /*to*/) {}
    // Never sent by the manager; list views rebuild on it.
    virtual void OnRefreshList() {}
    virtual void OnToolpathsChanged() {}

    mcToolpathManager* GetManager() const { return m_manager; }

private:
    mcToolpathManager* m_manager = nullptr;
};

// Attach (Detach) every monitor of the waiting list, in its order.
void AttachWaitingToolpathMonitors(mcToolpathManager* manager);
void DetachWaitingToolpathMonitors();

class mcToolpathManager {
public:
    static constexpr int32_t ArchiveVersion = 3;
    using SaveFilter = std::function<bool(const mcToolpath&)>;
    using List = std::list<std::unique_ptr<mcToolpath>>;

    mcToolpathManager();
    virtual ~mcToolpathManager();
    mcToolpathManager(const mcToolpathManager&) = delete;
    mcToolpathManager& operator=(const mcToolpathManager&) = delete;

    // The program's manager; the first call installs its toolpath look-up (LookupHooks).
    static mcToolpathManager& Get();
    // Hooks through which the drawing finds this manager's toolpaths by id (the old 3D redraw kept).
    mcToolpathHooks LookupHooks();

    // -- Queries.

    int GetCount() const { return static_cast<int>(m_toolpaths.size()); }
    mcToolpath* GetToolpath(int index) const;
    mcToolpath* FindToolpath(const GUID& id) const;
    int IndexOf(const GUID& id) const;
    int IndexOfToolpath(const mcToolpath* toolpath) const;
    int CountGroupMembers(const GUID& group) const;
    mcToolpath* GetGroupMember(const GUID& group, int n) const;
    void CollectGroup(const GUID& group, std::vector<mcToolpath*>& list) const;
    // The first (last) member of the group; with none, the last toolpath; none for an empty list.
    mcToolpath* FindGroupInsertPosition(const GUID& group) const;
    mcToolpath* FindGroupLastPosition(const GUID& group) const;
    int CountVisible() const;
    // Compared without case.
    bool NameExists(const std::string& name) const;
    bool HasDrillBankToolpath() const;
    int GetCurrent() const { return m_current; }
    mcToolpath* GetCurrentToolpath() const { return GetToolpath(m_current); }
    const uint8_t* GetSlotTable() const { return m_slots; }

    // -- Current toolpath.

    // Refused outside the list. With select, the document selects the toolpath's source vectors.
    void SetCurrent(int index, bool select);
    void SetCurrentToolpath(const mcToolpath* toolpath, bool select);

    // -- Adding. Each takes the toolpath; one that is refused is deleted.

    // After the given listed toolpath, or first for none. Refused (false) for none and for an id
    // already listed.
    bool InsertAfter(std::unique_ptr<mcToolpath> toolpath, const mcToolpath* after);
    // At the end.
    bool Add(std::unique_ptr<mcToolpath> toolpath);
    // A new toolpath goes first (with group, after its group's first member, the other members
    // then deleted); one whose id is listed replaces that toolpath in its place, keeping its colour.
    bool AddOrReplace(std::unique_ptr<mcToolpath> toolpath, bool group);

    // -- Removing (each deletes).

    bool Remove(const GUID& id);
    void RemoveAt(int index);
    void RemoveAll();
    // Every member of the group but keep; with colour, keep takes the removed members' colour.
    void RemoveGroupMembers(const GUID& group, const mcToolpath* keep, bool colour);

    // -- Order.

    bool MoveToolpath(mcToolpath* toolpath, int newIndex);
    bool MoveCurrentUp();
    bool MoveCurrentDown();

    // -- Properties by id; each tells OnToolpathChanged.

    void SetToolpathNotes(const GUID& id, const std::string& notes);
    void SetToolpathName(const GUID& id, const std::string& name);
    void SetToolpathUseSimulationColour(const GUID& id, bool use);
    void SetToolpathSimulationColour(const GUID& id, uint32_t rgb);

    // -- Visibility.

    void SetVisibleAt(int index, bool visible, bool update);
    void SetToolpathVisible(const GUID& id, bool visible, bool update);
    void HideAll();
    void SetAllVisible(bool visible, bool update, int exceptIndex);
    void InvalidateAllBounds();

    // "Name [n]" with the first n (after the name's own) that no toolpath has; unchanged when 100
    // tries are all taken.
    void MakeUniqueName(mcToolpath* toolpath);

    // -- Tiling.

    // With create, made at the job block's size when missing.
    mcDicedPanelManager* GetDicedPanelManager(bool create);
    // Deleted unless a long operation runs, so the next one fits the job's new size.
    void ResetDicedPanelManager();

    // -- Simulation and copies.

    // Simulates the toolpath at the index; with "_SimulationMinZ", a copy limited to that depth.
    bool SimulateToolpath(int index, cmMeshModel* target, k3dIGraphicsView* view, int flags);
    // A deep copy through the archive; none when the object cannot be written or read back.
    static std::unique_ptr<SerialObject> DuplicateToolpath(const SerialObject* object);

    // Messages 237 to 240 about toolpaths that cut below the material.
    void CheckDepthsAgainstMaterial(bool notice);

    // -- Editing, recalculation and copies (mcToolpathEditing.cpp), by the toolpath's
    // "EditingDialog" (mcEditingDialogs.h).

    // Opens the form of the toolpath at the index in the toolpath toolbox, loaded with it (the
    // imported toolpath form while Shift and Ctrl are down). Nothing while a long operation runs,
    // without a job, when the user keeps the rotary display, or outside the list; a toolpath
    // without the tag only selects its source vectors; an unknown tag shows "Unknown toolpath
    // type (Error:134)".
    void EditToolpath(int index);
    // Calculates the toolpath again from its parameters with the default position data; the new
    // toolpath takes its place (the old one is gone). A toolpath without the tag gets "?". False
    // for none, an imported toolpath (message 670), an unknown tag ("Unknown toolpath type
    // (Error:1035)"), a kind without a registered recalculation, or a failed reading or creation.
    bool Recalculate(mcToolpath* toolpath, utProgressBar* progress);
    // Every toolpath, a calculation group once (through its first member), under one progress
    // window; each name and "\n" goes to the succeeded or failed text, and after a cancel every
    // remaining one fails. The active sheet comes back at the end. True when none failed.
    bool RecalculateAll(std::string& succeeded, std::string& failed, bool& cancelled);
    // Copies the toolpath, or its whole calculation group under one new group id, with new ids,
    // without "_ActiveSheetWhenCalculated" and with the lowest free slots; inserted after the
    // source (after the group's last member) or at the end. The first copy becomes current. An
    // imported toolpath's outline is duplicated on the active layer, undoably. None when the
    // source is missing or a copy fails (copies made before it stay listed, the job modified).
    mcToolpath* CopyToolpath(const GUID& id, bool atEnd, bool uniqueNames);
    // The toolpath at the index copied after it, with unique names.
    mcToolpath* CopyAt(int index);

    // -- Template files (mcToolpathTemplate.cpp).

    // Writes templates of the given toolpath's calculation group (or of it alone), else of the
    // current toolpath's with current, else of every visible toolpath with its whole group. A
    // template takes the layer that holds all of a toolpath's source vectors, none when its
    // parameters keep a geometry filter. False without a file name, toolpaths, a job or anything
    // to save, and (with "Failed to open toolpath template file\n%s" or "Failed to write toolpath
    // template to file\n%s") when the file cannot be written; a failed write leaves an older file
    // as it was.
    bool SaveToolpathTemplate(const std::string& fileName, bool current, mcToolpath* toolpath);
    // Appends the file's templates (those with a selection rule) with new ids and new group ids,
    // each bound to the job's layer of its name; missing layers are offered through
    // AskMissingLayers (create them, leave those templates out, or keep all). True
    // when one was added; otherwise message 814, or "Failed to read toolpath template from
    // file\n%s" (nothing added) for a damaged or newer file.
    bool LoadToolpathTemplate(const std::string& fileName);
    // For layer and filter templates: whether none of the layers their selection names is a layer
    // of the document, or the selection cannot be read.
    static bool TemplateLayersMissing(IKorvaneCadDocument* document, mcToolpathTemplate* t);

    // -- Monitors.

    void AddMonitor(mcToolpathMonitor* monitor);
    void RemoveMonitor(mcToolpathMonitor* monitor);

    // -- Persistence.

    // While set, Serialize stores only the toolpaths the filter keeps.
    void SetSaveFilter(SaveFilter filter) { m_saveFilter = std::move(filter); }
    const SaveFilter& GetSaveFilter() const { return m_saveFilter; }
    // The filter of a job saved without 3D data: drops the 3D roughing and finishing toolpaths.
    static bool KeepWithout3dData(const mcToolpath& toolpath);
    virtual void Serialize(Archive& ar);

    // -- Slot numbers.

    bool ValidateSlotNumbers();
    void RenumberSlots();

private:
    List::iterator Find(const mcToolpath* toolpath);
    int AllocateSlot();
    void FreeSlot(int number);
    // Out of the display list, then deleted.
    void Delete(std::unique_ptr<mcToolpath> toolpath);
    void NotifyAdded(mcToolpath* toolpath);
    void NotifyRemoved(mcToolpath* toolpath);
    void NotifyChanged(mcToolpath* toolpath);
    void NotifyCurrentChanged(mcToolpath* toolpath);
    void NotifyMoved(mcToolpath* toolpath, int from, int to);
    void NotifyToolpathsChanged();
    void NotifyListChanged();
    void SetVisible(mcToolpath* toolpath, bool visible, bool update);
    template <class F> void ForEachMonitor(F f);

    List m_toolpaths;
    int m_current = 0;
    std::vector<mcToolpathMonitor*> m_monitors;
    uint8_t m_slots[256] = {};
    std::unique_ptr<mcDicedPanelManager> m_tiling;
    SaveFilter m_saveFilter;
};
