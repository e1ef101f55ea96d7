/*
 * Carries out the program's menu and toolbar commands. A sorted table joins each command id to a
 * rule and a handler; Register turns its rows into entries of the command map, with small side
 * tables serving the toolpath forms and web pages. A handler usually checks that the program is
 * idle and a job is open, then works through the application object, the toolpath manager or the
 * machine list. Forms are made by the form factory and handed to a toolbox, which takes ownership.
 * Windows the program supplies, such as the about box, are reached through hooks that may be
 * unset.
 */
#include "app/KorvaneAppCommands.h"

#include <algorithm>
#include <filesystem>

#include "app/CommandRouter.h"
#include "app/KorvaneApp.h"
#include "app/KorvaneIdentity.h"
#include "app/KorvaneOptions.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3dDocumentView.h"
#include "document/kcCadTool.h"
#include "document/kcClipboard.h"
#include "document/kcFormNames.h"
#include "document/kwmState.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utLanguageFiles.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "output/mcMaterialSetup.h"
#include "output/mcSimulationController.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMachineList.h"

namespace {

using C = KorvaneAppCommands;
using R = KorvaneAppCommands::Rule;

// Virtual-key codes of the shortcuts.
constexpr uint32_t kKeyPageUp = 0x21, kKeyPageDown = 0x22;
// F1 is code 0x70 and the function keys follow each other, so kKeyF(2) is 0x71 and kKeyF(12) is
// 0x7B. The count starts at 1.
constexpr uint32_t kKeyF(int n) { return 0x70 + uint32_t(n - 1); }

// Key, Shift, Ctrl, command (utAccelerator's order).
constexpr utAccelerator kAccelerators[] = {
    {'Z', 0, 1, 57643},          {'Y', 0, 1, 57644},        {kKeyPageDown, 0, 0, 57651}, {kKeyPageDown, 0, 1, 57651},
    {kKeyPageDown, 1, 1, 57651}, {kKeyPageUp, 0, 0, 57652}, {kKeyPageUp, 0, 1, 57652},   {kKeyPageUp, 1, 1, 57652},
    {kKeyF(2), 0, 0, 32918},     {kKeyF(3), 0, 0, 32917},   {kKeyF(4), 0, 0, 33151},     {kKeyF(6), 0, 0, 33047},
    {kKeyF(6), 1, 0, 33047},     {kKeyF(6), 0, 1, 33047},   {kKeyF(8), 0, 0, 33189},     {kKeyF(9), 0, 0, 32938},
    {kKeyF(11), 0, 0, 32974},    {kKeyF(12), 0, 0, 32915},  {'L', 0, 1, 33259},
};

// A toolpath form opener: the form's class, how it is made, and the group, caption and icon it
// is shown with (0: the form's own template id).
struct Opener {
    // The id must also have a row in kRows with a null handler, since Register walks kRows and
    // looks here only for such rows.
    int command;
    const char* formClass;
    int mode; // -1: 1 unless Ctrl is held (the chamfer form)
    // Only group and icon fall back to the made form's template id when 0; a caption of 0 is
    // passed on as it is. Command 32896, for example, is shown with caption 0 and its template id
    // as icon.
    int group, caption, icon;
};
// A new toolpath form needs an entry here and a row in kRows. With the row alone, Register would
// take the command for a help document.
constexpr Opener kOpeners[] = {
    {32894, kcForms::uiChamfrelForm.className, -1, kcForms::uiChamfrelForm.templateId, 117, 250},
    {32896, kcForms::uiProfileMachineForm.className, 1, kcForms::uiProfileMachineForm.templateId, 0, 0},
    {33029, kcForms::uiPocketMachineForm.className, 1, kcForms::uiPocketMachineForm.templateId, 0, 277},
    {33059, kcForms::uiTextureForm.className, 1, kcForms::uiTextureForm.templateId, 333, 274},
    {33067, kcForms::uiDrillForm.className, 1, kcForms::uiDrillForm.templateId, 355, 278},
    {33137, kcForms::uiQuickEngraveDialog.className, 1, kcForms::uiQuickEngraveDialog.templateId, 497, 427},
    {33203, kcForms::uiFinishMachineForm.className, 1, kcForms::uiFinishMachineForm.templateId, 572, 530},
    {33213, kcForms::uiRoughMachineForm.className, 1, kcForms::uiRoughMachineForm.templateId, 575, 531},
    {33239, kcForms::uiInlayForm.className, 1, kcForms::uiInlayForm.templateId, 687, 562},
    {33241, kcForms::uiBevelCarveForm.className, 1, kcForms::uiBevelCarveForm.templateId, 703, 564},
    {33243, kcForms::uiFlutingForm.className, 1, kcForms::uiFlutingForm.templateId, 707, 565},
};
// The template id serves the position form twice, as its group and as its icon, wherever it is
// shown.
constexpr int kPositionGroup = kcForms::ToolpathPosForm.templateId, kPositionCaption = 123;

// The toolpaths toolbox's material setup, which posts the command after its OK (0: none).
std::unique_ptr<utTaskPanelDlg> MakePositionForm(int commandAfterClose)
{
    // Only the follow-up command is set, the document and mode keep their defaults.
    // OpenToolpathForm passes the command it was asked for and RecalculateAllToolpaths passes its
    // own 33129, so that the interrupted command runs again once the position is settled.
    kcFormArguments arguments;
    arguments.commandAfterClose = commandAfterClose;
    return MakeForm(kcForms::ToolpathPosForm.className, arguments);
}

// The fields are the form's class, then the group, caption and icon it is shown with. Unlike in
// kOpeners, nothing falls back on a template id here, so the group is written out.
constexpr C::PanelForm kSummaryForm{kcForms::ToolpathSummaryForm.className, kcForms::ToolpathSummaryForm.templateId,
                                    182, 231};
constexpr C::PanelForm kSaveForm{kcForms::ToolpathSaveForm.className, kcForms::ToolpathSaveForm.templateId, 142, 207};
constexpr C::PanelForm kTabForm{kcForms::uiTabForm.className, kcForms::uiTabForm.templateId, 347, 275};
constexpr C::PanelForm kPreviewForm{kcForms::CSimulationForm.className, kcForms::CSimulationForm.templateId, 137, 185};
// The simulation quality commands 32999 to 33001 choose quality 0 to 2.
constexpr int kCommandQualityFirst = 32999, kCommandQualityLast = 33001;
// The job setup form, as the drawing toolbox names its form.
constexpr std::string_view kSheetFormClass = "SheetForm";
// The same text as TextJobSetupCaption in app/KorvaneApp.h; the two numbers have to stay equal.
constexpr unsigned kTextJobSetupCaption = 158;

// Rows must stay in ascending order of id, because Find searches them by halves; a row out of
// place could make other commands unfindable too. A null handler means that Register picks the
// action from the id: simulation quality, toolpath form, web page or, when none of these fits, a
// help document.
constexpr C::Row kRows[] = {
    {881, R::ScriptOnClipboard, &C::PasteScriptJob},
    {32795, R::Framework, &C::ActivatePanTool},
    {32798, R::Framework, &C::ActivateZoomTool},
    {32849, R::ImportVectors, &C::ImportVectors},
    {32890, R::Framework, &C::Nothing},
    {32894, R::Framework, nullptr},
    {32896, R::Framework, nullptr},
    {32898, R::Framework, &C::DeleteToolpath},
    {32900, R::Framework, &C::EditToolpath},
    {32902, R::Framework, &C::SaveToolpaths},
    {32904, R::Framework, &C::ShowToolpathPosition},
    {32913, R::Framework, &C::PreviewToolpaths},
    {32915, R::Framework, &C::ShowToolpathsToolbox},
    {32922, R::Framework, &C::TitleFromPath},
    {32937, R::Framework, &C::ShowJobSetup},
    {32957, R::Framework, &C::ShowToolpathSummary},
    {32974, R::Framework, &C::ShowDesignToolbox},
    {32991, R::Framework, &C::Redraw},
    {32999, R::Framework, nullptr},
    {33000, R::Framework, nullptr},
    {33001, R::Framework, nullptr},
    {33022, R::Framework, nullptr},
    {33023, R::Framework, nullptr},
    {33029, R::Framework, nullptr},
    {33031, R::NoSetupBusySculpting, &C::ShowToolDatabase},
    {33041, R::Framework, nullptr},
    {33042, R::Framework, nullptr},
    {33059, R::Framework, nullptr},
    {33063, R::Framework, &C::ShowTabs},
    {33064, R::Framework, &C::CopyToolpath},
    {33067, R::Framework, nullptr},
    {33129, R::RecalculateAll, &C::RecalculateAllToolpaths},
    {33137, R::Framework, nullptr},
    {33163, R::Framework, &C::ToggleSwapTo3d},
    {33203, R::Framework, nullptr},
    {33213, R::Framework, nullptr},
    {33239, R::Framework, nullptr},
    {33241, R::Framework, nullptr},
    {33243, R::Framework, nullptr},
    {33250, R::Framework, &C::RestoreJobLayout},
    {33251, R::Framework, &C::ShowProgramOptions},
    {33259, R::Framework, &C::ShowDesignPanes},
    {33331, R::Framework, &C::RebuildComposite},
    {33359, R::NoSetupBusySculpting, &C::SaveToolpathGroupTemplate},
    {33360, R::NoSetupBusySculpting, &C::SaveToolpathsTemplate},
    {33361, R::NoSetupBusySculpting, &C::LoadToolpathTemplate},
    {33600, R::Framework, &C::OpenDataFolder},
    {33601, R::Framework, nullptr},
    {33603, R::Framework, &C::ShowBatchDialog},
    {33644, R::Framework, &C::ShowDrawingToolboxCommand},
    {33649, R::Framework, &C::ToggleToolpathPanel},
    {33683, R::Framework, nullptr},
    {33688, R::Framework, nullptr},
    {57600, R::NotBusyNoSetup, &C::NewJob},
    {57601, R::NotBusyNoSetup, &C::OpenJob},
    {57602, R::JobNotBusy, &C::CloseJob},
    {57664, R::Framework, &C::ShowAbout},
    {57665, R::Framework, &C::ExitProgram},
    {57666, R::Framework, nullptr},
    {57668, R::Framework, nullptr},
    {57670, R::Framework, nullptr},
};

// The web pages' commands and their settings' names, in the order of the help menu.
constexpr std::pair<int, const char*> kWebPages[] = {
    {33041, "Tutorials"}, {33022, "Questions"}, {33683, "Support"}, {33023, "Forum"}, {33688, "Product"}};

// Gives the last extension in capitals with its dot: "part.v2.dxf" gives ".DXF". A name without an
// extension gives an empty text, and so does a name such as ".dxf", whose leading dot does not
// start an extension.
std::string UpperExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).filename().extension().string();
    return ToUpper(extension);
}

} // namespace

