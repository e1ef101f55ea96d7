#include <gtest/gtest.h>

#include "foundation/tagged/tfInstanceRecords.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tests/tfTestSupport.h"
#include "testsupport/TestEnvironment.h"

using namespace tftest;

namespace {

// Header fields of a record's bytes.
void ExpectHeader(const std::vector<uint8_t>& b, uint16_t tag, uint16_t id, uint32_t size)
{
    ASSERT_GE(b.size(), 10u);
    EXPECT_EQ(U16(b, 0), tag);
    EXPECT_EQ(U16(b, 2), id);
    EXPECT_EQ(U16(b, 4), 1);
    EXPECT_EQ(U32(b, 6), size);
    EXPECT_EQ(b.size(), size);
}

tfNodeProperties SampleProperties()
{
    tfNodeProperties p;
    p.name = u"Rose";
    p.combineMode = 1;
    p.colourMode = 3;
    p.colour = 0x00112233;
    p.zScale = 2.0f;
    p.useTilt = 1;
    p.tiltAngle = 30;
    p.tiltStart = {1, 2};
    p.tiltEnd = {3, 4};
    p.useFade = 1;
    p.fadeAmount = 0.25;
    p.fadeStart = {5, 6};
    p.fadeEnd = {7, 8};
    p.localToWorld = geMatrix3::translation({10, 20});
    p.worldToLocal = geMatrix3::translation({-10, -20});
    p.localBounds = geBox2({0, 0}, {1, 1});
    p.worldBounds = geBox2({10, 20}, {11, 21});
    p.parentId = GUID::Create();
    p.previewId = GUID::Create();
    return p;
}

// Records the world points the reader hands on.
struct WatchedProperties : tfModelInstanceInfoRecord {
    void SetTiltData(double x1, double y1, double x2, double y2, double angle) override
    {
        tilt = {x1, y1, x2, y2, angle};
    }
    void SetFadeData(double x1, double y1, double x2, double y2, double amount) override
    {
        fade = {x1, y1, x2, y2, amount};
    }
    std::vector<double> tilt, fade;
};

} // namespace

TEST(tfRecords, IdentifierRecordBytes)
{
    tfFileIdentifierRecord id;
    const auto b = BytesOf(id);
    const std::vector<uint8_t> expected = {0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x1A, 0x00, 0x00,
                                           0x00, 0x7D, 0x82, 0xAE, 0xA4, 0x91, 0x69, 0xF7, 0x43,
                                           0xA3, 0x75, 0x09, 0xDD, 0xF9, 0x13, 0x59, 0xE7};
    EXPECT_EQ(b, expected);
    EXPECT_EQ(tfFileIdentifierRecord::Identifier().ToString(), "{A4AE827D-6991-43F7-A375-09DDF91359E7}");

    auto back = ReadBack(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTag(), tfTagFileIdentifier);

    auto other = b;
    other[25] ^= 1;
    tfMemoryIO s(other);
    tfTaggedRecord header(0, 0, 0);
    ASSERT_EQ(header.ReadHeader(&s), tfOK);
    tfFileIdentifierRecord r;
    r.CopyHeader(header);
    EXPECT_EQ(r.ReadPayload(&s), tfErrNotIdentifier);
    EXPECT_FALSE(ReadBack(other));
}

TEST(tfRecords, FixedPayloadKinds)
{
    tfTimeRecord time(1);
    time.SetTime(0x0102030405060708);
    auto b = BytesOf(time);
    ExpectHeader(b, tfTagTime, 1, 18);
    EXPECT_EQ(U32(b, 10), 0x05060708u);
    EXPECT_EQ(U32(b, 14), 0x01020304u);
    auto back = ReadBack(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetId(), 1);
    EXPECT_EQ(static_cast<tfTimeRecord&>(*back).GetTime(), 0x0102030405060708);

    tfVersionInfoRecord version(0, 4, 5);
    b = BytesOf(version);
    ExpectHeader(b, tfTagVersionInfo, 0, 14);
    EXPECT_EQ(U16(b, 10), 4);
    EXPECT_EQ(U16(b, 12), 5);
    back = ReadBack(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<tfVersionInfoRecord&>(*back).GetSecond(), 5);

    tfUnitsRecord units(1);
    b = BytesOf(units);
    ExpectHeader(b, tfTagUnits, 0, 14);
    EXPECT_EQ(U32(b, 10), 1u);
    back = ReadBack(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<tfUnitsRecord&>(*back).GetUnits(), 1u);

    tfTimeRecord now;
    EXPECT_GT(now.GetTime(), 1600000000); // seconds since 1970, not some other unit
}

