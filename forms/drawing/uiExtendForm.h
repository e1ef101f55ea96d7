#pragma once
// uiExtendForm: extends open vectors with the mouse (the document's command 33614). While it is
// shown the inspect tool ("kcExtendTool") reports what lies under the cursor; pointing at the
// first or last span of an open vector chooses that end and previews its extension (a dotted
// green XOR line), and a second click extends it to where it meets another vector's extension or
// another span, or both ends of one vector to where they meet, as one undo step. The form itself
// has only Close.

#include "document/kcdDrawDocEventCB.h"
#include "document/umUndoRedoManager.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "platform/Guid.h"
#include "view2d/kcInspectTool.h"

class KorvaneCadDoc;
class kcCadContour;
struct utDialogTemplate;

class uiExtendForm : public uiDrawingPanelDialog,
                     public umUndoRedoMonitor,
                     public kcIInspectToolReceiver,
                     public kcdDrawDocEventCB {
public:
    enum Control : int {
        CloseButton = 2,
        Hint = 1200,
        // Posted to the form itself: the close asked for while the tools were switching.
        DeferredClose = 30962,
    };
    static constexpr int kTemplateId = 962;
    static constexpr const char* kToolName = "kcExtendTool";
    static constexpr int kKeyEscape = 27;
    static constexpr uint32_t kPreviewColour = 0x00FF00; // green
    static utDialogTemplate Template();

    // One vector end and its extension line.
    struct EndRecord {
        GUID object{}; // nil: empty
        bool atStart = false;
        double tolerance = 0.0;
        gePoint2 end;
        gePoint2 extensionEnd; // where the extension currently ends
        gePoint2 farPoint;     // the end plus the ray length along the end direction

        bool IsEmpty() const { return object.IsNull(); }
        void Clear() { *this = EndRecord(); }
    };

    explicit uiExtendForm(KorvaneCadDoc* document);
    ~uiExtendForm() override;

    bool OnInitDialog() override;

    // -- The inspect tool's receiver.
    void OnToolActivated() override { Reset(); }
    // Another tool was picked: the form closes once the switch is over, keeping that tool.
    void OnToolDeactivated() override;
    void OnMouseMove(const kcInspectEvent& event) override;
    void OnLButtonDown(const kcInspectEvent& event) override;
    void OnRButtonDown(const kcInspectEvent&) override { Cancel(); }
    void OnKeyDown(const kcInspectKeyEvent& event) override;
    bool AcceptSnapPoint(const gePoint2&, int) override { return false; }
    bool AcceptVectorHit(const gePoint2&, const kcInspectHit&) override { return true; }
    gePoint2 GetReferencePoint() override { return {}; }

    // -- Undo and redo drop the choice first.
    bool OnUndo(umUndoRedoManager* manager, umUndoRedoState* record) override;
    bool OnRedo(umUndoRedoManager* manager, umUndoRedoState* record) override;
    // -- The previews drawn again on a fresh picture.
    bool OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before) override;

    int GetState() const { return m_state; }
    const EndRecord& GetFirst() const { return m_first; }
    const EndRecord& GetSecond() const { return m_second; }
    // The larger side of the material block; 0 without one.
    double GetRayLength() const;

    // The record of the hit's vector end; empty for anything but the first or last span of an
    // open vector.
    EndRecord FillFromHit(const kcInspectHit& hit) const;
    // Where the two records' extension segments cross; unset for an empty record, the same end
    // twice, or a crossing on an end.
    static gePoint2 MeetingPoint(const EndRecord& a, const EndRecord& b);
    // Where the first record's full ray meets the hit span, nearest the cursor; for an arc only
    // within its sweep. Unset when it misses or meets on the end itself.
    gePoint2 MeetingWithSpan(const EndRecord& record, const kcInspectHit& hit, const gePoint2& cursor) const;

private:
    kcCadContour* FindContour(const GUID& id) const;
    void Reset();
    void Cancel();
    void DrawRecord(IKorvaneGraphicsView* view, const EndRecord& record) const;
    // Drawn twice erases: both mean the same XOR drawing.
    void DrawPreviews(IKorvaneGraphicsView* view) const;
    IKorvaneGraphicsView* GetView() const;
    bool Extend(const kcInspectHit& hit, const gePoint2& cursor);

    KorvaneCadDoc* m_document;
    EndRecord m_first;
    EndRecord m_second;
    int m_state = 0;
    bool m_previewDrawn = false;
    bool m_busy = false;
    bool m_closePosted = false;
};
