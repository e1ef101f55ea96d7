/*
 * Builds capture files in memory, writes them to a fresh folder, loads them through LoadKinectData
 * and compares the frames and image that come back with what went in. CaptureBytes lays records
 * out without using the record classes, so the reader is checked against hand-made bytes; one test
 * instead sends the record classes' own output through the same Read helper. Damaged payloads go
 * straight to the frame classes, where the return code can be seen. Damaged whole files go through
 * Read, where a refusal shows as a null result.
 */
#include "import/KinectFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

#include "document/KinectDepthData.h"
#include "foundation/tagged/tfObjectRecords.h"
#include "foundation/tagged/tfRecords.h"
#include "foundation/tagged/tfStreamIO.h"
#include "import/ImportServices.h"
#include "testsupport/TestEnvironment.h"

namespace {

// Capture bytes put together field by field: the file identifier, then records as the capture
// format lays them out (header: tag, id, version 1, size with the header; payloads little-endian).
class CaptureBytes {
public:
    // The identifier record is 10 header bytes plus 16 identifier bytes, so a capture with nothing
    // added is already a complete 26-byte file without frames.
    CaptureBytes()
    {
        Header(tfTagFileIdentifier, 0, 10 + 16);
        bytes.insert(bytes.end(), tfFileIdentifierRecord::IdentifierBytes,
                     tfFileIdentifierRecord::IdentifierBytes + 16);
    }
    CaptureBytes& Depth(uint16_t id, uint16_t version, uint16_t kept, uint16_t width, uint16_t height,
                        const std::vector<uint16_t>& samples)
    {
        // The size counts the header, four words and two bytes per sample: 12 samples give 10 + 8
        // + 24 = 42. It follows the samples passed in, not width times height, so the caller has
        // to keep the two in step.
        Header(tfTagKinectDepthData, id, uint32_t(10 + 8 + 2 * samples.size()));
        for (uint16_t v : {version, kept, width, height})
            Word(v);
        for (uint16_t v : samples)
            Word(v);
        return *this;
    }
    CaptureBytes& Image(uint16_t width, uint16_t height, const std::vector<uint8_t>& pixels)
    {
        // Only three words precede the pixels here, as an image has no kept value. A 4 x 3 image
        // with three bytes a pixel gives 10 + 6 + 36 = 52.
        Header(tfTagKinectImageData, 0, uint32_t(10 + 6 + pixels.size()));
        for (uint16_t v : {uint16_t(1), width, height})
            Word(v);
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        return *this;
    }
    void Word(uint16_t v)
    {
        // Low byte first whatever the host's byte order: 0x1234 goes out as 34 12.
        bytes.push_back(uint8_t(v & 0xFF));
        bytes.push_back(uint8_t(v >> 8));
    }
    void Header(uint16_t tag, uint16_t id, uint32_t size)
    {
        Word(tag);
        Word(id);
        Word(1);
        // The 32-bit size goes out as two words, low half first, which leaves it little-endian as
        // a whole and brings the header to 2 + 2 + 2 + 4 = 10 bytes.
        Word(uint16_t(size & 0xFFFF));
        Word(uint16_t(size >> 16));
    }
    std::vector<uint8_t> bytes;
};

// Neighbouring values differ, so shifted or swapped samples show up in a comparison. Ramp(3, 500)
// gives 500, 507, 514.
std::vector<uint16_t> Ramp(size_t count, uint16_t from)
{
    std::vector<uint16_t> values(count);
    for (size_t i = 0; i < count; ++i)
        values[i] = uint16_t(from + 7 * i);
    return values;
}

// Reads the bytes as a capture file; none when the tagged format refuses them.
std::unique_ptr<KinectData> Read(const std::vector<uint8_t>& bytes)
{
    // Registered ahead of each load, so no test depends on another having run first.
    RegisterImportServices();
    const std::filesystem::path path = testsupport::FreshFolder("capture") / "capture.kkinect";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return LoadKinectData(path);
}

TEST(KinectFile, ACaptureWrittenFieldByFieldReadsAsWritten)
{
    // Three bytes for each of 4 x 3 pixels, counting down from 200 to 165 so that no two are
    // equal.
    std::vector<uint8_t> pixels(36);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(200 - i);
    CaptureBytes capture;
    // The two bytes of 0x1234 differ, and the ramp from 2047 (0x07FF) steps to 2054 (0x0806), so a
    // mix-up of high and low bytes cannot pass unnoticed.
    capture.Depth(0, 1, 0x1234, 4, 3, Ramp(12, 500)).Depth(1, 1, 7, 4, 3, Ramp(12, 2047)).Image(4, 3, pixels);
    std::unique_ptr<KinectData> data = Read(capture.bytes);
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->firstFrame && data->secondFrame && data->image);
    EXPECT_EQ(data->firstFrame->width, 4);
    EXPECT_EQ(data->firstFrame->height, 3);
    EXPECT_EQ(data->firstFrame->kept, 0x1234);
    EXPECT_EQ(data->firstFrame->samples, Ramp(12, 500));
    EXPECT_EQ(data->secondFrame->kept, 7);
    EXPECT_EQ(data->secondFrame->samples, Ramp(12, 2047));
    EXPECT_EQ(data->image->width, 4);
    EXPECT_EQ(data->image->height, 3);
    EXPECT_EQ(data->image->pixels, pixels);
    EXPECT_TRUE(data->ownsFrames);
}

