#pragma once
// The application's own commands as data: one row per command id with its handler and the rule
// that enables it, registered into the router's application link (KorvaneApp::GetCommands), beside
// the job document's table (document/kcdCommandTable.h). The commands that are not the open
// job's: new, open and close, the vector import, the toolpath forms, toolpath templates, the
// script job, machine selection, help documents and the data folder, the program options, the
// tool database, the batch dialog and a few view switches. Also the shortcut table every
// task-panel form receives.
//
// The dialogs of other parts of the program (the options, the tool database, the batch dialog,
// the About box) and the shell's opening of documents and folders are hooks the program fills.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/services/utTaskPanelDlg.h"

class CmdUI;
class mcMaterialBlock;
class utToolboxForm;
class CommandMap;
class KorvaneApp;
class KorvaneAppToolbox;

class KorvaneAppCommands {
public:
    // What enables a row: Framework rows are enabled while their handler exists.
    enum class Rule : uint8_t {
        Framework,
        NotBusyNoSetup,       // not busy and the job setup form closed (new, open, recent files)
        JobNotBusy,           // a job and not busy (close)
        JobNoSetupNotBusy,    // a job, job setup closed and not busy (save, save as)
        ImportVectors,        // not busy, job setup closed, a job and not sculpting
        NoSetupBusySculpting, // enabled unless job setup open, busy or sculpting
        JobOpen,              // a job is open
        RecalculateAll,       // not busy, a job, not sculpting and job setup closed
        ScriptOnClipboard,    // not busy and script text on the clipboard
    };
    struct Row {
        int id;
        Rule rule;
        void (KorvaneAppCommands::*handler)();
    };

    // The dialogs and shell services the commands open; unset ones do nothing.
    struct Hooks {
        std::function<void()> showProgramOptions; // 33251: the options dialog
        std::function<void()> showToolDatabase;   // 33031: the tool database, with its tool kinds
        std::function<void()> showBatchDialog;    // 33603: the batch dialog (made once, modeless)
        std::function<void()> showAbout;          // 57664: the About box, modal
        // Opens a document, a folder or a web page with the system's program for it; false when
        // it cannot.
        std::function<bool(const std::string& target)> openWithShell;
        // 881: the job setup form shown in the drawing toolbox takes the redefined block again,
        // writes its fields and applies them.
        std::function<void(utToolboxForm& form, mcMaterialBlock& block)> jobSetupTakesBlock;
        // A machine of the other rotary kind was chosen: the job setup form shown in the drawing or
        // the start page toolbox applies its values again.
        std::function<void(utToolboxForm& form)> jobSetupReapplies;
    };

    // A form of the toolpath toolbox besides the openers': its class and the group, caption and
    // icon it is shown with.
    struct PanelForm {
        const char* formClass;
        int group, caption, icon;
    };

    // Command ids and texts.
    static constexpr int kCommandNew = 57600, kCommandOpen = 57601, kCommandClose = 57602;
    static constexpr int kCommandImportVectors = 32849, kCommandScriptJob = 881;
    static constexpr int kCommandToolpathPosition = 32904, kCommandJobSetup = 32937;
    static constexpr int kCommandSaveToolpathTemplate = 33359, kCommandToolpathPanel = 33649;
    static constexpr unsigned kTextRotaryQuestion = 863, kTextOlderModelNotRead = 376, kTextJobSetupOpen = 966;
    static constexpr unsigned kTextImportFilter = 653, kTextOpenFilter = 637, kTextTemplateFilter = 812;
    static constexpr unsigned kTextNotRotary = 529;
    static constexpr unsigned kTextNoToolpaths = 632, kTextAllRecalculated = 489, kTextRecalculationFailed = 488;
    // The web pages' addresses are settings of section "WebPages" (tutorials, questions, support,
    // forum, product), empty until set.
    static constexpr const char* kWebPagesSection = "WebPages";
    static constexpr const char* kFormatNotImplemented = "Format Not Implemented";
    static constexpr const char* kMachineNotFound = "Machine not found!";
    static constexpr const char* kTemplateExtension = "ToolpathTemplate";

    explicit KorvaneAppCommands(KorvaneApp& app);

