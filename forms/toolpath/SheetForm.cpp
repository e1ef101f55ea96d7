/*
 * Runs the job setup form for a new job, a job without material and an existing job.
 * ArgumentsForOpenJob picks the case, the constructor reads the remembered choices and
 * OnInitDialog fills the controls. Edits go into the state's edited block through DoDataExchange;
 * timers carry them to the job while the form is open. OnOK commits the edited block and OnCancel
 * puts the opening one back, and both stop the timers first and end in CloseForm, which deletes
 * the form. Resolution, material and colour live in static values that outlast a single form.
 */
#include "forms/toolpath/SheetForm.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "cad/kcCadLayerManager.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "output/mcSimulationController.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"

namespace {

// The remembered choices of a new job: read when the form opens, written when a new job is made.
constexpr const char* kResolutionKey = KorvaneNewJobDescription::kResolutionKey;
static_assert(std::string_view(SheetForm::kSection) == KorvaneNewJobDescription::kResolutionSection,
              "a new job reads its resolution where the form writes it");
constexpr const char* kMaterialIndexKey = "MaterialIndex";
struct ColourKey {
    const char* key;
    int shift; // of the channel in the 0x00BBGGRR colour
};
constexpr ColourKey kColourKeys[] = {{"MaterialColourRed", 0}, {"MaterialColourGreen", 8}, {"MaterialColourBlue", 16}};

// Shared by both timers: the refresh after opening and the wait after typing a size.
constexpr int kDelayMs = 1000;
constexpr unsigned kMillimetres = 125;
constexpr unsigned kInches = 126;
constexpr double kZoomMargin = 0.1;
// Resolution entries: levels 0-2, and 3-4 when offered.
constexpr unsigned kResolutionText = utTemplateTextId(SheetForm::kTemplateId, 20);
// The material list's first entry: the solid colour of the picker.
constexpr unsigned kSolidColourEntry = 598;

uiJobDatumForm::Options DatumOptions(const SheetForm::Arguments& a)
{
    uiJobDatumForm::Options o;
    o.showDatumImages = true;
    o.allowScalingContents = a.allowScalingContents;
    o.showUnits = true;
    o.unitsChangeable = a.unitsChangeable;
    o.scaleOnUnitsChange = a.scaleOnUnitsChange;
    return o;
}

// Null when no document is active or when the active one is of another type, so callers test the
// result.
KorvaneCadDoc* OpenJob() { return dynamic_cast<KorvaneCadDoc*>(GetActiveDocument()); }

// The comparison already rejects NaN; isfinite is there for infinity.
bool Positive(double v) { return v > 0.0 && std::isfinite(v); }

// A new job's block read from damaged settings (a size of no number or not above 0) starts as
// the empty section's 250 x 250 x 10 mm (10 x 10 x 0.5 inch) block in its units.
mcMaterialBlock* MendNewJobBlock(mcMaterialBlock* block, bool newJob)
{
    // One bad size is enough to replace all three: 300 x 0 x 10 mm becomes 250 x 250 x 10 mm. The
    // block is changed in place and the same pointer is returned, null included.
    if (!newJob || !block ||
        (Positive(block->GetWidth()) && Positive(block->GetHeight()) && Positive(block->Thickness())))
        return block;
    const bool mm = block->IsInMM();
    block->SetBlock(mm, mm ? 250.0 : 10.0, mm ? 250.0 : 10.0, mm ? 10.0 : 0.5, mcMaterialBlock::XYLowerLeft, {0, 0},
                    mcMaterialBlock::ZSurface);
    return block;
}

} // namespace

SheetForm::Arguments SheetForm::ArgumentsForOpenJob()
{
    Arguments a;
    KorvaneCadDoc* job = OpenJob();
    // The order of the tests matters: a job without layers counts as new even if its material is
    // already defined.
    if (!job || job->GetLayers().GetLayers().empty()) {
        a.newJob = true;
        a.doNotMarkModified = true;
        return a;
    }
    if (!job->HasDefinedMaterial()) {
        a.openedWithoutMaterial = true;
        a.allowScalingContents = job->GetLayers().GetObjectCount() > 0;
        return a;
    }
    a.scaleOnUnitsChange = true;
    a.allowScalingContents = true;
    return a;
}

