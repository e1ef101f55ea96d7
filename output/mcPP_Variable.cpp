#include "output/mcPP_Variable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

} // namespace

bool mcPPEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

bool mcPPParseNumberFormat(std::string_view text, mcPPNumberFormat& format)
{
    mcPPNumberFormat parsed;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        const unsigned flag = c == '-'   ? mcPPLeft
                              : c == '+' ? mcPPPlus
                              : c == ' ' ? mcPPSpace
                              : c == '#' ? mcPPAlt
                              : c == '0' ? mcPPZero
                                         : 0u;
        if (!flag)
            break;
        parsed.flags |= flag;
    }
    // Digits up to a limit; false past it.
    const auto digits = [&text, &i](int limit, int& value) {
        value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            value = value * 10 + (text[i] - '0');
            if (value > limit)
                return false;
        }
        return true;
    };
    if (!digits(kMaxNumberWidth, parsed.width))
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits(kMaxNumberDecimals, parsed.decimals)) // "%5.f" has no decimals
            return false;
    }
    if (i != text.size())
        return false;
    format = parsed;
    return true;
}

std::string mcPPRenderNumber(double value, int width, int decimals, bool decimalComma, unsigned flags)
{
    if (std::isnan(value) || std::fabs(value) > 1e30)
        value = 0.0;
    const bool negative = std::signbit(value);
    // The 17 significant digits and the exponent of the first.
    char buffer[40];
    const auto printed =
        std::to_chars(buffer, buffer + sizeof buffer - 1, std::fabs(value), std::chars_format::scientific, 16);
    *printed.ptr = 0;
    std::string digits;
    digits.reserve(17);
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;

    // The digits down to 10^-decimals, rounded half away from zero on the next digit.
    const int kept = exponent + decimals + 1;
    std::string scaled;
    bool roundUp = false;
    if (kept >= int(digits.size())) {
        scaled = digits + std::string(size_t(kept) - digits.size(), '0');
    } else if (kept >= 0) {
        scaled = digits.substr(0, size_t(kept));
        roundUp = digits[size_t(kept)] >= '5';
    }
    if (roundUp) {
        int i = int(scaled.size()) - 1;
        for (; i >= 0 && scaled[size_t(i)] == '9'; --i)
            scaled[size_t(i)] = '0';
        if (i < 0)
            scaled.insert(scaled.begin(), '1');
        else
            ++scaled[size_t(i)];
    }
    size_t first = scaled.find_first_not_of('0');
    scaled = first == std::string::npos ? std::string() : scaled.substr(first);
    const bool zero = scaled.empty();
    if (scaled.size() <= size_t(decimals))
        scaled.insert(scaled.begin(), size_t(decimals) + 1 - scaled.size(), '0');

    const bool point = decimals > 0 || (flags & mcPPAlt);
    std::string number;
    // A minus zero keeps its sign only without a point.
    if (negative && !(zero && point))
        number.push_back('-');
    else if (flags & mcPPPlus)
        number.push_back('+');
    else if (flags & mcPPSpace)
        number.push_back(' ');
    const size_t signs = number.size();
    number.append(scaled, 0, scaled.size() - size_t(decimals));
    if (point)
        number.push_back(decimalComma ? ',' : '.');
    number.append(scaled, scaled.size() - size_t(decimals), std::string::npos);
    if (int(number.size()) < width) {
        const size_t pad = size_t(width) - number.size();
        if (flags & mcPPLeft)
            number.append(pad, ' ');
        else if (flags & mcPPZero)
            number.insert(signs, pad, '0');
        else
            number.insert(number.begin(), pad, ' ');
    }
    return number;
}

size_t mcPP_Variable::Write(std::string& out, bool force, int lineIndex)
{
    bool changed = false;
    const std::string* text = GetText(changed, lineIndex);
    if (!text || !(changed || force || IsAlwaysWritten()))
        return 0;
    out += *text;
    return text->size();
}

bool mcPP_ConstantVariable::Contains(std::string_view what) const
{
    std::string upper(m_text);
    std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
    return upper.find(what) != std::string::npos;
}

