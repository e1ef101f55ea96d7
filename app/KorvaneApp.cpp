/*
 * Runs the program around one open job: it owns the main window, the frame, the 3D view and the
 * job, and answers the hooks through which other code reaches them. InitInstance walks a table of
 * numbered steps and stops at the first that fails. Commands go through a router to the job, the
 * frame or the application's own map. Opening or making a job first closes the current one, and
 * the end of a job comes back through OnJobDestroyed, which clears toolboxes, monitors and views.
 * Several actions are posted as commands so that they run after the current call.
 */
#include "app/KorvaneApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/KorvaneIdentity.h"
#include "app/KorvaneToolboxGroups.h"
#include "app/StartPage.h"
#include "app/uiLayerManagementDialog.h"
#include "cad/kcCadLayerMonitor.h"
#include "components/KorvaneModelManager.h"
#include "components/cmModelTree.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3dDocumentView.h"
#include "document/kcdImporterList.h"
#include "document/kwmState.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/services/utCrashDump.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utCommandLineInfo.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "output/mcPostProcessorScanner.h"
#include "platform/MessageBox.h"
#include "text/txtFontCatalogue.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathSettings.h"
#include "tools/mcMachineList.h"

namespace {

// The application object made last. The constructor keeps the one before it and the destructor
// puts that back, so nested objects must go in the reverse order of their making.
KorvaneApp* g_app = nullptr;

// The profile section of the next new job's block, whose units the program shows without a job.
constexpr const char* kNewFileMaterialSection = "NewFileMaterialBlock";

// Step's switch selects on the number, so a new entry needs a case there; without one it reports
// success and does nothing. Skipped entries are neither run nor recorded. The order matters: step
// 8 sets the program folder that 19 and 20 read, 22 and 23 allow the views that 34 may open, and
// 24 makes the window that 25 and 35 use.
constexpr KorvaneStartupStep kSteps[] = {
    {1, "SetCrashDumpFolder", false},
    {2, "EnableCallbackExceptions", true},
    {3, "InitCommonControls", true},
    {4, "InitOle", true},
    {5, "InitCom", true},
    {6, "EnableControlContainer", true},
    {7, "LoadResourceLibrary", false},
    {8, "SetRegistryIdentity", false},
    {9, "ReadDefaultLanguage", false},
    {10, "ParseCommandLine", false},
    {11, "SetLanguage", false},
    {12, "LoadLanguageLibrary", false},
    {13, "LoadAppDefaults", false},
    {14, "ResetWindowLayouts", false},
    {15, "InitPenTablet", false},
    {16, "StartGdiPlus", true},
    {17, "InitImageLibrary", false},
    {18, "Set3dViewStartupSettings", false},
    {19, "LoadMachines", false},
    {20, "ShowSplashIfWanted", false},
    {21, "SetRecentFileList", false},
    {22, "Create2dViewTemplate", false},
    {23, "Create3dViewTemplate", false},
    {24, "CreateMainFrame", false},
    {25, "SetMainWindowIcons", false},
    {26, "LoadUnitsTexts", false},
    {27, "StartPostProcessorScanner", false},
    {28, "LoadSnapSettings", false},
    {29, "ReadNewFileMaterialBlock", false},
    {30, "CreateDefaultMachine", false},
    {31, "ReadToolpathSummarySetting", false},
    {32, "ScanEngravingFonts", false},
    {33, "BuildImporterList", false},
    {34, "ProcessShellCommand", false},
    {35, "ShowMainWindow", false},
    {36, "WaitForSplash", false},
    {37, "ForgetSplash", false},
};

constexpr size_t kRecentFileCount = 4;
constexpr const char* kDefaultLanguage = "ENU";

// Reads the hooks in force: installing an empty set hands back the current one, which is put
// straight back. The caller gets its own copy to build on.
template <class Hooks> Hooks Installed(Hooks (*install)(Hooks))
{
    Hooks current = install(Hooks{});
    install(current);
    return current;
}

} // namespace

// The 3D view until the real one comes: a tab of the main window that the document can reach.
struct KorvaneApp::StandIn3dView : k3dIDocumentView {
    StandIn3dView(IMainFrameWindow& window, int tab, const KorvaneApp& app) : window(window), tab(tab), app(app) {}
    void Activate() override { window.ActivateView(tab); }
    void Invalidate() override {}
    void SetRotaryDisplay(bool rotary) override { rotaryMode = rotary ? 1 : 0; }
    void OnViewTop() override {}
    void OnZoomAll() override {}
    int GetRotaryDisplayMode() const override { return rotaryMode; }
    // The wrapped job's cylinder, as the job's rotary setup gives it; 0 when the job is flat.
    double GetWrapCircumference() const override
    {
        KorvaneCadDoc* job = app.GetActiveDocument();
        double diameter = 0.0;
        bool zOnSurface = true, axisIsX = true, userMayChange = true;
        if (!job || !job->GetRotarySetup(diameter, zOnSurface, axisIsX, userMayChange))
            return 0.0;
        // A diameter of 50 gives a circumference of about 157.08; a negative diameter counts as 0,
        // which callers take as flat.
        return std::max(0.0, diameter) * 3.141592653589793;
    }

