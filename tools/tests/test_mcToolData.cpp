#include <gtest/gtest.h>

#include <string>

#include "foundation/settings/utProfile.h"
#include "testsupport/FreshProfile.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcToolData.h"

using testsupport::Bytes;

namespace {

mcToolData ValidData()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 2.0;
    data.m_stepover = 2.4;
    data.m_clearStepover = 3.0;
    data.m_feedRate = 20.0;
    data.m_plungeRate = 5.0;
    data.m_spindleSpeed = 18000;
    return data;
}

// The version-1 record: the fields every version holds, nothing after the name.
Bytes Version1Record(const char* name)
{
    Bytes b;
    b.i32(1).u8(0).f64(0.25).f64(0.1).f64(0.125).f64(100.0).f64(30.0).i32(RateInchesPerMin).i32(12000).i32(3);
    const int32_t length = static_cast<int32_t>(std::strlen(name) + 1);
    b.i32(length).raw(name, static_cast<size_t>(length));
    return b;
}

} // namespace

TEST(mcToolData, ConvertRateGoesThroughMillimetresPerSecond)
{
    struct Case {
        double value;
        int from, to;
        double expected;
    };
    const Case cases[] = {
        {100.0, RateInchesPerMin, RateMMPerMin, 2540.0},
        {1.0, RateMPerMin, RateMMPerSec, 1000.0 / 60.0},
        {5.0, 7, RateMMPerMin, 5.0},  // an unknown code leaves the value
        {5.0, RateMMPerMin, -1, 5.0}, // on either side
        {7.5, RateFeetPerMin, RateFeetPerMin, 7.5},
        {1.0, RateFeetPerMin, RateInchesPerMin, 12.0},
        {25.4, RateMMPerSec, RateInchesPerSec, 1.0},
        {2.0, RateMMPerSec, RateMPerMin, 0.12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " from " << c.from << " to " << c.to);
        EXPECT_NEAR(ConvertRate(c.value, c.from, c.to), c.expected, 1e-9 * std::max(1.0, c.expected));
    }
}

TEST(mcToolData, RateUnitsTexts)
{
    const char* expected[] = {"mm/sec", "mm/min", "m/min", "inches/sec", "inches/min", "feet/min"};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(GetRateUnitsText(code), expected[code]);
    EXPECT_EQ(GetRateUnitsText(6), "?");
    EXPECT_EQ(GetRateUnitsText(-1), "?");
    mcToolData data;
    data.m_rateUnits = RateInchesPerMin;
    EXPECT_EQ(data.GetRateUnitsText(), "inches/min");
}

