#include "document/kcCadTool.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <utility>

#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/NumberText.h"

// -- Snapping

namespace {
// The cursor of each snap code; 0 where a code has none of its own.
constexpr std::array<int, 15> kSnapCursors = {475, 465, 466, 476, 467, 468, 469, 470, 471, 471, 0, 2095, 472, 473, 474};
} // namespace

int kcISnapService::Snap(const gePoint2& point, gePoint2& out, double tolerance, int* cursor, const gePoint2& reference,
                         kcICadView* view)
{
    (void)tolerance, (void)reference, (void)view;
    out = point;
    if (cursor)
        *cursor = GetCursor(0);
    return 0;
}

int kcISnapService::GetCursor(int code) const
{
    // Codes outside 0 to 14 answer 0 rather than reading past the table; code 10 lies inside it
    // but has no cursor, so it answers 0 as well.
    return code >= 0 && code < static_cast<int>(kSnapCursors.size()) ? kSnapCursors[static_cast<size_t>(code)] : 0;
}

int kcISnapService::SnapSelected(KorvaneCadDoc* document, const gePoint2& point, double tolerance, gePoint2& out,
                                 kcICadView* view)
{
    (void)document, (void)point, (void)tolerance, (void)out, (void)view;
    // The out point is left as the caller had it, so it means something only when the answer is
    // not 0.
    return 0;
}

kcISnapService& GetNeutralSnapService()
{
    static kcISnapService service;
    return service;
}

double SnapToNiceStep(double length, double unit)
{
    // The comparisons are strict, so a unit of exactly 50 takes step 25, and the tests must stay
    // in descending order because the first match wins.
    double step = 0.00001;
    if (unit > 50)
        step = 100;
    else if (unit > 20)
        step = 25;
    else if (unit > 10)
        step = 20;
    else if (unit > 1)
        step = 10;
    else if (unit > 0.1)
        step = 1;
    else if (unit > 0.05)
        step = 0.5;
    else if (unit > 0.01)
        step = 0.1;
    else if (unit > 0.001)
        step = 0.01;
    else if (unit > 0.0001)
        step = 0.001;
    const double magnitude = std::fabs(length);
    // Works on the magnitude so that both signs round alike: length -37 with unit 3 has step 10, 3
    // whole steps and a remainder of 7, which is at least 5, so the result is -40.
    double steps = std::floor(magnitude / step);
    if (magnitude - steps * step >= step / 2)
        steps += 1;
    return std::copysign(steps * step, length);
}

namespace {
// The negative start values mean "never set"; the setter stores a magnitude, so a distance once
// set, even 0, can be told from them.
std::array<double, 2> g_viewNudge = {-1.0, -1.0}; // inches, millimetres
} // namespace

void SetViewNudgeDistance(double distance, bool millimetres) { g_viewNudge[millimetres ? 1 : 0] = std::fabs(distance); }
double GetViewNudgeDistance(bool millimetres) { return g_viewNudge[millimetres ? 1 : 0]; }

// -- The tool base

kcCadTool::kcCadTool(std::string name, std::string className, KorvaneCadDoc* document)
    : m_name(std::move(name)), m_className(std::move(className)), m_document(document),
      m_snapService(&GetNeutralSnapService())
{
    m_fixedNudge = std::fabs(GetFixedNudgeDistance());
    SetFixedNudgeDistance(m_fixedNudge);
}

kcCadTool::~kcCadTool() = default;

void kcCadTool::Deactivate(kcICadView* view) { EraseCursorText(view); }

void kcCadTool::LButtonDown(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) {}
void kcCadTool::LButtonUp(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) {}
void kcCadTool::RButtonDown(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) {}
void kcCadTool::RButtonUp(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) {}
void kcCadTool::LButtonDblClk(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) {}
void kcCadTool::RButtonDblClk(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) {}
void kcCadTool::KeyDown(kcICadView*, int, int, uint32_t, int32_t, int32_t, const gePoint2&) {}

