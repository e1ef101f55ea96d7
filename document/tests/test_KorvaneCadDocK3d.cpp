// Older machining model files (.k3d) and photo-carving files (.fln): the reading frame's reports,
// the imported toolpaths with their names and parameters, the material checks, the outline's
// picture, the photo under its mask and the command that imports either kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "document/ioK3dFile.h"
#include "document/tests/DocumentFakes.h"
#include "document/tests/OlderFileFixtures.h"
#include "document/tests/OlderFileJob.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"

namespace fs = std::filesystem;
using namespace olderfiles;

namespace {

// The height that marks a relief cell without data. The picture tests expect such cells to come
// out green instead of grey, and they must not count towards the lowest or highest height.
constexpr float N = 9999999.0f;

// Reads the whole file as raw bytes. Binary mode keeps line-end bytes untouched, so comparing the
// result from before a read with the one from after it shows any change to the file.
Bytes FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts the moves a toolpath hands to an output.
struct CountingOutput : mcToolpathOutput {
    // Answering true lets the walk go on to the moves. A refusal here would leave nothing to
    // count.
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return true; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove&, bool, const mcTool*) override
    {
        // Each call counts as one move whatever its arguments are, so two toolpaths compare equal
        // by length, not by position.
        ++moves;
        return true;
    }
    bool End() override { return true; }
    // Never reset, so every toolpath that is measured needs an output object of its own.
    int moves = 0;
};

// Fixture for both file kinds. It gives each test an empty folder, a document with one active
// layer and a string table of short known texts, so that a test can compare whole messages.
class OlderFiles : public ::testing::Test, protected documenttest::OlderFileJob {
protected:
    // Runs once per test suite. PhotoFiles inherits it, so the fakes are registered again before
    // that suite's first test.
    static void SetUpTestSuite() { documenttest::RegisterDrawingAidFakes(); }
    void SetUp() override
    {
        // The job every import is checked against: millimetres, 200 by 100, 10 thick, with zero at
        // the surface (the last argument, 0). Tests that need another origin or thickness replace
        // this block.
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        // Replaces the whole string table. The messages are built from these entries, so changing
        // a text here also changes the strings the tests expect, such as "ZERO ELSEWHERE JOB
        // SURFACE".
        SetStringTable({{281, "SURFACE"},
                        {282, "ELSEWHERE"},
                        {283, "ZERO %s JOB %s"},
                        {284, "THICK %s JOB %s"},
                        {289, "NO TOOLPATH"},
                        {376, "NOTHING FROM %s"},
                        {501, "OPEN"},
                        {502, "READ"},
                        {503, "VERSION"},
                        {504, "LAYOUT"},
                        {505, "DATA"},
                        {506, "PART VERSION"},
                        {851, "Photo|*.fln;*.k3d||"},
                        {318, "Layer 1"}});
        folder = testsupport::FreshFolder("olderfiles");
        document = std::make_unique<KorvaneCadDoc>(&manager);
        auto layer = std::make_unique<kcCadLayer>("Vectors");
        // Taken before the move, because the unique_ptr is empty once the document owns the layer,
        // and SetActiveLayer still needs the pointer.
        kcCadLayer* vectors = layer.get();
        document->GetLayers().AddLayer(std::move(layer), -1);
        // OnlyOutline searches the active layer alone, so the imports have to find this layer
        // active.
        document->GetLayers().SetActiveLayer(vectors);
    }
    void TearDown() override
    {
        // The document goes first, while the manager it was given and the test strings still
        // exist.
        document.reset();
        // Loads the first candidate file that works and stops there. If none does, the table is
        // emptied, so the short test strings never reach later tests.
        for (const auto& file : StringTableCandidates("ENU"))
            if (LoadStringTableFile(file))
                return;
        SetStringTable({});
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    // The text of each message box since the last Clear, in the order the boxes are held. Tests
    // that run several cases clear the boxes first.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    // A failed write is recorded but does not stop the test, and the path comes back either way.
    // The case loops pass the same name again, so each case replaces the file of the one before.
    std::string WriteK3d(const std::string& name, const Streams& streams)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(WriteCompound(path, streams));
        return path;
    }
    // Finds the toolpath outline on the active layer, or null when there is none. More than one is
    // a test failure, so call it only while at most one import has left an outline.
    kcCadToolpathOutline* OnlyOutline()
    {
        kcCadToolpathOutline* found = nullptr;
        int count = 0;
        for (kcCadObject* object : document->GetLayers().GetActiveLayer()->GetObjects())
            if (auto* outline = dynamic_cast<kcCadToolpathOutline*>(object)) {
                found = outline;
                ++count;
            }
        EXPECT_LE(count, 1);
        return found;
    }

