// The depth-camera wizard: the alignment fractions, the curve's points, the row and column
// passes and the arrangement by table; then the wizard on the strict fake window over a job,
// loading an 8 x 6 capture written by the capture records' own writer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadMarker.h"
#include "document/KinectDepthData.h"
#include "document/kcCadView.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiKinectWizardDialog.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/tagged/tfObjectRecords.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfTaggedFile.h"
#include "import/ImportServices.h"
#include "platform/MessageBox.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/RecordingGraphicsView.h"
#include "testsupport/TestEnvironment.h"
#include "view2d/kcMeasureTool.h"

namespace {

using Wizard = uiKinectWizardDialog;

const geBox2 kDepth(gePoint2(0, 0), gePoint2(10, 10));
// The texture is 10 wide and 20 high and stands apart from the depth box. The unequal sides make a
// mix-up of width and height show in the fractions.
const geBox2 kTexture(gePoint2(20, 0), gePoint2(30, 20));

TEST(KinectAlignment, ALineGivesTheFractionsOfItsEndsWithinTheirComponents)
{
    // Mode 1 adds a vertical point, 2 a horizontal one and 3 one of each; 0 and 4 are refused. A
    // line is also refused when an end lies outside both boxes or when both ends lie in the depth
    // box.
    const struct {
        gePoint2 start, end;
        int mode;
        bool accepted;
        size_t vertical, horizontal;
    } cases[] = {
        {{5, 2}, {25, 15}, 1, true, 1, 0},  {{5, 2}, {25, 15}, 2, true, 0, 1},  {{5, 2}, {25, 15}, 3, true, 1, 1},
        {{25, 15}, {5, 2}, 3, true, 1, 1}, // drawn from the texture: the ends are swapped
        {{50, 50}, {5, 2}, 1, false, 0, 0}, {{5, 2}, {50, 50}, 1, false, 0, 0}, {{5, 2}, {6, 3}, 1, false, 0, 0},
        {{5, 2}, {25, 15}, 0, false, 0, 0}, {{5, 2}, {25, 15}, 4, false, 0, 0},
    };
    for (const auto& c : cases) {
        // The lists are new for each case, so their sizes are exactly what one call added, and a
        // refused line must leave both empty.
        std::vector<KinectAlignmentPoint> v, h;
        EXPECT_EQ(AddAlignmentPoints(c.start, c.end, kDepth, kTexture, c.mode, v, h), c.accepted)
            << c.start.x << "," << c.start.y << " mode " << c.mode;
        ASSERT_EQ(v.size(), c.vertical);
        ASSERT_EQ(h.size(), c.horizontal);
        if (!v.empty()) {
            // The vertical point uses y: 2 of the depth height 10 gives 0.2, and 15 of the texture
            // height 20 gives 0.75.
            EXPECT_DOUBLE_EQ(v[0].depthFraction, 0.2);
            EXPECT_DOUBLE_EQ(v[0].textureFraction, 0.75);
            // This holds for the line drawn from the texture too, so the stored start is the depth
            // end whichever way the user draws.
            EXPECT_DOUBLE_EQ(v[0].startX, 5);
        }
        if (!h.empty()) {
            // The horizontal point uses x, measured from each box's own left edge: 5 of 10 gives
            // 0.5, and 25 less 20, of 10, gives 0.5 as well.
            EXPECT_DOUBLE_EQ(h[0].depthFraction, 0.5);
            EXPECT_DOUBLE_EQ(h[0].textureFraction, 0.5);
        }
    }
}

TEST(KinectAlignment, TheCurveRunsFromTheCornerThroughThePointsSortedByTexture)
{
    // The end coordinates stay at zero because the curve is built from the two fractions alone.
    const auto point = [](double depth, double texture) { return KinectAlignmentPoint{0, 0, 0, 0, depth, texture}; };
    const std::vector<gePoint2> one = AlignmentCurvePoints({point(0.5, 0.6)});
    // The corners (0, 0) and (1, 1) are added around the entered points, so even a single point
    // gives a curve over the whole range.
    EXPECT_EQ(one, (std::vector<gePoint2>{{0, 0}, {0.5, 0.6}, {1, 1}}));
    // Sorted by texture fraction; one of fraction 0 at the head is left out, not one later.
    const std::vector<gePoint2> several = AlignmentCurvePoints({point(0.7, 0.8), point(0.1, 0), point(0.4, 0.3)});
    EXPECT_EQ(several, (std::vector<gePoint2>{{0, 0}, {0.4, 0.3}, {0.7, 0.8}, {1, 1}}));
    // Sorted, -0.2 comes before -0.1. The head is dropped because its fraction is not above zero,
    // but only the head is looked at, so the point at -0.1 stays.
    const std::vector<gePoint2> negative = AlignmentCurvePoints({point(0.2, -0.1), point(0.3, -0.2)});
    EXPECT_EQ(negative, (std::vector<gePoint2>{{0, 0}, {0.2, -0.1}, {1, 1}}));
}

TEST(KinectAlignment, RowsFollowTheCurveAndASingleRowIsCopied)
{
    // 3 columns by 101 rows, each cell the row's number.
    cmMeshModel grid(3, 101, 3, 101);
    for (int r = 0; r < 101; ++r)
        for (int c = 0; c < 3; ++c)
            grid.SetHeight(c, r, float(r));
    const utCurveInterpolator curve = AlignmentCurve({KinectAlignmentPoint{0, 0, 0, 0, 0.5, 0.6}}, 0.001);
    // The curve's value is read back instead of writing 0.6, since the interpolated float may lie
    // slightly to either side of it.
    const float v = curve.GetValue(0.5);
    EXPECT_NEAR(v, 0.6, 1e-6);
    cmMeshModel rows(3, 101, 3, 101);
    ASSERT_TRUE(MapTextureRows(grid, curve, rows));
    // Row 50 of 101 is at 50 / 100 = 0.5, which the curve takes to about 0.6, so the source row is
    // near 60. The row is cut to a whole number, and a value just under 0.6 would give 59, so the
    // expectation is worked out from v.
    EXPECT_EQ(rows.GetHeight(1, 50), float(int(100 * v)));
    // The curve passes through both corners, so the first and the last row map to themselves.
    EXPECT_EQ(rows.GetHeight(0, 0), 0.0f);
    EXPECT_EQ(rows.GetHeight(2, 100), 100.0f);

    // One row or one column: copied as they stand, no division by zero.
    cmMeshModel line(5, 1, 5, 1), out(5, 1, 5, 1);
    for (int c = 0; c < 5; ++c)
        line.SetHeight(c, 0, float(c));
    ASSERT_TRUE(MapTextureRows(line, curve, out));
    // The second pass writes back into the first grid, so the loop below checks the result of both
    // passes in a row.
    ASSERT_TRUE(MapTextureColumns(out, curve, line));
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(line.GetHeight(c, 0), float(c));
    cmMeshModel column(1, 4, 1, 4), outColumn(1, 4, 1, 4);
    for (int r = 0; r < 4; ++r)
        column.SetHeight(0, r, float(r));
    ASSERT_TRUE(MapTextureColumns(column, curve, outColumn));
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(outColumn.GetHeight(0, r), float(r));
    // A target of 2 by 2 cannot take a grid of 3 by 101, and the pass reports this by returning
    // false.
    cmMeshModel other(2, 2, 2, 2);
    EXPECT_FALSE(MapTextureRows(grid, curve, other));
}

TEST(KinectAlignment, TheComponentsAreSpreadOverTheBlock)
{
    // Two components of width 100 leave 100 of the 300 free, split into three gaps of 33.33. The
    // depth component starts at 33.33 and the texture at 33.33 + 100 + 33.33 = 166.67. Vertically
    // each is centred: (200 - 80) / 2 = 60.
    const KinectArrangement place = ArrangeKinectComponents(300, 200, 100, 80);
    EXPECT_NEAR(place.textureOffset.x, 166.6666667, 1e-6);
    EXPECT_DOUBLE_EQ(place.textureOffset.y, 60);
    EXPECT_NEAR(place.depthOffset.x, 33.3333333, 1e-6);
    EXPECT_DOUBLE_EQ(place.depthOffset.y, 60);
    // The block is narrower than both components together and lower than one of them. The gaps
    // become 0 instead of negative, so the texture starts right after the depth component, at 100.
    const KinectArrangement tight = ArrangeKinectComponents(150, 50, 100, 80);
    EXPECT_DOUBLE_EQ(tight.textureOffset.x, 100);
    EXPECT_DOUBLE_EQ(tight.textureOffset.y, 0);
    EXPECT_DOUBLE_EQ(tight.depthOffset.x, 0);
}

// A drawing view that holds the mouse while a tool captures it.
class CapturingView : public testsupport::RecordingGraphicsViewOf<kcICadView> {
public:
    void SetCapture() override { captured = true; }
    void ReleaseCapture() override { captured = false; }
    bool HasCapture() override { return captured; }
    bool captured = false;
};

// Takes the place of the real message box: it keeps the text for the test and answers OK at once,
// so nothing waits for a user.
class Boxes : public MessageHandler {
public:
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        shown.push_back(text);
        return IDOK;
    }
    std::vector<std::string> shown;
};