    // Plain references, so the view must go before the window: the destructor and ExitInstance
    // both reset m_3dView ahead of m_window.
    IMainFrameWindow& window;
    int tab;
    const KorvaneApp& app;
    int rotaryMode = 0;
};

KorvaneApp::KorvaneApp()
{
    m_previous = g_app;
    g_app = this;
    // Read before the material block starts to publish its units, so that the destructor can put
    // the earlier flag back.
    m_metricBefore = ::IsMetric();
    // The target gets a function and not a pointer, so it finds whichever job is open when a
    // command arrives, and null between jobs.
    m_documentTarget = std::make_unique<DocumentCommandTarget>([this] { return m_document.get(); });
    m_router.SetDocumentTarget(m_documentTarget.get());
    m_router.SetApplicationTarget(&m_commands);
    m_appCommands = std::make_unique<KorvaneAppCommands>(*this);
    // Needs m_appCommands, made on the line above, because its commands are registered first.
    RegisterCommands();
    const auto shortcuts = KorvaneAppCommands::FormAccelerators();
    m_replacedAccelerators = utTaskPanelDlg::SetFormAccelerators({shortcuts.begin(), shortcuts.end()});

    // The seams the application answers, over what is installed now (the toolkit's parts stay).
    ShellServices own;
    FillShellServices(own);
    // The replaced services are kept whole, as the destructor must hand them back.
    m_replaced = InstallShellServices(std::move(own));
    // The job's block decides the program's units from the first time its units are set.
    m_materialBlock.SetPublishesUnits(true);
}

KorvaneApp::~KorvaneApp()
{
    // The job goes while the frame that shows it is still there; the units flag is left as this
    // application found it.
    m_materialBlock.SetPublishesUnits(false);
    m_document.reset();
    m_3dView.reset();
    m_frame.reset();
    m_window.reset();
    // The installed hooks capture this object, so the earlier ones must be back before it is gone.
    InstallShellServices(std::move(m_replaced));
    utTaskPanelDlg::SetFormAccelerators(std::move(m_replacedAccelerators));
    SetMetric(m_metricBefore);
    g_app = m_previous;
}

KorvaneApp* KorvaneApp::Get() { return g_app; }

std::span<const KorvaneStartupStep> KorvaneApp::StartupSteps() { return kSteps; }

// -- The seams

void KorvaneApp::FillShellServices(ShellServices& s)
{
    // Starts from the hooks already given or installed and overwrites some members; the others
    // keep their present answers.
    utWindowHooks window = s.windowHooks.IsSet() ? s.windowHooks.Get() : Installed(&InstallWindowHooks);
    // A second copy, because the new functions fall back on the old ones while there is no main
    // window, and window itself is about to be overwritten and moved away.
    const utWindowHooks before = window;
    window.mainWindow = [this, before] {
        if (m_window)
            return m_window->GetHandle();
        return before.mainWindow ? before.mainWindow() : WindowHandle(nullptr);
    };
    window.enableWindow = [this, before](WindowHandle handle, bool enable) {
        if (m_window)
            m_window->EnableWindow(handle, enable);
        else if (before.enableWindow)
            before.enableWindow(handle, enable);
    };
    window.postCommand = [this](int command) { m_router.Post(command); };
    window.workingChanged = [this](bool busy) {
        if (m_frame)
            m_frame->OnWorkingChanged(busy);
    };
    s.windowHooks = std::move(window);

    // The second and third functions hand out the same block, once for changing and once for
    // reading only, so a change made through one is seen through the other.
    s.jobHooks = utJobHooks{[this] { return GetUnitsName(); }, [this] { return &m_materialBlock; },
                            [this] { return static_cast<const mcMaterialBlockInfo*>(&m_materialBlock); }};

    utAppHooks app = s.appHooks.IsSet() ? s.appHooks.Get() : Installed(&InstallAppHooks);
    app.setActiveDocumentModified = [this] { SetActiveDocumentModified(); };
    app.closeToolpathForm = [this] { m_appCommands->CloseToolpathForm(); };
    s.appHooks = std::move(app);

    // Looks the toolbox up at each call: there is none before the frame exists, and GetToolbox may
    // make it on the first request.
    const auto toolpaths = [this] { return GetToolbox(Toolbox::Toolpaths); };
    s.toolboxHooks =
        utToolboxHooks{[this](bool enable) {
                           if (m_frame)
                               m_frame->EnableToolpathToolbox(enable);
                       },
                       [toolpaths] {
                           if (KorvaneAppToolbox* toolbox = toolpaths())
                               toolbox->RemoveAll();
                       },
                       [toolpaths] {
                           if (KorvaneAppToolbox* toolbox = toolpaths())
                               toolbox->RemoveForm();
                       },
                       [this] {
                           if (m_frame)
                               m_frame->BuildToolpathToolbox();
                       },
                       [toolpaths](std::unique_ptr<utToolboxForm> form, int templateId, int captionId, int iconId) {
                           if (KorvaneAppToolbox* toolbox = toolpaths())
                               toolbox->ShowForm(std::move(form), templateId, captionId, iconId);
                       }};
    s.cursorReadout3d = k3dCursorReadout([this](bool show, double x, double y, double z, bool planeOnly) {
        if (m_frame)
            m_frame->ShowCursorPosition3d(show, x, y, z, planeOnly);
    });
    s.appShell = static_cast<IKorvaneAppShell*>(this);
}

