#pragma once
// kcSweepSelectorTool: the picking tool of the extrusion and two-rail sweep forms. The open form
// decides what may be selected, what a click on one of its drive rails or cross sections does and
// which cursor shows; the tool itself drags a cross section's position along its rail with a
// marker (a carriage on the rail's polyline, drawn in XOR) that follows the mouse.
//
// The tool finds its form as the form shown in the main frame's modelling toolbox when that is a
// sweep form ("uiSweepFormBase") which answers kcISweepSelectorLink; without one it picks nothing
// and every form-driven operation does nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "cad/kcToolpathTab.h"
#include "view2d/kcViewSelectTool.h"

class shpCrossSection;
class shpDriveRail;
class kcSweepSelectorTool;

// What the selector asks of its sweep form; the sweep forms implement it beside their form base.
class kcISweepSelectorLink {
public:
    virtual ~kcISweepSelectorLink() = default;
    // Whether the tool may select the object in its present mode.
    virtual bool CanSelectObject(kcCadObject* object, kcSweepSelectorTool* tool) = 0;
    // The selector stopped being the active tool.
    virtual void OnSelectorDeactivated() = 0;
    // Whether the form claims the point within the tolerance; consumed: it has dealt with it
    // already. rail (may be null): the rail of the claimed item, none when it has no rail.
    virtual bool TestPoint(const gePoint2& point, double tolerance, bool& consumed, shpDriveRail** rail) = 0;
    // What of a cross section lies under the point: 0 nothing, 1 to 3 one of its position
    // handles, 4 the section itself; the section in section (none for 0).
    virtual int HitSectionHandle(const gePoint2& point, double tolerance, shpCrossSection** section) = 0;
    // Whether a rail passes within the tolerance, with the rail.
    virtual bool HitRail(const gePoint2& point, double tolerance, shpDriveRail** rail) = 0;
    // The rail along which the section's position handle of the kind (1 to 3) moves; none.
    virtual shpDriveRail* GetSectionRail(shpCrossSection* section, int kind) = 0;
    // Places the section at the rail parameter of the point, clamped to [0, 1].
    virtual bool SetSectionPosition(shpCrossSection* section, shpDriveRail* rail, int kind, const gePoint2& point) = 0;
    virtual bool ClickAt(const gePoint2& point, double tolerance) = 0;
    // The context menus at the pixel; each answers whether it changed something.
    virtual bool ShowSectionMenu(shpCrossSection* section, kcICadView* view, int32_t x, int32_t y) = 0;
    virtual bool ShowRailMenu(shpDriveRail* rail, kcICadView* view, int32_t x, int32_t y, const gePoint2& point) = 0;
    // A form that handles the mouse itself (mode 3): whether it accepts the point, and whether it
    // then sets the cursor itself. No form of the program takes the mouse over.
    virtual bool OnCustomMouse(kcICadView* view, const gePoint2& point, bool& takesCursor)
    {
        (void)view, (void)point;
        takesCursor = false;
        return false;
    }
};

class kcSweepSelectorTool : public kcViewSelectTool {
public:
    // What the form has the tool do.
    enum Mode : int32_t {
        PlainSelection = 0,
        RailsAndSections = 1,
        PickingOff = 2,
        FormHandlesMouse = 3,
        PickingOffQuietly = 4, // the form is not told at deactivation
    };
    static constexpr int kCursorNothing = 2083;
    static constexpr int kCursorClaimed = 2084;
    static constexpr int kCursorUnused1 = 2085;
    static constexpr int kCursorUnused2 = 2086;
    static constexpr int kCursorUnused3 = 2087;
    static constexpr int kCursorSection = 2088;
    static constexpr int kCursorSelection = 2089;
    static constexpr int kCursorRail = 2090;
    static constexpr int kCursorOnRailVertex = 2091;
    static constexpr int kCursorSectionHandle = 2092;
    static constexpr int kCursorClaimedOnRail = 2093;
    static constexpr int kCursorRailVertex = 2094;
    static constexpr int kKeyEscape = 27;

    kcSweepSelectorTool(std::string name, KorvaneCadDoc* document);
    ~kcSweepSelectorTool() override;

    bool Activate(kcICadView* view) override;
    void Deactivate(kcICadView* view) override;
    // The select tool's drawing; a repaint during a section drag puts the carriage back.
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonDblClk(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    // Only Escape: the selection cleared and the select tool active again.
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;
    bool CanSelect(kcCadObject* object) override;

    // Mode 0 brings back the rubber band; modes 1 to 3 pick by single clicks; 4 leaves it.
    void SetMode(int32_t mode);
    int32_t GetMode() const { return m_mode; }
    // The sweep form shown in the modelling toolbox, or none.
    kcISweepSelectorLink* GetForm() const;
    bool IsDraggingSection() const { return m_carriage != nullptr; }

private:
    void SetCursorOver(kcICadView* view, kcISweepSelectorLink* form, const gePoint2& point);
    void EndSectionDrag();
    const kdContour* RailContour() const;

    int32_t m_mode = PlainSelection;
    utPixelPoint m_press{-999, -999};
    shpCrossSection* m_section = nullptr;
    shpDriveRail* m_rail = nullptr;
    int32_t m_kind = 0;
    std::unique_ptr<kcToolpathTab> m_carriage;
    bool m_carriageShown = false;
};