class WizardTest : public modellingtest::ModellingJob {
protected:
    void SetUp() override
    {
        // The base is set up first because the steps after it use the document. TearDown undoes
        // them in the opposite order and calls the base last.
        ModellingJob::SetUp();
        RegisterImportServices();
        document->AddView(&view);
        // The hook reads the shift flag at each query, so a test can press or release the key
        // between two loads. It has to be set before the scoped hooks are made from keys.
        keys.isKeyDown = [this](int key) { return key == kKeyShift && shift; };
        appHooks = std::make_unique<testsupport::ScopedAppHooks>(keys);
        beeps = std::make_unique<testsupport::ScopedShellHooks>(utShellHooks{[this](int, int) { ++beeped; }});
        folder = testsupport::FreshFolder("kinect-wizard");
    }
    void TearDown() override
    {
        // The wizard goes first, while the hooks, the view and the document it works with still
        // exist.
        wizard.reset();
        beeps.reset();
        appHooks.reset();
        // The view is a member of this fixture, so the document must drop it before the fixture is
        // destroyed.
        document->RemoveView(&view);
        ModellingJob::TearDown();
    }
    // An 8 x 6 capture: both depth frames (a ramp of readings, none in one corner) and a picture
    // that darkens along its rows.
    std::string WriteCapture()
    {
        // 48 samples are 8 x 6 readings. The ramp runs from 500 to 500 + 10 x 47 = 970 before the
        // first one is replaced.
        std::vector<uint16_t> samples(48);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = uint16_t(500 + 10 * i);
        samples[0] = 2047;
        KinectDepthData first(samples, 8, 6);
        KinectDepthData second(samples, 8, 6);
        // Three bytes make a pixel. Dividing the index by 3 gives the pixel number, so the three
        // bytes of a pixel are equal and run from 40 to 40 + 4 x 47 = 228, which fits a byte.
        std::vector<uint8_t> pixels(8 * 6 * 3);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(40 + 4 * (i / 3));
        KinectImageData picture(pixels, 8, 6);
        tfTaggedFile file;
        file.Add(std::make_unique<tfFileIdentifierRecord>());
        // The records are given pointers to the local frames and picture, which stay alive until
        // the file is saved. The second argument, 0 or 1, tells the two depth frames apart.
        file.Add(std::make_unique<tfKinectDepthDataRecord>(&first, 0));
        file.Add(std::make_unique<tfKinectDepthDataRecord>(&second, 1));
        file.Add(std::make_unique<tfKinectImageDataRecord>(&picture));
        const std::filesystem::path path = folder / "capture.kkinect";
        // A fatal assertion cannot be used in a function that returns a value, so a failed save is
        // only recorded here and the path is still returned.
        EXPECT_TRUE(file.Save(path));
        return path.string();
    }
    // The window is attached before OnInitDialog, which already writes to its controls. The
    // returned reference is valid until the next Open or TearDown, as both replace or drop the
    // wizard.
    Wizard& Open()
    {
        wizard = std::make_unique<Wizard>(document.get());
        wizard->Attach(&window);
        wizard->OnInitDialog();
        return *wizard;
    }
    geBox2 Extent(const cmObjectNode* node) const { return node->GetWorldBounds(); }
    gePoint2 Centre(const geBox2& box) const { return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2}; }
    // Goes through the objects of all layers, so a test need not know where the wizard puts its
    // markers. One accepted line counts as two, one for each end.
    int Markers()
    {
        int count = 0;
        for (kcCadLayer* layer : document->GetLayers().GetLayers())
            for (kcCadObject* object : layer->GetObjects())
                count += dynamic_cast<kcCadMarker*>(object) ? 1 : 0;
        return count;
    }

    bool shift = false;
    int beeped = 0;
    utAppHooks keys;
    std::unique_ptr<testsupport::ScopedAppHooks> appHooks;
    std::unique_ptr<testsupport::ScopedShellHooks> beeps;
    std::filesystem::path folder;
    CapturingView view;
    testsupport::FakeDialogWindow window{Wizard::kTemplateId};
    std::unique_ptr<Wizard> wizard;
};

