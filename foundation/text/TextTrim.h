#pragma once
// White space in the C locale's sense (blank, tab, line feed, carriage return, vertical tab,
// form feed), whatever the user's locale.

#include <string_view>

inline bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// text without white space at either end.
inline std::string_view TrimWhiteSpace(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && IsWhiteSpace(text[start]))
        ++start;
    size_t stop = text.size();
    while (stop > start && IsWhiteSpace(text[stop - 1]))
        --stop;
    return text.substr(start, stop - start);
}