mcPP_MasterNumericVariable::mcPP_MasterNumericVariable(std::string name, std::string_view format)
    : mcPP_MasterVariable(std::move(name), {}, true)
{
    if (SetFormat(format))
        throw std::logic_error("bad default format for " + m_name);
}

double mcPP_MasterNumericVariable::WrittenValue(double value) const
{
    if (m_scale == 0.0)
        return value;
    const std::string text = mcPPRenderNumber(value * m_scale, 1, m_decimals, false);
    double written = 0.0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), written);
    if (parsed.ec != std::errc())
        return value;
    return written / m_scale;
}

double mcPP_MasterNumericVariable::LastDigit() const
{
    const double digit = std::pow(10.0, -m_decimals);
    return m_scale == 0.0 ? digit : digit / std::fabs(m_scale);
}

void mcPP_MasterNumericVariable::Render()
{
    if (m_textValid)
        return;
    m_text = m_prefix;
    m_text += mcPPRenderNumber(m_value * m_scale, m_width, m_decimals, m_decimalComma, m_flags);
    m_textValid = true;
}

const std::string* mcPP_MasterNumericVariable::GetText(bool& changed, int)
{
    changed = m_changed;
    Render();
    m_changed = false;
    return &m_text;
}

void mcPP_MasterNumericVariable::ForceOutput()
{
    m_changed = true;
    Render();
}

void mcPP_MasterNumericVariable::SetValue(double value)
{
    m_changed = value != m_value;
    if (m_changed)
        m_textValid = false;
    m_value = value;
    if (m_always && m_text.empty())
        Render();
}

const std::string& mcPP_MasterNumericVariable::PeekText(bool& changed)
{
    changed = m_changed;
    Render();
    return m_text;
}

std::optional<std::string> mcPP_MasterNumericVariable::SetFormat(std::string_view field)
{
    if (field.empty() || field.front() != '[')
        return "Format Error: No opening [";
    if (field.back() != ']')
        return "Format Error: No closing ]";
    std::string_view body = field.substr(1, field.size() - 2);
    const size_t aliasEnd = body.find('|');
    if (aliasEnd == std::string_view::npos)
        return "Format Error: No | found";
    if (aliasEnd == 0)
        return "Format Error: Invalid name for variable";
    const char mode = aliasEnd + 1 < body.size() ? body[aliasEnd + 1] : ']';
    bool always;
    if (mode == 'A' || mode == 'a' || mode == '@')
        always = true;
    else if (mode == 'C' || mode == 'c' || mode == '#')
        always = false;
    else
        return "Format Error: Output Always/Changed flag should be A or C";
    if (aliasEnd + 2 >= body.size() || body[aliasEnd + 2] != '|')
        return "Format Error: | does not immediately follow Output Always/Changed flag";
    const size_t prefixStart = aliasEnd + 3;
    const size_t prefixEnd = body.find('|', prefixStart);
    if (prefixEnd == std::string_view::npos)
        return "Format Error: no | found to terminate prefix";
    std::string_view rest = body.substr(prefixEnd + 1);
    const size_t formatEnd = rest.find('|');
    std::string number(rest.substr(0, formatEnd));
    double scale = 1.0;
    if (formatEnd != std::string_view::npos) {
        std::string scaleText(rest.substr(formatEnd + 1));
        if (!scaleText.empty()) {
            scale = std::strtod(scaleText.c_str(), nullptr);
            if (scale == 0.0)
                return "Format Error: invalid scale factor";
        }
    }
    bool comma = false;
    if (size_t c = number.find(','); c != std::string::npos) {
        number[c] = '.';
        comma = true;
    }
    // The format goes to printf as "%" + number + "f": anything printf would not read as a
    // width and decimals (or would print wider than a machine word) is refused.
    mcPPNumberFormat parsed;
    if (number.empty() || !mcPPParseNumberFormat(number, parsed))
        return "Format Error: invalid number format";
    m_alias = std::string(body.substr(0, aliasEnd));
    m_always = always;
    m_prefix = std::string(body.substr(prefixStart, prefixEnd - prefixStart));
    m_width = parsed.width;
    m_decimals = parsed.decimals;
    m_flags = parsed.flags;
    m_decimalComma = comma;
    m_scale = scale;
    m_textValid = false;
    if (!m_text.empty())
        Render();
    return std::nullopt;
}