// -- Start-up

bool KorvaneApp::InitInstance(int argc, const char* const* argv)
{
    // Cleared first, so that a second run reports only its own steps.
    m_stepsRun.clear();
    m_failedStep = 0;
    utCommandLineInfo commandLine;
    for (const KorvaneStartupStep& step : kSteps) {
        if (step.skipped)
            continue;
        m_stepsRun.push_back(step.number);
        bool ok = true;
        // Handled here and not in Step, because it fills commandLine, which Step only reads.
        if (step.number == 10) {
            // The language read at step 9 is the command line's default.
            commandLine = utCommandLineInfo(m_language);
            ParseCommandLine(argc, argv, commandLine);
            // A request for a new job is turned into no request, so start-up leaves the program
            // without a job.
            if (commandLine.shellCommand == CommandLineInfo::FileNew)
                commandLine.shellCommand = CommandLineInfo::FileNothing;
        } else {
            ok = Step(step.number, commandLine);
        }
        if (!ok) {
            // The failed step stays in m_stepsRun as its last entry too, and what earlier steps
            // built is left for the destructor or ExitInstance.
            m_failedStep = step.number;
            return false;
        }
    }
    return true;
}

// Steps 7, 12, 24 and 34 hand on the result of their call, and a false there ends start-up. The
// other cases report success whatever happens inside them, as with a splash that cannot be shown.
bool KorvaneApp::Step(int number, const utCommandLineInfo& commandLine)
{
    switch (number) {
    case 1: SetCrashDumpFolder(GetAppDataFolder().string()); return true;
    case 7: return LoadResourceLibrary(GetProgramFolder(), m_startupHooks.registerResources);
    case 8: SetRegistryIdentity(); return true;
    // The stored language, or "ENU" when none is stored. Step 10 gives it to the command line as
    // the default and step 11 takes the outcome back, so a language on the command line wins.
    case 9: m_language = GetAppKeyString("DefaultLanguage", kDefaultLanguage); return true;
    case 11: m_language = commandLine.GetLanguageCode(); return true;
    // The data location is looked at only once the language library has loaded.
    case 12: return LoadLanguageLibrary() && EnsureDataLocation();
    case 13: LoadAppDefaults(); return true;
    case 14: GetWindowStateList().Reset(); return true;
    case 15:
        if (m_startupHooks.initPenTablet)
            m_startupHooks.initPenTablet();
        return true;
    case 17: return true; // the image code needs no start-up
    case 18:
        if (m_startupHooks.set3dViewStartupSettings)
            m_startupHooks.set3dViewStartupSettings();
        return true;
    case 19:
        LoadMachines();
        // LoadMachines remembers its work for the whole program, but the command range goes into
        // this object's own map, so it needs a flag of its own. The flag keeps a second start-up
        // of the same object from registering the range twice.
        if (!m_machineRangeBuilt) {
            m_machineRangeBuilt = true;
            m_appCommands->RegisterMachineRange(m_commands);
        }
        return true;
    case 20: {
        bool fontsNeeded = false;
        ShowSplashIfWanted(fontsNeeded);
        // Independent of the splash itself: the fonts can be needed when no splash is shown.
        if (fontsNeeded && m_startupHooks.buildPostScriptFonts)
            m_startupHooks.buildPostScriptFonts();
        return true;
    }
    case 21: m_recentFiles.clear(); return true;
    // Steps 22 and 23 only raise flags; Open2dView and Create3dView make no view until theirs is
    // set.
    case 22: m_have2dTemplate = true; return true;
    case 23: m_have3dTemplate = true; return true;
    case 24: return CreateMainFrame();
    case 25:
        m_acceptDroppedFiles = true;
        SetMainWindowTitle();
        SetMainWindowIcons();
        return true;
    case 26:
        // Has to follow step 12, which loads the language library; until then GetUnitsName uses
        // its built-in names.
        m_metricText = LoadStringId(TextUnitsMetric);
        m_inchText = LoadStringId(TextUnitsInch);
        return true;
    case 27: mcPostProcessorScanner::Get().RequestScan(nullptr); return true;
    case 28:
        if (m_startupHooks.loadSnapSettings)
            m_startupHooks.loadSnapSettings();
        return true;
    case 29:
        m_materialBlock.ReadParameters(kNewFileMaterialSection);
        RefreshMaterialDrawing();
        return true;
    case 30:
        m_defaultMachine = std::make_unique<mcMachineProperties>(mcMachineProperties::CreateDefaultMachine());
        return true;
    case 31:
        // The present value is passed as the default, so a missing entry leaves it as it is.
        m_detailedSummary = ProfileGetBool(mcToolpathSettings::kDetailedSummarySection,
                                           mcToolpathSettings::kDetailedSummaryKey, m_detailedSummary);
        return true;
    case 32: txtFontCatalogue::ScanProgramFonts(); return true;
    case 33: BuildImporterList(); return true;
    case 34: return ProcessShellCommand(commandLine);
    case 35:
        // The placement stored at the last close, kept up to date until the window goes.
        if (m_window)
            m_window->ShowWindowPlaced(m_showCommand);
        return true;
    case 36:
        if (m_splashShown)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return true;
    case 37:
        // The main window is ready: the splash goes, however it came to be shown.
        if (m_splashShown)
            HideSplashScreen();
        m_splashShown = false;
        SetCrashDumpFolder(GetAppDataFolder().string());
        return true;
    default: return true;
    }
}

