// The job document's services: the simulation grid, the rotary wrap settings and the material
// drawables, zooms, moving every object, carrying tabs onto calculated paths, the job's window
// layout, the undo lists and the toolboxes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadSheetManager.h"
#include "components/KorvaneModelManager.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdDrawDocEventCB.h"
#include "document/kwmState.h"
#include "document/tests/DocumentFakes.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "geometry/tests/ContourFixtures.h"
#include "output/mcSimulationController.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcDrawableMaterialBlock.h"
#include "tools/mcMaterialBlock.h"

using contourtest::Polyline;
using documenttest::RecordingAppShell;

namespace {

struct FakeWindow : kwmIWindow {
    explicit FakeWindow(utPixelRect r, bool max = false) : rect(r), maximised(max) {}
    utPixelRect GetRect() const override { return rect; }
    bool IsVisible() const override { return visible; }
    bool IsMaximised() const override { return maximised; }
    void MoveTo(const utPixelRect& to) override
    {
        rect = to;
        ++moves;
    }
    utPixelRect rect;
    bool maximised;
    bool visible = true;
    int moves = 0;
};

// The shell with the windows a layout keeps, each present while its pointer is set.
struct LayoutShell : RecordingAppShell {
    kwmIWindow* GetLayoutWindow(LayoutWindow which) override
    {
        switch (which) {
        case LayoutWindow::Main: return main;
        case LayoutWindow::LayerManagement: return layers;
        case LayoutWindow::ToolpathManagement: return toolpaths;
        case LayoutWindow::View2dFrame: return view2d;
        case LayoutWindow::View3dFrame: return view3d;
        }
        return nullptr;
    }
    void CreateLayerManagementWindow(const utPixelRect& rect, bool visible) override
    {
        calls.push_back("create layers " + std::to_string(rect.left) + (visible ? " shown" : " hidden"));
    }
    void CascadeWindows() override { calls.push_back("cascade"); }
    void SavePaneLayout() override { calls.push_back("save panes"); }
    void LoadPaneLayout() override { calls.push_back("load panes"); }
    void ShowDrawingToolbox(bool show, bool activate) override
    {
        calls.push_back(std::string("drawing toolbox ") + (show ? "1" : "0") + (activate ? "1" : "0"));
    }
    void BuildDrawingToolbox() override { calls.push_back("build drawing"); }
    void BuildModellingToolbox() override { calls.push_back("build modelling"); }
    bool CloseActiveJob(bool close) override
    {
        calls.push_back(close ? "close job" : "close job, keep frame");
        return true;
    }
    kwmIWindow* main = nullptr;
    kwmIWindow* layers = nullptr;
    kwmIWindow* toolpaths = nullptr;
    kwmIWindow* view2d = nullptr;
    kwmIWindow* view3d = nullptr;
};

struct ZoomingView : documenttest::RecordingCadView {
    void ZoomToBox(const geBox2& to, double margin) override { zooms.push_back({to, margin}); }
    void OnLayoutRestored() override { ++restored; }
    struct Zoom {
        geBox2 box;
        double margin;
    };
    std::vector<Zoom> zooms;
    int restored = 0;
};

// Undo records of two classes of their own.
struct RecordA : umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(RecordA)
public:
    RecordA() : umUndoRedoState(0) {}
    bool Undo(KorvaneCadDoc*) override { return true; }
    bool Redo(KorvaneCadDoc*) override { return true; }
};
CALVORA_IMPLEMENT_DYNAMIC(RecordA, umUndoRedoState)
struct RecordDerivedFromA : RecordA {
    CALVORA_DECLARE_DYNAMIC(RecordDerivedFromA)
};
CALVORA_IMPLEMENT_DYNAMIC(RecordDerivedFromA, RecordA)
struct RecordB : umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(RecordB)
public:
    RecordB() : umUndoRedoState(0) {}
    bool Undo(KorvaneCadDoc*) override { return true; }
    bool Redo(KorvaneCadDoc*) override { return true; }
};
CALVORA_IMPLEMENT_DYNAMIC(RecordB, umUndoRedoState)

