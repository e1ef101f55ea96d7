// The model commands of the job document: the volume text, the boundary around components, the
// component of the simulation (and the simulation left as it was), the base component, the
// cross section and the notes dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectGroup.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcINotesDialog.h"
#include "document/kcdReliefLowering.h"
#include "document/tests/CommandFixture.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"

using documenttest::CommandShell;
using documenttest::DocumentCommands;

namespace {

// Marks a cell without a height, a hole. The tests compare it with plain equality, so it has to be
// a value that equals itself, which a NaN would not.
constexpr float kNone = utFloatGrid::NoValue;

// Shared fixture of the command tests. A test builds a model, runs a command by its number through
// Run, then reads message boxes, layers and undo history to see what the command did.
class ModelCommands : public DocumentCommands {
protected:
    void SetUp() override
    {
        DocumentCommands::SetUp();
        // The tests compare against these texts. 953 serves twice, as the name of the base
        // component and of its layer; 709 is the name by which the simulation's component is
        // looked up.
        SetStringTable({{314, "Undo"},
                        {316, "Undo %s"},
                        {453, "no layer name"},
                        {709, "Simulation Model"},
                        {803, "Boundary"},
                        {804, "Boundary Vector"},
                        {805, "select components"},
                        {910, "Cross Section"},
                        {952, "Base"},
                        {953, "Base Component"}});
    }

