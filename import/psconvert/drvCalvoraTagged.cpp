#include "import/psconvert/drvCalvoraTagged.h"

#include <cstdio>
#include <cstdlib>
#include <drvbase.h>
#include <pstoedit.h>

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
    void WritePoint(const Point& point);
};

drvCalvoraTagged::derivedConstructor(drvCalvoraTagged) : constructBase {}

void drvCalvoraTagged::WritePoint(const Point& point)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g,%.9g", double(point.x()), double(point.y()));
    outf << text;
}

void drvCalvoraTagged::open_page()
{
    char size[96];
    std::snprintf(size, sizeof size, "%.9g,%.9g", double(currentDeviceWidth), double(currentDeviceHeight));
    outf << "<Page Number=\"" << currentPageNumber + unsigned(g_firstPage - 1) << "\">\n";
    outf << "<ExtraJobInfo PageSize=\"" << size << "\">\n";
}

void drvCalvoraTagged::show_path()
{
    const bool fill = currentShowType() != drvbase::stroke;
    const char* block = fill ? "Fill" : "Stroke";
    outf << '<' << block << ">\n";
    // A subpath is open from its moveto until a closepath; a fill closes what is left open.
    bool open = false;
    unsigned drawn = 0;
    auto closeOpenFill = [&] {
        if (fill && open && drawn > 0)
            outf << "<Path Type=\"Close\">\n";
        open = false;
        drawn = 0;
    };
    for (unsigned i = 0; i < numberOfElementsInPath(); ++i) {
        const basedrawingelement& element = pathElement(i);
        switch (element.getType()) {
        case moveto:
            closeOpenFill();
            outf << "<Path Type=\"Moveto\" Value=\"";
            WritePoint(element.getPoint(0));
            outf << "\">\n";
            open = true;
            break;
        case lineto:
            outf << "<Path Type=\"Lineto\" Value=\"";
            WritePoint(element.getPoint(0));
            outf << "\">\n";
            ++drawn;
            break;
        case curveto:
            outf << "<Path Type=\"Curveto\" Value=\"";
            WritePoint(element.getPoint(0));
            outf << ',';
            WritePoint(element.getPoint(1));
            outf << ',';
            WritePoint(element.getPoint(2));
            outf << "\">\n";
            ++drawn;
            break;
        case closepath:
            outf << "<Path Type=\"Close\">\n";
            open = false;
            drawn = 0;
            break;
        }
    }
    closeOpenFill();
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
        "calvoratagged", "Calvora tagged paths", "", "txt", true /*subpaths*/, true /*curveto*/, false /*merging*/,
        false /*text*/, DriverDescription::noimage, DriverDescription::normalopen, true /*pages*/, false /*clipping*/);
    static DescriptionRegister pushins;
    if (pushins.nrOfDescriptions() == 0)
        pushins.registerDriver(&description);
    std::vector<std::string> arguments = {"pstoedit", "-q", "-dt", "-f", "calvoratagged"};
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
