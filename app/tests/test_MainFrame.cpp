// The main frame's rules over a recording window: pane sizes, the toolbox width from the language
// text, start-page and job modes, the toolboxes, closing forms and the window while busy, the
// status-bar read-outs, the pane layout and the hidden toolbar buttons in the profile, and the
// proportional resizing of the child frames.
#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "app/KorvaneToolbox.h"
#include "app/MainFrame.h"
#include "app/tests/AppTexts.h"
#include "app/tests/ShellFakes.h"
#include "app/uiKorvaneSplitterWnd.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "testsupport/AppScopes.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

using Pane = apptest::FakeFrameWindow::PaneState;
using Toolbox = MainFrame::Toolbox;

// Most tests call Make() first and then read what the frame did from the recording window, the
// posted commands and the list of built toolboxes.
class Frame : public ::testing::Test {
protected:
    // The hooks capture this fixture and use its window and its list of posted commands. Both are
    // declared before the hooks, so they exist earlier and are destroyed later.
    Frame()
        : posting(utWindowHooks{[this] { return window.GetHandle(); }, [](WindowHandle, bool) {},
                                [this](int command) { posted.push_back(command); }})
    {
    }
    void SetUp() override { apptest::UseTexts(); }
    void TearDown() override
    {
        // The job goes first, while the test's texts are still in place. The frame is still there,
        // but its document source then gives null and not a stale pointer.
        document.reset();
        apptest::UseEnglishTexts();
    }
    // The frame made, with the four toolboxes given.
    MainFrame& Make(int resolution = 96)
    {
        // The resolution has to be set before OnCreate(), which works out the pane widths from it.
        // At 96 the widths stay unscaled.
        window.resolutionX = window.resolutionY = resolution;
        frame = std::make_unique<MainFrame>(window);
        for (auto [which, name] :
             {std::pair{Toolbox::StartPage, "start"}, std::pair{Toolbox::Drawing, "drawing"},
              std::pair{Toolbox::Modelling, "modelling"}, std::pair{Toolbox::Toolpaths, "toolpaths"}}) {
            // The toolboxes write into the window's own log, so a test can check the order of
            // toolbox and window events in one list.
            auto toolbox = std::make_unique<apptest::FakeToolbox>(name, &window.log);
            // The pointer is taken before ownership passes to the frame. It is good only while the
            // frame keeps this toolbox, so Box() is not for one that a test has replaced.
            toolboxes[static_cast<int>(which)] = toolbox.get();
            frame->SetToolbox(which, std::move(toolbox));
        }
        // The frame asks for the document when it needs it, so a test can make or replace the job
        // after Make().
        frame->SetDocumentSource([this] { return document.get(); });
        // The builder puts no real groups in. It notes the toolbox and gives it a group count,
        // which makes the toolbox count as filled when the frame next looks.
        frame->SetGroupBuilder([this](Toolbox which, KorvaneAppToolbox& toolbox) {
            built.push_back(which);
            static_cast<apptest::FakeToolbox&>(toolbox).groups = 3;
        });
        // An ASSERT would not compile here, as it returns without a value and this function
        // returns a reference.
        EXPECT_TRUE(frame->OnCreate());
        return *frame;
    }
    apptest::FakeToolbox& Box(Toolbox which) { return *toolboxes[static_cast<int>(which)]; }
    std::vector<std::string> Boxes() const { return apptest::BoxTexts(shell.messages); }
    // A job with a rectangle of that size on a layer of that name, selected.
    void JobWithSelection(const std::string& layerName, double width, double height, int count = 1)
    {
        // Replaces the job from any earlier call, and its selection with it, so cases in a loop do
        // not add up.
        document = std::make_unique<KorvaneCadDoc>();
        auto made = std::make_unique<kcCadLayer>(layerName);
        // The raw pointers to the layer and to the object are taken before the moves, which leave
        // the unique pointers empty.
        kcCadLayer* layer = made.get();
        document->GetLayers().AddLayer(std::move(made), -1);
        // The objects lie exactly on top of each other, so the selection measures width by height
        // whatever the count.
        for (int i = 0; i < count; ++i) {
            auto contour = std::make_unique<kdContour>();
            // The last of the four lines returns to the starting point, which closes the
            // rectangle.
            contour->MoveTo2D({0, 0});
            for (gePoint2 p : {gePoint2{width, 0}, gePoint2{width, height}, gePoint2{0, height}, gePoint2{0, 0}})
                contour->LineTo2D(p);
            auto object = std::make_unique<kcCadContour>(std::move(contour));
            kcCadObject* added = object.get();
            layer->AddObject(std::move(object), false);
            document->AddToSelection(added);
        }
    }

    testsupport::ShellServicesFake shell;
    apptest::FakeFrameWindow window;
    std::vector<int> posted;
    testsupport::ScopedWindowHooks posting;
    std::unique_ptr<KorvaneCadDoc> document;
    std::unique_ptr<MainFrame> frame;
    // Indexed by the enum's value for the four toolboxes that Make() gives. The frame owns them.
    apptest::FakeToolbox* toolboxes[4] = {};
    std::vector<Toolbox> built;
};