TEST(tfRecords, TextRecords)
{
    tfAppNameRecord name(u"Calvora");
    auto b = BytesOf(name);
    ExpectHeader(b, tfTagAppName, 0, 27);
    EXPECT_EQ(b[10], 1);
    EXPECT_EQ(U16(b, 11), 7);
    EXPECT_EQ(U16(b, 13), 'C');
    auto back = ReadBack(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<tfTextRecord&>(*back).GetTextUtf8(), "Calvora");

    tfCategoryRecord category(u"Flowers");
    b = BytesOf(category);
    ExpectHeader(b, tfTagCategory, 0, 27);
    back = ReadBack(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTag(), tfTagCategory);

    // A newer payload version is refused with its own code.
    b[10] = 2;
    tfMemoryIO s(b);
    tfTaggedRecord header(0, 0, 0);
    ASSERT_EQ(header.ReadHeader(&s), tfOK);
    tfAppNameRecord r;
    r.CopyHeader(header);
    EXPECT_EQ(r.ReadPayload(&s), tfErrVersion);

    EXPECT_EQ(tfAppNameRecord(std::u16string(70000, u'a')).GetText().size(), 63999u);
}

TEST(tfRecords, EmptyTextIsWrittenAndReadAsAnEmptyRecord)
{
    // Through the file stream, where a transfer of no characters fails.
    const auto path = testsupport::FreshFolder("tfEmptyText") / "empty.bin";
    {
        tfFileIO w(path, true);
        tfAppNameRecord empty(u"");
        ASSERT_EQ(empty.Write(&w), tfOK);
    }
    tfFileIO r(path, false);
    EXPECT_EQ(r.GetRemaining(), 13);
    auto back = tfReadRecord(&r);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetStoredSize(), 13u);
    EXPECT_TRUE(static_cast<tfTextRecord&>(*back).GetText().empty());
}

TEST(tfRecords, Thumbnail)
{
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 1};
    tfThumbnailRecord thumb(1, 5, png);
    auto b = BytesOf(thumb);
    ExpectHeader(b, tfTagThumbnail, 1, 19);
    EXPECT_EQ(U32(b, 10), 5u);
    EXPECT_EQ(b[14], 0x89);
    auto back = ReadBack(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<tfThumbnailRecord&>(*back).GetBytes(), std::vector<uint8_t>(png, png + 5));

    tfThumbnailRecord none(0, 0, nullptr);
    b = BytesOf(none);
    ExpectHeader(b, tfTagThumbnail, 0, 14);
    back = ReadBack(b);
    ASSERT_TRUE(back);
    EXPECT_TRUE(static_cast<tfThumbnailRecord&>(*back).GetBytes().empty());
}

TEST(tfRecords, ObjectRecordsBorrowForWritingAndOwnWhatTheyRead)
{
    ScopedBlobMakers makers;
    for (uint16_t tag : {tfTagContour, tfTagKinectDepthData, tfTagKinectImageData}) {
        SCOPED_TRACE(tag);
        Blob blob({9, 8, 7});
        std::unique_ptr<tfObjectRecord> record;
        if (tag == tfTagContour)
            record = std::make_unique<tfContourRecord>(&blob);
        else if (tag == tfTagKinectDepthData)
            record = std::make_unique<tfKinectDepthDataRecord>(&blob);
        else
            record = std::make_unique<tfKinectImageDataRecord>(&blob);
        EXPECT_FALSE(record->OwnsObject());
        EXPECT_FALSE(record->TakeObject()); // only borrowed
        const auto b = BytesOf(*record);
        ExpectHeader(b, tag, 0, 10 + 9);
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 10, b.end()), (std::vector<uint8_t>{1, 0, 3, 0, 0, 0, 9, 8, 7}));

        auto back = ReadBack(b);
        ASSERT_TRUE(back);
        auto& read = static_cast<tfObjectRecord&>(*back);
        EXPECT_TRUE(read.OwnsObject());
        // A record that already holds its object refuses a second read.
        tfMemoryIO again(std::vector<uint8_t>(b.begin() + 10, b.end()));
        EXPECT_EQ(read.ReadPayload(&again), tfErrNotEmpty);
        auto taken = read.TakeObject();
        ASSERT_TRUE(taken);
        EXPECT_EQ(static_cast<Blob&>(*taken).data, (std::vector<uint8_t>{9, 8, 7}));
        EXPECT_FALSE(read.GetObject());
    }
    tfContourRecord empty;
    tfMemoryIO s;
    EXPECT_EQ(empty.Write(&s), tfErrNothing);
    EXPECT_EQ(empty.Write(nullptr), tfErrNoStream);

    // An object whose own version is newer: the record is not made.
    Blob blob({1});
    auto b = BytesOf(*std::make_unique<tfKinectDepthDataRecord>(&blob));
    b[10] = 2;
    EXPECT_FALSE(ReadBack(b));
}