void KorvaneApp::SetRegistryIdentity()
{
    // Must run before LoadMachines and ShowSplashIfWanted, which both read this folder.
    m_programFolder = GetProgramFolder();
    if (!GetMainWindowTitle().empty())
        m_applicationName = kIdentityProductName;
    m_registryKey = kRegistryKey;
    m_profileName = GetRegistryProfileName();
}

// The leading :: picks the free function; without it the name would find this method.
bool KorvaneApp::LoadLanguageLibrary() { return ::LoadLanguageLibrary(m_language); }

bool KorvaneApp::EnsureDataLocation()
{
    // The key is passed as a function, so it is read when the callee asks and not when the call is
    // made.
    return ::EnsureDataLocation(GetAppDataFolder(), [] { return IsKeyDown(kKeyControl); });
}

// The result tells whether a splash is up. Start-up does not depend on it: step 20 uses only
// fontsNeeded, and steps 36 and 37 look at m_splashShown.
bool KorvaneApp::ShowSplashIfWanted(bool& fontsNeeded)
{
    const SplashDecision decision = DecideSplash(ReadSplashInputs(m_programFolder));
    fontsNeeded = decision.fontsNeeded;
    m_splashBitmapId = decision.bitmapId;
    m_splashShown = false;
    if (!decision.show)
        return false;
    // Without a function to make the window the splash is left out silently; the message comes
    // only when there is one and it failed.
    if (!m_startupHooks.createSplashWindow || !m_startupHooks.createSplashWindow(decision.bitmapId)) {
        // No splash window (none is built yet, or it failed): start-up goes on without one.
        if (m_startupHooks.createSplashWindow)
            ShowMessage(kSplashFailed, MB_ICONERROR);
        return false;
    }
    m_splashShown = true;
    return true;
}

void KorvaneApp::SetMainWindowTitle()
{
    if (m_window)
        m_window->SetWindowTitle(GetMainWindowTitle());
}

void KorvaneApp::SetMainWindowIcons()
{
    if (m_window)
        m_window->SetWindowIcon(kMainWindowIcon);
}

void KorvaneApp::LoadMachines()
{
    // The machine list scans once per run; a second application object reuses it.
    static bool loaded = false;
    if (loaded)
        return;
    // Set before the scan, so a call that comes in while the scan runs returns at once.
    loaded = true;
    mcMachineList::Program().Initialise("tools.tool_db", mcMachineList::ModeSingle, m_programFolder);
}

// Builds the window, then the frame over it, and gives the frame its callbacks before OnCreate
// runs. False, with nothing left behind, when there is no window or OnCreate fails; start-up then
// ends at step 24.
bool KorvaneApp::CreateMainFrame()
{
    m_window = m_windowFactory ? m_windowFactory(*this) : nullptr;
    if (!m_window)
        return false;
    auto frame = std::make_unique<MainFrame>(*m_window);
    // The callbacks read the members when they are called, so they follow later changes of job and
    // view. A tab of 0 stands for no view.
    frame->SetDocumentSource([this] { return m_document.get(); });
    frame->openDroppedFile = [this](const std::string& path) { OpenDocumentFile(path); };
    frame->viewTab = [this](bool threeD) { return threeD ? (m_3dView ? m_3dView->tab : 0) : m_2dViewTab; };
    SetUpStartPageAndToolboxes(*frame);
    m_frame = std::move(frame);
    // The frame lives on the heap, so the move into m_frame leaves the address of its commands
    // unchanged.
    m_router.SetFrameTarget(&m_frame->Commands());
    // Runs after the standard callbacks are set and before OnCreate, so it can replace them in
    // time.
    if (m_frameSetup)
        m_frameSetup(*m_frame);
    if (!m_frame->OnCreate()) {
        // The router holds a plain pointer into the frame and must let go first. The frame in turn
        // refers to the window, so the window goes last.
        m_router.SetFrameTarget(nullptr);
        m_frame.reset();
        m_window.reset();
        return false;
    }
    return true;
}

void KorvaneApp::SetUpStartPageAndToolboxes(MainFrame& frame)
{
    // The toolboxes' command groups come from their tables; a frame setup may replace them.
    frame.SetGroupBuilder([&frame](Toolbox which, KorvaneAppToolbox& toolbox) {
        switch (which) {
        case Toolbox::Drawing: KorvaneToolboxGroups::BuildDrawing(toolbox, KorvaneToolboxGroups::ControlMaker()); break;
        case Toolbox::Modelling: KorvaneToolboxGroups::BuildModelling(toolbox); break;
        case Toolbox::Toolpaths:
            KorvaneToolboxGroups::BuildToolpaths(toolbox, frame.IsBuildingReducedToolpaths(),
                                                 KorvaneToolboxGroups::ControlMaker());
            break;
        default: break;
        }
    });
    // Both callbacks share this one page, so Open works on the same page that Build filled. It
    // lives as long as either callback does.
    auto page = std::make_shared<StartPage>();
    frame.buildStartPage = [this, page] {
        if (KorvaneAppToolbox* toolbox = GetToolbox(Toolbox::StartPage))
            page->Build(*toolbox, m_recentFiles, GetTutorialFilesFolder().string());
    };
    frame.openStartPageEntry = [this, page](int entry) {
        StartPageScan::Actions actions;
        actions.openJob = [this](const std::string& path) { OpenDocumentFile(path); };
        actions.openWithShell = [this](const std::string& path) {
            if (GetCommandHooks().openWithShell)
                GetCommandHooks().openWithShell(path);
        };
        // Entries count from 0 and the page expects command ids, so entry 2 becomes
        // kFirstFileCommand + 2.
        page->Open(static_cast<int>(StartPageScan::kFirstFileCommand) + entry, IsWorking(), actions);
    };
}

