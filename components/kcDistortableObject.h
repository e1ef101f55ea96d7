#pragma once
// What an envelope distorter (kcEnvelopeDistorter.h) bends. The distorter draws, hit-tests,
// transforms and collects contours of the object only through kcDistortableObject's operations,
// so it need not know whether it bends vectors or a component.
//
// - kcDistortableObject: the interface, answering neutrally (false, none, nothing).
// - kcDistortedContour: one polyline whose points are kept both as (u, v) in the unit square of
//   the source box and as (x, y), their distorted place in job coordinates.
// - kcDistortableContours: the vectors of a selection as distorted contours. The (u, v) of every
//   point are kept for ever and each new envelope recomputes only (x, y), so repeated edits of
//   the envelope never accumulate error.
//
// Archive forms (u32 versions, floats as f32):
//   kcDistortableObject: version 1; a newer one throws
//     "kcDistortableObject::Serialize - wrong version".
//   kcDistortedContour: version 1, count, then u, v, x, y per point; a newer version throws
//     "kcDistortedContour::Serialize - wrong version", a count whose points cannot be had
//     "kcDistortedContour::Serialize - insufficient memory".
//   kcDistortableContours: the base's form, version 1, the number of contours, each as an
//     object reference; a newer version throws "kcDistortableContours::Serialize - wrong version".

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "platform/Archive.h"

class IKorvaneGraphicsView;
class geMatrix3;
class kcCadLayer;
class kcCadObject;
class kcCadObjectList;
class kdContour;
class kdContourGroup;
class kdMapper;
struct kcHitTestQuery;

class kcDistortableObject : public SerialObject {
    CALVORA_DECLARE_SERIAL(kcDistortableObject)
public:
    static constexpr int32_t ArchiveVersion = 1;

    kcDistortableObject() = default;
    ~kcDistortableObject() override;
    kcDistortableObject(const kcDistortableObject&) = delete;
    kcDistortableObject& operator=(const kcDistortableObject&) = delete;

    void Serialize(Archive& ar) override;
    // An object that could not be built; distorters refuse it.
    virtual bool IsInvalid() const { return false; }
    virtual std::unique_ptr<kcDistortableObject> Clone() const { return nullptr; }
    // The box of the distorted object; false when there is none.
    virtual bool GetExtents(geBox2& box);
    virtual void Transform(const geMatrix3& m);
    // Places the object through the mapper's unit square; false when it cannot.
    virtual bool ApplyMapping(kdMapper* mapper);
    virtual void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode);
    // envelope is the distorter drawing the object; parent its group, which chose the pen.
    virtual void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* envelope, kcCadObject* parent);
    virtual bool AppendContours(kdContourGroup& group, double tolerance, bool* allMarked);
    // Hits are reported for the envelope object, which stands for the object in the drawing.
    virtual bool HitTest(kcHitTestQuery& query, kcCadObject* envelope);
    virtual bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view);
    // The box that a rectangular envelope is made around; GetExtents here.
    virtual bool GetSourceBounds(geBox2& box) { return GetExtents(box); }
};

class kcDistortedContour : public SerialObject {
    CALVORA_DECLARE_SERIAL(kcDistortedContour)
public:
    struct Point {
        float u = 0, v = 0; // in the unit square of the source box
        float x = 0, y = 0; // distorted, in job coordinates
    };
    static constexpr int32_t ArchiveVersion = 1;

    kcDistortedContour() = default;
    // From a contour of line spans in unit-square coordinates: its start and each span's end as
    // (u, v). No points for a contour of fewer than one span.
    explicit kcDistortedContour(const kdContour& unitPolyline);
    ~kcDistortedContour() override;
    kcDistortedContour(const kcDistortedContour&) = delete;
    kcDistortedContour& operator=(const kcDistortedContour&) = delete;

    void Serialize(Archive& ar) override;
    // A copy of every point; none when the copy cannot be had.
    std::unique_ptr<kcDistortedContour> Clone() const;
    // (x, y) through the matrix; (u, v) stay.
    void Transform(const geMatrix3& m);

    int GetCount() const { return m_count; }
    bool HasPoints() const { return m_count > 0; }
    Point* GetPoints() { return m_points.get(); }
    const Point* GetPoints() const { return m_points.get(); }

private:
    int m_count = 0;
    std::unique_ptr<Point[]> m_points;
};

class kcDistortableContours : public kcDistortableObject {
    CALVORA_DECLARE_SERIAL(kcDistortableContours)
public:
    static constexpr int32_t ArchiveVersion = 1;
    // Polylines are divided so that no piece is longer than this many tolerances, so that
    // straight lines bend with the envelope.
    static constexpr double MaxSegmentTolerances = 100.0;
    // A source box narrower and lower than this cannot be normalised.
    static constexpr double MinBoxSize = 1e-5;

    kcDistortableContours() = default;
    // The contours of the objects (each object's AppendContours, which clears allMarked when a
    // source is not marked) polygonised at the tolerance; their box goes to box. Invalid for no
    // or an empty list, a tolerance <= 0, no contours, a box thinner than MinBoxSize both ways,
    // or a contour that cannot be built.
    kcDistortableContours(kcCadObjectList* objects, double tolerance, bool* allMarked, geBox2& box);
    ~kcDistortableContours() override;

    // Normalises the box to the unit square and makes a distorted contour of each contour of the
    // group, polygonised at the tolerance in pieces of at most MaxSegmentTolerances of it. False
    // for an empty group, an unset or too thin box, a tolerance <= 0, or a contour that gives no
    // polyline or polygonises to a single point; the contours made so far stay.
    bool BuildFromGroup(const kdContourGroup& group, const geBox2& box, double tolerance);

    void Serialize(Archive& ar) override;
    bool IsInvalid() const override { return m_contours.empty(); }
    // None when any copy has no points.
    std::unique_ptr<kcDistortableObject> Clone() const override;
    // The box of every (x, y); false for an invalid object.
    bool GetExtents(geBox2& box) override;
    void Transform(const geMatrix3& m) override;
    // Every (x, y) := the mapper's image of (u, v), in single precision; false without a mapper.
    bool ApplyMapping(kdMapper* mapper) override;
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* envelope, kcCadObject* parent) override;
    // A contour (default tolerance) through the (x, y) of each distorted contour; false when one
    // cannot be made or the group does not own its contours.
    bool AppendContours(kdContourGroup& group, double tolerance, bool* allMarked) override;
    // Nodes first (the first point within the tolerance), then segments; the hit names the
    // envelope object, with the span unset and parameter 0.
    bool HitTest(kcHitTestQuery& query, kcCadObject* envelope) override;
    // Crossing: any point inside the box (borders included). Otherwise every point inside. An
    // object without points is never in a box.
    bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view) override;

    const std::vector<std::unique_ptr<kcDistortedContour>>& GetContours() const { return m_contours; }

private:
    std::vector<std::unique_ptr<kcDistortedContour>> m_contours;
};
