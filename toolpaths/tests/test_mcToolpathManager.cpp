// The toolpath manager: list order, slots, notifications, groups, names, copies, simulation and
// the job stream "ToolpathData".
#include "toolpaths/mcToolpathManager.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dDisplayList.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingGraphicsView.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

utAppHooks ModifiedHook(std::function<void()> modified)
{
    utAppHooks hooks;
    hooks.setActiveDocumentModified = std::move(modified);
    return hooks;
}

using testmoves::HandMadeMoves;

std::unique_ptr<mcTool> EndMill()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 2.0;
    data.m_stepover = 3.0;
    data.m_feedRate = 1000;
    data.m_plungeRate = 500;
    return std::make_unique<mcEndMillTool>(data);
}

HandMadeMoves Cut(float depth)
{
    HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    m.Line(7, {10, 0, 6}, {10, 0, depth});
    m.Line(3, {10, 0, depth}, {20, 0, depth});
    m.Line(8, {20, 0, depth}, {20, 0, 6});
    m.Point(10, {0, 0, 20});
    return m;
}

std::unique_ptr<mcToolpath> Make(const std::string& name, const GUID& group = GUID::Null(), float depth = -3)
{
    auto t = std::make_unique<mcToolpath>(name, EndMill(), mcToolpathPosData(), nullptr);
    const HandMadeMoves m = Cut(depth);
    t->SetMoves(m.Take(), m.Length());
    t->SetGroupId(group);
    return t;
}

std::vector<std::string> Names(const mcToolpathManager& manager)
{
    std::vector<std::string> names;
    for (int i = 0; i < manager.GetCount(); ++i)
        names.push_back(manager.GetToolpath(i)->GetName());
    return names;
}

// Every notification as a line.
class Log : public mcToolpathMonitor {
public:
    explicit Log(mcToolpathManager* m) : mcToolpathMonitor(m) {}
    void OnToolpathAdded(mcToolpath* t) override { Note("added", t); }
    void OnToolpathRemoved(mcToolpath* t) override { Note("removed", t); }
    void OnToolpathChanged(mcToolpath* t) override { Note("changed", t); }
    void OnCurrentChanged(mcToolpath* t) override { Note("current", t); }
    void OnToolpathMoved(mcToolpath* t, int from, int to) override
    {
        Note("moved", t);
        lines.back() += ' ';
        lines.back() += std::to_string(from);
        lines.back() += '>';
        lines.back() += std::to_string(to);
    }
    void OnToolpathsChanged() override { lines.emplace_back("list"); }
    std::vector<std::string> lines;

private:
    void Note(const char* what, const mcToolpath* t)
    {
        std::string line(what);
        line += ' ';
        line += t ? t->GetName() : std::string("none");
        lines.push_back(std::move(line));
    }
};

std::string Thrown(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class Manager : public ::testing::Test {
protected:
    Manager() { block.SetBlock(true, 2500, 1200, 20, 0, {0, 0}, 0); }
    std::vector<uint8_t> Store(mcToolpathManager& m)
    {
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        m.Serialize(ar);
        return stream.Bytes();
    }
    void Load(mcToolpathManager& m, const std::vector<uint8_t>& bytes)
    {
        MemoryArchiveStream stream(bytes);
        Archive ar(stream, Archive::Load);
        m.Serialize(ar);
    }
    int modified = 0;
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks job{{{}, [this] { return &block; }, {}}};
    testsupport::ScopedAppHooks app{ModifiedHook([this] { ++modified; })};
    mcToolpathManager manager;
    Log log{&manager};
};

TEST_F(Manager, NewToolpathsGoFirstThroughAddOrReplaceAndLastThroughAdd)
{
    ASSERT_TRUE(manager.Add(Make("A")));
    ASSERT_TRUE(manager.Add(Make("B")));
    EXPECT_EQ(manager.GetCurrent(), 1);
    ASSERT_TRUE(manager.AddOrReplace(Make("C"), false));
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(manager.GetCurrent(), 0);
    EXPECT_EQ(modified, 3);
    EXPECT_TRUE(k3dDisplayList::Get().Contains(manager.GetToolpath(0)));

    // A second toolpath of a listed id is refused.
    auto twin = Make("twin");
    twin->SetId(manager.GetToolpath(1)->GetId());
    EXPECT_FALSE(manager.Add(std::move(twin)));
    EXPECT_EQ(manager.GetCount(), 3);
    EXPECT_FALSE(manager.Add(nullptr));
}

TEST_F(Manager, AReplaceKeepsThePlaceAndColourAndSaysOnlyChanged)
{
    manager.Add(Make("A"));
    manager.Add(Make("B"));
    manager.Add(Make("C"));
    mcToolpath* old = manager.GetToolpath(1);
    old->SetSimulationColour(0x336699);
    old->SetUseSimulationColour(true);
    manager.RemoveAt(0); // frees slot 1
    ASSERT_EQ(old->GetSlotNumber(), 2);
    log.lines.clear();

    auto replacement = Make("B2");
    replacement->SetId(old->GetId());
    mcToolpath* added = replacement.get();
    ASSERT_TRUE(manager.AddOrReplace(std::move(replacement), false));
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"B2", "C"}));
    EXPECT_EQ(manager.GetCurrent(), 0);
    EXPECT_EQ(added->GetSlotNumber(), 1); // the lowest free, not the old one's
    EXPECT_EQ(added->GetSimulationColour(), 0x336699u);
    EXPECT_TRUE(added->GetUseSimulationColour());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"changed B2", "current B2", "list"}));
    EXPECT_TRUE(manager.ValidateSlotNumbers());
}

