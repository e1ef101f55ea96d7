#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "components/cmMeshModel.h"
#include "components/cmMeshModelStream.h"
#include "components/tests/GridFixtures.h"
#include "foundation/files/LzmaCodec.h"
#include "foundation/imaging/utMD5.h"
#include "foundation/tagged/tfInstanceRecords.h"
#include "foundation/tagged/tfNodeProperties.h"
#include "foundation/tagged/tfObjectRecords.h"
#include "foundation/tagged/tfStreamIO.h"
#include "foundation/tagged/tfTaggedRecord.h"
#include "platform/Archive.h"
#include "testsupport/TestEnvironment.h"

using gridtest::Cells;
using gridtest::MakeGrid;
using gridtest::MakeRandomGrid;
using gridtest::N;

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF(Bytes& b, float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Put32(b, u);
}
uint32_t Get32(const Bytes& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
float GetF(const Bytes& b, size_t at)
{
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A write-data header written out field by field.
Bytes Header(uint32_t format, int32_t columns, int32_t rows, uint32_t across = 0, uint32_t down = 0,
             uint32_t marker = 1)
{
    Bytes b;
    Put32(b, format);
    Put32(b, 1);
    Put32(b, static_cast<uint32_t>(columns));
    Put32(b, static_cast<uint32_t>(rows));
    Put32(b, across);
    Put32(b, down);
    for (float f : {float(columns), float(rows), 1.0f, 1.0f, 5.0f, 6.0f, 7.0f, N, N})
        PutF(b, f);
    Put32(b, marker);
    return b;
}

Bytes Stored(cmMeshModel& grid)
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    grid.Serialize(ar);
    return stream.Bytes();
}

// Reads the archive form; the text of the SerializeError thrown, or "" when it read.
std::string Load(cmMeshModel& grid, Bytes bytes)
{
    MemoryArchiveStream stream(std::move(bytes));
    Archive ar(stream, Archive::Load);
    try {
        grid.Serialize(ar);
    } catch (const SerializeError& e) {
        return e.what();
    }
    return "";
}

std::string Md5(const cmMeshModel& grid) { return utMD5().DigestOfGrid(grid); }

Bytes Zip(const Bytes& raw)
{
    uLongf size = compressBound(raw.size());
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), raw.size()), Z_OK);
    out.resize(size);
    return out;
}

} // namespace

TEST(cmMeshModelStorage, WriteDataIsTheHeaderAndTheHeights)
{
    auto grid = MakeGrid(3, 2, {1, 2, 3, 4, N, 6});
    grid->SetRealSize(1.5f, 3.0f);
    grid->SetOrigin(-1.0f, 2.0f, 0.25f);
    ASSERT_EQ(grid->GetWriteData(nullptr), 88u);
    Bytes data(88);
    EXPECT_EQ(grid->GetWriteData(data.data()), 88u);
    const uint32_t words[6] = {2, 1, 3, 2, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Get32(data, 4 * i), words[i]) << i;
    const float fields[9] = {1.5f, 3.0f, 0.5f, 1.5f, -1.0f, 2.0f, 0.25f, N, N};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(GetF(data, 24 + 4 * i), fields[i]) << i;
    EXPECT_EQ(Get32(data, 60), 1u);
    EXPECT_EQ(GetF(data, 64 + 4 * 4), N);
    EXPECT_EQ(GetF(data, 64 + 4 * 5), 6.0f);

    cmMeshModel back;
    ASSERT_TRUE(back.FromWriteData(data.data(), data.size()));
    EXPECT_EQ(Cells(back), Cells(*grid));
    EXPECT_EQ(back.GetCellSizeY(), 1.5f);
    EXPECT_EQ(back.GetZBase(), 0.25f);
}