    fs::path folder;
    std::unique_ptr<KorvaneCadDoc> document;
};

// -- .k3d: the reading frame

TEST_F(OlderFiles, DamagedModelFilesReportTheirCategoryAndCode)
{
    mcMaterialBlock fileBlock = block;
    const auto finish = CarvingToolpath("Finish");
    const Streams good = K3dStreams(fileBlock, *finish);
    const std::string set = "MachiningData/MachiningData_0/";
    // The complete toolpath part. One case below keeps only its first 60 bytes, so the part has to
    // stay longer than that.
    const Bytes part = ToolpathPart(finish.get());
    // Each case changes one thing in an otherwise good set of streams, so the report can only come
    // from that change.
    const struct {
        const char* what;
        Streams streams;
        std::vector<std::string> texts; // after the path's own report, if any
    } cases[] = {
        {"no application data", Without(good, "ApplicationData"), {"DATA", "1800"}},
        {"no version stream", Without(good, "Version"), {"LAYOUT", "300"}},
        {"header version 2", With(good, "Version", K3dVersion(2)), {"VERSION", "200"}},
        {"product 7", With(good, "Version", K3dVersion(1, 7)), {"VERSION", "200"}},
        {"major version 2", With(good, "Version", K3dVersion(1, 5, 2)), {"VERSION", "200"}},
        {"a key missing", With(good, "Version", K3dVersion(1, 5, 1, false)), {"VERSION", "200"}},
        {"a damaged header", With(good, "Version", Ints({1, 77})), {"DATA", "[1]"}},
        {"machining version 2", With(good, "MachiningData/MachiningDataInfo", Ints({2, 1})), {"DATA", "1200"}},
        {"machining count 5", With(good, "MachiningData/MachiningDataInfo", Ints({1, 5})), {"DATA", "1200"}},
        {"side not ending in 0", With(good, set + "MachiningSideInfo", MachiningSide(2, 1)), {"DATA", "1200"}},
        {"no side", Without(good, set + "MachiningSideInfo"), {"DATA", "1200"}},
        {"a part of version 2",
         With(good, set + "Finishing_0", ToolpathPart(finish.get(), 2)),
         {"PART VERSION", "DATA", "1200"}},
        {"a cut toolpath", With(good, set + "Finishing_0", Bytes(part.begin(), part.begin() + 60)), {"DATA", "[1]"}},
        {"a relief that is a contour group",
         With(good, set + "Relief", BoundaryPart({{0, 0}, {1, 0}, {1, 1}})),
         {"DATA", "[1]"}},
        {"no relief info", With(good, "ModelData/ReliefData/", {}), {"DATA", "600"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the reports of earlier cases would satisfy the search below.
        boxes.Clear();
        const std::string path = WriteK3d("damaged.k3d", c.streams);
        const Bytes before = FileBytes(path);
        mcMaterialBlock read;
        // The constructor does all the reading, so success or failure is known as soon as the
        // object exists.
        ioK3dDataReader reader(path, &read);
        EXPECT_TRUE(reader.IsFailed());
        std::string all;
        // The boxes are joined into one string because a single fault may raise several, as the
        // part of version 2 does.
        for (const std::string& text : Texts())
            all += text + "|";
        size_t at = 0;
        for (const std::string& expected : c.texts) {
            // Searching from the last hit makes the order count: for the part of version 2, "PART
            // VERSION" must come before "DATA", and "DATA" before "1200". After a miss the
            // position is npos, so the remaining texts of that case fail too.
            at = all.find(expected, at);
            EXPECT_NE(at, std::string::npos) << expected << " in " << all;
        }
        EXPECT_EQ(FileBytes(path), before) << "a file is only read";
    }
}

TEST_F(OlderFiles, TheReportNamesTheCategoryThePathAndTheCode)
{
    const auto finish = CarvingToolpath("Finish");
    const std::string path = WriteK3d("nodata.k3d", Without(K3dStreams(block, *finish), "ApplicationData"));
    // The material block is optional; a null pointer is accepted.
    ioK3dDataReader reader(path, nullptr);
    // Stops the test here if the count is wrong, since the next line indexes the first text.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0], "DATA\r\n\r\n" + path + "\r\n[1800]");
    // Only the text in front of the path depends on the category: 0 gives none, and 9, which has
    // no entry of its own, gives "Internal Error". The path and the code in brackets follow in
    // both cases.
    EXPECT_EQ(reader.FormatError(0, 3), "\r\n\r\n" + path + "\r\n[3]");
    EXPECT_EQ(reader.FormatError(9, 3), "Internal Error\r\n\r\n" + path + "\r\n[3]");

    boxes.Clear();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // reader opens the file.
    std::ofstream(Path("plain.k3d")) << "not a compound file";
    ioK3dDataReader plain(Path("plain.k3d"), nullptr);
    EXPECT_TRUE(plain.IsFailed());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"OPEN\r\n\r\n" + Path("plain.k3d") + "\r\n[100]"}));
}