    // A component of columns x rows cells of 1 mm at (x, y), every cell at height, with its
    // preview on the active layer.
    cmInstanceNode* AddComponent(double x, double y, int columns, int rows, float height)
    {
        // The counts are passed again as the real size, which is what makes a cell 1 mm wide and
        // high.
        cmMeshModel relief(columns, rows, columns, rows);
        relief.SetOrigin(float(x), float(y), 0.0f);
        relief.Reset(height);
        return document->GetModelManager()->AddComponentFromRelief(&relief, cmCombineMode::Add, true, "Part", false,
                                                                   nullptr, true, false);
    }
    umUndoRedoManager& History() { return document->GetUndoManager(); }
    // Copies the layer's list into a vector, so that one comparison covers number, identity and
    // order of the objects.
    std::vector<kcCadObject*> ObjectsOf(const kcCadLayer* layer) const
    {
        return {layer->GetObjects().begin(), layer->GetObjects().end()};
    }
};

// -- Volume

TEST_F(ModelCommands, TheVolumeSumsHeightTimesCellAreaInTheJobsUnits)
{
    KorvaneModelManager& model = MakeModel();
    rlfDrawableRelief& composite = *model.GetCompositeRelief();
    // Taken from the composite itself, so the expected volume holds whatever resolution the model
    // was made with.
    const double area = double(composite.GetCellSizeX()) * composite.GetCellSizeY();
    // Builds the whole message, so a test fails on a wrong unit word as well as on a volume that
    // differs in the fourth decimal.
    auto expected = [](double volume, const char* units) {
        char text[128];
        std::snprintf(text, sizeof text, "The approximate volume of the composite model is %4.4f %s", volume, units);
        return std::string(text);
    };

    EXPECT_EQ(document->GetModelVolumeText(), expected(0, "cubic mm")) << "no data is 0";
    // Ten cells of 2.5 and one of -1 beside holes.
    for (int c = 0; c < 10; ++c)
        composite.SetHeight(c, 3, 2.5f);
    // The negative cell takes away from the sum: 10 * 2.5 - 1 = 24, times the cell area. Holes add
    // nothing.
    composite.SetHeight(20, 20, -1.0f);
    EXPECT_EQ(document->GetModelVolumeText(), expected(24 * area, "cubic mm"));
    {
        // The figure stays 24 * area and the unit word alone changes. The inner scope ends the
        // switch, so the command below reports in mm again.
        testsupport::ScopedUnits inches(false);
        EXPECT_EQ(document->GetModelVolumeText(), expected(24 * area, "cubic inches"));
    }
    EXPECT_TRUE(Run(33385));
    EXPECT_EQ(Boxes(), std::vector<std::string>{expected(24 * area, "cubic mm")});
    // Showing the volume is a pure query and must leave no undo step.
    EXPECT_EQ(History().GetUndoCount(), 0u);
}

// -- Boundary

TEST_F(ModelCommands, ABoundaryIsOneVectorAroundTouchingComponentsAndOneGroupAroundApartOnes)
{
    MakeModel();
    struct Case {
        const char* what;
        double secondX;
        int contours;
    };
    // The first component covers x from 20 to 40. A second one at 40 shares its edge, giving one
    // outline; one at 100 leaves a gap of 60 and gives two.
    for (const Case& c : {Case{"touching", 40, 1}, Case{"apart", 100, 2}}) {
        SCOPED_TRACE(c.what);
        cmInstanceNode* first = AddComponent(20, 20, 20, 20, 2.0f);
        cmInstanceNode* second = AddComponent(c.secondX, 20, 20, 20, 3.0f);
        AddComponent(150, 20, 20, 20, 1.0f); // not selected: left out of the boundary
        first->SetSelected(true);
        second->SetSelected(true);
        // Heights left in the working relief are no part of the boundary.
        document->GetModelManager()->GetWorkingRelief()->SetHeight(300, 150, 1.0f);
        kcCadLayer* active = document->GetLayers().GetActiveLayer();
        // Both counts are taken after the components were added, since their previews lie on the
        // active layer too. The checks below then measure the command alone.
        const size_t before = active->GetObjects().GetCount();
        const size_t steps = History().GetUndoCount();

        ASSERT_TRUE(Run(33355));
        ASSERT_EQ(active->GetObjects().GetCount(), before + 1);
        kcCadObject* made = active->GetObjects().GetTail();
        // A single outline lands on the layer as a plain vector; two are wrapped in one group, so
        // the layer gains one object in either case.
        if (c.contours == 1) {
            auto* vector = dynamic_cast<kcCadContour*>(made);
            ASSERT_NE(vector, nullptr);
            // Together the two squares cover 20 to 60 in x and 20 to 40 in y. The outline has to
            // match this to within 1 mm, not exactly.
            geBox2 box = vector->GetExtents();
            EXPECT_NEAR(box.min.x, 20, 1.0);
            EXPECT_NEAR(box.max.x, 60, 1.0);
            EXPECT_NEAR(box.max.y, 40, 1.0);
        } else {
            auto* group = dynamic_cast<kcCadObjectGroup*>(made);
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->GetChildCount(), 2u);
        }
        EXPECT_EQ(History().GetUndoCount(), steps + 1);
        EXPECT_EQ(History().UndoText(), "Boundary Vector");
        EXPECT_TRUE(document->GetModelManager()->GetWorkingRelief()->IsTransparent())
            << "the working relief is cleared";
        EXPECT_EQ(GetWorkingCount(), 0);

        // Undo takes away the boundary but the components stay for the next round. They must be
        // deselected, or they would count among that round's selected ones.
        document->OnEditUndo();
        EXPECT_EQ(active->GetObjects().GetCount(), before);
        document->GetModelManager()->DeselectAll();
    }
}

TEST_F(ModelCommands, ABoundaryWithNoComponentSelectedShows805AndChangesNothing)
{
    MakeModel();
    AddComponent(20, 20, 20, 20, 2.0f);
    const size_t before = document->GetLayers().GetActiveLayer()->GetObjects().GetCount();
    // Run still returns true: the command was handled, by showing a message instead of making a
    // vector.
    EXPECT_TRUE(Run(33355));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"select components"});
    EXPECT_EQ(document->GetLayers().GetActiveLayer()->GetObjects().GetCount(), before);
    // The history is empty although a component was added above, so AddComponent records no step
    // of its own and later counts can start from zero.
    EXPECT_EQ(History().GetUndoCount(), 0u);
    EXPECT_FALSE(document->IsModified());
}

// -- Component of the simulation