TEST_F(WizardTest, AnUnreadableCaptureShowsTheMessageWithThePath)
{
    Wizard& w = Open();
    // The name contains format specifiers on purpose. The path must appear in the message as it
    // stands and not be read as part of a format string.
    const std::filesystem::path path = folder / "damaged %s %d.kkinect";
    {
        // The inner scope closes the stream, so the text is on disk before the capture is loaded.
        std::ofstream out(path, std::ios::binary);
        out << "not a capture at all";
    }
    Boxes boxes;
    testsupport::ScopedMessageHandler handler(&boxes);
    EXPECT_FALSE(w.LoadCapture(path.string()));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "Failed to load Kinect data from file\n\n" + path.string());
    EXPECT_EQ(w.GetDepthNode(), nullptr);
}

TEST_F(WizardTest, LoadingMakesTheComponentsAndShiftAddsAnInvisibleSingleFrame)
{
    const std::string path = WriteCapture();
    Wizard& w = Open();
    // These texts are there before a capture is loaded, so they come from opening the dialog.
    EXPECT_EQ(window.GetControlText(Wizard::VerticalCount), "V: No points entered");
    EXPECT_EQ(window.GetControlText(Wizard::HorizontalCount), "H: No points entered");
    ASSERT_TRUE(w.LoadCapture(path));
    ASSERT_NE(w.GetDepthNode(), nullptr);
    ASSERT_NE(w.GetTextureNode(), nullptr);
    EXPECT_EQ(w.GetDepthNode()->GetName(), "Kinect Data");
    EXPECT_EQ(w.GetTextureNode()->GetName(), "Kinect Texture");
    EXPECT_EQ(w.GetSingleFrameNode(), nullptr);
    // Both previews faded, the texture beside the depth component (the block leaves no gap).
    auto* texturePreview = dynamic_cast<kcCadBitmap*>(document->FindComponentPreview(w.GetTextureNode()));
    ASSERT_NE(texturePreview, nullptr);
    EXPECT_EQ(texturePreview->GetFade(), Wizard::kFade);
    // An edge touching its neighbour is accepted, and the small tolerance absorbs rounding in the
    // world bounds.
    EXPECT_GE(Extent(w.GetTextureNode()).min.x, Extent(w.GetDepthNode()).max.x - 1e-6);

    // The same wizard loads the same file again, with Shift as the one difference, so the extra
    // node is due to the key.
    shift = true;
    ASSERT_TRUE(w.LoadCapture(path));
    ASSERT_NE(w.GetSingleFrameNode(), nullptr);
    EXPECT_EQ(w.GetSingleFrameNode()->GetName(), "Kinect Single Frame");
    EXPECT_FALSE(w.GetSingleFrameNode()->IsVisible());
}

