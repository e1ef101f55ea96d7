#pragma once
// The main 3D view's logic, without a window and without GL: it places the job in the window
// (perspective or orthographic fit, zoom, pan, arcball rotation, preset and rotary views), keeps
// its own projection and model-view matrices (the renderer loads them as they stand), converts
// between window pixels and job points, hands mouse, wheel, key and pen events to the callbacks of
// the forms before navigating itself, and answers the display commands with their check marks.
// The window (a GL widget or the software stand-in) feeds it its size and input and asks it, on
// each paint, what to draw. Window pixels count y downwards from the top-left; matrices map column
// vectors. Every handler runs on the interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/k3dCamera.h"
#include "components/k3dRenderParameters.h"
#include "document/k3dDocumentView.h"
#include "foundation/ge/geMatrix4.h"
#include "view3d/CBallController.h"
#include "view3d/k3dPlainView.h"

// The window's key flags of pointer events.
enum k3dMouseFlags : unsigned {
    kMkLButton = 0x1,
    kMkRButton = 0x2,
    kMkShift = 0x4,
    kMkControl = 0x8,
    kMkMButton = 0x10,
};

// The 3D view's display commands.
enum k3dViewCommand : int {
    kCmdZoomAll = 32800,
    kCmdShowSurfaces = 32869,
    kCmdShadedBackground = 32870,
    kCmdHeadlight = 32889,
    kCmdShowRapids = 32906,
    kCmdShowPlunges = 32907,
    kCmdShowRetracts = 32908,
    kCmdDrawOrigin = 32916,
    kCmdViewIso = 32977,
    kCmdViewTop = 32978,
    kCmdViewSide = 33045,
    kCmdViewFront = 33046,
    kCmdZoomAllToo = 33047,
    kCmdSaveImage = 33122,
    kCmdRotaryFlat = 33256,
    kCmdRotaryY = 33257,
    kCmdRotaryX = 33258,
    kCmdPrintNow = 33611,
    kCmdPrintPreviewNow = 33612,
    kCmdFilePrint = 57607,
    kCmdFilePrintPreview = 57609,
};

// What the window tells of the main window when its size changes: a size reaching the main
// window's is the main window's own layout passing through and is ignored.
struct k3dMainWindowState {
    int width = 0, height = 0;             // the main window's size
    bool maximised = true;                 // else the normal rectangle limits the refit
    int normalWidth = 0, normalHeight = 0; // the main window's normal rectangle
    bool viewVisible = true;               // the view is shown
    bool viewActive = true;                // the view is the frame's active view
};

// A pending request to save the next frame as an image.
struct k3dSaveImageRequest {
    std::string path;
    int format = 0; // the filter index chosen (1 to 4), or 0
};

// What a paint draws, as the view decides it at the start of the paint.
struct k3dPaintPlan {
    bool draw = false;           // nothing at all before the first usable size
    bool restoreFrame = false;   // put the cached frame back first
    bool drawSurfaces = true;    // the surfaces are drawn (else they come from the cached frame)
    bool drawOrigin = false;     // the origin axes after the drawables
    bool drawCameraCube = false; // camera mode: the document's overlay and the marker cube
    bool drawStrip = false;      // the view strip in the top-right corner
};

class k3dGraphicsView : public k3dPlainView, public k3dIDocumentView, public k3dIReliefDepthsResolver {
public:
    // The button strip of the top-right corner: five buttons across, margins in pixels.
    static constexpr int kStripWidth = 125;
    static constexpr int kStripHeight = 20;
    static constexpr int kStripRightMargin = 5;
    static constexpr int kStripTopOffset = 7;
    // The directional light of the fit, fixed to the eye (x, y, z, w).
    static constexpr double kLightPosition[4] = {1.0, 1.0, -100.0, 0.0};
    // The program-wide field of view, degrees.
    static constexpr double kFieldOfView = 30.0;

    // The main view draws the program's display list; the projection starts from the program-wide
    // default (SetDefaultOrthographic).
    k3dGraphicsView();
    ~k3dGraphicsView() override;

