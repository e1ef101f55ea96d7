#include "toolpaths/mcProfileToolpath.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>

#include "cad/keEntityGroup.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/tests/KindMoves.h"
#include "tools/mcToolKinds.h"

namespace {

using kindmoves::ExpectEnds;
using kindmoves::Move;
using kindmoves::Records;

std::unique_ptr<mcTool> EndMill()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 5.0;
    data.m_stepover = 3.0;
    return std::make_unique<mcEndMillTool>(data);
}

std::unique_ptr<kdContour> Square(double side)
{
    auto c = std::make_unique<kdContour>(0.001);
    c->MoveToXY(0, 0);
    c->LineToXY(side, 0);
    c->LineToXY(side, side);
    c->LineToXY(0, side);
    c->LineToXY(0, 0);
    return c;
}

Move M(int32_t type, float x, float y, float z) { return {type, 0, 0, 0, x, y, z}; }

// A millimetre job without a material block: surface Z 0, safe Z 6, home (0, 0, 20). The paths
// are cut as given (outside profile, CutDirection 1: no reversal).
class ProfileToolpath : public ::testing::Test {
protected:
    ProfileToolpath()
    {
        m_data.m_profileType = 0;
        m_data.m_cutDirection = 1;
    }
    std::vector<Move> Build(const kdContourGroup& paths, std::initializer_list<double> depths, bool alternate = false,
                            std::unique_ptr<kdContourGroup>* preview = nullptr)
    {
        m_data.m_passDepths = depths;
        mcProfileCutOptions options;
        options.tolerance = 0.001;
        options.alternateOpenPasses = alternate;
        options.leadsShortened = &m_shortened;
        options.preview = preview;
        m_toolpath = std::make_unique<mcProfileToolpath>("profile", EndMill(), m_data, m_ramping, m_leads,
                                                         mcToolpathPosData(), &paths, nullptr, options);
        EXPECT_TRUE(IsValidMoveBuffer(m_toolpath->GetMoves(), m_toolpath->GetMovesLength()));
        return Records(m_toolpath->GetMoves(), m_toolpath->GetMovesLength());
    }

    testsupport::ScopedUnits m_units{true};
    mcProfileToolpathData m_data;
    mcRampingData m_ramping;
    mcLeadData m_leads;
    bool m_shortened = true;
    std::unique_ptr<mcProfileToolpath> m_toolpath;
};

TEST_F(ProfileToolpath, SquareAtTwoPassesWithoutRamping)
{
    kdContourGroup paths;
    paths.AddContour(Square(25));
    ExpectEnds(Build(paths, {5, 10}),
               {M(mrStart, 0, 0, 20), M(mrRapid, 0, 0, 6), M(mrRunStart, 0, 0, 6), M(mrPlunge, 0, 0, -5),
                M(mrFeed, 25, 0, -5), M(mrFeed, 25, 25, -5), M(mrFeed, 0, 25, -5), M(mrFeed, 0, 0, -5),
                M(mrPlunge, 0, 0, -10), M(mrFeed, 25, 0, -10), M(mrFeed, 25, 25, -10), M(mrFeed, 0, 25, -10),
                M(mrFeed, 0, 0, -10), M(mrRetract, 0, 0, 6), M(mrRunEnd, 0, 0, 6), M(mrEnd, 0, 0, 20)});
    EXPECT_FALSE(m_shortened);
}

TEST_F(ProfileToolpath, AlternatePassesOfAnOpenSlotRunBackAndForth)
{
    m_data.m_profileType = 2;
    kdContourGroup paths;
    auto slot = std::make_unique<kdContour>(0.001);
    slot->MoveToXY(0, 0);
    slot->LineToXY(50, 0);
    paths.AddContour(std::move(slot));
    ExpectEnds(Build(paths, {1, 2, 3}, true),
               {M(mrStart, 0, 0, 20), M(mrRapid, 0, 0, 6), M(mrRunStart, 0, 0, 6), M(mrPlunge, 0, 0, -1),
                M(mrFeed, 50, 0, -1), M(mrPlunge, 50, 0, -2), M(mrFeed, 0, 0, -2), M(mrPlunge, 0, 0, -3),
                M(mrFeed, 50, 0, -3), M(mrRetract, 50, 0, 6), M(mrRunEnd, 50, 0, 6), M(mrEnd, 0, 0, 20)});
    // The caller's paths are left as they were.
    EXPECT_EQ(paths.FirstContour()->StartPoint().x, 0.0);
}

