/*
 * Computes the lit colour of a relief point in two independent ways. k3dLighting fixes its two
 * lights and their halfway vectors at construction, then averages both lights for each point.
 * k3dShader carries one light, and Prepare must fill it before any shading. Both work on packed
 * 8-bit channels and expect unit normals.
 */
#include "components/k3dLighting.h"

#include <algorithm>
#include <cmath>

namespace {

// A zero vector stays zero instead of dividing by zero, so its dot products add no light.
gePoint3 Unit(const gePoint3& v)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0 ? gePoint3(v.x / length, v.y / length, v.z / length) : gePoint3(0, 0, 0);
}

double Dot(const gePoint3& a, const gePoint3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

k3dLighting::k3dLighting(const k3dLightParameters& parameters, uint32_t baseColour, const gePoint3& light1,
                         const gePoint3& light2)
    : m_parameters(parameters), m_baseColour(baseColour)
{
    const gePoint3 view(0, 0, 1);
    m_lights[0] = Unit(light1);
    m_lights[1] = Unit(light2);
    for (int i = 0; i < 2; ++i) {
        const gePoint3& l = m_lights[i];
        // A zero light keeps a zero halfway vector; adding the view would leave a highlight
        // without a light.
        m_halfways[i] = Dot(l, l) > 0 ? Unit(gePoint3(l.x + view.x, l.y + view.y, l.z + view.z)) : l;
    }
}

uint32_t k3dLighting::Shade(const gePoint3& normal, uint32_t colour) const
{
    double diffuse = 0, shine = 0;
    for (int i = 0; i < 2; ++i) {
        diffuse += std::max(0.0, Dot(normal, m_lights[i])) / 2;
        shine += std::pow(std::max(0.0, Dot(normal, m_halfways[i])), m_parameters.shininess) / 2;
    }
    const double own = m_parameters.ambient + m_parameters.diffuse * diffuse;
    const double highlight = m_parameters.specular * shine * m_parameters.shine / 255.0;
    uint32_t result = 0;
    for (int shift : {0, 8, 16}) {
        // With the default parameters, both lights and the normal along +Z and both channels 200,
        // this is 200 x 0.85 + 200 x 0.329, rounded to 236.
        const double value = ((colour >> shift) & 0xFF) * own + ((m_baseColour >> shift) & 0xFF) * highlight;
        result |= static_cast<uint32_t>(std::clamp(std::lround(value), 0L, 255L)) << shift;
    }
    return result;
}

void k3dShader::Prepare(const k3dLightParameters& lighting, int32_t baseColour, const gePoint3& lightVector,
                        const gePoint3& viewVector)
{
    light = Unit(lightVector);
    view = viewVector;
    // The view is not normalised, so half lies midway only for a unit view.
    half = Unit(light + view);
    colour = baseColour;
    ambient = lighting.ambient;
    brightness = lighting.shine;
    diffuse = lighting.diffuse;
    specular = lighting.specular;
    exponent = lighting.shininess;
    channels[0] = baseColour & 0xFF;
    channels[1] = (baseColour >> 8) & 0xFF;
    channels[2] = (baseColour >> 16) & 0xFF;
    brightnessInt = lighting.shine;
}

int32_t k3dShader::ShadeColour(const gePoint3& normal, int32_t baseColour) const
{
    const double d = Dot(light, normal);
    double intensity = ambient, highlight = 0.0;
    if (d > 0.0) {
        // The power is taken through the logarithm, so fabs keeps its argument from going
        // negative.
        const double s = std::exp(exponent * std::log(std::fabs(Dot(half, normal))));
        intensity = ambient + diffuse * d;
        highlight = brightness * specular * s;
    }
    int32_t result = 0;
    for (int shift : {0, 8, 16}) {
        // The highlight is added equally to each channel, whatever the base colour.
        const double value = std::floor(highlight + intensity * ((baseColour >> shift) & 0xFF));
        result |= int32_t(value > 254.0 ? 254.0 : value < 0.0 ? 0.0 : value) << shift;
    }
    return result;
}
