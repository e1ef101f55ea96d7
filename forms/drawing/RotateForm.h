#pragma once
// RotateForm: rotates the selected objects by a typed angle about a centre, as one undo step
// (304). The centre is an anchor point of the selection's box or another point, shared with the
// select tool's centre-of-rotation handle: the form moves the handle to the centre it picks,
// follows the handle while the user drags it, and shows the angle of a rotation dragged with the
// select tool. The centre mode belongs to the program run, shared and never saved.

#include "cad/kcCentreOfRotationHandle.h"
#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "forms/drawing/SelectionTransforms.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class RotateForm : public uiDrawingPanelDialog, public kcSelectionMonitor, public kcRotationHandleMonitor {
public:
    enum Control : int {
        ApplyButton = 1,
        CloseButton = 2,
        Angle = 1107,
        AngleCaption = 1108,
        CentreCaption = 1095,
        OtherPointRadio = 2393,
        CentreY = 2394,
        CentreX = 2395,
    };
    static constexpr int kTemplateId = 232;
    static constexpr int kUndoName = 304;
    // Some selected objects cannot rotate.
    static constexpr unsigned kCannotRotateText = 425;
    // The centre mode of the other point (after the five anchors).
    static constexpr int kOtherPoint = 5;
    static utDialogTemplate Template();

    explicit RotateForm(KorvaneCadDoc* document);
    ~RotateForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    void Rotate();

    // The program-run choice of the centre: 0 to 4 the anchors, 5 the other point.
    static int& CentreMode();
    static void ResetChoices() { CentreMode() = kOtherPoint; }

    const gePoint2& GetCentre() const { return m_centre; }
    const kcRotationHandleEcho& GetEcho() const { return m_echo; }

    // -- The select tool's centre handle.
    void CentreSet(const gePoint2& point) override;
    void CentreMoved(const gePoint2& point) override;
    void Rotated(double degrees) override;

protected:
    void Changed() override;
    void Transformed() override;

private:
    // The selection's objects that cannot rotate taken out (message 425), then the centre of the
    // mode; false when there is none.
    bool CentreFromMode(gePoint2& centre);
    void ChooseCentre();
    void ShowInitialCentre();
    void OnCentreTyped(int id, bool focusLost);
    void ShowCentre(const gePoint2& point, bool jobPrecision);
    // Radio 2393 checked and the centre fields enabled.
    void SwitchToOtherPoint();
    void SetShowsCentre(bool shown);

    KorvaneCadDoc* m_document;
    gePoint2 m_centre;
    kcRotationHandleEcho m_echo;
    bool m_handlingSelectionChange = false;
    bool m_handlingTransform = false;
    bool m_choosingCentre = false;
};