TEST_F(OlderFiles, OnlyTheFirstMachiningSetIsReadWhateverTheCount)
{
    const auto finish = CarvingToolpath("Finish");
    const auto other = CarvingToolpath("Other");
    // The count says three sets, but the lines below add streams for only a second one. Reading
    // still succeeds, so the count is not used to look for further sets.
    Streams streams = K3dStreams(block, *finish, 3);
    streams.emplace_back("MachiningData/MachiningData_1/Roughing_0", ToolpathPart(other.get()));
    streams.emplace_back("MachiningData/MachiningData_1/MachiningSideInfo", MachiningSide());
    // The 7 is put into the first set alone, so reading it back shows which set the side came
    // from.
    streams = With(streams, "MachiningData/MachiningData_0/MachiningSideInfo", MachiningSide(7));
    mcMaterialBlock read;
    ioK3dDataReader reader(WriteK3d("three.k3d", streams), &read);
    ASSERT_FALSE(reader.IsFailed()) << (Texts().empty() ? "" : Texts()[0]);
    ASSERT_EQ(reader.GetToolpaths().size(), 1u);
    EXPECT_EQ(reader.GetToolpaths()[0]->GetName(), "Finish");
    EXPECT_EQ(reader.GetMachiningSide(), 7);
    ASSERT_NE(reader.GetRelief(), nullptr);
    EXPECT_EQ(reader.GetRelief()->GetColumns(), 4);
    ASSERT_NE(reader.GetBoundary(), nullptr);
    EXPECT_EQ(reader.GetBoundary()->GetCount(), 1);
    EXPECT_TRUE(read == block) << "the file's material block";

    // With a count of 0 even the first set is skipped, although its streams are still in the file.
    // That is no failure, just an empty toolpath list.
    ioK3dDataReader none(WriteK3d("none.k3d", With(streams, "MachiningData/MachiningDataInfo", Ints({1, 0}))), nullptr);
    EXPECT_FALSE(none.IsFailed());
    EXPECT_TRUE(none.GetToolpaths().empty());
}

// -- .k3d: the import

