// calvora-psconvert: turns one PostScript, EPS, AI, PDF or SVG drawing into the tagged text of
// the PostScript reader:
//   calvora-psconvert [--fontpath <folder>] <input file> <output file>
// PDF (and AI files that are PDF inside) first go through Ghostscript's ps2write, since pstoedit
// finds no paths in a PDF given to it directly, a long one in parts at once; SVG first goes
// through librsvg to EPS. The program
// runs as a child of the reader, which limits it in time: a drawing that loops or crashes the
// interpreter costs only this process and what it started in its group. Exit status 0 on
// success; otherwise the reason is on standard error, first line first.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "import/psconvert/SvgGeometryOnly.h"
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

bool WriteGeometryOnlySvg(const fs::path& svg, const fs::path& plain)
{
    std::ifstream in(svg, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    std::ofstream out(plain, std::ios::binary | std::ios::trunc);
    out << SvgGeometryOnly(text);
    out.close();
    return bool(out);
}

// The PDF's page count, from Ghostscript; 0 when it cannot say.
int PdfPageCount(const fs::path& pdf)
{
    const fs::path answer = fs::path(TemporaryFolder()) / "calvora-psconvert-pages.txt";
    std::string postscript = "(";
    for (const char c : pdf.string()) {
        if (c == '(' || c == ')' || c == '\\')
            postscript += '\\';
        postscript += c;
    }
    postscript += ") (r) file runpdfbegin pdfpagecount = quit";
    // Standard output is the reader's: the count goes to a file of ours.
    const int status =
        RunChildInGroup({"gs", "-q", "-dSAFER", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE",
                         "--permit-file-read=" + pdf.string(), "-sstdout=" + answer.string(), "-c", postscript});
    std::ifstream file(answer);
    int pages = 0;
    if (status != 0 || !(file >> pages))
        pages = 0;
    std::error_code ignored;
    fs::remove(answer, ignored);
    return pages;
}

// A long PDF in parts converted at once, each by ps2write and pstoedit in a process of its own
// (pstoedit's interpretation, not the parse, is most of the time); their texts joined in page
// order. 0 on success.
int ConvertPdfInParts(const fs::path& input, const fs::path& output, const std::string& fontPath, int pages, int parts)
{
    const fs::path scratch = TemporaryFolder();
    std::vector<std::function<int()>> jobs;
    std::vector<fs::path> texts;
    for (int part = 0; part < parts; ++part) {
        const int first = 1 + pages * part / parts, last = pages * (part + 1) / parts;
        const fs::path ps = scratch / ("calvora-psconvert-part" + std::to_string(part) + ".ps");
        const fs::path text = scratch / ("calvora-psconvert-part" + std::to_string(part) + ".txt");
        texts.push_back(text);
        jobs.push_back([=] {
            if (!Prepare({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ps2write",
                          "-dFirstPage=" + std::to_string(first), "-dLastPage=" + std::to_string(last),
                          "-sOutputFile=" + ps.string(), input.string()},
                         ps, "Ghostscript's ps2write"))
                return 1;
            return ConvertToTaggedText(ps.string(), text.string(), fontPath, std::cerr, first) == 0 ? 0 : 1;
        });
    }
    const int status = RunForkedInGroup(jobs);
    std::ofstream joined(output, std::ios::binary | std::ios::trunc);
    for (int part = 0; part < parts; ++part) {
        std::ifstream text(texts[size_t(part)], std::ios::binary);
        if (status == 0)
            joined << text.rdbuf();
        std::error_code ignored;
        fs::remove(texts[size_t(part)], ignored);
        fs::remove(scratch / ("calvora-psconvert-part" + std::to_string(part) + ".ps"), ignored);
    }
    joined.close();
    if (status != 0)
        std::cerr << "a part of the PDF failed (status " << status << ")" << std::endl;
    return status != 0 || !joined ? 1 : 0;
}

// Parts of at least this many pages, at most one for each processor, four at most.
constexpr int kPagesAPart = 20;
constexpr int kMostParts = 4;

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
        if (const int pages = PdfPageCount(input); pages >= 2 * kPagesAPart) {
            const int parts =
                std::min({kMostParts, pages / kPagesAPart, std::max(1, int(std::thread::hardware_concurrency()))});
            if (parts > 1)
                return ConvertPdfInParts(input, output, fontPath, pages, parts);
        }
        source = scratch / "calvora-psconvert-pdf.ps";
        if (!Prepare({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ps2write",
                      "-sOutputFile=" + source.string(), input.string()},
                     source, "Ghostscript's ps2write"))
            return 1;
        break;
    case Kind::Svg: {
        // librsvg renders a geometry-only copy (SvgGeometryOnly.h); its references to other
        // files are not followed from the scratch folder, its pictures were never read.
        const fs::path plain = scratch / "calvora-psconvert-plain.svg";
        if (!WriteGeometryOnlySvg(input, plain))
            return Fail("cannot make a geometry-only copy of " + arguments[0]);
        source = scratch / "calvora-psconvert-svg.eps";
        const bool rendered =
            Prepare({"rsvg-convert", "-f", "eps", "-o", source.string(), plain.string()}, source, "rsvg-convert");
        fs::remove(plain, error);
        if (!rendered)
            return 1;
        break;
    }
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
