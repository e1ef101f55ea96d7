// The selection rules, the layer operations with their undo steps and the dimensions filed into a
// named layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadDimensioningObject.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcContourShapes.h"
#include "cad/kcGeometryFilter.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/keEntityGroup.h"
#include "cad/txtAutoLayoutData.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "document/KorvaneCadDoc.h"
#include "document/tests/CommandFixture.h"
#include "document/uiLayerDeleteDialog.h"
#include "document/umUndoRedoManager.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "testsupport/AppScopes.h"

namespace {

using documenttest::DocumentCommands;
using LayerDialogLoop = testsupport::ScopedModalDialog<uiLayerDeleteDialog>;

class Selection : public DocumentCommands {
protected:
    void SetUp() override
    {
        DocumentCommands::SetUp();
        for (const auto& file : StringTableCandidates("ENU"))
            if (LoadStringTableFile(file))
                break;
    }
    // A closed contour of line spans through the points.
    kcCadContour* AddClosed(std::vector<gePoint2> points, int layer = 0)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            contour->LineTo2D(points[i]);
        contour->LineTo2D(points.front());
        contour->JoinEnds();
        return AddObject(std::make_unique<kcCadContour>(std::move(contour)), layer);
    }
    // A closed sliver of area h/2 over the unit chord: lines along the x axis (spans of them), then
    // a Bezier span back whose control points lie at height h.
    kcCadContour* AddSliver(int lineSpans, double h)
    {
        // Polygonised finely enough for the area of so flat a curve.
        auto contour = std::make_unique<kdContour>(0, 1e-12);
        contour->MoveTo2D({0, 0});
        for (int i = 1; i <= lineSpans; ++i)
            contour->LineTo2D({double(i) / lineSpans, 0});
        contour->BezierTo2D({0, 0}, {2.0 / 3, h}, {1.0 / 3, h});
        contour->JoinEnds();
        return AddObject(std::make_unique<kcCadContour>(std::move(contour)));
    }
    kcCadLayer* AddLayer(const std::string& name)
    {
        auto layer = std::make_unique<kcCadLayer>(name);
        layers.push_back(layer.get());
        document->GetLayers().AddLayer(std::move(layer), -1);
        return layers.back();
    }
    std::vector<kcCadObject*> Selected() { return {document->GetSelection().begin(), document->GetSelection().end()}; }
    std::vector<std::string> LayerNames()
    {
        std::vector<std::string> names;
        for (const kcCadLayer* layer : document->GetLayers().GetLayers())
            names.push_back(layer->GetName());
        return names;
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }
};

TEST_F(Selection, SelectAllLeavesOutWhatIsNoCandidate)
{
    kcCadContour* square = AddSquare(0);
    AddObject(std::make_unique<kcCadBitmap>());
    AddObject(std::make_unique<kcCadToolpathPreview>());
    AddObject(std::make_unique<kcActiveComponentPreview>());
    kcCadContour* otherSheet = AddSquare(20);
    otherSheet->SetSheetIndex(1);
    auto group = std::make_unique<kcCadObjectGroup>();
    group->AddChild(std::make_unique<kcCadContour>(std::make_unique<kdContour>()));
    kcCadObject* grouped = AddObject(std::move(group));
    kcCadObject* outline = AddObject(std::make_unique<kcCadToolpathOutline>());
    kcCadLayer* hidden = AddLayer("Hidden");
    kcCadLayer* locked = AddLayer("Locked");
    AddSquare(40, 2);
    AddSquare(60, 3);
    hidden->SetVisible(false);
    locked->SetLocked(true);

    struct Case {
        bool groups, outlines;
        std::vector<kcCadObject*> expected;
    };
    const Case cases[] = {
        {true, true, {square, grouped, outline}},
        {true, false, {square, grouped}},
        {false, true, {square, outline}},
        {false, false, {square}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << c.outlines);
        document->SelectAll(true, c.groups, c.outlines);
        EXPECT_EQ(Selected(), c.expected);
    }
    shell.log.clear();
    ASSERT_TRUE(Run(32981));
    EXPECT_EQ(Selected(), (std::vector<kcCadObject*>{square, grouped, outline}));
    EXPECT_NE(std::find(shell.log.begin(), shell.log.end(), "selection status"), shell.log.end());
    ASSERT_TRUE(Run(33082));
    EXPECT_TRUE(Selected().empty());
}