int& SheetForm::ResolutionLevel()
{
    static int level = 0;
    return level;
}

int& SheetForm::MaterialIndex()
{
    // A function-local static keeps its value for the rest of the program run, and the returned
    // reference lets callers write to it directly.
    static int index = 6;
    return index;
}

std::uint32_t& SheetForm::MaterialColour()
{
    static std::uint32_t colour = kDefaultMaterialColour;
    return colour;
}

KorvaneModelManager* SheetForm::Models()
{
    KorvaneCadDoc* job = OpenJob();
    return job ? job->GetModelManager() : nullptr;
}

// The block is mended inside the base's argument list, so the base class receives usable sizes
// from the start.
SheetForm::SheetForm(mcMaterialBlock* block, const Arguments& arguments)
    : uiJobDatumForm(kTemplateId, MendNewJobBlock(block, arguments.newJob), DatumOptions(arguments)),
      m_arguments(arguments)
{
    DeclareFormClass("SheetForm");
    SetJobSetupOpen(true);
    ResolutionLevel() = ProfileGetInt(kSection, kResolutionKey, ResolutionLevel());
    MaterialIndex() = ProfileGetInt(kSection, kMaterialIndexKey, MaterialIndex());
    // The colour as it stands supplies the default for each channel that has no stored value, so
    // it is read before the loop and replaced after it.
    const std::uint32_t colour = MaterialColour();
    std::uint32_t read = 0;
    for (const ColourKey& channel : kColourKeys) {
        const int value = ProfileGetInt(kSection, channel.key, int((colour >> channel.shift) & 0xFF));
        // The clamp keeps a channel inside its eight bits: a stored 300 becomes 255 instead of
        // spilling into the next channel.
        read |= std::uint32_t(std::clamp(value, 0, 255)) << channel.shift;
    }
    MaterialColour() = read;
    MapCommand(Width, utNotify::EditChange, [this] { OnSizeEdited(true); });
    MapCommand(Height, utNotify::EditChange, [this] { OnSizeEdited(false); });
    MapCommand(Thickness, utNotify::EditChange, [this] { m_thicknessTyped = true; });
    for (int radio : {SurfaceRadio, BedRadio})
        MapCommand(radio, [this] {
            // Has to be set before the exchange, which otherwise keeps a middle Z origin in spite
            // of the radio just picked.
            m_zPicked = true;
            utDataExchange dx(Window(), true);
            DoDataExchange(dx);
        });
    MapCommand(Resolution, utNotify::SelChange, [this] { ResolutionLevel() = Window().GetCurSel(Resolution); });
    MapCommand(Material, utNotify::SelChange, [this] {
        // No selection reads as a negative index and becomes 0, the solid colour.
        MaterialIndex() = std::max(0, Window().GetCurSel(Material));
        ApplyMaterialAppearance();
    });
    MapCommand(Colour, [this] { OnColourChosen(); });
}

SheetForm::~SheetForm()
{
    // The timer callbacks hold a pointer to this form, so none may be left running once it is
    // gone.
    KillTimers();
    SetJobSetupOpen(false);
}

bool SheetForm::ReadField(int id, double& value) const
{
    // Uses an exchange of its own, so a field that fails to read does not mark the caller's
    // exchange as failed. The output is written on success alone; on failure the caller keeps the
    // value it started with.
    utDataExchange dx(Window(), true);
    double read = 0.0;
    dx.Text(id, read);
    if (dx.Failed() || !std::isfinite(read))
        return false;
    value = read;
    return true;
}

bool SheetForm::SizeIsValid() const
{
    double w = 0.0, h = 0.0;
    return ReadField(Width, w) && ReadField(Height, h) && w > 0.0 && h > 0.0;
}

