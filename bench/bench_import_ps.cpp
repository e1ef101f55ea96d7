// A 200-page PDF of 10,000 paths (50 a page: strokes, fills with curves, a word of Times-Roman)
// through the whole PostScript route (the reader, the converter child, ps2write, pstoedit and our
// driver, the parse) against Ghostscript rendering the same PDF to its nullpage device, in the
// same run. The counters give contours, seconds and the ratio route / Ghostscript (goals: under
// 5 s, at most 4 x). Apart, the parse of the converter's text alone: our share of the route; and
// an SVG drawing of 3,000 shapes through the SVG route.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "geometry/kdContourGroup.h"
#include "import/PScriptFileReader.h"
#include "import/PStillConverter.h"
#include "platform/ChildProcess.h"
#include "platform/System.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

const fs::path& Folder()
{
    static const System::TemporaryFolderScope folder("calvora-bench-ps-");
    return folder.path;
}

// The PDF, made once by ps2pdf from a PostScript program of ours; empty when that failed.
const fs::path& TwoHundredPages()
{
    static const fs::path pdf = [] {
        std::ostringstream ps;
        ps << "%!PS-Adobe-3.0\n%%Pages: 200\n%%EndComments\n/Times-Roman findfont 12 scalefont setfont\n";
        for (int page = 1; page <= 200; ++page) {
            ps << "%%Page: " << page << ' ' << page << '\n';
            for (int i = 0; i < 50; ++i) {
                const int x = 40 + (i % 10) * 52, y = 60 + (i / 10) * 140;
                if (i % 3 == 0)
                    ps << "newpath " << x << ' ' << y << " moveto " << x + 40 << ' ' << y << " lineto " << x + 20 << ' '
                       << y + 40 << " lineto closepath stroke\n";
                else if (i % 3 == 1)
                    ps << "newpath " << x << ' ' << y << " moveto " << x + 10 << ' ' << y + 50 << ' ' << x + 30 << ' '
                       << y + 50 << ' ' << x + 40 << ' ' << y << " curveto closepath fill\n";
                else
                    ps << "newpath " << x << ' ' << y << " moveto " << x + 40 << ' ' << y + 30 << " lineto " << x << ' '
                       << y + 60 << " lineto 2 setlinewidth stroke\n";
            }
            ps << "40 20 moveto (Page " << page << ") show showpage\n";
        }
        ps << "%%EOF\n";
        const fs::path source = Folder() / "pages.ps", made = Folder() / "pages.pdf";
        std::ofstream(source) << ps.str();
        const ChildProcessResult run =
            RunChildProcess("ps2pdf", {source.string(), made.string()}, Folder(), std::chrono::minutes(2));
        return run.status == ChildProcessResult::Exited && run.exitCode == 0 ? made : fs::path();
    }();
    return pdf;
}

void BM_TwoHundredPagePdfThroughTheRoute(benchmark::State& state)
{
    const fs::path& pdf = TwoHundredPages();
    if (pdf.empty()) {
        state.SkipWithError("ps2pdf could not make the PDF");
        return;
    }
    double route = 0, ghostscript = 0;
    int contours = 0, pages = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        PScriptFileReader reader(pdf.string(), Folder().string() + "/");
        std::unique_ptr<kdContourGroup> group = reader.TakeContours(true);
        const Clock::time_point read = Clock::now();
        const ChildProcessResult run =
            RunChildProcess("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage", pdf.string()},
                            Folder(), std::chrono::minutes(2));
        const Clock::time_point rendered = Clock::now();
        if (!reader.GetError().empty() || !group || run.exitCode != 0) {
            state.SkipWithError(("the route failed: " + reader.GetError()).c_str());
            return;
        }
        route += Seconds(read - start);
        ghostscript += Seconds(rendered - read);
        contours = group->GetCount();
        pages = reader.GetPageCount();
        state.SetIterationTime(Seconds(read - start));
    }
    state.counters["contours"] = contours;
    state.counters["pages"] = pages;
    state.counters["route_s"] = route / double(state.iterations());
    state.counters["gs_nullpage_s"] = ghostscript / double(state.iterations());
    state.counters["route_over_gs"] = route / ghostscript;
}

// An SVG drawing of 3,000 solid shapes (rectangles, circles, paths with curves, from a style sheet
// and attributes) through the SVG route: librsvg, pstoedit, the parse.
const fs::path& ThreeThousandShapes()
{
    static const fs::path svg = [] {
        std::ostringstream text;
        text << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600mm\" height=\"500mm\" viewBox=\"0 0 600 500\">\n"
             << "<style>.a { fill: #333; stroke: #000; stroke-width: 0.2 } .b { fill: none; stroke: red }</style>\n";
        for (int i = 0; i < 3000; ++i) {
            const int x = 5 + (i % 60) * 10, y = 5 + (i / 60) * 10;
            if (i % 3 == 0)
                text << "<rect class=\"a\" x=\"" << x << "\" y=\"" << y << "\" width=\"6\" height=\"4\"/>\n";
            else if (i % 3 == 1)
                text << "<circle fill=\"blue\" cx=\"" << x + 3 << "\" cy=\"" << y + 3 << "\" r=\"3\"/>\n";
            else
                text << "<path class=\"b\" d=\"M " << x << ' ' << y << " c 2 6 4 6 6 0 l -3 5 z\"/>\n";
        }
        text << "</svg>\n";
        const fs::path made = Folder() / "shapes.svg";
        std::ofstream(made) << text.str();
        return made;
    }();
    return svg;
}

void BM_ThreeThousandSvgShapesThroughTheRoute(benchmark::State& state)
{
    int contours = 0;
    for (auto _ : state) {
        PScriptFileReader reader(ThreeThousandShapes().string(), Folder().string() + "/");
        std::unique_ptr<kdContourGroup> group = reader.TakeContours(true);
        if (!reader.GetError().empty() || !group) {
            state.SkipWithError(("the route failed: " + reader.GetError()).c_str());
            return;
        }
        contours = group->GetCount();
    }
    state.counters["contours"] = contours;
}

// Our share of the route: the parse of the converter's tagged text of the same PDF.
void BM_ParseTheTaggedTextOfTwoHundredPages(benchmark::State& state)
{
    static const fs::path tagged = [] {
        const fs::path& pdf = TwoHundredPages();
        const fs::path out = Folder() / "pages.txt";
        const std::string command = "pstilldll.dll<-o><" + out.string() + "><" + pdf.string() + ">";
        char buffer[4096] = {};
        return !pdf.empty() && _call_pstill_conv(command.c_str(), int(command.size()), buffer, int(sizeof buffer)) == 0
                   ? out
                   : fs::path();
    }();
    if (tagged.empty()) {
        state.SkipWithError("the converter failed");
        return;
    }
    int contours = 0;
    for (auto _ : state) {
        auto reader = PScriptFileReader::FromTaggedText(tagged.string());
        contours = reader->TakeContours(true)->GetCount();
    }
    state.counters["contours"] = contours;
    state.counters["bytes_per_s"] =
        benchmark::Counter(double(fs::file_size(tagged)) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ParseTheTaggedTextOfTwoHundredPages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThreeThousandSvgShapesThroughTheRoute)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TwoHundredPagePdfThroughTheRoute)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
