// The fluting form on the strict fake window over a 200 mm line: the ramp and pass settings as
// the toolpath's moves show them, the ratio rules, a second Calculate replacing the first, the
// cancelled material question while editing, the start marks while the form is open, editing and
// recalculating through the form's row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadToolpathPreview.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiFlutingForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdProgress.h"
#include "geometry/kdSpan.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

using F = uiFlutingForm;

// The stepdown is the one value the tests vary, because it decides the number of passes. The 30
// used in SetUp is more than any depth typed with it, so those flutes need one pass.
mcToolData EndMillData(double stepdown) { return testsupport::MetricToolData(6, 2, stepdown); }

// The feed points in cutting order; neighbours in the list form one cut segment.
std::vector<testsupport::CutPoint> Feeds(mcToolpath& toolpath) { return testsupport::CutPoints(toolpath); }

// The Z of the cut at x along the line (the deepest feed segment over x).
double DepthAt(const std::vector<testsupport::CutPoint>& feeds, double x)
{
    // Stays at 1e9 when no feed segment covers x, for example for an empty list or a single point.
    double deepest = 1e9;
    for (size_t i = 1; i < feeds.size(); ++i) {
        const testsupport::CutPoint& a = feeds[i - 1];
        const testsupport::CutPoint& b = feeds[i];
        // A pass may run either way along the line, so the ends are sorted before x is compared
        // with them.
        const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
        // Segments that do not reach x are skipped with a small tolerance at the ends. Segments
        // without length in X, such as a plunge, are skipped too, as the division below would be
        // by nearly zero.
        if (x < lo - 1e-6 || x > hi + 1e-6 || hi - lo < 1e-9)
            continue;
        // The signed difference makes this right in both directions. From x 20 at Z 0 to x 220 at
        // Z -10, x 120 gives t 0.5 and so Z -5.
        const double t = (x - a.x) / (b.x - a.x);
        // Depths are negative, so the smallest Z is the deepest cut when several passes cross x.
        deepest = std::min(deepest, a.z + t * (b.z - a.z));
    }
    return deepest;
}

// A line of 200 mm from x 20 to x 220, cut with an end mill. Expected positions in the tests are
// therefore 20 plus the distance along the line.
class FlutingForm : public formtest::FormTest<F> {
protected:
    void SetUp() override
    {
        StartJob({{705, "Fluting %d"}, {258, "No tool"}, {125, "mm"}}, 300, 200, 20);
        auto line = std::make_unique<kdContour>(0.001);
        line->MoveToXYZ(20, 50, 0);
        line->LineToXYZ(220, 50, 0);
        Select(std::move(line));
        DefaultNameCounter("Fluting") = 1;
        // Calculate writes this file, so one left by an earlier test could give a new form its
        // tool. Removing it makes the form open with none, and Calculate starts out disabled.
        std::filesystem::remove(DefaultToolFilePath(F::kToolFile));
        picker.tool = std::make_unique<mcEndMillTool>(EndMillData(30));
        UsePicker(picker);
        RecordToolbox();
    }
    void TearDown() override { EndJob(); }

    F& Open() { return OpenOn(std::make_unique<F>(true), F::Template()); }
    // Sets a group of radio buttons as a user's choice would leave them. Callers may name a button
    // in both lists, so the clearing has to come first.
    void Choose(std::initializer_list<int> on, std::initializer_list<int> off)
    {
        for (int id : off)
            window->SetCheck(id, 0);
        // The check is set before the click, so the form's handler finds the new state when it
        // reads the window.
        for (int id : on) {
            window->SetCheck(id, 1);
            Click(id);
        }
    }

    testsupport::OneToolPicker picker;
};

} // namespace