TEST(FrameSizes, PixelsScaleByTheHorizontalResolutionTruncated)
{
    // The width is pixels x resolution / 96 with the fraction dropped: 245 x 144 / 96 = 367.5
    // gives 367, and 245 x 72 / 96 = 183.75 gives 183.
    struct Case {
        int resolution, pixels, scaled;
    } cases[] = {{96, 245, 245}, {144, 245, 367}, {144, 280, 420}, {120, 245, 306}, {72, 245, 183}};
    for (const Case& c : cases)
        EXPECT_EQ(MainFrame::ScalePixels(c.resolution, c.pixels), c.scaled) << c.resolution << " " << c.pixels;
}

TEST(FrameSizes, TheToolboxWidthKeyRaisesTheWidthOnlyBetweenThePresentAndFiveHundred)
{
    // Both ends are excluded: 499 is taken, while 245 and 500 leave the present width. A key with
    // an unusable value also leaves it. No result at all means that the key was not found, which
    // callers can tell apart from a bad value.
    struct Case {
        const char* text;
        std::optional<int> width;
    } cases[] = {
        {"TOOLBOX_TAB_WIDTH=200", 245},
        {"TOOLBOX_TAB_WIDTH=600", 245},
        {"TOOLBOX_TAB_WIDTH=300", 300},
        {"TOOLBOX_TAB_WIDTH=499", 499},
        {"TOOLBOX_TAB_WIDTH=500", 245},
        {"TOOLBOX_TAB_WIDTH=245", 245},
        {"TOOLBOX_TAB_WIDTH=wide", 245},
        {"TOOLBOX_TAB_WIDTH=", 245},
        {"a TOOLBOX_TAB_WIDTH=320 b", 320},
        {"TOOLBOX_WIDTH=300", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainFrame::ToolboxWidthFromText(c.text, 245), c.width) << c.text;
}

TEST_F(Frame, PanesAreMadeAtTheScaledWidthsAndTheLeftOnesShareOnePlace)
{
    Make(144);
    const auto& drawing = window.panes.at(MainFrame::kPaneDrawing).spec;
    EXPECT_EQ(drawing.width, 367);
    EXPECT_EQ(drawing.minWidth, 367);
    // The largest width is the toolbox's width plus 35, scaled as a whole: (245 + 35) x 144 / 96 =
    // 420. The toolpath pane is made at that width from the start.
    EXPECT_EQ(drawing.maxWidth, 420);
    EXPECT_EQ(window.panes.at(MainFrame::kPaneToolpaths).spec.width, 420);
    EXPECT_EQ(window.panes.at(MainFrame::kPaneToolpaths).spec.place, MainFramePaneSpec::Place::Right);
    // Only the presence of the three log lines is checked, not their order.
    for (const char* attach : {"attach 4005 4000", "attach 4008 4000", "attach 873 4008"})
        EXPECT_NE(std::find(window.log.begin(), window.log.end(), attach), window.log.end()) << attach;

    // A frame without toolboxes, document source or group builder can still be created, since the
    // panes do not depend on them.
    apptest::FakeFrameWindow plain;
    MainFrame atNinetySix(plain);
    ASSERT_TRUE(atNinetySix.OnCreate());
    EXPECT_EQ(plain.panes.at(MainFrame::kPaneToolpaths).spec.width, 280);
    EXPECT_EQ(plain.panes.at(MainFrame::kPaneDrawing).spec.width, 245);

    // A dialog font wider than the one the widths were chosen for widens the forms, and the panes
    // with them: a form that fitted still fits.
    apptest::FakeFrameWindow wideFont;
    // The expected widths are 7/6 of the usual ones, truncated: 245 x 7 / 6 = 285.8 gives 285, and
    // 280 x 7 / 6 = 326.7 gives 326.
    wideFont.dialogBaseUnitX = 7;
    MainFrame widened(wideFont);
    ASSERT_TRUE(widened.OnCreate());
    const auto& wider = wideFont.panes.at(MainFrame::kPaneDrawing).spec;
    EXPECT_EQ(wider.minWidth, 285);
    EXPECT_EQ(wider.maxWidth, 326);
    EXPECT_EQ(wideFont.panes.at(MainFrame::kPaneToolpaths).spec.width, 326);
}

// The toolpath pane is made as wide as the widest toolpath form needs where that is more than
// the toolbox's width and the 35 pixels it adds, and no wider; the editing panes keep theirs.
TEST_F(Frame, TheToolpathPaneIsAsWideAsItsWidestFormNeeds)
{
    constexpr int kDrillTemplate = 278; // one of the toolpath toolbox's forms
    // A template already known under this id is kept, so the test does not register a second one.
    if (!FindDialogTemplate(kDrillTemplate))
        RegisterDialogTemplate([] { return utDialogTemplate(kDrillTemplate, 200, 300); });
    // The need is the template's width in pixels plus the room around it: 200 x 2 + 27 = 427 is
    // more than 245 + 35 = 280 and is used. 200 x 1 + 27 = 227 is less, so 280 stays, as it does
    // when the window gives no measure.
    const struct {
        int pixelsPerUnit, room;
        int toolpaths;
    } cases[] = {{2, 27, 427}, {1, 27, 280}, {0, 0, 280}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixelsPerUnit);
        // Hides the fixture's window of the same name, so each case starts with panes of its own.
        apptest::FakeFrameWindow window;
        window.paneFormPixelsPerUnit = c.pixelsPerUnit;
        window.paneFormRoom = c.room;
        MainFrame made(window);
        ASSERT_TRUE(made.OnCreate());
        const auto& pane = window.panes.at(MainFrame::kPaneToolpaths).spec;
        EXPECT_EQ(pane.width, c.toolpaths);
        EXPECT_EQ(pane.minWidth, c.toolpaths);
        // All three widths are equal, so this pane has no range to be resized in.
        EXPECT_EQ(pane.maxWidth, c.toolpaths);
        EXPECT_EQ(window.panes.at(MainFrame::kPaneDrawing).spec.width, 245);
    }
}

