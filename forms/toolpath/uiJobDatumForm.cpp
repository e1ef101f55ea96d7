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

bool OffsetUsed(const gePoint2& p) { return std::fabs(p.x) > kOffsetShown || std::fabs(p.y) > kOffsetShown; }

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

int uiJobDatumForm::AddDatumControls(utDialogTemplate& t, int y, bool units)
{
    using Kind = utControlKind;
    t.Add(Kind::GroupBox, DatumGroup, {2, y, t.cx - 4, 84});
    t.Add(Kind::Static, DatumHeading, {6, y + 4, 100, 8}, kDatumTexts + 1, utControlStyle::Bold);
    for (int code = 0; code < 5; ++code)
        t.Add(Kind::RadioButton, DatumRadio0 + code, {6 + 30 * code, y + 16, 28, 10}, 0,
              code == 0 ? utControlStyle::Group : 0);
    for (int id = 998; id <= 1002; ++id)
        t.AddImage(id, {6 + 30 * (id - 998), y + 28, 20, 20});
    t.Add(Kind::CheckBox, UseOffset, {6, y + 52, 100, 10}, kDatumTexts + 2);
    t.Add(Kind::Static, OffsetXLabel, {6, y + 68, 10, 8}, kDatumTexts + 3);
    t.Add(Kind::Edit, OffsetX, {18, y + 66, 50, 12}, 0, utControlStyle::Number);
    t.Add(Kind::Static, OffsetYLabel, {76, y + 68, 10, 8}, kDatumTexts + 4);
    t.Add(Kind::Edit, OffsetY, {88, y + 66, 50, 12}, 0, utControlStyle::Number);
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
    constexpr int kWidth = 40, kHeight = 30, kLeft = 4, kTop = 4, kRight = 35, kBottom = 25;
    struct Picture {
        int id, x, y; // the datum's pixel, from the top left
    } const pictures[] = {{998, kLeft, kBottom},
                          {999, kRight, kBottom},
                          {1000, (kLeft + kRight) / 2, (kTop + kBottom) / 2},
                          {1001, kLeft, kTop},
                          {1002, kRight, kTop}};
    for (const Picture& picture : pictures) {
        if (FindBitmapResource(picture.id))
            continue;
        utBitmapResource bitmap;
        bitmap.width = kWidth;
        bitmap.height = kHeight;
        bitmap.bits.assign(std::size_t(kWidth) * kHeight * 4, 0);
        auto put = [&bitmap](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
            if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
                return;
            // Bottom row first, blue, green, red, alpha.
            std::uint8_t* p = &bitmap.bits[(std::size_t(kHeight - 1 - y) * kWidth + x) * 4];
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        };
        for (int y = kTop; y <= kBottom; ++y)
            for (int x = kLeft; x <= kRight; ++x) {
                const bool edge = x == kLeft || x == kRight || y == kTop || y == kBottom;
                if (edge)
                    put(x, y, 90, 60, 30);
                else
                    put(x, y, 222, 184, 135);
            }
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                put(picture.x + dx, picture.y + dy, 255, 0, 0);
        RegisterBitmapResource(picture.id, std::move(bitmap));
    }
}

std::uint8_t& uiJobDatumForm::Busy()
{
    static std::uint8_t busy = 0;
    return busy;
}

uiJobDatumForm::uiJobDatumForm(int templateId, mcMaterialBlock* block, const Options& options)
    : utTaskPanelDlg(templateId), m_options(options), m_state(block)
{
    DeclareFormClass("uiJobDatumForm");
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
        utWorkingFlag scope(&Busy());
        m_state.scaleContents = !m_state.scaleContents;
        ApplyChange(kJobChangeScaleContents);
    });
    MapCommand(Ok, [this] { OnOK(); });
    MapCommand(Cancel, [this] { OnCancel(); });
}

uiJobDatumForm::~uiJobDatumForm()
{
    KillOffsetTimer();
    if (KorvaneCadDoc* job = OpenJob())
        job->Invalidate2dView(true);
    ChangeJobDatumFormCount(-1);
}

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

double uiJobDatumForm::ReadOffset(int id, double fallback) const
{
    utDataExchange dx(Window(), true);
    double value = fallback;
    dx.Text(id, value);
    return dx.Failed() || !std::isfinite(value) ? fallback : value;
}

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
    const gePoint2 offset(m_xEdited ? ReadOffset(OffsetX, datum.x) : datum.x,
                          m_yEdited ? ReadOffset(OffsetY, datum.y) : datum.y);
    const bool mm = m_options.showUnits ? w.GetCheck(MillimetresRadio) == 1 : edited.IsInMM();
    edited.SetBlock(mm, edited.GetWidth(), edited.GetHeight(), edited.Thickness(), m_datumCode, offset,
                    edited.GetZOrigin());
}

bool uiJobDatumForm::UpdateControls()
{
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
    if (m_state.edited.GetBox().isUnset()) {
        m_datumCode = 0;
        w.SetCheck(UseOffset, 0);
    }
    UpdateControls();
    m_opened = TakeSnapshot();
    if (uiJobTarget* target = JobTarget())
        m_state.vectorExtentsAtOpen = target->GetVectorExtents();
    Register();
    return true;
}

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
        KorvaneCadDoc* job = OpenJob();
        cmCompositeUpdateLock lock(job ? job->GetModelManager() : nullptr, false, false);
        applied = ApplyToJob(m_state, kind, target);
    }
    if (!applied) {
        utDataExchange load(Window(), false);
        DoDataExchange(load);
        UpdateControls();
    }
    if (target)
        target->ZoomToMaterial(kZoomMargin);
    return applied;
}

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
    m_timer = 0;
    if (IsWorking()) {
        m_timer = GetTimerHost().StartTimer(kOffsetDelayMs, false, [this] { OnOffsetTimer(); });
        return;
    }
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
    if (!m_options.unitsChangeable || Busy() || m_state.edited.IsInMM() == toMM)
        return;
    utDataExchange dx(Window(), true);
    DoDataExchange(dx);
    ApplyChange(kJobChangeUnits);
    utDataExchange load(Window(), false);
    DoDataExchange(load);
    OnUnitsChanged();
}

bool uiJobDatumForm::CommitToJob(bool checkDepths)
{
    if (Busy() || !m_state.jobBlock)
        return false;
    uiJobSetupSnapshot now;
    {
        utWorkingFlag scope(&Busy());
        now = TakeSnapshot();
    }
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
    KillOffsetTimer();
    Unregister();
    utWorkingFlag scope(&Busy());
    ::RevertJob(m_state, JobTarget());
}

void uiJobDatumForm::OnOK()
{
    KillOffsetTimer();
    if (Busy() || !m_state.jobBlock)
        return;
    Unregister();
    const bool datumMoved = CommitToJob();
    if (KorvaneCadDoc* job = OpenJob()) {
        job->GetToolpathManager().InvalidateAllBounds();
        if (datumMoved)
            job->GetToolpathManager().ResetDicedPanelManager();
    }
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanging);
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanged);
    if (m_options.commandAfterClose)
        PostMainWindowCommand(m_options.commandAfterClose);
}

void uiJobDatumForm::OnCancel()
{
    RevertJob();
    if (m_options.commandAfterClose)
        PostMainWindowCommand(m_options.commandAfterClose);
}

bool uiJobDatumForm::OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before)
{
    if (document && view && !before && !m_state.edited.GetBox().isUnset())
        view->DrawMarker(m_state.edited.GetXYOriginPoint(), 4, 0x000000, false, true, kMarkerFill);
    return false;
}
