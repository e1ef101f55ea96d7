// The job document: its tools, a new job, its drawing order, its menu items and its services.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadMarker.h"
#include "cad/kcCadToolpathPreview.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcDrawingAids.h"
#include "document/kcdDrawDocEventCB.h"
#include "document/tests/DocumentFakes.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/kcAppMonitor.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcMaterialBlock.h"

using documenttest::RecordingAppShell;
using documenttest::RecordingCadView;

namespace {

// What the fakes below drew, as texts in the view, so that one list shows the whole order.
void Mark(IKorvaneGraphicsView* view, const std::string& what)
{
    view->DrawText(what, 0, 0, nullptr, nullptr, false, 0, 0);
}

// A tool is asked to draw twice per drawing, once under the objects and once over them, and the
// flag tells the two apart.
struct MarkingTool : kcCadTool {
    using kcCadTool::kcCadTool;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override
    {
        Mark(view, before ? "tool under" : "tool over");
    }
};

struct MarkingCallback : kcdDrawDocEventCB {
    MarkingCallback(std::string n, bool stops) : name(std::move(n)), stop(stops) {}
    bool OnDraw(KorvaneCadDoc*, IKorvaneGraphicsView* view, bool before) override
    {
        Mark(view, name + (before ? " before" : " after"));
        // Returning true ends the round: callbacks that come later in it are not called. The
        // drawing order test uses this with its "stopper".
        return stop;
    }
    std::string name;
    bool stop;
};

class JobDocument : public ::testing::Test {
protected:
    // The fakes for the grid and the guides are registered once for the whole suite, before the
    // first document is made.
    static void SetUpTestSuite() { documenttest::RegisterDrawingAidFakes(); }
    void SetUp() override
    {
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        // The table is replaced as a whole, so the captions the tests expect do not depend on a
        // string file. Number 9002 is left out on purpose, for the undo step without a name.
        SetStringTable({{314, "Undo"},
                        {315, "Redo"},
                        {316, "Undo %s"},
                        {317, "Redo %s"},
                        {318, "Layer 1"},
                        {565, "Undo sweep"},
                        {635, "New job"},
                        {668, "Undo shape"},
                        {681, "Sheet %d"},
                        {682, "Job sheet"},
                        {9001, "move"}});
    }
    // The program's own table again, which other tests of this program read.
    void TearDown() override
    {
        // The first candidate that loads ends the search; if none does, an empty table is set, so
        // that this fixture's captions do not stay behind.
        for (const auto& file : StringTableCandidates("ENU"))
            if (LoadStringTableFile(file))
                return;
        SetStringTable({});
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    // Members are destroyed in reverse order, so the hooks, which return the block's address, are
    // withdrawn before the block goes. The message handler below depends on the same order with
    // its box recorder.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    RecordingAppShell shell;
    mcToolpathManager manager;
};

} // namespace

TEST_F(JobDocument, MakesTheTwentyFourToolsInTableOrderWithTheSelectToolSnapping)
{
    KorvaneCadDoc document(&manager);
    const char* const names[] = {
        "kcSelectTool",
        "kcHandleEditTool",
        "kcDrawRectangleTool",
        "kcDrawEllipseTool",
        "kcDrawCircleTool",
        "kcDrawPolygonTool",
        "kcDrawStarTool",
        "kcSweepSelectorTool",
        "kcTxtEntryTool",
        "kcTextEditTool",
        "kcToolpathTabTool",
        "kcZoomTool",
        "kcPanTool",
        "kcDrawPolylineTool",
        "kcDrawSmoothPolylineTool",
        "kcBitmapSelectTool",
        "kcMeasureTool",
        "kcExtendTool",
        "kcDimensioningTool",
        "kcContourSelectorTool",
        "kcFilletTool",
        "kcNestTool",
        "kcTrimTool",
        "kcArcTool",
    };
    kcCadToolList& tools = document.GetTools();
    ASSERT_EQ(tools.GetCount(), 24u);
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(tools.GetAt(i)->GetName(), names[i]) << i;
    // Making the tools activates none of them, so a caller has to allow for a null active tool
    // until one is chosen.
    EXPECT_EQ(document.GetActiveTool(), nullptr);
    EXPECT_TRUE(tools.GetAt(0)->IsSnapping());
    EXPECT_FALSE(tools.GetAt(1)->IsSnapping());
    EXPECT_NE(dynamic_cast<kcSelectTool*>(tools.GetAt(0)), nullptr);
    // A tool's name and its class name are separate, and lookup goes by the name. Several entries
    // can therefore share a class without being mixed up.
    EXPECT_EQ(tools.Find("kcExtendTool")->GetClassName(), "kcInspectTool");
    EXPECT_EQ(tools.Find("kcTextEditTool")->GetClassName(), "kcTxtKernTool");
    // Lookup ignores upper and lower case and returns the very object at index 12.
    EXPECT_EQ(tools.Find("KCPANTOOL"), tools.GetAt(12));

    bool mode = true;
    EXPECT_FALSE(document.IsSelectToolActive(mode));
    document.ActivateSelectTool();
    // The start value 7 shows that the call really writes the flag; starting from 0, a call that
    // wrote nothing would pass as well.
    uint8_t byte = 7;
    EXPECT_TRUE(document.IsSelectToolActive(&byte));
    EXPECT_EQ(byte, 0); // the table's mode flag 0
    EXPECT_FALSE(document.IsHandleEditToolActive());
}

// Four lookups through different interfaces must agree on one document. The inner block ends its
// life, after which each of them gives null and not a stale address.
TEST_F(JobDocument, IsTheActiveDocumentWhileItLives)
{
    {
        KorvaneCadDoc document(&manager);
        EXPECT_EQ(KorvaneCadDoc::GetActive(), &document);
        EXPECT_EQ(GetActiveCadDocument(), &document);
        EXPECT_EQ(GetActiveDocument(), &document);
        EXPECT_EQ(GetActiveToolpathDocument(), &document);
        EXPECT_NE(document.GetSnapGrid(), nullptr);
        EXPECT_NE(document.GetGuideLineManager(), nullptr);
    }
    EXPECT_EQ(KorvaneCadDoc::GetActive(), nullptr);
    EXPECT_EQ(GetActiveCadDocument(), nullptr);
    EXPECT_EQ(GetActiveDocument(), nullptr);
    EXPECT_EQ(GetActiveToolpathDocument(), nullptr);
}

TEST_F(JobDocument, ANewJobHasItsFirstLayerThePreviewLayerAndAWorkingReliefOfItsLevel)
{
    const struct {
        int level;
        int cells;
    } cases[] = {{-3, 1000000}, {0, 1000000}, {1, 2000000}};
    for (const auto& c : cases) {
        // The level is written before the document is made, as the new job takes its resolution
        // from this setting. A level below 0 counts as 0, so -3 also gives 1000000 cells.
        ProfileSetInt("uiSheetForm", "Resolution", c.level);
        KorvaneCadDoc document(&manager);
        ASSERT_TRUE(document.OnNewDocument());
        EXPECT_EQ(document.GetTitle(), "New job");
        EXPECT_NE(document.GetLayers().FindLayerByName("Layer 1"), nullptr);
        EXPECT_NE(document.GetLayers().GetToolpathPreviewLayer(false), nullptr);
        const rlfDrawableRelief* relief = document.GetModelManager()->GetWorkingRelief();
        ASSERT_NE(relief, nullptr) << c.level;
        const double cells = double(relief->GetColumns()) * relief->GetRows();
        // Whole rows and columns rarely multiply to the exact budget: a grid of 1414 x 707 has
        // 999698 cells. One percent leaves room for that, here 10000 cells.
        EXPECT_NEAR(cells, c.cells, c.cells * 0.01) << c.level;
    }
    // The higher levels' budgets, which a test need not allocate.
    EXPECT_EQ(KorvaneModelManager::GetModelResolutionCellCount(2), 4000000);
    EXPECT_EQ(KorvaneModelManager::GetModelResolutionCellCount(3), 8000000);
    EXPECT_EQ(KorvaneModelManager::GetModelResolutionCellCount(4), 16000000);
    // Each level doubles the budget up to level 4, and higher levels stay at that value.
    EXPECT_EQ(KorvaneModelManager::GetModelResolutionCellCount(9), 16000000);
}

TEST_F(JobDocument, ANewJobTakesThePreparedDescriptionElseShowsTheJobSetupForm)
{
    bool formMade = false;
    const SheetFormFactory saved = InstallSheetFormFactory([&](mcMaterialBlock* on) {
        // The flag is set just when the form is made for this job's own block, so a form made for
        // another block would fail the check too.
        formMade = on == &block;
        return std::make_unique<documenttest::FakeForm>();
    });
    ProfileSetDouble("NewFileMaterialBlock", "MaxX", 300);
    {
        KorvaneCadDoc document(&manager);
        ASSERT_TRUE(document.OnNewDocument());
        EXPECT_TRUE(formMade);
        ASSERT_EQ(shell.startPage.shown.size(), 1u);
        EXPECT_EQ(shell.startPage.shown[0].captionId, 158);
        EXPECT_EQ(shell.startPage.shown[0].iconId, 595);
    }
    // The flag is cleared so that the second job shows by itself that a prepared description keeps
    // the form from being made.
    formMade = false;
    KorvaneNewJobDescription prepared;
    prepared.block.SetBlock(true, 40, 30, 5, 0, {0, 0}, 0);
    prepared.name = "Sign";
    shell.prepared = prepared;
    // The prepared job starts from the position settings the position form keeps.
    ProfileSetDouble("Material", "SafeZGap", 12.5);
    {
        KorvaneCadDoc document(&manager);
        ASSERT_TRUE(document.OnNewDocument());
        EXPECT_FALSE(formMade);
        EXPECT_EQ(document.GetTitle(), "Sign");
        // The width of 40 comes from the prepared block and is found in the fixture's block, which
        // had 200: the description is written into the job's material and not kept beside it.
        EXPECT_EQ(block.GetWidth(), 40);
        EXPECT_DOUBLE_EQ(mcToolpathPosData::GetDefaultInstance()->GetSafeZGap(), 12.5);
    }
    // The shared default position data outlives the document, so it is freed here; otherwise the
    // gap of 12.5 would reach later tests.
    mcToolpathPosData::FreeDefault();
    // The installed factory refers to this test's local flag, so it must be replaced before the
    // test returns.
    InstallSheetFormFactory(saved);
}

TEST_F(JobDocument, DrawsInTheOrderOfGridCallbacksToolLayersSheetsGuidesToolCallbacks)
{
    // The factory has to be installed before the document is constructed, because the constructor
    // makes the tools.
    const kcCadToolFactory saved = InstallCadToolFactory([](const kcCadToolEntry& entry, KorvaneCadDoc* document) {
        return std::make_unique<MarkingTool>(entry.name, entry.className, document);
    });
    KorvaneCadDoc document(&manager);
    RecordingCadView view;
    view.box = geBox2({-50, -50}, {500, 500});
    document.AddView(&view);
    document.GetTools().SetActive(document.GetTools().Find("kcZoomTool"), &view);

    auto layer = std::make_unique<kcCadLayer>("Parts");
    kcCadLayer* parts = layer.get();
    document.GetLayers().AddLayer(std::move(layer), -1);
    auto selectedOwned = std::make_unique<kcCadMarker>(gePoint2{10, 0}, "", 0, 5, 0, false, 200);
    kcCadMarker* selected = selectedOwned.get();
    // The selected marker is added before the unselected one, yet it is expected after it. Drawing
    // in the order of adding would therefore fail the test.
    parts->AddObject(std::move(selectedOwned), true);
    parts->AddObject(std::make_unique<kcCadMarker>(gePoint2{0, 0}, "", 0, 5, 0, false, 200), true);
    // A selected image draws with the unselected objects, under the selected outlines.
    auto imageOwned =
        std::make_unique<kcCadBitmap>(std::make_unique<KorvaneImage>(4, 4, 24), gePoint2{20, 0}, 4, 4, "photo");
    kcCadBitmap* image = imageOwned.get();
    parts->AddObject(std::move(imageOwned), true);
    document.AddToSelection(selected);
    document.AddToSelection(image);
    document.GetLayers().SetupSheets(2, geBox2({0, 0}, {100, 100}), false);

    // Callbacks register themselves with the open document when constructed, and the newest is
    // called first. As "stopper" returns true, "older" is reached in neither pass and must be
    // absent from the expected list.
    MarkingCallback older("older", false), stopper("stopper", true), newest("newest", false);
    EXPECT_TRUE(older.IsRegistered());

    // Each drawn object and text in order: objects by their x, texts as they read.
    const auto order = [&] {
        std::vector<std::string> seen;
        // Shapes are recognised by the x of their first point, near 0 for the unselected marker
        // and near 10 for the selected one. Calls that fit no kind give an empty text and are left
        // out.
        for (const auto& call : view.calls) {
            std::string what;
            if (call.what == "text")
                what = call.text; // the markers' own texts are empty and left out
            else if (call.what == "image")
                what = "image";
            else if (!call.points.empty() && call.points[0].x > -1 && call.points[0].x < 1)
                what = "unselected";
            else if (!call.points.empty() && call.points[0].x > 9 && call.points[0].x < 11)
                what = "selected";
            // A run of equal entries is kept as one, since a single object may take several
            // drawing calls.
            if (!what.empty() && (seen.empty() || seen.back() != what))
                seen.push_back(what);
        }
        return seen;
    };
    document.DrawDocument(&view);
    const std::vector<std::string> drawn = order();
    const std::vector<std::string> expected = {
        "grid",    "newest before", "stopper before", "tool under", "unselected",   "image",        "selected",
        "Sheet 1", "Job sheet",     "guides",         "tool over",  "newest after", "stopper after"};
    // The sheet markers draw the other sheet's objects too; only the order of the first of each
    // kind is asked for.
    std::vector<std::string> firsts;
    for (const std::string& what : drawn)
        if (std::find(firsts.begin(), firsts.end(), what) == firsts.end())
            firsts.push_back(what);
    EXPECT_EQ(firsts, expected);
    // Before the sheet markers the image is drawn once: the selected pass leaves images out.
    const auto markers = std::find(drawn.begin(), drawn.end(), "Sheet 1");
    EXPECT_EQ(std::count(drawn.begin(), markers, "image"), 1);

    // Another window than the drawing view gets no callbacks and no tool drawing; one sheet no markers.
    document.GetLayers().RemoveExtraSheets(nullptr);
    RecordingCadView other;
    document.DrawDocument(&other);
    std::vector<std::string> texts;
    for (const auto& call : other.CallsOf("text"))
        if (!call.text.empty())
            texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"grid", "guides"}));
    // The factory is shared by the whole program, so the saved one goes back for the tests that
    // follow.
    InstallCadToolFactory(saved);
}

