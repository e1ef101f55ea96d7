#include "toolpaths/mcContourGroupToolpath.h"

#include <functional>

#include <gtest/gtest.h>

#include "cad/keEntityGroup.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/tests/KindMoves.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcToolKinds.h"

namespace {

using kindmoves::Count;
using kindmoves::ExpectEnds;
using kindmoves::Move;
using kindmoves::Records;

std::unique_ptr<mcTool> EndMill()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 2.0;
    data.m_stepover = 3.0;
    return std::make_unique<mcEndMillTool>(data);
}

mcToolpathDepths Depths(std::initializer_list<double> depths, double start = 0.0)
{
    mcToolpathDepths d;
    d.SetStartDepth(start);
    for (double x : depths)
        d.AddDepth(x);
    return d;
}

std::unique_ptr<kdContour> Square(double x, double y, double side)
{
    auto c = std::make_unique<kdContour>(0.001);
    c->MoveToXY(x, y);
    c->LineToXY(x + side, y);
    c->LineToXY(x + side, y + side);
    c->LineToXY(x, y + side);
    c->LineToXY(x, y);
    return c;
}

std::unique_ptr<kdContour> Line(double x0, double y0, double x1, double y1)
{
    auto c = std::make_unique<kdContour>(0.001);
    c->MoveToXY(x0, y0);
    c->LineToXY(x1, y1);
    return c;
}

Move M(int32_t type, float x, float y, float z) { return {type, 0, 0, 0, x, y, z}; }

// A millimetre job without a material block: the surface is Z 0, safe Z 6, home (0, 0, 20).
class ContourGroupToolpath : public ::testing::Test {
protected:
    std::vector<Move> Build(const kdContourGroup& group, const mcToolpathDepths& depths, bool byLevel = false,
                            bool allPerPass = false)
    {
        m_toolpath = std::make_unique<mcContourGroupToolpath>(
            "cut", EndMill(), depths, mcContourCutOrder{.orderByLevel = byLevel, .allContoursPerPass = allPerPass},
            mcToolpathPosData(), m_ramping, &group, nullptr);
        EXPECT_TRUE(IsValidMoveBuffer(m_toolpath->GetMoves(), m_toolpath->GetMovesLength()));
        return Records(m_toolpath->GetMoves(), m_toolpath->GetMovesLength());
    }

    testsupport::ScopedUnits m_units{true};
    mcRampingData m_ramping;
    std::unique_ptr<mcContourGroupToolpath> m_toolpath;
};

TEST_F(ContourGroupToolpath, SquareAtTwoPassesPlungesAtTheCornerForEach)
{
    kdContourGroup group;
    group.AddContour(Square(10, 10, 50));
    ExpectEnds(Build(group, Depths({3, 6})), {
                                                 M(mrStart, 0, 0, 20),
                                                 M(mrRapid, 10, 10, 6),
                                                 M(mrRunStart, 10, 10, 6),
                                                 M(mrPlunge, 10, 10, -3),
                                                 M(mrFeed, 60, 10, -3),
                                                 M(mrFeed, 60, 60, -3),
                                                 M(mrFeed, 10, 60, -3),
                                                 M(mrFeed, 10, 10, -3),
                                                 M(mrPlunge, 10, 10, -6),
                                                 M(mrFeed, 60, 10, -6),
                                                 M(mrFeed, 60, 60, -6),
                                                 M(mrFeed, 10, 60, -6),
                                                 M(mrFeed, 10, 10, -6),
                                                 M(mrRetract, 10, 10, 6),
                                                 M(mrRunEnd, 10, 10, 6),
                                                 M(mrEnd, 0, 0, 20),
                                             });
}

TEST_F(ContourGroupToolpath, RampByDistanceRunsForwardAndBackDescendingHalfTheStepEachWay)
{
    m_ramping.m_doRamping = true;
    m_ramping.m_rampingType = mcRampingData::OneWay; // the piece is open, so it zigzags anyway
    m_ramping.m_rampingConstraint = mcRampingData::ByDistance;
    m_ramping.m_rampingDistance = 20.0;
    kdContourGroup group;
    group.AddContour(Square(0, 0, 50));
    ExpectEnds(Build(group, Depths({3, 6})),
               {
                   M(mrStart, 0, 0, 20),      M(mrRapid, 0, 0, 6),   M(mrRunStart, 0, 0, 6),    M(mrPlunge, 0, 0, 0),
                   M(mrPlunge, 20, 0, -1.5f), M(mrPlunge, 0, 0, -3), M(mrFeed, 50, 0, -3),      M(mrFeed, 50, 50, -3),
                   M(mrFeed, 0, 50, -3),      M(mrFeed, 0, 0, -3),   M(mrPlunge, 20, 0, -4.5f), M(mrPlunge, 0, 0, -6),
                   M(mrFeed, 50, 0, -6),      M(mrFeed, 50, 50, -6), M(mrFeed, 0, 50, -6),      M(mrFeed, 0, 0, -6),
                   M(mrRetract, 0, 0, 6),     M(mrRunEnd, 0, 0, 6),  M(mrEnd, 0, 0, 20),
               });
}

