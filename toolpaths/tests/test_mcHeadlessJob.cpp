// The windowless job: the toolpath storage of a real job file, previews that follow the manager,
// selection of a toolpath's vectors, contours of a group and the rotary setup.
#include "toolpaths/mcHeadlessJob.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "foundation/files/utSSFile.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace fs = std::filesystem;

namespace {

std::unique_ptr<mcToolpath> Make(const std::string& name, const std::string& form = "uiProfileMachineForm")
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    auto t = std::make_unique<mcToolpath>(name, std::make_unique<mcEndMillTool>(data), mcToolpathPosData(), nullptr);
    testmoves::HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    m.Line(7, {10, 0, 6}, {10, 0, -2});
    m.Line(3, {10, 0, -2}, {20, 0, -2});
    m.Point(10, {0, 0, 20});
    t->SetMoves(m.Take(), m.Length());
    t->SetString("EditingDialog", form);
    return t;
}

std::vector<uint8_t> StreamOf(mcToolpathManager& manager)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    manager.Serialize(ar);
    return stream.Bytes();
}

std::vector<std::string> Names(const mcToolpathManager& manager)
{
    std::vector<std::string> names;
    for (int i = 0; i < manager.GetCount(); ++i)
        names.push_back(manager.GetToolpath(i)->GetName());
    return names;
}

class HeadlessJob : public ::testing::Test {
protected:
    HeadlessJob()
    {
        block.SetBlock(true, 2500, 1200, 20, 0, {0, 0}, 0);
        folder = testsupport::FreshFolder("headless_job");
    }
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, {}}};
    mcToolpathManager manager;
    mcHeadlessJob job{&manager};
    fs::path folder;
};

TEST_F(HeadlessJob, ToolpathsAndTilingGoThroughARealJobFile)
{
    manager.Add(Make("A"));
    manager.Add(Make("B"));
    manager.Add(Make("C"));
    manager.GetDicedPanelManager(true)->Rebuild(1000, 1000, 0, mcDicedBorders());
    const auto stream = StreamOf(manager);
    const std::string path = (folder / "job.kjb3d").string();
    ASSERT_TRUE(job.SaveToolpaths(path, true)) << job.GetLastError();
    ASSERT_TRUE(IsCompoundFile(path));

    mcToolpathManager other;
    mcHeadlessJob reader(&other);
    ASSERT_TRUE(reader.OpenToolpaths(path)) << reader.GetLastError();
    EXPECT_EQ(Names(other), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(StreamOf(other), stream); // written, read and written again: the same bytes
    EXPECT_EQ(reader.GetJobPath(), path);
}

TEST_F(HeadlessJob, AJobWithout3dDataLeavesOutThe3dToolpathsForThatSaveOnly)
{
    manager.Add(Make("A"));
    manager.Add(Make("Rough", "uiRoughMachineForm"));
    manager.Add(Make("Finish", "uiFinishMachineForm"));
    const std::string path = (folder / "flat.kjb3d").string();
    ASSERT_TRUE(job.SaveToolpaths(path, false));
    EXPECT_FALSE(manager.GetSaveFilter()); // put back after the save
    mcToolpathManager other;
    mcHeadlessJob reader(&other);
    ASSERT_TRUE(reader.OpenToolpaths(path));
    EXPECT_EQ(Names(other), (std::vector<std::string>{"A"}));
}

TEST_F(HeadlessJob, ARefusedStreamKeepsTheJobsToolpaths)
{
    manager.Add(Make("kept"));
    const std::string path = (folder / "damaged.kjb3d").string();
    {
        utSSFile file;
        const unsigned mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
        ASSERT_TRUE(file.Create(path, mode));
        ASSERT_TRUE(file.CreateStorage("Toolpaths", true, mode));
        CompoundStreamFile stream;
        ASSERT_TRUE(file.CreateStream("ToolpathData", stream, mode));
        const int32_t head[] = {9, 1};
        stream.Write(head, sizeof head);
        stream.Close();
        file.CloseStorage();
        ASSERT_TRUE(file.Close());
    }
    EXPECT_FALSE(job.OpenToolpaths(path));
    EXPECT_EQ(job.GetLastError(), "mcToolpathManager::Serialize - wrong version");
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"kept"}));

    EXPECT_FALSE(job.OpenToolpaths((folder / "missing.kjb3d").string()));
    EXPECT_FALSE(job.GetLastError().empty());
}

