#pragma once
// kcCadTool: the base of the interactive drawing tools of the 2D view, as the job document holds
// them. The document owns one tool of each kind in a kcCadToolList, looks tools up by name and
// hands the active one the view's drawing and the news of an undo or redo; the view hands it
// every mouse and key event (pixel and job coordinates), asking the document for the active tool
// each time. The tools themselves (their mouse and key handling) belong to the 2D view's library,
// which installs the factory that makes them; until it does, the factory makes stand-ins that
// keep the name, the class name and the select tool's state and do nothing else.
//
// Everything here is free of any toolkit: the view is reached through kcICadView.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/kcCentreOfRotationHandle.h"
#include "foundation/ge/gePoint.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class IKorvaneGraphicsView;
class KorvaneCadDoc;
class kcICadView;

// The mouse key flags of an event, as the framework's messages carry them.
enum kcMouseKeyFlags : uint32_t {
    kMouseLeft = 0x01,
    kMouseRight = 0x02,
    kMouseShift = 0x04,
    kMouseControl = 0x08,
    kMouseMiddle = 0x10,
};

// Virtual-key codes of the arrow keys.
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;

// Cursors the tools set on the view: resource ids of the program's own cursors, or these ids of
// the system's.
inline constexpr int kCursorArrow = 32512;
inline constexpr int kCursorSizeNwSe = 32642; // north-west to south-east
inline constexpr int kCursorSizeNeSw = 32643; // north-east to south-west
inline constexpr int kCursorSizeWestEast = 32644;
inline constexpr int kCursorSizeNorthSouth = 32645;
inline constexpr int kCursorSizeAll = 32646; // the four-way arrow

// The snapping that every tool reaches through kcCadTool::SnapPoint: the snap manager with its
// settings and cursors, and the geometric snap among the selected objects that the select tool's
// hit test asks. The base answers as a manager with nothing to snap to: code 0 and the point
// copied, the settings at their defaults; the 2D view's library installs its own into each tool.
class kcISnapService {
public:
    virtual ~kcISnapService() = default;
    // The snap of the point within the tolerance (job units) relative to the reference (unset
    // for none): the code (0 none, then the codes of the snap cursors), the snapped point in out
    // (the point itself for code 0) and the code's cursor.
    virtual int Snap(const gePoint2& point, gePoint2& out, double tolerance, int* cursor, const gePoint2& reference,
                     kcICadView* view);
    // The cursor resource of a snap code (475 for none).
    virtual int GetCursor(int code) const;
    // "kcSM_DispCursorText": the coordinate read-out beside the cursor.
    virtual bool ShowsCursorText() const { return true; }
    // "kcSM_SnapLengths": the free coordinate brought to a nice length from the reference.
    virtual bool SnapsLengths() const { return true; }
    // The nearest end (code 6), mid point (7) or object centre (9) of a selected object of the
    // document within the tolerance, into out; 0 when there is none.
    virtual int SnapSelected(KorvaneCadDoc* document, const gePoint2& point, double tolerance, gePoint2& out,
                             kcICadView* view);
};
// The service a tool has until it is given another: the base answers above.
kcISnapService& GetNeutralSnapService();

// |length| rounded to a multiple of a step chosen from the unit (the job size of three pixels),
// keeping the sign: 100 for a unit above 50, 25 above 20, 20 above 10, 10 above 1, 1 above 0.1,
// 0.5 above 0.05, 0.1 above 0.01, 0.01 above 0.001, 0.001 above 0.0001, else 0.00001; a remainder
// of half a step or more rounds up.
double SnapToNiceStep(double length, double unit);

// The nudge distance that Shift and Ctrl with an arrow key move by, as the program's preferences
// keep it for millimetre and for inch jobs (the 2D view's library installs the preference hook
// that calls SetViewNudgeDistance). A negative answer: never set.
void SetViewNudgeDistance(double distance, bool millimetres);
double GetViewNudgeDistance(bool millimetres);

class kcCadTool {
public:
    // name: the key the document finds the tool by; className: the tool's kind, which differs
    // from the name for two tools ("kcExtendTool" is a kcInspectTool). Reads the fixed nudge
    // distance of the job's units and writes it straight back (the preference keeps it positive).
    kcCadTool(std::string name, std::string className, KorvaneCadDoc* document);
    virtual ~kcCadTool();
    kcCadTool(const kcCadTool&) = delete;
    kcCadTool& operator=(const kcCadTool&) = delete;

    // -- Virtual operations, in slot order. The mouse events take the view, the mouse key flags
    // (kcMouseKeyFlags), the pixel in the view's window and its job point (the view's
    // ScreenToWorld of the pixel).

