#include "toolpaths/mcToolpathAssociationData.h"

#include <gtest/gtest.h>

#include "cad/keEntityGroup.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcTool.h"

namespace {

TEST(ToolpathAssociation, KeepsTheRecordsOfTheSourceVectorsInListOrder)
{
    const GUID a = GUID::Create(), b = GUID::Create(), c = GUID::Create();
    auto vectors = std::make_unique<keEntityGroup>();
    vectors->AddGuid(c);
    vectors->AddGuid(a);
    mcToolpath toolpath("Plate", nullptr, mcToolpathPosData(), std::move(vectors));
    const std::vector<mcToolpathObjectRecord> records = {
        {a, {1, 2, 3}}, {b, {4, 5, 6}}, {c, {7, 8, 9}}, {a, {10, 0, 0}}};
    const mcToolpathAssociationData data(toolpath, records);
    ASSERT_TRUE(data.HasEntries());
    ASSERT_EQ(data.GetEntries().size(), 3u);
    EXPECT_EQ(data.GetEntries()[0].words[0], 1u);
    EXPECT_EQ(data.GetEntries()[1].words[2], 9u);
    EXPECT_EQ(data.GetEntries()[2].words[0], 10u);

    // No source vectors, or vectors known only by numeric id: nothing belongs.
    mcToolpath bare;
    EXPECT_FALSE(mcToolpathAssociationData(bare, records).HasEntries());
    auto byId = std::make_unique<keEntityGroup>();
    byId->AddId(4);
    mcToolpath old("Old", nullptr, mcToolpathPosData(), std::move(byId));
    EXPECT_FALSE(mcToolpathAssociationData(old, records).HasEntries());

    std::vector<std::unique_ptr<mcToolpathAssociationData>> list;
    list.push_back(std::make_unique<mcToolpathAssociationData>(toolpath, records));
    mcToolpathAssociationData::DeleteList(list);
    EXPECT_TRUE(list.empty());
}

TEST(ToolpathAssociation, AListOfToolpathsKnowsItsGroups)
{
    mcToolpath first, second;
    const GUID group = GUID::Create();
    second.SetGroupId(group);
    const std::vector<mcToolpath*> list = {&first, nullptr, &second};
    EXPECT_TRUE(IsInGroup(list, group));
    EXPECT_FALSE(IsInGroup(list, GUID::Create()));
    EXPECT_FALSE(IsInGroup(list, GUID::Null()));
    EXPECT_FALSE(IsInGroup({}, group));
}

} // namespace