TEST_F(JobDocument, ClosingClearsTheCallbacksPanelsAndToolpathsAndTellsTheShell)
{
    struct Monitor : kcAppMonitor {
        RecordingAppShell* shell = nullptr;
        KorvaneCadDoc* document = nullptr;
        std::vector<std::string> told;
        void OnDocumentClosing(IKorvaneDocument* closing) override
        {
            // The cast gives the address of the interface part of the document, which is what the
            // monitor is handed. The null check passes over any closing before the test has set
            // the document.
            if (document && closing == static_cast<IKorvaneDocument*>(document))
                told.push_back("closing with " + std::to_string(document->GetLayers().GetLayerCount()) + " layer");
        }
        void OnDocumentClosed() override
        {
            // The first shell call is noted at this moment, so the text shows whether the shell
            // was told before the monitor.
            told.push_back(std::string("closed after ") + (shell->calls.empty() ? "nothing" : shell->calls[0]));
        }
    } monitor;
    monitor.shell = &shell;
    bool panelDeleted = false, tilingDeleted = false;
    auto callback = std::make_unique<MarkingCallback>("late", false);
    // A callback made without an open job stays unregistered. It is made anew below, once there is
    // a document to register with.
    EXPECT_FALSE(callback->IsRegistered()); // no job open
    {
        KorvaneCadDoc document(&manager);
        MarkingCallback early("early", false);
        // This callback is held outside the block, so it outlives the document. The document must
        // cut the link when it closes, or the callback's destructor would reach into a destroyed
        // object.
        callback = std::make_unique<MarkingCallback>("late", false);
        EXPECT_TRUE(callback->IsRegistered());
        GetProgramPanels().layerManagement = std::make_unique<documenttest::FakeForm>(&panelDeleted);
        GetProgramPanels().toolpathTiling = std::make_unique<documenttest::FakeForm>(&tilingDeleted);
        manager.Add(std::make_unique<mcToolpath>());
        EXPECT_TRUE(document.RemoveEventCallback(&early));
        // Removing a callback a second time finds nothing and returns false, without touching the
        // others.
        EXPECT_FALSE(document.RemoveEventCallback(&early));
        document.GetLayers().AddLayer(std::make_unique<kcCadLayer>("Kept"), -1);
        // The calls so far are dropped, so that the first one recorded afterwards belongs to the
        // closing.
        shell.calls.clear();
        monitor.document = &document;
    }
    // Closing is told with the document while its drawing is still there; closed, after the shell.
    EXPECT_EQ(monitor.told, (std::vector<std::string>{"closing with 1 layer", "closed after job destroyed"}));
    EXPECT_FALSE(callback->IsRegistered());
    EXPECT_TRUE(panelDeleted);
    EXPECT_TRUE(tilingDeleted);
    EXPECT_EQ(GetProgramPanels().layerManagement, nullptr);
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"job destroyed", "drops on"}));
    // The form outlives the job and its destructor leaves the next job alone.
    KorvaneCadDoc next(&manager);
    callback.reset();
}

