/*
 * Turns numbers into display text for lengths, plain values and durations. FormatLength picks the
 * decimals from the job units and leaves the work to FormatDouble, which prints into a string,
 * tidies it and copies it to the shared g_buffer. The returned pointer therefore holds its text
 * until the next call of either. FormatDuration returns its own string and leaves the buffer
 * alone.
 */
#include "foundation/text/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/services/AppJobUnits.h"
#include "platform/Number.h"

namespace {

char g_buffer[100];

} // namespace

const char* FormatDouble(double value, int width, int decimals, int minDecimals)
{
    if (value > 1e15 || value < -1e15)
        value = 0.0;
    if (decimals < 0)
        decimals = 0;
    char format[32];
    std::snprintf(format, sizeof format, "%%%d.%df", width, decimals);
    std::string text = FormatNumber(format, value);
    // A value that rounds to zero shows as zero, never as "-0" or "-0.0".
    if (const size_t minus = text.find('-');
        minus != std::string::npos && text.find_first_of("123456789") == std::string::npos)
        text.erase(minus, 1);
    // Dropping the minus leaves the text one short of width, so it is padded again: -0.001 at
    // width 6 with 2 decimals goes from " -0.00" to "  0.00".
    if (text.size() < static_cast<size_t>(std::max(width, 0)))
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    const size_t kept = std::min(text.size(), sizeof g_buffer - 1);
    std::memcpy(g_buffer, text.data(), kept);
    g_buffer[kept] = '\0';

    if (minDecimals < decimals) {
        if (minDecimals < 0)
            minDecimals = 0;
        char* point = std::strchr(g_buffer, '.');
        if (point) {
            size_t length = std::strlen(g_buffer);
            size_t remaining = length - static_cast<size_t>(point - g_buffer) - 1;
            // With minDecimals 1, "12.500" becomes "12.5" and "12.000" stops at "12.0".
            while (remaining > static_cast<size_t>(minDecimals) && g_buffer[length - 1] == '0') {
                g_buffer[--length] = '\0';
                --remaining;
            }
            if (minDecimals == 0 && remaining == 0)
                *point = '\0';
        }
    }
    return g_buffer;
}

const char* FormatLength(double value) { return FormatDouble(value, 0, IsMetric() ? 3 : 4, 1); }

std::string FormatDuration(double seconds)
{
    long long total = 0;
    // The cap keeps the cast within long long; fractions are dropped, so 3725.9 gives "01:02:05".
    if (seconds > 0) // also false for not-a-number
        total = static_cast<long long>(std::fmin(seconds, 1e15));
    return FormatNumber("%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
}
