#pragma once
// The arc layout of a text block: a radius, a centre and an anchor from which the block's base
// curve is built as a polyline arc (radius 0: straight text), and the seven handles the kerning
// and text-editing tool drags to bend, flip, rotate, resize and move the text. The block owns its
// layout; the layout works on the block's first line.
//
// Handles: 1 the top middle (bend above), 2 the bend-below handle (straight or flipped text),
// 3 and 4 rotate by the start and the end, 5 and 6 resize by the start and the end, 7 the middle
// of the text (move). Points are in the drawing: mapped by the block's transform.
//
// Archive form (version 1): int32 1, radius, reserved (doubles), flipped (bool), centre, anchor
// (two doubles each). Another version throws "txtArcText::Serialize - wrong version".

#include <cstdint>

#include "foundation/ge/gePoint.h"
#include "platform/Archive.h"

class txtBlock;
class txtLine;

class txtArcText : public SerialObject {
    CALVORA_DECLARE_SERIAL(txtArcText)
public:
    static constexpr int32_t ArchiveVersion = 1;
    enum Handle : int {
        None = 0,
        BendAbove = 1,
        BendBelow = 2,
        RotateStart = 3,
        RotateEnd = 4,
        ResizeStart = 5,
        ResizeEnd = 6,
        Move = 7
    };

    // Unbound, for reading; the block binds it after reading.
    txtArcText();
    // Straight, anchor and centre on the chord middle; invalid for a block without lines.
    explicit txtArcText(txtBlock* block);
    // The other's radius, centre, anchor, reserved value and flip, bound to the block.
    txtArcText(txtBlock* block, const txtArcText& other);

    void Serialize(Archive& ar) override;

    void SetBlock(txtBlock* block)
    {
        m_block = block;
        m_heightCache = -1.0;
    }
    txtBlock* GetBlock() const { return m_block; }
    bool IsInvalid() const { return m_invalid; }
    bool IsFlipped() const { return m_flipped; }
    double GetRadius() const { return m_radius; }
    const gePoint2& GetCentre() const { return m_centre; }
    const gePoint2& GetAnchor() const { return m_anchor; }
    double GetReserved() const { return m_reserved; }
    // Puts the text on the circle: the anchor is the point of the arc at the middle of the text.
    // Rebuild follows separately.
    void SetArc(double radius, const gePoint2& centre, const gePoint2& anchor);

    // -- Derived values.
    // The first line's height, cached on first use; 1 without a first line.
    double GetHeight();
    double GetFlipDepth() { return m_flipped ? GetHeight() : 0.0; }
    gePoint2 GetUpDirection();
    gePoint2 GetRadialAtStart();
    gePoint2 GetRadialAtEnd();
    double GetHalfTurnRadius();
    double GetMinimumRadius();
    gePoint2 GetChordMiddle() const;

    // -- Operations.
    // Replaces the block's base curve by the arc (or the straight line) of the layout; the radius
    // is first raised to the minimum. False, the curve kept, when no curve could be made.
    bool RebuildBaseCurve();
    // Straight, anchor and centre on the chord middle (no rebuild).
    void ResetToStraight();
    // Straight, keeping the place of flipped text; then the rebuild.
    void ResetKeepingPlace();
    // Straight text only: the curve runs along the top of the text, which stays where it was.
    bool Flip();

    gePoint2 GetHandlePoint(int kind);
    // The first handle within the tolerance (1 to 6 only for a block of one line, then 7), with
    // its point; None when none is.
    int HitTestHandles(const gePoint2& point, double tolerance, gePoint2* handle = nullptr);
    // Drags the handle to the point (snap: rotation in 15 degree steps, and the move locked to an
    // axis from the origin); the handle's new point, unset when the handle does not exist.
    gePoint2 DragHandle(int kind, const gePoint2& point, bool snap, const gePoint2& origin);

private:
    const txtLine* FirstLine() const;
    double LineWidth();
    bool HandleExists(int kind) const;
    gePoint2 HandlePointInBlock(int kind);
    gePoint2 ProjectOnHandleLine(const gePoint2& p);
    void StraightCurve();
    // The arc through s, the held q and e, moved back onto the line s to e; false (nothing
    // bent) when the three points give no circle.
    bool BendThrough(gePoint2 q, const gePoint2& s, const gePoint2& e, const gePoint2& up);
    gePoint2 BendAboveTo(const gePoint2& p);
    gePoint2 BendBelowTo(const gePoint2& p);
    gePoint2 RotateTo(int kind, const gePoint2& p, bool snap);
    gePoint2 ResizeTo(int kind, const gePoint2& p);
    gePoint2 MoveTo(const gePoint2& p, bool axisLock, const gePoint2& origin);
    void MoveBy(const gePoint2& v);

    txtBlock* m_block = nullptr;
    double m_radius = 0.0;
    gePoint2 m_centre;
    gePoint2 m_anchor;
    double m_reserved = 0.0;
    bool m_flipped = false;
    bool m_invalid = false;
    double m_heightCache = -1.0;
};
