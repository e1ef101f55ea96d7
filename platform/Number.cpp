/*
 * Turns numbers into text and back, whatever locale the user runs under. Formatting goes through
 * the C library with the thread switched to a C locale for the length of the call; reading uses
 * std::from_chars, which knows no locale. The readers share one pattern: tidy blanks and sign,
 * convert into a local value, and write out only once the checks have passed.
 */
#include "platform/Number.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

namespace {

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// Switches this thread to the C locale for its lifetime.
class CLocaleScope {
public:
    // uselocale changes the calling thread alone, where setlocale would change the whole process
    // under the other threads.
    CLocaleScope() : m_previous(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

std::string FormatV(const char* format, va_list args)
{
    CLocaleScope scope;
    char small[128];
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for
    // a second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n leaves out the closing zero: 127 characters still fit in small, 128 need the second pass
    // with 129 bytes.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// from_chars takes no leading '+'; a sign followed by another sign is not a number.
std::string_view StripPlus(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return {};
    }
    return text;
}

template <class T> bool ParseIntegral(std::string_view text, T& out)
{
    text = StripPlus(Trim(text));
    if (text.empty())
        return false;
    T value;
    // from_chars stops at the first character that does not fit, so "12abc" converts to 12 with
    // end at 'a'; the test on end turns it down.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

} // namespace

std::string FormatNumber(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    return text;
}

bool ParseDouble(std::string_view text, double& out)
{
    text = StripPlus(Trim(text));
    if (text.empty())
        return false;
    double value;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which isfinite keeps out.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool ScanDouble(std::string_view text, double& out)
{
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string_view::npos)
        return false;
    text = text.substr(first);
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    else
        text = StripPlus(text);
    // from_chars takes a minus of its own, so without this test "--5" would lose one sign above
    // and read as 5.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    double value;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // end is not tested, unlike in ParseDouble: "-3.5mm" gives -3.5.
    if (ec != std::errc() || !std::isfinite(value))
        return false;
    out = negative ? -value : value;
    return true;
}

bool ParseInt(std::string_view text, int& out) { return ParseIntegral(text, out); }
bool ParseInt64(std::string_view text, int64_t& out) { return ParseIntegral(text, out); }