TEST(tfRecords, ObjectRecordWithoutAnInstalledMakerIsNotRead)
{
    Blob blob({1});
    tfContourRecord record(&blob);
    const auto b = BytesOf(record);
    const ScopedStreamObjectMaker noMaker(tfTagContour, nullptr);
    tfMemoryIO s(b);
    tfTaggedRecord header(0, 0, 0);
    ASSERT_EQ(header.ReadHeader(&s), tfOK);
    tfContourRecord r;
    r.CopyHeader(header);
    EXPECT_EQ(r.ReadPayload(&s), tfErrMemory);
}

TEST(tfRecords, MeshModelRecordMakesWriteDataAndReportsFailures)
{
    ScopedBlobMakers makers;
    auto& messages = testsupport::Messages();
    messages.Clear();
    Blob grid({1, 2});
    tfMeshModelRecord record(&grid);
    EXPECT_EQ(grid.prepared, 1);
    EXPECT_EQ(record.GetSize(), 18u);
    const auto b = BytesOf(record);
    EXPECT_EQ(grid.prepared, 2); // fresh write data for the write
    ExpectHeader(b, tfTagMeshModel, 0, 18);
    EXPECT_TRUE(messages.Boxes().empty());
    auto back = ReadBack(b);
    ASSERT_TRUE(back);
    auto model = static_cast<tfMeshModelRecord&>(*back).TakeModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(static_cast<Blob&>(*model).data, (std::vector<uint8_t>{1, 2}));

    Blob broken({1});
    broken.failPrepare = true;
    tfMeshModelRecord failed(&broken);
    EXPECT_EQ(failed.GetSize(), 0u);
    ASSERT_EQ(messages.Boxes().size(), 2u);
    EXPECT_EQ(messages.Boxes()[0].text, "ERROR: tfMeshModelRecord::CreateWriteData - failed to create write data");
    EXPECT_EQ(messages.Boxes()[1].text, "ERROR: tfMeshModelRecord::CalculateRecordSize - failed to create write data");
    tfMemoryIO s;
    EXPECT_EQ(failed.Write(&s), tfErrMemory);
    ASSERT_EQ(messages.Boxes().size(), 3u);
    EXPECT_EQ(messages.Boxes()[2].text, "ERROR: tfMeshModelRecord::Write - failed to create write data");
    EXPECT_TRUE(s.Bytes().empty());
    EXPECT_EQ(tfMeshModelRecord().GetSize(), 0u);
    messages.Clear();
}

