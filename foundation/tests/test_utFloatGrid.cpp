/*
 * Exercises a float grid through sizing, copying, filling and replacing values, and also a file
 * list that finds its entries by command id. CachingGrid opens up protected members of the grid
 * and counts the calls to its reset hook, while Cells flattens a grid into a vector so that a
 * whole grid compares in one expectation. The last test follows the fill mark, by which a grid
 * knows that its cells still hold one value. Each way of writing cells has to end that mark, or a
 * later Fill would be skipped wrongly.
 */
#include "foundation/imaging/utFloatGrid.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "foundation/files/utFFL.h"

namespace {

// A grid that caches something of its cells, as the height-grid model does.
class CachingGrid : public utFloatGrid {
public:
    using utFloatGrid::utFloatGrid;
    // Lets a test tell a refused copy, which leaves this at 0, from one that reached the cells.
    int resets = 0;

    using utFloatGrid::AdoptCells;
    using utFloatGrid::CropCellsInPlace;
    using utFloatGrid::FilledSinceWritten;
    using utFloatGrid::SwapCells;

protected:
    // A call made while the base constructor runs does not reach this override, so a newly built
    // grid starts with resets at 0.
    void ResetHeightRange() override { ++resets; }
};

// The cells come row by row. A cell count of 0 makes the range empty, so a grid without cells
// gives an empty vector.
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
    // The source keeps its 5 rows although it has no cells, but a copy of it starts at 0 by 0.
    utFloatGrid fromFlat(&flat, true);
    EXPECT_TRUE(fromFlat.IsEmpty());
    EXPECT_EQ(fromFlat.GetColumns(), 0);
    EXPECT_EQ(fromFlat.GetRows(), 0);
    utFloatGrid fromNothing(nullptr, true);
    EXPECT_TRUE(fromNothing.IsEmpty());

    utFloatGrid grid(3, 2, 1.5f);
    grid.SetHeight(2, 1, 7);
    // The index is column + row * columns, here 2 + 1 * 3 = 5, the last of the six cells.
    EXPECT_EQ(grid.GetData()[2 + 1 * 3], 7);
    EXPECT_EQ(Cells(utFloatGrid(&grid, true)), (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f, 1.5f, 7}));
    // With false only the size is taken over, and the new cells hold NoValue instead of the
    // source's heights.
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
    // The product is about 2^62, far beyond an int, so a cell count worked out in 32 bits could
    // wrap to something that looks small enough.
    EXPECT_FALSE(grid.Create(INT_MAX, INT_MAX));
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.GetRows(), INT_MAX);
    ASSERT_TRUE(grid.Create(4, 3));
    EXPECT_FALSE(grid.IsEmpty());
    EXPECT_EQ(grid.GetCellCount(), 12);

    // 65536 * 16384 is again 2^30 cells. A constructor returns no result, so the caller learns of
    // the failure from IsEmpty.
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
    // Floats hold whole numbers exactly up to 2^24, so 9999998 is a value of its own and must
    // survive the replacement.
    grid.SetHeight(1, 0, 9999998);
    grid.SetHeight(3, 0, utFloatGrid::NoValue);
    grid.ReplaceValue(utFloatGrid::NoValue, -9999);
    EXPECT_EQ(Cells(grid), (std::vector<float>{-9999, 9999998, 0, -9999}));
    grid.Fill(2);
    EXPECT_EQ(Cells(grid), std::vector<float>(4, 2));
}

TEST(FloatGrid, CopiesOnlyBetweenEqualSizes)
{
    // Only the row count differs. The 100 cells would fit into the 110, yet the copy is refused in
    // both directions and the target keeps its values.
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
    // Only a minimum is asked for, so CopyTo may reset the range more than once.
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
    // The extension starts at the last dot of the file name. The dot in the folder v1.2 does not
    // count, and sign.v2.kjb3d splits into sign.v2 and .kjb3d.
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
    // Runs after all the additions, so it also holds the list to keeping its entries at the same
    // addresses while it grows.
    for (size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(list.FindByCommandId(cases[i].id), added[i]);
    EXPECT_EQ(list.FindByCommandId(1), nullptr);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.FindByCommandId(33001), nullptr);
}

} // namespace

