#pragma once
// Dimension objects: a measured distance, radius or angle shown as ordinary drawing objects (its
// parts: line and arc contours, closed arrowheads and one text block) that the dimension owns.
// Once built, the parts are what is drawn, hit, boxed and transformed; the defining points only
// copy and store the dimension. The creation functions build a dimension from the dimensioning
// tools' points and answer none, deleting what they made, for invalid input or a part that
// cannot be made. The preview functions draw the same geometry (without the text) straight into
// a view, dotted green and XOR, while the user places the points.
//
// Common rules: a length is measured against the job's units tolerance (0.001 mm, 0.00004 inch);
// the value text has the given number of decimals, trailing zeros dropped down to one.
//
// Archive forms, after the object's: the base writes int32 version 1 and its parts as an object
// list; the linear kind int32 version 1, kind, first, second and text point; the arc kind int32
// version 2, contour object GUID, span index (-1 when read from version 1), centre, radius, text
// point; the angle kind int32 version 1, vertex, first, second and text point. A newer version
// throws the class's "<class>::Serialize - wrong version." (with its full stop).

#include <cstdint>
#include <memory>
#include <string>

#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "foundation/ge/gePoint.h"

class kcCadContour;
struct txtAutoLayoutData;

class kcCadDimensioningObject : public kcCadObject {
    CALVORA_DECLARE_SERIAL(kcCadDimensioningObject)
public:
    // Alignments of the text about its anchor.
    enum Align : int32_t { AlignStart = 0, AlignEnd = 1, AlignCentre = 2 };

    kcCadDimensioningObject() = default;
    ~kcCadDimensioningObject() override;

    void Serialize(Archive& ar) override;
    // Masks 0 and 1 only.
    bool CanTransform(uint32_t kinds) const override;
    // Every part; the defining points are the kinds' (TransformDefinition).
    void Transform(const geMatrix3& m) override;
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    // Without a parent, the object's pen, always solid; then every part with this object (or the
    // parent) as its parent.
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    // Only when the query tests dimensions: the first part hit gives a hit of kind Dimension on
    // this object at the part's hit point.
    bool HitTest(kcHitTestQuery& query) override;
    bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view) override;
    bool AppendContours(kdContourGroup& group, double tolerance, bool* allMarked) override;
    bool IsNonVectorObject() const override { return true; }
    void CalculateExtents() override;

    // -- Part builders; each answers false, keeping nothing of the part, when a step fails.

    // One line (z 0) at the job's tolerance.
    bool AddLinePart(const gePoint2& from, const gePoint2& to);
    // The arc anticlockwise from from to to about the centre.
    bool AddArcPart(const gePoint2& from, const gePoint2& to, const gePoint2& centre);
    // A closed triangle with its tip at tip, pointing along direction.
    bool AddArrowPart(const gePoint2& tip, const gePoint2& direction, double width, double length);
    // A text block at the settings' anchor and height, left justified and regular, moved by the
    // alignments (Align); its extents grown by 2 mm (0.07874015748 inch) go to box when given.
    bool AddTextPart(const std::string& text, const txtAutoLayoutData& settings, int32_t horizontal, int32_t vertical,
                     geBox2* box);
    // Appends a clone of each of the other's parts; false when one cannot be cloned.
    bool CopyPartsFrom(const kcCadDimensioningObject& other);

    const kcCadObjectList& GetParts() const { return m_parts; }

protected:
    // Maps the kind's defining points.
    virtual void TransformDefinition(const geMatrix3&) {}
    // The clone's parts and attributes, or false.
    bool FinishClone(kcCadDimensioningObject& copy) const;

private:
    kcCadObjectList m_parts{true};
};

class kcCadLinearDimensioningObject : public kcCadDimensioningObject {
    CALVORA_DECLARE_SERIAL(kcCadLinearDimensioningObject)
public:
    enum Kind : int32_t { Horizontal = 0, Vertical = 1, Aligned = 2 }; // any other value is aligned too

    kcCadLinearDimensioningObject() = default;
    kcCadLinearDimensioningObject(int32_t kind, const gePoint2& first, const gePoint2& second,
                                  const gePoint2& textPoint);

    void Serialize(Archive& ar) override;
    std::unique_ptr<kcCadObject> Clone() const override;
    bool Build(const txtAutoLayoutData& settings, int precision, double gap, double arrowWidth, double arrowLength);

    int32_t GetKind() const { return m_kind; }
    const gePoint2& GetFirstPoint() const { return m_first; }
    const gePoint2& GetSecondPoint() const { return m_second; }
    const gePoint2& GetTextPoint() const { return m_textPoint; }

protected:
    void TransformDefinition(const geMatrix3& m) override;

private:
    int32_t m_kind = Horizontal;
    gePoint2 m_first;
    gePoint2 m_second;
    gePoint2 m_textPoint;
};

