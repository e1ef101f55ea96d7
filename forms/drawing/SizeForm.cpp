/*
 * Keeps a width, a height and their percentages in step with one another and scales the selection
 * to them. RefreshSize takes the start size from the selection's box, and the typing handlers
 * measure against that size until the next refresh. Programmatic writes of these fields go through
 * WriteFields, whose flag makes the typing handlers return at once. Apply is enabled only while
 * the fields differ from the start size; Scale then turns them into factors about the chosen
 * anchor and refreshes, so the new size becomes the start.
 */
#include "forms/drawing/SizeForm.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/SelectionTransforms.h"
#include "foundation/services/AppJobUnits.h"

namespace {

// The depth of the selection-changed handler of every size form.
int g_changing = 0;

// Apply is left out because RefreshSize and EnableApplyIfChanged decide its state. The size and
// percentage fields are here, but RefreshSize may disable them again for a zero dimension, so it
// has to run after UpdateControls.
constexpr int kEnabledWithSelection[] = {
    SizeForm::CaptionWidth, SizeForm::CaptionHeight, SizeForm::UnitsWidth,        SizeForm::UnitsHeight,
    SizeForm::Width,        SizeForm::Height,        SizeForm::WidthPercentLabel, SizeForm::HeightPercentLabel,
    SizeForm::WidthPercent, SizeForm::HeightPercent, SizeForm::AnchorCaption};

// Sizes closer than this to the start size are the start size.
double SizeTolerance() { return IsMetric() ? 0.001 : 0.0001; }

} // namespace

int& SizeForm::Anchor()
{
    static int anchor = static_cast<int>(kcBoxAnchor::Centre);
    return anchor;
}

bool& SizeForm::KeepsProportions()
{
    static bool keep = true;
    return keep;
}

void SizeForm::ResetChoices()
{
    Anchor() = static_cast<int>(kcBoxAnchor::Centre);
    KeepsProportions() = true;
}

SizeForm::SizeForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("SizeForm");
    StartDrawingForm(*this, document, 1, this);
    MapCommand(ApplyButton, [this] { Scale(); });
    // Ticking the box brings the other dimension into line with the one edited last; clearing it
    // leaves the fields as they are.
    MapCommand(KeepProportions, [this] {
        KeepsProportions() = Window().GetCheck(KeepProportions) == 1;
        if (KeepsProportions())
            UpdateProportionally();
    });
    MapCommand(Width, utNotify::EditChange, [this] { OnSizeTyped(true); });
    MapCommand(Height, utNotify::EditChange, [this] { OnSizeTyped(false); });
    MapCommand(WidthPercent, utNotify::EditChange, [this] { OnPercentTyped(true); });
    MapCommand(HeightPercent, utNotify::EditChange, [this] { OnPercentTyped(false); });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
}

SizeForm::~SizeForm() { Detach(); }

bool SizeForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    WriteUnitLabels(Window(), {UnitsWidth, UnitsHeight});
    // Puts the shared anchor and proportions choices into the controls before anything reads them
    // back.
    UpdateData(false);
    UpdateControls();
    RefreshSize();
    return true;
}

void SizeForm::DoDataExchange(utDataExchange& dx)
{
    // The exchange works on copies, and the shared choices are written only when saving.
    int anchor = Anchor();
    dx.Radio({kAnchorRadios[0], kAnchorRadios[1], kAnchorRadios[2], kAnchorRadios[3], kAnchorRadios[4]}, anchor);
    bool keep = KeepsProportions();
    dx.Check(KeepProportions, keep);
    if (dx.IsSaving()) {
        // A negative index means no radio is chosen, and the shared anchor then keeps its value.
        if (anchor >= 0)
            Anchor() = anchor;
        KeepsProportions() = keep;
    }
}

bool SizeForm::UpdateControls()
{
    // A form without a selection to ask counts as enabled; only an empty selection disables the
    // controls.
    const bool enabled = !GetSelection() || !GetSelection()->IsEmpty();
    for (int id : kEnabledWithSelection)
        Window().EnableControl(id, enabled);
    for (int id : kAnchorRadios)
        Window().EnableControl(id, enabled);
    return true;
}

// Percentages have two decimals in either unit system. The rounding does not reach the scaling,
// because Scale reads only the width and height fields.
void SizeForm::WritePercent(int id, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    Window().SetControlText(id, text);
}

// Makes the current box the new start size and resets both percentages to 100. With no box, the
// fields are emptied and disabled together with Apply.
void SizeForm::RefreshSize()
{
    utIDialogWindow& window = Window();
    const geBox2 box = m_document ? m_document->GetSelection().GetExtents() : geBox2();
    if (box.isUnset()) {
        WriteFields([&] {
            for (int id : {Width, Height, WidthPercent, HeightPercent})
                window.SetControlText(id, "");
        });
        for (int id : {Width, Height, WidthPercent, HeightPercent, ApplyButton})
            window.EnableControl(id, false);
        return;
    }
    m_startWidth = box.max.x - box.min.x;
    m_startHeight = box.max.y - box.min.y;
    WriteFields([&] {
        WriteField(window, Width, m_startWidth);
        WriteField(window, Height, m_startHeight);
        WritePercent(WidthPercent, 100);
        WritePercent(HeightPercent, 100);
    });
    // A dimension of 0, such as the height of a horizontal line, cannot be scaled and would be a
    // zero divisor in the percentages, so its two fields are closed.
    window.EnableControl(Width, m_startWidth != 0);
    window.EnableControl(WidthPercent, m_startWidth != 0);
    window.EnableControl(Height, m_startHeight != 0);
    window.EnableControl(HeightPercent, m_startHeight != 0);
    window.EnableControl(ApplyButton, false);
}