// Nothing is registered yet; Register and RegisterMachineRange do that when called. The
// application is used by every handler, so it must outlive this object.
KorvaneAppCommands::KorvaneAppCommands(KorvaneApp& app) : m_app(app) {}

// The span looks into a constant table, so it stays valid for as long as the program runs.
std::span<const KorvaneAppCommands::Row> KorvaneAppCommands::Rows() { return kRows; }

// Answers the row of a command, or null when the table has none. Machine commands are not found
// here, as they are registered as a range and have no rows.
const KorvaneAppCommands::Row* KorvaneAppCommands::Find(int id)
{
    // The search stops at the first id that is not smaller than the wanted one, which need not be
    // the wanted one. Asking for 32796 stops at the row of 32798, and the comparison below turns
    // that into null.
    const auto found = std::lower_bound(std::begin(kRows), std::end(kRows), id,
                                        [](const Row& row, int value) { return row.id < value; });
    return found != std::end(kRows) && found->id == id ? found : nullptr;
}

// Decides whether a command is enabled, from the state at the moment of the call. Nothing is
// remembered between calls, so the state handlers made in Register can ask again at each refresh.
bool KorvaneAppCommands::Allows(Rule rule) const
{
    const bool busy = IsWorking();
    const bool setup = IsJobSetupOpen();
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    // False without a job. A rule that forbids sculpting but does not ask for a job, such as
    // NoSetupBusySculpting, therefore still allows its commands when no job is open.
    const bool sculpting = job && job->IsSculpting();
    switch (rule) {
    case Rule::Framework: return true;
    case Rule::NotBusyNoSetup: return !busy && !setup;
    case Rule::JobNotBusy: return job && !busy;
    case Rule::JobNoSetupNotBusy: return job && !setup && !busy;
    case Rule::ImportVectors: return !busy && !setup && job && !sculpting;
    case Rule::NoSetupBusySculpting: return !setup && !busy && !sculpting;
    case Rule::JobOpen: return job != nullptr;
    case Rule::RecalculateAll: return !busy && job && !sculpting && !setup;
    // The clipboard is looked at only when the program is not busy, as the second test is skipped
    // otherwise.
    case Rule::ScriptOnClipboard: return !busy && IsLuaScriptOnClipboard();
    }
    // Reached only by a value that is none of the cases above; such a rule disables its command.
    return false;
}

