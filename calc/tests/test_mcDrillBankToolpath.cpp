// Drill bank toolpaths from a job fake's circles: grouping holes into head positions along X
// and Y, holes no head position reaches, depth passes and their records, the stored form, the
// walk through outputs with and without the drill-bank ability, and the simulation.
#include "calc/creation/mcDrillBankToolpath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/kcCadToolpathPreviewDrillBank.h"
#include "calc/tests/DrillBankFixtures.h"
#include "components/rlfDrawableRelief.h"
#include "geometry/kdContour.h"
#include "output/mcSimulationPostProcessor.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/Recording3dView.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"

using drillbank_test::HeadSpec;
using drillbank_test::MakeHead;

namespace {

struct Hole {
    double x, y, d;
};

struct Move {
    int32_t kind;
    double x, y, z, x2, y2, z2;
    const mcTool* tool;
};

class MoveLog : public mcToolpathOutput {
public:
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return true; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& m, bool, const mcTool* tool) override
    {
        moves.push_back({m.kind, m.x, m.y, m.z, m.x2, m.y2, m.z2, tool});
        return true;
    }
    bool End() override { return true; }
    int Count(int32_t kind) const
    {
        return int(std::count_if(moves.begin(), moves.end(), [kind](const struct Move& m) { return m.kind == kind; }));
    }
    std::vector<struct Move> moves;
};

// The records of a move buffer in walk order, drill-bank groups entered.
std::vector<const uint8_t*> Records(const mcToolpath& toolpath)
{
    std::vector<const uint8_t*> records;
    for (const uint8_t* r = toolpath.GetMoves(); r; r = NextMoveRecord(r, {false, false, true}))
        records.push_back(r);
    return records;
}

