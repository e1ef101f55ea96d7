/*
 * Keeps a machine bed's size and origin offsets in the machine's own units and stores them as a
 * versioned record. GetBedBox alone converts to the job's units, on each call, so a change of job
 * units never alters the stored numbers.
 */
#include "tools/mcMachineProperties.h"

#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"

CALVORA_IMPLEMENT_SERIAL(mcMachineProperties, SerialObject, 1)

mcMachineProperties::mcMachineProperties(std::string name, double sizeX, double sizeY, bool inMM, uint32_t colour)
    : Name(std::move(name)), InMM(inMM), SizeX(sizeX), SizeY(sizeY), BedColour(colour)
{
}

mcMachineProperties mcMachineProperties::CreateDefaultMachine()
{
    mcMachineProperties machine("Router 4x8", 2500, 1200, true, 0x00C8C8C8);
    machine.UseBedExtent = false;
    return machine;
}

geBox2 mcMachineProperties::GetBedBox() const
{
    geBox2 box;
    box.extend(-OriginOffsetX, -OriginOffsetY);
    box.extend(SizeX - OriginOffsetX, SizeY - OriginOffsetY);
    // Both corners are scaled together, so the origin offset converts with the size: 2500 mm
    // becomes about 98.43 in an inch job.
    if (InMM != IsMetric()) {
        const double factor = InMM ? kInchesPerMillimetre : kMillimetresPerInch;
        box.min = box.min * factor;
        box.max = box.max * factor;
    }
    return box;
}

void mcMachineProperties::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << Name << InMM << SizeX << SizeY << int32_t(BedColour) << UseBedExtent << DrawBedShadow
           << OriginOffsetX << OriginOffsetY;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "mcMachineProperties");
    // Reading into a fresh object and moving it over at the end leaves this one untouched if a
    // read throws.
    mcMachineProperties read;
    int32_t colour = 0;
    ar >> read.Name >> read.InMM >> read.SizeX >> read.SizeY >> colour >> read.UseBedExtent >> read.DrawBedShadow >>
        read.OriginOffsetX >> read.OriginOffsetY;
    read.BedColour = uint32_t(colour);
    *this = std::move(read);
}
