// The texture form on the strict fake window: the sliders' ratios taken at Calculate, the overlap
// cap, repeatable strokes after seeding, the toolpath's tags, the selection as the strokes, and
// the texture file saved and loaded through the form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/tests/ToolpathFormFixtures.h"
#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiTextureForm.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdProgress.h"
#include "platform/MessageBox.h"
#include "platform/RunTimeRandom.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

using F = uiTextureForm;

// The second value is a third of the diameter, so tools of different size keep that proportion: 6
// gives 2 and 3 gives 1. The texture file test moves strokes between these two.
mcToolData EndMillData(double diameter) { return testsupport::MetricToolData(diameter, diameter / 3, 5); }

std::vector<testsupport::CutPoint> Cut(mcToolpath& toolpath) { return testsupport::CutPoints(toolpath); }

// Each test gets a fresh job and a picker that hands out a prepared tool. The tests click
// SelectTool before they calculate, since the Calculate button stays disabled until a tool is
// chosen.
class TextureForm : public formtest::FormTest<F> {
protected:
    void SetUp() override
    {
        StartJob({{332, "Texture %d"}, {258, "No tool"}, {125, "mm"}, {337, "damaged"}, {338, "not valid"}}, 100, 60,
                 10);
        // The name counter and the default tool file can outlive a test, so both are reset. A
        // leftover file could give the form a tool before SelectTool is clicked, which the check
        // for a disabled Calculate button rules out.
        DefaultNameCounter("Texture") = 1;
        std::filesystem::remove(DefaultToolFilePath(F::kToolFile));
        picker.tool = std::make_unique<mcEndMillTool>(EndMillData(6));
        UsePicker(picker);
        folder = testsupport::FreshFolder("texture_form");
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        EndJob();
        std::filesystem::remove_all(folder);
    }

    F& Open() { return OpenOn(std::make_unique<F>(true), F::Template()); }
    void Sliders(int position)
    {
        // Only the positions are set and no notification is sent, because the ratios are taken
        // when Calculate runs.
        for (int id : {F::LengthSlider, F::DepthSlider, F::StepoverSlider, F::OverlapSlider})
            window->SetPos(id, position);
    }

    testsupport::OneToolPicker picker;
    std::filesystem::path folder;
};

} // namespace

TEST_F(TextureForm, CalculateTakesTheSlidersRatios)
{
    struct Case {
        int position;
        double lengthMin, stepoverMax, overlapMin;
    };
    // The stepover maximum fits position / 200, so 50 gives 0.25, and the overlap minimum fits 1 -
    // position / 100, so 50 gives 0.5. The length and depth minimum ends at 0.05 and not at 0. Its
    // 0.52 at 50 is not the midpoint, 0.525, so it cannot be read off a straight line between the
    // two ends.
    for (const Case& c : {Case{0, 1.0, 0.0, 1.0}, Case{50, 0.52, 0.25, 0.5}, Case{100, 0.05, 0.5, 0.0}}) {
        SCOPED_TRACE(c.position);
        manager.RemoveAll();
        F& form = Open();
        Click(F::SelectTool);
        Sliders(c.position);
        ASSERT_TRUE(form.OnCalculate());
        const mcTextureParameterData& r = form.m_record;
        EXPECT_NEAR(r.m_length.GetMinRatio(), c.lengthMin, 1e-12);
        EXPECT_NEAR(r.m_depth.GetMinRatio(), c.lengthMin, 1e-12);
        EXPECT_DOUBLE_EQ(r.m_length.GetMaxRatio(), 1.0);
        EXPECT_DOUBLE_EQ(r.m_stepover.GetMinRatio(), 0.0);
        EXPECT_NEAR(r.m_stepover.GetMaxRatio(), c.stepoverMax, 1e-12);
        EXPECT_NEAR(r.m_overlap.GetMinRatio(), c.overlapMin, 1e-12);
        EXPECT_EQ(r.m_lengthSlider, c.position);
    }
}

TEST_F(TextureForm, AnOverlapTypedAbove99PercentBecomes99)
{
    F& form = Open();
    Click(F::SelectTool);
    Type(F::Overlap, "150");
    // The field holds a percentage and the record a fraction: 150 would be 1.5, is cut to 0.99 and
    // is written back to the field as 99.
    EXPECT_DOUBLE_EQ(form.m_record.m_overlap.GetBaseValue(), 0.99);
    EXPECT_EQ(window->GetControlText(F::Overlap), "99");
    EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));
    // Lengths not above 0 leave nothing to calculate.
    Type(F::Length, "0");
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));
    EXPECT_FALSE(form.ValidateInputs());
}

