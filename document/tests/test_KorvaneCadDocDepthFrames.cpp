// Components from depth-camera frames: the distances of a depth frame and the brightness of a
// colour picture as heights, the frame's placement in the grid, the camera's values without a
// reading, and the frames that give no component. The fixture: an empty 200 x 100 mm job and
// 4 x 3 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "document/KinectDepthData.h"
#include "document/KorvaneCadDoc.h"
#include "document/tests/DepthFrameInput.h"
#include "document/tests/DocumentFakes.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "tools/mcMaterialBlock.h"

using documenttest::RecordingAppShell;
using documenttest::RecordingCadView;

namespace {

constexpr float N = cmMeshModel::NoValue;

// The camera's distance in millimetres for a raw value, worked in double precision.
double Distance(int raw) { return 1000.0 / (3.3309495161 - 0.0030711016 * raw); }

class DepthFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        SetStringTable({{318, "Layer 1"}, {847, "no memory for %s pixels"}});
        document.emplace(&manager);
        document->AddView(&view);
        document->OnNewDocument();
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        document->GetUndoManager().Clear();
    }
    void TearDown() override
    {
        document.reset();
        for (const auto& file : StringTableCandidates("ENU"))
            if (LoadStringTableFile(file))
                return;
        SetStringTable({});
    }

    // A 4 x 3 depth frame of one raw value, with the given samples changed (index, raw).
    static KinectDepthData Frame(uint16_t fill, std::initializer_list<std::pair<int, uint16_t>> changed = {})
    {
        KinectDepthData frame{std::vector<uint16_t>(12, fill), 4, 3};
        for (const auto& [index, raw] : changed)
            frame.samples[size_t(index)] = raw;
        return frame;
    }
    static const cmMeshModel& GridOf(const cmInstanceNode* node) { return *node->GetMaster()->GetMeshModel(); }
    size_t Components() { return document->GetModelManager()->GetRoot().GetCount(); }
    size_t Steps() { return document->GetUndoManager().GetUndoCount(); }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    RecordingAppShell shell;
    mcToolpathManager manager;
    RecordingCadView view;
    std::optional<KorvaneCadDoc> document;
};

TEST_F(DepthFrames, DistancesBecomeHeightsNearestHighestInAMirroredGridOfTheFramesSize)
{
    // Frame rows top first; the corners are neither the nearest nor the farthest reading.
    const KinectDepthData frame{{600, 0, 300, 650, 200, 1000, 400, 500, 700, 100, 900, 750}, 4, 3};
    struct Case {
        bool metric;
        double unit;      // job units a millimetre
        double realWidth; // 4 pixels at 15 pixels an inch
    };
    for (const Case& c : {Case{true, 1.0, 4 * 25.4 / 15}, Case{false, 0.03937008, 4.0 / 15}}) {
        SCOPED_TRACE(c.metric ? "millimetres" : "inches");
        SetMetric(c.metric);
        cmInstanceNode* node = document->CreateComponentFromDepthFrame(&frame, 15.0f, "Capture");
        ASSERT_TRUE(node);
        EXPECT_EQ(node->GetName(), "Capture");
        EXPECT_EQ(node->GetCombineMode(), cmCombineMode::MergeHeighest);
        EXPECT_TRUE(document->GetLayers().FindObjectById(node->GetPreviewId()));
        const cmMeshModel& grid = GridOf(node);
        ASSERT_EQ(grid.GetColumns(), 4);
        ASSERT_EQ(grid.GetRows(), 3);
        EXPECT_NEAR(grid.GetRealWidth(), c.realWidth, 1e-5);
        EXPECT_NEAR(grid.GetRealHeight(), c.realWidth * 3 / 4, 1e-5);
        // The farthest reading (raw 1000) lies at 0, the nearest (raw 0, 300.2 mm) stands highest.
        const double farthest = Distance(1000) * c.unit;
        const double corner = (farthest - Distance(0) * c.unit) / 2;
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 4; ++col) {
                const bool isCorner = (r == 0 || r == 2) && (col == 0 || col == 3);
                const double expected = isCorner ? corner : farthest - Distance(frame.samples[col + 4 * r]) * c.unit;
                // Frame pixel (col, r) lies in grid cell (3 - col, 2 - r).
                EXPECT_NEAR(grid.Get(3 - col, 2 - r), expected, 2e-4 * std::max(1.0, expected))
                    << "frame pixel " << col << ", " << r;
            }
        EXPECT_EQ(grid.Get(2, 1), 0.0f);
        EXPECT_EQ(Steps(), 1u);
        ASSERT_TRUE(document->GetUndoManager().Undo(&*document));
        EXPECT_EQ(Components(), 0u);
        EXPECT_EQ(document->GetLayers().GetObjectCount(), 0u);
        document->GetUndoManager().Clear();
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DepthFrames, RawValuesFrom1085OnHaveNoReadingLike2047)
{
    // 1084 is the farthest value the camera's curve gives; from 1085 on its denominator is 0 or
    // below, and such a value would have become the highest point after the inversion.
    struct Case {
        uint16_t raw;
        bool reading;
    };
    for (const Case& c :
         {Case{1084, true}, Case{1085, false}, Case{1500, false}, Case{2047, false}, Case{65535, false}}) {
        SCOPED_TRACE(c.raw);
        const KinectDepthData frame = Frame(500, {{6, c.raw}}); // frame pixel (2, 1): cell (1, 1)
        cmInstanceNode* node = document->CreateComponentFromDepthFrame(&frame, 15.0f, "Capture");
        ASSERT_TRUE(node);
        const cmMeshModel& grid = GridOf(node);
        if (c.reading) {
            EXPECT_EQ(grid.Get(1, 1), 0.0f);
            EXPECT_GT(grid.Get(2, 1), 1e5f) << "the other readings stand far above the farthest";
        } else {
            EXPECT_EQ(grid.Get(1, 1), N);
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 4; ++col)
                    if (col != 1 || r != 1) {
                        EXPECT_EQ(grid.Get(col, r), 0.0f) << "one distance is left: all at 0";
                    }
        }
        document->GetUndoManager().Undo(&*document);
        document->GetUndoManager().Clear();
    }
}

