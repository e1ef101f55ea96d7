/*
 * Runs the panes and toolboxes of the main window: makes the panes, switches between the start
 * page and the design layout, fills toolboxes on demand, and keeps the status bar, the pane layout
 * and the hidden toolbar buttons. Window work goes through IMainFrameWindow, while hooks such as
 * m_groupBuilder and buildStartPage supply the contents. OnCreate settles the toolbox width, makes
 * the panes from it and ends on the start page. Toolboxes and splitters lie in parallel arrays
 * indexed by ToolboxIndex and may arrive in either order; SetToolbox and SetSplitter join them.
 * For modelling and toolpaths, a change of content height or splitter size then leads to
 * FitSplitter.
 */
#include "app/MainFrame.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/KorvaneToolbox.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObject.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcFormNames.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

// ToolboxWidthFromText looks for this key anywhere in the text and reads the number straight after
// the equals sign.
constexpr const char* kToolboxWidthKey = "TOOLBOX_TAB_WIDTH=";
// A layer name longer than this is cut, its last three characters made "...".
constexpr size_t kLayerNameLimit = 24;
// A selection this wide or high is no real size.
constexpr double kInvalidSize = 1000000.0;

// Text that outgrows the buffer is cut by snprintf, not written past its end; the format must take
// exactly two doubles.
std::string Format(const char* format, double a, double b)
{
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Format(const char* format, double a, double b, double c)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The slot of a toolbox in m_toolboxes and m_splitters. Editing has none, since it stands for
// whichever toolbox is being edited with, so callers must test for -1 before indexing.
int ToolboxIndex(MainFrame::Toolbox which)
{
    switch (which) {
    case MainFrame::Toolbox::StartPage: return 0;
    case MainFrame::Toolbox::Drawing: return 1;
    case MainFrame::Toolbox::Modelling: return 2;
    case MainFrame::Toolbox::Toolpaths: return 3;
    case MainFrame::Toolbox::Editing: break;
    }
    return -1;
}

// Takes both cases of letter. On false the value is left untouched, so FromHex gives up before
// using it.
bool HexDigit(char c, uint8_t& value)
{
    if (c >= '0' && c <= '9')
        value = static_cast<uint8_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
        value = static_cast<uint8_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
        value = static_cast<uint8_t>(c - 'A' + 10);
    else
        return false;
    return true;
}

// The bytes of a hex text; none when it is empty, odd or holds anything but hex digits.
std::optional<std::vector<uint8_t>> FromHex(const std::string& text)
{
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    // Two digits make one byte, the high half first: "1f" gives 1 << 4 | 15 = 31.
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint8_t high = 0, low = 0;
        if (!HexDigit(text[2 * i], high) || !HexDigit(text[2 * i + 1], low))
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

// The counterpart of FromHex, in lower case: byte 60 becomes "3c". No bytes give an empty text,
// which FromHex refuses, so an empty saved layout is not restored.
std::string ToHex(const std::vector<uint8_t>& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

// The forms the toolpath toolbox shows by a template of their own (the profile and pocket forms,
// which choose theirs by mode, are as wide as these).
constexpr const kcFormName* kToolpathForms[] = {
    &kcForms::uiChamfrelForm,      &kcForms::uiTextureForm,
    &kcForms::uiDrillForm,         &kcForms::uiQuickEngraveDialog,
    &kcForms::uiFinishMachineForm, &kcForms::uiRoughMachineForm,
    &kcForms::uiInlayForm,         &kcForms::uiBevelCarveForm,
    &kcForms::uiFlutingForm,       &kcForms::ToolpathPosForm,
    &kcForms::ToolpathSummaryForm, &kcForms::ToolpathSaveForm,
    &kcForms::uiTabForm,           &kcForms::CSimulationForm,
};

// The width in dialog units of the widest toolpath form registered; 0 with none registered.
int WidestToolpathForm()
{
    // A form without a registered template is skipped. The result of 0 leaves the choice of width
    // to the std::max in MakePanes.
    int widest = 0;
    for (const kcFormName* form : kToolpathForms)
        if (const utDialogTemplate* layout = FindDialogTemplate(form->templateId))
            widest = std::max(widest, layout->cx);
    return widest;
}

} // namespace

// The document is asked for through a function at each use, so the frame holds no pointer that
// could outlive a closed job.
MainFrame::MainFrame(IMainFrameWindow& window) : m_window(window), m_document([] { return KorvaneCadDoc::GetActive(); })
{
    RegisterCommands();
}

MainFrame::~MainFrame()
{
    // The splitters belong to the window, which outlives the frame: they must not call it back.
    for (KorvaneToolboxSplitter* splitter : m_splitters)
        if (splitter)
            splitter->onResized = nullptr;
}

// -- Creation

bool MainFrame::OnCreate()
{
    // No value means the key itself is missing, which is reported; a key with an unusable number
    // quietly keeps the present width. Either way the width is settled before MakePanes reads it.
    if (std::optional<int> width = ToolboxWidthFromText(LoadStringId(kTextToolboxWidth), m_toolboxWidth)) {
        m_toolboxWidth = *width;
    } else {
        HideSplashScreen();
        ShowMessage(kToolboxWidthMissing);
    }
    // Without its panes the frame is no use: creation fails here, before any call that names a
    // pane.
    if (!MakePanes())
        return false;
    m_window.SetStatusText(1, " ");
    m_window.SetStatusText(2, " ");
    // The ids read are passed to the window directly. SetToolbarButtonHidden would find them in
    // the set already and return without hiding anything.
    ReadHiddenButtons();
    for (const int command : m_hiddenButtons)
        m_window.SetToolbarButtonHidden(command, true);
    ShowStartPage(true);
    return true;
}

// Makes the six panes, tabs the left ones together and leaves all but the start page hidden. The
// first pane that cannot be made ends it with false.
bool MainFrame::MakePanes()
{
    using Place = MainFramePaneSpec::Place;
    // The widths were chosen for forms in a dialog font whose average character is 6 pixels wide;
    // a wider font widens every form, and the panes grow with them.
    const auto fit = [this](int pixels) {
        // Multiplying before dividing keeps the integer fraction: a scaled 300 with a base unit of
        // 8 gives 300 * 8 / 6 = 400. The lower bound of 1 keeps a base unit of 0 from making the
        // panes zero wide.
        return Scale(pixels) * std::max(1, m_window.GetDialogBaseUnitX()) / IMainFrameWindow::kPaneFontBaseUnitX;
    };
    const int width = fit(m_toolboxWidth);
    const int wide = fit(m_toolboxWidth + kToolpathPaneExtra);
    // The toolpath forms are laid out wider than the editing forms: the toolpath pane is made as
    // wide as the widest of them needs, so that none is cut at the right or scrolls sideways, and
    // no wider, so that the views keep what room there is.
    const int toolpaths = std::max(wide, m_window.GetPaneWidthForForm(WidestToolpathForm()));
    const MainFramePaneOptions fixed{false, true, true};
    // Each Below entry names a pane made by an earlier entry, so the order of the rows has to keep
    // that.
    const MainFramePaneSpec specs[] = {
        {kPaneDrawing, Place::Left, 0, width, 140, width, 300, wide, 32000, fixed},
        {kPaneToolpaths, Place::Right, 0, toolpaths, 300, toolpaths, 300, toolpaths, 32000, fixed},
        {kPaneModelling, Place::Below, kPaneDrawing, width, 140, width, 300, wide, 32000, fixed},
        {kPaneLayers, Place::Below, kPaneModelling, width, 140, width, 300, wide, 32000, fixed},
        {kPaneClipart, Place::Below, kPaneLayers, width, 140, width, 300, 32000, 32000, fixed},
        {kPaneStartPage, Place::Left, 0, width, 140, 0, 0, 0, 0, MainFramePaneOptions{false, false, false}},
    };
    for (const MainFramePaneSpec& spec : specs)
        if (!m_window.CreatePane(spec))
            return false;
    // The four left panes share one tabbed place.
    m_window.AttachPane(kPaneModelling, kPaneDrawing);
    m_window.AttachPane(kPaneLayers, kPaneDrawing);
    m_window.AttachPane(kPaneClipart, kPaneLayers);
    // Hidden panes start without groups; OnPaneFirstShown fills a toolbox when its pane first
    // appears.
    for (const int pane : {kPaneClipart, kPaneDrawing, kPaneToolpaths, kPaneLayers, kPaneModelling})
        m_window.HidePane(pane);
    return true;
}

// A resolution of 96 leaves sizes as they are. The fraction is dropped: 25 pixels at 120 become
// 1.25 * 25 = 31.25, so 31.
int MainFrame::ScalePixels(int resolution, int pixels)
{
    return static_cast<int>(static_cast<double>(resolution) / 96.0 * pixels);
}

// The setting can widen the toolbox but not narrow it. With a present width of 220,
// "TOOLBOX_TAB_WIDTH=200" gives 220, and so does a key with no number after it.
std::optional<int> MainFrame::ToolboxWidthFromText(const std::string& text, int present)
{
    const size_t at = text.find(kToolboxWidthKey);
    if (at == std::string::npos)
        return std::nullopt;
    const char* start = text.c_str() + at + std::char_traits<char>::length(kToolboxWidthKey);
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE)
        return present;
    // The range is tested on the long, before the cast to int could change the value.
    return value > present && value < kToolboxWidthLimit ? static_cast<int>(value) : present;
}

// -- Toolboxes

void MainFrame::SetToolbox(Toolbox which, std::unique_ptr<KorvaneAppToolbox> toolbox)
{
    const int index = ToolboxIndex(which);
    if (index < 0)
        return;
    KorvaneAppToolbox* old = m_toolboxes[index].get();
    // Both remembered pointers are borrowed. They are cleared before the assignment below destroys
    // the old toolbox, or GetEditingToolbox and GetRememberedToolbox would return a dead one.
    if (m_lastFormToolbox == old)
        m_lastFormToolbox = nullptr;
    if (m_rememberedToolbox == old)
        m_rememberedToolbox = nullptr;
    m_toolboxes[index] = std::move(toolbox);
    // A splitter that came first is handed to the new toolbox here.
    if (m_splitters[index])
        SetSplitter(which, m_splitters[index]);
    // Needed when there is no splitter yet: the toolbox must still report its content height.
    WatchForFitting(which);
}

void MainFrame::SetSplitter(Toolbox which, KorvaneToolboxSplitter* splitter)
{
    const int index = ToolboxIndex(which);
    if (index < 0)
        return;
    // One replaced is not touched: it may be gone already (the window tells the frame as it goes).
    m_splitters[index] = splitter;
    // The cast gives null for an empty slot as well as for a toolbox that is no KorvaneToolbox;
    // the splitter then waits in its slot until SetToolbox passes it on. A null splitter is passed
    // on too.
    if (auto* model = dynamic_cast<KorvaneToolbox*>(m_toolboxes[index].get()))
        model->SetSplitter(splitter);
    WatchForFitting(which);
}

// Ties both causes of a misfit, changed content and a resized splitter, to FitSplitter. It runs
// again whenever either partner is replaced, because the callbacks live on the partners.
void MainFrame::WatchForFitting(Toolbox which)
{
    if (which != Toolbox::Modelling && which != Toolbox::Toolpaths)
        return;
    const int index = ToolboxIndex(which);
    const auto fit = [this, which] { FitSplitter(which); };
    if (auto* model = dynamic_cast<KorvaneToolbox*>(m_toolboxes[index].get()))
        model->onContentHeightChanged = fit;
    if (m_splitters[index])
        m_splitters[index]->onResized = fit;
}

// -- Fitting the splitters

std::optional<int> MainFrame::FittedTopHeight(int clientHeight, int contentHeight, int firstTimeHeight)
{
    // A client area this low is not yet laid out or too small to divide, so the rows stay as they
    // are.
    if (clientHeight <= 100)
        return std::nullopt;
    // A content height of 0 or less means nothing has been measured, and the estimate from
    // FirstTimeHeight stands in.
    const int needed = (contentHeight > 0 ? contentHeight : firstTimeHeight) + kFitMargin;
    // The lower row's room comes first: content too tall for the rest gets clientHeight -
    // kLowerRowRoom, not its full height.
    return std::min(needed, clientHeight - kLowerRowRoom);
}

// An estimate of the content height in pixels, stepped by resolution. Toolpaths at 120 with the
// detailed summary give 311 + 24 = 335; modelling at 96 gives 332.
int MainFrame::FirstTimeHeight(Toolbox which, int verticalResolution, bool detailedSummary)
{
    const int step = verticalResolution <= 110 ? 0 : verticalResolution <= 130 ? 1 : 2;
    if (which == Toolbox::Toolpaths)
        return (step == 0 ? 281 : step == 1 ? 311 : 331) + (detailedSummary ? 24 : 0);
    return step == 0 ? 332 : step == 1 ? 362 : 382;
}

void MainFrame::FitSplitter(Toolbox which)
{
    KorvaneToolboxSplitter* splitter = GetSplitter(which);
    auto* toolbox = dynamic_cast<KorvaneToolbox*>(GetToolbox(which));
    // A full-height form has the whole splitter to itself.
    if (!m_fitSplitters || m_fitting || !splitter || !toolbox || !splitter->ShowsBothRows())
        return;
    // Read at each fitting, so a change of the setting counts from the next one. Modelling has no
    // summary and skips the read.
    const bool detailed = which == Toolbox::Toolpaths && ProfileGetBool("Toolpaths", "ShowDetailedSummary", false);
    const std::optional<int> top = FittedTopHeight(splitter->GetClientHeight(), toolbox->GetContentHeight(),
                                                   FirstTimeHeight(which, m_window.GetResolutionY(), detailed));
    if (!top)
        return;
    // SetRowHeights can resize the splitter, whose onResized leads back here; the flag turns that
    // inner call away.
    m_fitting = true;
    splitter->SetRowHeights(*top, *top, kLowerRowIdeal, kLowerRowMinimum);
    m_fitting = false;
}

void MainFrame::FitModellingToolbox() { FitSplitter(Toolbox::Modelling); }

// The splitter is fitted before the list is refreshed. The command asks for the refresh, while the
// first showing of the pane does not.
void MainFrame::UpdateToolpathSplitter(bool refreshList)
{
    FitSplitter(Toolbox::Toolpaths);
    if (refreshList && refreshToolpathList)
        refreshToolpathList();
}

KorvaneToolboxSplitter* MainFrame::GetSplitter(Toolbox which) const
{
    const int index = ToolboxIndex(which);
    return index < 0 ? nullptr : m_splitters[index];
}

KorvaneAppToolbox* MainFrame::GetToolbox(Toolbox which) const
{
    // This does not recurse without end, as GetEditingToolbox asks here for named toolboxes, not
    // for Editing. The result is null while a slot is empty.
    if (which == Toolbox::Editing)
        return GetEditingToolbox();
    const int index = ToolboxIndex(which);
    return index < 0 ? nullptr : m_toolboxes[index].get();
}

// The toolbox that last held a form, unless that was the start page or the toolpaths, which do not
// edit drawings; then, or with none, the drawing toolbox.
KorvaneAppToolbox* MainFrame::GetEditingToolbox() const
{
    KorvaneAppToolbox* last = m_lastFormToolbox;
    if (!last || last == GetToolbox(Toolbox::StartPage) || last == GetToolbox(Toolbox::Toolpaths))
        return GetToolbox(Toolbox::Drawing);
    return last;
}

KorvaneAppToolbox* MainFrame::GetRememberedToolbox() const
{
    return m_rememberedToolbox ? m_rememberedToolbox : GetToolbox(Toolbox::Drawing);
}

// Does nothing until both the toolbox and the group builder are set. It does not look at what the
// toolbox holds; BuildIfEmpty does that.
void MainFrame::BuildDrawingToolbox()
{
    if (KorvaneAppToolbox* toolbox = GetToolbox(Toolbox::Drawing); toolbox && m_groupBuilder)
        m_groupBuilder(Toolbox::Drawing, *toolbox);
}

void MainFrame::BuildModellingToolbox()
{
    if (KorvaneAppToolbox* toolbox = GetToolbox(Toolbox::Modelling); toolbox && m_groupBuilder)
        m_groupBuilder(Toolbox::Modelling, *toolbox);
}

void MainFrame::BuildToolpathToolbox(bool reduced)
{
    KorvaneAppToolbox* toolbox = GetToolbox(Toolbox::Toolpaths);
    if (!toolbox || !m_groupBuilder)
        return;
    // The builder's arguments have no place for the reduced choice, so it travels in this member
    // while the builder runs. Putting back the earlier value, not false, keeps a nested build from
    // upsetting the outer one.
    const bool before = std::exchange(m_buildingReducedToolpaths, reduced);
    m_groupBuilder(Toolbox::Toolpaths, *toolbox);
    m_buildingReducedToolpaths = before;
}

// Call it for Drawing, Modelling or Toolpaths alone: anything that is not one of the other two
// ends in the modelling branch.
void MainFrame::BuildIfEmpty(Toolbox which)
{
    KorvaneAppToolbox* toolbox = GetToolbox(which);
    // A form counts as content even with no group present, so an open form is not disturbed.
    if (!toolbox || !toolbox->IsEmpty() || toolbox->HasForm())
        return;
    if (which == Toolbox::Drawing)
        BuildDrawingToolbox();
    else if (which == Toolbox::Toolpaths)
        BuildToolpathToolbox();
    else
        BuildModellingToolbox();
}

// -- Panes

void MainFrame::ShowPaneById(int pane, bool refresh)
{
    // A pane already on show is not brought to the front either, nor are the commands refreshed.
    // Callers that want a certain tab in front activate it themselves afterwards.
    if (!m_window.IsPaneClosed(pane) && !m_window.IsPaneHidden(pane))
        return;
    m_window.ShowPane(pane);
    m_window.ActivatePane(pane);
    if (refresh)
        m_window.RefreshCommandStates();
}

void MainFrame::ShowDrawingPanes()
{
    ShowPaneById(kPaneDrawing, false);
    ShowPaneById(kPaneModelling, true);
    ShowPaneById(kPaneLayers, false);
    ShowPaneById(kPaneClipart, false);
    // Each pane newly shown above made itself the active tab, so the drawing pane is activated
    // last.
    m_window.ActivatePane(kPaneDrawing);
    m_window.RefreshCommandStates();
}

void MainFrame::ShowDesignPanes()
{
    for (const int pane : {kPaneDrawing, kPaneModelling, kPaneLayers, kPaneClipart})
        ShowPaneById(pane, true);
    m_window.ActivatePane(kPaneLayers);
}

// A floating pane takes no room from the views and stays where the user put it.
void MainFrame::HideToolpathPane()
{
    if (!m_window.IsPaneFloating(kPaneToolpaths))
        m_window.HidePane(kPaneToolpaths);
}

void MainFrame::ShowDrawingToolbox(bool hideToolpathPane, bool keep)
{
    if (hideToolpathPane)
        HideToolpathPane();
    // With keep set the toolbox is shown as it is, even when empty.
    if (!keep)
        BuildIfEmpty(Toolbox::Drawing);
    ShowDrawingPanes();
}

void MainFrame::ShowModellingToolbox(bool hideToolpathPane)
{
    if (hideToolpathPane)
        HideToolpathPane();
    BuildIfEmpty(Toolbox::Modelling);
    for (const int pane : {kPaneDrawing, kPaneModelling, kPaneClipart, kPaneLayers})
        ShowPaneById(pane, true);
    m_window.ActivatePane(kPaneModelling);
}

// Follows the choice of GetEditingToolbox: a last form toolbox that is none of the three named
// here is taken for the modelling one.
void MainFrame::ShowEditingToolbox()
{
    KorvaneAppToolbox* last = m_lastFormToolbox;
    if (!last || last == GetToolbox(Toolbox::StartPage) || last == GetToolbox(Toolbox::Toolpaths) ||
        last == GetToolbox(Toolbox::Drawing))
        ShowDrawingToolbox(false, false);
    else
        ShowModellingToolbox(false);
}

void MainFrame::ShowToolpathPane(bool hideLeft)
{
    if (hideLeft)
        m_window.HidePane(kPaneDrawing);
    ShowPaneById(kPaneToolpaths, true);
}

bool MainFrame::IsModellingToolboxVisible() const { return IsPaneVisible(kPaneModelling); }

bool MainFrame::IsToolpathToolboxVisible() const { return IsPaneVisible(kPaneToolpaths); }

// Closed and hidden are separate states: ShowStartPage closes panes, while HideToolpathPane hides
// one. A pane is visible when it is neither.
bool MainFrame::IsPaneVisible(int pane) const { return !m_window.IsPaneClosed(pane) && !m_window.IsPaneHidden(pane); }

void MainFrame::OnPaneFirstShown(int pane)
{
    switch (pane) {
    case kPaneStartPage:
        if (buildStartPage)
            buildStartPage();
        break;
    // A toolbox a command filled while its pane was hidden keeps what it shows (a form opened
    // from the menu, say): only an empty one is built.
    case kPaneDrawing: BuildIfEmpty(Toolbox::Drawing); break;
    case kPaneToolpaths:
        BuildIfEmpty(Toolbox::Toolpaths);
        // Fitted after the build, so that the height of the new groups can count. The list is left
        // alone.
        UpdateToolpathSplitter(false);
        break;
    case kPaneModelling:
        BuildIfEmpty(Toolbox::Modelling);
        FitModellingToolbox();
        break;
    default: break;
    }
}

// Switches the whole window between two layouts: the start page alone without a status bar, or the
// design panes with one. Options are set before panes are closed or shown in both directions.
void MainFrame::ShowStartPage(bool startPage)
{
    m_startPageMode = startPage;
    const MainFramePaneOptions fixed{false, true, true};
    if (startPage) {
        if (buildStartPage)
            buildStartPage();
        m_window.SetPaneOptions(kPaneStartPage, MainFramePaneOptions{false, false, false});
        for (const int pane : {kPaneDrawing, kPaneToolpaths, kPaneLayers, kPaneModelling, kPaneClipart})
            m_window.ClosePane(pane);
        m_window.ShowPane(kPaneStartPage);
        m_window.ActivatePane(kPaneStartPage);
        m_window.ShowStatusBar(false);
        return;
    }
    for (const int pane : {kPaneToolpaths, kPaneDrawing, kPaneModelling, kPaneLayers, kPaneClipart})
        m_window.SetPaneOptions(pane, fixed);
    m_window.SetPaneOptions(kPaneStartPage, MainFramePaneOptions{true, false, false});
    // Filled before the panes are shown, so they do not appear empty. The toolpath toolbox is not
    // built here; that waits for OnPaneFirstShown.
    BuildIfEmpty(Toolbox::Drawing);
    BuildIfEmpty(Toolbox::Modelling);
    for (const int pane : {kPaneDrawing, kPaneModelling, kPaneClipart, kPaneLayers, kPaneToolpaths})
        m_window.ShowPane(pane);
    m_window.ActivatePane(kPaneDrawing);
    // Comes after the loop that shows all the panes, which would otherwise bring the toolpath pane
    // back.
    HideToolpathPane();
    m_window.ClosePane(kPaneStartPage);
    m_window.ShowStatusBar(true);
    // Posted, not carried out here, so the views are fitted once the panes have taken their
    // places.
    PostMainWindowCommand(kCommandFitViews);
}

// Finds the toolbox showing this form, clears it and puts its groups back. False means nothing was
// closed: the program is working, the form is null or no toolbox shows it.
bool MainFrame::CloseForm(const utToolboxForm* form)
{
    if (IsWorking() || !form)
        return false;
    // Editing serves as "not found", as it is not among the toolboxes searched.
    Toolbox found = Toolbox::Editing;
    for (const Toolbox which : {Toolbox::Drawing, Toolbox::Modelling, Toolbox::StartPage, Toolbox::Toolpaths}) {
        KorvaneAppToolbox* toolbox = GetToolbox(which);
        if (toolbox && toolbox->HasForm() && toolbox->GetForm() == form) {
            found = which;
            break;
        }
    }
    switch (found) {
    case Toolbox::Drawing:
        // The form has to go before the rebuild: KorvaneToolboxGroups::BuildDrawing adds nothing
        // to a toolbox that still shows one.
        GetToolbox(found)->RemoveForm();
        BuildDrawingToolbox();
        break;
    case Toolbox::Modelling:
        GetToolbox(found)->RemoveForm();
        BuildModellingToolbox();
        break;
    case Toolbox::Toolpaths: CloseToolpathForm(); break;
    case Toolbox::StartPage: break;
    case Toolbox::Editing: return false;
    }
    // Without a job there is no tool or view to return to, but the result is still true.
    if (KorvaneCadDoc* document = Document()) {
        document->ActivateSelectTool();
        document->InvalidateCadView(true);
        m_window.FocusActiveView();
    }
    return true;
}

// -- Busy

void MainFrame::EnablePanes(bool enable) { m_window.EnablePanes(enable); }

// The result is true even without a toolpath toolbox, when no pane is touched.
bool MainFrame::EnableToolpathToolbox(bool enable)
{
    if (GetToolbox(Toolbox::Toolpaths))
        m_window.EnablePane(kPaneToolpaths, enable);
    return true;
}

// Focus is noted before the panes are disabled and given back after they are enabled, since a
// disabled window cannot take the keyboard focus.
void MainFrame::OnWorkingChanged(bool busy)
{
    if (busy) {
        m_window.KeepFocus();
        EnablePanes(false);
    } else {
        EnablePanes(true);
        m_window.RestoreKeptFocus();
    }
}

// -- The status bar

void MainFrame::ShowCursorPosition(bool show, double x, double y, double z, bool withZ)
{
    if (!show)
        m_window.SetStatusText(1, " ");
    else if (withZ)
        m_window.SetStatusText(1, Format("X:%8.4f Y:%8.4f Z:%8.4f", x, y, z));
    else
        m_window.SetStatusText(1, Format("X:%8.4f Y:%8.4f", x, y));
}

// Showing a position blanks field 1, so that the 2D position of ShowCursorPosition does not stay
// beside it. Hiding clears field 2 alone. UpdateSelectionStatus writes to field 2 as well, so the
// later call wins.
void MainFrame::ShowCursorPosition3d(bool show, double x, double y, double z, bool planeOnly)
{
    if (!show) {
        m_window.SetStatusText(2, " ");
        return;
    }
    m_window.SetStatusText(1, " ");
    m_window.SetStatusText(2,
                           planeOnly ? Format("X:%8.4f Y:%8.4f ", x, y) : Format("X:%8.4f Y:%8.4f Z:%8.4f", x, y, z));
}

void MainFrame::UpdateSelectionStatus(KorvaneCadDoc* document)
{
    if (!document) {
        m_window.SetStatusText(1, "");
        m_window.SetStatusText(2, "");
        return;
    }
    m_window.SetStatusText(2, SelectionStatusText(*document));
}

// Size and layer name for one object, size and count for several. The text is empty for an empty
// selection, unset extents or a single object whose layer is not found.
std::string MainFrame::SelectionStatusText(KorvaneCadDoc& document)
{
    kcSelectionList& selection = document.GetSelection();
    if (selection.IsEmpty())
        return {};
    const geBox2& box = selection.GetExtents();
    if (box.isUnset())
        return {};
    const double width = box.max.x - box.min.x;
    const double height = box.max.y - box.min.y;
    // Tested before formatting, which also bounds the digits the text buffers below must hold.
    if (width >= kInvalidSize || height >= kInvalidSize)
        return "* INVALID SIZE *";
    const bool metric = IsMetric();
    if (selection.GetCount() == 1) {
        const kcCadLayer* layer = document.GetLayers().FindLayerById(selection.GetHead()->GetLayerId());
        if (!layer)
            return {};
        std::string name = layer->GetName();
        // A name of 30 characters keeps its first 21 and gains "...", making 24; one of exactly 24
        // stays whole.
        if (name.size() > kLayerNameLimit)
            name = name.substr(0, kLayerNameLimit - 3) + "...";
        char text[160];
        // Metric sizes get three decimals and others four, an inch being the larger unit.
        std::snprintf(text, sizeof text, metric ? "W:%.3f   H:%.3f  L:%s " : "W:%.4f   H:%.4f  L:%s ", width, height,
                      name.c_str());
        return text;
    }
    char text[128];
    std::snprintf(text, sizeof text, metric ? "W:%.3f   H:%.3f  S:%d " : "W:%.4f   H:%.4f  S:%d ", width, height,
                  static_cast<int>(selection.GetCount()));
    return text;
}

// -- Closing, sizing and the window commands

bool MainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    // The test for an open job is made once, before the loop, so several files dropped together
    // are all passed on even if the first one opens a job.
    if (Document() || !openDroppedFile)
        return false;
    for (const std::string& path : paths)
        openDroppedFile(path);
    return true;
}

