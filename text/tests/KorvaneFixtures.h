#pragma once
// Engraving-font fixtures written with the font writer: a small face with a space, an "A" of two
// open strokes and a box "O". The fuzz seeds are written from them too.

#include <filesystem>
#include <memory>
#include <string>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "text/txtKorvaneFont.h"

namespace text_test {

inline std::unique_ptr<kdContour> Stroke(std::initializer_list<gePoint2> points, bool close = false)
{
    auto contour = std::make_unique<kdContour>(0.001);
    bool first = true;
    for (const gePoint2& p : points) {
        first ? contour->MoveTo2D(p) : contour->LineTo2D(p);
        first = false;
    }
    if (close)
        contour->LineTo2D(*points.begin());
    return contour;
}

// Design height 10: a space of advance 5 without outline, "A" (advance 10) and "O" (advance 8).
inline std::unique_ptr<txtKorvaneFont> SmallFace(const std::string& name, int32_t kind = txtFont::Engraving,
                                                 bool withSpace = true)
{
    auto font = std::make_unique<txtKorvaneFont>();
    font->SetInfo(name, kind, 7, 10.0, 1.2, 0.3);
    if (withSpace)
        font->SetGlyph(32, std::make_unique<txtKorvaneChar>(32, 5.0, nullptr));
    auto a = std::make_unique<kdContourGroup>(true);
    a->AddContour(Stroke({{0, 0}, {5, 10}, {10, 0}}));
    a->AddContour(Stroke({{2, 4}, {8, 4}}));
    font->SetGlyph('A', std::make_unique<txtKorvaneChar>('A', 10.0, std::move(a)));
    auto o = std::make_unique<kdContourGroup>(true);
    o->AddContour(Stroke({{1, 0}, {7, 0}, {7, 10}, {1, 10}}, true));
    font->SetGlyph('O', std::make_unique<txtKorvaneChar>('O', 8.0, std::move(o)));
    return font;
}

// The file's path, or empty when the font could not be written.
inline std::string WriteFace(txtKorvaneFont& font, const std::filesystem::path& file)
{
    return font.WriteFile(file.string()) ? file.string() : std::string();
}

} // namespace text_test
