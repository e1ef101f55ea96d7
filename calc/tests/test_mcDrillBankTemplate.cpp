// The drill bank head: spindle geometry, diameter matching, validity, the spindle tools, the
// stored form with its damaged records, and heads in tool database files.
#include "calc/creation/mcDrillBankTemplate.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calc/tests/DrillBankFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcToolDatabase.h"
#include "tools/mcToolKinds.h"

using drillbank_test::HeadSpec;
using drillbank_test::MakeHead;
using drillbank_test::MakeHeadData;
using testsupport::Bytes;

namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadError(const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    mcDrillBankData data;
    try {
        data.Serialize(ar);
    } catch (const SerializeError& e) {
        return e.what();
    } catch (const ArchiveError& e) {
        return std::string("archive: ") + e.what();
    }
    return "";
}

// The head record's fixed part as the stored form lays it out, then nothing.
Bytes HeadBytes(int32_t version, int32_t x, int32_t y)
{
    Bytes b;
    b.i32(version).i32(x).i32(y).f64(32).f64(0).i32(0).i32(0).i32(0).f64(0.5).u8(0).f64(3).u8(0);
    return b;
}

} // namespace

TEST(DrillBankTemplate, SpindlesSitAlongTheRowsFromTheCornerShiftedToTheReference)
{
    // 3 x 2 at pitch 32: X row spindles 0, 1, 2 at +32 i from the corner, Y row spindle 3 at -32.
    const gePoint2 corner[] = {{0, 0}, {32, 0}, {64, 0}, {0, -32}};
    for (int reference : {0, 2, 3}) {
        SCOPED_TRACE(reference);
        HeadSpec spec;
        spec.reference = reference;
        const mcDrillBankTemplate head = MakeHead(spec);
        ASSERT_EQ(head.GetSpindles().size(), 4u);
        for (int s = 0; s < 4; ++s) {
            double diameter = 0.0;
            const gePoint2 p = head.GetSpindlePosition(s, {100, 200}, diameter);
            EXPECT_DOUBLE_EQ(p.x, 100 + corner[s].x - corner[reference].x) << s;
            EXPECT_DOUBLE_EQ(p.y, 200 + corner[s].y - corner[reference].y) << s;
            EXPECT_EQ(diameter, 5.0);
        }
    }
    const mcDrillBankTemplate head = MakeHead({});
    EXPECT_DOUBLE_EQ(head.GetSpindleOffsetX(2), 64.0);
    EXPECT_DOUBLE_EQ(head.GetSpindleOffsetY(2), 0.0);
    EXPECT_DOUBLE_EQ(head.GetSpindleOffsetX(3), 0.0);
    EXPECT_DOUBLE_EQ(head.GetSpindleOffsetY(3), -32.0);
    // The corner belongs to both rows; the X row answers for it.
    const mcDrillBankSpindleRow row = head.FindSpindle(0);
    EXPECT_TRUE(row.found && row.inX);
    EXPECT_EQ(row.index, 0);
    EXPECT_FALSE(head.FindSpindle(9).found);

    // Indices from a damaged file far apart: their difference once overflowed an int.
    mcDrillBankData far = MakeHeadData({});
    far.CornerIndexX = -2000000000;
    far.Spindles[2].IndexX = 2000000000;
    far.Pitch = 1.0;
    const mcDrillBankTemplate wide(far, drillbank_test::HeadCuttingData());
    EXPECT_DOUBLE_EQ(wide.GetSpindleOffsetX(2), 4.0e9 - 2.0e9); // the reference sits at index 0
}

