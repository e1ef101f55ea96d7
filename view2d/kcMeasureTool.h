#pragma once
// kcMeasureTool: two points (a distance and an angle, or the line of a cross section of the 3D
// model) or one vector span (its length, area and shape) picked in the 2D view. The tool keeps
// what was picked and tells its monitors after each change; the forms that observe it format the
// results and switch its mode. The line and the span are drawn in XOR only.

#include <memory>

#include "document/kcCadTool.h"

class kcMeasureTool;
class kdSpan;

// An observer of the measure tool. Constructing one puts it at the head of the program-wide list;
// destroying it takes it out.
class kcMeasureToolMonitor {
public:
    kcMeasureToolMonitor();
    virtual ~kcMeasureToolMonitor();
    kcMeasureToolMonitor(const kcMeasureToolMonitor&) = delete;
    kcMeasureToolMonitor& operator=(const kcMeasureToolMonitor&) = delete;

    virtual void OnMeasureChanged(kcMeasureTool* tool) { (void)tool; }
    // True: the monitor has dealt with the end of measuring (the later ones are not told).
    virtual bool OnMeasureDone(kcMeasureTool* tool)
    {
        (void)tool;
        return false;
    }

    // The number of monitors in the list.
    static size_t GetMonitorCount();
    // Tests: every monitor taken out of the list (they stay alive, unlinked).
    static void ResetList();

private:
    friend class kcMeasureTool;
    kcMeasureToolMonitor* m_next = nullptr;
};

class kcMeasureTool : public kcSelectTool {
public:
    enum Mode { ModeDistance = 0, ModeSpan = 1, ModeCrossSection = 2 };
    enum State { StateNoPoint = 0, StateFirstPoint = 1, StateSpan = 2 };
    static constexpr int kCursorSpanMode = 306, kCursorPointHit = 313, kCursorVectorHit = 314, kCursorFreePoint = 347,
                         kCursorSnap = 348, kCursorMidPoint = 470;
    static constexpr int kKeyEscape = 27;

    // A contour the picked span belongs to.
    struct ContourInfo {
        bool valid = false;
        bool open = false;
        double area = 0.0;
        double length = 0.0;
        int spans = 0;
    };

    kcMeasureTool(std::string name, KorvaneCadDoc* document);
    ~kcMeasureTool() override;

    // Modes 0 to 2 (others ignored): what is shown is erased and the picks fit for the mode kept.
    void SetMode(int mode, kcICadView* view);
    void SetCursors(int freePointCursor, int snapCursor);
    void SetHitCursor(kcICadView* view, int kind);

    bool Activate(kcICadView* view) override;
    void Deactivate(kcICadView* view) override;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;

    // Every monitor told of a change, in list order.
    void NotifyChanged();
    // The monitors told that measuring is done, until one answers true.
    void NotifyDone();

    int GetMode() const { return m_mode; }
    int GetState() const { return m_state; }
    const gePoint2& GetFirstPoint() const { return m_first; }
    const gePoint2& GetSecondPoint() const { return m_second; }
    const gePoint2& GetMousePoint() const { return m_mouse; }
    const kdSpan* GetSpan() const { return m_span.get(); }
    const ContourInfo& GetContourInfo() const { return m_contour; }
    const gePoint2& GetArcCentre() const { return m_arcCentre; }
    bool IsShown() const { return m_shown; }
    bool GetSnapPoints() const { return m_snapPoints; }
    void SetSnapPoints(bool on) { m_snapPoints = on; }

private:
    // The snap of the point: geometry, then a node, then a span; 0 for none (code in code, cursor
    // in cursor).
    bool Snap(kcICadView* view, const gePoint2& point, gePoint2& out, int& code, int& cursor);
    void Reset();
    void ClearSpan();
    void ClickPoint(kcICadView* view, const gePoint2& point);
    void PickSpan(kcICadView* view, const gePoint2& point);
    // The line or the span display in XOR, whichever the state shows.
    void DrawShown(kcICadView* view);
    void EraseShown(kcICadView* view);
    void DrawLine(kcICadView* view);
    void DrawSpan(kcICadView* view);

    int m_freePointCursor = kCursorFreePoint;
    int m_snapCursor = kCursorSnap;
    int m_midPointCursor = 2079; // the mid-point cursor until the first activation loads it
    gePoint2 m_first;
    gePoint2 m_second;
    gePoint2 m_mouse;
    std::unique_ptr<kdSpan> m_span;
    ContourInfo m_contour;
    gePoint2 m_arcCentre;
    bool m_shown = false;
    int m_state = StateNoPoint;
    int m_mode = ModeDistance;
    bool m_snapPoints = true;
};
