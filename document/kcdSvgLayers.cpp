#include "document/kcdSvgLayers.h"

#include <cstring>
#include <vector>

#include <tinyxml2.h>

namespace {

// The elements that draw something: what an import of layers alone leaves behind.
bool IsDrawingElement(const char* name)
{
    static const char* const kDrawing[] = {"path",     "rect",    "circle", "ellipse", "line",
                                           "polyline", "polygon", "text",   "image",   "use"};
    for (const char* drawing : kDrawing)
        if (std::strcmp(name, drawing) == 0)
            return true;
    return false;
}

// Walks the tree without recursion; the parser bounds the depth, this bounds nothing else.
int CountDrawingElements(const tinyxml2::XMLElement* root)
{
    int count = 0;
    std::vector<const tinyxml2::XMLElement*> pending{root};
    while (!pending.empty()) {
        const tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        if (IsDrawingElement(element->Name()))
            ++count;
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement())
            pending.push_back(child);
    }
    return count;
}

} // namespace

bool ReadSvgLayers(const char* bytes, size_t size, kcdSvgLayers& out)
{
    tinyxml2::XMLDocument document;
    if (!bytes || document.Parse(bytes, size) != tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* svg = document.RootElement();
    if (!svg || std::strcmp(svg->Name(), "svg") != 0)
        return false;
    kcdSvgLayers read;
    for (const tinyxml2::XMLElement* group = svg->FirstChildElement("g"); group;
         group = group->NextSiblingElement("g")) {
        const char* mode = group->Attribute("inkscape:groupmode");
        const char* label = group->Attribute("inkscape:label");
        if (mode && label && std::strcmp(mode, "layer") == 0)
            read.labels.emplace_back(label);
    }
    read.skippedDrawingElements = CountDrawingElements(svg);
    out = std::move(read);
    return true;
}
