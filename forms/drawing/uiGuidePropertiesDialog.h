#pragma once
// uiGuidePropertiesDialog: the modal dialog (template 476) that edits one guide line of the job:
// moves it to a typed position, locks it, deletes it (with undo; the dialog then ends with 8), or
// makes copies of it, one at a typed position or several at a spacing. The copy count and the
// spacing are kept for the whole program run. A position or spacing that is no finite number is
// no change: the buttons that would use it stay disabled.

#include "foundation/services/utTaskPanelDlg.h"

struct utDialogTemplate;
class KorvaneCadDoc;
class kcGuideLine;
class kcICadView;

class uiGuidePropertiesDialog : public utTaskPanelDlg {
public:
    enum Control : int {
        Close = 2,
        Locked = 1000,
        NewValue = 1005,
        CreateCopies = 1026,
        NewUnits = 1062,
        Move = 1139,
        Position = 1531,
        Delete = 1532,
        CopiesHeader = 1533,
        CopyAtPosition = 1534,
        CopiesAtSpacing = 1535,
        CountLabel = 1536,
        Count = 1537,
        CountSpin = 1538,
        PositionUnits = 1540,
        GuideHeader = 1541,
        Reference = 1543,
        ReferenceLabel = 1544,
    };
    static constexpr int kTemplateId = 476;
    static constexpr int kDeleted = 8; // the dialog's answer after Delete
    static constexpr int kMinCount = 1, kMaxCount = 999;
    static utDialogTemplate Template();

    uiGuidePropertiesDialog(kcGuideLine* guide, kcICadView* view, KorvaneCadDoc* document);

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    // The program-wide copy count and spacing (1 and 1.0 at start).
    static int& CopyCount();
    static double& Spacing();

    double referencePosition = 0.0;
    double position = 0.0;
    double newPosition = 0.0;
    bool absoluteCopy = true;
    // The guide edited now: the one opened with, then the last copy made at a typed position.
    kcGuideLine* GetGuide() const { return m_guide; }

private:
    void WriteValues();
    // Every control into the values; false when an edit holds no finite number (that value kept).
    bool ReadValues();
    void EnableControls();
    void OnMode(bool absolute);
    void OnSpin(int delta);
    void OnLocked();
    void OnMove();
    void OnDelete();
    void OnCreate();
    // The guide's coordinate along its orientation: X of a vertical guide, Y of a horizontal one,
    // 0 at any other angle.
    static double CoordinateOf(const kcGuideLine& guide);

    kcGuideLine* m_guide;
    kcICadView* m_view;
    KorvaneCadDoc* m_document;
    bool m_valid = true;
};

// Fills the select tool's guide-properties hook with this dialog, run by the shell's modal loop.
void RegisterGuidePropertiesOpener();
