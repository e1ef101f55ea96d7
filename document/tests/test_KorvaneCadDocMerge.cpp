// Merging another job's vectors (units, layers by name, centring on the material, one undo step,
// this job's own document data and the user's clipboard kept) and another job's composite relief
// as a component. The other jobs are saved by the job document itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"
#include "document/kcClipboard.h"
#include "document/tests/CommandFixture.h"
#include "foundation/services/AppJobUnits.h"
#include "testsupport/TestEnvironment.h"

namespace documenttest {
namespace {

namespace fs = std::filesystem;

// Each test builds the other job in the open document, saves it, starts a fresh job in its place
// and then merges the saved file. Units and clipboard are shared outside the fixture, so they are
// saved in SetUp and put back in TearDown.
class MergeJobs : public DocumentCommands {
protected:
    static void SetUpTestSuite() { RegisterDrawingAidFakes(); }
    // The units and the test clipboard are in place before the base SetUp runs, so whatever it
    // creates already sees them.
    void SetUp() override
    {
        savedMetric = IsMetric();
        SetMetric(true);
        savedClipboard = InstallClipboard(&clipboard);
        DocumentCommands::SetUp();
        // Ids 500 and 618 are the undo names that the tests expect after a vector import and after
        // adding a component.
        SetStringTable({{151, "LOAD"},
                        {314, "Undo"},
                        {316, "Undo %s"},
                        {318, "Layer 1"},
                        {457, "Create Layer"},
                        {500, "Import"},
                        {618, "Component"}});
        folder = testsupport::FreshFolder("merge");
        Fresh(true);
    }
    void TearDown() override
    {
        // The base is torn down while the test clipboard is still installed. The clipboard is a
        // member of this fixture, so it has to be uninstalled before the fixture is destroyed.
        DocumentCommands::TearDown();
        InstallClipboard(savedClipboard);
        SetMetric(savedMetric);
    }
    // A fresh job of the two layers, in the units, over a material of 200 x 100 (mm or inch).
    void Fresh(bool metric)
    {
        // Units and material are set before NewJob so that the new job starts with them. The
        // active layer is chosen last, because the layers belong to the new job.
        SetMetric(metric);
        block.SetBlock(metric, 200, 100, 10, 0, {0, 0}, 0);
        NewJob();
        document->GetLayers().SetActiveLayer(layers[0]);
    }
    // The document owns the layer; the returned pointer is valid until the job is replaced, for
    // example by Fresh.
    kcCadLayer* AddLayer(const char* name, int32_t colour)
    {
        auto layer = std::make_unique<kcCadLayer>(name);
        layer->SetColour(colour);
        kcCadLayer* raw = layer.get();
        document->GetLayers().AddLayer(std::move(layer), -1);
        return raw;
    }
    // The square has its lowest corner at (x, y). The last line returns to that corner, so the
    // ends coincide when JoinEnds closes the contour.
    kcCadContour* AddSquareAt(kcCadLayer* layer, double x, double y, double size)
    {
        auto contour = std::make_unique<kdContour>();
        contour->MoveTo2D({x, y});
        for (gePoint2 p : {gePoint2{x + size, y}, gePoint2{x + size, y + size}, gePoint2{x, y + size}, gePoint2{x, y}})
            contour->LineTo2D(p);
        contour->JoinEnds();
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* raw = object.get();
        layer->AddObject(std::move(object), true);
        return raw;
    }
    // The open job saved as the other job, then a fresh job in the units in its place.
    std::string SaveAndStartAgain(const char* name, bool metric)
    {
        // Objects and layers obtained before this call belong to the saved job and must not be
        // used after it.
        const std::string path = (folder / name).string();
        EXPECT_TRUE(document->SaveJobFile(path, "Calvora", true, true));
        Fresh(metric);
        // Drops messages from saving and starting, so a test counts those of the merge alone.
        boxes.Clear();
        return path;
    }
    // Gives "name:object count" per layer in list order, so one comparison covers names, order and
    // contents.
    std::vector<std::string> LayerNames() const
    {
        std::vector<std::string> names;
        for (kcCadLayer* layer : document->GetLayers().GetLayers())
            names.push_back(layer->GetName() + ":" + std::to_string(layer->GetObjectCount()));
        return names;
    }
    // Returns null when the layer is missing or does not hold exactly one object, so a wrong count
    // cannot pass as a match.
    kcCadObject* OnlyObject(const char* layerName)
    {
        kcCadLayer* layer = document->GetLayers().FindLayerByName(layerName);
        return layer && layer->GetObjectCount() == 1 ? *layer->GetObjects().begin() : nullptr;
    }
    // A component over a 20 x 20 cell grid of 1 mm cells with heights in cells 5..9.
    void AddComponent()
    {
        KorvaneModelManager& model = MakeModel();
        auto relief = std::make_unique<cmMeshModel>(20, 20, 20.0, 20.0);
        // Empties the whole grid first; without it the cells outside the 5 x 5 patch could count
        // as data and spoil the cropping checks.
        relief->Reset(cmMeshModel::NoValue);
        for (int r = 5; r <= 9; ++r)
            for (int c = 5; c <= 9; ++c)
                relief->SetHeight(c, r, 2.0f);
        ASSERT_NE(
            model.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Dome", false, nullptr, true, false),
            nullptr);
        // Brings the composite up to date before the job is saved, since the composite is what
        // another job reads as a component.
        ASSERT_TRUE(model.UpdateCompositeModel(false, false));
    }