int CountTabSpans(const kdContour& contour)
{
    int tabs = 0;
    for (const kdSpan* span : contour.GetSpanList())
        tabs += span->GetType() == kdSpan::TypeTabLine;
    return tabs;
}

// The tabs that stand at the height on the path: each a rise, its raised line and a fall.
int CountRaisedTabs(const kdContour& contour, double height)
{
    int raised = 0;
    const std::vector<kdSpan*> spans(contour.GetSpanList().begin(), contour.GetSpanList().end());
    for (size_t i = 1; i + 1 < spans.size(); ++i) {
        const kdSpan* rise = spans[i - 1];
        const kdSpan* top = spans[i];
        const kdSpan* fall = spans[i + 1];
        raised += rise->GetType() == kdSpan::TypeTabLine && top->GetType() == kdSpan::TypeTabLine &&
                  fall->GetType() == kdSpan::TypeTabLine && rise->GetStart().z == 0 && top->GetStart().z == height &&
                  top->GetEnd().z == height && fall->GetEnd().z == 0;
    }
    return raised;
}

std::unique_ptr<kdContour> Square(double from, double to)
{
    return Polyline({{from, from}, {to, from}, {to, to}, {from, to}, {from, from}});
}

class DocumentServices : public ::testing::Test {
protected:
    void SetUp() override { block.SetBlock(true, 100, 100, 10, 0, {0, 0}, 0); }
    void TearDown() override
    {
        ResetRotaryWrapping();
        GetWindowStateList().Reset();
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    LayoutShell shell;
    mcToolpathManager manager;
};

} // namespace

// -- The simulation

TEST_F(DocumentServices, SimulationGridFollowsTheQualitySettingUnlessACountIsGiven)
{
    KorvaneCadDoc doc(&manager);
    struct Case {
        int quality, count;
        bool border;
        int cells;
    } cases[] = {
        {0, 0, false, 1000},    {0, 0, true, 1004},      {1, 0, false, 1414}, {2, 0, false, 2000},
        {2, 50000, false, 224}, {2, 49999, false, 2000}, {7, 0, false, 2000}, // beyond the settings' range: the highest
    };
    for (const Case& c : cases) {
        ProfileSetInt("Shading", "SimulationQuality", c.quality);
        geBox3 box;
        int columns = 0, rows = 0;
        doc.GetSimulationGrid(box, columns, rows, c.border, c.count);
        EXPECT_EQ(columns, c.cells) << c.quality << " " << c.count << " " << c.border;
        EXPECT_EQ(rows, c.cells) << c.quality << " " << c.count << " " << c.border;
        EXPECT_EQ(box.min.z, -10.0); // Z zero on the top: the block is [-10, 0]
        EXPECT_EQ(box.max.z, 0.0);
        EXPECT_DOUBLE_EQ(box.min.x, c.border ? -0.2 : 0.0);
    }
}

TEST_F(DocumentServices, SimulateToolpathMakesTheReliefOverTheGridWithItsBorder)
{
    KorvaneCadDoc doc(&manager);
    ProfileSetInt("Shading", "SimulationQuality", 0);
    ASSERT_TRUE(doc.SimulateToolpath());
    const rlfDrawableRelief* relief = doc.GetModelManager()->GetSimulationRelief();
    ASSERT_NE(relief, nullptr);
    EXPECT_EQ(relief->GetColumns(), 1004);
    EXPECT_FLOAT_EQ(relief->GetOriginX(), -0.2f);
    EXPECT_TRUE(boxes.Boxes().empty());

    mcMaterialBlock none;
    block = none; // no material: nothing to simulate on
    EXPECT_FALSE(doc.SimulateToolpath());
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().text, "KorvaneCadDoc::SimulateToolpath error");
}