TEST_F(ContourGroupToolpath, LinkedContoursShareOneRunOnlyAtOnePass)
{
    kdContourGroup group;
    auto first = Line(0, 0, 10, 0);
    first->SetContinuesIntoNext(true);
    group.AddContour(std::move(first));
    group.AddContour(Line(20, 0, 30, 0));
    ExpectEnds(Build(group, Depths({2})), {
                                              M(mrStart, 0, 0, 20),
                                              M(mrRapid, 0, 0, 6),
                                              M(mrRunStart, 0, 0, 6),
                                              M(mrPlunge, 0, 0, -2),
                                              M(mrFeed, 10, 0, -2),
                                              M(mrFeed, 20, 0, -2),
                                              M(mrFeed, 30, 0, -2),
                                              M(mrRetract, 30, 0, 6),
                                              M(mrRunEnd, 30, 0, 6),
                                              M(mrEnd, 0, 0, 20),
                                          });

    const std::vector<Move> twoPasses = Build(group, Depths({2, 4}));
    EXPECT_EQ(Count(twoPasses, mrRunStart), 2);
    EXPECT_EQ(Count(twoPasses, mrRunEnd), 2);
    // The first line is retracted after its second pass, before the tool crosses to the second.
    size_t across = 0;
    while (across < twoPasses.size() && twoPasses[across].ex != 20.0f)
        ++across;
    ASSERT_GE(across, 2u);
    ASSERT_LT(across, twoPasses.size());
    ExpectEnds({twoPasses.begin() + across - 2, twoPasses.begin() + across + 1},
               {M(mrRetract, 10, 0, 6), M(mrRunEnd, 10, 0, 6), M(mrRapid, 20, 0, 6)});
}

TEST_F(ContourGroupToolpath, LevelByLevelCutsEveryContourAtOnePassBeforeTheNext)
{
    kdContourGroup group;
    group.AddContour(Square(0, 0, 10));
    group.AddContour(Square(20, 0, 10));
    std::vector<Move> runStartsThenDepth;
    const std::vector<Move> moves = Build(group, Depths({1, 2}), true, true);
    for (size_t i = 0; i + 1 < moves.size(); ++i)
        if (moves[i].type == mrRunStart)
            runStartsThenDepth.push_back(moves[i + 1]);
    ExpectEnds(runStartsThenDepth,
               {M(mrPlunge, 0, 0, -1), M(mrPlunge, 20, 0, -1), M(mrPlunge, 0, 0, -2), M(mrPlunge, 20, 0, -2)});
}

TEST_F(ContourGroupToolpath, LinkedContourStraightBelowIsEnteredByAPlungeLevelByLevel)
{
    kdContourGroup group;
    auto first = std::make_unique<kdContour>(0.001);
    first->MoveToXYZ(0, 0, 0);
    first->LineToXYZ(10, 0, 0);
    first->SetContinuesIntoNext(true);
    group.AddContour(std::move(first));
    auto second = std::make_unique<kdContour>(0.001);
    second->MoveToXYZ(10, 0, -1);
    second->LineToXYZ(20, 0, -1);
    group.AddContour(std::move(second));
    const std::vector<Move> moves = Build(group, Depths({2}), true, true);
    ExpectEnds(moves, {M(mrStart, 0, 0, 20), M(mrRapid, 0, 0, 6), M(mrRunStart, 0, 0, 6), M(mrPlunge, 0, 0, -2),
                       M(mrFeed, 10, 0, -2), M(mrPlunge, 10, 0, -3), M(mrFeed, 20, 0, -3), M(mrRetract, 20, 0, 6),
                       M(mrRunEnd, 20, 0, 6), M(mrEnd, 0, 0, 20)});
}

TEST_F(ContourGroupToolpath, ChainsAtTheirLevelStartEachPassAtTheChainsStart)
{
    kdContourGroup group;
    auto first = Line(0, 0, 10, 0);
    first->SetContinuesIntoNext(true);
    group.AddContour(std::move(first));
    group.AddContour(Line(10, 0, 10, 10));
    ExpectEnds(Build(group, Depths({1, 2}), true, false),
               {M(mrStart, 0, 0, 20), M(mrRapid, 0, 0, 6), M(mrRunStart, 0, 0, 6), M(mrPlunge, 0, 0, -1),
                M(mrFeed, 10, 0, -1), M(mrFeed, 10, 0, -1), M(mrFeed, 10, 10, -1), M(mrRetract, 10, 10, 6),
                M(mrRapid, 0, 0, 6), M(mrPlunge, 0, 0, -2), M(mrFeed, 10, 0, -2), M(mrFeed, 10, 0, -2),
                M(mrFeed, 10, 10, -2), M(mrRetract, 10, 10, 6), M(mrRunEnd, 10, 10, 6), M(mrEnd, 0, 0, 20)});
}

