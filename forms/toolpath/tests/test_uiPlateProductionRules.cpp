// The plate production dialog's rules: counting plates on a sheet, the layout check, the source
// choices of a variable, the "_ppd_FieldData" record and reading data files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "forms/toolpath/uiPlateProductionRules.h"
#include "foundation/params/utParameterObject.h"
#include "testsupport/FreshProfile.h"
#include "testsupport/TestEnvironment.h"
#include "text/plTextData.h"
#include "text/txtVariable.h"

namespace {

// Feeds the refusal cases below. NaN compares false with everything, so a check written as "size
// <= 0" lets it through, and infinity would make a plate count endless.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A 300 x 200 sheet with margins of 10 and plates of 50 x 30, 5 apart.
plPlateLayout Sheet()
{
    // The margins leave 300 - 20 = 280 by 200 - 20 = 180 usable, the figures the count and layout
    // cases rely on. The plate counts are not set here, since CountPlates fills them in.
    plPlateLayout layout;
    layout.sheetWidth = 300;
    layout.sheetHeight = 200;
    layout.plateWidth = 50;
    layout.plateHeight = 30;
    layout.margins = {10, 10, 10, 10, 5, 5};
    return layout;
}

// Checks the count as the largest n with n x plate + (n - 1) x spacing within the usable length.
// The table then covers sizes where that formula has no sensible answer.
TEST(PlateProductionRules, PlatesAreCountedFromTheUsableSheetAndNeverRunAway)
{
    plPlateLayout layout = Sheet();
    CountPlates(layout);
    EXPECT_EQ(layout.platesAcross, 5); // 5 x 50 + 4 x 5 = 270 <= 280
    EXPECT_EQ(layout.platesDown, 5);   // 5 x 30 + 4 x 5 = 170 <= 180

    struct Case {
        double usable, plate, spacing;
        int count;
    };
    // Worked rows: two plates need 2 x 50 + 5 = 105, so 104.999 holds one. With spacing -10, six
    // plates take 300 - 50 = 250 and a seventh would need 290. A spacing of -50 makes the step 0,
    // which has no largest n and so gives 0. A plate size of zero or less counts as 1, but a NaN
    // size counts as 0.
    const Case cases[] = {
        {280, 300, 5, 0},        // wider than the usable width
        {280, 0, 5, 1},          // no plate size yet
        {280, -4, 5, 1},         //
        {105, 50, 5, 2},         // exactly two
        {104.999, 50, 5, 1},     //
        {280, 50, 0, 5},         // touching plates
        {280, 50, -10, 6},       // overlapping plates still advance
        {280, 50, -50, 0},       // plates that never advance are refused, not counted for ever
        {280, 50, -60, 0},       //
        {280, 1e-9, 0, 1000000}, // bounded
        {kNaN, 50, 5, 0},        //
        {280, kNaN, 5, 0},       //
        {280, 50, kInf, 0},      //
        {kInf, 50, 5, 0},        //
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountPlatesAlong(c.usable, c.plate, c.spacing), c.count)
            << c.usable << " " << c.plate << " " << c.spacing;
}

// Each case spoils one valid sheet and compares the whole list of text numbers, so an extra,
// missing or reordered number fails as well.
TEST(PlateProductionRules, TheLayoutCheckNamesEveryFaultAndRefusesNonNumbers)
{
    EXPECT_TRUE(CheckPlateLayout(Sheet()).empty());
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; kNaN and kInf
        // are namespace constants and need no capture.
        void (*change)(plPlateLayout&);
        std::vector<unsigned> texts;
    };
    // Bad sheet sizes give 441, bad plate sizes 442, and margins, spacing or a plate that doesn't
    // fit 443. A sheet of width 0 can't hold the plate either, yet only 441 is expected: the fit
    // is not reported on top of a bad size. For the fit, 281 exceeds the usable 280, and a bottom
    // margin of 171 leaves 200 - 10 - 171 = 19 for a plate 30 high. Spacing -49 still advances by
    // 1 and passes.
    const Case cases[] = {
        {"no sheet", [](plPlateLayout& l) { l.sheetWidth = 0; }, {441}},
        {"no sheet, no plate",
         [](plPlateLayout& l) {
             l.sheetHeight = -1;
             l.plateWidth = 0;
         },
         {441, 442}},
        {"NaN sheet", [](plPlateLayout& l) { l.sheetWidth = kNaN; }, {441}},
        {"infinite sheet", [](plPlateLayout& l) { l.sheetHeight = kInf; }, {441}},
        {"NaN plate", [](plPlateLayout& l) { l.plateHeight = kNaN; }, {442}},
        {"too wide", [](plPlateLayout& l) { l.plateWidth = 281; }, {443}},
        {"too high", [](plPlateLayout& l) { l.margins.bottom = 171; }, {443}},
        {"NaN margin", [](plPlateLayout& l) { l.margins.left = kNaN; }, {443}},
        {"infinite spacing", [](plPlateLayout& l) { l.margins.ySpacing = -kInf; }, {443}},
        {"spacing at minus the plate", [](plPlateLayout& l) { l.margins.xSpacing = -50; }, {443}},
        {"spacing just above", [](plPlateLayout& l) { l.margins.xSpacing = -49; }, {}},
    };
    for (const Case& c : cases) {
        // A new sheet for each case keeps one case's damage out of the next.
        plPlateLayout layout = Sheet();
        c.change(layout);
        EXPECT_EQ(CheckPlateLayout(layout), c.texts) << c.what;
    }
}