TEST_F(DocumentServices, AClosedJobTakesItsSimulationPicturesWithIt)
{
    ProfileSetInt("Shading", "SimulationQuality", 0);
    const mcSimulationController::SlotLookup none = [](int) -> const mcToolpath* { return nullptr; };
    {
        KorvaneCadDoc doc(&manager);
        ASSERT_TRUE(doc.SimulateToolpath());
        ASSERT_TRUE(
            mcSimulationController::CreateSimulationTexture(doc.GetModelManager()->GetSimulationRelief(), none));
        ASSERT_NE(mcSimulationController::GetTexture(), nullptr);
    }
    // Nothing of the closed job's simulation is left for the next job's to reach.
    EXPECT_EQ(mcSimulationController::GetTexture(), nullptr);
    KorvaneCadDoc next(&manager);
    EXPECT_TRUE(next.SimulateToolpath());
}

// -- The rotary display

TEST_F(DocumentServices, WrapSettingsFromTheJobsParameters)
{
    KorvaneCadDoc doc(&manager);
    double diameter = -1;
    bool onSurface = false, axisIsX = false, mayChange = false;
    EXPECT_FALSE(doc.IsWrapped());
    EXPECT_FALSE(doc.GetWrapSettings(&diameter, &onSurface, &axisIsX, &mayChange));

    utParameterList& p = doc.GetParameters();
    struct Case {
        bool metric;
        int axis;
        double stored;
        bool storedInMM;
        double diameter;
    } cases[] = {
        {false, 1, 25.4, true, 1.0},                    // millimetres read into an inch job
        {true, 2, 2.0, false, 50.8},                    // inches into a millimetre job
        {true, 1, 30.0, true, 30.0},                    // the job's own units
        {false, 1, 0.0, true, 100 / 3.141592653589793}, // none: the material's width around
        {true, 2, -5.0, true, 100 / 3.141592653589793},
    };
    for (const Case& c : cases) {
        testsupport::ScopedUnits units(c.metric);
        block.SetBlock(c.metric, 100, 100, 10, 0, {0, 0}, 0);
        p.SetInt("WrapAxis", c.axis);
        p.SetDouble("WrapDiameter", c.stored);
        p.SetBool("WrapInMM", c.storedInMM);
        ASSERT_TRUE(doc.IsWrapped());
        ASSERT_TRUE(doc.GetWrapSettings(&diameter, &onSurface, &axisIsX, &mayChange));
        EXPECT_NEAR(diameter, c.diameter, 1e-9) << c.stored;
        EXPECT_EQ(axisIsX, c.axis == 1);
        EXPECT_TRUE(onSurface); // both default to true
        EXPECT_TRUE(mayChange);
    }
    EXPECT_FALSE(doc.GetWrapSettings(nullptr, &onSurface, &axisIsX, &mayChange));

    // Cleared, the job is flat again; the program's setting alone wraps it, and the wrapped
    // drawable then answers.
    doc.ClearWrapAxis();
    EXPECT_EQ(p.GetInt("WrapAxis", -1, false), 0);
    EXPECT_FALSE(doc.IsWrapped());
    SetRotaryWrapping(1, &block, 0.0);
    doc.UpdateWrappedMaterialDisplay();
    ASSERT_TRUE(doc.GetWrapSettings(&diameter, &onSurface, &axisIsX, &mayChange));
    EXPECT_DOUBLE_EQ(diameter, 20.0); // twice the thickness
    EXPECT_TRUE(axisIsX);
    EXPECT_FALSE(onSurface);
    EXPECT_TRUE(mayChange);
}