    // Every row, by ascending id; none for an id the table lacks.
    static std::span<const Row> Rows();
    static const Row* Find(int id);
    // Whether the rule enables its rows now.
    bool Allows(Rule rule) const;
    // The rows into the application link.
    void Register(CommandMap& map);
    // The machine range 3000 + n, sized by the machine list's count now (built once, after the
    // list is read: a list that grows later keeps this range); nothing without machines.
    void RegisterMachineRange(CommandMap& map);
    Hooks& GetHooks() { return m_hooks; }

    // -- The shortcuts of the forms.

    // The 19 entries every task-panel form gets: a key-down whose key, Ctrl and Shift match posts
    // the command to the main window.
    static std::span<const utAccelerator> FormAccelerators();
    static void AddFormAccelerators(utTaskPanelDlg& form);

    // -- Plain rules.

    // A toolpath's name as a file name: each of : " \ / ' < > ? * | ^ becomes "_".
    static std::string ToolpathTemplateFileName(std::string name);
    // The reader an import file goes to, by its own name's extension (case ignored): "EPS",
    // "DXF", "SVG", "KJB", "FLN", "K3D", "K3M", "SKP"; empty for any other.
    static std::string ImportKindOf(const std::string& path);
    // The clipboard offers script text (the marker first).
    static bool IsLuaScriptOnClipboard();

    // -- Handlers.

    void NewJob();
    void OpenJob();
    void CloseJob();
    void ImportVectors();
    // The toolpath form openers: the form of the command, or the position form first while the
    // model leaves the material block.
    void OpenToolpathForm(int command);
    void ShowToolpathPosition();
    void ShowJobSetup();
    void SaveToolpathGroupTemplate();
    void PasteScriptJob();
    void SelectMachine(int index);
    void OpenDataFolder();
    void OpenHelpDocument(int document);
    void ShowAbout();
    void ExitProgram();
    void ShowProgramOptions();
    void ShowToolDatabase();
    void ShowBatchDialog();
    void Redraw();
    void TitleFromPath();
    void ShowDrawingToolboxCommand();
    void ShowDesignPanes();
    void ActivateZoomTool();
    void ActivatePanTool();
    void SaveToolpathsTemplate();
    void LoadToolpathTemplate();
    void RecalculateAllToolpaths();
    void EditToolpath();
    void CopyToolpath();
    void DeleteToolpath();
    void ToggleSwapTo3d();
    void ShowToolpathsToolbox();
    void ShowDesignToolbox();
    void OpenWebPage(int command);
    void ShowToolpathSummary();
    void SaveToolpaths();
    void PreviewToolpaths();
    // The preview form in the toolpath toolbox, beside the toolpath operations when the program
    // keeps them visible with the preview.
    void ShowSimulationForm();
    // Removes the form the toolpath toolbox shows and brings back its toolpath operations (the
    // full set, also after the preview shown beside the reduced one); the active view takes the
    // keyboard.
    void CloseToolpathForm();
    // Command 33250: the job's window layout restored, after leaving the start page for a new job.
    void RestoreJobLayout();
    void ShowTabs();
    // Shows the toolpath toolbox, or hides it while it shows.
    void ToggleToolpathPanel();
    // 0 to 2; a simulation the job holds is made again.
    void SetSimulationQuality(int quality);
    void RebuildComposite();
    void Nothing() {}

private:
    // The no-job beep; true when a job is open.
    bool HaveJobOrBeep() const;
    // Asks text 863 while the 3D view shows the job wrapped; false unless the answer is Yes.
    bool ConfirmFlatView();
    // A form of the toolpath toolbox other than the openers': made through the form factories
    // (none without one), and shown; false when nothing was shown.
    std::unique_ptr<utTaskPanelDlg> MakeToolpathPanelForm(const PanelForm& which, int mode);
    bool ShowToolpathPanelForm(const PanelForm& which, std::unique_ptr<utTaskPanelDlg> form);
    // The toolpath toolbox, its pane shown first when it was hidden or closed.
    KorvaneAppToolbox* ShownToolpathToolbox();

    KorvaneApp& m_app;
    Hooks m_hooks;
};