    bool savedMetric = true;
    kcMemoryClipboard clipboard;
    kcIClipboard* savedClipboard = nullptr;
    fs::path folder;
};

TEST_F(MergeJobs, MillimetreVectorsIntoAnInchJobLandOnTheLayersOfTheirNames)
{
    // In inches this square runs from 1 to 2 both ways. The one on "Cut" ends at 50.8 + 2.54 =
    // 53.34 mm, which is 2.1 inch.
    AddSquareAt(layers[0], 25.4, 25.4, 25.4);
    AddSquareAt(AddLayer("Cut", 0xFF), 50.8, 0, 2.54);
    document->GetParameters().SetString("Notes", "the other job's notes");
    const std::string path = SaveAndStartAgain("other.kjb3d", true);
    // Replaces the millimetre job just started with an inch job, so the merge has to convert.
    Fresh(false);
    document->GetParameters().SetString("Notes", "my notes");
    // Kept to show later that the merge leaves the same guide line manager in place rather than
    // taking the other job's.
    const kcIGuideLines* guides = document->GetGuideLineManager();
    ASSERT_NE(guides, nullptr);
    // The user's clipboard holds some text of another program.
    clipboard.OfferText("keep me");
    // An object of this job on "Layer 2", selected beforehand: it has to survive the merge, while
    // the selection ends up empty.
    kcCadContour* mine = AddSquareAt(layers[1], 5, 5, 1);
    Select({mine});

    geBox2 box;
    ASSERT_TRUE(document->ImportJobVectors(path, &box, false));
    // "Layer 1" exists in both jobs and takes the square, "Layer 2" keeps its own object, and
    // "Cut" is created at the end with the other job's colour.
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1:1", "Layer 2:1", "Cut:1"}));
    const geBox2& moved = OnlyObject("Layer 1")->GetExtents();
    EXPECT_NEAR(moved.min.x, 1.0, 1e-9);
    EXPECT_NEAR(moved.max.y, 2.0, 1e-9);
    EXPECT_NEAR(OnlyObject("Cut")->GetExtents().max.x, 2.1, 1e-9);
    EXPECT_EQ(document->GetLayers().FindLayerByName("Cut")->GetColour(), 0xFF);
    // The returned box spans the merged vectors of both layers: from 1, the left of the first
    // square, to 2.1, the right of the second.
    EXPECT_NEAR(box.min.x, 1.0, 1e-9);
    EXPECT_NEAR(box.max.x, 2.1, 1e-9);
    EXPECT_TRUE(document->GetSelection().IsEmpty());
    // The open job keeps its own document data, and the clipboard what the user put there.
    EXPECT_EQ(document->GetNotes(), "my notes");
    EXPECT_EQ(document->GetGuideLineManager(), guides);
    EXPECT_EQ(clipboard.PeekText(), "keep me");
    // The merge must not leave data in the document's own format behind, or a later paste would
    // offer the other job's vectors.
    EXPECT_FALSE(clipboard.IsFormatAvailable(KorvaneCadDoc::GetClipboardFormat()));

    // Two objects and a new layer make a single undo step, so one undo also removes "Cut" and
    // leaves this job's own square.
    ASSERT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 500);
    document->OnEditUndo();
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1:0", "Layer 2:1"}));
}

TEST_F(MergeJobs, VectorsOffTheMaterialAreCentredOnIt)
{
    // The material is 200 x 100 and the square 10 wide, so centring gives x = 100 - 5 = 95 and y =
    // 50 - 5 = 45. At 195 the square reaches 205 and overlaps by 5, so it stays.
    const struct {
        double x;
        double expectedMinX;
    } cases[] = {
        {300, 95},  // wholly off: centred on (100, 50)
        {200, 95},  // touching the right border counts as off
        {195, 195}, // overlapping stays where it was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // A new job per case; otherwise the vectors merged in the last round would be saved along
        // with the new square.
        Fresh(true);
        AddSquareAt(layers[0], c.x, 0, 10);
        const std::string path = SaveAndStartAgain("centre.kjb3d", true);
        geBox2 box;
        ASSERT_TRUE(document->ImportJobVectors(path, &box, true));
        kcCadObject* merged = OnlyObject("Layer 1");
        ASSERT_NE(merged, nullptr);
        EXPECT_NEAR(merged->GetExtents().min.x, c.expectedMinX, 1e-9);
        // The box describes the vectors where they ended up, after any centring.
        EXPECT_NEAR(box.min.x, c.expectedMinX, 1e-9);
        if (c.expectedMinX != c.x) {
            EXPECT_NEAR(merged->GetExtents().min.y, 45, 1e-9);
        }
    }
}

TEST_F(MergeJobs, NothingToMergeLeavesTheJobAlone)
{
    // A job without vectors, a missing file and a file that is no job.
    const std::string empty = SaveAndStartAgain("empty.kjb3d", true);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // import opens the file.
    std::ofstream(folder / "junk.kjb3d") << "not a compound file";
    const struct {
        std::string path;
        size_t messages;
    } cases[] = {
        {empty, 0},
        {(folder / "gone.kjb3d").string(), 1},
        {(folder / "junk.kjb3d").string(), 1},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        geBox2 box;
        // Starts the box with a point in it, so that finding it unset proves a failed import
        // clears the caller's box.
        box.extend({1, 1});
        EXPECT_FALSE(document->ImportJobVectors(c.path, &box, false)) << c.path;
        EXPECT_TRUE(box.isUnset());
        // A job without vectors is refused silently, while a file that cannot be read gives one
        // message.
        EXPECT_EQ(Boxes().size(), c.messages) << c.path;
        EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1:0", "Layer 2:0"}));
        EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    }
}

TEST_F(MergeJobs, AJobsCompositeBecomesOneComponent)
{
    AddComponent();
    const std::string path = SaveAndStartAgain("relief.kjb3d", true);
    // The fresh job gets its own model, and the count taken next is the base for showing what
    // reading and adding change.
    KorvaneModelManager& model = MakeModel();
    const size_t before = model.GetRoot().GetCount();

    std::unique_ptr<cmModelNode> node = document->ReadJobAsComponent(path, "From job");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "From job");
    EXPECT_EQ(node->GetCombineMode(), cmCombineMode::Add);
    // Cropped to the cells of data with 2 empty ones each side.
    const cmMeshModel* grid = node->GetMeshModel();
    ASSERT_NE(grid, nullptr);
    const int columns = grid->GetColumns(), rows = grid->GetRows();
    // With more than 4 columns and rows, the indexes used below, up to 2 and down from columns -
    // 3, stay inside the grid and the empty borders do not overlap.
    ASSERT_GT(columns, 4);
    ASSERT_GT(rows, 4);
    for (int edge : {0, 1, columns - 2, columns - 1})
        EXPECT_TRUE(grid->ColumnIsTransparent(edge, cmMeshModel::NoValue)) << edge;
    // The third column from each side holds data, so the border is exactly 2 cells wide and not
    // merely at least 2.
    for (int edge : {2, columns - 3})
        EXPECT_FALSE(grid->ColumnIsTransparent(edge, cmMeshModel::NoValue)) << edge;
    for (int edge : {0, 1, rows - 2, rows - 1})
        EXPECT_TRUE(grid->RowIsTransparent(edge, cmMeshModel::NoValue)) << edge;
    for (int edge : {2, rows - 3})
        EXPECT_FALSE(grid->RowIsTransparent(edge, cmMeshModel::NoValue)) << edge;
    EXPECT_EQ(model.GetRoot().GetCount(), before) << "reading adds nothing";

