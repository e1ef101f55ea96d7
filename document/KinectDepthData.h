#pragma once
// The two frames of one depth-camera capture as the capture wizard hands them to the job document:
// the depth frame (KinectDepthData) and the colour picture (KinectImageData). Plain records: the
// samples are held row by row, the top row first, unless the frame is narrower than it is tall,
// when they are held column by column (see KorvaneCadDoc::CreateComponentFromDepthFrame). A frame
// whose sample count is not width x height is damaged and is read by nobody.

#include <cstdint>
#include <vector>

struct KinectDepthData {
    // The camera's raw 11-bit disparity values; 2047 means no reading.
    std::vector<uint16_t> samples;
    uint16_t width = 0;  // pixels across
    uint16_t height = 0; // pixels down
};

struct KinectImageData {
    // 3 bytes a pixel: red, green, blue.
    std::vector<uint8_t> pixels;
    uint16_t width = 0;  // pixels across
    uint16_t height = 0; // pixels down
};
