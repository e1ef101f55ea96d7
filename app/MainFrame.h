#pragma once
// MainFrame: the rules of the program's main window, over the window it drives
// (IMainFrameWindow, app/MainFrameWindow.h). It makes the six docking panes, switches between
// start-page mode (no job open) and job mode, shows one toolbox or another, closes forms, keeps
// the status bar's read-outs, disables the panes while the program is busy, keeps the pane layout
// and the hidden toolbar buttons in the profile, and answers the frame's commands (Commands()).
//
// The four toolboxes are held through the document's KorvaneAppToolbox (given by SetToolbox, which
// hands ownership over); their command groups are filled through the group builder (none until
// installed). A toolbox not yet given counts as having no window: nothing is built in it.
//
// Pixel sizes are given for 96 pixels per inch and scaled to the screen as int(r / 96 x p),
// truncated, with r the screen's horizontal resolution.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/CommandRouter.h"
#include "app/MainFrameWindow.h"
#include "document/KorvaneAppShell.h"

class KorvaneCadDoc;
class KorvaneToolboxSplitter;

class MainFrame {
public:
    using Toolbox = IKorvaneAppShell::Toolbox;

    // The docking panes by id.
    static constexpr int kPaneStartPage = 154;
    static constexpr int kPaneDrawing = 4000;
    static constexpr int kPaneToolpaths = 4003;
    static constexpr int kPaneModelling = 4005;
    static constexpr int kPaneLayers = 4008;
    static constexpr int kPaneClipart = 873;

    // The toolbox width at 96 pixels per inch, and what the toolpath pane adds to it.
    static constexpr int kDefaultToolboxWidth = 245;
    static constexpr int kToolpathPaneExtra = 35;
    // A "TOOLBOX_TAB_WIDTH=" value must lie above the present width and below this.
    static constexpr int kToolboxWidthLimit = 500;
    // The language text that carries "TOOLBOX_TAB_WIDTH=".
    static constexpr unsigned kTextToolboxWidth = 406;
    static constexpr const char* kToolboxWidthMissing =
        "Failed to find 'TOOLBOX_TAB_WIDTH=' string\nHas this been wrongly translated?";

    // Commands the frame posts or answers.
    static constexpr int kCommandFitViews = 32800;        // the views fit the job to their windows
    static constexpr int kCommandFitToWindow = 33047;     // the 2D view fits the job
    static constexpr int kCommandDrawingGroups = 33189;   // double click on an empty toolbox (left)
    static constexpr int kCommandModellingGroups = 33633; // (right)
    static constexpr int kCommandCustomise = 35001;
    static constexpr int kCommandFitModelling = 33665;
    static constexpr int kCommandUpdateToolpathSplitter = 33666;
    static constexpr int kCommandRebuildStartPage = 33687;
    static constexpr int kCommandArrangeFirst = 57649; // arrange, cascade, tile horizontally, vertically
    static constexpr int kCommandArrangeLast = 57652;

    // The profile's names: the pane layout (top level, as hex) and the hidden toolbar buttons.
    static constexpr const char* kPaneLayoutKey = "AppPaneLayoutV4.5";
    static constexpr const char* kToolbarSection = "CommandBars";
    static constexpr const char* kHiddenButtonsKey = "HiddenButtons";

    // The window must outlive the frame.
    explicit MainFrame(IMainFrameWindow& window);
    ~MainFrame();
    MainFrame(const MainFrame&) = delete;
    MainFrame& operator=(const MainFrame&) = delete;

    IMainFrameWindow& GetWindow() { return m_window; }

    // Reads the toolbox width from text 406, makes the panes, blanks the read-outs, puts back the
    // hidden toolbar buttons and starts in start-page mode; false when a pane cannot be made.
    bool OnCreate();

    // -- Sizes.

    // int(resolution / 96 x pixels), truncated.
    static int ScalePixels(int resolution, int pixels);
    int Scale(int pixels) const { return ScalePixels(m_window.GetResolutionX(), pixels); }
    // The toolbox width at 96 pixels per inch (245 unless text 406 raised it).
    int GetToolboxWidth() const { return m_toolboxWidth; }
    // The width a "TOOLBOX_TAB_WIDTH=" text gives over the present width: the number after the
    // key when above present and below 500, else present (also when it is no number). None when
    // the text lacks the key.
    static std::optional<int> ToolboxWidthFromText(const std::string& text, int present);