class DrillBank : public ::testing::Test {
protected:
    DrillBank()
    {
        job.Activate();
        block.SetBlock(true, 300, 200, 18, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
        record.m_toolpathName = "Bank";
        record.m_cutDepth = 10;
    }
    ~DrillBank() override { mcToolpathManager::Get().RemoveAll(); }

    void Draw(const std::vector<Hole>& holes)
    {
        for (const Hole& h : holes) {
            auto object = std::make_unique<kcCadContour>(CreateCircleContour(h.x, h.y, h.d / 2, 0.001, 0.0));
            kcCadContour* drawn = object.get();
            job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
            job.AddToSelection(drawn);
        }
    }

    std::unique_ptr<mcDrillBankToolpath> Build(const mcDrillBankTemplate& head, bool preview = false)
    {
        keEntityGroup group(&job, true, true);
        return BuildDrillBankToolpath(record, head, &group, pos, &head, preview, &unreached);
    }

    // Every hole drilled once: the spindle positions of all groups, in any order.
    static std::vector<gePoint2> Drilled(const mcDrillBankToolpath& toolpath)
    {
        std::vector<gePoint2> points;
        for (const mcDrillBankHoleGroup& g : toolpath.GetHoleGroups())
            for (int s = 0; s < 32; ++s)
                if (g.spindles & (1u << s)) {
                    double d = 0;
                    points.push_back(toolpath.GetTemplate()->GetSpindlePosition(s, {g.x, g.y}, d));
                }
        std::sort(points.begin(), points.end(),
                  [](const gePoint2& a, const gePoint2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        return points;
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    toolpathtest::ToolpathJobFake job;
    mcDrillParameterData record;
    mcToolpathPosData pos;
    int unreached = -1;
};

template <class P> bool IsAt(const P& p, double x, double y)
{
    return std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6;
}

} // namespace

TEST_F(DrillBank, HolesAtThePitchShareOneHeadPositionAndAtTwiceThePitchTwo)
{
    HeadSpec spec;
    spec.x = 4;
    spec.y = 1;
    const mcDrillBankTemplate head = MakeHead(spec);

    Draw({{0, 0, 5}, {32, 0, 5}, {64, 0, 5}, {96, 0, 5}});
    auto toolpath = Build(head);
    ASSERT_TRUE(toolpath);
    ASSERT_EQ(toolpath->GetHoleGroups().size(), 1u);
    EXPECT_EQ(toolpath->GetHoleGroups()[0].spindles, 0xFu);
    EXPECT_TRUE(IsAt(toolpath->GetHoleGroups()[0], 0.0, 0.0));
    EXPECT_EQ(unreached, 0);

    job.ClearSelection();
    Draw({{0, 50, 5}, {64, 50, 5}, {128, 50, 5}, {192, 50, 5}});
    toolpath = Build(head);
    ASSERT_TRUE(toolpath);
    ASSERT_EQ(toolpath->GetHoleGroups().size(), 2u);
    for (const mcDrillBankHoleGroup& g : toolpath->GetHoleGroups())
        EXPECT_EQ(std::popcount(g.spindles), 2);
    const std::vector<gePoint2> drilled = Drilled(*toolpath);
    ASSERT_EQ(drilled.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(IsAt(drilled[size_t(i)], 64.0 * i, 50.0));
}

TEST_F(DrillBank, EachHoleTakesTheLineThatUsesTheHeadBest)
{
    struct Case {
        const char* what;
        HeadSpec spec;
        std::vector<Hole> holes;
        size_t groups;
        uint32_t firstSet;
    };
    HeadSpec yOnly; // X spindles of 5, the Y spindle of 8
    yOnly.x = 2;
    yOnly.y = 2;
    yOnly.yDiameters = {5, 8};
    HeadSpec xRow; // the Y row has other diameters: the Y ratio is 0
    xRow.x = 3;
    xRow.y = 3;
    xRow.yDiameters = {5, 8, 8};
    const Case cases[] = {
        {"a lone hole only a Y spindle fits", yOnly, {{50, 50, 8}}, 1, 1u << 2},
        {"a row only X spindles fit", xRow, {{0, 0, 5}, {32, 0, 5}, {64, 0, 5}}, 1, 0x7u},
        {"a column of Y holes", xRow, {{10, 0, 8}, {10, -32, 8}}, 1, (1u << 3) | (1u << 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        job.ClearSelection();
        Draw(c.holes);
        const mcDrillBankTemplate head = MakeHead(c.spec);
        auto toolpath = Build(head);
        ASSERT_TRUE(toolpath);
        ASSERT_EQ(toolpath->GetHoleGroups().size(), c.groups);
        EXPECT_EQ(toolpath->GetHoleGroups()[0].spindles, c.firstSet);
        EXPECT_EQ(Drilled(*toolpath).size(), c.holes.size());
    }
}

// A hole that a spindle's diameter matched within the head's tolerance, but that no position of
// its line reached, was once taken with the line and silently left undrilled.
TEST_F(DrillBank, AHoleItsLineCannotReachIsLeftForTheOtherLineOrCounted)
{
    HeadSpec spec;
    spec.x = 4;
    spec.y = 2;
    spec.xDiameters = {6, 6, 6, 6};
    spec.yDiameters = {6, 6.5};
    spec.diameterTolerance = 0.75;
    const mcDrillBankTemplate head = MakeHead(spec);
    // The 6.5 hole joins the X line of 6 mm holes (ratio 4), which no X spindle can drill; the Y
    // spindle of 6.5 can.
    Draw({{0, 0, 6.5}, {32, 0, 6}, {64, 0, 6}, {96, 0, 6}});
    auto toolpath = Build(head);
    ASSERT_TRUE(toolpath);
    ASSERT_EQ(toolpath->GetHoleGroups().size(), 2u);
    EXPECT_EQ(toolpath->GetHoleGroups()[1].spindles, 1u << 4);
    const std::vector<gePoint2> drilled = Drilled(*toolpath);
    ASSERT_EQ(drilled.size(), 4u);
    EXPECT_TRUE(IsAt(drilled[0], 0.0, 0.0));
    EXPECT_EQ(unreached, 0);

    // A 6.4 hole matches the 6.0 spindles within 0.75 but no spindle closely enough: counted.
    job.ClearSelection();
    Draw({{0, 0, 6.4}, {32, 0, 6}});
    toolpath = Build(head);
    ASSERT_TRUE(toolpath);
    EXPECT_EQ(Drilled(*toolpath).size(), 1u);
    EXPECT_EQ(unreached, 1);

    job.ClearSelection();
    Draw({{0, 0, 6.4}});
    EXPECT_FALSE(Build(head));
    EXPECT_EQ(unreached, 1);
}

TEST_F(DrillBank, NoToolpathWithoutJobVectorsOrALine)
{
    HeadSpec single;
    single.x = 1;
    single.y = 1;
    Draw({{0, 0, 5}});
    EXPECT_FALSE(Build(MakeHead(single)));
    EXPECT_EQ(unreached, 1);

    keEntityGroup empty;
    EXPECT_FALSE(BuildDrillBankToolpath(record, MakeHead({}), &empty, pos, nullptr, false, nullptr));
    keEntityGroup group(&job, true, true);
    InstallActiveToolpathDocument(nullptr);
    EXPECT_FALSE(BuildDrillBankToolpath(record, MakeHead({}), &group, pos, nullptr, false, nullptr));
    InstallActiveToolpathDocument(&job);
}

TEST_F(DrillBank, DepthPassesAndTheirRecords)
{
    struct Case {
        bool peck;
        double stepdown;
        bool aboveModel;
        std::vector<double> levels;
    };
    const Case cases[] = {
        {true, 3.0, false, {-2.5, -5, -7.5, -10}},
        {true, 3.3333, false, {-10.0 / 3, -20.0 / 3, -10}},
        {true, 3.0, true, {-2.5, -5, -7.5, -10}},
        {false, 3.0, false, {-10}},
    };
    Draw({{0, 0, 5}, {32, 0, 5}});
    record.m_retractGap = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels.size());
        HeadSpec spec;
        spec.x = 3;
        spec.stepdown = c.stepdown;
        record.m_peckDrill = c.peck;
        record.m_retractAboveModel = c.aboveModel;
        auto toolpath = Build(MakeHead(spec));
        ASSERT_TRUE(toolpath);
        ASSERT_EQ(toolpath->GetHoleGroups().size(), 1u);
        const std::vector<const uint8_t*> records = Records(*toolpath);
        std::vector<const uint8_t*> begins;
        for (const uint8_t* r : records)
            if (GetRecordType(r) == mrDrillBankBegin)
                begins.push_back(r);
        ASSERT_EQ(begins.size(), c.levels.size());
        float passStart = 0.0f;
        for (size_t k = 0; k < begins.size(); ++k) {
            const uint8_t* b = begins[k];
            const float level = ReadMoveField<float>(b, mcMoveField::GroupThird + 8);
            EXPECT_FLOAT_EQ(level, float(c.levels[k]));
            EXPECT_EQ(ReadMoveField<int32_t>(b, mcMoveField::GroupCount), 2);
            // The first of the positions that reach both holes: spindles 1 and 2 over them.
            EXPECT_EQ(ReadMoveField<int32_t>(b, mcMoveField::GroupValue), 2 + 4);
            const float retract = GetRecordEnd(b).z;
            const float expected = k + 1 == begins.size() ? 6.0f : c.aboveModel ? 1.5f : float(c.levels[k] + 1.5);
            EXPECT_FLOAT_EQ(retract, expected);
            EXPECT_FLOAT_EQ(GetRecordStart(b).z, passStart);
            passStart = retract;
            // 52 + 64 n + 33 bytes: the head, two spindles and the tail.
            const uint8_t* spindle = b + kDrillBankBeginSize;
            for (int s = 0; s < 2; ++s, spindle += kDrillBankSpindleSize) {
                ASSERT_EQ(GetRecordType(spindle), mrDrillBankSpindle);
                EXPECT_EQ(ReadMoveField<int32_t>(spindle, mcMoveField::SpindleIndex), s + 1);
                EXPECT_EQ(ReadMoveField<double>(spindle, mcMoveField::SpindleValue), 5.0);
                EXPECT_FLOAT_EQ(GetRecordStart(spindle).x, 32.0f * s);
                EXPECT_FLOAT_EQ(ReadMoveField<float>(spindle, mcMoveField::SpindleThird + 8), level);
            }
            EXPECT_EQ(GetRecordType(spindle), mrDrillBankEnd);
            EXPECT_EQ(GetRecordSize(spindle), kDrillBankEndSize);
        }
        EXPECT_EQ(GetRecordType(records.front()), mrStart);
        EXPECT_TRUE(IsValidMoveBuffer(toolpath->GetMoves(), toolpath->GetMovesLength()));
    }
}

TEST_F(DrillBank, APostProcessorWalkStepsOverTheGroupsAndTheSimulationGetsEverySpindle)
{
    HeadSpec spec;
    spec.x = 3;
    spec.stepdown = 3.0;
    record.m_peckDrill = true;
    Draw({{0, 0, 5}, {64, 0, 5}, {200, 100, 5}});
    const mcDrillBankTemplate head = MakeHead(spec);
    auto toolpath = Build(head);
    ASSERT_TRUE(toolpath);
    ASSERT_EQ(toolpath->GetHoleGroups().size(), 2u);

    MoveLog plain;
    ASSERT_TRUE(toolpath->Output(&plain, true, nullptr));
    EXPECT_EQ(plain.Count(omDrillBankSpindle), 0);
    EXPECT_EQ(plain.Count(omPlunge), 0);
    EXPECT_EQ(plain.Count(omFeed), 0);
    EXPECT_EQ(plain.Count(omRapid), int(plain.moves.size()));

    MoveLog taking;
    mcToolpathOutputState cursor(toolpath.get(), &taking, nullptr);
    cursor.m_takesDrillBank = true;
    ASSERT_TRUE(toolpath->Output(&taking, true, &cursor));
    // Three holes, four passes each.
    ASSERT_EQ(taking.Count(omDrillBankSpindle), 12);
    for (const Move& m : taking.moves) {
        if (m.kind != omDrillBankSpindle)
            continue;
        ASSERT_TRUE(m.tool);
        EXPECT_EQ(m.tool->GetKind(), EndMill);
        EXPECT_FLOAT_EQ(float(m.tool->GetData().m_diameter), 5.0f);
        EXPECT_EQ(m.x, m.x2);
        EXPECT_LT(m.z, m.z2);
    }
}

TEST_F(DrillBank, TheStoredFormAndItsVersion)
{
    Draw({{0, 0, 5}, {32, 0, 5}});
    record.m_peckDrill = true;
    record.m_retractGap = 2;
    record.m_retractAboveModel = true;
    auto toolpath = Build(MakeHead({}));
    ASSERT_TRUE(toolpath);
    std::unique_ptr<SerialObject> copy = mcToolpathManager::DuplicateToolpath(toolpath.get());
    auto* back = dynamic_cast<mcDrillBankToolpath*>(copy.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->RetractGap, 2.0);
    EXPECT_EQ(back->PassDepth, 3.0);
    EXPECT_TRUE(back->RetractAboveModel);
    EXPECT_EQ(back->Tolerance, 0.001);
    EXPECT_EQ(back->GetMovesLength(), toolpath->GetMovesLength());
    ASSERT_TRUE(back->GetTemplate());
    EXPECT_TRUE(back->GetTemplate()->IsValid());
    EXPECT_EQ(back->GetTool(), back->GetTemplate());

    // The version follows the toolpath's own record; any but 1 is refused.
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(toolpath.get());
    }
    std::vector<uint8_t> bytes = stream.Bytes();
    // The toolpath's own record: version 1, retract gap 2, start depth 0, pass depth 3.
    testsupport::Bytes own;
    own.i32(1).f64(2).f64(0).f64(3).u8(1).f64(0.001);
    const auto at = std::search(bytes.begin(), bytes.end(), own.data.begin(), own.data.end());
    ASSERT_NE(at, bytes.end());
    for (int32_t version : {0, 2}) {
        std::memcpy(&*at, &version, 4);
        MemoryArchiveStream damaged(bytes);
        Archive in(damaged, Archive::Load);
        try {
            delete in.ReadObject();
            FAIL() << version;
        } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), "mcDrillBankToolpath::Serialize - wrong version");
        }
    }
}

