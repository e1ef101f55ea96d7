#pragma once
// uiDistortComponentDialog: the envelope distortion form (template 623). The user selects vectors
// or components in the 2D view, optionally followed by one or two open vectors that serve as
// rails, and presses OK: the selection is replaced by an envelope whose handles then reshape what
// lies inside it (a kcContourEnvelopeDistorter around vectors; a distorted instance shown by a
// kcComponentEnvelopeDistorter for a component). OK switches to node editing of the envelope;
// with one envelope selected, the finish button bakes it into plain curves or a plain component.
// Each distortion is one undo step (769).
//
// The status text and OK follow the selection (the form monitors it); the rule is the free
// function DistortReadiness, so that it is tested by table.

#include <string>
#include <vector>

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
struct utDialogTemplate;

// What the selection allows: ready, and the status lines as string ids, "\r\n" between them.
struct uiDistortStatus {
    bool ready = false;
    std::vector<unsigned> lines;
};

// The readiness of a selection of `objects` objects of which `components` are components, at
// the rail count (0, 1 or 2); lastIsRail and beforeLastIsRail tell whether the last selected
// object and the one before it are open vectors (usable rails).
uiDistortStatus DistortReadiness(int objects, int components, int railCount, bool lastIsRail, bool beforeLastIsRail);

class uiDistortComponentDialog : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    enum Control : int {
        Ok = 1,
        Close = 2,
        Finish = 1026,
        Status = 1673,
        EditMode = 1995,
        SelectMode = 1996,
        Frame = 1997,
        Rails0 = 2000,
        Rails1 = 2001,
        Rails2 = 2002,
    };
    // The painted images: ready and not ready.
    static constexpr int kReadyImage = 545, kNotReadyImage = 544;
    // Status texts.
    static constexpr unsigned kTextReady = 546, kTextNotReady = 545;
    static constexpr unsigned kTextSecondRail = 842, kTextNoSecondRail = 843;
    static constexpr unsigned kTextFirstRail = 844, kTextNoFirstRail = 845;
    static constexpr int kUndoName = 769;
    static constexpr int kTemplateId = 623;
    static utDialogTemplate Template();

    explicit uiDistortComponentDialog(KorvaneCadDoc* document);
    ~uiDistortComponentDialog() override;
    using uiDrawingPanelDialog::Attach;

    bool OnInitDialog() override;
    bool UpdateControls() override;

    // kcSelectionMonitor
    void Changed() override { UpdateControls(); }

    void SetRailCount(int count);
    int GetRailCount() const { return m_railCount; }
    // OK: the selection replaced by an envelope, node editing started.
    void Distort();
    // The selected envelope baked into plain vectors or a plain component.
    void FinishDistortion();
    void OnSelectMode();
    void OnEditMode();

private:
    // The one selected object when it is an envelope, else none.
    bool SelectionIsOneEnvelope() const;
    void DistortVectors(const GUID& layerId);
    void DistortComponents(const GUID& layerId);

    KorvaneCadDoc* m_document;
    int m_railCount = 0;
};