TEST_F(WizardTest, ArrangingSpreadsThePreviewsOverTheBlock)
{
    // The block is set before loading because the arrangement is made as part of the load and
    // needs its size.
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 10, 0, {0, 0}, 0));
    const std::string path = WriteCapture();
    Wizard& w = Open();
    ASSERT_TRUE(w.LoadCapture(path));
    const geBox2 texture = Extent(w.GetTextureNode()), depth = Extent(w.GetDepthNode());
    const KinectArrangement place = ArrangeKinectComponents(300, 200, texture.width(), texture.height());
    // Both were made at the same place; each moved by its offset.
    EXPECT_NEAR(texture.min.x - depth.min.x, place.textureOffset.x - place.depthOffset.x, 1e-3);
    EXPECT_NEAR(texture.min.y - depth.min.y, 0, 1e-3);
    EXPECT_GT(place.depthOffset.y, 0);
}

TEST_F(WizardTest, MeasuredLinesBecomePointsAndEnableClearAndApply)
{
    Wizard& w = Open();
    ASSERT_TRUE(w.LoadCapture(WriteCapture()));
    const geBox2 depth = Extent(w.GetDepthNode()), texture = Extent(w.GetTextureNode());
    EXPECT_FALSE(window.IsControlEnabled(Wizard::ClearPoints));
    EXPECT_FALSE(window.IsControlEnabled(Wizard::ApplyMap));

    kcMeasureTool tool("kcMeasureTool", document.get());
    // Plays one measurement as the user would: the command picks the direction, a click sets the
    // first point and the next press sets the second. The presses go straight to the tool, and the
    // wizard's mode shows whether it is still measuring.
    const auto draw = [&](int mode, const gePoint2& a, const gePoint2& b) {
        w.OnCommand(mode);
        EXPECT_NE(w.GetMeasuringMode(), 0);
        tool.LButtonDown(&view, 0, 0, 0, a);
        tool.LButtonUp(&view, 0, 0, 0, a);
        EXPECT_NE(w.GetMeasuringMode(), 0) << "still measuring after the first point";
        tool.LButtonDown(&view, 0, 0, 0, b);
        // The second point ends measuring at once: the tool lets the mouse go and the select tool
        // takes over, so the button's release goes to the select tool.
        EXPECT_EQ(w.GetMeasuringMode(), 0);
        EXPECT_FALSE(view.HasCapture()) << "the mouse stays held after measuring";
        EXPECT_FALSE(tool.IsCaptured());
        // Inside the lambda a fatal assertion leaves only the lambda, not the test. It still
        // guards the uses of the active tool that follow.
        ASSERT_NE(document->GetActiveTool(), nullptr);
        EXPECT_EQ(document->GetActiveTool()->GetName(), "kcSelectTool");
        document->GetActiveTool()->LButtonUp(&view, 0, 0, 0, b);
    };
    // Drawn from the texture to the depth component: taken with its ends swapped.
    draw(Wizard::MeasureVertical, Centre(texture), Centre(depth));
    ASSERT_EQ(w.GetVerticalPoints().size(), 1u);
    EXPECT_NEAR(w.GetVerticalPoints()[0].startX, Centre(depth).x, 1e-9);
    // A line between the centres gives a fraction of 0.5 whatever size the components have.
    EXPECT_NEAR(w.GetVerticalPoints()[0].depthFraction, 0.5, 1e-9);
    EXPECT_EQ(window.GetControlText(Wizard::VerticalCount), "V: 1 Points Entered");
    // One point in either list is enough to clear, but applying needs a point in both, so its
    // button stays disabled until the horizontal line is accepted.
    EXPECT_TRUE(window.IsControlEnabled(Wizard::ClearPoints));
    EXPECT_FALSE(window.IsControlEnabled(Wizard::ApplyMap));
    EXPECT_EQ(Markers(), 2);

    // A line outside both: one beep, nothing added.
    draw(Wizard::MeasureHorizontal, {-50, -50}, {-40, -40});
    // The beep count runs over the whole test, so 1 also shows that the accepted line before it
    // made no sound.
    EXPECT_EQ(beeped, 1);
    EXPECT_TRUE(w.GetHorizontalPoints().empty());

    draw(Wizard::MeasureHorizontal, Centre(depth), Centre(texture));
    EXPECT_EQ(window.GetControlText(Wizard::HorizontalCount), "H: 1 Points Entered");
    EXPECT_TRUE(window.IsControlEnabled(Wizard::ApplyMap));

    // Clearing has to take the markers out of the drawing along with the points, and with nothing
    // left to clear the button is disabled again.
    w.OnCommand(Wizard::ClearPoints);
    EXPECT_TRUE(w.GetVerticalPoints().empty());
    EXPECT_EQ(Markers(), 0);
    EXPECT_FALSE(window.IsControlEnabled(Wizard::ClearPoints));
}

