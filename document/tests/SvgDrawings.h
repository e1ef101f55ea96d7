#pragma once
// SVG drawings for the import tests and the fuzz seeds, written as a drawing program saves them:
// an "svg" root with the Inkscape namespace and top-level "g" groups, each optionally marked as a
// layer with a label, holding whatever elements the case needs.

#include <string>
#include <vector>

namespace svgtest {

struct Group {
    std::string label;          // written as "inkscape:label" unless empty and !labelled
    std::string mode = "layer"; // "inkscape:groupmode"; empty writes none
    std::string content;        // the group's children, as written
    bool labelled = true;
};

inline std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

inline std::string Drawing(const std::vector<Group>& groups, const std::string& rootContent = "")
{
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                      "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"100mm\" "
                      "height=\"50mm\" viewBox=\"0 0 100 50\">\n";
    for (const Group& group : groups) {
        svg += "  <g";
        if (!group.mode.empty())
            svg += " inkscape:groupmode=\"" + Escape(group.mode) + "\"";
        if (group.labelled)
            svg += " inkscape:label=\"" + Escape(group.label) + "\"";
        svg += ">" + group.content + "</g>\n";
    }
    return svg + rootContent + "</svg>\n";
}

// A square path, as the drawing's geometry.
inline const char* kSquarePath = "<path d=\"M 10,10 H 40 V 40 H 10 Z\" />";

} // namespace svgtest