// The name test has to accept what PlateSheetLayerName produces for numbers of one, two and three
// digits, and refuse names that merely start the same way.
TEST(PlateProductionRules, SheetLayersOfEveryEarlierRunAreKnownByName)
{
    for (int sheet : {1, 99, 100, 250})
        EXPECT_TRUE(IsPlateSheetLayerName(PlateSheetLayerName(sheet))) << sheet;
    const std::string one = PlateSheetLayerName(1);
    // Dropping one character gives the bare prefix only because the name of sheet 1 ends in the
    // single digit 1.
    const std::string prefix = one.substr(0, one.size() - 1);
    // The refused endings are no number, zero, a leading zero, trailing text and a minus sign, so
    // a layer a user named in a similar way is not taken for a sheet layer.
    for (const std::string& name :
         {prefix, prefix + "0", prefix + "01", prefix + "1x", prefix + "-1", std::string("Layer 1")})
        EXPECT_FALSE(IsPlateSheetLayerName(name)) << name;
}

// Entry 0 means no source, entry 1 the counter, and entries from 2 on are the data's columns. The
// test follows that numbering from the list of entries to the variable and back.
TEST(PlateProductionRules, TheSourceComboFollowsTheDataAndTheVariable)
{
    plTextData data;
    data.SetFirstLineIsHeadings(true);
    // The blank after the comma must not reach the heading, as entry 3 is expected to be "Number".
    ASSERT_TRUE(data.AddLine("Name, Number"));
    ASSERT_TRUE(data.AddLine("Ann,1"));
    ASSERT_TRUE(data.AddLine("Bob,2"));
    // The headings line is not a row, so three added lines give two rows.
    EXPECT_EQ(data.GetRowCount(), 2);
    std::vector<std::string> entries = PlateSourceEntries(data);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2], "Name");
    EXPECT_EQ(entries[3], "Number");

    // Semicolons split nothing here: one column, named by its number without headings.
    data.SetSeparator(plTextData::Semicolon, '|');
    data.SetFirstLineIsHeadings(false);
    entries = PlateSourceEntries(data);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2], "Column 0");
    // Entry k >= 2 is column k - 2: kept while that column is there.
    EXPECT_EQ(KeepSourceChoice(3, 1), 0);
    EXPECT_EQ(KeepSourceChoice(2, 1), 2);
    // The second argument is the number of columns. Entry 1 is no column, so it stays valid even
    // with none.
    EXPECT_EQ(KeepSourceChoice(1, 0), 1);
    EXPECT_EQ(KeepSourceChoice(3, 2), 3);

    txtVariable v("Name", GUID{}, txtPosition(), txtPosition(), txtVariable::Number);
    // Entry 3 is column 3 - 2 = 1. The variable is already a Number, and taking a column keeps
    // that kind; only a counter is turned into text, as happens further down.
    ApplySourceEntry(v, 3);
    EXPECT_EQ(v.GetDataColumn(), 1);
    EXPECT_EQ(v.GetKind(), txtVariable::Number);
    // Here the second argument is the number of entries, not columns: with 4 the last valid entry
    // is 3, with 3 it is 2, and a lost column gives -1.
    EXPECT_EQ(SourceEntryOf(v, 4), 3);
    EXPECT_EQ(SourceEntryOf(v, 3), -1); // the column is gone
    ApplySourceEntry(v, 1);             // a counter loses its column
    EXPECT_EQ(v.GetDataColumn(), -1);
    EXPECT_EQ(v.GetKind(), txtVariable::Counter);
    EXPECT_EQ(SourceEntryOf(v, 4), 1);
    ApplySourceEntry(v, 2); // a column again makes it text
    EXPECT_EQ(v.GetDataColumn(), 0);
    EXPECT_EQ(v.GetKind(), txtVariable::Text);
    ApplySourceEntry(v, 0);
    EXPECT_EQ(SourceEntryOf(v, 4), 0);
}

