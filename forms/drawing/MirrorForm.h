#pragma once
// MirrorForm: mirrors the selected objects in place or as mirrored copies, one button a mirror
// line: the four edges of the selection's box, its centre lines (or the job's), or the line
// through the ends of an open vector selected last. Each click is one undo step (325). The
// operation behind the buttons, MirrorSelection, also serves the select tool's H and V keys
// (kcISelectionMirror, registered by RegisterMirrorFormKeys).
//
// Settings, section "MirrorForm": "CreateCopy" and "AboutJobCentre", read in the constructor
// and written in the destructor.

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class MirrorForm : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    enum Control : int {
        CloseButton = 2,
        MirrorUp = 1109,
        MirrorLeft = 1110,
        MirrorRight = 1111,
        MirrorDown = 1112,
        CreateCopy = 1113,
        MirrorVerticalCentre = 1114,
        AboutJobCentre = 1115,
        MirrorHorizontalCentre = 1116,
        MirrorAcrossLine = 2014,
    };
    static constexpr int kTemplateId = 233;
    static constexpr int kUndoName = 325;
    static constexpr const char* kSection = "MirrorForm";
    static utDialogTemplate Template();

    explicit MirrorForm(KorvaneCadDoc* document);
    ~MirrorForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;

    // Mirrors the active job's selection (modes 0 to 6, kcMirrorMode), as copies with copy or
    // Ctrl held (never for a selection holding a toolpath outline), as one undo step. False,
    // nothing changed, while a mirror runs, without a job or selection, for mode 6 without two
    // objects or with a closed or missing last vector (which stays deselected), when the copy
    // cannot be made, and when the document refuses the mirror.
    static bool MirrorSelection(int mode, bool copy, bool aboutJobCentre);
    // Whether a mirror is running (its busy flag).
    static bool IsMirroring();

    bool GetCreateCopy() const { return m_createCopy; }
    bool GetAboutJobCentre() const { return m_aboutJobCentre; }

protected:
    void Changed() override;
    void Transformed() override { UpdateControls(); }

private:
    void Mirror(int mode, bool aboutJobCentre);

    KorvaneCadDoc* m_document;
    bool m_createCopy = false;
    bool m_aboutJobCentre = false;
};

// Registers MirrorSelection as the select tool's mirror (kcISelectionMirror).
void RegisterMirrorFormKeys();