// One changed axis is enough. In metric, a start width of 50 treats 50.0005 as unchanged and
// 50.002 as changed.
bool SizeForm::IsSizeChanged() const
{
    double width = 0.0, height = 0.0;
    // A field giving no number is no size to apply.
    if (!ReadTransformField(Window(), Width, width) || !ReadTransformField(Window(), Height, height))
        return false;
    const double tolerance = SizeTolerance();
    return std::fabs(width - m_startWidth) >= tolerance || std::fabs(height - m_startHeight) >= tolerance;
}

void SizeForm::EnableApplyIfChanged() { Window().EnableControl(ApplyButton, IsSizeChanged()); }

// Answers typing in the width field (true) or the height field (false) by updating its percentage:
// 50 typed over a start of 200 shows 25.00.
void SizeForm::OnSizeTyped(bool width)
{
    if (m_writingFields)
        return;
    const double start = width ? m_startWidth : m_startHeight;
    const int field = width ? Width : Height;
    // There is nothing to scale along this axis, so the field is set back to 0.
    if (start == 0) {
        WriteFields([&] { WriteField(Window(), field, start); });
        return;
    }
    double value = 0.0;
    // Half-typed text, zero and negative sizes only switch Apply off; the typed text stays so that
    // the user can go on.
    if (!ReadTransformField(Window(), field, value) || value <= 0) {
        Window().EnableControl(ApplyButton, false);
        return;
    }
    WriteFields([&] { WritePercent(width ? WidthPercent : HeightPercent, value * 100 / start); });
    // Set before UpdateProportionally, which uses it to choose the leading dimension; Scale passes
    // it to SizeFactors for the same choice.
    m_widthEditedLast = width;
    if (KeepsProportions())
        UpdateProportionally();
    EnableApplyIfChanged();
}

// The reverse of OnSizeTyped: 25 percent of a start width of 200 writes 50 into the width field.
void SizeForm::OnPercentTyped(bool width)
{
    if (m_writingFields)
        return;
    const double start = width ? m_startWidth : m_startHeight;
    const int field = width ? WidthPercent : HeightPercent;
    if (start == 0) {
        WriteFields([&] { WriteField(Window(), field, 100); });
        return;
    }
    double percent = 0.0;
    if (!ReadTransformField(Window(), field, percent) || percent <= 0) {
        Window().EnableControl(ApplyButton, false);
        return;
    }
    WriteFields([&] { WriteField(Window(), width ? Width : Height, percent * start / 100); });
    m_widthEditedLast = width;
    if (KeepsProportions())
        UpdateProportionally();
    EnableApplyIfChanged();
}

// Derives the other dimension from the one edited last, using the start ratio. With a start of 200
// x 100, a width of 50 gives a height of 50 * 0.5 = 25 and 25 percent. If the leading dimension
// starts at 0, neither branch writes.
void SizeForm::UpdateProportionally()
{
    utIDialogWindow& window = Window();
    WriteFields([&] {
        double value = 0.0;
        if (m_widthEditedLast && m_startWidth != 0) {
            // This return leaves only the lambda. EnableApplyIfChanged still runs afterwards and
            // switches Apply off, as an unreadable field counts as no change.
            if (!ReadTransformField(window, Width, value))
                return;
            WriteField(window, Height, value * (m_startHeight / m_startWidth));
            WritePercent(HeightPercent, m_startHeight == 0 ? 100 : value * 100 / m_startWidth);
        } else if (!m_widthEditedLast && m_startHeight != 0) {
            if (!ReadTransformField(window, Height, value))
                return;
            WriteField(window, Width, value * (m_startWidth / m_startHeight));
            WritePercent(WidthPercent, m_startWidth == 0 ? 100 : value * 100 / m_startHeight);
        }
    });
    EnableApplyIfChanged();
}

void SizeForm::Scale()
{
    // Must come first: it stores the chosen radio and check box in the shared choices that
    // Anchor() and KeepsProportions() return below.
    UpdateData(true);
    if (!m_document || m_document->GetSelection().IsEmpty())
        return;
    double width = 0.0, height = 0.0;
    if (!ReadTransformField(Window(), Width, width) || !ReadTransformField(Window(), Height, height)) {
        BeepRefused();
        return;
    }
    // Leaves before TransformSelection, so pressing Apply on an unchanged size adds no undo step.
    if (!IsSizeChanged())
        return;
    const std::optional<gePoint2> factors =
        SizeFactors(width, height, m_startWidth, m_startHeight, KeepsProportions(), m_widthEditedLast);
    // The box is read afresh for the anchor position, while the factors come from the start size.
    // The anchor point stays fixed as everything else scales about it.
    const geBox2 box = m_document->GetSelection().GetExtents();
    if (!factors || box.isUnset())
        return;
    geMatrix3 scale;
    scale.scaleAbout(BoxAnchorPoint(box, Anchor()), *factors);
    TransformSelection(m_document, scale, kUndoName);
    RefreshSize();
}

// The counter is shared by all size forms, so a selection change caused by RestoreHandleMode is
// ignored by every one of them, not just by this form.
void SizeForm::Changed()
{
    if (g_changing > 0 || !m_document)
        return;
    kcReentryScope scope(g_changing);
    RestoreHandleMode(m_document);
    UpdateControls();
    RefreshSize();
}

// The moved or scaled box becomes the new start size, which discards a size typed but not yet
// applied.
void SizeForm::Transformed()
{
    UpdateControls();
    RefreshSize();
}