TEST_F(OlderFiles, ImportedToolpathsCarryTheirKindAndWalkIntoAnOutput)
{
    const auto finish = CarvingToolpath("Finish");
    const std::string path = WriteK3d("carving-model-017.k3d", K3dStreams(block, *finish));
    ASSERT_TRUE(document->ImportK3dFile(path, true, nullptr)) << (Texts().empty() ? "" : Texts()[0]);
    ASSERT_EQ(manager.GetCount(), 1);
    mcToolpath* imported = manager.GetToolpath(0);
    // The name is built from the first 12 characters of the file name, " - " and the first letter
    // of the toolpath's own name: "carving-model-017" and "Finish" give "carving-mode - F".
    EXPECT_EQ(imported->GetName(), "carving-mode - F") << "the file name's first 12 characters";
    EXPECT_NE(imported->GetId(), finish->GetId());
    EXPECT_TRUE(imported->HasGroupId());
    EXPECT_EQ(imported->GetString("EditingDialog", "", false), "uiImportedToolpathForm");
    EXPECT_EQ(imported->GetString("ImportedToolpath", "", false), "K3?_Toolpath");
    // The fallback of -1 tells a stored depth of 0 from a parameter that is missing.
    EXPECT_EQ(imported->GetDouble("StartDepth", -1, false), 0.0);
    CountingOutput output, original;
    EXPECT_TRUE(imported->Output(&output, true, nullptr));
    EXPECT_TRUE(finish->Output(&original, true, nullptr));
    EXPECT_GT(output.moves, 0);
    // The original is walked the same way, so equal counts show that no move was lost or added by
    // storing and importing the toolpath.
    EXPECT_EQ(output.moves, original.moves);

    kcCadToolpathOutline* outline = OnlyOutline();
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->GetToolpathIdCount(), 1u);
    // The link runs both ways: the outline holds the toolpath's id, and the toolpath's entity
    // group holds the outline's id.
    EXPECT_EQ(outline->GetToolpathId(0), imported->GetId());
    ASSERT_NE(imported->GetEntityGroup(), nullptr);
    EXPECT_EQ(imported->GetEntityGroup()->GetGuid(0), outline->GetId());
    ASSERT_TRUE(outline->HasPicture());
    // One pixel for each of the relief's four columns, while the rectangle below gives the
    // picture's size in the drawing, 40 wide.
    EXPECT_EQ(outline->GetPicture()->GetWidth(), 4);
    double left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(outline->GetPictureRect(left, top, width, height, nullptr));
    EXPECT_NEAR(left, 0.0, 1e-6);
    EXPECT_NEAR(width, 40.0, 1e-4);
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);
    EXPECT_TRUE(document->GetModelManager()->GetSimulationRelief() != nullptr) << "the simulation relief is built";

    ASSERT_TRUE(document->ImportK3dFile(path, false, nullptr));
    ASSERT_EQ(manager.GetCount(), 2);
    // The same file again yields the same base name, which is now taken, so the first numbered
    // suffix, 0, is added. The second import also gets a group of its own.
    EXPECT_EQ(manager.GetToolpath(1)->GetName(), "carving-mode - F - 0");
    EXPECT_NE(manager.GetToolpath(1)->GetGroupId(), imported->GetGroupId());
}

TEST_F(OlderFiles, TheFileNameChoosesTheReaderNotItsFolder)
{
    const auto finish = CarvingToolpath("Finish");
    // The folder carries the extension and the file does not. Both importers refuse model.dat, and
    // the model importer does so without a message, while an upper-case .K3D is accepted.
    fs::create_directories(folder / "models.k3d");
    ASSERT_TRUE(WriteCompound(folder / "models.k3d" / "model.dat", K3dStreams(block, *finish)));
    EXPECT_FALSE(document->ImportK3dFile((folder / "models.k3d" / "model.dat").string(), true, nullptr));
    EXPECT_TRUE(Texts().empty());
    EXPECT_TRUE(document->ImportK3dFile(WriteK3d("UPPER.K3D", K3dStreams(block, *finish)), true, nullptr));
    EXPECT_FALSE(document->ImportPhotoFile((folder / "models.k3d" / "model.dat").string(), true, nullptr));
}