// Writes the record from one list and reads it into another whose variables start with default
// values, so whatever arrives there came through the text.
TEST(PlateProductionRules, FieldDataGoesBackToTheVariablesOfExactlyItsNames)
{
    txtVariableList list(true);
    auto* name = new txtVariable("Name", GUID{}, txtPosition(), txtPosition());
    auto* number = new txtVariable("Number", GUID{}, txtPosition(), txtPosition(), txtVariable::Counter);
    list.Add(name);
    list.Add(number);
    name->SetDataColumn(1);
    number->SetMinimumDigits(5);
    number->SetStartAndIncrement(100, 5);
    const std::string text = WriteFieldData(list);
    // After the name come the column, kind, minimum digits, decimals, start value and increment.
    // The second line reads as no column (-1), Counter (2), 5 digits, 0 decimals, start 100 and
    // step 5. Every value, the last included, ends with a bar, and each line with a line end.
    EXPECT_EQ(text, "1|Name|1|0|0|0|1.00000|1.00000|\n1|Number|-1|2|5|0|100.00000|5.00000|\n");

    txtVariableList back(true);
    auto* name2 = new txtVariable("Name", GUID{}, txtPosition(), txtPosition());
    auto* number2 = new txtVariable("Number", GUID{}, txtPosition(), txtPosition());
    // Differs from "Name" only in case. Names match exactly, so this one must keep column -1 and
    // the read must count 2, not 3.
    auto* other = new txtVariable("name", GUID{}, txtPosition(), txtPosition());
    back.Add(name2);
    back.Add(number2);
    back.Add(other);
    EXPECT_EQ(ReadFieldData(text, back), 2);
    EXPECT_EQ(name2->GetDataColumn(), 1);
    EXPECT_EQ(number2->GetKind(), txtVariable::Counter);
    EXPECT_EQ(number2->GetMinimumDigits(), 5);
    EXPECT_EQ(number2->GetStartValue(), 100.0);
    EXPECT_EQ(number2->GetIncrement(), 5.0);
    EXPECT_EQ(other->GetDataColumn(), -1);

    // Damaged lines leave their variable as it was; the rest still reads.
    const char* damaged[] = {
        "1|Name|3|0|0|0|1.0|\n",           // five values
        "1|Name|x|0|0|0|1.0|1.0|\n",       //
        "1|Name|3|7|0|0|1.0|1.0|\n",       // no such type
        "1|Name|-2|0|0|0|1.0|1.0|\n",      //
        "1|Name|3|0|-1|0|1.0|1.0|\n",      //
        "1|Name|3|0|0|100|1.0|1.0|\n",     //
        "1|Name|3|0|0|0|nan|1.0|\n",       //
        "1|Name|3|0|0|0|1.0|inf|\n",       //
        "1|Name|99999999999|0|0|0|1|1|\n", //
        "1|Name|3|0|0|0|1.0|1.0|",         // no line end
        "Name",                            //
        "",                                //
    };
    // name2 still holds column 1 from the good read, while most damaged lines carry a valid column
    // 3. A reader that stored values before checking the whole line would show up as a changed
    // column.
    for (const char* line : damaged) {
        EXPECT_EQ(ReadFieldData(line, back), 0) << line;
        EXPECT_EQ(name2->GetDataColumn(), 1) << line;
    }
    // An unreadable line is skipped without ending the read. The return value counts only the line
    // that was applied, and whole numbers are accepted for the start value and increment.
    EXPECT_EQ(ReadFieldData("garbage\n1|Name|4|0|0|0|1|1|\n", back), 1);
    EXPECT_EQ(name2->GetDataColumn(), 4);
}

