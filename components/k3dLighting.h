#pragma once
// The lighting of shaded pictures of a relief: two directional lights over a surface seen from
// +Z. A point of colour c and unit normal n becomes, per channel,
//   c x (ambient + diffuse x D) + base x specular x S x shine / 255,
// limited to 255, where D is the mean over the lights of max(0, n . l) and S the mean of
// max(0, n . h)^shininess with h half way between the light and the view. The 3D view's own
// drawing may refine the look; thumbnails only need it to read as a lit surface.

#include <cstdint>
#include <string>

#include "foundation/ge/geMatrix4.h"
#include "foundation/ge/gePoint.h"

class k3dCamera;
class k3dIGraphicsView;
class k3dImageBuffer;
class utFloatGrid;

struct k3dLightParameters {
    double diffuse = 0.55;
    double specular = 0.6;
    int32_t shininess = 7;
    double ambient = 0.3;
    int32_t shine = 140; // the brightness of the highlight, 0 to 255
};

class k3dLighting {
public:
    // Light directions need not be unit length; a zero direction gives no light.
    k3dLighting(const k3dLightParameters& parameters, uint32_t baseColour, const gePoint3& light1,
                const gePoint3& light2);
    // The colour (0x00BBGGRR) of a surface point of that colour and unit normal.
    uint32_t Shade(const gePoint3& normal, uint32_t colour) const;

private:
    k3dLightParameters m_parameters;
    uint32_t m_baseColour;
    gePoint3 m_lights[2];
    gePoint3 m_halfways[2];
};

// The renderer's colours are 0x00RRGGBB; the view's and the settings' are 0x00BBGGRR: the red and
// blue bytes exchange places (either way).
inline int32_t ColourRefToRgb(uint32_t colour)
{
    return int32_t(((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
}

// One Blinn-Phong light bound to a base colour and to the light and view directions of one
// render. Shading a unit normal N, with d = L . N: where d > 0 the channels are
//   floor(brightness x specular x |H . N|^exponent + (ambient + diffuse x d) x c),
// else floor(ambient x c); a channel never goes above 254.
struct k3dShader {
    gePoint3 view;  // V, as given
    gePoint3 light; // L, unit length
    gePoint3 half;  // H = (L + V) made unit length
    int32_t colour = 0;
    double ambient = 0;
    double brightness = 0;
    double diffuse = 0;
    double specular = 0;
    int32_t exponent = 0;
    int32_t channels[3] = {0, 0, 0}; // the base colour's bytes, low byte first
    int32_t brightnessInt = 0;

    void Prepare(const k3dLightParameters& lighting, int32_t baseColour, const gePoint3& lightVector,
                 const gePoint3& viewVector);
    // The lit base colour (0x00RRGGBB).
    int32_t Shade(const gePoint3& normal) const { return ShadeColour(normal, colour); }
    // The same for another base colour (a texture pixel).
    int32_t ShadeColour(const gePoint3& normal, int32_t baseColour) const;
};

// A snapshot of the 3D view for one software render of a relief: where the pixels go, how the
// camera looks, the background and the display modes. SetupFromView fills it; the geometry
// accessors answer from the camera while the view was in camera mode.
class k3dRenderParameters {
public:
    k3dRenderParameters() = default;
    virtual ~k3dRenderParameters() = default;

    // Reads the view in a fixed order: inlay mode and colour, headlight, interactive, shaded
    // background, perspective, background colours, the simulation's material picture (kept
    // from earlier setups when none is chosen now), pixel image, depth grid, and then the camera
    // or else the eye, direction, transform, bottom-left point and steps.
    void SetupFromView(k3dIGraphicsView& view);

    gePoint3 GetColumnStep() const;
    gePoint3 GetRowStep() const;
    gePoint3 GetViewDirection() const;
    geMatrix4 GetViewTransform() const;
    gePoint3 GetBottomLeftPoint() const;
    gePoint3 GetEyePoint() const;
    // The window depth, in [0, 1], of a job point the render shows: in camera mode through the
    // camera's projection and job-to-camera transform; 1.0 (the far plane) outside camera mode,
    // for a view that resolves the depths itself (k3dIReliefDepthsResolver), for a point behind the
    // eye and one past the far plane.
    double GetWindowDepth(const gePoint3& at) const;
    std::string GetMaterialTextureFile() const { return materialTextureFile; }

    k3dImageBuffer* pixelImage = nullptr;
    utFloatGrid* depthGrid = nullptr;
    k3dCamera* camera = nullptr;
    bool inlayMode = false;
    uint32_t inlayColour = 0;
    bool headlight = false;
    bool interactive = false;
    bool perspective = true;
    bool shadedBackground = true;
    uint32_t topBackgroundColour = 0xFFB4B4;    // red 180, green 180, blue 255
    uint32_t bottomBackgroundColour = 0xFFE2E2; // red 226, green 226, blue 255
    uint32_t surfaceColour = 0x808080;
    gePoint3 viewDirection{0, 0, 0};
    gePoint3 eyePoint{0, 0, 0};
    geMatrix4 viewTransform = geMatrix4::identity();
    gePoint3 lightDirection{0.5, -0.5, -1.0};
    gePoint3 bottomLeftPoint{0, 0, 0};
    gePoint3 columnStep{0, 0, 0};
    gePoint3 rowStep{0, 0, 0};
    // The view resolves the relief's depths itself (k3dIReliefDepthsResolver).
    bool depthsResolvedByView = false;
    std::string materialTextureFile;
    bool materialTextureSet = false;
};