TEST(tfRecords, NodePropertiesLayoutAndModelInstance)
{
    tfNodeProperties p = SampleProperties();
    const uint32_t propertiesSize = 370 + 2 * 4 + 3;
    EXPECT_EQ(p.GetTaggedSize(), propertiesSize);
    const GUID master = GUID::Create();
    tfModelInstanceInfoRecord record(p, master);
    const auto b = BytesOf(record);
    ExpectHeader(b, tfTagModelInstanceInfo, 0, 26 + propertiesSize);

    size_t at = 10;
    EXPECT_EQ(U16(b, at), 1); // payload version
    at += 2;
    uint8_t id[16];
    p.id.ToBytes(id);
    EXPECT_EQ(std::memcmp(&b[at], id, 16), 0);
    at += 16;
    EXPECT_EQ(b[at], 1);
    EXPECT_EQ(U16(b, at + 1), 4);
    EXPECT_EQ(U16(b, at + 3), 'R');
    at += 3 + 8;
    EXPECT_EQ(U16(b, at), 4); // combine mode, sized
    EXPECT_EQ(U32(b, at + 2), 1u);
    at += 6;
    EXPECT_EQ(b[at], 1); // visible
    at += 1;
    float zScale = 0;
    std::memcpy(&zScale, &b[at], 4);
    EXPECT_EQ(zScale, 2.0f);
    at += 12;
    EXPECT_EQ(U32(b, at + 2), 3u); // colour mode
    at += 6;
    EXPECT_EQ(U32(b, at), 0x00112233u);
    at += 4;
    EXPECT_EQ(b[at], 1); // use tilt
    at += 1 + 8 + 32 + 1 + 8 + 32 + 144 + 64;
    uint8_t parent[16];
    p.parentId.ToBytes(parent);
    EXPECT_EQ(std::memcmp(&b[at], parent, 16), 0);
    at += 32;
    EXPECT_EQ(b[at], 0); // no parameters
    at += 1;
    uint8_t m[16];
    master.ToBytes(m);
    EXPECT_EQ(std::memcmp(&b[at], m, 16), 0);
    EXPECT_EQ(at + 16, b.size());

    // Reading maps the tilt and fade points to world and resets the cached heights.
    tfMemoryIO s(b);
    tfTaggedRecord header(0, 0, 0);
    ASSERT_EQ(header.ReadHeader(&s), tfOK);
    WatchedProperties read;
    read.CopyHeader(header);
    read.minHeight = read.maxHeight = 5;
    ASSERT_EQ(read.ReadPayload(&s), tfOK);
    EXPECT_EQ(read.tilt, (std::vector<double>{11, 22, 13, 24, 30}));
    EXPECT_EQ(read.fade, (std::vector<double>{15, 26, 17, 28, 0.25}));
    EXPECT_EQ(read.minHeight, utFloatGrid::NoValue);
    EXPECT_EQ(read.maxHeight, utFloatGrid::NoValue);
    EXPECT_EQ(read.name, u"Rose");
    EXPECT_EQ(read.id, p.id);
    EXPECT_EQ(read.master, master);
    EXPECT_EQ(read.worldBounds.max.y, 21);
    EXPECT_EQ(read.localToWorld, p.localToWorld);

    // A newer properties version is refused.
    auto newer = b;
    newer[10] = 2;
    tfMemoryIO n(newer);
    ASSERT_EQ(header.ReadHeader(&n), tfOK);
    tfModelInstanceInfoRecord r;
    EXPECT_EQ(r.ReadPayload(&n), tfErrVersion);
}

TEST(tfRecords, NodeParametersAndEmptyName)
{
    ScopedBlobMakers makers;
    tfNodeProperties p = SampleProperties();
    p.name.clear();
    p.parameters = std::make_shared<Blob>();
    // An empty list stores "has parameters" 0 and nothing more.
    EXPECT_EQ(p.GetTaggedSize(), 373u);
    tfModelInstanceInfoRecord empty(p, GUID::Null());
    auto b = BytesOf(empty);
    EXPECT_EQ(b[b.size() - 17], 0);

    p.parameters = std::make_shared<Blob>(std::vector<uint8_t>{4, 5});
    EXPECT_EQ(p.GetTaggedSize(), 373u + 8);
    tfModelInstanceInfoRecord with(p, GUID::Null());
    b = BytesOf(with);
    ExpectHeader(b, tfTagModelInstanceInfo, 0, 26 + 381);
    auto back = ReadBack(b);
    ASSERT_TRUE(back);
    auto& read = static_cast<tfModelInstanceInfoRecord&>(*back);
    EXPECT_TRUE(read.name.empty());
    ASSERT_TRUE(read.parameters);
    EXPECT_EQ(static_cast<Blob&>(*read.parameters).data, (std::vector<uint8_t>{4, 5}));
}