// Our writer's record with bytes changed, dropped and repeated: no read leaves a variable with
// values out of their range.
TEST(PlateProductionRules, DamagedFieldRecordsNeverGiveValuesOutOfRange)
{
    txtVariableList list(true);
    auto* v = new txtVariable("Name", GUID{}, txtPosition(), txtPosition(), txtVariable::Counter);
    list.Add(v);
    v->SetDataColumn(3);
    v->SetMinimumDigits(4);
    v->SetDecimals(2);
    // Two copies of the line mean that damage to one often leaves the other readable, so the
    // reader goes on past faults.
    const std::string good = WriteFieldData(list) + WriteFieldData(list);
    // Bytes that matter to the parser: both separators, sign, digits, exponent and point, plus a
    // letter, a zero byte inside the string and a byte that is not ASCII.
    const char bytes[] = {'|', '\n', '-', '9', '0', 'e', '.', 'x', '\0', '\xff'};
    // A fixed seed makes each run produce the same 2000 records, so a failure can be repeated.
    unsigned seed = 12345;
    // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform. The
    // comma expression stores the new seed and returns 15 of its upper bits, 0 to 32767.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFFu; };
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = good;
        // One to four edits per round. The loop stops once the text is empty, because the modulo
        // by its size would then divide by zero.
        for (unsigned edits = next() % 4 + 1; edits > 0 && !damaged.empty(); --edits) {
            const size_t at = next() % damaged.size();
            switch (next() % 3) {
            case 0: damaged[at] = bytes[next() % sizeof bytes]; break;
            case 1: damaged.erase(at, next() % 5 + 1); break;
            // substr makes a copy first, so inserting a piece of the string into itself is well
            // defined. The piece is up to 7 bytes long.
            default: damaged.insert(at, damaged.substr(at, next() % 8)); break;
            }
        }
        // The number of lines read doesn't matter here. The variable is not reset between rounds,
        // so each check covers whatever all reads so far have left in it.
        ReadFieldData(damaged, list);
        ASSERT_GE(v->GetDataColumn(), -1) << damaged;
        ASSERT_TRUE(v->GetKind() >= 0 && v->GetKind() <= 2) << damaged;
        ASSERT_TRUE(v->GetMinimumDigits() >= 0 && v->GetMinimumDigits() <= 99) << damaged;
        ASSERT_TRUE(v->GetDecimals() >= 0 && v->GetDecimals() <= 99) << damaged;
        ASSERT_TRUE(std::isfinite(v->GetStartValue()) && std::isfinite(v->GetIncrement())) << damaged;
        PlateDataTextFromBytes(damaged); // any bytes at all
    }
}

TEST(PlateProductionRules, PlatesFillEachSheetFromTheBottomRowUp)
{
    // 12 rows on 5 x 2: a full first sheet, then 2 plates in the second's bottom row.
    EXPECT_EQ(PlateSheetCount(12, 5, 2), 2);
    EXPECT_EQ(PlateSheetCount(10, 5, 2), 1);
    struct Case {
        int plate, sheet, column, row;
    };
    // Plates, columns and rows count from 0 but sheets from 1. With 10 plates to a sheet, plate 9
    // is column 9 % 5 = 4 in row 9 / 5 = 1, and plate 10 opens sheet 2 at column 0, row 0.
    for (const Case& c : {Case{0, 1, 0, 0}, Case{4, 1, 4, 0}, Case{5, 1, 0, 1}, Case{9, 1, 4, 1}, Case{10, 2, 0, 0},
                          Case{11, 2, 1, 0}}) {
        PlatePlace place;
        ASSERT_TRUE(PlacePlate(c.plate, 5, 2, place));
        EXPECT_EQ(place.sheet, c.sheet) << c.plate;
        EXPECT_EQ(place.column, c.column) << c.plate;
        EXPECT_EQ(place.row, c.row) << c.plate;
    }
    PlatePlace place;
    EXPECT_FALSE(PlacePlate(0, 0, 2, place)); // a plate wider than the sheet counts 0 across
    EXPECT_FALSE(PlacePlate(0, 5, 0, place));
    // No plates across means no sheets at all, rather than a division by zero.
    EXPECT_EQ(PlateSheetCount(12, 0, 2), 0);
}