// Without a save function closing goes ahead; with one, its false keeps the window open.
bool MainFrame::OnClose(const std::function<bool()>& saveAll)
{
    if (IsWorking())
        return false;
    return !saveAll || saveAll();
}

// Scales each edge by itself. A left edge of 200 in a width of 1000 becomes 0.2 * 1500 + 0.5, cut
// to 300, in a width of 1500. An edge past the old size, say 1100, is held at ratio 1 and lands on
// 1500. The old sizes must not be 0, which OnSize sees to.
utPixelRect MainFrame::ScaleChildRect(const utPixelRect& rect, int oldWidth, int oldHeight, int newWidth, int newHeight)
{
    const auto edge = [](int32_t value, int oldSize, int newSize) {
        const double ratio = std::min(static_cast<double>(value) / oldSize, 1.0);
        return static_cast<int32_t>(ratio * newSize + 0.5);
    };
    return {edge(rect.left, oldWidth, newWidth), edge(rect.top, oldHeight, newHeight),
            edge(rect.right, oldWidth, newWidth), edge(rect.bottom, oldHeight, newHeight)};
}

void MainFrame::OnSize(int oldWidth, int oldHeight, int newWidth, int newHeight, bool restoreOrMaximize)
{
    // The old sizes are divisors in ScaleChildRect, so 0 or less must stop here.
    if (!restoreOrMaximize || newWidth <= 100 || newHeight <= 100 || oldWidth <= 0 || oldHeight <= 0)
        return;
    const int active = m_window.GetActiveView();
    if (!active)
        return;
    const std::vector<MainFrameChild> children = m_window.GetChildFrames();
    // One maximised active child keeps all the children from being moved, but their views are
    // still told to fit.
    bool activeMaximized = false;
    for (const MainFrameChild& child : children)
        if (child.id == active)
            activeMaximized = child.maximized;
    for (const MainFrameChild& child : children) {
        if (!activeMaximized)
            m_window.MoveChildFrame(child.id, ScaleChildRect(child.normal, oldWidth, oldHeight, newWidth, newHeight));
        m_window.PostCommandToView(child.id, kCommandFitViews);
    }
}

