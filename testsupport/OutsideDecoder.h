#pragma once
// A picture file decoded by an outside program (GraphicsMagick's `gm`, of Debian's graphicsmagick),
// for checking what this program writes against a reader that is not its own.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Pixels as 8-bit red, green, blue (and alpha when asked for), rows from the top as the file
// shows them.
struct OutsidePicture {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::vector<uint8_t> rgb;
    // The pixel at column x of row y (0 the top row), its channel c (0 red, 1 green, 2 blue, 3 alpha).
    uint8_t At(int x, int y, int c) const
    {
        return rgb[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
    }
};

inline std::string RunForOutput(const std::string& command, bool& ok)
{
    std::string output;
    ok = false;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 65536> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    ok = pclose(pipe) == 0;
    return output;
}

// The file as `gm` reads it (its first frame), with an alpha channel when asked (255 opaque) and
// after gm's own options (such as "-profile sRGB.icc"); an empty picture when gm cannot read it.
inline OutsidePicture DecodeOutside(const std::filesystem::path& file, bool alpha = false,
                                    const std::string& options = "")
{
    OutsidePicture picture;
    picture.channels = alpha ? 4 : 3;
    const std::string quoted = "'" + file.string() + "[0]'";
    bool ok = false;
    const std::string size = RunForOutput("gm identify -format '%w %h' " + quoted + " 2>/dev/null", ok);
    if (!ok || std::sscanf(size.c_str(), "%d %d", &picture.width, &picture.height) != 2)
        return {};
    const std::string bytes = RunForOutput(
        "gm convert " + quoted + " " + options + " -depth 8 " + (alpha ? "rgba" : "rgb") + ":- 2>/dev/null", ok);
    if (!ok || bytes.size() != size_t(picture.width) * size_t(picture.height) * size_t(picture.channels))
        return {};
    picture.rgb.assign(bytes.begin(), bytes.end());
    return picture;
}

} // namespace testsupport