    // The tool has become the active one (the answer is not used) and has stopped being it; the
    // base erases the cursor read-out.
    virtual bool Activate(kcICadView* view)
    {
        (void)view;
        return true;
    }
    virtual void Deactivate(kcICadView* view);
    // Called by the document's drawing: with before set ahead of the layers (the under-layer),
    // with it clear after the guide lines (the over-layer).
    virtual void OnViewDraw(IKorvaneGraphicsView* view, bool before) { (void)view, (void)before; }
    // Told after the document undid (true) or redid (false) a step.
    virtual void OnUndoRedo(bool undo) { (void)undo; }
    virtual void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point);
    virtual void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point);
    virtual void RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point);
    virtual void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point);
    // The base shows the point in the status bar: "X:%8.4f Y:%8.4f Z:%8.4f" where the composite
    // model has a height there, else "X:%8.4f Y:%8.4f".
    virtual void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point);
    // A key (virtual-key code) with its repeat count and flags; the pixel is the cursor in the
    // window, its job point unset when the cursor lies outside the window.
    virtual void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                         const gePoint2& point);
    virtual void LButtonDblClk(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point);
    virtual void RButtonDblClk(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point);
    // The view is about to pan so that the job point from comes under to; the base erases the
    // cursor read-out.
    virtual void OnViewScrolled(kcICadView* view, const gePoint2& from, const gePoint2& to);
    // The coordinate read-out "X:...\nY:..." at the pixel + (5, 5), saving the pixels it covers;
    // nothing without a view, with "kcSM_DispCursorText" off or for an unset point.
    virtual void DrawCursorText(kcICadView* view, const utPixelPoint& pixel, const gePoint2& point);
    // Puts back the pixels under the read-out (when a view is given) and forgets them.
    virtual void EraseCursorText(kcICadView* view);
    // Whether the view's node-editing toggle may switch from this tool to node editing.
    virtual bool IsSelectionTool() const { return false; }
    // The snapped point of in into out with the snap's cursor and code (0 none); false, out
    // untouched, with snapping off or Shift held; false with out = in when nothing snaps.
    virtual bool SnapPoint(kcICadView* view, const gePoint2& in, gePoint2& out, int* cursor, const gePoint2& reference,
                           int* code);
    // A tool's own snaps keeping x and setting y (SnapToAnchorY) or keeping y and setting x;
    // false in the base.
    virtual bool SnapToAnchorY(kcICadView* view, const gePoint2& in, gePoint2& out);
    virtual bool SnapToAnchorX(kcICadView* view, const gePoint2& in, gePoint2& out);

    // -- Plain operations.

    // Captures the mouse to the view's window unless the tool holds it already.
    void BeginCapture(kcICadView* view);
    // Releases the capture; false when the tool did not hold it.
    bool EndCapture();
    bool IsCaptured() const { return m_captured != 0; }
    // "X:%8.4f Y:%8.4f" in the status bar.
    void ShowCoordinates(const gePoint2& point);
    // The job offset of an arrow key: 4 pixels, five times that with Shift, a fifth with Ctrl, and
    // with both the fixed nudge distance whatever the zoom; (0, 0) for any other key.
    gePoint2 GetNudgeOffset(int key, kcICadView* view, bool shift, bool ctrl) const;

    // True for a non-empty name equal to the tool's, case ignored.
    bool IsNamed(std::string_view name) const;
    const std::string& GetName() const { return m_name; }
    const std::string& GetClassName() const { return m_className; }
    KorvaneCadDoc* GetDocument() const { return m_document; }
    bool IsSnapping() const { return m_snapping; }
    void SetSnapping(bool snapping) { m_snapping = snapping; }
    // The snapping this tool uses (not owned; the neutral one for none).
    kcISnapService& GetSnapService() const { return *m_snapService; }
    void SetSnapService(kcISnapService* service) { m_snapService = service ? service : &GetNeutralSnapService(); }
    const utPixelRect& GetCursorTextRect() const { return m_cursorTextRect; }
    bool HoldsCursorTextBackground() const { return !m_cursorTextBackground.IsEmpty(); }

private:
    std::string m_name;
    std::string m_className;
    KorvaneCadDoc* m_document;
    kcICadView* m_captureView = nullptr;
    uint8_t m_captured = 0;
    bool m_snapping = false;
    int32_t m_cursorTextOffsetX = 5;
    int32_t m_cursorTextOffsetY = 5;
    utSavedPixels m_cursorTextBackground;
    utPixelRect m_cursorTextRect;
    gePoint2 m_worldPoint;
    double m_fixedNudge = 0.0;
    kcISnapService* m_snapService;
};

// The select tool's state that the document reads and keeps: the selection mode byte and the
// second flag byte (kept 0 while the tool has no mode support), the rotation anchor and the
// handle that marks the centre of rotation.
// The select tool's clicks go first to the toolpath dicer while it is open: the hook answers true
// when the click chose one of its panels, and the select tool then does nothing more with it.
using kcSelectPanelHook = std::function<bool(const gePoint2& point)>;
// Replaces the hook (none: clicks select as usual) and answers the one it replaced.
kcSelectPanelHook InstallSelectPanelHook(kcSelectPanelHook hook);
bool SelectPanelAt(const gePoint2& point);

class kcSelectTool : public kcCadTool {
public:
    // className: the kind of a tool derived from the select tool ("kcSweepSelectorTool").
    kcSelectTool(std::string name, KorvaneCadDoc* document, uint8_t mode, uint8_t flag,
                 std::string className = "kcSelectTool")
        : kcCadTool(std::move(name), std::move(className), document), m_mode(mode), m_flag(flag)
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
    // The tool of that name becomes the active one: the active tool (if any) is deactivated and
    // the named one activated, also when it is the active one already. False, nothing told or
    // changed, when no tool has the name.
    bool ActivateTool(std::string_view name, kcICadView* view);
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
