#pragma once
// CCircleForm: the drawing-toolbox form of the circle tool (the document's command 32787). It
// shows the centre and the radius (or the diameter) of the circle to draw, follows the tool's
// drag, creates a circle at a clicked point or from the typed values (Create), and edits one
// selected circle (Apply): the circle is rebuilt and replaces the old one as one undo step,
// keeping its GUID, attributes and layer.
//
// Settings, section "uiCircleForm": "UseDiameter", "CentreXPos", "CentreYPos", "Radius" (never
// the diameter), read in the constructor and written after each circle Create makes.

#include <memory>
#include <string>

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "foundation/ge/geBox.h"
#include "view2d/kcDrawingFormLinks.h"

class KorvaneCadDoc;
class kcCadContour;
class kcCadObject;
struct utDialogTemplate;

class CCircleForm : public uiDrawingPanelDialog, public kcSelectionMonitor, public kcICircleFormLink {
public:
    enum Control : int {
        CreateButton = 1,
        CloseButton = 2,
        CentreX = 1006,
        CentreY = 1007,
        Size = 1008,
        RadiusRadio = 1009,
        DiameterRadio = 1010,
        SizeCaption = 1011,
        Heading = 1095,
        Units = 1123,
        DiameterImage = 172,
        RadiusImage = 173,
    };
    static constexpr int kTemplateId = 236;
    static constexpr int kCreateUndoName = 344;
    static constexpr const char* kToolName = "kcDrawCircleTool";
    static constexpr const char* kSection = "uiCircleForm";
    static utDialogTemplate Template();

    explicit CCircleForm(KorvaneCadDoc* document);
    ~CCircleForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    // -- What the circle tool calls (kcICircleFormLink).
    void Apply(bool select) override { Create(select); }
    void SetCentre(const gePoint2& centre) override;
    void SetFromDragBox(const geBox2& box) override;

    // Creates a circle from the fields (or replaces the one selected circle); beeps and does
    // nothing for an empty field or a size not above 0.
    void Create(bool select);

    // Four quarter arcs, anticlockwise from the top; none for a diameter not above 0, an unset
    // centre or a radius the contour refuses.
    static std::unique_ptr<kcCadContour> CreateCircle(double diameter, const gePoint2& centre);
    static bool IsEditableCircle(kcCadObject* object, double& diameter);

    double GetRadius() const { return m_radius; }
    gePoint2 GetCentre() const { return {m_centreX, m_centreY}; }
    // The program-wide radius-or-diameter choice (0 at start), which the circle tool reads too.
    static int& UseDiameter();

    // The box around the one selected editable circle whose diagonal is its diameter.
    bool GetSelectedCircleBox(geBox2& box) const;
    bool IsCentreChanged(const geBox2& box, double tolerance) const;

protected:
    void Changed() override;

private:
    void UpdateRadiusField();
    void ReplaceSelectedCircle(const geBox2& box);
    void SaveSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    void OnSizeChanged();
    void OnClose();

    KorvaneCadDoc* m_document;
    double m_radius = 0.0;
    double m_centreX = 0.0;
    double m_centreY = 0.0;
    std::string m_radiusCaption;
    std::string m_diameterCaption;
};
