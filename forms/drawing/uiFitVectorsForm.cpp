/*
 * Turns the selected bitmap, or the picture of a selected toolpath outline, into vectors, and
 * previews the choice of colours or threshold on the bitmap itself. The values live in one
 * program-wide set; a command reads the controls into it and UpdateControls repaints the preview
 * and stores the values with the bitmap. A selection change arrives through a short timer, which
 * loads the newly selected bitmap's stored values. Trace builds an index image, traces and fits
 * its boundaries and adds the result as one undo step. That step stays provisional: Close or
 * another trace undoes it unless OK or a new selection has accepted it.
 */
#include "forms/drawing/uiFitVectorsForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/KorvaneApp.h"
#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadToolpathPreview.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "components/kcDistortableComponentPreview.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/imgIndexedImage.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContourGroup.h"
#include "import/TraceSettings.h"
#include "import/imgBoundaryCurveFitter.h"
#include "import/imgBoundaryTracer.h"

namespace {

using Form = uiFitVectorsForm;

constexpr unsigned kMessageFlags = 128;
constexpr int kMinColours = 2, kMaxColours = trace::kMaxColours;
constexpr double kMinThreshold = 0.01, kMaxThreshold = 0.99;
constexpr double kMinArea = 1.0, kMaxArea = 10.0, kDefaultArea = 2.0;
constexpr double kDefaultCorner = 1.0;

// A finite value clamped into its range; the fallback for NaN or infinity.
double Clamped(double value, double low, double high, double fallback)
{
    // std::clamp lets NaN through, because comparisons with it are false, so the finite test comes
    // first.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

std::uint8_t Channel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

std::uint32_t ToColour(const utPaletteEntry& e)
{
    return std::uint32_t(e.red) | (std::uint32_t(e.green) << 8) | (std::uint32_t(e.blue) << 16);
}

utPaletteEntry FromColour(std::uint32_t c)
{
    return {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), 0};
}

// The overloads pair the value's type with the format: %d needs the int one and %1.2f the double
// one. snprintf cuts text that does not fit into 32 characters, closing null included.
std::string Printed(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Printed(const char* format, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The form's remembered settings, in the order they are written. The colours are always linked:
// that key is written for other programs and not read back. The link colour's channels are
// stored as integers and read into the channel's range.
template <class Values, class Walk> void WalkFitVectorsSettings(Values& v, Walk& walk)
{
    walk.Bool("fvfUseColours", v.useColours);
    walk.Int("fvfNumColours", v.numColours, 16);
    walk.Double("fvfThresholdValue", v.threshold, 0.5);
    bool linked = true;
    walk.Bool("fvfLinkColours", linked, {.use = utKeyUse::WriteOnly});
    // Held as ints so that a stored number out of range is clamped: 300 becomes 255, where a plain
    // cast to a byte would give 44. Saving leaves the values untouched.
    int red = v.link.red, green = v.link.green, blue = v.link.blue;
    walk.Int("fvfLinkColourRed", red);
    walk.Int("fvfLinkColourGreen", green);
    walk.Int("fvfLinkColourBlue", blue);
    if constexpr (Walk::kLoading) {
        v.link.red = Channel(red);
        v.link.green = Channel(green);
        v.link.blue = Channel(blue);
    }
    walk.Double("fvfMinBoundaryArea", v.minimumArea);
}

} // namespace

Form::Values& uiFitVectorsForm::Program()
{
    // Made at the first call and shared by the forms opened later; references to it, such as the
    // one in Trace, see changes made through the controls.
    static Values values;
    return values;
}

uiFitVectorsForm::uiFitVectorsForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiFitVectorsForm");
    SetClearToolbox(true);
    LoadTraceSettings();
    if (m_document) {
        m_document->ActivateTool("kcBitmapSelectTool");
        kcSelectionMonitor::Attach(&m_document->GetSelection());
    }
    ReadSettings();
    KorvaneApp::AddFormAccelerators(*this);

    // Reads the controls into Program() and then repaints the preview from it; the commands below
    // that only change a control end with it.
    auto refresh = [this] {
        UpdateData(true);
        UpdateControls();
    };
    for (bool colours : {true, false})
        MapCommand(colours ? ColoursRadio : ThresholdRadio, [this, colours] {
            // The mode is stored directly and the slider set up for it before anything is read
            // back. Reading first would take the old position in the new mode's units: a threshold
            // of 0.50 stands at position 50, which would then be taken as a number of colours.
            Program().useColours = colours;
            m_initialised = true;
            SetUpModeSlider();
            UpdateData(false);
            UpdateControls();
        });
    for (int box = 0; box < kMaxColours; ++box) {
        MapCommand(SwatchId(box), [this, box, refresh] {
            Window().SetCheck(CheckId(box), Window().GetCheck(CheckId(box)) == 1 ? 0 : 1);
            refresh();
        });
        MapCommand(CheckId(box), refresh);
    }
    MapCommand(LinkColour, refresh);
    MapCommand(LinkCheck, refresh);
    MapCommand(ClearAll, [this, refresh] {
        for (int box = 0; box < kMaxColours; ++box)
            Window().SetCheck(CheckId(box), 0);
        refresh();
    });
    auto onSlider = [this](int id, std::function<void()> moved) {
        MapCommand(id, utNotify::Scroll, moved);
        MapCommand(id, utNotify::SliderStep, moved);
    };
    onSlider(ModeSlider, [this] {
        ReadModeSlider();
        UpdateControls();
    });
    // Corner limit and smallest area shape the trace and not the preview, so these two sliders do
    // not call UpdateControls; the bitmap gets the new numbers when its values are next stored.
    onSlider(CornerSlider, [this] {
        const int position = Window().GetPos(CornerSlider);
        SetTraceCornerLimit(trace::CornerLimitFromSlider(position));
        Window().SetControlText(CornerValue, Printed("%d%%", position));
    });
    onSlider(AreaSlider, [this] {
        const int position = Window().GetPos(AreaSlider);
        Program().minimumArea = trace::MinimumAreaFromSlider(position);
        Window().SetControlText(AreaValue, Printed("%d", position));
    });
    onSlider(FadeSlider, [this] {
        const int position = Window().GetPos(FadeSlider);
        Window().SetControlText(FadeValue, Printed("%d%%", position));
        const int fade = trace::FadeFromSlider(position);
        // A position that maps to the fade already in use does not repaint the preview.
        if (fade != Program().fade) {
            Program().fade = fade;
            UpdateControls();
        }
    });
    MapCommand(CornerReset, [this] {
        SetTraceCornerLimit(kDefaultCorner);
        RefreshSliders();
    });
    MapCommand(AreaReset, [this] {
        Program().minimumArea = kDefaultArea;
        RefreshSliders();
    });
    MapCommand(FadeReset, [this] {
        Program().fade = kDefaultFade;
        RefreshSliders();
        UpdateControls();
    });
    MapCommand(TraceButton, [this] { Trace(); });
    MapCommand(OkButton, [this] {
        // Keeps the last trace: without m_takeBack neither Close nor the next trace undoes it.
        m_takeBack = false;
        UpdateControls();
    });
    MapCommand(CloseButton, [this] { OnClose(); });
}

uiFitVectorsForm::~uiFitVectorsForm()
{
    // The timer's callback holds this form, so the timer must not outlive it.
    if (m_timer)
        GetTimerHost().KillTimer(m_timer);
    SaveTraceSettings();
    // Detached before the selection is cleared, which could otherwise reach Changed and start a
    // timer for a form being destroyed.
    kcSelectionMonitor::Detach();
    // The colour state goes with the form; its window may already be gone.
    m_shownBitmap = GUID{};
    m_colourCount = 0;
    if (m_document) {
        m_document->ActivateSelectTool(0, 0);
        // RestorePreviewed passes over a bitmap that is still selected, so the selection has to be
        // cleared first.
        if (!m_document->GetSelection().IsEmpty()) {
            m_document->ClearSelection();
            m_document->InvalidateCadView(true);
        }
        RestorePreviewed();
    }
    WriteSettings();
}

void uiFitVectorsForm::ReadSettings()
{
    Values& v = Program();
    utSettingsLoad walk(kSection);
    WalkFitVectorsSettings(v, walk);
    // Stored settings can hold any number; bringing them into range here keeps the slider and the
    // shift by numColours in StoreBitmapValues within their limits.
    v.numColours = std::clamp(v.numColours, kMinColours, kMaxColours);
    v.threshold = Clamped(v.threshold, kMinThreshold, kMaxThreshold, 0.5);
    v.linkColours = true;
    v.minimumArea = Clamped(v.minimumArea, kMinArea, kMaxArea, kDefaultArea);
}

void uiFitVectorsForm::WriteSettings() const
{
    utSettingsSave walk(kSection);
    WalkFitVectorsSettings(Program(), walk);
    SaveTraceSettings();
}

// A bitmap carries its own tracing values, which replace the program's. Where one is missing, the
// mode, link colour, area, corner limit and tolerance fall back to the current ones, but the
// number of colours goes back to 16, the threshold to 0.5 and the ticks to none.
void uiFitVectorsForm::LoadBitmapValues(kcCadBitmap& bitmap)
{
    Values& v = Program();
    v.useColours = bitmap.GetBoolParameter("fvfUseColours", v.useColours, true);
    v.numColours = std::clamp(int(bitmap.GetIntParameter("fvfNumColours", 16, true)), kMinColours, kMaxColours);
    v.threshold = Clamped(bitmap.GetDoubleParameter("fvfThresholdValue", 0.5, true), kMinThreshold, kMaxThreshold, 0.5);
    bitmap.GetBoolParameter("fvfLinkColours", true, true);
    v.linkColours = true;
    v.link.red = Channel(bitmap.GetIntParameter("fvfLinkColourRed", v.link.red, true));
    v.link.green = Channel(bitmap.GetIntParameter("fvfLinkColourGreen", v.link.green, true));
    v.link.blue = Channel(bitmap.GetIntParameter("fvfLinkColourBlue", v.link.blue, true));
    v.minimumArea =
        Clamped(bitmap.GetDoubleParameter("fvfMinBoundaryArea", v.minimumArea, true), kMinArea, kMaxArea, kDefaultArea);
    const double corner = bitmap.GetDoubleParameter("fvfCornerLimit", GetTraceCornerLimit(), true);
    SetTraceCornerLimit(std::isfinite(corner) ? corner : kDefaultCorner);
    const double tolerance = bitmap.GetDoubleParameter("fvfTolerance", GetTracePixelTolerance(), true);
    SetTracePixelTolerance(std::isfinite(tolerance) ? tolerance : 0.2);
    // Bit n stands for box n: a stored 5 ticks boxes 0 and 2.
    const auto checked = static_cast<std::uint32_t>(bitmap.GetIntParameter("fvfCheckedColours", 0, true));
    if (HasWindow())
        for (int box = 0; box < kMaxColours; ++box)
            Window().SetCheck(CheckId(box), (checked >> box) & 1u ? 1 : 0);
}

void uiFitVectorsForm::StoreBitmapValues(kcCadBitmap& bitmap) const
{
    const Values& v = Program();
    bitmap.SetBoolParameter("fvfUseColours", v.useColours);
    bitmap.SetIntParameter("fvfNumColours", v.numColours);
    bitmap.SetDoubleParameter("fvfThresholdValue", v.threshold);
    bitmap.SetBoolParameter("fvfLinkColours", true);
    bitmap.SetIntParameter("fvfLinkColourRed", v.link.red);
    bitmap.SetIntParameter("fvfLinkColourGreen", v.link.green);
    bitmap.SetIntParameter("fvfLinkColourBlue", v.link.blue);
    bitmap.SetDoubleParameter("fvfMinBoundaryArea", v.minimumArea);
    bitmap.SetDoubleParameter("fvfCornerLimit", GetTraceCornerLimit());
    bitmap.SetDoubleParameter("fvfTolerance", GetTracePixelTolerance());
    // With 4 colours the mask is 15, so ticks left on boxes above the count are not stored.
    const std::uint32_t mask = (1u << v.numColours) - 1;
    bitmap.SetIntParameter("fvfCheckedColours", static_cast<std::int32_t>(CheckedBoxes() & mask));
}

std::uint32_t uiFitVectorsForm::CheckedBoxes() const
{
    std::uint32_t checked = 0;
    if (!HasWindow())
        return checked;
    for (int box = 0; box < kMaxColours; ++box)
        if (Window().GetCheck(CheckId(box)) == 1)
            checked |= 1u << box;
    return checked;
}

bool uiFitVectorsForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    utIDialogWindow& window = Window();
    m_initialised = true;
    SetUpModeSlider();
    window.SetRange(CornerSlider, 0, 100);
    window.SetRange(AreaSlider, 1, 10);
    window.SetRange(FadeSlider, 0, 100);
    RefreshSliders();
    window.ShowControl(LinkCheck, false);
    window.SetColour(LinkColour, ToColour(Program().link));
    window.EnableControl(LinkColour, true);
    // A bitmap may have been selected before the form opened. Its values are loaded here, once the
    // check boxes exist to take its ticks, and the sliders are then set a second time.
    if (kcCadBitmap* bitmap = SelectedBitmap()) {
        LoadBitmapValues(*bitmap);
        SetUpModeSlider();
        RefreshSliders();
    }
    // The controls must be filled first: UpdateControls begins by reading them back, and unfilled
    // ones would overwrite Program().
    UpdateData(false);
    UpdateControls();
    return true;
}

void uiFitVectorsForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& window = Window();
    Values& v = Program();
    if (dx.IsSaving()) {
        // The mode is read before the slider, because ReadModeSlider takes the position as a
        // number of colours or as hundredths depending on it.
        v.useColours = window.GetCheck(ColoursRadio) == 1;
        v.link = FromColour(window.GetColour(LinkColour));
        ReadModeSlider();
    } else {
        window.SetCheck(ColoursRadio, v.useColours ? 1 : 0);
        window.SetCheck(ThresholdRadio, v.useColours ? 0 : 1);
        window.SetColour(LinkColour, ToColour(v.link));
        SetUpModeSlider();
    }
}

void uiFitVectorsForm::SetUpModeSlider()
{
    if (!HasWindow())
        return;
    utIDialogWindow& window = Window();
    const Values& v = Program();
    window.SetControlText(ModeLabel, LoadStringId(utTemplateTextId(kTemplateId, v.useColours ? 5 : 6)));
    if (v.useColours) {
        window.SetRange(ModeSlider, kMinColours, kMaxColours);
        window.SetPos(ModeSlider, v.numColours);
        window.SetControlText(ModeValue, Printed("%d", v.numColours));
    } else {
        window.SetRange(ModeSlider, 1, 99);
        // Rounded, not cut: 0.29 * 100 comes out just below 29 in floating point and would give
        // 28.
        window.SetPos(ModeSlider, static_cast<int>(std::lround(v.threshold * 100)));
        window.SetControlText(ModeValue, Printed("%1.2f", v.threshold));
    }
}