const std::string* mcPP_MasterStringVariable::GetText(bool& changed, int lineIndex)
{
    static const std::string empty;
    changed = m_changed;
    m_changed = false;
    if (lineIndex < 0 || lineIndex >= int(m_lines.size()))
        return &empty;
    return &m_lines[size_t(lineIndex)];
}

void mcPP_MasterStringVariable::SetText(std::optional<std::string_view> text)
{
    m_lines.clear();
    m_value = std::string(text.value_or(std::string_view()));
    std::string copy = m_value;
    for (size_t i = 0; i + 1 < m_pairs.size(); i += 2)
        std::replace(copy.begin(), copy.end(), m_pairs[i], m_pairs[i + 1]);
    if (m_multiLine) {
        size_t start = 0;
        while (start <= copy.size()) {
            size_t end = copy.find('\n', start);
            if (end == std::string::npos)
                end = copy.size();
            std::string piece = copy.substr(start, end - start);
            if (!piece.empty()) {
                if (size_t cr = piece.find('\r'); cr != std::string::npos)
                    piece.resize(cr);
                m_lines.push_back(std::move(piece));
            }
            start = end + 1;
        }
        if (m_lines.empty())
            m_lines.emplace_back();
    } else {
        m_lines.push_back(std::move(copy));
    }
    m_changed = true;
}

bool mcPP_MasterStringVariable::SetSubstitution(std::string_view pairs)
{
    if (pairs.size() % 2 != 0)
        return false;
    m_pairs = std::string(pairs);
    if (!m_value.empty())
        SetText(std::string(m_value));
    return true;
}

void mcPP_Line::Add(std::unique_ptr<mcPP_Variable> element)
{
    if (element)
        m_elements.push_back({Element::Other, {}, nullptr, std::move(element)});
}

void mcPP_Line::AddText(std::string_view text)
{
    m_elements.push_back({Element::Text, std::string(text), nullptr, {}});
}

void mcPP_Line::AddChar(unsigned char c)
{
    m_elements.push_back({Element::Char, std::string(1, char(c)), nullptr, {}});
}

void mcPP_Line::AddReference(mcPP_MasterVariable* master)
{
    m_elements.push_back({Element::Reference, {}, master, {}});
}

int mcPP_Line::GetRepeatCount()
{
    if (m_repeat > 0)
        return m_repeat;
    int count = 1;
    bool multi = false;
    for (const Element& e : m_elements) {
        const mcPP_Variable* v = e.kind == Element::Reference ? e.master : e.other.get();
        if (!v)
            continue; // a text or a character: one line
        count = std::max(count, v->GetLineCount());
        multi = multi || v->IsMultiLine();
    }
    if (!multi)
        m_repeat = count;
    return count;
}

size_t mcPP_Line::Write(std::string& out, bool force, int lineIndex)
{
    size_t total = 0;
    for (Element& e : m_elements) {
        switch (e.kind) {
        case Element::Text:
        case Element::Char:
            out += e.text; // always written
            total += e.text.size();
            break;
        case Element::Reference: total += e.master->Write(out, force, lineIndex); break;
        case Element::Other: total += e.other->Write(out, force, lineIndex); break;
        }
    }
    return total;
}

std::optional<std::string> mcPP_Line::GetStopText() const
{
    if (m_elements.empty())
        return std::nullopt;
    const Element& first = m_elements.front();
    const std::string* text = first.kind == Element::Text ? &first.text
                              : first.kind == Element::Other && first.other->IsConstantText()
                                  ? &static_cast<const mcPP_ConstantVariable&>(*first.other).Text()
                                  : nullptr;
    if (!text || text->compare(0, 3, "<!>") != 0)
        return std::nullopt;
    return text->substr(3);
}