// The size of the range is settled by this call, so machines added later get no command until the
// range is registered again. The number is also capped at the ids between kMachineMenuFirst and
// kMachineMenuLast, so that a long list cannot run into other commands.
void KorvaneAppCommands::RegisterMachineRange(CommandMap& map)
{
    // 3000 + n chooses machine n, for the machines there are now.
    const int machines = std::max(0, std::min(mcMachineList::MachineCount, kMachineMenuLast - kMachineMenuFirst + 1));
    // With no machines the range would end before it starts, so nothing is registered.
    if (machines <= 0)
        return;
    // Both functions take n as the machine's position counted from 0, not as the command id. With
    // three machines the range covers three ids and n runs from 0 to 2.
    map.OnRange(
        kMachineMenuFirst, kMachineMenuFirst + machines - 1, [this](int n) { SelectMachine(n); },
        [](int n, CmdUI& ui) {
            const mcMachineList& list = mcMachineList::Program();
            // The list may have become shorter since the range was registered; an entry without a
            // machine is then disabled instead of pointing past the end.
            ui.Enable(n < static_cast<int>(list.Machines.size()));
            ui.SetCheck(n == list.SelectedMachine ? 1 : 0);
        });
}

// Puts each row of kRows into the map. The handlers hold a pointer to this object, so it has to
// live for as long as the map can call them.
void KorvaneAppCommands::Register(CommandMap& map)
{
    for (const Row& row : kRows) {
        // The action is chosen by the first test that fits: a member named in the row, then the
        // quality range, the toolpath forms, the web pages, and last the help documents. That last
        // branch takes whatever is left, so a row whose handler or table entry was forgotten would
        // quietly open the help.
        CommandMap::Handler handler;
        if (row.handler) {
            handler = [this, member = row.handler] { (this->*member)(); };
        } else if (row.id >= kCommandQualityFirst && row.id <= kCommandQualityLast) {
            // The id is turned into the quality by its distance from the first one: 33001 gives 2.
            handler = [this, quality = row.id - kCommandQualityFirst] { SetSimulationQuality(quality); };
        } else if (std::any_of(std::begin(kOpeners), std::end(kOpeners),
                               [&row](const Opener& o) { return o.command == row.id; })) {
            handler = [this, id = row.id] { OpenToolpathForm(id); };
        } else if (std::any_of(std::begin(kWebPages), std::end(kWebPages),
                               [&row](const auto& page) { return page.first == row.id; })) {
            handler = [this, id = row.id] { OpenWebPage(id); };
        } else {
            // Two ids have documents of their own; the others that get this far, 57666, 57668 and
            // 57670, open the general help.
            const int document = row.id == 33042   ? utLanguageFiles::kWhatsNew
                                 : row.id == 33601 ? utLanguageFiles::kPostProcessorGuide
                                                   : utLanguageFiles::kHelp;
            handler = [this, document] { OpenHelpDocument(document); };
        }
        CommandMap::StateHandler state;
        // A Framework row gets no state handler from its rule. The cases below may still give it
        // one, and would replace one made here, so they must come after this step.
        if (row.rule != Rule::Framework)
            state = [this, rule = row.rule](CmdUI& ui) { ui.Enable(Allows(rule)); };
        if (row.id == 33163)
            state = [](CmdUI& ui) {
                ui.Enable(true);
                ui.SetCheck(GetSwapTo3dWhenCalcToolpath() ? 1 : 0);
            };
        if (row.id >= kCommandQualityFirst && row.id <= kCommandQualityLast)
            state = [quality = row.id - kCommandQualityFirst](CmdUI& ui) {
                ui.Enable(true);
                ui.SetCheck(mcSimulationController::GetSettings().quality == quality ? 1 : 0);
            };
        if (row.id == kCommandToolpathPanel)
            state = [this](CmdUI& ui) {
                MainFrame* frame = m_app.GetMainFrame();
                // The panel can be toggled only with a job and a frame, the same condition under
                // which ToggleToolpathPanel does anything. The check mark follows the pane itself,
                // so it is also right when the pane was shown or hidden by other means.
                ui.Enable(m_app.GetActiveDocument() && frame);
                ui.SetCheck(frame && frame->IsToolpathToolboxVisible() ? 1 : 0);
            };
        map.On(row.id, std::move(handler), std::move(state));
    }
}

// -- Shortcuts

std::span<const utAccelerator> KorvaneAppCommands::FormAccelerators() { return kAccelerators; }

// Gives a form the whole shortcut table, so that the keys work while the form is open.
void KorvaneAppCommands::AddFormAccelerators(utTaskPanelDlg& form)
{
    // The table holds Shift before Ctrl, while AddAccelerator takes Ctrl before Shift, so the two
    // are swapped in the call. The entry for F6 with Shift is passed with false and then true.
    for (const utAccelerator& entry : kAccelerators)
        form.AddAccelerator(entry.key, entry.ctrl != 0, entry.shift != 0, entry.command);
}

// -- Plain rules

std::string KorvaneAppCommands::ToolpathTemplateFileName(std::string name)
{
    // Each character that is listed becomes one underscore, so the length stays the same: "A/B:
    // 3*2" becomes "A_B_ 3_2". Different names can end up equal, and an empty name stays empty.
    for (char& c : name)
        if (std::string_view(":\"\\/'<>?*|^").find(c) != std::string_view::npos)
            c = '_';
    return name;
}

// Sorts files by extension into the kinds ImportVectors knows, ignoring case; the content is not
// looked at. Several extensions can share a kind: "plan.dwg" gives "DXF". An empty answer means
// that the extension is not known.
std::string KorvaneAppCommands::ImportKindOf(const std::string& path)
{
    const std::string extension = UpperExtension(path);
    if (extension == ".EPS" || extension == ".AI" || extension == ".PDF")
        return "EPS";
    if (extension == ".DXF" || extension == ".DWG")
        return "DXF";
    if (extension == ".SVG")
        return "SVG";
    if (extension == ".KJB" || extension == ".KJB3D")
        return "KJB";
    // These kinds carry the name of their extension, so the compared text is the answer as well. A
    // kind added here also needs its branch in ImportVectors.
    for (const char* kind : {"FLN", "K3D", "K3M", "SKP"})
        if (extension == std::string(".") + kind)
            return kind;
    return {};
}

