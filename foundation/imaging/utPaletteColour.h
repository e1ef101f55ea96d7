#pragma once
// Colours travel through the program as 0x00BBGGRR (red in the low byte); images keep them as
// palette entries of blue, green, red and a reserved byte. These convert between the two.

#include <cstdint>

#include "foundation/imaging/utCQuantizer.h"

inline utPaletteEntry utColourToPaletteEntry(uint32_t colour, uint8_t reserved = 0)
{
    return utPaletteEntry{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                          static_cast<uint8_t>(colour), reserved};
}

// The reserved byte is dropped.
inline uint32_t utPaletteEntryToColour(const utPaletteEntry& entry)
{
    return uint32_t(entry.blue) << 16 | uint32_t(entry.green) << 8 | entry.red;
}
