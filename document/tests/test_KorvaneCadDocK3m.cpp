// Older 3D model files (".k3m") imported as components: the packed grid's samples, both layouts
// and the scramble byte, units, the optional storages, the stored versions and damaged lengths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadLayer.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "document/KorvaneCadDoc.h"
#include "document/k3mModelFile.h"
#include "document/tests/K3mFixtures.h"
#include "document/tests/OlderFileJob.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;
using k3mfiles::K3mFile;
using k3mfiles::SmallK3m;

namespace {

// The value a cell without a height gives back; the grid test expects it in column 0, row 1. It
// lies below 2^24, so a float holds it exactly and EXPECT_EQ can compare it.
constexpr float N = 9999999.0f;

// Gives each test a document with one active layer. An imported component puts its preview on that
// layer, so the layer's object count can be compared with the number of components.
class K3mImport : public ::testing::Test {
protected:
    // Besides the test framework, the table tests call this at the start of each case to get an
    // empty document. It does not empty posted, which belongs to job, so the loops clear that
    // themselves.
    void SetUp() override
    {
        folder = testsupport::FreshFolder("k3m");
        // make_unique builds the new document before the assignment destroys the old one, so
        // without this reset two documents would exist at the same time on a repeated SetUp.
        document.reset(); // one job at a time
        document = std::make_unique<KorvaneCadDoc>(&job.manager);
        auto layer = std::make_unique<kcCadLayer>("Models");
        // The raw pointer is taken before ownership moves to the document's layer list. It dies
        // with the document, so each SetUp has to set it again.
        active = layer.get();
        document->GetLayers().AddLayer(std::move(layer), -1);
        document->GetLayers().SetActiveLayer(active);
    }

    // The name may contain a folder, such as "in.k3m/relief.bin", hence the parent directories. A
    // failed write is recorded as a test failure, but the path is still returned.
    std::string Write(const K3mFile& file, const std::string& name = "relief.k3m")
    {
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(k3mfiles::WriteK3mFile(path, file));
        return path.string();
    }
    size_t ComponentCount() { return document->GetModelManager()->GetRoot().GetCount(); }
    // The relief of the only component, named name.
    const cmMeshModel* Relief(const std::string& name)
    {
        cmObjectNode* node = document->GetModelManager()->FindTopComponentByName(name);
        return node ? node->GetMeshModel() : nullptr;
    }