void kcCadTool::MouseMove(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2& point)
{
    m_worldPoint = point;
    double z = 0.0;
    // The document and the unset point are tested before the height query, so the model is asked
    // only about real coordinates; every other case falls back to the read-out without z.
    if (m_document && !point.isUnset() && m_document->GetCompositeHeightAt(point.x, point.y, z))
        GetAppShell().ShowCursorPosition(point.x, point.y, z, true);
    else
        ShowCoordinates(point);
}

void kcCadTool::OnViewScrolled(kcICadView* view, const gePoint2&, const gePoint2&) { EraseCursorText(view); }

void kcCadTool::DrawCursorText(kcICadView* view, const utPixelPoint& pixel, const gePoint2& point)
{
    if (!view || !m_snapService->ShowsCursorText() || point.x == DBL_MAX || point.y == DBL_MAX)
        return;
    // The pixels under an earlier read-out go back first, so that no saved copy is lost.
    EraseCursorText(view);
    std::string text = "X:";
    text += FormatLength(point.x);
    text += "\nY:";
    text += FormatLength(point.y);
    view->DrawText(text, pixel.x + m_cursorTextOffsetX, pixel.y + m_cursorTextOffsetY, &m_cursorTextRect,
                   &m_cursorTextBackground, true, 6, 0);
}

void kcCadTool::EraseCursorText(kcICadView* view)
{
    // Saved pixels double as the sign that a read-out is on screen, so erasing twice is harmless.
    if (m_cursorTextBackground.IsEmpty())
        return;
    if (view)
        view->RestoreBackground(m_cursorTextBackground);
    // Forgotten even without a view, when nothing was restored; otherwise a later erase would
    // paint outdated pixels.
    m_cursorTextBackground = {};
}

bool kcCadTool::SnapPoint(kcICadView* view, const gePoint2& in, gePoint2& out, int* cursor, const gePoint2& reference,
                          int* code)
{
    // Cleared ahead of the early returns, so a caller reads code 0 whenever the answer is false;
    // the cursor, by contrast, is written only on success.
    if (code)
        *code = 0;
    if (!m_snapping)
        return false;
    const double tolerance = view ? view->GetPickTolerance() : 0.0;
    if (IsKeyDown(kKeyShift))
        return false;

    // The x anchor is tried only when the tool offers no y anchor, so at most one coordinate is
    // fixed here.
    gePoint2 anchor;
    int anchorCode = 0; // 13: the tool fixed y, 12: it fixed x
    if (SnapToAnchorY(view, in, anchor))
        anchorCode = 13;
    else if (SnapToAnchorX(view, in, anchor))
        anchorCode = 12;

    int managerCursor = 0;
    // Asked even when an anchor was found, because the two can combine. The anchor alone decides
    // only if the service answers 0.
    const int b = m_snapService->Snap(in, out, tolerance, &managerCursor, reference, view);
    int result = b;
    int resultCursor = managerCursor;
    if (b == 0) {
        if (!anchorCode)
            return false;
        out = anchor;
        result = anchorCode;
        resultCursor = m_snapService->GetCursor(anchorCode);
    } else if (anchorCode == 12 && (b == 2 || b == 13)) {
        // The anchor fixes x while the service's codes 2 and 13 fix y, so both hold at once:
        // anchor x 10 and a service point (12, 5) give (10, 5) with code 4. The next branch is the
        // mirror case.
        out.x = anchor.x;
        result = 4;
        resultCursor = m_snapService->GetCursor(4);
    } else if (anchorCode == 13 && (b == 1 || b == 12)) {
        out.y = anchor.y;
        result = 4;
        resultCursor = m_snapService->GetCursor(4);
    } else if (m_snapService->SnapsLengths() && !reference.isUnset() && view) {
        // The step follows the zoom, since three pixels cover less of the job when zoomed in. Only
        // the coordinate the snap left free is rounded, so the snapped one stays exact.
        const double unit = view->PixelsToWorld(3);
        if (b == 2 || b == 13) {
            out.x = reference.x + SnapToNiceStep(out.x - reference.x, unit);
        } else if (b == 1 || b == 12) {
            out.y = reference.y + SnapToNiceStep(out.y - reference.y, unit);
        } else if (b == 14) {
            const double dx = out.x - reference.x, dy = out.y - reference.y;
            const double length = std::hypot(dx, dy);
            // A zero length has no direction and would divide by zero. Otherwise the direction is
            // kept and the length rounded: from reference (0, 0), the point (4.2, 5.6) has length
            // 7, which step 10 turns into 10, giving (6, 8).
            if (length > 0) {
                const double nice = SnapToNiceStep(length, unit);
                out = {reference.x + dx / length * nice, reference.y + dy / length * nice};
            }
        }
    }
    if (code)
        *code = result;
    if (cursor)
        *cursor = resultCursor;
    return true;
}