namespace {

enum class Kind : uint8_t { Number, Text, Lines };

struct DefaultVariable {
    const char* name;
    const char* aliasOrFormat; // a text's alias, a number's format field
    Kind kind;
};

// The full set in creation order.
constexpr DefaultVariable kDefaultVariables[] = {
    {"LINE_ENDING", "LINE_ENDING", Kind::Text},
    {"SUBSTITUTE", "SUBSTITUTE", Kind::Text},
    {"SPINDLE_SPEED", "[S|A||1.0]", Kind::Number},
    {"PLUNGE_RATE", "[FP|A||1.0]", Kind::Number},
    {"FEED_RATE", "[F|A||1.0]", Kind::Number},
    {"CUT_RATE", "[FC|A||1.0]", Kind::Number},
    {"LINE_NUMBER", "[N|A||1.0]", Kind::Number},
    {"X_POSITION", "[X|A||1.3]", Kind::Number},
    {"Y_POSITION", "[Y|A||1.3]", Kind::Number},
    {"Z_POSITION", "[Z|A||1.3]", Kind::Number},
    {"X_HOME_POSITION", "[XH|A||1.3]", Kind::Number},
    {"Y_HOME_POSITION", "[YH|A||1.3]", Kind::Number},
    {"Z_HOME_POSITION", "[ZH|A||1.3]", Kind::Number},
    {"SAFE_Z_HEIGHT", "[SAFEZ|A||1.3]", Kind::Number},
    {"DWELL_TIME", "[DWELL|A||1.0]", Kind::Number},
    {"X_MIN", "[XMIN|A||1.3]", Kind::Number},
    {"Y_MIN", "[YMIN|A||1.3]", Kind::Number},
    {"Z_MIN", "[ZMIN|A||1.3]", Kind::Number},
    {"X_MAX", "[XMAX|A||1.3]", Kind::Number},
    {"Y_MAX", "[YMAX|A||1.3]", Kind::Number},
    {"Z_MAX", "[ZMAX|A||1.3]", Kind::Number},
    {"X_LENGTH", "[XLENGTH|A||1.3]", Kind::Number},
    {"Y_LENGTH", "[YLENGTH|A||1.3]", Kind::Number},
    {"Z_LENGTH", "[ZLENGTH|A||1.3]", Kind::Number},
    {"WRAP_DIAMETER", "[WRAP_DIA|A||1.3]", Kind::Number},
    {"Z_ORIGIN", "Z_ORIGIN", Kind::Text},
    {"XY_ORIGIN", "XY_ORIGIN", Kind::Text},
    {"X_ORIGIN_POS", "[X_ORIGIN_POS|A||1.3]", Kind::Number},
    {"Y_ORIGIN_POS", "[Y_ORIGIN_POS|A||1.3]", Kind::Number},
    {"TOOL_NUMBER", "[T|A||1.0]", Kind::Number},
    {"PREVIOUS_TOOL_NUMBER", "[TP|A||1.0]", Kind::Number},
    {"TOOL_NAME", "TOOLNAME", Kind::Text},
    {"TOOLPATH_NAME", "TOOLPATH_NAME", Kind::Text},
    {"TOOLPATH_PATHNAME", "PATHNAME", Kind::Text},
    {"TOOLPATH_FILENAME", "TP_FILENAME", Kind::Text},
    {"TOOLPATH_DIR", "TP_DIR", Kind::Text},
    {"TOOLPATH_EXTENSION", "TP_EXT", Kind::Text},
    {"FILE_NAME", "FILE_NAME", Kind::Text},
    {"FILE_PATHNAME", "FILE_PATHNAME", Kind::Text},
    {"FILE_NOTES", "FILE_NOTES", Kind::Lines},
    {"TOOLPATH_NOTES", "TOOLPATH_NOTES", Kind::Lines},
    {"TOOL_NOTES", "TOOL_NOTES", Kind::Lines},
    {"TOOLS_USED", "TOOLS_USED", Kind::Lines},
    {"TOOLPATHS_OUTPUT", "TOOLPATHS_OUTPUT", Kind::Lines},
    {"TIME", "TIME", Kind::Text},
    {"DATE", "DATE", Kind::Text},
    {"POST_NAME", "POST_NAME", Kind::Text},
    {"UNITS", "UNITS", Kind::Text},
    {"ARC_START_X_POSITION", "[ArcStartX|A||1.3]", Kind::Number},
    {"ARC_START_Y_POSITION", "[ArcStartY|A||1.3]", Kind::Number},
    {"ARC_MID_X_POSITION", "[ArcMidX|A||1.3]", Kind::Number},
    {"ARC_MID_Y_POSITION", "[ArcMidY|A||1.3]", Kind::Number},
    {"ARC_MID_X_INC_POSITION", "[ArcMidXI|A||1.3]", Kind::Number},
    {"ARC_MID_Y_INC_POSITION", "[ArcMidYI|A||1.3]", Kind::Number},
    {"ARC_CENTRE_I_INC_POSITION", "[I|A||1.3]", Kind::Number},
    {"ARC_CENTRE_J_INC_POSITION", "[J|A||1.3]", Kind::Number},
    {"ARC_CENTRE_I_ABS_POSITION", "[IA|A||1.3]", Kind::Number},
    {"ARC_CENTRE_J_ABS_POSITION", "[JA|A||1.3]", Kind::Number},
    {"ARC_RADIUS", "[Radius|A||1.3]", Kind::Number},
    {"ARC_ANGLE", "[Angle|A||1.3]", Kind::Number},
    {"A_POSITION", "[A|A||1.3]", Kind::Number},
    {"A_HOME_POSITION", "[AH|A||1.3]", Kind::Number},
};

} // namespace