class SimulationComponent : public ModelCommands {
protected:
    void SetUp() override
    {
        ModelCommands::SetUp();
        KorvaneModelManager& model = MakeModel();
        // A Z base moves and renders the composite, so it is set before the composite's cells.
        model.SetModelZBase(2.0);
        composite = model.GetCompositeRelief();
        // The simulation over the composite's own cells, carved in steps that stay exact in floats.
        ASSERT_TRUE(model.CreateSimulation(composite->GetColumns(), composite->GetRows(), composite->GetRealWidth(),
                                           composite->GetRealHeight(), composite->GetOriginX(), composite->GetOriginY(),
                                           0.0));
        simulation = model.GetSimulationRelief();
        // Heights run from 4.0 to 7.5 in halves, repeating every 8 columns. Column 7 holds 7.5 and
        // column 8 is back at 4.0. Halves have exact binary forms, so the tests can compare
        // without a tolerance.
        for (int r = 0; r < simulation->GetRows(); ++r)
            for (int c = 0; c < simulation->GetColumns(); ++c)
                simulation->SetHeight(c, r, 4.0f + float(c % 8) * 0.5f);
        for (int r = 0; r < composite->GetRows(); ++r)
            for (int c = 0; c < 100; ++c)
                composite->SetHeight(c, r, 3.0f);
        // A separate copy taken before any command runs; ExpectSimulationUnchanged compares
        // against it.
        before = simulation->Clone(true);
    }
    // Counts the differing cells and checks the total once, so a broken grid gives one failure
    // rather than one for each cell. It needs before to have the simulation's size.
    void ExpectSimulationUnchanged()
    {
        int differing = 0;
        for (int r = 0; r < simulation->GetRows(); ++r)
            for (int c = 0; c < simulation->GetColumns(); ++c)
                differing += simulation->Get(c, r) != before->Get(c, r);
        EXPECT_EQ(differing, 0);
    }
    // Looks the component up by name, so it gives null when none was made, and a test that makes
    // several must delete each before the next.
    cmObjectNode* Made() { return document->GetModelManager()->FindTopComponentByName("Simulation Model"); }

    // Both pointers refer to reliefs obtained from the model manager. After another
    // CreateSimulation the simulation pointer has to be fetched again, and before cloned again.
    rlfDrawableRelief* composite = nullptr;
    rlfDrawableRelief* simulation = nullptr;
    std::unique_ptr<cmMeshModel> before;
};

TEST_F(SimulationComponent, NeitherKeyTakesTheSimulationsHeightsAboveTheZBase)
{
    ASSERT_TRUE(Run(33247));
    cmObjectNode* node = Made();
    ASSERT_NE(node, nullptr);
    const cmMeshModel* grid = node->GetMeshModel();
    ASSERT_TRUE(grid && grid->SameSize(*simulation));
    // With the Z base at 2, column 0 gives 4 - 2 = 2 and column 7 gives 7.5 - 2 = 5.5. Column 200
    // lies beyond the 100 columns given to the composite, so the result cannot depend on the
    // composite's data.
    for (int c : {0, 1, 7, 50, 200})
        EXPECT_EQ(grid->Get(c, 5), before->Get(c, 5) - 2.0f) << c;
    ExpectSimulationUnchanged();
    EXPECT_EQ(History().GetUndoCount(), 1u);
    EXPECT_NE(document->GetLayers().FindObjectById(node->GetPreviewId()), nullptr) << "with its preview";
}

TEST_F(SimulationComponent, ShiftCopiesTheCompositeAndCtrlTakesTheDifference)
{
    struct Case {
        const char* what;
        std::set<int> held;
        // The copy's height at a cell of the composite's data, and beyond it.
        float inside, outside;
    };
    // Holding both keys gives the same as Ctrl alone, so Ctrl takes precedence over Shift.
    const Case cases[] = {
        {"shift", {kKeyShift}, 3.0f, kNone},
        {"ctrl", {kKeyControl}, 1.0f, kNone}, // 4 - 3 at column 0
        {"both", {kKeyControl, kKeyShift}, 1.0f, kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys = c.held;
        // Rendering the made component refills the composite: its cells are set again each time.
        for (int r = 0; r < composite->GetRows(); ++r)
            for (int col = 0; col < composite->GetColumns(); ++col)
                composite->SetHeight(col, r, col < 100 ? 3.0f : kNone);
        ASSERT_TRUE(Run(33247));
        // The snapshot keeps the heights before the Z base is taken off, while the component holds
        // them lowered by 2. With Shift that is 3 in the snapshot and 1 in the component.
        const cmMeshModel* copy = document->GetModelManager()->GetSimulationSnapshot();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Get(0, 4), c.inside);
        // Column 99 is the last with composite data: 99 % 8 = 3, so the simulation stands at 5.5
        // and the difference is 2.5. With Shift it is the composite's 3.
        EXPECT_EQ(copy->Get(99, 4), c.inside == 3.0f ? 3.0f : 4.0f + 3 * 0.5f - 3.0f);
        // The simulation has a height of 7 at column 150 but the composite has none, and the
        // difference is then a hole, not 7.
        EXPECT_EQ(copy->Get(150, 4), c.outside);
        ExpectSimulationUnchanged();
        cmObjectNode* node = Made();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetMeshModel()->Get(0, 4), c.inside - 2.0f) << "above the Z base";
        // Made searches by name, so a component left here could be found in the next round in
        // place of the new one.
        document->GetModelManager()->DeleteComponentWithId(node->GetId(), false);
    }
}