TEST_F(JobDocument, ClosingTheFrameAsksToSaveAndPostsFileClose)
{
    std::vector<int> posted;
    testsupport::ScopedWindowHooks windows{
        {[] { return reinterpret_cast<WindowHandle>(1); }, {}, [&](int command) { posted.push_back(command); }}};
    KorvaneCadDoc document(&manager);
    // The answer is false even when closing may go ahead: the frame is not closed directly, the
    // posted command does it. Whether the user agreed shows just in the posted list.
    EXPECT_FALSE(document.CanCloseFrame()); // unmodified: no question
    EXPECT_EQ(posted, (std::vector<int>{57602}));
    EXPECT_TRUE(boxes.Boxes().empty());

    document.SetModifiedFlag(true);
    // Cancel leaves everything as it was, with no second command and the changes still marked.
    boxes.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(document.CanCloseFrame());
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_TRUE(document.IsModified());

    boxes.QueueAnswer(IDYES);
    // A save that fails counts like a cancel. Posting the command here would close the job and
    // lose the changes the user asked to keep.
    shell.saveSucceeds = false;
    EXPECT_FALSE(document.CanCloseFrame());
    EXPECT_EQ(posted.size(), 1u);

    // With "No" the changes are given up: the modified mark is cleared and the command is posted,
    // so the closing that follows has no reason to ask again.
    boxes.QueueAnswer(IDNO);
    EXPECT_FALSE(document.CanCloseFrame());
    EXPECT_EQ(posted, (std::vector<int>{57602, 57602}));
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(boxes.Boxes().size(), 3u);

    boxes.Clear();
    document.Serialize();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, " KorvaneCadDoc::Serialize called!");
}