TEST_F(Frame, TheLanguageTextSetsTheToolboxWidthOrIsReportedMissing)
{
    // The texts are replaced before the frame is made, because the width is read while it is being
    // created.
    apptest::UseTexts({{406, "TOOLBOX_TAB_WIDTH=300"}});
    Make();
    EXPECT_EQ(frame->GetToolboxWidth(), 300);
    // The width from the text replaces 245 before the 35 pixels are added: 300 + 35.
    EXPECT_EQ(window.panes.at(MainFrame::kPaneToolpaths).spec.width, 335);
    EXPECT_TRUE(Boxes().empty());

    apptest::UseTexts({{406, "no width here"}});
    apptest::FakeFrameWindow other;
    MainFrame untranslated(other);
    // A missing key is reported in a message box, but creation still succeeds with the built-in
    // width.
    ASSERT_TRUE(untranslated.OnCreate());
    EXPECT_EQ(untranslated.GetToolboxWidth(), 245);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Failed to find 'TOOLBOX_TAB_WIDTH=' string\nHas this been wrongly "
                                                "translated?"});

    apptest::UseEnglishTexts();
    apptest::FakeFrameWindow english;
    MainFrame program(english);
    ASSERT_TRUE(program.OnCreate());
    EXPECT_EQ(program.GetToolboxWidth(), 245);
    // The one box is still the one from the frame before, so the count must not have grown.
    EXPECT_EQ(Boxes().size(), 1u) << "the program's own texts carry the key";

    apptest::FakeFrameWindow failing;
    // A pane that cannot be made is the case in which creation itself fails.
    failing.failPane = true;
    MainFrame broken(failing);
    EXPECT_FALSE(broken.OnCreate());
}

TEST_F(Frame, StartPageModeAndJobMode)
{
    Make();
    // OnCreate() alone leads to start-page mode; the test has asked for no mode yet.
    for (const int pane : {4000, 4003, 4005, 4008, 873})
        EXPECT_EQ(window.State(pane), Pane::Closed) << pane;
    EXPECT_EQ(window.State(MainFrame::kPaneStartPage), Pane::Shown);
    EXPECT_EQ(window.activePane, MainFrame::kPaneStartPage);
    EXPECT_FALSE(window.statusBarShown);
    const MainFramePaneOptions startOptions = window.panes.at(154).options;
    // One check for three options: the combined value is false only if each of them is off.
    EXPECT_FALSE(startOptions.closable || startOptions.floatable || startOptions.caption);
    EXPECT_EQ(window.status[1], " ");
    // Entering start-page mode posts nothing. The command checked further down comes from leaving
    // it.
    EXPECT_TRUE(posted.empty());

    frame->ShowStartPage(false);
    EXPECT_FALSE(frame->IsStartPageMode());
    EXPECT_EQ(window.State(MainFrame::kPaneStartPage), Pane::Closed);
    EXPECT_TRUE(window.panes.at(154).options.closable);
    for (const int pane : {4000, 4005, 4008, 873})
        EXPECT_EQ(window.State(pane), Pane::Shown) << pane;
    // Hidden rather than closed, unlike in start-page mode. Its toolbox is also missing from the
    // list of built ones below.
    EXPECT_EQ(window.State(MainFrame::kPaneToolpaths), Pane::Hidden);
    EXPECT_EQ(window.activePane, MainFrame::kPaneDrawing);
    EXPECT_TRUE(window.statusBarShown);
    EXPECT_EQ(posted, std::vector<int>{32800});
    EXPECT_EQ(built, (std::vector<Toolbox>{Toolbox::Drawing, Toolbox::Modelling})) << "the empty toolboxes are built";

    // A floating toolpath pane stays where it is.
    window.panes.at(MainFrame::kPaneToolpaths).floating = true;
    window.ShowPane(MainFrame::kPaneToolpaths);
    frame->ShowDrawingToolbox(true, false);
    EXPECT_EQ(window.State(MainFrame::kPaneToolpaths), Pane::Shown);
    // The fixture's builder gave both toolboxes a group count, so the second showing finds them
    // filled.
    EXPECT_EQ(built.size(), 2u) << "toolboxes holding groups are not built again";
}

// The splitter's widget as its model sees it: the rows it shows.
class RecordingSplitterHost : public uiKorvaneSplitterHost {
public:
    void SetRows(const std::vector<WindowHandle>& shown) override { rows = shown; }
    WindowHandle GetActivePane() const override { return active; }
    void SetActivePane(WindowHandle pane) override { active = pane; }
    int GetClientHeight() const override { return clientHeight; }
    // Each call is added to the list and not written over the last, so tests can count the
    // fittings as well as read the heights.
    void SetRowHeights(int topIdeal, int topMinimum, int bottomIdeal, int bottomMinimum) override
    {
        heights.push_back({topIdeal, topMinimum, bottomIdeal, bottomMinimum});
    }
    std::vector<WindowHandle> rows;
    WindowHandle active = nullptr;
    // Tests set this along with the height they pass to OnSize(), because the model can ask the
    // host for the height at other times too.
    int clientHeight = 0;
    std::vector<std::array<int, 4>> heights;
};