TEST_F(Selection, OpenAndEmptyVectorsByTheirSpanCount)
{
    kcCadContour* open = AddOpenVector({{0, 0}, {5, 5}});
    kcCadContour* twoSpans = AddSliver(1, 1e-6);   // area 5e-7: empty
    kcCadContour* threeSpans = AddSliver(2, 1e-6); // area 5e-7: not empty
    kcCadContour* flat = AddSliver(2, 1e-12);      // area 5e-13: empty
    AddSquare(10);
    ASSERT_NEAR(twoSpans->GetContour()->GetArea(), 5e-7, 1e-9);
    ASSERT_NEAR(threeSpans->GetContour()->GetArea(), 5e-7, 1e-9);
    ASSERT_TRUE(Run(32995));
    EXPECT_EQ(Selected(), (std::vector<kcCadObject*>{open, twoSpans, flat}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Selection, NoOpenOrEmptyVectorGivesAMessage)
{
    AddSquare(0);
    kcCadContour* square = AddSquare(20);
    Select({square});
    ASSERT_TRUE(Run(32995));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{LoadStringId(223)});
}

TEST_F(Selection, DuplicatesLeaveOneFewerThanEachSetSelected)
{
    kcCadContour* a = AddSquare(0);
    kcCadContour* b = AddSquare(0);
    kcCadContour* c = AddSquare(0);
    AddSquare(50);
    kcCadContour* d = AddSquare(100);
    kcCadContour* e = AddSquare(100);
    ASSERT_TRUE(Run(33002));
    const std::vector<kcCadObject*> selected = Selected();
    EXPECT_EQ(selected.size(), 3u);
    EXPECT_EQ(
        std::count_if(selected.begin(), selected.end(), [&](kcCadObject* o) { return o == a || o == b || o == c; }), 2);
    EXPECT_EQ(std::count_if(selected.begin(), selected.end(), [&](kcCadObject* o) { return o == d || o == e; }), 1);
    for (kcCadObject* object : {static_cast<kcCadObject*>(a), static_cast<kcCadObject*>(b),
                                static_cast<kcCadObject*>(c), static_cast<kcCadObject*>(d)})
        EXPECT_EQ(object->IsSelected(), std::find(selected.begin(), selected.end(), object) != selected.end());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Selection, DuplicatesAreWhatTheGroupSearchDiscardsInDrawingOrder)
{
    // Squares repeated exactly (equal keys), shifted within and beyond the tolerance, lines
    // either way, across two layers; the command must select what the group's search discards
    // from copies of the same contours, in the drawing's order, each once.
    AddLayer("Second");
    std::vector<kcCadObject*> drawn;
    for (double x : {0.0, 0.0, 30.0, 30.03, 60.0, 60.2, 90.0, 90.0, 90.0})
        drawn.push_back(AddSquare(x));
    drawn.push_back(AddOpenVector({{0, 20}, {10, 25}}));
    drawn.push_back(AddOpenVector({{10, 25}, {0, 20}}));
    drawn.push_back(AddOpenVector({{0, 20}, {10, 25}}));
    for (double x : {0.0, 120.0, 120.0})
        drawn.push_back(AddSquare(x, 1));
    kdContourGroup copies(true);
    for (size_t i = 0; i < drawn.size(); ++i) {
        std::unique_ptr<kdContour> copy = drawn[i]->GetContour()->Clone();
        copy->SetId(static_cast<int32_t>(i));
        copies.AddContour(std::move(copy));
    }
    copies.RemoveDuplicateContours(0.05, false);
    std::vector<kcCadObject*> expected = drawn;
    for (const kdContour* kept : copies.GetContourList())
        expected[kept->GetId()] = nullptr;
    expected.erase(std::remove(expected.begin(), expected.end(), nullptr), expected.end());
    ASSERT_EQ(expected.size(), 7u);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Run(33002));
        EXPECT_EQ(Selected(), expected);
        for (kcCadObject* object : drawn)
            EXPECT_EQ(object->IsSelected(), std::count(expected.begin(), expected.end(), object) == 1);
    }
}