TEST(cmMeshModelStorage, ArchiveFormIsLzmaPackedAndReadsBackCellForCell)
{
    auto grid = MakeGrid(3, 2, {1, 2, 3, 4, N, 6});
    const Bytes b = Stored(*grid);
    ASSERT_GE(b.size(), 21u);
    EXPECT_EQ(Get32(b, 0), 0u);  // compressed
    EXPECT_EQ(Get32(b, 4), 88u); // raw size
    EXPECT_EQ(Get32(b, 8), 5u);
    // lc 3, lp 0, pb 2 in the first byte, then the 1 MiB dictionary.
    EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 17), (Bytes{0x5D, 0x00, 0x00, 0x10, 0x00}));
    const uint32_t stored = Get32(b, 17);
    ASSERT_EQ(b.size(), 21u + stored);
    Bytes raw;
    ASSERT_EQ(LzmaUncompress(raw, 88, b.data() + 21, stored, b.data() + 12, 5), 0);
    Bytes expected(88);
    grid->GetWriteData(expected.data());
    // Storing validated the grid first: the write data carries the true range.
    std::memcpy(expected.data() + 52, "\0\0\x80\x3f\0\0\xc0\x40", 8); // 1.0f, 6.0f
    EXPECT_EQ(raw, expected);

    // A larger grid round trip, identical cell for cell.
    auto big = MakeRandomGrid(257, 129, 7);
    big->SetOrigin(3.5f, -2.0f, 11.0f);
    cmMeshModel back;
    ASSERT_EQ(Load(back, Stored(*big)), "");
    EXPECT_EQ(Md5(back), Md5(*big));
    EXPECT_EQ(back.GetOriginX(), 3.5f);
    EXPECT_EQ(back.GetZBase(), 11.0f);
}

// The packer reads the header and the cells where they lie; the stream must be the one-call
// encoder's stream of the joined write data, for a grid larger than the encoder's dictionary and
// for one without cells.
TEST(cmMeshModelStorage, PackingTheCellsInPlaceGivesTheStreamOfTheJoinedWriteData)
{
    auto large = MakeRandomGrid(700, 500, 11);
    for (int r = 250; r < 500; ++r)
        for (int c = 0; c < 700; ++c)
            large->SetHeight(c, r, float((c - 350) * (c - 350) + (r - 375) * (r - 375)) / 1000.0f);
    cmMeshModel empty;
    for (const cmMeshModel* grid : std::vector<const cmMeshModel*>{large.get(), &empty}) {
        Bytes raw(grid->GetWriteData(nullptr));
        grid->GetWriteData(raw.data());
        Bytes expected(2 * raw.size() + 64);
        uint8_t props[LzmaPropsSize] = {};
        size_t size = expected.size(), propsSize = LzmaPropsSize;
        ASSERT_EQ(LzmaCompress(expected.data(), &size, raw.data(), raw.size(), props, &propsSize, 5, 0x100000, 3, 0, 2,
                               32, 2),
                  0);
        expected.resize(size);

        cmPackedHeights pack;
        ASSERT_TRUE(grid->WriteToArchive(pack));
        EXPECT_TRUE(pack.compressed);
        EXPECT_EQ(pack.rawSize, raw.size());
        EXPECT_EQ(pack.storedSize, expected.size());
        EXPECT_EQ(pack.bytes, expected);
        EXPECT_EQ(Bytes(pack.props, pack.props + 5), Bytes(props, props + 5));
        if (grid == large.get()) {
            cmMeshModel back;
            std::string error;
            ASSERT_TRUE(back.InitialiseFromWriteData(pack, error)) << error;
            EXPECT_EQ(Md5(back), Md5(*large));
        }
    }
}

int FailingPacker(uint8_t*, size_t*, const LzmaPiece*, size_t, uint8_t*, size_t*, int, unsigned, int, int, int, int,
                  int)
{
    return 2;
}