// A toolpath read back or copied once had a template without spindle tools: its simulation failed
// until it was calculated again.
TEST_F(DrillBank, TheSimulationCutsEveryHoleToItsDepthAndNothingElseAlsoAfterACopy)
{
    mcSimulationSettings saved = GetSimulationSettings();
    GetSimulationSettings() = {false, false, 1};
    HeadSpec spec;
    spec.x = 2;
    spec.stepdown = 3.0;
    record.m_cutDepth = 4;
    record.m_peckDrill = true;
    const std::vector<Hole> holes = {{10, 10, 5}, {42, 10, 5}};
    Draw(holes);
    auto toolpath = Build(MakeHead(spec));
    ASSERT_TRUE(toolpath);
    std::unique_ptr<SerialObject> copy = mcToolpathManager::DuplicateToolpath(toolpath.get());
    for (mcToolpath* run : {static_cast<mcToolpath*>(toolpath.get()), dynamic_cast<mcToolpath*>(copy.get())}) {
        ASSERT_TRUE(run);
        auto relief = std::make_unique<rlfDrawableRelief>(120, 40, 60.0, 20.0);
        relief->Fill(0.0f);
        relief->InvalidateMinMax();
        Recording3dView view;
        ASSERT_TRUE(run->Simulate(relief.get(), &view, nullptr, nullptr, 0));
        int cut = 0;
        for (int j = 0; j < 40; ++j)
            for (int i = 0; i < 120; ++i) {
                double nearest = 1e9;
                for (const Hole& h : holes)
                    nearest = std::min(nearest, std::hypot(i * 0.5 - h.x, j * 0.5 - h.y));
                const float z = relief->Get(i, j);
                if (nearest < 2.5 - 0.75) {
                    EXPECT_FLOAT_EQ(z, -4.0f) << i << " " << j;
                    ++cut;
                } else if (nearest > 2.5 + 0.75) {
                    EXPECT_FLOAT_EQ(z, 0.0f) << i << " " << j;
                }
            }
        EXPECT_GT(cut, 0);
    }
    GetSimulationSettings() = saved;
}

TEST_F(DrillBank, ThePreviewReplacesTheEditedToolpathsOnThePreviewLayer)
{
    Draw({{0, 0, 5}, {32, 0, 5}});
    const mcDrillBankTemplate head = MakeHead({});
    auto first = Build(head, true);
    ASSERT_TRUE(first);
    kcCadLayer* layer = job.GetLayerManager()->GetToolpathPreviewLayer(false);
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->GetObjects().GetCount(), 1u);
    auto* preview = dynamic_cast<kcCadToolpathPreviewDrillBank*>(layer->GetObjects().GetHead());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetToolpathId(), first->GetId());
    EXPECT_EQ(preview->GetHolePoints().size(), 2u);

    record.m_toolpathId = first->GetId();
    auto second = Build(head, true);
    ASSERT_TRUE(second);
    ASSERT_EQ(layer->GetObjects().GetCount(), 1u);
    preview = dynamic_cast<kcCadToolpathPreviewDrillBank*>(layer->GetObjects().GetHead());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetToolpathId(), second->GetId());
}
