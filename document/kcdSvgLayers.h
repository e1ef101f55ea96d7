#pragma once
// The layer groups of an SVG drawing as the job takes them: the "g" children of the root "svg"
// element that the drawing program marked as layers ("inkscape:groupmode" of "layer" with an
// "inkscape:label"), and a count of the drawing elements the job does not take. Nothing of the
// drawing's geometry is read.

#include <cstddef>
#include <string>
#include <vector>

struct kcdSvgLayers {
    // The labels as written, in document order (repeats kept).
    std::vector<std::string> labels;
    // Shapes, paths, texts, pictures and uses anywhere in the drawing.
    int skippedDrawingElements = 0;
};

// Parses the bytes as one XML document. False, out left as it was, when they are not well-formed
// XML (or nest deeper than the parser allows) or the root element is not "svg".
bool ReadSvgLayers(const char* bytes, size_t size, kcdSvgLayers& out);