bool KorvaneAppCommands::IsLuaScriptOnClipboard() { return KorvaneCadDoc::IsScriptOnClipboard(); }

// -- Guards

bool KorvaneAppCommands::HaveJobOrBeep() const
{
    // The check and its beep come together, so callers only have to return on false. It should be
    // asked after the busy check, as the callers do, so that a busy program stays silent.
    if (m_app.GetActiveDocument())
        return true;
    Beep(kNoJobBeepHertz, kNoJobBeepMilliseconds);
    return false;
}

// Answers whether the caller may go on with a flat job. It does so at once when the job is not
// shown wrapped; otherwise the user is asked, and any answer but Yes stops the command with the
// display left as it was.
bool KorvaneAppCommands::ConfirmFlatView()
{
    if (!m_app.IsRotaryWrapActive())
        return true;
    if (ShowMessageId(kTextRotaryQuestion, 128 | MB_YESNO) != IDYES)
        return false;
    // A missing 3D view is not created just to be switched. The answer is still true then, because
    // there is no display left to flatten.
    if (k3dIDocumentView* view = m_app.Get3dView(false))
        view->SetRotaryDisplay(false);
    return true;
}

// -- Jobs

void KorvaneAppCommands::NewJob()
{
    if (IsWorking() || !m_app.GetMainFrame())
        return;
    // False means that the user cancelled or that saving failed. The old job then stays open and
    // no new one is made.
    if (m_app.CloseActiveJob(true))
        m_app.NewJob();
}

void KorvaneAppCommands::OpenJob()
{
    if (IsWorking())
        return;
    // A false answer means that a drawing form had to go first and that this command was posted
    // again. This call must stop there, or the file dialog would come up twice.
    if (!m_app.CloseDrawingFormAndRepost(kCommandOpen))
        return;
    utOpenFileDialogRequest request;
    request.defaultExtension = "kjb3d";
    request.filter = LoadStringId(kTextOpenFilter);
    request.overwritePrompt = true;
    const std::optional<std::string> path = ShowOpenFileDialog(request);
    if (!path) {
        // After a cancelled dialog an open job gets its drawing toolbox back, without any form
        // still in it. Without a job there is nothing to bring back.
        if (m_app.GetActiveDocument()) {
            if (KorvaneAppToolbox* drawing = m_app.GetToolbox(IKorvaneAppShell::Toolbox::Drawing))
                drawing->RemoveForm();
            m_app.ShowDrawingToolbox(false, false);
        }
        return;
    }
    // The file is chosen before the old job is closed, so cancelling the dialog costs the user
    // nothing. If the close is refused, the chosen path is dropped.
    if (m_app.CloseActiveJob(true))
        m_app.OpenDocumentFile(*path);
}

void KorvaneAppCommands::CloseJob() { m_app.CloseJob(); }

void KorvaneAppCommands::ImportVectors()
{
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    if (IsWorking() || !job)
        return;
    // A drawing form still shown goes first, and the import itself is asked again (not the open
    // command, which would bring the open-job dialog to a user who asked to import).
    if (!m_app.CloseDrawingFormAndRepost(kCommandImportVectors))
        return;
    utOpenFileDialogRequest request;
    request.defaultExtension = "dxf";
    request.filter = LoadStringId(kTextImportFilter);
    request.overwritePrompt = true;
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    // The job is fetched again because the dialog ran in between; the pointer from before it might
    // no longer be the open job.
    job = m_app.GetActiveDocument();
    if (!chosen || !job)
        return;
    // Cleared only once a file has been chosen, so a cancelled import keeps the user's selection.
    job->ClearSelection();
    const std::string& path = *chosen;
    const std::string kind = ImportKindOf(path);
    if (kind == "EPS") {
        keEntityGroup group;
        geBox2 box;
        const std::string name = std::filesystem::path(path).filename().string();
        job->ImportPostScriptFile(path, &name, &box, &group);
        // What was read is selected for the user, and the view is redrawn only if the file gave
        // any entities.
        if (group.GetCount() > 0) {
            group.SelectInDocument(job, true);
            job->InvalidateCadView(true);
        }
    } else if (kind == "DXF") {
        job->ImportDxfDwgFile(path, nullptr, true);
        job->InvalidateCadView(true);
    } else if (kind == "SVG") {
        job->ImportSvgFile(path, nullptr, true);
        job->InvalidateCadView(true);
    } else if (kind == "KJB") {
        job->ImportJobVectors(path, nullptr, false);
        job->InvalidateCadView(true);
    } else if (kind == "FLN") {
        job->ImportPhotoFile(path, true, nullptr);
    } else if (kind == "K3D") {
        // A failed import is reported with the file's path. The kinds handled without such a test
        // show no message from here when they fail.
        if (!job->ImportK3dFile(path, true, nullptr))
            ShowMessage(FormatMessageId(kTextOlderModelNotRead, {path}), 128);
    } else if (kind == "K3M") {
        if (!job->ReadK3x_file(path, nullptr, true))
            ShowMessage(FormatMessageId(kTextOlderModelNotRead, {path}), 128);
    } else if (kind == "SKP") {
        geBox2 box;
        job->ImportSketchUpFile(path, box);
        job->InvalidateCadView(true);
    } else {
        // Reached when ImportKindOf gave an empty kind, that is, for an extension it does not
        // know.
        ShowMessage(kFormatNotImplemented, 128);
    }
}

// -- Toolpath forms

