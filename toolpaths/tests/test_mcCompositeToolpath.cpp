#include "toolpaths/mcCompositeToolpath.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "cad/keEntityGroup.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "tools/mcToolKinds.h"

namespace {

using testmoves::HandMadeMoves;
using testmoves::P3;

std::unique_ptr<mcTool> EndMill()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_feedRate = 1000;
    data.m_plungeRate = 500;
    return std::make_unique<mcEndMillTool>(data);
}

// A toolpath cutting one line from (x, y) to (x + 10, y) at Z -2.
std::unique_ptr<mcToolpath> Cut(const std::string& name, float x, float y)
{
    HandMadeMoves m;
    m.Point(mrStart, {0, 0, 20});
    m.Line(mrRapid, {0, 0, 20}, {x, y, 5});
    m.Point(mrRunStart, {x, y, 5});
    m.Line(mrPlunge, {x, y, 5}, {x, y, -2});
    m.Line(mrFeed, {x, y, -2}, {x + 10, y, -2});
    m.Line(mrRetract, {x + 10, y, -2}, {x + 10, y, 5});
    m.Point(mrRunEnd, {x + 10, y, 5});
    m.Line(mrRapid, {x + 10, y, 5}, {x + 10, y, 20});
    m.Point(mrEnd, {0, 0, 20});
    auto toolpath = std::make_unique<mcToolpath>(name, EndMill(), mcToolpathPosData(), nullptr);
    toolpath->SetMoves(m.Take(), m.Length());
    return toolpath;
}

std::unique_ptr<mcCompositeToolpath> Composite(const std::string& name)
{
    return std::make_unique<mcCompositeToolpath>(name, EndMill(), mcToolpathPosData(), nullptr);
}

std::vector<std::string> Names(const mcCompositeToolpath& composite)
{
    std::vector<std::string> names;
    for (int k = 0; k < composite.GetCount(); ++k)
        names.push_back(composite.GetChild(k)->GetName());
    return names;
}

std::array<float, 3> StartOf(const mcToolpath& toolpath)
{
    std::array<float, 3> p;
    toolpath.GetStartPoint(p.data());
    return p;
}

std::array<float, 3> EndOf(const mcToolpath& toolpath)
{
    float p[4];
    toolpath.GetEndPoint(p);
    return {p[0], p[1], p[2]};
}

// Each child begins where the one before it ends, the first at the composite's start.
void ExpectLinked(const mcCompositeToolpath& composite)
{
    std::array<float, 3> at = StartOf(composite);
    for (int k = 0; k < composite.GetCount(); ++k) {
        const mcToolpath& child = *composite.GetChild(k);
        EXPECT_EQ(StartOf(child), at) << child.GetName();
        // The first record of a child with moves is rewritten to that point too.
        if (child.GetMoves()) {
            const mcMovePoint4 first = GetRecordStart(child.GetMoves());
            EXPECT_EQ((std::array<float, 3>{first.x, first.y, first.z}), at) << child.GetName();
        }
        at = EndOf(child);
    }
}

struct OutputLog {
    int begun = 0, ended = 0;
    std::vector<std::array<double, 3>> moves;
};

class CountingOutput : public mcToolpathOutput {
public:
    explicit CountingOutput(OutputLog& log) : m_log(log) {}
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override
    {
        ++m_log.begun;
        return true;
    }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& move, bool, const mcTool*) override
    {
        m_log.moves.push_back({move.x, move.y, move.z});
        return true;
    }
    bool End() override
    {
        ++m_log.ended;
        return true;
    }

private:
    OutputLog& m_log;
};

std::vector<uint8_t> Store(mcToolpath& toolpath)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    ar.WriteObject(&toolpath);
    return stream.Bytes();
}

std::unique_ptr<mcToolpath> Load(const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    mcToolpath* toolpath = nullptr;
    ar >> toolpath;
    return std::unique_ptr<mcToolpath>(toolpath);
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

class CompositeToolpath : public ::testing::Test {
protected:
    testsupport::ScopedUnits m_units{true};
};

} // namespace

TEST_F(CompositeToolpath, FlattenPutsTheChildrenOfAChildCompositeInItsPlace)
{
    auto outer = Composite("outer");
    outer->AddToolpath(Cut("first", 0, 0));
    auto inner = Composite("inner");
    inner->AddToolpath(Cut("a", 10, 0));
    auto nested = Composite("nested");
    nested->AddToolpath(Cut("deep", 50, 0));
    inner->AddToolpath(std::move(nested));
    inner->AddToolpath(Cut("c", 30, 0));
    outer->AddToolpath(std::move(inner));
    outer->AddToolpath(Cut("last", 40, 0));
    outer->Flatten();
    // Moved-up children are not flattened further.
    EXPECT_EQ(Names(*outer), (std::vector<std::string>{"first", "a", "nested", "c", "last"}));
    EXPECT_TRUE(outer->HasChildren());
    EXPECT_FALSE(outer->IsEmpty());
    EXPECT_FALSE(Composite("empty")->IsEmpty());
    EXPECT_FALSE(Composite("empty")->HasChildren());
}

