// The quick engrave form on the strict fake window, over a 300 x 200 mm job with one selected
// 50 x 30 mm rectangle: the pass depths, the settings' unit keys, editing the toolpath it made
// until it is renamed, the fill's 2D preview, saving (calculating first, the file name, the same
// bytes as the toolpath save form, another toolpath current) and the 3D view's move switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadToolpathPreview.h"
#include "calc/creation/QuickEngraveToolpathCreation.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiQuickEngraveDialog.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "output/forms/ToolpathSaveForm.h"
#include "output/tests/SaveTestSupport.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

using F = uiQuickEngraveDialog;
namespace fs = std::filesystem;

// The middle argument is half the diameter, so Data(3, 1.5) passes 3, 1.5 and 1.5, while Data(3,
// 0.5) changes the stepdown alone.
mcToolData Data(double diameter, double stepdown)
{
    return testsupport::MetricToolData(diameter, diameter / 2, stepdown);
}

// A handler that fails the command the message belongs to, as a broken service would.
class ThrowingHandler : public MessageHandler {
public:
    // Never returns a button: the box's text becomes the exception's message, and the throw passes
    // up through the form code that asked.
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        throw std::runtime_error(text);
    }
};

// Owns what a form needs around it: the job, a picker that hands out one tool, and a
// post-processor scanner of its own reading a folder with a single post. Tests open a form through
// Open, which leaves it in held, and drive it by setting control texts and sending commands.
class QuickEngrave : public formtest::FormTest<F> {
protected:
    void SetUp() override
    {
        StartJob({{496, "Engrave %d"}, {258, "No tool"}, {125, "mm"}, {808, "By hand"}, {809, "By filter"}}, 300, 200,
                 18, mcMaterialBlock::ZSurface);
        // Corners, not a size: 60 - 10 and 40 - 10 give the 50 x 30 mm rectangle. The job has to
        // be started first, as the selection is made in it.
        SelectRect(10, 10, 60, 40);
        // The name counter and the default tool file outlive a form, so both are put back here;
        // otherwise a form would open with a name or a tool left by an earlier test.
        DefaultNameCounter("QuickEngrave") = 1;
        fs::remove(DefaultToolFilePath(F::kToolFile));
        picker.tool = std::make_unique<mcEndMillTool>(Data(3, 1.5));
        UsePicker(picker);
        mcToolpathSaver::ResetShared();
        // UseScanner hands back the scanner used until now, which TearDown must put back, because
        // this fixture's own scanner is destroyed with the fixture.
        savedScanner = mcToolpathSaver::UseScanner(&scanner);
        scanner.SetFolder([this] { return postFolder; });
        // The post writes X and Y only in feed moves; a plunge writes Z alone. The header holds
        // just the T and S values, so nothing in the output depends on the file's name. It must be
        // on disk before Scan below.
        savetest::WriteText(postFolder / "route.pp", "POST_NAME = \"Route\"\nFILE_EXTENSION = \"nc\"\nUNITS = MM\n"
                                                     "LINE_ENDING = \"[10]\"\nbegin HEADER\n\"T[T] S[S]\"\n"
                                                     "begin FEED_MOVE\n\"G1 X[X] Y[Y] Z[Z] F[F]\"\n"
                                                     "begin PLUNGE_MOVE\n\"G1 Z[Z]\"\n");
        scanner.Scan();
    }
    void TearDown() override
    {
        // The form goes first, while the job and the scanner it was opened with are still there.
        held.reset();
        mcToolpathSaver::UseScanner(savedScanner);
        mcToolpathSaver::ResetShared();
        EndJob();
        fs::remove(DefaultToolFilePath(F::kToolFile));
    }

