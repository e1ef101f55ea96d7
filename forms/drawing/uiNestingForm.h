#pragma once
// uiNestingForm: the drawing-toolbox form that nests the selected vectors as parts on sheets of the
// material (the document's command 33172; template 561, caption 678). While it shows, the nest tool
// is the active tool. The form collects the settings, makes the selection into parts
// (NestingParts.h), describes the sheet (the material block, or the first selected vector), runs
// the nesting job, places the copies and deletes the sources that were placed; the parts that could
// not be nested are listed in the nesting errors panel and numbered on the 2D view while it shows.
//
// One nest is one undo step (538). Nesting again while the last nest is still the newest step
// replaces it; after a selection change the next nest is added. A nest that fails or is cancelled
// is taken back whole at once (the batch is closed, undone and its redo dropped), and a previous
// nest it was to replace is put back.
//
// Settings, section "uiNestingForm": "CornerToNestFrom", "NestingDirection", "PartInPart",
// "CanRotate", "CanMirror", "RotationStepAngle", and the lengths one key per unit:
// "BorderGapMM"/"BorderGapInch", "ToolDiameterMM"/"ToolDiameterInch",
// "ClearanceGapMM"/"ClearanceGapInch". Read when made, written after each nest that succeeded.
//
// Refused input: a length or step that is no number (a failing formula, NaN, infinity) refuses the
// nest with a beep; a length or step of 0 or less reads as 0; a step below 1 degree is 1 degree; a
// nest of more than 100,000 copies is refused (680) before any part is made.

#include <cstdint>
#include <memory>
#include <vector>

#include "cad/kcCadLayerMonitor.h"
#include "cad/kcSelectionList.h"
#include "document/kcdDrawDocEventCB.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "platform/Guid.h"
#include "view2d/nestJob.h"

class KorvaneCadDoc;
class kcCadObject;
class kdContourGroup;
class umUndoRedoState;
class utProgressBar;
struct utDialogTemplate;

// A number drawn on the 2D view at the start of a part that could not be nested.
struct uiNF_DrawableError {
    int number = 0;
    double x = 0, y = 0;
};

class uiNestingForm : public uiDrawingPanelDialog,
                      public kcSelectionMonitor,
                      public kcCadLayerMonitor,
                      public kcdDrawDocEventCB {
public:
    enum Control : int {
        KeepButton = 1,
        TakeBackCloseButton = 2,
        CanRotateCheck = 1000,
        BorderGap = 1005,
        TakeBackButton = 1025,
        CopiesLabel1 = 1163,
        SheetCombo = 1400,
        Corner1 = 1450,
        Corner2 = 1451,
        Corner3 = 1452,
        Corner4 = 1453,
        ToolDiameter = 1805,
        ToolUnits = 1806,
        ToolLabel = 1807,
        Clearance = 1808,
        ClearanceUnits = 1809,
        BorderUnits = 1810,
        HeaderTool = 1811,
        HeaderRotate = 1812,
        StepLabel = 1813,
        RotationStep = 1814,
        StepUnits = 1815,
        CanMirrorCheck = 1816,
        PartInPartCheck = 1817,
        HeaderCorner = 1818,
        HeaderDirection = 1819,
        DirectionX = 1820,
        DirectionY = 1821,
        InVectorCheck = 1822,
        HeaderCopies = 1823,
        CopiesLabel = 1824,
        Copies = 1825,
        CopiesSpin = 1826,
        Refresh1 = 1827,
        Refresh2 = 1828,
        Refresh3 = 1829,
        BorderLabel = 1830,
        HeaderSheet = 1831,
        HeaderNest = 1832,
        ApplyCopiesButton = 1833,
        NestButton = 2168,
    };
    static constexpr int kTemplateId = 561;
    static constexpr const char* kToolName = "kcNestTool";
    static constexpr const char* kSection = "uiNestingForm";
    static constexpr int kUndoName = 538;
    // Messages: not on sheet 0, nothing to nest, nesting failed, a part larger than the vector, the
    // copies not applied, objects on other sheets, vectors and components together.
    static constexpr unsigned kNotSheetZeroText = 710, kNothingText = 679, kFailedText = 680;
    static constexpr unsigned kTooLargeText = 683, kCopiesNotAppliedText = 713, kOtherSheetsText = 711;
    static constexpr unsigned kMixedText = 971;
    // Components nested over several sheets were grouped per sheet.
    static constexpr unsigned kComponentSheetsText = 973;
    // The job's name and the progress window's caption.
    static constexpr unsigned kJobNameText = 684, kProgressText = 685;
    static constexpr long long kMaximumCopies = 100000;
    static utDialogTemplate Template();

    explicit uiNestingForm(KorvaneCadDoc* document);
    ~uiNestingForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    void Nest();
    void TakeBack();
    bool CanTakeBack() const;

    // The sources made into parts (appended to the list); false when a part could not be made.
    bool BuildParts(const std::vector<kcCadObject*>& sources, nestJob::PartList& parts,
                    utProgressBar* progress = nullptr);
    // The copies of one result added to the job (placed component previews to the list); false
    // when one failed.
    bool PlacePart(const nestNestedPart& nested, bool multiSheet, const geMatrix3& sheetTransform,
                   std::vector<kcCadObject*>* components = nullptr);

    const nestParameters& GetParameters() const { return m_parameters; }
    double GetBorderGap() const { return m_borderGap; }
    int GetCorner() const { return m_corner; }
    int GetDirection() const { return m_direction; }
    const std::vector<uiNF_DrawableError>& GetErrorMarkers() const { return m_errorMarkers; }
    const GUID& GetLastNestId() const { return m_lastNestId; }

    // Whether every part fits a sheet of that size (box diagonal and larger side); false for a
    // sheet side not above 0 or no parts.
    static bool PartsFitSheet(const nestJob::PartList& parts, double width, double height);

protected:
    void Changed() override;
    void LayerListChanged() override;
    bool OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before) override;

private:
    bool Run();
    void ShowErrors(const nestJob& job);
    void RefreshCopies();
    void ApplyCopies();
    void OnSpin(int delta);
    void FillSheets();
    void OnSheetChosen();
    void OnKeepAndClose();
    void OnTakeBackAndClose();
    void ReadControls();
    void SaveSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    bool FirstSelectedGivesContours() const;
    bool SelectionHasComponent() const;

    KorvaneCadDoc* m_document;
    int m_corner = 0;
    int m_direction = 0;
    double m_borderGap = 0;
    bool m_nestInSelectedVector = false;
    nestParameters m_parameters;
    GUID m_lastNestId{};
    bool m_copiesEdited = false;
    uint8_t m_busy = 0;
    bool m_initialised = false;
    bool m_fieldsValid = true;
    std::vector<uiNF_DrawableError> m_errorMarkers;
};
