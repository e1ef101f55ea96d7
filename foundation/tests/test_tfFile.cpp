#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/tagged/tfInstanceRecords.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfTaggedFile.h"
#include "foundation/tests/tfTestSupport.h"
#include "testsupport/TestEnvironment.h"

using namespace tftest;

namespace {

// A clipart-like file: identifier, name, version, time, units, two thumbnails, a group record.
void FillSample(tfTaggedFile& file)
{
    ASSERT_EQ(file.Add(std::make_unique<tfFileIdentifierRecord>()), tfOK);
    ASSERT_EQ(file.Add(std::make_unique<tfAppNameRecord>(u"Calvora")), tfOK);
    ASSERT_EQ(file.Add(std::make_unique<tfVersionInfoRecord>(0, 4, 5)), tfOK);
    ASSERT_EQ(file.Add(std::make_unique<tfTimeRecord>(0)), tfOK);
    ASSERT_EQ(file.Add(std::make_unique<tfUnitsRecord>(1)), tfOK);
    const uint8_t small[] = {1, 2, 3};
    const uint8_t large[] = {4, 5, 6, 7};
    ASSERT_EQ(file.Add(std::make_unique<tfThumbnailRecord>(0, 3, small)), tfOK);
    ASSERT_EQ(file.Add(std::make_unique<tfThumbnailRecord>(1, 4, large)), tfOK);
    tfNodeProperties p;
    ASSERT_EQ(file.Add(std::make_unique<tfGroupInstanceInfoRecord>(p, std::vector<GUID>{GUID::Create()})), tfOK);
}

std::vector<uint8_t> BytesOf(const tfTaggedFile& file)
{
    tfMemoryIO s;
    EXPECT_EQ(file.WriteAll(&s), tfOK);
    return s.Bytes();
}

int ReadInto(tfTaggedFile& file, const std::vector<uint8_t>& bytes)
{
    tfMemoryIO s(bytes);
    const int code = file.ReadIdentifier(&s);
    return code != tfOK ? code : file.ReadAll(&s);
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The byte offsets of the records of a well-formed stream.
std::vector<size_t> RecordStarts(const std::vector<uint8_t>& b)
{
    std::vector<size_t> starts;
    for (size_t at = 0; at < b.size(); at += U32(b, at + 6))
        starts.push_back(at);
    return starts;
}

} // namespace

TEST(tfFile, AddPutsTheIdentifierFirstAndRefusesASecond)
{
    tfTaggedFile file;
    EXPECT_EQ(file.Add(nullptr), tfErrMemory);
    ASSERT_EQ(file.Add(std::make_unique<tfTimeRecord>(0)), tfOK);
    ASSERT_EQ(file.Add(std::make_unique<tfTimeRecord>(1)), tfOK);
    ASSERT_EQ(file.Add(std::make_unique<tfUnitsRecord>(0)), tfOK);
    ASSERT_EQ(file.Add(std::make_unique<tfFileIdentifierRecord>()), tfOK);
    ASSERT_EQ(file.GetCount(), 4u);
    EXPECT_EQ(file.GetAt(0)->GetTag(), tfTagFileIdentifier);
    EXPECT_EQ(file.GetAt(1)->GetTag(), tfTagTime);
    EXPECT_EQ(file.GetAt(3)->GetTag(), tfTagUnits);
    EXPECT_EQ(file.Add(std::make_unique<tfFileIdentifierRecord>()), tfErrSecondIdentifier);
    EXPECT_EQ(file.GetCount(), 4u);

    EXPECT_EQ(file.Find(tfTagTime, 1), file.GetAt(2));
    EXPECT_EQ(file.Find(tfTagTime, -1), file.GetAt(1));
    EXPECT_EQ(file.Find(tfTagTime, 2), nullptr);
}

TEST(tfFile, ReadCodes)
{
    tfTaggedFile sample;
    FillSample(sample);
    const auto bytes = BytesOf(sample);

    tfTaggedFile read;
    ASSERT_EQ(ReadInto(read, bytes), tfOK);
    EXPECT_EQ(read.GetCount(), sample.GetCount());
    EXPECT_EQ(BytesOf(read), bytes);

    // Only the identifier.
    tfFileIdentifierRecord id;
    tfTaggedFile only;
    EXPECT_EQ(ReadInto(only, tftest::BytesOf(id)), tfOK);
    EXPECT_EQ(only.GetCount(), 1u);

    tfTaggedFile empty;
    EXPECT_EQ(ReadInto(empty, {}), tfErrRead);

    tfTimeRecord time(0);
    tfTaggedFile notId;
    EXPECT_EQ(ReadInto(notId, tftest::BytesOf(time)), tfErrNotIdentifier);
    EXPECT_EQ(notId.GetCount(), 0u);

    tfMemoryIO s(bytes);
    EXPECT_EQ(read.ReadIdentifier(&s), tfErrNotEmpty);
    EXPECT_EQ(read.ReadAll(&s), tfErrNotEmpty);
    EXPECT_EQ(read.ReadIdentifier(nullptr), tfErrNoStream);
    EXPECT_EQ(read.ReadAll(nullptr), tfErrNoStream);
    tfTaggedFile timeOnly;
    ASSERT_EQ(timeOnly.Add(std::make_unique<tfTimeRecord>(0)), tfOK);
    EXPECT_EQ(timeOnly.ReadAll(&s), tfErrNotIdentifier);
    tfMemoryIO nothing;
    tfTaggedFile none;
    EXPECT_EQ(none.ReadAll(&nothing), tfErrNothing);
    EXPECT_EQ(none.WriteAll(&nothing), tfErrNothing);
}

TEST(tfFile, UnknownTagsRoundTripUntouched)
{
    tfFileIdentifierRecord id;
    auto bytes = tftest::BytesOf(id);
    const std::vector<uint8_t> unknown = {17, 0, 3, 0, 7, 0, 15, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'};
    const std::vector<uint8_t> emptyUnknown = {99, 0, 0, 0, 2, 0, 10, 0, 0, 0};
    bytes.insert(bytes.end(), unknown.begin(), unknown.end());
    bytes.insert(bytes.end(), emptyUnknown.begin(), emptyUnknown.end());

    tfTaggedFile file;
    ASSERT_EQ(ReadInto(file, bytes), tfOK);
    ASSERT_EQ(file.GetCount(), 3u);
    EXPECT_EQ(file.GetAt(1)->GetTag(), tfTagUnknown);
    EXPECT_EQ(static_cast<tfUnknownRecord*>(file.GetAt(1))->GetStoredTag(), 17);
    EXPECT_EQ(file.Find(17, -1), nullptr);
    EXPECT_EQ(file.Find(tfTagUnknown, 3), file.GetAt(1));
    EXPECT_EQ(BytesOf(file), bytes);
}

TEST(tfFile, FindRecordSkipsBySizes)
{
    tfTaggedFile sample;
    FillSample(sample);
    const auto bytes = BytesOf(sample);
    tfMemoryIO s(bytes);
    auto thumb = tfFindRecord(&s, tfTagThumbnail, 1);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->GetId(), 1);
    EXPECT_EQ(static_cast<tfThumbnailRecord&>(*thumb).GetBytes(), (std::vector<uint8_t>{4, 5, 6, 7}));

    tfMemoryIO any(bytes);
    thumb = tfFindRecord(&any, tfTagThumbnail, -1);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->GetId(), 0);

