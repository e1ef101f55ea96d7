#pragma once
// uiSnappingDialog: the modal dialog of how the 2D view's cursor snaps (the document's command
// 33151, F4). It edits the live objects at once, on every check box click: the snap manager and
// its geometry snap, the open job's snap grid and guide lines, and the arrow keys' fixed nudge
// distance. OK writes their settings (sections "kcGeomSnap", "kcSnapGrid", "kcGuideManager",
// "kcSnapManager", in that order, and the nudge distance); closing the dialog otherwise keeps the
// changes for the session but writes nothing. Without an open job the grid's box shows neither
// state and its spacing is disabled.

#include "foundation/services/utTaskPanelDlg.h"

class KorvaneCadDoc;
class kcGuideLineManager;
class kcSnapGrid;
class kcSnapManager;
struct utDialogTemplate;

class uiSnappingDialog : public utTaskPanelDlg {
public:
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        CursorText = 1000,
        GuidesShown = 1547,
        ObjectCentres = 1548,
        Ends = 1549,
        MidPoints = 1550,
        ArcCentres = 1551,
        Intersections = 1552,
        Grid = 1554,
        GridLabel = 1555,
        GridSpacing = 1556,
        JobCentreAndCorners = 1557,
        VertHoriz = 1558,
        Angles = 1559,
        AngleLabel = 1560,
        Angle = 1561,
        AngleUnits = 1562,
        SnapLengths = 1563,
        Geometry = 1564,
        Constraints = 1565,
        GridUnits = 1061,
        NudgeUnits = 1062,
        NudgeDistance = 2390,
        Header = 2391,
    };
    static constexpr int kTemplateId = 477;
    static utDialogTemplate Template();

    // The document's grid and guides (none without a job) and the program's snap manager.
    explicit uiSnappingDialog(KorvaneCadDoc* document);

    bool OnInitDialog() override;
    double GetNudgeDistance() const { return m_nudgeDistance; }

private:
    void WriteValues();
    // Every control into the live objects; the 2D view redrawn when what it shows changed.
    void ReadValues();
    void EnableControls();
    void OnCheck();
    void OnOk();

    KorvaneCadDoc* m_document;
    kcSnapManager& m_snap;
    kcSnapGrid* m_grid = nullptr;
    kcGuideLineManager* m_guides = nullptr;
    double m_nudgeDistance;
};
