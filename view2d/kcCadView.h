#pragma once
// kcCadView: the 2D drawing view. It owns the mapping between window pixels and job points (an
// origin at the bottom-left pixel and a scale in pixels per job unit), paints the machine bed, the
// material and the document double-buffered, hands every mouse and key event to the document's
// active tool (asked for at each event), and runs its own navigation: pan with the middle button
// or Ctrl and the right button, zoom drag with Shift and the right button, wheel zoom at the
// cursor, the scroll bars and the zoom commands. It draws through a kcDrawSurface, which the Qt
// widget (view2d/qt/) or a test's recording surface gives it; everything here is plain code.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/kcCadView.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/kcDrawSurface.h"

class KorvaneCadDoc;
class kcCadTool;
struct kcRulerInfo;
struct kcPixelLines;
class mcMachineProperties;

// The mouse key flags of a mouse event (the framework's MK_ bits).
namespace kcMouseKeys {
inline constexpr uint32_t LeftButton = 0x0001;
inline constexpr uint32_t RightButton = 0x0002;
inline constexpr uint32_t Shift = 0x0004;
inline constexpr uint32_t Control = 0x0008;
inline constexpr uint32_t MiddleButton = 0x0010;
inline constexpr uint32_t AnyButton = LeftButton | RightButton | MiddleButton;
} // namespace kcMouseKeys

// The scroll bar actions of a scroll message.
enum class kcScrollAction { LineUp, LineDown, PageUp, PageDown, ThumbPosition, ThumbTrack, Other };

// What the bitmap makers change of the view and put back: the mapping, the client size and the
// three drawing switches.
struct kcCadViewState {
    gePoint2 origin;
    geBox2 visibleBox;
    double scale = 0.0;
    int32_t width = 0;
    int32_t height = 0;
    bool drawMaterialOutline = false;
    bool drawAxes = false;
    bool drawMachineBackground = false;
};

class kcCadView : public kcICadView, private kcAppMonitor {
public:
    // The commands the view handles itself.
    static constexpr int kCommandZoomAll = 32800;
    static constexpr int kCommandZoomToSelection = 32958;
    static constexpr int kCommandEditNodes = 32924;
    static constexpr int kCommandZoomToJob = 33047;
    static constexpr int kCommandZoomToMachine = 33048;
    static constexpr int kCommandSelectTool = 33049;
    static constexpr int kCommandNodeEditing = 33050;
    static constexpr int kCommandToggleNodeEditing = 33076;
    // The main window's arrangements that Page Down and Page Up post.
    static constexpr int kCommandTileHorizontally = 57651;
    static constexpr int kCommandTileVertically = 57652;

    static constexpr double kMinScale = 0.00001;
    static constexpr double kMaxScale = 100000.0;
    // The bound of a pixel coordinate before its conversion to an integer: far enough that a
    // point beyond it is far off any window, near enough that arithmetic on it cannot overflow.
    static constexpr double kPixelBound = 1073741824.0; // 2^30

    kcCadView();
    ~kcCadView() override;
    kcCadView(const kcCadView&) = delete;
    kcCadView& operator=(const kcCadView&) = delete;

    // The window painted on; none draws nothing. Not owned.
    void SetSurface(kcDrawSurface* surface) { m_surface = surface; }
    kcDrawSurface* GetSurface() const { return m_surface; }
    // The surface's pixels while it lends them for the solid lines of a paint, or none. Not owned.
    void SetPixelLines(const kcPixelLines* lines) { m_pixelLines = lines; }
    // How the window takes the keyboard focus back (a key may have come through another window);
    // nothing until the window says.
    void SetFocusTaker(std::function<void()> take) { m_takeFocus = std::move(take); }
    void TakeFocus()
    {
        if (m_takeFocus)
            m_takeFocus();
    }
    // The same for a tool's view, when it is this kind of view.
    static void TakeFocus(kcICadView* view)
    {
        if (auto* cadView = dynamic_cast<kcCadView*>(view))
            cadView->TakeFocus();
    }
    // The job shown; the view adds itself to the document's views and leaves the previous one's.
    void SetDocument(KorvaneCadDoc* document);
    KorvaneCadDoc* GetCadDocument() const { return m_document; }
    // The machine whose bed the background shows; none: the material alone. Not owned.
    void SetMachine(const mcMachineProperties* machine) { m_machine = machine; }

