// The small imports of the job document: SVG layer groups, SketchUp models and their settings,
// greyscale pictures and height maps as components, and the importer code without a reader. The
// fixture: a new job (millimetres or inches) with a model manager, its material block installed
// and its message boxes recorded; picture and drawing files are written with the program's own
// image and a small SVG writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "components/rlfHeightMapReader.h"
#include "document/KorvaneCadDoc.h"
#include "document/skpImportSettings.h"
#include "document/tests/DocumentFakes.h"
#include "document/tests/SvgDrawings.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/tests/PictureFiles.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcMaterialBlock.h"

namespace fs = std::filesystem;
using documenttest::RecordingAppShell;
using documenttest::RecordingCadView;

namespace {

// The height that marks a cell as having none. It is below 2 to the power of 24, so a float holds
// it exactly and cells may be compared with ==.
constexpr float N = 9999999.0f;
const char* const kImportFailed = "Failed to import data";
const char* const kOneGrey = "<h2><font color='maroon'>ERROR Bitmap Import Failed</font></h2>\nFailed to create a "
                             "component no difference in colour values read from bitmap";

// Each test starts from an empty millimetre job. Open may be called again inside a test to start
// over in the other unit; it replaces the document and resets the history, the modified flag and
// the recorded boxes.
class Imports : public ::testing::Test {
protected:
    void SetUp() override { Open(true); }
    void TearDown() override
    {
        // The document goes first, while the string table it was working with is still in place.
        document.reset();
        // The tests run with a handful of texts, so the full table is put back for whatever runs
        // next. The first candidate that loads ends the search, and if none does the table is left
        // empty.
        for (const auto& file : StringTableCandidates("ENU"))
            if (LoadStringTableFile(file))
                return;
        SetStringTable({});
    }
    // A new job in millimetres (200 x 100) or inches (8 x 4).
    void Open(bool metric)
    {
        // The old job has to be gone before the units change under it.
        document.reset();
        SetMetric(metric);
        // Only the texts these tests meet: 318 names the first layer, 500 the undo step of an
        // import, and 847 takes the pixel count of a picture that is too large.
        SetStringTable({{318, "Layer 1"}, {457, "Create Layer"}, {500, "Import"}, {847, "NO GRID %s"}});
        const double width = metric ? 200 : 8, height = metric ? 100 : 4;
        // Set before the document exists, because a new job asks for the block through the
        // installed hooks.
        block.SetBlock(metric, width, height, 1, 0, {0, 0}, 0);
        document.emplace(&manager);
        document->AddView(&view);
        document->OnNewDocument();
        block.SetBlock(metric, width, height, 1, 0, {0, 0}, 0); // a new job takes the saved block
        // Starting a job may leave steps, a modified flag and messages. Clearing them lets the
        // tests count from zero.
        document->GetUndoManager().Clear();
        document->SetModifiedFlag(false);
        boxes.Clear();
    }

