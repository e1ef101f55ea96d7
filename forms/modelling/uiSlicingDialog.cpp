/*
 * Cuts the composite relief into layers of equal thickness and turns each into a component, with
 * optional outline vectors. CountSlices is the one place where a height and a thickness become a
 * number of slices; the form's fields and OnApply both rely on it. A changed field goes through
 * Refresh, which reads the controls into the members and then shows the results and enables Apply.
 * OnApply reads the controls once more, makes its checks, and then uses the working relief as a
 * scratch grid, rewritten for each slice and emptied at the end.
 */
#include "forms/modelling/uiSlicingDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/KorvaneApp.h"
#include "app/KorvaneIdentity.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContourGroup.h"

namespace {

using Dlg = uiSlicingDialog;

// A rest up to this height gets no slice of its own, so rounding in the division does not add an
// empty one.
constexpr double kRemainderThreshold = 0.0001;
constexpr const char* kFirstProgressText = "Creating Boundaries (Slice 1)";
constexpr const char* kProgressText = "Creating Boundaries (Slice %i)";

std::string LengthWithUnits(double value)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%s %s", FormatLength(value), GetUnitsName().c_str());
    return buffer;
}

// The layer of the name, made (with its undo record) when missing, and made active.
kcCadLayer* ActivateNamedLayer(KorvaneCadDoc& document, const std::string& name)
{
    kcCadLayerManager& layers = document.GetLayers();
    kcCadLayer* layer = layers.FindLayerByName(name);
    if (!layer) {
        // Creation hands back its undo records, which go to the document here and so fall within
        // whatever undo batch the caller has open.
        umUndoList created;
        layer = layers.CreateLayer(name, -1, 0, false, true, false, &created);
        for (std::unique_ptr<umUndoRedoState>& record : created.Release())
            document.AddUndoState(std::move(record));
    }
    if (layer)
        layers.SetActiveLayer(layer);
    return layer;
}

} // namespace

uiSliceCount CountSlices(double height, double thickness)
{
    uiSliceCount result;
    if (!std::isfinite(height) || !std::isfinite(thickness) || height < 0 || thickness <= 0)
        return result;
    // A height of 10 at thickness 3 gives 3 whole slices and a rest of 1, which exceeds the
    // threshold, so the count becomes 4. At thickness 5 the rest is 0 and the count stays 2.
    const double whole = std::trunc(height / thickness);
    // A count beyond int is one no form would make; it is reported as too many.
    if (whole > 1e9)
        return {INT32_MAX, 0};
    result.count = static_cast<int>(whole);
    result.remainder = height - whole * thickness;
    if (result.remainder > kRemainderThreshold)
        ++result.count;
    return result;
}

int ProposedSliceCount(double height, double materialThickness)
{
    // Negated so that a NaN thickness also ends here.
    if (!(materialThickness > 0))
        return 2;
    return std::max(2, CountSlices(height, materialThickness).count);
}

float SliceCellHeight(float h, double bottom, double thickness)
{
    // With bottom 3 and thickness 3, a height of 7 gives 3, a height of 4 gives 1 and a height of
    // 2 gives no value. NaN needs its own test, because it compares false with the bottom.
    if (h == utFloatGrid::NoValue || std::isnan(h) || h < bottom)
        return utFloatGrid::NoValue;
    return static_cast<float>(std::min<double>(h, bottom + thickness) - bottom);
}

uiSlicingDialog::uiSlicingDialog(KorvaneCadDoc* document, double modelHeight, double materialThickness)
    : m_document(document), m_modelHeight(modelHeight), m_materialThickness(materialThickness),
      m_sliceThickness(materialThickness)
{
    DeclareFormClass("uiSlicingDialog");
    SetClearToolbox(true);
    KorvaneApp::AddFormAccelerators(*this);
    m_sliceCount = ProposedSliceCount(modelHeight, materialThickness);
    m_remainder = CountSlices(modelHeight, materialThickness).remainder;
    MapCommand(Thickness, utNotify::EditChange, [this] { Refresh(); });
    MapCommand(CountEdit, utNotify::EditChange, [this] { Refresh(); });
    MapCommand(ByThickness, [this] { Refresh(); });
    // The kept count is put into the field first, because Refresh reads the field back for the
    // mode just chosen.
    MapCommand(ByCount, [this] {
        Window().SetControlText(CountEdit, std::to_string(m_sliceCount));
        Refresh();
    });
    // Up passes -1 and OnSpin adds one for it, so the up arrow raises the count.
    MapCommand(Spin, utNotify::SpinUp, [this] { OnSpin(-1); });
    MapCommand(Spin, utNotify::SpinDown, [this] { OnSpin(1); });
    MapCommand(Apply, [this] { OnApply(); });
    MapCommand(Close, [this] { CloseDrawingForm(*this, m_document); });
}

