#pragma once
// uiCircularCopyForm: the drawing-toolbox form that copies the selection onto a circle about a
// centre (the document's command 33653): a number of items (the source objects are the first)
// spaced by an angle, given per item or as a total shared by the items, clockwise for a positive
// angle, each copy turned with its place or only moved there, optionally grouped. The centre is
// the select tool's centre of rotation: dragging its handle writes the centre fields and typing a
// centre moves the handle. Two flags break the echo between them: while the form writes the
// fields it does not move the handle, and while it moves the handle it does not write the fields.
// The copies go through the clipboard as the block copy's do; one copy is one undo step (486).
//
// Settings, section "uiCircularCopyForm": "InMM" (written, never used), "CircNumItems",
// "CircIsTotalAngle", "CircAngle", "CircRotateCopies", "CircGroupCopies", read by the
// constructor and written after each copy with "CircCentreX" and "CircCentreY" (never read: the
// centre lives for the program run).

#include <cstdint>

#include "cad/kcCentreOfRotationHandle.h"
#include "forms/drawing/CopyPlacements.h"
#include "foundation/ge/gePoint.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class uiCircularCopyForm : public uiSelectionCopyForm, public kcRotationHandleMonitor {
public:
    enum Control : int {
        CopyButton = 1,
        CloseButton = 2,
        RotateCheck = 1000,
        Angle = 1005,
        CentreX = 1006,
        CentreY = 1007,
        SelectionWidth = 1012,
        SelectionHeight = 1013,
        CentreLabel = 1095,
        AngleLabel = 1153,
        Heading = 1429,
        Items = 1434,
        ItemsSpin = 1435,
        TotalRadio = 1439,
        BetweenRadio = 1440,
        AngleKindLabel = 1443,
        XLabel = 1446,
        YLabel = 1447,
        GroupCheck = 2227,
        RotatePicture = 427,
        TotalPicture = 428,
        BetweenPicture = 429,
        KeepPicture = 434,
    };
    static constexpr int kTemplateId = 973;
    static constexpr int kUndoName = 486;
    static constexpr double kUnsetCentre = -99999;
    static constexpr const char* kSection = "uiCircularCopyForm";
    static utDialogTemplate Template();

    explicit uiCircularCopyForm(KorvaneCadDoc* document);
    ~uiCircularCopyForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;

    // The program-wide centre of the circle, and its reset to unset (-99999, -99999) for tests.
    static gePoint2& Centre();
    static void ResetCentre();

    void EnableControls(bool hasBox) override;
    bool IsCopyValid() override;

    // -- The centre-of-rotation handle's news.
    void CentreSet(const gePoint2& point) override;
    void CentreMoved(const gePoint2& point) override { CentreSet(point); }

    int GetItems() const { return m_items; }

private:
    int64_t CopyCount() const override { return static_cast<int64_t>(m_items) - 1; }
    void RunCopy() override;
    void SaveSettings() const override;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    void OnCentreTyped(bool needNumber);
    void OnSpin(int delta);
    void WriteCentre(const gePoint2& point);
    void ShowCentreOnTool(bool shown);

    int m_items = 12;
    bool m_isTotalAngle = true;
    double m_angle = 360;
    bool m_rotateCopies = true;
    bool m_groupCopies = false;
    bool m_writingFields = false;
    bool m_writingCentre = false;
};
