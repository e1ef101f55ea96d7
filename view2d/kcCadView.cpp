/*
 * Maps job coordinates to window pixels, routes mouse, key and scroll events to the active tool or
 * to its own panning and zooming, and paints the job through a window surface. The mapping
 * consists of the job point at the window's lower left corner and a scale in pixels per job unit;
 * when either changes, the visible box must be recomputed before scroll bars and painting use it.
 * A paint draws background, outline and axes, then lets the document draw itself back through the
 * drawing methods here. Polylines and polygons share one process-wide scratch array, which the
 * next such call overwrites.
 */
#include "view2d/kcCadView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "tools/mcMachineProperties.h"
#include "view2d/kcPixelLines.h"
#include "view2d/kcViewSelectTool.h"

namespace {

constexpr uint32_t kBandGrey = 0x00DCDCDC;   // grey 220 around the machine
constexpr uint32_t kShadowGrey = 0x00808080; // grey 128
constexpr uint32_t kAxisGrey = 0x00C8C8C8;   // grey 200
constexpr uint32_t kBlack = 0x00000000;
constexpr uint32_t kWhite = 0x00FFFFFF;
// DrawText stops splitting at this many lines that are not empty; the rest of the text is not
// shown.
constexpr int kMaxTextLines = 20;

// A pixel coordinate as an integer, the value bounded first (NaN to the far side) so that the
// conversion is defined and a far point stays far off the window.
int32_t ToPixel(double v)
{
    v = v < kcCadView::kPixelBound ? v : kcCadView::kPixelBound; // NaN too
    v = v < -kcCadView::kPixelBound ? -kcCadView::kPixelBound : v;
    // The cast cuts off the fraction. Callers add a half first, so inside the window the nearest
    // pixel results: 3.7 becomes 4.2 and then 4.
    return static_cast<int32_t>(v);
}

// The pixel points of DrawPolygon; process-wide, grown as needed and never shrunk.
std::vector<utPixelPoint>& PolygonScratch()
{
    // Growing moves the array, so a pointer into it must not be kept across a call that may
    // enlarge it. Drawing from two threads at once would mix their points.
    static std::vector<utPixelPoint> scratch;
    return scratch;
}

utPixelRect Ordered(utPixelPoint a, utPixelPoint b)
{
    // Job y runs up and pixel y runs down, so the mapped corners of a box can arrive in either
    // order.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

} // namespace

// -- Life.

kcCadView::kcCadView() = default;

kcCadView::~kcCadView()
{
    // The document must not keep a pointer to a view that is gone.
    if (m_document)
        m_document->RemoveView(this);
}

void kcCadView::SetDocument(KorvaneCadDoc* document)
{
    if (document == m_document)
        return;
    // The old document is left before the pointer is overwritten, so a view is registered with one
    // document at a time. Setting the same document again returned above and does not register
    // twice.
    if (m_document)
        m_document->RemoveView(this);
    m_document = document;
    if (m_document)
        m_document->AddView(this);
}

IKorvaneDocument* kcCadView::GetDocument() { return m_document; }

void kcCadView::OnDocumentClosing(IKorvaneDocument* document)
{
    if (!m_document || document != static_cast<IKorvaneDocument*>(m_document))
        return;
    // Drags end with the document. A pan flag left set would make the button handlers ignore
    // clicks once another document is shown.
    if (m_captured)
        ReleaseCapture();
    m_panActive = m_panByRightButton = m_zoomDragActive = false;
    SetDocument(nullptr);
    Invalidate(true);
}

// -- Commands.

const std::vector<int>& kcCadView::GetCommandIds()
{
    // Each id listed here has a case in OnCommand; a new command needs both.
    static const std::vector<int> ids{kCommandZoomAll,          kCommandZoomToSelection, kCommandZoomToJob,
                                      kCommandZoomToMachine,    kCommandSelectTool,      kCommandNodeEditing,
                                      kCommandToggleNodeEditing};
    return ids;
}

bool kcCadView::OnCommand(int id)
{
    // The result says whether the command was handled here. Zooming to the machine counts as
    // handled even when there is no machine and nothing moves.
    if (!m_document)
        return false;
    switch (id) {
    case kCommandZoomAll:
    // With Shift held the zoom fits the material alone; otherwise the drawing is included.
    case kCommandZoomToJob: ZoomToJob(!IsKeyDown(kKeyShift), 0.05); return true;
    case kCommandZoomToMachine:
        if (m_machine)
            ZoomToBox(m_machine->GetBedBox(), 0.05, true);
        return true;
    case kCommandZoomToSelection: m_document->OnZoomToSelection(); return true;
    case kCommandSelectTool: {
        uint8_t mode = 0;
        // A second call of the command, with the select tool already active, clears the selection
        // instead of activating the tool again.
        if (m_document->IsSelectToolActive(&mode)) {
            m_document->ClearSelection();
            Invalidate(true);
        } else {
            m_document->ActivateSelectTool();
        }
        return true;
    }
    case kCommandNodeEditing: m_document->OnEditNodes(); return true;
    case kCommandToggleNodeEditing: {
        kcCadTool* tool = ActiveTool();
        // Toggles between node editing and selecting. A tool that is neither of the two stays
        // active, and the command does nothing.
        if (m_document->IsHandleEditToolActive()) {
            // Back to selecting (the envelope mode waits for envelope-distortion objects).
            m_document->ActivateSelectTool();
        } else if (tool && tool->IsSelectionTool()) {
            m_document->OnEditNodes();
        }
        return true;
    }
    default: return false;
    }
}

kcCadTool* kcCadView::ActiveTool() const { return m_document ? m_document->GetActiveTool() : nullptr; }

// -- The mapping.

gePoint2 kcCadView::ScreenToWorld(const utPixelPoint& pixel)
{
    // Subtracting one makes the bottom pixel row, height - 1, map to the origin's y. With height
    // 600, scale 2 and origin (0,0), pixel (10,579) gives the job point (5,10).
    return {pixel.x / m_scale + m_origin.x, (m_height - pixel.y - 1) / m_scale + m_origin.y};
}

utPixelPoint kcCadView::WorldToScreen(const gePoint2& point)
{
    // The inverse of ScreenToWorld, rounded to a pixel: with height 600, scale 2 and origin (0,0),
    // job point (5,10) gives x = 10 and y = 600 - 20 - 1 = 579.
    return {ToPixel((point.x - m_origin.x) * m_scale + 0.5),
            m_height - ToPixel((point.y - m_origin.y) * m_scale + 0.5) - 1};
}

void kcCadView::SetMapping(const gePoint2& origin, double scale)
{
    // The scale must not be zero, since the mapping back divides by it. Scroll bars and window are
    // not refreshed here; that is left to the caller.
    m_origin = origin;
    m_scale = scale;
    RecomputeVisibleBox();
}

void kcCadView::RecomputeVisibleBox()
{
    // Depends on origin, scale and window size, so it has to run after a change of any of them.
    // The clipping of the background, the axes and the scroll bars read the result.
    m_visibleBox.reset();
    m_visibleBox.extend(m_origin);
    m_visibleBox.extend(m_origin.x + m_width / m_scale, m_origin.y + m_height / m_scale);
}

// -- Zoom.

void kcCadView::ZoomAtPoint(int32_t x, int32_t y, int steps)
{
    if (steps == 0 || m_width < 1 || m_height < 1)
        return;
    // The job point under the cursor is taken with the old scale; the new origin is then chosen so
    // that the same pixel shows it again.
    const gePoint2 job = ScreenToWorld({x, y});
    // One step in gives 1.25 and two give 2.5; one step out gives 0.8 and two give 0.4. One step
    // in and one out cancel each other.
    const double factor = steps > 0 ? 1.25 * steps : 0.8 / -steps;
    m_scale = std::clamp(m_scale * factor, kMinScale, kMaxScale);
    // Uses the clamped scale, so at a limit the view stays where it is. With origin 0 and scale 2,
    // pixel 100 shows job x 50; at scale 2.5 the origin becomes 50 - 40 = 10, and pixel 100 still
    // shows 50.
    m_origin.x = job.x - x / m_scale;
    m_origin.y = job.y - (m_height - y - 1) / m_scale;
    RecomputeVisibleBox();
    UpdateScrollBars();
    Invalidate(true);
}

void kcCadView::ZoomToBox(const geBox2& box, double margin, bool redraw)
{
    if (m_width < 1 || m_height < 1 || box.isUnset())
        return;
    double w = box.width(), hb = box.height();
    // A single point has no size to fit, and an infinite or NaN size gives no usable scale; the
    // view then stays unchanged.
    if (!(std::isfinite(w) && std::isfinite(hb)) || (w == 0 && hb == 0))
        return;
    if (w == 0)
        w = hb;
    if (hb == 0)
        hb = w;
    const double W = m_width, H = m_height;
    double shownWidth, shownHeight;
    // The side that fills the window first decides the scale. An 800 by 400 window and a box of
    // 100 by 100 with margin 0.05 show 210 by 105 units, at about 3.81 pixels per unit.
    if (H / hb <= W / w) {
        shownWidth = hb * (W / H) * (1 + margin);
        shownHeight = hb * (1 + margin);
    } else {
        shownWidth = w * (1 + margin);
        shownHeight = w * (H / W) * (1 + margin);
    }
    const double cx = (box.min.x + box.max.x) / 2, cy = (box.min.y + box.max.y) / 2;
    // Centring splits the margin between opposite sides: in a shown height of 105, a box 100 high
    // has 2.5 units above it and 2.5 below.
    m_origin = {cx - shownWidth / 2, cy - shownHeight / 2};
    m_scale = W / shownWidth;
    RecomputeVisibleBox();
    if (redraw) {
        UpdateScrollBars();
        Invalidate(true);
    }
}

void kcCadView::ZoomToJob(bool includeDrawing, double margin)
{
    if (!m_document)
        return;
    geBox2 box;
    if (!m_document->GetMaterialExtents(box) || box.isUnset())
        return;
    if (includeDrawing) {
        kcCadLayerManager& layers = m_document->GetLayers();
        // Objects on other sheets replace the material's box by the extents of the sheets;
        // otherwise the material's box is extended by the layers.
        if (layers.HasObjectsOnOtherSheets()) {
            box.reset();
            layers.GetSheetsExtents(box);
        } else {
            layers.UnionExtents(box, true);
        }
    }
    ZoomToBox(box, margin, true);
}

// -- Pan and scroll.

bool kcCadView::PanBy(const gePoint2& from, const gePoint2& to)
{
    if (from.isUnset() || to.isUnset())
        return false;
    // The shift of the picture in pixels. The signs differ because job y runs up and window y runs
    // down.
    const double shiftX = -(from.x - to.x) * m_scale, shiftY = (from.y - to.y) * m_scale;
    // A shift of less than a pixel would not show, so nothing is changed. The negated test turns
    // down NaN as well.
    if (!(std::hypot(shiftX, shiftY) >= 1.0))
        return false;
    if (kcCadTool* tool = ActiveTool())
        tool->OnViewScrolled(this, from, to); // first: its cursor read-out goes
    // Moves the origin so that the job point "from" appears where "to" was. Dragging from x 10 to
    // x 12 at scale 2 lowers the origin by 2 and moves the picture 4 pixels right.
    m_origin.x += from.x - to.x;
    m_origin.y += from.y - to.y;
    RecomputeVisibleBox();
    UpdateScrollBars();
    if (!m_surface)
        return true;
    // For a small shift the pixels already shown are moved and only the uncovered strips are
    // painted again; from a quarter of the window on, the whole window is repainted.
    if (std::abs(shiftX) < m_width / 4.0 && std::abs(shiftY) < m_height / 4.0) {
        const int32_t dx = static_cast<int32_t>(std::lround(shiftX)), dy = static_cast<int32_t>(std::lround(shiftY));
        m_surface->Scroll(dx, dy);
        // Moving left uncovers the right edge, moving right the left edge. The strip is two pixels
        // wider than the shift: at width 800 and a shift of -10 it runs from 788 to 800.
        if (dx < 0)
            m_surface->InvalidateRect({m_width + dx - 2, 0, m_width, m_height}, false);
        else
            m_surface->InvalidateRect({0, 0, dx + 2, m_height}, false);
        if (dy < 0)
            m_surface->InvalidateRect({0, m_height + dy - 2, m_width, m_height}, true);
        else
            m_surface->InvalidateRect({0, 0, m_width, dy + 2}, true);
    } else {
        m_surface->InvalidateAll(true);
    }
    // The strips are painted now, before the next step of the pan scrolls the picture again.
    m_surface->UpdateNow();
    return true;
}

geBox2 kcCadView::GetScrollExtent()
{
    geBox2 extent;
    if (!m_document || !m_document->GetMaterialExtents(extent) || extent.isUnset())
        return {};
    if (m_machine)
        extent.extend(m_machine->GetBedBox());
    const double w = extent.width(), h = extent.height();
    // The extent grows by its own size on each side, to three times the length, so one can scroll
    // past the material: 0 to 100 becomes -100 to 200.
    extent.min.x -= w;
    extent.max.x += w;
    extent.min.y -= h;
    extent.max.y += h;
    return extent;
}

namespace {

// One bar's extent and visible interval as the bar shows them: a visible interval wholly outside
// the extent becomes the extent, else it is clipped to it.
void BarInterval(double& low, double& high, double& visibleLow, double& visibleHigh)
{
    // With the extent 0 to 300, a visible interval of 400 to 500 takes its place, so the thumb
    // fills the bar, while -50 to 100 is cut to 0 to 100.
    if (visibleHigh < low || visibleLow > high) {
        low = visibleLow;
        high = visibleHigh;
    } else {
        visibleLow = std::max(visibleLow, low);
        visibleHigh = std::min(visibleHigh, high);
    }
}

} // namespace

void kcCadView::UpdateScrollBars()
{
    const geBox2 extent = GetScrollExtent();
    if (extent.isUnset() || m_visibleBox.isUnset())
        return;
    const auto bar = [](double low, double high, double visibleLow, double visibleHigh, bool fromHigh, int32_t& page,
                        int32_t& position) {
        BarInterval(low, high, visibleLow, visibleHigh);
        const double length = high - low;
        // An extent without length would divide by zero; the thumb then fills the whole range of
        // 1000.
        if (!(length > 0)) {
            page = 1000;
            position = 0;
            return;
        }
        // Page and position are thousandths of the extent. With extent -100 to 200 and 0 to 100
        // visible, the page is 333, the centre lies at one half, and the position is 500 - 166.5,
        // cut to 333.
        page = std::max<int32_t>(1, static_cast<int32_t>((visibleHigh - visibleLow) / length * 1000));
        const double centre = (visibleLow + visibleHigh) / 2;
        const double relative = fromHigh ? (high - centre) / length : (centre - low) / length;
        position = static_cast<int32_t>(relative * 1000 - page / 2.0);
    };
    int32_t hPos = 0, vPos = 0;
    // The page lengths are kept in members because OnScroll needs them to turn a thumb position
    // back into a centre.
    bar(extent.min.x, extent.max.x, m_visibleBox.min.x, m_visibleBox.max.x, false, m_horizontalPage, hPos);
    bar(extent.min.y, extent.max.y, m_visibleBox.min.y, m_visibleBox.max.y, true, m_verticalPage, vPos);
    if (m_surface) {
        m_surface->SetScrollBar(false, m_horizontalPage, hPos);
        m_surface->SetScrollBar(true, m_verticalPage, vPos);
    }
}

void kcCadView::OnScroll(bool vertical, kcScrollAction action, int32_t position)
{
    const geBox2 extent = GetScrollExtent();
    if (extent.isUnset() || m_visibleBox.isUnset())
        return;
    // The vertical bar runs from the top of the drawing down: its axis is y reversed.
    double low = vertical ? -extent.max.y : extent.min.x, high = vertical ? -extent.min.y : extent.max.x;
    double visibleLow = vertical ? -m_visibleBox.max.y : m_visibleBox.min.x;
    double visibleHigh = vertical ? -m_visibleBox.min.y : m_visibleBox.max.x;
    // Taken before BarInterval clips the interval, so a line or page step depends on what the
    // window really shows and not on the part inside the extent.
    const double visibleLength = visibleHigh - visibleLow;
    BarInterval(low, high, visibleLow, visibleHigh);
    double step = 0;
    switch (action) {
    case kcScrollAction::LineUp:
    case kcScrollAction::PageUp:
        step = (action == kcScrollAction::LineUp ? -0.05 : -0.5) * visibleLength;
        // The step is shortened so that the visible interval stops at the end of the extent.
        if (visibleLow + step < low)
            step = low - visibleLow;
        break;
    case kcScrollAction::LineDown:
    case kcScrollAction::PageDown:
        step = (action == kcScrollAction::LineDown ? 0.05 : 0.5) * visibleLength;
        if (visibleHigh + step > high)
            step = high - visibleHigh;
        break;
    case kcScrollAction::ThumbPosition:
    case kcScrollAction::ThumbTrack: {
        const int32_t page = vertical ? m_verticalPage : m_horizontalPage;
        // Undoes the calculation of UpdateScrollBars: page 333 and position 333 on an extent of
        // -100 to 200 give a centre of 49.85, close to the 50 it came from.
        const double centre = low + (position + page / 2.0) / 1000.0 * (high - low);
        step = centre - (visibleLow + visibleHigh) / 2;
        break;
    }
    case kcScrollAction::Other: break;
    }
    if (step == 0 || !std::isfinite(step))
        return;
    // The vertical axis was reversed above, so a step down the bar lowers the origin.
    if (vertical)
        m_origin.y -= step;
    else
        m_origin.x += step;
    RecomputeVisibleBox();
    UpdateScrollBars();
    Invalidate(true);
}

bool kcCadView::OnSize(int32_t width, int32_t height)
{
    // A window without area keeps the last size and mapping, and does not use up a zoom that is
    // waiting for the next size.
    if (width <= 0 || height <= 0)
        return false;
    // There is no window to fit the job to before the first size arrives. Later sizes keep origin
    // and scale, so the lower left corner stays put, unless a zoom was asked for.
    const bool first = m_width == 0 && m_height == 0;
    m_width = width;
    m_height = height;
    RecomputeVisibleBox();
    UpdateScrollBars();
    if (first || m_zoomAtNextSize)
        ZoomToJob(false, 0.05);
    m_zoomAtNextSize = false;
    return true;
}

// -- Guides from the rulers.

void kcCadView::StartGuideDrag(bool vertical, const utPixelPoint& pixel)
{
    if (!m_document)
        return;
    // Starts at a value other than 0, so that a call which leaves it untouched does not pass for
    // the plain select mode tested next.
    uint8_t mode = 1;
    const bool plainSelect = m_document->IsSelectToolActive(&mode) && mode == 0;
    if (!plainSelect && !m_document->IsHandleEditToolActive())
        return;
    // The active tool may be of another class; then no guide drag starts.
    if (auto* tool = dynamic_cast<kcViewSelectTool*>(ActiveTool()))
        tool->StartGuideDrag(this, pixel, ScreenToWorld(pixel), vertical);
}

// -- Capture.

void kcCadView::SetCapture()
{
    m_captured = true;
    if (m_surface)
        m_surface->SetMouseCapture(true);
}

void kcCadView::ReleaseCapture()
{
    m_captured = false;
    if (m_surface)
        m_surface->SetMouseCapture(false);
}

// -- Events.

void kcCadView::OnLButtonDown(uint32_t flags, int32_t x, int32_t y)
{
    // While the view itself pans or zooms by dragging, the left button does not reach the tool.
    if (!m_document || m_panActive || m_zoomDragActive)
        return;
    if (kcCadTool* tool = ActiveTool())
        tool->LButtonDown(this, flags, x, y, ScreenToWorld({x, y}));
}

void kcCadView::OnLButtonUp(uint32_t flags, int32_t x, int32_t y)
{
    if (!m_document || m_panActive || m_zoomDragActive)
        return;
    if (kcCadTool* tool = ActiveTool())
        tool->LButtonUp(this, flags, x, y, ScreenToWorld({x, y}));
}

void kcCadView::OnLButtonDblClk(uint32_t flags, int32_t x, int32_t y)
{
    if (!m_document || m_panActive)
        return;
    if (kcCadTool* tool = ActiveTool())
        tool->LButtonDblClk(this, flags, x, y, ScreenToWorld({x, y}));
}

void kcCadView::OnRButtonDblClk(uint32_t flags, int32_t x, int32_t y)
{
    if (!m_document || m_panActive)
        return;
    if (kcCadTool* tool = ActiveTool())
        tool->RButtonDblClk(this, flags, x, y, ScreenToWorld({x, y}));
}

void kcCadView::OnMButtonDown(uint32_t, int32_t x, int32_t y)
{
    // A drag that already holds the mouse, whether the view's or a tool's, is not interrupted by a
    // pan.
    if (!m_document || m_captured)
        return;
    SetCapture();
    m_panActive = true;
    m_panByRightButton = false;
    m_panAnchor = ScreenToWorld({x, y});
}

void kcCadView::OnMButtonUp(uint32_t, int32_t, int32_t)
{
    // A pan started with the right button goes on when the middle button is released; OnRButtonUp
    // ends it.
    if (!m_panActive || m_panByRightButton)
        return;
    ReleaseCapture();
    m_panActive = m_panByRightButton = false;
    m_panAnchor = {};
}

void kcCadView::OnRButtonDown(uint32_t flags, int32_t x, int32_t y)
{
    if (!m_document || m_panActive)
        return;
    // Shift starts a zoom drag and Control a pan, both kept from the tool. With both keys held,
    // Shift wins because it is tested first.
    if (flags & kcMouseKeys::Shift) {
        SetCapture();
        m_zoomDragActive = true;
        m_zoomDragX = x;
        m_zoomDragY = y;
    } else if (flags & kcMouseKeys::Control) {
        SetCapture();
        m_panActive = m_panByRightButton = true;
        m_panAnchor = ScreenToWorld({x, y});
    } else if (kcCadTool* tool = ActiveTool()) {
        tool->RButtonDown(this, flags, x, y, ScreenToWorld({x, y}));
    }
}

void kcCadView::OnRButtonUp(uint32_t flags, int32_t x, int32_t y)
{
    if (!m_document)
        return;
    // The tool gets the release only when the view itself was not dragging. During a pan by the
    // middle button, a right release does nothing.
    if (!m_panActive) {
        if (m_zoomDragActive) {
            m_zoomDragActive = false;
            ReleaseCapture();
        } else if (kcCadTool* tool = ActiveTool()) {
            tool->RButtonUp(this, flags, x, y, ScreenToWorld({x, y}));
        }
    } else if (m_panByRightButton) {
        ReleaseCapture();
        m_panActive = m_panByRightButton = false;
        m_panAnchor = {};
    }
}

void kcCadView::OnMouseMove(uint32_t flags, int32_t x, int32_t y)
{
    kcCadTool* tool = ActiveTool();
    if (!m_document || !tool)
        return;
    const gePoint2 job = ScreenToWorld({x, y});
    if (m_panActive) {
        PanBy(m_panAnchor, job);
        // Panning changes the mapping, so the job point under the cursor is computed again;
        // reusing the one from above would shift the next step by the movement just made.
        m_panAnchor = ScreenToWorld({x, y});
    } else if (m_zoomDragActive) {
        const int32_t dy = y - m_zoomDragY;
        // The start position is not updated for a short movement, so slow dragging adds up until
        // six pixels are reached and one zoom step follows.
        if (std::abs(dy) < 6)
            return;
        // Dragging up zooms in, dragging down zooms out, around the cursor's present position.
        ZoomAtPoint(x, y, dy < 1 ? 1 : -1);
        m_zoomDragX = x;
        m_zoomDragY = y;
    } else {
        tool->MouseMove(this, flags, x, y, job);
    }
}

void kcCadView::OnMouseWheel(uint32_t flags, int delta, int32_t x, int32_t y)
{
    if (!m_document || (flags & kcMouseKeys::AnyButton))
        return;
    // Only the sign of the delta counts: one event is one step, however far the wheel turned.
    ZoomAtPoint(x, y, delta < 0 ? -1 : 1);
}

void kcCadView::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags)
{
    // Page Up and Page Down arrange the job's views and fit the drawing to them, as they do in
    // the forms and the component tree.
    constexpr uint32_t kKeyPageUp = 0x21, kKeyPageDown = 0x22;
    if (m_document && (key == kKeyPageUp || key == kKeyPageDown)) {
        PostMainWindowCommand(key == kKeyPageUp ? kCommandTileVertically : kCommandTileHorizontally);
        return;
    }
    kcCadTool* tool = ActiveTool();
    if (!m_document || !tool)
        return;
    // The job point of the cursor only while it lies inside the window.
    const utPixelPoint cursor = m_surface ? m_surface->GetCursorPos() : utPixelPoint{-1, -1};
    gePoint2 job;
    // Without a surface the cursor is (-1,-1) and fails this test too; the tool then gets a
    // default point.
    if (cursor.x >= 0 && cursor.x < m_width && cursor.y >= 0 && cursor.y < m_height)
        job = ScreenToWorld(cursor);
    tool->KeyDown(this, static_cast<int>(key), static_cast<int>(repeat), flags, cursor.x, cursor.y, job);
}