    // -- Toolboxes.

    void SetToolbox(Toolbox which, std::unique_ptr<KorvaneAppToolbox> toolbox);
    // None for a toolbox not given; Editing answers GetEditingToolbox().
    KorvaneAppToolbox* GetToolbox(Toolbox which) const;
    // The splitter a toolbox's pane content puts it in, above its companion pane (the window's;
    // not owned, none once it goes): a full-height form in the toolbox hides the companion while
    // shown. Kept for a toolbox given later.
    void SetSplitter(Toolbox which, KorvaneToolboxSplitter* splitter);
    KorvaneToolboxSplitter* GetSplitter(Toolbox which) const;
    // Fills a toolbox with its command groups (a later part of the shell installs it).
    using GroupBuilder = std::function<void(Toolbox which, KorvaneAppToolbox& toolbox)>;
    void SetGroupBuilder(GroupBuilder builder) { m_groupBuilder = std::move(builder); }
    // The builder set, so that a frame setup can run its own step before it.
    const GroupBuilder& GetGroupBuilder() const { return m_groupBuilder; }
    void BuildDrawingToolbox();
    void BuildModellingToolbox();
    // With reduced, the set the preview form shows beside it (the builder asks while it runs).
    void BuildToolpathToolbox(bool reduced = false);
    bool IsBuildingReducedToolpaths() const { return m_buildingReducedToolpaths; }

    // The toolbox that last showed a form (the toolboxes tell it), and the editing toolbox to go
    // back to from the toolpaths (the application sets it).
    void SetLastFormToolbox(KorvaneAppToolbox* toolbox) { m_lastFormToolbox = toolbox; }
    void SetRememberedToolbox(KorvaneAppToolbox* toolbox) { m_rememberedToolbox = toolbox; }
    KorvaneAppToolbox* GetRememberedToolbox() const;
    // The last form toolbox, or the drawing toolbox when that is none, the start page or the
    // toolpaths toolbox.
    KorvaneAppToolbox* GetEditingToolbox() const;

    // -- Panes.

    // A pane that is closed or hidden is shown and activated; with refresh the command states are
    // asked again at once.
    void ShowPaneById(int pane, bool refresh);
    void ShowDrawingPanes();
    void ShowDesignPanes();
    void ShowDrawingToolbox(bool hideToolpathPane, bool keep);
    void ShowModellingToolbox(bool hideToolpathPane);
    void ShowEditingToolbox();
    void ShowToolpathPane(bool hideLeft);
    void HideToolpathPane();
    bool IsModellingToolboxVisible() const;
    bool IsToolpathToolboxVisible() const;
    // The content of a pane made on its first show (the window tells it).
    void OnPaneFirstShown(int pane);
    // Hooks of the pane contents' own parts (the splitters' fitting, the start page), for the
    // window and the later parts of the shell; none does nothing.
    std::function<void()> fitModellingToolbox;
    std::function<void(bool refreshList)> updateToolpathSplitter;
    std::function<void()> buildStartPage;
    // Opens start page entry n (commands 33400 + n).
    std::function<void(int entry)> openStartPageEntry;
    // The tab of the open job's 2D (false) or 3D view (true); 0 for none.
    std::function<int(bool threeD)> viewTab;

    // Start-page mode (true) or job mode (false).
    void ShowStartPage(bool startPage);
    bool IsStartPageMode() const { return m_startPageMode; }

    // Removes the form from the toolbox that shows it and goes back to the selection tool;
    // nothing while busy or when no toolbox shows it. True when a toolbox showed it.
    bool CloseForm(const utToolboxForm* form);

    // -- Busy.

    // Enables or disables the panes, toolboxes and command bars, and the open job's views.
    void EnablePanes(bool enable);
    // The toolpath toolbox alone, when it exists; true.
    bool EnableToolpathToolbox(bool enable);
    // The busy count's edges: at 0 -> 1 (busy) the focus is kept and the panes disabled, at
    // 1 -> 0 they are enabled and the focus given back.
    void OnWorkingChanged(bool busy);