TEST(PlateProductionRules, PlateTextsTakeTheirRowsFieldsAndTheCounters)
{
    // Without a headings line the first line is already row 0, so plate 0 takes "Ann". Row 1 has
    // an empty name, and row 2 has a single field.
    plTextData data;
    ASSERT_TRUE(data.AddLine("Ann,7"));
    ASSERT_TRUE(data.AddLine(",8"));
    ASSERT_TRUE(data.AddLine("Cyd"));
    txtVariableList list(true);
    auto* name = new txtVariable("Name", GUID{}, txtPosition(), txtPosition());
    auto* count = new txtVariable("No", GUID{}, txtPosition(), txtPosition(), txtVariable::Counter);
    // Has neither a column nor a counter, so its placeholder is replaced by nothing.
    auto* loose = new txtVariable("Loose", GUID{}, txtPosition(), txtPosition());
    list.Add(name);
    list.Add(count);
    list.Add(loose);
    name->SetDataColumn(0);
    count->SetStartAndIncrement(100, 5);
    // Puts the counter at its new start value, so that the first text filled shows 100.
    count->Reset();

    struct Step {
        std::string text;
        int plate;
        PlateText result;
        std::string filled;
    };
    // Dropped means that replacing the placeholders left no text, while "x!!Loose!!" still has its
    // x and is Filled. Unchanged means no placeholder was recognised: the case is wrong in one and
    // the closing marks are missing in the other.
    const Step steps[] = {
        {"Hello !!Name!! (!!Name!!)", 0, PlateText::Filled, "Hello Ann (Ann)"},
        {"#!!No!!", 0, PlateText::Filled, "#100"},
        {"#!!No!! !!No!!", 1, PlateText::Filled, "#105 105"}, // a second block advances again
        {"!!Name!!", 1, PlateText::Dropped, ""},              // empty field: nothing left
        {"!!Name!!", 9, PlateText::Dropped, ""},              // no such row
        {"x!!Loose!!", 2, PlateText::Filled, "x"},
        {"plain !!name!! !!Nam", 2, PlateText::Unchanged, "plain !!name!! !!Nam"},
        {"!!No!!", 2, PlateText::Filled, "110"},
    };
    // The order of the steps matters, as they share one counter: 100, then 105 for both
    // placeholders of one text, then 110. Texts without the counter's name in between don't
    // advance it.
    for (const Step& step : steps) {
        std::string text = step.text;
        EXPECT_EQ(FillPlateText(text, list, data, step.plate), step.result) << step.text;
        EXPECT_EQ(text, step.filled) << step.text;
    }

    struct Format {
        int digits, decimals;
        const char* first;
    };
    for (const Format& f : {Format{5, 0, "00100"}, Format{0, 2, "100.00"}, Format{0, 0, "100"}}) {
        count->SetMinimumDigits(f.digits);
        count->SetDecimals(f.decimals);
        // Without this reset the second and third formats would show later values instead of the
        // first one.
        count->Reset();
        std::string text = "!!No!!";
        FillPlateText(text, list, data, 0);
        EXPECT_EQ(text, f.first);
    }
}