// -- Painting.

// Objects draw a little beyond their own box: the selection's handles, its rotate handle 17 pixels
// out, line ends and text.
constexpr int kPaintReach = 24;

bool kcCadView::IsBoxPainted(const geBox2& box)
{
    // An empty list stands for a paint of the whole window, and an unset box cannot be ruled out,
    // so both count as painted. Boxes that merely touch a part count as well.
    if (m_paintBoxes.empty() || box.isUnset())
        return true;
    for (const geBox2& part : m_paintBoxes)
        if (box.min.x <= part.max.x && box.max.x >= part.min.x && box.min.y <= part.max.y && box.max.y >= part.min.y)
            return true;
    return false;
}

void kcCadView::OnDraw(const std::vector<utPixelRect>* parts)
{
    if (!m_document || !m_surface || m_width < 1 || m_height < 1)
        return;
    // The parts are kept in job units for IsBoxPainted. A null pointer leaves the list empty,
    // which means that everything is painted.
    m_paintBoxes.clear();
    if (parts)
        for (const utPixelRect& part : *parts) {
            geBox2 box;
            // The bottom pixel edge gives the lower job y, hence plus the reach below and minus
            // the reach above.
            box.extend(ScreenToWorld({part.left - kPaintReach, part.bottom + kPaintReach}));
            box.extend(ScreenToWorld({part.right + kPaintReach, part.top - kPaintReach}));
            m_paintBoxes.push_back(box);
        }
    // Empties the list on leaving the method, by an exception too; boxes left over would make
    // IsBoxPainted leave out objects in a later request.
    struct Forget {
        std::vector<geBox2>& boxes;
        ~Forget() { boxes.clear(); }
    } forget{m_paintBoxes};
    kcCadViewBufferedPaint paint(this);
    // Forced, because the colour and style passed are the remembered ones, and SetPen would
    // otherwise see no change and not tell the surface.
    SetPen(m_penColour, m_penDotted, true);
    // Drawn from back to front: the background fills the whole window and would cover anything
    // drawn before it.
    if (m_drawMachineBackground)
        DrawMachineBackground();
    if (m_drawMaterialOutline)
        DrawMaterialOutline();
    if (m_drawAxes)
        DrawAxes();
    m_document->DrawDocument(this);
}

