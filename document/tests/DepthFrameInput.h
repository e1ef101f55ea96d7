#pragma once
// Fuzz input for the components made from depth-camera frames, shared by the fuzz target, its
// seeds and the test that replays the inputs kept under testdata/fuzz/depthframe/.
//
// Bytes: a flags byte, the width and the height (16 bits each, little-endian), then the samples:
// 16-bit little-endian raw values of a depth frame, or 3 bytes a pixel of a colour picture. Flags:
// bit 0 colour picture, bit 1 an inch job, bit 2 the samples repeated (or cut) to exactly
// width x height when that is at most kMaxFittedPixels, bits 3 to 5 the resolution from
// kResolutions, bits 6 and 7 the relief depth from kReliefDepths. Without bit 2 the samples
// stand as they come, so that a count other than width x height is tried too.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "components/KorvaneModelManager.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "document/KinectDepthData.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"

namespace depthframetest {

inline constexpr size_t kMaxFittedPixels = size_t(1) << 18;
inline constexpr float kResolutions[8] = {15.0f, 0.5f, 300.0f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                                          1e6f,  1e-4f};
inline constexpr float kReliefDepths[4] = {10.0f, 0.3937f, -5.0f, 1e38f};

struct DepthFrameInput {
    bool colour = false;
    bool metric = true;
    float resolution = 15.0f;
    float reliefDepth = 10.0f;
    KinectDepthData depth;
    KinectImageData image;
};

inline DepthFrameInput DecodeDepthFrameInput(const uint8_t* data, size_t size)
{
    DepthFrameInput input;
    if (size < 5)
        return input;
    const uint8_t flags = data[0];
    input.colour = (flags & 1) != 0;
    input.metric = (flags & 2) == 0;
    input.resolution = kResolutions[(flags >> 3) & 7];
    input.reliefDepth = kReliefDepths[(flags >> 6) & 3];
    const uint16_t width = uint16_t(data[1] | (data[2] << 8));
    const uint16_t height = uint16_t(data[3] | (data[4] << 8));
    const uint8_t* samples = data + 5;
    const size_t bytes = size - 5;
    const size_t pixels = size_t(width) * height;
    const size_t sampleSize = input.colour ? 3 : 2;
    const bool fit = (flags & 4) != 0 && pixels <= kMaxFittedPixels && bytes >= sampleSize;
    const size_t count = fit ? pixels : bytes / sampleSize;
    const auto byteAt = [&](size_t i) { return samples[i % (bytes / sampleSize * sampleSize)]; };
    if (input.colour) {
        input.image = {std::vector<uint8_t>(3 * count), width, height};
        for (size_t i = 0; i < 3 * count; ++i)
            input.image.pixels[i] = byteAt(i);
    } else {
        input.depth = {std::vector<uint16_t>(count), width, height};
        for (size_t i = 0; i < count; ++i)
            input.depth.samples[i] = uint16_t(byteAt(2 * i) | (byteAt(2 * i + 1) << 8));
    }
    return input;
}

inline std::vector<uint8_t> EncodeDepthFrameInput(uint8_t flags, uint16_t width, uint16_t height,
                                                  const std::vector<uint8_t>& samples)
{
    std::vector<uint8_t> bytes{flags, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)};
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return bytes;
}

// Runs the input into a job without components and an empty history, and answers whether the
// outcome is sound: none and the job as it was, or one component of the frame's size without a
// NaN or infinite height whose one undo step takes it away again. The job is left as it was.
inline bool RunDepthFrameInput(KorvaneCadDoc& document, const DepthFrameInput& input)
{
    const bool metric = IsMetric();
    SetMetric(input.metric);
    cmInstanceNode* node =
        input.colour
            ? document.CreateComponentFromColourImage(&input.image, input.resolution, "Frame", input.reliefDepth)
            : document.CreateComponentFromDepthFrame(&input.depth, input.resolution, "Frame");
    SetMetric(metric);
    KorvaneModelManager& models = *document.GetModelManager();
    umUndoRedoManager& history = document.GetUndoManager();
    if (!node)
        return models.GetRoot().GetCount() == 0 && history.GetUndoCount() == 0;
    const cmObjectNode* master = node->GetMaster();
    const cmMeshModel* grid = master ? master->GetMeshModel() : nullptr;
    const int width = input.colour ? input.image.width : input.depth.width;
    const int height = input.colour ? input.image.height : input.depth.height;
    bool sound = grid && grid->GetColumns() == width && grid->GetRows() == height && models.GetRoot().GetCount() == 1 &&
                 history.GetUndoCount() == 1;
    for (int64_t i = 0; sound && i < grid->GetCellCount(); ++i)
        sound = std::isfinite(grid->GetData()[i]);
    sound = history.Undo(&document) && sound && models.GetRoot().GetCount() == 0;
    history.Clear();
    models.PurgeUnusedMasters();
    return sound;
}

} // namespace depthframetest