// -- The pane layout and the command bars

void MainFrame::SavePaneLayout()
{
    if (!GetWindowPreserveTabLayout())
        return;
    // The profile holds text, so the layout bytes are stored as hex digits.
    ProfileSetString("", kPaneLayoutKey, ToHex(m_window.SavePaneLayout()));
}

void MainFrame::LoadPaneLayout()
{
    if (!GetWindowPreserveTabLayout())
        return;
    // A value that is no layout leaves the present one.
    if (std::optional<std::vector<uint8_t>> bytes = FromHex(ProfileGetString("", kPaneLayoutKey, "")))
        m_window.RestorePaneLayout(*bytes);
    // Runs whether or not a layout was restored, so the drawing tab comes to the front either way.
    m_window.ActivatePane(kPaneDrawing);
}

void MainFrame::SetToolbarButtonHidden(int command, bool hidden)
{
    // Insert or erase also tells whether the state changes. Asking for the present state ends
    // here, with no call to the window and no write to the profile.
    if (hidden ? !m_hiddenButtons.insert(command).second : m_hiddenButtons.erase(command) == 0)
        return;
    m_window.SetToolbarButtonHidden(command, hidden);
    WriteHiddenButtons();
}

// Reads the ids with any separators between them: "12, x70000;34" gives 12 and 34, as 70000 is out
// of range. Every pass moves on by at least one character, so the loop ends. Duplicates fall
// together in the set.
void MainFrame::ReadHiddenButtons()
{
    const std::string text = ProfileGetString(kToolbarSection, kHiddenButtonsKey, "");
    const char* at = text.c_str();
    while (*at) {
        char* end = nullptr;
        const long id = std::strtol(at, &end, 10);
        if (end == at) {
            ++at; // separators and anything that is no number
            continue;
        }
        // Command ids fit in 16 bits. Negative numbers and the limit value strtol returns on
        // overflow are dropped here as well.
        if (id > 0 && id < 65536)
            m_hiddenButtons.insert(static_cast<int>(id));
        at = end;
    }
}

