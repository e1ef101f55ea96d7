// The job file: the version record and the document's streams byte by byte, saving and loading
// whole jobs, the quirks of older files, the 2D copy of Save As, opening files by kind and the
// numbered error reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/k3dColourSetterMap.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/GridFixtures.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcdFileImporters.h"
#include "document/tests/DocumentFakes.h"
#include "document/uiLayerDeleteDialog.h"
#include "foundation/files/utSSFile.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/tests/ContourFixtures.h"
#include "output/mcSimulationController.h"
#include "output/mcSimulationPostProcessor.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "toolpaths/tests/MillToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace fs = std::filesystem;
using contourtest::Polyline;
using documenttest::FakeGuides;
using documenttest::FakeSnapGrid;
using documenttest::RecordingAppShell;
using documenttest::RecordingCadView;

namespace {

using Bytes = std::vector<uint8_t>;
// Mode for making the compound file, its storages and its streams in WriteJob.
constexpr unsigned kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr unsigned kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
// FillJob and the delete test reset a cloned relief to this value before setting heights, so cells
// outside the set patch keep it.
constexpr float N = 9999999.0f;

// Stream bytes built by hand from the record tables.
struct Record {
    // Grows with each call. The builder methods append and return the record itself, so a stream
    // reads as one chain in field order.
    Bytes bytes;
    Record& Int(int32_t v)
    {
        // Low byte first, shifted as unsigned so that negative values work too: -10 becomes F6 FF
        // FF FF.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Record& Byte(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // The archive's wide text: 0xFF, 0xFFFE, the length as a byte, then UTF-16LE.
    Record& Text(const std::u16string& text)
    {
        // The length is one byte and counts UTF-16 units, not bytes, so this builder is for short
        // texts; 256 units would wrap to a length of 0. "Calvora" takes 4 + 14 = 18 bytes and an
        // empty text takes 4.
        bytes.insert(bytes.end(), {0xFF, 0xFE, 0xFF, uint8_t(text.size())});
        for (char16_t c : text)
            bytes.insert(bytes.end(), {uint8_t(c & 0xFF), uint8_t(c >> 8)});
        return *this;
    }
    Record& Raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// A version record of another program's version, extended (revision 3) unless told otherwise.
Bytes VersionRecord(const std::u16string& core, const std::u16string& product = u"4.514  ", bool extended = true)
{
    // The fields up to the empty text are common to all revisions. What follows depends on the
    // next int, which is either the product code itself or the mark -10.
    Record r;
    r.Int(1).Text(u"Calvora").Text(core).Text(u"May 30 2014").Text(u" ").Text(u"Calvora").Text(u"");
    if (!extended)
        return r.Int(3).bytes;
    // After the mark -10 come the revision (3), the product code (3), the product version and the
    // originating product. With the default arguments the record is 142 bytes, the same size that
    // SerializeVersionInfo writes for "Calvora".
    return r.Int(-10).Int(3).Int(3).Text(product).Text(u"Calvora").bytes;
}

// Every stream of a job file by its path ("VectorData/2dDataV2"), in the order of the table.
using Streams = std::vector<std::pair<std::string, Bytes>>;
// ReadJob walks this list, so it fixes the order that Names() returns and that the tests compare.
// A stream not listed here goes unnoticed by ReadJob; DirectoryEntries looks at the file's whole
// directory instead.
const char* const kJobStreams[] = {
    "VersionData/Version",       "PreviewData/Preview2D_GIF", "PreviewData/Preview3D_PNG", "VectorData/MaterialSize",
    "VectorData/DocumentData",   "VectorData/2dDataV2",       "ModelObjects/ObjectData",   "Toolpaths/ToolpathData",
    "Toolpaths/ToolpathPosData", "Toolpaths/Simulation",
};

// Gives at least one part: "Good" stays whole, "VectorData/2dDataV2" gives two, and
// "ModelObjects/" gives "ModelObjects" and an empty last part, which WriteJob takes to mean a
// storage without a stream.
std::vector<std::string> Split(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    return parts;
}

// Streams that are not in the file are left out of the result rather than reported, so a test sees
// their absence through Find or Names. The open is checked with EXPECT because ASSERT cannot be
// used in a function that returns a value.
Streams ReadJob(const fs::path& path)
{
    Streams streams;
    utSSFile file;
    EXPECT_TRUE(file.Open(path, kRead)) << path;
    for (const char* name : kJobStreams) {
        const std::vector<std::string> parts = Split(name);
        // Every path in kJobStreams has exactly two parts, so parts[0] is the storage and parts[1]
        // the stream.
        bool there = file.OpenStorage(parts[0], kRead);
        CompoundStreamFile stream;
        if (there && file.OpenStream(parts[1], stream, kRead)) {
            Bytes bytes(size_t(stream.GetLength()));
            stream.Read(bytes.data(), bytes.size());
            streams.emplace_back(name, std::move(bytes));
        }
        // Goes back to the root, where the next path's storage is looked up; without it the next
        // name would be sought inside this storage.
        if (there)
            file.CloseStorage();
    }
    return streams;
}

// Builds a compound file from paths of any depth, so that tests can write jobs the program itself
// would not. A failed ASSERT leaves this function alone; the calling test runs on with the file as
// far as it got.
void WriteJob(const fs::path& path, const Streams& streams)
{
    utSSFile file;
    ASSERT_TRUE(file.Create(path, kCreate));
    for (const auto& [name, bytes] : streams) {
        const std::vector<std::string> parts = Split(name);
        // Depth 1 is the root. Every path starts from there, so the storages left open by the path
        // before are closed first.
        while (file.GetStorageDepth() > 1)
            file.CloseStorage();
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            // Opening comes first because several streams share a storage:
            // "VectorData/MaterialSize" creates "VectorData", and "VectorData/DocumentData" then
            // finds it there.
            if (!file.OpenStorage(parts[i], kCreate)) {
                ASSERT_TRUE(file.CreateStorage(parts[i], true, kCreate)) << name;
            }
        }
        if (parts.back().empty())
            continue; // "Storage/" stands for the storage alone
        CompoundStreamFile stream;
        ASSERT_TRUE(file.CreateStream(parts.back(), stream, kCreate)) << name;
        stream.Write(bytes.data(), bytes.size());
        ASSERT_TRUE(stream.Close());
    }
    // Nested storages are closed before the file itself.
    while (file.GetStorageDepth() > 1)
        file.CloseStorage();
    ASSERT_TRUE(file.Close());
}

// The pointer leads into the list passed in, so that list must be a named variable that outlives
// it; a temporary would leave it dangling. Gives null when no stream has the name.
const Bytes* Find(const Streams& streams, const std::string& name)
{
    for (const auto& [n, bytes] : streams)
        if (n == name)
            return &bytes;
    return nullptr;
}

std::vector<std::string> Names(const Streams& streams)
{
    std::vector<std::string> names;
    for (const auto& entry : streams)
        names.push_back(entry.first);
    return names;
}

// Drops the streams whose path starts with prefix. The list is taken by value, so the caller's job
// stays whole for the next case. WriteJob creates storages from the paths it is given, so
// "VectorData" as prefix removes the storage too, while "VectorData/2dDataV2" removes one stream.
Streams Without(Streams streams, const std::string& prefix)
{
    std::erase_if(streams, [&](const auto& entry) { return entry.first.rfind(prefix, 0) == 0; });
    return streams;
}

// The streams with the storage of that name ("Storage/") left empty.
Streams WithEmptyStorage(Streams streams, const std::string& storage)
{
    // The name must end in a slash: that is what makes Split return an empty last part, so that
    // WriteJob creates the storage and stops there. The empty byte list is not written.
    std::erase_if(streams, [&](const auto& entry) { return entry.first.rfind(storage, 0) == 0; });
    streams.emplace_back(storage, Bytes());
    return streams;
}

// Replaces the contents of an existing stream and keeps its place in the order. A name that is not
// in the list changes nothing and gives no error.
Streams With(Streams streams, const std::string& name, Bytes bytes)
{
    for (auto& entry : streams)
        if (entry.first == name)
            entry.second = std::move(bytes);
    return streams;
}

// A file that cannot be opened gives an empty list, so two unreadable files would compare as
// equal; the tests that compare files also check the save or the contents.
Bytes FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Le32(const Bytes& b, size_t at)
{
    // The top byte is made unsigned before its shift, since a byte of 0x80 or more shifted by 24
    // would run into the sign bit of an int. There is no range check: at + 3 must lie inside b.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// The directory entries of a compound file of 512-byte sectors: name, and whether its class id
// and both time stamps are zero.
std::map<std::string, bool> DirectoryEntries(const Bytes& file)
{
    // Reads the directory straight from the bytes rather than through utSSFile, so that the time
    // and class fields can be seen.
    std::map<std::string, bool> entries;
    // Bytes 30 and 31 hold the sector size as a power of two, and 2^9 is 512. For another size the
    // map comes back empty, and the comparison with the expected names then fails.
    if (file.size() < 512 || (file[30] | file[31] << 8) != 9)
        return entries;
    // The header fills the first 512 bytes, so sector 0 starts at 512 and sector 3 at 2048.
    auto offset = [](uint32_t sector) { return 512 + size_t(sector) * 512; };
    auto next = [&](uint32_t sector) {
        // The sector table has 128 entries of 4 bytes in a sector, and the header lists the
        // table's own sectors from byte 76. For sector 200 that is the second listed sector (200 /
        // 128 = 1) and its entry 72. The header has room for 109 such sectors, which covers files
        // up to nearly 7 MB.
        const uint32_t fatSector = Le32(file, 76 + 4 * (sector / 128));
        return Le32(file, offset(fatSector) + 4 * (sector % 128));
    };
    // Byte 48 of the header holds the directory's first sector. Values from 0xFFFFFFFA up are
    // markers such as the end of a chain, not sectors. The guard ends a chain that loops, after 64
    // sectors or 256 entries.
    for (uint32_t sector = Le32(file, 48), guard = 0; sector < 0xFFFFFFFA && guard < 64; sector = next(sector), ++guard)
        for (size_t e = 0; e < 4; ++e) {
            const size_t at = offset(sector) + e * 128;
            // An entry is 128 bytes, and a type byte of 0 marks an unused slot.
            if (at + 128 > file.size() || file[at + 66] == 0)
                continue;
            std::u16string name;
            // Bytes 64 and 65 hold the name's length in bytes with its closing zero, which the "+
            // 2" leaves out: "Version" is stored as 16 bytes and read as 7 units.
            for (size_t i = 0; i + 2 < size_t(file[at + 64] | file[at + 65] << 8); i += 2)
                name.push_back(char16_t(file[at + i] | file[at + i + 1] << 8));
            bool zero = true;
            for (size_t i = 80; i < 96; ++i) // class id
                zero = zero && file[at + i] == 0;
            for (size_t i = 100; i < 116; ++i) // created, modified
                zero = zero && file[at + i] == 0;
            // The map is keyed by the bare name, so entries of the same name in different storages
            // would fall together. The names in a job file differ, and the map returns them
            // sorted.
            entries[Utf16ToUtf8(name)] = zero;
        }
    return entries;
}

// Toolpaths made here share the same moves and differ in name, form and id. FillJob uses two forms
// so that the 2D copy has one toolpath to leave out and one to keep.
std::unique_ptr<mcToolpath> MakeToolpath(const std::string& name, const std::string& form)
{
    testmoves::HandMadeMoves m;
    m.Point(9, {0, 0, 20});
    m.Line(2, {0, 0, 20}, {10, 0, 6});
    m.Line(3, {10, 0, -2}, {20, 0, -2});
    m.Point(10, {0, 0, 20});
    return testmoves::MillToolpath(name, m, form);
}

// The 2D view of a headed save: a small fixed picture.
struct PictureView : RecordingCadView {
    std::unique_ptr<KorvaneImage> CreatePreviewImage(int width) override
    {
        // The widths asked for are kept so that a test can check both how many previews a save
        // draws and at what size.
        widths.push_back(width);
        auto image = std::make_unique<KorvaneImage>(8, 4, 24);
        // Sets one pixel in each column, at row x % 4, so the picture is not of one colour. It has
        // 24 bits a pixel, while the GIF in the job is checked to have 8.
        for (int x = 0; x < 8; ++x)
            image->SetPixelColor(x, x % 4, {200, 10, 10, 0});
        return image;
    }
    std::vector<int> widths;
};

class JobFile : public ::testing::Test {
protected:
    // Must run before a document is made: the tests cast the document's guides and snap grid to
    // these fakes, and a load creates FakeGuides from the stream.
    static void SetUpTestSuite() { documenttest::RegisterDrawingAidFakes(); }
    void SetUp() override
    {
        // FillJob lays the sheets out over this block, and the hooks below hand it to the program,
        // so it must be set before a test body runs.
        block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
        // Messages are compared as whole texts, so the ids the tests meet get short texts of their
        // own. The places marked %s are filled by the program, which shows what it puts into each
        // message.
        SetStringTable({{150, "SAVE"},      {151, "LOAD"},           {277, "BY %s"},     {278, "NEWER"},
                        {314, "Undo"},      {315, "Redo"},           {316, "Undo %s"},   {317, "Redo %s"},
                        {318, "Layer 1"},   {636, "Jobs|*.kjb3d||"}, {662, "CANNOT %s"}, {765, "MISSING %s"},
                        {794, "Old model"}, {855, "MOVE %s|%s|%s"},  {857, "EDITING"},   {961, "EDITING %s"},
                        {963, "2D?"},       {976, "CLIPART"},        {977, "PICTURE"},   {978, "IMPORT"}});
        folder = testsupport::FreshFolder("jobfile");
    }
    void TearDown() override
    {
        // The string table is shared by the whole test program. The first candidate file that
        // loads puts the usual texts back for later tests; if none does, the table is left empty.
        for (const auto& file : StringTableCandidates("ENU"))
            if (LoadStringTableFile(file))
                return;
        SetStringTable({});
    }

    // A job of a contour, a component with its preview, a 3D roughing and a profile toolpath with
    // its preview, over a working relief of about 50,000 cells.
    void FillJob(KorvaneCadDoc& document)
    {
        // The ASSERTs in this function return from it alone, so a test goes on with a partly
        // filled document after a failure here.
        auto layer = std::make_unique<kcCadLayer>("Vectors");
        // Ownership moves to the layer manager on the next line; the plain pointer stays usable
        // for making the layer active and adding the contour.
        kcCadLayer* vectors = layer.get();
        document.GetLayers().AddLayer(std::move(layer), -1);
        document.GetLayers().SetActiveLayer(vectors);
        // The sheets as opening a job lays them out, over the block.
        document.GetLayers().SetSheetLayout({0, 0}, block.GetWidth(), block.GetHeight());
        vectors->AddObject(std::make_unique<kcCadContour>(Polyline({{10, 10}, {60, 10}, {60, 40}, {10, 10}})), false);
        KorvaneModelManager* models = document.GetModelManager();
        ASSERT_TRUE(models->CreateWorkingModel(50000, false, false));
        // A clone has the working relief's size, so the row and column numbers below fit both.
        // Heights go into the clone, and the working relief itself keeps its own.
        std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
        relief->Reset(N);
        // Fills rows 5 to 39 and columns 5 to 59 with heights that rise in steps of 0.5 from 0 to
        // 3 and start again every 7 rows, so that a shifted or swapped row would show in the saved
        // data.
        for (int r = 5; r < 40; ++r)
            for (int c = 5; c < 60; ++c)
                relief->SetHeight(c, r, float(r % 7) * 0.5f);
        ASSERT_TRUE(models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Dome", false, nullptr, true,
                                                   false));
        // The composite is brought up to date before saving; a job without composite heights gets
        // no 3D preview.
        ASSERT_TRUE(models->UpdateCompositeModel(false, false));
        std::unique_ptr<mcToolpath> rough = MakeToolpath("Rough 1", "uiRoughMachineForm");
        std::unique_ptr<mcToolpath> profile = MakeToolpath("Profile 1", "uiProfileMachineForm");
        // The ids are read before the toolpaths move into the manager, since rough and profile are
        // null afterwards. The previews are tied to their toolpaths by these ids.
        const GUID ids[] = {rough->GetId(), profile->GetId()};
        manager.Add(std::move(rough));
        manager.Add(std::move(profile));
        for (const GUID& id : ids) {
            auto outline = std::make_unique<kdContourGroup>();
            outline->AddContour(Polyline({{0, 0}, {5, 5}}));
            ASSERT_TRUE(document.SetToolpathPreview(std::move(outline), id, 0, 6.0, true, false));
        }
    }
    std::string Path(const char* name) const { return (folder / name).string(); }
    // The texts of the message boxes shown since the last Clear, in order. Tests compare the whole
    // list, so an unexpected extra box fails them as well.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.text);
        return texts;
    }
    // Saves a filled job at path and gives its streams.
    Streams SavedJob(const std::string& path)
    {
        // The document ends with this function, while the toolpaths went into the fixture's
        // manager, which the next document in the test shares.
        KorvaneCadDoc document(&manager);
        FillJob(document);
        EXPECT_TRUE(document.SaveJobFile(path, "Calvora", true, false));
        return ReadJob(path);
    }

