/*
 * Edits the datum corner, the datum offset and optionally the units of a job's material block,
 * showing each change in the open job at once. The controls are read into an edited block held in
 * m_state, and ApplyChange passes that block to the job through DocumentTarget. Typed offsets wait
 * for a timer, while radios and check boxes apply immediately. A snapshot taken on opening is
 * compared with one taken on OK to decide what else must be refreshed. Cancel hands the state to
 * the free RevertJob function instead. The static Busy flag and the m_updating and m_suppressEdits
 * members keep handlers from re-entering one another.
 */
#include "forms/toolpath/uiJobDatumForm.h"

#include <cmath>

#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/text/NumberText.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr double kOffsetShown = 0.0001;
// The datum controls' captions, kept in the job setup form's block (the toolpath position form
// has its own).
constexpr unsigned kDatumTexts = utTemplateTextId(595, 50);
constexpr double kZoomMargin = 0.1;

// Compares each axis with a small tolerance, so rounding residue does not tick the offset box:
// 0.00005 counts as no offset, 0.001 as one.
bool OffsetUsed(const gePoint2& p) { return std::fabs(p.x) > kOffsetShown || std::fabs(p.y) > kOffsetShown; }

// A block without a size has no usable origin point, so it reads as an offset of 0, 0.
gePoint2 DatumOf(const mcMaterialBlock& block)
{
    return block.GetBox().isUnset() ? gePoint2(0.0, 0.0) : block.GetXYOriginPoint();
}

KorvaneCadDoc* OpenJob() { return dynamic_cast<KorvaneCadDoc*>(GetActiveDocument()); }

} // namespace

// The open job document as the datum edits reach it; composite updates are held back while a
// change is applied, so the relief is rendered once.
class uiJobDatumForm::DocumentTarget : public uiJobTarget {
public:
    // The document is borrowed, not owned. JobTarget compares it with the active job on each call
    // and builds a new target when they differ.
    explicit DocumentTarget(KorvaneCadDoc* document) : m_document(document) {}
    geBox2 GetVectorExtents() override
    {
        geBox2 box;
        m_document->GetVectorExtents(box);
        return box;
    }
    bool ShowComposite3dView(bool sizeChanged, bool placement) override
    {
        return m_document->ShowComposite3dView(sizeChanged, placement);
    }
    void UpdateSheetsFromMaterial() override { m_document->UpdateSheetsFromMaterial(); }
    void TransformAllObjects(const geMatrix3& matrix) override { m_document->TransformAllObjects(matrix); }
    void ZoomToMaterial(double margin) override { m_document->ZoomToMaterial(margin); }
    KorvaneCadDoc* Document() const { return m_document; }

private:
    KorvaneCadDoc* m_document;
};

// Codes 0 to 3 run anticlockwise from the bottom left corner, and any other code gives the centre.
// Dialog y grows downwards, so bottom is the larger value. The radios and the pictures both take
// their positions from here, which keeps them aligned.
uiJobDatumForm::DatumPlace uiJobDatumForm::DatumPlaceOf(int code)
{
    constexpr int left = kBlockInset, right = kPictureWidth - kBlockInset;
    constexpr int top = kBlockInset, bottom = kPictureHeight - kBlockInset;
    switch (code) {
    case 0: return {left, bottom};
    case 1: return {right, bottom};
    case 2: return {right, top};
    case 3: return {left, top};
    default: return {(left + right) / 2, (top + bottom) / 2};
    }
}