// The name does not settle the height: built with false, it is an ordinary form of its own height.
struct TallForm : utTaskPanelDlg {
    explicit TallForm(bool fullHeight) { SetFullHeight(fullHeight); }
};

TEST_F(Frame, AFullHeightFormHidesTheToolpathListThroughTheFramesSplitter)
{
    Make();
    // The handles are small numbers made up for comparing; no window stands behind them.
    const auto pane = [](std::intptr_t n) { return reinterpret_cast<WindowHandle>(n); };
    const WindowHandle box = pane(1), list = pane(2);
    // The frame has to join splitter and toolbox whichever it gets first, so the swapped case runs
    // in both orders.
    struct Case {
        bool swapped;
        bool splitterFirst; // the splitter set before the toolbox is given
        std::vector<WindowHandle> rows;
    };
    for (const Case& c :
         {Case{true, false, {box, list}}, Case{true, true, {box, list}}, Case{false, false, {list, box}}}) {
        SCOPED_TRACE(testing::Message() << c.swapped << c.splitterFirst);
        RecordingSplitterHost host;
        uiKorvaneSplitterWnd splitter;
        splitter.SetSwapped(c.swapped);
        // The list is the pane a tall form takes the place of; swapped, the toolbox is on top.
        ASSERT_TRUE(splitter.Setup(list, box, &host, "Toolpaths", MainFrame::kCommandUpdateToolpathSplitter));
        ASSERT_EQ(host.rows, c.rows);
        auto made = std::make_unique<KorvaneToolbox>();
        KorvaneToolbox* toolbox = made.get();
        if (c.splitterFirst)
            frame->SetSplitter(Toolbox::Toolpaths, &splitter);
        frame->SetToolbox(Toolbox::Toolpaths, std::move(made));
        if (!c.splitterFirst)
            frame->SetSplitter(Toolbox::Toolpaths, &splitter);
        EXPECT_EQ(frame->GetSplitter(Toolbox::Toolpaths), &splitter);

        toolbox->ShowForm(std::make_unique<TallForm>(false), 604, 0, 0);
        EXPECT_EQ(host.rows, c.rows) << "a form of its own height leaves the list";
        // The activation is put on the list on purpose, so that hiding the list has to move it to
        // the toolbox.
        host.active = list;
        toolbox->ShowForm(std::make_unique<TallForm>(true), 604, 0, 0);
        EXPECT_EQ(host.rows, std::vector<WindowHandle>{box});
        EXPECT_EQ(host.active, box) << "the hidden list had the activation";
        // A second tall form in its place: the list stays hidden, and comes back once.
        toolbox->ShowForm(std::make_unique<TallForm>(true), 605, 0, 0);
        EXPECT_EQ(host.rows, std::vector<WindowHandle>{box});
        toolbox->RemoveForm();
        EXPECT_EQ(host.rows, c.rows) << "back in the order it had";

        // The splitter and its host are local to this pass while the frame lives on, so the frame
        // has to let go of them before they are destroyed.
        frame->SetSplitter(Toolbox::Toolpaths, nullptr);
        toolbox->ShowForm(std::make_unique<TallForm>(true), 604, 0, 0);
        EXPECT_EQ(host.rows, c.rows) << "a splitter gone is not reached";
        // Leaves the frame with neither toolbox nor splitter, so the next case really starts from
        // its own order.
        frame->SetToolbox(Toolbox::Toolpaths, nullptr);
    }
}

// A panel whose groups are as high as the test says and whose form adds its height, telling the
// toolbox when a layout changed the content's height as the panel widget does.
class SizedPanelHost : public KorvaneTaskPanelHost {
public:
    // The panel registers itself with the toolbox. It has to be taken off again before it is
    // destroyed, if the toolbox lives longer.
    explicit SizedPanelHost(KorvaneToolbox& toolbox) : m_toolbox(toolbox) { toolbox.SetHost(this); }
    bool CreateFormWindow(utTaskPanelDlg&, int, int& width, int& height) override
    {
        width = 240;
        // The form has no real window: its height is whatever the test has set by then.
        height = formHeight;
        return true;
    }
    void DestroyFormWindow(utTaskPanelDlg&) override {}
    // The new height is stored before the toolbox is told, so whoever asks for it during that call
    // gets the present value. Telling only about a change also keeps a layout that alters nothing
    // from starting another fitting.
    void Reposition() override
    {
        const int now = groupsHeight + (m_toolbox.HasForm() ? formHeight : 0);
        if (now != content) {
            content = now;
            m_toolbox.ContentHeightChanged();
        }
    }
    // Gives the height of the last layout, and 0 before the first one, which is what makes the
    // frame fall back on the first-time height.
    int GetContentHeight() const override { return content; }
    int groupsHeight = 0, formHeight = 0, content = 0;

private:
    KorvaneToolbox& m_toolbox;
};

