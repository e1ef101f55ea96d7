#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpathOutput.h"
#include "tools/mcTool.h"

namespace {

// A toolpath as the walk sees it: a buffer made by the writers, position data, a tool.
class FakeToolpath : public mcToolpathWalkSource {
public:
    std::vector<uint8_t> moves;
    mcToolpathPosData pos;
    bool rotary = false;
    std::unique_ptr<mcTool> tool = std::make_unique<mcTool>();

    const uint8_t* GetWalkMoves() const override { return moves.empty() ? nullptr : moves.data(); }
    bool IsRotaryWalk() const override { return rotary; }
    const mcToolpathPosData& GetWalkPosData() const override { return pos; }
    bool SetOutputInfo(mcToolpathInfo& info) const override { return info.SetFrom("Path", "notes", pos, tool.get()); }
};

// An output that records what it is asked and handed.
class RecordingOutput : public mcToolpathOutput {
public:
    std::set<int32_t> features;
    std::vector<int32_t> asked;
    std::vector<mcOutputMove> moves;
    std::vector<bool> firstRapid;
    size_t refuseAt = size_t(-1); // the index of the move Move answers false to

    bool Supports(int32_t feature) override
    {
        asked.push_back(feature);
        return features.count(feature) > 0;
    }
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return true; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& move, bool first, const mcTool*) override
    {
        moves.push_back(move);
        firstRapid.push_back(first);
        return moves.size() - 1 != refuseAt;
    }
    bool End() override { return true; }

    std::vector<int32_t> Kinds() const
    {
        std::vector<int32_t> kinds;
        for (const mcOutputMove& m : moves)
            kinds.push_back(m.kind);
        return kinds;
    }
};

// Builds a buffer with the writers: size pass, then write pass.
class Builder {
public:
    template <class Write> Builder& add(Write write)
    {
        steps.emplace_back(write);
        return *this;
    }
    std::vector<uint8_t> build() const
    {
        int32_t length = 0;
        for (const auto& s : steps)
            length += s(nullptr, length);
        std::vector<uint8_t> buffer(length);
        int32_t at = 0;
        for (const auto& s : steps)
            at += s(buffer.data(), at);
        EXPECT_TRUE(IsValidMoveBuffer(buffer.data(), length));
        return buffer;
    }
    Builder& point(int32_t type, float x, float y, float z)
    {
        return add([=](uint8_t* b, int32_t o) { return WritePointRecord(type, x, y, z, b, o); });
    }
    Builder& line(int32_t type, float sx, float sy, float sz, float ex, float ey, float ez)
    {
        return add([=](uint8_t* b, int32_t o) { return WriteLineRecord(type, sx, sy, sz, ex, ey, ez, b, o); });
    }
    // A clockwise half circle from (x, 0) to (x + 10, 0) as an arc header and 5 feeds.
    Builder& arc(float x, float z)
    {
        add([=](uint8_t* b, int32_t o) {
            return WriteArcRecord(mrArc, x, 0, z, x + 10, 0, z, b, o, 5, -1, x + 5, 0, z, x + 5, 5, z, 180, 5);
        });
        for (int i = 0; i < 5; ++i)
            line(mrFeed, x + 2 * i, 0, z, x + 2 * i + 2, 0, z);
        return *this;
    }
    std::vector<std::function<int32_t(uint8_t*, int32_t)>> steps;
};

// Start, rapid, plunge, an arc, a run end and start, a feed, a retract, a rapid, a plunge, a
// feed, end.
std::vector<uint8_t> TwoCuts()
{
    return Builder()
        .point(mrStart, 0, 0, 20)
        .line(mrRapid, 0, 0, 20, 0, 0, 6)
        .line(mrPlunge, 0, 0, 6, 0, 0, -1)
        .arc(0, -1)
        .point(mrRunEnd, 10, 0, -1)
        .point(mrRunStart, 10, 0, -1)
        .line(mrFeed, 10, 0, -1, 20, 0, -1)
        .line(mrRetract, 20, 0, -1, 20, 0, 6)
        .line(mrRapid, 20, 0, 6, 30, 0, 6)
        .line(mrPlunge, 30, 0, 6, 30, 0, -2)
        .line(mrFeed, 30, 0, -2, 40, 0, -2)
        .point(mrEnd, 40, 0, -2)
        .build();
}

} // namespace

