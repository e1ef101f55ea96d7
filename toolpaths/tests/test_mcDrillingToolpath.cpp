#include "toolpaths/mcDrillingToolpath.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "cad/keEntityGroup.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "tools/mcToolKinds.h"

namespace {

struct Move {
    int32_t type;
    float x, y, z; // the end
    int32_t size;
};

std::vector<Move> Moves(const mcToolpath& toolpath)
{
    std::vector<Move> moves;
    const uint8_t* buffer = toolpath.GetMoves();
    for (int32_t at = 0; buffer && at < toolpath.GetMovesLength();) {
        const uint8_t* r = buffer + at;
        const mcMovePoint4 end = GetRecordEnd(r);
        moves.push_back({GetRecordType(r), end.x, end.y, end.z, GetRecordSize(r)});
        at += GetRecordSize(r);
    }
    return moves;
}

std::vector<float> EndsOf(const std::vector<Move>& moves, int32_t type)
{
    std::vector<float> z;
    for (const Move& m : moves)
        if (m.type == type)
            z.push_back(m.z);
    return z;
}

std::unique_ptr<mcTool> Drill()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 3.0;
    return std::make_unique<mcEndMillTool>(data);
}

// A millimetre job without a block: the surface is Z 0 and the safe height 6; home at (0, 0, 20).
class Drilling : public ::testing::Test {
protected:
    Drilling() { m_pos.SetHome(0, 0, 20); }

    std::unique_ptr<mcDrillingToolpath> Make(const std::vector<gePoint3>& points, double peck, double retractZ = 6.0,
                                             double gap = 0.5, bool full = true, double dwell = 0.0)
    {
        return std::make_unique<mcDrillingToolpath>("Drill", m_tool.get(), points, m_pos, 0.0, peck, retractZ, gap,
                                                    full, dwell, nullptr);
    }

    testsupport::ScopedUnits m_units{true};
    mcToolpathPosData m_pos;
    std::unique_ptr<mcTool> m_tool = Drill();
};

TEST_F(Drilling, PeckCountsAndDepths)
{
    struct Case {
        double depth, peck;
        int pecks;
        float step;
    };
    for (const Case& c : {Case{10, 3, 4, 2.5f}, Case{10, 4, 3, 10.0f / 3}, Case{9.02, 3, 3, 9.02f / 3},
                          Case{10, mcDrillingToolpath::kSinglePeck, 1, 10.0f}}) {
        EXPECT_EQ(mcDrillingToolpath::PeckCount(c.depth, c.peck), c.pecks) << c.depth << " " << c.peck;
        const auto toolpath = Make({gePoint3(5, 5, -c.depth)}, c.peck);
        const std::vector<Move> moves = Moves(*toolpath);
        const std::vector<float> plunges = EndsOf(moves, mrPlunge);
        ASSERT_EQ(plunges.size(), size_t(c.pecks)) << c.depth << " " << c.peck;
        for (int i = 0; i < c.pecks; ++i)
            EXPECT_NEAR(plunges[i], -(i + 1) * c.step, 1e-4) << c.depth << " " << c.peck << " peck " << i;
        EXPECT_FLOAT_EQ(plunges.back(), float(-c.depth));
        // A retract between pecks and the last one to the safe height.
        EXPECT_EQ(EndsOf(moves, mrRetract).size(), size_t(c.pecks));
    }
    EXPECT_NEAR(9.02 / 3, 3.0067, 1e-4);
}