TEST_F(SimulationComponent, AFailedAddLeavesTheSimulationAndTheHistoryAsTheyWere)
{
    // A simulation one column wide gives no component.
    KorvaneModelManager& model = *document->GetModelManager();
    ASSERT_TRUE(model.CreateSimulation(1, 10, 1, 10, 0, 0, 0));
    // The simulation was created anew, so the pointer and the reference copy from SetUp no longer
    // describe it.
    simulation = model.GetSimulationRelief();
    simulation->Reset(5.5f);
    before = simulation->Clone(true);
    EXPECT_TRUE(Run(33247));
    EXPECT_EQ(Made(), nullptr);
    ExpectSimulationUnchanged();
    EXPECT_EQ(History().GetUndoCount(), 0u);

    // Busy, nothing is made.
    ASSERT_TRUE(model.CreateSimulation(20, 10, 200, 100, 0, 0, 0));
    utWorkingFlag busy;
    EXPECT_FALSE(document->CreateComponentFromSimulation());
    EXPECT_EQ(Made(), nullptr);
}

TEST(ReliefLowering, GivesTheHeightsBackWhenTheScopeEndsByAnException)
{
    cmMeshModel relief(4, 3, 4, 3);
    relief.Reset(kNone);
    // 7.25, -0.5 and the offset of 2 are exact in binary, so lowering and raising again must give
    // back the very same values.
    relief.SetHeight(1, 1, 7.25f);
    relief.SetHeight(2, 2, -0.5f);
    try {
        // Constructing the object lowers the heights, 7.25 to 5.25, and its destructor raises them
        // again. It is declared inside the try block so that unwinding destroys it before the
        // handler runs and the checks after it see the restored relief.
        kcdReliefLowering lowered(&relief, 2.0f);
        EXPECT_EQ(relief.Get(1, 1), 5.25f);
        // A hole is a marker value; taking 2 from it would turn it into an ordinary height.
        EXPECT_EQ(relief.Get(0, 0), kNone) << "holes stay holes";
        throw std::runtime_error("the add failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(relief.Get(1, 1), 7.25f);
    EXPECT_EQ(relief.Get(2, 2), -0.5f);
    EXPECT_EQ(relief.Get(0, 0), kNone);
}

// -- Base component

TEST_F(ModelCommands, TheBaseComponentIsOneStepOnItsLayerJustAfterTheSystemLayers)
{
    MakeModel();
    // Asking for this layer puts a system layer at index 0, which gives the new layer something to
    // come after. The layer count is taken afterwards so that it includes this one.
    kcCadLayer* system = document->GetLayers().GetToolpathPreviewLayer(true);
    ASSERT_TRUE(system && system->IsSystemLayer());
    ASSERT_EQ(document->GetLayers().GetLayerIndex(system->GetId()), 0);
    const size_t layerCount = document->GetLayers().GetLayerCount();

    ASSERT_TRUE(Run(33643));
    KorvaneModelManager& model = *document->GetModelManager();
    cmObjectNode* node = model.FindTopComponentByName("Base Component");
    ASSERT_NE(node, nullptr);
    const cmMeshModel* grid = node->GetMeshModel();
    ASSERT_NE(grid, nullptr);
    const int cells = grid->GetColumns() * grid->GetRows();
    // The block of 200 by 100 mm is split into about 50000 nearly square cells. A grid of 316 by
    // 158, for example, has 49928 and passes; the count need not be exact.
    EXPECT_NEAR(cells, 50000, 500);
    EXPECT_NEAR(grid->GetRealWidth(), 200, 1e-3);
    EXPECT_NEAR(grid->GetRealHeight(), 100, 1e-3);
    // Both start at 1, so finding 0 afterwards shows that the call wrote them.
    float lowest = 1, highest = 1;
    ASSERT_TRUE(grid->GetTrueMinMaxZ(lowest, highest));
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(highest, 0.0f);

    kcCadLayer* layer = document->GetLayers().FindLayerByName("Base Component");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(document->GetLayers().GetLayerIndex(layer->GetId()), 1);
    // Comparing whole lists proves that the preview is on this layer and that nothing else is.
    EXPECT_EQ(ObjectsOf(layer), std::vector<kcCadObject*>{document->GetLayers().FindObjectById(node->GetPreviewId())});
    EXPECT_EQ(History().GetUndoCount(), 1u);
    // The step takes its name from string 952, while the component and its layer use 953.
    EXPECT_EQ(History().UndoText(), "Base");
    EXPECT_TRUE(document->IsModified());

    // A second one goes onto the same layer.
    ASSERT_TRUE(Run(33643));
    // The layer is found again by its name, so two components still add just one layer.
    EXPECT_EQ(document->GetLayers().GetLayerCount(), layerCount + 1);
    EXPECT_EQ(layer->GetObjects().GetCount(), 2u);

    // Each undo takes back one component. After the second, the layer made along with the first
    // component must be gone as well.
    document->OnEditUndo();
    document->OnEditUndo();
    EXPECT_EQ(model.FindTopComponentByName("Base Component"), nullptr);
    EXPECT_EQ(document->GetLayers().FindLayerByName("Base Component"), nullptr);
    EXPECT_EQ(document->GetLayers().GetLayerCount(), layerCount);
}

TEST_F(ModelCommands, ABaseComponentWithoutItsLayerLeavesTheJobAsItWas)
{
    MakeModel();
    // An empty name is refused as a layer name.
    SetStringTable({{453, "no layer name"}, {952, "Base"}, {953, ""}});
    const size_t layerCount = document->GetLayers().GetLayerCount();
    EXPECT_TRUE(Run(33643));
    EXPECT_TRUE(document->GetModelManager()->IsEmpty()) << "the component made went again";
    EXPECT_EQ(document->GetLayers().GetLayerCount(), layerCount);
    // The component made before the layer was refused must leave no trace: no step to undo, none
    // to redo, and no batch left open that would swallow later steps.
    EXPECT_EQ(History().GetUndoCount(), 0u);
    EXPECT_EQ(History().GetRedoCount(), 0u);
    EXPECT_EQ(History().GetBatchDepth(), 0);

    // An empty block, or busy: nothing.
    SetStringTable({{952, "Base"}, {953, "Base Component"}});
    {
        // Scoped on its own, so that the flag is gone before the empty block is tried and each
        // refusal has a single cause. The valid names were put back above for the same reason.
        utWorkingFlag busy;
        EXPECT_FALSE(document->CreateBaseComponent());
    }
    block = mcMaterialBlock();
    EXPECT_FALSE(document->CreateBaseComponent());
    EXPECT_TRUE(document->GetModelManager()->IsEmpty());
    EXPECT_EQ(History().GetUndoCount(), 0u);
}

// -- Cross section

class CrossSection : public ModelCommands {
protected:
    void SetUp() override
    {
        ModelCommands::SetUp();
        composite = MakeModel().GetCompositeRelief();
        cell = composite->GetPixelSize();
    }
    // The vector's points, span ends in order.
    std::vector<gePoint2> Points(kcCadContour* vector)
    {
        std::vector<gePoint2> points;
        const kdContour* contour = vector->GetContour();
        for (int i = 0; i < contour->GetSpanCount(); ++i) {
            const kdSpan* span = contour->GetSpan(i);
            if (i == 0)
                points.push_back({span->GetStart().x, span->GetStart().y});
            points.push_back({span->GetEnd().x, span->GetEnd().y});
        }
        return points;
    }
    // Reads the newest object of the active layer; the result is null if that object is not a
    // plain vector.
    kcCadContour* Made()
    {
        return dynamic_cast<kcCadContour*>(document->GetLayers().GetActiveLayer()->GetObjects().GetTail());
    }

    rlfDrawableRelief* composite = nullptr;
    double cell = 0;
};

TEST_F(CrossSection, ALineShorterThanACellIsItsTwoEnds)
{
    // One height anywhere is needed, or the call would stop at the warning that there is no model.
    composite->SetHeight(10, 10, 5.0f);
    // At 0.9 of a cell the line ends before the first step along it, so no point falls between its
    // ends.
    const gePoint2 start{20, 20}, end{20 + cell * 0.9, 20};
    ASSERT_TRUE(document->CreateCrossSection(start, end));
    const std::vector<gePoint2> points = Points(Made());
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], start);
    EXPECT_EQ(points[1], end);
    EXPECT_EQ(History().UndoText(), "Cross Section");
}

