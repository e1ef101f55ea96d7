#include "import/psconvert/drvCalvoraTagged.h"

#include <cstdio>
#include <cstdlib>
#include <drvbase.h>
#include <pstoedit.h>
#include <string>

#include "platform/ChildInGroup.h"

namespace {

// The number the converter's first page gets (a part of a longer document starts further on).
int g_firstPage = 1;

class drvCalvoraTagged : public drvbase {
public:
    class DriverOptions : public ProgramOptions {
    public:
        DriverOptions() = default;
    } * options;

    derivedConstructor(drvCalvoraTagged);
    ~drvCalvoraTagged() override { options = nullptr; }

private:
    void open_page() override;
    void close_page() override {}
    void show_path() override;
    // With -dt every glyph arrives as a path; text itself has nowhere to go.
    void show_text(const TextInfo&) override {}
};

drvCalvoraTagged::derivedConstructor(drvCalvoraTagged) : constructBase {}

void drvCalvoraTagged::open_page()
{
    char size[96];
    std::snprintf(size, sizeof size, "%.9g,%.9g", double(currentDeviceWidth), double(currentDeviceHeight));
    outf << "<Page Number=\"" << currentPageNumber + unsigned(g_firstPage - 1) << "\">\n";
    outf << "<ExtraJobInfo PageSize=\"" << size << "\">\n";
}

void drvCalvoraTagged::show_path()
{
    // A stroke and a fill of the same path arrive merged (-mergelines) as one path, written once.
    const bool fill = currentShowType() != drvbase::stroke;
    // A merged path keeps the fill's type and is stroked as well.
    const bool stroked = !fill || pathWasMerged();
    const char* block = fill ? "Fill" : "Stroke";
    outf << '<' << block << ">\n";
    // A subpath is open from its moveto until a closepath; a fill closes what is left open. A
    // subpath of one straight segment encloses nothing: a fill alone paints nothing of it (a
    // slanted line's fill would otherwise come in as well as its stroke), and with a stroke it
    // stays the open line it is.
    std::string subpath;
    bool open = false;
    unsigned lines = 0, curves = 0;
    auto endSubpath = [&] {
        const bool enclosing = curves > 0 || lines > 1;
        if (enclosing || stroked) {
            outf << subpath;
            if (fill && open && enclosing)
                outf << "<Path Type=\"Close\">\n";
        }
        subpath.clear();
        open = false;
        lines = curves = 0;
    };
    char text[256];
    auto point = [&](const Point& p) {
        std::snprintf(text, sizeof text, "%.9g,%.9g", double(p.x()), double(p.y()));
        return std::string(text);
    };
    for (unsigned i = 0; i < numberOfElementsInPath(); ++i) {
        const basedrawingelement& element = pathElement(i);
        switch (element.getType()) {
        case moveto:
            endSubpath();
            subpath = "<Path Type=\"Moveto\" Value=\"" + point(element.getPoint(0)) + "\">\n";
            open = true;
            break;
        case lineto:
            subpath += "<Path Type=\"Lineto\" Value=\"" + point(element.getPoint(0)) + "\">\n";
            ++lines;
            break;
        case curveto:
            subpath += "<Path Type=\"Curveto\" Value=\"" + point(element.getPoint(0)) + ',' +
                       point(element.getPoint(1)) + ',' + point(element.getPoint(2)) + "\">\n";
            ++curves;
            break;
        case closepath:
            subpath += "<Path Type=\"Close\">\n";
            // A closed subpath encloses what it goes round, whatever its segments.
            outf << subpath;
            subpath.clear();
            open = false;
            lines = curves = 0;
            break;
        }
    }
    endSubpath();
    outf << "</" << block << ">\n";
}

// pstoedit's interpreter call, which would otherwise go through system() on a command line with
// the file names quoted into it: here the arguments stay an argument vector. pstoedit's prologue
// runs under -dDELAYSAFER, allows reading the input and writing its two outputs, and goes safe
// (.setsafe) before the drawing runs, so the drawing itself can open no other file.
int CallGhostscript(int argc, const char* const argv[])
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        std::string argument = argv[i] ? argv[i] : "";
        // pstoedit quotes file names for a shell; no shell sees them here.
        if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
            argument = argument.substr(1, argument.size() - 2);
        arguments.push_back(argument);
    }
    if (arguments.empty())
        return -1;
    std::string error;
    const int status = RunChildInGroup(arguments, &error);
    if (status < 0)
        std::fprintf(stderr, "%s\n", error.c_str());
    return status;
}

const char* WhichGhostscript(std::ostream&, int, const char*, const char*) { return "gs"; }

} // namespace

int ConvertToTaggedText(const std::string& input, const std::string& output, const std::string& fontPath,
                        std::ostream& errors, int firstPage)
{
    g_firstPage = firstPage;
    static DriverDescriptionT<drvCalvoraTagged> description(
        "calvoratagged", "Calvora tagged paths", "", "txt", true /*subpaths*/, true /*curveto*/, true /*merging*/,
        false /*text*/, DriverDescription::noimage, DriverDescription::normalopen, true /*pages*/, false /*clipping*/);
    static DescriptionRegister pushins;
    if (pushins.nrOfDescriptions() == 0)
        pushins.registerDriver(&description);
    std::vector<std::string> arguments = {"pstoedit", "-q", "-dt", "-mergelines", "-f", "calvoratagged"};
    if (!fontPath.empty()) {
        arguments.push_back("-psarg");
        arguments.push_back("-sFONTPATH=" + fontPath);
    }
    arguments.push_back(input);
    arguments.push_back(output);
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return pstoedit(int(arguments.size()), argv.data(), errors, CallGhostscript, WhichGhostscript, &pushins);
}