TEST(cmMeshModelStorage, AFailedPackingKeepsTheWriteDataUncompressed)
{
    auto grid = MakeRandomGrid(40, 30, 5);
    const LzmaPiecesCompressor before = cmMeshModel::SetCompressor(&FailingPacker);
    testsupport::Messages().Clear();
    cmPackedHeights pack;
    const bool packed = grid->WriteToArchive(pack);
    cmMeshModel::SetCompressor(before);
    ASSERT_TRUE(packed);
    EXPECT_FALSE(pack.compressed);
    Bytes raw(grid->GetWriteData(nullptr));
    grid->GetWriteData(raw.data());
    EXPECT_EQ(pack.bytes, raw);
    EXPECT_EQ(pack.storedSize, raw.size());
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_NE(testsupport::Messages().Boxes()[0].text.find("writing uncompressed"), std::string::npos);
}

// The archive form writes the encoder's output from its own buffer and, when the encoder fails,
// the raw write data after the box: either way the bytes are the packed form's behind its sizes.
TEST(cmMeshModelStorage, TheArchiveFormHoldsThePackedForm)
{
    auto grid = MakeRandomGrid(40, 30, 5);
    grid->CheckValid(); // as storing does first: it sets the range the header holds
    for (const LzmaPiecesCompressor compressor : {&LzmaCompressPieces, &FailingPacker}) {
        const LzmaPiecesCompressor before = cmMeshModel::SetCompressor(compressor);
        testsupport::Messages().Clear();
        cmPackedHeights pack;
        ASSERT_TRUE(grid->WriteToArchive(pack));
        const Bytes stored = Stored(*grid);
        cmMeshModel::SetCompressor(before);
        Bytes expected;
        if (pack.compressed) {
            Put32(expected, 0);
            Put32(expected, pack.rawSize);
            Put32(expected, LzmaPropsSize);
            expected.insert(expected.end(), pack.props, pack.props + LzmaPropsSize);
            Put32(expected, pack.storedSize);
        } else {
            Put32(expected, pack.rawSize);
        }
        expected.insert(expected.end(), pack.bytes.begin(), pack.bytes.begin() + pack.storedSize);
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(pack.compressed, compressor == &LzmaCompressPieces);
        // One box from each form when the encoder fails, none when it packs.
        EXPECT_EQ(testsupport::Messages().Boxes().size(), pack.compressed ? 0u : 2u);
        cmMeshModel back;
        ASSERT_EQ(Load(back, stored), "");
        EXPECT_EQ(Md5(back), Md5(*grid));
    }
}

TEST(cmMeshModelStorage, UncompressedArchiveFormReads)
{
    auto grid = MakeGrid(3, 2, {1, 2, 3, 4, N, 6});
    Bytes b;
    Put32(b, 88);
    b.resize(4 + 88);
    grid->GetWriteData(b.data() + 4);
    cmMeshModel back;
    ASSERT_EQ(Load(back, b), "");
    EXPECT_EQ(Cells(back), Cells(*grid));
}

TEST(cmMeshModelStorage, ReadingRecomputesANaNRangeAndKeepsTheSizeOfAGridWithHeights)
{
    auto grid = MakeGrid(2, 1, {2.0f, 3.0f});
    Bytes data(72);
    grid->GetWriteData(data.data());
    const float nan = std::nanf("");
    std::memcpy(data.data() + 52, &nan, 4);
    cmMeshModel back;
    ASSERT_TRUE(back.FromWriteData(data.data(), data.size()));
    float lo, hi;
    ASSERT_TRUE(back.GetMinMaxZ(lo, hi));
    EXPECT_EQ(lo, 0.0f); // recomputed, not read
    EXPECT_EQ(hi, 3.0f);

    auto other = MakeGrid(3, 1, {7, 8, 9});
    std::string why;
    EXPECT_FALSE(other->FromWriteData(data.data(), data.size(), &why));
    EXPECT_EQ(why, "cmMeshModel::FromWriteData - the data is of another grid size");
    EXPECT_EQ(Cells(*other), (std::vector<float>{7, 8, 9}));
    auto same = MakeGrid(2, 1, {7, 8});
    ASSERT_TRUE(same->FromWriteData(data.data(), data.size()));
    EXPECT_EQ(Cells(*same), (std::vector<float>{2, 3}));
}