void kcCadView::FillBox(const utPixelRect& rect, uint32_t colour)
{
    // Right and bottom are exclusive, so callers holding inclusive edge pixels add one. Empty or
    // reversed rectangles are skipped, which lets callers pass bands that may not exist.
    if (rect.right > rect.left && rect.bottom > rect.top)
        m_surface->FillRectangle(rect, colour);
}

namespace {

// The box clipped to the visible box in job units; cut says which sides the clip moved (left,
// top, right, bottom). False when nothing of it is visible.
bool ClipToVisible(const geBox2& box, const geBox2& visible, geBox2& out, bool cut[4])
{
    if (box.isUnset() || visible.isUnset() || box.max.x < visible.min.x || box.min.x > visible.max.x ||
        box.max.y < visible.min.y || box.min.y > visible.max.y)
        return false;
    out = box;
    // Recorded before the clamping below, after which no side would lie beyond the visible box any
    // more.
    cut[0] = out.min.x < visible.min.x;
    cut[1] = out.max.y > visible.max.y;
    cut[2] = out.max.x > visible.max.x;
    cut[3] = out.min.y < visible.min.y;
    out.min.x = std::max(out.min.x, visible.min.x);
    out.max.y = std::min(out.max.y, visible.max.y);
    out.max.x = std::min(out.max.x, visible.max.x);
    out.min.y = std::max(out.min.y, visible.min.y);
    return true;
}

} // namespace

