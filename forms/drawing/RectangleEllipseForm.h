#pragma once
// RectangleEllipseForm: one form for two tools. With its rectangle flag it is the form of the
// rectangle tool (command 32827, template 234), without it the form of the ellipse tool (command
// 32829, template 425). It holds the shape's size, one of five anchor points of its bounding box
// (0 top left, 1 top right, 2 bottom right, 3 bottom left, 4 centre) with its position, and for
// the rectangle the corner type (square, rounded, inverted) and radius. The tools feed their drag
// into it; Create builds a shape at the anchor; Apply rebuilds one selected shape of its kind as
// one undo step that keeps the GUID, attributes and layer.
//
// Settings, section "CreateRectangle" or "CreateEllipse": "AnchorIndex", "AnchorXPos",
// "AnchorYPos", "Width", "Height", "CornerRadius"; written after each shape made from the form's
// values and after each Apply.

#include <memory>

#include "cad/kcSelectionList.h"
#include "forms/common/uiDrawingPanelDialog.h"
#include "foundation/ge/geBox.h"
#include "view2d/kcDrawingFormLinks.h"

class KorvaneCadDoc;
class kcCadContour;
class kcCadObject;
struct utDialogTemplate;

class RectangleEllipseForm : public uiDrawingPanelDialog,
                             public kcSelectionMonitor,
                             public kcIRectangleEllipseFormLink {
public:
    enum Control : int {
        CreateButton = 1,
        CloseButton = 2,
        SizeCaption = 1011,
        RadiusUnits = 1061,
        Units = 1069,
        SizeUnits = 1070,
        WidthCaption = 1076,
        HeightCaption = 1077,
        AnchorTopLeft = 1090, // to 1094: the anchor index 0 to 4
        AnchorCentre = 1094,
        Heading = 1095,
        Width = 1096,
        Height = 1097,
        AnchorX = 1100,
        AnchorY = 1101,
        AnchorHeading = 1120,
        AnchorXCaption = 1121,
        AnchorYCaption = 1122,
        CornerHeading = 1449,
        Square = 1450,
        Rounded = 1451,
        Inverted = 1452,
        CornerRadius = 1453,
        InvertedImage = 435,
        SquareImage = 436,
        RoundedImage = 437,
    };
    static constexpr int kRectangleTemplateId = 234;
    static constexpr int kEllipseTemplateId = 425;
    static utDialogTemplate RectangleTemplate();
    static utDialogTemplate EllipseTemplate();

    RectangleEllipseForm(KorvaneCadDoc* document, bool rectangle);
    ~RectangleEllipseForm() override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;

    // -- What the tools call (kcIRectangleEllipseFormLink).
    bool IsEllipseMode() const override { return !m_rectangle; }
    bool IsEditableShape(kcCadObject* object, double& cornerRadius) const override;
    // 0 for the ellipse, before the window exists or with square corners; + the radius for
    // rounded corners, - for inverted ones (the buttons read live).
    double GetSignedCornerRadius() const override;
    void SetAnchorPoint(const gePoint2& point) override;
    void CreateFromMembers() override;
    void SetFromDragBox(const geBox2& box, double signedCornerRadius) override;

    static std::unique_ptr<kcCadContour> CreateRectangle(double width, double height, const gePoint2& corner,
                                                         double signedCornerRadius);
    static std::unique_ptr<kcCadContour> CreateEllipse(double width, double height, const gePoint2& corner);
    // The point of the box for an anchor index; unset for another index.
    static gePoint2 AnchorOfBox(const geBox2& box, int index);
    // The lower-left corner of a shape of that size whose anchor point is at (x, y).
    static gePoint2 CornerFromAnchor(double x, double y, double width, double height, int index);

    int GetAnchorIndex() const { return m_anchor; }
    double GetWidth() const { return m_width; }
    double GetHeight() const { return m_height; }
    int GetCornerType() const { return m_cornerType; }
    gePoint2 GetAnchor() const { return {m_anchorX, m_anchorY}; }

protected:
    void Changed() override;

private:
    // The one selected shape of the form's kind, its box and corner radius.
    kcCadObject* GetSelectedShape(geBox2& box, double& cornerRadius) const;
    std::unique_ptr<kcCadContour> Build(double width, double height, const gePoint2& corner) const;
    void OnCreate();
    void OnAnchor();
    void ReplaceSelectedShape(const geBox2& box, double cornerRadius);
    bool IsAnchorChanged(const geBox2& box, double tolerance) const;
    void SaveSettings() const;
    // The remembered settings, one row a key, walked by a utSettingsLoad or a utSettingsSave.
    template <class Self, class Walk> static void WalkSettings(Self& self, Walk& walk);
    const char* Section() const { return m_rectangle ? "CreateRectangle" : "CreateEllipse"; }
    const char* ToolName() const { return m_rectangle ? "kcDrawRectangleTool" : "kcDrawEllipseTool"; }

    KorvaneCadDoc* m_document;
    bool m_rectangle;
    int m_anchor = 4;
    double m_anchorX = 0.0;
    double m_anchorY = 0.0;
    double m_width = 10.0;
    double m_height = 10.0;
    int m_cornerType = 0;
    double m_cornerRadius;
};