void KorvaneAppCommands::OpenToolpathForm(int command)
{
    // The checks run from the quiet to the intrusive: a busy program is ignored, a missing job
    // beeps, and only then may the rotary question be asked. Putting the question first would
    // trouble the user over a command that cannot run anyway.
    if (IsWorking())
        return;
    if (!HaveJobOrBeep())
        return;
    if (!ConfirmFlatView())
        return;
    // Fetched after the question, which lets the user act, and therefore tested again although
    // HaveJobOrBeep has already found a job.
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    if (!job)
        return;
    // Brings up a hidden toolpaths pane before anything is put into it. Both the position form and
    // the toolpath form below use this toolbox.
    KorvaneAppToolbox* toolpaths = ShownToolpathToolbox();
    const Opener* opener = nullptr;
    for (const Opener& o : kOpeners)
        if (o.command == command)
            opener = &o;
    if (!opener)
        return;
    if (!::ModelFitsMaterial()) {
        // The model must first be placed in the material; the position form runs this again.
        std::unique_ptr<utTaskPanelDlg> position = MakePositionForm(command);
        if (toolpaths && position) {
            toolpaths->RemoveAll();
            toolpaths->ShowForm(std::move(position), kPositionGroup, kPositionCaption, kPositionGroup);
        }
        return;
    }
    kcFormArguments arguments;
    arguments.document = job;
    // Only the chamfer form has mode -1: it gets 0 with Ctrl held and 1 without. The key is read
    // here, at the moment the form is made, not when the command was chosen.
    arguments.mode = opener->mode >= 0 ? opener->mode : (IsKeyDown(kKeyControl) ? 0 : 1);
    std::unique_ptr<utTaskPanelDlg> form = MakeForm(opener->formClass, arguments);
    // The form is made before the toolbox is emptied, so a failure leaves what the user had there
    // untouched.
    if (!form || !toolpaths)
        return;
    toolpaths->RemoveAll();
    // A form that does not want the toolbox to itself is shown together with the toolpath
    // operations, which RemoveAll has just taken away and which are built again here.
    if (!form->GetClearToolbox())
        if (MainFrame* frame = m_app.GetMainFrame())
            frame->BuildToolpathToolbox();
    // Read before the form is moved into ShowForm; afterwards this pointer is empty.
    const int templateId = form->GetTemplateId();
    const int group = opener->group ? opener->group : templateId;
    const int icon = opener->icon ? opener->icon : templateId;
    toolpaths->ShowForm(std::move(form), group, opener->caption, icon);
}

// Opens the position form by itself, with no command to run after it. In contrast to the detour in
// OpenToolpathForm, the toolbox is not emptied first.
void KorvaneAppCommands::ShowToolpathPosition()
{
    if (IsWorking())
        return;
    if (!ConfirmFlatView())
        return;
    if (GetJobDatumFormCount() > 0) {
        ShowMessageId(kTextJobSetupOpen, 128);
        return;
    }
    KorvaneAppToolbox* toolpaths = m_app.GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths);
    if (std::unique_ptr<utTaskPanelDlg> position = MakePositionForm(0); toolpaths && position)
        toolpaths->ShowForm(std::move(position), kPositionGroup, kPositionCaption, kPositionGroup);
}

// Opens the job setup form in the drawing toolbox. A setup that is already open makes the command
// do nothing, while an open datum form is answered with a message.
void KorvaneAppCommands::ShowJobSetup()
{
    if (IsWorking() || !m_app.GetMainFrame() || IsJobSetupOpen())
        return;
    if (GetJobDatumFormCount() > 0) {
        ShowMessageId(kTextJobSetupOpen, 128);
        return;
    }
    // The form is given the address of the application's own material block, not a copy made here,
    // so the block must outlive the form.
    std::unique_ptr<utToolboxForm> form = MakeSheetForm(&m_app.GetJobMaterialBlock());
    KorvaneAppToolbox* drawing = m_app.GetToolbox(IKorvaneAppShell::Toolbox::Drawing);
    if (!form || !drawing)
        return;
    // Emptied only when both the new form and the toolbox exist, so a failure keeps the toolbox as
    // it was.
    drawing->RemoveAll();
    drawing->ShowForm(std::move(form), kSheetFormTemplateId, kTextJobSetupCaption, kSheetFormTemplateId);
    m_app.ShowDrawingToolbox(false, true);
}

// Saves the current toolpath as a template; SaveToolpathsTemplate covers several.
void KorvaneAppCommands::SaveToolpathGroupTemplate()
{
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    mcToolpathManager& manager = mcToolpathManager::Get();
    mcToolpath* toolpath = manager.GetCurrentToolpath();
    if (!job || !toolpath)
        return;
    const std::string name = ToolpathTemplateFileName(toolpath->GetName());
    // The proposed name depends on what is known. For a job saved as /jobs/sign.kjb3d, a toolpath
    // named "Pocket/1" is proposed in /jobs as "Pocket_1" with the template extension. An unsaved
    // job gives the name without a folder, and a toolpath without a name gives the job's title.
    std::string initial;
    if (!job->GetPathName().empty())
        initial =
            (std::filesystem::path(job->GetPathName()).parent_path() / (name + "." + kTemplateExtension)).string();
    else if (!name.empty())
        initial = name + "." + kTemplateExtension;
    else
        initial = job->GetTitle();
    utSaveFileDialogRequest request;
    request.defaultExtension = kTemplateExtension;
    request.defaultName = initial;
    request.filter = LoadStringId(kTextTemplateFilter);
    if (const std::optional<std::string> path = ShowSaveFileDialog(request))
        manager.SaveToolpathTemplate(*path, true, toolpath);
}

// -- The script job

void KorvaneAppCommands::PasteScriptJob()
{
    // Asked again here, since the clipboard may have changed after the command was last enabled.
    if (!IsLuaScriptOnClipboard())
        return;
    if (!IsWorking() && m_app.GetMainFrame()) {
        // A refused close keeps the job, and with it nothing is pasted: the user's job would
        // otherwise take the script's drawing and a block fitted to it.
        if (!m_app.CloseActiveJob(true))
            return;
        m_app.NewJob();
    }
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    if (!job)
        return;
    job->DoEditPaste(true, true);
    geBox2 box;
    job->GetVectorExtents(box);
    // The block is the drawing plus a margin of a twentieth of its size on each side. A drawing of
    // 200 by 100 with its corner at (10, 20) has margins 10 and 5, which gives a block of 220 by
    // 110 with its origin at (0, 15). An unset box counts as size 0, because its corners mean
    // nothing.
    const double w = box.isUnset() ? 0.0 : box.max.x - box.min.x;
    const double h = box.isUnset() ? 0.0 : box.max.y - box.min.y;
    const double mx = 0.05 * w, my = 0.05 * h;
    mcMaterialBlock& block = m_app.GetJobMaterialBlock();
    m_app.Invalidate3dView();
    // The units and the z origin are taken from the block as it stands, so the paste changes its
    // size and place but not the units the user works in.
    const bool mm = block.IsInMM();
    const gePoint2 origin = box.isUnset() ? gePoint2{0, 0} : gePoint2{box.min.x - mx, box.min.y - my};
    // A drawing of no size leaves the block as it was (SetBlock refuses a size of 0).
    block.SetBlock(mm, w + 2 * mx, h + 2 * my, mm ? 25.0 : 1.0, 0, origin, block.GetZOrigin());
    // A job setup form still shown takes the new block into its fields.
    if (IsJobSetupOpen() && m_hooks.jobSetupTakesBlock)
        if (KorvaneAppToolbox* drawing = m_app.GetToolbox(IKorvaneAppShell::Toolbox::Drawing);
            drawing && drawing->ShowsFormOf(kSheetFormClass) && drawing->GetForm())
            m_hooks.jobSetupTakesBlock(*drawing->GetForm(), block);
    job->ShowComposite3dView(true, true);
    // Comes after SetBlock, since the sheets are derived from the material and would otherwise
    // follow the old block.
    job->UpdateSheetsFromMaterial();
}