void SheetForm::DoDataExchange(utDataExchange& dx)
{
    uiJobDatumForm::DoDataExchange(dx);
    utIDialogWindow& w = Window();
    mcMaterialBlock& edited = MutableState().edited;
    if (!dx.IsSaving()) {
        const bool surface = edited.GetZOrigin() == mcMaterialBlock::ZSurface;
        w.SetCheck(SurfaceRadio, surface ? 1 : 0);
        w.SetCheck(BedRadio, surface ? 0 : 1);
        SetImageState(ZSurfaceImage, surface ? 1 : 0);
        SetImageState(ZBedImage, surface ? 0 : 1);
        // An inch value needs the extra digit for similar fineness: 0.0001 inch is 0.00254 mm,
        // close to the 0.001 mm step of the metric display.
        const int decimals = edited.IsInMM() ? 3 : 4;
        w.SetControlText(Thickness, FormatDouble(edited.Thickness(), 0, decimals, 1));
        w.SetControlText(Width, FormatDouble(edited.GetWidth(), 0, decimals, 1));
        w.SetControlText(Height, FormatDouble(edited.GetHeight(), 0, decimals, 1));
        // Cleared after the three texts are written, so that a change notice raised by writing
        // them does not count as typing.
        m_widthTyped = m_heightTyped = m_thicknessTyped = false;
        w.SetCheck(ScaleContents, State().scaleContents ? 1 : 0);
        if (w.GetCount(Material) > 0)
            w.SetCurSel(Material, MaterialIndex());
        w.SetColour(Colour, MaterialColour());
        return;
    }
    // The list has no entries until FillMaterialList has run; an exchange before that must leave
    // the remembered index alone.
    if (w.GetCount(Material) > 0 && w.GetCurSel(Material) >= 0)
        MaterialIndex() = w.GetCurSel(Material);
    MaterialColour() = w.GetColour(Colour);
    const bool surface = w.GetCheck(SurfaceRadio) == 1;
    SetImageState(ZSurfaceImage, surface ? 1 : 0);
    SetImageState(ZBedImage, surface ? 0 : 1);
    // Only typed fields replace the block's values: a stored 299.99999 survives a field that
    // shows it rounded.
    double width = edited.GetWidth(), height = edited.GetHeight(), thickness = edited.Thickness();
    if (m_widthTyped)
        ReadField(Width, width);
    if (m_heightTyped)
        ReadField(Height, height);
    if (m_thicknessTyped)
        ReadField(Thickness, thickness);
    // A middle Z origin shows as the bed radio but stays in the middle until a radio is picked.
    int zCode = surface ? mcMaterialBlock::ZSurface : mcMaterialBlock::ZBottom;
    if (!m_zPicked && edited.GetZOrigin() == mcMaterialBlock::ZMiddle)
        zCode = mcMaterialBlock::ZMiddle;
    // SetBlock replaces the whole block, so units, XY origin and datum point are handed back
    // unchanged. With the origin at the lower left on (0, 0), going from 300 to 400 wide leaves
    // that corner where it is. A block with an unset box gets (0, 0).
    const gePoint2 datum = edited.GetBox().isUnset() ? gePoint2(0.0, 0.0) : edited.GetXYOriginPoint();
    edited.SetBlock(edited.IsInMM(), width, height, thickness, edited.GetXYOrigin(), datum, zCode);
    MutableState().scaleContents = w.GetCheck(ScaleContents) == 1;
}

bool SheetForm::UpdateControls()
{
    // The flag stops a nested call if updating the controls leads back here. False tells the
    // caller that nothing was updated.
    if (m_updating || !HasWindow())
        return false;
    m_updating = true;
    uiJobDatumForm::UpdateControls();
    utIDialogWindow& w = Window();
    w.EnableControl(ScaleHeading, GetOptions().allowScalingContents);
    w.EnableControl(ScaleContents, GetOptions().allowScalingContents);
    w.EnableControl(Ok, SizeIsValid());
    m_updating = false;
    return true;
}

void SheetForm::OnUnitsChanged()
{
    const std::string units = LoadStringId(State().edited.IsInMM() ? kMillimetres : kInches);
    for (int id : {ThicknessUnits, WidthUnits, HeightUnits})
        Window().SetControlText(id, units);
}

