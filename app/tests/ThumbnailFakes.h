#pragma once
// What the thumbnail tests share: a 2D view of a stated client size that draws nothing, and a
// file written with a few bytes that no reader takes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/kcCadView.h"

namespace apptest {

struct ClipartCadView : kcICadView {
    void SetPen(uint32_t, bool, bool) override {}
    void DrawPolyline(const gePoint2*, int, bool) override {}
    void DrawPointArray(const std::vector<gePoint2>&, int, bool) override {}
    double PixelsToWorld(int pixels) override { return pixels; }
    void SetColour(int32_t) override {}
    void DrawPolylineAtHeight(const gePoint2*, double, int) override {}
    int32_t GetClientWidth() override { return 400; }
    int32_t GetClientHeight() override { return 300; }
};

inline void WriteJunkFile(const std::filesystem::path& path, const std::string& bytes = "not a job")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace apptest
