// Vector imports through fakes of the PostScript reader and the drawing importer (layers by page
// and by name, one undo step), and the checks on selected vectors: dropped duplicates and
// degenerate vectors with their question, and tabs on the selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadObjectGroup.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/keEntityGroup.h"
#include "document/kcdFileImporters.h"
#include "document/tests/CommandFixture.h"
#include "document/tests/EditFixtures.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "text/txtBlock.h"

namespace documenttest {
namespace {

// Import tests install factories that hand the document a fake reader, run an import, and compare
// the resulting layers, message boxes and undo steps with literal values. The fixture replaces the
// installed importers in SetUp and puts the earlier set back in TearDown, so a test may install
// others in between. The tests of duplicates, degenerate vectors and tabs use no importer and call
// the document on objects the test itself adds. Their expected texts come from the short string
// table in SetUp, whose formats show which counts were passed and in what order.
std::unique_ptr<kdContour> Square(double x, double size = 10)
{
    auto contour = std::make_unique<kdContour>();
    contour->MoveTo2D({x, 0});
    // The last point returns to the start before the ends are joined, so the square has four line
    // spans. With x = 20 and the default size it covers 20 to 30 in x and 0 to 10 in y.
    for (gePoint2 p : {gePoint2{x + size, 0}, gePoint2{x + size, size}, gePoint2{x, size}, gePoint2{x, 0}})
        contour->LineTo2D(p);
    contour->JoinEnds();
    return contour;
}

// A converted file: its pages, and a square per page given (page 0 leaves the mark unset).
class FakePostScript : public PScriptReader {
public:
    FakePostScript(std::string error, int pages, const std::vector<int>& contourPages)
        : m_error(std::move(error)), m_pages(pages)
    {
        for (size_t i = 0; i < contourPages.size(); ++i) {
            // Squares 10 wide stand 20 apart, so they never overlap or count as duplicates, and
            // the expected width follows from their number: three of them end at 20 * 2 + 10 = 50.
            std::unique_ptr<kdContour> contour = Square(20.0 * double(i));
            if (contourPages[i] != 0)
                SetPage(*contour, contourPages[i]);
            m_contours->AddContour(std::move(contour));
        }
    }
    std::string GetError() const override { return m_error; }
    int GetPageCount() const override { return m_pages; }
    // Ownership passes to the caller and the member is left null, so one fake serves one import.
    std::unique_ptr<kdContourGroup> TakeContours() override { return std::move(m_contours); }

private:
    std::string m_error;
    int m_pages;
    // Made with the fake, so a file without contours gives an empty group and not a null one.
    std::unique_ptr<kdContourGroup> m_contours = std::make_unique<kdContourGroup>(true);
};

// A drawing of named layers, each with one square, read into the importer's own layers.
class FakeDrawing : public odaDwgImporter {
public:
    FakeDrawing(std::vector<std::string> layers, bool reads, std::vector<std::string>* calls, std::string refusal)
        : m_layers(std::move(layers)), m_reads(reads), m_calls(calls), m_refusal(std::move(refusal))
    {
    }
    std::string GetError() const override { return m_refusal; }
    bool ReadFile(const std::string& path, bool shift, unsigned nameTextId) override
    {
        // Logged before the result is decided, so a read that fails is recorded too. An entry
        // looks like "/in/plan.dxf shift 714", with "shift" present only when the flag was set.
        m_calls->push_back(path + (shift ? " shift " : " ") + std::to_string(nameTextId));
        if (!m_reads)
            return false;
        double x = 0;
        for (const std::string& name : m_layers) {
            auto layer = std::make_unique<kcCadLayer>(name);
            // Squares are 5 wide at steps of 10, so two layers cover 0 to 5 and 10 to 15, which
            // gives bounds from 0 to 15.
            layer->AddObject(std::make_unique<kcCadContour>(Square(x, 5)), false);
            x += 10;
            GetLayerManager().AddLayer(std::move(layer), -1);
        }
        return true;
    }

private:
    std::vector<std::string> m_layers;
    bool m_reads;
    // Borrowed from the fixture, whose list outlives each fake, so the calls of several imports
    // gather in one place.
    std::vector<std::string>* m_calls;
    std::string m_refusal;
};

class VectorImports : public DocumentCommands {
protected:
    void SetUp() override
    {
        // The base must run first, because the document and the layers used below come from it.
        DocumentCommands::SetUp();
        // Short texts stand in the table so that an expected message spells out its arguments:
        // string 819 filled with 1, 1 and 1 reads "zero 1 dup 1 of 1".
        SetStringTable({{101, "no memory"},
                        {102, "no vectors"},
                        {162, "reader: %s"},
                        {163, "no vectors in file"},
                        {318, "Layer 1"},
                        {346, "%d without tabs"},
                        {362, "convert text?"},
                        {457, "Create Layer"},
                        {469, "Imported"},
                        {500, "Import"},
                        {531, "Page %d"},
                        {815, "dup %s of %s"},
                        {816, "zero %s of %s, mixed"},
                        {817, "zero %s dup %s of %s, mixed"},
                        {818, "zero %s of %s"},
                        {819, "zero %s dup %s of %s"}});
        document->GetLayers().SetActiveLayer(layers[0]);
        // Installing returns the set that was there before, which is kept for TearDown. The empty
        // set means a test that installs nothing has no importer at all.
        saved = InstallFileImporters({});
    }
    void TearDown() override
    {
        // Put back while the fixture still exists, since a factory from InstallDrawing holds
        // pointers into it.
        InstallFileImporters(std::move(saved));
        DocumentCommands::TearDown();
    }
    // A fresh job of the two layers.
    void Fresh()
    {
        NewJob();
        // A new job needs its active layer chosen again, because opening a one-page file puts the
        // vectors there.
        document->GetLayers().SetActiveLayer(layers[0]);
    }
    void InstallPostScript(std::string error, int pages, std::vector<int> contourPages)
    {
        kcdFileImporters importers;
        // The arguments are captured by value, as the factory runs after this function has
        // returned. Each call builds a new reader with its own contours.
        importers.postScript = [=](const std::string&, const std::string&) {
            return std::make_unique<FakePostScript>(error, pages, contourPages);
        };
        InstallFileImporters(std::move(importers));
    }
    void InstallDrawing(std::vector<std::string> names, bool reads = true, std::string refusal = {})
    {
        kcdFileImporters importers;
        // Captures the fixture as well, for the address of its call list, so the factory must not
        // be used after the fixture is gone.
        importers.dxf = [=, this] { return std::make_unique<FakeDrawing>(names, reads, &calls, refusal); };
        InstallFileImporters(std::move(importers));
    }
    // Joins name and object count, as in "Layer 2:1", so one comparison checks the order, names
    // and contents of the layers.
    std::vector<std::string> LayerNames() const
    {
        std::vector<std::string> names;
        for (kcCadLayer* layer : document->GetLayers().GetLayers())
            names.push_back(layer->GetName() + ":" + std::to_string(layer->GetObjectCount()));
        return names;
    }
    size_t UndoCount() { return document->GetUndoManager().GetUndoCount(); }