TEST_F(Drilling, OneHoleInPecksWithFullRetracts)
{
    const auto toolpath = Make({gePoint3(5, 5, -10)}, 4.0, 2.0);
    const std::vector<Move> expected = {
        {mrStart, 0, 0, 20, 32},   {mrRapid, 5, 5, 6, 32},
        {mrRunStart, 5, 5, 6, 32}, {mrPlunge, 5, 5, float(-10.0 / 3), 32},
        {mrRetract, 5, 5, 2, 32},  {mrPlunge, 5, 5, float(-20.0 / 3), 32},
        {mrRetract, 5, 5, 2, 32},  {mrPlunge, 5, 5, -10, 32},
        {mrRetract, 5, 5, 6, 32},  {mrRunEnd, 5, 5, 6, 32},
        {mrEnd, 0, 0, 20, 32},
    };
    const std::vector<Move> moves = Moves(*toolpath);
    ASSERT_EQ(moves.size(), expected.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].type, expected[i].type) << i;
        EXPECT_FLOAT_EQ(moves[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(moves[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(moves[i].z, expected[i].z) << i;
        EXPECT_EQ(moves[i].size, expected[i].size) << i;
    }
    EXPECT_TRUE(IsValidMoveBuffer(toolpath->GetMoves(), toolpath->GetMovesLength()));
    // The later plunges start where the retract left the tool.
    const uint8_t* second = toolpath->GetMoves() + 5 * 32;
    EXPECT_EQ(GetRecordType(second), mrPlunge);
    EXPECT_FLOAT_EQ(GetRecordStart(second).z, 2.0f);
}

TEST_F(Drilling, PartialRetractsRiseByTheGapAboveEachPeck)
{
    const auto toolpath = Make({gePoint3(5, 5, -10)}, 3.0, 2.0, 1.0, false);
    const std::vector<float> retracts = EndsOf(Moves(*toolpath), mrRetract);
    ASSERT_EQ(retracts.size(), 4u);
    EXPECT_FLOAT_EQ(retracts[0], -2.5f + 1.0f);
    EXPECT_FLOAT_EQ(retracts[1], -5.0f + 1.0f);
    EXPECT_FLOAT_EQ(retracts[2], -7.5f + 1.0f);
    EXPECT_FLOAT_EQ(retracts[3], 6.0f);
}

TEST_F(Drilling, DwellAtEveryPeckBottomAndAtTheBottomOfAPlainPlunge)
{
    for (double peck : {3.0, 0.0}) {
        const auto toolpath = Make({gePoint3(5, 5, -10), gePoint3(20, 5, -10)}, peck, 6.0, 0.5, true, 0.5);
        const std::vector<Move> moves = Moves(*toolpath);
        const size_t perHole = peck > 0 ? 4 : 1;
        size_t dwells = 0;
        for (size_t i = 0; i < moves.size(); ++i) {
            if (moves[i].type != mrDwell)
                continue;
            ++dwells;
            EXPECT_EQ(moves[i].size, kDwellRecordSize);
            ASSERT_GT(i, 0u);
            EXPECT_EQ(moves[i - 1].type, mrPlunge) << "a dwell follows each plunge";
            EXPECT_FLOAT_EQ(moves[i].z, moves[i - 1].z);
        }
        EXPECT_EQ(dwells, 2 * perHole) << peck;
        size_t at = 0;
        for (const Move& m : moves) {
            if (m.type == mrDwell) {
                EXPECT_EQ(ReadMoveField<double>(toolpath->GetMoves() + at, mcMoveField::DwellSeconds), 0.5);
            }
            at += size_t(m.size);
        }
        EXPECT_TRUE(IsValidMoveBuffer(toolpath->GetMoves(), toolpath->GetMovesLength()));
    }
    const auto none = Make({gePoint3(5, 5, -10)}, 3.0);
    EXPECT_TRUE(EndsOf(Moves(*none), mrDwell).empty());
}

TEST_F(Drilling, SinglePlungeWithoutPecking)
{
    const auto toolpath = Make({gePoint3(5, 5, -10)}, 0.0);
    const std::vector<Move> moves = Moves(*toolpath);
    const std::vector<int32_t> types = {mrStart, mrRapid, mrRunStart, mrPlunge, mrRetract, mrRunEnd, mrEnd};
    ASSERT_EQ(moves.size(), types.size());
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(moves[i].type, types[i]) << i;
    EXPECT_FLOAT_EQ(moves[3].z, -10.0f);
}

TEST_F(Drilling, EmptyListAndHolesAtTheSafeHeight)
{
    const auto empty = Make({}, 3.0);
    ASSERT_EQ(empty->GetMovesLength(), 64);
    const std::vector<Move> moves = Moves(*empty);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].type, mrStart);
    EXPECT_EQ(moves[1].type, mrEnd);
    EXPECT_FLOAT_EQ(moves[1].z, 20.0f);

    // Visited but not drilled: the run is empty and the tool goes on at the safe height.
    const auto undrilled = Make({gePoint3(5, 5, 6), gePoint3(9, 5, -1)}, 3.0);
    const std::vector<Move> two = Moves(*undrilled);
    const std::vector<int32_t> types = {mrStart,    mrRapid,  mrRunStart, mrRunEnd, mrRapid,
                                        mrRunStart, mrPlunge, mrRetract,  mrRunEnd, mrEnd};
    ASSERT_EQ(two.size(), types.size());
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(two[i].type, types[i]) << i;
}

