// The job document as the toolpath code sees it: the toolpath list through a real job file and
// through the toolpath storage alone, previews that follow the manager, selection of a toolpath's
// vectors, contours of a group and the rotary setup.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "document/KorvaneCadDoc.h"
#include "document/tests/DocumentFakes.h"
#include "foundation/files/utSSFile.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "toolpaths/tests/MillToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace fs = std::filesystem;

namespace {

// The same flags open the compound file, the storage and the stream inside it. OLE structured
// storage wants exclusive sharing for inner storages and streams, and STGM_CREATE replaces a file
// left by an earlier run.
constexpr unsigned kWrite = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Builds one toolpath from five fixed moves: down from z 20 to z 6 while x goes to 10, straight
// down to z -2, along to x 20 at that depth, then back to the start point. The moves are alike for
// each call, so tests tell toolpaths apart by name, and the form name is what the 3D filter test
// varies.
std::unique_ptr<mcToolpath> Make(const std::string& name, const std::string& form = "uiProfileMachineForm")
{
    testmoves::HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    m.Line(7, {10, 0, 6}, {10, 0, -2});
    m.Line(3, {10, 0, -2}, {20, 0, -2});
    m.Point(10, {0, 0, 20});
    return testmoves::MillToolpath(name, m, form);
}

// Runs the manager's own Serialize in store direction into memory, so two managers can be compared
// byte for byte without a file. Serialize takes the archive for either direction, hence the
// non-const manager.
std::vector<uint8_t> StreamOf(mcToolpathManager& manager)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    manager.Serialize(ar);
    return stream.Bytes();
}

// Names in list order, so a comparison also catches toolpaths that come back reordered.
std::vector<std::string> Names(const mcToolpathManager& manager)
{
    std::vector<std::string> names;
    for (int i = 0; i < manager.GetCount(); ++i)
        names.push_back(manager.GetToolpath(i)->GetName());
    return names;
}

// Member order matters here: members are destroyed in reverse, so the block outlives the hooks
// that return its address, and the message recorder outlives the handler that points to it.
class DocumentToolpaths : public ::testing::Test {
protected:
    // GoogleTest calls this once for each suite, and the derived fixture inherits it, so the
    // registration runs again when both suites run in one process.
    static void SetUpTestSuite() { documenttest::RegisterDrawingAidFakes(); }
    DocumentToolpaths()
    {
        // The width of 2500 is used again by the rotary test, which expects 2500 / pi from it.
        block.SetBlock(true, 2500, 1200, 20, 0, {0, 0}, 0);
        folder = testsupport::FreshFolder("document_toolpaths");
    }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    // The lambdas capture the fixture and hand out the block's address when called, so they see
    // the size set later in the constructor body.
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    documenttest::RecordingAppShell shell;
    mcToolpathManager manager;
    fs::path folder;
};

// A job with one layer, as the toolpath code finds a new one.
class DocumentWithLayer : public DocumentToolpaths {
protected:
    // The body runs after the member initialisers, so the document exists by now and the nullptr
    // default cannot overwrite the layer.
    DocumentWithLayer() { layer = document.GetLayers().CreateDefaultLayer(); }
    // Each contour as an object of the layer, named in the group.
    void AddToGroup(keEntityGroup& group, std::vector<std::unique_ptr<kdContour>>& contours)
    {
        for (auto& contour : contours) {
            auto object = std::make_unique<kcCadContour>(std::move(contour));
            // The id has to be read before the object is moved into the layer on the next line.
            // The group holds only ids; the layer takes ownership, and the pointers in the
            // caller's vector are null afterwards.
            group.AddGuid(object->GetId());
            layer->AddObject(std::move(object), false);
        }
    }
    // The manager lives in the base class, so it is built before the document and destroyed after
    // it, which the document needs because it keeps watching the manager.
    KorvaneCadDoc document{&manager};
    kcCadLayer* layer = nullptr;
};

} // namespace