    // A new form with the tool chosen, the depth and name typed.
    F& Open(const std::string& depth = "2", const std::string& name = "")
    {
        // The tool comes from the picker through the SelectTool command, as a click on the button
        // would bring it. The depth is only put into its control, with no notification, so the
        // form takes it up when it calculates.
        OpenOn(std::make_unique<F>(), F::Template());
        held->OnCommand(F::SelectTool);
        window->SetControlText(F::Depth, depth);
        if (!name.empty())
            Rename(name);
        return *held;
    }
    // Setting the text is not enough: the EditChange notification is sent as well, and it is what
    // tells the form that its name was edited.
    void Rename(const std::string& name)
    {
        window->SetControlText(F::ToolpathName, name);
        held->OnCommand(F::ToolpathName, utNotify::EditChange);
    }
    // Save with the save-file dialog answering the path; the name it proposed out.
    void Save(utTaskPanelDlg& form, const fs::path& target, std::string* proposed = nullptr)
    {
        // The hooks last only as long as this object, so the command has to be sent inside the
        // same scope. Taking the base dialog type lets the same helper drive the toolpath save
        // form. The count in asked shows whether the file dialog was reached at all.
        testsupport::ScopedOutputHooks dialogs({[&](const utSaveFileDialogRequest& r) {
                                                    asked++;
                                                    if (proposed)
                                                        *proposed = r.defaultName;
                                                    return std::optional<std::string>(target.string());
                                                },
                                                {}});
        form.OnCommand(mcToolpathSaver::IdSave);
    }
    // The depths below the surface the toolpath's feeds reach, rounded to 0.0001.
    static std::set<double> FeedDepths(mcToolpath& toolpath)
    {
        std::set<double> depths;
        for (const testsupport::CutPoint& p : testsupport::CutPoints(toolpath))
            depths.insert(std::round(-p.z * 10000.0) / 10000.0);
        return depths;
    }

    testsupport::OneToolPicker picker;
    mcPostProcessorScanner scanner;
    mcPostProcessorScanner* savedScanner = nullptr;
    fs::path postFolder = testsupport::FreshFolder("engrave-posts");
    fs::path outFolder = testsupport::FreshFolder("engrave-out");
    int asked = 0;
};

} // namespace