bool KorvaneApp::ProcessShellCommand(const utCommandLineInfo& commandLine)
{
    switch (commandLine.shellCommand) {
    case CommandLineInfo::FileNothing: return true;
    // NewJob returns nothing and can give up when the user keeps the old job or the new one fails,
    // so success is read from whether a job is open.
    case CommandLineInfo::FileNew: NewJob(); return HasActiveDocument();
    case CommandLineInfo::FileOpen:
    case CommandLineInfo::FilePrint:
    case CommandLineInfo::FilePrintTo:
        // A file that does not open has had its message; the program goes on at its start page.
        OpenDocumentFile(commandLine.fileName);
        return true;
    default: return true;
    }
}

int KorvaneApp::ExitInstance()
{
    // The job goes first because its end calls OnJobDestroyed, which still uses the toolboxes, the
    // window and the 3D view. The destructor later finds these pointers empty, and resetting them
    // again does nothing.
    m_document.reset();
    m_3dView.reset();
    m_defaultMachine.reset();
    m_router.SetFrameTarget(nullptr);
    m_frame.reset();
    m_window.reset();
    return 0;
}

bool KorvaneApp::RunIdle()
{
    if (m_idleRefresh)
        m_idleRefresh();
    m_idleReached = 1;
    return false;
}

// Reads and clears the mark in one go, so however many idle passes came before, they are reported
// once.
bool KorvaneApp::TakeIdleReached()
{
    const bool reached = m_idleReached != 0;
    m_idleReached = 0;
    return reached;
}

// -- Accessors

bool KorvaneApp::IsMetric() const { return m_materialBlock.IsInMM(); }

std::string KorvaneApp::GetUnitsName() const
{
    // Either text can be empty, before step 26 or when the string table gives none; the fixed
    // names below then serve.
    const std::string& text = IsMetric() ? m_metricText : m_inchText;
    if (!text.empty())
        return text;
    return IsMetric() ? "mm" : "inch";
}

void KorvaneApp::SetActiveDocumentModified()
{
    if (m_document)
        m_document->SetModifiedFlag(true);
}

// Null when there is no view and create is false, or when making one failed; Create3dView has then
// shown its message.
k3dIDocumentView* KorvaneApp::Get3dView(bool create)
{
    if (!m_3dView && create)
        Create3dView();
    return m_3dView.get();
}

bool KorvaneApp::Create3dView()
{
    // Without a window or before step 23 the tab is 0, which is treated like a failed creation.
    const int tab = m_window && m_have3dTemplate ? m_window->CreateView(MainFrameViewKind::View3d, "") : 0;
    if (!tab) {
        ShowMessage(kCreate3dViewFailed, MB_ICONERROR);
        return false;
    }
    m_3dView = std::make_unique<StandIn3dView>(*m_window, tab, *this);
    // A job that is already open has to be told of the new view.
    if (m_document)
        m_document->Set3dView(m_3dView.get());
    m_window->SetViewTitle(tab, LoadStringId(Text3dViewTitle));
    return true;
}

void KorvaneApp::Show3dView()
{
    if (m_3dView)
        m_3dView->Activate();
    else
        Create3dView();
}

bool KorvaneApp::Invalidate3dView()
{
    if (!m_3dView)
        return false;
    m_3dView->Invalidate();
    return true;
}

bool KorvaneApp::Is3dViewActive() const { return m_3dView && m_window && m_window->GetActiveView() == m_3dView->tab; }

void KorvaneApp::UpdateSelectionStatus()
{
    if (m_frame)
        m_frame->UpdateSelectionStatus(m_document.get());
}

void KorvaneApp::ShowCursorPosition(double x, double y, double z, bool withZ)
{
    if (m_frame)
        m_frame->ShowCursorPosition(true, x, y, z, withZ);
}

void KorvaneApp::ActivateSelectTool()
{
    if (m_document)
        m_document->ActivateSelectTool();
}

bool KorvaneApp::ActiveJobAllowsToolpathEdit() const { return m_document && !IsJobSetupOpen(); }

bool KorvaneApp::IsRotaryWrapActive()
{
    // The small limit rules out a flat job, whose circumference is 0, even when the view is in
    // rotary mode. A diameter of 50 gives about 157.08 and passes.
    return m_3dView && m_3dView->GetRotaryDisplayMode() != 0 && m_3dView->GetWrapCircumference() > 0.00001;
}

