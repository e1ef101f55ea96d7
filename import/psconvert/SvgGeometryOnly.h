#pragma once
// An SVG drawing made geometry-only before librsvg renders it: what decides only how a shape is
// painted is taken out, so that every filled or stroked shape reaches pstoedit as the plain path
// it is. Gradients and patterns would otherwise arrive as shadings pstoedit cannot read, and
// opacity, filters, masks, clip paths and blending as pictures with no paths at all.
//
// In every start tag and in every declaration block of a style sheet or style attribute:
// opacity, fill-opacity, stroke-opacity, filter, mask, clip-path and mix-blend-mode are removed;
// a fill or stroke that is not "none" or "inherit" becomes solid black (a gradient, a pattern,
// a translucent colour alike). Everything else, comments, entities and the document type
// included, stays byte for byte. The text is not checked as XML: a malformed drawing is left for
// librsvg to refuse.

#include <string>
#include <string_view>

std::string SvgGeometryOnly(std::string_view svg);