    // The order of these members matters. They are destroyed from the last to the first, so each
    // hook scope must come after what it refers to: jobHooks after block, handler after boxes,
    // windowHooks after posted and mainWindow, outputHooks after dialogs and dialogAnswer.
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    // Command ids that the program posts to the main window, in order.
    std::vector<int> posted;
    // Its address serves as the main window's handle; the value is not used.
    int mainWindow = 0;
    testsupport::ScopedWindowHooks windowHooks{{[this] { return reinterpret_cast<WindowHandle>(&mainWindow); },
                                                {},
                                                [this](int command) { posted.push_back(command); }}};
    std::vector<utSaveFileDialogRequest> dialogs;
    // What the file dialog returns. No value stands for a cancelled dialog, so a test must set
    // this before a save that asks for a name.
    std::optional<std::string> dialogAnswer;
    testsupport::ScopedOutputHooks outputHooks{{[this](const utSaveFileDialogRequest& request) {
                                                    dialogs.push_back(request);
                                                    return dialogAnswer;
                                                },
                                                {}}};
    RecordingAppShell shell;
    mcToolpathManager manager;
    fs::path folder;
};

// -- The version record and the document's streams

TEST_F(JobFile, VersionStreamOfAFullAndOfA2dJob)
{
    KorvaneCadDoc document(&manager);
    const struct {
        const char* product;
        std::u16string field10;
        // A text costs 4 bytes plus 2 for each unit. The twelve units of "Chamfrel Pro" are five
        // more than those of "Calvora", hence 152 bytes against 142.
        size_t size;
    } cases[] = {{"Calvora", u"Calvora", 142}, {"Chamfrel Pro", u"Chamfrel Pro", 152}};
    for (const auto& c : cases) {
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        kcdVersionRecord unused;
        // When storing, the product given here goes into the last field alone; the product name at
        // the front stays "Calvora" in both cases. The record argument is for loading.
        document.SerializeVersionInfo(ar, unused, c.product);
        const Bytes expected = Record()
                                   .Int(1)
                                   .Text(u"Calvora")
                                   .Text(u"7.514  ")
                                   .Text(u"May 30 2014")
                                   .Text(u" ")
                                   .Text(u"Calvora")
                                   .Text(u"")
                                   .Int(-10)
                                   .Int(3)
                                   .Int(3)
                                   .Text(u"4.514  ")
                                   .Text(c.field10)
                                   .bytes;
        EXPECT_EQ(stream.Bytes().size(), c.size) << c.product;
        EXPECT_EQ(stream.Bytes(), expected) << c.product;
    }
}

TEST_F(JobFile, VersionStreamsOfOlderAndNewerRecords)
{
    KorvaneCadDoc document(&manager);
    // The part that all three cases share, up to the point where the revisions part ways. Its
    // texts differ from the program's own, so a field filled from the running program rather than
    // from the stream would show.
    const Bytes head = Record()
                           .Int(1)
                           .Text(u"Chamfrel")
                           .Text(u"5.901 ")
                           .Text(u"Jan 1 2010")
                           .Text(u" ")
                           .Text(u"Chamfrel")
                           .Text(u"x")
                           .bytes;
    // The int after the head decides the layout. 7 is not the mark, so it is the product code
    // itself. After -10 comes the revision: with 2 the origin is not stored and is taken from the
    // product name, and with 3 it has a text of its own.
    const struct {
        const char* what;
        Bytes bytes;
        std::string productVersion, originating;
        int32_t code;
    } cases[] = {
        {"no mark: the int is the product code", Record().Raw(head).Int(7).bytes, "", "", 7},
        {"revision 2: the product name is the origin", Record().Raw(head).Int(-10).Int(2).Int(5).Text(u"2.1").bytes,
         "2.1", "Chamfrel", 5},
        {"revision 3", Record().Raw(head).Int(-10).Int(3).Int(5).Text(u"2.1").Text(u"Chamfrel Pro").bytes, "2.1",
         "Chamfrel Pro", 5},
    };
    for (const auto& c : cases) {
        MemoryArchiveStream stream(c.bytes);
        Archive ar(stream, Archive::Load);
        kcdVersionRecord record;
        // Filled beforehand to show that a load clears fields its revision does not hold: the
        // record without a mark must give empty texts here, not "stale".
        record.productVersion = record.originatingProduct = "stale";
        document.SerializeVersionInfo(ar, record, {});
        EXPECT_EQ(record.productName, "Chamfrel") << c.what;
        EXPECT_EQ(record.coreVersion, "5.901 ") << c.what;
        EXPECT_EQ(record.buildDate, "Jan 1 2010") << c.what;
        EXPECT_EQ(record.productNameCopy, "Chamfrel") << c.what;
        EXPECT_EQ(record.productVersion, c.productVersion) << c.what;
        EXPECT_EQ(record.originatingProduct, c.originating) << c.what;
        EXPECT_EQ(record.productCode, c.code) << c.what;
        // The layout was read to its last byte; leftover bytes would mean that a field had been
        // skipped.
        EXPECT_EQ(stream.Remaining(), 0u) << c.what;
    }

    Bytes wrong = VersionRecord(u"7.514  ");
    // The low byte of the leading int, so the record's version turns from 1 into 2 and the rest
    // stays valid.
    wrong[0] = 2;
    MemoryArchiveStream stream(wrong);
    Archive ar(stream, Archive::Load);
    kcdVersionRecord record;
    try {
        document.SerializeVersionInfo(ar, record, {});
        ADD_FAILURE() << "version 2 was read";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "KorvaneCadDoc::SerializeVersionInfo - wrong version");
    }
    // Cut anywhere, the record throws rather than reading past its end.
    const Bytes whole = VersionRecord(u"7.514  ");
    // Tries the lengths 0 to 141 of a 142-byte record, so that the end falls once inside or before
    // every int and text.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        MemoryArchiveStream part(Bytes(whole.begin(), whole.begin() + long(cut)));
        Archive in(part, Archive::Load);
        EXPECT_ANY_THROW(document.SerializeVersionInfo(in, record, {})) << cut;
    }
}