TEST(DrillBankTemplate, AHoleMatchesASpindleCloserThanTheDiameterTolerance)
{
    struct Case {
        double hole, tolerance;
        bool x, y;
    };
    // X row spindles of 6.0, the Y spindle of 8.0.
    const Case cases[] = {
        {6.5, 0.75, true, true},  // the corner spindle of 6.0 is in the Y row too
        {6.5, 0.5, false, false}, // strict: a difference of 0.5 is not below 0.5
        {8.2, 0.5, false, true},
        {7.0, 0.5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hole);
        HeadSpec spec;
        spec.xDiameters = {6.0, 6.0, 6.0};
        spec.yDiameters = {6.0, 8.0};
        spec.diameterTolerance = c.tolerance;
        const mcDrillBankTemplate head = MakeHead(spec);
        EXPECT_EQ(head.HasRowXDiameter(c.hole), c.x);
        EXPECT_EQ(head.HasRowYDiameter(c.hole), c.y);
        EXPECT_EQ(head.HasDiameter(c.hole), c.x || c.y);
    }
}

TEST(DrillBankTemplate, IsADrillOfKind13AndValidOnlyWithItsSpindleTools)
{
    mcDrillBankTemplate head = MakeHead({});
    EXPECT_EQ(head.GetToolType(), Drill);
    EXPECT_EQ(head.GetKind(), DrillBankTemplate);
    EXPECT_TRUE(head.IsDrillBank());
    EXPECT_TRUE(head.IsUsable());
    EXPECT_EQ(head.GetData().m_diameter, 0.0);
    EXPECT_FALSE(head.IsValid());
    ASSERT_TRUE(head.BuildSpindleTools());
    EXPECT_TRUE(head.IsValid());

    HeadSpec wide;
    wide.x = 17;
    wide.y = 1;
    mcDrillBankTemplate tooWide = MakeHead(wide);
    ASSERT_TRUE(tooWide.BuildSpindleTools());
    EXPECT_EQ(tooWide.GetSpindleToolCount(), 17u);
    EXPECT_FALSE(tooWide.IsValid());
}

// Each spindle tool once took the stepping the first spindle set on a shared copy of the data.
TEST(DrillBankTemplate, EverySpindleToolStepsByItsOwnDiameterWhereTheHeadLeavesZero)
{
    HeadSpec spec;
    spec.xDiameters = {5.0, 10.0, 8.0};
    spec.yDiameters = {5.0, 35.0};
    mcDrillBankData data = MakeHeadData(spec);
    mcToolData cutting = drillbank_test::HeadCuttingData();
    cutting.m_stepover = 2.0; // set by the head: kept for every spindle
    mcDrillBankTemplate head(data, cutting);
    ASSERT_TRUE(head.BuildSpindleTools());
    ASSERT_EQ(head.GetSpindleToolCount(), 4u);
    const double diameters[] = {5.0, 10.0, 8.0, 35.0};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const mcTool* tool = head.GetSpindleTool(i);
        ASSERT_TRUE(tool);
        EXPECT_EQ(tool->GetKind(), EndMill);
        EXPECT_DOUBLE_EQ(tool->GetData().m_diameter, diameters[i]);
        EXPECT_DOUBLE_EQ(tool->GetData().m_stepdown, 0.3 * diameters[i]);
        EXPECT_DOUBLE_EQ(tool->GetData().m_clearStepover, 0.3 * diameters[i]);
        EXPECT_DOUBLE_EQ(tool->GetData().m_stepover, 2.0);
        EXPECT_FLOAT_EQ(tool->GetRadius(true), float(diameters[i] / 2));
    }
    EXPECT_EQ(head.GetSpindleTool(4), nullptr);
}

TEST(DrillBankTemplate, StepdownIsTheHeadsInSinglePrecisionConverted)
{
    HeadSpec spec;
    spec.stepdown = 3.3;
    const mcDrillBankTemplate head = MakeHead(spec);
    EXPECT_EQ(head.GetStepdown(true), 3.3f);
    EXPECT_EQ(head.GetStepdown(false), 3.3f / 25.4f);
}