TEST(QuickEngravePasses, NoseConeDiamondDragAndStepdown)
{
    testsupport::ScopedUnits units{true};
    const mcEndMillTool endMill(Data(3, 1.5));
    // Its stepdown of 0.5 would need four passes for a 2.0 cut, so the single expected pass shows
    // that the stepdown is not used for this tool.
    const mcDiamondDragTool diamond(0.2, 90, Data(3, 0.5));
    struct Case {
        const char* what;
        const mcTool& tool;
        double depth, noseDepth;
        bool noseCone;
        int passes;
        std::vector<double> expected;
    } cases[] = {
        {"nose cone within the cut", endMill, 2.0, 0.5, true, 3, {1.6667, 1.8333, 2.0}},
        {"nose cone deeper than the cut splits the whole depth", endMill, 2.0, 3.0, true, 2, {1.0, 2.0}},
        {"diamond drag, nose cone off: one pass", diamond, 2.0, 0.5, false, 1, {2.0}},
        {"no nose cone: the tool's stepdown", endMill, 2.0, 0.5, false, 3, {1.0, 2.0}},
    };
    for (const Case& c : cases) {
        mcPocketParameterData record;
        record.m_secondFlag = true;
        record.m_cutDepth = c.depth;
        // The record keeps the nose cone in general-purpose fields: m_displayInt1 is the switch,
        // m_displayValue2 its depth and m_displayInt2 the number of passes.
        record.m_displayInt1 = c.noseCone ? 1 : 0;
        record.m_displayValue2 = c.noseDepth;
        record.m_displayInt2 = c.passes;
        mcToolpathDepthData depths;
        ASSERT_TRUE(QuickEngravePassDepths(depths, record, c.tool, true)) << c.what;
        EXPECT_TRUE(depths.m_valid) << c.what;
        // Stops the test on a wrong count, since the loop below reads a depth for each expected
        // value.
        ASSERT_EQ(depths.m_depths.GetCount(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(depths.m_depths.GetDepth(i), c.expected[i], 1e-4) << c.what << " pass " << i;
    }
}

TEST_F(QuickEngrave, OutlineWithNoseConeCutsThePassesAndTagsTheToolpath)
{
    F& form = Open("2");
    window->SetCheck(F::NoseCone, 1);
    // The check alone does not reach the form; the command makes it look at the box and enable the
    // depth field.
    form.OnCommand(F::NoseCone);
    EXPECT_TRUE(window->IsControlEnabled(F::NoseConeDepth));
    window->SetControlText(F::NoseConeDepth, "0.5");
    window->SetControlText(F::NoseConePasses, "3");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    EXPECT_EQ(FeedDepths(*made), (std::set<double>{1.6667, 1.8333, 2.0}));
    EXPECT_EQ(made->GetParameters().GetString("EditingDialog", "", false), "uiQuickEngraveDialog");
    EXPECT_TRUE(made->GetParameters().GetBool("DoOutline", false, false));
    // The nose cone's depth is stored as a height below the surface, hence the minus sign.
    EXPECT_NEAR(made->GetParameters().GetDouble("_SimulationMinZ", 0, false), -0.5, 1e-9);

    // Read back for editing: the same record, outline and tool.
    F edited;
    // This form has no window, so everything checked below comes from the toolpath's own
    // parameters.
    ASSERT_TRUE(edited.LoadFromToolpath(made));
    EXPECT_TRUE(edited.m_doOutline);
    // Holding the toolpath's id is what makes the next calculation replace that toolpath instead
    // of adding one.
    EXPECT_EQ(edited.m_record.m_objectId, made->GetId());
    EXPECT_EQ(edited.m_record.m_displayInt2, 3);
    EXPECT_NEAR(edited.m_record.m_cutDepth, 2.0, 1e-9);
    ASSERT_TRUE(edited.m_tool);
}

// The form remembers the id of what it made. Calculating twice under one name therefore leaves one
// toolpath, while an edited name breaks the link and the third calculation adds another.
TEST_F(QuickEngrave, TheFormEditsItsToolpathUntilRenamed)
{
    F& form = Open("1");
    ASSERT_TRUE(form.OnCalculate());
    ASSERT_TRUE(form.OnCalculate());
    EXPECT_EQ(manager.GetCount(), 1) << "a second Calculate replaces the form's toolpath";
    Rename("Second");
    ASSERT_TRUE(form.OnCalculate());
    EXPECT_EQ(manager.GetCount(), 2) << "a renamed form adds a toolpath";
}

// The key for the job's unit wins over the plain one: with Depth 5 and DepthMM 2 the form loads
// 2.0. With DepthMM missing it falls back to 5.0. In inches the key is DepthInches.
TEST_F(QuickEngrave, LengthsAreKeptPerUnitAndThePlainKeyIsReadOnlyWithoutOne)
{
    struct Case {
        bool metric;
        const char* plain;
        const char* unitKey; // none: not stored
        double expected;
    } cases[] = {
        {true, "5", "2", 2.0},
        {true, "5", nullptr, 5.0},
        {false, "5", "0.08", 0.08},
    };
    for (const Case& c : cases) {
        // Settings are renewed for each case; the second one relies on DepthMM being absent,
        // although the first case stores it.
        testsupport::ScopedSettings fresh;
        testsupport::ScopedUnits jobUnits{c.metric};
        const std::string unitKey = std::string("Depth") + (c.metric ? "MM" : "Inches");
        ProfileSetString(F::kSection, "Depth", c.plain);
        if (c.unitKey)
            ProfileSetString(F::kSection, unitKey, c.unitKey);
        F form;
        form.LoadSettings();
        EXPECT_DOUBLE_EQ(form.m_record.m_cutDepth, c.expected) << unitKey;
        // A value that none of the cases loads, so finding it under the unit key proves that
        // SaveSettings wrote it there.
        form.m_record.m_cutDepth = 0.25;
        form.SaveSettings();
        EXPECT_DOUBLE_EQ(ProfileGetDouble(F::kSection, unitKey, 0), 0.25);
        EXPECT_EQ(ProfileGetString(F::kSection, "Depth", ""), c.plain) << "the plain key is left alone";
    }
}

TEST_F(QuickEngrave, SaveRightAfterOpeningCalculatesThenWritesUnderACleanName)
{
    SetCreate2dToolpathPreviews(false); // a toolpath calculated without 2D previews is saved too
    F& form = Open("1", "a:b/c?");
    std::string proposed;
    const fs::path target = outFolder / "engraved.nc";
    Save(form, target, &proposed);
    // Turned back on before the checks, because a failing ASSERT leaves the test at once and the
    // setting is shared with later tests.
    SetCreate2dToolpathPreviews(true);
    // Calculate was never called here, so the one toolpath came from the save command.
    EXPECT_EQ(manager.GetCount(), 1);
    // Each of the three characters a file name cannot hold, the colon, slash and question mark,
    // becomes an underscore. This is only the proposal; the hook answers with its own path.
    EXPECT_EQ(proposed, "a_b_c_");
    ASSERT_TRUE(fs::exists(target));
    // Only the post's feed move starts with this text, so finding it means that real cutting moves
    // were written.
    EXPECT_NE(savetest::Slurp(target).find("G1 X"), std::string::npos);
}

TEST_F(QuickEngrave, SavedFileEqualsTheToolpathSaveFormsOutput)
{
    F& form = Open("1");
    const fs::path ours = outFolder / "quick.nc";
    // Saving calculates first, which puts into the manager the toolpath that the save form below
    // writes again.
    Save(form, ours);
    ASSERT_TRUE(fs::exists(ours));
    ToolpathSaveForm saveForm(&manager, nullptr, false);
    testsupport::FakeDialogWindow saveWindow(ToolpathSaveForm::Template());
    saveForm.Attach(&saveWindow);
    saveForm.OnInitDialog();
    const fs::path theirs = outFolder / "save-form.nc";
    Save(saveForm, theirs);
    ASSERT_TRUE(fs::exists(theirs));
    EXPECT_EQ(savetest::Slurp(ours), savetest::Slurp(theirs));
}

// The form adds a second toolpath after the rename, then its record is pointed back at the first
// while the second is made current. The record and the current toolpath now disagree, which is the
// state the save command must turn down.
TEST_F(QuickEngrave, AnotherCurrentToolpathIsRefusedWithItsMessage)
{
    F& form = Open("1");
    ASSERT_TRUE(form.OnCalculate());
    Rename("Other");
    mcToolpath* other = form.OnCalculate();
    ASSERT_TRUE(other);
    held->m_record.m_objectId = manager.GetToolpath(0)->GetId();
    manager.SetCurrentToolpath(other, false);
    // Dropped here so that the single box counted below can only come from saving.
    messages.Clear();
    Save(form, outFolder / "never.nc");
    EXPECT_EQ(asked, 0) << "nothing is saved after the message";
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_FALSE(fs::exists(outFolder / "never.nc"));
}

TEST_F(QuickEngrave, MoveSwitchesAreOffWhileOpenAndBackAfterClosingOrAnException)
{
    // A mixed pattern: putting back the earlier values can be told apart from simply switching all
    // of them on.
    GetMoveDisplayFlags() = {true, false, true};
    {
        // No window is attached, so the constructor alone turns the switches off and the end of
        // this scope turns them back.
        F form;
        EXPECT_TRUE(form.GetClearToolbox()) << "shown without the toolbox's command groups";
        EXPECT_FALSE(GetMoveDisplayFlags().rapids || GetMoveDisplayFlags().plunges || GetMoveDisplayFlags().retracts);
    }
    EXPECT_TRUE(GetMoveDisplayFlags().rapids);
    EXPECT_FALSE(GetMoveDisplayFlags().plunges);
    EXPECT_TRUE(GetMoveDisplayFlags().retracts);

    // Calculate without a selection shows a message; the handler throws out of it.
    document->ClearSelection();
    ThrowingHandler throwing;
    testsupport::ScopedMessageHandler failing{&throwing};
    // The form belongs to held, not to this block, so it survives the throw. Its destructor runs
    // at the reset below, and that is where the switches come back.
    EXPECT_THROW(
        {
            F& form = Open("1");
            (void)form.OnCalculate();
        },
        std::runtime_error);
    held.reset();
    EXPECT_TRUE(GetMoveDisplayFlags().rapids);
    EXPECT_FALSE(GetMoveDisplayFlags().plunges);
    EXPECT_TRUE(GetMoveDisplayFlags().retracts);
    // The switches are shared by the whole program, so they return to their defaults for the tests
    // that follow.
    GetMoveDisplayFlags() = {};
}

TEST_F(QuickEngrave, ToolKindsIncludeTheDiamondDragAndAHandMadeSelectionIsNoLongerTheFilters)
{
    // Built by hand, not with Open, because the filter flag must be set before OnInitDialog writes
    // the selection text, and because Open would already choose a tool.
    auto form = std::make_unique<F>();
    form->m_filter.filterUsed = true;
    held = std::move(form);
    window = std::make_unique<testsupport::FakeDialogWindow>(F::Template());
    held->Attach(window.get());
    ASSERT_TRUE(held->OnInitDialog());
    EXPECT_EQ(window->GetControlText(F::SelectionText), "By filter");
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton)) << "no tool yet";
    held->OnCommand(F::SelectTool);
    EXPECT_EQ(picker.offered, (std::vector<int>{1, 2, 3, 0, 4, 5, 8, 9}));
    EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));

    document->ClearSelection();
    // No command was sent to the form: the change of selection in the document is enough to drop
    // the flag and refresh the text.
    EXPECT_FALSE(held->m_filter.filterUsed);
    EXPECT_EQ(window->GetControlText(F::SelectionText), "By hand");
}