// -- Machines

void KorvaneAppCommands::SelectMachine(int index)
{
    // Makes the machine at this position the current one. Nothing more happens unless the old and
    // the new machine differ in rotary support; if they do, the job and the toolpath operations
    // are adapted.
    mcMachineList& list = mcMachineList::Program();
    // The list looks machines up by command id, so the position is turned back into one. The
    // answer is null when there is no such machine.
    mcMachineData* machine = list.GetMachineByCommand(kMachineMenuFirst, kMachineMenuFirst + index);
    if (!machine) {
        ShowMessage(kMachineNotFound, 128);
        return;
    }
    // Must be read before SelectMachine, after which the current machine is already the new one.
    mcMachineData* previous = list.GetCurrentMachine();
    list.SelectMachine(machine);
    if (!previous || previous == machine)
        return;
    const bool rotaryBefore = previous->GetBool("SupportsRotary", false, false);
    const bool rotaryNow = machine->GetBool("SupportsRotary", false, false);
    if (rotaryBefore == rotaryNow)
        return;
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    if (IsJobSetupOpen()) {
        // An open setup form handles the change itself. It can sit in the drawing toolbox or on
        // the start page, so both are tried, and the search ends at the first that shows it so
        // that the change is applied once.
        if (m_hooks.jobSetupReapplies)
            for (auto which : {IKorvaneAppShell::Toolbox::Drawing, IKorvaneAppShell::Toolbox::StartPage})
                if (KorvaneAppToolbox* toolbox = m_app.GetToolbox(which);
                    toolbox && toolbox->ShowsFormOf(kSheetFormClass) && toolbox->GetForm()) {
                    m_hooks.jobSetupReapplies(*toolbox->GetForm());
                    break;
                }
    } else if (job && !rotaryNow && job->IsWrapped()) {
        // A job wrapped around a rotary axis cannot stay so on a machine without one, so the user
        // is told and the wrap is removed.
        ShowMessageId(kTextNotRotary, 128);
        job->ClearWrapAxis();
    }
    // The operations are built anew for the changed rotary support. The form goes first, as it was
    // opened under the previous machine.
    if (job && m_app.GetMainFrame()) {
        if (KorvaneAppToolbox* toolpaths = m_app.GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths))
            toolpaths->RemoveForm();
        m_app.GetMainFrame()->BuildToolpathToolbox();
    }
}

// -- Documents, folders and dialogs

void KorvaneAppCommands::OpenDataFolder()
{
    if (m_hooks.openWithShell)
        m_hooks.openWithShell(GetAppDataFolder().string());
}

void KorvaneAppCommands::OpenHelpDocument(int document)
{
    const std::filesystem::path& path =
        utLanguageFiles::Program().GetHelpDocument(static_cast<utLanguageFiles::HelpDocument>(document));
    // An empty path means there is no such document to open, and the command then does nothing.
    if (!path.empty() && m_hooks.openWithShell)
        m_hooks.openWithShell(path.string());
}

void KorvaneAppCommands::ShowAbout()
{
    if (m_hooks.showAbout)
        m_hooks.showAbout();
}

void KorvaneAppCommands::ExitProgram() { m_app.ExitProgram(); }

void KorvaneAppCommands::ShowProgramOptions()
{
    // A hook takes the place of the built-in dialog completely, including the writing of the
    // settings.
    if (m_hooks.showProgramOptions) {
        m_hooks.showProgramOptions();
        return;
    }
    // The options are registered before the dialog object is made.
    KorvaneOptions::Register();
    KorvaneOptions options;
    if (m_app.RunModalDialog(options) != IDOK)
        return; // Cancel writes nothing (a reset was written when pressed)
    // Both callbacks stay empty without a job, and the one for the 3D background also without a 3D
    // view. They hold a plain pointer to the document, so they must not be kept beyond this
    // command.
    KorvaneOptions::Views views;
    if (KorvaneCadDoc* document = m_app.GetActiveDocument()) {
        if (m_app.Get3dView(false))
            views.reapply3dBackground = [document] { document->Invalidate3dView(); };
        views.redraw2d = [document] { document->InvalidateCadView(true); };
    }
    options.WriteSettings(views);
}

void KorvaneAppCommands::ShowToolDatabase()
{
    if (!IsWorking() && m_hooks.showToolDatabase)
        m_hooks.showToolDatabase();
}

void KorvaneAppCommands::ShowBatchDialog()
{
    if (m_hooks.showBatchDialog)
        m_hooks.showBatchDialog();
}

// -- Views and panes

void KorvaneAppCommands::Redraw()
{
    if (KorvaneCadDoc* job = m_app.GetActiveDocument())
        job->InvalidateCadView(true);
}

void KorvaneAppCommands::TitleFromPath()
{
    if (KorvaneCadDoc* job = m_app.GetActiveDocument())
        job->SetTitleFromPath();
}

void KorvaneAppCommands::ShowDrawingToolboxCommand() { m_app.ShowDrawingToolbox(false, true); }

void KorvaneAppCommands::ShowDesignPanes()
{
    if (m_app.GetActiveDocument())
        m_app.ShowDesignPanes();
}

void KorvaneAppCommands::ActivateZoomTool()
{
    if (KorvaneCadDoc* job = m_app.GetActiveDocument())
        job->ActivateTool("kcZoomTool");
}

