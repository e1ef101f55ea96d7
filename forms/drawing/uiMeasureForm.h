#pragma once
// uiMeasureForm: the read-out of the measure tool (the document's command 33127). It switches the
// tool between its modes (two points, one vector span, a cross section of the 3D model along a
// line) and shows what the tool measured on every notification. It changes nothing in the job.

#include <string>

#include "forms/common/uiDrawingPanelDialog.h"
#include "view2d/kcMeasureTool.h"

class KorvaneCadDoc;
struct utDialogTemplate;

class uiMeasureForm : public uiDrawingPanelDialog, public kcMeasureToolMonitor {
public:
    enum Control : int {
        CloseButton = 2,
        TwoPointsRadio = 1001,
        ObjectRadio = 1002,
        SectionRadio = 1003,
        FirstX = 1297,
        FirstY = 1298,
        SecondX = 1302,
        SecondY = 1303,
        Distance = 1304,
        Angle = 1305,
        DeltaX = 1306,
        DeltaY = 1307,
        SpanKind = 1309,
        SpanStartX = 1312,
        SpanStartY = 1313,
        SpanEndX = 1318,
        SpanEndY = 1319,
        ArcRadius = 1320,
        ArcCentreX = 1324,
        ArcCentreY = 1325,
        ContourArea = 1328,
        ContourLength = 1330,
        ContourSpans = 1332,
        SpanLength = 1333,
        SectionNote = 2075,
        StraightPicture = 373,
        CurvePicture = 374,
        ArcPicture = 375,
        SpanFramePicture = 376,
    };
    static constexpr int kTemplateId = 348;
    static constexpr unsigned kAngleUnitText = 428, kStraightText = 429, kArcText = 430, kCurveText = 431,
                              kAreaMmText = 432, kAreaInchText = 433, kOpenContourText = 434;
    static constexpr const char* kToolName = "kcMeasureTool";
    static utDialogTemplate Template();

    explicit uiMeasureForm(KorvaneCadDoc* document);
    ~uiMeasureForm() override;

    bool OnInitDialog() override;

    // -- The measure tool's news.
    void OnMeasureChanged(kcMeasureTool* tool) override;
    // Closes the form (which goes at once) and answers true.
    bool OnMeasureDone(kcMeasureTool* tool) override;

    // The span picture shown: 373, 374, 375 or 0 for none.
    int GetPicture() const { return m_picture; }
    kcMeasureTool* GetTool() const;

    // "%.1f <degrees>" of the direction from one point to the other, in (-180, 180].
    std::string FormatAngle(const gePoint2& from, const gePoint2& to) const;
    // The length with 3 decimals (4 in inch jobs), trailing zeros down to one, and the units.
    std::string FormatDistance(double length) const;

private:
    void SetMode(int mode);
    void ShowPicture(int picture);
    void ClearValues();
    // The object group's rows: enabled (labels) and shown (values); the arc's rows only with arc.
    void ShowObjectRows(bool enable, bool show, bool arc);
    void EnableTwoPointGroup(bool enable);
    void ShowSpan(const kcMeasureTool& tool);
    void ShowPoints(const kcMeasureTool& tool);

    KorvaneCadDoc* m_document;
    std::string m_units;
    std::string m_texts[7]; // 428 to 434
    int m_picture = 0;
};
