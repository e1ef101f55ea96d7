/*
 * Reads the structuring comments at the head of a PostScript file and writes a copy that carries
 * the procedure sets such a file lacks. The path variant of the check only loads the leading bytes
 * and hands them to the byte variant, which splits them into lines and sends each "%%" line to
 * ReadComment. The list of names filled there has the form the copy function takes, where
 * InsertSet turns each name into a file and streams it out. Nothing is kept between calls: results
 * go into the caller's box and list, neither of which is cleared first.
 */
#include "import/PScriptHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

bool SameNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. The casts keep bytes above 127 from reaching std::tolower as negative numbers,
    // which it does not accept.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool HoldsNoCase(const std::vector<std::string>& names, std::string_view name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& held) { return SameNoCase(held, name); });
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The first word after the keyword: blanks skipped, up to a blank or the end of the line.
std::string FirstWord(std::string_view line, size_t from)
{
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    size_t to = from;
    while (to < line.size() && line[to] != ' ' && line[to] != '\t')
        ++to;
    return std::string(line.substr(from, to - from));
}

// substr cuts the count to what is there, so a text shorter than the prefix compares unequal and
// nothing past its end is read.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void ReadComment(std::string_view line, geBox2& pageBox, std::vector<std::string>& needed,
                 std::vector<std::string>& supplied)
{
    static constexpr std::string_view kBox = "%%BoundingBox:";
    static constexpr std::string_view kInclude = "%%IncludeResource: procset";
    static constexpr std::string_view kProcSets = "%%DocumentProcSets:";
    static constexpr std::string_view kSupplied = "%%DocumentSuppliedProcSets:";
    if (StartsWith(line, kBox)) {
        // sscanf needs an ended text; the line is a view into the bytes read.
        const std::string numbers(line.substr(kBox.size()));
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // All four numbers must convert: "0 0 612 792" adds both corners, while "(atend)" converts
        // none and leaves the box as it was.
        if (std::sscanf(numbers.c_str(), "%lf %lf %lf %lf", &x1, &y1, &x2, &y2) == 4) {
            pageBox.extend(x1, y1);
            pageBox.extend(x2, y2);
        }
    } else if (StartsWith(line, kInclude) || StartsWith(line, kProcSets)) {
        // "%%IncludeResource: procset Adobe_level2_AI5 1.2 0" gives "Adobe_level2_AI5"; what
        // follows the first word is dropped.
        const std::string name = FirstWord(line, StartsWith(line, kInclude) ? kInclude.size() : kProcSets.size());
        if (!HoldsNoCase(needed, name))
            needed.push_back(name);
    } else if (StartsWith(line, kSupplied)) {
        supplied.push_back(FirstWord(line, kSupplied.size()));
    }
}

struct FileCloser {
    // unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool Write(std::FILE* file, const void* data, size_t size) { return std::fwrite(data, 1, size, file) == size; }

// The set's lines, each followed by the source's line end.
bool InsertSet(const std::string& name, const std::filesystem::path& includeFolder, const std::string& lineEnd,
               std::FILE* target)
{
    // "Adobe_level2_AI5" becomes "level2_AI5.ps_inc", the six characters of the prefix being cut.
    std::string fileName = StartsWith(name, "Adobe_") ? name.substr(6) : name;
    // A name from the file picks a file of the include folder and nothing outside it.
    if (fileName.find('/') != std::string::npos || fileName.find('\0') != std::string::npos)
        return false;
    fileName += ".ps_inc";
    const File set(std::fopen((includeFolder / fileName).c_str(), "r"));
    if (!set)
        return false;
    char line[1024];
    while (std::fgets(line, sizeof line, set.get())) {
        // fgets leaves the line feed in the buffer when it fits; it is cut here so that the
        // source's line end takes its place. A line of 2000 characters arrives as pieces of 1023
        // and 977, each written as a line of its own.
        size_t length = std::strlen(line);
        if (const char* feed = static_cast<const char*>(std::memchr(line, '\n', length)))
            length = size_t(feed - line);
        if (!Write(target, line, length) || !Write(target, lineEnd.data(), lineEnd.size()))
            return false;
    }
    return true;
}

} // namespace