    // In the order of the document and without the system layers, so a new job gives "Layer 1"
    // alone.
    std::vector<std::string> LayerNames()
    {
        std::vector<std::string> names;
        for (const kcCadLayer* layer : document->GetLayers().GetLayers())
            if (!layer->IsSystemLayer())
                names.push_back(layer->GetName());
        return names;
    }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    fs::path File(const std::string& name, const std::string& text)
    {
        const fs::path file = folder / name;
        picturetest::WriteBytes(file, std::vector<uint8_t>(text.begin(), text.end()));
        return file;
    }
    size_t ComponentCount() { return document->GetModelManager()->GetRoot().GetCount(); }
    // The children of the root are counted from 1, so the count is also the index of the last one.
    // Null when there is no component.
    const cmObjectNode* LastComponent()
    {
        const cmGroupNode& root = document->GetModelManager()->GetRoot();
        return root.GetCount() ? root.GetAt(root.GetCount()) : nullptr;
    }
    // Null without a component, or for a node that has no grid.
    const cmMeshModel* LastGrid()
    {
        const cmObjectNode* node = LastComponent();
        return node ? node->GetMeshModel() : nullptr;
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    RecordingAppShell shell;
    mcToolpathManager manager;
    RecordingCadView view;
    // Declared after the manager, the view, the block and the message handler it works with, so it
    // is destroyed before them even if TearDown does not run to its end.
    std::optional<KorvaneCadDoc> document;
    fs::path folder = testsupport::FreshFolder("imports");
};

// -- SVG

TEST_F(Imports, SvgLayersBecomeLayersOfTheJobInOneStepAndTheSkippedPathIsTold)
{
    using svgtest::Group;
    // "Cut" holds a path and "Engrave" is empty. Both become layers, but the path is not drawn,
    // and that is what the message is for.
    const fs::path file =
        File("plan.svg", svgtest::Drawing({{"Cut", "layer", svgtest::kSquarePath}, {"Engrave", "layer", ""}}));
    // A box that is already set, so finding it unset afterwards shows that the import cleared it
    // and did not merely leave it alone.
    geBox2 extents(gePoint2{0, 0}, gePoint2{5, 5});
    ASSERT_TRUE(document->ImportSvgFile(file.string(), &extents, true));

    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1", "Cut", "Engrave"}));
    EXPECT_TRUE(extents.isUnset());
    // Layers came but no object, and the one box tells the user so.
    EXPECT_EQ(document->GetLayers().GetObjectCount(), 0u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("Only the layers"), std::string::npos);

    umUndoRedoManager& history = document->GetUndoManager();
    // Two layers make one step, so a single undo removes both and a single redo brings both back.
    ASSERT_EQ(history.GetUndoCount(), 1u);
    EXPECT_EQ(history.UndoText(), std::optional<std::string>("Import"));
    ASSERT_TRUE(history.Undo(&*document));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1"}));
    ASSERT_TRUE(history.Redo(&*document));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1", "Cut", "Engrave"}));
}

TEST_F(Imports, SvgGroupsThatAreNotNewLayersCreateNothing)
{
    using svgtest::Group;
    struct Case {
        const char* name;
        std::vector<Group> groups;
        std::string rootContent;
        // The layers expected afterwards. More than one name means that the case creates a layer,
        // and the checks in the loop rest on that.
        std::vector<std::string> layers;
    };
    // A layer group that lacks the label attribute altogether, as opposed to the case below whose
    // label is there but empty.
    Group unlabelled{"", "layer", ""};
    unlabelled.labelled = false;
    // A group counts only as a direct child of the root, in layer mode, and with a label that is
    // not empty. The label is compared with the existing layers after blanks are trimmed, so "
    // Layer 1 " is no new layer, and a label met twice gives one layer.
    const Case cases[] = {
        {"no groups at all", {}, "", {"Layer 1"}},
        {"a group without the layer mode", {{"Cut", "", ""}}, "", {"Layer 1"}},
        {"a group of another mode", {{"Cut", "group", ""}}, "", {"Layer 1"}},
        {"a layer without a label", {unlabelled}, "", {"Layer 1"}},
        {"a label naming the job's layer", {{"Layer 1", "layer", ""}}, "", {"Layer 1"}},
        {"that name with blanks around it", {{"  Layer 1 ", "layer", ""}}, "", {"Layer 1"}},
        {"an empty label", {{"", "layer", ""}}, "", {"Layer 1"}},
        {"one label twice", {{"Cut", "layer", ""}, {"Cut", "layer", ""}}, "", {"Layer 1", "Cut"}},
        {"a layer nested in a group",
         {{"Outer", "", "<g inkscape:groupmode=\"layer\" inkscape:label=\"Inner\"/>"}},
         "",
         {"Layer 1"}},
        {"a layer group outside the root's children",
         {},
         "<defs><g inkscape:groupmode=\"layer\" "
         "inkscape:label=\"Hidden\"/></defs>",
         {"Layer 1"}},
    };
    umUndoRedoManager& history = document->GetUndoManager();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = File("case.svg", svgtest::Drawing(c.groups, c.rootContent));
        document->SetModifiedFlag(false);
        // A drawing without new layers is still a success; false is kept for files that cannot be
        // read.
        EXPECT_TRUE(document->ImportSvgFile(file.string(), nullptr, true));
        EXPECT_EQ(LayerNames(), c.layers);
        // Only a layer made changes the job.
        EXPECT_EQ(document->IsModified(), c.layers.size() > 1);
        // Nothing drawn, nothing told; layer names were never refused with a box either.
        EXPECT_TRUE(boxes.Boxes().empty()) << (boxes.Boxes().empty() ? "" : boxes.Boxes()[0].text);
        // A step only when a layer came; undone, the next case starts from the job as it was.
        EXPECT_EQ(history.GetUndoCount(), c.layers.size() > 1 ? 1u : 0u);
        if (history.GetUndoCount()) {
            EXPECT_TRUE(history.Undo(&*document));
        }
        // Undoing leaves a step to redo. It is dropped too, so the next case starts with an empty
        // history.
        history.Clear();
        EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1"}));
    }
}

TEST_F(Imports, SvgLayersMadeWithoutUndoLeaveNoStep)
{
    const fs::path file = File("plan.svg", svgtest::Drawing({{"Cut", "layer", ""}}));
    ASSERT_TRUE(document->ImportSvgFile(file.string(), nullptr, false));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1", "Cut"}));
    // The last argument of the import switches off the undo step only. The layer is made and the
    // job counts as modified just the same.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    EXPECT_TRUE(document->IsModified());
}

TEST_F(Imports, SvgFilesThatCannotBeReadChangeNothing)
{
    // Well-formed XML of 300 nested groups: it is refused for its depth, not for its syntax.
    std::string deep = "<svg>";
    for (int i = 0; i < 300; ++i)
        deep += "<g>";
    for (int i = 0; i < 300; ++i)
        deep += "</g>";
    deep += "</svg>";
    const std::string good = svgtest::Drawing({{"Cut", "layer", ""}});
    struct Case {
        const char* name;
        std::optional<std::string> text; // none: no file
    } cases[] = {
        {"missing", std::nullopt},
        {"empty", ""},
        {"not XML", "this is no drawing"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"another root", "<html><g inkscape:groupmode=\"layer\" inkscape:label=\"Cut\"/></html>"},
        {"nested past the parser's depth", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        // missing.svg is never written, so the case without text meets a path with no file behind
        // it.
        const fs::path file = c.text ? File("bad.svg", *c.text) : folder / "missing.svg";
        geBox2 extents(gePoint2{0, 0}, gePoint2{5, 5});
        EXPECT_FALSE(document->ImportSvgFile(file.string(), &extents, true));
        EXPECT_EQ(Messages(), std::vector<std::string>{kImportFailed});
        EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1"}));
        EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
        // The box is cleared on failure as well, so a caller cannot take the old extents for those
        // of the drawing.
        EXPECT_TRUE(extents.isUnset());
    }
}

// -- SketchUp

TEST_F(Imports, SketchUpSettingsDefaultsAndTheirStoredKeys)
{
    // The settings keep the address of the block, so the block has to outlive them.
    skpImportSettings options(&block);
    EXPECT_EQ(options.materialBlock, &block);
    EXPECT_TRUE(options.name.empty());
    EXPECT_EQ(options.partGapMM, 25.0);
    EXPECT_EQ(options.partGapInch, 1.0);
    EXPECT_EQ(options.circleTolerance, 0.1);
    EXPECT_EQ(options.weldToleranceMM, 0.01);
    EXPECT_EQ(options.weldToleranceInch, 0.0004);
    EXPECT_TRUE(options.importFlat);
    EXPECT_FALSE(options.importAlongZ || options.importAlongY || options.importAlongX);
    EXPECT_FALSE(options.importSelectedLayersOnly || options.orientColouredFaces);
    EXPECT_TRUE(options.groupImportedObjects && options.makePolygonsCircles && options.refitArcs &&
                options.groupWithUnderscores && options.weldOuterBoundary && options.importerFlag);
    EXPECT_EQ(options.importerFlags, (std::array<bool, 4>{true, false, true, true}));

    // Nothing stored: the defaults stay. Stored values come back under the dialog's keys.
    options.Load();
    EXPECT_EQ(options.partGapMM, 25.0);
    // Each value differs from its default, so a setting that is not stored would show up after the
    // reload.
    options.partGapInch = 2.5;
    options.importFlat = false;
    options.weldToleranceInch = 0.001;
    options.topMaterialName = "Oak";
    ASSERT_TRUE(options.Save());
    // Reads the profile under the literal section and key names, past the settings class. Were a
    // key renamed in both Save and Load, a plain round trip would still pass while the values
    // users have stored were lost.
    EXPECT_EQ(ProfileGetDouble("uiSketchUpImportDialog", "PartGapINCH", 0), 2.5);
    EXPECT_FALSE(ProfileGetBool("uiSketchUpImportDialog", "ImportFlat", true));
    EXPECT_EQ(ProfileGetDouble("uiSketchUpImportDialog", "WeldTolInch", 0), 0.001);
    EXPECT_EQ(ProfileGetString("uiSketchUpImportDialog", "TopMaterialName", ""), "Oak");
    // Written straight into the profile after the save, so the 0.25 read below can only have come
    // from there.
    ProfileSetDouble("uiSketchUpImportDialog", "CircleTol", 0.25);
    skpImportSettings read(&block);
    read.Load();
    EXPECT_EQ(read.partGapInch, 2.5);
    EXPECT_FALSE(read.importFlat);
    EXPECT_EQ(read.circleTolerance, 0.25);
    EXPECT_EQ(read.topMaterialName, "Oak");
    // A value that was not changed comes back as its default, so the reload does not mix up the
    // millimetre and inch gaps: 25 here beside 2.5.
    EXPECT_EQ(read.partGapMM, 25.0);
}

TEST_F(Imports, SketchUpFilesAreRefusedWithTheirMessageAndTheJobStays)
{
    // The file exists, so the refusal is not about a missing file.
    const fs::path file = File("house.skp", "not read");
    const std::string name = "House";
    geBox2 extents(gePoint2{1, 2}, gePoint2{3, 4});
    EXPECT_FALSE(document->ImportSketchUpFile(file.string(), &name, extents));
    EXPECT_EQ(Messages(), std::vector<std::string>{KorvaneCadDoc::kSketchUpMessage});
    // Unlike an SVG import, which clears the box even when it fails, this refusal leaves the
    // caller's extents as they were.
    EXPECT_EQ(extents.min, (gePoint2{1, 2}));
    EXPECT_EQ(LayerNames(), (std::vector<std::string>{"Layer 1"}));
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
}

// -- Greyscale pictures

TEST_F(Imports, APictureAt100PixelsPerCentimetreInAnInchJob)
{
    // Starts over in inches, since the fixture has already opened a millimetre job.
    Open(false);
    // Levels rise left to right; the top row is marked darkest.
    KorvaneImage image = picturetest::GreyPicture(300, 200, [](int c, int r) { return r == 0 ? 0 : 10 + c % 200; });
    image.SetResolution(254, 254); // 10,000 pixels a metre: 100 a centimetre
    const fs::path file = folder / "Rose.bmp";
    picturetest::WriteBmp(file, image);

    ASSERT_TRUE(document->ImportImageAsComponent(file.string(), false)) << ::testing::PrintToString(Messages());
    ASSERT_EQ(ComponentCount(), 1u);
    EXPECT_EQ(LastComponent()->GetName(), "Rose");
    EXPECT_FALSE(LastComponent()->GetPreviewId().IsNull());
    // The component and its preview come in one step.
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 1u);
    const cmMeshModel* grid = LastGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumns(), 300);
    EXPECT_EQ(grid->GetRows(), 200);
    // 300 pixels at 254 an inch are 1.1811 inches and 200 are 0.7874. The size is in job units, so
    // in a millimetre job the same picture would measure 30 by 20.
    EXPECT_NEAR(grid->GetRealWidth(), 300 / 254.0, 1e-5);
    EXPECT_NEAR(grid->GetRealHeight(), 200 / 254.0, 1e-5);
    EXPECT_NEAR(grid->GetRealWidth(), 1.1811, 1e-4);
    EXPECT_NEAR(grid->GetRealHeight(), 0.7874, 1e-4);