TEST(DrillBankTemplate, ACloneCopiesHeadDataIdAndSpindleTools)
{
    mcDrillBankTemplate head = MakeHead({});
    ASSERT_TRUE(head.BuildSpindleTools());
    std::unique_ptr<mcTool> copy = head.Clone(false);
    auto* clone = dynamic_cast<mcDrillBankTemplate*>(copy.get());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetId(), head.GetId());
    EXPECT_TRUE(clone->IsMetric()); // the requested units are ignored
    EXPECT_TRUE(clone->IsValid());
    EXPECT_NE(clone->GetSpindleTool(0), head.GetSpindleTool(0));
    EXPECT_EQ(clone->GetHead().Length2, 12.5);
    EXPECT_TRUE(clone->GetHead().Flag1);

    // A spindle of no diameter gives a tool that cannot be copied; the head still can.
    HeadSpec spec;
    spec.xDiameters = {5, 0, 5};
    mcDrillBankTemplate damaged = MakeHead(spec);
    ASSERT_TRUE(damaged.BuildSpindleTools());
    std::unique_ptr<mcTool> second = damaged.Clone(true);
    ASSERT_TRUE(second);
    EXPECT_EQ(static_cast<mcDrillBankTemplate&>(*second).GetSpindleToolCount(), 4u);
}

TEST(DrillBankTemplate, TheHeadRecordLaysOutItsSpindlesWithoutACount)
{
    mcDrillBankData data = MakeHeadData({});
    data.Spindles[3].OutputValue = 77;
    data.Spindles[3].Diameter = 6.25;
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(data);
    const size_t fixed = 4 + 4 + 4 + 8 + 8 + 4 + 4 + 4 + 8 + 1 + 8 + 1;
    const size_t spindle = 4 + 8 + 4 + 4 + 1 + 1 + 4;
    ASSERT_EQ(bytes.size(), fixed + 4 * spindle);
    // pitch 32, length 12.5, corner 0 0, reference 0, tolerance 0.5, flag 1, stepdown 3, flag 0; then
    // the last spindle
    Bytes expected;
    expected.i32(1).i32(3).i32(2).f64(32).f64(12.5).i32(0).i32(0).i32(0).f64(0.5).u8(1).f64(3).u8(0);
    expected.i32(3).f64(6.25).i32(0).i32(1).u8(0).u8(1).i32(77);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(fixed)),
              std::vector<uint8_t>(expected.data.begin(), expected.data.begin() + std::ptrdiff_t(fixed)));
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - std::ptrdiff_t(spindle), bytes.end()),
              std::vector<uint8_t>(expected.data.begin() + std::ptrdiff_t(fixed), expected.data.end()));

    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    mcDrillBankData back;
    back.Serialize(ar);
    ASSERT_EQ(back.Spindles.size(), 4u);
    EXPECT_EQ(back.Spindles[3].OutputValue, 77);
    EXPECT_EQ(back.Spindles[3].IndexY, 1);
    EXPECT_TRUE(back.Spindles[0].InRowX && back.Spindles[0].InRowY);
    EXPECT_EQ(stream.Position(), bytes.size());
}

// The list has no count, so a damaged header once read a wrong number of spindles and left the
// rest of the file misread.
TEST(DrillBankTemplate, TheReaderRefusesADamagedHeaderBeforeAnySpindle)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    const Case cases[] = {
        {"newer version", HeadBytes(2, 3, 2), "mcDrillBankData::Serialize - wrong version"},
        {"17 spindles in X", HeadBytes(1, 17, 2), "mcDrillBankData::Serialize - bad count"},
        {"17 spindles in Y", HeadBytes(1, 2, 17), "mcDrillBankData::Serialize - bad count"},
        {"negative row", HeadBytes(1, -1, 2), "mcDrillBankData::Serialize - bad count"},
        // a sound header: the missing spindle records end the stream
        {"no spindles behind it", HeadBytes(1, 3, 2), "archive: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = ReadError(c.bytes.data);
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    }
    // Rows of 0 and 1 read no record at all.
    EXPECT_EQ(ReadError(HeadBytes(1, 1, 0).data), "");
}

TEST(DrillBankTemplate, TheWriterRefusesAListTheRowCountsDoNotDescribe)
{
    mcDrillBankData data = MakeHeadData({});
    data.Spindles.pop_back();
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    try {
        data.Serialize(ar);
        FAIL() << "written";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "mcDrillBankData::Serialize - bad list");
    }
    EXPECT_TRUE(stream.Bytes().empty());
}