    kcdFileImporters saved;
    std::vector<std::string> calls;
};

// -- PostScript, EPS, AI and PDF

TEST_F(VectorImports, PostScriptPagesChooseTheLayers)
{
    const std::string name = "art";
    // A null layerName means opening a file, where a single page goes to the active layer; a name
    // means importing into a job, where a single page gets a layer named from string 469 and that
    // name. Pages without vectors get no layer: two pages with marks {2, 2} create "Page 2" alone.
    // An unset mark and a mark of 400 in a file of 5 pages both end on "Page 1".
    const struct {
        const char* what;
        int pages;
        std::vector<int> contourPages;
        const std::string* layerName;
        std::vector<std::string> layers;
    } cases[] = {
        {"one page, interactive", 1, {1, 1}, &name, {"Layer 1:0", "Layer 2:0", "Imported - art:2"}},
        {"300 pages go onto one layer", 300, {1, 250, 300}, &name, {"Layer 1:0", "Layer 2:0", "Imported - art:3"}},
        {"a layer a page; an existing one is used",
         3,
         {1, 3, 1},
         &name,
         {"Layer 1:0", "Layer 2:0", "Page 3:1", "Page 1:2"}},
        {"marks out of range go to page 1", 5, {0, 400}, &name, {"Layer 1:0", "Layer 2:0", "Page 1:2"}},
        {"opening a file: the active layer", 1, {1, 1}, nullptr, {"Layer 1:2", "Layer 2:0"}},
        {"opening a file of pages", 2, {2, 2}, nullptr, {"Layer 1:0", "Layer 2:0", "Page 2:2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // The description itself switches this step on: only a case whose text contains "existing"
        // gets a "Page 3" layer beforehand. Rewording that text changes what is tested.
        if (std::string(c.what).find("existing") != std::string::npos) {
            auto page3 = std::make_unique<kcCadLayer>("Page 3");
            document->GetLayers().AddLayer(std::move(page3), -1);
        }
        InstallPostScript("", c.pages, c.contourPages);
        geBox2 bounds;
        // A point far outside the file's vectors is put in first. If the import merely extended
        // the box, min.x would stay at -500.
        bounds.extend({-500, -500});
        keEntityGroup group;
        ASSERT_TRUE(document->ImportPostScriptFile("/in/a.pdf", c.layerName, &bounds, &group));
        EXPECT_EQ(LayerNames(), c.layers);
        EXPECT_EQ(group.GetCount(), c.contourPages.size());
        EXPECT_DOUBLE_EQ(bounds.min.x, 0.0) << "the bounds are the file's alone";
        EXPECT_DOUBLE_EQ(bounds.max.x, 20.0 * double(c.contourPages.size() - 1) + 10.0);
        // The reader's page marks do not stay on the vectors.
        for (kcCadLayer* layer : document->GetLayers().GetLayers())
            for (kcCadObject* object : layer->GetObjects())
                EXPECT_EQ(PScriptReader::GetPage(*object->GetContour()), -1);
        if (c.layerName) {
            ASSERT_EQ(UndoCount(), 1u);
            // The step carries the id of the string "Import", which is the text shown for it.
            EXPECT_EQ(document->GetUndoManager().GetUndoState(0)->GetNameId(), 500);
            document->OnEditUndo();
            const bool existing = std::string(c.what).find("existing") != std::string::npos;
            // Undo removes the layers the import created, but a "Page 3" that was there before
            // stays and is only emptied.
            const std::vector<std::string> before = existing
                                                        ? std::vector<std::string>{"Layer 1:0", "Layer 2:0", "Page 3:0"}
                                                        : std::vector<std::string>{"Layer 1:0", "Layer 2:0"};
            EXPECT_EQ(LayerNames(), before) << "one undo takes the whole import back";
        } else {
            // Opening a file, unlike importing into a job, leaves nothing to undo.
            EXPECT_EQ(UndoCount(), 0u);
        }
    }
}

TEST_F(VectorImports, PostScriptFailuresChangeNothing)
{
    // The first case does deliver a contour, which shows that an error text alone stops the
    // import. The second has no error but nothing to import, and gets its own message.
    const struct {
        bool installed;
        std::string error;
        std::vector<int> contours;
        std::string message;
    } cases[] = {
        {true, "damaged file", {1}, "reader: damaged file"},
        {true, "", {}, "no vectors in file"},
    };
    for (const auto& c : cases) {
        boxes.Clear();
        InstallPostScript(c.error, 1, c.contours);
        const std::string name = "art";
        // Bounds and group are optional, so null is passed for both.
        EXPECT_FALSE(document->ImportPostScriptFile("/in/a.eps", &name, nullptr, nullptr));
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.message});
        EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1:0", "Layer 2:0"}));
        EXPECT_EQ(UndoCount(), 0u);
    }
}

TEST_F(VectorImports, PageMarksLeaveTheSpanTypeAlone)
{
    std::unique_ptr<kdContour> contour = Square(0);
    // The raw type code is read before any mark is set. While a mark is present only GetType is
    // compared with it; the raw code is compared again once the mark is cleared.
    const int type = contour->FirstSpan()->GetTypeCode();
    EXPECT_EQ(PScriptReader::GetPage(*contour), -1);
    // Each page overwrites the one before without clearing it first, so leftovers of an earlier
    // mark would show in the next value.
    for (int page : {1, 199, 300}) {
        PScriptReader::SetPage(*contour, page);
        EXPECT_EQ(PScriptReader::GetPage(*contour), page);
        EXPECT_EQ(contour->FirstSpan()->GetType(), type);
    }
    // Setting -1 clears the mark and must restore the raw code exactly.
    PScriptReader::SetPage(*contour, -1);
    EXPECT_EQ(contour->FirstSpan()->GetTypeCode(), type);
    kdContour empty;
    // An empty contour has no span to carry a mark, so setting one has no effect and reading gives
    // -1.
    PScriptReader::SetPage(empty, 3);
    EXPECT_EQ(PScriptReader::GetPage(empty), -1);
}

// -- DXF and DWG

TEST_F(VectorImports, DrawingLayersMergeByName)
{
    // One name matches a layer of the job and the other is new, so a single import covers both
    // merging and creating.
    InstallDrawing({"Layer 2", "Walls"});
    // The held Shift key must reach the importer as its shift flag, which the logged call shows.
    keys.insert(kKeyShift);
    // This square is drawn and selected beforehand to show that the import replaces the selection,
    // leaves its own bounds free of the square at 100, and that undo does not touch it.
    kcCadContour* before = AddSquare(100);
    Select({before});
    geBox2 bounds;
    ASSERT_TRUE(document->ImportDxfDwgFile("/in/plan.dxf", &bounds, true));
    EXPECT_EQ(calls, std::vector<std::string>{"/in/plan.dxf shift 714"});
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1:1", "Layer 2:1", "Walls:1"}));
    EXPECT_DOUBLE_EQ(bounds.min.x, 0.0);
    EXPECT_DOUBLE_EQ(bounds.max.x, 15.0);
    EXPECT_EQ(document->GetSelection().GetCount(), 2u) << "what came in is selected, alone";
    EXPECT_FALSE(before->IsSelected());
    ASSERT_EQ(UndoCount(), 1u);
    document->OnEditUndo();
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1:1", "Layer 2:0"}));
}

TEST_F(VectorImports, DrawingWhoseLayersExistAddsNoLayerNorLayerRecord)
{
    InstallDrawing({"Layer 1", "Layer 2"});
    ASSERT_TRUE(document->ImportDxfDwgFile("/in/plan.dxf", nullptr, true));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1:1", "Layer 2:1"}));
    ASSERT_EQ(UndoCount(), 1u);
    // The import's step is a composite of records. With both layers already present it must hold
    // no layer creation, or undo would have a layer to remove that the import never added.
    const auto* step = dynamic_cast<umCompositeUndoRedoState*>(document->GetUndoManager().GetUndoState(0));
    ASSERT_NE(step, nullptr);
    for (const auto& record : step->GetStates())
        EXPECT_EQ(dynamic_cast<umLayerCreateState*>(record.get()), nullptr);
    EXPECT_EQ(step->GetStates().size(), 1u) << "only the vectors' record";
}

TEST_F(VectorImports, DrawingFailuresAndDwgFiles)
{
    InstallDrawing({"Walls"}, false);
    EXPECT_FALSE(document->ImportDxfDwgFile("/in/plan.dxf", nullptr, true));
    // The upper-case extension is deliberate: it must be recognised as well, and it reaches the
    // same factory as the DXF file.
    EXPECT_FALSE(document->ImportDxfDwgFile("/in/plan.DWG", nullptr, true));
    EXPECT_EQ(calls.size(), 2u) << "a DWG file goes to the drawing importer too";
    // A file the importer refused outright shows its reason in place of the document's message.
    InstallDrawing({"Walls"}, false, "not this kind");
    EXPECT_FALSE(document->ImportDxfDwgFile("/in/plan.dxf", nullptr, true));
    // The boxes are not cleared between the three failures, so they are listed in order. The first
    // two fakes give no reason of their own and get the general message.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Failed to import data", "Failed to import data", "not this kind"}));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1:0", "Layer 2:0"}));
    EXPECT_EQ(UndoCount(), 0u);
    // Without an installed importer the file cannot be opened, and a DWG file has its message.
    InstallFileImporters({});
    boxes.Clear();
    EXPECT_FALSE(document->ImportDxfDwgFile("/in/plan.dxf", nullptr, false));
    EXPECT_FALSE(document->ImportDxfDwgFile("/in/plan.DWG", nullptr, false));
    EXPECT_EQ(Boxes().size(), 2u);
    // Only the text of the last box is compared, the one for the DWG file.
    EXPECT_EQ(Boxes().back(), KorvaneCadDoc::kDwgMessage);
}

// -- Contours of a group

TEST_F(VectorImports, DuplicatesAndZeroAreaVectorsAreDroppedWithTheQuestion)
{
    // Two identical squares: 815 with 1 duplicate and 1 left; Cancel gives none.
    kcCadContour* a = AddSquare(0);
    kcCadContour* b = AddSquare(0);
    keEntityGroup group;
    group.AddGuid(a->GetId());
    group.AddGuid(b->GetId());
    // Answers are queued before the call that asks, and each question needs its own.
    boxes.QueueAnswer(IDCANCEL);
    EXPECT_EQ(document->ContoursFromGroup(&group, nullptr, true, true, true), nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"dup 1 of 1"});
    boxes.Clear();
    boxes.QueueAnswer(IDOK);
    // Starts as false so that the true expected below must have been written by the call.
    bool allClosed = false;
    std::unique_ptr<kdContourGroup> kept = document->ContoursFromGroup(&group, &allClosed, true, true, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetCount(), 1u);
    EXPECT_TRUE(allClosed);
    // Without dropping nothing is asked.
    boxes.Clear();
    // With the last two flags false both identical squares are kept, so the count is 2 and no
    // answer needs to be queued.
    kept = document->ContoursFromGroup(&group, nullptr, true, false, false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetCount(), 2u);
    EXPECT_TRUE(Boxes().empty());