TEST(cmMeshModelStorage, DamagedWriteDataIsRefusedWithItsReason)
{
    struct Case {
        const char* name;
        Bytes data;
        const char* why;
    };
    Bytes good = Header(2, 2, 1);
    PutF(good, 1.0f);
    PutF(good, 2.0f);
    auto with = [&](size_t at, uint32_t v, Bytes b) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    auto withSize = [&](uint32_t columns, uint32_t rows) { return with(8, columns, with(12, rows, good)); };
    const Case cases[] = {
        {"header cut at 50", Bytes(good.begin(), good.begin() + 50), "the data is shorter than its header"},
        {"header cut at 63", Bytes(good.begin(), good.begin() + 63), "the data is shorter than its header"},
        {"heights cut", Bytes(good.begin(), good.end() - 1), "the data is shorter than its heights"},
        {"format 3", with(0, 3, good), "unknown data format"},
        {"count 2", with(4, 2, good), "the data does not hold one grid"},
        {"no columns", withSize(0, 1), "invalid grid size"},
        {"negative rows", withSize(2, 0xFFFFFFFF), "invalid grid size"},
        {"2^32 cells", withSize(65536, 65536), "invalid grid size"},
        // 2^30 - 1 cells: 64 + 4 x cells is 60 in 32 bits, which the 72 bytes would pass.
        {"size beyond 32 bits", withSize(32767, 32769), "the data is shorter than its heights"},
    };
    for (const Case& c : cases) {
        cmMeshModel grid;
        std::string why;
        const Bytes& data = c.data;
        EXPECT_FALSE(grid.FromWriteData(data.data(), data.size(), &why)) << c.name;
        EXPECT_EQ(why, std::string("cmMeshModel::FromWriteData - ") + c.why) << c.name;
        EXPECT_TRUE(grid.IsEmpty()) << c.name;
    }
    cmMeshModel grid;
    EXPECT_FALSE(grid.FromWriteData(nullptr, 100));
}

TEST(cmMeshModelStorage, TiledFormatOneFillsTilesAndSkipsCellsBeyondTheGrid)
{
    // 20 x 18 cells in 2 x 2 tiles: one flat tile, three full ones; the right and top tiles stick
    // out of the grid.
    Bytes b = Header(1, 20, 18, 2, 2, 16);
    Put32(b, 4);
    Put32(b, 15);
    b.push_back(1);
    PutF(b, 2.5f);
    for (int t = 1; t < 4; ++t) {
        b.push_back(2);
        for (int i = 0; i < 256; ++i)
            PutF(b, float(1000 * t + i)); // row i / 16, column i % 16 of the tile
    }
    cmMeshModel grid;
    ASSERT_TRUE(grid.FromWriteData(b.data(), b.size()));
    EXPECT_EQ(grid.Get(0, 0), 2.5f);
    EXPECT_EQ(grid.Get(15, 15), 2.5f);
    EXPECT_EQ(grid.Get(16, 0), 1000.0f);
    EXPECT_EQ(grid.Get(19, 3), 1000.0f + 3 * 16 + 3);
    EXPECT_EQ(grid.Get(2, 17), 2000.0f + 16 + 2);
    EXPECT_EQ(grid.Get(19, 17), 3000.0f + 16 + 3);
    EXPECT_EQ(grid.GetOriginX(), 5.0f);

    Bytes badKind = b;
    badKind[72 + 5] = 3;
    cmMeshModel refused;
    std::string why;
    EXPECT_FALSE(refused.FromWriteData(badKind.data(), badKind.size(), &why));
    EXPECT_EQ(why, "cmMeshModel::FromWriteData - unknown tile kind");
    Bytes cut(b.begin(), b.end() - 1);
    EXPECT_FALSE(refused.FromWriteData(cut.data(), cut.size(), &why));
    EXPECT_EQ(why, "cmMeshModel::FromWriteData - the tiled data ends early");
    Bytes badTile = b;
    badTile[60] = 8;
    EXPECT_FALSE(refused.FromWriteData(badTile.data(), badTile.size(), &why));
    EXPECT_EQ(why, "cmMeshModel::FromWriteData - invalid tiled data header");
    EXPECT_TRUE(refused.IsEmpty());
}