TEST_F(OlderFiles, TheFilesMaterialMustBeZeroedAsTheJobs)
{
    const auto finish = CarvingToolpath("Finish");
    // Only the zero position and the thickness vary; the rest equals the fixture's block, so
    // nothing else can decide the outcome.
    const auto blockOf = [](int zOrigin, double thickness) {
        mcMaterialBlock b;
        b.SetBlock(true, 200, 100, thickness, 0, {0, 0}, zOrigin);
        return b;
    };
    // The zero positions must be equal. Thickness matters only when both are zeroed at the bottom,
    // and then within 0.001: 10.01 against 10 differs by 0.01 and is refused, 10.0005 differs by
    // 0.0005 and passes. Zeroed at the surface, 3 against 10 is fine.
    const struct {
        const char* what;
        int jobOrigin;
        mcMaterialBlock file;
        bool imports;
        const char* text;
    } cases[] = {
        {"surface and bottom", 0, blockOf(2, 10), false, "ZERO ELSEWHERE JOB SURFACE"},
        {"middle and surface", 0, blockOf(1, 10), false, "ZERO ELSEWHERE JOB SURFACE"},
        {"bottom, thicker", 2, blockOf(2, 10.01), false, "THICK 10.0100 JOB 10.0000"},
        {"bottom, within 0.001", 2, blockOf(2, 10.0005), true, nullptr},
        {"surface, any thickness", 0, blockOf(0, 3), true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        // The job changes with the case while its thickness stays 10, so each row's file thickness
        // is compared with 10.
        block = blockOf(c.jobOrigin, 10);
        // The manager keeps the toolpaths of earlier cases, so the count is checked as a
        // difference.
        const int before = manager.GetCount();
        EXPECT_EQ(document->ImportK3dFile(WriteK3d("zero.k3d", K3dStreams(c.file, *finish)), true, nullptr), c.imports);
        EXPECT_EQ(manager.GetCount(), before + (c.imports ? 1 : 0));
        if (c.text) {
            EXPECT_EQ(Texts(), (std::vector<std::string>{c.text}));
        }
    }
}

TEST_F(OlderFiles, AnInchFileIntoAMillimetreJobIsScaled)
{
    auto finish = CarvingToolpath("Finish", 1, 1, 3);
    mcMaterialBlock inches;
    // The leading false makes this an inch block, while the job is in millimetres.
    inches.SetBlock(false, 8, 4, 0.5, 0, {0, 0}, 0);
    ASSERT_TRUE(document->ImportK3dFile(WriteK3d("inch.k3d", K3dStreams(inches, *finish)), true, nullptr));
    const geBox2 extent = manager.GetToolpath(0)->Get2DExtent();
    // The toolpath runs from 1 to 3 inches in x, so the import must give 1 x 25.4 = 25.4 and 3 x
    // 25.4 = 76.2.
    EXPECT_NEAR(extent.min.x, 25.4, 1e-4);
    EXPECT_NEAR(extent.max.x, 76.2, 1e-4);
    const geBox2& box = OnlyOutline()->GetExtents();
    // The outline is scaled along with the toolpath: 40 inches become 1016 mm.
    EXPECT_NEAR(box.max.x - box.min.x, 40 * 25.4, 1e-3) << "the boundary";
}

TEST_F(OlderFiles, AModelFileWithoutToolpathsImportsNothing)
{
    const auto finish = CarvingToolpath("Finish");
    const std::string path =
        WriteK3d("empty.k3d", Without(K3dStreams(block, *finish), "MachiningData/MachiningData_0/Finishing_0"));
    // The import fails and names the file, and neither a toolpath nor an outline is left behind.
    EXPECT_FALSE(document->ImportK3dFile(path, true, nullptr));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"NOTHING FROM " + path}));
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(OnlyOutline(), nullptr);
}