TEST_F(TextureForm, SeededCalculationsGiveTheSameStrokesInsideTheMaterial)
{
    F& form = Open();
    EXPECT_FALSE(window->IsControlEnabled(F::CalculateButton));
    EXPECT_FALSE(window->IsControlEnabled(F::LoadTexture));
    Click(F::SelectTool);
    EXPECT_EQ(picker.offered, (std::vector<int>{1, 2, 3, 0, 4, 5, 8, 10}));
    EXPECT_TRUE(window->IsControlEnabled(F::CalculateButton));
    // The strokes draw on the run-time random numbers. Seeding right before each Calculate starts
    // both runs at the same point of the sequence.
    RunTimeSrand(1);
    mcToolpath* made = form.OnCalculate();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetString("EditingDialog", "", false), "TextureForm");
    EXPECT_FALSE(made->HasParameter("ToolpathType", utParameter::String));
    // The points are copied out before the second Calculate, which replaces this toolpath: the
    // manager still counts one afterwards. The pointer made is not used after that.
    const std::vector<testsupport::CutPoint> first = Cut(*made);
    ASSERT_GT(first.size(), 100u);
    for (const testsupport::CutPoint& p : first) {
        EXPECT_GE(p.z, -4.0 - 1e-4);
        EXPECT_LE(p.z, 1e-4);
        // Clipped to the material within the clipper's tolerance (ten times the units').
        EXPECT_TRUE(p.x > -0.011 && p.x < 100.011 && p.y > -0.011 && p.y < 60.011) << p.x << " " << p.y;
    }
    RunTimeSrand(1);
    mcToolpath* again = form.OnCalculate();
    ASSERT_TRUE(again);
    ASSERT_EQ(manager.GetCount(), 1);
    const std::vector<testsupport::CutPoint> second = Cut(*again);
    ASSERT_EQ(second.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // The same random sequence through the same arithmetic gives the same values, so the
        // comparison is exact and has no tolerance.
        EXPECT_EQ(second[i].x, first[i].x);
        EXPECT_EQ(second[i].y, first[i].y);
        EXPECT_EQ(second[i].z, first[i].z);
    }
}

TEST_F(TextureForm, SelectedVectorsAreTheStrokesWhenAsked)
{
    for (bool closed : {true, false}) {
        SCOPED_TRACE(closed);
        manager.RemoveAll();
        document->ClearSelection();
        if (closed) {
            Select(CreateCircleContour(50, 30, 10, 0.001, 0.0));
        } else {
            auto line = std::make_unique<kdContour>(0.001);
            line->MoveToXYZ(10, 30, 0);
            line->LineToXYZ(90, 30, 0);
            Select(std::move(line));
        }
        F& form = Open();
        Click(F::SelectTool);
        // SetCheck only changes the box; the Click makes the form react. The length slider is then
        // disabled because the selected vectors set the strokes' lengths, while the depth still
        // applies.
        window->SetCheck(F::SelectionIsPattern, 1);
        Click(F::SelectionIsPattern);
        EXPECT_FALSE(window->IsControlEnabled(F::LengthSlider));
        EXPECT_TRUE(window->IsControlEnabled(F::Depth));
        Sliders(0); // no variation: every stroke at the depth's base value
        mcToolpath* made = form.OnCalculate();
        ASSERT_TRUE(made);
        const std::vector<testsupport::CutPoint> cut = Cut(*made);
        // A dip needs at least three points: start, bottom and end. The check also keeps front(),
        // back() and the deepest point below from being read off an empty list.
        ASSERT_GE(cut.size(), 3u);
        if (closed) {
            for (const testsupport::CutPoint& p : cut)
                EXPECT_NEAR(p.z, -4.0, 1e-4);
        } else {
            const auto deepest =
                std::min_element(cut.begin(), cut.end(), [](const auto& a, const auto& b) { return a.z < b.z; });
            EXPECT_NEAR(deepest->z, -4.0, 0.05);
            // One dip: down to the deepest point, which lies about the middle, then up again.
            EXPECT_NEAR(deepest->x, 50.0, 5.0);
            // Each point is compared with the one before it, hence the start at the second. Up to
            // the deepest point z may not rise, and after it z may not fall, within 1e-4: 0, -2,
            // -4, -2, 0 passes, and a second dip fails.
            for (auto p = cut.begin() + 1; p != cut.end(); ++p)
                if (p <= deepest)
                    EXPECT_LE(p->z, (p - 1)->z + 1e-4);
                else
                    EXPECT_GE(p->z, (p - 1)->z - 1e-4);
            EXPECT_NEAR(cut.front().z, 0.0, 1e-4);
            EXPECT_NEAR(cut.back().z, 0.0, 1e-4);
        }
    }
}

TEST_F(TextureForm, ATextureFileCarriesItsStrokesToAnotherTool)
{
    F& form = Open();
    Click(F::SelectTool);
    Type(F::Length, "12");
    const std::filesystem::path path = folder / "strokes.ktexture";
    ASSERT_TRUE(form.SaveTextureFile(path));

    picker.tool = std::make_unique<mcEndMillTool>(EndMillData(3));
    F& other = Open();
    Click(F::SelectTool);
    ASSERT_TRUE(other.LoadTextureFile(path));
    // The length follows the tool's size: 12 on the 6 mm tool is two diameters, and two diameters
    // of the 3 mm tool are 6.
    EXPECT_NEAR(other.m_record.m_length.GetBaseValue(), 6.0, 1e-9);
    EXPECT_EQ(window->GetControlText(F::Length), "6");

    // A file that ends after its Overlap line is refused and changes nothing.
    std::string text;
    {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::filesystem::path cut = folder / "cut.ktexture";
    {
        // The enclosing block closes the stream, so the text is in the file before it is loaded.
        // If "Angle:" were not found, substr would take the whole text, the load would succeed and
        // the test would fail.
        std::ofstream out(cut);
        out << text.substr(0, text.find("Angle:"));
    }
    // 7 differs from the 6 the file's length would give, so a load that changed the length before
    // refusing the file would show.
    Type(F::Length, "7");
    messages.Clear();
    EXPECT_FALSE(other.LoadTextureFile(cut));
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "damaged");
    EXPECT_EQ(window->GetControlText(F::Length), "7");

    // Values that cannot be saved say so and leave the file as it was.
    Type(F::Stepover, "0");
    messages.Clear();
    EXPECT_FALSE(other.SaveTextureFile(path));
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "not valid");
    // The whole content is compared, so a save that emptied or partly wrote the file before
    // refusing the values would be noticed.
    std::ifstream again(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), text);
}