TEST_F(Selection, TheDuplicateToleranceFollowsTheUnits)
{
    // 0.04 apart: within 0.05 mm, but not within 0.001968503937 inch.
    AddSquare(0);
    AddSquare(0.04);
    for (bool metric : {true, false}) {
        SCOPED_TRACE(metric);
        testsupport::ScopedUnits units(metric);
        boxes.Clear();
        ASSERT_TRUE(Run(33002));
        EXPECT_EQ(Selected().size(), metric ? 1u : 0u);
        EXPECT_EQ(Boxes().size(), metric ? 0u : 1u);
    }
}

TEST_F(Selection, NoDuplicatesGivesAMessageAndAnEmptySelection)
{
    AddSquare(0);
    AddSquare(20);
    ASSERT_TRUE(Run(33002));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{LoadStringId(4004)});
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(Selection, TheActiveLayerIsSelectedInPlaceOfOrBesideTheSelection)
{
    kcCadContour* first = AddSquare(0, 0);
    kcCadContour* second = AddSquare(20, 1);
    AddObject(std::make_unique<kcCadBitmap>(), 1);
    document->GetLayers().SetActiveLayer(layers[1]);
    Select({first});
    ASSERT_TRUE(Run(33141));
    EXPECT_EQ(Selected(), std::vector<kcCadObject*>{second});
    Select({first});
    document->GetLayers().SetActiveLayer(layers[0]);
    document->ClearSelection();
    Select({second});
    keys = {kKeyShift};
    ASSERT_TRUE(Run(33141));
    EXPECT_EQ(Selected(), (std::vector<kcCadObject*>{second, first}));
    {
        utWorkingFlag busy;
        keys.clear();
        ASSERT_TRUE(Run(33141));
        EXPECT_EQ(Selected().size(), 2u);
    }
}

TEST_F(Selection, TheSelectionsLayerBecomesActive)
{
    kcCadContour* square = AddSquare(0, 0);
    document->GetLayers().SetActiveLayer(layers[1]);
    ASSERT_TRUE(Run(33645));
    EXPECT_EQ(document->GetLayers().GetActiveLayer(), layers[1]) << "nothing selected";
    Select({square});
    ASSERT_TRUE(Run(33645));
    EXPECT_EQ(document->GetLayers().GetActiveLayer(), layers[0]);
}

TEST_F(Selection, FilteringDropsWhatRefusesTheTransform)
{
    kcCadContour* square = AddSquare(0);
    kcCadObject* outline = AddObject(std::make_unique<kcCadToolpathOutline>());
    Select({square, outline});
    shell.log.clear();
    EXPECT_EQ(document->FilterSelection(0x02), 1);
    EXPECT_EQ(Selected(), std::vector<kcCadObject*>{square});
    EXPECT_EQ(shell.log, std::vector<std::string>{"selection status"});
    EXPECT_EQ(document->FilterSelection(0x02), 0);
}

TEST_F(Selection, SelectingByGeometryRunsTheSelectorByItsClassName)
{
    AddSquare(0);
    AddOpenVector({{0, 0}, {5, 5}});
    ASSERT_TRUE(Run(33362));
    EXPECT_EQ(shell.log, (std::vector<std::string>{"modal uiGeometrySelectorDialog", "selection status"}));
    ASSERT_EQ(forms.made.size(), 1u);
    EXPECT_NE(forms.made[0].second.geometryFilter, nullptr);
    EXPECT_EQ(forms.made[0].second.document, document.get());
    // A new filter asks for nothing, so OK adds nothing to the selection.
    EXPECT_TRUE(Selected().empty());
}

