#pragma once
// A hit test's request and result. The caller builds a kcHitTestQuery (usually on its stack) and
// passes it to kcCadObject::HitTest; an object that is hit puts a kCursorHitInfo (or a subclass
// with more detail) into the query's result, which the query owns and deletes.

#include <cstdint>
#include <memory>

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class IKorvaneGraphicsView;
class kcCadObject;

// What an object reports when the cursor hits it. The object is not owned.
class kCursorHitInfo : public SerialObject {
    CALVORA_DECLARE_DYNAMIC(kCursorHitInfo)
public:
    enum Kind : int32_t { Node = 1, Span = 3, Bitmap = 5, Dimension = 29 };

    kCursorHitInfo() = default;
    // distanceSquared := the squared distance from the hit point to the cursor.
    kCursorHitInfo(int32_t kind, kcCadObject* object, const gePoint2& hitPoint, const gePoint2& cursor);
    ~kCursorHitInfo() override;

    // Stores nothing and reads nothing.
    void Serialize(Archive& ar) override;
    // Forgets the object (subclasses forget their other object pointers too).
    virtual void ClearObject();

    int32_t kind = 0;
    kcCadObject* object = nullptr;
    gePoint2 hitPoint;
    double distanceSquared = 0.0;
};

struct kcHitTestQuery {
    // Bits of what: which kinds of objects and parts test for a hit.
    enum What : int32_t {
        TestNodes = 0x01,
        TestSpans = 0x02,
        TestToolpathPreviews = 0x10,
        TestBitmaps = 0x20,
        TestDimensions = 0x40,
    };

    kcHitTestQuery(IKorvaneGraphicsView* view, const gePoint2& cursor, double tolerance, int32_t what);
    ~kcHitTestQuery();
    kcHitTestQuery(const kcHitTestQuery&) = delete;
    kcHitTestQuery& operator=(const kcHitTestQuery&) = delete;

    bool Tests(int32_t bits) const { return (what & bits) != 0; }
    // Replaces (and deletes) any result held.
    void SetResult(std::unique_ptr<kCursorHitInfo> hit) { result = std::move(hit); }

    IKorvaneGraphicsView* view;
    gePoint2 cursor;
    double tolerance;
    double toleranceSquared;
    int32_t what;
    std::unique_ptr<kCursorHitInfo> result;
};
