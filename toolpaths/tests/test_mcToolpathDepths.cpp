#include <gtest/gtest.h>

#include <vector>

#include "foundation/params/utParameterObject.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/tests/LittleEndianBytes.h"

using testsupport::LoadRecord;
using testsupport::LoadRecordThrows;
using testsupport::StoredRecord;

namespace {

std::vector<double> Depths(const mcToolpathDepths& d)
{
    std::vector<double> out;
    for (size_t i = 0; i < d.GetCount(); ++i)
        out.push_back(d.GetDepth(i));
    return out;
}

} // namespace

TEST(ToolpathDepths, CalculateSplitsTheCutIntoPasses)
{
    struct Case {
        double total, stepdown;
        bool keep;
        std::vector<double> expected;
    } cases[] = {
        {10, 3, false, {2.5, 5, 7.5, 10}}, // rest 1 > 0.3: four equal passes
        {3.02, 3, false, {3.02}},          // within 1.01 stepdowns: one pass
        {6.2, 3, false, {3.1, 6.2}},       // rest 0.2 <= 0.3: shared over two passes
        {10, 3, true, {3, 6, 9, 10}},      // whole stepdowns, then the rest
        {9, 3, true, {3, 6, 9}},           // no rest: equal passes
        {0, 3, false, {0}},                // no depth: one pass at the surface
        {-2, 3, false, {0}},
    };
    for (const Case& c : cases) {
        mcToolpathDepths d;
        EXPECT_TRUE(d.Calculate(c.total, c.stepdown, c.keep));
        EXPECT_EQ(Depths(d), c.expected) << c.total << " / " << c.stepdown << (c.keep ? " keep" : "");
    }
    mcToolpathDepths d;
    d.AddDepth(4);
    EXPECT_FALSE(d.Calculate(10, 0, false));
    EXPECT_EQ(Depths(d), std::vector<double>{4}); // a refused stepdown leaves the list
}

TEST(ToolpathDepths, BuildPassesWithALastPass)
{
    mcToolpathDepthData data;
    data.m_useLastPassThickness = true;
    data.m_lastPassThickness = 0.5;
    EXPECT_TRUE(data.BuildPasses(10, 3));
    EXPECT_EQ(Depths(data.m_depths), (std::vector<double>{2.375, 4.75, 7.125, 9.5, 10}));
    EXPECT_TRUE(data.m_valid);

    mcToolpathDepthData thick;
    thick.m_useLastPassThickness = true;
    thick.m_lastPassThickness = 2;
    EXPECT_FALSE(thick.BuildPasses(1.5, 3)); // the last pass is thicker than the cut
    EXPECT_EQ(Depths(thick.m_depths), std::vector<double>{1.5});
    EXPECT_FALSE(thick.m_valid);

    mcToolpathDepthData flat;
    EXPECT_FALSE(flat.BuildPasses(4, 0));
    EXPECT_EQ(Depths(flat.m_depths), std::vector<double>{4});
}

TEST(ToolpathDepths, ListOperations)
{
    mcToolpathDepths d;
    d.SetStartDepth(1);
    EXPECT_EQ(d.GetFinalDepth(), 0.0);
    EXPECT_EQ(d.NearestIndex(3), -1);
    EXPECT_TRUE(d.AddDepth(5));
    EXPECT_TRUE(d.AddDepth(2));
    EXPECT_FALSE(d.AddDepth(2.000005)); // the same pass
    EXPECT_TRUE(d.AddDepth(2.00002));
    EXPECT_EQ(d.GetFinalDepth(), 3.00002);
    EXPECT_EQ(d.GetDepth(0), 6.0);
    EXPECT_TRUE(d.HasDepth(4.9, 0.2));
    EXPECT_FALSE(d.HasDepth(4.9, 0.05));
    EXPECT_EQ(d.NearestIndex(3.5), 2);
    EXPECT_EQ(d.NearestIndex(2.000009), 1);
    mcToolpathDepths pair;
    pair.AddDepth(3);
    pair.AddDepth(1);
    EXPECT_EQ(pair.NearestIndex(2), 0);    // equally near: the first
    EXPECT_FALSE(d.SetDepth(3, 1));        // out of range
    EXPECT_FALSE(d.SetDepth(0, -1));       // negative
    EXPECT_FALSE(d.SetDepth(0, 2.000001)); // collides with another pass
    EXPECT_TRUE(d.SetDepth(0, 5.000001));  // near its own old value is fine
    d.Sort();
    EXPECT_EQ(d.GetDepth(0), 3.0);
    EXPECT_EQ(d.GetDepth(2), 6.000001);
}

