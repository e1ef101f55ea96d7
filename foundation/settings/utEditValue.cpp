/*
 * Turns the text of an edit field into a number and back, reaching the field only through
 * utTextWindow. Both readers work on a copy of the text and give 0 for what they cannot use;
 * ReadEditValue checks every character first, while ReadEditInt takes the leading digits and
 * ignores the rest. The two writers of doubles share EditValueText, so a value looks the same with
 * and without units.
 */
#include "foundation/settings/utEditValue.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string_view>

#include "foundation/services/AppJobUnits.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/TextTrim.h"
#include "platform/Number.h"

namespace {

std::string_view TrimStart(std::string_view s)
{
    while (!s.empty() && IsWhiteSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

// Digits and at most one of each sign, with at least one digit.
bool IsNumberText(std::string_view text)
{
    int points = 0, pluses = 0, minuses = 0, commas = 0;
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.')
            ++points;
        else if (c == '+')
            ++pluses;
        else if (c == '-')
            ++minuses;
        else if (c == ',')
            ++commas;
        else
            return false;
    }
    return digit && points <= 1 && pluses <= 1 && minuses <= 1 && commas <= 1;
}

} // namespace

double ReadEditValue(const utTextWindow& window, bool* trailingBlanks, bool* valid)
{
    // Both flags are cleared first, so each early return leaves a definite answer.
    if (trailingBlanks)
        *trailingBlanks = false;
    if (valid)
        *valid = false;
    const std::string whole = window.GetText();
    std::string_view started = TrimStart(whole);
    if (started.empty())
        return 0;
    // Leading blanks are already gone, so a difference in length can only come from the end.
    std::string_view text = TrimWhiteSpace(started);
    if (trailingBlanks && text.size() != started.size())
        *trailingBlanks = true;
    // Letters are refused before the scan, so "1e5" gives 0 and not 100000.
    if (!IsNumberText(text))
        return 0;
    std::string number(text);
    if (number.find('.') == std::string::npos)
        std::replace(number.begin(), number.end(), ',', '.');
    double value = 0;
    if (!ScanDouble(number, value))
        return 0;
    if (valid)
        *valid = true;
    return value;
}

int ReadEditInt(const utTextWindow& window)
{
    const std::string whole = window.GetText();
    std::string_view text = TrimWhiteSpace(whole);
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a plus.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0)
        return 0;
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + digits, value);
    (void)end;
    // Only a number too long for long long ends here; 3000000000 fits and is brought to INT_MAX by
    // the clamp below.
    if (ec == std::errc::result_out_of_range)
        return negative ? INT_MIN : INT_MAX;
    // Negated as long long, so -2147483648 is reached without overflow.
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

namespace {

std::string EditValueText(double value, bool millimetres, int decimals)
{
    if (decimals < 0)
        decimals = millimetres ? 3 : 4;
    return FormatDouble(value, 1, decimals, 1);
}

} // namespace

void WriteEditValue(utTextWindow& window, double value, bool millimetres, int decimals)
{
    window.SetText(EditValueText(value, millimetres, decimals));
    if (window.HasFocus())
        window.PlaceCaretAtEnd(false);
}

// The unit name comes from the job, while millimetres only picks the decimals. The value is not
// converted, so the caller must keep the two in step.
void WriteEditValueWithUnits(utTextWindow& window, double value, bool millimetres, int decimals, bool withUnits)
{
    std::string text = EditValueText(value, millimetres, decimals);
    if (withUnits) {
        text += ' ';
        text += GetUnitsName();
    }
    window.SetText(text);
}

void WriteEditInt(utTextWindow& window, int value) { window.SetText(std::to_string(value)); }

void TrimEditText(utTextWindow& window, bool caretToEnd)
{
    const std::string whole = window.GetText();
    window.SetText(std::string(TrimWhiteSpace(whole)));
    if (caretToEnd)
        window.PlaceCaretAtEnd(true);
}