    // -- The mapping.
    gePoint2 ScreenToWorld(const utPixelPoint& pixel) override;
    utPixelPoint WorldToScreen(const gePoint2& point) override;
    double PixelsToWorld(int pixels) override { return pixels / m_scale; }
    double WorldToPixels(double length) override { return length * m_scale; }
    double GetPickTolerance() override { return m_pickTolerance / m_scale; }
    geBox2 GetVisibleBox() override { return m_visibleBox; }
    bool IsBoxPainted(const geBox2& box) override;
    double GetScale() const { return m_scale; }
    const gePoint2& GetOrigin() const { return m_origin; }
    // Sets the mapping directly (tests, restored layouts); the visible box follows.
    void SetMapping(const gePoint2& origin, double scale);
    int32_t GetClientWidth() override { return m_width; }
    int32_t GetClientHeight() override { return m_height; }
    gePoint2 ClientToJob(const utPixelPoint& pixel) override { return ScreenToWorld(pixel); }
    utPixelPoint ClientToScreen(const utPixelPoint& pixel)
    {
        return m_surface ? m_surface->ClientToScreen(pixel) : pixel;
    }

    // -- Zoom, pan and scroll.
    void ZoomAtPoint(int32_t x, int32_t y, int steps) override;
    void ZoomToBox(const geBox2& box, double margin, bool redraw);
    void ZoomToBox(const geBox2& box, double margin) override { ZoomToBox(box, margin, true); }
    void ZoomToJob(bool includeDrawing, double margin);
    bool PanBy(const gePoint2& from, const gePoint2& to) override;
    void UpdateScrollBars();
    void OnScroll(bool vertical, kcScrollAction action, int32_t position);
    // The scroll extent (material and bed, three times their size); unset without a document.
    geBox2 GetScrollExtent();
    int32_t GetHorizontalPage() const { return m_horizontalPage; }
    int32_t GetVerticalPage() const { return m_verticalPage; }
    // A size of the client area (see the state rules); answers whether it was taken.
    bool OnSize(int32_t width, int32_t height);
    void SetZoomAtNextSize(bool zoom) { m_zoomAtNextSize = zoom; }
    void OnLayoutRestored() override { m_zoomAtNextSize = true; }

    // -- Commands: the ids above; false for any other (and without a document).
    bool OnCommand(int id);
    static const std::vector<int>& GetCommandIds();