TEST_F(Selection, AGroupsLayerIsItsFirstObjectsOrTheOneTheyShare)
{
    kcCadContour* a = AddSquare(0, 0);
    kcCadContour* b = AddSquare(20, 0);
    kcCadContour* c = AddSquare(40, 1);
    keEntityGroup shared, mixed, empty;
    for (kcCadObject* object : {static_cast<kcCadObject*>(a), static_cast<kcCadObject*>(b)})
        shared.AddGuid(object->GetId());
    for (kcCadObject* object : {static_cast<kcCadObject*>(c), static_cast<kcCadObject*>(a)})
        mixed.AddGuid(object->GetId());
    EXPECT_EQ(document->GetEntityGroupLayer(&shared, false), layers[0]);
    EXPECT_EQ(document->GetEntityGroupLayer(&mixed, true), layers[1]);
    EXPECT_EQ(document->GetEntityGroupLayer(&mixed, false), nullptr);
    EXPECT_EQ(document->GetEntityGroupLayer(&empty, true), nullptr);
    EXPECT_EQ(document->FindGroupLayer(&mixed, true), layers[1]);
}

// --- Layers ---------------------------------------------------------------------------------

TEST_F(Selection, TheOnlyOrdinaryLayerIsKeptButTheBitmapLayerMayGo)
{
    document->GetLayers().RemoveLayer(layers[1]);
    kcCadLayer* bitmaps = document->GetLayers().GetBitmapLayer();
    EXPECT_FALSE(document->DeleteLayer(layers[0]));
    EXPECT_EQ(Boxes(), std::vector<std::string>{LoadStringId(456)});
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_TRUE(document->DeleteLayer(bitmaps));
    EXPECT_EQ(LayerNames(), std::vector<std::string>{"Layer 1"});
    EXPECT_EQ(UndoCount(), 1u);
}

TEST_F(Selection, UndoingALayerDeletionPutsTheFirstFirstAndTheLastLast)
{
    AddLayer("Layer 3");
    const std::vector<std::string> all = LayerNames();
    for (size_t index : {size_t(0), all.size() - 1}) {
        SCOPED_TRACE(index);
        kcCadLayer* layer = document->GetLayers().GetLayers()[index];
        const GUID id = layer->GetId();
        ASSERT_TRUE(document->DeleteLayer(layer));
        EXPECT_EQ(document->GetLayers().FindLayerById(id), nullptr);
        EXPECT_TRUE(document->IsModified());
        document->OnEditUndo();
        EXPECT_EQ(LayerNames(), all);
        EXPECT_EQ(document->GetLayers().GetLayerIndex(id), int32_t(index));
        document->OnEditRedo();
        EXPECT_EQ(document->GetLayers().FindLayerById(id), nullptr);
        document->OnEditUndo();
    }
}

TEST_F(Selection, DeletingALayerAsksWhereItsObjectsGo)
{
    kcCadContour* kept = AddSquare(0, 0);
    AddSquare(20, 0);
    kcCadLayer* doomed = layers[0];
    const GUID keptId = kept->GetId();
    Select({kept});

    int asked = 0;
    {
        LayerDialogLoop cancel([&](uiLayerDeleteDialog& dialog) {
            EXPECT_EQ(dialog.GetLayer(), doomed);
            return ++asked, IDCANCEL;
        });
        EXPECT_FALSE(document->DeleteLayer(doomed));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(UndoCount(), 0u);
        EXPECT_EQ(doomed->GetObjectCount(), 2u);
    }
    {
        LayerDialogLoop remove([](uiLayerDeleteDialog& dialog) {
            dialog.SetChoice(uiLayerDeleteDialog::DeleteObjects);
            return IDOK;
        });
        ASSERT_TRUE(document->DeleteLayer(doomed));
        EXPECT_EQ(document->GetLayers().FindObjectById(keptId), nullptr);
        EXPECT_TRUE(Selected().empty());
        EXPECT_EQ(UndoCount(), 1u);
        document->OnEditUndo();
        kcCadLayer* back = document->GetLayers().GetLayers()[0];
        EXPECT_EQ(back->GetName(), "Layer 1");
        EXPECT_EQ(back->GetObjectCount(), 2u);
        ASSERT_NE(document->GetLayers().FindObjectById(keptId), nullptr);
        EXPECT_EQ(document->GetLayers().FindObjectById(keptId)->GetLayerId(), back->GetId());
    }
}

