#pragma once
// Numbers in the C locale for the profile and edit fields, whatever the user's locale.

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

// printf "%.<decimals>f" in the C locale.
inline std::string FormatFixedC(double value, int decimals)
{
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// scanf "%lf" in the C locale: blanks, an optional sign, then the longest number; none when the
// text does not begin with one.
inline std::optional<double> ScanDoubleC(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || text[i] == '+' || text[i] == '-')
        return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (ec != std::errc())
        return std::nullopt;
    return negative ? -value : value;
}