TEST_F(DocumentServices, TheMaterialToggleOfAWrappedJobNeverShowsTheFlatBlock)
{
    KorvaneCadDoc doc(&manager);
    mcDrawableMaterialBlock* flat = doc.GetFlatMaterialDrawable();
    mcDrawableWrappedMaterialBlock* wrapped = doc.GetRotaryMaterialDrawable();
    EXPECT_FALSE(doc.IsMaterialBlockShown3d());
    doc.OnToggleMaterialBlock3d();
    EXPECT_TRUE(flat->IsVisible());
    EXPECT_FALSE(wrapped->IsVisible());
    EXPECT_TRUE(doc.IsMaterialBlockShown3d());

    // Wrapping swaps the shown block for the cylinder, made for the wrap's axis.
    SetRotaryWrapping(1, &block, 0.0);
    doc.UpdateWrappedMaterialDisplay();
    EXPECT_FALSE(flat->IsVisible());
    EXPECT_TRUE(wrapped->IsVisible());
    EXPECT_EQ(wrapped->GetWrapType(), 1);
    for (bool shown : {false, true, false}) {
        doc.OnToggleMaterialBlock3d();
        EXPECT_EQ(wrapped->IsVisible(), shown);
        EXPECT_FALSE(flat->IsVisible());
        EXPECT_EQ(doc.IsMaterialBlockShown3d(), shown);
    }
    doc.SetMaterialBlockShown3d(true, false);
    EXPECT_TRUE(wrapped->IsVisible());
    EXPECT_FALSE(flat->IsVisible());

    // Flat again: the block comes back in place of the cylinder.
    ResetRotaryWrapping();
    doc.UpdateWrappedMaterialDisplay();
    EXPECT_TRUE(flat->IsVisible());
    EXPECT_FALSE(wrapped->IsVisible());
}

TEST_F(DocumentServices, TheOriginSwitchIsTheProgramSetting)
{
    KorvaneCadDoc doc(&manager);
    Set3dViewDrawOrigin(true);
    EXPECT_TRUE(doc.IsOriginShown3d());
    const int64_t redraws = k3dDisplayList::Get().GetRedrawCount();
    doc.SetOriginShown3d(false, true);
    EXPECT_FALSE(Get3dViewDrawOrigin());
    EXPECT_EQ(k3dDisplayList::Get().GetRedrawCount(), redraws + 1);
    doc.SetOriginShown3d(false, true); // no change: no redraw
    doc.SetOriginShown3d(true, false);
    EXPECT_EQ(k3dDisplayList::Get().GetRedrawCount(), redraws + 1);
    EXPECT_TRUE(doc.IsOriginShown3d());
}

// -- Views and objects

TEST_F(DocumentServices, ZoomsTakeInTheOriginOrTheSelection)
{
    KorvaneCadDoc doc(&manager);
    doc.ZoomToMaterial(0.1); // no view: nothing to do
    ZoomingView view;
    doc.AddView(&view);
    block.SetBlock(true, 100, 50, 10, 0, {20, 30}, 0);
    doc.ZoomToMaterial(0.1);
    ASSERT_EQ(view.zooms.size(), 1u);
    EXPECT_EQ(view.zooms[0].box.min, gePoint2(0, 0));
    EXPECT_EQ(view.zooms[0].box.max, gePoint2(120, 80));
    EXPECT_EQ(view.zooms[0].margin, 0.1);

    doc.OnZoomToSelection(); // nothing selected: the material
    ASSERT_EQ(view.zooms.size(), 2u);
    EXPECT_EQ(view.zooms[1].box.max, gePoint2(120, 80));
    EXPECT_EQ(view.zooms[1].margin, 0.05);

    ASSERT_TRUE(doc.OnNewDocument());
    auto contour = std::make_unique<kcCadContour>(Square(40, 60));
    kcCadContour* object = contour.get();
    ASSERT_TRUE(doc.GetLayers().GetActiveLayer()->AddObject(std::move(contour), false));
    doc.AddToSelection(object);
    doc.OnZoomToSelection();
    ASSERT_EQ(view.zooms.size(), 3u);
    EXPECT_EQ(view.zooms[2].box.min, gePoint2(40, 40));
    EXPECT_EQ(view.zooms[2].box.max, gePoint2(60, 60));
    EXPECT_EQ(view.zooms[2].margin, 0.05);
    doc.RemoveView(&view);
}

