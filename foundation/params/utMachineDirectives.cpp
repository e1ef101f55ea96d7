// Machine-directive files, the form in which a machine definition's settings are read: one
// directive a line, a type letter, a bar, then name = value.

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/params/utParameterList.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utMessages.h"
#include "platform/Number.h"
#include "platform/Text.h"

namespace {

// The longest piece read at once; a longer line is read, and counted, in pieces.
constexpr size_t kMaxPiece = 1022;
// The box flag of the message the first bad directive gives.
constexpr unsigned kDirectiveMessageFlags = 128;

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The next piece of the file: up to kMaxPiece bytes, ending after a line feed when one comes
// first. None at the end of the file. A piece is a text, so a zero byte ends it.
std::optional<std::string> ReadPiece(std::FILE* file)
{
    std::string piece;
    int c = 0;
    while (piece.size() < kMaxPiece && (c = std::fgetc(file)) != EOF) {
        piece.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    if (piece.empty())
        return std::nullopt;
    piece.resize(std::char_traits<char>::length(piece.c_str()));
    return piece;
}

// The line trimmed at both ends, then without line feeds, carriage returns and tabs anywhere.
std::string CleanLine(std::string_view raw)
{
    std::string line;
    for (char c : TrimWhiteSpace(raw))
        if (c != '\n' && c != '\r' && c != '\t')
            line.push_back(c);
    return line;
}

// A decimal integer at the start of the text, as the standard conversion reads it ("12abc" is
// 12); none when no digits read or the number is out of range.
std::optional<int32_t> ScanInt(std::string_view text)
{
    text = TrimWhiteSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end == text.data() || (!text.empty() && (text[0] == '+' || text[0] == '-')))
        return std::nullopt;
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The parameter of one cleaned, non-empty, non-comment line; none when it is no directive.
std::unique_ptr<utParameter> ParseDirective(const std::string& line)
{
    const char letter = line[0];
    if (line.size() <= 3 || line[1] != '|')
        return nullptr;
    const std::string_view rest = std::string_view(line).substr(2);
    const size_t equals = rest.find('=');
    if (equals == std::string_view::npos)
        return nullptr;
    const std::string_view name = TrimWhiteSpace(rest.substr(0, equals));
    const std::string_view value = TrimWhiteSpace(rest.substr(equals + 1));
    switch (letter) {
    case 'D':
    case 'd': {
        // A number that does not read is an error, as a bad bool is, rather than 0.
        double number = 0.0;
        if (value.empty() || !ScanDouble(value, number))
            return nullptr;
        return std::make_unique<utParameter>(name, number);
    }
    case 'I':
    case 'i': {
        const std::optional<int32_t> number = value.empty() ? std::nullopt : ScanInt(value);
        if (!number)
            return nullptr;
        return std::make_unique<utParameter>(name, *number);
    }
    case 'S':
    case 's':
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            return std::make_unique<utParameter>(name, value.substr(1, value.size() - 2));
        return std::make_unique<utParameter>(name, value);
    case 'B':
    case 'b':
        if (EqualsNoCase(value, "true") || value == "1")
            return std::make_unique<utParameter>(name, true);
        if (EqualsNoCase(value, "false") || value == "0")
            return std::make_unique<utParameter>(name, false);
        return nullptr;
    default: return nullptr;
    }
}

} // namespace

bool utParameterList::LoadDirectives(const std::filesystem::path& path)
{
    if (path.empty())
        return false;
    FilePtr file(std::fopen(path.c_str(), "r"), &std::fclose);
    if (!file)
        return false;
    int lineNumber = 0;
    while (const std::optional<std::string> piece = ReadPiece(file.get())) {
        ++lineNumber;
        // The text as the system's code page reads it: UTF-8, any damaged sequence replaced.
        const std::string line = CleanLine(Utf16ToUtf8(Utf8ToUtf16(*piece)));
        if (line.empty() || line[0] == ';')
            continue;
        std::unique_ptr<utParameter> parameter = ParseDirective(line);
        if (!parameter) {
            file.reset();
            ShowMessage("Invalid machine directive on line " + std::to_string(lineNumber) + " of file\n" +
                            path.string(),
                        kDirectiveMessageFlags);
            return false;
        }
        Append(std::move(parameter));
    }
    // A folder opens here but does not read: as a file that cannot be opened, no message.
    return std::ferror(file.get()) == 0;
}
