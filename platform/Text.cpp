#include "platform/Text.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Marks an undecodable byte in comparisons: above every code point, distinct per byte value.
constexpr char32_t kInvalidByteBase = 0x110000;

// Decodes one code point at text[pos] and advances pos. An invalid sequence yields -1 after
// consuming its maximal valid prefix (at least one byte), so one U+FFFD stands for it.
int32_t DecodeUtf8(std::string_view text, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0; // overlong
        if (lead == 0xED)
            hi = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90; // overlong
        if (lead == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        return -1;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size())
            return -1;
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < lo || c > hi)
            return -1;
        lo = 0x80;
        hi = 0xBF;
        cp = (cp << 6) | (c & 0x3F);
        ++pos;
    }
    return static_cast<int32_t>(cp);
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Decodes one code point at text[pos]; a lone surrogate yields U+FFFD, or itself when
// keepLone is set (comparisons keep different lone surrogates apart).
char32_t DecodeUtf16(std::u16string_view text, size_t& pos, bool keepLone = false)
{
    const char16_t unit = text[pos++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
        const char16_t low = text[pos++];
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00);
    }
    return keepLone ? unit : kReplacement;
}

constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, // 88-8F
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178, // 98-9F
};

char32_t FoldCase(char32_t cp)
{
    if (cp >= 'A' && cp <= 'Z')
        return cp + 0x20;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
        return cp + 0x20;
    return cp;
}

int Sign(char32_t a, char32_t b) { return a < b ? -1 : 1; }

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t pos = 0; pos < utf8.size();) {
        const int32_t cp = DecodeUtf8(utf8, pos);
        AppendUtf16(out, cp < 0 ? kReplacement : static_cast<char32_t>(cp));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    const size_t n = utf16.size();
    std::string out(n, '\0');
    // ASCII, most names and keys whole, is copied unit for byte without decoding.
    size_t pos = 0;
    for (; pos < n && utf16[pos] < 0x80; ++pos)
        out[pos] = static_cast<char>(utf16[pos]);
    if (pos == n)
        return out;
    out.resize(pos);
    while (pos < n)
        AppendUtf8(out, DecodeUtf16(utf16, pos));
    return out;
}

char16_t Windows1252ToChar16(unsigned char byte)
{
    return (byte >= 0x80 && byte <= 0x9F) ? kCp1252High[byte - 0x80] : static_cast<char16_t>(byte);
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, Windows1252ToChar16(static_cast<unsigned char>(c)));
    return out;
}

std::u16string Windows1252ToUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        out += Windows1252ToChar16(static_cast<unsigned char>(c));
    return out;
}

namespace {

// The one comparison loop: next(text, pos) answers the folded code point at pos and moves past it.
template <class View, class Next> int CompareFolded(View a, View b, Next next)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t fa = next(a, i);
        const char32_t fb = next(b, j);
        if (fa != fb)
            return Sign(fa, fb);
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

int CompareNoCase(std::string_view a, std::string_view b)
{
    return CompareFolded(a, b, [](std::string_view text, size_t& pos) {
        const size_t start = pos;
        const int32_t cp = DecodeUtf8(text, pos);
        return cp < 0 ? kInvalidByteBase + static_cast<unsigned char>(text[start]) : FoldCase(cp);
    });
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

std::string FoldCaseKey(std::string_view text)
{
    // The folded code points as UTF-8; an undecodable sequence as the byte 0xFF, which UTF-8
    // never holds, and its first byte, as CompareNoCase tells such sequences apart.
    std::string key;
    key.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        const int32_t cp = DecodeUtf8(text, pos);
        if (cp < 0) {
            key += '\xFF';
            key += text[start];
        } else {
            AppendUtf8(key, FoldCase(static_cast<char32_t>(cp)));
        }
    }
    return key;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    return CompareFolded(a, b,
                         [](std::u16string_view text, size_t& pos) { return FoldCase(DecodeUtf16(text, pos, true)); });
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return CompareNoCase(a, b) == 0; }

std::string ToLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    return out;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string ToUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    return out;
}
