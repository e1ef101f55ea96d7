#pragma once
// The program's 32-bit colour values (red in the low byte, then green, then blue) as Qt colours.

#include <QColor>

#include <cstdint>

inline QColor QColorOfRef(std::uint32_t colour)
{
    return QColor(int(colour & 0xFFu), int((colour >> 8) & 0xFFu), int((colour >> 16) & 0xFFu));
}
