#pragma once
// uiCurveFitForm: refits the selected vectors with arcs, Bezier curves or straight lines inside a
// tolerance band, optionally keeping corners sharper than an angle, and adds the fitted vectors,
// optionally deleting the sources (the document's command 33221). While it shows, the nodes of
// the selected vectors are marked in the 2D view, so that their number can be compared before and
// after a fit.
//
// The last fit stays revocable while it is the newest undo step: calculating again takes it back
// first, and so does Close; OK or any change of the selection accepts it. One fit is one undo
// step (595) that also restores the selection.
//
// The eight values are program-wide for the run. Settings, section "CurveFit": "CurveFitMode",
// "ToleranceSide", "Tolerance", "PreserveCorners", "SharpCornerAngle", "ReplaceSelection",
// "UseFillets", "UseDV"; read by the constructor (the program-wide values the defaults) and all
// written by every fit, also one that gives nothing.

#include <cstdint>

#include "cad/kcSelectionList.h"
#include "document/kcdDrawDocEventCB.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "platform/Guid.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class uiCurveFitForm : public uiDrawingPanelDialog, public kcSelectionMonitor, public kcdDrawDocEventCB {
public:
    enum Control : int {
        OkButton = 1,
        CloseButton = 2,
        FilletsCheck = 1000,
        CornerAngle = 1005,
        Units = 1061,
        CornerAngleLabel = 1153,
        CornerAngleUnits = 1562,
        ArcsRadio = 1724,
        BezierRadio = 1725,
        LinesRadio = 1726,
        Tolerance = 1727,
        DvCheck = 1728,
        FitHeading = 1801,
        PreserveCheck = 1802,
        ReplaceCheck = 1803,
        OptionsHeading = 1804,
        CalculateButton = 2168,
    };
    static constexpr int kTemplateId = 543;
    static constexpr int kUndoName = 595;
    static constexpr const char* kSection = "CurveFit";
    // The node markers: half size in pixels and fill, RGB(200, 200, 200).
    static constexpr int kMarkerHalfSize = 2;
    static constexpr uint32_t kMarkerFill = 0xC8C8C8;
    static utDialogTemplate Template();

    struct Values {
        int mode = 0; // 0 arcs, 1 Bezier curves, 2 lines
        int side = 0; // 0 both sides, 1 the left only, 2 the right only
        double tolerance = 0.01;
        bool preserveCorners = true;
        double cornerAngle = 60.0;
        bool replaceSelection = false;
        bool useFillets = false;
        bool useDV = false;
    };
    static Values& ProgramValues();
    static void ResetProgramValues() { ProgramValues() = Values(); }
    // The band's half widths on the left and on the right for the side.
    static void SideTolerances(int side, double tolerance, double& left, double& right);

    explicit uiCurveFitForm(KorvaneCadDoc* document);
    ~uiCurveFitForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    bool OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before) override;

    void Calculate();
    const GUID& GetResultId() const { return m_resultId; }

protected:
    void Changed() override;

private:
    // The last fit is still the newest undo step.
    bool ResultIsNewest() const;
    void ApplyButtonRule();
    void SaveSettings() const;
    void OnOk();
    void OnClose();

    KorvaneCadDoc* m_document;
    GUID m_resultId{};
};