// A peck depth so fine that the moves could not be held in one buffer leaves the toolpath without
// moves instead of overflowing the buffer's length.
TEST_F(Drilling, PecksTooFineForAnyBufferGiveNoMoves)
{
    EXPECT_EQ(mcDrillingToolpath::PeckCount(10, 1e-12), mcDrillingToolpath::kMaxPecks);
    const auto toolpath = Make({gePoint3(5, 5, -10), gePoint3(9, 5, -10)}, 1e-12);
    EXPECT_FALSE(toolpath->HasMoves());
    EXPECT_EQ(toolpath->GetMovesLength(), 0);
}

TEST_F(Drilling, RetractHeightAboveTheSafeHeightIsLowered)
{
    const auto toolpath = Make({gePoint3(5, 5, -10)}, 3.0, 15.0);
    EXPECT_DOUBLE_EQ(toolpath->GetRetractZ(), 6.0);
    for (float z : EndsOf(Moves(*toolpath), mrRetract))
        EXPECT_FLOAT_EQ(z, 6.0f);
    EXPECT_DOUBLE_EQ(Make({}, 3.0, 4.0)->GetRetractZ(), 4.0);
}

TEST_F(Drilling, StoredFormKeepsTheMovesAndTheThreeHeights)
{
    const auto toolpath = Make({gePoint3(5, 5, -10)}, 3.0, 2.0, 1.0, false, 0.5);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(*toolpath);
    mcDrillingToolpath read;
    testsupport::LoadRecord(read, bytes);
    EXPECT_DOUBLE_EQ(read.GetTopZ(), 0.0);
    EXPECT_DOUBLE_EQ(read.GetPeckDepth(), 3.0);
    EXPECT_DOUBLE_EQ(read.GetRetractZ(), 2.0);
    EXPECT_DOUBLE_EQ(read.GetRetractGap(), 0.0);
    EXPECT_DOUBLE_EQ(read.GetDwellTime(), 0.0);
    EXPECT_FALSE(read.GetFullRetract());
    ASSERT_EQ(read.GetMovesLength(), toolpath->GetMovesLength());
    EXPECT_EQ(std::memcmp(read.GetMoves(), toolpath->GetMoves(), size_t(read.GetMovesLength())), 0);
    EXPECT_EQ(testsupport::StoredRecord(read), bytes);

    // Version 1 ends before the retract height.
    std::vector<uint8_t> old = bytes;
    old.resize(old.size() - 8);
    const int32_t one = 1, three = 3;
    std::memcpy(old.data() + old.size() - 20, &one, 4);
    mcDrillingToolpath older;
    testsupport::LoadRecord(older, old);
    EXPECT_DOUBLE_EQ(older.GetPeckDepth(), 3.0);
    EXPECT_DOUBLE_EQ(older.GetRetractZ(), 0.0);

    std::vector<uint8_t> newer = bytes;
    std::memcpy(newer.data() + newer.size() - 28, &three, 4);
    mcDrillingToolpath refused;
    EXPECT_EQ(testsupport::LoadRecordThrows(refused, newer), "mcDrillingToolpath::Serialize - wrong version");
}

TEST_F(Drilling, ReadsBackAsItsOwnClassThroughTheArchive)
{
    const auto toolpath = Make({gePoint3(5, 5, -10)}, 3.0);
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar.WriteObject(toolpath.get());
    }
    MemoryArchiveStream in(stream.Bytes());
    Archive ar(in, Archive::Load);
    mcToolpath* read = nullptr;
    ar >> read;
    std::unique_ptr<mcToolpath> owned(read);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetRuntimeClass(), CALVORA_CLASS(mcDrillingToolpath));
    EXPECT_EQ(owned->GetMovesLength(), toolpath->GetMovesLength());
}

} // namespace