TEST_F(CompositeToolpath, ChildrenAnswerForTheMoves)
{
    auto composite = Composite("c");
    float p[4];
    composite->GetEndPoint(p);
    EXPECT_EQ(p[0], FLT_MAX);
    EXPECT_FALSE(composite->HasMoves());
    composite->AddToolpath(Cut("a", 10, 10));
    composite->AddToolpath(Cut("b", 50, 0));
    EXPECT_TRUE(composite->HasMoves());
    EXPECT_EQ(composite->GetMoves(), nullptr);
    composite->GetFirstCutPoint(p);
    EXPECT_EQ((std::array<float, 3>{p[0], p[1], p[2]}), (std::array<float, 3>{10, 10, 5}));
    EXPECT_EQ(EndOf(*composite), (std::array<float, 3>{60, 0, 20}));
    // A later child starts where the one before ends.
    EXPECT_EQ(StartOf(*composite->GetChild(1)), EndOf(*composite->GetChild(0)));
    const geBox2 extent = composite->Get2DExtent();
    EXPECT_EQ(extent.min.x, 10);
    EXPECT_EQ(extent.max.x, 60);
    EXPECT_EQ(extent.min.y, 0);
    EXPECT_EQ(extent.max.y, 10);
    const mcMoveLengths& lengths = composite->GetMoveLengths();
    EXPECT_DOUBLE_EQ(lengths.feed, 20.0);
    EXPECT_DOUBLE_EQ(lengths.plunge, 14.0);
    composite->Scale(2.0);
    EXPECT_DOUBLE_EQ(composite->GetMoveLengths().feed, 40.0);
    EXPECT_EQ(composite->GetBounds().max.x, 120);
}

TEST_F(CompositeToolpath, OptimiseOrderLinksTheChildrenFromTheStart)
{
    // Left alone: one child.
    auto single = Composite("one");
    single->AddToolpath(Cut("only", 40, 40));
    const auto before = StartOf(*single->GetChild(0));
    EXPECT_TRUE(single->OptimiseOrder(mcSequencingData(), mcTPO_Point(), true, true));
    EXPECT_EQ(StartOf(*single->GetChild(0)), before);

    for (const char* options : {"V1|0|", "V1|1|8|", "V1|2|8|0|"}) {
        auto composite = Composite("c");
        composite->SetStartPoint(0, 0, 20);
        const float xs[] = {200, 0, 150, 50, 100, 250};
        for (float x : xs)
            composite->AddToolpath(Cut(std::to_string(static_cast<int>(x)), x, 0));
        auto nested = Composite("nested");
        nested->AddToolpath(Cut("n1", 300, 100));
        nested->AddToolpath(Cut("n2", 0, 100));
        nested->AddToolpath(Cut("n3", 150, 100));
        composite->AddToolpath(std::move(nested));
        mcSequencingData sequencing;
        ASSERT_TRUE(sequencing.ParseOptionText(options));
        ASSERT_TRUE(composite->OptimiseOrder(sequencing, mcTPO_Point(), true, true)) << options;
        EXPECT_EQ(composite->GetCount(), 7);
        ExpectLinked(*composite);
        for (int k = 0; k < composite->GetCount(); ++k)
            if (auto* inner = dynamic_cast<mcCompositeToolpath*>(composite->GetChild(k)))
                ExpectLinked(*inner);
        // The cuts along the line come in one sweep: the travel is short.
        double travel = 0;
        std::array<float, 3> at = StartOf(*composite);
        for (int k = 0; k < composite->GetCount(); ++k) {
            float cut[4];
            composite->GetChild(k)->GetFirstCutPoint(cut);
            travel += std::hypot(cut[0] - at[0], cut[1] - at[1]);
            at = EndOf(*composite->GetChild(k));
        }
        EXPECT_LT(travel, 900) << options;
    }

    // A strategy the optimiser refuses leaves the order, and the answer is still true.
    auto kept = Composite("kept");
    kept->AddToolpath(Cut("b", 100, 0));
    kept->AddToolpath(Cut("a", 0, 0));
    mcSequencingData bad;
    ASSERT_TRUE(bad.ParseOptionText("V1|1|3|"));
    EXPECT_TRUE(kept->OptimiseOrder(bad, mcTPO_Point(), false, false));
    EXPECT_EQ(Names(*kept), (std::vector<std::string>{"b", "a"}));
}