TEST_F(JobFile, DocumentDataKeepsWhatOlderVersionsDoNotHold)
{
    // Values put in before the loads make it visible what a stream replaces and what it leaves
    // alone.
    KorvaneCadDoc document(&manager);
    document.GetParameters().SetInt("Kept", 1);
    auto* madeGuides = dynamic_cast<FakeGuides*>(document.GetGuideLineManager());
    auto* madeGrid = dynamic_cast<FakeSnapGrid*>(document.GetSnapGrid());
    ASSERT_TRUE(madeGuides && madeGrid);
    madeGrid->mark = 5;

    // Version 17 as written: 17, a zero byte, a zero int, then the parameters and both objects.
    MemoryArchiveStream written;
    Archive store(written, Archive::Store);
    // DoSerialize gives the version back here, both the one it wrote and the one it read.
    int32_t version = 0;
    document.DoSerialize(store, version);
    EXPECT_EQ(version, 17);
    // These 9 bytes open the stream; the size check before the comparison shows that something
    // follows them and keeps the range within the written bytes.
    const Bytes head = Record().Int(17).Byte(0).Int(0).bytes;
    ASSERT_GT(written.Bytes().size(), head.size());
    EXPECT_EQ(Bytes(written.Bytes().begin(), written.Bytes().begin() + long(head.size())), head);

    // A version 6 stream: the stored parameters and guides (mark 42), no grid.
    utParameterObject stored;
    stored.GetParameters().SetInt("Stored", 2);
    MemoryArchiveStream v6;
    {
        Archive ar(v6, Archive::Store);
        // The same opening as version 17 has, with another version number. The parameters follow,
        // then the guides, and the stream ends where a newer one would have the grid.
        ar << int32_t(6) << uint8_t(0) << int32_t(0);
        stored.ParametersSerialize(ar);
        FakeGuides guides;
        guides.mark = 42;
        ar.WriteObject(&guides);
    }
    {
        Archive ar(v6, Archive::Load);
        document.DoSerialize(ar, version);
    }
    EXPECT_EQ(version, 6);
    // The stored parameters take the place of the document's own and are not merged with them, so
    // "Kept" is gone.
    EXPECT_FALSE(document.GetParameters().Exists("Kept", utParameter::Int));
    EXPECT_EQ(document.GetParameters().GetInt("Stored", 0, false), 2);
    // Fetched from the document again, since the load may have put a new object in place of
    // madeGuides. Mark 42 shows that these are the guides from the stream.
    auto* readGuides = dynamic_cast<FakeGuides*>(document.GetGuideLineManager());
    ASSERT_NE(readGuides, nullptr);
    EXPECT_EQ(readGuides->mark, 42);
    EXPECT_EQ(document.GetSnapGrid(), madeGrid) << "version 6 keeps the grid";

    // Version 3 holds only its version: everything stays.
    MemoryArchiveStream v3(Record().Int(3).bytes);
    Archive ar3(v3, Archive::Load);
    document.DoSerialize(ar3, version);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(document.GetGuideLineManager(), readGuides);
    EXPECT_EQ(document.GetParameters().GetInt("Stored", 0, false), 2);

    // 18 is one above the version written, and 0 and -1 lie below the first. All three are refused
    // by their number, and the message shows that it was not a read error further on.
    for (int32_t bad : {18, 0, -1}) {
        MemoryArchiveStream newer(Record().Int(bad).Byte(0).Int(0).bytes);
        Archive ar(newer, Archive::Load);
        try {
            document.DoSerialize(ar, version);
            ADD_FAILURE() << bad;
        } catch (const SerializeError& e) {
            EXPECT_STREQ(e.what(), "KorvaneCadDoc::DoSerialize - wrong version") << bad;
        }
    }
    MemoryArchiveStream cad(Record().Int(2).bytes);
    Archive arCad(cad, Archive::Load);
    // The drawing is read into a layer manager of its own, apart from the document's layers.
    kcCadLayerManager layers;
    try {
        document.SerializeCadData(arCad, layers);
        ADD_FAILURE() << "2dDataV2 version 2 was read";
    } catch (const SerializeError& e) {
        EXPECT_STREQ(e.what(), "KorvaneCadDoc::SerializeCadData - wrong version");
    }
}