namespace {
int DamagedDecoder(uint8_t*, size_t, LzmaBlock& rest, size_t, const uint8_t*, size_t, const uint8_t*, size_t)
{
    rest.size = 0;
    return 1;
}
} // namespace

// Packed heights decode straight into a new grid's cells; a grid that has heights keeps its
// memory; the tiled format and a failing decoder take their own ways to the same results.
TEST(cmMeshModelStorage, PackedHeightsReadAsTheWriteDataDoes)
{
    auto big = MakeRandomGrid(257, 129, 11);
    big->SetOrigin(1.5f, 2.5f, -3.0f);
    cmPackedHeights pack;
    ASSERT_TRUE(big->WriteToArchive(pack));
    ASSERT_TRUE(pack.compressed);
    std::string why;
    cmMeshModel fresh;
    ASSERT_TRUE(fresh.InitialiseFromWriteData(pack, why)) << why;
    EXPECT_EQ(Md5(fresh), Md5(*big));
    EXPECT_EQ(fresh.GetColumns(), 257);
    EXPECT_EQ(fresh.GetOriginY(), 2.5f);
    EXPECT_EQ(fresh.GetZBase(), -3.0f);
    auto held = MakeRandomGrid(257, 129, 12);
    const float* memory = held->GetData();
    ASSERT_TRUE(held->InitialiseFromWriteData(pack, why)) << why;
    EXPECT_EQ(held->GetData(), memory);
    EXPECT_EQ(Md5(*held), Md5(*big));

    // 20 x 18 cells in one flat tile of 16 x 16 and three more flat ones.
    Bytes tiled = Header(1, 20, 18, 2, 2, 16);
    Put32(tiled, 4);
    Put32(tiled, 15);
    for (float f : {2.5f, 3.5f, 4.5f, 5.5f}) {
        tiled.push_back(1);
        PutF(tiled, f);
    }
    cmMeshModel plain;
    ASSERT_TRUE(plain.FromWriteData(tiled.data(), tiled.size()));
    cmPackedHeights tiledPack;
    tiledPack.bytes.resize(tiled.size() * 2 + 64);
    size_t packedSize = tiledPack.bytes.size(), propsSize = LzmaPropsSize;
    ASSERT_EQ(LzmaCompress(tiledPack.bytes.data(), &packedSize, tiled.data(), tiled.size(), tiledPack.props, &propsSize,
                           5, 1 << 20, 3, 0, 2, 32, 2),
              0);
    tiledPack.storedSize = uint32_t(packedSize);
    tiledPack.rawSize = uint32_t(tiled.size());
    tiledPack.compressed = true;
    cmMeshModel unpacked;
    ASSERT_TRUE(unpacked.InitialiseFromWriteData(tiledPack, why)) << why;
    EXPECT_EQ(Cells(unpacked), Cells(plain));
    EXPECT_EQ(unpacked.Get(19, 17), 5.5f);

    const LzmaHeadDecompressor before = cmMeshModel::SetDecompressor(&DamagedDecoder);
    cmMeshModel refused;
    EXPECT_FALSE(refused.InitialiseFromWriteData(pack, why));
    cmMeshModel::SetDecompressor(before);
    EXPECT_EQ(why, "cmMeshModel::InitialiseFromWriteData - LZMA error in data");
    EXPECT_TRUE(refused.IsEmpty());
}

