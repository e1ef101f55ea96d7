#pragma once
// KorvaneApp: the program's one application object, without a toolkit. It runs start-up
// (InitInstance, a list of named steps) and shut-down, keeps the program-wide state that outlives a
// job (the job material block, the default machine, the units texts, the idle and batch flags),
// owns the open job (one KorvaneCadDoc or none) and its life cycle, and is the document's shell
// (IKorvaneAppShell). It owns the main frame (app/MainFrame.h) over a window the program's
// toolkit makes through the window factory, and the command router (app/CommandRouter.h) whose
// application link it fills.
//
// The program makes one (program/), tests make theirs; the last one made is the one Get() answers
// until it is destroyed. Made, it installs the seams it fills itself (FillShellServices) over what
// is installed then, keeping the toolkit's members of the records it shares (window and
// application hooks), and puts back what it replaced when destroyed. A program that installs the
// toolkit's services after making it passes its record through FillShellServices first, so that
// the application's members are not lost.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandRouter.h"
#include "app/KorvaneAppCommands.h"
#include "app/MainFrame.h"
#include "app/MainFrameWindow.h"
#include "document/KorvaneAppShell.h"
#include "foundation/services/ShellServices.h"
#include "tools/mcMachineProperties.h"
#include "tools/mcMaterialBlock.h"

class KorvaneCadDoc;
class k3dIDocumentView;
class utCommandLineInfo;

// One step of start-up, by its number (1 to 37) and name; a skipped step has no counterpart here
// and does nothing.
struct KorvaneStartupStep {
    int number;
    std::string_view name;
    bool skipped;
};

class KorvaneApp : public IKorvaneAppShell, public IIdle {
public:
    // Text ids: OLE's failure, the units, the 3D view's title, the job setup caption, the save
    // question, the combined importer entry.
    static constexpr unsigned TextUnitsMetric = 125, TextUnitsInch = 126, Text3dViewTitle = 111, Text2dViewTitle = 112;
    static constexpr unsigned TextJobSetupCaption = 158, TextSaveQuestion = 152;
    // Commands the application posts or answers.
    static constexpr int kCommandShowStartPageOrJob = 33143;
    static constexpr int kCommandJobNotes = 33255;
    static constexpr int kCommandShow3dView = 32917;
    static constexpr int kCommandTitleFromFile = 32922;
    static constexpr int kCommandActivate2dView = 32918;
    static constexpr int kCommandFileClose = 57602;
    static constexpr const char* kCreate3dViewFailed = "Create3dView - failed to create view";

    // What later parts of the program fill in at the steps that name them; none does nothing.
    struct StartupHooks {
        std::function<void()> initPenTablet;            // 15
        std::function<void()> set3dViewStartupSettings; // 18: control layout mode 2, background flag 0
        // 20: makes the splash window with that bitmap; false when it cannot be made.
        std::function<bool(int bitmapId)> createSplashWindow;
        std::function<void()> buildPostScriptFonts; // 20, when the fonts are needed
        std::function<void()> loadSnapSettings;     // 28
        // 7: registers a resource file over the program's own resources (KorvaneIdentity.h).
        std::function<bool(const std::filesystem::path& file)> registerResources;
    };

    // Makes the main frame's window at step 24; none (or a factory answering none) ends start-up.
    using WindowFactory = std::function<std::unique_ptr<IMainFrameWindow>(KorvaneApp& app)>;

    // Called at step 24 with the frame made and before it creates its panes: the program gives it
    // its toolboxes and joins the window to it.
    using FrameSetup = std::function<void(MainFrame& frame)>;

    // Makes a toolbox the frame has not been given yet, the first time anything asks for it (its
    // pane first showing, or a command that puts a form into it while the pane was never shown).
    using ToolboxFactory = std::function<std::unique_ptr<KorvaneAppToolbox>(Toolbox which)>;

    KorvaneApp();
    ~KorvaneApp() override;
    KorvaneApp(const KorvaneApp&) = delete;
    KorvaneApp& operator=(const KorvaneApp&) = delete;

    // The application object of the program; none while none exists.
    static KorvaneApp* Get();

    // -- Start-up and shut-down.

    // The 37 steps in their order.
    static std::span<const KorvaneStartupStep> StartupSteps();
    void SetWindowFactory(WindowFactory factory) { m_windowFactory = std::move(factory); }
    void SetFrameSetup(FrameSetup setup) { m_frameSetup = std::move(setup); }
    void SetToolboxFactory(ToolboxFactory factory) { m_toolboxFactory = std::move(factory); }
    StartupHooks& GetStartupHooks() { return m_startupHooks; }
    // Runs the steps with the program's arguments (argv[0] first); false when a step failed, which
    // ends the program (the steps after it do not run).
    bool InitInstance(int argc, const char* const* argv);
    // The numbers of the steps that ran (skipped ones not), in order, the failing one last.
    const std::vector<int>& GetStepsRun() const { return m_stepsRun; }
    // The step that failed; 0 when none did.
    int GetFailedStep() const { return m_failedStep; }
    // Shut-down; the answer is the program's exit code (0).
    int ExitInstance();
    // The idle pass: the window's command states refreshed, then the idle-reached flag set.
    bool RunIdle() override;
    // Asked at every idle pass, before the flag is set (the window's actions refresh here).
    void SetIdleRefresh(std::function<void()> refresh) { m_idleRefresh = std::move(refresh); }