void uiFitVectorsForm::ReadModeSlider()
{
    utIDialogWindow& window = Window();
    Values& v = Program();
    const int position = window.GetPos(ModeSlider);
    if (v.useColours) {
        v.numColours = std::clamp(position, kMinColours, kMaxColours);
        window.SetControlText(ModeValue, Printed("%d", v.numColours));
    } else {
        v.threshold = std::clamp(position / 100.0, kMinThreshold, kMaxThreshold);
        window.SetControlText(ModeValue, Printed("%1.2f", v.threshold));
    }
}

void uiFitVectorsForm::RefreshSliders()
{
    if (!HasWindow())
        return;
    utIDialogWindow& window = Window();
    const int corner = trace::CornerSliderPosition(GetTraceCornerLimit());
    window.SetPos(CornerSlider, corner);
    window.SetControlText(CornerValue, Printed("%d%%", corner));
    // The slider holds whole numbers: an area of 2.7 shows as 2, while the value itself stays
    // until the slider is moved.
    const int area = static_cast<int>(Program().minimumArea);
    window.SetPos(AreaSlider, area);
    window.SetControlText(AreaValue, Printed("%d", area));
    const int fade = trace::FadeSliderPosition(Program().fade);
    window.SetPos(FadeSlider, fade);
    window.SetControlText(FadeValue, Printed("%d%%", fade));
}