void kcCadView::DrawBoxSides(const utPixelRect& box, const bool cut[4], bool shadow)
{
    // box holds its edge pixels: left..right and top..bottom inclusive.
    SetPen(kBlack, false, false);
    const utPixelPoint tl{box.left, box.top}, tr{box.right, box.top}, br{box.right, box.bottom},
        bl{box.left, box.bottom};
    // In the order of the cut flags: left, top, right, bottom. A side that was cut is the window's
    // edge and not the box's, so no line is drawn there.
    const std::pair<utPixelPoint, utPixelPoint> sides[4] = {{bl, tl}, {tl, tr}, {tr, br}, {bl, br}};
    for (int side = 0; side < 4; ++side)
        if (!cut[side]) {
            const utPixelPoint line[2] = {sides[side].first, sides[side].second};
            StrokePixels(line, 2, false);
        }
    if (!shadow)
        return;
    SetPen(kShadowGrey, false, false);
    // The shadow lies one pixel outside the right and bottom sides and starts one pixel in from
    // the corner, which makes the box look raised. It is left out where the side itself is cut.
    if (!cut[2]) {
        const utPixelPoint line[2] = {{box.right + 1, box.top + 1}, {box.right + 1, box.bottom + 1}};
        StrokePixels(line, 2, false);
    }
    if (!cut[3]) {
        const utPixelPoint line[2] = {{box.left + 1, box.bottom + 1}, {box.right + 1, box.bottom + 1}};
        StrokePixels(line, 2, false);
    }
}

