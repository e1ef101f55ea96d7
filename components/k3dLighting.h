#pragma once
// The lighting of shaded pictures of a relief: two directional lights over a surface seen from
// +Z. A point of colour c and unit normal n becomes, per channel,
//   c x (ambient + diffuse x D) + base x specular x S x shine / 255,
// limited to 255, where D is the mean over the lights of max(0, n . l) and S the mean of
// max(0, n . h)^shininess with h half way between the light and the view. The 3D view's own
// drawing may refine the look; thumbnails only need it to read as a lit surface.

#include <cstdint>

#include "foundation/ge/gePoint.h"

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
