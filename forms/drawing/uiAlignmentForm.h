#pragma once
// uiAlignmentForm: a panel of buttons that align the selected objects: the selection centred on
// the material block, edges and centres aligned to the object selected last, objects placed
// beside it, and the selected objects distributed evenly across a space. Each button is one undo
// step (319). The alignments are the document's (KorvaneCadDoc::AlignSelection); the
// distribution is driven here over KorvaneCadDoc::SpaceObjectsEvenly.

#include "cad/kcSelectionList.h"
#include "foundation/services/utTaskPanelDlg.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class uiAlignmentForm : public utTaskPanelDlg, public kcSelectionMonitor {
public:
    enum Control : int {
        CloseButton = 2,
        CentreReferenceX = 1026,
        CentreReferenceY = 1027,
        DistributeHorizontally = 1028,
        DistributeVertically = 1029,
        CentreReference = 2014,
        LeftEdges = 2092,
        RightEdges = 2093,
        TopEdges = 2094,
        RightToLeft = 2095,
        LeftToRight = 2096,
        BottomEdges = 2097,
        TopToBottom = 2098,
        BottomToTop = 2099,
        MaterialGroup = 2100,
        ReferenceGroup = 2101,
        PlaceGroup = 2102,
        CentreMaterial = 2103,
        CentreMaterialY = 2104,
        CentreMaterialX = 2105,
        DistributeGroup = 2106,
        LastIsReference = 2114,
        GapsAtEnds = 2115,
        ShowAlignmentTools = 2251,
    };
    static constexpr int kTemplateId = 946;
    static constexpr int kUndoName = 319;
    // The directions of the distribution.
    static constexpr int kHorizontal = 12, kVertical = 13;
    static utDialogTemplate Template();

    // One alignment button: its control, its icon and the AlignSelection arguments.
    struct AlignButton {
        int id;
        int icon;
        int type;
        int reference;
    };
    // The fourteen alignment buttons (the two distribution buttons are 1028 and 1029, icons 957
    // and 958).
    static const AlignButton kAlignButtons[14];

    explicit uiAlignmentForm(KorvaneCadDoc* document);
    ~uiAlignmentForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    // Spreads the selected objects (horizontally 12, vertically 13) with equal gaps across the
    // reference, as one undo step; nothing while a distribution runs, without a job, with too
    // few objects, or when one object would be left with no gap to share.
    void Distribute(int direction);

    bool GetGapsAtEnds() const { return m_gapsAtEnds != 0; }
    bool GetLastIsReference() const { return m_lastIsReference != 0; }

protected:
    void Transformed() override { UpdateControls(); }

private:
    KorvaneCadDoc* m_document;
    int m_gapsAtEnds = 1;
    int m_lastIsReference = 0;
};

// Registers the sixteen button icons (32 x 32) under their bitmap ids.
void RegisterAlignmentIcons();