TEST(tfRecords, GroupRecord)
{
    tfNodeProperties p = SampleProperties();
    const std::vector<GUID> members = {GUID::Create(), GUID::Create(), GUID::Create()};
    tfGroupInstanceInfoRecord group(p, members);
    const auto b = BytesOf(group);
    ExpectHeader(b, tfTagGroupInstanceInfo, 0, 14 + p.GetTaggedSize() + 48);
    EXPECT_EQ(U32(b, 10 + p.GetTaggedSize()), 3u);
    auto back = ReadBack(b);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<tfGroupInstanceInfoRecord&>(*back).members, members);

    tfGroupInstanceInfoRecord none(p, {});
    auto nb = BytesOf(none);
    ExpectHeader(nb, tfTagGroupInstanceInfo, 0, 14 + p.GetTaggedSize());
    back = ReadBack(nb);
    ASSERT_TRUE(back);
    EXPECT_TRUE(static_cast<tfGroupInstanceInfoRecord&>(*back).members.empty());

    // A member count beyond the record's bytes is refused before anything is allocated.
    auto huge = nb;
    const size_t countAt = 10 + p.GetTaggedSize();
    huge[countAt] = huge[countAt + 1] = huge[countAt + 2] = huge[countAt + 3] = 0xFF;
    EXPECT_FALSE(ReadBack(huge));
}

TEST(tfRecords, DistortedInstanceNestsItsEnvelopeContour)
{
    ScopedBlobMakers makers;
    tfNodeProperties p = SampleProperties();
    Blob envelope({1, 2, 3, 4});
    const uint32_t corners[4] = {0, 3, 6, 9};
    const GUID master = GUID::Create();
    tfDistortedInstanceInfoRecord record(p, master, 2.5, geMatrix3::rotation(90, {0, 0}), &envelope, corners);
    const uint32_t contourSize = 10 + 10;
    const auto b = BytesOf(record);
    ExpectHeader(b, tfTagDistortedInstanceInfo, 0, 122 + p.GetTaggedSize() + contourSize);
    const size_t contourAt = b.size() - contourSize;
    EXPECT_EQ(U16(b, contourAt), tfTagContour);
    EXPECT_EQ(U32(b, contourAt + 6), contourSize);
    EXPECT_EQ(U32(b, contourAt - 4), 9u); // last corner index

    tfMemoryIO s(b);
    tfTaggedRecord header(0, 0, 0);
    ASSERT_EQ(header.ReadHeader(&s), tfOK);
    struct Watched : tfDistortedInstanceInfoRecord {
        void SetTiltData(double x1, double, double, double, double) override { tiltX = x1; }
        double tiltX = 0;
    } read;
    read.minHeight = 1;
    ASSERT_EQ(read.ReadPayload(&s), tfOK);
    EXPECT_EQ(read.tiltX, 11);
    EXPECT_EQ(read.minHeight, utFloatGrid::NoValue);
    EXPECT_EQ(read.master, master);
    EXPECT_EQ(read.value, 2.5);
    EXPECT_EQ(read.corners[2], 6u);
    ASSERT_TRUE(read.contour.GetContour());
    EXPECT_EQ(static_cast<Blob&>(*read.contour.GetContour()).data, envelope.data);
}

TEST(tfRecords, MasterModelNestsInstanceAndGrid)
{
    ScopedBlobMakers makers;
    tfNodeProperties p = SampleProperties();
    Blob grid({5, 5, 5});
    tfMasterModelRecord record(p, &grid);
    const uint32_t instanceSize = 26 + p.GetTaggedSize();
    const uint32_t gridSize = 10 + 9;
    const auto b = BytesOf(record);
    ExpectHeader(b, tfTagMasterModel, 0, 10 + instanceSize + gridSize);
    EXPECT_EQ(U16(b, 10), tfTagModelInstanceInfo);
    EXPECT_EQ(U32(b, 16), instanceSize);
    for (size_t i = 10 + instanceSize - 16; i < 10 + instanceSize; ++i)
        EXPECT_EQ(b[i], 0) << "master id byte " << i; // all-zero master GUID
    EXPECT_EQ(U16(b, 10 + instanceSize), tfTagMeshModel);

    auto back = ReadBack(b);
    ASSERT_TRUE(back);
    auto& read = static_cast<tfMasterModelRecord&>(*back);
    EXPECT_EQ(read.instance.name, u"Rose");
    auto model = read.model.TakeModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(static_cast<Blob&>(*model).data, grid.data);

    // A nested record of the wrong kind is refused.
    auto wrong = b;
    wrong[10] = tfTagGroupInstanceInfo;
    EXPECT_FALSE(ReadBack(wrong));
}