// True means the view is still wrapped and the caller has to reckon with that. False means it was
// flat already or the user agreed to flatten it. With ask false no question is shown.
bool KorvaneApp::AskToUnwrapRotary(bool ask)
{
    if (!m_3dView || m_3dView->GetRotaryDisplayMode() == 0)
        return false;
    if (ask && ShowMessage(LoadStringId(863), MB_YESNO | MB_ICONQUESTION, GetProductName()) == IDYES) {
        m_3dView->SetRotaryDisplay(false);
        return false;
    }
    return true;
}

// Gives the wheel to the active view only when the pointer is over it; otherwise, or without a
// view, the result is 1.
int KorvaneApp::RouteMouseWheel(unsigned flags, int delta, int screenX, int screenY)
{
    IMainFrameWindow* window = m_frame ? &m_frame->GetWindow() : nullptr;
    const int view = window ? window->GetActiveView() : 0;
    if (view == 0)
        return 1;
    const std::optional<utPixelRect> client = window->GetViewScreenRect(view);
    // Right and bottom are exclusive: in a view from 100 to 500, x = 499 is inside and x = 500 is
    // not.
    if (!client || screenX < client->left || screenX >= client->right || screenY < client->top ||
        screenY >= client->bottom)
        return 1;
    // The view gets coordinates from its own corner: x = 150 in that view becomes 50.
    return window->WheelView(view, flags, delta, screenX - client->left, screenY - client->top);
}

std::string KorvaneApp::GetAppKeyString(std::string_view name, std::string_view defaultValue)
{
    return ProfileGetString("", name, defaultValue);
}

// -- Job life cycle

void KorvaneApp::TellMonitors(KorvaneCadDoc* document)
{
    // Runs after a job was made or opened successfully and needs a job that is not null.
    // ForgetMonitors is its counterpart, called from OnJobDestroyed.
    cmModelTree::AttachAllMonitors(document->GetModelManager());
    AttachPendingLayerMonitors(document->GetLayerManager());
    AttachWaitingToolpathMonitors(&mcToolpathManager::Get());
}

void KorvaneApp::ForgetMonitors()
{
    cmModelTree::DetachAllMonitors();
    DetachWaitingToolpathMonitors();
    DetachPendingLayerMonitors();
}

void KorvaneApp::RefreshMaterialDrawing() { Invalidate3dView(); }

void KorvaneApp::Open2dView()
{
    // Does nothing when the tab exists, so a job has at most one 2D view from here; OnJobDestroyed
    // sets the tab back to 0 for the next job.
    if (m_window && m_have2dTemplate && m_document && !m_2dViewTab)
        m_2dViewTab = m_window->CreateView(MainFrameViewKind::View2d, LoadStringId(Text2dViewTitle));
}

// Asks about unsaved changes and, with close set, ends the job. True means the caller may go on,
// also when no job was open; false means the user cancelled or saving failed, and the job stays.
// With close false the job stays open in either case.
bool KorvaneApp::CloseActiveJob(bool close)
{
    if (KorvaneAppToolbox* drawing = GetToolbox(Toolbox::Drawing))
        drawing->RemoveForm();
    if (!m_document)
        return true;
    if (m_document->IsModified()) {
        std::string question = LoadStringId(TextSaveQuestion);
        if (question.find("%s") != std::string::npos) {
            char text[1024];
            std::snprintf(text, sizeof text, question.c_str(), m_document->GetTitle().c_str());
            question = text;
        }
        // The window is brought back first, so that the question does not appear over a minimised
        // program.
        if (m_window && m_window->IsMinimised())
            m_window->RestoreFromMinimised();
        switch (ShowMessage(question, MB_YESNOCANCEL | MB_ICONQUESTION, GetProductName())) {
        case IDYES:
            // A save that fails counts as a cancel, so the changes are not lost. The form was
            // taken out above, so the drawing toolbox is built again for the job that stays.
            if (!m_document->SaveJob()) {
                BuildDrawingToolbox();
                return false;
            }
            break;
        case IDNO: break;
        // Covers Cancel and any other answer that is neither Yes nor No.
        default: BuildDrawingToolbox(); return false;
        }
    }
    if (close)
        m_document.reset(); // the document's end tells OnJobDestroyed
    return true;
}