TEST(ToolpathDepths, TextForm)
{
    mcToolpathDepths d;
    d.AddDepth(1);
    d.AddDepth(2.25);
    EXPECT_EQ(d.ToText(), "1.0000;2.2500;");
    EXPECT_EQ(mcToolpathDepths().ToText(), "");

    mcToolpathDepths back;
    EXPECT_TRUE(back.FromText(2, "1.0000;2.2500;", 25.4));
    EXPECT_EQ(Depths(back), (std::vector<double>{25.4, 2.25 * 25.4}));
    EXPECT_FALSE(back.FromText(3, "1.0000;2.2500;", 1)); // fewer numbers than counted
    EXPECT_FALSE(back.FromText(1, "1;2;", 1));
    EXPECT_TRUE(back.FromText(1, "7.5;8", 1)); // a number without its ";" is not read
    EXPECT_EQ(Depths(back), std::vector<double>{7.5});
}

TEST(ToolpathDepths, StoredForm)
{
    mcToolpathDepths d;
    d.AddDepth(1.5);
    d.AddDepth(3);
    d.SetStartDepth(0.25);
    LittleEndianBytes expected;
    expected.i32(2).i32(2).f64(1.5).f64(3).f64(0.25);
    const std::vector<uint8_t> bytes = StoredRecord(d);
    EXPECT_EQ(bytes, expected.data);
    mcToolpathDepths back;
    LoadRecord(back, bytes);
    EXPECT_EQ(Depths(back), Depths(d));

    LittleEndianBytes v1;
    v1.i32(1).i32(1).f64(4);
    mcToolpathDepths old;
    old.SetStartDepth(9);
    LoadRecord(old, v1.data);
    EXPECT_EQ(Depths(old), std::vector<double>{4});

    LittleEndianBytes v3;
    v3.i32(3).i32(0).f64(0);
    EXPECT_EQ(LoadRecordThrows(old, v3.data), "mcToolpathDepths::Serialize - wrong version");
    // A damaged count runs into the end of the record rather than into a huge allocation.
    LittleEndianBytes huge;
    huge.i32(2).i32(0x7FFFFFFF).f64(1);
    EXPECT_NE(LoadRecordThrows(old, huge.data), "nothing thrown");
}

TEST(ToolpathDepths, DepthKeysConvertUnitsAndCheckTheirCount)
{
    testsupport::ScopedUnits metric(true);
    mcToolpathDepthData data;
    data.m_keepToolStepdown = true;
    data.m_useLastPassThickness = true;
    data.m_lastPassThickness = 0.5;
    data.BuildPasses(10, 3);
    data.m_depths.SetStartDepth(2);
    utParameterObject list;
    EXPECT_FALSE(mcToolpathDepthData::HasDepthKeys(&list));
    data.WriteKeys(&list);
    EXPECT_TRUE(mcToolpathDepthData::HasDepthKeys(&list));
    EXPECT_EQ(list.GetString("_mctddDepthValues", "", false), "2.3750;4.7500;7.1250;9.5000;10.0000;");
    EXPECT_EQ(list.GetInt("_mctddNumPasses", 0, false), 5);

    mcToolpathDepthData same;
    EXPECT_TRUE(same.ReadKeys(&list));
    EXPECT_TRUE(same.m_valid);
    EXPECT_TRUE(same.m_keepToolStepdown);
    EXPECT_EQ(Depths(same.m_depths), Depths(data.m_depths));

    testsupport::ScopedUnits inches(false);
    mcToolpathDepthData converted;
    EXPECT_TRUE(converted.ReadKeys(&list));
    EXPECT_EQ(converted.m_lastPassThickness, 0.5 * 0.03937007874);
    EXPECT_EQ(converted.m_depths.GetStartDepth(), 2 * 0.03937007874);
    EXPECT_EQ(converted.m_depths.GetFinalDepth(), 10 * 0.03937007874 + 2 * 0.03937007874);

    list.SetInt("_mctddNumPasses", 4);
    mcToolpathDepthData miscounted;
    EXPECT_FALSE(miscounted.ReadKeys(&list));
    EXPECT_TRUE(miscounted.m_invalid);
    EXPECT_FALSE(miscounted.m_valid);

    utParameterObject empty;
    mcToolpathDepthData none;
    EXPECT_FALSE(none.ReadKeys(&empty));
    EXPECT_TRUE(none.m_invalid);
}
