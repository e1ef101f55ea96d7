/*
 * Turns numbers into text with a decimal point in any user locale. FormatLength goes through
 * FormatDouble, which writes to one shared buffer, so a result lasts only until the next call of
 * either; FormatDuration returns its own string.
 */
#include "foundation/NumberText.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "foundation/AppServices.h"

namespace {

char g_buffer[100];

// snprintf under the C locale for this thread, so the point never becomes a comma.
template <class... Args> void PrintC(char* out, size_t size, const char* format, Args... args)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // uselocale switches only the calling thread, and its previous locale must be put back after
    // printing.
    const locale_t previous = uselocale(cLocale);
    std::snprintf(out, size, format, args...);
    uselocale(previous);
}

} // namespace

const char* FormatDouble(double value, int width, int decimals, int minDecimals)
{
    if (value > 1e15 || value < -1e15)
        value = 0.0;
    if (decimals < 0)
        decimals = 0;
    char format[32];
    // Width 0 with 3 decimals gives the format "%0.3f".
    std::snprintf(format, sizeof format, "%%%d.%df", width, decimals);
    PrintC(g_buffer, sizeof g_buffer, format, value);

    if (minDecimals < decimals) {
        if (minDecimals < 0)
            minDecimals = 0;
        char* point = std::strchr(g_buffer, '.');
        if (point) {
            size_t length = std::strlen(g_buffer);
            size_t kept = length - static_cast<size_t>(point - g_buffer) - 1;
            // Trailing zeros go until minDecimals remain: with 1, "2.500" becomes "2.5" and
            // "2.000" becomes "2.0"; with 0, the bare point goes too, leaving "2".
            while (kept > static_cast<size_t>(minDecimals) && g_buffer[length - 1] == '0') {
                g_buffer[--length] = '\0';
                --kept;
            }
            if (minDecimals == 0 && kept == 0)
                *point = '\0';
        }
    }
    return g_buffer;
}

const char* FormatLength(double value) { return FormatDouble(value, 0, IsMetric() ? 3 : 4, 1); }

std::string FormatDuration(double seconds)
{
    long long total = 0;
    if (seconds > 0) // also false for not-a-number
        total = static_cast<long long>(std::fmin(seconds, 1e15));
    char text[64];
    // 3725.9 seconds gives "01:02:05"; hours run on past 24.
    PrintC(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return text;
}