bool uiSlicingDialog::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    Window().SetControlText(ThicknessUnits, GetUnitsName());
    Window().SetControlText(ModelHeight, LengthWithUnits(m_modelHeight));
    Window().SetControlText(MaterialThickness, LengthWithUnits(m_materialThickness));
    UpdateControls();
    return true;
}

void uiSlicingDialog::DoDataExchange(utDataExchange& dx)
{
    uiDrawingPanelDialog::DoDataExchange(dx);
    int mode = m_mode;
    dx.Radio({ByThickness, ByCount}, mode);
    if (mode >= 0)
        m_mode = mode;
    if (dx.IsSaving()) {
        // Only the field of the chosen mode is read; the other value keeps what it last held. A
        // thickness typed as -3 counts as 3.
        if (m_mode == 1)
            m_sliceCount = ReadFieldInt(Window(), CountEdit);
        else
            m_sliceThickness = std::fabs(ReadField(Window(), Thickness));
    } else {
        Window().SetControlText(CountEdit, std::to_string(m_sliceCount));
        WriteField(Window(), Thickness, m_sliceThickness);
    }
    dx.Check(Boundaries, m_boundaries);
}

void uiSlicingDialog::Refresh()
{
    UpdateData(true);
    UpdateControls();
}

void uiSlicingDialog::OnSpin(int delta)
{
    int count = ReadFieldInt(Window(), CountEdit);
    count = delta <= 0 ? count + 1 : count - 1;
    count = std::max(count, 2);
    // The field is written before Refresh, which takes the count from there.
    Window().SetControlText(CountEdit, std::to_string(count));
    Refresh();
}

bool uiSlicingDialog::UpdateControls()
{
    if (!HasWindow())
        return true;
    utIDialogWindow& window = Window();
    const bool byThickness = m_mode == 0;
    for (int id : {Thickness, ThicknessUnits, CountCaption, CountResult, LastCaption, LastSlice})
        window.EnableControl(id, byThickness);
    for (int id : {CountEdit, Spin, ResultCaption, ThicknessResult})
        window.EnableControl(id, !byThickness);
    bool ready = false;
    if (byThickness) {
        const uiSliceCount slices = CountSlices(m_modelHeight, m_sliceThickness);
        // The thickness must be less than the height: a model of 10 at thickness 10 would be one
        // slice, with nothing to cut.
        ready = m_modelHeight >= 0 && m_sliceThickness > 0 && m_modelHeight > m_sliceThickness && slices.count > 0;
        if (ready) {
            m_remainder = slices.remainder;
            window.SetControlText(LastSlice, LengthWithUnits(slices.remainder));
            window.SetControlText(CountResult, std::to_string(slices.count));
        } else {
            window.SetControlText(LastSlice, " ");
            window.SetControlText(CountResult, " ");
        }
    } else {
        ready = m_modelHeight >= 0 && m_sliceCount > 1;
        window.SetControlText(ThicknessResult, ready ? LengthWithUnits(m_modelHeight / m_sliceCount) : " ");
    }
    window.EnableControl(Apply, ready);
    if (ready)
        window.SetDefaultButton(Apply);
    return true;
}