TEST(PlateProductionRules, TheDataTextAndTheJobsRecordGoBackAsTheyWere)
{
    plTextData data;
    data.SetFirstLineIsHeadings(true);
    // Line ends may be mixed, and the blank line is not a row: Ann, Bob and the long line make 3.
    // The long line is cut to 999 characters, as the next check shows.
    EXPECT_EQ(SetPlateDataText(data, "Name,Number\r\nAnn,1\r\n\r\nBob,2\n" + std::string(1200, 'x')), 3);
    EXPECT_EQ(data.GetField(2, 0), std::string(999, 'x'));
    data.SetSeparator(plTextData::Semicolon, '|'); // re-splits at once
    EXPECT_EQ(data.GetField(0, 0), "Ann,1");
    EXPECT_EQ(SetPlateDataText(data, "only"), 0); // the headings line alone

    // Still splits at semicolons and treats the first line as headings, because new text leaves
    // both settings of the data alone.
    ASSERT_EQ(SetPlateDataText(data, "Name;Number\nAnn;1\nBob;2"), 2);
    plPlateLayout layout = Sheet();
    CountPlates(layout);
    txtVariableList variables(true);
    auto* name = new txtVariable("Name", GUID{}, txtPosition(), txtPosition());
    variables.Add(name);
    name->SetDataColumn(0);
    // 4 by 3 deliberately differs from the 5 by 5 that CountPlates put in the layout, so the check
    // below shows that the chosen counts come back and not the calculated ones.
    const PlateProductionChoices choices{4, 3, false, false, true};

    utParameterObject job;
    PlateProductionChoices none;
    plPlateLayout untouched;
    // A job without a record returns false and leaves the choices at their defaults. The data and
    // variables passed here are saved two lines later, so they must come through unharmed too.
    EXPECT_FALSE(LoadPlateProduction(job, none, untouched, data, variables));
    EXPECT_EQ(none.platesAcross, 1);
    SavePlateProduction(job, choices, layout, data, variables);

    PlateProductionChoices back;
    plPlateLayout layoutBack;
    plTextData dataBack;
    txtVariableList variablesBack(true);
    // The variable has to be in the list before loading, since the record restores settings by
    // name.
    auto* nameBack = new txtVariable("Name", GUID{}, txtPosition(), txtPosition());
    variablesBack.Add(nameBack);
    ASSERT_TRUE(LoadPlateProduction(job, back, layoutBack, dataBack, variablesBack));
    EXPECT_EQ(back.platesAcross, 4);
    EXPECT_EQ(back.platesDown, 3);
    EXPECT_FALSE(back.autoCount);
    EXPECT_FALSE(back.linkMargins);
    EXPECT_TRUE(back.createToolpaths);
    EXPECT_EQ(layoutBack.sheetWidth, 300);
    EXPECT_EQ(layoutBack.margins.xSpacing, 5);
    // dataBack was never told its separator or that it has headings. Two rows, and "Bob" rather
    // than "Bob;2", show that both travel with the job.
    EXPECT_EQ(dataBack.GetRowCount(), 2);
    EXPECT_EQ(dataBack.GetField(1, 0), "Bob");
    EXPECT_EQ(nameBack->GetDataColumn(), 0);
}

TEST(PlateProductionRules, TheSettingsKeepTheChoicesLayoutAndSeparatorButNoRows)
{
    testsupport::UseFreshProfile();
    // Each value is set against what is expected, so the checks prove that loading from an empty
    // profile writes the defaults instead of leaving the caller's values.
    PlateProductionChoices defaults{7, 7, false, false, true};
    plPlateLayout layout;
    plTextData data;
    LoadPlateProductionSettings(defaults, layout, data);
    EXPECT_TRUE(defaults.linkMargins);
    EXPECT_FALSE(defaults.createToolpaths);

    plTextData rows;
    rows.SetSeparator(plTextData::Tab, '|');
    ASSERT_EQ(SetPlateDataText(rows, "a\tb"), 1);
    SavePlateProductionSettings(PlateProductionChoices{2, 2, true, false, true}, Sheet(), rows);
    PlateProductionChoices back;
    plPlateLayout layoutBack;
    plTextData dataBack;
    LoadPlateProductionSettings(back, layoutBack, dataBack);
    EXPECT_FALSE(back.linkMargins);
    EXPECT_TRUE(back.createToolpaths);
    EXPECT_EQ(layoutBack.plateWidth, 50);
    EXPECT_EQ(layoutBack.margins.ySpacing, 5);
    int32_t separator = 0;
    int32_t custom = 0;
    dataBack.GetSeparator(separator, custom);
    EXPECT_EQ(separator, plTextData::Tab);
    // The separator is a lasting preference, but the rows belong to a job: the line saved above
    // must not come back.
    EXPECT_EQ(dataBack.GetLineCount(), 0);
}

