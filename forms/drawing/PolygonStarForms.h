#pragma once
// PolygonForm and StarForm: the drawing-toolbox forms of the polygon tool (command 32828) and the
// star tool (command 33155). Each shows the centre, the outer radius and the count (sides of a
// regular polygon, points of a star; the star also its inner radius as a percentage of the outer
// one), places a shape where the tool clicks, follows the tool's drag, creates a shape from the
// typed values (Create) and rebuilds one selected shape of its kind in place (Apply, one undo
// step keeping the GUID, attributes and layer). The two are one form with a star flag
// (uiRegularShapeForm); the derived classes are the tools' links.
//
// Limits: a count is kept within 3 to 10,000 (a larger one would build millions of spans), a star
// percentage within 1 to 99; out-of-range text is rewritten, with no message.
//
// Settings, section "uiPolygonForm" or "uiStarForm": "CentreXPos", "CentreYPos", "Radius" and
// "NumSides" or "NumPoints" and "InnerRadiusPercentD", written on every press of button 1.

#include <memory>

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "view2d/kcDrawingFormLinks.h"

class KorvaneCadDoc;
class kcCadContour;
class kcCadObject;
struct utDialogTemplate;

class uiRegularShapeForm : public uiDrawingPanelDialog, public kcSelectionMonitor {
public:
    enum Control : int {
        CreateButton = 1,
        CloseButton = 2,
        Units = 1069,
        CentreX = 1100,
        CentreY = 1101,
        Radius = 1453,
        Heading = 1570,
        Count = 1571,
        CountSpin = 1572,
        CentreHeading = 1573,
        RadiusHeading = 1574,
        InnerHeading = 1575,
        InnerPercent = 1576,
        InnerSpin = 1577,
    };
    static constexpr int kMinCount = 3;
    static constexpr int kMaxCount = 10000;

    ~uiRegularShapeForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    // What both tools call.
    void ReadControls() { UpdateData(true); }
    // Builds the shape at the point from the members, adds and records it; true when made.
    bool PlaceAt(const gePoint2& point, bool select);
    void SetFromDrag(double x, double y, double radius);

    double GetRadius() const { return m_radius; }
    gePoint2 GetCentre() const { return {m_centreX, m_centreY}; }
    int GetCount() const { return m_count; }
    double GetPercent() const { return m_percent; }

protected:
    uiRegularShapeForm(KorvaneCadDoc* document, bool star);
    void Changed() override;

private:
    struct Shape {
        gePoint2 centre;
        double radius = 0, inner = 0;
        int count = 0;
    };
    // The one selected shape of the form's kind.
    bool GetSelectedShape(Shape& shape, kcCadObject** object = nullptr) const;
    std::unique_ptr<kcCadContour> Build(const gePoint2& centre, double radius, double inner, int count) const;
    void OnCreate();
    void ReplaceSelectedShape();
    void OnCountChanged();
    void OnCountSpin(int delta);
    void OnPercentSpin(int delta);
    void SaveSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    const char* Section() const { return m_star ? "uiStarForm" : "uiPolygonForm"; }
    const char* ToolName() const { return m_star ? "kcDrawStarTool" : "kcDrawPolygonTool"; }
    int UndoName() const { return m_star ? 515 : 514; }

    KorvaneCadDoc* m_document;
    bool m_star;
    double m_radius = 1.0;
    double m_centreX = 0.0;
    double m_centreY = 0.0;
    int m_count = 5;
    double m_percent = 50.0;
};

class PolygonForm : public uiRegularShapeForm, public kcIPolygonFormLink {
public:
    static constexpr int kTemplateId = 478;
    static utDialogTemplate Template();
    explicit PolygonForm(KorvaneCadDoc* document);

    void ReadControls() override { uiRegularShapeForm::ReadControls(); }
    int GetSides() const override { return GetCount(); }
    void CreateAtPoint(const gePoint2& point, bool select) override { PlaceAt(point, select); }
    void SetCentreAndRadius(double x, double y, double radius) override { SetFromDrag(x, y, radius); }

    static std::unique_ptr<kcCadContour> CreatePolygon(const gePoint2& centre, double radius, int sides);
    static bool IsEditablePolygon(kcCadObject* object);
};

class StarForm : public uiRegularShapeForm, public kcIStarFormLink {
public:
    static constexpr int kTemplateId = 479;
    static utDialogTemplate Template();
    explicit StarForm(KorvaneCadDoc* document);

    void ReadControls() override { uiRegularShapeForm::ReadControls(); }
    int GetPoints() const override { return GetCount(); }
    double GetInnerPercentage() const override { return GetPercent(); }
    void CreateAtPoint(const gePoint2& point, bool select) override { PlaceAt(point, select); }
    void SetCentreAndRadius(double x, double y, double radius) override { SetFromDrag(x, y, radius); }

    static std::unique_ptr<kcCadContour> CreateStar(const gePoint2& centre, double outer, double inner, int points);
    static bool IsEditableStar(kcCadObject* object);
};
