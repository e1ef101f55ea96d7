// calvora-psconvert: turns one PostScript, EPS, AI, PDF or SVG drawing into the tagged text of
// the PostScript reader:
//   calvora-psconvert [--fontpath <folder>] <input file> <output file>
// PDF (and AI files that are PDF inside) first go through Ghostscript's ps2write, since pstoedit
// finds no paths in a PDF given to it directly; SVG first goes through librsvg to EPS. The program
// runs as a child of the reader, which limits it in time: a drawing that loops or crashes the
// interpreter costs only this process and what it started in its group. Exit status 0 on
// success; otherwise the reason is on standard error, first line first.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "import/psconvert/drvCalvoraTagged.h"
#include "platform/ChildInGroup.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { PostScript, Pdf, Svg };

Kind Sniff(const fs::path& input)
{
    std::ifstream file(input, std::ios::binary);
    std::string head(4096, '\0');
    file.read(head.data(), std::streamsize(head.size()));
    head.resize(size_t(file.gcount()));
    if (head.rfind("%PDF-", 0) == 0)
        return Kind::Pdf;
    size_t first = head.find_first_not_of(" \t\r\n");
    if (head.rfind("\xEF\xBB\xBF", 0) == 0)
        first = head.find_first_not_of(" \t\r\n", 3);
    if (first != std::string::npos && head[first] == '<' && head.find("<svg") != std::string::npos)
        return Kind::Svg;
    return Kind::PostScript;
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

int Fail(const std::string& reason)
{
    std::cerr << reason << std::endl;
    return 1;
}

// Runs a preparing program; false (with the reason said) when it failed or wrote nothing.
bool Prepare(const std::vector<std::string>& argv, const fs::path& result, const char* what)
{
    std::string error;
    const int status = RunChildInGroup(argv, &error);
    std::error_code ignored;
    if (status < 0)
        std::cerr << error << std::endl;
    else if (status != 0)
        std::cerr << what << " failed (status " << status << ")" << std::endl;
    else if (fs::file_size(result, ignored) == 0 || ignored)
        std::cerr << what << " wrote nothing" << std::endl;
    else
        return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string fontPath;
    if (arguments.size() >= 2 && arguments[0] == "--fontpath") {
        fontPath = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.size() != 2)
        return Fail("usage: calvora-psconvert [--fontpath <folder>] <input file> <output file>");
    std::error_code error;
    // Absolute paths: a file name never reads as an option of the programs below.
    const fs::path input = fs::absolute(arguments[0], error);
    const fs::path output = fs::absolute(arguments[1], error);
    if (error || !fs::is_regular_file(input, error))
        return Fail("cannot read " + arguments[0]);
    fs::path source = input;
    const fs::path scratch = TemporaryFolder();
    switch (Sniff(input)) {
    case Kind::Pdf:
        source = scratch / "calvora-psconvert-pdf.ps";
        if (!Prepare({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ps2write",
                      "-sOutputFile=" + source.string(), input.string()},
                     source, "Ghostscript's ps2write"))
            return 1;
        break;
    case Kind::Svg:
        source = scratch / "calvora-psconvert-svg.eps";
        if (!Prepare({"rsvg-convert", "-f", "eps", "-o", source.string(), input.string()}, source, "rsvg-convert"))
            return 1;
        break;
    case Kind::PostScript: break;
    }
    const int status = ConvertToTaggedText(source.string(), output.string(), fontPath, std::cerr);
    if (source != input)
        fs::remove(source, error);
    if (status != 0)
        return Fail("pstoedit failed (status " + std::to_string(status) + ")");
    if (!fs::is_regular_file(output, error))
        return Fail("pstoedit wrote nothing");
    return 0;
}