KorvaneCadDoc* KorvaneApp::OpenDocumentFile(const std::string& path)
{
    // A file that is missing or of no kind that opens is refused before the open job is asked to
    // close, so that the job stays as it was.
    if (!KorvaneCadDoc::CheckOpenable(path))
        return nullptr;
    if (!CloseActiveJob(true))
        return nullptr;
    m_document = std::make_unique<KorvaneCadDoc>();
    // On failure the half-opened job is dropped at once. The command posted below looks at
    // m_document when it runs, so it shows the start page after a failure and the job after a
    // success.
    if (!m_document->OnOpenDocument(path))
        m_document.reset();
    else
        Open2dView();
    PostMainWindowCommand(kCommandShowStartPageOrJob);
    KorvaneCadDoc* document = m_document.get();
    if (!document)
        return nullptr;
    // Reached only by files that opened, so a failed one does not enter the list.
    AddToRecentFiles(path);
    TellMonitors(document);
    // The toolpath list read the toolpaths as they came in, before the job was the open one: its
    // check boxes are set again once it is.
    PostMainWindowCommand(MainFrame::kCommandUpdateToolpathSplitter);
    if (m_frame) {
        m_frame->ShowStartPage(false);
        if (KorvaneAppToolbox* drawing = GetToolbox(Toolbox::Drawing))
            drawing->RemoveForm();
        m_frame->ShowDrawingToolbox(true, false);
    }
    const std::string notes = document->GetNotes();
    // Notes that begin with a period open by themselves: ".Check clamps" posts the command, "Check
    // clamps" does not. A batch run is not interrupted by them.
    if (!m_batchRunning && !notes.empty() && notes.front() == '.')
        PostMainWindowCommand(kCommandJobNotes);
    kcAppMonitor::NotifyAll(kcAppMonitor::DocumentOpened, document, path);
    // A job without a defined material goes on to the job setup form. The job counts as open
    // either way, even when the form or its toolbox is not there.
    if (document->HasDefinedMaterial())
        return document;
    document->SetImportedExtents(false);
    if (std::unique_ptr<utToolboxForm> form = MakeSheetForm(&m_materialBlock)) {
        if (KorvaneAppToolbox* drawing = GetToolbox(Toolbox::Drawing)) {
            drawing->RemoveAll();
            drawing->ShowForm(std::move(form), kSheetFormTemplateId, TextJobSetupCaption, kSheetFormTemplateId);
        }
    }
    return document;
}

void KorvaneApp::ExitProgram()
{
    // Only asks the window to close; nothing is destroyed here.
    if (m_window)
        m_window->RequestClose();
}

bool KorvaneApp::SaveAllModified()
{
    if (!m_document)
        return true;
    // True only when no job is left, so a cancelled question or a failed save gives false.
    return CloseActiveJob(true) && !m_document;
}

void KorvaneApp::NewJob()
{
    if (!CloseActiveJob(true))
        return;
    m_document = std::make_unique<KorvaneCadDoc>();
    // The old job is already closed at this point, so a failure leaves the program without any
    // job.
    if (!m_document->OnNewDocument()) {
        m_document.reset();
        return;
    }
    Open2dView();
    TellMonitors(m_document.get());
    // Posted, so they run after this call and in this order: the 3D view is shown or made first
    // and the 2D view activated after it, which leaves the 2D view in front.
    for (const int command :
         {kCommandShow3dView, kCommandTitleFromFile, kCommandActivate2dView, MainFrame::kCommandFitToWindow})
        PostMainWindowCommand(command);
    kcAppMonitor::NotifyAll(kcAppMonitor::DocumentReady, m_document.get());
}

void KorvaneApp::CloseJob()
{
    if (IsWorking())
        return;
    // An open form is closed first and the close command posted again. The second pass finds no
    // form and goes on to the job, after the form's own closing is done.
    if (KorvaneAppToolbox* drawing = GetToolbox(Toolbox::Drawing); drawing && drawing->HasForm()) {
        drawing->RemoveForm();
        PostMainWindowCommand(kCommandFileClose);
        return;
    }
    if (m_document)
        m_document->CloseFormsAndJob();
    // The job can still be there, as CloseFormsAndJob may leave it open; the drawing is refreshed
    // only when it has gone.
    if (!m_document)
        RefreshMaterialDrawing();
}

// Called from the end of the job. When that comes from m_document.reset(), the pointer is already
// null here, so code that asks for the active job finds none.
void KorvaneApp::OnJobDestroyed()
{
    // Without a job the program is in the units of the next new job, as after start-up.
    m_materialBlock.ReadParameters(kNewFileMaterialSection);
    RefreshMaterialDrawing();
    for (const Toolbox which : {Toolbox::Drawing, Toolbox::Modelling})
        if (KorvaneAppToolbox* toolbox = GetToolbox(which))
            toolbox->RemoveAll();
    ForgetMonitors();
    if (KorvaneAppToolbox* drawing = GetToolbox(Toolbox::Drawing))
        drawing->RemoveForm();
    // The job's views go with it.
    if (m_window) {
        if (m_2dViewTab)
            m_window->CloseView(m_2dViewTab);
        // The tab number lives in the view object, so the tab is closed before the object is reset
        // below.
        if (m_3dView)
            m_window->CloseView(m_3dView->tab);
    }
    m_2dViewTab = 0;
    m_3dView.reset();
    if (m_frame)
        m_frame->ShowStartPage(true);
}

// True lets the caller carry on with its command. False means a form was open: it has been removed
// and the command posted to run again, so the caller must stop there.
bool KorvaneApp::CloseDrawingFormAndRepost(int command)
{
    KorvaneAppToolbox* drawing = GetToolbox(Toolbox::Drawing);
    if (!drawing || !drawing->HasForm())
        return true;
    drawing->RemoveForm();
    PostMainWindowCommand(command);
    return false;
}

// -- The document's shell

KorvaneAppToolbox* KorvaneApp::GetToolbox(Toolbox which)
{
    if (!m_frame)
        return nullptr;
    KorvaneAppToolbox* toolbox = m_frame->GetToolbox(which);
    // A missing toolbox is made on its first request, if a factory is set. The editing toolbox is
    // left out of this and stays null until the frame has one.
    if (!toolbox && which != Toolbox::Editing && m_toolboxFactory) {
        m_frame->SetToolbox(which, m_toolboxFactory(which));
        toolbox = m_frame->GetToolbox(which);
    }
    return toolbox;
}