TEST_F(ProfileToolpath, SpiralRampDescendsEachPassAroundTheSquareAndOnlyTheLastCutsALap)
{
    m_ramping.m_doRamping = true;
    m_ramping.m_rampingType = mcRampingData::Spiral;
    kdContourGroup paths;
    paths.AddContour(Square(25));
    ExpectEnds(Build(paths, {5, 10}),
               {M(mrStart, 0, 0, 20), M(mrRapid, 0, 0, 6), M(mrRunStart, 0, 0, 6), M(mrPlunge, 0, 0, 0),
                M(mrPlunge, 25, 0, -1.25f), M(mrPlunge, 25, 25, -2.5f), M(mrPlunge, 0, 25, -3.75f),
                M(mrPlunge, 0, 0, -5), M(mrPlunge, 25, 0, -6.25f), M(mrPlunge, 25, 25, -7.5f),
                M(mrPlunge, 0, 25, -8.75f), M(mrPlunge, 0, 0, -10), M(mrFeed, 25, 0, -10), M(mrFeed, 25, 25, -10),
                M(mrFeed, 0, 25, -10), M(mrFeed, 0, 0, -10), M(mrRetract, 0, 0, 6), M(mrRunEnd, 0, 0, 6),
                M(mrEnd, 0, 0, 20)});
}

TEST_F(ProfileToolpath, OneWayRampRestartsWhereTheRampEndedAndTheStartComesBack)
{
    m_ramping.m_doRamping = true;
    m_ramping.m_rampingType = mcRampingData::OneWay;
    m_ramping.m_rampingConstraint = mcRampingData::ByDistance;
    m_ramping.m_rampingDistance = 10.0;
    kdContourGroup paths;
    paths.AddContour(Square(25)); // 100 mm round
    std::unique_ptr<kdContourGroup> preview;
    ExpectEnds(Build(paths, {5, 10}, false, &preview),
               {M(mrStart, 0, 0, 20),   M(mrRapid, 0, 0, 6),    M(mrRunStart, 0, 0, 6), M(mrPlunge, 0, 0, 0),
                M(mrPlunge, 10, 0, -5), M(mrFeed, 20, 0, -5),   M(mrFeed, 25, 0, -5),   M(mrFeed, 25, 25, -5),
                M(mrFeed, 0, 25, -5),   M(mrFeed, 0, 0, -5),    M(mrFeed, 10, 0, -5),   M(mrPlunge, 20, 0, -10),
                M(mrFeed, 25, 0, -10),  M(mrFeed, 25, 25, -10), M(mrFeed, 0, 25, -10),  M(mrFeed, 0, 0, -10),
                M(mrFeed, 10, 0, -10),  M(mrFeed, 20, 0, -10),  M(mrRetract, 20, 0, 6), M(mrRunEnd, 20, 0, 6),
                M(mrEnd, 0, 0, 20)});
    ASSERT_NE(preview, nullptr);
    const gePoint3& start = preview->FirstContour()->StartPoint();
    EXPECT_DOUBLE_EQ(start.x, 0.0);
    EXPECT_DOUBLE_EQ(start.y, 0.0);
}

