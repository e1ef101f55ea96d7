/*
 * Holds a number inside a range and converts it to and from typed text and slider positions.
 * OnTextChanged and Open both read the text through ParseNumber, but the first rejects a number
 * outside the range while Open clamps it. The pop-up class below works in whole positions and a
 * thumb offset of 0 to 100, and has no access to the range in units of the value.
 */
#include "app/utSliderEditModel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void utSliderEditModel::SetRange(double minimum, double step, double maximum)
{
    m_minimum = minimum;
    m_step = step;
    m_maximum = maximum;
    // Open divides by the step, so a step of 0 must not stay. SetRange(5, 0, 9) gives step 1 and
    // maximum 105.
    if (step == 0 || minimum == maximum) {
        m_step = 1;
        m_maximum = minimum + 100;
    }
}

bool utSliderEditModel::SetValue(double value)
{
    // Written as a negated test so that a NaN, for which both comparisons are false, is refused.
    if (!(value >= m_minimum && value <= m_maximum))
        return false;
    m_value = value;
    return true;
}

std::string utSliderEditModel::FormatValue(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%0.1f", value);
    return text;
}

std::optional<double> utSliderEditModel::ParseNumber(const std::string& text)
{
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    if (*begin == '\0')
        return std::nullopt;
    char* end = nullptr;
    // strtod sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const double value = std::strtod(begin, &end);
    // Refuses text with no leading number, overflow such as "1e999", and the words "inf" and
    // "nan", which strtod accepts.
    if (end == begin || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    // "12 " passes, while "12 mm" stops at the m and is refused.
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return std::nullopt;
    return value;
}

bool utSliderEditModel::OnTextChanged(const std::string& text)
{
    const std::optional<double> number = ParseNumber(text);
    return number && SetValue(*number);
}

utSliderEditModel::Opening utSliderEditModel::Open(const std::string& text)
{
    Opening opening;
    double value = ParseNumber(text).value_or(m_value);
    // std::clamp needs its lower bound not above its upper one. With a maximum below the minimum,
    // the inner max makes both bounds the minimum.
    const double clamped = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    if (clamped != value) {
        opening.textChanged = true;
        value = clamped;
    }
    m_value = value;
    // With minimum 0, step 2.5 and value 9 the quotient is 3.6: position 4, but thumb offset 3.
    const double quotient = (value - m_minimum) / m_step;
    opening.position = static_cast<int>(std::lround(quotient));
    opening.thumbOffset = std::clamp(static_cast<int>(quotient), 0, 100);
    return opening;
}

int utSliderEditModel::PopupAnchorX(bool dragged, int pointerX, int buttonLeft, int buttonWidth, int thumbOffset)
{
    return dragged ? pointerX : buttonLeft - thumbOffset - buttonWidth / 2;
}

utSliderPopupModel::utSliderPopupModel(int position, int first, int last)
    : m_first(std::min(first, last)), m_last(std::max(first, last))
{
    m_position = std::clamp(position, m_first, m_last);
    // Multiplying before dividing keeps the integer precision: position 5 in 0..20 gives 25. Span
    // is at least 1, so equal bounds cause no division by zero.
    m_offset = (m_position - m_first) * 100 / Span();
}

int utSliderPopupModel::Span() const { return std::max(1, m_last - m_first); }

int utSliderPopupModel::WindowLeft(int x, bool dragged) const
{
    return dragged ? x - (m_position - m_first) * 100 / Span() - 13 : x + 8;
}

int utSliderPopupModel::OnDrag(int pointerX)
{
    m_offset = std::clamp(pointerX - kTrackLeft, 0, 100);
    // The offset stays where the pointer put it and is not recomputed from the truncated position.
    // For 0..50 and pointer x 52 the offset is 40 and the position 20.
    m_position = m_first + Span() * m_offset / 100;
    return m_position;
}

int utSliderPopupModel::OnArrow(bool up)
{
    if (up && m_position < m_last)
        m_position = std::min(m_last, m_position + kArrowStep);
    else if (!up && m_position > m_first)
        m_position = std::max(m_first, m_position - kArrowStep);
    m_offset = (m_position - m_first) * 100 / Span();
    return m_position;
}