TEST_F(Selection, MovingADeletedLayersObjectsIsOneStepThatKeepsThemAll)
{
    AddSquare(0, 0);
    AddSquare(20, 0);
    AddSquare(40, 1);
    kcCadLayer* doomed = layers[0];
    kcCadLayer* target = layers[1];
    const GUID doomedId = doomed->GetId();
    LayerDialogLoop move([&](uiLayerDeleteDialog& dialog) {
        dialog.SetChoice(uiLayerDeleteDialog::MoveObjects, target);
        return IDOK;
    });
    ASSERT_TRUE(document->DeleteLayer(doomed));
    EXPECT_EQ(LayerNames(), std::vector<std::string>{"Layer 2"});
    EXPECT_EQ(target->GetObjectCount(), 3u);
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 458);
    document->OnEditUndo();
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1", "Layer 2"}));
    EXPECT_EQ(document->GetLayers().FindLayerById(doomedId)->GetObjectCount(), 2u);
    EXPECT_EQ(target->GetObjectCount(), 1u);
}

// What one delete leaves in the history: a layer without objects is a single layer record; one
// with objects is one step holding the objects' record, then the layer's, all named alike.
TEST_F(Selection, OnlyALayerWithObjectsIsDeletedInABatch)
{
    enum class Objects { none, deleted, moved };
    for (Objects objects : {Objects::none, Objects::deleted, Objects::moved}) {
        SCOPED_TRACE(int(objects));
        NewJob();
        AddLayer("Layer 3");
        if (objects != Objects::none)
            AddSquare(0, 0);
        LayerDialogLoop answer([&](uiLayerDeleteDialog& dialog) {
            if (objects == Objects::moved)
                dialog.SetChoice(uiLayerDeleteDialog::MoveObjects, layers[1]);
            else
                dialog.SetChoice(uiLayerDeleteDialog::DeleteObjects);
            return IDOK;
        });
        ASSERT_TRUE(document->DeleteLayer(layers[0]));
        ASSERT_EQ(UndoCount(), 1u);
        umUndoRedoState* step = document->GetUndoManager().GetUndoState(0);
        EXPECT_EQ(step->GetNameId(), 458);
        auto* batch = dynamic_cast<umCompositeUndoRedoState*>(step);
        if (objects == Objects::none) {
            EXPECT_EQ(batch, nullptr);
            EXPECT_NE(dynamic_cast<umLayerDeleteState*>(step), nullptr);
            continue;
        }
        ASSERT_NE(batch, nullptr);
        ASSERT_EQ(batch->GetStates().size(), 2u);
        if (objects == Objects::moved)
            EXPECT_NE(dynamic_cast<umVectorLayerMoveState*>(batch->GetStates()[0].get()), nullptr);
        else
            EXPECT_NE(dynamic_cast<umVectorDeleteState*>(batch->GetStates()[0].get()), nullptr);
        EXPECT_NE(dynamic_cast<umLayerDeleteState*>(batch->GetStates()[1].get()), nullptr);
        for (const auto& record : batch->GetStates())
            EXPECT_EQ(record->GetNameId(), 458);
    }
}

TEST_F(Selection, AMoveWithoutAnotherLayerDeletesNothing)
{
    AddSquare(0, 0);
    LayerDialogLoop move([&](uiLayerDeleteDialog& dialog) {
        dialog.SetChoice(uiLayerDeleteDialog::MoveObjects, dialog.GetLayer());
        return IDOK;
    });
    EXPECT_FALSE(document->DeleteLayer(layers[0]));
    EXPECT_EQ(layers[0]->GetObjectCount(), 1u);
    EXPECT_EQ(UndoCount(), 0u);
}

TEST_F(Selection, MergingTheVisibleLayersIsOneStep)
{
    AddSquare(0, 0);
    AddSquare(20, 1);
    kcCadLayer* hidden = AddLayer("Hidden");
    AddSquare(40, 2);
    hidden->SetVisible(false);
    document->GetLayers().SetActiveLayer(layers[1]);
    document->MergeVisibleLayers();
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 2", "Hidden"}));
    EXPECT_EQ(layers[1]->GetObjectCount(), 2u);
    ASSERT_EQ(UndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 940);
    document->OnEditUndo();
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1", "Layer 2", "Hidden"}));
    EXPECT_EQ(document->GetLayers().GetLayers()[0]->GetObjectCount(), 1u);
}

