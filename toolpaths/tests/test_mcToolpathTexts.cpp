// The numbered messages of the toolpath creations: table text before the built-in one, the
// arguments filled in order, and the boxes as the message handler receives them.
#include "toolpaths/mcToolpathTexts.h"

#include <gtest/gtest.h>

#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

namespace {

class ToolpathTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetStringTable({});
        testsupport::Messages().Clear();
    }
    void TearDown() override
    {
        SetStringTable({});
        testsupport::Messages().Clear();
    }
};

TEST_F(ToolpathTexts, EveryIdHasAText)
{
    for (unsigned id : {102u, 127u, 270u, 272u, 285u, 350u, 351u, 359u, 440u, 686u, 690u, 696u, 723u, 724u})
        EXPECT_FALSE(mcToolpathText(id).empty()) << id;
    EXPECT_EQ(mcToolpathText(1), "");
}

TEST_F(ToolpathTexts, TheStringTableComesFirstUnlessItsTextIsEmpty)
{
    const std::string builtIn = mcToolpathText(285);
    SetStringTable({{285, "Nothing made."}, {102, ""}, {359, "Deepest %s (%s), %s"}});
    EXPECT_EQ(mcToolpathText(285), "Nothing made.");
    EXPECT_FALSE(mcToolpathText(102).empty());
    // A placeholder beyond the arguments given stays as written.
    EXPECT_EQ(mcFormatToolpathText(359, {"4.5", "mm"}), "Deepest 4.5 (mm), %s");
    SetStringTable({});
    EXPECT_EQ(mcToolpathText(285), builtIn);
}

TEST_F(ToolpathTexts, TheMaterialQuestionIsAnOkCancelBoxAndOnlyOkGoesOn)
{
    testsupport::ScopedUnits units(true);
    SetStringTable({{127, "Thickness %s, cut %s"}});
    RecordingMessageHandler& boxes = testsupport::Messages();
    boxes.QueueAnswer(IDOK);
    EXPECT_TRUE(mcAskCutBelowMaterial(18, 18.5));
    boxes.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(mcAskCutBelowMaterial(18, 18.5));
    // Nobody there: the default button, Cancel.
    EXPECT_FALSE(mcAskCutBelowMaterial(18, 18.5));
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Thickness 18.0, cut 18.5");
    EXPECT_EQ(boxes.Boxes()[0].flags, 0x181u);
}

TEST_F(ToolpathTexts, LengthsCarryTheJobsDecimalsAndUnits)
{
    SetStringTable({{270, "[%s] [%s]"}, {359, "[%s] [%s]"}});
    RecordingMessageHandler& boxes = testsupport::Messages();
    {
        testsupport::ScopedUnits units(true);
        mcShowFlatDepthTooDeep(5, 3.12345);
        mcShowDepthAboveProfile(2.25);
    }
    {
        testsupport::ScopedUnits units(false);
        mcShowFlatDepthTooDeep(0.25, 0.123456);
    }
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "[5.0 mm] [3.123 mm]");
    EXPECT_EQ(boxes.Boxes()[0].flags, 0u);
    EXPECT_EQ(boxes.Boxes()[1].text, "[2.25] [mm]");
    EXPECT_EQ(boxes.Boxes()[2].text, "[0.25 inch] [0.1235 inch]");
}

} // namespace