// Returns the y at which the caller can place its next group. Starting from y = 10 that is 98
// without the units group and 132 with it.
int uiJobDatumForm::AddDatumControls(utDialogTemplate& t, int y, bool units)
{
    using Kind = utControlKind;
    t.Add(Kind::GroupBox, DatumGroup, {2, y, t.cx - 4, 84});
    t.Add(Kind::Static, DatumHeading, {6, y + 4, 100, 8}, kDatumTexts + 1, utControlStyle::Bold);
    // The picture of the block under its radios: the form shows the one of the chosen datum.
    for (int id = 998; id <= 1002; ++id)
        t.AddImage(id, {kPictureLeft, y + kPictureTop, kPictureWidth, kPictureHeight});
    constexpr int kRadio = 10;
    for (int code = 0; code < 5; ++code) {
        const DatumPlace place = DatumPlaceOf(code);
        // The place is the centre of the radio, so half its size is taken off: a place.x of 40
        // puts the left edge 35 units into the picture. Only the first radio starts a group, which
        // makes the five exclude one another.
        t.Add(Kind::RadioButton, DatumRadio0 + code,
              {kPictureLeft + place.x - kRadio / 2, y + kPictureTop + place.y - kRadio / 2, kRadio, kRadio}, 0,
              code == 0 ? utControlStyle::Group : 0);
    }
    t.Add(Kind::CheckBox, UseOffset, {6, y + 54, 100, 10}, kDatumTexts + 2);
    t.Add(Kind::Static, OffsetXLabel, {6, y + 70, 10, 8}, kDatumTexts + 3);
    t.Add(Kind::Edit, OffsetX, {18, y + 68, 50, 12}, 0, utControlStyle::Number);
    t.Add(Kind::Static, OffsetYLabel, {76, y + 70, 10, 8}, kDatumTexts + 4);
    t.Add(Kind::Edit, OffsetY, {88, y + 68, 50, 12}, 0, utControlStyle::Number);
    y += 88;
    if (!units)
        return y;
    t.Add(Kind::GroupBox, UnitsGroup, {2, y, t.cx - 4, 30});
    t.Add(Kind::Static, UnitsHeading, {6, y + 4, 100, 8}, kDatumTexts + 5, utControlStyle::Bold);
    t.Add(Kind::RadioButton, InchesRadio, {6, y + 16, 60, 10}, kDatumTexts + 6, utControlStyle::Group);
    t.Add(Kind::RadioButton, MillimetresRadio, {70, y + 16, 60, 10}, kDatumTexts + 7);
    return y + 34;
}

void uiJobDatumForm::RegisterDatumPictures()
{
    // Drawn for the program's dialog font, whose dialog unit is 1.75 pixels each way (an average
    // character of 7 by 14 pixels), so that the block's corners lie under the radios.
    auto pixels = [](int units) { return (units * 7 + 2) / 4; };
    // The conversion multiplies by 7/4 and rounds to the nearest pixel with halves going up: 10
    // units are 17.5 pixels and become 18.
    const int width = pixels(kPictureWidth), height = pixels(kPictureHeight);
    const int left = pixels(kBlockInset), top = pixels(kBlockInset);
    const int right = pixels(kPictureWidth - kBlockInset), bottom = pixels(kPictureHeight - kBlockInset);
    // Image 998 + i shows datum code kCodes[i].
    constexpr int kCodes[] = {0, 1, 4, 3, 2};
    for (int i = 0; i < 5; ++i) {
        const int id = 998 + i;
        // An id that already has a picture is left alone, so this can be called repeatedly without
        // drawing again.
        if (FindBitmapResource(id))
            continue;
        utBitmapResource bitmap;
        bitmap.width = width;
        bitmap.height = height;
        // All bytes start at zero, including alpha. Only pixels written by put get an alpha of
        // 255, so the margin around the block keeps alpha 0.
        bitmap.bits.assign(std::size_t(width) * height * 4, 0);
        auto put = [&bitmap, width, height](int x, int y, std::uint32_t rgb) {
            if (x < 0 || y < 0 || x >= width || y >= height)
                return;
            // Bottom row first, blue, green, red, alpha.
            std::uint8_t* p = &bitmap.bits[(std::size_t(height - 1 - y) * width + x) * 4];
            p[0] = rgb & 0xFF, p[1] = (rgb >> 8) & 0xFF, p[2] = (rgb >> 16) & 0xFF, p[3] = 255;
        };
        // The block: a light wood face with a dark outline, and its two edges' thickness below
        // and to the right.
        constexpr std::uint32_t kFace = 0xDEB887, kSide = 0xB8874F, kLine = 0x5A3C1E, kMarker = 0xFF0000;
        constexpr int kDepth = 3;
        // This shifted rectangle must be painted first. The outlined face then covers all of it
        // but a strip three pixels wide at the right and bottom, which remains as the block's
        // edges.
        for (int y = top + kDepth; y <= bottom + kDepth; ++y)
            for (int x = left + kDepth; x <= right + kDepth; ++x)
                put(x, y, x > right || y > bottom ? kSide : kFace);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                put(x, y, x == left || x == right || y == top || y == bottom ? kLine : kFace);
        // The datum: a red ring around the radio that stands on it.
        const DatumPlace place = DatumPlaceOf(kCodes[i]);
        const int cx = pixels(place.x), cy = pixels(place.y);
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx) {
                // Squared distances from 36 to 64 give a ring between radius 6 and radius 8,
                // leaving the middle free for the radio.
                const int d2 = dx * dx + dy * dy;
                if (d2 <= 64 && d2 >= 36)
                    put(cx + dx, cy + dy, kMarker);
            }
        RegisterBitmapResource(id, std::move(bitmap));
    }
}