TEST_F(HeadlessJob, PreviewsFollowTheirToolpath)
{
    auto t = Make("A");
    const GUID id = t->GetId();
    manager.Add(std::move(t));
    auto contours = std::make_unique<kdContourGroup>();
    contours->AddContour(contourtest::UnitSquare());
    ASSERT_TRUE(job.SetToolpathPreview(std::move(contours), id, kcCadToolpathPreview::Plain, 6, true, true));
    ASSERT_TRUE(job.FindToolpathPreview(id));
    job.GetLayerManager()->GetToolpathPreviewLayer(false)->SetVisible(false);
    EXPECT_FALSE(job.FindToolpathPreview(id)); // hidden layer: none
    job.GetLayerManager()->GetToolpathPreviewLayer(false)->SetVisible(true);

    manager.Remove(id); // the job watches the manager
    EXPECT_FALSE(job.FindToolpathPreview(id));
    EXPECT_TRUE(job.GetLayerManager()->GetToolpathPreviewLayer(false)->GetObjects().IsEmpty());
}

TEST_F(HeadlessJob, MakingAToolpathCurrentSelectsItsVectors)
{
    job.Activate();
    kcCadLayer* layer = job.GetLayerManager()->GetActiveLayer();
    auto square = std::make_unique<kcCadContour>(contourtest::UnitSquare());
    kcCadContour* drawn = square.get();
    ASSERT_TRUE(layer->AddObject(std::move(square), false));
    auto vectors = std::make_unique<keEntityGroup>();
    vectors->AddGuid(drawn->GetId());
    auto t = std::make_unique<mcToolpath>("A", nullptr, mcToolpathPosData(), std::move(vectors));
    manager.Add(std::move(t));
    manager.Add(Make("B"));
    bool selectionMode = false;
    EXPECT_FALSE(job.IsSelectToolActive(selectionMode));

    manager.SetCurrent(0, true);
    EXPECT_TRUE(drawn->IsSelected());
    EXPECT_EQ(job.GetSelection().GetCount(), 1u);
    EXPECT_TRUE(job.IsSelectToolActive(selectionMode));
    EXPECT_EQ(GetActiveToolpathDocument(), &job);

    job.GetLayerManager()->SetActiveSheet(0);
    SetToolpathActiveSheet(manager.GetToolpath(1));
    EXPECT_TRUE(manager.GetToolpath(1)->HasActiveSheet());
    EXPECT_EQ(manager.GetToolpath(1)->GetActiveSheet(), 0);
}

TEST_F(HeadlessJob, ContoursOfAGroupAreJoinedAndCounted)
{
    kcCadLayer* layer = job.GetLayerManager()->GetActiveLayer();
    auto group = std::make_unique<keEntityGroup>();
    // Two halves of an outline meeting within the join tolerance, and an open line apart.
    std::vector<std::unique_ptr<kdContour>> pieces;
    pieces.push_back(contourtest::Polyline({{0, 0}, {10, 0}, {10, 10}}));
    pieces.push_back(contourtest::Polyline({{10, 10.005}, {0, 10}, {0, 0}}));
    pieces.push_back(contourtest::Polyline({{50, 0}, {60, 0}}));
    for (auto& contour : pieces) {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        group->AddGuid(object->GetId());
        layer->AddObject(std::move(object), false);
    }
    int open = -1, overlapping = -1;
    auto contours = job.ContoursFromGroup(group.get(), false, true, true, &open, &overlapping);
    ASSERT_TRUE(contours);
    EXPECT_EQ(contours->GetCount(), 2);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(overlapping, 0);
    EXPECT_EQ(job.FindGroupLayer(group.get(), false), layer);

    // Asked interactively, a "No" to going on with open vectors gives nothing.
    RecordingMessageHandler answers;
    answers.QueueAnswer(IDNO);
    testsupport::ScopedMessageHandler handler(&answers);
    EXPECT_FALSE(job.ContoursFromGroup(group.get(), true, true, false, nullptr, nullptr));
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].flags & MB_YESNO, unsigned{MB_YESNO});
    keEntityGroup empty;
    EXPECT_FALSE(job.ContoursFromGroup(&empty, false, true, true, nullptr, nullptr));
}