bool SheetForm::OnInitDialog()
{
    // An existing job shows the appearance and the resolution its relief has. Its resolution may
    // change only while the working relief holds no height: remaking it would drop them.
    m_resolutionChangeable = true;
    // This comes before the base's set-up, so the controls are first filled with the relief's own
    // appearance and not with the remembered one. For a new job the block is skipped and the
    // remembered choices stand.
    if (KorvaneModelManager* models = m_arguments.newJob ? nullptr : Models()) {
        MaterialColour() = models->GetDefaultColour();
        MaterialIndex() = std::max(0, mcSimulationController::FindMaterial(models->GetTextureFileName()));
        const rlfDrawableRelief* working = models->GetWorkingModel();
        ResolutionLevel() = models->GetWorkingResolutionLevel();
        // A job without a working relief also gets a locked resolution list.
        m_resolutionChangeable = working && working->IsTransparent();
    }
    if (!uiJobDatumForm::OnInitDialog())
        return false;
    utIDialogWindow& w = Window();
    OnUnitsChanged();
    UpdateControls();
    if (KorvaneCadDoc* job = OpenJob()) {
        (void)job;
        RestartTimer(kRefreshTimer);
    }
    // The two finer levels are offered with Shift held, or when the current level is already one
    // of them, so that it can be shown. A level of 7 gives a list of five and then falls back to
    // 0, as a negative one does.
    const int levels = (IsKeyDown(kKeyShift) || ResolutionLevel() > 2) ? 5 : 3;
    w.ResetContent(Resolution);
    for (int level = 0; level < levels; ++level)
        w.AddString(Resolution, LoadStringId(kResolutionText + unsigned(level)));
    if (ResolutionLevel() < 0 || ResolutionLevel() >= levels)
        ResolutionLevel() = 0;
    w.SetCurSel(Resolution, ResolutionLevel());
    w.EnableControl(ResolutionHeading, m_resolutionChangeable);
    w.EnableControl(Resolution, m_resolutionChangeable);
    FillMaterialList();
    // Puts the remembered appearance on the new job's relief. An existing job needs no such step,
    // as the values were just read from its relief.
    if (m_arguments.newJob)
        ApplyMaterialAppearance();
    if (!GetOptions().allowScalingContents) {
        // Without the scale-contents group the controls below it close the gap.
        const utRect scale = w.GetControlRect(ScaleGroup);
        const utRect next = w.GetControlRect(AppearanceGroup);
        for (int id : {int(ScaleGroup), int(ScaleHeading), int(ScaleContents)})
            w.ShowControl(id, false);
        // The gap is the distance between the tops of the two groups: with 150 and 180, each
        // control listed below moves up by 30. Top and bottom shift by the same amount, which
        // keeps the control's height.
        const int up = next.top - scale.top;
        if (up > 0)
            for (int id : {int(AppearanceGroup), int(ResolutionHeading), int(Resolution), int(MaterialHeading),
                           int(Material), int(ColourLabel), int(Colour), int(Ok), int(Cancel)}) {
                utRect r = w.GetControlRect(id);
                r.top -= up;
                r.bottom -= up;
                w.MoveControl(id, r);
            }
    }
    return true;
}

void SheetForm::FillMaterialList()
{
    utIDialogWindow& w = Window();
    w.ResetContent(Material);
    // The solid colour must go in first, because index 0 stands for it throughout the form.
    w.AddString(Material, LoadStringId(kSolidColourEntry));
    mcSimulationController::FillMaterialCombo(w, Material, false, {});
    // A remembered index can lie beyond the end when fewer materials are listed now than when it
    // was stored.
    if (MaterialIndex() < 0 || MaterialIndex() >= w.GetCount(Material))
        MaterialIndex() = 0;
    w.SetCurSel(Material, MaterialIndex());
    w.SetColour(Colour, MaterialColour());
    const bool solid = MaterialIndex() == 0;
    w.EnableControl(ColourLabel, solid);
    w.EnableControl(Colour, solid);
}

