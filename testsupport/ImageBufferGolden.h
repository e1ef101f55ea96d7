#pragma once
// Pictures of the 3D view's pixel image compared with golden PNG files without Qt: the image
// matches when the golden has its size and every pixel's red, green and blue. On a mismatch, or
// without a golden, the actual picture is written to ui-output/<name>.actual.png beside the test
// program and the failure names it; with CALVORA_UPDATE_GOLDEN=1 the actual picture becomes the
// golden instead (to be looked at before committing). Header only: the caller passes its golden
// folder (CALVORA_TESTDATA "/ui").

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/k3dImageBuffer.h"

namespace testsupport {

inline bool WritePngFile(const KorvaneImage& image, const std::filesystem::path& file)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (!image.Encode(block, size, KorvaneImage::FormatPng))
        return false;
    std::filesystem::create_directories(file.parent_path());
    FILE* out = std::fopen(file.c_str(), "wb");
    const bool written = out && std::fwrite(block, 1, size_t(size), out) == size_t(size);
    if (out)
        std::fclose(out);
    KorvaneImage::FreeMemory(block);
    return written;
}

inline ::testing::AssertionResult MatchesGolden(const k3dImageBuffer& image, const std::filesystem::path& folder,
                                                const std::string& name)
{
    // Both count rows from the bottom.
    KorvaneImage actual(image.GetWidth(), image.GetHeight(), 24);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const uint8_t* p = image.GetPixel(x, y);
            actual.SetPixelColor(x, y, utPaletteEntry{p[2], p[1], p[0], 0});
        }
    const std::filesystem::path golden = folder / (name + ".png");
    if (const char* update = std::getenv("CALVORA_UPDATE_GOLDEN"); update && std::string(update) == "1")
        return WritePngFile(actual, golden) ? ::testing::AssertionSuccess()
                                            : ::testing::AssertionFailure() << "cannot write " << golden;
    KorvaneImage expected;
    int differ = -1;
    if (expected.ReadFile(golden.string()) && expected.GetWidth() == image.GetWidth() &&
        expected.GetHeight() == image.GetHeight()) {
        differ = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                differ += !(expected.GetPixelColor(x, y) == actual.GetPixelColor(x, y));
    }
    if (differ == 0)
        return ::testing::AssertionSuccess();
    const std::filesystem::path out = std::filesystem::path("ui-output") / (name + ".actual.png");
    WritePngFile(actual, out);
    return ::testing::AssertionFailure() << name << ": "
                                         << (differ < 0 ? std::string("no golden of the size")
                                                        : std::to_string(differ) + " pixels differ")
                                         << "; actual in " << std::filesystem::absolute(out);
}

} // namespace testsupport