struct mcPP_VariableRegistry::Defaults {
    std::vector<mcPP_MasterNumericVariable> numbers;
    std::vector<mcPP_MasterStringVariable> texts;
};

mcPP_VariableRegistry::mcPP_VariableRegistry(PrototypeTag) : m_defaults(std::make_unique<Defaults>()), m_prototype(true)
{
    m_defaults->numbers.reserve(std::size(kDefaultVariables));
    m_defaults->texts.reserve(std::size(kDefaultVariables));
    for (const DefaultVariable& d : kDefaultVariables) {
        if (d.kind == Kind::Number)
            m_defaults->numbers.emplace_back(d.name, d.aliasOrFormat);
        else
            m_defaults->texts.emplace_back(d.name, d.aliasOrFormat, d.kind == Kind::Lines);
    }
    size_t number = 0, text = 0;
    for (const DefaultVariable& d : kDefaultVariables)
        m_variables.push_back(d.kind == Kind::Number ? static_cast<mcPP_MasterVariable*>(&m_defaults->numbers[number++])
                                                     : &m_defaults->texts[text++]);
    Text("LINE_ENDING").SetText("\r\n");
}

const mcPP_VariableRegistry& mcPP_VariableRegistry::Prototype()
{
    static const mcPP_VariableRegistry prototype{PrototypeTag{}};
    return prototype;
}

// The full set a registry of this thread no longer needs: the next registry made on the thread
// sets it back to the defaults instead of copying them into new storage, since reading post
// processors one after another (the scanner reads a whole folder) would otherwise allocate and
// free the same texts for every file. The pointer and the flag are plain values, so that a
// registry destroyed after the thread's own objects (a static one at exit) can still see that
// the spare is gone and keep nothing.
thread_local mcPP_VariableRegistry::Defaults* mcPP_VariableRegistry::s_spare = nullptr;
thread_local bool mcPP_VariableRegistry::s_spareGone = false;
thread_local mcPP_VariableRegistry::SpareRelease mcPP_VariableRegistry::s_spareRelease;

mcPP_VariableRegistry::SpareRelease::~SpareRelease()
{
    delete s_spare;
    s_spare = nullptr;
    s_spareGone = true;
}