    // Declared before document, so it is destroyed after it: the document is built with a pointer
    // to job.manager.
    documenttest::OlderFileJob job;
    // Bound to a member of job, so it has to stay below job in the declaration order.
    std::vector<int>& posted = job.posted;
    std::unique_ptr<KorvaneCadDoc> document;
    kcCadLayer* active = nullptr;
    fs::path folder;
};

TEST_F(K3mImport, SamplesGiveTheirHeightsAndEitherLayoutPlacesTheGrid)
{
    // Heights (v - 1) / 65000 x range + minimum; the older layout is centred on the origin and
    // leaves the stored origin and Z base aside.
    const float mid = 32500.0f / 65000.0f * 4.0f + 1.0f, quarter = 16250.0f / 65000.0f * 4.0f + 1.0f;
    // The older layout 0 centres a 3 x 2 grid: x = -3 / 2 = -1.5, y = -2 / 2 = -1 and Z base 0.
    // Layout 1 takes the stored 10, 20 and 1.5.
    const struct {
        int layout;
        float x, y, z;
    } cases[] = {{0, -1.5f, -1.0f, 0.0f}, {1, 10.0f, 20.0f, 1.5f}};
    for (const auto& c : cases) {
        // A new document per layout, so "bump" finds the relief of this case and not the one read
        // before.
        SetUp();
        const std::string path = Write(SmallK3m(c.layout), "bump.k3m");
        ASSERT_TRUE(document->ReadK3x_file(path, nullptr, false)) << c.layout << " " << GetLastK3mError();
        EXPECT_EQ(GetLastK3mError(), "");
        const cmMeshModel* relief = Relief("bump");
        ASSERT_NE(relief, nullptr) << c.layout;
        ASSERT_EQ(relief->GetColumns(), 3);
        ASSERT_EQ(relief->GetRows(), 2);
        // Row by row: 1, 5, 3, then no height, 2, 5. Here mid = 0.5 x 4 + 1 = 3 and quarter = 0.25
        // x 4 + 1 = 2, which floats hold exactly.
        const std::vector<float> want = {1.0f, 5.0f, mid, N, quarter, 5.0f};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(relief->Get(i % 3, i / 3), want[size_t(i)]) << c.layout << " cell " << i;
        EXPECT_EQ(relief->GetOriginX(), c.x);
        EXPECT_EQ(relief->GetOriginY(), c.y);
        EXPECT_EQ(relief->GetZBase(), c.z);
        EXPECT_EQ(relief->GetRealWidth(), 3.0f);
        // A successful read posts exactly these two messages, in this order.
        EXPECT_EQ(posted, (std::vector<int>{32918, 33047}));
        EXPECT_TRUE(job.boxes.Boxes().empty());
        // Without this the second case would compare four messages with the expected two.
        posted.clear();
    }
}

TEST_F(K3mImport, TheOlderLayoutIsScrambledWithItsOwnByteAndNoOther)
{
    // Layout 0 reads with 0x5A alone, and layout 1 with 0x00 alone. Each case sets the optional,
    // so it can be dereferenced in the failure text below.
    const struct {
        int layout;
        std::optional<uint8_t> scramble;
        bool reads;
    } cases[] = {{0, 0x5A, true}, {0, 0x00, false}, {0, 0xA5, false}, {1, 0x5A, false}, {1, 0x00, true}};
    // Pins the constant to its literal value, because files already stored depend on it.
    EXPECT_EQ(kK3mScrambleByte, 0x5A);
    for (const auto& c : cases) {
        K3mFile file = SmallK3m(c.layout);
        file.scrambleWith = c.scramble;
        const std::string path = Write(file);
        EXPECT_EQ(document->ReadK3x_file(path, nullptr, false), c.reads) << c.layout << " " << int(*c.scramble);
    }
    // The loop keeps one document, so the two readable cases add up to 2 and the three refused
    // ones must have added nothing.
    EXPECT_EQ(ComponentCount(), 2u);
}

TEST_F(K3mImport, AnInchFileInAMillimetreJobIsScaledInEveryDimension)
{
    K3mFile file = SmallK3m(1);
    // Units 1 marks the file as inches, so lengths, origin, Z base and heights all have to grow by
    // 25.4. A width of 3 becomes 76.2 and a height of 5 becomes 127.
    file.record.units = 1;
    ASSERT_TRUE(document->ReadK3x_file(Write(file, "inch.k3m"), nullptr, false));
    const cmMeshModel* relief = Relief("inch");
    ASSERT_NE(relief, nullptr);
    EXPECT_FLOAT_EQ(relief->GetRealWidth(), 3.0f * 25.4f);
    EXPECT_FLOAT_EQ(relief->GetRealHeight(), 2.0f * 25.4f);
    EXPECT_FLOAT_EQ(relief->GetOriginX(), 10.0f * 25.4f);
    EXPECT_FLOAT_EQ(relief->GetOriginY(), 20.0f * 25.4f);
    EXPECT_FLOAT_EQ(relief->GetZBase(), 1.5f * 25.4f);
    EXPECT_FLOAT_EQ(relief->Get(0, 0), 1.0f * 25.4f);
    EXPECT_FLOAT_EQ(relief->Get(1, 0), 5.0f * 25.4f);
}

TEST_F(K3mImport, StoragesAndVersionsDecideBetweenAComponentNothingAndAFailure)
{
    // Starts from a sound file and applies one change, so each row differs from a readable file in
    // that respect alone.
    auto with = [](auto change) {
        K3mFile file = SmallK3m(1);
        change(file);
        return file;
    };
    // There are three outcomes: a component, a successful read that adds nothing and leaves no
    // error, and a failure whose text starts with the name of the part that failed.
    const struct {
        const char* what;
        K3mFile file;
        bool reads;
        size_t components;
        const char* error;
    } cases[] = {
        {"no position data", SmallK3m(1), true, 1, ""},
        {"position data", with([](K3mFile& f) { f.positionVersion = 1; }), true, 1, ""},
        {"position storage alone", with([](K3mFile& f) { f.positionWithoutStream = true; }), false, 0,
         "Position: missing"},
        {"position version 2", with([](K3mFile& f) { f.positionVersion = 2; }), false, 0,
         "Position: KorvaneCadDoc::ReadK3x_file - wrong position version"},
        {"version 2 record", with([](K3mFile& f) { f.record.version = 2; }), false, 0,
         "Version: ChamfrelWizardDoc::SerializeVersionInfo - wrong version"},
        {"no vector data", with([](K3mFile& f) { f.vectorVersion.reset(); }), true, 0, ""},
        {"vector storage alone", with([](K3mFile& f) { f.boundaryWithoutStream = true; }), false, 0,
         "Boundary: missing"},
        {"vector version 2", with([](K3mFile& f) { f.vectorVersion = 2; }), false, 0,
         "Boundary: KorvaneCadDoc::ReadK3x_file - wrong vector version"},
        {"no boundary group", with([](K3mFile& f) { f.withBoundaryGroup = false; }), true, 0, ""},
        {"no version data", with([](K3mFile& f) { f.withVersion = false; }), true, 0, ""},
        {"no relief data", with([](K3mFile& f) { f.withRelief = false; }), true, 0, ""},
        {"a grid of another size", with([](K3mFile& f) { f.record.columns = 2; }), false, 0,
         "ViewData: the grid does not inflate to its size"},
        {"flat ground at 0 only", with([](K3mFile& f) {
             // Heights then run from 0 to 0.00005, which counts as no relief: the read succeeds
             // without adding a component.
             f.minimum = 0.0f;
             f.range = 0.00005f;
         }),
         true, 0, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        posted.clear();
        EXPECT_EQ(document->ReadK3x_file(Write(c.file), nullptr, false), c.reads) << c.what;
        // Some readable rows follow failed ones and expect an empty text, so the error of an
        // earlier read must not linger.
        EXPECT_EQ(GetLastK3mError(), c.error) << c.what;
        EXPECT_EQ(ComponentCount(), c.components) << c.what;
        EXPECT_EQ(active->GetObjectCount(), c.components) << c.what << ": the preview goes with its component";
        // Failures are reported through the return value and the error text, without a message
        // box.
        EXPECT_TRUE(job.boxes.Boxes().empty()) << c.what;
    }
}

TEST_F(K3mImport, AViewLengthBeyondItsStreamFailsBeforeAnythingIsMade)
{
    // A hostile length, and a grid that claims far more cells than its block could inflate to.
    auto huge = SmallK3m(1);
    huge.viewLength = 0x7FFFFFFF;
    auto negative = SmallK3m(1);
    negative.viewLength = -4;
    auto oneMore = SmallK3m(1);
    // ViewBytes includes the 4 bytes of the length itself, so size - 4 is the longest length that
    // fits and this is one byte too many.
    oneMore.viewLength = int32_t(k3mfiles::ViewBytes(SmallK3m(1)).size() - 4 + 1);
    auto vast = SmallK3m(1);
    // 46000 x 46000 = 2,116,000,000 cells still fits a signed 32-bit integer, so an overflow check
    // on the product alone would not refuse it.
    vast.record.columns = vast.record.rows = 46000;
    for (const K3mFile& file : {huge, negative, oneMore, vast}) {
        EXPECT_FALSE(document->ReadK3x_file(Write(file), nullptr, false));
        // rfind with position 0 tests for a prefix; the rest of the text may differ between the
        // four files.
        EXPECT_EQ(GetLastK3mError().rfind("ViewData: ", 0), 0u) << GetLastK3mError();
    }
    EXPECT_EQ(ComponentCount(), 0u);
}

TEST_F(K3mImport, TheFileNamesOwnExtensionChoosesTheReader)
{
    const K3mFile file = SmallK3m(1);
    // The extension is matched without regard to case. A ".k3m" in a folder name or ahead of
    // another extension does not count, as the next two lines show.
    EXPECT_TRUE(document->ReadK3x_file(Write(file, "Upper.K3M"), nullptr, false));
    EXPECT_FALSE(document->ReadK3x_file(Write(file, "in.k3m/relief.bin"), nullptr, false));
    EXPECT_FALSE(document->ReadK3x_file(Write(file, "relief.k3m.bak"), nullptr, false));
    EXPECT_FALSE(document->ReadK3x_file((folder / "missing.k3m").string(), nullptr, false));
    EXPECT_EQ(ComponentCount(), 1u);
    // The component is named after the file without its extension, with the case kept.
    EXPECT_NE(Relief("Upper"), nullptr);
}

TEST_F(K3mImport, TheComponentIsPreviewedOnTheActiveLayerShownAndSelected)
{
    // Hidden on purpose: the import has to show the active layer again, or the new preview would
    // stay out of sight.
    document->GetLayers().HideLayer(active);
    ASSERT_FALSE(active->IsVisible());
    K3mFile file = SmallK3m(1);
    // Combine 1 gives MergeLowest, and 0, used for the second file below, gives MergeHeighest.
    file.record.combine = 1;
    ASSERT_TRUE(document->ReadK3x_file(Write(file, "picked.k3m"), nullptr, true));
    cmObjectNode* node = document->GetModelManager()->FindTopComponentByName("picked");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetCombineMode(), cmCombineMode::MergeLowest);
    EXPECT_TRUE(active->IsVisible());
    kcCadObject* preview = document->FindComponentPreview(node);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(active->GetObjectCount(), 1u);
    EXPECT_TRUE(preview->IsSelected());
    EXPECT_EQ(document->GetSelection().GetCount(), 1u);

    file.record.combine = 0;
    ASSERT_TRUE(document->ReadK3x_file(Write(file, "other.k3m"), nullptr, false));
    EXPECT_EQ(document->GetModelManager()->FindTopComponentByName("other")->GetCombineMode(),
              cmCombineMode::MergeHeighest);
    EXPECT_EQ(document->GetSelection().GetCount(), 1u) << "without the select flag the selection stays";
}

TEST(K3mVersionRecord, WritesAndReadsEveryFieldInTheTablesOrder)
{
    k3mVersionRecord record = k3mfiles::Record(7, 5, 3.5f, 2.25f, 0);
    record.unused3 = 11;
    record.combine = 1;
    // Units 2 is not metric either, as IsMetric shows after loading.
    record.units = 2;
    MemoryArchiveStream stream;
    Archive store(stream, Archive::Store);
    record.Serialize(store);
    // Version, the text's marker and length, ... : the record's first bytes, then its size.
    const std::vector<uint8_t>& bytes = stream.Bytes();
    // Guards the iterator range below, which would run past the end of a shorter buffer.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{1, 0, 0, 0, 0xFF, 0xFE, 0xFF, 15}));
    // 159 bytes in all. A 34 is a text of 15 characters: 3 marker bytes, 1 length byte and 15 x 2
    // bytes, as "Chamfrel Wizard" takes.
    EXPECT_EQ(bytes.size(), 4 + 34 + 8 + 34 + 34 + 1 + 4 * 6 + 4 * 5);
    // Loading uses the same stream, so it has to go back to the first byte.
    stream.Rewind();
    Archive load(stream, Archive::Load);
    k3mVersionRecord back;
    back.Serialize(load);
    EXPECT_EQ(back.productName, "Chamfrel Wizard");
    EXPECT_EQ(back.columns, 7);
    EXPECT_EQ(back.rows, 5);
    EXPECT_EQ(back.combine, 1);
    EXPECT_TRUE(back.IsOlderLayout());
    EXPECT_FALSE(back.IsMetric());
    EXPECT_EQ(back.height, 2.25f);
    EXPECT_EQ(back.originZ, 1.5f);
}

} // namespace
