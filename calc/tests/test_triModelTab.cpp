// Margins and tabs of relief machining: when margins are in use, the older records, and a tab
// list that walks, counts and draws its tabs.
#include "calc/models/triModelTab.h"

#include <gtest/gtest.h>

#include "calc/models/triModel.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/RecordingGraphicsView.h"

using testsupport::Bytes;
using testsupport::LoadRecord;
using testsupport::LoadRecordThrows;
using testsupport::StoredRecord;

namespace {

// One triangle of a model, a unit right triangle at height z.
std::unique_ptr<triModel> TriangleModel(float z)
{
    auto mesh = std::make_unique<triIndexedTriMesh>(1, 3);
    mesh->GetVertices()[0] = {0, 0, z};
    mesh->GetVertices()[1] = {1, 0, z};
    mesh->GetVertices()[2] = {0, 1, z};
    mesh->GetFaces()[0] = {{0, 1, 2}, {0, 0, 1}};
    mesh->InvalidateBounds();
    auto model = std::make_unique<triModel>();
    model->AddMesh(std::move(mesh));
    return model;
}

// Records the boxes the 3D view is asked to draw, with the colour set before each.
class BoxView : public testsupport::RecordingGraphicsView {
public:
    std::vector<std::pair<int32_t, geBox3>> boxes;
    int32_t colour = 0;
    void SetColour(int32_t c) override { colour = c; }
    void DrawBox3(const geBox3& box) override { boxes.emplace_back(colour, box); }
};

} // namespace

TEST(triModelMargins, InUseByTheSingleMarginOrTheFour)
{
    struct Case {
        bool single;
        double singleMargin, left, right, bottom, top;
        bool inUse;
    };
    const Case cases[] = {
        {true, 0.0, 5, 5, 5, 5, false}, // the four do not count while the single one is in force
        {true, 2.0, 0, 0, 0, 0, true},   {true, -1.0, 0, 0, 0, 0, true},  {false, 3.0, 0, 0, 0, 0, false},
        {false, 0.0, 0, 0, 0, -2, true}, {false, 0.0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        triModelMargins m;
        m.m_useSingleMargin = c.single;
        m.m_singleMargin = c.singleMargin;
        m.m_left = c.left;
        m.m_right = c.right;
        m.m_bottom = c.bottom;
        m.m_top = c.top;
        EXPECT_EQ(m.IsInUse(), c.inUse) << c.single << " " << c.singleMargin << " " << c.top;
    }
}

TEST(triModelMargins, RoundTripsAndVersionOneSetsTheSecondFlag)
{
    triModelMargins m;
    m.m_left = 1;
    m.m_right = 2;
    m.m_bottom = 3;
    m.m_top = 4;
    m.m_extra2 = 6;
    m.m_useSingleMargin = false;
    m.m_singleMargin = 7;
    m.m_flag1 = true;
    triModelMargins read;
    LoadRecord(read, StoredRecord(m));
    EXPECT_EQ(read.m_left, 1);
    EXPECT_EQ(read.m_top, 4);
    EXPECT_EQ(read.m_extra2, 6);
    EXPECT_FALSE(read.m_useSingleMargin);
    EXPECT_EQ(read.m_singleMargin, 7);
    EXPECT_TRUE(read.m_flag1);
    EXPECT_FALSE(read.m_flag2);

    Bytes v1 = Bytes().i32(1);
    for (int i = 0; i < 6; ++i)
        v1.f64(i);
    v1.u8(1).f64(2.5).u8(0);
    LoadRecord(read, v1.data);
    EXPECT_TRUE(read.m_useSingleMargin);
    EXPECT_EQ(read.m_singleMargin, 2.5);
    EXPECT_FALSE(read.m_flag1);
    EXPECT_TRUE(read.m_flag2);
    EXPECT_EQ(LoadRecordThrows(read, Bytes().i32(3).data), "triModelMargins::Serialize - wrong version");
}

TEST(triModelTab, RoundTripsItsModelAndVersionOneDrawsAsAModel)
{
    triModelTab tab(TriangleModel(2.0f));
    tab.SetDrawAsBox(true);
    tab.SetSelected(true);
    tab.m_point1 = {1, 2, 3};
    tab.m_value2 = 5;
    tab.m_code = 9;
    triModelTab read;
    LoadRecord(read, StoredRecord(tab));
    ASSERT_NE(read.GetModel(), nullptr);
    EXPECT_EQ(read.GetTriangleCount(), 1);
    EXPECT_TRUE(read.GetDrawAsBox());
    EXPECT_FALSE(read.IsSelected()); // never stored
    EXPECT_EQ(read.m_point1.z, 3);
    EXPECT_EQ(read.m_value2, 5);
    EXPECT_EQ(read.m_code, 9);
    EXPECT_EQ(read.GetBounds().max.z, 2.0);

    // Version 1: no model here, the two points and the two doubles, then nothing more.
    LoadRecord(read, Bytes().i32(1).u16(0).point(1, 1, 1).point(2, 2, 2).f64(3).f64(4).data);
    EXPECT_EQ(read.GetModel(), nullptr);
    EXPECT_FALSE(read.GetDrawAsBox());
    EXPECT_EQ(read.m_value1, 3);
    EXPECT_TRUE(read.GetBounds().isUnset());
    EXPECT_EQ(LoadRecordThrows(read, Bytes().i32(3).data), "triModelTab::Serialize - wrong version");
}

TEST(triModelTabList, WalksCountsAndStopsDrawingAtATabWithoutModel)
{
    triModelTabList list;
    auto first = std::make_unique<triModelTab>(TriangleModel(1.0f));
    first->SetDrawAsBox(true);
    first->SetSelected(true);
    list.Add(std::move(first));
    list.Add(std::make_unique<triModelTab>());
    auto third = std::make_unique<triModelTab>(TriangleModel(4.0f));
    third->SetDrawAsBox(true);
    list.Add(std::move(third));

    EXPECT_EQ(list.GetTriangleCount(), 2);
    int triangles = 0;
    EXPECT_TRUE(list.ForEachTriangle(
        [](const gePoint3&, const gePoint3&, const gePoint3&, void* n) { return ++*static_cast<int*>(n) > 0; },
        &triangles));
    EXPECT_EQ(triangles, 2);
    EXPECT_FALSE(
        list.ForEachTriangle([](const gePoint3&, const gePoint3&, const gePoint3&, void*) { return false; }, nullptr));
    // The bounds join the tabs that have one.
    EXPECT_EQ(list.GetBounds().min.z, 1.0);
    EXPECT_EQ(list.GetBounds().max.z, 4.0);

    BoxView view;
    EXPECT_FALSE(list.Draw(&view));
    ASSERT_EQ(view.boxes.size(), 1u); // the third tab is never reached
    EXPECT_EQ(view.boxes[0].first, triModelTab::kSelectedColour);
    EXPECT_EQ(view.boxes[0].second.max.x, 1.0);
}

TEST(triModelTabList, ReadsOnlyVersionOneAndAppends)
{
    triModelTabList list;
    list.Add(std::make_unique<triModelTab>(TriangleModel(1.0f)));
    const std::vector<uint8_t> bytes = StoredRecord(list);
    triModelTabList read;
    read.Add(std::make_unique<triModelTab>());
    LoadRecord(read, bytes);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(1)->GetTriangleCount(), 1);
    for (int32_t version : {0, 2, -1})
        EXPECT_EQ(LoadRecordThrows(read, Bytes().i32(version).i32(0).data),
                  "triModelTabList::Serialize - wrong version");
}