bool kcCadTool::SnapToAnchorY(kcICadView*, const gePoint2&, gePoint2&) { return false; }
bool kcCadTool::SnapToAnchorX(kcICadView*, const gePoint2&, gePoint2&) { return false; }

void kcCadTool::BeginCapture(kcICadView* view)
{
    if (m_captured)
        return;
    if (view)
        view->SetCapture();
    // Remembered so that EndCapture releases the same view that took the capture. A repeated
    // BeginCapture returns earlier and cannot replace it.
    m_captureView = view;
    m_captured = 1;
}

bool kcCadTool::EndCapture()
{
    if (!m_captured)
        return false;
    if (m_captureView)
        m_captureView->ReleaseCapture();
    m_captureView = nullptr;
    m_captured = 0;
    return true;
}

void kcCadTool::ShowCoordinates(const gePoint2& point)
{
    GetAppShell().ShowCursorPosition(point.x, point.y, 0.0, false);
}

gePoint2 kcCadTool::GetNudgeOffset(int key, kcICadView* view, bool shift, bool ctrl) const
{
    double step = view ? view->GetPickTolerance() : 0.0;
    if (shift && ctrl) {
        // A preference that was never set is negative, and the fixed nudge read at construction
        // then takes its place. This step ignores the view, so it works without one, whereas the
        // other steps are 0 there.
        const double kept = GetViewNudgeDistance(IsMetric());
        step = kept >= 0 ? kept : m_fixedNudge;
    } else if (shift) {
        step *= 5;
    } else if (ctrl) {
        step /= 5;
    }
    // Job y grows upwards, so the up key gives a positive y offset, unlike pixel rows.
    switch (key) {
    case kKeyLeft: return {-step, 0};
    case kKeyUp: return {0, step};
    case kKeyRight: return {step, 0};
    case kKeyDown: return {0, -step};
    default: return {0, 0};
    }
}