TEST(FrameFitting, TheTopRowTakesTheContentHeightPlusTenLeavingTheLowerRowItsRoom)
{
    // The top row gets content + 10, but at most client - 85: 650 + 10 = 660 is cut to 700 - 85 =
    // 615. Content 0 stands for no layout yet and takes the first-time height, 332 + 10. A client
    // height of 100 or less gives no result, while 101 still gives 101 - 85 = 16.
    struct Case {
        int client, content, firstTime;
        std::optional<int> top;
    };
    for (const Case& c :
         {Case{700, 0, 332, 342}, Case{700, 400, 332, 410}, Case{700, 605, 332, 615}, Case{700, 650, 332, 615},
          Case{101, 40, 332, 16}, Case{100, 40, 332, std::nullopt}, Case{0, 0, 281, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << c.client << " " << c.content);
        EXPECT_EQ(MainFrame::FittedTopHeight(c.client, c.content, c.firstTime), c.top);
    }
    // The heights rise in two steps, and the cases stand on either side of each. Up to 110 dpi the
    // base height holds, from 111 it is 30 more and from 131 it is 50 more: 332, 362, 382.
    struct Resolution {
        int dpi;
        int modelling, toolpaths, detailed;
    };
    for (const Resolution& r :
         {Resolution{96, 332, 281, 305}, Resolution{110, 332, 281, 305}, Resolution{111, 362, 311, 335},
          Resolution{130, 362, 311, 335}, Resolution{131, 382, 331, 355}}) {
        SCOPED_TRACE(r.dpi);
        EXPECT_EQ(MainFrame::FirstTimeHeight(Toolbox::Modelling, r.dpi, false), r.modelling);
        EXPECT_EQ(MainFrame::FirstTimeHeight(Toolbox::Toolpaths, r.dpi, false), r.toolpaths);
        EXPECT_EQ(MainFrame::FirstTimeHeight(Toolbox::Toolpaths, r.dpi, true), r.detailed);
    }
}

TEST_F(Frame, TheSplittersFitTheirToolboxWhenAFormComesOrGoesAndWhenResized)
{
    Make();
    CommandRouter router;
    // Lets the router deliver to the frame's own command table, so the fit commands take the same
    // way as any other frame command.
    router.SetFrameTarget(&frame->Commands());
    int refreshed = 0;
    frame->refreshToolpathList = [&] { ++refreshed; };
    const auto pane = [](std::intptr_t n) { return reinterpret_cast<WindowHandle>(n); };
    for (const auto& [which, command] : {std::pair{Toolbox::Modelling, MainFrame::kCommandFitModelling},
                                         std::pair{Toolbox::Toolpaths, MainFrame::kCommandUpdateToolpathSplitter}}) {
        SCOPED_TRACE(command);
        RecordingSplitterHost host;
        uiKorvaneSplitterWnd splitter;
        // Swapped, so that the toolbox is the top row, whose height is being fitted.
        splitter.SetSwapped(true);
        ASSERT_TRUE(splitter.Setup(pane(2), pane(1), &host, "", command));
        auto made = std::make_unique<KorvaneToolbox>();
        KorvaneToolbox* toolbox = made.get();
        frame->SetToolbox(which, std::move(made));
        frame->SetSplitter(which, &splitter);
        // Made after the frame has taken the toolbox, and local to this pass like the splitter and
        // its host. All three are detached at the end of the loop body.
        SizedPanelHost panel(*toolbox);
        panel.groupsHeight = 150;
        panel.formHeight = 380;
        using Heights = std::vector<std::array<int, 4>>;

        // Too small a splitter is left alone; before its first layout the toolbox starts at its
        // first-time height.
        host.clientHeight = 90;
        splitter.OnSize(240, 90);
        EXPECT_TRUE(host.heights.empty());
        host.clientHeight = 700;
        splitter.OnSize(240, 700);
        // No layout has run yet, so the content height is still 0. At 96 dpi this gives 332 + 10 =
        // 342 for modelling and 281 + 10 = 291 for the toolpaths.
        const int first = MainFrame::FirstTimeHeight(which, 96, false) + 10;
        EXPECT_EQ(host.heights, (Heights{{first, first, 2999, 65}}));

        host.heights.clear();
        toolbox->ShowForm(std::make_unique<TallForm>(false), 604, 0, 0);
        // The content is 150 + 380 = 530, and 530 + 10 = 540 fits below the limit of 700 - 85 =
        // 615.
        EXPECT_EQ(host.heights, (Heights{{540, 540, 2999, 65}})) << "the form's height and the groups'";
        host.heights.clear();
        host.clientHeight = 500;
        splitter.OnSize(240, 500);
        // The limit is now 500 - 85 = 415, which is less than the 540 wanted.
        EXPECT_EQ(host.heights, (Heights{{415, 415, 2999, 65}})) << "a smaller pane keeps the lower row's room";
        host.heights.clear();
        toolbox->RemoveForm();
        // With the form gone the content is back to 150, so the top row shrinks to 150 + 10.
        EXPECT_EQ(host.heights, (Heights{{160, 160, 2999, 65}})) << "the groups again";

        // A full-height form has the splitter to itself; the rows come back fitted.
        toolbox->ShowForm(std::make_unique<TallForm>(true), 604, 0, 0);
        EXPECT_EQ(host.rows, std::vector<WindowHandle>{pane(1)});
        host.heights.clear();
        host.clientHeight = 520;
        splitter.OnSize(240, 520);
        // While one row has the whole splitter there is nothing to divide, so a new size sets no
        // heights.
        EXPECT_TRUE(host.heights.empty());
        toolbox->RemoveForm();
        ASSERT_FALSE(host.heights.empty());
        // Only the last entry is compared, because the returning rows and the changed content
        // height may each cause a fitting.
        EXPECT_EQ(host.heights.back(), (std::array<int, 4>{160, 160, 2999, 65}));

        host.heights.clear();
        router.Execute(command);
        EXPECT_EQ(host.heights.size(), 1u) << "the pane's caption command fits it again";
        // The switch holds for both ways in, the command and the change of size, so the count
        // stays at one.
        frame->SetFitSplitters(false);
        router.Execute(command);
        splitter.OnSize(240, 600);
        EXPECT_EQ(host.heights.size(), 1u) << "not while fitting is off";
        // The same frame serves the next pass, which needs fitting turned on.
        frame->SetFitSplitters(true);

        // The splitter and the panel end with this pass while the frame keeps the toolbox, so both
        // links are cut first.
        frame->SetSplitter(which, nullptr);
        toolbox->SetHost(nullptr);
    }
    // Both come from the toolpath pass, which runs its command twice. The refresh therefore
    // happens even while fitting is off, and the modelling command causes none.
    EXPECT_EQ(refreshed, 2) << "the toolpath command also refreshes the list";
}

// A toolpath form opened from the menu while the toolpaths pane was hidden: the pane's first show
// must not rebuild the toolbox over the form; an empty toolbox is built then.
TEST_F(Frame, APanesFirstShowBuildsOnlyAnEmptyToolbox)
{
    Make();
    for (const auto& [pane, which] : {std::pair{MainFrame::kPaneToolpaths, Toolbox::Toolpaths},
                                      std::pair{MainFrame::kPaneModelling, Toolbox::Modelling}}) {
        SCOPED_TRACE(pane);
        Box(which).RemoveAll();
        // The toolbox now has a form but no groups. A check on the groups alone would take it for
        // empty and build over the form.
        Box(which).ShowForm(std::make_unique<apptest::FakeForm>(), 604, 0, 0);
        built.clear();
        frame->OnPaneFirstShown(pane);
        EXPECT_TRUE(built.empty()) << "the form's toolbox was built again";
        EXPECT_TRUE(Box(which).HasForm());
        // Takes the form away as well, so the second showing meets a toolbox that is really empty.
        Box(which).RemoveAll();
        frame->OnPaneFirstShown(pane);
        EXPECT_EQ(built, std::vector<Toolbox>{which});
    }
}

TEST_F(Frame, TheEditingToolboxIsTheLastFormsUnlessThatIsTheStartPageOrTheToolpaths)
{
    Make();
    EXPECT_EQ(frame->GetEditingToolbox(), &Box(Toolbox::Drawing)) << "no form shown yet";
    // The start page and the toolpaths are no editing toolboxes, so after either of them the
    // answer falls back to drawing.
    for (const Toolbox last : {Toolbox::StartPage, Toolbox::Toolpaths, Toolbox::Drawing}) {
        frame->SetLastFormToolbox(&Box(last));
        EXPECT_EQ(frame->GetEditingToolbox(), &Box(Toolbox::Drawing));
        // Editing is no toolbox of its own: asking for it gives whichever one is the editing
        // toolbox at that moment.
        EXPECT_EQ(frame->GetToolbox(Toolbox::Editing), &Box(Toolbox::Drawing));
    }
    frame->SetLastFormToolbox(&Box(Toolbox::Modelling));
    EXPECT_EQ(frame->GetEditingToolbox(), &Box(Toolbox::Modelling));
    frame->ShowEditingToolbox();
    EXPECT_EQ(window.activePane, MainFrame::kPaneModelling);
}

TEST_F(Frame, ClosingAFormOrTheWindowDoesNothingWhileBusy)
{
    Make();
    JobWithSelection("Layer 1", 10, 10);
    int destroyed = 0;
    Box(Toolbox::Drawing).ShowForm(std::make_unique<apptest::FakeForm>(&destroyed), 1, 2, 3);
    const utToolboxForm* form = Box(Toolbox::Drawing).GetForm();
    int asked = 0, entries = 0;
    // The comma counts the question and then answers true, which stands for a user who lets the
    // window close.
    const auto saveAll = [&] { return ++asked, true; };
    frame->openStartPageEntry = [&](int) { ++entries; };
    CommandRouter router;
    router.SetFrameTarget(&frame->Commands());
    {
        // The program counts as busy from here to the closing brace, so the three attempts below
        // all fall within it.
        utWorkingFlag busy;
        EXPECT_FALSE(frame->CloseForm(form));
        EXPECT_FALSE(frame->OnClose(saveAll));
        router.Execute(33400);
    }
    EXPECT_EQ(entries, 0) << "nor do the start page's entries open";
    // The same kind of command gets through once the flag is gone, so it was the flag that held
    // back the first one.
    router.Execute(33403);
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(Box(Toolbox::Drawing).HasForm());
    // While busy the window refuses to close before the save question is even put.
    EXPECT_EQ(asked, 0);

    built.clear();
    apptest::FakeForm stranger;
    EXPECT_FALSE(frame->CloseForm(&stranger)) << "a form no toolbox shows";
    EXPECT_TRUE(frame->CloseForm(form));
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(built, std::vector<Toolbox>{Toolbox::Drawing}) << "its groups come back";
    // The toolboxes share this log, so the last line shows that the focus moves after the form has
    // gone and its groups are back.
    EXPECT_EQ(window.log.back(), "focus view");
    EXPECT_TRUE(frame->OnClose(saveAll));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(frame->OnClose([] { return false; })) << "a cancelled save question keeps the window";
}

TEST_F(Frame, DroppedFilesOpenOnlyWhileNoJobIsOpen)
{
    Make();
    std::vector<std::string> opened;
    frame->openDroppedFile = [&](const std::string& path) { opened.push_back(path); };
    EXPECT_TRUE(frame->OnDropFiles({"a.kjb3d", "b.dxf"}));
    // The job is made after the frame, so the frame has to look for an open job at the moment of
    // the drop.
    JobWithSelection("Layer 1", 1, 1);
    EXPECT_FALSE(frame->OnDropFiles({"c.kjb3d"}));
    EXPECT_EQ(opened, (std::vector<std::string>{"a.kjb3d", "b.dxf"}));
}

TEST_F(Frame, TheSelectionStatusDescribesTheSelection)
{
    Make();
    frame->UpdateSelectionStatus(nullptr);
    // Without a document both parts become empty text, not the single space that the cursor
    // read-outs leave.
    EXPECT_EQ(window.status[1], "");
    EXPECT_EQ(window.status[2], "");

    // Metric sizes have three decimals and the others four. A single object shows its layer; more
    // show their number after S. A layer name of up to 24 characters is kept, and a longer one is
    // cut to 21 plus three dots. Either side reaching 1000000 replaces the whole text.
    struct Case {
        std::string layer;
        double width, height;
        int count;
        bool metric;
        std::string text;
    } cases[] = {
        {"Layer 1", 120.5, 30, 1, true, "W:120.500   H:30.000  L:Layer 1 "},
        {"Layer 1", 2.25, 1, 1, false, "W:2.2500   H:1.0000  L:Layer 1 "},
        {"A layer name of thirty chars", 10, 10, 1, true, "W:10.000   H:10.000  L:A layer name of thirt... "},
        {"Exactly twenty-four char", 10, 10, 1, true, "W:10.000   H:10.000  L:Exactly twenty-four char "},
        {"Layer 1", 10, 20, 2, true, "W:10.000   H:20.000  S:2 "},
        {"Layer 1", 10, 20, 3, false, "W:10.0000   H:20.0000  S:3 "},
        {"Layer 1", 1000000, 5, 1, true, "* INVALID SIZE *"},
        {"Layer 1", 5, 1000000, 2, true, "* INVALID SIZE *"},
    };
    for (const Case& c : cases) {
        // The units must be in force while the text is made, as they decide the number of
        // decimals.
        testsupport::ScopedUnits units(c.metric);
        JobWithSelection(c.layer, c.width, c.height, c.count);
        frame->UpdateSelectionStatus(document.get());
        EXPECT_EQ(window.status[2], c.text) << c.layer << " " << c.width;
    }
    // The job stays open here, so this is the case of a document with nothing selected.
    document->ClearSelection();
    frame->UpdateSelectionStatus(document.get());
    EXPECT_EQ(window.status[2], "");
}

TEST_F(Frame, TheCursorReadOutsFillTheirParts)
{
    Make();
    // The first argument says whether there is a position to show, the last whether Z is added.
    // Each number is padded to eight characters with four decimals, so the text does not jump as
    // the cursor moves.
    frame->ShowCursorPosition(true, 1.5, -2.25, 3, true);
    EXPECT_EQ(window.status[1], "X:  1.5000 Y: -2.2500 Z:  3.0000");
    frame->ShowCursorPosition(true, 1.5, -2.25, 3, false);
    EXPECT_EQ(window.status[1], "X:  1.5000 Y: -2.2500");
    frame->ShowCursorPosition(false, 1, 2, 3, true);
    // Without a position the part holds one space, whatever the coordinates passed.
    EXPECT_EQ(window.status[1], " ");
    frame->ShowCursorPosition3d(true, 1, 2, 3, true);
    // The last argument works the other way round here: true leaves Z out, and false shows it.
    EXPECT_EQ(window.status[2], "X:  1.0000 Y:  2.0000 ");
    // Fills the first part again, so the blank found below must come from the 3D read-out clearing
    // it.
    frame->ShowCursorPosition(true, 1, 2, 3, true);
    frame->ShowCursorPosition3d(true, 1, 2, 3, false);
    EXPECT_EQ(window.status[1], " ");
    EXPECT_EQ(window.status[2], "X:  1.0000 Y:  2.0000 Z:  3.0000");
    frame->ShowCursorPosition3d(false, 1, 2, 3, false);
    EXPECT_EQ(window.status[2], " ");
}

TEST(FrameIcons, GreyIsTheLuminanceRaisedToNineTenths)
{
    // The cases fit 0.299 R + 0.587 G + 0.114 B, taken as a share of 255, raised to 0.9 and
    // truncated. Pure green: 0.587 to the power 0.9 is about 0.619, times 255 is 157.9, so 157.
    // Black and white stay as they are, and the greys between come out lighter.
    struct Case {
        uint8_t r, g, b, grey;
    } cases[] = {{200, 100, 50, 133}, {0, 0, 0, 0},    {255, 255, 255, 255},
                 {255, 0, 0, 86},     {0, 0, 255, 36}, {0, 255, 0, 157}};
    for (const Case& c : cases)
        EXPECT_EQ(MainFrame::GreyLevel(c.r, c.g, c.b), c.grey) << int(c.r) << " " << int(c.g) << " " << int(c.b);
}

TEST_F(Frame, HiddenToolbarButtonsStayHiddenAfterARestart)
{
    testsupport::ScopedSettings settings;
    Make();
    int customised = 0;
    frame->customiseCommandBars = [&] { ++customised; };
    CommandRouter router;
    router.SetFrameTarget(&frame->Commands());
    EXPECT_TRUE(router.Execute(MainFrame::kCommandCustomise));
    EXPECT_EQ(customised, 1);
    frame->SetToolbarButtonHidden(57603, true);
    frame->SetToolbarButtonHidden(32981, true);
    // Showing the button again has to take it out of the set, so only the other one may be left to
    // store.
    frame->SetToolbarButtonHidden(32981, false);
    EXPECT_EQ(window.hiddenButtons, std::set<int>{57603});
    // The first frame is gone before the next is made, and the next has a new window, so the
    // hidden button can only come from the stored settings.
    frame.reset();

    apptest::FakeFrameWindow restarted;
    MainFrame again(restarted);
    ASSERT_TRUE(again.OnCreate());
    EXPECT_EQ(restarted.hiddenButtons, std::set<int>{57603});
    EXPECT_EQ(again.GetHiddenToolbarButtons(), std::set<int>{57603});
}

TEST_F(Frame, ThePaneLayoutIsKeptAsHexOnlyWhileTheSettingIsOn)
{
    testsupport::ScopedSettings settings;
    Make();
    window.layout = {0x00, 0xab, 0x7f};
    frame->SavePaneLayout();
    EXPECT_FALSE(ProfileHasString("", MainFrame::kPaneLayoutKey)) << "the setting is off";
    SetWindowPreserveTabLayout(true);
    frame->SavePaneLayout();
    // Two lower-case digits for each byte, with leading zeros kept: 0x00 is written as 00. The key
    // is spelt out here, so changing the constant, which would lose the layouts users have stored,
    // fails the test.
    EXPECT_EQ(ProfileGetString("", "AppPaneLayoutV4.5", ""), "00ab7f");

    // Stored values that are no layout leave the present one; pane 4000 is activated in any case.
    for (const char* stored : {"00ab7", "zz00", ""}) {
        ProfileSetString("", MainFrame::kPaneLayoutKey, stored);
        // A marker layout and no active pane, so that a layout wrongly applied and a pane not
        // activated would both show.
        window.layout = {9};
        window.activePane = 0;
        frame->LoadPaneLayout();
        EXPECT_EQ(window.layout, std::vector<uint8_t>{9}) << stored;
        EXPECT_EQ(window.activePane, MainFrame::kPaneDrawing);
    }
    // Well-formed hex can still be turned down by the window, and the present layout must survive
    // that too. The same stored value is taken once the window accepts it.
    window.refuseLayout = true;
    ProfileSetString("", MainFrame::kPaneLayoutKey, "0102");
    frame->LoadPaneLayout();
    EXPECT_EQ(window.layout, std::vector<uint8_t>{9});
    window.refuseLayout = false;
    frame->LoadPaneLayout();
    EXPECT_EQ(window.layout, (std::vector<uint8_t>{1, 2}));
}

TEST(FrameResize, ChildFramesKeepTheirProportionWithinTheNewArea)
{
    // Each edge is multiplied by new / old, here 1.5, then 0.5 is added and the fraction dropped.
    // The third case would reach 1350 by 1050 and is held to the new 600 by 450.
    struct Case {
        utPixelRect rect;
        utPixelRect scaled;
    } cases[] = {
        {{0, 0, 400, 300}, {0, 0, 600, 450}},
        {{100, 50, 300, 150}, {150, 75, 450, 225}},
        {{200, 100, 900, 700}, {300, 150, 600, 450}}, // beyond the old area: pulled back inside
        {{-80, 0, 100, 100}, {-119, 0, 150, 150}},    // -119.5 truncated towards zero
    };
    for (const Case& c : cases) {
        const utPixelRect r = MainFrame::ScaleChildRect(c.rect, 400, 300, 600, 450);
        EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
                  std::tie(c.scaled.left, c.scaled.top, c.scaled.right, c.scaled.bottom))
            << c.rect.left << "," << c.rect.top;
    }
    EXPECT_EQ(MainFrame::ScaleChildRect({1, 1, 3, 3}, 3, 3, 4, 4).left, 1) << "1/3 x 4 + 0.5 = 1.83";
}