TEST(PlateProductionRules, DataFilesReadAsUtf8OrWindows1252InBoundedLines)
{
    // Trailing blanks and empty lines go, the remaining lines are joined with CR LF, and the last
    // one gets no line end.
    EXPECT_EQ(PlateDataTextFromBytes("Name,Number\r\nAnn,1  \r\n\r\n\nBob,2"), "Name,Number\r\nAnn,1\r\nBob,2");
    EXPECT_EQ(PlateDataTextFromBytes("J\xC3\xBCrgen\n"), "J\xC3\xBCrgen");               // UTF-8 stays
    // A lone FC byte is not valid UTF-8, so the whole text is read as Windows-1252, where FC is u
    // with diaeresis and 80 the euro sign.
    EXPECT_EQ(PlateDataTextFromBytes("J\xFCrgen \x80\n"), "J\xC3\xBCrgen \xE2\x82\xAC"); // 1252, no U+FFFD
    EXPECT_EQ(PlateDataTextFromBytes(" \t\r\n\n"), "");

    const std::string longLine = std::string(998, 'a') + "bc";
    // Lines break after 998 characters, and the rest goes on as a new line instead of being lost.
    EXPECT_EQ(PlateDataTextFromBytes(longLine), std::string(998, 'a') + "\r\nbc");
    std::string wide; // 999 two-byte characters: the break falls between characters
    for (int i = 0; i < 999; ++i)
        wide += "\xC3\xA9";
    // The limit counts characters, not bytes: 998 x 2 = 1996 bytes stay on the first line and the
    // 999th character moves to the next.
    EXPECT_EQ(PlateDataTextFromBytes(wide), wide.substr(0, 1996) + "\r\n\xC3\xA9");

    std::string many;
    for (int i = 0; i < 1005; ++i)
        many += std::to_string(i) + "\n";
    const std::string read = PlateDataTextFromBytes(many);
    EXPECT_EQ(read.substr(read.size() - 4), "1000"); // lines 0 to 1000, then reading stops

    const std::filesystem::path folder = testsupport::FreshFolder("plates");
    std::filesystem::create_directories(folder);
    std::string text = "kept";
    // A file that can't be read and one with only blank lines give different text numbers, and
    // both leave the caller's text as it was. Success is 0.
    EXPECT_EQ(ReadPlateDataFile((folder / "missing.txt").string(), text), 474u);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream((folder / "empty.txt").string()) << "\r\n  \r\n";
    EXPECT_EQ(ReadPlateDataFile((folder / "empty.txt").string(), text), 475u);
    EXPECT_EQ(text, "kept");
    std::ofstream((folder / "rows.txt").string()) << "Name,Number\nAnn,1\n";
    EXPECT_EQ(ReadPlateDataFile((folder / "rows.txt").string(), text), 0u);
    EXPECT_EQ(text, "Name,Number\r\nAnn,1");

    // One endless line of four-byte characters: read only as far as the 1001 pieces kept.
    std::string piece;
    for (int i = 0; i < 998; ++i)
        piece += "\xF0\x9F\x98\x80";
    {
        // Binary mode keeps the bytes as given, and the enclosing block closes the stream before
        // the read. The 1200 pieces exceed the 1001 that are kept.
        std::ofstream endless((folder / "endless.txt").string(), std::ios::binary);
        for (int i = 0; i < 1200; ++i)
            endless << piece;
    }
    ASSERT_EQ(ReadPlateDataFile((folder / "endless.txt").string(), text), 0u);
    std::string expected = piece;
    for (int i = 1; i < 1001; ++i)
        expected += "\r\n" + piece;
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not two strings of
    // about 4 MB each.
    EXPECT_TRUE(text == expected) << text.size() << " " << expected.size();
    std::filesystem::remove_all(folder);
}

} // namespace
