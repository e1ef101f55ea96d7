/*
 * Checks where sheets are placed around a block of material, which sheet a point falls in, and how
 * the set of sheets is stored and read back. The layout tests give a manager a size and a count,
 * then compare offsets, spacings and labels with figures worked out by hand. The stored-form tests
 * assemble bytes field by field with small builders, and either compare them with what a manager
 * writes or load them as input, so the builders must keep the exact field order. Bad input has to
 * end in a clamped index or an exception.
 */
#include "cad/kcCadSheetManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "testsupport/RecordBytes.h"

using testsupport::Bytes;

namespace {

gePoint2 OffsetOf(const kcCadSheet& sheet)
{
    // The translation sits in the third entry of the first two rows, so sheet 0 of a 100 x 50
    // layout has 105 in m[0].z and 0 in m[1].z.
    const geMatrix3& m = sheet.GetPlacement();
    return {m[0].z, m[1].z};
}

struct LayoutCase {
    const char* name;
    int32_t count;
    double width, height, gapFactor;
    std::vector<gePoint2> offsets; // by index
    double spacing;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in
// failures; without it the struct would be dumped as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class SheetLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SheetLayout, SheetZeroBesideTheMaterialAndTheOthersInRowsAbove)
{
    const LayoutCase& c = GetParam();
    std::unique_ptr<kcCadSheetManager> sheets(kcCadSheetManager::MakeDefault());
    sheets->SetLayout({0.0, 0.0}, c.width, c.height, c.gapFactor);
    ASSERT_TRUE(sheets->SetSheetCount(c.count));
    ASSERT_EQ(sheets->GetSheetCount(), c.count);
    for (int32_t i = 0; i < c.count; ++i) {
        SCOPED_TRACE(i);
        const kcCadSheet* sheet = sheets->GetSheet(i);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->GetIndex(), i);
        EXPECT_EQ(OffsetOf(*sheet), c.offsets[static_cast<size_t>(i)]);
        EXPECT_DOUBLE_EQ(sheet->GetSpacing(), c.spacing);
    }
    // The count itself is the first index out of range, and it must give null rather than the last
    // sheet.
    EXPECT_EQ(sheets->GetSheet(c.count), nullptr);
}

// S = 0.05 x the larger side unless a gap factor is given; the grid has round(sqrt(n - 1)) columns,
// one more when that leaves too few.
INSTANTIATE_TEST_SUITE_P(Counts, SheetLayout,
                         ::testing::Values(LayoutCase{"two", 2, 100, 50, 0, {{105, 0}, {0, 55}}, 5},
                                           LayoutCase{
                                               "four", 4, 100, 50, 0, {{105, 0}, {0, 55}, {105, 55}, {0, 110}}, 5},
                                           // sqrt(2) rounds to 1, too few for 2 others: 2 columns.
                                           LayoutCase{"three", 3, 100, 50, 0, {{105, 0}, {0, 55}, {105, 55}}, 5},
                                           LayoutCase{"gap factor", 2, 40, 80, 0.25, {{60, 0}, {0, 100}}, 20}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "gap factor" becomes "gap_factor".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ')
                                     ch = '_';
                             return name;
                         });

TEST(Sheets, LabelSitsHalfASpacingBelowThePlacedSheetCentre)
{
    std::unique_ptr<kcCadSheetManager> sheets(kcCadSheetManager::MakeDefault());
    sheets->SetLayout({10.0, 20.0}, 100, 50, 0);
    sheets->SetSheetCount(2);
    // With S = 5 the sheet starts at x = 10 + 105 and its middle is 50 further on, which gives
    // 165; the label's y is 20 - 5/2 = 17.5.
    EXPECT_EQ(sheets->GetSheet(0)->GetLabelPosition(), gePoint2(10 + 105 + 50, 20 - 2.5));
    EXPECT_EQ(sheets->GetSheet(1)->GetLabelPosition(), gePoint2(10 + 50, 20 + 55 - 2.5));
}

TEST(Sheets, SetLayoutKeepsWhatItIsNotGiven)
{
    std::unique_ptr<kcCadSheetManager> sheets(kcCadSheetManager::MakeDefault());
    EXPECT_TRUE(sheets->GetOrigin().isUnset());
    sheets->SetLayout({1.0, 2.0}, 30, 40, 0.1);
    // An unset origin, a zero width and a negative height each leave the earlier value alone. A
    // gap factor of 0 is a real setting that selects the default spacing, so it does replace the
    // 0.1.
    sheets->SetLayout(gePoint2(), 0, -5, 0);
    EXPECT_EQ(sheets->GetOrigin(), gePoint2(1.0, 2.0));
    EXPECT_EQ(sheets->GetWidth(), 30);
    EXPECT_EQ(sheets->GetHeight(), 40);
    EXPECT_EQ(sheets->GetGapFactor(), 0);
    // A count of 0 is refused and the manager keeps its single sheet.
    EXPECT_FALSE(sheets->SetSheetCount(0));
    EXPECT_EQ(sheets->GetSheetCount(), 1);
}

TEST(Sheets, ExtentsAndFindSheetAtStrictlyInside)
{
    std::unique_ptr<kcCadSheetManager> sheets(kcCadSheetManager::MakeDefault());
    sheets->SetLayout({0.0, 0.0}, 100, 50, 0);
    sheets->SetSheetCount(4);
    geBox2 box;
    sheets->GetExtents(box);
    // Sheet 0 reaches furthest right, 105 + 100 = 205, together with sheet 2 above it; sheet 3
    // reaches highest, 110 + 50 = 160.
    EXPECT_EQ(box, geBox2({0, 0}, {205, 160}));

    // The flag decides whether sheet 0 may be found: the same point inside it gives 0 with true
    // and -1 with false.
    EXPECT_EQ(sheets->FindSheetAt({150, 25}, true), 0);
    EXPECT_EQ(sheets->FindSheetAt({150, 25}, false), -1);
    EXPECT_EQ(sheets->FindSheetAt({50, 80}, false), 1);
    EXPECT_EQ(sheets->FindSheetAt({150, 80}, false), 2);
    // Borders of a placeholder belong to none.
    EXPECT_EQ(sheets->FindSheetAt({105, 25}, true), -1);
    EXPECT_EQ(sheets->FindSheetAt({50, 55}, false), -1);
    EXPECT_EQ(sheets->FindSheetAt({100, 80}, false), -1);
    // The gap between placeholders and the material itself.
    EXPECT_EQ(sheets->FindSheetAt({102, 25}, true), -1);
    EXPECT_EQ(sheets->FindSheetAt({50, 25}, true), -1);
    EXPECT_EQ(sheets->FindSheetAt(gePoint2(), true), -1);
}

TEST(Sheets, ALayoutOfAnIndexBeyondTheCountStaysFinite)
{
    kcCadSheet sheet(5);
    // A count of 2 leaves one other sheet and so one column. Index 5 then simply lands in the
    // fifth row, at 5 x (50 + 5) = 275, although the count has no such sheet.
    sheet.Layout({0, 0}, 100, 50, 0, 2);
    EXPECT_EQ(OffsetOf(sheet), gePoint2(0, 5 * 55));
}

// --- Stored form ----------------------------------------------------------------------------

std::vector<uint8_t> Store(kcCadSheetManager& sheets) { return testsupport::StoredRecord(sheets); }

// Errors thrown while reading pass straight through to the caller, which the tests of refused
// input rely on.
void Load(kcCadSheetManager& sheets, const std::vector<uint8_t>& bytes)
{
    MemoryArchiveStream stream(bytes);
    Archive ar(stream, Archive::Load);
    sheets.Serialize(ar);
}

Bytes Identity()
{
    Bytes b;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            b.f64(r == c ? 1.0 : 0.0);
    return b;
}

// The order is version, origin, width, height, gap factor and a matrix. The sheet count is left to
// the caller, so that a test can follow the head with a bad one.
Bytes ManagerHead(int32_t version = 1)
{
    return Bytes().i32(version).f64(0).f64(0).f64(100).f64(50).f64(0).append(Identity());
}

// The first sheet in a stream must name its class; later ones refer back to it with the tag
// 0x8001. A wrong firstOfClass therefore makes the whole stream unreadable, not just this record.
Bytes SheetRecord(int32_t index, bool firstOfClass, int32_t version = 2)
{
    Bytes b;
    if (firstOfClass)
        b.newClass("kcCadSheet");
    else
        b.u16(0x8001);
    // The two doubles after the matrix are the label position, (1, 2). The spacing follows only
    // from version 2 on.
    b.i32(version).i32(index).append(Identity()).f64(1).f64(2);
    if (version >= 2)
        b.f64(7.5);
    return b;
}

TEST(SheetsStored, ManagerFormFieldByField)
{
    std::unique_ptr<kcCadSheetManager> sheets(kcCadSheetManager::MakeDefault());
    sheets->SetLayout({0, 0}, 100, 50, 0);
    sheets->SetSheetCount(2);
    std::vector<uint8_t> bytes = Store(*sheets);

    Bytes expected = ManagerHead().i32(2);
    expected.newClass("kcCadSheet").i32(2).i32(0);
    // Sheet 0's matrix is written row by row, with its x offset of 105 as the third double.
    expected.f64(1).f64(0).f64(105).f64(0).f64(1).f64(0).f64(0).f64(0).f64(1);
    expected.f64(155).f64(-2.5).f64(5);
    expected.u16(0x8001).i32(2).i32(1);
    expected.f64(1).f64(0).f64(0).f64(0).f64(1).f64(55).f64(0).f64(0).f64(1);
    expected.f64(50).f64(52.5).f64(5);
    EXPECT_EQ(bytes, expected.data);

    kcCadSheetManager read;
    Load(read, bytes);
    // Storing the loaded manager again and comparing bytes covers every stored field without a
    // getter for each.
    EXPECT_EQ(Store(read), bytes);
}

TEST(SheetsStored, ReadReplacesTheSheetsAndKeepsStoredPlacements)
{
    kcCadSheetManager sheets;
    sheets.SetSheetCount(3);
    // The stored identity matrix differs from what a layout would compute for sheet 0, so an
    // offset of (0, 0) shows that reading does not lay the sheets out again.
    Load(sheets, ManagerHead().i32(1).append(SheetRecord(0, true, 1)).data);
    ASSERT_EQ(sheets.GetSheetCount(), 1);
    EXPECT_EQ(sheets.GetSheet(0)->GetLabelPosition(), gePoint2(1, 2));
    EXPECT_EQ(sheets.GetSheet(0)->GetSpacing(), 0); // version 1 has no spacing
    EXPECT_EQ(OffsetOf(*sheets.GetSheet(0)), gePoint2(0, 0));
}

TEST(SheetsStored, AnIndexAtOrBeyondTheCountIsClampedOnRead)
{
    // Damaged indexes: 7 and -3 among two sheets.
    kcCadSheetManager sheets;
    Load(sheets, ManagerHead().i32(2).append(SheetRecord(7, true)).append(SheetRecord(-3, false)).data);
    ASSERT_EQ(sheets.GetSheetCount(), 2);
    // GetSheet goes by position in the list, not by the sheet's own index: the first record,
    // stored as 7, is clamped to 1, and the second, stored as -3, to 0.
    EXPECT_EQ(sheets.GetSheet(0)->GetIndex(), 1);
    EXPECT_EQ(sheets.GetSheet(1)->GetIndex(), 0);
    // A later layout places them as the sheets they now are.
    sheets.SetLayout({0, 0}, 100, 50, 0);
    EXPECT_EQ(OffsetOf(*sheets.GetSheet(0)), gePoint2(0, 55));
    EXPECT_EQ(OffsetOf(*sheets.GetSheet(1)), gePoint2(105, 0));
}

TEST(SheetsStored, RefusesWhatNoWriterMakes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text; // empty: the archive's own end-of-file error
    };
    // Each case has one thing wrong. In "shared sheet" the trailing 2 refers back to the sheet
    // object already read, since the class took number 1, so two entries would share one sheet.
    const Case cases[] = {
        {"manager version 2", ManagerHead(2).i32(0), "kcCadSheetManager::Serialize - wrong version"},
        {"manager version 0", ManagerHead(0).i32(0), "kcCadSheetManager::Serialize - wrong version"},
        {"sheet version 3", ManagerHead().i32(1).append(SheetRecord(0, true, 3)),
         "kcCadSheet::Serialize - wrong version"},
        {"negative count", ManagerHead().i32(-1), "kcCadSheetManager::Serialize - bad sheet count"},
        {"shared sheet", ManagerHead().i32(2).append(SheetRecord(0, true)).u16(2),
         "kcCadSheetManager::Serialize - shared sheet"},
        {"count beyond the records", ManagerHead().i32(1000000).append(SheetRecord(0, true)), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kcCadSheetManager sheets;
        if (c.text.empty()) {
            EXPECT_THROW(Load(sheets, c.bytes.data), ArchiveError);
            continue;
        }
        try {
            Load(sheets, c.bytes.data);
            // Reaching this line means the bad record was accepted, which would otherwise pass
            // unnoticed because no exception reaches the check below.
            ADD_FAILURE() << "read";
        } catch (const SerializeError& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

} // namespace