void uiFitVectorsForm::ResetColourState()
{
    m_shownBitmap = GUID{};
    m_colourCount = 0;
    if (HasWindow())
        for (int box = 0; box < kMaxColours; ++box)
            Window().SetCheck(CheckId(box), 0);
}

kcCadBitmap* uiFitVectorsForm::SelectedBitmap() const
{
    kcCadObject* object = SingleSelectedObject(m_document);
    if (auto* bitmap = dynamic_cast<kcCadBitmap*>(object))
        return bitmap;
    // The bitmap may also sit inside an envelope distorter's preview; that inner bitmap is then
    // the one previewed and traced.
    if (auto* distorter = dynamic_cast<kcComponentEnvelopeDistorter*>(object))
        if (auto* preview = dynamic_cast<kcDistortableComponentPreview*>(distorter->GetDistortable()))
            return dynamic_cast<kcCadBitmap*>(preview->GetCadObject());
    return nullptr;
}

kcCadToolpathOutline* uiFitVectorsForm::SelectedOutline() const
{
    return dynamic_cast<kcCadToolpathOutline*>(SingleSelectedObject(m_document));
}

void uiFitVectorsForm::HideColourControls()
{
    utIDialogWindow& window = Window();
    for (int id : {static_cast<int>(LinkColour), static_cast<int>(ClearAll), static_cast<int>(ColoursHeading),
                   static_cast<int>(LinkHeading)})
        window.ShowControl(id, false);
    for (int box = 0; box < kMaxColours; ++box) {
        window.ShowControl(SwatchId(box), false);
        window.ShowControl(CheckId(box), false);
    }
}