// A template read back once had no spindle tools, so its toolpath could not be simulated.
TEST(DrillBankTemplate, ATemplateReadBackHasItsSpindleToolsAgain)
{
    mcDrillBankTemplate head = MakeHead({});
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(&head);
    }
    Archive in(stream, Archive::Load);
    std::unique_ptr<SerialObject> object(in.ReadObject());
    auto* back = dynamic_cast<mcDrillBankTemplate*>(object.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKind(), DrillBankTemplate);
    EXPECT_EQ(back->GetId(), head.GetId());
    EXPECT_EQ(back->GetData().GetName(), std::optional<std::string>("Bank"));
    EXPECT_TRUE(back->IsValid());
    EXPECT_EQ(back->GetHead().Pitch, 32.0);
    EXPECT_EQ(back->GetHead().Length2, 12.5);
}

TEST(DrillBankTemplate, ADatabaseWithAHeadKeepsItsBytesThroughLoadAndSave)
{
    const std::filesystem::path fixture =
        std::filesystem::path(CALVORA_TESTDATA) / "tools" / "drill-bank-and-end-mill.tool_db";
    auto& messages = testsupport::Messages();
    messages.Clear();
    mcToolDatabase db;
    ASSERT_TRUE(db.LoadFile(fixture));
    ASSERT_EQ(db.GetTools().size(), 2u);
    auto* head = dynamic_cast<mcDrillBankTemplate*>(db.GetTools()[0].get());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->GetHead().SpindlesX, 3);
    EXPECT_EQ(head->GetHead().SpindlesY, 2);
    ASSERT_EQ(head->GetSpindles().size(), 4u);
    EXPECT_TRUE(head->GetSpindles()[3].InRowY);
    EXPECT_FALSE(head->GetSpindles()[3].InRowX);
    EXPECT_EQ(head->GetSpindles()[3].IndexY, 1);
    EXPECT_EQ(db.GetTools()[1]->GetKind(), EndMill);

    const std::filesystem::path again = testsupport::FreshFolder("drill-bank-db") / "again.tool_db";
    ASSERT_TRUE(db.SaveFile(again));
    EXPECT_EQ(ReadBytes(again), ReadBytes(fixture));
    EXPECT_TRUE(messages.Boxes().empty());
}

// A fuzzed database whose head's row indices lie far apart: its spindle positions are the plain
// differences of the indices, never an overflowed int.
TEST(DrillBankTemplate, AFuzzedHeadWithFarIndicesPlacesItsSpindles)
{
    const std::vector<uint8_t> bytes = ReadBytes(std::filesystem::path(CALVORA_TESTDATA) / "fuzz" / "tooldb" /
                                                 "drill-bank-row-indices-beyond-int.tool_db");
    ASSERT_FALSE(bytes.empty());
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    mcToolList tools;
    try {
        mcToolDatabase::ReadTools(ar, tools);
    } catch (const std::exception&) {
    }
    int heads = 0;
    for (const std::unique_ptr<mcTool>& tool : tools) {
        const auto* head = dynamic_cast<const mcDrillBankTemplate*>(tool.get());
        if (!head)
            continue;
        ++heads;
        const mcDrillBankData& data = head->GetHead();
        const mcDrillBankSpindleRow r = head->FindSpindle(data.ReferenceSpindle);
        for (const mcDrillBankSpindle& s : head->GetSpindles()) {
            const mcDrillBankSpindleRow row = head->FindSpindle(s.Number);
            double expected = 0.0;
            if (r.found && r.inX)
                expected += (double(data.CornerIndexX) - r.index) * data.Pitch;
            if (row.found && row.inX)
                expected += (double(row.index) - data.CornerIndexX) * data.Pitch;
            EXPECT_EQ(head->GetSpindleOffsetX(s.Number), expected);
        }
    }
    EXPECT_GT(heads, 0);
}