class kcCadArcDimensioningObject : public kcCadDimensioningObject {
    CALVORA_DECLARE_SERIAL(kcCadArcDimensioningObject)
public:
    kcCadArcDimensioningObject() = default;
    kcCadArcDimensioningObject(const GUID& contourId, int32_t spanIndex, const gePoint2& centre, double radius,
                               const gePoint2& textPoint);

    void Serialize(Archive& ar) override;
    std::unique_ptr<kcCadObject> Clone() const override;
    bool Build(const txtAutoLayoutData& settings, int precision, double gap, double arrowWidth, double arrowLength);

    const GUID& GetContourId() const { return m_contourId; }
    int32_t GetSpanIndex() const { return m_spanIndex; }
    const gePoint2& GetCentre() const { return m_centre; }
    double GetRadius() const { return m_radius; }
    const gePoint2& GetTextPoint() const { return m_textPoint; }

protected:
    void TransformDefinition(const geMatrix3& m) override;

private:
    GUID m_contourId = GUID::Null();
    int32_t m_spanIndex = -1;
    gePoint2 m_centre;
    double m_radius = 0.0;
    gePoint2 m_textPoint;
};

class kcCadAngleDimensioningObject : public kcCadDimensioningObject {
    CALVORA_DECLARE_SERIAL(kcCadAngleDimensioningObject)
public:
    kcCadAngleDimensioningObject() = default;
    kcCadAngleDimensioningObject(const gePoint2& vertex, const gePoint2& first, const gePoint2& second,
                                 const gePoint2& textPoint);

    void Serialize(Archive& ar) override;
    std::unique_ptr<kcCadObject> Clone() const override;
    bool Build(const txtAutoLayoutData& settings, int precision, double gap, double arrowWidth, double arrowLength);

    const gePoint2& GetVertex() const { return m_vertex; }
    const gePoint2& GetFirstPoint() const { return m_first; }
    const gePoint2& GetSecondPoint() const { return m_second; }
    const gePoint2& GetTextPoint() const { return m_textPoint; }

protected:
    void TransformDefinition(const geMatrix3& m) override;

private:
    gePoint2 m_vertex;
    gePoint2 m_first;
    gePoint2 m_second;
    gePoint2 m_textPoint;
};

// -- Creation: the text point is the settings' anchor; none for invalid input.

std::unique_ptr<kcCadLinearDimensioningObject> CreateLinearDimension(int32_t kind, const gePoint2& first,
                                                                     const gePoint2& second,
                                                                     const txtAutoLayoutData& settings, int precision,
                                                                     double gap, double arrowWidth, double arrowLength);
// The span must be an arc of the object's contour.
std::unique_ptr<kcCadArcDimensioningObject> CreateArcDimension(kcCadContour* object, const kdSpan* span,
                                                               const txtAutoLayoutData& settings, int precision,
                                                               double gap, double arrowWidth, double arrowLength);
std::unique_ptr<kcCadAngleDimensioningObject> CreateAngleDimension(const gePoint2& vertex, const gePoint2& first,
                                                                   const gePoint2& second,
                                                                   const txtAutoLayoutData& settings, int precision,
                                                                   double gap, double arrowWidth, double arrowLength);

// -- Previews: nothing is drawn for input the builders refuse.

// Whether the two points make a linear dimension of the kind.
bool IsLinearDimensionValid(int32_t kind, const gePoint2& first, const gePoint2& second);
// textHeight places the extension lines' ends as the built dimension's text would.
void DrawLinearDimensionPreview(IKorvaneGraphicsView& view, int32_t kind, const gePoint2& first, const gePoint2& second,
                                const gePoint2& textPoint, double gap, double arrowWidth, double arrowLength,
                                double textHeight);
void DrawArcDimensionPreview(IKorvaneGraphicsView& view, const gePoint2& centre, double radius,
                             const gePoint2& textPoint, double arrowWidth, double arrowLength);
void DrawAngleDimensionPreview(IKorvaneGraphicsView& view, const gePoint2& vertex, const gePoint2& first,
                               const gePoint2& second, const gePoint2& textPoint, double arrowWidth,
                               double arrowLength);

// The text's alignments (kcCadDimensioningObject::Align) beside a dimension line running along
// the unit direction, for the linear kind; a direction within the threshold (degrees) of an axis
// centres the text across it.
void ChooseTextAlignment(const gePoint2& direction, int32_t kind, double thresholdDegrees, int32_t& horizontal,
                         int32_t& vertical);
