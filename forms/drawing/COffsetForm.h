#pragma once
// COffsetForm: offsets the selected vectors by a distance, outwards, inwards or to both sides, and
// adds the offsets as new vectors (the document's command 32867), optionally with sharp corners in
// place of the rounded ones, deleting the sources, or selecting the result (not for both sides).
// While it shows it marks the start of every selected open vector in the 2D view, since an open
// vector's offset lies on the side its direction gives.
//
// The distance and the mode are program-wide, kept between openings; one apply is one undo step
// (327). Settings, section "Offset": "OffsetMode", "OffsetDistance" (the number in the job's
// units), "SharpOffsetCorners", "SelectOffsetNew"; read by the constructor, written after each
// apply that made vectors.

#include <cstdint>
#include <memory>

#include "cad/kcSelectionList.h"
#include "document/kcdDrawDocEventCB.h"
#include "forms/common/uiDrawingPanelDialog.h"

class KorvaneCadDoc;
class keEntityGroup;
class kdContourGroup;
struct utDialogTemplate;

class COffsetForm : public uiDrawingPanelDialog, public kcSelectionMonitor, public kcdDrawDocEventCB {
public:
    enum Control : int {
        OffsetButton = 1,
        CloseButton = 2,
        SharpCheck = 1000,
        InwardRadio = 1012,
        OutwardRadio = 1013,
        Distance = 1014,
        Units = 1061,
        BothRadio = 2148,
        DeleteCheck = 2149,
        SelectNewCheck = 2150,
    };
    enum Mode : int { Outwards = 0, Inwards = 1, BothSides = 2 };
    static constexpr int kTemplateId = 166;
    static constexpr int kUndoName = 327;
    static constexpr const char* kSection = "Offset";
    // The start markers: half size in pixels and fill, RGB(0, 0, 100).
    static constexpr int kMarkerHalfSize = 2;
    static constexpr uint32_t kMarkerFill = 0x640000;
    static utDialogTemplate Template();

    explicit COffsetForm(KorvaneCadDoc* document);
    ~COffsetForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before) override;

    void Apply();

    // The program-wide values and their reset for tests.
    static double& OffsetDistance();
    static int& OffsetMode();
    static uint8_t& Busy();
    static void ResetProgramValues();

    bool GetSharpCorners() const { return m_sharpCorners; }
    bool GetSelectNew() const { return m_selectNew; }

    // The offset of the grouped objects to one side (the overlap question asked); none when the
    // objects give no contours or the offset fails, an empty group when nothing is left of them.
    static std::unique_ptr<kdContourGroup> OffsetOneSide(KorvaneCadDoc& document, keEntityGroup& objects, bool outward,
                                                         double distance, bool sharp);

private:
    void OnModeClicked();
    void ShowSelectNewForMode(int mode);

    KorvaneCadDoc* m_document;
    bool m_sharpCorners = false;
    bool m_deleteSources = false;
    bool m_selectNew = false;
};