TEST_F(DocumentToolpaths, ToolpathsAndTilingGoThroughARealJobFile)
{
    const std::string path = (folder / "job.kjb3d").string();
    std::vector<uint8_t> stream;
    {
        KorvaneCadDoc document(&manager);
        manager.Add(Make("A"));
        manager.Add(Make("B"));
        manager.Add(Make("C"));
        manager.GetDicedPanelManager(true)->Rebuild(1000, 1000, 0, mcDicedBorders());
        // Taken before saving, as the reference for the comparison after reading. It covers what
        // the names alone do not show.
        stream = StreamOf(manager);
        ASSERT_TRUE(document.SaveJobFile(path, "Calvora", true, false));
    }
    ASSERT_TRUE(IsCompoundFile(path));

    // A second manager starts empty, so whatever it holds after opening came from the file.
    mcToolpathManager other;
    KorvaneCadDoc reader(&other);
    ASSERT_TRUE(reader.OnOpenDocument(path));
    EXPECT_EQ(Names(other), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(StreamOf(other), stream); // written, read and written again: the same bytes
    EXPECT_EQ(reader.GetJobPath(), path);
}

TEST_F(DocumentToolpaths, AJobWithout3dDataLeavesOutThe3dToolpathsForThatWriteOnly)
{
    const std::string path = (folder / "flat.kjb3d").string();
    {
        KorvaneCadDoc document(&manager);
        manager.Add(Make("A"));
        manager.Add(Make("Rough", "uiRoughMachineForm"));
        manager.Add(Make("Finish", "uiFinishMachineForm"));
        utSSFile file;
        ASSERT_TRUE(file.Create(path, kWrite));
        // The call goes through the interface that the toolpath code uses, not through the
        // document's own type.
        mcIToolpathDocument& toolpaths = document;
        ASSERT_TRUE(toolpaths.WriteToolpaths(file, false)) << document.GetLastError();
        ASSERT_TRUE(file.Close());
        EXPECT_FALSE(manager.GetSaveFilter()); // put back after the write
        // The filter skips toolpaths while writing but does not take them out of the list: three
        // stay in memory while one reaches the file.
        EXPECT_EQ(manager.GetCount(), 3);
    }
    mcToolpathManager other;
    KorvaneCadDoc reader(&other);
    utSSFile file;
    ASSERT_TRUE(file.Open(path, kRead));
    mcIToolpathDocument& toolpaths = reader;
    ASSERT_TRUE(toolpaths.ReadToolpaths(file)) << reader.GetLastError();
    EXPECT_EQ(Names(other), (std::vector<std::string>{"A"}));
}

TEST_F(DocumentToolpaths, ARefusedStreamOrAMissingFileKeepsTheJobsToolpaths)
{
    const std::string path = (folder / "damaged.kjb3d").string();
    {
        utSSFile file;
        ASSERT_TRUE(file.Create(path, kWrite));
        ASSERT_TRUE(file.CreateStorage("Toolpaths", true, kWrite));
        CompoundStreamFile stream;
        ASSERT_TRUE(file.CreateStream("ToolpathData", stream, kWrite));
        // The stream holds just these two 32-bit integers, 8 bytes in all, under the storage and
        // stream names the reader looks for. It is therefore found, and then refused for its
        // version.
        const int32_t head[] = {9, 1};
        stream.Write(head, sizeof head);
        // Closed from the inside out: stream, storage, then file.
        stream.Close();
        file.CloseStorage();
        ASSERT_TRUE(file.Close());
    }
    KorvaneCadDoc document(&manager);
    manager.Add(Make("kept"));
    {
        utSSFile file;
        ASSERT_TRUE(file.Open(path, kRead));
        mcIToolpathDocument& toolpaths = document;
        EXPECT_FALSE(toolpaths.ReadToolpaths(file));
    }
    EXPECT_EQ(document.GetLastError(), "mcToolpathManager::Serialize - wrong version");
    // The refusal must leave the existing list as it was, so a failed read does not cost the user
    // the toolpaths already in the job.
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"kept"}));

    const std::string missing = (folder / "missing.kjb3d").string();
    EXPECT_FALSE(document.OnOpenDocument(missing));
    // Exactly one box also shows that the refused stream above raised none: ReadToolpaths reports
    // through GetLastError, while OnOpenDocument tells the user.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find(missing), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"kept"}));
}