void KorvaneAppCommands::ActivatePanTool()
{
    if (KorvaneCadDoc* job = m_app.GetActiveDocument())
        job->ActivateTool("kcPanTool");
}

// -- Toolpaths

void KorvaneAppCommands::SaveToolpathsTemplate()
{
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    mcToolpathManager& manager = mcToolpathManager::Get();
    // Needs a current toolpath as well as at least one visible one; otherwise the command ends
    // without a dialog.
    if (!job || manager.GetCurrent() < 0 || manager.CountVisible() < 1)
        return;
    std::string initial = job->GetTitle() + "." + kTemplateExtension;
    if (!job->GetPathName().empty())
        initial = (std::filesystem::path(job->GetPathName()).parent_path() / initial).string();
    else
        initial = job->GetTitle();
    utSaveFileDialogRequest request;
    request.defaultExtension = kTemplateExtension;
    request.defaultName = initial;
    request.filter = LoadStringId(kTextTemplateFilter);
    // False and no toolpath ask for a template of more than one toolpath, where
    // SaveToolpathGroupTemplate passes true and the toolpath it means.
    if (const std::optional<std::string> path = ShowSaveFileDialog(request))
        manager.SaveToolpathTemplate(*path, false, nullptr);
}

void KorvaneAppCommands::LoadToolpathTemplate()
{
    utOpenFileDialogRequest request;
    request.defaultExtension = kTemplateExtension;
    request.filter = LoadStringId(kTextTemplateFilter);
    if (const std::optional<std::string> path = ShowOpenFileDialog(request))
        mcToolpathManager::Get().LoadToolpathTemplate(*path);
}

void KorvaneAppCommands::RecalculateAllToolpaths()
{
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    if (IsWorking() || !job)
        return;
    if (!ConfirmFlatView())
        return;
    // Handle editing is ended before the toolpaths are calculated, by going back to the select
    // tool. Other tools stay active.
    if (const kcCadTool* tool = job->GetActiveTool(); tool && tool->GetClassName() == "kcHandleEditTool")
        m_app.ActivateSelectTool();
    if (IsJobSetupOpen())
        return;
    mcToolpathManager& manager = mcToolpathManager::Get();
    if (manager.GetCount() == 0) {
        ShowMessageId(kTextNoToolpaths, 128);
        return;
    }
    if (!::ModelFitsMaterial()) {
        // 33129 is this very command, so the recalculation starts again by itself after the
        // position form's OK.
        std::unique_ptr<utTaskPanelDlg> position = MakePositionForm(33129);
        KorvaneAppToolbox* toolpaths = m_app.GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths);
        if (toolpaths && position) {
            toolpaths->RemoveAll();
            toolpaths->ShowForm(std::move(position), kPositionGroup, kPositionCaption, kPositionGroup);
        }
        return;
    }
    std::string succeeded, failed;
    bool cancelled = false;
    // Success gives one general message. Otherwise the text collected in failed goes into the
    // message, so that the user sees which toolpaths need attention.
    if (manager.RecalculateAll(succeeded, failed, cancelled))
        ShowMessageId(kTextAllRecalculated, 128);
    else
        ShowMessage(FormatMessageId(kTextRecalculationFailed, {failed}), 128);
}

void KorvaneAppCommands::EditToolpath()
{
    if (IsWorking() || !HaveJobOrBeep())
        return;
    mcToolpathManager& manager = mcToolpathManager::Get();
    manager.EditToolpath(manager.GetCurrent());
}

void KorvaneAppCommands::CopyToolpath()
{
    if (IsWorking() || !HaveJobOrBeep())
        return;
    mcToolpathManager& manager = mcToolpathManager::Get();
    // Without a current toolpath there is no position to copy, and the command does nothing.
    if (manager.GetCurrentToolpath())
        manager.CopyAt(manager.GetCurrent());
}

void KorvaneAppCommands::DeleteToolpath()
{
    if (IsWorking() || !HaveJobOrBeep())
        return;
    mcToolpathManager& manager = mcToolpathManager::Get();
    // The position is used only after a current toolpath was found, so RemoveAt is not called for
    // a missing one.
    if (manager.GetCurrentToolpath())
        manager.RemoveAt(manager.GetCurrent());
}

void KorvaneAppCommands::ToggleSwapTo3d() { SetSwapTo3dWhenCalcToolpath(!GetSwapTo3dWhenCalcToolpath()); }

void KorvaneAppCommands::ShowToolpathsToolbox()
{
    MainFrame* frame = m_app.GetMainFrame();
    if (!m_app.GetActiveDocument() || !frame)
        return;
    // The editing toolbox in use is noted before the toolpath pane comes up, while the frame can
    // still tell which one it was.
    frame->SetRememberedToolbox(frame->GetEditingToolbox());
    frame->ShowToolpathPane(true);
}

void KorvaneAppCommands::ShowDesignToolbox()
{
    if (!m_app.GetActiveDocument())
        return;
    // Goes back to the toolbox the user was working with: modelling if that is visible, drawing
    // otherwise. Either way the toolpath pane is hidden.
    if (m_app.IsModellingToolboxVisible())
        m_app.ShowModellingToolbox(true);
    else
        m_app.ShowDrawingToolbox(true, false);
}

// The addresses come from the profile, with an empty text as default, so a page that is not set
// there opens nothing. The ids in kWebPages differ, so at most one page is opened.
void KorvaneAppCommands::OpenWebPage(int command)
{
    for (const auto& [id, name] : kWebPages) {
        if (id != command)
            continue;
        const std::string address = ProfileGetString(kWebPagesSection, name, "");
        if (!address.empty() && m_hooks.openWithShell)
            m_hooks.openWithShell(address);
    }
}

// -- The toolpath toolbox's other forms

KorvaneAppToolbox* KorvaneAppCommands::ShownToolpathToolbox()
{
    // A form opened from the menu while the toolpaths pane is hidden would be made where nobody
    // sees it (and before the pane's first show there is no toolbox to hold it).
    if (MainFrame* frame = m_app.GetMainFrame(); frame && !frame->IsToolpathToolboxVisible())
        frame->ShowToolpathPane(false);
    // Can still be null when there is no such toolbox, so callers have to test it.
    return m_app.GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths);
}