TEST_F(HeadlessJob, OverlappingContoursAreCountedOnceEach)
{
    kcCadLayer* layer = job.GetLayerManager()->GetActiveLayer();
    auto group = std::make_unique<keEntityGroup>();
    auto square = [](double x0, double y0, double side) {
        return contourtest::Polyline({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}});
    };
    std::vector<std::unique_ptr<kdContour>> squares;
    squares.push_back(square(0, 0, 10));   // crosses the next one
    squares.push_back(square(5, 5, 10));   // and the one after
    squares.push_back(square(12, 12, 10)); // its box touches only the second's
    squares.push_back(square(1, 1, 2));    // inside the first: its box overlaps, it does not cross
    squares.push_back(square(50, 50, 5));  // apart from all
    for (auto& contour : squares) {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        group->AddGuid(object->GetId());
        layer->AddObject(std::move(object), false);
    }
    int open = -1, overlapping = -1;
    auto contours = job.ContoursFromGroup(group.get(), false, true, true, &open, &overlapping);
    ASSERT_TRUE(contours);
    EXPECT_EQ(open, 0);
    EXPECT_EQ(overlapping, 3);
}

TEST_F(HeadlessJob, RotarySetupFromTheJobsParameters)
{
    double diameter = 0;
    bool onSurface = true, axisIsX = false, mayChange = false;
    EXPECT_FALSE(job.GetRotarySetup(diameter, onSurface, axisIsX, mayChange));
    utParameterList& p = *job.GetJobParameters();
    p.SetInt("WrapAxis", 1);
    p.SetDouble("WrapDiameter", 2.0);
    p.SetBool("WrapInMM", false);
    p.SetBool("WrapZOnSurface", true);
    ASSERT_TRUE(job.GetRotarySetup(diameter, onSurface, axisIsX, mayChange));
    EXPECT_DOUBLE_EQ(diameter, 50.8);
    EXPECT_TRUE(onSurface);
    EXPECT_TRUE(axisIsX);
    EXPECT_TRUE(mayChange);
    p.SetDouble("WrapDiameter", 0.0);
    ASSERT_TRUE(job.GetRotarySetup(diameter, onSurface, axisIsX, mayChange));
    EXPECT_NEAR(diameter, 2500 / M_PI, 1e-9); // the block's width around
}

TEST(EditingDialogs, AFormWithoutAnEntryAnswersNoneAndEntriesDispatchByExactName)
{
    auto t = Make("A", "uiDrillForm");
    EXPECT_EQ(FindEditingDialog(t.get()), nullptr);
    int made = 0;
    mcEditingDialogEntry drill;
    drill.recalculate = [&](mcToolpath&, const mcToolpathPosData&, utProgressBar*) { return ++made, true; };
    ASSERT_TRUE(RegisterEditingDialog("uiDrillForm", drill));
    const mcEditingDialogEntry* entry = FindEditingDialog(t.get());
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->recalculate(*t, t->GetPosData(), nullptr));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(FindEditingDialog("uidrillform"), nullptr);
    EXPECT_TRUE(UnregisterEditingDialog("uiDrillForm"));
    EXPECT_EQ(FindEditingDialog(t.get()), nullptr);
    EXPECT_FALSE(RegisterEditingDialog("", {}));
}

} // namespace