TEST_F(QuickEngrave, PicturesAndControlsFollowOutlineFillRasterAndCrossHatch)
{
    F& form = Open("1");
    struct Case {
        int mode, fillKind, crossHatch;
        int picture;
        bool fillEnabled, rasterEnabled;
    } cases[] = {
        {F::Outline, F::OffsetFill, 0, F::OutlinePicture, false, false},
        {F::Fill, F::OffsetFill, 0, F::OffsetPicture, true, false},
        {F::Fill, F::RasterFill, 0, F::RasterPicture, true, true},
        {F::Fill, F::RasterFill, 1, F::CrossHatchPicture, true, true},
    };
    for (const Case& c : cases) {
        // Both sides of each pair are set, so exactly one of them is checked, whatever the
        // previous case left.
        window->SetCheck(F::Outline, c.mode == F::Outline);
        window->SetCheck(F::Fill, c.mode == F::Fill);
        window->SetCheck(F::OffsetFill, c.fillKind == F::OffsetFill);
        window->SetCheck(F::RasterFill, c.fillKind == F::RasterFill);
        window->SetCheck(F::CrossHatch, c.crossHatch);
        // The only notification sent, so this one command has to bring pictures, fill fields and
        // raster fields up to date together.
        form.OnCommand(c.mode);
        for (int id : {F::OutlinePicture, F::OffsetPicture, F::RasterPicture, F::CrossHatchPicture})
            EXPECT_EQ(form.FindImage(id)->state, id == c.picture ? 1 : 0) << id << " for " << c.picture;
        EXPECT_EQ(window->IsControlEnabled(F::FillStepover), c.fillEnabled) << c.picture;
        EXPECT_EQ(window->IsControlEnabled(F::RasterAngle), c.rasterEnabled) << c.picture;
        EXPECT_EQ(window->IsControlEnabled(F::CrossHatch), c.rasterEnabled) << c.picture;
    }
}