// One flag is shared by all instances of the form, and constructing a form clears it. Handlers
// that test it return without doing anything while it is set.
std::uint8_t& uiJobDatumForm::Busy()
{
    static std::uint8_t busy = 0;
    return busy;
}

uiJobDatumForm::uiJobDatumForm(int templateId, mcMaterialBlock* block, const Options& options)
    : utTaskPanelDlg(templateId), m_options(options), m_state(block)
{
    DeclareFormClass("uiJobDatumForm");
    // The option is copied into the state, so code that rebuilds m_state has to carry it over, as
    // SetMaterialBlock does.
    m_state.scaleOnUnitsChange = options.scaleOnUnitsChange;
    m_datumCode = block ? block->GetXYOrigin() : 0;
    ChangeJobDatumFormCount(1);
    Busy() = 0;
    for (int code = 0; code < 5; ++code)
        MapCommand(DatumRadio0 + code, [this] {
            if (Busy())
                return;
            utDataExchange dx(Window(), true);
            DoDataExchange(dx);
            ApplyChange(kJobChangeDatum);
        });
    // The controls are read twice. UpdateControls writes zeros into the fields when the box has
    // been cleared, and the exchange inside ApplyChange then picks those zeros up.
    MapCommand(UseOffset, [this] {
        if (Busy())
            return;
        utDataExchange dx(Window(), true);
        DoDataExchange(dx);
        UpdateControls();
        ApplyChange(kJobChangeDatum);
    });
    MapCommand(OffsetX, utNotify::EditChange, [this] { OnOffsetEdited(true); });
    MapCommand(OffsetY, utNotify::EditChange, [this] { OnOffsetEdited(false); });
    MapCommand(InchesRadio, [this] { OnUnitsRadio(false); });
    MapCommand(MillimetresRadio, [this] { OnUnitsRadio(true); });
    MapCommand(ScaleContents, [this] {
        if (!m_options.allowScalingContents || Busy())
            return;
        // Held while the change is applied, so that a command raised by it cannot toggle the
        // setting a second time.
        utWorkingFlag scope(&Busy());
        m_state.scaleContents = !m_state.scaleContents;
        ApplyChange(kJobChangeScaleContents);
    });
    MapCommand(Ok, [this] { OnOK(); });
    MapCommand(Cancel, [this] { OnCancel(); });
}

uiJobDatumForm::~uiJobDatumForm()
{
    // The timer callback captures this form, so it must not outlive it.
    KillOffsetTimer();
    if (KorvaneCadDoc* job = OpenJob())
        job->Invalidate2dView(true);
    ChangeJobDatumFormCount(-1);
}

// Rebuilds the state from the new block, dropping unsaved edits; only the scaling option survives.
// The controls are not refreshed here.
void uiJobDatumForm::SetMaterialBlock(mcMaterialBlock* block)
{
    const bool scaleOnUnits = m_state.scaleOnUnitsChange;
    m_state = uiJobDatumState(block);
    m_state.scaleOnUnitsChange = scaleOnUnits;
    m_datumCode = block ? block->GetXYOrigin() : 0;
}