TEST_F(JobDocument, AnEmptyPreviewGroupLeavesTheOldPreviews)
{
    KorvaneCadDoc document(&manager);
    const GUID id = GUID::Create();
    auto group = std::make_unique<kdContourGroup>();
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveTo2D({0, 0});
    contour->LineTo2D({5, 0});
    group->AddContour(std::move(contour));
    ASSERT_TRUE(document.SetToolpathPreview(std::move(group), id, 0, 3, true, false));
    ASSERT_NE(document.FindToolpathPreview(id), nullptr);
    // The empty group is refused before the old previews of the same id are removed, so a failed
    // calculation does not wipe what is on screen.
    EXPECT_FALSE(document.SetToolpathPreview(std::make_unique<kdContourGroup>(), id, 0, 3, true, false));
    EXPECT_NE(document.FindToolpathPreview(id), nullptr);
    EXPECT_TRUE(document.DeleteToolpathPreviewsOf(id, false));
    EXPECT_EQ(document.FindToolpathPreview(id), nullptr);
    // The second call finds no preview left and says so with false.
    EXPECT_FALSE(document.DeleteToolpathPreviewsOf(id, false));
}

TEST_F(JobDocument, TolerancesFollowTheJobsUnits)
{
    KorvaneCadDoc document(&manager);
    {
        testsupport::ScopedUnits mm(true);
        EXPECT_EQ(document.GetUnitsTolerance(), 0.001);
        EXPECT_EQ(document.GetJoinTolerance(), 0.01);
    }
    testsupport::ScopedUnits inches(false);
    EXPECT_EQ(document.GetUnitsTolerance(), 0.00004);
    // The comparison is exact. The value is 0.01 mm times 0.03937007874 inches; 0.01 / 25.4
    // differs in the far digits and would fail. The units tolerance for inches is a round figure
    // instead, near 0.001 mm.
    EXPECT_EQ(document.GetJoinTolerance(), 0.00039370078740000005);
}