bool kcCadView::DrawMaterialInside(const utPixelRect& outer, const geBox2& material, uint32_t bedColour, bool shadow)
{
    geBox2 clipped;
    bool cut[4];
    // False tells the caller that nothing was filled, so that it paints the whole outer rectangle
    // in the bed colour itself.
    if (!ClipToVisible(material, m_visibleBox, clipped, cut))
        return false;
    const utPixelRect inner =
        Ordered(WorldToScreen({clipped.min.x, clipped.max.y}), WorldToScreen({clipped.max.x, clipped.min.y}));
    if (inner.right < outer.left || inner.left > outer.right || inner.bottom < outer.top || inner.top > outer.bottom)
        return false;
    // The outer rectangle around the material in the bed colour, then the material white.
    FillBox({outer.left, outer.top, outer.right + 1, inner.top}, bedColour);
    FillBox({outer.left, inner.bottom + 1, outer.right + 1, outer.bottom + 1}, bedColour);
    // The side bands cover just the rows between the upper and lower band. Their limits are
    // clamped because the material may reach beyond the outer rectangle.
    FillBox({outer.left, std::max(inner.top, outer.top), inner.left, std::min(inner.bottom, outer.bottom) + 1},
            bedColour);
    FillBox(
        {inner.right + 1, std::max(inner.top, outer.top), outer.right + 1, std::min(inner.bottom, outer.bottom) + 1},
        bedColour);
    // White is confined to the outer rectangle, so material that overhangs the bed does not cover
    // the grey band around it.
    FillBox({std::max(inner.left, outer.left), std::max(inner.top, outer.top), std::min(inner.right, outer.right) + 1,
             std::min(inner.bottom, outer.bottom) + 1},
            kWhite);
    DrawBoxSides(inner, cut, shadow);
    return true;
}

void kcCadView::DrawMachineBackground()
{
    geBox2 material;
    if (!m_document->GetMaterialExtents(material))
        material.reset();
    // Supplies bed colour and shadow setting when no machine is set.
    const mcMachineProperties fallback;
    const mcMachineProperties& machine = m_machine ? *m_machine : fallback;
    // Without a machine, or when its bed extent is not wanted, the material itself becomes the
    // outer box, and its inside is then painted white to the edges.
    const geBox2 outerBox = m_machine && machine.UseBedExtent ? machine.GetBedBox() : material;
    geBox2 clipped;
    bool cut[4];
    // The box may be unset or scrolled out of sight; in both cases the whole window is the area
    // around it.
    if (!ClipToVisible(outerBox, m_visibleBox, clipped, cut)) {
        FillBox({-1, -1, m_width + 1, m_height + 1}, kBandGrey);
        return;
    }
    const utPixelRect outer =
        Ordered(WorldToScreen({clipped.min.x, clipped.max.y}), WorldToScreen({clipped.max.x, clipped.min.y}));
    // The four bands around it, each only where it exists, one pixel beyond the window.
    FillBox({-1, -1, m_width + 1, outer.top}, kBandGrey);
    FillBox({-1, outer.bottom + 1, m_width + 1, m_height + 1}, kBandGrey);
    FillBox({-1, outer.top, outer.left, outer.bottom + 1}, kBandGrey);
    FillBox({outer.right + 1, outer.top, m_width + 1, outer.bottom + 1}, kBandGrey);
    // Material that is missing or out of view leaves a bare bed.
    if (material.isUnset() || !DrawMaterialInside(outer, material, machine.BedColour, machine.DrawBedShadow))
        FillBox({outer.left, outer.top, outer.right + 1, outer.bottom + 1}, machine.BedColour);
    DrawBoxSides(outer, cut, machine.DrawBedShadow);
}

void kcCadView::DrawMaterialOutline()
{
    geBox2 material;
    if (!m_document->GetMaterialExtents(material) || material.isUnset())
        return;
    SetPen(kBlack, false, false);
    const gePoint2 corners[5] = {
        material.min, {material.max.x, material.min.y}, material.max, {material.min.x, material.max.y}, material.min};
    DrawPolyline(corners, 5, false);
}

void kcCadView::DrawAxes()
{
    SetPen(kAxisGrey, false, false);
    // An axis outside the visible box is not drawn.
    if (m_visibleBox.min.y <= 0 && 0 <= m_visibleBox.max.y) {
        const int32_t y = WorldToScreen({0, 0}).y;
        const utPixelPoint line[2] = {{0, y}, {m_width, y}};
        m_surface->DrawPolyline(line, 2);
    }
    if (m_visibleBox.min.x <= 0 && 0 <= m_visibleBox.max.x) {
        const int32_t x = WorldToScreen({0, 0}).x;
        // Up through the top row: a line leaves out its last pixel.
        const utPixelPoint line[2] = {{x, m_height}, {x, -1}};
        m_surface->DrawPolyline(line, 2);
    }
}

// -- The drawing interface.

void kcCadView::SetPen(uint32_t colour, bool dotted, bool force)
{
    // Unchanged pens cost no call of the surface. The force flag is for moments when the surface
    // may not hold the remembered pen.
    if (!force && colour == m_penColour && dotted == m_penDotted)
        return;
    m_penColour = colour;
    m_penDotted = dotted;
    if (m_surface)
        m_surface->SetPen(colour, dotted);
}