TEST_F(CompositeToolpath, StoredFormKeepsNestedChildrenAndRefusesOtherVersions)
{
    auto outer = Composite("outer");
    outer->AddToolpath(Cut("first", 0, 0));
    auto inner = Composite("inner");
    inner->AddToolpath(Cut("a", 10, 0));
    inner->AddToolpath(Cut("b", 20, 0));
    outer->AddToolpath(std::move(inner));
    const std::vector<uint8_t> bytes = Store(*outer);
    std::unique_ptr<mcToolpath> read = Load(bytes);
    auto* back = dynamic_cast<mcCompositeToolpath*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Names(*back), (std::vector<std::string>{"first", "inner"}));
    auto* readInner = dynamic_cast<mcCompositeToolpath*>(back->GetChild(1));
    ASSERT_NE(readInner, nullptr);
    EXPECT_EQ(Names(*readInner), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(readInner->GetChild(1)->GetMovesLength(), Cut("x", 0, 0)->GetMovesLength());
    EXPECT_EQ(Store(*back), bytes);

    // The record of an empty composite ends with its version and count.
    auto empty = Composite("empty");
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        empty->Serialize(ar);
    }
    const std::vector<uint8_t> record = stream.Bytes();
    auto patched = [&](int32_t version, int32_t count) {
        std::vector<uint8_t> b = record;
        std::memcpy(b.data() + b.size() - 8, &version, 4);
        std::memcpy(b.data() + b.size() - 4, &count, 4);
        return b;
    };
    for (int32_t version : {0, 2, -1}) {
        const std::vector<uint8_t> b = patched(version, 0);
        EXPECT_EQ(ThrownText([&] {
                      MemoryArchiveStream in(b);
                      Archive ar(in, Archive::Load);
                      mcCompositeToolpath target;
                      target.Serialize(ar);
                  }),
                  "mcCompositeToolpath::Serialize - wrong version")
            << version;
    }
    // A count the record does not hold fails the read and takes nothing.
    for (int32_t count : {3, -1}) {
        const std::vector<uint8_t> b = patched(1, count);
        mcCompositeToolpath target;
        target.AddToolpath(Cut("kept", 0, 0));
        EXPECT_NE(ThrownText([&] {
                      MemoryArchiveStream in(b);
                      Archive ar(in, Archive::Load);
                      target.Serialize(ar);
                  }),
                  "")
            << count;
        EXPECT_EQ(Names(target), std::vector<std::string>{"kept"});
    }
}

TEST_F(CompositeToolpath, OutputAndSimulationWalkEveryChildInOrder)
{
    auto composite = Composite("c");
    composite->AddToolpath(Cut("a", 0, 0));
    auto inner = Composite("inner");
    inner->AddToolpath(Cut("b", 100, 0));
    inner->AddToolpath(Cut("c", 200, 0));
    composite->AddToolpath(std::move(inner));

    OutputLog plain;
    CountingOutput plainOutput(plain);
    ASSERT_TRUE(composite->Output(&plainOutput, true, nullptr));
    // Each child: rapid, plunge, feed, retract, rapid.
    ASSERT_EQ(plain.moves.size(), 15u);
    EXPECT_EQ(plain.moves[2], (std::array<double, 3>{10, 0, -2}));
    EXPECT_EQ(plain.moves[7], (std::array<double, 3>{110, 0, -2}));
    EXPECT_EQ(plain.moves[12], (std::array<double, 3>{210, 0, -2}));

    // Until the simulation installs its output, there is nothing to simulate into.
    testsupport::ScopedHooks<mcSimulationOutputFactory, &InstallSimulationOutputFactory> factory(
        mcSimulationOutputFactory{});
    EXPECT_FALSE(composite->Simulate(nullptr, nullptr, nullptr, nullptr, 0));
    OutputLog made;
    InstallSimulationOutputFactory([&](mcToolpath& tp, cmMeshModel*, k3dIGraphicsView*) {
        EXPECT_EQ(&tp, composite.get());
        return std::unique_ptr<mcToolpathOutput>(std::make_unique<CountingOutput>(made));
    });
    ASSERT_TRUE(composite->Simulate(nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(made.moves, plain.moves);
    EXPECT_EQ(made.begun, 1);
    EXPECT_EQ(made.ended, 1);

    // A step walk stops after each child and goes on with the next on the next call.
    OutputLog stepped;
    CountingOutput steppedOutput(stepped);
    mcToolpathOutputState cursor(composite.get(), &steppedOutput, nullptr);
    cursor.m_mode = mcToolpathOutputState::UpToNextRapid;
    int calls = 0;
    while (cursor.m_status != mcToolpathOutputState::Finished && calls < 100) {
        ASSERT_TRUE(composite->Simulate(nullptr, nullptr, &steppedOutput, &cursor, 0));
        ++calls;
    }
    EXPECT_EQ(stepped.moves, plain.moves);
    EXPECT_GE(calls, 3);
    EXPECT_EQ(stepped.begun, 1);
}