    // An open vector beside the squares is dropped with them as degenerate: 819 (zero, dup,
    // left); selected within a group of open and closed vectors it is 817.
    kcCadContour* open = AddOpenVector({{50, 0}, {60, 0}});
    group.AddGuid(open->GetId());
    boxes.Clear();
    boxes.QueueAnswer(IDOK);
    kept = document->ContoursFromGroup(&group, &allClosed, true, true, true);
    ASSERT_NE(kept, nullptr);
    // The flag was true after the earlier call. It turns false although the open vector is dropped
    // from the result, so it describes the vectors given and not those kept.
    EXPECT_FALSE(allClosed);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"zero 1 dup 1 of 1"});

    boxes.Clear();
    // With no degenerate and no duplicate vectors there is nothing to ask: the call returns true
    // and adds no box.
    EXPECT_TRUE(document->WarnOpenVectors(0, 0, 4));
    // A group holding a closed square and an open line, selected so that the "mixed" wording is
    // chosen.
    auto mixed = std::make_unique<kcCadObjectGroup>();
    mixed->AddChild(std::make_unique<kcCadContour>(Square(200)));
    auto line = std::make_unique<kdContour>();
    line->MoveTo2D({300, 0});
    line->LineTo2D({310, 0});
    mixed->AddChild(std::make_unique<kcCadContour>(std::move(line)));
    Select({AddObject(std::move(mixed))});
    boxes.QueueAnswer(IDOK);
    // The arguments are the degenerate, duplicate and remaining counts. 2, 0, 4 leads to string
    // 816, and 2, 3, 4 to string 817.
    EXPECT_TRUE(document->WarnOpenVectors(2, 0, 4));
    boxes.QueueAnswer(IDOK);
    EXPECT_TRUE(document->WarnOpenVectors(2, 3, 4));
    // Locking the layer hides the mixed group from the check, so the same counts as before now
    // give the plain string 818. Cancel makes the call return false.
    layers[0]->SetLocked(true);
    boxes.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(document->WarnOpenVectors(2, 0, 4)) << "a locked layer's objects are not looked at";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"zero 2 of 4, mixed", "zero 2 dup 3 of 4, mixed", "zero 2 of 4"}));
}

