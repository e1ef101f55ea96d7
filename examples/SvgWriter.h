#pragma once
// A small SVG picture of vector geometry for the examples. Shapes are added in job coordinates
// (y up); the picture is fitted around everything added, with y turned down for SVG, when it
// is saved; caption lines go under the drawing and widen the picture to fit them. Save writes
// a temporary file beside the target and replaces the target only when the whole picture was
// written; it returns false (and leaves the target alone) otherwise.

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/ge/gePoint.h"

class kdSpan;

struct SvgStyle {
    std::string stroke = "black";
    double width = 1.0; // in pixels
    std::string fill = "none";
    std::string dash; // dash and gap lengths in pixels such as "4 2"; none when empty
};

class SvgWriter {
public:
    explicit SvgWriter(double pixelsPerUnit = 8.0, double marginPixels = 24.0);

    // The span's true shape: a line, a circular arc or a cubic Bezier (a point span is a dot).
    void AddSpan(const kdSpan& span, const SvgStyle& style);
    void AddPolyline(const std::vector<gePoint2>& points, const SvgStyle& style, bool closed = false);
    // Dots of a fixed size in pixels.
    void AddDots(const std::vector<gePoint2>& points, double radiusPixels, const std::string& fill);
    // Text whose baseline starts at the point; size in pixels.
    void AddText(const gePoint2& at, const std::string& text, double sizePixels = 12.0,
                 const std::string& fill = "black");
    // A line of text under the drawing, below the lines added before it.
    void AddCaption(const std::string& line);

    std::string ToString() const;
    bool Save(const std::filesystem::path& path) const;

private:
    // Texts are placed by hand so that they read upright; everything else is markup in job
    // coordinates inside one flipped group.
    struct Text {
        gePoint2 at;
        std::string text;
        double size;
        std::string fill;
    };

    void Extend(const gePoint2& p);
    std::string Stroke(const SvgStyle& style) const;

    double m_scale;
    double m_margin;
    double m_minX, m_minY, m_maxX, m_maxY;
    std::vector<std::string> m_elements;
    std::vector<Text> m_texts;
    std::vector<std::string> m_captions;
};

// Saves the picture and adds its path to the list; throws std::runtime_error when it cannot be
// written.
void SaveSvg(const SvgWriter& svg, const std::filesystem::path& path, std::vector<std::filesystem::path>& written);