TEST(cmMeshModelStorage, TiledDataWhoseTilesDoNotCoverTheGridIsRefusedBeforeAllocating)
{
    // A 42-byte archive record of 32767 x 32767 cells in no tiles: the cells were allocated and
    // cleared, 4 GB for a grid the data could never fill.
    std::ifstream file(std::string(CALVORA_TESTDATA) + "/grids/tiled-grid-with-no-tiles.bin", std::ios::binary);
    ASSERT_TRUE(file);
    const Bytes record((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(record.size(), 42u);
    cmMeshModel fixture;
    EXPECT_EQ(Load(fixture, record), "cmMeshModel::FromWriteData - invalid tiled data header");
    EXPECT_TRUE(fixture.IsEmpty());

    // 20 x 18 cells take 2 x 2 tiles; more are read and skipped beyond the grid.
    const struct {
        uint32_t across, down;
        bool reads;
    } cases[] = {{2, 2, true}, {3, 2, true}, {2, 3, true}, {1, 2, false}, {2, 1, false}, {0, 0, false}, {4, 0, false}};
    for (const auto& c : cases) {
        Bytes b = Header(1, 20, 18, c.across, c.down, 16);
        Put32(b, 4);
        Put32(b, 15);
        for (uint32_t t = 0; t < std::max(1u, c.across * c.down); ++t) {
            b.push_back(1);
            PutF(b, float(t));
        }
        cmMeshModel grid;
        std::string why;
        EXPECT_EQ(grid.FromWriteData(b.data(), b.size(), &why), c.reads) << c.across << " x " << c.down;
        EXPECT_EQ(why, c.reads ? "" : "cmMeshModel::FromWriteData - invalid tiled data header");
        EXPECT_EQ(grid.IsEmpty(), !c.reads);
    }
}

TEST(cmMeshModelStorage, DamagedArchiveFormsFailWithTheirText)
{
    auto grid = MakeRandomGrid(40, 30, 3);
    const Bytes good = Stored(*grid);
    // Cut at every byte: an end-of-file error or the class's own text, never a crash.
    for (size_t n = 0; n < good.size(); n += (n < 40 ? 1 : 97)) {
        cmMeshModel back;
        MemoryArchiveStream stream(Bytes(good.begin(), good.begin() + n));
        Archive ar(stream, Archive::Load);
        EXPECT_ANY_THROW(back.Serialize(ar)) << n;
    }

    cmMeshModel back;
    Bytes props = good;
    props[8] = 6;
    EXPECT_EQ(Load(back, props), "cmMeshModel::ReadFromArchive - LZMA properties are not 5 bytes");

    // A raw size beyond what the stream decodes to: checked against what LZMA produced.
    Bytes longer = good;
    longer[4] += 4;
    EXPECT_EQ(Load(back, longer), "cmMeshModel::InitialiseFromWriteData - LZMA data ends before the stored size");
    // A raw size short of the data: the header decodes, the heights are missing.
    Bytes shorter = good;
    std::memcpy(shorter.data() + 4, "\x40\0\0\0", 4);
    EXPECT_EQ(Load(back, shorter), "cmMeshModel::FromWriteData - the data is shorter than its heights");

    Bytes damaged = good;
    for (size_t i = 30; i < damaged.size(); i += 7)
        damaged[i] ^= 0x5A;
    const std::string text = Load(back, damaged);
    EXPECT_TRUE(text.rfind("cmMeshModel::", 0) == 0) << text;
    EXPECT_TRUE(back.IsEmpty());

    // A stored size far beyond the stream fails at the stream's end.
    Bytes huge = good;
    std::memcpy(huge.data() + 17, "\xf0\xff\xff\xff", 4);
    MemoryArchiveStream stream(huge);
    Archive ar(stream, Archive::Load);
    EXPECT_THROW(back.Serialize(ar), ArchiveError);

    Bytes empty;
    Put32(empty, 0);
    Put32(empty, 88);
    Put32(empty, 5);
    empty.insert(empty.end(), {0x5D, 0, 0, 0x10, 0});
    Put32(empty, 0);
    EXPECT_EQ(Load(back, empty), "cmMeshModel::InitialiseFromWriteData - Invalid data passed in");

    Bytes cutShort = empty;
    cutShort[17] = 1;
    cutShort.push_back(0x00);
    EXPECT_EQ(Load(back, cutShort), "cmMeshModel::InitialiseFromWriteData - LZMA data ends before the stored size");
    Bytes badProps = cutShort;
    badProps[12] = 0xFF; // lc, lp and pb beyond their ranges
    EXPECT_EQ(Load(back, badProps), "cmMeshModel::InitialiseFromWriteData - LZMA unknown return value");
}

TEST(cmMeshModelStorage, TaggedStreamFormRoundTripsAndRefusesNewerVersions)
{
    auto grid = MakeRandomGrid(33, 17, 5);
    cmPackedHeights pack;
    ASSERT_TRUE(grid->WriteToArchive(pack));
    EXPECT_TRUE(pack.compressed);
    tfMemoryIO out;
    ASSERT_EQ(grid->WriteToStream(pack, &out), tfOK);
    const Bytes b = out.Bytes();
    ASSERT_EQ(b.size(), cmMeshModel::GetStreamSize(pack));
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(Get32(b, 2), pack.storedSize);
    EXPECT_EQ(b[6], 1);
    EXPECT_EQ(Get32(b, 7), 64u + 4 * 33 * 17);
    EXPECT_EQ(Bytes(b.begin() + 11, b.begin() + 16), Bytes(pack.props, pack.props + 5));
    EXPECT_EQ(Bytes(b.begin() + 16, b.end()), pack.bytes);

    cmMeshModel back;
    tfMemoryIO in(b);
    ASSERT_EQ(back.ReadFromStream(&in), tfOK);
    EXPECT_EQ(Md5(back), Md5(*grid));

    Bytes newer = b;
    newer[0] = 2;
    tfMemoryIO newerIn(newer);
    EXPECT_EQ(back.ReadFromStream(&newerIn), tfErrVersion);
    EXPECT_EQ(newerIn.Position(), 2u); // nothing more read
    EXPECT_EQ(back.ReadFromStream(nullptr), tfErrNoStream);
    EXPECT_EQ(grid->WriteToStream(pack, nullptr), tfErrNoStream);

    // A stored size beyond the stream is a read failure before anything is reserved.
    Bytes beyond = b;
    std::memcpy(beyond.data() + 2, "\0\0\0\x7f", 4);
    tfMemoryIO beyondIn(beyond);
    EXPECT_EQ(back.ReadFromStream(&beyondIn), tfErrRead);
    tfMemoryIO cut(Bytes(b.begin(), b.begin() + 14));
    EXPECT_EQ(back.ReadFromStream(&cut), tfErrRead);

    // Bad data itself: the error box and a read failure.
    auto& messages = testsupport::Messages();
    messages.Clear();
    Bytes bad = b;
    std::memcpy(bad.data() + 7, "\0\x10\0\0", 4);
    tfMemoryIO badIn(bad);
    EXPECT_EQ(back.ReadFromStream(&badIn), tfErrRead);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text,
              "ERROR: cmMeshModel::InitialiseFromWriteData - LZMA data ends before the stored size");
    messages.Clear();
}

TEST(cmMeshModelStorage, MeshModelRecordsCarryTheGrid)
{
    auto grid = MakeRandomGrid(20, 20, 9);
    cmMeshModelStream object(grid.get());
    tfMeshModelRecord record(&object);
    tfMemoryIO out;
    ASSERT_EQ(record.Write(&out), tfOK);
    EXPECT_EQ(out.Bytes().size(), record.GetSize());
    tfMemoryIO in(out.Bytes());
    auto read = tfReadRecord(&in);
    ASSERT_NE(read, nullptr);
    auto taken = static_cast<tfMeshModelRecord&>(*read).TakeModel();
    ASSERT_NE(taken, nullptr);
    auto model = static_cast<cmMeshModelStream&>(*taken).TakeModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Md5(*model), Md5(*grid));
}