TEST_F(ProfileToolpath, TabsAreCutFlatAboveThemAndLiftedOnTheLastPass)
{
    kdContourGroup paths;
    auto line = std::make_unique<kdContour>(0.001);
    line->MoveToXYZ(0, 0, 0);
    line->LineToXYZ(10, 0, 0);
    line->AddLine({10, 0, 0}, {10, 0, 3}, kdSpan::TypeTabLine);
    line->AddLine({10, 0, 3}, {15, 0, 3}, kdSpan::TypeTabLine);
    line->AddLine({15, 0, 3}, {15, 0, 0}, kdSpan::TypeTabLine);
    line->LineToXYZ(25, 0, 0);
    paths.AddContour(std::move(line));
    ExpectEnds(Build(paths, {5, 10}),
               {M(mrStart, 0, 0, 20), M(mrRapid, 0, 0, 6), M(mrRunStart, 0, 0, 6), M(mrPlunge, 0, 0, -5),
                M(mrFeed, 10, 0, -5), M(mrFeed, 15, 0, -5), M(mrFeed, 25, 0, -5), M(mrRetract, 25, 0, 6),
                M(mrRapid, 0, 0, 6), M(mrPlunge, 0, 0, -10), M(mrFeed, 10, 0, -10), M(mrFeed, 10, 0, -7),
                M(mrFeed, 15, 0, -7), M(mrPlunge, 15, 0, -10), M(mrFeed, 25, 0, -10), M(mrRetract, 25, 0, 6),
                M(mrRunEnd, 25, 0, 6), M(mrEnd, 0, 0, 20)});
}

TEST_F(ProfileToolpath, ArcsAreWrittenAsArcsAndFlatOnesAsFeeds)
{
    kdContourGroup paths;
    paths.AddContour(CreateCircleContour(0, 0, 20, 0.001, 0));
    auto flat = std::make_unique<kdContour>(0.001);
    flat->MoveToXY(50, 0);
    flat->ArcTo2D({60, 0}, 1e-7);
    paths.AddContour(std::move(flat));
    const std::vector<Move> moves = Build(paths, {1});
    EXPECT_EQ(kindmoves::Count(moves, mrArc), 4);
    // The flat arc is the last feed before the retract.
    ASSERT_GE(moves.size(), 4u);
    ExpectEnds({moves.end() - 4, moves.end() - 3}, {M(mrFeed, 60, 0, -1)});
}

TEST_F(ProfileToolpath, LeadsAreCutAndTheirShorteningReported)
{
    m_leads.m_doLeadIn = true;
    m_leads.m_leadType = 0;
    m_leads.m_leadLength = 5.0;
    m_leads.m_linearAngle = 90.0;
    kdContourGroup paths;
    paths.AddContour(Square(25));
    const std::vector<Move> moves = Build(paths, {1});
    EXPECT_FALSE(m_shortened);
    // In at (0, -5) on the side away from the square, then along the lead to the corner.
    ASSERT_GE(moves.size(), 5u);
    ExpectEnds({moves.begin() + 1, moves.begin() + 5},
               {M(mrRapid, 0, -5, 6), M(mrRunStart, 0, -5, 6), M(mrPlunge, 0, -5, -1), M(mrFeed, 0, 0, -1)});
}