    // Reading hands the node to the caller, while this call also adds it to the model, puts a
    // selected preview on the active layer and records one undo step.
    ASSERT_TRUE(document->AddComponentFromJob(path, "From job", nullptr, true));
    EXPECT_EQ(model.GetRoot().GetCount(), before + 1);
    ASSERT_EQ(layers[0]->GetObjectCount(), 1u);
    kcCadObject* preview = *layers[0]->GetObjects().begin();
    EXPECT_TRUE(kcIsComponentPreview(preview));
    EXPECT_TRUE(preview->IsSelected());
    ASSERT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 618);
    document->OnEditUndo();
    EXPECT_EQ(model.GetRoot().GetCount(), before);
}

TEST_F(MergeJobs, AnInchJobsReliefIsConvertedAndAnEmptyOneGivesNothing)
{
    Fresh(false);
    // Replaces the 200 x 100 inch block that Fresh has just set with one of 20 x 10 inch.
    block.SetBlock(false, 20, 10, 1, 0, {0, 0}, 0);
    // The helper's numbers are in job units, so here its height of 2 means 2 inches.
    AddComponent();
    const std::string inch = SaveAndStartAgain("inch.kjb3d", true);
    MakeModel();
    std::unique_ptr<cmModelNode> node = document->ReadJobAsComponent(inch, "Inch");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->GetMeshModel(), nullptr);
    float lowest = 0, highest = 0;
    ASSERT_TRUE(node->GetMeshModel()->GetTrueMinMaxZ(lowest, highest));
    // 2 inches become 50.8 mm. The tolerance allows for float rounding in the stored and converted
    // heights.
    EXPECT_NEAR(highest, 2.0f * 25.4f, 1e-3);

    // A composite without heights: no component and no message.
    MakeModel();
    const std::string empty = SaveAndStartAgain("flat.kjb3d", true);
    MakeModel();
    EXPECT_EQ(document->ReadJobAsComponent(empty, "Flat"), nullptr);
    // An empty composite gives false here as well, with neither a message nor an undo step, so the
    // caller cannot tell the reason from a box.
    EXPECT_FALSE(document->AddComponentFromJob(empty, "Flat", nullptr, false));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);

    // A file that is missing is reported once, with code 1.
    EXPECT_EQ(document->ReadJobAsComponent((folder / "none.kjb3d").string(), "None"), nullptr);
    // No message came before this, so the single one belongs to the missing file.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Code 1"), std::string::npos) << Boxes()[0];
}

} // namespace
} // namespace documenttest