TEST(ToolpathOutput, ArcsGoWholeOrAsFeedsAndMarkersNeverReachMove)
{
    testsupport::ScopedUnits units(true);
    FakeToolpath path;
    path.moves = TwoCuts();
    RecordingOutput plain;
    EXPECT_TRUE(mcWalkToolpath(path, &plain, nullptr));
    EXPECT_EQ(plain.asked, (std::vector<int32_t>{ofArcs, ofRotary, ofRapidPlungeToStartZ, ofTapeSplitting}));
    EXPECT_EQ(plain.Kinds(), (std::vector<int32_t>{omRapid, omPlunge, omFeed, omFeed, omFeed, omFeed, omFeed, omFeed,
                                                   omRetract, omRapid, omPlunge, omFeed}));
    EXPECT_EQ(plain.moves[6].x, 10.0); // the last feed of the arc
    EXPECT_EQ(plain.moves[7].x, 20.0);

    RecordingOutput arcs;
    arcs.features = {ofArcs};
    EXPECT_TRUE(mcWalkToolpath(path, &arcs, nullptr));
    EXPECT_EQ(arcs.Kinds(),
              (std::vector<int32_t>{omRapid, omPlunge, omArcClockwise, omFeed, omRetract, omRapid, omPlunge, omFeed}));
    const mcOutputMove& arc = arcs.moves[2];
    EXPECT_EQ(arc.x, 10.0);
    EXPECT_EQ(arc.arcStartX, 0.0);
    EXPECT_EQ(arc.arcCentreX, 5.0);
    EXPECT_EQ(arc.arcMidY, 5.0);
    EXPECT_EQ(arc.arcRadius, 5.0);
    EXPECT_EQ(arc.arcSweep, 180.0);
    EXPECT_EQ(arc.factor, 1.0);
    // Only the first rapid of the walk is flagged, and every walk flags its own.
    EXPECT_EQ(arcs.firstRapid, (std::vector<bool>{true, false, false, false, false, false, false, false}));
    RecordingOutput again;
    EXPECT_TRUE(mcWalkToolpath(path, &again, nullptr));
    EXPECT_TRUE(again.firstRapid[0]);
}

TEST(ToolpathOutput, RotaryMovesCarryTheirAngles)
{
    testsupport::ScopedUnits units(true);
    FakeToolpath path;
    path.rotary = true;
    std::vector<uint8_t> b(32 + 40 + 32 + 32);
    int32_t at = WritePointRecord(mrStart, 0, 0, 20, b.data(), 0);
    at += WriteLineRecord(mrRotaryRapid, 0, 0, 20, 5, 0, 20, b.data(), at);
    WriteMoveField(b.data() + 32, mcMoveField::Size, kRotaryRecordSize);
    WriteMoveField(b.data() + 32, mcMoveField::AStart, 10.0f);
    WriteMoveField(b.data() + 32, mcMoveField::AEnd, 90.0f);
    at += 8;
    at += WriteLineRecord(mrRapid, 5, 0, 20, 9, 0, 20, b.data(), at);
    WritePointRecord(mrEnd, 9, 0, 20, b.data(), at);
    ASSERT_TRUE(IsValidMoveBuffer(b.data(), static_cast<int64_t>(b.size())));
    path.moves = b;

    RecordingOutput flat; // no rotary support: refused before any move
    mcToolpathOutputState cursor(&path, &flat, nullptr);
    EXPECT_TRUE(cursor.m_failed);
    EXPECT_FALSE(mcWalkToolpath(path, &flat, &cursor));
    EXPECT_FALSE(mcWalkToolpath(path, &flat, nullptr));
    EXPECT_TRUE(flat.moves.empty());

    RecordingOutput rotary;
    rotary.features = {ofRotary};
    EXPECT_TRUE(mcWalkToolpath(path, &rotary, nullptr));
    ASSERT_EQ(rotary.moves.size(), 2u);
    EXPECT_EQ(rotary.moves[0].a, 90.0);
    EXPECT_EQ(rotary.moves[1].a, 0.0); // a plain rapid has no A

    path.rotary = false; // the same buffer in a flat toolpath: A stays 0
    RecordingOutput plain;
    EXPECT_TRUE(mcWalkToolpath(path, &plain, nullptr));
    EXPECT_EQ(plain.moves[0].a, 0.0);
}