TEST_F(CrossSection, HeightsAreOffsetToTheLeftAndHolesDrawAtZero)
{
    // A row of cells at 4 with a hole in the middle, under a line along +X through row 10.
    const int row = 10;
    for (int c = 0; c < 40; ++c)
        composite->SetHeight(c, row, c >= 15 && c < 25 ? kNone : 4.0f);
    const gePoint2 start = composite->CellToWorld(0, row);
    const gePoint2 end = composite->CellToWorld(60, row);
    ASSERT_TRUE(document->CreateCrossSection(start, end));
    // Along +X the left is +Y: a point a cell, raised by the height there; the reduction keeps
    // only where the profile turns. The cells past 40 have no height either.
    const std::vector<std::pair<double, double>> expected = {{0, 0},  {1, 4},  {14, 4}, {15, 0}, {24, 0},
                                                             {25, 4}, {39, 4}, {40, 0}, {60, 0}};
    const std::vector<gePoint2> points = Points(Made());
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
        // Distance along the line is scaled by the cell size; the height is added to y unscaled.
        EXPECT_NEAR(points[i].x, start.x + expected[i].first * cell, 1e-4) << i;
        EXPECT_NEAR(points[i].y, start.y + expected[i].second, 1e-4) << i;
    }
    // The ends are compared exactly, without the tolerance used above: they must be the very
    // points passed in.
    EXPECT_EQ(points.front(), start);
    EXPECT_EQ(points.back(), end);
}