void SheetForm::ApplyMaterialAppearance()
{
    utIDialogWindow& w = Window();
    // The index is repaired before it is used below to fetch the entry's text.
    if (MaterialIndex() < 0 || MaterialIndex() >= w.GetCount(Material)) {
        MaterialIndex() = 0;
        w.SetCurSel(Material, 0);
    }
    const bool solid = MaterialIndex() == 0;
    w.EnableControl(ColourLabel, solid);
    w.EnableControl(Colour, solid);
    KorvaneModelManager* models = Models();
    // The controls are already up to date at this point, so without an open job the form still
    // shows the right state. The busy flag keeps a nested call, or one made during OnOK's
    // exchange, from changing the relief.
    if (!models || m_busy)
        return;
    m_busy = true;
    if (solid) {
        models->SetDefaultColour(MaterialColour());
        models->SetTextureFileName({});
    } else {
        models->SetTextureFileName(w.GetItemText(Material, MaterialIndex()));
    }
    m_busy = false;
}

void SheetForm::OnColourChosen()
{
    // The picked colour is remembered in either case but reaches the relief only while the solid
    // entry is chosen.
    MaterialColour() = Window().GetColour(Colour);
    if (MaterialIndex() == 0)
        ApplyMaterialAppearance();
}

void SheetForm::OnSizeEdited(bool width)
{
    (width ? m_widthTyped : m_heightTyped) = true;
    // The OK button follows each keystroke at once, while the size itself waits for the timer.
    // Typing 120 restarts the timer three times and applies the size once, a second after the last
    // digit.
    UpdateControls();
    RestartTimer(kSizeTimer);
}

void SheetForm::RestartTimer(int which)
{
    // The reference selects the member that holds this timer's id, where 0 means none is running.
    // Ending the running one first leaves at most one timer of each kind.
    int& id = which == kRefreshTimer ? m_refreshTimer : m_sizeTimer;
    if (id)
        GetTimerHost().KillTimer(id);
    id = GetTimerHost().StartTimer(kDelayMs, false, [this, which] { OnTimer(which); });
}

void SheetForm::KillTimers()
{
    // Zeroing the ids makes a repeated call harmless; OnOK and OnCancel call this, and the
    // destructor does so again.
    for (int* id : {&m_refreshTimer, &m_sizeTimer}) {
        if (*id)
            GetTimerHost().KillTimer(*id);
        *id = 0;
    }
}

void SheetForm::OnTimer(int which)
{
    (which == kRefreshTimer ? m_refreshTimer : m_sizeTimer) = 0;
    // While other work is going on the change is put off by another full delay instead of being
    // dropped.
    if (IsWorking()) {
        RestartTimer(which);
        return;
    }
    ApplyChange(which == kRefreshTimer ? kJobChangeRefresh : kJobChangeSize);
    // With a width or height that cannot be used, the job block keeps its last content.
    if (SizeIsValid() && State().jobBlock)
        *MutableState().jobBlock = State().edited;
}

