#pragma once
// uiPolylineForm: the drawing-toolbox form of the polyline tool (the document's command 32848).
// While the user clicks points in the 2D view it shows the cursor and its distance and angle from
// the last point; the next point can be typed instead, as absolute X and Y, as an angle and a
// length from the last point, or as X and Y offsets from it. Buttons add the typed point, finish
// the polyline and take back its last point. The form keeps no settings.

#include <string>

#include "forms/common/uiDrawingPanelDialog.h"
#include "view2d/kcDrawPolylineTool.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class uiPolylineForm : public uiDrawingPanelDialog, public kcIPolylineFormLink {
public:
    enum Control : int {
        CloseButton = 2,
        Angle = 1005,
        AddButton = 1134,
        FinishButton = 1135,
        RemoveButton = 1136,
        Length = 1204,
        AbsoluteX = 1513,
        AbsoluteY = 1514,
        OffsetX = 1515,
        OffsetY = 1516,
        PointHeading = 1518,
        CursorHeading = 1519,
        CursorX = 1522,
        CursorY = 1523,
        CursorAngle = 1524,
        CursorDistance = 1525,
        CursorOffsetX = 1528,
        CursorOffsetY = 1529,
    };
    enum EntryMode : int { EntryNone = 0, EntryAbsolute = 1, EntryPolar = 2, EntryOffset = 3 };
    static constexpr int kTemplateId = 457;
    static constexpr unsigned kCaptionText = 507;
    static constexpr const char* kToolName = "kcDrawPolylineTool";
    static utDialogTemplate Template();

    explicit uiPolylineForm(KorvaneCadDoc* document);
    ~uiPolylineForm() override;

    bool OnInitDialog() override;
    bool UpdateControls() override;

    // -- What the polyline tool calls.
    void SetCursorPoint(const gePoint2& point) override;

    int GetEntryMode() const { return m_entryMode; }
    // The polyline tool while it is the job's active tool, else none.
    kcDrawPolylineTool* GetTool() const;

private:
    // The two fields of the entry mode read; a field that is no finite number (a formula that
    // fails, NaN, infinity) goes back to its last good value and the answer is false.
    bool ReadValues();
    bool ReadOne(int id, double& value);
    // The entry mode's two values into their fields (where the shown number differs), the
    // other modes' fields emptied.
    void WriteValues();
    void OnFocus(int mode);
    void OnEditChanged();
    void OnAdd();
    void OnFinish();
    void OnRemove();
    gePoint2 GetLastPoint() const;
    // The typed point of the entry mode from the last point; unset when there is none to add.
    gePoint2 TypedPoint() const;
    void ClearReadouts();

    KorvaneCadDoc* m_document;
    int m_entryMode = EntryNone;
    double m_absoluteX = 0.0, m_absoluteY = 0.0;
    double m_angle = 0.0, m_length = 0.0;
    double m_offsetX = 0.0, m_offsetY = 0.0;
    gePoint2 m_cursor;
    bool m_updating = false;
};