    // -- The status bar.

    // Part 1: "X:%8.4f Y:%8.4f Z:%8.4f" (with z) or "X:%8.4f Y:%8.4f"; " " when not shown.
    void ShowCursorPosition(bool show, double x, double y, double z, bool withZ);
    // Shown: part 1 " " and part 2 "X:%8.4f Y:%8.4f " (plane only) or "X:%8.4f Y:%8.4f Z:%8.4f";
    // not shown: part 2 " ".
    void ShowCursorPosition3d(bool show, double x, double y, double z, bool planeOnly);
    // Part 2 describes the open job's selection (SelectionStatusText); without a job parts 1 and
    // 2 are emptied.
    void UpdateSelectionStatus(KorvaneCadDoc* document);
    static std::string SelectionStatusText(KorvaneCadDoc& document);

    // -- Closing, sizing and the window commands.

    // Files dropped on the frame: opened one after another (openDroppedFile) while no job is
    // open; with a job open the views take drops and the frame ignores them (false).
    bool OnDropFiles(const std::vector<std::string>& paths);
    std::function<void(const std::string& path)> openDroppedFile;

    // Whether the main window may close: refused while busy; otherwise the application's save
    // question (saveAll) decides.
    bool OnClose(const std::function<bool()>& saveAll);
    // The tabbed area went from old to new client size: each child keeps its place in proportion
    // (a maximised active child is only told to fit). restoreOrMaximize: the kind of the resize.
    void OnSize(int oldWidth, int oldHeight, int newWidth, int newHeight, bool restoreOrMaximize);
    // min(edge / old, 1) x new + 0.5, truncated.
    static utPixelRect ScaleChildRect(const utPixelRect& rect, int oldWidth, int oldHeight, int newWidth,
                                      int newHeight);

    // -- The pane layout and the command bars.

    // Stored and put back only while the setting WindowPreserveTabLayout is on; a stored value that
    // is not hex, or that the window refuses, leaves the layout as it is. Loading activates pane
    // 4000 in either case.
    void SavePaneLayout();
    void LoadPaneLayout();
    // A command's toolbar buttons hidden or shown, kept in the profile for the next start.
    void SetToolbarButtonHidden(int command, bool hidden);
    const std::set<int>& GetHiddenToolbarButtons() const { return m_hiddenButtons; }
    // The grey of a toolbar icon's pixel: 255 x (L / 255)^0.9 with L = 0.299 R + 0.587 G + 0.114 B.
    static uint8_t GreyLevel(uint8_t red, uint8_t green, uint8_t blue);

    // The frame's own commands (its link of the command router). The window commands act on the
    // open job that the document source answers (the open job by default).
    ICommandTarget& Commands() { return m_commands; }
    void SetDocumentSource(std::function<KorvaneCadDoc*()> document) { m_document = std::move(document); }
    // The customisation command's dialog (35001): the window's, none does nothing.
    std::function<void()> customiseCommandBars;

private:
    bool IsPaneVisible(int pane) const;
    bool MakePanes();
    void BuildIfEmpty(Toolbox which);
    void RegisterCommands();
    KorvaneCadDoc* Document() const;
    void ReadHiddenButtons();
    void WriteHiddenButtons();

    IMainFrameWindow& m_window;
    std::unique_ptr<KorvaneAppToolbox> m_toolboxes[4]; // start page, drawing, modelling, toolpaths
    KorvaneToolboxSplitter* m_splitters[4] = {};
    GroupBuilder m_groupBuilder;
    bool m_buildingReducedToolpaths = false;
    KorvaneAppToolbox* m_lastFormToolbox = nullptr;
    KorvaneAppToolbox* m_rememberedToolbox = nullptr;
    int m_toolboxWidth = kDefaultToolboxWidth;
    bool m_startPageMode = false;
    std::set<int> m_hiddenButtons;
    CommandMap m_commands;
    std::function<KorvaneCadDoc*()> m_document;
};