TEST_F(ContourGroupToolpath, ArcsAreWrittenWithTheirHeaders)
{
    kdContourGroup group;
    group.AddContour(CreateCircleContour(0, 0, 20, 0.001, 0));
    const std::vector<Move> moves = Build(group, Depths({1}));
    EXPECT_EQ(Count(moves, mrArc), 4);
    EXPECT_EQ(moves.back().type, mrEnd);
}

TEST_F(ContourGroupToolpath, NoContoursGiveNoMoves)
{
    kdContourGroup empty;
    mcContourGroupToolpath none("cut", EndMill(), Depths({1}), mcContourCutOrder(), mcToolpathPosData(), m_ramping,
                                &empty, nullptr);
    EXPECT_FALSE(none.HasMoves());
    mcContourGroupToolpath missing("cut", EndMill(), Depths({1}), mcContourCutOrder(), mcToolpathPosData(), m_ramping,
                                   nullptr, nullptr);
    EXPECT_FALSE(missing.HasMoves());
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

// The record behind the base with a chosen version and no OrderByLevel byte.
std::vector<uint8_t> RecordOfVersion(mcContourGroupToolpath& toolpath, int32_t version)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    toolpath.mcToolpath::Serialize(ar);
    ar << version;
    mcToolpathDepths depths = toolpath.GetDepths();
    depths.Serialize(ar);
    return stream.Bytes();
}

TEST_F(ContourGroupToolpath, StoredFormKeepsTheMovesAndReadsOlderVersionsWithDefaults)
{
    kdContourGroup group;
    group.AddContour(Square(0, 0, 10));
    Build(group, Depths({1, 2}, 0.5), true, true);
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
    auto* back = dynamic_cast<mcContourGroupToolpath*>(read);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->GetOrderByLevel());
    EXPECT_FALSE(back->GetAllContoursPerPass());
    EXPECT_EQ(back->GetDepths().GetCount(), 2u);
    EXPECT_DOUBLE_EQ(back->GetDepths().GetStartDepth(), 0.5);
    ASSERT_EQ(back->GetMovesLength(), m_toolpath->GetMovesLength());
    EXPECT_EQ(0, std::memcmp(back->GetMoves(), m_toolpath->GetMoves(), back->GetMovesLength()));

    const std::vector<uint8_t> v1 = RecordOfVersion(*m_toolpath, 1);
    mcContourGroupToolpath old;
    MemoryArchiveStream v1in(v1);
    Archive v1ar(v1in, Archive::Load);
    old.Serialize(v1ar);
    EXPECT_FALSE(old.GetOrderByLevel());
    EXPECT_EQ(old.GetMovesLength(), m_toolpath->GetMovesLength());

    for (int32_t version : {3, 0, -1}) {
        const std::vector<uint8_t> bytes = RecordOfVersion(*m_toolpath, version);
        EXPECT_EQ(ThrownText([&] {
                      mcContourGroupToolpath fresh;
                      MemoryArchiveStream s(bytes);
                      Archive a(s, Archive::Load);
                      fresh.Serialize(a);
                  }),
                  "mcContourGroupToolpath::Serialize - wrong version")
            << version;
    }
}

TEST_F(ContourGroupToolpath, SelectingSourceVectorsSelectsTheirGroupInTheOpenJob)
{
    struct CountingJob : toolpathtest::ToolpathJobFake {
        bool SelectGroup(keEntityGroup* group) override
        {
            ++calls;
            return ToolpathJobFake::SelectGroup(group);
        }
        int calls = 0;
    } job;
    int& calls = job.calls;
    // No open job: nothing to select in.
    mcContourGroupToolpath withoutJob("cut", EndMill(), Depths({1}), mcContourCutOrder(), mcToolpathPosData(),
                                      m_ramping, nullptr, std::make_unique<keEntityGroup>());
    withoutJob.SelectSourceVectors();
    EXPECT_EQ(calls, 0);
    job.Activate();
    mcContourGroupToolpath withoutVectors;
    withoutVectors.SelectSourceVectors();
    EXPECT_EQ(calls, 0);
    kdContourGroup group;
    group.AddContour(Square(0, 0, 10));
    mcContourGroupToolpath withVectors("cut", EndMill(), Depths({1}), mcContourCutOrder(), mcToolpathPosData(),
                                       m_ramping, &group, std::make_unique<keEntityGroup>());
    withVectors.SelectSourceVectors();
    EXPECT_EQ(calls, 1);
}

} // namespace