TEST_F(Manager, SlotsRunOutAtTheTwoHundredFiftySixth)
{
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(manager.Add(Make(std::to_string(i))));
    EXPECT_EQ(manager.GetToolpath(0)->GetSlotNumber(), 1);
    EXPECT_EQ(manager.GetToolpath(254)->GetSlotNumber(), 255);
    EXPECT_EQ(manager.GetToolpath(255)->GetSlotNumber(), 0);
    manager.RemoveAt(10); // slot 11 free again
    ASSERT_TRUE(manager.Add(Make("next")));
    EXPECT_EQ(manager.GetToolpath(255)->GetSlotNumber(), 11);
}

TEST_F(Manager, RemovingTheOnlyToolpathLeavesNoCurrent)
{
    manager.Add(Make("A"));
    log.lines.clear();
    EXPECT_TRUE(manager.Remove(manager.GetToolpath(0)->GetId()));
    EXPECT_EQ(manager.GetCurrent(), -1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"removed A", "current none", "list"}));
    EXPECT_FALSE(manager.Remove(GUID::Create()));
}

TEST_F(Manager, AGroupMemberReplacesItsGroupAfterTheFirstMember)
{
    const GUID group = GUID::Create();
    manager.Add(Make("X"));
    manager.Add(Make("G1", group));
    manager.Add(Make("Y"));
    manager.Add(Make("G2", group));
    manager.GetToolpath(1)->SetSimulationColour(0x111111);
    manager.GetToolpath(3)->SetSimulationColour(0x222222);
    manager.GetToolpath(3)->SetUseSimulationColour(true);
    log.lines.clear();

    auto fresh = Make("G3", group);
    mcToolpath* kept = fresh.get();
    ASSERT_TRUE(manager.AddOrReplace(std::move(fresh), true));
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"X", "G3", "Y"}));
    EXPECT_EQ(kept->GetSimulationColour(), 0x222222u); // the last removed member's
    EXPECT_TRUE(kept->GetUseSimulationColour());
    EXPECT_EQ(manager.GetCurrentToolpath(), kept);
    EXPECT_EQ(manager.CountGroupMembers(group), 1);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"added G3", "list", "removed G1", "removed G2", "list"}));
}

TEST_F(Manager, OrderMovesTellTheirIndexes)
{
    manager.Add(Make("A"));
    manager.Add(Make("B"));
    manager.Add(Make("C"));
    log.lines.clear();
    EXPECT_TRUE(manager.MoveToolpath(manager.GetToolpath(0), 2));
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(manager.GetCurrent(), 2);
    EXPECT_TRUE(manager.MoveCurrentUp());
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(manager.GetCurrent(), 1);
    EXPECT_FALSE(manager.MoveToolpath(manager.GetToolpath(0), 3));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"moved A 0>2", "current A", "moved A 2>1", "list"}));
}

