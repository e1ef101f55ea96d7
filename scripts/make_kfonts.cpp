// Converts one Hershey glyph set (".jhf") into an engraving font file (".kfont"):
//   make_kfonts <input.jhf> <output.kfont> <font name> <font number>
// Each record of the set is a glyph: a 5-character number, a 3-character count of vertex pairs,
// then the pairs, two characters each, as the distance from 'R'; the first pair is the left and
// right edge, " R" lifts the pen. Records may run over several lines. The glyphs of a set stand
// for the codes 32 upwards. Strokes become open contours in font units, y up, origin on the
// baseline at the glyph's left edge; the font's size is the height of its capitals.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "text/TextClasses.h"
#include "text/txtKorvaneFont.h"

namespace {

// The baseline of the Hershey sets, in their downward y.
constexpr int Baseline = 9;
// The capital height of the Roman sets, for a set without an "H".
constexpr double CapitalHeight = 21.0;

struct Glyph {
    int left = 0;
    int right = 0;
    std::vector<std::vector<std::pair<int, int>>> strokes; // x from 'R', y down from 'R'
};

// The glyphs in file order; false for a record cut short or a count that is not a number.
bool ReadGlyphs(const std::string& text, std::vector<Glyph>& glyphs)
{
    size_t pos = 0;
    const auto next = [&text, &pos](char& c) {
        while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
        if (pos >= text.size())
            return false;
        c = text[pos++];
        return true;
    };
    for (;;) {
        while (pos < text.size() && (text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
        if (text.find_first_not_of(" \t\r\n", pos) == std::string::npos)
            return true;
        // A record starts on its own line: five characters of number, three of count.
        char field[9] = {};
        for (int i = 0; i < 8; ++i)
            if (!next(field[i]))
                return false;
        char* end = nullptr;
        const long count = std::strtol(field + 5, &end, 10);
        if (end == field + 5 || count < 1)
            return false;
        Glyph glyph;
        std::vector<std::pair<int, int>> stroke;
        for (long i = 0; i < count; ++i) {
            char a = 0, b = 0;
            if (!next(a) || !next(b))
                return false;
            if (i == 0) {
                glyph.left = a - 'R';
                glyph.right = b - 'R';
            } else if (a == ' ' && b == 'R') {
                if (!stroke.empty())
                    glyph.strokes.push_back(std::move(stroke));
                stroke.clear();
            } else {
                stroke.emplace_back(a - 'R', b - 'R');
            }
        }
        if (!stroke.empty())
            glyph.strokes.push_back(std::move(stroke));
        glyphs.push_back(std::move(glyph));
    }
}

std::unique_ptr<txtKorvaneChar> MakeGlyph(int code, const Glyph& glyph, double& top, double& bottom)
{
    std::unique_ptr<kdContourGroup> outline;
    for (const auto& stroke : glyph.strokes) {
        if (stroke.size() < 2)
            continue; // a lone point draws nothing
        auto contour = std::make_unique<kdContour>(0.001);
        for (size_t i = 0; i < stroke.size(); ++i) {
            const gePoint2 p(stroke[i].first - glyph.left, Baseline - stroke[i].second);
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
            if (i == 0)
                contour->MoveTo2D(p);
            else
                contour->LineTo2D(p);
        }
        if (!outline)
            outline = std::make_unique<kdContourGroup>(true);
        outline->AddContour(std::move(contour));
    }
    return std::make_unique<txtKorvaneChar>(code, glyph.right - glyph.left, std::move(outline));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <input.jhf> <output.kfont> <font name> <font number>\n", argv[0]);
        return 2;
    }
    RegisterTextClasses();
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Glyph> glyphs;
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "make_kfonts: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!ReadGlyphs(text, glyphs) || glyphs.empty()) {
        std::fprintf(stderr, "make_kfonts: %s is no Hershey glyph set\n", argv[1]);
        return 1;
    }
    txtKorvaneFont font;
    double top = 0.0, bottom = 0.0;
    for (size_t i = 0; i < glyphs.size() && 32 + i < size_t(txtKorvaneFont::GlyphCount); ++i) {
        const int code = 32 + static_cast<int>(i);
        font.SetGlyph(code, MakeGlyph(code, glyphs[i], top, bottom));
    }
    double capitals = CapitalHeight;
    if (glyphs.size() > 'H' - 32) {
        double hTop = 0.0;
        for (const auto& stroke : glyphs['H' - 32].strokes)
            for (const auto& point : stroke)
                hTop = std::max(hTop, double(Baseline - point.second));
        if (hTop > 0.0)
            capitals = hTop;
    }
    font.SetInfo(argv[3], txtFont::Engraving, std::atoi(argv[4]), capitals, top / capitals, -bottom / capitals);
    if (!font.WriteFile(argv[2])) {
        std::fprintf(stderr, "make_kfonts: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