TEST_F(WizardTest, ApplyAddsTheMappedTextureOverTheDepthComponent)
{
    Wizard& w = Open();
    ASSERT_TRUE(w.LoadCapture(WriteCapture()));
    const geBox2 depth = Extent(w.GetDepthNode()), texture = Extent(w.GetTextureNode());
    // Without points in both lists: a beep, nothing made.
    w.OnCommand(Wizard::ApplyMap);
    // The command is sent directly, past the disabled button, so the handler itself must refuse
    // when the lists are empty.
    EXPECT_EQ(beeped, 1);
    EXPECT_EQ(w.GetMappedNode(), nullptr);

    // Mode 3 puts a point in both lists from a single line, which is all that applying needs. It
    // is still one line, so there are two markers and not four.
    ASSERT_TRUE(w.AddAlignment(Centre(depth), Centre(texture), 3));
    EXPECT_EQ(Markers(), 2);
    w.OnCommand(Wizard::ApplyMap);
    ASSERT_NE(w.GetMappedNode(), nullptr);
    EXPECT_EQ(w.GetMappedNode()->GetName(), "Mapped Texture");
    const geBox2 mapped = Extent(w.GetMappedNode());
    // The mapped texture must lie on the depth component, not where the texture stood, so its
    // lower corner is compared with the depth bounds taken before applying.
    EXPECT_NEAR(mapped.min.x, depth.min.x, 1e-3);
    EXPECT_NEAR(mapped.min.y, depth.min.y, 1e-3);
    EXPECT_EQ(Markers(), 0) << "the markers go once applied";
    auto* preview = dynamic_cast<kcCadBitmap*>(document->FindComponentPreview(w.GetMappedNode()));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetFade(), Wizard::kFade);
}

} // namespace
