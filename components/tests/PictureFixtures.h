#pragma once
// Picture files for the texture tests, written into a fresh test folder.

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/TestEnvironment.h"

namespace picturetest {

// A PNG of width x height pixels, each given as 0x00BBGGRR.
inline std::string WritePicture(const char* name, int width, int height, const std::vector<uint32_t>& pixels)
{
    const std::filesystem::path path = testsupport::FreshFolder("textures") / name;
    std::vector<png_byte> rgb;
    for (uint32_t p : pixels)
        rgb.insert(rgb.end(), {png_byte(p), png_byte(p >> 8), png_byte(p >> 16)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    EXPECT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
    return path.string();
}

} // namespace picturetest