TEST_F(JobDocument, UndoAndRedoItemsNameTheStepAndGiveWayToTheModellingForms)
{
    KorvaneCadDoc document(&manager);
    ASSERT_TRUE(document.OnNewDocument());
    const auto state = [](const kcCommandState& s) { return std::make_pair(s.enabled, s.text); };
    using Item = std::pair<bool, std::string>;
    EXPECT_EQ(state(document.GetUndoCommandState()), Item(false, "Undo"));
    EXPECT_EQ(state(document.GetRedoCommandState()), Item(false, "Redo"));

    // A null record is refused and leaves the job unmodified; just a record that is taken in marks
    // it as changed.
    EXPECT_FALSE(document.AddUndoState(nullptr));
    EXPECT_FALSE(document.IsModified());
    EXPECT_TRUE(document.AddUndoState(std::make_unique<umUndoRedoState>(9002))); // a name without text
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(state(document.GetUndoCommandState()), Item(true, "Undo"));
    EXPECT_TRUE(document.AddUndoState(std::make_unique<umUndoRedoState>(9001)));
    EXPECT_EQ(state(document.GetUndoCommandState()), Item(true, "Undo move"));
    // The record changes lists without being run, which is enough to give the redo item a name.
    // The step numbered 9002 stays behind in the undo list.
    document.GetUndoManager().MoveLastUndoToRedo();
    EXPECT_EQ(state(document.GetRedoCommandState()), Item(true, "Redo move"));
    {
        // While the flag object lives, both items are disabled and lose their step names; leaving
        // the block brings them back.
        utWorkingFlag busy;
        EXPECT_EQ(state(document.GetUndoCommandState()), Item(false, "Undo"));
        EXPECT_EQ(state(document.GetRedoCommandState()), Item(false, "Redo"));
    }

    // The shape and sweep forms take the item over while the working relief holds heights.
    shell.modelling.formClasses = {"uiShapeForm"};
    // The shape form is shown but the relief is still flat, so the item stays with the history.
    // Its plain text is that of step 9002, the record left there.
    EXPECT_EQ(state(document.GetUndoCommandState()), Item(true, "Undo"));
    // One raised cell is enough for the relief to count as holding heights.
    document.GetModelManager()->GetWorkingRelief()->SetHeight(3, 4, 1.5f);
    EXPECT_EQ(state(document.GetUndoCommandState()), Item(true, "Undo shape"));
    shell.modelling.formClasses = {"uiTwoRailSweepForm", "uiSweepFormBase"};
    EXPECT_EQ(state(document.GetUndoCommandState()), Item(true, "Undo sweep"));
    // The drawing toolbox is not where those forms are shown.
    shell.modelling.formClasses.clear();
    shell.drawing.formClasses = {"uiShapeForm"};
    EXPECT_EQ(state(document.GetUndoCommandState()), Item(true, "Undo"));
    shell.modelling.formClasses = {"uiSculptingForm"};
    // The sculpting form disables both items although the history still has a step in each list,
    // so it comes before the history and not just before the texts.
    EXPECT_EQ(state(document.GetUndoCommandState()), Item(false, "Undo"));
    EXPECT_EQ(state(document.GetRedoCommandState()), Item(false, "Redo"));
}