TEST(mcToolData, ValidateCollectsOneLinePerProblemInOrder)
{
    const std::string dia = "Diameter must be greater than 0.0\n";
    const std::string depth = "Pass depth must be greater than 0.0\n";
    const std::string stepover = "Stepover must be greater than zero and less than the tool diameter\n";
    const std::string clear = "Clearance stepover must be greater than zero and less than the tool diameter\n";
    const std::string feed = "Feed rate must be greater than 0.0\n";
    const std::string plunge = "Plunge rate must be greater than 0.0\n";
    const std::string spindle = "Spindle speed must be greater than 0\n";

    struct Case {
        const char* what;
        void (*change)(mcToolData&);
        bool skip;
        std::string lines;
    };
    const Case cases[] = {
        {"valid", [](mcToolData&) {}, false, ""},
        {"stepover equal to the diameter", [](mcToolData& d) { d.m_stepover = d.m_clearStepover = 6.0; }, false, ""},
        {"spindle 0 passes", [](mcToolData& d) { d.m_spindleSpeed = 0; }, false, ""},
        {"stepover above the diameter", [](mcToolData& d) { d.m_stepover = 6.01; }, false, stepover},
        {"clearance checked only after the stepover passed",
         [](mcToolData& d) { d.m_stepover = d.m_clearStepover = 0.0; }, false, stepover},
        {"clearance stepover 0", [](mcToolData& d) { d.m_clearStepover = 0.0; }, false, clear},
        {"everything wrong",
         [](mcToolData& d) {
             d.m_diameter = 0.0;
             d.m_stepdown = -1.0;
             d.m_feedRate = 0.0;
             d.m_plungeRate = -2.0;
             d.m_spindleSpeed = -1;
         },
         false, dia + depth + stepover + feed + plunge + spindle},
        {"skip ignores diameter and stepdown but not the rates",
         [](mcToolData& d) {
             d.m_diameter = 0.0;
             d.m_stepdown = 0.0;
             d.m_stepover = -1.0;
             d.m_feedRate = 0.0;
         },
         true, stepover + feed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mcToolData data = ValidData();
        c.change(data);
        std::string text = "before\n";
        EXPECT_EQ(data.Validate(false, true, true, &text, c.skip), c.lines.empty());
        EXPECT_EQ(text, "before\n" + c.lines);
    }

    // Without the stepover checks neither stepover line appears.
    mcToolData data = ValidData();
    data.m_stepover = 0.0;
    EXPECT_TRUE(data.Validate(false, false, true, nullptr, false));
}

TEST(mcToolData, ValidateShowsTheHeadingAndLinesOnlyWhenAsked)
{
    mcToolData data = ValidData();
    data.m_feedRate = 0.0;
    testsupport::Messages().Clear();
    EXPECT_FALSE(data.Validate(false, true, true, nullptr, false));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
    EXPECT_FALSE(data.Validate(true, true, true, nullptr, false));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
              "<h2><font color='maroon'>Tool data is invalid ...</font></h2><br><hr><br>\n"
              "Feed rate must be greater than 0.0\n");
    EXPECT_EQ(testsupport::Messages().Boxes()[0].flags, 128u);
    testsupport::Messages().Clear();
    EXPECT_TRUE(ValidData().Validate(true, true, true, nullptr, false));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST(mcToolData, AssignConvertsLengthsButNotRates)
{
    mcToolData inches;
    inches.m_diameter = 0.25;
    inches.m_stepdown = 0.1;
    inches.m_stepover = 0.125;
    inches.m_clearStepover = 0.2;
    inches.m_feedRate = 100.0;
    inches.m_plungeRate = 30.0;
    inches.m_rateUnits = RateInchesPerMin;
    inches.m_toolNumber = 4;
    inches.m_notes = "Notes";
    inches.m_groupPath = "A | B";
    inches.SetLocked(true);

    mcToolData mm;
    mm.SetName(std::string("old"));
    mm.Assign(inches, true);
    EXPECT_TRUE(mm.m_inMM);
    EXPECT_DOUBLE_EQ(mm.m_diameter, 6.35);
    EXPECT_DOUBLE_EQ(mm.m_stepdown, 2.54);
    EXPECT_DOUBLE_EQ(mm.m_stepover, 3.175);
    EXPECT_DOUBLE_EQ(mm.m_clearStepover, 5.08);
    EXPECT_EQ(mm.m_feedRate, 100.0);
    EXPECT_EQ(mm.m_plungeRate, 30.0);
    EXPECT_EQ(mm.m_rateUnits, RateInchesPerMin);
    EXPECT_EQ(mm.m_toolNumber, 4);
    EXPECT_FALSE(mm.GetName().has_value()); // the source had none
    EXPECT_EQ(mm.m_notes, "Notes");
    EXPECT_EQ(mm.m_groupPath, "A | B");
    EXPECT_TRUE(mm.IsLocked());

    mcToolData back;
    back.Assign(mm, false);
    EXPECT_DOUBLE_EQ(back.m_diameter, 6.35 * 0.03937007874); // the stored factor, not 1 / 25.4
    EXPECT_FALSE(back.m_inMM);
}

TEST(mcToolData, RecordRoundTripKeepsEveryField)
{
    mcToolData data = ValidData();
    data.SetName(std::string("Cutter \xC3\xA9"));
    data.m_rateUnits = RateMMPerMin;
    data.m_toolNumber = 7;
    data.m_notes = "Sharp \xE2\x80\x94 new";
    data.m_groupPath = "Outer | Inner";
    data.SetLocked(true);
    const std::vector<uint8_t> bytes = testsupport::StoredRecord(data);

    // Fixed part: version, units byte, five doubles, three ints, the name with its zero.
    Bytes head;
    head.i32(5).u8(1).f64(6.0).f64(2.0).f64(2.4).f64(20.0).f64(5.0).i32(RateMMPerMin).i32(18000).i32(7);
    head.i32(10).raw("Cutter \xC3\xA9", 10).f64(3.0);
    ASSERT_GE(bytes.size(), head.data.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.data.size()), head.data);

    mcToolData read;
    testsupport::LoadRecord(read, bytes);
    EXPECT_EQ(read.GetName(), data.GetName());
    EXPECT_TRUE(read.m_inMM);
    EXPECT_EQ(read.m_clearStepover, 3.0);
    EXPECT_EQ(read.m_notes, data.m_notes);
    EXPECT_EQ(read.m_groupPath, "Outer | Inner");
    EXPECT_TRUE(read.IsLocked());
    EXPECT_EQ(testsupport::StoredRecord(read), bytes);
}

