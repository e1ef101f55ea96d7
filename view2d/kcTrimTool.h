#pragma once
// kcTrimTool: a click on a vector removes the part of it between the nearest cuts on either side
// of the click (other vectors, the vector itself, loose ends of open vectors, ends earlier trims
// made), one undo step a click. A vector nothing cuts is deleted (a closed one only with Shift);
// Ctrl+click marks the two cuts "Left" and "Right" and changes nothing. When the tool is left
// with the auto-join option on, the pieces whose ends meet are joined again in one step.
//
// The geometry is in kcTrimGeometry.h. Markers are not part of the job: they go, without an undo
// record, before the job is saved or closed.

#include <memory>
#include <string>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "foundation/services/kcAppMonitor.h"
#include "platform/Guid.h"
#include "view2d/kcViewSelectTool.h"

class kcCadContour;
class kcCadContourHitInfo;
class kCursorHitInfo;
class kdContour;

// The program-wide "AutoJoinVectors" of the trim form, true until a setting is read.
bool& TrimAutoJoinVectors();
void ResetTrimAutoJoinVectors();

// Joins the visible open vectors whose ends lie within the rejoin tolerance of the new ends: two
// or more as one undo step (328: their deletion, 326, and the joined vectors); a lone one whose
// ends meet is closed under its own modify record. True when anything changed.
bool RejoinTrimmedVectors(KorvaneCadDoc& document, kcICadView* view, const std::vector<gePoint2>& newEnds);

class kcTrimTool : public kcViewSelectTool, public kcAppMonitor {
public:
    static constexpr int kToolCursor = 605;
    static constexpr int kTrimCursor = 604;
    static constexpr int kUndoTrim = 718;
    static constexpr int kUndoRejoin = 328;

    kcTrimTool(std::string name, KorvaneCadDoc* document);
    ~kcTrimTool() override;

    bool Activate(kcICadView* view) override;
    void Deactivate(kcICadView* view) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonDblClk(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) override {}
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;
    bool IsSelectionTool() const override { return false; }

    // The markers go before the job is written or closed.
    void OnBeforeSave(IKorvaneDocument* document, const std::string& path) override;
    void OnDocumentClosing(IKorvaneDocument* document) override;

    // The trim of a hit vector as a click with the flags does it.
    void Trim(kcCadContourHitInfo& hit, kcICadView* view, uint32_t flags);
    // Removes the markers of a Ctrl+click (no undo record).
    void DeleteMarkers(kcICadView* view);
    // Joins the vectors whose ends meet at the new ends; true when anything changed.
    bool Rejoin(kcICadView* view);

    const std::vector<gePoint2>& GetNewEnds() const { return m_newEnds; }
    const std::vector<gePoint2>& GetOpenEnds() const { return m_openEnds; }
    const std::vector<GUID>& GetMarkers() const { return m_markers; }

private:
    // The contour hit under the point (nodes and spans, visible unlocked layers), or none.
    bool HitContour(kcICadView* view, const gePoint2& point, kcCadContourHitInfo*& hit,
                    std::unique_ptr<kCursorHitInfo>& holder);
    void ReplaceVector(kcICadView* view, kcCadContour* clicked, std::vector<std::unique_ptr<kdContour>> remainders);

    std::vector<GUID> m_markers;
    std::vector<gePoint2> m_newEnds;
    std::vector<gePoint2> m_openEnds;
};