bool kcCadTool::IsNamed(std::string_view name) const
{
    // The sizes must match before std::equal runs, as this form reads as many characters from the
    // tool's name as the given name has.
    return !name.empty() && name.size() == m_name.size() &&
           std::equal(name.begin(), name.end(), m_name.begin(), [](char a, char b) {
               // The casts matter because std::tolower is undefined for negative char values other
               // than EOF.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool kcCadToolList::Add(std::unique_ptr<kcCadTool> tool)
{
    if (!tool)
        return false;
    m_tools.push_back(std::move(tool));
    // The first tool becomes active without its Activate being called. The raw pointer survives
    // growth of the vector, since only the owning pointers move.
    if (m_tools.size() == 1)
        m_active = m_tools.front().get();
    return true;
}

bool kcCadToolList::ActivateTool(std::string_view name, kcICadView* view)
{
    // Looked up before anything is told, so an unknown name leaves the active tool undisturbed.
    kcCadTool* tool = Find(name);
    if (!tool)
        return false;
    if (m_active)
        m_active->Deactivate(view);
    // Switched between the two calls: the old tool is still the active one during its Deactivate,
    // and the new one already is during its Activate.
    m_active = tool;
    m_active->Activate(view);
    return true;
}

kcCadTool* kcCadToolList::Find(std::string_view name) const
{
    for (const auto& tool : m_tools)
        if (tool->IsNamed(name))
            return tool.get();
    return nullptr;
}

bool kcCadToolList::SetActive(kcCadTool* tool, kcICadView* view)
{
    // Only tools owned by this list may become active, which keeps the pointer valid as long as
    // the list; a null tool passes and means none.
    if (tool && std::none_of(m_tools.begin(), m_tools.end(), [tool](const auto& own) { return own.get() == tool; }))
        return false;
    // Unlike ActivateTool, choosing the active tool again tells it nothing.
    if (tool == m_active)
        return true;
    if (m_active)
        m_active->Deactivate(view);
    m_active = tool;
    if (m_active)
        m_active->Activate(view);
    return true;
}

const std::vector<kcCadToolEntry>& GetCadToolTable()
{
    // Name, class, cursors; the select tool's mode bytes; the polylines' smooth flag.
    static const std::vector<kcCadToolEntry> table = {
        {"kcSelectTool", "kcSelectTool", 0, 0, 0, 1},
        {"kcHandleEditTool", "kcHandleEditTool"},
        {"kcDrawRectangleTool", "kcDrawRectangleTool", 319},
        {"kcDrawEllipseTool", "kcDrawEllipseTool", 320},
        {"kcDrawCircleTool", "kcDrawCircleTool", 321},
        {"kcDrawPolygonTool", "kcDrawPolygonTool", 477},
        {"kcDrawStarTool", "kcDrawStarTool", 478},
        {"kcSweepSelectorTool", "kcSweepSelectorTool"},
        {"kcTxtEntryTool", "kcTxtEntryTool"},
        {"kcTextEditTool", "kcTxtKernTool"},
        {"kcToolpathTabTool", "kcToolpathTabTool"},
        {"kcZoomTool", "kcZoomTool", 325},
        {"kcPanTool", "kcPanTool", 326},
        {"kcDrawPolylineTool", "kcDrawPolylineTool", 257, 327, 0, 0, false},
        {"kcDrawSmoothPolylineTool", "kcDrawPolylineTool", 256, 328, 0, 0, true},
        {"kcBitmapSelectTool", "kcBitmapSelectTool"},
        {"kcMeasureTool", "kcMeasureTool"},
        {"kcExtendTool", "kcInspectTool"},
        {"kcDimensioningTool", "kcDimensioningTool"},
        {"kcContourSelectorTool", "kcContourSelectorTool"},
        {"kcFilletTool", "kcFilletTool"},
        {"kcNestTool", "kcNestTool"},
        {"kcTrimTool", "kcTrimTool"},
        {"kcArcTool", "kcArcTool", 2078},
    };
    return table;
}

namespace {
kcCadToolFactory& Factory()
{
    // Built on first use, so a factory can be installed even while other static objects are still
    // being initialised.
    static kcCadToolFactory factory;
    return factory;
}
} // namespace

kcCadToolFactory InstallCadToolFactory(kcCadToolFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<kcCadTool> MakeCadTool(const kcCadToolEntry& entry, KorvaneCadDoc* document)
{
    if (Factory())
        return Factory()(entry, document);
    // Compares the text through string_view; comparing the const char pointers would compare
    // addresses.
    if (std::string_view(entry.className) == "kcSelectTool")
        return std::make_unique<kcSelectTool>(entry.name, document, entry.mode, entry.flag);
    return std::make_unique<kcCadTool>(entry.name, entry.className, document);
}

namespace {

kcSelectPanelHook& SelectPanelHook()
{
    static kcSelectPanelHook hook;
    return hook;
}

} // namespace

kcSelectPanelHook InstallSelectPanelHook(kcSelectPanelHook hook)
{
    return std::exchange(SelectPanelHook(), std::move(hook));
}

// The hook is tested first because calling an empty std::function throws; without a hook no click
// is claimed.
bool SelectPanelAt(const gePoint2& point) { return SelectPanelHook() && SelectPanelHook()(point); }
