#pragma once
// kcCadRotationAnchor: a stored centre of rotation that moves with its owner. Every drawing
// object and the selection carry one; it is unset (both coordinates DBL_MAX) until the owner
// sets it, and transforms leave an unset anchor unset.
//
// Archive form: int32 version 1, then the point as two doubles. A newer version (or a negative
// one) throws "kcCadRotationAnchor::Serialize - wrong version".

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class geMatrix3;

class kcCadRotationAnchor : public SerialObject {
    CALVORA_DECLARE_SERIAL(kcCadRotationAnchor)
public:
    kcCadRotationAnchor() = default;

    const gePoint2& GetPoint() const { return m_point; }
    void SetPoint(const gePoint2& point) { m_point = point; }
    bool IsSet() const { return !m_point.isUnset(); }
    // The point mapped through m when it is set.
    void Transform(const geMatrix3& m);

    void Serialize(Archive& ar) override;

private:
    gePoint2 m_point;
};