TEST_F(Manager, UniqueNamesCountOnFromTheNamesOwnNumber)
{
    manager.Add(Make("Profile [4]"));
    manager.Add(Make("Pocket [1]"));
    struct Case {
        const char* name;
        const char* unique;
    };
    for (const Case c : {Case{"Profile [3]", "Profile [5]"}, Case{"Pocket", "Pocket [2]"}, Case{"Drill", "Drill [1]"},
                         Case{"Profile[3]", "Profile [5]"}, Case{"Vee[2]", "Vee [3]"}, Case{"[7]", " [8]"},
                         Case{"Odd [x]", "Odd [x] [1]"}}) {
        auto t = Make(c.name);
        t->SetString("mcBaseToolpathName", c.name);
        manager.MakeUniqueName(t.get());
        EXPECT_EQ(t->GetName(), c.unique) << c.name;
        EXPECT_EQ(t->GetString("mcBaseToolpathName", "", false), c.unique) << c.name;
    }
    EXPECT_TRUE(manager.NameExists("PROFILE [4]"));
}

TEST_F(Manager, PreviewsFindTheirToolpathOnlyWhileListed)
{
    testsupport::ScopedToolpathHooks lookup(manager.LookupHooks());
    auto t = Make("A");
    const GUID id = t->GetId();
    kcCadToolpathPreview preview(id, std::make_unique<kdContourGroup>(), kcCadToolpathPreview::Plain, 6, true, true);
    EXPECT_EQ(preview.GetToolpath(), nullptr);
    manager.Add(std::move(t));
    EXPECT_EQ(preview.GetToolpath(), static_cast<mcIToolpath*>(manager.GetToolpath(0)));
    manager.Remove(id);
    EXPECT_EQ(preview.GetToolpath(), nullptr);
}

// ---- copies and simulation -------------------------------------------------------------------

class DepthOutput : public mcToolpathOutput {
public:
    explicit DepthOutput(bool accept, double& lowest) : m_accept(accept), m_lowest(lowest) {}
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return m_accept; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& m, bool, const mcTool*) override
    {
        m_lowest = std::min(m_lowest, m.z);
        return true;
    }
    bool End() override { return true; }

private:
    bool m_accept;
    double& m_lowest;
};

TEST_F(Manager, SimulationOfADepthLimitedCopyAnswersWhatTheCopyGave)
{
    manager.Add(Make("A", GUID::Null(), -8));
    mcToolpath* original = manager.GetToolpath(0);
    original->SetDouble("_SimulationMinZ", -2.0);
    bool accept = true;
    double lowest = 1e9;
    testsupport::ScopedHooks<mcSimulationOutputFactory, &InstallSimulationOutputFactory> factory(
        [&](mcToolpath&, cmMeshModel*, k3dIGraphicsView*) {
            return std::unique_ptr<mcToolpathOutput>(std::make_unique<DepthOutput>(accept, lowest));
        });
    EXPECT_TRUE(manager.SimulateToolpath(0, nullptr, nullptr, 0));
    EXPECT_DOUBLE_EQ(lowest, -2.0); // the copy was cut at the limit
    double listedLowest = 1e9;
    DepthOutput listed(true, listedLowest);
    original->Output(&listed, true, nullptr);
    EXPECT_DOUBLE_EQ(listedLowest, -8.0); // the listed toolpath is untouched

    accept = false; // the copy's simulation fails: so does the call
    EXPECT_FALSE(manager.SimulateToolpath(0, nullptr, nullptr, 0));
    EXPECT_FALSE(manager.SimulateToolpath(5, nullptr, nullptr, 0));
}

TEST_F(Manager, DuplicatesAreDeepCopies)
{
    auto t = Make("A");
    t->SetNotes("note");
    auto copy = mcToolpathManager::DuplicateToolpath(t.get());
    auto* read = dynamic_cast<mcToolpath*>(copy.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), "A");
    EXPECT_EQ(read->GetId(), t->GetId());
    EXPECT_EQ(read->GetNotes(), "note");
    ASSERT_EQ(read->GetMovesLength(), t->GetMovesLength());
    EXPECT_NE(read->GetMoves(), t->GetMoves());
    EXPECT_EQ(std::memcmp(read->GetMoves(), t->GetMoves(), t->GetMovesLength()), 0);
    // The copy stores exactly as the original: the moves read in place sit between copied fields.
    const auto stored = [](const SerialObject* object) {
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        ar.WriteObject(object);
        return stream.Bytes();
    };
    EXPECT_EQ(stored(read), stored(t.get()));
    EXPECT_EQ(mcToolpathManager::DuplicateToolpath(nullptr), nullptr);
}