mcPP_VariableRegistry::mcPP_VariableRegistry()
{
    const mcPP_VariableRegistry& prototype = Prototype();
    if (s_spare) {
        m_defaults.reset(s_spare);
        s_spare = nullptr;
        // Same sizes: every variable is assigned in place, as a copy of the default.
        m_defaults->numbers = prototype.m_defaults->numbers;
        m_defaults->texts = prototype.m_defaults->texts;
    } else {
        m_defaults = std::make_unique<Defaults>(*prototype.m_defaults);
    }
    // The same places in this registry's own copy.
    const auto* numbers = prototype.m_defaults->numbers.data();
    const auto* texts = prototype.m_defaults->texts.data();
    m_variables.reserve(prototype.m_variables.size());
    for (const mcPP_MasterVariable* v : prototype.m_variables)
        m_variables.push_back(
            v->IsNumeric()
                ? static_cast<mcPP_MasterVariable*>(
                      &m_defaults->numbers[size_t(static_cast<const mcPP_MasterNumericVariable*>(v) - numbers)])
                : &m_defaults->texts[size_t(static_cast<const mcPP_MasterStringVariable*>(v) - texts)]);
}

mcPP_VariableRegistry::~mcPP_VariableRegistry()
{
    if (!m_defaults || m_prototype || s_spareGone || s_spare)
        return;
    (void)&s_spareRelease; // made on the thread's first use, so that the thread's end frees the spare
    s_spare = m_defaults.release();
}

mcPP_MasterVariable* mcPP_VariableRegistry::FindByName(std::string_view name) const
{
    // The full set's names never change and come first: their places, by upper-cased name.
    static const std::vector<std::pair<std::string, size_t>> index = [] {
        std::vector<std::pair<std::string, size_t>> made;
        for (size_t i = 0; i < std::size(kDefaultVariables); ++i) {
            std::string upper = kDefaultVariables[i].name;
            std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
            made.emplace_back(std::move(upper), i);
        }
        std::sort(made.begin(), made.end());
        return made;
    }();
    // Most names come as the full set spells them: those are found without folding the case.
    static const std::unordered_map<std::string_view, size_t> spelled = [] {
        std::unordered_map<std::string_view, size_t> made;
        for (size_t i = 0; i < std::size(kDefaultVariables); ++i)
            made.emplace(kDefaultVariables[i].name, i);
        return made;
    }();
    if (auto at = spelled.find(name); at != spelled.end() && at->second < m_variables.size())
        return m_variables[at->second];
    char upper[64];
    if (name.size() <= sizeof upper) {
        std::transform(name.begin(), name.end(), upper, Upper);
        const std::string_view key(upper, name.size());
        auto at = std::lower_bound(index.begin(), index.end(), key,
                                   [](const auto& entry, std::string_view k) { return entry.first < k; });
        if (at != index.end() && at->first == key && at->second < m_variables.size())
            return m_variables[at->second];
    }
    // (A name longer than the buffer is none of the full set's.)
    for (const auto& v : m_registered)
        if (mcPPEqualNoCase(v->GetName(), name))
            return v.get();
    return nullptr;
}

mcPP_MasterVariable* mcPP_VariableRegistry::FindByAlias(std::string_view alias) const
{
    for (mcPP_MasterVariable* v : m_variables)
        if (v->GetAlias().size() == alias.size() && mcPPEqualNoCase(v->GetAlias(), alias))
            return v;
    return nullptr;
}

bool mcPP_VariableRegistry::Register(std::unique_ptr<mcPP_MasterVariable> variable)
{
    if (!variable || FindByName(variable->GetName()))
        return false;
    m_variables.push_back(variable.get());
    m_registered.push_back(std::move(variable));
    return true;
}

mcPP_MasterNumericVariable& mcPP_VariableRegistry::Number(std::string_view name) const
{
    mcPP_MasterVariable* v = FindByName(name);
    if (!v || !v->IsNumeric())
        throw std::logic_error("no numeric post variable " + std::string(name));
    return static_cast<mcPP_MasterNumericVariable&>(*v);
}

mcPP_MasterStringVariable& mcPP_VariableRegistry::Text(std::string_view name) const
{
    mcPP_MasterVariable* v = FindByName(name);
    if (!v || v->IsNumeric())
        throw std::logic_error("no text post variable " + std::string(name));
    return static_cast<mcPP_MasterStringVariable&>(*v);
}