void uiSlicingDialog::OnApply()
{
    UpdateData(true);
    // A height of 10 in 4 slices gives a thickness of 2.5; from here on both modes work by
    // thickness.
    if (m_mode == 1 && m_sliceCount > 0)
        m_sliceThickness = m_modelHeight / m_sliceCount;
    const double t = m_sliceThickness;
    if (!(t > 0) || !std::isfinite(t))
        return;
    KorvaneModelManager* models = m_document ? m_document->GetModelManager() : nullptr;
    if (!models) {
        RemoveDrawingForm(*this);
        return;
    }
    rlfDrawableRelief* working = models->GetWorkingModel();
    rlfDrawableRelief* composite = models->GetCompositeRelief();
    if (!working || !composite || !working->SameSize(*composite))
        return;
    float lowest = 0, highest = 0;
    if (!composite->GetMinMaxZ(lowest, highest))
        return;
    // The range comes from the composite as it is now, not from the height shown in the form.
    const int n = CountSlices(double(highest) - lowest, t).count;
    if (n <= 0)
        return;
    if (n > kMaxSlices) {
        ShowMessage(FormatMessageId(kTextTooManySlices, {std::to_string(n)}), kInformationStyle);
        return;
    }
    KorvaneCadDoc* document = m_document;
    // The batch opens after the last refusal, so no early return leaves it open; the matching
    // state with false closes it.
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
    working->Reset(utFloatGrid::NoValue);
    {
        // The lock and the progress bar live in this block, so both are gone before the views are
        // redrawn and the form is removed.
        cmCompositeUpdateLock lock(models, false, false);
        uiProgressBar progress(kFirstProgressText, false);
        const int64_t cells = composite->GetCellCount();
        const float zBase = composite->GetZBase();
        const float cellWidth = composite->GetCellSizeX();
        double bottom = lowest;
        // Heights 0 to 10 at thickness 3 give bottoms 0, 3, 6 and 9; the last slice is 1 high.
        for (int k = 0; k < n; ++k, bottom += t) {
            const std::string name = FormatMessageId(kTextSliceName, {std::to_string(k + 1)});
            ActivateNamedLayer(*document, name);
            // Every cell is written (those below the slice without a height), in one run over
            // both grids, which are of one size.
            working->InvalidateMinMax();
            // Writing through the raw pointer goes past the grid's setters, hence the call above
            // that drops its known range.
            float* slice = working->GetData();
            const float* heights = composite->GetData();
            for (int64_t i = 0; i < cells; ++i)
                slice[i] = SliceCellHeight(heights[i], bottom, t);
            models->CreateComponentFromWorkingModel(cmCombineMode::Add, true, name, false);
            if (!m_boundaries)
                continue;
            // Slice bottoms are in grid heights, and the outline is asked for with the relief's
            // base added.
            std::unique_ptr<kdContourGroup> outline =
                composite->CreateOutlineAbove(static_cast<float>(bottom + zBase), nullptr);
            // Two steps per slice: with 4 slices the first gives 100 / 8 = 12 and the second 200 /
            // 8 = 25.
            progress.SetPercentProgress((2 * k + 1) * 100 / (2 * n));
            if (!outline)
                continue;
            // A slice that reaches the highest point has no upper outline.
            if (bottom + t < highest) {
                std::unique_ptr<kdContourGroup> top =
                    composite->CreateOutlineAbove(static_cast<float>(bottom + t + zBase), nullptr);
                if (top) {
                    std::unique_ptr<kdContourGroup> shrunk = top->CreateOffsetSimple(-cellWidth, 0, 1, true);
                    top.reset();
                    if (shrunk)
                        outline->AbsorbGroup(std::move(shrunk));
                }
                progress.SetPercentProgress((2 * k + 2) * 100 / (2 * n));
                if (k + 1 < n) {
                    char text[64];
                    // k counts from 0 and the text from 1, so k + 2 names the slice that comes
                    // next.
                    std::snprintf(text, sizeof text, kProgressText, k + 2);
                    progress.SetText(text, true);
                }
            }
            if (!outline->IsEmpty()) {
                kcCadLayer* layer = ActivateNamedLayer(*document, name);
                document->AddContourGroup(std::move(outline), false, true, kUndoName, false, nullptr, -1,
                                          layer ? layer->GetId() : GUID::Null());
            }
        }
        progress.Close();
        document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
        working->Reset(utFloatGrid::NoValue);
    }
    document->InvalidateCadView(true);
    document->Invalidate3dView();
    RemoveDrawingForm(*this);
}
