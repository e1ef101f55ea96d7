#pragma once
// mcMachineProperties: the bed of a machine as the 2D view draws it: its name, size and units,
// its colour, and where the job origin lies on it (measured from the bed's lower-left corner).

#include <cstdint>
#include <string>

#include "foundation/ge/geBox.h"
#include "platform/Archive.h"

class mcMachineProperties : public SerialObject {
    CALVORA_DECLARE_SERIAL(mcMachineProperties)
public:
    // "Default", millimetres, no size, grey bed drawn over its own extent with a shadow.
    mcMachineProperties() = default;
    // Both drawing flags set and the origin at the lower-left corner.
    mcMachineProperties(std::string name, double sizeX, double sizeY, bool inMM, uint32_t colour);

    // The application's default machine: "Router 4x8", 2500 x 1200 mm, drawn over the material
    // block's extent.
    static mcMachineProperties CreateDefaultMachine();

    // The bed from (-OriginOffsetX, -OriginOffsetY) for its size, in the job's units (IsMetric).
    geBox2 GetBedBox() const;

    // Version 1; another version throws "mcMachineProperties::Serialize - wrong version".
    void Serialize(Archive& ar) override;

    std::string Name = "Default";
    bool InMM = true;
    double SizeX = 0.0;
    double SizeY = 0.0;
    uint32_t BedColour = 0x00C8C8C8; // RGB (200, 200, 200), red in the low byte
    bool UseBedExtent = true;        // clear: the bed is drawn over the material block's XY extent
    bool DrawBedShadow = true;       // a one-pixel RGB (128, 128, 128) shadow along the edges
    double OriginOffsetX = 0.0;
    double OriginOffsetY = 0.0;
};
