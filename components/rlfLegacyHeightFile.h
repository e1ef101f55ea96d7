#pragma once
// The older height file of reliefs, read from its bytes. After a text preamble ending in the
// byte 0x1A come the columns and rows (16-bit big-endian), the real width and height and the
// height divisor as short decimal texts, a skip to the origin and Z base (decimal texts again)
// and past them, a run-length mask of the cells that have heights (a run byte: the low 7 bits a
// count, the top bit set for marked cells; the file runs from the top row down, 0 ends the mask)
// and then a 16-bit little-endian value for each marked cell, top row first, divided by the
// divisor. Any short read, zero run byte, non-zero end of the mask, seek past the end, marking run
// past the last cell, divisor of 0 or grid that cannot be had fails the read.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class cmMeshModel;
class rlfDrawableRelief;

// Reads the file's bytes into the grid: its size, real size, origin, Z base and heights (0 for
// unmarked cells). False, the grid emptied, when the bytes are not such a file.
bool ReadLegacyHeightFile(std::span<const uint8_t> bytes, cmMeshModel& grid);

// The relief of such a file at a UTF-8 path, or none: the height-map reader the shell installs
// (InstallHeightMapReader).
std::unique_ptr<rlfDrawableRelief> ReadLegacyHeightRelief(const std::string& path);