TEST_F(OlderFiles, ImportedNamesAreMadeUniqueWithoutCase)
{
    // An empty path or an empty toolpath name gives the fixed name "Error".
    EXPECT_EQ(document->UniqueImportedToolpathName("", "Finish"), "Error");
    EXPECT_EQ(document->UniqueImportedToolpathName("/a/b.k3d", ""), "Error");
    // The folder's own .k3d plays no part, and a stem shorter than 12 characters is used whole.
    EXPECT_EQ(document->UniqueImportedToolpathName("/dir.k3d/short.k3d", "rough"), "short - r");
    // Occupies a name by adding a real toolpath to the manager, which takes ownership of it.
    auto taken = [&](const std::string& name) {
        auto t = CarvingToolpath(name);
        manager.Add(std::move(t));
    };
    taken("SHORT - R");
    EXPECT_EQ(document->UniqueImportedToolpathName("/x/short.k3d", "rough"), "short - r - 0");
    // Takes the suffixes 0 to 97, which leaves 98 as the last one that can be given.
    for (int n = 0; n < 98; ++n)
        taken("short - r - " + std::to_string(n));
    EXPECT_EQ(document->UniqueImportedToolpathName("/x/short.k3d", "rough"), "short - r - 98");
    taken("short - r - 98");
    // With the suffixes 0 to 98 all in use the plain name comes back, although "SHORT - R" already
    // holds it. A returned name is therefore unique only up to that limit.
    EXPECT_EQ(document->UniqueImportedToolpathName("/x/short.k3d", "rough"), "short - r") << "after 99 tries";
}

TEST_F(OlderFiles, AReliefsPictureIsGreyByHeightAndGreenWithoutData)
{
    // The grey is (h - min) / ((max - min) / 245), truncated: the top of a range lands a hair below
    // 245 in that division, on 244.
    const struct {
        const char* what;
        std::vector<float> heights; // 3 x 1
        std::vector<int> greys;     // -1: green
    } cases[] = {
        {"a ramp", {1, 2, 3}, {0, 122, 244}},
        {"a flat relief", {2, 2, 2}, {0, 0, 0}},
        {"a hole", {N, 5, 7}, {-1, 0, 244}},
        {"no data", {N, N, N}, {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto relief = Relief(3, 1, 3, 1, 0, 0, [&](int col, int) { return c.heights[size_t(col)]; });
        const std::unique_ptr<KorvaneImage> image = KorvaneCadDoc::GreyscaleImageOfRelief(*relief);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetBpp(), 24);
        // The transparent colour is set even for a relief without holes, and it is the same green
        // that marks the cells without data.
        EXPECT_EQ(image->GetTransColor(), (utPaletteEntry{0, 255, 0, 0}));
        for (int x = 0; x < 3; ++x) {
            const utPaletteEntry pixel = image->GetPixelColor(x, 0);
            if (c.greys[size_t(x)] < 0) {
                EXPECT_EQ(pixel, (utPaletteEntry{0, 255, 0, 0})) << x;
            } else {
                const auto g = uint8_t(c.greys[size_t(x)]);
                EXPECT_EQ(pixel, (utPaletteEntry{g, g, g, 0})) << x;
            }
        }
    }
}

// -- .fln

class PhotoFiles : public OlderFiles {
protected:
    void SetUp() override
    {
        // The base comes first, as it sets up the folder, the strings and the document the rest
        // relies on.
        OlderFiles::SetUp();
        photo = KorvaneImage(4, 4, 24);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                photo.SetPixelColor(x, y, {100, 100, 100, 0});
        // One white and one black pixel on a grey ground, both in row 1, clear of the mask's empty
        // row 0, so that masking changes their shade and does not turn them green.
        photo.SetPixelColor(1, 1, {255, 255, 255, 0});
        photo.SetPixelColor(2, 1, {0, 0, 0, 0});
        // The mask's first row holds no data.
        mask = Relief(4, 4, 4, 4, 0, 0, [](int, int r) { return r == 0 ? N : 1.0f; });
        // Differs from the job's block only in its {30, 20} position. The zero position matches,
        // so the material check passes and the picture's placement shows which block was used.
        fileBlock.SetBlock(true, 200, 100, 10, 0, {30, 20}, 0);
        toolpath = CarvingToolpath("Photo");
    }
    std::string WriteFln(const std::string& name, const Streams& streams)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(WriteCompound(path, streams));
        return path;
    }
    // Builds a new set of streams on each call, so a case can alter its copy without touching the
    // others.
    Streams Good() const { return FlnStreams(fileBlock, photo, *mask, toolpath.get()); }

    KorvaneImage photo;
    std::unique_ptr<rlfDrawableRelief> mask;
    mcMaterialBlock fileBlock;
    std::unique_ptr<mcToolpath> toolpath;
};

