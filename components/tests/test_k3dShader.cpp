// The renderer's Blinn-Phong shader and its colour layout.
#include <cmath>

#include <gtest/gtest.h>

#include "components/k3dLighting.h"

namespace {

const k3dLightParameters Surface{0.55, 0.6, 7, 0.4, 140};

int Red(int32_t c) { return (c >> 16) & 0xFF; }
int Green(int32_t c) { return (c >> 8) & 0xFF; }
int Blue(int32_t c) { return c & 0xFF; }

} // namespace

TEST(k3dShader, AmbientAwayFromTheLightAHighlightFacingItAndNever255)
{
    // Light and eye both straight above: a face turned up is fully lit and fully highlighted.
    k3dShader shader;
    shader.Prepare(Surface, 0x646464, gePoint3(0, 0, 5), gePoint3(0, 0, 1));
    EXPECT_EQ(shader.Shade(gePoint3(0, 0, 1)), 0xB3B3B3); // 179 = 95 + 84
    // Turned away (L . N <= 0): floor(0.4 c), no highlight, each channel on its own.
    EXPECT_EQ(shader.ShadeColour(gePoint3(0, 0, -1), 0x0A6419), (4 << 16) | (40 << 8) | 10);
    EXPECT_EQ(shader.ShadeColour(gePoint3(1, 0, 0), 0xFFFFFF), 0x666666); // at right angles: d = 0
    // White under the full highlight stops at 254.
    EXPECT_EQ(shader.ShadeColour(gePoint3(0, 0, 1), 0xFFFFFF), 0xFEFEFE);
    // Half way: d = cos 45, |H . N|^7 with H straight up.
    const gePoint3 tilted(std::sqrt(0.5), 0, std::sqrt(0.5));
    const double d = std::sqrt(0.5);
    const int expected = int(std::floor(140 * 0.6 * std::pow(d, 7) + (0.4 + 0.55 * d) * 100));
    const int32_t lit = shader.Shade(tilted);
    EXPECT_EQ(Red(lit), expected);
    EXPECT_EQ(Green(lit), expected);
    EXPECT_EQ(Blue(lit), expected);
}

TEST(k3dShader, ColourRefsBecomeRedHighColours)
{
    const uint32_t rgb123 = 1 | (2 << 8) | (3 << 16); // RGB(1, 2, 3) in the system's layout
    EXPECT_EQ(ColourRefToRgb(rgb123), 0x010203);
    EXPECT_EQ(ColourRefToRgb(0xFFB4B4), 0xB4B4FF); // red 180, green 180, blue 255
}