// A fill over cells a fill left with the same bits, unwritten since, takes no pass; every way of
// writing them makes the next fill write again.
TEST(FloatGrid, AFillMarkStandsUntilTheCellsAreWritten)
{
    const float quiet = std::numeric_limits<float>::quiet_NaN();
    // These values need a comparison of bits: NaN is unequal even to itself, and 0.0f == -0.0f
    // holds although the two differ.
    for (float value : {utFloatGrid::NoValue, 0.0f, -0.0f, quiet, -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(value);
        CachingGrid grid(4, 3, value);
        EXPECT_TRUE(grid.FilledSinceWritten(value));
        EXPECT_FALSE(grid.FilledSinceWritten(std::copysign(0.0f, -std::copysign(1.0f, value)))); // +0 is not -0
        // Flipping the lowest bit gives the closest different pattern. For 0.0f that is the
        // smallest denormal, and for the NaN it is another NaN.
        EXPECT_FALSE(grid.FilledSinceWritten(std::bit_cast<float>(std::bit_cast<uint32_t>(value) ^ 1)));
    }
    CachingGrid other(4, 3, 5.0f);
    const std::pair<std::string, std::function<void(CachingGrid&)>> writers[] = {
        {"SetHeight", [](CachingGrid& g) { g.SetHeight(1, 1, 2.0f); }},
        {"GetData", [](CachingGrid& g) { g.GetData()[5] = 2.0f; }},
        {"CopyFrom", [&](CachingGrid& g) { g.CopyFrom(&other); }},
        {"CopyTo", [&](CachingGrid& g) { other.CopyTo(&g); }},
        {"ReplaceValue", [](CachingGrid& g) { g.ReplaceValue(1.0f, 2.0f); }},
        {"Fill", [](CachingGrid& g) { g.Fill(2.0f); }},
        {"SwapCells", [&](CachingGrid& g) { g.SwapCells(other); }},
        {"AdoptCells",
         [](CachingGrid& g) {
             // The block has room for the 12 cells of a 4 by 3 grid, and std::move hands its
             // ownership on to the grid.
             utFloatGrid::Cells cells(static_cast<float*>(std::malloc(12 * sizeof(float))));
             std::fill_n(cells.get(), 12, 2.0f);
             g.AdoptCells(std::move(cells), 4, 3);
         }},
        {"CropCellsInPlace", [](CachingGrid& g) { g.CropCellsInPlace(1, 1, 2, 2); }},
        {"Create", [](CachingGrid& g) { g.Create(4, 3); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        CachingGrid grid(4, 3, 1.0f);
        // SwapCells trades cells with other, so other is filled again before each writer to give
        // them all the same start.
        other.Fill(5.0f);
        write(grid);
        EXPECT_FALSE(grid.FilledSinceWritten(1.0f));
        grid.Fill(1.0f);
        EXPECT_TRUE(grid.FilledSinceWritten(1.0f));
        // The count is read from the grid because a writer such as CropCellsInPlace may leave
        // another size than 4 by 3.
        EXPECT_EQ(Cells(grid), std::vector<float>(size_t(grid.GetCellCount()), 1.0f));
    }
    // A fill of the same value takes no pass: a write through cells taken before the first fill
    // is not undone (no writer of this class does that).
    CachingGrid grid(4, 3, 0.0f);
    // The order matters: the pointer is taken first, the fill then sets the mark, and the write
    // through the old pointer goes unnoticed. The second fill is skipped, and cell 0 stays at 3.
    float* cells = grid.GetData();
    grid.Fill(1.0f);
    cells[0] = 3.0f;
    grid.Fill(1.0f);
    EXPECT_EQ(grid.GetData()[0], 3.0f);
}
