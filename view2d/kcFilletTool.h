#pragma once
// kcFilletTool: a click on a corner of a vector rounds or relieves it with the radius and type of
// the fillet form (kcIFilletFormLink); a click on a rounding arc between two lines takes it away
// again. Each change is one modify record of the vector (name 518). The cursor shows beforehand
// what a click would do. The geometry is in kcFilletGeometry.h.

#include <string>

#include "document/kcCadTool.h"

class kcFilletTool : public kcCadTool {
public:
    static constexpr int kToolCursor = 479;
    static constexpr int kFilletCursor = 480;
    static constexpr int kTBoneAlongLineCursor = 606;
    static constexpr int kRemoveCursor = 607;
    static constexpr int kUndoFillet = 518;

    kcFilletTool(std::string name, KorvaneCadDoc* document);

    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;

    // The cursor a click at the point would earn.
    int CursorAt(kcICadView* view, const gePoint2& point);

private:
    // Twice the sum of the material block's width and height: how far a removable rounding's
    // corner may lie (0 without a sized block).
    static double RemovalLimit();
};
