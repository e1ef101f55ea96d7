#pragma once
// kcToolpathTabTool: places holding tabs on the selected vectors. A click on a selected vector
// adds a tab at its nearest point, a click on a tab removes it, a drag slides a tab along its
// vector; Shift-clicks select and deselect vectors (plain clicks select nothing, a click on empty
// space keeps the selection). Tabs belong to the vectors; the tool marks the job modified at every
// change, since tab edits make no undo record. While it is active vectors draw their tabs.

#include <cstdint>
#include <string>

#include "view2d/kcViewSelectTool.h"

class kcCadContour;
class kcToolpathTab;

// What the tab tool tells the tabs form; the tabs form implements it beside its form base.
class kcIToolpathTabFormLink {
public:
    virtual ~kcIToolpathTabFormLink() = default;
    virtual void OnTabToolDeactivated() = 0;
};

class kcToolpathTabTool : public kcViewSelectTool {
public:
    static constexpr int kCursorElsewhere = 322;
    static constexpr int kCursorOverTab = 323;
    static constexpr int kCursorOverVector = 324;
    static constexpr int kHitTab = 25;
    static constexpr int kTextConvertText = 362;
    static constexpr int kTextConvertEnvelope = 871;
    // The class name of the tabs form in the toolpaths toolbox.
    static constexpr const char* kTabFormClass = "uiTabForm";

    kcToolpathTabTool(std::string name, KorvaneCadDoc* document);

    bool Activate(kcICadView* view) override;
    void Deactivate(kcICadView* view) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void SetHitCursor(kcICadView* view, int kind) override;
    // 25 over a tab of the vector under the point (both outputs its position), 3 over the vector
    // only (the hit point), else 0.
    int HitTestHandles(kcICadView* view, const gePoint2& point, double tolerance, kcCadLayerManager* layers,
                       kcSelectionList* selection, gePoint2& handle, gePoint2& grabbed) override;

    // Whether tabs go only on vectors marked selected (on by default).
    void SetSelectedOnly(bool on) { m_selectedOnly = on ? 1 : 0; }
    const kcToolpathTab* GetDraggedTab() const { return m_tab; }

private:
    // The vector under the point among the selection (a group answers with its hit member); the
    // object hit and the hit point into the outputs. None when nothing suitable is hit.
    kcCadContour* FindVector(kcICadView* view, const gePoint2& point, double tolerance, kcCadObject** hitObject,
                             gePoint2* hitPoint);
    void ClearDrag();
    void MarkModified();

    uint8_t m_selectedOnly = 1;
    kcToolpathTab* m_tab = nullptr;
    kcCadContour* m_object = nullptr;
    uint8_t m_tabShown = 0;
    utPixelPoint m_press;
};