    // The projection the next main view starts in (perspective at start-up).
    static void SetDefaultOrthographic(bool orthographic);
    static bool GetDefaultOrthographic();
    // The main view, when one exists.
    static k3dGraphicsView* GetMainView();

    // -- What the window installs. Redraw: the window repaints (Invalidate and every change of the
    // view end there). Clock: milliseconds, for the age of tablet packets.
    void SetRedrawHook(std::function<void()> redraw) { m_redraw = std::move(redraw); }
    // Activate: the window restores itself, becomes the frame's active view and comes to the top.
    void SetActivateHook(std::function<void()> activate) { m_activate = std::move(activate); }
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
    // Whether the window holds the mouse (it grabs it on a button press).
    bool HasCapture() const { return m_capture; }
    // Present: the window shows a rectangle of the cached frame again (without one the window
    // repaints all). Cursor: the window shows the pointer of a cursor id (0 the standard arrow).
    void SetPresentHook(std::function<void(const utPixelRect&)> present) { m_present = std::move(present); }
    void SetCursorHook(std::function<void(int)> cursor) { m_cursorHook = std::move(cursor); }

    // -- Size. A size of zero, one reaching the main window's, or the same size again changes nothing.
    void OnSize(int width, int height, const k3dMainWindowState* main = nullptr);
    bool IsInitialised() const { return m_initialised; }

    // -- Input, in window pixels (y downwards) with the key flags above.
    void OnLButtonDown(unsigned flags, int x, int y);
    void OnLButtonUp(unsigned flags, int x, int y);
    void OnMButtonDown(unsigned flags, int x, int y);
    void OnMButtonUp(unsigned flags, int x, int y);
    void OnRButtonDown(unsigned flags, int x, int y);
    void OnRButtonUp(unsigned flags, int x, int y);
    void OnLButtonDblClk(unsigned flags, int x, int y);
    void OnRButtonDblClk(unsigned flags, int x, int y);
    // delta in eighths of a degree (120 a notch); fine wheels send less and add up to a step.
    // True: the wheel is always the view's (a callback's, a zoom, or part of a notch kept).
    bool OnMouseWheel(unsigned flags, int delta, int x, int y);
    // fromPen: a move the window system made up from the pen (ignored while the pen presses).
    void OnMouseMove(unsigned flags, int x, int y, bool fromPen = false);
    // The key callbacks in order until one takes it; true when one did.
    bool OnKeyDown(unsigned key, unsigned repeat, unsigned flags);
    // A pen packet: the raw pressure of the device (normalised here); eraser: the pen's eraser end
    // made it. True when handled.
    bool OnTabletPacket(unsigned flags, int x, int y, double rawPressure, bool eraser = false);
    // The pen entering or leaving the tablet's range; isActiveView: the view is the frame's active one.
    void OnTabletProximity(bool entering, bool isActiveView);
    // The move step every pointer move goes through (callbacks, then rotate, pan or zoom).
    void MoveStep(unsigned flags, int x, int y, const k3dViewEventDetail& detail);

    // -- Commands: true when the view handles the command. modifiers: kMkControl and kMkShift;
    // altC: Alt and C held as well (the iso command then switches the camera mode).
    bool OnCommand(int command, unsigned modifiers = 0, bool altC = false);
    // False for a command the view does not know; else enabled and checked.
    bool GetCommandState(int command, bool& enabled, bool& checked) const;

    // -- Navigation.
    // Fits the display list's bounds (an empty job: -50 to 50 on every axis).
    void OnZoomAll() override;
    void ResetPan();
    // False (the view kept) for a window without size or an unset box.
    bool FitBox(const geBox3& box);
    // step's sign chooses in (negative: larger extents) or out; factor the relative change.
    void Zoom(int step, double factor);
    void ApplyRotation();
    void UpdateTransformCache();
    // The job point under a window pixel, on the plane z = planeZ in an orthographic top-ish view.
    gePoint3 ScreenToWorld(double x, double y, double planeZ) const;
    // The window pixel of a job point (y downwards, rounded to the nearest pixel).
    utPixelPoint WorldToPixel(const gePoint3& point) const;
    bool IsInsideWindow(const utPixelPoint& point) const;
    // The preset views and the rotary display (0 flat, 1 wrapped about X, 2 about Y).
    void SetPresetView(int command);
    void SetRotaryAxis(int axis);

