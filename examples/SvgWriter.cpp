#include "examples/SvgWriter.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "geometry/kdArcSpan.h"
#include "geometry/kdSpan.h"

namespace {

std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string Coordinates(const gePoint2& p) { return Number(p.x) + " " + Number(p.y); }

std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A text element at a pixel position of the picture.
std::string TextMarkup(double x, double y, double size, const std::string& fill, const std::string& text)
{
    return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" font-family=\"sans-serif\" font-size=\"" +
           Number(size) + "\" fill=\"" + fill + "\">" + Escaped(text) + "</text>\n";
}

} // namespace

SvgWriter::SvgWriter(double pixelsPerUnit, double marginPixels)
    : m_scale(pixelsPerUnit), m_margin(marginPixels), m_minX(DBL_MAX), m_minY(DBL_MAX), m_maxX(-DBL_MAX),
      m_maxY(-DBL_MAX)
{
}

void SvgWriter::Extend(const gePoint2& p)
{
    m_minX = std::min(m_minX, p.x);
    m_minY = std::min(m_minY, p.y);
    m_maxX = std::max(m_maxX, p.x);
    m_maxY = std::max(m_maxY, p.y);
}

std::string SvgWriter::Stroke(const SvgStyle& style) const
{
    // Widths and dashes are given in pixels; the group's scale would otherwise magnify them.
    std::string attributes = " fill=\"" + style.fill + "\" stroke=\"" + style.stroke + "\" stroke-width=\"" +
                             Number(style.width / m_scale) + "\" stroke-linejoin=\"round\"";
    if (!style.dash.empty()) {
        std::istringstream lengths(style.dash);
        std::string dash;
        for (double length; lengths >> length;) {
            if (!dash.empty())
                dash += ' ';
            dash += Number(length / m_scale);
        }
        attributes += " stroke-dasharray=\"" + dash + "\"";
    }
    return attributes;
}

void SvgWriter::AddSpan(const kdSpan& span, const SvgStyle& style)
{
    const gePoint2 start(span.GetStart().x, span.GetStart().y);
    const gePoint2 end(span.GetEnd().x, span.GetEnd().y);
    if (span.GetType() == kdSpan::TypePoint) {
        AddDots({start}, 3.0, style.stroke);
        return;
    }
    Extend(start);
    Extend(end);
    std::string d = "M " + Coordinates(start);
    const auto* arc = dynamic_cast<const kdArcSpan*>(&span);
    if (arc && arc->GetBulge() != 0.0) {
        gePoint3 centre;
        const double radius = arc->GetCentre(centre);
        Extend(arc->GetControlPoint(0));
        // In the flipped group a positive sweep turns anticlockwise in job coordinates.
        d += " A " + Number(radius) + " " + Number(radius) + " 0 0 " + (arc->IsAntiClockwise() ? "1 " : "0 ") +
             Coordinates(end);
    } else if (span.GetType() == kdSpan::TypeBezier) {
        const gePoint2 c1 = span.GetControlPoint(0), c2 = span.GetControlPoint(1);
        Extend(c1);
        Extend(c2);
        d += " C " + Coordinates(c1) + " " + Coordinates(c2) + " " + Coordinates(end);
    } else {
        d += " L " + Coordinates(end);
    }
    m_elements.push_back("<path d=\"" + d + "\"" + Stroke(style) + "/>");
}

void SvgWriter::AddPolyline(const std::vector<gePoint2>& points, const SvgStyle& style, bool closed)
{
    if (points.empty())
        return;
    std::string list;
    for (const gePoint2& p : points) {
        Extend(p);
        if (!list.empty())
            list += ' ';
        list += Number(p.x);
        list += ',';
        list += Number(p.y);
    }
    const char* tag = closed ? "polygon" : "polyline";
    m_elements.push_back(std::string("<") + tag + " points=\"" + list + "\"" + Stroke(style) + "/>");
}

void SvgWriter::AddDots(const std::vector<gePoint2>& points, double radiusPixels, const std::string& fill)
{
    std::string markup = "<g fill=\"" + fill + "\">";
    for (const gePoint2& p : points) {
        Extend(p);
        markup += "<circle cx=\"" + Number(p.x) + "\" cy=\"" + Number(p.y) + "\" r=\"" +
                  Number(radiusPixels / m_scale) + "\"/>";
    }
    m_elements.push_back(markup + "</g>");
}

void SvgWriter::AddText(const gePoint2& at, const std::string& text, double sizePixels, const std::string& fill)
{
    Extend(at);
    m_texts.push_back({at, text, sizePixels, fill});
}

void SvgWriter::AddCaption(const std::string& line) { m_captions.push_back(line); }

std::string SvgWriter::ToString() const
{
    const bool empty = m_minX > m_maxX;
    const double minX = empty ? 0.0 : m_minX, maxX = empty ? 0.0 : m_maxX;
    const double minY = empty ? 0.0 : m_minY, maxY = empty ? 0.0 : m_maxY;
    // Caption widths are estimated from the character count: sans-serif averages about 0.55 em.
    constexpr double captionSize = 13.0, captionLine = 18.0;
    double width = (maxX - minX) * m_scale + 2.0 * m_margin;
    for (const std::string& line : m_captions)
        width = std::max(width, 0.55 * captionSize * static_cast<double>(line.size()) + 2.0 * m_margin);
    const double drawingHeight = (maxY - minY) * m_scale + 2.0 * m_margin;
    const double height = drawingHeight + captionLine * static_cast<double>(m_captions.size());
    // Job point (x, y) lands on ((x - minX) s + margin, (maxY - y) s + margin).
    const double tx = m_margin - minX * m_scale;
    const double ty = m_margin + maxY * m_scale;

    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(width) << "\" height=\"" << Number(height)
        << "\" viewBox=\"0 0 " << Number(width) << " " << Number(height) << "\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<g transform=\"matrix(" << Number(m_scale) << " 0 0 " << Number(-m_scale) << " " << Number(tx) << " "
        << Number(ty) << ")\">\n";
    for (const std::string& markup : m_elements)
        out << markup << "\n";
    out << "</g>\n";
    for (const Text& t : m_texts)
        out << TextMarkup(t.at.x * m_scale + tx, ty - t.at.y * m_scale, t.size, t.fill, t.text);
    for (size_t i = 0; i < m_captions.size(); ++i)
        out << TextMarkup(m_margin, drawingHeight + captionLine * (static_cast<double>(i) + 0.5), captionSize, "black",
                          m_captions[i]);
    out << "</svg>\n";
    return out.str();
}

bool SvgWriter::Save(const std::filesystem::path& path) const
{
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file << ToString();
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

void SaveSvg(const SvgWriter& svg, const std::filesystem::path& path, std::vector<std::filesystem::path>& written)
{
    if (!svg.Save(path))
        throw std::runtime_error("cannot write " + path.string());
    written.push_back(path);
}