// The depth is read at chosen places along the line and not from single moves, so the test holds
// however the ramp is split into segments.
TEST_F(FlutingForm, TheRampFollowsTheFluteTypeAlongA200mmLine)
{
    struct Case {
        int fluteRadio;
        bool byRatio;
        const char* amount;      // percent or length
        // For the second case, 25 percent of 200 mm is a ramp of 50 mm: full depth from 20 + 50 =
        // 70 on, and half depth at 20 + 25 = 45.
        double fullFrom, fullTo; // the stretch at full depth (none when from > to)
        double halfAt;           // where the ramp is half way down
    };
    const Case cases[] = {
        {F::FluteWhole, true, "100", 220, 220, 120},   // over the whole length
        {F::FluteStart, true, "25", 70, 220, 45},      // full depth from 50 mm on
        {F::FluteBothEnds, true, "100", 120, 120, 70}, // 100 mm each end, no flat
        {F::FluteBothEnds, false, "150", 120, 120, 70} // clipped to 100 mm each
    };
    for (const Case& c : cases) {
        // Names the failing case by one number: the radio's id times 1000, plus 1 for a ramp by
        // ratio. This keeps apart the two cases that share FluteBothEnds.
        SCOPED_TRACE(c.fluteRadio * 1000 + (c.byRatio ? 1 : 0));
        // The manager is emptied and a new form opened for each case, so a toolpath or record of
        // the case before does not play a part.
        manager.RemoveAll();
        F& form = Open();
        Click(F::SelectTool);
        Type(F::CutDepth, "10");
        Choose({c.fluteRadio, c.byRatio ? F::RampByRatio : F::RampByLength},
               {F::FluteWhole, F::FluteStart, F::FluteBothEnds, F::RampByRatio, F::RampByLength});
        Type(c.byRatio ? F::RampRatio : F::RampLength, c.amount);
        mcToolpath* made = form.OnCalculate();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetString("ToolpathType", "", false), "Fluting");
        EXPECT_EQ(made->GetString("EditingDialog", "", false), "uiFlutingForm");
        const std::vector<testsupport::CutPoint> feeds = Feeds(*made);
        // Walks the flat stretch in steps of 10 mm. Where both limits are 120 the loop runs once,
        // at the point where the two ramps meet.
        for (double x = c.fullFrom; x <= c.fullTo; x += 10)
            EXPECT_NEAR(DepthAt(feeds, x), -10.0, 0.06) << x;
        // Half the depth at half the ramp's length holds for a straight ramp, which is what is cut
        // here.
        EXPECT_NEAR(DepthAt(feeds, c.halfAt), -5.0, 0.06);
        // Half a millimetre from the start, a straight ramp to 10 over 200, 50 or 100 mm is 0.025,
        // 0.1 or 0.05 deep, so -1 leaves ample room.
        EXPECT_GT(DepthAt(feeds, 20.5), -1.0);
    }
}

// The ramp takes 50 percent of 200 mm, so it runs from x 20 to x 120 and is flat from there to the
// end.
TEST_F(FlutingForm, ThePreviewIsAsWideAsAVBitCutsAlongTheRamp)
{
    // Switched on before Calculate, since the preview is looked up by the toolpath's id right
    // after it.
    SetCreate2dToolpathPreviews(true);
    mcToolData data = EndMillData(30);
    // At 90 degrees a bit reaches as deep as its radius. The 6 of the shared data would end at 3
    // deep, while 30 gives 15 and leaves room for the 10 typed below.
    data.m_diameter = 30;
    picker.tool = std::make_unique<mcVBitTool>(90.0, data);
    F& form = Open();
    Click(F::SelectTool);
    Type(F::CutDepth, "10");
    Choose({F::FluteStart, F::RampByRatio}, {F::FluteWhole, F::FluteStart, F::FluteBothEnds, F::RampByRatio});
    Type(F::RampRatio, "50");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    const kcCadToolpathPreview* preview = document->FindToolpathPreview(made->GetId());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetKind(), kcCadToolpathPreview::WidthFromZ);
    ASSERT_TRUE(preview->GetContours());
    ASSERT_EQ(preview->GetContours()->GetCount(), 1);
    // Z in this contour is a width and positive, not a depth. At 90 degrees it equals the depth
    // when measured from the middle line to one side.
    const kdContour& flute = *preview->GetContours()->GetContourList().front();
    // A 90 degree V-bit cuts as wide as it is deep: from nothing at the start to 10 at full depth.
    EXPECT_NEAR(flute.StartPoint().z, 0.0, 1e-3);
    EXPECT_NEAR(flute.EndPoint().z, 10.0, 1e-3);
    for (const kdSpan* span : flute.GetSpanList()) {
        const gePoint3 end = span->GetEnd();
        // Spans ending past x 120 belong to the flat part, where the rule below no longer holds.
        if (end.x >= 20 && end.x <= 120) {
            // Depth grows to 10 over 100 mm, so the width is a tenth of the distance from x 20: at
            // x 70 it should be 5.
            EXPECT_NEAR(end.z, (end.x - 20) / 10.0, 0.06) << end.x;
        }
    }
}