TEST_F(DocumentServices, EveryObjectMovesAndSheetsFollowTheMaterial)
{
    KorvaneCadDoc doc(&manager);
    ASSERT_TRUE(doc.OnNewDocument());
    auto first = std::make_unique<kcCadContour>(Square(0, 10));
    auto second = std::make_unique<kcCadContour>(Square(20, 30));
    kcCadContour* a = first.get();
    kcCadContour* b = second.get();
    auto layer = std::make_unique<kcCadLayer>("Other");
    kcCadLayer* other = layer.get();
    ASSERT_TRUE(doc.GetLayers().AddLayer(std::move(layer), -1));
    ASSERT_TRUE(doc.GetLayers().GetActiveLayer()->AddObject(std::move(first), false));
    ASSERT_TRUE(other->AddObject(std::move(second), false));
    doc.TransformAllObjects(geMatrix3::translation({5, -5}));
    EXPECT_EQ(a->GetContour()->StartPoint(), gePoint3(5, -5, 0));
    EXPECT_EQ(b->GetContour()->StartPoint(), gePoint3(25, 15, 0));
    EXPECT_EQ(doc.GetUndoManager().GetUndoCount(), 0u);

    block.SetBlock(true, 80, 40, 10, 0, {15, 25}, 0);
    doc.UpdateSheetsFromMaterial();
    EXPECT_EQ(doc.GetLayers().GetSheets().GetOrigin(), gePoint2(15, 25));
    EXPECT_EQ(doc.GetLayers().GetSheets().GetWidth(), 80.0);
    EXPECT_EQ(doc.GetLayers().GetSheets().GetHeight(), 40.0);
}

// -- Tabs

TEST_F(DocumentServices, TabsGoOntoThePathsMadeFromTheirVectors)
{
    KorvaneCadDoc doc(&manager);
    ASSERT_TRUE(doc.OnNewDocument());
    auto source = std::make_unique<kcCadContour>(Square(0, 100));
    ASSERT_NE(source->AddTab({50, 0}), nullptr);
    const GUID id = source->GetId();
    kcCadContour* vector = source.get();
    ASSERT_TRUE(doc.GetLayers().GetActiveLayer()->AddObject(std::move(source), false));
    EXPECT_FALSE(doc.SelectionHasToolpathTabs());
    doc.AddToSelection(vector);
    EXPECT_TRUE(doc.SelectionHasToolpathTabs());

    // A path 5 outside the vector finds the tab within 1.9 x 5; one 10 outside does not.
    struct Case {
        double distance, offset, thickness;
        int tabs;
    } cases[] = {
        {5, 5, 2, 1},
        {10, 5, 2, 0},
        {0.1, 0, 2, 1}, // on the vector: within 0.1 x the thickness
        {0.5, 0, 2, 0},
    };
    for (const Case& c : cases) {
        kdContourGroup paths;
        auto linked = Square(-c.distance, 100 + c.distance);
        linked->AddLinkedId(id);
        kdContour* byLinks = linked.get();
        paths.AddContour(std::move(linked));
        auto own = Square(-c.distance, 100 + c.distance);
        own->SetGuid(id);
        kdContour* byGuid = own.get();
        paths.AddContour(std::move(own));
        EXPECT_TRUE(doc.TransferToolpathTabs(&paths, c.offset, 4, c.thickness, false)) << c.distance;
        EXPECT_EQ(CountRaisedTabs(*byLinks, c.thickness), c.tabs) << c.distance;
        EXPECT_EQ(CountRaisedTabs(*byGuid, c.thickness), c.tabs) << c.distance;
        EXPECT_EQ(CountTabSpans(*byGuid), 3 * c.tabs) << c.distance;
        EXPECT_TRUE(byLinks->GetLinkedIds()->empty());
    }

    // A path of no vector fails the transfer, and the others still get their tabs.
    kdContourGroup paths;
    paths.AddContour(Square(-5, 105));
    auto own = Square(-5, 105);
    own->SetGuid(id);
    kdContour* byGuid = own.get();
    paths.AddContour(std::move(own));
    EXPECT_FALSE(doc.TransferToolpathTabs(&paths, 5, 4, 2, false));
    EXPECT_EQ(CountRaisedTabs(*byGuid, 2), 1);

    // Nothing to do, or tabs of no size.
    kdContourGroup none;
    EXPECT_FALSE(doc.TransferToolpathTabs(&none, 5, 4, 2, false));
    EXPECT_FALSE(doc.TransferToolpathTabs(nullptr, 5, 4, 2, false));
    EXPECT_FALSE(doc.TransferToolpathTabs(&paths, 5, 0, 2, false));
    EXPECT_FALSE(doc.TransferToolpathTabs(&paths, 5, 4, -1, false));
}