// Writes the whole set as "12,34", a form ReadHiddenButtons takes. An empty set writes an empty
// text, so no button is hidden next time.
void MainFrame::WriteHiddenButtons()
{
    std::string text;
    for (const int id : m_hiddenButtons) {
        if (!text.empty())
            text += ',';
        text += std::to_string(id);
    }
    ProfileSetString(kToolbarSection, kHiddenButtonsKey, text);
}

// The weights add up to 1, so the luminance stays in the byte range. The power of 0.9 lifts the
// middle tones: a grey of 128 gives 255 * 0.502^0.9, about 137, while black stays 0.
uint8_t MainFrame::GreyLevel(uint8_t red, uint8_t green, uint8_t blue)
{
    const double luminance = 0.299 * red + 0.587 * green + 0.114 * blue;
    return static_cast<uint8_t>(255.0 * std::pow(luminance / 255.0, 0.9));
}

// Null without a job or without a way to ask for one; callers have to test it.
KorvaneCadDoc* MainFrame::Document() const { return m_document ? m_document() : nullptr; }

// The handlers look up hooks such as customiseCommandBars when they run, so these may be set after
// construction, and one left empty makes its command do nothing.
void MainFrame::RegisterCommands()
{
    m_commands.On(kCommandCustomise, [this] {
        if (customiseCommandBars)
            customiseCommandBars();
    });
    m_commands.On(kCommandFitModelling, [this] { FitModellingToolbox(); });
    m_commands.On(kCommandUpdateToolpathSplitter, [this] { UpdateToolpathSplitter(true); });
    m_commands.On(kCommandRebuildStartPage, [this] {
        if (!IsWorking() && buildStartPage)
            buildStartPage();
    });
    m_commands.OnRange(kStartPageEntryFirst, kStartPageEntryLast, [this](int entry) {
        if (!IsWorking() && openStartPageEntry)
            openStartPageEntry(entry);
    });
    m_commands.OnRange(kCommandArrangeFirst, kCommandArrangeLast, [this](int offset) {
        // Control or Shift chooses the 3D view to activate, and this happens before the arranging.
        // A tab of 0 means no such view.
        const bool job = Document() != nullptr;
        if (job && viewTab) {
            const bool threeD = IsKeyDown(kKeyControl) || IsKeyDown(kKeyShift);
            if (const int tab = viewTab(threeD))
                m_window.ActivateView(tab);
        }
        // Arranging works without a job too. The offset is cast straight to Arrange, so the order
        // of the commands must match that enum.
        m_window.ArrangeViews(static_cast<IMainFrameWindow::Arrange>(offset));
        // The fit goes to the viewTab(false) view, whichever one was activated above.
        if (job && viewTab)
            if (const int tab = viewTab(false))
                m_window.PostCommandToView(tab, kCommandFitToWindow);
    });
}