TEST(ToolpathOutput, RapidPlungesToTheStartHeight)
{
    testsupport::ScopedUnits units(true);
    FakeToolpath path; // safe height 6
    path.pos.SetStartZGap(2);
    struct Case {
        const char* what;
        bool ability;
        float fromX, fromZ, toZ;
        std::vector<int32_t> kinds;
        std::vector<double> zs;
    } cases[] = {
        {"below the start height", true, 0, 6, -3, {omRapid, omPlunge}, {2, -3}},
        {"ending above the start height", true, 0, 6, 3, {omRapid}, {3}},
        {"without the ability", false, 0, 6, -3, {omPlunge}, {-3}},
        {"not vertical", true, 1, 6, -3, {omPlunge}, {-3}},
        {"starting below the start height", true, 0, 1, -3, {omPlunge}, {-3}},
    };
    for (const Case& c : cases) {
        path.moves = Builder()
                         .point(mrStart, 0, 0, 6)
                         .line(mrPlunge, c.fromX, 0, c.fromZ, 0, 0, c.toZ)
                         .point(mrEnd, 0, 0, c.toZ)
                         .build();
        RecordingOutput out;
        if (c.ability)
            out.features = {ofRapidPlungeToStartZ};
        EXPECT_TRUE(mcWalkToolpath(path, &out, nullptr)) << c.what;
        EXPECT_EQ(out.Kinds(), c.kinds) << c.what;
        std::vector<double> zs;
        for (const mcOutputMove& m : out.moves)
            zs.push_back(m.z);
        EXPECT_EQ(zs, c.zs) << c.what;
        // The split's rapid is the walk's first.
        EXPECT_EQ(out.firstRapid[0], c.kinds[0] == omRapid) << c.what;
    }
    // With the safe height not above the start height there is nothing to split.
    path.pos.SetStartZGap(6);
    path.moves = Builder().point(mrStart, 0, 0, 6).line(mrPlunge, 0, 0, 6, 0, 0, -3).point(mrEnd, 0, 0, -3).build();
    RecordingOutput out;
    out.features = {ofRapidPlungeToStartZ};
    EXPECT_TRUE(mcWalkToolpath(path, &out, nullptr));
    EXPECT_EQ(out.Kinds(), std::vector<int32_t>{omPlunge});
}