TEST_F(JobDocument, TopLevelComponentsCarryTheirSelectionAndVisibilityToTheirPreviews)
{
    ProfileSetInt("uiSheetForm", "Resolution", 0);
    KorvaneCadDoc document(&manager);
    ASSERT_TRUE(document.OnNewDocument());
    KorvaneModelManager& models = *document.GetModelManager();
    // The clone has the same grid as the working relief, so the component fits it cell for cell.
    // After the reset just a patch of 30 x 30 cells is raised, to a height of 2.
    std::unique_ptr<cmMeshModel> relief = models.GetWorkingRelief()->Clone(false);
    relief->Reset(9999999);
    for (int r = 10; r < 40; ++r)
        for (int c = 10; c < 40; ++c)
            relief->SetHeight(c, r, 2.0f);
    cmObjectNode* node =
        models.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Boss", false, nullptr, true, false);
    ASSERT_NE(node, nullptr);
    kcCadObject* preview = KorvaneModelManager::FindComponentPreview(node, &document);
    ASSERT_NE(preview, nullptr);
    // The selection is emptied first, so that the counts below come from the node calls alone and
    // not from adding the component.
    document.GetSelection().Clear();

    document.OnNodeSelected(node);
    EXPECT_TRUE(preview->IsSelected());
    EXPECT_EQ(document.GetSelection().GetCount(), 1u);
    document.OnNodeSelected(node); // already selected: not twice
    EXPECT_EQ(document.GetSelection().GetCount(), 1u);
    document.OnNodeDeselected(node);
    EXPECT_FALSE(preview->IsSelected());
    EXPECT_TRUE(document.GetSelection().IsEmpty());

    // The flag is cleared first because an object with it set ignores hiding, which is checked
    // separately at the end of this part.
    preview->SetFlag(kcCadObject::AlwaysDrawn, false);
    document.OnNodeHidden(node);
    EXPECT_FALSE(preview->HasStateFlag(kcCadObject::Shown));
    document.OnNodeShown(node);
    EXPECT_TRUE(preview->HasStateFlag(kcCadObject::Shown));
    // An object drawn whatever it shows keeps its state.
    preview->SetFlag(kcCadObject::AlwaysDrawn, true);
    document.OnNodeHidden(node);
    EXPECT_TRUE(preview->HasStateFlag(kcCadObject::Shown));

    // A shown component without a preview gets one under the id it carries.
    const GUID previewId = preview->GetId();
    // The layers give up ownership here. Holding the object until the test ends keeps its memory
    // in use, so the new preview cannot have the same address.
    std::unique_ptr<kcCadObject> removed = document.GetLayers().RemoveObject(preview);
    ASSERT_NE(removed, nullptr);
    ASSERT_EQ(KorvaneModelManager::FindComponentPreview(node, &document), nullptr);
    // Hiding a component that has no preview must not make one; showing it does.
    document.OnNodeHidden(node);
    EXPECT_EQ(KorvaneModelManager::FindComponentPreview(node, &document), nullptr);
    document.OnNodeShown(node);
    kcCadObject* made = KorvaneModelManager::FindComponentPreview(node, &document);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetId(), previewId);
}

TEST_F(JobDocument, ARemovedToolpathTakesItsPreviewsAlong)
{
    KorvaneCadDoc document(&manager);
    RecordingCadView view;
    document.AddView(&view);
    auto toolpath = std::make_unique<mcToolpath>();
    const GUID id = toolpath->GetId();
    ASSERT_TRUE(manager.Add(std::move(toolpath)));
    auto group = std::make_unique<kdContourGroup>();
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveTo2D({0, 0});
    contour->LineTo2D({5, 0});
    group->AddContour(std::move(contour));
    ASSERT_TRUE(document.SetToolpathPreview(std::move(group), id, 0, 3, true, false));
    // The preview is selected before its toolpath goes, since a selection that kept it would be
    // left pointing to a deleted object.
    document.AddToSelection(document.FindToolpathPreview(id));
    // Earlier redraw requests are dropped, so that those found at the end come from the removal.
    view.Clear();
    // The removal goes through the manager and not the document. The previews, the selection and
    // the view change because the document was given this manager and follows its removals.
    manager.Remove(id);
    EXPECT_EQ(document.FindToolpathPreview(id), nullptr);
    EXPECT_TRUE(document.GetSelection().IsEmpty());
    EXPECT_FALSE(view.CallsOf("invalidate").empty());
}