    // Heights from 0 at the darkest to 2% of the mean side at the lightest (level 209), linear
    // in the level; the picture's top row is the grid's last row.
    const double top = (300 / 254.0 + 200 / 254.0) / 2 * 0.02;
    // The mean side is (1.1811 + 0.7874) / 2 = 0.98425 inches, and 2% of that is 0.019685.
    EXPECT_NEAR(top, 0.019685, 1e-6);
    float highest = 0;
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 300; ++c)
            highest = std::max(highest, grid->GetHeight(c, r));
    EXPECT_NEAR(highest, top, 1e-6);
    // Row 199 of the grid is row 0 of the picture, the one painted with level 0, so its height is
    // exactly 0. Without the flip this row would hold level 15.
    EXPECT_EQ(grid->GetHeight(5, 199), 0.0f);
    // Column 5 has level 10 + 5 = 15, so its height is 15/209 of the top.
    EXPECT_NEAR(grid->GetHeight(5, 0), (15 / 209.0) * top, 1e-7);
    // Column 199 has level 10 + 199 = 209, the lightest. From column 200 on the levels start again
    // at 10.
    EXPECT_NEAR(grid->GetHeight(199, 10), top, 1e-7);
}

TEST_F(Imports, PictureResolutionsAndTheJobsUnits)
{
    struct Case {
        const char* name;
        bool metric;
        bool bmp;     // else PNG without a stated resolution
        double dpi;   // set on the BMP
        double width; // of 60 pixels, in job units
    } cases[] = {
        {"per centimetre in a millimetre job", true, true, 254, 60 / 10.0},
        {"no resolution in a millimetre job", true, false, 0, 60 / (150 / 25.4)},
        {"no resolution: 150 pixels an inch", false, false, 0, 60 / 150.0},
        {"per centimetre in an inch job", false, true, 254, 60 / 254.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new job is opened only when the unit changes. Otherwise the component of the case
        // before stays, and LastGrid picks the newest.
        if (c.metric != IsMetric())
            Open(c.metric);
        KorvaneImage image = picturetest::GreyPicture(60, 30, [](int col, int) { return col * 4; });
        const fs::path file = folder / (c.bmp ? "p.bmp" : "p.png");
        if (c.bmp) {
            image.SetResolution(c.dpi, c.dpi);
            picturetest::WriteBmp(file, image);
        } else {
            picturetest::WritePng(file, image);
        }
        ASSERT_TRUE(document->ImportImageAsComponent(file.string(), false));
        const cmMeshModel* grid = LastGrid();
        ASSERT_NE(grid, nullptr);
        EXPECT_NEAR(grid->GetRealWidth(), c.width, 1e-4 * c.width);
        // 30 rows against 60 columns make the height half the width. The tolerance is a share of
        // the width because the sizes run from 0.2 to 10.
        EXPECT_NEAR(grid->GetRealHeight(), c.width / 2, 1e-4 * c.width);
    }
}

TEST_F(Imports, PicturesThatGiveNoComponent)
{
    // A single level gives no range to spread heights over, so there is nothing to make a relief
    // from.
    picturetest::WriteBmp(folder / "grey.bmp", picturetest::GreyPicture(40, 30, [](int, int) { return 128; }));
    // Opens like a PNG and then breaks off, so it gets past a look at the first bytes and fails in
    // the decoding.
    picturetest::WriteBytes(folder / "damaged.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    picturetest::WriteBytes(folder / "notes.txt", {'h', 'i'});
    const std::string error = "Bitmap creation error: ";
    struct Case {
        const char* name;
        std::string path;
        std::string message; // the one box shown, or the start of it followed by why; empty for none
    } cases[] = {
        {"one grey", (folder / "grey.bmp").string(), kOneGrey},
        {"a damaged picture", (folder / "damaged.png").string(), error},
        {"a missing picture", (folder / "missing.png").string(), error},
        {"another kind of file", (folder / "notes.txt").string(), error},
        {"no path", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        EXPECT_FALSE(document->ImportImageAsComponent(c.path, true));
        EXPECT_EQ(ComponentCount(), 0u);
        EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
        if (c.message.empty()) {
            // An empty path fails without a message.
            EXPECT_TRUE(boxes.Boxes().empty());
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            const std::string& shown = boxes.Boxes()[0].text;
            if (c.message == error) {
                // The reason after the fixed start differs from file to file, so only its presence
                // is checked.
                EXPECT_EQ(shown.substr(0, error.size()), error);
                EXPECT_GT(shown.size(), error.size()) << "the reason is missing";
            } else {
                EXPECT_EQ(shown, c.message);
            }
        }
    }
}

TEST_F(Imports, APictureOverTheMemoryBudgetIsRefusedWithItsPixelCountAndTheJobStays)
{
    // 1000 x 600 pixels take 8.4 MB while they are read: over a budget of 8 MB, as a relief
    // and as a bitmap object alike.
    SetPictureMemoryBudget(8);
    const fs::path file = folder / "wide.png";
    picturetest::WritePng(file, picturetest::GreyPicture(1000, 600, [](int c, int r) { return (c * 3 + r) % 256; }));
    EXPECT_FALSE(document->ImportImageAsComponent(file.string(), false));
    ASSERT_FALSE(boxes.Boxes().empty());
    // 1000 x 600 = 600,000 pixels, filled into text 847. 8.4 MB for them is 14 bytes a pixel.
    EXPECT_EQ(boxes.Boxes()[0].text, "NO GRID 600000");
    EXPECT_EQ(ComponentCount(), 0u);
    boxes.Clear();
    // Counted after the failed relief import and compared again after the failed bitmap import, so
    // the layer has to stay as it was.
    const size_t objects = document->GetLayers().GetActiveLayer()->GetObjectCount();
    EXPECT_FALSE(document->AddBitmapFromFile(file.string(), true, gePoint2()));
    EXPECT_EQ(Messages(), std::vector<std::string>{"NO GRID 600000"});
    EXPECT_EQ(document->GetLayers().GetActiveLayer()->GetObjectCount(), objects);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    EXPECT_FALSE(document->IsModified());

    // The same file goes in once the budget is above 8.4 MB, so its size was the only thing
    // against it.
    SetPictureMemoryBudget(9);
    boxes.Clear();
    EXPECT_TRUE(document->AddBitmapFromFile(file.string(), true, gePoint2()));
    EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(Messages());
}

TEST_F(Imports, ALargeColourPicturesReductionShowsProgressAndACancelLeavesTheJob)
{
    // A photo of four million pixels: its reduction to 255 colours is the long part.
    KorvaneImage photo(2048, 2048, 24);
    // Each channel runs through 0 to 255 across the picture, which gives far more than 255
    // colours, so the reduction cannot be skipped.
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 2048; ++x)
            photo.SetPixelColor(x, y, {uint8_t(x / 8), uint8_t(y / 8), uint8_t((x + y) / 16), 0});
    const fs::path file = folder / "photo.png";
    picturetest::WritePng(file, photo);
    // Reports a cancel from the first time it is asked: the calls that return whether to go on say
    // no, and IsCancelled says yes.
    struct CancellingWindow : utProgressWindow {
        bool SetPercentProgress(int) override { return !cancelled; }
        bool StepProgress() override { return !cancelled; }
        bool IsCancelled() override { return cancelled; }
        void SetText(const std::string&, bool) override {}
        bool SetRange(int, int, int, bool, bool) override { return true; }
        void SetPosition(int, bool) override {}
        void Step() override {}
        void PumpMessages() override {}
        bool cancelled = true;
    };
    int windows = 0;
    testsupport::ScopedProgressWindowHooks hooks{{[&](const std::string&, bool, bool, int) {
        // Counted to show that the import opens one window for the whole job, and that the cancel
        // came through it.
        ++windows;
        return std::make_unique<CancellingWindow>();
    }}};
    const size_t objects = document->GetLayers().GetActiveLayer()->GetObjectCount();
    EXPECT_FALSE(document->AddBitmapFromFile(file.string(), true, gePoint2()));
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(document->GetLayers().GetActiveLayer()->GetObjectCount(), objects);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(boxes.Boxes().empty()) << "a cancel is the user's own: no message";
}

TEST_F(Imports, TheCornersGreyBackgroundGoesOnlyWithTheFlagAndOnlyWhereItReachesTheBorder)
{
    // Background 40 around a ring of 200 (rows and columns 10..29) that encloses a pond of 40.
    auto level = [](int c, int r) {
        // The ring test takes in the whole 20 x 20 square, pond included; the pond is taken out
        // again in the return.
        const bool ring = c >= 10 && c < 30 && r >= 10 && r < 30;
        const bool pond = c >= 15 && c < 25 && r >= 15 && r < 25;
        return ring && !pond ? 200 : 40;
    };
    picturetest::WriteBmp(folder / "ring.bmp", picturetest::GreyPicture(40, 40, level));
    // One corner lighter: no background is taken.
    picturetest::WriteBmp(folder / "corner.bmp", picturetest::GreyPicture(40, 40, [&](int c, int r) {
                              // One level of difference in a single corner is enough: 41 against
                              // 40 in the other three.
                              return c == 0 && r == 0 ? 41 : level(c, r);
                          }));
    // Counts the cells that hold the mark for no height. A height of 0 is not counted, which is
    // what tells the pond from the cleared background.
    auto cellsWithout = [](const cmMeshModel& grid) {
        int count = 0;
        for (int r = 0; r < grid.GetRows(); ++r)
            for (int c = 0; c < grid.GetColumns(); ++c)
                count += grid.GetHeight(c, r) == N;
        return count;
    };
    struct Case {
        const char* name;
        const char* file;
        bool clear;
        // Only whether it is 0 matters to the checks below. For the cleared ring it would be 1600
        // - 400 = 1200 cells.
        int cellsWithoutHeight; // of the whole picture, before the component trims it
    } cases[] = {
        {"kept without the flag", "ring.bmp", false, 0},
        {"cleared outside the ring", "ring.bmp", true, 40 * 40 - 20 * 20},
        {"kept when the corners differ", "corner.bmp", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(document->ImportImageAsComponent((folder / c.file).string(), c.clear));
        const cmMeshModel* grid = LastGrid();
        ASSERT_NE(grid, nullptr);
        if (c.cellsWithoutHeight == 0) {
            EXPECT_EQ(grid->GetColumns(), 40);
            EXPECT_EQ(cellsWithout(*grid), 0);
        } else {
            // The component keeps the ring and 2 cells around it: 24 x 24, of which all but the
            // ring's 20 x 20 are without height; the pond inside keeps its height of 0.
            EXPECT_EQ(grid->GetColumns(), 24);
            EXPECT_EQ(grid->GetRows(), 24);
            // 576 - 400 = 176 cells without height. The pond's 100 cells are not among them,
            // though they have the same grey as the background, because the ring cuts them off
            // from the border.
            EXPECT_EQ(cellsWithout(*grid), 24 * 24 - 20 * 20);
            // The kept part starts 2 cells before the ring, at picture column 8. Cell 12 is
            // therefore picture column 20, inside the pond, and cell 3 is column 11, on the ring.
            EXPECT_EQ(grid->GetHeight(12, 12), 0.0f);
            EXPECT_GT(grid->GetHeight(3, 3), 0.0f);
        }
    }
}

// -- Height maps and the importer without a reader

TEST_F(Imports, HeightMapsComeThroughTheInstalledReader)
{
    // Builds what the reader hands over: either a relief without cells, or 20 x 10 cells whose
    // left half is 0 and whose right half rises from 1.0 to 1.9 by row.
    auto relief = [](bool withCells) {
        auto made =
            withCells ? std::make_unique<rlfDrawableRelief>(20, 10, 20.0, 10.0) : std::make_unique<rlfDrawableRelief>();
        if (withCells)
            for (int r = 0; r < 10; ++r)
                for (int c = 0; c < 20; ++c)
                    made->SetHeight(c, r, c < 10 ? 0.0f : 1.0f + 0.1f * r);
        return made;
    };
    std::vector<std::string> asked;
    bool withCells = true;
    // Stands in for the height map reader and keeps the paths it is asked for, so the files named
    // below need not exist.
    testsupport::ScopedHooks<rlfHeightMapReader, &InstallHeightMapReader> reader{[&](const std::string& path) {
        asked.push_back(path);
        return relief(withCells);
    }};
    bool ctrl = false;
    utAppHooks hooks;
    // Looks at ctrl through a reference, so the test can press and let go of the key between
    // imports without installing the hooks again.
    hooks.isKeyDown = [&](int key) { return key == kKeyControl && ctrl; };
    testsupport::ScopedAppHooks keys{hooks};

    ASSERT_TRUE(document->ImportHeightMapFile("/maps/a.hmp", "Map A"));
    // The path reaches the reader unchanged, and the second argument serves as the component's
    // name.
    EXPECT_EQ(asked, std::vector<std::string>{"/maps/a.hmp"});
    ASSERT_EQ(ComponentCount(), 1u);
    EXPECT_EQ(LastComponent()->GetName(), "Map A");
    EXPECT_FALSE(LastComponent()->GetPreviewId().IsNull());
    EXPECT_EQ(LastGrid()->GetColumns(), 20); // heights of 0 are heights

    // Held Ctrl: the zeros lose their data, so the component keeps the right half and 2 cells.
    ctrl = true;
    ASSERT_TRUE(document->ImportHeightMapFile("/maps/b.hmp", "Map B"));
    ASSERT_EQ(ComponentCount(), 2u);
    // Columns 10 to 19 keep their heights and touch the right edge, so the 2 spare cells come on
    // the left only: 10 + 2 = 12.
    EXPECT_EQ(LastGrid()->GetColumns(), 12);

    // The reader now answers with a relief that has no cells. That counts as a failure and adds no
    // component.
    withCells = false;
    EXPECT_FALSE(document->ImportHeightMapFile("/maps/c.hmp", "Map C"));
    EXPECT_EQ(ComponentCount(), 2u);
    {
        // An empty hook means that no reader is installed. The inner scope ends right after the
        // check, which brings the reader above back.
        testsupport::ScopedHooks<rlfHeightMapReader, &InstallHeightMapReader> none{{}};
        EXPECT_FALSE(document->ImportHeightMapFile("/maps/d.hmp", "Map D"));
    }
    EXPECT_EQ(ComponentCount(), 2u);
    // These failures are silent. The caller learns of them from the return value alone.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Imports, TheImporterWithoutAReaderSaysSoAndFails)
{
    // This importer reports and returns false without making anything, so the path need not exist
    // and the job keeps its empty history.
    EXPECT_FALSE(document->ImportModelFileStub("/models/x.any", 10, 20, "X", 0, false));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Format Not Implemented"});
    EXPECT_EQ(ComponentCount(), 0u);
    EXPECT_EQ(document->GetUndoManager().GetUndoCount(), 0u);
}

} // namespace