TEST_F(DepthFrames, AFrameWithoutAnyReadingStillGivesAComponentOfItsFullSize)
{
    const KinectDepthData frame = Frame(2047);
    cmInstanceNode* node = document->CreateComponentFromDepthFrame(&frame, 15.0f, "Empty");
    ASSERT_TRUE(node);
    const cmMeshModel& grid = GridOf(node);
    ASSERT_EQ(grid.GetColumns(), 4);
    ASSERT_EQ(grid.GetRows(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(grid.Get(c, r), (r == 0 || r == 2) && (c == 0 || c == 3) ? 0.0f : N) << c << ", " << r;
}

TEST_F(DepthFrames, APortraitFrameIsReadColumnByColumn)
{
    // 3 across, 4 down: the sample of column c, row r is at r + 4c. Sample 6 (column 1, row 2)
    // is the nearest and sample 9 (column 2, row 1) the farthest; read row by row they would be
    // column 0, row 2 and column 0, row 3.
    KinectDepthData frame{std::vector<uint16_t>(12, 500), 3, 4};
    frame.samples[6] = 0;
    frame.samples[9] = 1000;
    cmInstanceNode* node = document->CreateComponentFromDepthFrame(&frame, 15.0f, "Portrait");
    ASSERT_TRUE(node);
    const cmMeshModel& grid = GridOf(node);
    ASSERT_EQ(grid.GetColumns(), 3);
    ASSERT_EQ(grid.GetRows(), 4);
    // Column c, row r lies in cell (2 - c, 3 - r).
    EXPECT_NEAR(grid.Get(1, 1), Distance(1000) - Distance(0), 1.0);
    EXPECT_EQ(grid.Get(0, 2), 0.0f);
    EXPECT_NEAR(grid.Get(1, 2), Distance(1000) - Distance(500), 1.0);
}

TEST_F(DepthFrames, AColourPictureSpreadsDarknessOverTheReliefDepthBrightestHighest)
{
    // Black at frame pixel (1, 0), white at (2, 1), grey elsewhere; 10 mm deep.
    KinectImageData picture{std::vector<uint8_t>(36, 128), 4, 3};
    std::fill_n(picture.pixels.begin() + 3 * 1, 3, uint8_t(0));
    std::fill_n(picture.pixels.begin() + 3 * 6, 3, uint8_t(255));
    cmInstanceNode* node = document->CreateComponentFromColourImage(&picture, 15.0f, "Photo", 10.0f);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetCombineMode(), cmCombineMode::Add);
    EXPECT_EQ(node->GetName(), "Photo");
    const cmMeshModel& grid = GridOf(node);
    EXPECT_NEAR(grid.Get(1, 1), 10.0, 1e-5) << "white";
    EXPECT_NEAR(grid.Get(2, 2), 0.0, 1e-5) << "black";
    EXPECT_NEAR(grid.Get(0, 1), 10.0 * 128 / 255, 1e-4) << "grey";
    EXPECT_NEAR(grid.Get(0, 0), 5.0, 1e-5) << "a corner";
    EXPECT_EQ(Steps(), 1u);

    // One colour is not spread: every cell ends at 0.
    const KinectImageData flat{std::vector<uint8_t>(36, 90), 4, 3};
    node = document->CreateComponentFromColourImage(&flat, 15.0f, "Flat", 10.0f);
    ASSERT_TRUE(node);
    const cmMeshModel& level = GridOf(node);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(level.Get(c, r), 0.0f);
}

TEST_F(DepthFrames, FramesThatCannotBeUsedGiveNoComponentAndLeaveTheJobAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const KinectDepthData depth = Frame(500);
    const KinectImageData picture{std::vector<uint8_t>(36, 100), 4, 3};
    KinectDepthData shortDepth = depth;
    shortDepth.samples.pop_back();
    KinectDepthData longDepth = depth;
    longDepth.samples.push_back(500);
    KinectImageData twoTone = picture; // spread over the relief depth
    std::fill_n(twoTone.pixels.begin(), 3, uint8_t(0));
    KinectImageData shortPicture = picture;
    shortPicture.pixels.resize(35);
    KinectDepthData bigDepth = depth; // 640 x 480 claimed, 12 samples held
    bigDepth.width = 640;
    bigDepth.height = 480;
    const KinectDepthData oneColumn{{500, 600, 700, 800}, 1, 4};

    struct Case {
        const char* what;
        const KinectDepthData* depth;
        const KinectImageData* picture;
        float resolution;
        std::string name;
        float reliefDepth;
    };
    const Case cases[] = {
        {"no depth frame", nullptr, nullptr, 15, "A", 0},
        {"no picture", nullptr, nullptr, 15, "A", 10},
        {"no name", &depth, nullptr, 15, "", 0},
        {"no name for a picture", nullptr, &picture, 15, "", 10},
        {"resolution 0", &depth, nullptr, 0, "A", 0},
        {"negative resolution", nullptr, &picture, -15, "A", 10},
        {"resolution not a number", &depth, nullptr, nan, "A", 0},
        {"infinite resolution", &depth, nullptr, std::numeric_limits<float>::infinity(), "A", 0},
        {"one sample short", &shortDepth, nullptr, 15, "A", 0},
        {"one sample over", &longDepth, nullptr, 15, "A", 0},
        {"far fewer samples than claimed", &bigDepth, nullptr, 15, "A", 0},
        {"a picture one byte short", nullptr, &shortPicture, 15, "A", 10},
        {"relief depth not a number", nullptr, &picture, 15, "A", nan},
        {"relief depth beyond single precision", nullptr, &twoTone, 15, "A", 3e38f},
        {"a frame one pixel wide", &oneColumn, nullptr, 15, "A", 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The second case asks for a picture with a null frame.
        const bool colour = c.picture || i == 1;
        cmInstanceNode* node =
            colour ? document->CreateComponentFromColourImage(c.picture, c.resolution, c.name, c.reliefDepth)
                   : document->CreateComponentFromDepthFrame(c.depth, c.resolution, c.name);
        EXPECT_EQ(node, nullptr);
        EXPECT_EQ(Components(), 0u);
        EXPECT_EQ(Steps(), 0u);
        EXPECT_EQ(document->GetLayers().GetObjectCount(), 0u);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(DepthFrames, AGridThatCannotBeMadeShowsThePixelCount)
{
    const KinectDepthData depth{{}, 0, 480};
    const KinectImageData picture{{}, 640, 0};
    EXPECT_EQ(document->CreateComponentFromDepthFrame(&depth, 15.0f, "A"), nullptr);
    EXPECT_EQ(document->CreateComponentFromColourImage(&picture, 15.0f, "A", 10.0f), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "no memory for 0 pixels");
    EXPECT_EQ(Components(), 0u);
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(DepthFrames, TheKeptFuzzInputsGiveAComponentOrNone)
{
    const std::filesystem::path folder = std::filesystem::path(CALVORA_TESTDATA) / "fuzz" / "depthframe";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_TRUE(depthframetest::RunDepthFrameInput(
            *document, depthframetest::DecodeDepthFrameInput(bytes.data(), bytes.size())));
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

} // namespace