TEST_F(CrossSection, WithoutAModelTheWarningShowsAndNothingIsMade)
{
    const size_t before = document->GetLayers().GetActiveLayer()->GetObjects().GetCount();
    // The composite exists here but holds no heights, and that alone counts as having no model.
    EXPECT_FALSE(document->CreateCrossSection({0, 0}, {50, 0}));
    EXPECT_EQ(Boxes(), std::vector<std::string>{KorvaneCadDoc::kNoModelForSectionText});
    // A search by rfind from position 0 can match at the very start alone, so a result of 0 means
    // the text begins with this heading.
    EXPECT_EQ(std::string(KorvaneCadDoc::kNoModelForSectionText)
                  .rfind("<h2><font color='maroon'>Warning: There is no 3d model</font></h2>", 0),
              0u);
    // Points within 1e-6 do nothing at all.
    composite->SetHeight(1, 1, 1.0f);
    // The points are 5e-7 apart, below the limit. The height set just before rules out the missing
    // model as the cause, and the box count stays at 1 because this refusal is silent.
    EXPECT_FALSE(document->CreateCrossSection({5, 5}, {5, 5 + 5e-7}));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(document->GetLayers().GetActiveLayer()->GetObjects().GetCount(), before);
    EXPECT_EQ(History().GetUndoCount(), 0u);
}

// -- Notes

// What the dialog was opened with, kept by the test: the document deletes the dialog when done.
struct NotesGiven {
    // Differs from an empty text, so a test expecting "" also proves that SetNotes was called.
    std::string text = "unset";
    utPixelRect rect{};
    int opened = 0;
};