    // -- Events, in pixels of the client area.
    void OnLButtonDown(uint32_t flags, int32_t x, int32_t y);
    void OnLButtonUp(uint32_t flags, int32_t x, int32_t y);
    void OnLButtonDblClk(uint32_t flags, int32_t x, int32_t y);
    void OnMButtonDown(uint32_t flags, int32_t x, int32_t y);
    void OnMButtonUp(uint32_t flags, int32_t x, int32_t y);
    void OnRButtonDown(uint32_t flags, int32_t x, int32_t y);
    void OnRButtonUp(uint32_t flags, int32_t x, int32_t y);
    void OnRButtonDblClk(uint32_t flags, int32_t x, int32_t y);
    void OnMouseMove(uint32_t flags, int32_t x, int32_t y);
    void OnMouseWheel(uint32_t flags, int delta, int32_t x, int32_t y);
    void OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags);
    // A new guide pulled out of a ruler at the pixel (the rulers call it): only while the select
    // tool is active in its plain mode, or node editing is.
    void StartGuideDrag(bool vertical, const utPixelPoint& pixel);
    // What the rulers show of the client area (view2d/kcRulerTicks.h).
    kcRulerInfo GetHorizontalRulerInfo();
    kcRulerInfo GetVerticalRulerInfo();
    bool IsPanning() const { return m_panActive; }
    bool IsZoomDragging() const { return m_zoomDragActive; }

    // Mouse capture bookkeeping: the view's flag, with the surface's grab.
    void SetCapture() override;
    void ReleaseCapture() override;
    bool HasCapture() override { return m_captured; }
    void SetCursor(int cursor) override
    {
        if (m_surface)
            m_surface->SetCursorShape(cursor);
    }

    // -- Painting. The parts, when given, are the window's rectangles being painted: objects
    // wholly outside them (by more than a handle's reach) are not drawn.
    void OnDraw(const std::vector<utPixelRect>* parts = nullptr);
    void SetDrawMachineBackground(bool on) { m_drawMachineBackground = on; }
    void SetDrawMaterialOutline(bool on) { m_drawMaterialOutline = on; }
    void SetDrawAxes(bool on) { m_drawAxes = on; }
    void ResetHighlight();

    // -- Pictures of the job off the window, the window's state the same afterwards.
    kcCadViewState SaveState() const;
    void RestoreState(const kcCadViewState& state);
    // The job file's preview: the material zoomed to the picture (the longer side the width, the
    // other at least a pixel), axes and bed left out; none for a width of 9 or less, without a
    // document or surface, or for a material 0.0001 or less across either way.
    std::unique_ptr<KorvaneImage> CreatePreviewImage(int width) override;
    // A picture of what the window shows (or of the material alone) at that size, for printing;
    // the outline drawn when asked, axes and bed left out. None as for the preview, or for a
    // height of 9 or less.
    std::unique_ptr<KorvaneImage> CreatePrintImage(int width, int height, bool drawOutline, bool materialOnly);
    // -- Files dropped from the shell: one local file of an accepted kind (its extension, case
    // ignored), imported at the pixel by its kind; Shift on a job file takes only its vectors.
    // The drop is handled when the import reports success.
    static constexpr unsigned kDropMessageFlags = 128;
    static constexpr unsigned kTextComponentImportFailed = 564;
    static constexpr unsigned kTextJobImportFailed = 974;
    static constexpr int kUndoDropMove = 303;
    static bool IsAcceptedFileType(const std::string& name);
    // Exactly one name, taken whole.
    static bool GetDroppedFileName(const std::vector<std::string>& files, std::string& name);
    // Whether the drop would be taken (the copy effect).
    static bool CanDrop(const std::vector<std::string>& files);
    bool OnDrop(const std::vector<std::string>& files, const utPixelPoint& pixel, bool shift);
    // The job file's vectors merged, centred on the point when it is set; message 974 when none came.
    bool ImportFileAt(const std::string& path, const std::string& fileName, KorvaneCadDoc* document,
                      const gePoint2& point);
    // While the preview paints.
    bool IsPreviewDrawing() const { return m_previewDrawing; }
    void SetHighlight(uint32_t colour, bool on) override
    {
        m_highlightColour = colour;
        m_highlightOn = on;
    }

    // -- The drawing interface.
    std::vector<gePoint2>& GetPointBuffer() override { return m_pointBuffer; }
    uint32_t GetPenColour() override { return m_penColour; }
    bool IsPenDotted() override { return m_penDotted; }
    void SetPen(uint32_t colour, bool dotted, bool force) override;
    void SetBrush(uint32_t colour, uint32_t* previous) override;
    void DrawPolyline(const gePoint2* points, int count, bool xorMode) override;
    void DrawPointArray(const std::vector<gePoint2>& points, int count, bool xorMode) override;
    bool DrawsPointArraysAsPolylines() override { return true; }
    void DrawLine(const gePoint2& from, const gePoint2& to, bool xorMode);
    void DrawPixelPolyline(const utPixelPoint* points, int count, bool xorMode) override;
    void DrawPolygon(const gePoint2* points, int count) override;
    void DrawMarker(const gePoint2& point, int halfSize, uint32_t colour, bool xorMode, bool filled,
                    uint32_t fillColour) override;
    void DrawEllipse(const gePoint2& corner1, const gePoint2& corner2) override;
    void DrawCircle(const gePoint2& centre, double radius) override;
    void DrawImage(const KorvaneImage* image, double x, double y, double width, double height) override;
    bool MeasureText(const std::string& text, int32_t& width, int32_t& height) override;
    bool DrawText(const std::string& text, int32_t x, int32_t y, utPixelRect* rect, utSavedPixels* savedBackground,
                  bool transparent, int32_t anchor, uint32_t colour) override;
    uint32_t GetHighlightColour() override { return m_highlightColour; }
    bool IsHighlightOn() override { return m_highlightOn; }
    int32_t GetViewCode() override { return NoSelectionColour; }
    IKorvaneDocument* GetDocument() override;
    void Invalidate(bool erase) override;
    void Redraw() override { Invalidate(true); }
    void InvalidateBox(const geBox2* box, int inflate) override;
    void DrawXorRectangle(const utPixelPoint& corner1, const utPixelPoint& corner2, bool dotted,
                          uint32_t colour) override;
    void SaveBackground(const utPixelRect& rect, utSavedPixels& out) override;
    void RestoreBackground(const utSavedPixels& saved) override;
    bool AddUndoState(std::unique_ptr<umUndoRedoState> state) override;
    // The 3D view's drawing: nothing in the 2D view.
    void SetColour(int32_t) override {}
    void DrawPolylineAtHeight(const gePoint2*, double, int) override {}

