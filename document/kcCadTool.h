#pragma once
// kcCadTool: the base of the interactive drawing tools of the 2D view, as the job document holds
// them. The document owns one tool of each kind in a kcCadToolList, looks tools up by name and
// hands the active one the view's drawing and the news of an undo or redo. The tools themselves
// (their mouse and key handling) belong to the 2D view's library, which installs the factory that
// makes them; until it does, the factory makes stand-ins that keep the name, the class name and
// the select tool's state and do nothing else.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/kcCentreOfRotationHandle.h"
#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView;
class KorvaneCadDoc;
class kcICadView;

class kcCadTool {
public:
    // name: the key the document finds the tool by; className: the tool's kind, which differs
    // from the name for two tools ("kcExtendTool" is a kcInspectTool).
    kcCadTool(std::string name, std::string className, KorvaneCadDoc* document);
    virtual ~kcCadTool() = default;
    kcCadTool(const kcCadTool&) = delete;
    kcCadTool& operator=(const kcCadTool&) = delete;

    // The tool has become the active one (the answer is not used) and has stopped being it.
    virtual bool Activate(kcICadView* view)
    {
        (void)view;
        return true;
    }
    virtual void Deactivate(kcICadView* view) { (void)view; }
    // Called by the document's drawing: with before set ahead of the layers (the under-layer),
    // with it clear after the guide lines (the over-layer).
    virtual void OnViewDraw(IKorvaneGraphicsView* view, bool before) { (void)view, (void)before; }
    // Told after the document undid (true) or redid (false) a step.
    virtual void OnUndoRedo(bool undo) { (void)undo; }

    // True for a non-empty name equal to the tool's, case ignored.
    bool IsNamed(std::string_view name) const;
    const std::string& GetName() const { return m_name; }
    const std::string& GetClassName() const { return m_className; }
    KorvaneCadDoc* GetDocument() const { return m_document; }
    bool IsSnapping() const { return m_snapping; }
    void SetSnapping(bool snapping) { m_snapping = snapping; }

private:
    std::string m_name;
    std::string m_className;
    KorvaneCadDoc* m_document;
    bool m_snapping = false;
};

// The select tool's state that the document reads and keeps: the selection mode byte and the
// second flag byte (kept 0 while the tool has no mode support), the rotation anchor and the
// handle that marks the centre of rotation.
class kcSelectTool : public kcCadTool {
public:
    kcSelectTool(std::string name, KorvaneCadDoc* document, uint8_t mode, uint8_t flag)
        : kcCadTool(std::move(name), "kcSelectTool", document), m_mode(mode), m_flag(flag)
    {
    }
    uint8_t GetSelectionMode() const { return m_mode; }
    void SetSelectionMode(uint8_t mode) { m_mode = mode; }
    uint8_t GetModeFlag() const { return m_flag; }
    void SetModeFlag(uint8_t flag) { m_flag = flag; }
    const gePoint2& GetAnchor() const { return m_anchor; }
    void SetAnchor(const gePoint2& anchor) { m_anchor = anchor; }
    // The anchor moved to the point with the handle centred there; the 2D view's tool also moves
    // the handles of the selection.
    virtual void MoveAnchor(const gePoint2& anchor)
    {
        m_anchor = anchor;
        m_handle.SetCentre(anchor);
    }
    kcCentreOfRotationHandle& GetRotationHandle() { return m_handle; }
    const kcCentreOfRotationHandle& GetRotationHandle() const { return m_handle; }

private:
    uint8_t m_mode;
    uint8_t m_flag;
    gePoint2 m_anchor;
    kcCentreOfRotationHandle m_handle;
};

// The tools in the order added, owned; the first added becomes the active tool unless one is
// chosen (the document chooses none after filling it).
class kcCadToolList {
public:
    kcCadToolList() = default;
    kcCadToolList(const kcCadToolList&) = delete;
    kcCadToolList& operator=(const kcCadToolList&) = delete;

    // False for none.
    bool Add(std::unique_ptr<kcCadTool> tool);
    // The tool of that name (case ignored), or none.
    kcCadTool* Find(std::string_view name) const;
    kcCadTool* GetActive() const { return m_active; }
    // Deactivates the active tool and activates this one (none leaves no tool active); a tool not
    // in the list is refused.
    bool SetActive(kcCadTool* tool, kcICadView* view);
    // No tool active, none told: the document's start.
    void ForgetActive() { m_active = nullptr; }
    size_t GetCount() const { return m_tools.size(); }
    kcCadTool* GetAt(size_t index) const { return index < m_tools.size() ? m_tools[index].get() : nullptr; }

private:
    std::vector<std::unique_ptr<kcCadTool>> m_tools;
    kcCadTool* m_active = nullptr;
};

// What the document passes to make one tool: its name and class name as in the tool table, the
// cursor ids (0 when it has none), the select tool's mode bytes and the polyline's smooth flag.
struct kcCadToolEntry {
    const char* name;
    const char* className;
    int cursor = 0;
    int cursor2 = 0;
    uint8_t mode = 0;
    uint8_t flag = 0;
    bool smooth = false;
};

// The drawing tools of a job document, in the order they are made: the select tool first.
const std::vector<kcCadToolEntry>& GetCadToolTable();

// Makes the tool of a table entry for a document; none when it cannot be made.
using kcCadToolFactory =
    std::function<std::unique_ptr<kcCadTool>(const kcCadToolEntry& entry, KorvaneCadDoc* document)>;
// Replaces the installed factory (an empty one brings back the stand-ins) and answers the old one.
kcCadToolFactory InstallCadToolFactory(kcCadToolFactory factory);
// The tool of the table entry, from the installed factory, or a stand-in (a kcSelectTool for the select tool).
std::unique_ptr<kcCadTool> MakeCadTool(const kcCadToolEntry& entry, KorvaneCadDoc* document);