TEST_F(PhotoFiles, ThePhotoToolpathComesWithThePictureGreyedUnderItsMask)
{
    ASSERT_TRUE(document->ImportPhotoFile(WriteFln("portrait.fln", Good()), true, nullptr))
        << (Texts().empty() ? "" : Texts()[0]);
    EXPECT_TRUE(Texts().empty());
    ASSERT_EQ(manager.GetCount(), 1);
    mcToolpath* imported = manager.GetToolpath(0);
    EXPECT_EQ(imported->GetName(), "portrait - P");
    EXPECT_EQ(imported->GetString("ImportedToolpath", "", false), "FLN_Toolpath");
    EXPECT_EQ(imported->GetString("EditingDialog", "", false), "uiImportedToolpathForm");
    EXPECT_EQ(imported->GetDouble("StartDepth", -1, false), 0.0);
    // Both commands are posted once, in this order. The file without toolpath data expects the
    // same two.
    EXPECT_EQ(posted, (std::vector<int>{32918, 33047}));

    kcCadToolpathOutline* outline = OnlyOutline();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->GetToolpathId(0), imported->GetId());
    EXPECT_EQ(imported->GetEntityGroup()->GetGuid(0), outline->GetId());
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);
    ASSERT_TRUE(outline->HasPicture());
    const KorvaneImage& picture = *outline->GetPicture();
    // Under the mask 255 comes out as 250 and 0 as 5. The test with a mask of another size keeps
    // 255, so the change belongs to the masking step.
    EXPECT_EQ(picture.GetPixelColor(1, 1), (utPaletteEntry{250, 250, 250, 0})) << "white";
    EXPECT_EQ(picture.GetPixelColor(2, 1), (utPaletteEntry{5, 5, 5, 0})) << "black";
    EXPECT_EQ(picture.GetPixelColor(0, 0), (utPaletteEntry{0, 255, 0, 0})) << "no data";
    EXPECT_EQ(picture.GetTransColor(), (utPaletteEntry{0, 255, 0, 0}));
    double left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(outline->GetPictureRect(left, top, width, height, nullptr));
    const gePoint3 corner = fileBlock.GetMinCorner();
    // If both corners were equal, the position check below would pass whichever block the import
    // had used.
    ASSERT_NE(corner.x, block.GetMinCorner().x) << "the fixture's blocks lie apart";
    EXPECT_NEAR(left, corner.x, 1e-6) << "the file's material position, not the job's";
    // The picture covers the whole material: its top lies the block's height of 100 above the
    // lower corner, and its width is the block's 200.
    EXPECT_NEAR(top, corner.y + 100.0, 1e-6);
    EXPECT_NEAR(width, 200.0, 1e-6);
}

TEST_F(PhotoFiles, AMaskOfAnotherSizeLeavesThePictureUnmasked)
{
    // Five columns against the picture's four. The mismatch is reported, yet the toolpath and its
    // outline are still imported.
    auto wide = Relief(5, 4, 5, 4, 0, 0, [](int, int) { return 1.0f; });
    ASSERT_TRUE(document->ImportPhotoFile(WriteFln("wide.fln", FlnStreams(fileBlock, photo, *wide, toolpath.get())),
                                          true, nullptr));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Image and mask relief are different sizes!"}));
    ASSERT_NE(OnlyOutline(), nullptr);
    EXPECT_EQ(OnlyOutline()->GetPicture()->GetPixelColor(1, 1), (utPaletteEntry{255, 255, 255, 0}));
    EXPECT_EQ(manager.GetCount(), 1);
}

TEST_F(PhotoFiles, APhotoFileWithoutToolpathDataSaysSoAndSucceeds)
{
    // Unlike a .k3d file without toolpaths, this counts as success: the user is told, nothing is
    // added, and the two commands are still posted.
    ASSERT_TRUE(
        document->ImportPhotoFile(WriteFln("blank.fln", FlnStreams(fileBlock, photo, *mask, nullptr)), true, nullptr));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"NO TOOLPATH"}));
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(OnlyOutline(), nullptr);
    EXPECT_EQ(posted, (std::vector<int>{32918, 33047}));
}