TEST_F(Manager, HidingAllPumpsMessagesAndStopsAtTheApplicationsEnd)
{
    manager.Add(Make("A"));
    manager.Add(Make("B"));
    int pumped = 0, quits = 0;
    utAppHooks pumping;
    pumping.pumpMessages = [&] { return ++pumped, false; };
    pumping.postQuit = [&] { ++quits; };
    testsupport::ScopedAppHooks pump(pumping);
    const auto redraws = k3dDisplayList::Get().GetRedrawCount();
    manager.HideAll();
    EXPECT_EQ(manager.CountVisible(), 0);
    EXPECT_EQ(pumped, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(k3dDisplayList::Get().GetRedrawCount(), redraws + 1);
    manager.HideAll(); // none visible: nothing more
    EXPECT_EQ(pumped, 1);

    manager.SetAllVisible(true, false, 1);
    EXPECT_TRUE(manager.GetToolpath(0)->IsVisible());
    EXPECT_FALSE(manager.GetToolpath(1)->IsVisible());
}

// ---- the job stream --------------------------------------------------------------------------

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TEST_F(Manager, TheStreamLaysOutVersionCountObjectsCurrentSlotsAndTiling)
{
    manager.Add(Make("A"));
    manager.Add(Make("B"));
    manager.Add(Make("C"));
    manager.SetCurrent(1, false);
    manager.GetDicedPanelManager(true)->Rebuild(1000, 1000, 0, mcDicedBorders());
    const auto bytes = Store(manager);

    // The toolpaths alone, as the archive writes them, sit between the count and the current index.
    MemoryArchiveStream objects;
    {
        Archive ar(objects, Archive::Store);
        for (int i = 0; i < 3; ++i)
            ar.WriteObject(manager.GetToolpath(i));
    }
    const size_t n = objects.Bytes().size();
    EXPECT_EQ(Int32At(bytes, 0), 3);
    EXPECT_EQ(Int32At(bytes, 4), 3);
    EXPECT_TRUE(std::equal(objects.Bytes().begin(), objects.Bytes().end(), bytes.begin() + 8));
    EXPECT_EQ(Int32At(bytes, 8 + n), 1);
    EXPECT_TRUE(std::equal(manager.GetSlotTable(), manager.GetSlotTable() + 256, bytes.begin() + 12 + n));
    const std::string tag = "mcDicedPanelManager";
    EXPECT_TRUE(std::equal(tag.begin(), tag.end(), bytes.begin() + 12 + n + 256 + 6));

    // Read into another job and written again: the same bytes.
    mcToolpathManager other;
    Load(other, bytes);
    EXPECT_EQ(Names(other), Names(manager));
    EXPECT_EQ(other.GetCurrent(), 1);
    ASSERT_TRUE(other.GetDicedPanelManager(false));
    EXPECT_EQ(other.GetDicedPanelManager(false)->GetPanelCount(), 6);
    EXPECT_EQ(Store(other), bytes);

    auto newer = bytes;
    newer[0] = 4;
    mcToolpathManager refused;
    EXPECT_EQ(Thrown([&] { Load(refused, newer); }), "mcToolpathManager::Serialize - wrong version");
    EXPECT_EQ(refused.GetCount(), 0);
}

TEST_F(Manager, ASaveFilterThatDropsTheCurrentToolpathStoresCurrentZero)
{
    manager.Add(Make("A"));
    manager.Add(Make("Rough"));
    manager.Add(Make("B"));
    manager.GetToolpath(1)->SetString("EditingDialog", "uiRoughMachineForm");
    manager.SetCurrent(2, false);
    manager.SetSaveFilter(&mcToolpathManager::KeepWithout3dData);
    auto bytes = Store(manager);
    mcToolpathManager read;
    Load(read, bytes);
    EXPECT_EQ(Names(read), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(read.GetCurrent(), 1); // B's place among those written

    manager.SetCurrent(1, false);
    bytes = Store(manager);
    mcToolpathManager dropped;
    Load(dropped, bytes);
    EXPECT_EQ(dropped.GetCurrent(), 0);
}

TEST_F(Manager, AnOldStreamWithoutSlotsIsRepairedKeepingUniqueNumbers)
{
    // Version 1: count, toolpaths, current; the stored numbers 7, 7 and 3.
    MemoryArchiveStream stream;
    std::vector<std::unique_ptr<mcToolpath>> written;
    {
        Archive ar(stream, Archive::Store);
        ar << int32_t{1} << int32_t{3};
        for (int n : {7, 7, 3}) {
            written.push_back(Make(std::to_string(n)));
            written.back()->SetSlotNumber(n);
            ar.WriteObject(written.back().get());
        }
        ar << int32_t{0};
    }
    mcToolpathManager old;
    Load(old, stream.Bytes());
    ASSERT_EQ(old.GetCount(), 3);
    EXPECT_TRUE(old.ValidateSlotNumbers());
    std::vector<int> numbers;
    for (int i = 0; i < 3; ++i)
        numbers.push_back(old.GetToolpath(i)->GetSlotNumber());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));

    // A table that disagrees with the numbers: the unique ones hold, the others move.
    old.GetToolpath(0)->SetSlotNumber(9);
    old.GetToolpath(1)->SetSlotNumber(9);
    old.SetCurrent(0, false);
    EXPECT_FALSE(old.ValidateSlotNumbers());
    numbers.clear();
    for (int i = 0; i < 3; ++i)
        numbers.push_back(old.GetToolpath(i)->GetSlotNumber());
    EXPECT_EQ(numbers, (std::vector<int>{9, 1, 3}));
    EXPECT_TRUE(old.ValidateSlotNumbers());
}