uiJobTarget* uiJobDatumForm::JobTarget()
{
    KorvaneCadDoc* job = OpenJob();
    if (!job)
        return nullptr;
    if (!m_document || m_document->Document() != job)
        m_document = std::make_unique<DocumentTarget>(job);
    return m_document.get();
}

// Unreadable or non-finite text yields the fallback, so a half-typed number such as a lone minus
// sign cannot put a bad value into the block.
double uiJobDatumForm::ReadOffset(int id, double fallback) const
{
    utDataExchange dx(Window(), true);
    double value = fallback;
    dx.Text(id, value);
    return dx.Failed() || !std::isfinite(value) ? fallback : value;
}

// Loading fills the controls from the edited block and clears the typed marks. Saving goes the
// other way and rebuilds the block with its size, thickness and Z origin unchanged.
void uiJobDatumForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& w = Window();
    mcMaterialBlock& edited = m_state.edited;
    const gePoint2 datum = DatumOf(edited);
    if (!dx.IsSaving()) {
        m_datumCode = edited.GetXYOrigin();
        for (int code = 0; code < 5; ++code)
            w.SetCheck(DatumRadio0 + code, code == m_datumCode ? 1 : 0);
        w.SetCheck(UseOffset, OffsetUsed(datum) ? 1 : 0);
        if (m_options.showUnits) {
            w.SetCheck(MillimetresRadio, edited.IsInMM() ? 1 : 0);
            w.SetCheck(InchesRadio, edited.IsInMM() ? 0 : 1);
        }
        // Writing the fields must not look like typing, or loading would mark them as edited and
        // start the offset timer.
        m_suppressEdits = true;
        w.SetControlText(OffsetX, FormatDouble(datum.x, 0, edited.IsInMM() ? 3 : 4, 1));
        w.SetControlText(OffsetY, FormatDouble(datum.y, 0, edited.IsInMM() ? 3 : 4, 1));
        m_suppressEdits = false;
        m_xEdited = m_yEdited = false;
        return;
    }
    for (int code = 0; code < 5; ++code)
        if (w.GetCheck(DatumRadio0 + code) == 1)
            m_datumCode = code;
    // A field nobody typed in keeps the block's exact number instead of being read back from its
    // formatted text. With a datum of 10, 0 and only Y typed as 5, the offset becomes 10, 5.
    const gePoint2 offset(m_xEdited ? ReadOffset(OffsetX, datum.x) : datum.x,
                          m_yEdited ? ReadOffset(OffsetY, datum.y) : datum.y);
    const bool mm = m_options.showUnits ? w.GetCheck(MillimetresRadio) == 1 : edited.IsInMM();
    edited.SetBlock(mm, edited.GetWidth(), edited.GetHeight(), edited.Thickness(), m_datumCode, offset,
                    edited.GetZOrigin());
}

bool uiJobDatumForm::UpdateControls()
{
    // The flag stops the recursion that would arise when the zeros written below raise edit
    // notices, since OnOffsetEdited calls this method.
    if (m_updating || !HasWindow())
        return false;
    m_updating = true;
    utIDialogWindow& w = Window();
    if (m_options.showDatumImages && m_state.jobBlock)
        ShowDatumPositionImages(m_state.jobBlock->GetXYOrigin(), this);
    const bool used = w.GetCheck(UseOffset) == 1;
    if (!used) {
        // Zero written by the form counts as typed: the datum goes back onto its corner.
        w.SetControlText(OffsetX, "0.0");
        w.SetControlText(OffsetY, "0.0");
        m_xEdited = m_yEdited = true;
    }
    for (int id : {OffsetX, OffsetY, OffsetXLabel, OffsetYLabel})
        w.EnableControl(id, used);
    m_updating = false;
    return true;
}

bool uiJobDatumForm::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    utIDialogWindow& w = Window();
    if (m_options.showUnits && !m_options.unitsChangeable)
        for (int id : {UnitsHeading, InchesRadio, MillimetresRadio})
            w.EnableControl(id, false);
    // A block without a size starts at datum code 0 with the offset off. This has to precede
    // UpdateControls, which writes the zeros and disables the fields according to the check box.
    if (m_state.edited.GetBox().isUnset()) {
        m_datumCode = 0;
        w.SetCheck(UseOffset, 0);
    }
    UpdateControls();
    // Taken once the controls have settled, because CommitToJob measures every later difference
    // against it. The vector extents are likewise recorded before the user can change anything.
    m_opened = TakeSnapshot();
    if (uiJobTarget* target = JobTarget())
        m_state.vectorExtentsAtOpen = target->GetVectorExtents();
    Register();
    return true;
}