void uiFitVectorsForm::PreviewColours(kcCadBitmap& bitmap)
{
    utIDialogWindow& window = Window();
    for (int id : {static_cast<int>(LinkColour), static_cast<int>(ClearAll), static_cast<int>(ColoursHeading),
                   static_cast<int>(LinkHeading)})
        window.ShowControl(id, true);
    // The picture may use fewer colours than were asked for, so the boxes shown follow this count
    // and the table's size, not numColours.
    const int used = bitmap.ReduceColours(Program().numColours);
    const utPaletteEntry* shown = bitmap.GetImagePalette();
    if (!shown) {
        // With the colour state empty, Trace in colour mode ends with its message instead of
        // working from the previous bitmap's table.
        m_table.clear();
        m_colourCount = 0;
        return;
    }
    std::copy(shown, shown + m_palette.size(), m_palette.begin());
    m_table = trace::BuildColourTable(m_palette.data(), static_cast<int>(m_palette.size()));
    m_colourCount = std::min(used, static_cast<int>(m_table.size()));
    for (int box = 0; box < kMaxColours; ++box) {
        const bool present = box < m_colourCount;
        if (present) {
            window.SetColour(SwatchId(box), ToColour(m_table[size_t(box)]));
            window.InvalidateRect(window.GetControlRect(SwatchId(box)), false);
        }
        window.ShowControl(SwatchId(box), present);
        window.ShowControl(CheckId(box), present);
    }
    window.EnableControl(LinkColour, true);
    // The links are painted on a copy: m_palette keeps the reduced colours unchanged, and Trace
    // passes those to MapColourIndices.
    m_linkedPalette = m_palette;
    // Ticks on boxes beyond the present colours are masked away: 5 colours give a mask of 31.
    const std::uint32_t mask = m_colourCount > 0 ? (1u << m_colourCount) - 1 : 0;
    if (trace::PaintLinkedColours(m_linkedPalette, m_table, CheckedBoxes() & mask, Program().link))
        bitmap.SetImagePalette(m_linkedPalette.data());
}

bool uiFitVectorsForm::UpdateControls()
{
    if (!m_document || !HasWindow())
        return false;
    UpdateData(true);
    utIDialogWindow& window = Window();
    window.EnableControl(OkButton, m_takeBack && !m_tracing);
    const int modeControls[] = {ColoursRadio, ThresholdRadio, ModeSlider, ModeValue, ModeLabel, ModeLow};
    kcCadBitmap* bitmap = SelectedBitmap();
    // The earlier bitmap gets its own look back before m_previewed is overwritten below;
    // afterwards its id would be lost.
    if (!bitmap || bitmap->GetId() != m_previewed)
        RestorePreviewed();
    if (bitmap && bitmap->GetImage()) {
        m_previewed = bitmap->GetId();
        for (int id : modeControls)
            window.EnableControl(id, true);
        window.ShowControl(Message, false);
        if (Program().useColours) {
            PreviewColours(*bitmap);
        } else {
            HideColourControls();
            bitmap->ShowThreshold(Program().threshold, kThresholdGrey);
        }
        bitmap->ApplyFade(Program().fade);
        m_shownBitmap = bitmap->GetId();
        StoreBitmapValues(*bitmap);
        window.EnableControl(TraceButton, !m_tracing);
        Redraw(false);
        return true;
    }
    for (int id : modeControls)
        window.EnableControl(id, false);
    HideColourControls();
    // A toolpath outline gets no preview here: it only decides between the message and the Trace
    // button.
    kcCadToolpathOutline* outline = SelectedOutline();
    const bool traceable = outline && outline->HasPicture();
    window.ShowControl(Message, !traceable);
    window.EnableControl(TraceButton, traceable && !m_tracing);
    return true;
}