void KorvaneApp::ShowStartPage(bool startPage)
{
    if (m_frame)
        m_frame->ShowStartPage(startPage);
}

void KorvaneApp::PrepareStartPageToolbox()
{
    if (KorvaneAppToolbox* toolbox = GetToolbox(Toolbox::StartPage))
        toolbox->RemoveAll();
}

void KorvaneApp::AddToRecentFiles(const std::string& path)
{
    // Taking the path out first moves a known file to the front: with a, b, c, d, opening c gives
    // c, a, b, d. A new file e then gives e, c, a, b, and d drops off.
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > kRecentFileCount)
        m_recentFiles.resize(kRecentFileCount);
}

bool KorvaneApp::SaveDocument(KorvaneCadDoc* document) { return document && document->SaveJob(); }

void KorvaneApp::ShowDrawingToolbox(bool hideToolpathPane, bool keep)
{
    // Like the other calls passed on to the frame, this does nothing while there is no frame, so
    // callers need no check before step 24 or after ExitInstance.
    if (m_frame)
        m_frame->ShowDrawingToolbox(hideToolpathPane, keep);
}

void KorvaneApp::ShowModellingToolbox(bool hideToolpathPane)
{
    if (m_frame)
        m_frame->ShowModellingToolbox(hideToolpathPane);
}

void KorvaneApp::ShowEditingToolbox()
{
    if (m_frame)
        m_frame->ShowEditingToolbox();
}

bool KorvaneApp::IsModellingToolboxVisible() const { return m_frame && m_frame->IsModellingToolboxVisible(); }

void KorvaneApp::FitModellingToolbox()
{
    if (m_frame)
        m_frame->FitModellingToolbox();
}

void KorvaneApp::ShowDesignPanes()
{
    if (m_frame)
        m_frame->ShowDesignPanes();
}

void KorvaneApp::ShowDrawingPanes()
{
    if (m_frame)
        m_frame->ShowDrawingPanes();
}

const ioFileImporterType* KorvaneApp::FindImporter(const std::string& path, const ioFileImporterType* after)
{
    // The class name in front picks the inherited version; without it the method would call itself
    // without end.
    return IKorvaneAppShell::FindImporter(path, after);
}

void KorvaneApp::GetImporterFilters(std::string& filter, std::string& firstPatterns)
{
    IKorvaneAppShell::GetImporterFilters(filter, firstPatterns);
}

void KorvaneApp::CreateLayerManagementWindow(const utPixelRect& rect, bool visible)
{
    // Without an open job there are no layers to show, and the call does nothing.
    if (KorvaneCadDoc* job = GetActiveDocument())
        ShowLayerManagementDialog(&job->GetLayers(), visible, &rect);
}

// With no function set to run dialogs, the caller gets the same answer as if the user had
// cancelled.
int KorvaneApp::RunModalDialog(utTaskPanelDlg& dialog) { return runModalDialog ? runModalDialog(dialog) : IDCANCEL; }

void KorvaneApp::ShowModelessWindow(utTaskPanelDlg& window)
{
    if (showModelessWindow)
        showModelessWindow(window);
}

bool KorvaneApp::IsModelessWindowShown(const utTaskPanelDlg& window) const
{
    // Also false when no function is set to answer.
    return isModelessWindowShown && isModelessWindowShown(window);
}

void KorvaneApp::CascadeWindows()
{
    if (m_window)
        m_window->ArrangeViews(IMainFrameWindow::Arrange::Cascade);
}

void KorvaneApp::SavePaneLayout()
{
    if (m_frame)
        m_frame->SavePaneLayout();
}

void KorvaneApp::LoadPaneLayout()
{
    if (m_frame)
        m_frame->LoadPaneLayout();
}

void KorvaneApp::BuildDrawingToolbox()
{
    if (m_frame)
        m_frame->BuildDrawingToolbox();
}

void KorvaneApp::BuildModellingToolbox()
{
    if (m_frame)
        m_frame->BuildModellingToolbox();
}

// -- The application's commands

void KorvaneApp::RegisterCommands()
{
    // Runs in the constructor, before there is a window or frame, so the handlers below test for
    // them when they run.
    m_appCommands->Register(m_commands);
    m_commands.On(kCommandShowStartPageOrJob, [this] {
        // Decided when the command runs, not when it is posted, so it reflects the job open at
        // that moment.
        if (m_frame)
            m_frame->ShowStartPage(m_document == nullptr);
    });
    m_commands.On(kCommandShow3dView, [this] { Show3dView(); });
    m_commands.On(kCommandActivate2dView, [this] {
        if (m_window && m_2dViewTab)
            m_window->ActivateView(m_2dViewTab);
    });
    // The recent files: 57616 + n opens entry n.
    m_commands.OnRange(kRecentFileFirst, kRecentFileLast, [this](int n) {
        // The id range does not follow the length of the list, so an id past its end is ignored.
        if (n < static_cast<int>(m_recentFiles.size()) && !IsWorking()) {
            // A copy, because opening the file rearranges m_recentFiles, and a reference to the
            // entry would no longer hold this path.
            const std::string path = m_recentFiles[n];
            OpenDocumentFile(path);
        }
    });
}