// -- Saving and loading whole jobs

TEST_F(JobFile, AJobWrittenReadAndWrittenAgainGivesTheSameFile)
{
    const std::string first = Path("first.kjb3d"), second = Path("second.kjb3d");
    // The document that saved the first file is gone by now, so the second save can draw on
    // nothing but what the load brought back.
    const Streams saved = SavedJob(first);
    EXPECT_EQ(Names(saved),
              (std::vector<std::string>{"VersionData/Version", "VectorData/MaterialSize", "VectorData/DocumentData",
                                        "VectorData/2dDataV2", "ModelObjects/ObjectData", "Toolpaths/ToolpathData",
                                        "Toolpaths/ToolpathPosData", "Toolpaths/Simulation"}))
        << "a headless save writes no previews";
    // "ObjectData": 2, the model manager, then 16 nil bytes.
    const Bytes& objects = *Find(saved, "ModelObjects/ObjectData");
    ASSERT_GT(objects.size(), 20u);
    EXPECT_EQ(Le32(objects, 0), 2u);
    // An end of 16 zero bytes.
    EXPECT_EQ(Bytes(objects.end() - 16, objects.end()), Bytes(16, 0));

    {
        KorvaneCadDoc document(&manager);
        ASSERT_TRUE(document.OnOpenDocument(first)) << ::testing::PrintToString(Texts());
        EXPECT_EQ(document.GetPathName(), first);
        EXPECT_FALSE(document.IsModified());
        // The same manager took two toolpaths when the first job was filled, so 2 and not 4 shows
        // that the loaded list does not add to it.
        EXPECT_EQ(manager.GetCount(), 2);
        ASSERT_NE(document.GetModelManager(), nullptr);
        EXPECT_NE(document.GetModelManager()->FindTopComponentByName("Dome"), nullptr);
        EXPECT_NE(document.GetLayers().FindLayerByName("Vectors"), nullptr);
        // A load leaves no steps behind: undoing must not lead back to the state before the job
        // was opened.
        EXPECT_EQ(document.GetUndoManager().GetUndoCount(), 0u);
        EXPECT_EQ(document.GetUndoManager().GetRedoCount(), 0u);
        // The order counts. Importing a drawing posts the same commands without 33250, as the test
        // of opening by kind shows.
        EXPECT_EQ(posted, (std::vector<int>{32917, 32922, 32918, 33250, 33047}));
        ASSERT_TRUE(document.SaveJobFile(second, "Calvora", true, false));
    }
    const Streams again = ReadJob(second);
    ASSERT_EQ(Names(again), Names(saved));
    // Compared stream by stream first, so that a failure names the stream. The whole-file
    // comparison after it also covers the directory and the layout of the sectors. EXPECT_TRUE
    // keeps a failure from printing thousands of bytes.
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_TRUE(again[i].second == saved[i].second) << saved[i].first;
    EXPECT_TRUE(FileBytes(second) == FileBytes(first));
    EXPECT_TRUE(boxes.Boxes().empty()) << ::testing::PrintToString(Texts());
}

TEST_F(JobFile, AJobSavedAfterADeleteIsTheJobUndoneAndRedoneToTheSameStep)
{
    // The tree's bounds (the root group's local and world boxes) are stored: a delete leaves them
    // as a redo of it does, so both saves hold the same component tree.
    KorvaneCadDoc document(&manager);
    // FillJob makes "Vectors" the active layer, and so the Dome's preview lands there; the checks
    // below confirm this, because the test depends on the component going with the layer.
    FillJob(document);
    KorvaneModelManager* models = document.GetModelManager();
    kcCadLayer* vectors = document.GetLayers().FindLayerByName("Vectors");
    ASSERT_NE(vectors, nullptr);
    const kcCadObject* preview =
        KorvaneModelManager::FindComponentPreview(models->FindTopComponentByName("Dome"), &document);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->GetLayerId(), vectors->GetId());
    // A second component, whose preview lies on a layer that stays: the tree keeps a box.
    auto kept = std::make_unique<kcCadLayer>("Kept");
    // Made active before it is moved into the manager, since kept is null after the move. The
    // preview of "Plate" then goes to this layer and survives the delete.
    document.GetLayers().SetActiveLayer(kept.get());
    document.GetLayers().AddLayer(std::move(kept), -1);
    std::unique_ptr<cmMeshModel> relief = models->GetWorkingRelief()->Clone(false);
    relief->Reset(N);
    // Rows 60 to 79 and columns 100 to 149 lie wholly outside the Dome's rows 5 to 39 and columns
    // 5 to 59. The box around both components therefore differs from the Plate's own, and bounds
    // left as they were before the delete would show in the bytes.
    for (int r = 60; r < 80; ++r)
        for (int c = 100; c < 150; ++c)
            relief->SetHeight(c, r, 2.0f);
    ASSERT_TRUE(
        models->AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "Plate", false, nullptr, true, false));
    // The layer goes with its objects, the component's preview among them, and so the component.
    testsupport::ScopedModalDialog<uiLayerDeleteDialog> deleteObjects([](uiLayerDeleteDialog& dialog) {
        dialog.SetChoice(uiLayerDeleteDialog::DeleteObjects);
        return IDOK;
    });
    ASSERT_TRUE(document.DeleteLayer(vectors));
    ASSERT_EQ(models->FindTopComponentByName("Dome"), nullptr);
    ASSERT_TRUE(document.SaveJobFile(Path("deleted.kjb3d"), "Calvora", true, true));
    umUndoRedoManager& history = document.GetUndoManager();
    // The count after the delete is the step to return to, since the saved bytes can be compared
    // only for the same state.
    const size_t steps = history.GetUndoCount();
    ASSERT_GT(steps, 0u);
    // Goes back past the delete to the start of the history, so the Dome is expected to exist
    // again. The redo loop then replays every step, the delete last.
    while (history.GetUndoCount() > 0)
        document.OnEditUndo();
    EXPECT_NE(models->FindTopComponentByName("Dome"), nullptr);
    while (history.GetRedoCount() > 0)
        document.OnEditRedo();
    EXPECT_EQ(history.GetUndoCount(), steps);
    ASSERT_TRUE(document.SaveJobFile(Path("redone.kjb3d"), "Calvora", true, true));

    // Both lists stay as named variables because the pointers from Find lead into them.
    const Streams first = ReadJob(Path("deleted.kjb3d")), second = ReadJob(Path("redone.kjb3d"));
    const Bytes* deleted = Find(first, "ModelObjects/ObjectData");
    const Bytes* redone = Find(second, "ModelObjects/ObjectData");
    ASSERT_TRUE(deleted && redone);
    EXPECT_TRUE(*deleted == *redone) << "the delete's save stores other bounds than its redo's";
}