void uiFitVectorsForm::RestorePreviewed()
{
    if (!m_document || utUuidIsNil(m_previewed))
        return;
    // The view redraws a deselected bitmap faded only when it drew it selected: without a redraw
    // in between (or without a view) the preview's palette would stay, and be saved with the job.
    auto* bitmap = dynamic_cast<kcCadBitmap*>(m_document->GetLayerManager()->FindObjectDeep(m_previewed));
    // A selected bitmap still shows its preview, so m_previewed is kept and a later call can
    // restore it.
    if (!bitmap || bitmap->IsSelected())
        return;
    m_previewed = GUID{};
    bitmap->UpdateSelectionPalette(nullptr);
    bitmap->SetFade(bitmap->GetFade());
}

void uiFitVectorsForm::Redraw(bool erase)
{
    if (m_document)
        m_document->InvalidateCadView(erase);
}

void uiFitVectorsForm::Changed()
{
    // Trace sets the flag while it runs, so its own changes to the document do not count as a new
    // selection.
    if (m_tracing)
        return;
    // Another selection accepts the last trace: Close no longer undoes it.
    m_takeBack = false;
    // Restarting the timer folds a burst of changes into one update after the last of them.
    if (m_timer)
        GetTimerHost().KillTimer(m_timer);
    m_timer = GetTimerHost().StartTimer(kSelectionDelayMs, false, [this] { OnSelectionTimer(); });
}

void uiFitVectorsForm::OnSelectionTimer()
{
    if (m_timer)
        GetTimerHost().KillTimer(m_timer);
    m_timer = 0;
    if (!HasWindow())
        return;
    if (kcCadBitmap* bitmap = SelectedBitmap()) {
        // Selecting the same bitmap again keeps the form's ticks and values. A different one
        // clears the state, which makes the next test true and so loads what that bitmap has
        // stored.
        if (!utUuidIsNil(m_shownBitmap) && m_shownBitmap != bitmap->GetId())
            ResetColourState();
        if (utUuidIsNil(m_shownBitmap)) {
            LoadBitmapValues(*bitmap);
            RefreshSliders();
        }
        UpdateData(false);
    }
    UpdateControls();
}

void uiFitVectorsForm::SetButtons(bool enabled)
{
    utIDialogWindow& window = Window();
    window.EnableControl(TraceButton, enabled);
    window.EnableControl(CloseButton, enabled);
    window.EnableControl(OkButton, enabled && m_takeBack);
}

void uiFitVectorsForm::OnClose()
{
    if (m_tracing)
        return;
    if (!utUuidIsNil(m_shownBitmap))
        ResetColourState();
    GUID newest{};
    // Undoes the unaccepted trace only while it is still the newest step; after a later edit the
    // undo would take back that edit instead.
    if (m_takeBack && m_document && m_document->GetLastUndoStateId(newest) && newest == m_traceUndo) {
        m_takeBack = false;
        m_document->OnEditUndo();
    }
    CloseDrawingForm(*this, m_document);
}

