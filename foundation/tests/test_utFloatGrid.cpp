#include "foundation/imaging/utFloatGrid.h"

#include <gtest/gtest.h>

#include <climits>

#include "foundation/files/utFFL.h"

namespace {

// A grid that caches something of its cells, as the height-grid model does.
class CachingGrid : public utFloatGrid {
public:
    using utFloatGrid::utFloatGrid;
    int resets = 0;

protected:
    void ResetHeightRange() override { ++resets; }
};

std::vector<float> Cells(const utFloatGrid& grid)
{
    return std::vector<float>(grid.GetData(), grid.GetData() + grid.GetCellCount());
}

TEST(FloatGrid, SizesAndCopies)
{
    utFloatGrid flat(0, 5, 1);
    EXPECT_TRUE(flat.IsEmpty());
    EXPECT_EQ(flat.GetColumns(), 0);
    EXPECT_EQ(flat.GetRows(), 5);
    utFloatGrid fromFlat(&flat, true);
    EXPECT_TRUE(fromFlat.IsEmpty());
    EXPECT_EQ(fromFlat.GetColumns(), 0);
    EXPECT_EQ(fromFlat.GetRows(), 0);
    utFloatGrid fromNothing(nullptr, true);
    EXPECT_TRUE(fromNothing.IsEmpty());

    utFloatGrid grid(3, 2, 1.5f);
    grid.SetHeight(2, 1, 7);
    EXPECT_EQ(grid.GetData()[2 + 1 * 3], 7);
    EXPECT_EQ(Cells(utFloatGrid(&grid, true)), (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 7}));
    utFloatGrid blank(&grid, false);
    EXPECT_EQ(Cells(blank), std::vector<float>(6, utFloatGrid::NoValue));
    EXPECT_TRUE(grid.IsInside(2, 1));
    EXPECT_FALSE(grid.IsInside(3, 0));
    EXPECT_FALSE(grid.IsInside(0, -1));
}

TEST(FloatGrid, CreateRefusesWhatItCannotHold)
{
    utFloatGrid grid(0, 0, 0);
    EXPECT_FALSE(grid.Create(0, 4));
    EXPECT_FALSE(grid.Create(4, -1));
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.GetColumns(), 0);
    EXPECT_EQ(grid.GetRows(), 0);
    // A size that cannot be allocated is kept, without cells.
    EXPECT_FALSE(grid.Create(32768, 32768)); // 2^30 cells
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.GetColumns(), 32768);
    EXPECT_EQ(grid.GetCellCount(), 0);
    EXPECT_FALSE(grid.Create(INT_MAX, INT_MAX));
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.GetRows(), INT_MAX);
    ASSERT_TRUE(grid.Create(4, 3));
    EXPECT_FALSE(grid.IsEmpty());
    EXPECT_EQ(grid.GetCellCount(), 12);

    utFloatGrid huge(65536, 16384, 0);
    EXPECT_TRUE(huge.IsEmpty());
    huge.Fill(1); // nothing to fill, and no fault
    huge.ReplaceValue(0, 1);
    EXPECT_EQ(huge.GetCellCount(), 0);
}

TEST(FloatGrid, ReplaceValueTakesOnlyExactCells)
{
    utFloatGrid grid(4, 1, 0);
    grid.SetHeight(0, 0, utFloatGrid::NoValue);
    grid.SetHeight(1, 0, 9999998);
    grid.SetHeight(3, 0, utFloatGrid::NoValue);
    grid.ReplaceValue(utFloatGrid::NoValue, -9999);
    EXPECT_EQ(Cells(grid), (std::vector<float>{-9999, 9999998, 0, -9999}));
    grid.Fill(2);
    EXPECT_EQ(Cells(grid), std::vector<float>(4, 2));
}

TEST(FloatGrid, CopiesOnlyBetweenEqualSizes)
{
    utFloatGrid square(10, 10, 1);
    utFloatGrid taller(10, 11, 2);
    EXPECT_FALSE(square.CopyFrom(&taller));
    EXPECT_FALSE(taller.CopyFrom(&square));
    EXPECT_EQ(Cells(square), std::vector<float>(100, 1));
    EXPECT_FALSE(square.CopyFrom(nullptr));
    utFloatGrid empty(0, 0, 0);
    EXPECT_FALSE(empty.CopyFrom(&square));

    utFloatGrid other(10, 10, 3);
    EXPECT_TRUE(square.CopyFrom(&other));
    EXPECT_EQ(Cells(square), std::vector<float>(100, 3));

    CachingGrid model(10, 10, 0);
    CachingGrid wrongSize(10, 11, 0);
    EXPECT_FALSE(other.CopyTo(&wrongSize));
    EXPECT_EQ(wrongSize.resets, 0);
    EXPECT_TRUE(other.CopyTo(&model));
    EXPECT_GE(model.resets, 1);
    EXPECT_EQ(Cells(model), std::vector<float>(100, 3));
}

TEST(FileCommandList, AddAndFind)
{
    struct Case {
        const char* path;
        int id;
        const char* name;
        const char* extension;
        const char* fullName;
    };
    const Case cases[] = {
        {"/media/Videos/Intro.wmv", 33001, "Intro", ".wmv", "Intro.wmv"},
        {"/opt/v1.2/Setup", 33002, "Setup", "", "Setup"},
        {"/jobs/sign.v2.kjb3d", 33003, "sign.v2", ".kjb3d", "sign.v2.kjb3d"},
    };
    utFFL list;
    std::vector<utFFL_FileData*> added;
    for (const Case& c : cases) {
        utDirRead::Entry found;
        found.path = c.path;
        utFFL_FileData* entry = list.AddFile(found, c.id);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(entry->name, c.name);
        EXPECT_EQ(entry->extension, c.extension);
        EXPECT_EQ(entry->fullName, c.fullName);
        EXPECT_EQ(entry->path, c.path);
        EXPECT_EQ(entry->commandId, c.id);
        added.push_back(entry);
    }
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(list.FindByCommandId(cases[i].id), added[i]);
    EXPECT_EQ(list.FindByCommandId(1), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.FindByCommandId(33001), nullptr);
}

} // namespace