// Counts the passes by the changes of direction along X, which tests number and back-and-forth
// cutting at once.
TEST_F(FlutingForm, DeepFlutesAreCutInTheToolsStepsBackAndForth)
{
    struct Case {
        double stepdown;
        const char* depth;
        // A depth of 10 in steps of 3 needs a fourth pass for the last millimetre. With 9.1 the
        // 0.1 beyond three steps gets no pass of its own.
        int passes;
    };
    for (const Case& c : {Case{3, "10", 4}, Case{3, "9.1", 3}, Case{5, "10", 2}}) {
        SCOPED_TRACE(c.depth);
        manager.RemoveAll();
        // The stepdown belongs to the tool, so the tool has to be in the picker before SelectTool
        // is clicked.
        picker.tool = std::make_unique<mcEndMillTool>(EndMillData(c.stepdown));
        F& form = Open();
        Click(F::SelectTool);
        Type(F::CutDepth, c.depth);
        mcToolpath* made = form.OnCalculate();
        ASSERT_TRUE(made);
        // Every pass runs the other way along the line than the one before it.
        const std::vector<testsupport::CutPoint> feeds = Feeds(*made);
        int runs = 0;
        double lastDx = 0.0;
        for (size_t i = 1; i < feeds.size(); ++i) {
            const double dx = feeds[i].x - feeds[i - 1].x;
            // Skipping leaves lastDx as it was, so the turn is still seen when the next pass
            // starts after the connector.
            if (std::fabs(dx) < 1e-6)
                continue; // a connector between passes
            // The first move counts as a run because lastDx starts at 0 and the product is 0. With
            // moves of -200 and then +200 the count goes to 1 and then, on the negative product,
            // to 2.
            if (lastDx * dx <= 0.0)
                ++runs;
            lastDx = dx;
        }
        EXPECT_EQ(runs, c.passes);
        // The last pass ends at the full depth typed, whatever the number of passes.
        EXPECT_NEAR(feeds.back().z, -std::stod(c.depth), 1e-4);
        if (c.passes == 2) {
            // Half depth from the line's end back to its start, then full depth from start to end.
            ASSERT_EQ(feeds.size(), 3u);
            EXPECT_NEAR(feeds[0].x, 220.0, 1e-3);
            EXPECT_NEAR(feeds[0].z, -5.0, 1e-4);
            EXPECT_NEAR(feeds[1].x, 20.0, 1e-3);
            EXPECT_NEAR(feeds[2].x, 220.0, 1e-3);
        }
    }
}

// A typed value outside the range is refused at Calculate with a message, while the spin button
// stops at the limits without one.
TEST_F(FlutingForm, TheRatioIsRefusedOutsideItsRangeAndItsSpinStopsAt1And100)
{
    F& form = Open();
    Click(F::SelectTool);
    Choose({F::FluteStart, F::RampByRatio}, {F::FluteWhole, F::RampByLength});
    // Of the two amount fields, just the one that belongs to the chosen ramp rule can be edited.
    EXPECT_TRUE(window->IsControlEnabled(F::RampRatio));
    EXPECT_FALSE(window->IsControlEnabled(F::RampLength));
    Type(F::RampRatio, "0");
    EXPECT_EQ(form.OnCalculate(), nullptr);
    // Asserted before the box is indexed; it also shows that a refusal gives one message and not
    // several.
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, LoadStringId(706));
    EXPECT_EQ(manager.GetCount(), 0);

    // At the upper limit a step up changes nothing, and the step down after it gives 99, so the
    // stop does not upset the value.
    Type(F::RampRatio, "100");
    (void)held->OnCommand(F::RampRatioSpin, utNotify::SpinUp);
    EXPECT_EQ(window->GetControlText(F::RampRatio), "100");
    (void)held->OnCommand(F::RampRatioSpin, utNotify::SpinDown);
    EXPECT_EQ(window->GetControlText(F::RampRatio), "99");
    Type(F::RampRatio, "1");
    (void)held->OnCommand(F::RampRatioSpin, utNotify::SpinDown);
    EXPECT_EQ(window->GetControlText(F::RampRatio), "1");

    // The whole-length flute has no ramp to set.
    Choose({F::FluteWhole}, {F::FluteStart});
    // The two buttons that choose the ramp rule are disabled as well as the two amounts.
    for (int id : {F::RampRatio, F::RampLength, F::RampByRatio, F::RampByLength})
        EXPECT_FALSE(window->IsControlEnabled(id)) << id;
}

// Both depths are typed into the same form, so its record carries the id from the first Calculate
// to the second.
TEST_F(FlutingForm, ASecondCalculateReplacesTheFirstAndSettingsAreKept)
{
    F& form = Open();
    // Holds because SetUp removed the stored tool file; with a tool loaded from it the button
    // would be enabled.
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));
    Click(F::SelectTool);
    Type(F::CutDepth, "4");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    // The id is taken by value before the toolpath it came from is replaced.
    const GUID id = made->GetId();
    Type(F::CutDepth, "6");
    mcToolpath* again = form.OnCalculate();
    ASSERT_TRUE(again);
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(again->GetId(), id);
    EXPECT_NEAR(again->GetBounds().min.z, -6.0, 1e-3);
    // The settings hold the depth of the latest Calculate, 6, and no longer the 4 of the first.
    EXPECT_DOUBLE_EQ(ProfileGetDouble(F::kSection, "CutDepth", 0), 6.0);
    EXPECT_TRUE(std::filesystem::exists(DefaultToolFilePath(F::kToolFile)));
    EXPECT_EQ(picker.offered, (std::vector<int>{1, 2, 3, 0, 4, 5, 8}));
}