// A record that was read is sized by the write it would make, before any write: a master record
// counts its grid's record in its own header, and a file's records are walked by their sizes.
// A read grid once answered from a pack it did not have yet (26 bytes against the 44 written).
TEST(cmMeshModelStorage, AReadRecordIsSizedAsItsWrite)
{
    auto grid = MakeRandomGrid(20, 20, 9);
    struct Case {
        const char* name;
        uint16_t tag;
        LzmaPiecesCompressor compressor;
    };
    for (const Case& c : {Case{"mesh model, LZMA", tfTagMeshModel, &LzmaCompressPieces},
                          Case{"mesh model, raw", tfTagMeshModel, &FailingPacker},
                          Case{"master model, LZMA", tfTagMasterModel, &LzmaCompressPieces},
                          Case{"master model, raw", tfTagMasterModel, &FailingPacker}}) {
        SCOPED_TRACE(c.name);
        const LzmaPiecesCompressor before = cmMeshModel::SetCompressor(c.compressor);
        cmMeshModelStream object(grid.get());
        std::unique_ptr<tfTaggedRecord> made;
        if (c.tag == tfTagMeshModel)
            made = std::make_unique<tfMeshModelRecord>(&object);
        else
            made = std::make_unique<tfMasterModelRecord>(tfNodeProperties(), &object);
        tfMemoryIO out;
        ASSERT_EQ(made->Write(&out), tfOK);
        tfMemoryIO in(out.Bytes());
        std::unique_ptr<tfTaggedRecord> read = tfReadRecord(&in);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->GetTag(), c.tag);
        const uint32_t size = read->GetSize();
        tfMemoryIO again;
        ASSERT_EQ(read->Write(&again), tfOK);
        cmMeshModel::SetCompressor(before);
        EXPECT_EQ(size, again.Bytes().size());
        EXPECT_EQ(again.Bytes(), out.Bytes());
    }
    testsupport::Messages().Clear();
}