void kcCadView::SetBrush(uint32_t colour, uint32_t* previous)
{
    // The old colour is returned even when nothing changes, so a caller can restore it without a
    // test of its own.
    if (previous)
        *previous = m_brushColour;
    if (colour == m_brushColour)
        return;
    m_brushColour = colour;
    if (m_surface)
        m_surface->SetBrush(colour);
}

void kcCadView::StrokeScratch(int count, bool xorMode)
{
    // Each line leaves out its last pixel; a step of one pixel to the right shows the end. A
    // closed figure ends on its first pixel, drawn already: stepping on would draw it twice,
    // which inverted feedback would erase. The scratch holds a place for that step after the
    // count points.
    utPixelPoint* points = PolygonScratch().data();
    // Read before the array is extended. The caller must have filled it through StrokeScratchFor
    // with at least one point; otherwise the place for the end step is missing.
    const utPixelPoint first = points[0], last = points[count - 1];
    if (first.x != last.x || first.y != last.y)
        points[count++] = {last.x < INT32_MAX ? last.x + 1 : last.x, last.y};
    if (xorMode)
        m_surface->SetXorMode(true);
    m_surface->DrawPolyline(points, count);
    if (xorMode)
        m_surface->SetXorMode(false);
}

namespace {

// The scratch with room for count points and the end step after them.
utPixelPoint* StrokeScratchFor(int count)
{
    std::vector<utPixelPoint>& scratch = PolygonScratch();
    // Equal size is too small as well, since one place beyond the points is needed.
    if (scratch.size() <= static_cast<size_t>(count))
        scratch.resize(static_cast<size_t>(count) + 1);
    return scratch.data();
}

} // namespace

void kcCadView::StrokePixels(const utPixelPoint* points, int count, bool xorMode)
{
    if (!m_surface || count < 2)
        return;
    // The points must not lie in the scratch itself: getting room for them may move the array
    // before they are copied.
    std::copy(points, points + count, StrokeScratchFor(count));
    StrokeScratch(count, xorMode);
}

namespace {

// WorldToScreen of the points into out, with the mapping held apart from the points written.
void MapPoints(const gePoint2* points, int count, utPixelPoint* out, const gePoint2& origin, double scale,
               int32_t bottom)
{
    const double ox = origin.x, oy = origin.y, s = scale;
#if defined(__SSE2__)
    // Both coordinates of a point at once, with ToPixel's bounds (a NaN takes the upper one).
    static_assert(sizeof(gePoint2) == 2 * sizeof(double) && sizeof(utPixelPoint) == 2 * sizeof(int32_t));
    // The low half of each register holds x and the high half y, in the order of the point's
    // members in memory.
    const __m128d offset = _mm_set_pd(oy, ox), factor = _mm_set1_pd(s), half = _mm_set1_pd(0.5);
    const __m128d upper = _mm_set1_pd(kcCadView::kPixelBound), lower = _mm_set1_pd(-kcCadView::kPixelBound);
    // Exclusive-or with -1 and subtracting -1 negates an integer; the zero in the x lane leaves x
    // alone. With y = 20 and bottom 599 the result is 599 - 20 = 579, as in WorldToScreen.
    const __m128i negateY = _mm_set_epi32(0, 0, -1, 0), fromBottom = _mm_set_epi32(0, 0, bottom, 0);
    for (int i = 0; i < count; ++i) {
        __m128d v = _mm_loadu_pd(&points[i].x);
        v = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(v, offset), factor), half);
        // The order of the operands matters: the minimum returns its second operand when the first
        // is NaN, which gives the upper bound as in ToPixel.
        v = _mm_max_pd(_mm_min_pd(v, upper), lower);
        // Cuts off the fraction like the cast in ToPixel, so both ways yield the same pixels.
        __m128i p = _mm_cvttpd_epi32(v);
        p = _mm_add_epi32(_mm_sub_epi32(_mm_xor_si128(p, negateY), negateY), fromBottom);
        // Stores the low 64 bits, which are exactly one pixel point.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), p);
    }
#else
    for (int i = 0; i < count; ++i)
        out[i] = {ToPixel((points[i].x - ox) * s + 0.5), bottom - ToPixel((points[i].y - oy) * s + 0.5)};
#endif
}

// The polyline mapped as MapPoints maps it and stepped onto the lent pixels as the surface would
// step it, end step included, each point stepped to as it is mapped. False at the first point
// outside the lent pixels, the lines before it stepped: the caller then draws the whole polyline
// through the surface, which steps those lines onto the same pixels in the same colour again.
bool StepInside(const gePoint2* points, int count, const gePoint2& origin, double scale, int32_t bottom,
                const kcPixelLines& lines)
{
    int32_t x = 0, y = 0;
#if defined(__SSE2__)
    // The inside test as unsigned comparisons, the sign bit flipped for the signed ones SSE2 has.
    const __m128d offset = _mm_set_pd(origin.y, origin.x), factor = _mm_set1_pd(scale), half = _mm_set1_pd(0.5);
    const __m128d upper = _mm_set1_pd(kcCadView::kPixelBound), lower = _mm_set1_pd(-kcCadView::kPixelBound);
    const __m128i negateY = _mm_set_epi32(0, 0, -1, 0), fromBottom = _mm_set_epi32(0, 0, bottom, 0);
    const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
    // The distance from the left top corner is compared as unsigned, so one comparison tests both
    // bounds. With left 0 and right 799, x = -1 wraps to a huge value and is outside, 799 is
    // inside and 800 is outside.
    const __m128i corner = _mm_set_epi32(0, 0, lines.top, lines.left);
    const __m128i sides = _mm_xor_si128(
        _mm_set_epi32(0, 0, int32_t(uint32_t(lines.bottom - lines.top)), int32_t(uint32_t(lines.right - lines.left))),
        sign);
    const auto map = [&](const gePoint2& point) {
        __m128d v = _mm_loadu_pd(&point.x);
        v = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(v, offset), factor), half);
        v = _mm_max_pd(_mm_min_pd(v, upper), lower);
        __m128i p = _mm_cvttpd_epi32(v);
        p = _mm_add_epi32(_mm_sub_epi32(_mm_xor_si128(p, negateY), negateY), fromBottom);
        x = _mm_cvtsi128_si32(p);
        y = _mm_cvtsi128_si32(_mm_shuffle_epi32(p, 1));
        const __m128i outside = _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(p, corner), sign), sides);
        // The low eight flags belong to x and y; the two upper lanes carry no coordinate.
        return (_mm_movemask_epi8(outside) & 0xFF) == 0;
    };
#else
    const auto map = [&](const gePoint2& point) {
        x = ToPixel((point.x - origin.x) * scale + 0.5);
        y = bottom - ToPixel((point.y - origin.y) * scale + 0.5);
        return lines.Inside({x, y});
    };