void uiFitVectorsForm::Trace()
{
    if (m_tracing || !m_document || !HasWindow())
        return;
    std::uint8_t working = 0;
    utWorkingFlag busy(&working);
    UpdateData(true);
    const Values& v = Program();

    // The index image and the indices traced in it.
    std::unique_ptr<imgIndexedImage> image;
    geBox2 box;
    int width = 0, height = 0;
    int index = -1;
    kcCadBitmap* bitmap = SelectedBitmap();
    if (bitmap && bitmap->GetImage() && bitmap->GetOutline()) {
        const KorvaneImage& picture = *bitmap->GetImage();
        box = bitmap->GetOutline()->GetExtents();
        width = picture.GetWidth();
        height = picture.GetHeight();
        std::array<std::uint8_t, 256> map{};
        if (v.useColours) {
            const std::uint32_t mask = m_colourCount > 0 ? (1u << m_colourCount) - 1 : 0;
            const std::uint32_t checked = CheckedBoxes() & mask;
            // When no mapping can be made, image stays null and the check further down shows the
            // message.
            if (m_colourCount > 0 && trace::MapColourIndices(m_palette, m_table, checked, map)) {
                index = trace::FirstChecked(checked, m_colourCount);
                image = trace::BuildIndexImage(picture, map);
            }
        } else {
            map = trace::MapThresholdIndices(bitmap->GetBasePalette(), picture.GetTransIndex(), v.threshold);
            // Threshold mode traces index 0 and an outline's picture index 1; each has to match
            // what its image builder writes.
            index = 0;
            image = trace::BuildIndexImage(picture, map);
        }
    } else if (kcCadToolpathOutline* outline = SelectedOutline()) {
        double left = 0, top = 0, across = 0, down = 0;
        if (!outline->HasPicture() || !outline->GetPictureRect(left, top, across, down, nullptr)) {
            ShowMessageId(kNoImageText, kMessageFlags);
            return;
        }
        const KorvaneImage& picture = *outline->GetPicture();
        box.extend({left, top});
        box.extend({left + across, top + down});
        width = picture.GetWidth();
        height = picture.GetHeight();
        index = 1;
        image = trace::BuildOpaqueImage(picture);
    } else {
        return;
    }
    // The size check also guards the divisions by width and height that scale pixels to the job.
    if (!image || index < 0 || box.isUnset() || width <= 0 || height <= 0) {
        ShowMessageId(kNoImageText, kMessageFlags);
        return;
    }
    WriteSettings();
    if (bitmap)
        StoreBitmapValues(*bitmap);

    // From here until the flag falls, Changed, OnClose and a second Trace return at once, so
    // events handled while the progress bar is up cannot disturb the run.
    m_tracing = true;
    // release() gives the image up as a plain pointer; the local variable is null from here on.
    ImgBoundaryTracer tracer(image.release(), true, true);
    imgBoundaryCurveFitterAdapter fitter;
    SetButtons(false);
    std::unique_ptr<kdContourGroup> group;
    {
        uiProgressBar progress(LoadStringId(kProgressText), true);
        // Pixels are scaled to the box and moved to its corner: a picture 200 pixels wide in a box
        // 50 wide that starts at x = 10 has a scale of 0.25, so pixel 100 lands at 35.
        const geMatrix3 toJob =
            geMatrix3::translation(box.min) * geMatrix3::scaling({box.width() / width, box.height() / height});
        // The limit passed lies 0.9 below the setting: 2 gives 1.1, and the lowest setting, 1,
        // still gives 0.1.
        std::unique_ptr<ImageBoundaryList> list =
            tracer.TraceColour(static_cast<unsigned>(index), v.minimumArea - 0.9, &progress);
        bool cancelled = false;
        // A null list without a cancel is treated as an empty result, which still goes on and
        // replaces the previous trace. A cancel leaves group null, and the previous trace stays.
        if (list)
            group = trace::FitBoundariesInOrder(*list, fitter, toJob, &progress, cancelled);
        else if (progress.IsCancelled())
            cancelled = true;
        else
            group = std::make_unique<kdContourGroup>();
        if (cancelled)
            group.reset();
        progress.Close();
    }
    m_tracing = false;

    if (group) {
        bool undone = false;
        GUID newest{};
        // A new trace replaces the one not yet accepted, under the same condition as in OnClose.
        if (m_takeBack && m_document->GetLastUndoStateId(newest) && newest == m_traceUndo) {
            busy.Cancel();
            m_document->OnEditUndo();
            undone = true;
        }
        m_takeBack = false;
        m_tracing = true; // the new vectors are not selected: the selection has not changed
        kcCadObject* made = m_document->AddContourGroup(std::move(group), false, true, static_cast<int>(kUndoName),
                                                        false, nullptr, -1, GUID{});
        m_tracing = false;
        // Remembers the undo step just made, by which OnClose and the next trace recognise it.
        m_takeBack = made != nullptr && m_document->GetLastUndoStateId(m_traceUndo);
        if (!undone)
            Redraw(true);
    }
    // Comes after m_takeBack is settled, because that decides whether OK is enabled.
    SetButtons(true);
}