TEST(mcToolData, OlderRecordsTakeTheStepoverAsClearanceStepover)
{
    mcToolData read;
    read.m_notes = "kept";
    testsupport::LoadRecord(read, Version1Record("Old").data);
    EXPECT_EQ(read.GetName(), std::string("Old"));
    EXPECT_EQ(read.m_clearStepover, 0.125);
    EXPECT_EQ(read.m_rateUnits, RateInchesPerMin);
    EXPECT_TRUE(read.GetParameters().IsEmpty());
    EXPECT_EQ(read.m_notes, "kept"); // later fields keep their values
    EXPECT_TRUE(read.m_groupPath.empty());

    // A name length of 0 leaves the name as it was.
    Bytes noName;
    noName.i32(1).u8(1).f64(1).f64(1).f64(1).f64(1).f64(1).i32(0).i32(0).i32(0).i32(0);
    testsupport::LoadRecord(read, noName.data);
    EXPECT_EQ(read.GetName(), std::string("Old"));
}

TEST(mcToolData, BadRecordsThrowTheirTexts)
{
    Bytes newer = Version1Record("x");
    newer.data[0] = 6;
    Bytes negative;
    negative.i32(1).u8(1).f64(1).f64(1).f64(1).f64(1).f64(1).i32(0).i32(0).i32(0).i32(-4);
    Bytes huge;
    huge.i32(1).u8(1).f64(1).f64(1).f64(1).f64(1).f64(1).i32(0).i32(0).i32(0).i32(0x7FFFFFFF);
    Bytes unterminated;
    unterminated.i32(1).u8(1).f64(1).f64(1).f64(1).f64(1).f64(1).i32(0).i32(0).i32(0).i32(3).raw("abc", 3);
    Bytes cut = Version1Record("abc");
    cut.data.resize(cut.data.size() - 2);

    mcToolData data;
    EXPECT_EQ(testsupport::LoadRecordThrows(data, newer.data), "mcToolData::Serialize - wrong version");
    EXPECT_EQ(testsupport::LoadRecordThrows(data, negative.data), "mcToolData::Serialize - bad name");
    EXPECT_EQ(testsupport::LoadRecordThrows(data, huge.data), "mcToolData::Serialize - bad name");
    EXPECT_EQ(testsupport::LoadRecordThrows(data, unterminated.data), "mcToolData::Serialize - bad name");
    EXPECT_THROW(testsupport::LoadRecord(data, cut.data), ArchiveError);
}

TEST(mcToolData, SettingsKeysRoundTripAndDefaults)
{
    testsupport::UseFreshProfile();
    mcToolData data = ValidData();
    data.m_rateUnits = RateFeetPerMin;
    data.m_toolNumber = 9;
    data.WriteParameters("ToolDbEndMill");
    EXPECT_EQ(ProfileGetString("ToolDbEndMill", "ToolDia", ""), "6.0000000000");
    EXPECT_EQ(ProfileGetInt("ToolDbEndMill", "ToolInMM", -1), 1);

    mcToolData read;
    read.ReadParameters("ToolDbEndMill");
    EXPECT_TRUE(read.m_inMM);
    EXPECT_EQ(read.m_diameter, 6.0);
    EXPECT_EQ(read.m_stepover, 2.4);
    EXPECT_EQ(read.m_clearStepover, 3.0);
    EXPECT_EQ(read.m_spindleSpeed, 18000);
    EXPECT_EQ(read.m_rateUnits, RateFeetPerMin);
    EXPECT_EQ(read.m_toolNumber, 9);

    // A missing section keeps every value; a missing ClearStepover takes the stepover read.
    mcToolData kept = ValidData();
    kept.ReadParameters("NoSuchSection");
    EXPECT_EQ(kept.m_clearStepover, 2.4);
    EXPECT_EQ(kept.m_diameter, 6.0);
    ProfileSetDouble("Partial", "Stepover", 1.5);
    kept.ReadParameters("Partial");
    EXPECT_EQ(kept.m_stepover, 1.5);
    EXPECT_EQ(kept.m_clearStepover, 1.5);
}