TEST_F(JobFile, DirectoryEntriesCarryNoTimeOrClassAndTwoSavesAreTheSame)
{
    // A view makes this a save with previews; without one, as in the round trip test, neither
    // preview is written.
    PictureView view;
    const std::string a = Path("a.kjb3d"), b = Path("b.kjb3d");
    {
        KorvaneCadDoc document(&manager);
        document.AddView(&view);
        FillJob(document);
        ASSERT_TRUE(document.SaveJobFile(a, "Calvora", true, false));
        ASSERT_TRUE(document.SaveJobFile(b, "Calvora", true, false));
        // The view is declared outside this scope and outlives the document, so it is taken off
        // before the document ends.
        document.RemoveView(&view);
    }
    // One drawing preview for each save, 512 wide.
    EXPECT_EQ(view.widths, (std::vector<int>{512, 512}));
    const Bytes bytes = FileBytes(a);
    EXPECT_TRUE(FileBytes(b) == bytes);
    const std::map<std::string, bool> entries = DirectoryEntries(bytes);
    // Ten streams, five storages and the root make 16 entries. They stand in the map's order, by
    // character code, so "2dDataV2" comes before the letters.
    const std::vector<std::string> expected = {"2dDataV2",   "DocumentData",  "MaterialSize",  "ModelObjects",
                                               "ObjectData", "Preview2D_GIF", "Preview3D_PNG", "PreviewData",
                                               "Root Entry", "Simulation",    "ToolpathData",  "ToolpathPosData",
                                               "Toolpaths",  "VectorData",    "Version",       "VersionData"};
    std::vector<std::string> names;
    for (const auto& [name, zero] : entries) {
        names.push_back(name);
        // A time stamp here would make two saves of the same job differ, which the comparison of a
        // and b above could miss if both fell on the same moment.
        EXPECT_TRUE(zero) << name;
    }
    EXPECT_EQ(names, expected);

    const Streams streams = ReadJob(a);
    const Bytes& gif = *Find(streams, "PreviewData/Preview2D_GIF");
    // 13 bytes are the GIF signature and its screen description, which the next two checks read.
    ASSERT_GT(gif.size(), 13u);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 4), "GIF8");
    // The low three bits of byte 10 hold the size of the colour table less one: 7 means 8 bits, a
    // table of 256 colours.
    EXPECT_EQ((gif[10] & 7) + 1, 8) << "8 bits a pixel";
    const Bytes& png = *Find(streams, "PreviewData/Preview3D_PNG");
    ASSERT_GT(png.size(), 8u);
    // The PNG signature has its letters from the second byte on.
    EXPECT_EQ(png[1], 'P');
}

TEST_F(JobFile, AJobWithoutCompositeHeightsHasTheDrawingPreviewOnly)
{
    PictureView view;
    KorvaneCadDoc document(&manager);
    document.AddView(&view);
    // A working model alone, with no component and no heights, so there is nothing for a 3D
    // preview to show although a view is present.
    ASSERT_TRUE(document.GetModelManager()->CreateWorkingModel(50000, false, false));
    ASSERT_TRUE(document.SaveJobFile(Path("flat.kjb3d"), "Calvora", true, false));
    document.RemoveView(&view);
    const Streams streams = ReadJob(Path("flat.kjb3d"));
    EXPECT_NE(Find(streams, "PreviewData/Preview2D_GIF"), nullptr);
    EXPECT_EQ(Find(streams, "PreviewData/Preview3D_PNG"), nullptr);
}

TEST_F(JobFile, SavingWhileAComponentIsEditedWritesNothing)
{
    // A component without a name gets the message without a place for one, rather than "EDITING"
    // followed by nothing.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {{"Dome", "EDITING Dome"}, {"", "EDITING"}};
    for (const auto& c : cases) {
        KorvaneCadDoc document(&manager);
        FillJob(document);
        KorvaneModelManager* models = document.GetModelManager();
        cmObjectNode* dome = models->FindTopComponentByName("Dome");
        ASSERT_NE(dome, nullptr);
        // Renamed while the pointer is at hand: with an empty name the component could not be
        // found as "Dome" afterwards.
        dome->SetName(c.name);
        ASSERT_TRUE(models->ActivateComponent(dome->GetId(), false));
        ASSERT_NE(models->GetActiveComponentNode(), nullptr);
        boxes.Clear();
        EXPECT_FALSE(document.SaveJobFile(Path("editing.kjb3d"), "Calvora", true, false));
        EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
        // The refusal comes before anything is created, so not even an empty file is left.
        EXPECT_FALSE(fs::exists(Path("editing.kjb3d")));
        // Ends the editing before the document of this case is destroyed.
        models->FinishComponentEditing(false);
    }
}

TEST_F(JobFile, SaveAsA2dJobWritesAFilteredCopyAndLeavesTheJobAsItWas)
{
    KorvaneCadDoc document(&manager);
    FillJob(document);
    // Without a path the dialog's default name comes from the title, as checked below.
    document.SetPathName("");
    document.SetTitle("My job");
    document.SetModifiedFlag(true);
    // The extension .kjb, unlike the default kjb3d, selects the 2D copy and brings up the question
    // "2D?". The answer to it must be queued before the save, since the box is answered while
    // OnFileSaveAs runs.
    const std::string path = Path("flat.kjb");
    dialogAnswer = path;
    boxes.QueueAnswer(IDOK);
    ASSERT_TRUE(document.OnFileSaveAs());

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].defaultExtension, "kjb3d");
    EXPECT_EQ(dialogs[0].defaultName, "My job");
    EXPECT_EQ(dialogs[0].filter, "Jobs|*.kjb3d||");
    EXPECT_EQ(Texts(), std::vector<std::string>{"2D?"});
    // The copy does not become the job's file. Path and title stay, and the job still counts as
    // modified because the job itself has not been saved.
    EXPECT_EQ(document.GetPathName(), "");
    EXPECT_EQ(document.GetTitle(), "My job");
    EXPECT_TRUE(document.IsModified());
    // The copy is made by filters set for the time of the save. One left in place would make the
    // next ordinary save drop objects or toolpaths.
    EXPECT_FALSE(document.GetLayers().GetObjectFilter()) << "the object filter is put back";
    EXPECT_FALSE(manager.GetSaveFilter()) << "the toolpath filter is put back";
    // The last call to the shell, if there was one, is not an entry in the recent files list.
    EXPECT_TRUE(shell.calls.empty() || shell.calls.back().rfind("recent", 0) != 0);

    const Streams streams = ReadJob(path);
    EXPECT_EQ(Find(streams, "ModelObjects/ObjectData"), nullptr);
    MemoryArchiveStream version(*Find(streams, "VersionData/Version"));
    Archive ar(version, Archive::Load);
    kcdVersionRecord record;
    document.SerializeVersionInfo(ar, record, {});
    // The 2D copy names another originating product than the "Calvora" of an ordinary save; this
    // is the last text of the version record.
    EXPECT_EQ(record.originatingProduct, "Chamfrel Pro");

    // Read back into a job of its own: the profile and its preview, the contour, no component.
    mcToolpathManager other;
    {
        kcCadLayerManager layers;
        MemoryArchiveStream cad(*Find(streams, "VectorData/2dDataV2"));
        Archive in(cad, Archive::Load);
        document.SerializeCadData(in, layers);
        int contours = 0, previews = 0, others = 0;
        for (kcCadLayer* layer : layers.GetLayers())
            for (kcCadObject* object : layer->GetObjects()) {
                // Counts by type over all layers. Anything that is neither a contour nor a
                // toolpath preview ends up in others, where a component preview would show.
                if (dynamic_cast<kcCadContour*>(object))
                    ++contours;
                else if (dynamic_cast<kcCadToolpathPreview*>(object))
                    ++previews;
                else
                    ++others;
            }
        EXPECT_EQ(contours, 1);
        EXPECT_EQ(previews, 1) << "the 3D roughing's preview is left out";
        EXPECT_EQ(others, 0) << "no component previews";
    }
    MemoryArchiveStream toolpaths(*Find(streams, "Toolpaths/ToolpathData"));
    Archive in(toolpaths, Archive::Load);
    other.Serialize(in);
    // Of the two toolpaths FillJob adds, the 3D roughing is left out.
    ASSERT_EQ(other.GetCount(), 1);
    EXPECT_EQ(other.GetToolpath(0)->GetName(), "Profile 1");

    // Declining the question writes nothing.
    dialogAnswer = Path("declined.kjb");
    boxes.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(document.OnFileSaveAs());
    EXPECT_FALSE(fs::exists(Path("declined.kjb")));
}

TEST_F(JobFile, SaveGoesToTheJobsOwnFileOrAsksForAName)
{
    KorvaneCadDoc document(&manager);
    // A path with a foreign extension stands for a job that came from an imported drawing.
    document.SetPathName(Path("drawing.dxf"));
    document.SetModifiedFlag(true);
    dialogAnswer = std::nullopt;
    EXPECT_FALSE(document.SaveJob()) << "a job from another kind of file asks for a name";
    ASSERT_EQ(dialogs.size(), 1u);
    // The whole path is proposed again with just its extension changed.
    EXPECT_EQ(dialogs[0].defaultName, Path("drawing.kjb3d"));

    // In capitals, to show that the job's own extension is recognised whatever its case: the
    // second SaveJob below must not ask again.
    dialogAnswer = Path("named.KJB3D");
    ASSERT_TRUE(document.SaveJob());
    EXPECT_EQ(document.GetPathName(), Path("named.KJB3D"));
    EXPECT_EQ(document.GetTitle(), "named.KJB3D");
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(shell.calls.back(), "recent " + Path("named.KJB3D"));
    document.SetModifiedFlag(true);
    ASSERT_TRUE(document.SaveJob()) << "its own file, without a dialog";
    // Still two: the cancelled dialog and the one that gave the name.
    EXPECT_EQ(dialogs.size(), 2u);
    EXPECT_FALSE(document.IsModified());
}