TEST(KinectFile, FramesGoToTheirSlotsTheLastRecordWinning)
{
    struct Case {
        const char* what;
        CaptureBytes capture;
        bool first, second, image;
        // Compared only when the first slot is expected to be filled; the other cases leave it 0.
        uint16_t firstKept;
    };
    std::vector<Case> cases;
    cases.push_back({"only an image", CaptureBytes(), false, false, true, 0});
    cases.back().capture.Image(1, 1, {1, 2, 3});
    cases.push_back({"a depth record of id 1 alone", CaptureBytes(), false, true, false, 0});
    cases.back().capture.Depth(1, 1, 0, 2, 1, {5, 6});
    cases.push_back({"two records for the first slot", CaptureBytes(), true, false, false, 22});
    // Both records carry id 0 but differ in kept value and size, so finding 22 proves that the
    // later one replaced the earlier.
    cases.back().capture.Depth(0, 1, 11, 2, 1, {5, 6}).Depth(0, 1, 22, 1, 1, {9});
    // A file with just the identifier still loads: the result is non-null with three empty slots,
    // unlike the null of a refused file.
    cases.push_back({"no records", CaptureBytes(), false, false, false, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<KinectData> data = Read(c.capture.bytes);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->firstFrame != nullptr, c.first);
        EXPECT_EQ(data->secondFrame != nullptr, c.second);
        EXPECT_EQ(data->image != nullptr, c.image);
        if (c.first) {
            EXPECT_EQ(data->firstFrame->kept, c.firstKept);
        }
    }
}

TEST(KinectFile, FramesWriteWhatTheyRead)
{
    KinectDepthData depth(Ramp(15, 300), 5, 3, 0xBEEF);
    KinectImageData image(std::vector<uint8_t>(3 * 2 * 2, 77), 2, 2);
    EXPECT_EQ(depth.GetSize(), 8u + 2 * 15);
    EXPECT_EQ(image.GetSize(), 6u + 3 * 4);
    // The id 1 given here is what brings the frame back in secondFrame and leaves firstFrame
    // empty.
    tfKinectDepthDataRecord second(&depth, 1);
    tfKinectImageDataRecord picture(&image);
    EXPECT_EQ(second.GetSize(), 10u + 8 + 2 * 5 * 3);
    EXPECT_EQ(picture.GetSize(), 10u + 6 + 3 * 2 * 2);
    tfMemoryIO stream;
    tfFileIdentifierRecord identifier;
    // The identifier has to come first, because the stream's bytes are later read as a whole
    // capture file.
    ASSERT_EQ(identifier.Write(&stream), tfOK);
    ASSERT_EQ(second.Write(&stream), tfOK);
    ASSERT_EQ(picture.Write(&stream), tfOK);
    std::unique_ptr<KinectData> data = Read(stream.Bytes());
    ASSERT_TRUE(data && data->secondFrame && data->image);
    EXPECT_FALSE(data->firstFrame);
    EXPECT_EQ(data->secondFrame->width, 5);
    EXPECT_EQ(data->secondFrame->height, 3);
    EXPECT_EQ(data->secondFrame->kept, 0xBEEF);
    EXPECT_EQ(data->secondFrame->samples, depth.samples);
    EXPECT_EQ(data->image->pixels, image.pixels);

    // Nothing to write, no stream.
    KinectDepthData empty;
    tfMemoryIO sink;
    EXPECT_EQ(empty.Write(&sink), tfErrNothing);
    EXPECT_EQ(depth.Write(nullptr), tfErrNoStream);
    EXPECT_EQ(KinectImageData().Write(&sink), tfErrNothing);
}