TEST_F(DocumentWithLayer, PreviewsFollowTheirToolpath)
{
    auto t = Make("A");
    // Copied before the move, as the pointer is null once the manager has the toolpath.
    const GUID id = t->GetId();
    manager.Add(std::move(t));
    auto contours = std::make_unique<kdContourGroup>();
    contours->AddContour(contourtest::UnitSquare());
    ASSERT_TRUE(document.SetToolpathPreview(std::move(contours), id, kcCadToolpathPreview::Plain, 6, true, true));
    ASSERT_TRUE(document.FindToolpathPreview(id));
    document.GetLayers().GetToolpathPreviewLayer(false)->SetVisible(false);
    EXPECT_FALSE(document.FindToolpathPreview(id)); // hidden layer: none
    // Shown again so that the failed lookup after Remove can only come from the removal and not
    // from the hidden layer.
    document.GetLayers().GetToolpathPreviewLayer(false)->SetVisible(true);

    manager.Remove(id); // the document watches the manager
    EXPECT_FALSE(document.FindToolpathPreview(id));
    // The preview object itself must be gone from the layer, not merely no longer found.
    EXPECT_TRUE(document.GetLayers().GetToolpathPreviewLayer(false)->GetObjects().IsEmpty());
}

TEST_F(DocumentWithLayer, MakingAToolpathCurrentSelectsItsVectors)
{
    auto square = std::make_unique<kcCadContour>(contourtest::UnitSquare());
    // The plain pointer stays usable after the move because the layer keeps the object alive.
    kcCadContour* drawn = square.get();
    ASSERT_TRUE(layer->AddObject(std::move(square), false));
    auto vectors = std::make_unique<keEntityGroup>();
    vectors->AddGuid(drawn->GetId());
    manager.Add(std::make_unique<mcToolpath>("A", nullptr, mcToolpathPosData(), std::move(vectors)));
    manager.Add(Make("B"));
    bool selectionMode = false;
    EXPECT_FALSE(document.IsSelectToolActive(selectionMode));

    manager.SetCurrent(0, true);
    EXPECT_TRUE(drawn->IsSelected());
    EXPECT_EQ(document.GetSelection().GetCount(), 1u);
    EXPECT_TRUE(document.IsSelectToolActive(selectionMode));
    EXPECT_EQ(GetActiveToolpathDocument(), &document);

    document.GetLayers().SetActiveSheet(0);
    SetToolpathActiveSheet(manager.GetToolpath(1));
    // Index 0 could also be a default value, so the flag is checked as well as the number.
    EXPECT_TRUE(manager.GetToolpath(1)->HasActiveSheet());
    EXPECT_EQ(manager.GetToolpath(1)->GetActiveSheet(), 0);
}