// Shows a finished form in the toolpaths toolbox and answers whether that worked. It owns the form
// from the call on: without a toolbox the form is destroyed on return.
bool KorvaneAppCommands::ShowToolpathPanelForm(const PanelForm& which, std::unique_ptr<utTaskPanelDlg> form)
{
    // Tested before the pane is touched, so a form that could not be made does not bring up an
    // empty pane.
    if (!form)
        return false;
    KorvaneAppToolbox* toolpaths = ShownToolpathToolbox();
    if (!toolpaths)
        return false;
    toolpaths->ShowForm(std::move(form), which.group, which.caption, which.icon);
    return true;
}

// The form gets the job that is open now, which may be none; callers that need a job check for it
// first.
std::unique_ptr<utTaskPanelDlg> KorvaneAppCommands::MakeToolpathPanelForm(const PanelForm& which, int mode)
{
    kcFormArguments arguments;
    arguments.document = m_app.GetActiveDocument();
    arguments.mode = mode;
    return MakeForm(which.formClass, arguments);
}

void KorvaneAppCommands::ShowToolpathSummary()
{
    if (IsWorking() || !HaveJobOrBeep())
        return;
    ShowToolpathPanelForm(kSummaryForm, MakeToolpathPanelForm(kSummaryForm, 0));
}

void KorvaneAppCommands::SaveToolpaths()
{
    if (IsWorking() || !HaveJobOrBeep())
        return;
    // The splitter is adjusted only once the form is in place, and only if the frame has a
    // function for it.
    if (ShowToolpathPanelForm(kSaveForm, MakeToolpathPanelForm(kSaveForm, 0)))
        if (MainFrame* frame = m_app.GetMainFrame(); frame && frame->updateToolpathSplitter)
            frame->updateToolpathSplitter(true);
}

void KorvaneAppCommands::PreviewToolpaths()
{
    // The busy check is here and not in ShowSimulationForm, so whoever calls that directly has to
    // make sure the program is idle.
    if (!IsWorking())
        ShowSimulationForm();
}

void KorvaneAppCommands::ShowSimulationForm()
{
    MainFrame* frame = m_app.GetMainFrame();
    KorvaneAppToolbox* toolpaths = m_app.GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths);
    if (!frame || !toolpaths)
        return;
    // Cleared before the operations are built below; the other way round they would be removed
    // again at once.
    toolpaths->RemoveAll();
    // With the toolpath operations kept beside the preview, the toolbox keeps its groups.
    const bool operationsVisible = GetToolpathOpsVisibleWithPreview();
    // Mode 0 goes with the operations kept beside the preview, mode 1 with the preview alone. The
    // operations are built before the form is tested, so they are there even if the form could not
    // be made.
    std::unique_ptr<utTaskPanelDlg> form = MakeToolpathPanelForm(kPreviewForm, operationsVisible ? 0 : 1);
    if (operationsVisible)
        frame->BuildToolpathToolbox(true);
    if (!form)
        return;
    // ShowForm takes the form over, so this plain pointer is what remains for setting its flag
    // afterwards.
    utTaskPanelDlg* shown = form.get();
    // Off while the form goes in, so that the groups just built are kept; the lasting value is set
    // after ShowForm.
    shown->SetClearToolbox(false);
    toolpaths->ShowForm(std::move(form), kPreviewForm.group, kPreviewForm.caption, kPreviewForm.icon);
    // The pointer is used only if the toolbox really holds this form. If it does not, the form may
    // already be destroyed.
    if (toolpaths->GetForm() == shown)
        shown->SetClearToolbox(!operationsVisible);
    if (frame->updateToolpathSplitter)
        frame->updateToolpathSplitter(true);
}

void KorvaneAppCommands::CloseToolpathForm()
{
    KorvaneAppToolbox* toolpaths = m_app.GetToolbox(IKorvaneAppShell::Toolbox::Toolpaths);
    MainFrame* frame = m_app.GetMainFrame();
    if (!frame || !toolpaths)
        return;
    if (toolpaths->HasForm()) {
        // The preview kept the reduced operations beside it: they go, so the full set comes back.
        if (toolpaths->ShowsFormOf(kPreviewForm.formClass) && GetToolpathOpsVisibleWithPreview())
            toolpaths->RemoveAll();
        else
            toolpaths->RemoveForm();
    }
    // Asked again after the removal, so the full set of operations is built only when no form is
    // left in the toolbox.
    if (!toolpaths->HasForm())
        frame->BuildToolpathToolbox();
    // The keyboard goes back to the drawing, as the form that had it is gone.
    frame->GetWindow().FocusActiveView();
}

void KorvaneAppCommands::RestoreJobLayout()
{
    // A new job's setup runs on the start page: once it is done, the frame takes the job's layout
    // (the drawing panes and the status bar), as an opened job's does.
    if (MainFrame* frame = m_app.GetMainFrame(); frame && frame->IsStartPageMode() && m_app.GetActiveDocument())
        frame->ShowStartPage(false);
    // Comes after the start page has been left, so that the layout is applied to the frame as the
    // job uses it.
    RestoreWindowLayout();
}

void KorvaneAppCommands::ShowTabs()
{
    if (!m_app.GetActiveDocument())
        return;
    ShowToolpathPanelForm(kTabForm, MakeToolpathPanelForm(kTabForm, 0));
}

void KorvaneAppCommands::ToggleToolpathPanel()
{
    MainFrame* frame = m_app.GetMainFrame();
    if (!m_app.GetActiveDocument() || !frame)
        return;
    // Decided by what is visible now, not by a remembered state, so the toggle stays right when
    // other commands show the pane.
    if (frame->IsToolpathToolboxVisible())
        frame->HideToolpathPane();
    else
        frame->ShowToolpathPane(false);
}

void KorvaneAppCommands::SetSimulationQuality(int quality)
{
    // Set before the simulation is made again below, which would otherwise still use the old
    // quality.
    mcSimulationController::SetSimulationQuality(quality);
    // A simulation made at the old quality is made again at the new one.
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    // Without a simulation only the setting changes, and no calculation is started.
    if (job && job->HasSimulationModel()) {
        job->DeleteSimulationModel();
        job->SimulateToolpath();
    }
}

void KorvaneAppCommands::RebuildComposite()
{
    KorvaneCadDoc* job = m_app.GetActiveDocument();
    if (!job)
        return;
    {
        // The flag lives for this block only, so the program counts as working during the update
        // and no longer when the job is marked as changed.
        utWorkingFlag busy;
        if (KorvaneModelManager* models = job->GetModelManager())
            models->UpdateCompositeModel(true, true);
    }
    job->SetModifiedFlag(true);
}
