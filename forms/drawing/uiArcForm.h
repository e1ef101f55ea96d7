#pragma once
// uiArcForm: the drawing-toolbox form of the arc tool (command 32830, template 894). It chooses
// how the tool takes its three clicks (three points on the arc, or centre, start and end), shows
// the arc the tool is building (start, end, and the radius and height, negated: an anticlockwise
// arc shows negative values), lets the user change them, creates an arc, and edits one selected
// arc in place as one undo step (the object keeps its identity, GUID and selection; one undo
// gives back its old start, end and bulge).
//
// Refused without a message: points from the tool that are unset, not finite or within the
// units tolerance of each other, a bulge that is not finite or beyond a half circle; a typed
// radius or height that gives no finite bulge. Create or Apply with a start and end within the
// units tolerance beeps and makes nothing.
//
// Settings, section "uiArcForm": "CreationMode", "StartXPos", "StartYPos", "EndXPos",
// "EndYPos", "Bulge"; written after each press of button 1 and when the form goes.

#include <optional>

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "view2d/kcDrawingFormLinks.h"

class KorvaneCadDoc;
class kdArcSpan;
struct utDialogTemplate;

class uiArcForm : public uiDrawingPanelDialog, public kcSelectionMonitor, public kcIArcFormLink {
public:
    enum Control : int {
        CreateButton = 1,
        CloseButton = 2,
        Radius = 1008,
        Height = 1097,
        StartHeading = 1314,
        EndHeading = 1315,
        EndX = 1513,
        EndY = 1514,
        StartX = 2041,
        StartY = 2042,
        ThreePoint = 2153,
        CentreStartEnd = 2154,
        ModeBox = 2158,
    };
    static constexpr int kTemplateId = 894;
    static constexpr int kCreateUndoName = 904;
    static constexpr const char* kToolName = "kcArcTool";
    static constexpr const char* kSection = "uiArcForm";
    static utDialogTemplate Template();

    explicit uiArcForm(KorvaneCadDoc* document);
    ~uiArcForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    // -- What the arc tool's modes call (kcIArcFormLink).
    void SetArc(const gePoint3& start, const gePoint3& end, double bulge) override;
    // A contour of one arc on the active layer (undo name 904), selected alone when asked.
    void CreateArc(const gePoint3& start, const gePoint3& end, double bulge, bool select) override;

    int GetCreationMode() const { return m_mode; }
    const gePoint3& GetStart() const { return m_start; }
    const gePoint3& GetEnd() const { return m_end; }
    double GetBulge() const { return m_bulge; }
    // The first span of the one selected object when it is an arc; none otherwise.
    kdArcSpan* GetSelectedArc() const;

protected:
    void Changed() override;

private:
    void OnMode(int mode);
    void OnCreate();
    void OnCoordinateChanged(int id);
    void OnRadiusDone();
    void OnHeightDone();
    // The radius and height fields from the members.
    void WriteRadiusAndHeight();
    void SaveSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);

    KorvaneCadDoc* m_document;
    int m_mode = 0;
    gePoint3 m_start{0, 0, 0};
    gePoint3 m_end{0, 0, 0};
    double m_bulge = 0.0;
    int m_focus = 0; // the edit that has the focus, 0 for none
    std::optional<double> m_radiusAtFocus;
    std::optional<double> m_heightAtFocus;
    utXPGroupBox m_modeBox;
};