TEST_F(DocumentWithLayer, ContoursOfAGroupAreJoinedAndCounted)
{
    auto group = std::make_unique<keEntityGroup>();
    // Two halves of an outline meeting within the join tolerance, and an open line apart.
    std::vector<std::unique_ptr<kdContour>> pieces;
    pieces.push_back(contourtest::Polyline({{0, 0}, {10, 0}, {10, 10}}));
    // Starts 0.005 from the end of the first piece at (10, 10) and ends exactly on its start at
    // (0, 0). Three pieces thus become two contours: the closed outline and the open line, which
    // gives the open count of 1.
    pieces.push_back(contourtest::Polyline({{10, 10.005}, {0, 10}, {0, 0}}));
    pieces.push_back(contourtest::Polyline({{50, 0}, {60, 0}}));
    AddToGroup(*group, pieces);
    // Starting at -1 shows that the call really writes both counts, even when the result is 0.
    int open = -1, overlapping = -1;
    auto contours = document.ContoursFromGroup(group.get(), false, true, true, &open, &overlapping);
    ASSERT_TRUE(contours);
    EXPECT_EQ(contours->GetCount(), 2);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(overlapping, 0);
    EXPECT_EQ(document.FindGroupLayer(group.get(), false), layer);

    // Asked interactively, a "No" to going on with open vectors gives nothing.
    RecordingMessageHandler answers;
    answers.QueueAnswer(IDNO);
    // Replaces the fixture's handler until the end of the test, so the question reaches the
    // recorder that has the "No" queued.
    testsupport::ScopedMessageHandler asked(&answers);
    EXPECT_FALSE(document.ContoursFromGroup(group.get(), true, true, false, nullptr, nullptr));
    ASSERT_EQ(answers.Boxes().size(), 1u);
    // Only the Yes/No bits are tested, so an added icon flag does not matter.
    EXPECT_EQ(answers.Boxes()[0].flags & MB_YESNO, unsigned{MB_YESNO});
    keEntityGroup empty;
    EXPECT_FALSE(document.ContoursFromGroup(&empty, false, true, true, nullptr, nullptr));
}

TEST_F(DocumentWithLayer, OverlappingContoursAreCountedOnceEach)
{
    auto group = std::make_unique<keEntityGroup>();
    auto square = [](double x0, double y0, double side) {
        // The last point repeats the first, so each square is closed and the open count stays 0.
        return contourtest::Polyline({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}});
    };
    std::vector<std::unique_ptr<kdContour>> squares;
    squares.push_back(square(0, 0, 10));   // crosses the next one
    squares.push_back(square(5, 5, 10));   // and the one after
    squares.push_back(square(12, 12, 10)); // its box touches only the second's
    squares.push_back(square(1, 1, 2));    // inside the first: its box overlaps, it does not cross
    squares.push_back(square(50, 50, 5));  // apart from all
    AddToGroup(*group, squares);
    int open = -1, overlapping = -1;
    auto contours = document.ContoursFromGroup(group.get(), false, true, true, &open, &overlapping);
    ASSERT_TRUE(contours);
    EXPECT_EQ(open, 0);
    // Contours are counted, not crossings. First and second cross between 5 and 10, second and
    // third between 12 and 15. That is two pairs, but the second square counts once, giving 3 and
    // not 4.
    EXPECT_EQ(overlapping, 3);
}

TEST_F(DocumentWithLayer, RotarySetupFromTheJobsParameters)
{
    double diameter = 0;
    bool onSurface = true, axisIsX = false, mayChange = false;
    // With no wrap parameters set the job is not rotary, and the call says so by returning false.
    EXPECT_FALSE(document.GetRotarySetup(diameter, onSurface, axisIsX, mayChange));
    // A reference to the document's own list, so each later Set call changes what GetRotarySetup
    // reads.
    utParameterList& p = *document.GetJobParameters();
    p.SetInt("WrapAxis", 1);
    p.SetDouble("WrapDiameter", 2.0);
    // The diameter is stored in inches here and comes back in millimetres: 2.0 * 25.4 = 50.8.
    p.SetBool("WrapInMM", false);
    p.SetBool("WrapZOnSurface", true);
    ASSERT_TRUE(document.GetRotarySetup(diameter, onSurface, axisIsX, mayChange));
    EXPECT_DOUBLE_EQ(diameter, 50.8);
    EXPECT_TRUE(onSurface);
    EXPECT_TRUE(axisIsX);
    EXPECT_TRUE(mayChange);
    // A diameter of zero falls back to the block: its width of 2500 is taken as the circumference,
    // so the diameter is 2500 / pi, about 795.77. The inch setting is still in force but does not
    // scale this value.
    p.SetDouble("WrapDiameter", 0.0);
    ASSERT_TRUE(document.GetRotarySetup(diameter, onSurface, axisIsX, mayChange));
    EXPECT_NEAR(diameter, 2500 / M_PI, 1e-9); // the block's width around
}