// Saves the controls into the edited block first, so an offset that is typed but still waiting for
// its timer is included.
uiJobSetupSnapshot uiJobDatumForm::TakeSnapshot()
{
    utDataExchange dx(Window(), true);
    DoDataExchange(dx);
    const mcMaterialBlock& b = m_state.edited;
    uiJobSetupSnapshot s;
    s.valid = true;
    s.width = b.GetWidth();
    s.height = b.GetHeight();
    s.zAtSurface = b.GetZOrigin() == mcMaterialBlock::ZSurface;
    s.thickness = b.Thickness();
    s.datumCode = m_datumCode;
    s.offsetUsed = Window().GetCheck(UseOffset) == 1;
    const gePoint2 datum = DatumOf(b);
    s.offsetX = datum.x;
    s.offsetY = datum.y;
    s.unitsMM = b.IsInMM();
    return s;
}

bool uiJobDatumForm::ApplyChange(int kind)
{
    utDataExchange dx(Window(), true);
    DoDataExchange(dx);
    if (m_options.showDatumImages)
        ShowDatumPositionImages(m_state.edited.GetXYOrigin(), this);
    uiJobTarget* target = JobTarget();
    bool applied = false;
    {
        // The inner scope releases the update lock before the controls are reloaded and the view
        // is zoomed.
        KorvaneCadDoc* job = OpenJob();
        cmCompositeUpdateLock lock(job ? job->GetModelManager() : nullptr, false, false);
        applied = ApplyToJob(m_state, kind, target);
    }
    // A refused change puts the controls back to what the state holds, so the form does not go on
    // showing a value that was not applied.
    if (!applied) {
        utDataExchange load(Window(), false);
        DoDataExchange(load);
        UpdateControls();
    }
    if (target)
        target->ZoomToMaterial(kZoomMargin);
    return applied;
}

// Each edit restarts the delay, so typing 12.5 quickly applies one change rather than one for
// every character.
void uiJobDatumForm::OnOffsetEdited(bool x)
{
    if (m_suppressEdits || m_updating)
        return;
    (x ? m_xEdited : m_yEdited) = true;
    UpdateControls();
    KillOffsetTimer();
    m_timer = GetTimerHost().StartTimer(kOffsetDelayMs, false, [this] { OnOffsetTimer(); });
}

void uiJobDatumForm::KillOffsetTimer()
{
    if (m_timer)
        GetTimerHost().KillTimer(m_timer);
    m_timer = 0;
}

void uiJobDatumForm::OnOffsetTimer()
{
    // The timer runs once, so its id is spent and must not be killed later. If the program is
    // working, the same delay is started again and the edit is applied afterwards.
    m_timer = 0;
    if (IsWorking()) {
        m_timer = GetTimerHost().StartTimer(kOffsetDelayMs, false, [this] { OnOffsetTimer(); });
        return;
    }
    // Text rewritten while the change is applied must not count as a new edit and restart the
    // timer.
    m_suppressEdits = true;
    mcMaterialBlock& edited = m_state.edited;
    const gePoint2 datum = DatumOf(edited);
    const gePoint2 offset(ReadOffset(OffsetX, datum.x), ReadOffset(OffsetY, datum.y));
    edited.SetBlock(edited.IsInMM(), edited.GetWidth(), edited.GetHeight(), edited.Thickness(), m_datumCode, offset,
                    edited.GetZOrigin());
    ApplyChange(kJobChangeDatum);
    m_suppressEdits = false;
}