TEST_F(Frame, ResizingMovesEveryChildOrOnlyFitsAMaximisedOne)
{
    Make();
    const int a = window.CreateView(MainFrameViewKind::View2d, "a");
    const int b = window.CreateView(MainFrameViewKind::View3d, "b");
    window.views[a].child.normal = {0, 0, 200, 100};
    window.views[b].child.normal = {200, 100, 400, 300};
    // Making the views has written to the log already, so it is emptied to leave only what the
    // resizing does.
    window.log.clear();
    // The area doubles both ways, so the right edge goes from 200 to 400 and the lower one from
    // 300 to 600. Each child is also sent the command, which the log shows in the order the views
    // were made.
    frame->OnSize(400, 300, 800, 600, true);
    EXPECT_EQ(window.views[a].child.normal.right, 400);
    EXPECT_EQ(window.views[b].child.normal.bottom, 600);
    EXPECT_EQ(window.log, (std::vector<std::string>{"post 32800 to 1", "post 32800 to 2"}));

    window.views[b].child.maximized = true; // the active one
    frame->OnSize(800, 600, 400, 300, true);
    // Scaling would have halved it to 200. With the active child maximised, the other one keeps
    // its place.
    EXPECT_EQ(window.views[a].child.normal.right, 400) << "not moved";
    frame->OnSize(0, 0, 400, 300, true); // from an empty area: nothing
    frame->OnSize(400, 300, 90, 300, true);
    // The log was not emptied since the first resize, which wrote two lines, so the three later
    // calls add two between them.
    EXPECT_EQ(window.log.size(), 4u);
}

} // namespace
