// The side records of relief machining: hint lists that keep only the known types, merging, side
// data of both versions, arrays that hold only what they read, and the depth record.
#include "calc/models/triMC_SideData.h"

#include <gtest/gtest.h>

#include "testsupport/RecordBytes.h"

using testsupport::Bytes;
using testsupport::LoadRecord;
using testsupport::LoadRecordThrows;
using testsupport::StoredRecord;

namespace {

std::vector<std::pair<int32_t, double>> HintsOf(const triMC_HintList& list)
{
    std::vector<std::pair<int32_t, double>> hints;
    for (int i = 0; i < list.GetCount(); ++i)
        hints.push_back(list.GetAt(i));
    return hints;
}

using Hints = std::vector<std::pair<int32_t, double>>;

} // namespace

TEST(triMC_HintList, ReadingKeepsOnlyTypesZeroToFourAndAppends)
{
    triMC_HintList list;
    list.SetHint(2, 9.0);
    LoadRecord(list, Bytes().i32(1).i32(4).i32(0).f64(1.5).i32(7).f64(2.0).i32(-1).f64(3.0).i32(4).f64(4.5).data);
    EXPECT_EQ(HintsOf(list), (Hints{{2, 9.0}, {0, 1.5}, {4, 4.5}}));
    double value = 0.0;
    EXPECT_TRUE(list.GetHint(4, &value));
    EXPECT_EQ(value, 4.5);
    EXPECT_FALSE(list.GetHint(7));
    EXPECT_FALSE(list.GetHint(-1));
}

TEST(triMC_HintList, MergeReplacesOrAppendsByType)
{
    struct Case {
        Hints into, from, expected;
    };
    const Case cases[] = {
        {{}, {{4, 0.0}}, {{4, 0.0}}},
        {{{4, 0.0}}, {{4, 2.0}}, {{4, 2.0}}},
        {{{1, 1.0}, {4, 0.0}}, {{3, 3.0}, {1, 5.0}}, {{1, 5.0}, {4, 0.0}, {3, 3.0}}},
    };
    for (const Case& c : cases) {
        triMC_HintList into, from;
        for (const auto& [t, v] : c.into)
            into.SetHint(t, v);
        for (const auto& [t, v] : c.from)
            from.SetHint(t, v);
        EXPECT_TRUE(into.MergeHints(from));
        EXPECT_EQ(HintsOf(into), c.expected);
    }
    triMC_HintList self;
    self.SetHint(0, 1.0);
    self.SetHint(3, 2.0);
    self.MergeHints(self);
    EXPECT_EQ(HintsOf(self), (Hints{{0, 1.0}, {3, 2.0}}));
}

TEST(triMC_SideData, RoundTripsAndVersionOneTakesAForHomeA)
{
    triMC_SideData side;
    EXPECT_EQ(side.GetSideCode(), -1);
    side.SetHint(4, 1.0);
    side.SetInt("Passes", 3);
    side.SetSideCode(2);
    side.SetA(90.0);
    side.SetHomeA(45.0);
    std::vector<uint8_t> bytes = StoredRecord(side);

    triMC_SideData read;
    LoadRecord(read, bytes);
    EXPECT_EQ(read.GetSideCode(), 2);
    EXPECT_EQ(read.GetA(), 90.0);
    EXPECT_EQ(read.GetHomeA(), 45.0);
    EXPECT_TRUE(read.GetHint(4));
    EXPECT_EQ(read.GetInt("Passes", 0, false), 3);

    // The tail is version, side code, A and home A: written as version 1 it ends after A.
    bytes.resize(bytes.size() - 24);
    const Bytes v1 = Bytes().i32(1).i32(3).f64(30.0);
    bytes.insert(bytes.end(), v1.data.begin(), v1.data.end());
    triMC_SideData old;
    LoadRecord(old, bytes);
    EXPECT_EQ(old.GetSideCode(), 3);
    EXPECT_EQ(old.GetHomeA(), 30.0);
}

TEST(triMC_SideDataArray, ReadingHoldsOnlyTheObjectsRead)
{
    triMC_SideData side;
    side.SetSideCode(1);
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out << int32_t(1) << int32_t(2);
        out.WriteObject(nullptr); // none is skipped
        out.WriteObject(&side);
    }
    triMC_SideDataArray array;
    for (int i = 0; i < 3; ++i)
        array.Add(std::make_unique<triMC_SideData>());
    LoadRecord(array, stream.Bytes());
    ASSERT_EQ(array.GetCount(), 1);
    EXPECT_EQ(array.GetAt(0)->GetSideCode(), 1);

    triMC_SideDataArray again;
    LoadRecord(again, StoredRecord(array));
    ASSERT_EQ(again.GetCount(), 1);
    EXPECT_EQ(again.GetAt(0)->GetSideCode(), 1);
}

TEST(triMachiningDepths, VersionOneKeepsTheFlagTrue)
{
    triMachiningDepths depths;
    depths.m_value = 7;
    depths.m_depths[5] = 2.5;
    depths.m_flag = false;
    triMachiningDepths read;
    read.m_flag = true;
    LoadRecord(read, StoredRecord(depths));
    EXPECT_EQ(read.m_value, 7);
    EXPECT_EQ(read.m_depths[5], 2.5);
    EXPECT_FALSE(read.m_flag);

    Bytes v1 = Bytes().i32(1).i32(4);
    for (int i = 0; i < 6; ++i)
        v1.f64(i);
    LoadRecord(read, v1.data);
    EXPECT_EQ(read.m_value, 4);
    EXPECT_EQ(read.m_depths[3], 3.0);
    EXPECT_TRUE(read.m_flag);
}

TEST(triMC_SideData, NewerVersionsAreRefusedWithTheClassName)
{
    triMC_HintList list;
    EXPECT_EQ(LoadRecordThrows(list, Bytes().i32(2).i32(0).data), "triMC_HintList::Serialize - wrong version");
    triMC_SideData side;
    std::vector<uint8_t> bytes = StoredRecord(side);
    bytes.resize(bytes.size() - 24);
    const Bytes v3 = Bytes().i32(3).i32(0).f64(0).f64(0);
    bytes.insert(bytes.end(), v3.data.begin(), v3.data.end());
    EXPECT_EQ(LoadRecordThrows(side, bytes), "triMC_SideData::Serialize - wrong version");
    triMC_SideDataArray array;
    EXPECT_EQ(LoadRecordThrows(array, Bytes().i32(2).i32(0).data), "triMC_SideDataArray::Serialize - wrong version");
    triMachiningDepths depths;
    EXPECT_EQ(LoadRecordThrows(depths, Bytes().i32(3).data), "triMachiningDepths::Serialize - wrong version");
}