TEST(cmMeshModelStorage, OlderSixteenBitBlock)
{
    Bytes raw;
    PutF(raw, 10.0f); // base
    PutF(raw, 2.0f);  // range
    for (uint16_t d : {0, 1, 65001, 32501}) {
        raw.push_back(static_cast<uint8_t>(d));
        raw.push_back(static_cast<uint8_t>(d >> 8));
    }
    const Bytes packed = Zip(raw);
    auto grid = MakeGrid(2, 2);
    ASSERT_TRUE(grid->ReadPackedHeights16(packed.data(), packed.size()));
    EXPECT_EQ(Cells(*grid), (std::vector<float>{N, 10.0f, 12.0f, 32500.0f / 65000.0f * 2.0f + 10.0f}));

    auto wrongSize = MakeGrid(3, 2);
    EXPECT_FALSE(wrongSize->ReadPackedHeights16(packed.data(), packed.size()));
    auto small = MakeGrid(1, 1);
    EXPECT_FALSE(small->ReadPackedHeights16(packed.data(), packed.size()));
    EXPECT_FALSE(grid->ReadPackedHeights16(packed.data(), packed.size() / 2));
    cmMeshModel unsized;
    EXPECT_FALSE(unsized.ReadPackedHeights16(packed.data(), packed.size()));
}

TEST(cmMeshModelStorage, OlderSixteenBitBlockOfManyInflateBlocks)
{
    // 300 x 200 samples inflate to many times the reader's block, so samples are taken across
    // block boundaries; a block cut short leaves no heights behind.
    Bytes raw;
    PutF(raw, -3.0f);
    PutF(raw, 7.5f);
    std::vector<uint16_t> samples(300 * 200);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint16_t>((i * 7919) % 65002);
    for (uint16_t d : samples) {
        raw.push_back(static_cast<uint8_t>(d));
        raw.push_back(static_cast<uint8_t>(d >> 8));
    }
    const Bytes packed = Zip(raw);
    auto grid = MakeGrid(300, 200);
    ASSERT_TRUE(grid->ReadPackedHeights16(packed.data(), packed.size()));
    for (size_t i = 0; i < samples.size(); ++i) {
        const float want = samples[i] == 0 ? N : static_cast<float>(samples[i] - 1) / 65000.0f * 7.5f + -3.0f;
        ASSERT_EQ(grid->Get(int(i % 300), int(i / 300)), want) << i;
    }
    EXPECT_FALSE(grid->ReadPackedHeights16(packed.data(), packed.size() - 9));
    EXPECT_TRUE(grid->IsTransparent());
}