    // -- Callbacks. False when the pair is registered already (Add) or not found (Remove).
    bool AddButtonDownCallback(k3dViewEventCallback function, void* user);
    bool AddButtonUpCallback(k3dViewEventCallback function, void* user);
    bool AddMouseMoveCallback(k3dViewEventCallback function, void* user);
    bool AddMouseWheelCallback(k3dViewEventCallback function, void* user);
    bool AddLButtonDblClkCallback(k3dViewEventCallback function, void* user);
    bool AddRButtonDblClkCallback(k3dViewEventCallback function, void* user);
    bool AddKeyDownCallback(k3dViewKeyEventCallback function, void* user);
    bool RemoveButtonDownCallback(k3dViewEventCallback function, void* user);
    bool RemoveButtonUpCallback(k3dViewEventCallback function, void* user);
    bool RemoveMouseMoveCallback(k3dViewEventCallback function, void* user);
    bool RemoveMouseWheelCallback(k3dViewEventCallback function, void* user);
    bool RemoveLButtonDblClkCallback(k3dViewEventCallback function, void* user);
    bool RemoveKeyDownCallback(k3dViewKeyEventCallback function, void* user);
    // k3dIGraphicsView's registration by list.
    bool AddEventCallback(k3dViewEventList list, k3dViewEventCallback function, void* user) override;
    bool RemoveEventCallback(k3dViewEventList list, k3dViewEventCallback function, void* user) override;
    // Nothing while a long operation runs; else the list from head to tail until one answers true.
    bool DispatchEvent(k3dViewEventList list, unsigned flags, const utPixelPoint& point,
                       const k3dViewEventDetail& detail);

    // -- Partial present and the pointer's look, for the forms that draw into the cached frame.
    // Shows a rectangle (clamped to the window) of the cached frame; while no frame is cached the
    // whole view is drawn again instead. Nothing for a rectangle outside the window.
    void PresentRect(const utPixelRect& rect);
    int GetPresentCount() const { return m_presentCount; }
    const utPixelRect& GetLastPresentedRect() const { return m_lastPresented; }
    // The pointer shown over the view: a cursor id, 0 for the standard arrow.
    void SetViewCursor(int cursor);
    int GetViewCursor() const { return m_viewCursor; }
    // Whether the pen is active over the view (its packets then drive the moves).
    bool IsTabletActive() const;

    // -- Paint. BeginPaint decides what the paint draws and selects the paint's pen colour;
    // MarkFrameShown tells that the surfaces now in the pixel image are on the window; EndPaint
    // closes the paint.
    k3dPaintPlan BeginPaint();
    void MarkFrameShown() { m_imageShown = true; }
    void EndPaint() { m_painting = false; }
    bool IsPainting() const { return m_painting; }
    bool IsFrameShown() const { return m_imageShown; }
    // The matrices the renderer loads as they are.
    const geMatrix4& GetProjection() const { return m_projection; }
    const geMatrix4& GetModelView() const { return m_modelView; }
    const geMatrix4& GetJobToWindow() const { return m_jobToWindow; }
    // While the view draws in software its rasteriser resolves the relief's depths.
    bool ResolvesReliefDepths() const override { return DrawsInSoftware(); }
    // The colour the window is cleared to (white with the surfaces hidden) and the background's
    // current top and bottom colours (0x00BBGGRR).
    uint32_t GetClearColour() const;
    uint32_t GetTopBackgroundColour() const override;
    uint32_t GetBottomBackgroundColour() const override;
    void ApplyBackgroundSettings();
    // The name of the material chosen in the simulation; false when none is or its name is empty.
    static bool GetSimulationMaterialName(std::string& name);
    // The current colours are the program's, beside the saved ones; the preferences set them.
    static void SetWorkingBackgroundColour(bool top, uint32_t colour);
    // The strip's rectangle in window pixels (right and bottom exclusive); the command of the button
    // under a pixel, 0 outside.
    utPixelRect GetViewStripRect() const;
    int ViewStripCommandAt(int x, int y) const;
    bool IsViewStripVisible() const { return m_stripVisible; }
    void SetViewStripVisible(bool visible) override { m_stripVisible = visible; }
    // Print mode: 0 idle, 1 preview pending, 2 print pending; the paint takes it (and resets it).
    void SetPrintMode(int mode) { m_printMode = mode; }
    int GetPrintMode() const { return m_printMode; }
    int TakePrintMode();
    // The save-image request: the next paint takes it.
    void RequestSaveImage(const std::string& path, int format);
    bool TakeSaveImageRequest(k3dSaveImageRequest& request);