std::string ThrownText(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

template <class T> void Read(T& object, const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    object.Serialize(ar);
}

TEST_F(ProfileToolpath, StoredFormsAndTheirOlderVersions)
{
    kdContourGroup paths;
    paths.AddContour(Square(25));
    m_data.m_oriented = false;
    m_data.m_reserved = 2.5;
    Build(paths, {5, 10});
    MemoryArchiveStream out;
    {
        Archive ar(out, Archive::Store);
        ar.WriteObject(m_toolpath.get());
    }
    MemoryArchiveStream in(out.Bytes());
    Archive ar(in, Archive::Load);
    mcToolpath* read = nullptr;
    ar >> read;
    std::unique_ptr<mcToolpath> owned(read);
    auto* back = dynamic_cast<mcProfileToolpath*>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_DOUBLE_EQ(back->GetTolerance(), 0.001);
    EXPECT_FALSE(back->GetProfileData().m_oriented);
    EXPECT_DOUBLE_EQ(back->GetProfileData().m_reserved, 2.5);
    EXPECT_EQ(back->GetProfileData().m_passDepths, (std::vector<double>{5, 10}));
    ASSERT_EQ(back->GetMovesLength(), m_toolpath->GetMovesLength());
    EXPECT_EQ(0, std::memcmp(back->GetMoves(), m_toolpath->GetMoves(), back->GetMovesLength()));

    // Version 1 of both: no Tolerance, no Oriented byte.
    auto record = [&](int32_t toolpathVersion, int32_t dataVersion) {
        MemoryArchiveStream s;
        Archive a(s, Archive::Store);
        m_toolpath->mcToolpath::Serialize(a);
        a << toolpathVersion << dataVersion << int32_t{1} << int32_t{0} << 0.0 << int32_t{1} << 3.0;
        return s.Bytes();
    };
    mcProfileToolpath old;
    Read(old, record(1, 1));
    EXPECT_DOUBLE_EQ(old.GetTolerance(), 0.0);
    EXPECT_TRUE(old.GetProfileData().m_oriented);
    EXPECT_EQ(old.GetProfileData().m_profileType, 1);
    EXPECT_EQ(old.GetProfileData().m_passDepths, (std::vector<double>{3.0}));
    EXPECT_EQ(old.GetMovesLength(), m_toolpath->GetMovesLength());

    EXPECT_EQ(ThrownText([&] {
                  mcProfileToolpath fresh;
                  Read(fresh, record(3, 1));
              }),
              "mcProfileToolpath::Serialize - wrong version");
    EXPECT_EQ(ThrownText([&] {
                  mcProfileToolpath fresh;
                  Read(fresh, record(1, 3));
              }),
              "mcProfileToolpathData::Serialize - wrong version");
}

TEST_F(ProfileToolpath, DataRecordRefusesBadCountsAndShortRecords)
{
    auto bytes = [](int32_t count, int values) {
        MemoryArchiveStream s;
        Archive a(s, Archive::Store);
        a << int32_t{2} << int32_t{0} << int32_t{0} << 0.0 << count;
        for (int i = 0; i < values; ++i)
            a << 1.0;
        return s.Bytes();
    };
    auto read = [](const std::vector<uint8_t>& b) {
        mcProfileToolpathData data;
        MemoryArchiveStream s(b);
        Archive a(s, Archive::Load);
        data.Serialize(a);
    };
    EXPECT_EQ(ThrownText([&] { read(bytes(-1, 0)); }), "mcProfileToolpathData::Serialize - bad count");
    EXPECT_THROW(read(bytes(1000000000, 2)), ArchiveError);
}

TEST_F(ProfileToolpath, DataNeedsReverseByTypeAndDirection)
{
    struct Case {
        int32_t type, direction;
        bool oriented, reverse;
    };
    for (const Case& c :
         {Case{0, 0, true, true}, Case{0, 1, true, false}, Case{2, 0, true, true}, Case{1, 1, true, true},
          Case{1, 0, true, false}, Case{5, 0, true, false}, Case{1, 0, false, true}}) {
        mcProfileToolpathData data;
        data.m_profileType = c.type;
        data.m_cutDirection = c.direction;
        data.m_oriented = c.oriented;
        EXPECT_EQ(data.NeedsReverse(), c.reverse) << c.type << " " << c.direction << " " << c.oriented;
    }
    mcToolpathDepths depths;
    depths.SetStartDepth(1.0);
    depths.AddDepth(2.0);
    depths.AddDepth(4.0);
    mcProfileToolpathData data;
    data.m_name = "kept";
    data.SetPassDepths(depths);
    EXPECT_EQ(data.m_passDepths, (std::vector<double>{3.0, 5.0}));
    EXPECT_DOUBLE_EQ(data.m_startDepth, 1.0);
    mcProfileToolpathData copy;
    copy.m_name = "own";
    copy.CopyFrom(data);
    EXPECT_EQ(copy.m_name, "own");
    EXPECT_EQ(copy.m_passDepths, data.m_passDepths);
}

} // namespace

