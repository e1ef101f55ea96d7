#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcSequencingData.h"

namespace {

using Options = std::vector<int32_t>;

mcSequencingData WithOptions(const Options& options)
{
    mcSequencingData data;
    for (int32_t option : options)
        data.SetOption(option, true);
    return data;
}

std::unique_ptr<kdContour> Line()
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->AddLine2D({0, 0}, {10, 0});
    return contour;
}

} // namespace

TEST(SequencingData, OptionTextIsWrittenWithoutSpaces)
{
    EXPECT_EQ(WithOptions({10, 0, 2, 6}).OptionText(), "V1|4|10|0|2|6|");
    EXPECT_EQ(WithOptions({}).OptionText(), "V1|0|");
    EXPECT_EQ(WithOptions({2, 2, 8}).OptionText(), "V1|2|2|8|");
}

TEST(SequencingData, ParsesOptionTexts)
{
    struct Case {
        const char* text;
        bool ok;
        Options options;
    } cases[] = {
        {"V1|4|10|0|2|6|", true, {10, 0, 2, 6}},
        {"V1|3|0|2|2|", true, {0, 2}}, // duplicates fall away
        {"V1|0|", true, {}},
        {"V1|2|0|2", true, {0, 2}},
        {"V1|9|0||5|", true, {0}}, // the first empty value ends the text
        {"V2|1|0|", false, {}},
        {"X1|1|0|", false, {}},
        {"V|1|0|", false, {}},
        {"V1|1|11|", false, {}},
        {"V1|2|0|-1|", false, {}},
        {"V1|2|0|x|", false, {}},
        {"V1||0|", false, {}},
        {"V1", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        mcSequencingData data;
        EXPECT_EQ(data.ParseOptionText(c.text), c.ok);
        EXPECT_EQ(data.GetOptions(), c.options);
    }
}

TEST(SequencingData, SingleOptionsAndEdits)
{
    struct Case {
        int32_t index;
        Options options;
    } cases[] = {{0, {0}}, {1, {2}}, {2, {6}}, {3, {}}, {4, {0, 2, 6}}, {5, {}}, {-1, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        mcSequencingData data = WithOptions({8, 10});
        data.SetSequenceContour(Line());
        data.m_sequenceContourId = GUID::Create();
        data.SetSingleOption(c.index);
        EXPECT_EQ(data.GetOptions(), c.options);
        EXPECT_EQ(data.GetSequenceContour(), nullptr);
        EXPECT_TRUE(utUuidIsNil(data.m_sequenceContourId));
    }
    mcSequencingData data = WithOptions({0, 2, 6});
    data.SetOption(2, false);
    data.SetOption(7, false);
    EXPECT_EQ(data.GetOptions(), (Options{0, 6}));
    EXPECT_TRUE(data.HasOption(6));
    EXPECT_FALSE(data.HasOption(2));
}

TEST(SequencingData, CopiesOwnTheirContour)
{
    mcSequencingData data = WithOptions({6, 0});
    data.SetSequenceContour(Line());
    data.m_sequenceContourId = GUID::Create();
    mcSequencingData copy(data);
    ASSERT_NE(copy.GetSequenceContour(), nullptr);
    EXPECT_NE(copy.GetSequenceContour(), data.GetSequenceContour());
    EXPECT_NEAR(copy.GetSequenceContour()->GetPolylineLength(), 10.0, 1e-9);
    EXPECT_EQ(copy.m_sequenceContourId, data.m_sequenceContourId);
    EXPECT_EQ(copy.GetOptions(), (Options{6, 0}));
    data.Clear();
    EXPECT_NE(copy.GetSequenceContour(), nullptr);
    copy = copy;
    EXPECT_NE(copy.GetSequenceContour(), nullptr);
    copy = data;
    EXPECT_EQ(copy.GetSequenceContour(), nullptr);
    EXPECT_TRUE(copy.GetOptions().empty());
}

TEST(SequencingData, ListStore)
{
    testsupport::ScopedUnits mm(true);
    mcSequencingData written = WithOptions({10, 0, 2, 6});
    written.m_sequenceContourId = GUID::Create();
    written.SetSequenceContour(Line());
    utParameterObject list;
    EXPECT_FALSE(written.Write(nullptr));
    ASSERT_TRUE(written.Write(&list));
    EXPECT_EQ(list.GetString("_mcsdSequenceOptions", "", false), "V1|4|10|0|2|6|");
    EXPECT_EQ(list.GetInt("_mcsdVersion", 0, false), 1);
    EXPECT_TRUE(list.GetBool("_mcsdInMM", false, false));

    mcSequencingData read = WithOptions({8});
    read.SetSequenceContour(Line());
    ASSERT_TRUE(mcSequencingData::IsPresent(&list));
    ASSERT_TRUE(read.Read(&list));
    EXPECT_EQ(read.GetOptions(), (Options{10, 0, 2, 6}));
    EXPECT_EQ(read.m_sequenceContourId, written.m_sequenceContourId);
    EXPECT_EQ(read.GetSequenceContour(), nullptr); // never stored
    EXPECT_FALSE(read.m_newerVersion);

    // A damaged text still reads, with no options; a newer version is marked.
    list.SetString("_mcsdSequenceOptions", "V1|1|11|");
    list.SetInt("_mcsdVersion", 2);
    ASSERT_TRUE(read.Read(&list));
    EXPECT_TRUE(read.GetOptions().empty());
    EXPECT_TRUE(read.m_newerVersion);

    utParameterObject none;
    mcSequencingData untouched = WithOptions({2});
    EXPECT_FALSE(untouched.Read(&none));
    EXPECT_FALSE(untouched.Read(nullptr));
    EXPECT_EQ(untouched.GetOptions(), (Options{2}));
}

TEST(SequencingData, ProfileStore)
{
    testsupport::ScopedSettings settings;
    mcSequencingData untouched = WithOptions({8});
    untouched.SetSequenceContour(Line());
    untouched.ReadFromProfile("PocketForm"); // nothing stored yet
    untouched.ReadFromProfile("");
    EXPECT_EQ(untouched.GetOptions(), (Options{8}));
    EXPECT_NE(untouched.GetSequenceContour(), nullptr);

    WithOptions({6, 2}).WriteToProfile("PocketForm");
    EXPECT_EQ(ProfileGetString("PocketForm", "sequencingSequenceOptions", ""), "V1|2|6|2|");
    EXPECT_EQ(ProfileGetInt("PocketForm", "sequencingVersion", 0), 1);
    untouched.ReadFromProfile("PocketForm");
    EXPECT_EQ(untouched.GetOptions(), (Options{6, 2}));
    EXPECT_EQ(untouched.GetSequenceContour(), nullptr);
}