    tfMemoryIO missing(bytes);
    EXPECT_FALSE(tfFindRecord(&missing, tfTagThumbnail, 2));
    EXPECT_FALSE(tfFindRecord(nullptr, tfTagThumbnail, 1));

    // Skipping goes by the stored sizes alone: an unknown record between is passed over too.
    auto withUnknown = bytes;
    const std::vector<uint8_t> unknown = {40, 0, 0, 0, 1, 0, 13, 0, 0, 0, 6, 0, 1};
    withUnknown.insert(withUnknown.begin() + 26, unknown.begin(), unknown.end());
    tfMemoryIO u(withUnknown);
    EXPECT_TRUE(tfFindRecord(&u, tfTagUnits, 0));
}

TEST(tfFile, IsTaggedFile)
{
    tfTaggedFile sample;
    FillSample(sample);
    tfMemoryIO s(BytesOf(sample));
    EXPECT_TRUE(tfIsTaggedFile(&s));
    EXPECT_EQ(s.Position(), 0u);
    tfTimeRecord time(0);
    tfMemoryIO t(tftest::BytesOf(time));
    EXPECT_FALSE(tfIsTaggedFile(&t));
    tfMemoryIO e;
    EXPECT_FALSE(tfIsTaggedFile(&e));
}

TEST(tfFile, SaveAndLoad)
{
    const auto folder = testsupport::FreshFolder("tfSave");
    const auto path = folder / "rose.3dClip";
    tfTaggedFile sample;
    FillSample(sample);
    ASSERT_TRUE(sample.Save(path));
    EXPECT_EQ(FileBytes(path), BytesOf(sample));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1); // no temporary left

    tfTaggedFile loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(BytesOf(loaded), BytesOf(sample));
    EXPECT_FALSE(loaded.Load(path)); // not empty
    EXPECT_EQ(loaded.GetLastResult(), tfErrNotEmpty);

    tfTaggedFile none;
    EXPECT_FALSE(none.Save(folder / "none.3dClip"));
    EXPECT_EQ(none.GetLastResult(), tfErrNothing);
    EXPECT_FALSE(std::filesystem::exists(folder / "none.3dClip"));
    EXPECT_FALSE(none.Load(folder / "missing.3dClip"));
}