// Plays both parts the document needs, the panel run as a modal dialog and the interface for its
// text. It reports back through a reference, so the NotesGiven must outlive it.
struct FakeNotesDialog : utTaskPanelDlg, kcINotesDialog {
    explicit FakeNotesDialog(NotesGiven& given) : given(given) { ++given.opened; }
    void SetNotes(const std::string& notes, const utPixelRect& shown) override
    {
        given.text = notes;
        given.rect = shown;
    }
    bool IsTextChanged() const override { return changed; }
    std::string GetNotes() const override { return text; }
    utPixelRect GetRect() const override { return rect; }

    NotesGiven& given;
    std::string text;
    utPixelRect rect{};
    bool changed = false;
};

// Answers a modal dialog at once with the chosen button, so no window has to be shown.
class NotesShell : public CommandShell {
public:
    int RunModalDialog(utTaskPanelDlg&) override { return answer; }
    int answer = IDOK;
};

TEST_F(ModelCommands, NotesStoreAChangedTextAndTheRectangleOnOkAndNothingOnCancel)
{
    NotesShell notesShell;
    NotesGiven given;
    bool changed = false;
    std::string typed;
    // Starts from the factories in force and replaces one entry, so other forms can still be made.
    kcFormFactories factories = GetFormFactories();
    // Captures by reference: the loop sets changed and typed before each run, and one factory then
    // serves every case.
    factories["uiNotesDialog"] = [&](const kcFormArguments&) {
        auto made = std::make_unique<FakeNotesDialog>(given);
        made->changed = changed;
        made->text = typed;
        made->rect = {10, 20, 310, 220};
        return made;
    };
    testsupport::ScopedHooks<kcFormFactories, &InstallFormFactories> installed{std::move(factories)};
    document->GetParameters().SetString("Notes", "first");

    struct Case {
        const char* what;
        int answer;
        bool changed;
        const char* typed;
        const char* notes;
        bool modified;
        bool rectStored;
    };
    // The order matters, as the stored text carries over. Cancel must still find "first", and the
    // last case leaves "second" for the check after the loop.
    const Case cases[] = {
        {"OK without change", IDOK, false, "first", "first", false, true},
        {"Cancel", IDCANCEL, true, "second", "first", false, false},
        {"OK with change", IDOK, true, "second", "second", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts unmodified and with a rectangle of -1, so that anything else seen
        // afterwards comes from this run.
        document->SetModifiedFlag(false);
        document->SetNoteDialogRect({-1, -1, -1, -1});
        notesShell.answer = c.answer;
        changed = c.changed;
        typed = c.typed;
        const int opened = given.opened;
        EXPECT_TRUE(Run(33255));
        ASSERT_EQ(given.opened, opened + 1);
        EXPECT_EQ(given.rect.left, -1);
        EXPECT_EQ(document->GetNotes(), c.notes);
        EXPECT_EQ(document->IsModified(), c.modified);
        // OK stores the rectangle even when the text did not change, and in that case the job is
        // not marked as modified. Cancel leaves the -1 in place.
        EXPECT_EQ(document->GetNoteDialogRect().left, c.rectStored ? 10 : -1);
        EXPECT_EQ(document->GetNoteDialogRect().bottom, c.rectStored ? 220 : -1);
    }
    // The dialog opens with the stored text and the last rectangle.
    Run(33255);
    EXPECT_EQ(given.text, "second");
    EXPECT_EQ(given.rect.right, 310);
}

TEST_F(ModelCommands, NotesOpenWithAnEmptyTextWhenTheJobHasNone)
{
    NotesGiven given;
    kcFormFactories factories = GetFormFactories();
    factories["uiNotesDialog"] = [&](const kcFormArguments&) { return std::make_unique<FakeNotesDialog>(given); };
    testsupport::ScopedHooks<kcFormFactories, &InstallFormFactories> installed{std::move(factories)};
    // No notes were stored in this job, so the dialog must be handed an empty text rather than not
    // being given one at all.
    document->EditJobNotes();
    ASSERT_EQ(given.opened, 1);
    EXPECT_EQ(given.text, "");
}

} // namespace