#endif
    if (!map(points[0]))
        return false;
    // Kept to tell at the end whether the figure is closed. Its last point is then the first
    // pixel, already drawn, and needs no extra one.
    const int32_t firstX = x, firstY = y;
    const uint32_t value = lines.colour;
    for (int i = 1; i < count; ++i) {
        const int32_t fromX = x, fromY = y;
        if (!map(points[i]))
            return false;
        lines.LineInside<false>(fromX, fromY, x, y, value);
    }
    // The step right from the last point shows that point alone.
    if (firstX != x || firstY != y)
        lines.bits[y * lines.stride + x] = value;
    return true;
}

} // namespace

void kcCadView::DrawPolyline(const gePoint2* points, int count, bool xorMode)
{
    if (!m_surface || !points || count < 2)
        return;
    utPixelPoint* out = StrokeScratchFor(count);
    // Most polylines of a paint lie inside it: stepped here, they need no call of the surface.
    const kcPixelLines* lines = m_pixelLines && m_pixelLines->solid && !xorMode ? m_pixelLines : nullptr;
    // This shortcut writes the plain colour into the pixels, so dotted pens and XOR drawing go
    // through the surface. After a failure the whole polyline is drawn again below.
    if (lines && StepInside(points, count, m_origin, m_scale, m_height - 1, *lines))
        return;
    MapPoints(points, count, out, m_origin, m_scale, m_height - 1);
    StrokeScratch(count, xorMode);
}

void kcCadView::DrawPointArray(const std::vector<gePoint2>& points, int count, bool xorMode)
{
    // The count is limited to the points there are; DrawPolyline turns down fewer than two.
    DrawPolyline(points.data(), std::min(count, static_cast<int>(points.size())), xorMode);
}

void kcCadView::DrawLine(const gePoint2& from, const gePoint2& to, bool xorMode)
{
    const gePoint2 points[2] = {from, to};
    DrawPolyline(points, 2, xorMode);
}

void kcCadView::DrawPixelPolyline(const utPixelPoint* points, int count, bool xorMode)
{
    if (points)
        StrokePixels(points, count, xorMode);
}

void kcCadView::DrawPolygon(const gePoint2* points, int count)
{
    if (!m_surface || !points || count < 2)
        return;
    std::vector<utPixelPoint>& scratch = PolygonScratch();
    // No place for an end step is needed here, as the surface's polygon call gets exactly the
    // given points.
    if (scratch.size() < static_cast<size_t>(count))
        scratch.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        scratch[static_cast<size_t>(i)] = WorldToScreen(points[i]);
    m_surface->DrawPolygon(scratch.data(), count);
}

void kcCadView::DrawMarker(const gePoint2& point, int halfSize, uint32_t colour, bool xorMode, bool filled,
                           uint32_t fillColour)
{
    if (!m_surface || point.isUnset())
        return;
    // The half size is in pixels, so a marker looks the same at any zoom: a half size of 3 gives a
    // square 7 pixels wide.
    SetPen(colour, false, false);
    const utPixelPoint c = WorldToScreen(point);
    const int h = halfSize;
    // Filled before the outline and outside XOR mode. The fill ends one pixel short on the right
    // and at the bottom, where the outline runs.
    if (filled)
        FillBox({c.x - h, c.y - h, c.x + h, c.y + h}, fillColour);
    const utPixelPoint square[5] = {
        {c.x - h, c.y - h}, {c.x + h, c.y - h}, {c.x + h, c.y + h}, {c.x - h, c.y + h}, {c.x - h, c.y - h}};
    if (xorMode)
        m_surface->SetXorMode(true);
    m_surface->DrawPolyline(square, 5);
    if (xorMode)
        m_surface->SetXorMode(false);
}

void kcCadView::DrawEllipse(const gePoint2& corner1, const gePoint2& corner2)
{
    if (!m_surface || corner1.isUnset() || corner2.isUnset())
        return;
    m_surface->DrawEllipse(Ordered(WorldToScreen(corner1), WorldToScreen(corner2)));
}

void kcCadView::DrawCircle(const gePoint2& centre, double radius)
{
    if (centre.isUnset())
        return;
    DrawEllipse({centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius});
}