// Flute types 0 to 2 and ramp types 0 and 1 are kept; anything below or above reads as 0. The
// first two cases show that valid values, the highest included, pass unchanged.
TEST_F(FlutingForm, StoredFluteAndRampTypesOutsideTheirRangesReadAsTheDefaults)
{
    const struct {
        int fluteType, rampType, fluteRead, rampRead;
    } cases[] = {{2, 1, 2, 1}, {1, 0, 1, 0}, {3, 2, 0, 0}, {-1, -1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fluteType);
        // Written straight into the settings, past the form, since the form itself could not be
        // brought to store such values.
        ProfileSetInt(F::kSection, "FluteType", c.fluteType);
        ProfileSetInt(F::kSection, "RampType", c.rampType);
        // Read as they are stored: the window would put any flute type right when read back.
        F form(true);
        // Works on a form with no window attached, so the record shows what the loading alone made
        // of the values.
        form.LoadSettings();
        EXPECT_EQ(form.m_record.m_fluteType, c.fluteRead);
        EXPECT_EQ(form.m_record.m_rampType, c.rampRead);
    }
}

TEST_F(FlutingForm, CancellingTheDepthQuestionWhileEditingKeepsTheToolpathAndSaysNothingMore)
{
    F& form = Open();
    // A depth of 25 is more than the job's 20, which raises the question. The tool's step of 30
    // keeps the flute at one pass.
    ExpectCancellingTheDepthQuestionKeepsTheToolpath(form, "25");
}

// The form owns the change to this global flag from opening until it is destroyed. The flag starts
// as false here so that both the setting and the putting back can be seen.
TEST_F(FlutingForm, StartPointsAreMarkedWhileTheFormIsOpen)
{
    ShowStartPoints = false;
    Open();
    EXPECT_TRUE(ShowStartPoints);
    // Destroying the form is what puts the old value back; no command is sent to close it.
    held.reset();
    EXPECT_FALSE(ShowStartPoints);
    // A form never opened in a window leaves the marks alone.
    ShowStartPoints = true;
    {
        F unopened(true);
    }
    // The destructor must restore only what opening has changed, or it would switch the marks off
    // here.
    EXPECT_TRUE(ShowStartPoints);
    // The flag is global and outlives the fixture, so it is left off for the tests that follow.
    ShowStartPoints = false;
}

// First reopens the toolpath in a form, then recalculates it through the table row without that
// form. Both ways have to find the flute's settings in the toolpath itself.
TEST_F(FlutingForm, EditingReopensTheFormAndRecalculationReplacesTheToolpath)
{
    F& form = Open();
    Click(F::SelectTool);
    Type(F::CutDepth, "3");
    // Both choices differ from the defaults of 0: they are read back below as flute type 2 and
    // ramp type 1.
    Choose({F::FluteBothEnds, F::RampSmooth}, {F::FluteWhole, F::RampLinear});
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    const GUID id = made->GetId();
    // The points are copied now because the recalculation replaces the toolpath they come from.
    const std::vector<testsupport::CutPoint> before = Feeds(*made);
    manager.EditToolpath(0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (std::vector<int>{565, 707, 565}));
    auto* edited = dynamic_cast<F*>(shownForm.get());
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->m_record.m_toolpathId, id);
    EXPECT_DOUBLE_EQ(edited->m_record.m_cutDepth, 3.0);
    EXPECT_EQ(edited->m_record.m_fluteType, 2);
    EXPECT_EQ(edited->m_record.m_rampType, 1);
    ASSERT_TRUE(edited->m_tool);

    mcToolpathPosData pos;
    mcToolpathPosData::GetDefault(pos);
    // The row is looked up by the same text that the form writes into the toolpath as its
    // EditingDialog.
    const mcEditingDialogEntry* row = FindEditingDialog("uiFlutingForm");
    // Tests the row before its member, and the member because it is called on the next line.
    ASSERT_TRUE(row && row->recalculate);
    ASSERT_TRUE(row->recalculate(*made, pos, nullptr));
    ASSERT_EQ(manager.GetCount(), 1);
    // Fetched again from the manager, since the earlier pointer belongs to the replaced toolpath.
    mcToolpath* again = manager.GetToolpath(0);
    EXPECT_EQ(again->GetId(), id);
    const std::vector<testsupport::CutPoint> after = Feeds(*again);
    // Equal counts are asserted first, because the loop uses one index for both lists.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(after[i].z, before[i].z, 1e-6);
}