void uiJobDatumForm::OnUnitsRadio(bool toMM)
{
    // The unit comparison has to come before the exchange, which overwrites the edited block's
    // units from the radios. Clicking the unit already in use does nothing.
    if (!m_options.unitsChangeable || Busy() || m_state.edited.IsInMM() == toMM)
        return;
    utDataExchange dx(Window(), true);
    DoDataExchange(dx);
    ApplyChange(kJobChangeUnits);
    // Loads again even after a successful change, since the offsets must be shown in the new unit
    // and its number format.
    utDataExchange load(Window(), false);
    DoDataExchange(load);
    OnUnitsChanged();
}

// Returns whether the datum moved since opening, by its code, its offset or the use of an offset.
// Changing from code 0 to code 2 gives true, while a change of size alone gives false. It also
// returns false when busy or without a job block, having changed nothing.
bool uiJobDatumForm::CommitToJob(bool checkDepths)
{
    if (Busy() || !m_state.jobBlock)
        return false;
    uiJobSetupSnapshot now;
    {
        utWorkingFlag scope(&Busy());
        now = TakeSnapshot();
    }
    // Only the datum code and its offset are written to the job's block at this point.
    m_state.jobBlock->SetXYOrigin(m_state.edited.GetXYOrigin(), DatumOf(m_state.edited));
    if (KorvaneCadDoc* job = OpenJob()) {
        job->SetModifiedFlag(true);
        job->Invalidate2dView(true);
        // The toolpaths keep their moves: only their depths are checked against the new block,
        // with the notice forced when the material's size, datum, units or Z zero changed.
        const bool main = now.width != m_opened.width || now.height != m_opened.height ||
                          now.datumCode != m_opened.datumCode || now.offsetUsed != m_opened.offsetUsed ||
                          (now.offsetUsed && (now.offsetX != m_opened.offsetX || now.offsetY != m_opened.offsetY)) ||
                          now.scaleContents != m_opened.scaleContents || now.unitsMM != m_opened.unitsMM;
        // Thickness matters only if Z zero was not at the surface on opening. With Z zero at the
        // surface, going from 10 to 12 thick does not count as a Z change.
        const bool zChange =
            now.zAtSurface != m_opened.zAtSurface || (!m_opened.zAtSurface && now.thickness != m_opened.thickness);
        if (checkDepths)
            job->GetToolpathManager().CheckDepthsAgainstMaterial(main || zChange);
    }
    return now.offsetUsed != m_opened.offsetUsed ||
           (now.offsetUsed && (now.offsetX != m_opened.offsetX || now.offsetY != m_opened.offsetY)) ||
           now.datumCode != m_opened.datumCode;
}

void uiJobDatumForm::RevertJob()
{
    if (Busy() || !m_state.jobBlock)
        return;
    // A pending offset edit is dropped first, as its timer would otherwise apply the typed value
    // again after the job has been restored.
    KillOffsetTimer();
    Unregister();
    utWorkingFlag scope(&Busy());
    ::RevertJob(m_state, JobTarget());
}

void uiJobDatumForm::OnOK()
{
    // Stopping the timer loses no typed offset, because the snapshot in CommitToJob reads the
    // fields itself.
    KillOffsetTimer();
    if (Busy() || !m_state.jobBlock)
        return;
    Unregister();
    const bool datumMoved = CommitToJob();
    if (KorvaneCadDoc* job = OpenJob()) {
        // Bounds are invalidated on every OK, but the diced panels are reset only when the datum
        // moved.
        job->GetToolpathManager().InvalidateAllBounds();
        if (datumMoved)
            job->GetToolpathManager().ResetDicedPanelManager();
    }
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanging);
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanged);
    // A command of 0 means that nothing follows the form.
    if (m_options.commandAfterClose)
        PostMainWindowCommand(m_options.commandAfterClose);
}

void uiJobDatumForm::OnCancel()
{
    RevertJob();
    if (m_options.commandAfterClose)
        PostMainWindowCommand(m_options.commandAfterClose);
}

// Draws the datum marker from the edited block, in the pass after the normal drawing and only if
// the block has a size.
bool uiJobDatumForm::OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before)
{
    if (document && view && !before && !m_state.edited.GetBox().isUnset())
        view->DrawMarker(m_state.edited.GetXYOriginPoint(), 4, 0x000000, false, true, kMarkerFill);
    return false;
}