TEST(ToolpathOutput, OneMoveAtATime)
{
    testsupport::ScopedUnits units(true);
    const std::vector<uint8_t> rapidThenArc =
        Builder().point(mrStart, 0, 0, 20).line(mrRapid, 0, 0, 20, 0, 0, -1).arc(0, -1).point(mrEnd, 10, 0, -1).build();
    // A run marker hands nothing over and takes no step of its own.
    const std::vector<uint8_t> markerThenArc = Builder()
                                                   .point(mrStart, 0, 0, 20)
                                                   .line(mrRapid, 0, 0, 20, 0, 0, -1)
                                                   .point(mrRunStart, 0, 0, -1)
                                                   .arc(0, -1)
                                                   .line(mrFeed, 10, 0, -1, 12, 0, -1)
                                                   .point(mrEnd, 12, 0, -1)
                                                   .build();
    struct Case {
        const char* what;
        const std::vector<uint8_t>* moves;
        bool arcs;
        std::vector<size_t> movesPerCall;
    } cases[] = {
        {"feeds", &rapidThenArc, false, {0, 1, 5}}, // the start record, the rapid, the arc's feeds
        {"arcs", &rapidThenArc, true, {0, 1, 1}},   // an arc taken whole is one move
        {"marker, feeds", &markerThenArc, false, {0, 1, 5, 1}},
        {"marker, arcs", &markerThenArc, true, {0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        FakeToolpath path;
        path.moves = *c.moves;
        RecordingOutput out;
        if (c.arcs)
            out.features = {ofArcs};
        mcToolpathOutputState cursor(&path, &out, nullptr);
        cursor.m_mode = mcToolpathOutputState::OneMove;
        std::vector<size_t> perCall;
        for (size_t before = 0; cursor.m_status != mcToolpathOutputState::Finished && perCall.size() < 10;) {
            EXPECT_TRUE(mcWalkToolpath(path, &out, &cursor));
            perCall.push_back(out.moves.size() - before);
            before = out.moves.size();
        }
        EXPECT_EQ(perCall, c.movesPerCall) << c.what;
        EXPECT_EQ(cursor.m_last.x, GetRecordEnd(c.moves->data() + c.moves->size() - 32).x) << c.what;
    }
}

TEST(ToolpathOutput, UpToTheNextRapidAfterACut)
{
    testsupport::ScopedUnits units(true);
    FakeToolpath path;
    path.moves = TwoCuts();
    RecordingOutput out;
    mcToolpathOutputState cursor(&path, &out, nullptr);
    cursor.m_mode = mcToolpathOutputState::UpToNextRapid;
    EXPECT_TRUE(mcWalkToolpath(path, &out, &cursor));
    EXPECT_EQ(cursor.m_status, mcToolpathOutputState::Paused);
    // The first rapid follows the start record: no stop there. The walk stops in front of the
    // rapid behind the retract.
    EXPECT_EQ(out.Kinds(),
              (std::vector<int32_t>{omRapid, omPlunge, omFeed, omFeed, omFeed, omFeed, omFeed, omFeed, omRetract}));
    EXPECT_EQ(GetRecordType(cursor.m_current), mrRapid);
    EXPECT_TRUE(mcWalkToolpath(path, &out, &cursor)); // from that rapid to the end
    EXPECT_EQ(cursor.m_status, mcToolpathOutputState::Finished);
    EXPECT_EQ(out.moves.size(), 12u);
}

TEST(ToolpathOutput, ARefusedMoveStopsTheWalkOnItsRecord)
{
    testsupport::ScopedUnits units(true);
    FakeToolpath path;
    path.moves = TwoCuts();
    RecordingOutput out;
    out.refuseAt = 2; // the arc's first feed
    mcToolpathOutputState cursor(&path, &out, nullptr);
    EXPECT_FALSE(mcWalkToolpath(path, &out, &cursor));
    EXPECT_EQ(out.moves.size(), 3u);
    EXPECT_EQ(cursor.m_status, mcToolpathOutputState::Stopped);
    EXPECT_EQ(cursor.m_current - path.moves.data(), 96 + 88);
    EXPECT_EQ(cursor.m_last.z, -1.0f); // the plunge's end, the last move that counted
}

TEST(ToolpathOutput, CursorsThatCannotWalk)
{
    testsupport::ScopedUnits units(true);
    FakeToolpath path;
    path.moves = TwoCuts();
    RecordingOutput out;
    EXPECT_TRUE(mcToolpathOutputState(&path, nullptr, nullptr).m_failed);
    EXPECT_TRUE(mcToolpathOutputState(nullptr, &out, nullptr).m_failed);
    path.tool.reset(); // no tool, no information block
    EXPECT_FALSE(mcWalkToolpath(path, &out, nullptr));
    EXPECT_TRUE(out.moves.empty());
    // A given block stands in for the toolpath's own.
    mcToolpathInfo info;
    info.m_toolpathName = "Given";
    mcToolpathOutputState given(&path, &out, &info);
    EXPECT_FALSE(given.m_failed);
    EXPECT_EQ(given.m_info.m_toolpathName, "Given");
    EXPECT_TRUE(mcWalkToolpath(path, &out, &given));
    // A toolpath without moves walks nothing and succeeds.
    FakeToolpath empty;
    EXPECT_TRUE(mcWalkToolpath(empty, &out, nullptr));
}

TEST(ToolpathOutput, DwellsAndDrillBankGroups)
{
    testsupport::ScopedUnits units(true);
    FakeToolpath path;
    path.moves =
        Builder()
            .point(mrStart, 0, 0, 20)
            .add([](uint8_t* b, int32_t o) { return WriteDwellRecord(0, 0, 20, 1.5, o, b); })
            .add([](uint8_t* b, int32_t o) { return WriteDrillBankBegin(0, 0, 20, 0, 0, 5, 0, 0, 0, 1, 1, o, b); })
            .add([](uint8_t* b, int32_t o) { return WriteDrillBankSpindle(0, 0, 5, 0, 0, -2, 0, 0, 5, 0, 0, o, b); })
            .add([](uint8_t* b, int32_t o) { return WriteDrillBankEnd(0, 0, -2, 0, 0, 5, o, b); })
            .line(mrRapid, 0, 0, 5, 9, 0, 5)
            .point(mrEnd, 9, 0, 5)
            .build();
    RecordingOutput out;
    mcToolpathOutputState cursor(&path, &out, nullptr);
    EXPECT_TRUE(mcWalkToolpath(path, &out, &cursor));
    EXPECT_EQ(out.Kinds(), (std::vector<int32_t>{omDwell, omRapid}));
    EXPECT_EQ(out.moves[0].dwell, 1.5);
    EXPECT_EQ(cursor.m_movesWalked, 3); // start, dwell, rapid: the group stepped over

    RecordingOutput simulation;
    mcToolpathOutputState taking(&path, &simulation, nullptr);
    taking.m_takesDrillBank = true; // as the simulation's walk
    EXPECT_TRUE(mcWalkToolpath(path, &simulation, &taking));
    EXPECT_EQ(simulation.Kinds(), (std::vector<int32_t>{omDwell, omRapid})); // the base hands no group moves
    EXPECT_EQ(taking.m_movesWalked, 6);
}

TEST(ToolpathOutput, InformationBlock)
{
    testsupport::ScopedUnits units(true);
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface));
    testsupport::ScopedJobHooks hooks({{}, [&] { return &block; }, {}});
    mcToolData data;
    data.m_feedRate = 1200;
    data.m_rateUnits = RateMMPerMin;
    mcTool tool(0, data);
    mcToolpathPosData pos;
    pos.SetSafeZGap(8);
    mcToolpathInfo info;
    EXPECT_FALSE(info.SetFrom("a", "b", pos, nullptr));
    EXPECT_FALSE(info.m_toolpathName.has_value());
    ASSERT_TRUE(info.SetFrom("Pocket 1", "deep", pos, &tool));
    EXPECT_EQ(info.m_toolpathName, "Pocket 1");
    EXPECT_EQ(info.m_notes, "deep");
    EXPECT_EQ(info.m_posData.GetSafeZGap(), 8.0);
    EXPECT_EQ(info.m_toolData.m_feedRate, 1200.0);
    EXPECT_EQ(info.m_materialMax[0], 100.0);
    EXPECT_EQ(info.m_materialMin[2], -10.0);
    EXPECT_TRUE(info.m_materialBlock == block);
    EXPECT_EQ(info.m_size, static_cast<int32_t>(sizeof(mcToolpathInfo)));

    // Copying keeps the texts the other lacks.
    mcToolpathInfo saver;
    saver.SetFileName("/tmp/out.nc");
    saver.CopyFrom(info);
    EXPECT_EQ(saver.m_fileName, "/tmp/out.nc");
    EXPECT_EQ(saver.m_toolpathName, "Pocket 1");

    RecordingOutput out;
    EXPECT_EQ(out.ConvertRate(100), 100.0); // no block yet
    out.m_info = &info;
    EXPECT_EQ(out.ConvertRate(1200), 1200.0);
    out.m_outputInMM = false;
    EXPECT_NEAR(out.ConvertRate(1270), 50.0, 1e-9);
}