void kcCadView::DrawImage(const KorvaneImage* image, double x, double y, double width, double height)
{
    if (!m_surface || !image || !image->IsValid() || m_width < 1 || m_height < 1)
        return;
    // The given point is the image's top left corner in the job, so its lower edge is at y -
    // height.
    const utPixelPoint topLeft = WorldToScreen({x, y}), bottomRight = WorldToScreen({x + width, y - height});
    // 64 bits, so that differences between far points and the products used for scaling do not
    // overflow. Rows and columns are measured from the unclipped corner, so a partly hidden image
    // keeps its position.
    const int64_t left = topLeft.x, top = topLeft.y;
    const int64_t pixelWidth = int64_t(bottomRight.x) - left, pixelHeight = int64_t(bottomRight.y) - top;
    if (pixelWidth <= 0 || pixelHeight <= 0)
        return;
    // Only the part inside the window.
    const utPixelRect part{static_cast<int32_t>(std::max<int64_t>(left, 0)),
                           static_cast<int32_t>(std::max<int64_t>(top, 0)),
                           static_cast<int32_t>(std::min<int64_t>(left + pixelWidth, m_width)),
                           static_cast<int32_t>(std::min<int64_t>(top + pixelHeight, m_height))};
    if (part.right <= part.left || part.bottom <= part.top)
        return;
    std::vector<uint32_t> screen;
    // The window's pixels are read, changed and written back as a block; a pixel skipped below
    // thus keeps what was on the screen.
    m_surface->ReadPixels(part, screen);
    const int64_t iw = image->GetWidth(), ih = image->GetHeight();
    const bool indexed = image->IsIndexed(), alpha = image->AlphaIsValid();
    // Transparency takes one of three forms: a palette index for indexed images, a transparent
    // colour for the others, and an alpha value per pixel where alpha is valid.
    const int transIndex = indexed ? image->GetTransIndex() : -1;
    const utPaletteEntry transColour = image->GetTransColor();
    const bool transByColour = !indexed && image->GetTransIndex() >= 0;
    const int32_t partWidth = part.right - part.left;
    for (int32_t row = part.top; row < part.bottom; ++row) {
        // Rows of the image count from the bottom: window row top shows the image's top row.
        const int64_t sourceRow = std::clamp<int64_t>(ih - 1 - (row - top) * ih / pixelHeight, 0, ih - 1);
        for (int32_t column = part.left; column < part.right; ++column) {
            // Takes the nearest source pixel without smoothing: an image 100 wide shown on 200
            // pixels uses source column 25 for the 50th column from its left edge.
            const int64_t sourceColumn = std::clamp<int64_t>((column - left) * iw / pixelWidth, 0, iw - 1);
            const int sx = static_cast<int>(sourceColumn), sy = static_cast<int>(sourceRow);
            if (indexed && transIndex >= 0 && image->GetPixelIndex(sx, sy) == transIndex)
                continue;
            const utPaletteEntry source = image->GetPixelColor(sx, sy, false);
            if (transByColour && source.red == transColour.red && source.green == transColour.green &&
                source.blue == transColour.blue)
                continue;
            const uint32_t a = alpha ? image->GetAlpha(sx, sy) : 255;
            if (a == 0)
                continue;
            uint32_t& pixel = screen[static_cast<size_t>(row - part.top) * static_cast<size_t>(partWidth) +
                                     static_cast<size_t>(column - part.left)];
            if (a == 255) {
                pixel = 0xFF000000u | (uint32_t(source.red) << 16) | (uint32_t(source.green) << 8) | source.blue;
            } else {
                // Dividing by 256 rounds down: 255 blended with 255 gives 254. Opaque pixels
                // therefore take the branch above, which copies the colour unchanged.
                const auto blend = [a](uint32_t s, uint32_t d) { return (s * a + d * (255 - a)) / 256; };
                const uint32_t r = blend(source.red, (pixel >> 16) & 0xFF),
                               g = blend(source.green, (pixel >> 8) & 0xFF), b = blend(source.blue, pixel & 0xFF);
                pixel = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        }
    }
    m_surface->WritePixels(part, screen.data());
}

bool kcCadView::MeasureText(const std::string& text, int32_t& width, int32_t& height)
{
    width = height = 0;
    if (!m_surface)
        return false;
    const utPixelSize size = m_surface->MeasureText(text);
    width = size.width;
    height = size.height;
    return true;
}

bool kcCadView::DrawText(const std::string& text, int32_t x, int32_t y, utPixelRect* rect,
                         utSavedPixels* savedBackground, bool transparent, int32_t anchor, uint32_t colour)
{
    // Emptied before any return, so that after a failure RestoreBackground finds nothing to put
    // back.
    if (savedBackground)
        *savedBackground = {};
    if (text.empty() || !m_surface)
        return false;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < kMaxTextLines) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Empty lines are dropped and leave no gap: two words separated by two line breaks give
        // two lines, one directly below the other.
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty())
        return false;
    int32_t widest = 0, tallest = 0;
    for (const std::string& line : lines) {
        const utPixelSize size = m_surface->MeasureText(line);
        // The tallest line sets the height of all, so the spacing is even and the block's size is
        // known before drawing.
        widest = std::max(widest, size.width);
        tallest = std::max(tallest, size.height);
    }
    const int32_t total = tallest * static_cast<int32_t>(lines.size());
    int32_t left = x, top = y;
    // The anchor says which spot of the block lies at x, y: 0 bottom left, 1 bottom centre, 2
    // bottom right, 3 the middle, 4 top right, 5 top centre, and other values top left. With
    // anchor 0, y = 100 and a total of 30, the top is 70.
    switch (anchor) {
    case 0: top = y - total; break;
    case 1: left = x - widest / 2, top = y - total; break;
    case 2: left = x - widest, top = y - total; break;
    case 3: left = x - widest / 2, top = y - total / 2; break;
    case 4: left = x - widest; break;
    case 5: left = x - widest / 2; break;
    default: break;
    }
    const utPixelRect block{left - 2, top - 2, left + widest + 2, top + total + 2};
    if (rect)
        *rect = block;
    // Must happen before the text is drawn, or the saved pixels would contain the text. The saved
    // block includes the border of two pixels.
    if (savedBackground)
        SaveBackground(block, *savedBackground);
    for (size_t i = 0; i < lines.size(); ++i)
        m_surface->DrawTextLine(block.left + 2, block.top + 2 + static_cast<int32_t>(i) * tallest, lines[i], colour,
                                transparent);
    return true;
}

void kcCadView::Invalidate(bool erase)
{
    if (m_surface)
        m_surface->InvalidateAll(erase);
}

void kcCadView::InvalidateBox(const geBox2* box, int inflate)
{
    if (!m_surface || !box || box->isUnset() || m_width < 1 || m_height < 1)
        return;
    utPixelRect r = Ordered(WorldToScreen(box->min), WorldToScreen(box->max));
    const auto clampX = [this](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, m_width - 1)); };
    const auto clampY = [this](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, m_height - 1)); };
    // The inflation is added in 64 bits, so it cannot overflow for far points. A box wholly off
    // the window collapses onto an edge and is dropped by the next test.
    r = {clampX(int64_t(r.left) - inflate), clampY(int64_t(r.top) - inflate), clampX(int64_t(r.right) + inflate),
         clampY(int64_t(r.bottom) + inflate)};
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    m_surface->InvalidateRect(r, true);
}

void kcCadView::DrawXorRectangle(const utPixelPoint& corner1, const utPixelPoint& corner2, bool dotted, uint32_t colour)
{
    if (!m_surface)
        return;
    // The pen is put back at the end, so feedback drawn in the middle of other work leaves no
    // trace in it. A second call with the same arguments erases the rectangle.
    const uint32_t savedColour = m_penColour;
    const bool savedDotted = m_penDotted;
    SetPen(colour, dotted, false);
    const utPixelPoint sides[5] = {corner1, {corner2.x, corner1.y}, corner2, {corner1.x, corner2.y}, corner1};
    m_surface->SetXorMode(true);
    m_surface->DrawPolyline(sides, 5);
    m_surface->SetXorMode(false);
    SetPen(savedColour, savedDotted, false);
}

void kcCadView::SaveBackground(const utPixelRect& rect, utSavedPixels& out)
{
    out = {};
    if (!m_surface)
        return;
    const utPixelRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, m_width),
                        std::min(rect.bottom, m_height)};
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // The clipped rectangle is stored, since it is the one the saved pixels belong to.
    out.rect = r;
    m_surface->ReadPixels(r, out.pixels);
}

void kcCadView::RestoreBackground(const utSavedPixels& saved)
{
    const utPixelRect& r = saved.rect;
    // The window may have shrunk since the pixels were saved, and WritePixels gets no count, so
    // both the position and the number of pixels are checked first.
    if (!m_surface || saved.IsEmpty() || r.left < 0 || r.top < 0 || r.right > m_width || r.bottom > m_height ||
        saved.pixels.size() != size_t(r.right - r.left) * size_t(r.bottom - r.top))
        return;
    m_surface->WritePixels(r, saved.pixels.data());
}

bool kcCadView::AddUndoState(std::unique_ptr<umUndoRedoState> state)
{
    // Without a document the result is false and the state is destroyed on return, as the view has
    // already taken ownership.
    return m_document && m_document->AddUndoState(std::move(state));
}

void kcCadView::ResetHighlight()
{
    m_highlightColour = 0x00FF00FF;
    m_highlightOn = true;
}

// -- Buffered painting.

kcCadViewBufferedPaint::kcCadViewBufferedPaint(kcCadView* view) : m_view(view)
{
    // When a buffer is already open, this object stays closed and its End does nothing; the
    // outermost one alone shows the buffer.
    if (!m_view || !m_view->m_surface || m_view->m_buffered)
        return;
    m_view->m_surface->BeginBuffer();
    // Goes straight to the surface, past SetPen, whose remembered values would make the call look
    // unnecessary.
    m_view->m_surface->SetPen(m_view->m_penColour, m_view->m_penDotted);
    m_view->m_buffered = true;
    m_open = true;
}

void kcCadViewBufferedPaint::End()
{
    // A second call does nothing, so a paint can be ended early by hand without ending the
    // surface's buffer twice.
    if (!m_open)
        return;
    m_open = false;
    m_view->m_buffered = false;
    m_view->m_surface->EndBuffer();
}