TEST_F(VectorImports, NothingToWorkOn)
{
    keEntityGroup empty;
    // A group without entries and a null group both give null without a message.
    EXPECT_EQ(document->ContoursFromGroup(&empty, nullptr, true, true, true), nullptr);
    EXPECT_EQ(document->ContoursFromGroup(nullptr, nullptr, true, true, true), nullptr);
    EXPECT_TRUE(Boxes().empty());
    keEntityGroup gone;
    // This id belongs to no object in the document. The group is not empty, yet nothing is found
    // for it, and that does bring up a message.
    gone.AddGuid(GUID::Create());
    EXPECT_EQ(document->ContoursFromGroup(&gone, nullptr, true, true, true), nullptr);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"no vectors"});
}

// -- Tabs

TEST_F(VectorImports, TabsOnTheSelection)
{
    // One text block answered No: it counts as failed.
    txtBlock* text = AddObject(MakeTextBlock("A"));
    Select({text});
    boxes.QueueAnswer(IDNO);
    KorvaneCadDoc::TabSettings settings;
    settings.count = 2;
    EXPECT_FALSE(document->AddTabsToSelection(settings));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"convert text?", "1 without tabs"}));
    // The document counts as modified even though the text was declined and no tab was added.
    EXPECT_TRUE(document->IsModified());

    // A vector and a group with one empty member: tabs on the vector, one member failed.
    document->ClearSelection();
    boxes.Clear();
    kcCadContour* square = AddSquare(0);
    auto group = std::make_unique<kcCadObjectGroup>();
    group->AddChild(std::make_unique<kcCadContour>(Square(50)));
    // A contour without spans has nowhere to put a tab, so it is the one member counted as failed.
    group->AddChild(std::make_unique<kcCadContour>());
    Select({square, AddObject(std::move(group))});
    // The count of 2 set above is still in the settings, so the 4 tabs found show that the spacing
    // decides once it is given.
    settings.spacing = 10; // 40 long: 4 tabs
    // One vector that received tabs is enough for true; the failed member is still reported in a
    // box.
    EXPECT_TRUE(document->AddTabsToSelection(settings));
    EXPECT_EQ(square->GetTabs().size(), 4u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"1 without tabs"});

    document->ClearSelection();
    boxes.Clear();
    // An empty selection is refused with the message for no vectors, not with a count of failures.
    EXPECT_FALSE(document->AddTabsToSelection(settings));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"no vectors"});
}

} // namespace
} // namespace documenttest