TEST(tfFile, FailedSaveLeavesTheOldFileIntact)
{
    const auto folder = testsupport::FreshFolder("tfFailedSave");
    const auto path = folder / "rose.3dClip";
    tfTaggedFile good;
    FillSample(good);
    ASSERT_TRUE(good.Save(path));
    const auto before = FileBytes(path);

    // The second record fails its write half way: a contour record without its contour.
    tfTaggedFile bad;
    ASSERT_EQ(bad.Add(std::make_unique<tfFileIdentifierRecord>()), tfOK);
    ASSERT_EQ(bad.Add(std::make_unique<tfContourRecord>()), tfOK);
    EXPECT_FALSE(bad.Save(path));
    EXPECT_EQ(bad.GetLastResult(), tfErrNothing);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    // A folder that cannot be written: the save fails with the write code.
    EXPECT_FALSE(good.Save(folder / "no-such-folder" / "x.3dClip"));
    EXPECT_EQ(good.GetLastResult(), tfErrWrite);
}

TEST(tfFile, FinalRecordCutShortGivesTheReadCode)
{
    tfTaggedFile sample;
    FillSample(sample);
    auto bytes = BytesOf(sample);
    bytes.pop_back();
    tfTaggedFile read;
    EXPECT_EQ(ReadInto(read, bytes), tfErrRead);
    EXPECT_EQ(read.GetCount(), sample.GetCount() - 1); // the records before it stay

    // The same through the file stream of Load.
    const auto path = testsupport::FreshFolder("tfCut") / "cut.3dClip";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    tfTaggedFile loaded;
    EXPECT_FALSE(loaded.Load(path));
    EXPECT_EQ(loaded.GetLastResult(), tfErrRead);
}

TEST(tfFile, CutAtEveryByteNeverCrashesAndGivesTheReadCode)
{
    ScopedBlobMakers makers;
    tfTaggedFile sample;
    FillSample(sample);
    tfNodeProperties p;
    Blob grid({1, 2, 3}), envelope({4});
    const uint32_t corners[4] = {0, 1, 2, 3};
    ASSERT_EQ(sample.Add(std::make_unique<tfMasterModelRecord>(p, &grid)), tfOK);
    ASSERT_EQ(sample.Add(std::make_unique<tfDistortedInstanceInfoRecord>(p, GUID::Create(), 1.0, geMatrix3::identity(),
                                                                         &envelope, corners)),
              tfOK);
    const auto bytes = BytesOf(sample);
    const auto starts = RecordStarts(bytes);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        tfTaggedFile read;
        const int code = ReadInto(read, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        // A cut between records is a shorter whole file; any other cut is a damaged one. Every
        // whole record before the cut is kept.
        const bool between = cut > 0 && std::binary_search(starts.begin(), starts.end(), cut);
        EXPECT_EQ(code, between ? tfOK : tfErrRead) << "cut at " << cut;
        const size_t whole = std::upper_bound(starts.begin(), starts.end(), cut) - starts.begin() - 1;
        EXPECT_EQ(read.GetCount(), cut == 0 ? 0 : whole) << "cut at " << cut;

        tfMemoryIO find(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        EXPECT_FALSE(tfFindRecord(&find, tfTagDistortedInstanceInfo, 0)) << "cut at " << cut;
    }
}

TEST(tfFile, DamagedSizesAreRefusedNotUsed)
{
    tfTaggedFile sample;
    FillSample(sample);
    const auto bytes = BytesOf(sample);
    const auto starts = RecordStarts(bytes);
    // Sizes below the header, just past the end, and enormous, written over each record's size.
    for (size_t i = 1; i < starts.size(); ++i) {
        for (uint32_t size : {0u, 9u, static_cast<uint32_t>(bytes.size() - starts[i] + 1), 0xFFFFFFFFu}) {
            auto damaged = bytes;
            for (int k = 0; k < 4; ++k)
                damaged[starts[i] + 6 + k] = static_cast<uint8_t>(size >> (8 * k));
            tfTaggedFile read;
            EXPECT_EQ(ReadInto(read, damaged), tfErrRead) << "record " << i << " size " << size;
            EXPECT_EQ(read.GetCount(), i);

            tfMemoryIO find(damaged);
            EXPECT_FALSE(tfFindRecord(&find, 0x7777, -1)); // passes over every record
            tfMemoryIO header(std::vector<uint8_t>(damaged.begin() + starts[i], damaged.end()));
            tfTaggedRecord h(0, 0, 0);
            EXPECT_EQ(h.ReadHeader(&header), tfErrRead);
        }
    }
    // A record whose stored size is fine but whose count runs past the stream is refused before
    // anything is allocated.
    tfMemoryIO s(std::vector<uint8_t>{6, 0, 0, 0, 1, 0, 14, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    EXPECT_FALSE(tfReadRecord(&s));
    // A header whose payload is not there is refused as it is read.
    tfTaggedRecord h(0, 0, 0);
    tfMemoryIO tiny(std::vector<uint8_t>{16, 0, 0, 0, 1, 0, 200, 0, 0, 0});
    EXPECT_EQ(h.ReadHeader(&tiny), tfErrRead);
    EXPECT_EQ(h.SkipPayload(nullptr), tfErrNoStream);
}