    // -- State read by the renderer, the forms and the tests.
    double GetScale() const { return m_scale; }
    double GetViewDistance() const { return m_viewDistance; }
    double GetNearDistance() const { return m_nearDistance; }
    double GetFarDistance() const { return m_farDistance; }
    double GetPanX() const { return m_panX; }
    double GetPanY() const { return m_panY; }
    const gePoint3& GetRotationCentre() const { return m_rotationCentre; }
    void SetOrthographicProjection(bool orthographic) { m_orthographicMode = orthographic; }
    CBallController& GetController(int which) { return which ? m_controller2 : m_controller1; }
    bool GetShowSurfaces() const { return m_showSurfaces; }
    int GetRotaryAxis() const;

    // -- IKorvaneGraphicsView and k3dIGraphicsView over this view's own projection.
    void Invalidate(bool erase) override;
    void Repaint() override;
    bool ShowSurfaces() const override { return m_showSurfaces; }
    bool IsMouseButtonDown() const override { return m_leftDown || m_middleDown || m_rightDown; }
    // A drag of the buttons is turning, panning or zooming the view; the count rises at the first
    // move of each such drag.
    bool IsNavigating() const { return m_capture && m_navigating; }
    unsigned GetNavigationCount() const { return m_navigations; }
    bool ProjectBox(const geBox3& box, utPixelRect& out, bool clip) const override;
    gePoint3 GetViewDirection() const override { return m_viewDirection; }
    gePoint3 GetEyePoint() const override;
    void PixelToWorld(const utPixelPoint& pixel, gePoint3& out) const override;
    bool IsOrthographic() const override { return m_orthographicMode; }
    double GetVisibleHeight() const override { return m_visibleHeight; }
    double GetVisibleWidth() const override { return m_visibleWidth; }
    geMatrix4 GetWindowToJob() const override { return m_windowToJob; }
    gePoint3 GetColumnStep() const override { return m_cameraMode ? m_camera.columnStep : m_columnStep; }
    gePoint3 GetRowStep() const override { return m_cameraMode ? m_camera.rowStep : m_rowStep; }
    gePoint3 GetBottomLeftPoint() const override { return m_cameraMode ? m_camera.jobCorners[0] : m_bottomLeft; }
    bool IsCameraMode() const override { return m_cameraMode; }
    k3dCamera* GetCamera() override { return &m_camera; }
    // The job point the camera looks at, a camera distance ahead of it; its height is always 0.
    gePoint3 GetCameraTarget() const { return gePoint3(m_cameraTarget.x, m_cameraTarget.y, 0); }
    bool IsHeadlight() const override;

    // -- k3dIDocumentView.
    void Activate() override;
    void Invalidate() override { Invalidate(true); }
    // Wrapped (about the job's rotary axis) or flat.
    void SetRotaryDisplay(bool rotary) override;
    void OnViewTop() override { SetPresetView(kCmdViewTop); }
    int GetRotaryDisplayMode() const override { return GetRotaryAxis(); }
    double GetWrapCircumference() const override;
    // The document's pick-and-select handlers, run from the double-click lists.
    void SetClickHandlers(ClickHandler left, ClickHandler right) override;
    // A form's list in place of the one drawn, orthographic; none gives the list drawn before
    // back, in perspective. Either way the iso view, fitted.
    void ShowFormDisplayList(k3dDisplayList* list) override;

private:
    struct Lists;
    void Redraw();
    void ClearFrame() { m_imageShown = false; }
    void LoadOrthographic();
    void SetProjection(const geMatrix4& projection);
    geMatrix4 ControllerRotation() const;
    void PanCameraTarget(int dx, int dy);
    void SetCameraMode(bool on);
    int64_t Now() const;