TEST_F(QuickEngrave, FillClearsTheInsideAndIsReadBackAsAFill)
{
    F& form = Open("1");
    window->SetCheck(F::Outline, 0);
    window->SetCheck(F::Fill, 1);
    form.OnCommand(F::Fill);
    window->SetControlText(F::FillStepover, "1.5");
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    // The fallback passed is true, so only a stored false can pass.
    EXPECT_FALSE(made->GetParameters().GetBool("DoOutline", true, false));
    EXPECT_FALSE(made->HasParameter("_SimulationMinZ", utParameter::Double))
        << "no nose cone, no diamond drag: nothing written";
    // The cut reaches inside the rectangle, not only along it.
    bool inside = false;
    // The limits lie 5 mm inside the rectangle's edges, further than the 1.5 mm tool radius. A
    // pass along the outline stays outside them, so one point within is proof of a fill.
    for (const testsupport::CutPoint& p : testsupport::CutPoints(*made))
        inside = inside || (p.x > 15 && p.x < 55 && p.y > 15 && p.y < 35);
    EXPECT_TRUE(inside);
    F edited;
    ASSERT_TRUE(edited.LoadFromToolpath(made));
    EXPECT_FALSE(edited.m_doOutline);
    EXPECT_NEAR(edited.m_record.m_displayValue1, 1.5, 1e-9);
}

TEST_F(QuickEngrave, AFillsPreviewDrawsPlainCentreLinesWithoutStartMarkers)
{
    SetCreate2dToolpathPreviews(true);
    struct Case {
        int mode;
        int32_t kind;
        bool startMarker;
    };
    // Each round opens a new form, which makes its own toolpath; the preview is looked up by that
    // toolpath's id, so the second round cannot pick up the first one's preview.
    for (const Case& c :
         {Case{F::Outline, kcCadToolpathPreview::Plain, true}, Case{F::Fill, kcCadToolpathPreview::NoSolid, false}}) {
        F& form = Open("1");
        window->SetCheck(F::Outline, c.mode == F::Outline);
        window->SetCheck(F::Fill, c.mode == F::Fill);
        form.OnCommand(c.mode);
        window->SetControlText(F::FillStepover, "1.5");
        mcToolpath* made = form.OnCalculate();
        ASSERT_TRUE(made) << c.mode;
        const kcCadToolpathPreview* preview = document->FindToolpathPreview(made->GetId());
        ASSERT_TRUE(preview) << c.mode;
        EXPECT_EQ(preview->GetKind(), c.kind) << c.mode;
        EXPECT_EQ(preview->HasStartMarker(), c.startMarker) << c.mode;
    }
}
