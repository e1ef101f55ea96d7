#pragma once
// uiJobDatumForm: the base of the job setup and toolpath position forms: the XY datum radios, the
// datum offset and, when the form asks for them, the job's units. Editing is live: every change
// is applied at once to the application's block and to the open job (uiJobTransforms.h), and the
// form keeps the product of what it applied, so that Cancel puts the block back and moves the
// objects back by one inverse. While it is open it draws the datum marker into the 2D view.
//
// Typing in the offset fields does not apply on every key: each change restarts a 1000 ms timer,
// re-armed while the application is working, and only its expiry applies the new datum.

#include <cstdint>
#include <memory>

#include "document/kcdDrawDocEventCB.h"
#include "forms/toolpath/uiJobTransforms.h"
#include "foundation/services/utTaskPanelDlg.h"

class KorvaneCadDoc;
struct utDialogTemplate;

// The form's values, compared field by field to tell what OK changed.
struct uiJobSetupSnapshot {
    bool valid = false;
    double width = 0.0, height = 0.0;
    bool zAtSurface = false;
    double thickness = 0.0;
    int datumCode = 0;
    bool offsetUsed = false;
    double offsetX = 0.0, offsetY = 0.0;
    bool unitsMM = false;
    int rotaryKind = 0;
    double rotaryValue = 0.0;
    bool scaleContents = false;
};

class uiJobDatumForm : public utTaskPanelDlg, public kcdDrawDocEventCB {
public:
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        InchesRadio = 1075,
        OffsetXLabel = 1081,
        OffsetX = 1082,
        OffsetYLabel = 1083,
        OffsetY = 1084,
        UnitsHeading = 1085,
        MillimetresRadio = 1086,
        DatumRadio0 = 1090, // 1090-1094: datum codes 0-4
        DatumHeading = 1095,
        UseOffset = 1119,
        ScaleContents = 1120,
        DatumGroup = 1986,
        UnitsGroup = 1991,
    };
    static constexpr int kOffsetTimer = 1235322;
    static constexpr int kOffsetDelayMs = 1000;
    // The marker: 9 pixels across, red with a black outline (0x00BBGGRR).
    static constexpr std::uint32_t kMarkerFill = 0x0000FF;

    struct Options {
        bool showDatumImages = true;
        bool allowScalingContents = false;
        bool showUnits = false;
        bool unitsChangeable = false;
        bool scaleOnUnitsChange = false;
        int commandAfterClose = 0; // 0: none
    };
    // The datum group (and with units the units group) as the derived forms' templates hold it,
    // from dialog-unit row y down; answers the row below it.
    static int AddDatumControls(utDialogTemplate& t, int y, bool units);
    // The datum pictures 998-1002 (the block with its datum marked: lower left, lower right,
    // centre, upper left, upper right), drawn here unless a resource library brought its own.
    // They lie on each other under the five datum radios, one shown at a time, and the radios sit
    // on the block's four corners and its centre.
    static void RegisterDatumPictures();
    // The picture's place in the datum group and the block's corners inside it, in dialog units
    // from the picture's top left.
    static constexpr int kPictureLeft = 6, kPictureTop = 14, kPictureWidth = 60, kPictureHeight = 36;
    static constexpr int kBlockInset = 5;
    // Where datum code 0 to 4 lies in the picture, in dialog units.
    struct DatumPlace {
        int x, y;
    };
    static DatumPlace DatumPlaceOf(int code);

    // The block is the application's and is not owned.
    uiJobDatumForm(int templateId, mcMaterialBlock* block, const Options& options);
    ~uiJobDatumForm() override;

    // Each panel raises the program's count of open datum forms (GetJobDatumFormCount) while it
    // exists: the job setup command refuses to open meanwhile.
    // Shared by every datum panel: while set, datum commands do nothing.
    static std::uint8_t& Busy();

    virtual void SetMaterialBlock(mcMaterialBlock* block);
    // The units changed; a form relabels its unit texts.
    virtual void OnUnitsChanged() {}

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before) override;

    uiJobSetupSnapshot TakeSnapshot();
    // Applies a change of the kind (uiJobChangeKind) to the job; the controls show the edited
    // block again when it fails.
    bool ApplyChange(int kind);
    // The shared halves of OK and Cancel: whether the datum moved, and putting everything back.
    // A form that checks the toolpaths' depths itself leaves checkDepths false.
    bool CommitToJob(bool checkDepths = true);
    void RevertJob();

    const uiJobDatumState& State() const { return m_state; }
    const uiJobSetupSnapshot& SnapshotAtOpen() const { return m_opened; }

protected:
    // The open job the changes go to; none without one. Tests give their own.
    virtual uiJobTarget* JobTarget();
    const Options& GetOptions() const { return m_options; }
    uiJobDatumState& MutableState() { return m_state; }

private:
    class DocumentTarget;
    void OnOffsetEdited(bool x);
    void OnOffsetTimer();
    void OnUnitsRadio(bool toMM);
    void KillOffsetTimer();
    double ReadOffset(int id, double fallback) const;

    Options m_options;
    uiJobDatumState m_state;
    int m_datumCode = 0;
    uiJobSetupSnapshot m_opened;
    bool m_xEdited = false, m_yEdited = false;
    bool m_suppressEdits = false;
    bool m_updating = false;
    int m_timer = 0;
    std::unique_ptr<DocumentTarget> m_document;
};