// -- The window layout

class JobWindowLayout : public DocumentServices {
protected:
    void SetUp() override
    {
        DocumentServices::SetUp();
        SetWindowPreserveDialogLayout(true);
        SetWindowPreserveViewLayout(true);
        GetWindowStateList().Reset();
        shell.main = &main;
        shell.layers = &layers;
        shell.toolpaths = &toolpaths;
        shell.view2d = &view2d;
        shell.view3d = &view3d;
    }
    testsupport::ScopedMonitorList monitors{[] { return std::vector<utPixelRect>{{0, 0, 1920, 1080}}; }};
    FakeWindow main{{-8, -8, 1928, 1048}, true};
    FakeWindow layers{{100, 100, 400, 700}};
    FakeWindow toolpaths{{1500, 100, 1900, 700}};
    FakeWindow view2d{{0, 0, 900, 800}};
    FakeWindow view3d{{900, 0, 1800, 800}};
};

TEST_F(JobWindowLayout, TheJobRecordsItsWindowsAsTheSettingsAsk)
{
    KorvaneCadDoc doc(&manager);
    doc.SetNoteDialogRect({10, 20, 310, 220});
    doc.SaveWindowLayout();
    kwmStateList& list = GetWindowStateList();
    ASSERT_EQ(list.GetCount(), 6u);
    const kwmState* layer = list.Find("LayerManagementDialog");
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->visible);
    EXPECT_TRUE(layer->placed);
    EXPECT_EQ(layer->rect.right, 400);
    const kwmState* notes = list.Find("NoteEditingDialog");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->rect.bottom, 220);
    const kwmState* mainState = list.Find("MainWindow");
    ASSERT_NE(mainState, nullptr);
    EXPECT_TRUE(mainState->maximised);
    EXPECT_FALSE(mainState->placed);
    ASSERT_TRUE(list.Save("WindowLayout"));
    EXPECT_EQ(ProfileGetString("WindowLayout", "WindowInfo3", ""), "1|MainWindow|1|0|1|-8 -8 1928 1048|");

    // Without the settings nothing is recorded; a notes dialog never opened stores no rectangle.
    list.Reset();
    SetWindowPreserveViewLayout(false);
    shell.layers = shell.toolpaths = nullptr;
    doc.SetNoteDialogRect({-1, -1, -1, -1});
    doc.SaveWindowLayout();
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0)->name, "NoteEditingDialog");
    EXPECT_EQ(list.GetAt(0)->rect.right, 0);
    list.Reset();
    SetWindowPreserveDialogLayout(false);
    doc.SaveWindowLayout();
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(JobWindowLayout, ViewFramesArePlacedOnlyIntoTheMainWindowTheyWereStoredIn)
{
    KorvaneCadDoc doc(&manager);
    doc.SaveWindowLayout();
    const utPixelRect stored2d = view2d.rect, stored3d = view3d.rect;
    struct Case {
        const char* name;
        bool maximised2d;
        int mainWidth;
        bool placed;
    } cases[] = {
        {"as stored", false, 1936, true},
        {"a maximised 2D view", true, 1936, false},
        {"another main window size", false, 1600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetWindowStateList().FindOrAdd("2dView", false)->maximised = c.maximised2d;
        main.rect.right = main.rect.left + c.mainWidth;
        view2d.rect = {5, 5, 50, 50};
        view3d.rect = {6, 6, 60, 60};
        view2d.moves = view3d.moves = 0;
        shell.calls.clear();
        doc.RestoreWindowLayout();
        EXPECT_EQ(view2d.moves, c.placed ? 1 : 0);
        EXPECT_EQ(view3d.moves, c.placed ? 1 : 0);
        EXPECT_EQ(view2d.rect.right, c.placed ? stored2d.right : 50);
        EXPECT_EQ(view3d.rect.left, c.placed ? stored3d.left : 6);
        EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "cascade"), c.placed ? 1 : 0);
    }
}