TEST_F(JobFile, AFailedMoveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const std::string path = Path("kept.kjb3d");
    {
        std::ofstream old(path, std::ios::binary);
        old << "the job as it was";
    }
    KorvaneCadDoc document(&manager);
    document.SetModifiedFlag(true);
    std::string temporary;
    // Replaces the step that moves the finished temporary file onto the target. It reports EXDEV
    // without moving anything and notes the temporary name, which the test cannot know beforehand
    // but needs for the expected message.
    AtomicRename saved = InstallAtomicRename([&](const fs::path& from, const fs::path&) {
        temporary = from.string();
        return EXDEV;
    });
    const bool ok = document.SaveJobFile(path, "Calvora", true, false);
    // Put back before the checks, so that no later save in the test program uses the failing move.
    InstallAtomicRename(std::move(saved));

    EXPECT_FALSE(ok);
    // The job has not reached its file, so it must still count as unsaved.
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(Texts(), std::vector<std::string>{"MOVE " + temporary + "|" + path + "|" + std::strerror(EXDEV)});
    const Bytes kept = FileBytes(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the job as it was");
    // Lists the folder rather than looking for the noted name, so a leftover file of any name
    // would fail the test.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"kept.kjb3d"});
}

// -- Loading older and damaged files

TEST_F(JobFile, OlderFilesAndTheirQuirks)
{
    const std::string source = Path("source.kjb3d");
    const Streams saved = SavedJob(source);
    // Data inside "PreviewData", as files of 7.503 may keep it.
    Streams inside;
    for (const auto& [name, bytes] : saved)
        inside.emplace_back(name == "VersionData/Version" ? name : "PreviewData/" + name,
                            name == "VersionData/Version" ? VersionRecord(u"7.503 ") : bytes);
    WriteJob(Path("inside.kjb3d"), inside);
    {
        KorvaneCadDoc document(&manager);
        EXPECT_TRUE(document.LoadJobFile(Path("inside.kjb3d"))) << ::testing::PrintToString(Texts());
        EXPECT_NE(document.GetLayers().FindLayerByName("Vectors"), nullptr);
        EXPECT_EQ(manager.GetCount(), 2);
    }
    // Such a file with "VectorData" in neither place, or with no "PreviewData" either, is not
    // one: the load ends quietly.
    const std::pair<const char*, Streams> notJobs[] = {
        {"neither.kjb3d", Without(inside, "PreviewData/VectorData")},
        {"no-preview-data.kjb3d", Without(inside, "PreviewData/")},
    };
    for (const auto& [name, streams] : notJobs) {
        boxes.Clear();
        WriteJob(Path(name), streams);
        KorvaneCadDoc document(&manager);
        EXPECT_FALSE(document.LoadJobFile(Path(name))) << name;
        // Failure without a message box, unlike the numbered errors that damaged files give.
        EXPECT_EQ(Texts(), std::vector<std::string>{}) << name;
    }

    // Without "DocumentData": a wizard file; toolpaths and components are read, no 2D data.
    boxes.Clear();
    WriteJob(Path("wizard.kjb3d"), Without(saved, "VectorData/DocumentData"));
    {
        KorvaneCadDoc document(&manager);
        EXPECT_TRUE(document.LoadJobFile(Path("wizard.kjb3d")));
        // The load succeeds, yet one box tells the user what kind of file this is.
        EXPECT_EQ(Texts(), std::vector<std::string>{KorvaneCadDoc::kWizardFileMessage});
        EXPECT_TRUE(document.GetLayers().GetLayers().empty());
        EXPECT_EQ(manager.GetCount(), 2);
        EXPECT_NE(document.GetModelManager()->FindTopComponentByName("Dome"), nullptr);
    }
}

TEST_F(JobFile, AWorkingReliefOfFilesBefore5902BecomesAComponent)
{
    // A job whose heights lie in the working relief alone.
    {
        KorvaneCadDoc document(&manager);
        KorvaneModelManager* models = document.GetModelManager();
        ASSERT_TRUE(models->CreateWorkingModel(50000, false, false));
        // Two cells of the working relief get heights and no component is made, which is how this
        // test forms a job of the older kind.
        models->GetWorkingRelief()->SetHeight(20, 20, 3.0f);
        models->GetWorkingRelief()->SetHeight(21, 21, 2.0f);
        ASSERT_TRUE(document.SaveJobFile(Path("old.kjb3d"), "Calvora", true, false));
    }
    const Streams saved = ReadJob(Path("old.kjb3d"));
    // The limit is tested on both sides: 5.901 is converted and 5.902 is not. 4.950 and 7.514 lie
    // further out.
    const struct {
        std::u16string core;
        size_t components;
    } cases[] = {{u"5.901 ", 1}, {u"4.950 ", 1}, {u"5.902 ", 0}, {u"7.514  ", 0}};
    for (const auto& c : cases) {
        // The streams are the same in all four cases apart from the version record, so the number
        // of components can depend on nothing but the stored version.
        WriteJob(Path("versioned.kjb3d"), With(saved, "VersionData/Version", VersionRecord(c.core)));
        KorvaneCadDoc document(&manager);
        ASSERT_TRUE(document.LoadJobFile(Path("versioned.kjb3d")));
        KorvaneModelManager* models = document.GetModelManager();
        std::vector<GUID> ids;
        // The children of the null id are the components at the top of the tree.
        models->GetChildIds(ids, GUID::Null());
        EXPECT_EQ(ids.size(), c.components) << Utf16ToUtf8(c.core);
        // The heights move rather than being copied: once they are a component, the working relief
        // is left transparent. Otherwise they would be present twice.
        EXPECT_EQ(models->GetWorkingRelief()->IsTransparent(), c.components == 1) << Utf16ToUtf8(c.core);
        if (c.components == 1) {
            EXPECT_NE(models->FindTopComponentByName("Old model"), nullptr);
        }
    }
}

TEST_F(JobFile, SimulationSettingsComeFromTheJobButNotTheUsersAnimationChoices)
{
    // These settings are shared by the program and not held by a document. They are set before the
    // save so that the values go into the job's simulation stream.
    mcSimulationController::GetSettings().inlayColour = 0x123456;
    GetSimulationSettings().animate = true;
    GetSimulationSettings().drawTool = true;
    SavedJob(Path("shaded.kjb3d"));

    // Changed after the save, so that the old colour can come back only from the file. The profile
    // now says the opposite of what the job holds for both animation choices.
    mcSimulationController::GetSettings().inlayColour = 0x654321;
    ProfileSetBool("Shading", "AnimateSimulation", false);
    ProfileSetBool("Shading", "DrawTool", false);
    KorvaneCadDoc document(&manager);
    ASSERT_TRUE(document.LoadJobFile(Path("shaded.kjb3d")));
    EXPECT_EQ(mcSimulationController::GetSettings().inlayColour, 0x123456u);
    EXPECT_FALSE(GetSimulationSettings().animate);
    EXPECT_FALSE(GetSimulationSettings().drawTool);
    // The load has not written the job's choice into the user's profile: the default given is
    // true, so false must be the stored value.
    EXPECT_FALSE(ProfileGetBool("Shading", "DrawTool", true));
}

TEST_F(JobFile, DamagedFilesGiveTheirNumberedError)
{
    const std::string source = Path("good.kjb3d");
    const Streams saved = SavedJob(source);
    // Version 18 is one above what DoSerialize accepts.
    const Bytes newerDocument = Record().Int(18).Byte(0).Int(0).bytes;
    const Bytes objects3 = Record().Int(3).bytes;
    // Each case spoils one part of a good job. A stream that is absent and one that cannot be read
    // have codes of their own: 9 and 10 for the toolpath list, 13 and 14 for the simulation, 501
    // and 502 for the object data. A product name too short to be one counts as absent version
    // data, 126663, while a record cut off after its product name gives 2003.
    const struct {
        const char* what;
        Streams streams;
        int code;
    } cases[] = {
        {"no version data", Without(saved, "VersionData"), 126663},
        {"a short product name",
         With(saved, "VersionData/Version",
              Record().Int(1).Text(u"K").Text(u"7.514  ").Text(u"").Text(u" ").Text(u"Kor").Text(u"").Int(3).bytes),
         126663},
        {"a damaged version", With(saved, "VersionData/Version", Record().Int(1).Text(u"Calvora").bytes), 2003},
        {"no vector data", Without(saved, "VectorData"), 2},
        {"a damaged material block", With(saved, "VectorData/MaterialSize", Record().Int(99).bytes), 203},
        {"newer document data", With(saved, "VectorData/DocumentData", newerDocument), 102},
        {"no drawing", Without(saved, "VectorData/2dDataV2"), 3},
        {"a newer drawing", With(saved, "VectorData/2dDataV2", Record().Int(2).bytes), 103},
        {"no toolpath list", Without(saved, "Toolpaths/ToolpathData"), 9},
        {"a damaged toolpath list", With(saved, "Toolpaths/ToolpathData", Record().Int(1000).bytes), 10},
        {"no position data", Without(saved, "Toolpaths/ToolpathPosData"), 11},
        {"no simulation", Without(saved, "Toolpaths/Simulation"), 13},
        {"a damaged simulation", With(saved, "Toolpaths/Simulation", Record().Int(2).bytes), 14},
        {"no object data", WithEmptyStorage(saved, "ModelObjects/"), 501},
        {"newer object data", With(saved, "ModelObjects/ObjectData", objects3), 502},
    };
    for (const auto& c : cases) {
        const std::string path = Path("damaged.kjb3d");
        WriteJob(path, c.streams);
        // Taken before the load and compared afterwards, so that a failing load is shown not to
        // touch the user's file.
        const Bytes before = FileBytes(path);
        boxes.Clear();
        {
            KorvaneCadDoc document(&manager);
            EXPECT_FALSE(document.LoadJobFile(path)) << c.what;
            if (c.code == 502) {
                // After object data that cannot be read the document has no model manager, so code
                // that runs after a failed load must allow for null.
                EXPECT_EQ(document.GetModelManager(), nullptr) << c.what;
            }
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.what << ::testing::PrintToString(Texts());
        // Searched for rather than compared whole, since the message may go on after the code,
        // depending on what the version record says.
        EXPECT_NE(boxes.Boxes()[0].text.find("LOAD\r\n" + path + "\r\nCode " + std::to_string(c.code)),
                  std::string::npos)
            << c.what << ": " << boxes.Boxes()[0].text;
        EXPECT_EQ(FileBytes(path), before) << c.what << ": opening only reads";
        if (c.code == 102) {
            // The box shows just the number. The stream's name and the exception's text are kept
            // here for finding the cause.
            EXPECT_EQ(KorvaneCadDoc::GetLastStreamError(), "DocumentData: KorvaneCadDoc::DoSerialize - wrong version");
        }
    }
}

TEST_F(JobFile, ErrorReportsNameTheFileTheCodeAndANewerProgram)
{
    // Builds a record from the two versions; the product name is "Calvora" throughout, even in the
    // one called empty.
    auto record = [](const char* core, const char* product) {
        kcdVersionRecord r;
        r.productName = "Calvora";
        r.coreVersion = core;
        r.productVersion = product;
        return r;
    };
    const kcdVersionRecord current = record("7.514  ", "4.514  "), older = record("5.901 ", "");
    const kcdVersionRecord newer = record("7.600 ", "4.600 "), major = record("8.0", ""), empty = record("", "");
    // Without a record, or with an empty core version, the text ends at the code. A known version
    // adds a blank line, and one newer than the running program adds who wrote the file. That
    // names product and product version, as in "Calvora 4.600 ", or falls back to the core version
    // "8.0" when the product version is empty.
    const struct {
        const kcdVersionRecord* record;
        unsigned id;
        int code;
        std::string expected;
    } cases[] = {
        {nullptr, 150, 1, "SAVE\r\n/jobs/a.kjb3d\r\nCode 1"},
        {&empty, 151, 102, "LOAD\r\n/jobs/a.kjb3d\r\nCode 102"},
        {&current, 151, 102, "LOAD\r\n/jobs/a.kjb3d\r\nCode 102\r\n\r\n"},
        {&older, 151, 2003, "LOAD\r\n/jobs/a.kjb3d\r\nCode 2003\r\n\r\n"},
        {&newer, 151, 102, "LOAD\r\n/jobs/a.kjb3d\r\nCode 102\r\n\r\nNEWER\r\n\r\nBY Calvora 4.600 \r\n"},
        {&major, 151, 502, "LOAD\r\n/jobs/a.kjb3d\r\nCode 502\r\n\r\nNEWER\r\n\r\nBY 8.0\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KorvaneCadDoc::FormatJobFileError(c.record, c.id, "/jobs/a.kjb3d", c.code), c.expected);

    // A newer file's load error as a user sees it.
    const Streams saved = SavedJob(Path("base.kjb3d"));
    // Two replacements together: a version record from 7.600 and document data that this program
    // refuses. The record is read first, so the failure with code 102 can name the newer program.
    WriteJob(Path("newer.kjb3d"), With(With(saved, "VersionData/Version", VersionRecord(u"7.600 ", u"4.600 ")),
                                       "VectorData/DocumentData", Record().Int(18).bytes));
    boxes.Clear();
    KorvaneCadDoc document(&manager);
    EXPECT_FALSE(document.LoadJobFile(Path("newer.kjb3d")));
    EXPECT_EQ(Texts(), std::vector<std::string>{"LOAD\r\n" + Path("newer.kjb3d") +
                                                "\r\nCode 102\r\n\r\nNEWER\r\n\r\nBY Calvora 4.600 \r\n"});
}

// -- Opening files by kind

TEST_F(JobFile, FilesAreOpenedByTheirOwnExtension)
{
    // Shows which reader was asked for, and that the refused kinds reach neither of them.
    std::vector<std::string> read;
    // Readers that log the file and bring in one rectangle each.
    struct Rectangle : PScriptReader, odaDwgImporter {
        // One type serves both kinds of reader. The two bring different shapes, so the size of the
        // block tells which one was used.
        std::string GetError() const override { return {}; }
        int GetPageCount() const override { return 1; }
        std::unique_ptr<kdContourGroup> TakeContours() override
        {
            auto contours = std::make_unique<kdContourGroup>(true);
            // 100 by 50 with its corner at (10, 20); the first point is repeated to close the
            // outline.
            contours->AddContour(Polyline({{10, 20}, {110, 20}, {110, 70}, {10, 70}, {10, 20}}));
            return contours;
        }
        bool ReadFile(const std::string&, bool, unsigned) override
        {
            auto layer = std::make_unique<kcCadLayer>("Drawing");
            // Its extents are 30 by 40, starting at the origin.
            layer->AddObject(std::make_unique<kcCadContour>(Polyline({{0, 0}, {30, 0}, {30, 40}, {0, 0}})), false);
            return GetLayerManager().AddLayer(std::move(layer), -1);
        }
    };
    // Gives back the readers that were installed before. These lambdas refer to read, a variable
    // of this test, so the old ones must be put back before it ends.
    kcdFileImporters saved = InstallFileImporters({
        [&](const std::string& path, const std::string&) -> std::unique_ptr<PScriptReader> {
            read.push_back("postscript " + path);
            return std::make_unique<Rectangle>();
        },
        [&]() -> std::unique_ptr<odaDwgImporter> {
            read.push_back("dxf");
            return std::make_unique<Rectangle>();
        },
        {},
        {},
    });
    // A folder whose name ends like a PostScript file. A search for the extension anywhere in the
    // path would send the DXF file inside it to the wrong reader.
    fs::create_directories(folder / "X.EPS");
    auto touch = [&](const std::string& name) {
        // The contents do not matter to the fake readers, but the file must exist: "gone.kjb3d"
        // below is not created and gives the MISSING message.
        std::ofstream(folder / name) << "0\nSECTION\n";
        return Path(name.c_str());
    };
    const std::string dxf = touch("X.EPS/drawing.dxf");
    // The names mix capitals and small letters on purpose. DWG files go to the same reader as DXF
    // files, so both log "dxf".
    const struct {
        std::string path;
        bool opens;
        std::vector<std::string> read;
        std::vector<std::string> messages;
    } cases[] = {
        {dxf, true, {"dxf"}, {}},
        {touch("art.Ai"), true, {"postscript " + Path("art.Ai")}, {}},
        {touch("plan.dwg"), true, {"dxf"}, {}},
        {touch("house.skp"), false, {}, {KorvaneCadDoc::kSketchUpMessage}},
        {touch("relief.3DCLIP"), false, {}, {"CLIPART"}},
        {touch("photo.jpeg"), false, {}, {"PICTURE"}},
        {touch("notes.txt"), false, {}, {"CANNOT " + Path("notes.txt")}},
        {Path("gone.kjb3d"), false, {}, {"MISSING " + Path("gone.kjb3d")}},
    };
    for (const auto& c : cases) {
        // Back to a default block, so that the sizes checked below come from this import and not
        // from SetUp or the case before.
        block = mcMaterialBlock();
        read.clear();
        posted.clear();
        boxes.Clear();
        KorvaneCadDoc document(&manager);
        EXPECT_EQ(document.OnOpenDocument(c.path), c.opens) << c.path;
        EXPECT_EQ(read, c.read) << c.path;
        EXPECT_EQ(Texts(), c.messages) << c.path;
        if (c.opens) {
            EXPECT_EQ(posted, (std::vector<int>{32917, 32922, 32918, 33047})) << c.path;
            EXPECT_EQ(document.GetPathName(), c.path);
            EXPECT_FALSE(document.HasDefinedMaterial()) << "the block comes from the imported extents";
            const bool postScript = c.read.front().rfind("postscript", 0) == 0;
            EXPECT_DOUBLE_EQ(block.GetWidth(), postScript ? 100.0 : 30.0) << c.path;
            EXPECT_DOUBLE_EQ(block.GetHeight(), postScript ? 50.0 : 40.0) << c.path;
            // The block sits where the drawing lies, at x = 10 for the PostScript outline, and is
            // not moved to the origin.
            EXPECT_DOUBLE_EQ(block.GetBox().min.x, postScript ? 10.0 : 0.0) << c.path;
        }
    }
    InstallFileImporters(std::move(saved));
    // FillJob lays its sheets out over the block, which the cases above have changed.
    block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);

    // A compound file of an older model kind is imported, never opened.
    const Streams job = SavedJob(Path("model.job"));
    WriteJob(Path("model.k3d"), job);
    boxes.Clear();
    KorvaneCadDoc document(&manager);
    EXPECT_FALSE(document.OnOpenDocument(Path("model.k3d")));
    EXPECT_EQ(Texts(), std::vector<std::string>{"IMPORT"});
}

// The image stream: format code, byte count, encoded bytes. A count beyond the stream is refused
// before anything is read for it, and an image already given is never replaced.
TEST_F(JobFile, ImageStreamIsReadOnlyWhenItsCountFitsTheStream)
{
    KorvaneImage picture(4, 3, 24);
    picture.SetPixelColor(1, 2, {30, 20, 10, 0});
    uint8_t* block = nullptr;
    int32_t size = 0;
    ASSERT_TRUE(picture.Encode(block, size, KorvaneImage::FormatPng));
    // Encode hands over a buffer that must be released with FreeMemory, so the bytes are copied
    // first.
    const Bytes png(block, block + size);
    KorvaneImage::FreeMemory(block);

    const Bytes good = Record().Int(KorvaneImage::FormatPng).Int(size).Raw(png).bytes;
    const Bytes huge = Record().Int(KorvaneImage::FormatPng).Int(0x7FFFFFFF).Raw(png).bytes;
    // One byte more than the stream holds, the smallest count that must be refused.
    const Bytes shortBy1 = Record().Int(KorvaneImage::FormatPng).Int(size + 1).Raw(png).bytes;
    Bytes damaged = good;
    // The two leading ints take 8 bytes, so this is the second byte of the encoded image. The
    // count still fits, so it is the decoding that must fail.
    damaged[8 + 1] ^= 0xFF; // the PNG signature
    // Names without a slash go straight into the root. "Header" ends after the format code and
    // "Empty" has no bytes at all.
    WriteJob(Path("images.fln"), {{"Good", good},
                                  {"Huge", huge},
                                  {"Short", shortBy1},
                                  {"Damaged", damaged},
                                  {"Header", Record().Int(KorvaneImage::FormatPng).bytes},
                                  {"Empty", {}}});
    utSSFile file;
    ASSERT_TRUE(file.Open(Path("images.fln"), kRead));
    KorvaneCadDoc document(&manager);
    // After each refusal the pointer must still be null, so a caller can tell from it that no
    // image came.
    for (const char* name : {"Huge", "Short", "Damaged", "Header", "Empty", "Missing", ""}) {
        std::unique_ptr<KorvaneImage> image;
        EXPECT_FALSE(document.ReadImageStream(file, name, image)) << name;
        EXPECT_EQ(image, nullptr) << name;
    }
    std::unique_ptr<KorvaneImage> image;
    ASSERT_TRUE(document.ReadImageStream(file, "Good", image));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 4);
    EXPECT_EQ(image->GetHeight(), 3);
    // The colour of the one pixel set above, which shows that the picture itself came through and
    // not just its size.
    EXPECT_EQ(image->GetPixelColor(1, 2).green, 20);
    const KorvaneImage* given = image.get();
    // The same stream that was read a moment ago is refused because image is already set, and the
    // object behind the pointer stays the same one.
    EXPECT_FALSE(document.ReadImageStream(file, "Good", image)) << "an image already given";
    EXPECT_EQ(image.get(), given);
}

} // namespace

// A load builds the composite once, from the components it read, with a composite made on the
// spot: it must be the one a full rebuild over the loaded job gives, cell for cell (heights,
// colours, owners), and the edit grids blank at the working relief's size.
TEST_F(JobFile, ALoadsCompositeIsTheOneAFullRebuildGives)
{
    const std::string path = Path("composite.kjb3d");
    std::vector<float> savedHeights;
    {
        KorvaneCadDoc document(&manager);
        FillJob(document);
        KorvaneModelManager* models = document.GetModelManager();
        std::unique_ptr<cmMeshModel> second = models->GetWorkingRelief()->Clone(false);
        // Rows 20 to 59 and columns 30 to 89, with heights from 2 to 6. This overlaps the Dome in
        // rows 20 to 39 and columns 30 to 59, so the composite depends on how the two components
        // are combined and not just on where they lie.
        for (int r = 20; r < 60; ++r)
            for (int c = 30; c < 90; ++c)
                second->SetHeight(c, r, 2.0f + float(c % 5));
        ASSERT_TRUE(models->AddComponentFromRelief(second.get(), cmCombineMode::Add, true, "Boss", false, nullptr, true,
                                                   false));
        ASSERT_TRUE(models->UpdateCompositeModel(false, false));
        // Taken before the save and after the composite was updated, as the standard for what the
        // load has to rebuild.
        savedHeights = gridtest::Cells(*models->GetCompositeRelief());
        ASSERT_TRUE(document.SaveJobFile(path, "Calvora", true, true));
    }
    KorvaneCadDoc loaded(&manager);
    ASSERT_TRUE(loaded.LoadJobFile(path)) << ::testing::PrintToString(Texts());
    KorvaneModelManager* models = loaded.GetModelManager();
    ASSERT_NE(models, nullptr);
    // Copies the map row by row. The later rebuild writes to the same map, so the state after the
    // load has to be held in a vector of its own, like the heights and colours.
    auto owners = [](k3dColourSetterMap& map) {
        std::vector<uint16_t> cells;
        for (int r = 0; r < map.GetHeight(); ++r)
            cells.insert(cells.end(), map.Row(r), map.Row(r) + map.GetWidth());
        return cells;
    };
    const std::vector<float> heights = gridtest::Cells(*models->GetCompositeRelief());
    const std::vector<uint32_t> display = models->GetDisplayTexture()->GetColours();
    const std::vector<uint32_t> base = models->GetBaseTexture()->GetColours();
    const std::vector<uint16_t> owned = owners(*models->GetColourOwnerMap());
    EXPECT_EQ(heights, savedHeights);
    // Some cells must belong to a component; if none did, the comparison of owners at the end
    // would hold without showing anything.
    EXPECT_NE(std::count(owned.begin(), owned.end(), k3dColourSetterMap::NoOwner), std::ptrdiff_t(owned.size()));
    // Cells no component reaches show the material, the plain default colour here.
    ASSERT_EQ(owned.front(), k3dColourSetterMap::NoOwner);
    EXPECT_EQ(display.front(), models->GetDefaultColour());
    EXPECT_EQ(base.front(), models->GetDefaultColour());
    const rlfDrawableRelief* working = models->GetWorkingRelief();
    for (const cmMeshModel* edit : {models->GetEditBaseRelief(), models->GetEditSnapshot()}) {
        ASSERT_NE(edit, nullptr);
        EXPECT_TRUE(edit->SameSize(*working));
        EXPECT_TRUE(edit->IsTransparent());
    }

    // The full rebuild. Since the load built its composite in another way, a difference in the
    // heights, colours or owners below means that the two ways have drifted apart.
    ASSERT_TRUE(models->UpdateCompositeModel(false, false));
    EXPECT_EQ(gridtest::Cells(*models->GetCompositeRelief()), heights);
    EXPECT_EQ(models->GetDisplayTexture()->GetColours(), display);
    EXPECT_EQ(models->GetBaseTexture()->GetColours(), base);
    EXPECT_EQ(owners(*models->GetColourOwnerMap()), owned);
}