    // The seams the application fills: window hooks (the frame's window, posted commands through
    // the router, the busy edges), job hooks (units texts and the job material block), the toolpath
    // toolbox, the application hooks it answers (job modified, the toolpath form), the product
    // name, and the document's shell (this).
    void FillShellServices(ShellServices& services);

    // -- Identity (KorvaneIdentity.h).

    // Step 8: the program folder, the application name, the profile's key and name.
    void SetRegistryIdentity();
    const std::string& GetApplicationName() const { return m_applicationName; }
    const std::string& GetRegistryKey() const { return m_registryKey; }
    const std::string& GetProfileName() const { return m_profileName; }
    // Step 12: the language's string table; false (start-up ends) when it has none.
    bool LoadLanguageLibrary();
    const std::string& GetLanguage() const { return m_language; }
    // Step 20: the splash window, when wanted; fontsNeeded says the PostScript fonts must be built.
    bool ShowSplashIfWanted(bool& fontsNeeded);
    int GetSplashBitmapId() const { return m_splashBitmapId; }
    bool IsSplashShown() const { return m_splashShown; }
    // Step 25: the main window's title and icon 925.
    void SetMainWindowTitle();
    void SetMainWindowIcons();
    static constexpr int kMainWindowIcon = 925;
    static constexpr const char* kSplashFailed = "Failed to create splash screen";
    // The show command the main window is shown with at step 35 (1: normal).
    void SetShowCommand(int command) { m_showCommand = command; }

    // -- The parts.

    CommandRouter& GetRouter() { return m_router; }
    // The application's link of the router.
    CommandMap& GetCommands() { return m_commands; }
    // Its table of commands and the dialogs they open.
    KorvaneAppCommands& GetAppCommands() { return *m_appCommands; }
    KorvaneAppCommands::Hooks& GetCommandHooks() { return m_appCommands->GetHooks(); }
    // The shortcut table every task-panel form gets (made forms get it from their base's
    // constructor while an application object exists).
    static void AddFormAccelerators(utTaskPanelDlg& form) { KorvaneAppCommands::AddFormAccelerators(form); }
    // None before step 24 and after shut-down.
    MainFrame* GetMainFrame() const { return m_frame.get(); }

    // -- Accessors.

    KorvaneCadDoc* GetActiveDocument() const { return m_document.get(); }
    bool HasActiveDocument() const { return m_document != nullptr; }
    int GetDocumentCount() const { return m_document ? 1 : 0; }
    bool IsMetric() const;
    mcMaterialBlock& GetJobMaterialBlock() { return m_materialBlock; }
    // Text 125 in a millimetre job, else 126 (after step 26; "mm" and "inch" before).
    std::string GetUnitsName() const;
    const mcMachineProperties* GetDefaultMachine() const { return m_defaultMachine.get(); }
    void SetActiveDocumentModified();
    // The 3D view; with create, made first when missing. None without one.
    k3dIDocumentView* Get3dView(bool create);
    bool Create3dView();
    void Show3dView() override;
    // Redraws the 3D view when there is one; whether there is.
    bool Invalidate3dView();
    bool Is3dViewActive() const;
    void UpdateSelectionStatus();
    void ActivateSelectTool();
    // A job is open and the job setup form is not.
    bool ActiveJobAllowsToolpathEdit() const;
    bool IsRotaryWrapActive();
    // Before editing a toolpath while the 3D view shows the job wrapped around the rotary axis:
    // false when the rotary display is off; with ask, text 863 is asked, and Yes shows the job
    // flat and answers false; otherwise true (the display stays wrapped).
    bool AskToUnwrapRotary(bool ask);
    // A wheel turn at a screen point, for the active view when the point lies in its client area:
    // the view's answer; 1 (left to others) without an active view or outside it.
    int RouteMouseWheel(unsigned flags, int delta, int screenX, int screenY);
    // A text value directly under the program's key of the profile; the default when missing.
    static std::string GetAppKeyString(std::string_view name, std::string_view defaultValue);

    // The idle-reached flag (set by every idle pass, cleared by its reader) and the batch flag
    // (set while the batch dialog works through a folder).
    bool TakeIdleReached();
    uint8_t GetIdleReached() const { return m_idleReached; }
    void SetIdleReached(uint8_t flag) { m_idleReached = flag; }
    uint8_t GetBatchFlag() const { return m_batchRunning; }
    void SetBatchFlag(uint8_t flag) { m_batchRunning = flag; }

    // -- Job life cycle.