TEST(KinectFile, DamagedPayloadsAreRefusedWithTheirCodes)
{
    // Packs words low byte first and pads with bytes of value 1. There is no record header, since
    // the frame classes start reading at the version word.
    const auto payload = [](std::initializer_list<uint16_t> words, size_t extraBytes) {
        std::vector<uint8_t> bytes;
        for (uint16_t w : words) {
            bytes.push_back(uint8_t(w & 0xFF));
            bytes.push_back(uint8_t(w >> 8));
        }
        bytes.resize(bytes.size() + extraBytes, 1);
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int depthCode, imageCode;
    };
    // Each row is read both as a depth frame, with a header of four words, and as an image, with
    // three. In the last row a 4 x 3 depth frame needs 24 sample bytes and finds 23.
    const std::vector<Case> cases = {
        {"a version too new", payload({2, 0, 1, 1}, 8), tfErrVersion, tfErrVersion},
        {"a short header", payload({1}, 1), tfErrWrite, tfErrWrite},
        // 65535 x 65535 samples claimed by a few bytes: refused before anything is allocated.
        {"a huge count", payload({1, 65535, 65535, 65535}, 10), tfErrRead, tfErrRead},
        // As an image the same words claim 0 x 4 pixels: none to read.
        {"a short sample block", payload({1, 0, 4, 3}, 23), tfErrRead, tfOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KinectDepthData depth;
        tfMemoryIO depthStream(c.bytes);
        EXPECT_EQ(depth.Read(&depthStream), c.depthCode);
        if (c.depthCode != tfOK) {
            EXPECT_TRUE(depth.samples.empty());
        }
        KinectImageData image;
        tfMemoryIO imageStream(c.bytes);
        EXPECT_EQ(image.Read(&imageStream), c.imageCode);
    }
    // A frame read twice, and no stream.
    KinectDepthData depth;
    // A 1 x 1 frame with its single sample. The second read gets equally good bytes, so only the
    // samples already held can make it fail.
    tfMemoryIO once(payload({1, 0, 1, 1}, 2));
    ASSERT_EQ(depth.Read(&once), tfOK);
    tfMemoryIO twice(payload({1, 0, 1, 1}, 2));
    EXPECT_EQ(depth.Read(&twice), tfErrNotEmpty);
    EXPECT_EQ(KinectDepthData().Read(nullptr), tfErrNoStream);

    // A 30-byte file whose depth record claims 65535 x 65535 samples, and a file that is not a
    // tagged file: no capture.
    CaptureBytes huge;
    // The stated 18 bytes cover the header and the four words, which leaves no room for samples.
    huge.Header(tfTagKinectDepthData, 0, 18);
    for (uint16_t v : {uint16_t(1), uint16_t(0), uint16_t(65535), uint16_t(65535)})
        huge.Word(v);
    EXPECT_FALSE(Read(huge.bytes));
    EXPECT_FALSE(Read({'n', 'o', 't', ' ', 'a', ' ', 'c', 'a', 'p', 't', 'u', 'r', 'e'}));
    CaptureBytes shortBlock;
    shortBlock.Depth(0, 1, 0, 4, 3, Ramp(12, 1));
    // The header still states 42 bytes while only 39 remain, so the record ends inside its
    // samples.
    shortBlock.bytes.resize(shortBlock.bytes.size() - 3);
    EXPECT_FALSE(Read(shortBlock.bytes));
}

} // namespace
