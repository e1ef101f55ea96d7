#pragma once
// The two frames of one depth-camera capture: the depth frame (KinectDepthData) and the colour
// picture (KinectImageData), as the capture file's records (tags 14 and 15) hold them and as the
// capture wizard hands them to the job document. The samples are held row by row, the top row
// first, unless the frame is narrower than it is tall, when they are held column by column (see
// KorvaneCadDoc::CreateComponentFromDepthFrame). A frame whose sample count is not width x height
// is damaged and is read by nobody.
//
// Each frame reads and writes its own record payload, little-endian: a payload version (1), for a
// depth frame the kept word, the width and the height (16 bits each), then the samples (16 bits
// each) or the pixels (3 bytes each). Codes are the tagged format's: tfOK, tfErrNoStream,
// tfErrVersion for a payload version above 1, tfErrNothing when there is nothing to write,
// tfErrNotEmpty when reading into a frame that holds samples, tfErrWrite for a failed header
// read or any failed write, tfErrRead for samples that the record does not hold (checked before
// anything is allocated) or a short read of them.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/tagged/tfObjectRecords.h"

// The stream-object face of a frame, through the frame's own GetSize, Write and Read.
template <class Frame> struct KinectFrame : public tfStreamObject {
    uint32_t GetStreamSize() override { return static_cast<Frame*>(this)->GetSize(); }
    int WriteToStream(tfStreamIO* stream) override { return static_cast<Frame*>(this)->Write(stream); }
    int ReadFromStream(tfStreamIO* stream) override { return static_cast<Frame*>(this)->Read(stream); }
    // An empty frame, for the readers of the frame's records.
    static std::unique_ptr<tfStreamObject> Make() { return std::make_unique<Frame>(); }
};

struct KinectDepthData : public KinectFrame<KinectDepthData> {
    KinectDepthData() = default;
    KinectDepthData(std::vector<uint16_t> samples, uint16_t width, uint16_t height, uint16_t kept = 0)
        : samples(std::move(samples)), width(width), height(height), kept(kept)
    {
    }

    // The payload's size: 8 + 2 x width x height bytes.
    uint32_t GetSize() const;
    int Write(tfStreamIO* stream) const;
    int Read(tfStreamIO* stream);

    bool IsEmpty() const override { return samples.empty(); }

    // The camera's raw 11-bit disparity values; 2047 means no reading.
    std::vector<uint16_t> samples;
    uint16_t width = 0;  // pixels across
    uint16_t height = 0; // pixels down
    uint16_t kept = 0;   // stored with the frame and written back unchanged; nothing reads it
};

struct KinectImageData : public KinectFrame<KinectImageData> {
    KinectImageData() = default;
    KinectImageData(std::vector<uint8_t> pixels, uint16_t width, uint16_t height)
        : pixels(std::move(pixels)), width(width), height(height)
    {
    }

    // The payload's size: 6 + 3 x width x height bytes.
    uint32_t GetSize() const;
    int Write(tfStreamIO* stream) const;
    int Read(tfStreamIO* stream);

    bool IsEmpty() const override { return pixels.empty(); }

    // 3 bytes a pixel: red, green, blue.
    std::vector<uint8_t> pixels;
    uint16_t width = 0;  // pixels across
    uint16_t height = 0; // pixels down
};