// Damage anywhere in the stream is refused with a text and leaves the job's list as it was.
TEST_F(Manager, DamagedStreamsLeaveNoHalfReadToolpath)
{
    manager.Add(Make("A"));
    manager.Add(Make("B"));
    manager.GetDicedPanelManager(true);
    const auto bytes = Store(manager);
    auto withCount = [&](int32_t count) {
        auto copy = bytes;
        std::memcpy(copy.data() + 4, &count, 4);
        return copy;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
    };
    const std::vector<Case> cases = {
        {"negative count", withCount(-1)},
        {"count beyond the objects", withCount(3)},
        {"slot table cut short", {bytes.begin(), bytes.end() - 300}},
        {"record cut short", {bytes.begin(), bytes.begin() + 200}},
    };
    for (const Case& c : cases) {
        mcToolpathManager job;
        job.Add(Make("kept"));
        EXPECT_FALSE(Thrown([&] { Load(job, c.stream); }).empty()) << c.what;
        EXPECT_EQ(Names(job), (std::vector<std::string>{"kept"})) << c.what;
        EXPECT_EQ(job.GetDicedPanelManager(false), nullptr) << c.what;
    }
    // Every cut of the stream is refused the same way.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        mcToolpathManager job;
        EXPECT_FALSE(Thrown([&] { Load(job, {bytes.begin(), bytes.begin() + cut}); }).empty()) << cut;
        EXPECT_EQ(job.GetCount(), 0) << cut;
    }
    EXPECT_EQ(Thrown([&] {
                  mcToolpathManager job;
                  Load(job, withCount(-1));
              }),
              "mcToolpathManager::Serialize - bad list");
}

} // namespace

namespace {

TEST_F(Manager, DepthsBelowTheMaterialAreListedInOneMessage)
{
    manager.Add(Make("Shallow", GUID::Null(), -5));
    manager.Add(Make("Through", GUID::Null(), -25)); // the block is 20 thick from Z 0 down
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler(&boxes);
    manager.CheckDepthsAgainstMaterial(false);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const std::string& text = boxes.Boxes()[0].text;
    EXPECT_NE(text.find("20.000"), std::string::npos) << text;
    EXPECT_NE(text.find("Through cuts 25.000 mm"), std::string::npos) << text;
    EXPECT_EQ(text.find("Shallow"), std::string::npos) << text;

    boxes.Clear();
    manager.CheckDepthsAgainstMaterial(true); // the notice only
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text.find("Through"), std::string::npos);
}

} // namespace

namespace {

TEST_F(Manager, TheTilingIsMadeAtTheBlocksSizeAndKeptWhileWorking)
{
    EXPECT_EQ(manager.GetDicedPanelManager(false), nullptr);
    mcDicedPanelManager* tiling = manager.GetDicedPanelManager(true);
    ASSERT_TRUE(tiling);
    EXPECT_EQ(tiling->GetPanelCount(), 1);
    double w = 0, h = 0;
    int mode = -1;
    tiling->GetTileSettings(w, h, mode);
    EXPECT_EQ(w, 2500);
    EXPECT_EQ(h, 1200);
    EXPECT_EQ(mode, 0);
    {
        utWorkingFlag busy;
        manager.ResetDicedPanelManager();
        EXPECT_EQ(manager.GetDicedPanelManager(false), tiling);
    }
    manager.ResetDicedPanelManager();
    EXPECT_EQ(manager.GetDicedPanelManager(false), nullptr);
}

} // namespace