void SheetForm::OnOK()
{
    // A pending size change must not fire in the middle of the commit. Nothing typed is lost,
    // since the exchange below reads the fields again.
    KillTimers();
    if (m_busy || !State().jobBlock || !SizeIsValid())
        return;
    {
        m_busy = true;
        utDataExchange dx(Window(), true);
        DoDataExchange(dx);
        *MutableState().jobBlock = State().edited;
        m_busy = false;
    }
    KorvaneCadDoc* job = OpenJob();
    // Both values are taken before CommitToJob: the flag to restore it for a new job, the snapshot
    // to compare sizes.
    const bool wasModified = job && job->IsModified();
    const uiJobSetupSnapshot opened = SnapshotAtOpen();
    const bool datumMoved = CommitToJob();
    mcMaterialBlock& block = *MutableState().jobBlock;
    // Compared with the size at opening, because the timer may have changed the block already:
    // opened at 300, set to 400 while typing, and OK still sees a change.
    const bool sizeChanged = block.GetWidth() != opened.width || block.GetHeight() != opened.height;
    ApplyResolution(sizeChanged || datumMoved);
    if (job) {
        // A resized or re-placed job drops its tiling; the toolpaths' bounds follow the block.
        job->GetToolpathManager().InvalidateAllBounds();
        if (datumMoved || sizeChanged)
            job->GetToolpathManager().ResetDicedPanelManager();
        // A new job's setup is not an edit of it.
        if (m_arguments.doNotMarkModified)
            job->SetModifiedFlag(wasModified);
        job->SetInt("PlateOrCylinder", 0);
    }
    ProfileSetInt(kSection, "PlateOrCylinder", 0);
    if (m_arguments.newJob) {
        // Levels 3 and 4 are left out, so the stored key keeps its previous value and the choice
        // does not carry over to later new jobs.
        if (ResolutionLevel() < 3)
            ProfileSetInt(kSection, kResolutionKey, ResolutionLevel());
        block.WriteParameters(kNewFileSection);
        ProfileSetInt(kSection, kMaterialIndexKey, MaterialIndex());
        // The reverse of the reading in the constructor: for 0x327878 the shift by 16 leaves 0x32,
        // so 50 is stored for blue.
        for (const ColourKey& channel : kColourKeys)
            ProfileSetInt(kSection, channel.key, int((MaterialColour() >> channel.shift) & 0xFF));
    }
    if (m_arguments.newJob) {
        // The job layout takes over from the start page: fit the view, apply the saved layout,
        // and the new job's toolpaths start from the position defaults.
        PostMainWindowCommand(m_arguments.commandAfterOk);
        PostMainWindowCommand(kApplyWindowLayout);
        mcToolpathPosData::ReadProgramDefaults();
    }
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanging);
    kcAppMonitor::NotifyAll(kcAppMonitor::JobSetupChanged);
    if (!m_arguments.newJob) {
        if (m_arguments.openedWithoutMaterial)
            PostMainWindowCommand(kApplyWindowLayout);
        // For an existing job a command of 0 means that there is nothing to post.
        if (m_arguments.commandAfterOk)
            PostMainWindowCommand(m_arguments.commandAfterOk);
    }
    // Has to stay the last statement, as the form no longer exists when it returns.
    CloseForm(true);
}

void SheetForm::ApplyResolution(bool blockMoved)
{
    KorvaneModelManager* models = Models();
    // A locked resolution ends here, which protects the heights of an existing relief even if the
    // level values differ.
    if (!models || !m_resolutionChangeable)
        return;
    // A new job's relief follows its block too; an existing job's only a new level.
    if (models->GetWorkingResolutionLevel() != ResolutionLevel() || (m_arguments.newJob && blockMoved))
        models->SetWorkingResolution(KorvaneModelManager::GetModelResolutionCellCount(ResolutionLevel()));
}

void SheetForm::OnCancel()
{
    KillTimers();
    // RevertJob undoes the live changes on the job first; the block then gets back the content it
    // had at opening.
    if (!m_busy && State().jobBlock) {
        RevertJob();
        *MutableState().jobBlock = State().opening;
    }
    KorvaneCadDoc* job = OpenJob();
    if (m_arguments.newJob || m_arguments.openedWithoutMaterial) {
        // Cancelling the setup of a new job (or of one opened without material) closes it.
        if (m_arguments.newJob && State().jobBlock)
            *MutableState().jobBlock = mcMaterialBlock();
        // Cleared before the close command is posted, so that the close finds a job without
        // unsaved changes.
        if (job)
            job->SetModifiedFlag(false);
        PostMainWindowCommand(kCloseFile);
    } else if (job) {
        job->ZoomToMaterial(kZoomMargin);
    }
    CloseForm();
}

void SheetForm::CloseForm(bool accepted)
{
    IKorvaneAppShell& shell = GetAppShell();
    // Copied to a local because the members are gone once RemoveForm has deleted the form; the
    // code after it uses nothing but locals and the parameter.
    const bool newJob = m_arguments.newJob;
    if (KorvaneAppToolbox* toolbox =
            shell.GetToolbox(newJob ? IKorvaneAppShell::Toolbox::StartPage : IKorvaneAppShell::Toolbox::Drawing))
        toolbox->RemoveForm(); // deletes this form
    // An existing job gets its drawing toolbox back after OK and Cancel alike. A cancelled new job
    // takes neither branch; the close command posted by OnCancel deals with it.
    if (!newJob)
        shell.BuildDrawingToolbox();
    else if (accepted)
        shell.ShowStartPage(false); // the new job takes over from the start page
}