    // False when the user cancels or a save fails (the job then stays open).
    bool CloseActiveJob(bool close) override;
    // The opened job, or none (nothing opened, or the file failed to load).
    KorvaneCadDoc* OpenDocumentFile(const std::string& path);
    // True when the program may end: no job, or the open one closed.
    bool SaveAllModified();
    void NewJob();
    // Command 57602: refused while busy; a drawing form is removed first and the close posted again.
    void CloseJob();
    // Command 57665: the main window is asked to close, as by its close button.
    void ExitProgram();
    // Called by the job document's destructor (through the shell's OnJobDestroyed).
    void OnJobDestroyed() override;
    bool CloseDrawingFormAndRepost(int command) override;

    // -- The document's shell.

    // The toolkit's modal loop and modeless windows for the document's dialogs; without them a
    // modal dialog answers cancel (IDCANCEL) and a modeless one is not shown.
    std::function<int(utTaskPanelDlg& dialog)> runModalDialog;
    std::function<void(utTaskPanelDlg& window)> showModelessWindow;
    std::function<bool(const utTaskPanelDlg& window)> isModelessWindowShown;
    int RunModalDialog(utTaskPanelDlg& dialog) override;
    void ShowModelessWindow(utTaskPanelDlg& window) override;
    bool IsModelessWindowShown(const utTaskPanelDlg& window) const override;

    bool HasMainFrame() const override { return m_frame != nullptr; }
    KorvaneAppToolbox* GetToolbox(Toolbox which) override;
    void PrepareStartPageToolbox() override;
    void ShowStartPage(bool startPage) override;
    void AddToRecentFiles(const std::string& path) override;
    const std::vector<std::string>& GetRecentFiles() const { return m_recentFiles; }
    void SetAcceptDroppedFiles(bool accept) override { m_acceptDroppedFiles = accept; }
    bool AcceptsDroppedFiles() const { return m_acceptDroppedFiles; }
    void RefreshSelectionStatus() override { UpdateSelectionStatus(); }
    // A saved window layout brings the layer management form back for the open job.
    void CreateLayerManagementWindow(const utPixelRect& rect, bool visible) override;
    void ShowCursorPosition(double x, double y, double z, bool withZ) override;
    bool SaveDocument(KorvaneCadDoc* document) override;
    void ShowDrawingToolbox(bool hideToolpathPane, bool keep) override;
    void ShowModellingToolbox(bool hideToolpathPane) override;
    void ShowEditingToolbox() override;
    bool IsModellingToolboxVisible() const override;
    void FitModellingToolbox() override;
    void ShowDesignPanes() override;
    void ShowDrawingPanes() override;
    const ioFileImporterType* FindImporter(const std::string& path, const ioFileImporterType* after) override;
    void GetImporterFilters(std::string& filter, std::string& firstPatterns) override;
    void CascadeWindows() override;
    void SavePaneLayout() override;
    void LoadPaneLayout() override;
    void BuildDrawingToolbox() override;
    void BuildModellingToolbox() override;

private:
    struct StandIn3dView;
    bool Step(int number, const utCommandLineInfo& commandLine);
    bool EnsureDataLocation();
    void LoadMachines();
    bool CreateMainFrame();
    bool ProcessShellCommand(const utCommandLineInfo& commandLine);
    void Open2dView();
    void TellMonitors(KorvaneCadDoc* document);
    void ForgetMonitors();
    void RefreshMaterialDrawing();
    void RegisterCommands();

    KorvaneApp* m_previous = nullptr;
    bool m_metricBefore = true; // the units flag as the application found it
    ShellServices m_replaced;
    std::string m_programFolder;
    std::string m_language;
    std::string m_applicationName, m_registryKey, m_profileName;
    bool m_splashShown = false;
    int m_splashBitmapId = 271;
    int m_showCommand = 1;
    bool m_detailedSummary = false;

    CommandRouter m_router;
    CommandMap m_commands;
    std::unique_ptr<KorvaneAppCommands> m_appCommands;
    std::vector<utAccelerator> m_replacedAccelerators;
    bool m_machineRangeBuilt = false;
    std::unique_ptr<DocumentCommandTarget> m_documentTarget;
    WindowFactory m_windowFactory;
    FrameSetup m_frameSetup;
    ToolboxFactory m_toolboxFactory;
    StartupHooks m_startupHooks;
    std::function<void()> m_idleRefresh;
    std::unique_ptr<IMainFrameWindow> m_window;
    std::unique_ptr<MainFrame> m_frame;
    void SetUpStartPageAndToolboxes(MainFrame& frame);
    std::unique_ptr<KorvaneCadDoc> m_document;
    std::unique_ptr<StandIn3dView> m_3dView;
    int m_2dViewTab = 0;
    bool m_have2dTemplate = false, m_have3dTemplate = false;
    mcMaterialBlock m_materialBlock;
    std::unique_ptr<mcMachineProperties> m_defaultMachine;
    std::string m_metricText, m_inchText;
    std::vector<std::string> m_recentFiles;
    bool m_acceptDroppedFiles = true;
    uint8_t m_idleReached = 0;
    uint8_t m_batchRunning = 0;
    std::vector<int> m_stepsRun;
    int m_failedStep = 0;
};