TEST_F(PhotoFiles, DamagedPhotoFilesImportNothing)
{
    const Bytes toolpathBytes = ToolpathPart(toolpath.get(), 7);
    mcMaterialBlock bottom;
    // Zeroed at the bottom while the job is zeroed at the surface, so this block is intact and is
    // refused only by the material check.
    bottom.SetBlock(true, 200, 100, 10, 0, {0, 0}, 2);
    const struct {
        const char* what;
        Streams streams;
    } cases[] = {
        {"no tools stream", Without(Good(), "FotolynData/Tools")},
        {"no material", Without(Good(), "FotolynData/MaterialSize")},
        {"a cut material block", With(Good(), "FotolynData/MaterialSize", Ints({5}))},
        {"no mask", Without(Good(), "ReliefData")},
        {"a mask that is no relief", With(Good(), "ReliefData/LithoRelief", BoundaryPart({{0, 0}, {1, 0}, {1, 1}}))},
        {"no picture", Without(Good(), "ImageData")},
        {"a picture longer than its stream", With(Good(), "ImageData/LithoImage", Ints({13, 100000, 1}))},
        {"no toolpath stream", With(Without(Good(), "ToolpathData"), "ToolpathData/", {})},
        {"a cut toolpath",
         With(Good(), "ToolpathData/Toolpath", Bytes(toolpathBytes.begin(), toolpathBytes.end() - 9))},
        {"zeroed elsewhere", With(Good(), "FotolynData/MaterialSize", BlockForm(bottom))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteFln("damaged.fln", c.streams);
        const Bytes before = FileBytes(path);
        // Only the result, the empty manager and the unchanged file are checked here, not the
        // messages.
        EXPECT_FALSE(document->ImportPhotoFile(path, true, nullptr));
        EXPECT_EQ(manager.GetCount(), 0);
        EXPECT_EQ(FileBytes(path), before);
    }
    // The older names of the mask and the picture are read when the newer ones are missing.
    Streams older = Good();
    // Bound by reference, so the streams are renamed in place and their contents stay as they
    // were.
    for (auto& [name, bytes] : older) {
        if (name == "ReliefData/LithoRelief")
            name = "ReliefData/ImageRelief";
        if (name == "ImageData/LithoImage")
            name = "ImageData/Image";
    }
    EXPECT_TRUE(document->ImportPhotoFile(WriteFln("older.fln", older), true, nullptr));
}

TEST_F(PhotoFiles, TheImportCommandChoosesTheReaderByTheChosenFilesExtension)
{
    std::vector<utOpenFileDialogRequest> requests;
    // Left empty it stands for a cancelled dialog; a path stands for the chosen file.
    std::optional<std::string> answer;
    // The handler captures the locals by reference, so assigning a new answer below changes what
    // the next dialog returns. The handler that was installed before is kept for the end of the
    // test.
    const utOpenFileDialog saved = InstallOpenFileDialog([&](const utOpenFileDialogRequest& request) {
        requests.push_back(request);
        return answer;
    });
    document->OnImportPhotoOrModelFile();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defaultExtension, "fln");
    EXPECT_EQ(requests[0].filter, "Photo|*.fln;*.k3d||");
    EXPECT_EQ(manager.GetCount(), 0) << "cancelled";

    answer = WriteFln("PORTRAIT.FLN", Good());
    document->OnImportPhotoOrModelFile();
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetToolpath(0)->GetString("ImportedToolpath", "", false), "FLN_Toolpath");
    answer = WriteK3d("Model.K3d", K3dStreams(block, *toolpath));
    document->OnImportPhotoOrModelFile();
    EXPECT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetToolpath(1)->GetString("ImportedToolpath", "", false), "K3?_Toolpath");
    // Neither extension matches, so no reader is chosen and nothing is added; the file does not
    // even have to exist.
    answer = Path("picture.png");
    document->OnImportPhotoOrModelFile();
    EXPECT_EQ(manager.GetCount(), 2);
    // The handler refers to this test's locals and must not stay installed after they are gone.
    InstallOpenFileDialog(saved);
}

} // namespace