TEST_F(JobWindowLayout, DialogsTakeTheirPlacesAndAMissingLayerPanelIsMadeThere)
{
    KorvaneCadDoc doc(&manager);
    doc.SetNoteDialogRect({10, 20, 310, 220});
    doc.SaveWindowLayout();
    layers.rect = toolpaths.rect = {0, 0, 1, 1};
    doc.SetNoteDialogRect({-1, -1, -1, -1});
    doc.RestoreWindowLayout();
    EXPECT_EQ(layers.rect.right, 400);
    EXPECT_EQ(toolpaths.rect.left, 1500);
    EXPECT_EQ(doc.GetNoteDialogRect().bottom, 220);

    shell.layers = nullptr;
    GetWindowStateList().FindOrAdd("LayerManagementDialog", false)->visible = false;
    doc.RestoreWindowLayout();
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "create layers 100 hidden"), 1);
}

TEST_F(JobWindowLayout, TheJobsLayoutIsSavedWhenItClosesAndRestoredByItsCommand)
{
    RestoreWindowLayout(); // no job: nothing
    SaveWindowLayoutOfJob();
    EXPECT_TRUE(shell.calls.empty());

    KorvaneCadDoc doc(&manager);
    ZoomingView view;
    doc.AddView(&view);
    shell.calls.clear();
    RestoreWindowLayout(); // nothing stored yet: the drawing toolbox instead
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"drawing toolbox 10"}));

    // A job still being set up, or one whose set-up cleared the flag, stores nothing.
    SetJobSetupOpen(true);
    SaveWindowLayoutOfJob();
    SetJobSetupOpen(false);
    doc.SetSavePaneLayout(false);
    SaveWindowLayoutOfJob();
    EXPECT_FALSE(ProfileHasInt("WindowLayout", "WindowInfoCount"));

    doc.SetSavePaneLayout(true);
    shell.calls.clear();
    SaveWindowLayoutOfJob();
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"save panes"}));
    EXPECT_EQ(ProfileGetInt("WindowLayout", "WindowInfoCount", 0), 6);

    shell.calls.clear();
    view2d.rect = {1, 1, 2, 2};
    main.maximised = false;
    RestoreWindowLayout();
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"load panes", "cascade"}));
    EXPECT_EQ(view2d.rect.right, 900);
    EXPECT_EQ(view.restored, 1);
    doc.RemoveView(&view);
}

// -- Undo lists, notes, title and the rest

TEST_F(DocumentServices, RecordsOfAClassLeaveBothLists)
{
    KorvaneCadDoc doc(&manager);
    doc.AddUndoState(std::make_unique<RecordA>());
    doc.AddUndoState(std::make_unique<RecordB>());
    doc.AddUndoState(std::make_unique<RecordDerivedFromA>());
    doc.AddUndoState(std::make_unique<RecordB>());
    doc.AddUndoState(std::make_unique<RecordA>());
    doc.MoveLastUndoToRedo();
    doc.MoveLastUndoToRedo();
    umUndoRedoManager& undo = doc.GetUndoManager();
    ASSERT_EQ(undo.GetUndoCount(), 3u);
    ASSERT_EQ(undo.GetRedoCount(), 2u);
    doc.RemoveUndoRecordsOfClass(CALVORA_CLASS(RecordA));
    ASSERT_EQ(undo.GetUndoCount(), 1u);
    ASSERT_EQ(undo.GetRedoCount(), 1u);
    EXPECT_TRUE(undo.GetUndoState(0)->IsKindOf(CALVORA_CLASS(RecordB)));
    EXPECT_TRUE(undo.GetRedoState(0)->IsKindOf(CALVORA_CLASS(RecordB)));

    GUID last;
    EXPECT_TRUE(doc.GetLastUndoStateId(last));
    EXPECT_EQ(last, undo.GetUndoState(0)->GetId());
    doc.MoveLastRedoToUndo();
    EXPECT_EQ(undo.GetUndoCount(), 2u);
}