namespace {

// A record that names the spiral but has ramping off plunges: every pass is cut, not only the last.
TEST_F(ProfileToolpath, SpiralTypeWithRampingOffCutsEveryPass)
{
    m_ramping.m_doRamping = false;
    m_ramping.m_rampingType = mcRampingData::Spiral;
    kdContourGroup paths;
    paths.AddContour(Square(25));
    const std::vector<Move> moves = Build(paths, {5, 10});
    EXPECT_EQ(kindmoves::Count(moves, mrFeed), 8);
    EXPECT_EQ(kindmoves::Count(moves, mrPlunge), 2);
}

} // namespace

namespace {

TEST_F(ProfileToolpath, ZigzagRampOnAnOpenSlotGoesOutAndBackAlongItsStart)
{
    m_ramping.m_doRamping = true;
    m_ramping.m_rampingType = mcRampingData::Zigzag;
    m_ramping.m_rampingConstraint = mcRampingData::ByDistance;
    m_ramping.m_rampingDistance = 10.0;
    kdContourGroup paths;
    auto slot = std::make_unique<kdContour>(0.001);
    slot->MoveToXY(0, 0);
    slot->LineToXY(50, 0);
    paths.AddContour(std::move(slot));
    ExpectEnds(Build(paths, {2, 4}),
               {M(mrStart, 0, 0, 20), M(mrRapid, 0, 0, 6), M(mrRunStart, 0, 0, 6), M(mrPlunge, 0, 0, 0),
                M(mrPlunge, 10, 0, -1), M(mrPlunge, 0, 0, -2), M(mrFeed, 50, 0, -2), M(mrRetract, 50, 0, 6),
                M(mrRapid, 0, 0, 6), M(mrPlunge, 0, 0, -2), M(mrPlunge, 10, 0, -3), M(mrPlunge, 0, 0, -4),
                M(mrFeed, 50, 0, -4), M(mrRetract, 50, 0, 6), M(mrRunEnd, 50, 0, 6), M(mrEnd, 0, 0, 20)});
}

} // namespace

namespace {

// A stored profile toolpath (found by the fuzz target) whose tool's rates make the time estimate
// overflow an int: the estimate is the largest time instead of an undefined conversion.
TEST(ProfileToolpathRecord, MachiningTimeBeyondTheIntRangeIsTheLargest)
{
    std::ifstream file(std::string(CALVORA_TESTDATA) + "/fuzz/toolpath/profile-machining-time-beyond-int.bin",
                       std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    mcToolpath* read = nullptr;
    ar >> read;
    std::unique_ptr<mcToolpath> toolpath(read);
    ASSERT_NE(dynamic_cast<mcProfileToolpath*>(read), nullptr);
    EXPECT_EQ(toolpath->GetMachiningTime(true), std::numeric_limits<int>::max());
}

} // namespace

namespace {

TEST_F(ProfileToolpath, MovableStartsBeginEachClosedContourNearestWhereTheLastEnded)
{
    kdContourGroup paths;
    paths.AddContour(Square(10));
    auto second = std::make_unique<kdContour>(0.001);
    second->MoveToXY(30, 10);
    for (auto [x, y] : std::initializer_list<std::pair<double, double>>{{20, 10}, {20, 0}, {30, 0}, {30, 10}})
        second->LineToXY(x, y);
    paths.AddContour(std::move(second));
    for (bool movable : {false, true}) {
        m_data.m_passDepths = {1};
        mcProfileToolpath toolpath("profile", EndMill(), m_data, m_ramping, m_leads, mcToolpathPosData(), &paths,
                                   nullptr, {.tolerance = 0.001, .movableStart = movable});
        std::vector<Move> runStarts;
        for (const Move& m : Records(toolpath.GetMoves(), toolpath.GetMovesLength()))
            if (m.type == mrRunStart)
                runStarts.push_back(m);
        ExpectEnds(runStarts, {M(mrRunStart, 0, 0, 6), movable ? M(mrRunStart, 20, 0, 6) : M(mrRunStart, 30, 10, 6)});
    }
}

} // namespace