private:
    friend class kcCadViewBufferedPaint;

    // The job going: the view lets go of it before it is destroyed.
    void OnDocumentClosing(IKorvaneDocument* document) override;

    void RecomputeVisibleBox();
    // Inside a kcCadViewBufferedPaint (or the paint), where the pen is selected once.
    void DrawMachineBackground();
    bool DrawMaterialInside(const utPixelRect& outer, const geBox2& material, uint32_t bedColour, bool shadow);
    void DrawMaterialOutline();
    void DrawAxes();
    void FillBox(const utPixelRect& rect, uint32_t colour);
    // The outline of a pixel box's uncut sides, and its shadow.
    void DrawBoxSides(const utPixelRect& box, const bool cut[4], bool shadow);
    // The pixel polyline with the end pixel of its last line drawn.
    void StrokePixels(const utPixelPoint* points, int count, bool xorMode);
    // The same for the first count points of the scratch array, which has room for one more.
    void StrokeScratch(int count, bool xorMode);
    kcCadTool* ActiveTool() const;
    // The selection moved so that the box's centre lies on the point (one undo record).
    void CentreSelectionOn(const geBox2& box, const gePoint2& point);
    // The picture of the box at the size, drawn off the window with the switches given; the
    // message names the maker when the surface cannot give it.
    std::unique_ptr<KorvaneImage> PaintOffscreen(int32_t width, int32_t height, const geBox2& box, bool outline,
                                                 bool preview, const char* failure);

    kcDrawSurface* m_surface = nullptr;
    const kcPixelLines* m_pixelLines = nullptr;
    std::function<void()> m_takeFocus;
    KorvaneCadDoc* m_document = nullptr;
    const mcMachineProperties* m_machine = nullptr;
    gePoint2 m_origin{0.0, 0.0};
    geBox2 m_visibleBox;
    std::vector<geBox2> m_paintBoxes; // while OnDraw paints parts: their job boxes
    double m_scale = 10.0;
    int32_t m_height = 0;
    int32_t m_width = 0;
    bool m_drawMaterialOutline = false;
    bool m_drawAxes = true;
    bool m_drawMachineBackground = true;
    int32_t m_horizontalPage = 0;
    int32_t m_verticalPage = 0;
    int32_t m_pickTolerance = 4;
    uint32_t m_penColour = 0x00030201; // red 1, green 2, blue 3: never a pen a caller asks for
    bool m_penDotted = false;
    uint32_t m_highlightColour = 0x00FF00FF;
    bool m_highlightOn = true;
    uint32_t m_brushColour = 0x00FFFFFF;
    bool m_panActive = false;
    bool m_panByRightButton = false;
    gePoint2 m_panAnchor;
    bool m_zoomDragActive = false;
    int32_t m_zoomDragX = 0;
    int32_t m_zoomDragY = 0;
    bool m_zoomAtNextSize = false;
    bool m_captured = false;
    bool m_buffered = false;
    bool m_previewDrawing = false;
    std::vector<gePoint2> m_pointBuffer;
};

// Drawing feedback outside the paint, double-buffered: from construction the view draws into a
// copy of its window with the view's pen, copied back once at End (or the destructor).
class kcCadViewBufferedPaint {
public:
    explicit kcCadViewBufferedPaint(kcCadView* view);
    ~kcCadViewBufferedPaint() { End(); }
    kcCadViewBufferedPaint(const kcCadViewBufferedPaint&) = delete;
    kcCadViewBufferedPaint& operator=(const kcCadViewBufferedPaint&) = delete;
    void End();

private:
    kcCadView* m_view;
    bool m_open = false;
};