TEST_F(DocumentServices, NotesTitleAndWrapMarks)
{
    KorvaneCadDoc doc(&manager);
    EXPECT_EQ(doc.GetNotes(), "");
    doc.GetParameters().SetString("Notes", "Oak, 18 mm");
    EXPECT_EQ(doc.GetNotes(), "Oak, 18 mm");

    doc.SetTitle("Untitled");
    doc.SetTitleFromPath(); // no path: the title stays
    EXPECT_EQ(doc.GetTitle(), "Untitled");
    doc.SetPathName("/jobs/sign.v2.kjb3d");
    doc.SetTitleFromPath();
    EXPECT_EQ(doc.GetTitle(), "sign.v2");

    EXPECT_FALSE(doc.IsWrappedCylinderAlongX());
    doc.GetParameters().SetBool("luaWrappedCylinderAlongXAxis", false); // present is enough
    EXPECT_TRUE(doc.IsWrappedCylinderAlongX());
    doc.ClearWrapAxis(); // no "WrapAxis": none is added
    EXPECT_FALSE(doc.GetParameters().Exists("WrapAxis", utParameter::Int));

    EXPECT_EQ(doc.GetWorkingPreviewFade(), 120);
}

TEST_F(DocumentServices, NothingSelectedOrBusy)
{
    KorvaneCadDoc doc(&manager);
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.HasNoSelectionOrBusy());
    auto contour = std::make_unique<kcCadContour>(Square(0, 10));
    kcCadContour* object = contour.get();
    ASSERT_TRUE(doc.GetLayers().GetActiveLayer()->AddObject(std::move(contour), false));
    doc.AddToSelection(object);
    EXPECT_FALSE(doc.HasNoSelectionOrBusy());
    SetJobSetupOpen(true);
    EXPECT_TRUE(doc.HasNoSelectionOrBusy());
    SetJobSetupOpen(false);
    {
        utWorkingFlag busy;
        EXPECT_TRUE(doc.HasNoSelectionOrBusy());
    }
    EXPECT_FALSE(doc.HasNoSelectionOrBusy());
}

TEST_F(DocumentServices, ToolboxesAreRebuiltOnlyWhileTheDrawingToolboxShowsAForm)
{
    KorvaneCadDoc doc(&manager);
    doc.ResetEditingToolboxes();
    EXPECT_EQ(shell.drawing.removeAllCount, 0);
    shell.drawing.formClasses = {"uiOffsetForm"};
    shell.modelling.formClasses = {"uiShapeForm"};
    doc.ResetEditingToolboxes();
    EXPECT_EQ(shell.drawing.removeAllCount, 1);
    EXPECT_EQ(shell.modelling.removeAllCount, 1);
    EXPECT_FALSE(shell.modelling.HasForm());
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "build drawing"), 1);
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "build modelling"), 1);

    shell.drawing.formClasses = {"uiOffsetForm"};
    shell.modelling.formClasses = {"uiShapeForm"};
    EXPECT_TRUE(doc.CloseFormsAndJob());
    EXPECT_FALSE(shell.drawing.HasForm());
    EXPECT_FALSE(shell.modelling.HasForm());
    EXPECT_EQ(shell.calls.back(), "close job");
}

TEST_F(DocumentServices, DrawingCallbacksRegisterOnceAndOnlyWithAJob)
{
    kcdDrawDocEventCB early; // made before any job
    EXPECT_FALSE(early.IsRegistered());
    EXPECT_FALSE(early.Register());
    KorvaneCadDoc doc(&manager);
    EXPECT_TRUE(early.Register());
    EXPECT_TRUE(early.Register()); // already: the document is not asked twice
    EXPECT_FALSE(doc.AddEventCallback(&early));
    EXPECT_TRUE(early.Unregister());
    EXPECT_FALSE(early.IsRegistered());
    EXPECT_TRUE(doc.AddEventCallback(&early)); // it had really gone
    doc.RemoveEventCallback(&early);
}