TEST_F(Selection, AnObjectFiledByLayerNameMakesTheLayerInTheSameStep)
{
    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D({0, 0});
    contour->LineTo2D({1, 1});
    auto object = std::make_unique<kcCadContour>(std::move(contour));
    const GUID id = object->GetId();
    ASSERT_TRUE(document->AddObjectToNamedLayer(std::move(object), "Dimensions"));
    kcCadLayer* made = document->GetLayers().FindLayerByName("Dimensions");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(document->GetLayers().FindObjectById(id)->GetLayerId(), made->GetId());
    ASSERT_EQ(UndoCount(), 1u);
    document->OnEditUndo();
    EXPECT_EQ(document->GetLayers().FindLayerByName("Dimensions"), nullptr);
    EXPECT_EQ(document->GetLayers().FindObjectById(id), nullptr);
    document->OnEditRedo();
    EXPECT_NE(document->GetLayers().FindObjectById(id), nullptr);

    // An existing hidden layer is shown; an empty name files into the active layer.
    layers[1]->SetVisible(false);
    ASSERT_TRUE(
        document->AddObjectToNamedLayer(std::make_unique<kcCadContour>(std::make_unique<kdContour>()), "Layer 2"));
    EXPECT_TRUE(layers[1]->IsVisible());
    EXPECT_EQ(layers[1]->GetObjectCount(), 1u);
    kcCadLayer* active = document->GetLayers().GetActiveLayer();
    const size_t before = active->GetObjectCount();
    ASSERT_TRUE(document->AddObjectToNamedLayer(std::make_unique<kcCadContour>(std::make_unique<kdContour>()), ""));
    EXPECT_EQ(active->GetObjectCount(), before + 1);
    EXPECT_FALSE(document->AddObjectToNamedLayer(nullptr, "Layer 2"));
}

TEST_F(Selection, ALayerNameThatCannotBeMadeTakesTheStepBack)
{
    const size_t objects = document->GetLayers().GetObjectCount();
    EXPECT_FALSE(document->AddObjectToNamedLayer(std::make_unique<kcCadContour>(std::make_unique<kdContour>()), "  "));
    EXPECT_EQ(document->GetLayers().GetObjectCount(), objects);
    EXPECT_EQ(UndoCount(), 0u);
    EXPECT_EQ(document->GetUndoManager().GetRedoCount(), 0u);
}

TEST_F(Selection, DimensionsGoIntoTheNamedLayer)
{
    // The drawing's own text stand-in, so that no font is needed.
    testsupport::ScopedTextBlockMaker standIn{txtBlockMaker()};
    txtAutoLayoutData settings;
    settings.anchor = {25, 10};
    settings.height = 2;
    KorvaneCadDoc::DimensionStyle style;
    style.settings = &settings;
    style.gap = 1;
    style.arrowWidth = 1;
    style.arrowLength = 2;
    const int32_t horizontal = kcCadLinearDimensioningObject::Horizontal;
    ASSERT_TRUE(document->AddLinearDimension(horizontal, {0, 0}, {50, 0}, style, "Dims"));
    ASSERT_TRUE(document->AddAngleDimension({0, 0}, {10, 0}, {0, 10}, style, "Dims"));
    kcCadContour* circle = AddObject(std::make_unique<kcCadContour>(MakeCircleContour({100, 50}, 5)));
    ASSERT_TRUE(document->AddArcDimension(circle->GetId(), 0, style, "Dims"));
    kcCadLayer* dims = document->GetLayers().FindLayerByName("Dims");
    ASSERT_NE(dims, nullptr);
    EXPECT_EQ(dims->GetObjectCount(), 3u);
    EXPECT_FALSE(document->AddLinearDimension(horizontal, {0, 0}, {0, 0}, style, "Dims")) << "a zero length";
    kcCadContour* square = AddSquare(0);
    EXPECT_FALSE(document->AddArcDimension(square->GetId(), 0, style, "Dims")) << "a line is no arc";
    EXPECT_FALSE(document->AddArcDimension(circle->GetId(), 9, style, "Dims")) << "no such span";
    EXPECT_FALSE(document->AddArcDimension(GUID::Create(), 0, style, "Dims"));
    EXPECT_EQ(dims->GetObjectCount(), 3u);
    EXPECT_EQ(UndoCount(), 3u);
}

} // namespace