bool CheckPostScriptHeader(std::string_view bytes, geBox2& pageBox, std::vector<std::string>& needed)
{
    bytes = bytes.substr(0, kPostScriptHeaderBytes);
    if (bytes.size() < 20)
        return false;
    size_t at = 0;
    if (StartsWith(bytes, "\xC5\xD0\xD3\xC6")) {
        at = bytes.find('%');
        if (at == std::string_view::npos)
            return false;
    }
    const std::string_view text = bytes.substr(at);
    if (!StartsWith(text, "%!PS-Adobe-3.") && !StartsWith(text, "%!PS-Adobe-2."))
        return false;
    // Answers text.size() when no line end follows, which callers must test before using the
    // result as an index.
    auto lineEndAt = [&](size_t from) {
        while (from < text.size() && !IsLineEnd(text[from]))
            ++from;
        return from;
    };
    // The argument must be the index of a line end. CR LF counts as one end and is stepped over
    // whole; a CR as the very last byte gives text.size(), which ends the loop below.
    auto pastLineEnd = [&](size_t end) {
        return (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
    };
    size_t end = lineEndAt(0);
    if (end >= text.size())
        return false;
    std::vector<std::string> supplied;
    // Starts behind the first line, which the signature test has already judged. The step uses the
    // end found in the body, so the body must set it before going round again.
    for (size_t line = pastLineEnd(end); line < text.size(); line = pastLineEnd(end)) {
        end = lineEndAt(line);
        if (end >= text.size())
            break; // the last line is not known to be whole
        const std::string_view content = text.substr(line, end - line);
        if (StartsWith(content, "%%"))
            ReadComment(content, pageBox, needed, supplied);
    }
    // Subtracted only after the last line, since a set may be named as supplied before or after
    // the line that asks for it.
    std::erase_if(needed, [&](const std::string& name) { return HoldsNoCase(supplied, name); });
    return true;
}

bool CheckPostScriptHeaderOfFile(const std::filesystem::path& path, geBox2& pageBox, std::vector<std::string>& needed)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string bytes(kPostScriptHeaderBytes, '\0');
    // A file shorter than the buffer sets the stream's fail state, yet gcount still tells how many
    // bytes arrived, so short files are checked like long ones.
    file.read(bytes.data(), std::streamsize(bytes.size()));
    bytes.resize(size_t(file.gcount()));
    return CheckPostScriptHeader(bytes, pageBox, needed);
}

bool CopyWithProcedureSets(const std::filesystem::path& source, const std::filesystem::path& target,
                           const std::vector<std::string>& needed, const std::filesystem::path& includeFolder)
{
    const File in(std::fopen(source.c_str(), "rb"));
    // Opening with "wb" empties the target at once, so source and target must be different files,
    // and a source refused below still leaves a target behind.
    const File out(std::fopen(target.c_str(), "wb"));
    if (!in || !out)
        return false;
    char magic[4];
    if (std::fread(magic, 1, 4, in.get()) != 4 || std::memcmp(magic, "%!PS", 4) != 0 || !Write(out.get(), magic, 4))
        return false;
    std::string lineEnd;
    for (;;) {
        const int c = std::fgetc(in.get());
        if (c == EOF)
            return false;
        const char byte = char(c);
        if (!Write(out.get(), &byte, 1))
            return false;
        if (IsLineEnd(byte)) {
            lineEnd = byte;
            if (byte == '\r') {
                const int next = std::fgetc(in.get());
                if (next == '\n') {
                    lineEnd += '\n';
                    if (std::fputc('\n', out.get()) == EOF)
                        return false;
                } else if (next != EOF) {
                    // A lone CR is the whole line end here, so the byte read after it belongs to
                    // the next line and goes back for the block copy to pick up.
                    std::ungetc(next, in.get());
                }
            }
            break;
        }
    }
    for (const std::string& name : needed) {
        if (!InsertSet(name, includeFolder, lineEnd, out.get()))
            return false;
    }
    char block[4096];
    for (size_t got; (got = std::fread(block, 1, sizeof block, in.get())) > 0;) {
        if (!Write(out.get(), block, got))
            return false;
    }
    // fread gives 0 at the end and on an error alike, so ferror tells them apart. The flush brings
    // out write errors still held in the buffer, because the result of the later fclose is
    // dropped.
    return !std::ferror(in.get()) && std::fflush(out.get()) == 0;
}