    static bool DocumentDoubleClick(k3dIGraphicsView* view, unsigned flags, int x, int y, const k3dViewEventDetail&,
                                    void* user);

    std::unique_ptr<Lists> m_lists;
    ClickHandler m_documentClicks[2];
    std::function<void()> m_redraw;
    std::function<void()> m_activate;
    std::function<int64_t()> m_clock;
    std::function<void(const utPixelRect&)> m_present;
    std::function<void(int)> m_cursorHook;
    int m_presentCount = 0;
    utPixelRect m_lastPresented{};
    int m_viewCursor = 0;
    bool m_lastPenEraser = false;
    CBallController m_controller1{0.8f};
    CBallController m_controller2{0.8f};
    k3dCamera m_camera;

    // The list drawn before a form's list took its place; none while no form's list is shown.
    k3dDisplayList* m_listBeforeForm = nullptr;
    int m_width = -1, m_height = -1;
    bool m_initialised = false;
    bool m_orthographicMode = false;
    bool m_showSurfaces = true;
    bool m_imageShown = false;
    bool m_painting = false;
    bool m_stripVisible = true;
    int m_printMode = 0;
    bool m_savePending = false;
    k3dSaveImageRequest m_saveRequest;

    // Mouse.
    bool m_leftDown = false, m_middleDown = false, m_rightDown = false;
    bool m_navigating = false;
    unsigned m_navigations = 0;
    bool m_capture = false;
    bool m_redrawOnRelease = false;
    int m_lastX = 0, m_lastY = 0;
    int m_wheelRemainder = 0;
    float m_lastPenPressure = 0.0f;
    int64_t m_lastPacketTick = -1000000;

    // Projection.
    double m_panX = 0, m_panY = 0;
    double m_visibleWidth = 1.0, m_visibleHeight = 1.0;
    double m_nearDistance = 1.0, m_farDistance = 100.0;
    double m_scale = 1.0;
    double m_viewDistance = 49.5;
    gePoint3 m_rotationCentre{0, 0, 0};
    bool m_rotationCentreSet = false;
    geMatrix4 m_projection = geMatrix4::identity();
    geMatrix4 m_modelView = geMatrix4::identity();
    geMatrix4 m_modelViewInverse = geMatrix4::identity();
    // The projection followed by the window's transform, for the window size it was made for.
    geMatrix4 m_windowProjection = geMatrix4::identity();
    geMatrix4 m_windowProjectionInverse = geMatrix4::identity();
    int64_t m_windowSizeOfProjection = -1;
    geMatrix4 m_jobToWindow = geMatrix4::identity();
    geMatrix4 m_windowToJob = geMatrix4::identity();
    geMatrix4 m_rotation = geMatrix4::identity();
    bool m_rotationValid = false;
    gePoint3 m_viewDirection{0, 0, -1};
    gePoint3 m_columnStep{0, 0, 0};
    gePoint3 m_rowStep{0, 0, 0};
    gePoint3 m_bottomLeft{0, 0, 0};

    // Camera mode.
    bool m_cameraMode = false;
    double m_cameraDistance = 280.0;
    gePoint3 m_cameraTarget{0, 0, 0};
};

// The camera's viewport and projection, its transforms after a change of position or rotation,
// and a move to a distance from a target.
void k3dCameraSetViewport(k3dCamera& camera, int width, int height, double nearValue, double farValue,
                          double fieldOfView);
void k3dCameraUpdate(k3dCamera& camera);
void k3dCameraMove(k3dCamera& camera, const gePoint3& target, double distance, const geMatrix4& rotation);
