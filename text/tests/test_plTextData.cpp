// Plate production data: splitting lines at separators, rows and headings, the parameter and
// profile keys of the text data, margins and layout, units, and the stored records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "text/plPlateLayout.h"
#include "text/plTextData.h"

using testsupport::Bytes;
using testsupport::LoadRecord;
using testsupport::LoadRecordThrows;
using testsupport::ScopedUnits;
using testsupport::StoredRecord;

namespace {

// The constructor does the splitting, and the fields are copied out by index so that a case can be
// compared with a plain vector. The custom character counts only for a separator outside 0 to 3;
// its default here is the one a new plTextData starts with.
std::vector<std::string> Fields(const std::string& text, int32_t separator, int32_t custom = '|')
{
    plTextLine line(text, separator, custom);
    std::vector<std::string> fields;
    for (int i = 0; i < line.GetFieldCount(); ++i)
        fields.push_back(line.GetField(i));
    return fields;
}

} // namespace

TEST(PlateTextLines, SplitAtEachSeparatorWithoutQuotingOrATrailingEmptyField)
{
    struct Case {
        const char* text;
        int32_t separator;
        std::vector<std::string> fields;
    };
    // A separator closes the field before it, and text left after the last separator makes one
    // more field. So "," gives one empty field, not two, "a,b," gives two, and "" gives none.
    // Quotes and blanks are ordinary characters: "\"a,b\"" is cut inside its quotes. Choice 17 is
    // not a listed one and falls to the custom '|', just as Custom does.
    const Case cases[] = {
        {"a,,b", plTextData::Comma, {"a", "", "b"}},
        {"a,b,", plTextData::Comma, {"a", "b"}},
        {",a", plTextData::Comma, {"", "a"}},
        {",", plTextData::Comma, {""}},
        {"", plTextData::Comma, {}},
        {"\"a,b\"", plTextData::Comma, {"\"a", "b\""}},
        {"two words", plTextData::Space, {"two", "words"}},
        {"two words", plTextData::Comma, {"two words"}},
        {"a\tb;c", plTextData::Tab, {"a", "b;c"}},
        {"a\tb;c", plTextData::Semicolon, {"a\tb", "c"}},
        {"a|b", plTextData::Custom, {"a", "b"}},
        {"a|b", 17, {"a", "b"}},
        {" a , b ", plTextData::Comma, {" a ", " b "}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fields(c.text, c.separator), c.fields) << c.text << " / " << c.separator;
    EXPECT_EQ(Fields("a#b", plTextData::Custom, '#'), (std::vector<std::string>{"a", "b"}));
    // The custom separator is a character code, not a byte: 0xE9 matches the two UTF-8 bytes C3
    // A9, and neither may be left in a field. The literal is written in two pieces because a hex
    // escape takes in every hex digit that follows, so a "b" directly after \xA9 would become part
    // of it.
    EXPECT_EQ(Fields("a\xC3\xA9"
                     "b",
                     plTextData::Custom, 0xE9),
              (std::vector<std::string>{"a", "b"}));
    // A negative code matches nothing, so the line stays whole as one field.
    EXPECT_EQ(Fields("a,b", plTextData::Custom, -5), (std::vector<std::string>{"a,b"})) << "no character";
}

TEST(PlateTextData, RowsSkipTheHeadingsAndSeparatorChangesSplitEveryLineAgain)
{
    plTextData data;
    EXPECT_FALSE(data.AddLine("")) << "an empty line is never added";
    // The separator is still the comma, so each of these lines goes in as a single field,
    // semicolons included. That is why both ends of the range are 1 below.
    ASSERT_TRUE(data.AddLine("Name;City"));
    ASSERT_TRUE(data.AddLine("Ann;Oslo"));
    ASSERT_TRUE(data.AddLine("Bo;Rome;x"));
    // Starting at -1, a value no count can have, shows that the call writes both results.
    int largest = -1, smallest = -1;
    data.GetFieldCountRange(largest, smallest);
    EXPECT_EQ(largest, 1);
    EXPECT_EQ(smallest, 1);

    // The new fields come from the raw text kept in each line, giving 2, 2 and 3 fields, so
    // nothing was lost by first splitting at commas.
    ASSERT_TRUE(data.SetSeparator(plTextData::Semicolon, '|'));
    data.GetFieldCountRange(largest, smallest);
    EXPECT_EQ(largest, 3);
    EXPECT_EQ(smallest, 2);
    EXPECT_EQ(data.GetRowCount(), 3);
    data.SetFirstLineIsHeadings(true);
    EXPECT_EQ(data.GetRowCount(), 2);
    EXPECT_EQ(data.GetField(0, 0), "Ann");
    EXPECT_EQ(data.GetField(1, 2), "x");
    // Row 0 has two fields, so column 2 is past its end, although row 1 does have one there.
    EXPECT_EQ(data.GetField(0, 2), "");
    EXPECT_EQ(data.GetField(2, 0), "");
    EXPECT_EQ(data.GetField(-1, 0), "");
    EXPECT_EQ(data.GetAllText(), "Name;City\r\nAnn;Oslo\r\nBo;Rome;x\r\n");

    // The string table is shared by the whole program, so the test empties it again once the
    // fallback text has been checked.
    SetStringTable({{450, "Column %d"}});
    EXPECT_EQ(data.GetColumnHeading(1, 450), "City");
    EXPECT_EQ(data.GetColumnHeading(2, 450), "Column 2");
    // "Name;City" is still the first line, but without the flag it is data, so even column 0 takes
    // the fallback text.
    data.SetFirstLineIsHeadings(false);
    EXPECT_EQ(data.GetColumnHeading(0, 450), "Column 0");
    SetStringTable({});

    data.RemoveAll();
    EXPECT_EQ(data.GetRowCount(), 0);
    // The variables still hold 3 and 2 from before, so the zeros must be written even when there
    // are no lines.
    data.GetFieldCountRange(largest, smallest);
    EXPECT_EQ(largest, 0);
    EXPECT_EQ(smallest, 0);
}

TEST(PlateTextData, ParameterKeysHoldTheLinesEachFollowedByALineFeed)
{
    plTextData data;
    data.SetSeparator(plTextData::Custom, '#');
    data.SetFirstLineIsHeadings(true);
    data.AddLine("N#C");
    data.AddLine("a#b");
    utParameterObject object;
    ASSERT_TRUE(data.SaveParameters(&object));
    EXPECT_FALSE(data.SaveParameters(nullptr));
    const utParameterList& list = object.GetParameters();
    std::vector<std::string> keys;
    for (size_t i = 0; i < list.GetCount(); ++i)
        keys.push_back(list.GetAt(i)->GetName());
    EXPECT_EQ(keys, (std::vector<std::string>{"_pltdVersion", "_plpldFirstLineIsHeadings", "_plpldSeparator",
                                              "_plpldCustomSeparator", "_plpldData"}));
    EXPECT_EQ(object.GetString("_plpldData", "", false), "N#C\na#b\n");

    plTextData read;
    read.AddLine("kept");
    ASSERT_TRUE(read.LoadParameters(&object));
    EXPECT_EQ(read.GetLineCount(), 3) << "loading adds to the lines held";
    EXPECT_TRUE(read.GetFirstLineIsHeadings());
    EXPECT_EQ(read.GetLine(2)->GetField(1), "b");

    // A piece after the last line feed is not a line.
    object.SetString("_plpldData", "x\ny");
    plTextData partial;
    ASSERT_TRUE(partial.LoadParameters(&object));
    // The stored form ends a line with "\n" alone, while GetAllText writes "\r\n".
    EXPECT_EQ(partial.GetAllText(), "x\r\n");

    utParameterObject empty;
    // The object does hold a complete line, so only the absent version key can turn it down; the
    // text compared below must not gain "z".
    empty.SetString("_plpldData", "z\n");
    EXPECT_FALSE(partial.LoadParameters(&empty)) << "no _pltdVersion";
    EXPECT_FALSE(partial.LoadParameters(nullptr));
    EXPECT_EQ(partial.GetAllText(), "x\r\n");
}

TEST(PlateLayout, LengthsSavedInInchesLoadIntoAMillimetreJobTimes25Point4)
{
    plPlateLayout layout;
    layout.sheetWidth = 48;
    layout.sheetHeight = 24;
    layout.plateWidth = 6;
    layout.plateHeight = 2;
    // The values differ from one another so that two swapped keys would show. The first is the
    // left margin, the fourth the bottom, and the last two the x and y spacing.
    layout.margins = {0.5, 0.25, 1, 2, 0.125, 0.0625};
    layout.platesAcross = 7;
    layout.platesDown = 9;
    utParameterObject object;
    {
        // Inches hold only while the object is being filled, so the lengths are stored as inches,
        // and the load below has to convert them.
        ScopedUnits inches(false);
        ASSERT_TRUE(layout.SaveParameters(&object));
    }
    EXPECT_TRUE(object.HasParameter("_plmMarginXSpacing", utParameter::Double));
    EXPECT_TRUE(object.HasParameter("_plpldNumPlatesY", utParameter::Int));
    ScopedUnits millimetres(true);
    plPlateLayout read;
    ASSERT_TRUE(read.LoadParameters(&object));
    // 48 inches become 1219.2 mm. The plate counts 7 and 9 further down are not lengths and must
    // come back unscaled.
    EXPECT_DOUBLE_EQ(read.sheetWidth, 48 * 25.4);
    EXPECT_DOUBLE_EQ(read.sheetHeight, 24 * 25.4);
    EXPECT_DOUBLE_EQ(read.plateWidth, 6 * 25.4);
    EXPECT_DOUBLE_EQ(read.plateHeight, 2 * 25.4);
    EXPECT_DOUBLE_EQ(read.margins.left, 0.5 * 25.4);
    EXPECT_DOUBLE_EQ(read.margins.bottom, 2 * 25.4);
    EXPECT_DOUBLE_EQ(read.margins.xSpacing, 0.125 * 25.4);
    EXPECT_DOUBLE_EQ(read.margins.ySpacing, 0.0625 * 25.4);
    EXPECT_EQ(read.platesAcross, 7);
    EXPECT_EQ(read.platesDown, 9);

    plPlateLayout same;
    ASSERT_TRUE(same.LoadParameters(&object));
    // The same object read in the units it was saved in needs no factor, so 48 comes back as 48.
    ScopedUnits inches(false);
    plPlateLayout back;
    ASSERT_TRUE(back.LoadParameters(&object));
    EXPECT_DOUBLE_EQ(back.sheetWidth, 48.0);

    utParameterObject none;
    EXPECT_FALSE(back.LoadParameters(&none));
    EXPECT_FALSE(back.margins.LoadParameters(&none));
}

TEST(PlateLayout, TheFormsProfileSectionHoldsDoublesAsTextsAndConvertsUnits)
{
    testsupport::ScopedSettings settings;
    plPlateLayout layout;
    layout.sheetWidth = 1220;
    layout.margins.top = 12.5;
    plTextData data;
    data.SetSeparator(plTextData::Tab, '|');
    data.SetFirstLineIsHeadings(true);
    data.AddLine("not kept");
    {
        ScopedUnits millimetres(true);
        layout.SaveProfile("PlateLayoutDialog");
        // Both objects write to one section, and the key prefixes plpld, plm and pltd keep their
        // values apart.
        data.SaveProfile("PlateLayoutDialog");
    }
    EXPECT_EQ(ProfileGetString("PlateLayoutDialog", "plpldSheetWidth", ""), "1220.0000000000");
    EXPECT_EQ(ProfileGetString("PlateLayoutDialog", "plmMarginTop", ""), "12.5000000000");
    EXPECT_EQ(ProfileGetInt("PlateLayoutDialog", "pltdSeparator", -1), plTextData::Tab);
    EXPECT_TRUE(ProfileGetBool("PlateLayoutDialog", "pltdFirstLineIsHeadings", false));

    ScopedUnits inches(false);
    plPlateLayout read;
    read.LoadProfile("PlateLayoutDialog");
    // The factor is the rounded 0.03937007874, not 1 / 25.4. For 1220 the two results differ by
    // about 2e-10, which is more than EXPECT_DOUBLE_EQ allows, so the constant must be the same on
    // both sides.
    EXPECT_DOUBLE_EQ(read.sheetWidth, 1220 * 0.03937007874);
    EXPECT_DOUBLE_EQ(read.margins.top, 12.5 * 0.03937007874);
    plTextData readData;
    readData.LoadProfile("PlateLayoutDialog");
    int32_t separator = -1, custom = -1;
    readData.GetSeparator(separator, custom);
    EXPECT_EQ(separator, plTextData::Tab);
    EXPECT_TRUE(readData.GetFirstLineIsHeadings());
    EXPECT_EQ(readData.GetLineCount(), 0) << "the profile keeps no lines";

    plPlateLayout untouched;
    untouched.sheetWidth = 5;
    // An empty section name leaves the layout as it was, without resetting it to defaults.
    untouched.LoadProfile("");
    EXPECT_EQ(untouched.sheetWidth, 5.0);
}

TEST(PlateTextData, StoredRecordsHoldLinesWithTheirFieldsAsRead)
{
    plTextData data;
    data.SetFirstLineIsHeadings(true);
    data.AddLine("a,b");
    Bytes line;
    line.i32(1).text("a,b").i32(2).text("a").text("b");
    Bytes expected;
    // In order: version, headings flag, comma, custom character and line count. The line follows
    // as an object, with its class name ahead of its own bytes.
    expected.i32(1).u8(1).i32(0).i32('|').i32(1).newClass("plTextLine").append(line);
    EXPECT_EQ(StoredRecord(data), expected.data);

    plTextData read;
    LoadRecord(read, expected.data);
    ASSERT_EQ(read.GetLineCount(), 1);
    EXPECT_EQ(read.GetField(-1, 0), "");
    EXPECT_EQ(read.GetLine(0)->GetField(1), "b");

    // A reader keeps the fields as stored and does not split again.
    plTextLine kept;
    // Splitting "x,y" again would give two fields; the single stored "whole" shows that the fields
    // are taken from the record.
    LoadRecord(kept, Bytes().i32(1).text("x,y").i32(1).text("whole").data);
    EXPECT_EQ(kept.GetFieldCount(), 1);
    EXPECT_EQ(kept.GetField(0), "whole");

    EXPECT_EQ(LoadRecordThrows(read, Bytes().i32(2).data), "plTextData::Serialize - wrong version");
    EXPECT_EQ(LoadRecordThrows(kept, Bytes().i32(0).data), "plTextLine::Serialize - wrong version");
    // The count promises 1000 fields and the record ends there. Loading must throw, but the
    // wording of the message is left open.
    EXPECT_NE(LoadRecordThrows(kept, Bytes().i32(1).text("x").i32(1000).data), "nothing thrown");
}
