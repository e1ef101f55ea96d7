// TrueType fonts of the system through fontconfig and FreeType: lookup, metrics, kerning pairs
// from the "kern" table, and glyph outlines written as native records.
#include "text/txtTtfFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContourGroup.h"
#include "platform/Number.h"
#include "platform/Text.h"
#include "text/txtChar.h"
#include "text/txtNativeOutline.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps what it reads at start-up for the life of the process; its frames carry no
// frame pointers, so a leak report at exit stops inside the library. Only sanitized builds see it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace {

// One FreeType library per process, with fontconfig started under the same flag. FreeType's
// faces are made and dropped under the mutex, as the library is shared.
std::mutex& LibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

FT_Library Library()
{
    static std::once_flag once;
    static FT_Library library = nullptr;
    std::call_once(once, [] {
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
        FcInit();
    });
    return library;
}

int32_t ClampToInt32(long long v) { return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

// Font units as 16.16 fixed values.
int32_t ToFixed(FT_Pos v) { return ClampToInt32(static_cast<long long>(v) * 65536); }

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

} // namespace

struct txtTtfFont::Face {
    FT_Face face = nullptr;
    txtNativeOutline::Writer writer; // the records of the glyph written last, its room kept
    txtNativeOutline::Parser parser; // the records of the glyph made last, parsed as walked
    ~Face()
    {
        if (face) {
            std::lock_guard<std::mutex> lock(LibraryMutex());
            FT_Done_Face(face);
        }
    }
};

txtLogFont txtLogFont::ForFace(const std::string& faceName, bool bold, bool italic)
{
    txtLogFont lf;
    lf.faceName = faceName;
    lf.weight = bold ? 700 : 400;
    lf.italic = italic ? 1 : 0;
    return lf;
}

std::vector<std::string> txtTtfFont::ListFaceNames()
{
    Library();
    std::vector<std::string> names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (pattern && objects) {
        // Only TrueType outlines: faces of other kinds would fail when text is made.
        FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* family = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
                    names.emplace_back(reinterpret_cast<const char*>(family));
            }
            FcFontSetDestroy(set);
        }
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const std::string& a, const std::string& b) { return EqualsNoCase(a, b); }),
                names.end());
    return names;
}

std::filesystem::path txtTtfFont::FindFaceFile(const std::string& family, int32_t weight, bool italic, int* index)
{
    Library();
    std::filesystem::path file;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return file;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight >= 700 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return file;
    // The match never fails: a family it does not have is answered by another face.
    bool sameFamily = false;
    FcChar8* name = nullptr;
    for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        sameFamily = EqualsNoCase(reinterpret_cast<const char*>(name), family);
    FcChar8* path = nullptr;
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char*>(path);
        int faceIndex = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch)
            faceIndex = 0;
        if (index)
            *index = faceIndex;
    }
    FcPatternDestroy(match);
    return file;
}

txtTtfFont::txtTtfFont(const txtLogFont& logFont) : txtFont(TrueType), m_logFont(logFont)
{
    m_name = logFont.faceName;
    const std::string family = !m_name.empty() && m_name[0] == '@' ? m_name.substr(1) : m_name;
    int index = 0;
    m_file = FindFaceFile(family, logFont.weight, logFont.italic != 0, &index);
    m_failed = 1;
    FT_Library library = Library();
    if (m_file.empty() || !library)
        return;
    m_face = std::make_unique<Face>();
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        if (FT_New_Face(library, m_file.c_str(), index, &m_face->face) != 0)
            m_face->face = nullptr;
    }
    SetUpMetrics();
}

txtTtfFont::txtTtfFont(const txtLogFont& logFont, const std::filesystem::path& file)
    : txtFont(TrueType), m_logFont(logFont), m_file(file)
{
    m_name = logFont.faceName;
    m_failed = 1;
    FT_Library library = Library();
    if (!library)
        return;
    m_face = std::make_unique<Face>();
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        if (FT_New_Face(library, m_file.c_str(), 0, &m_face->face) != 0)
            m_face->face = nullptr;
    }
    SetUpMetrics();
}

txtTtfFont::txtTtfFont(const txtLogFont& logFont, const uint8_t* data, size_t size)
    : txtFont(TrueType), m_logFont(logFont), m_fileBytes(data, data + size)
{
    m_name = logFont.faceName;
    m_failed = 1;
    FT_Library library = Library();
    if (!library || m_fileBytes.empty())
        return;
    m_face = std::make_unique<Face>();
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        if (FT_New_Memory_Face(library, m_fileBytes.data(), static_cast<FT_Long>(m_fileBytes.size()), 0,
                               &m_face->face) != 0)
            m_face->face = nullptr;
    }
    SetUpMetrics();
}

txtTtfFont::~txtTtfFont() = default;

void txtTtfFont::SetUpMetrics()
{
    m_kerning.reset();
    m_vertical = !m_name.empty() && m_name[0] == '@' ? 1 : 0;
    m_failed = 1;
    FT_Face face = m_face ? m_face->face : nullptr;
    if (!face || !FT_IS_SFNT(face) || !FT_IS_SCALABLE(face))
        return;
    // Only TrueType outlines: a face without a "glyf" table has none.
    FT_ULong glyfLength = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &glyfLength) != 0 || glyfLength == 0)
        return;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (os2 && os2->version == 0xFFFF)
        os2 = nullptr;
    if (!os2 && !hhea)
        return;
    m_logFont.height = -static_cast<int32_t>(face->units_per_EM);
    m_logFont.width = 0;
    m_ascent = os2 ? os2->usWinAscent : hhea->Ascender;
    m_descent = os2 ? os2->usWinDescent : -hhea->Descender;
    m_designHeight = os2 ? os2->sTypoAscender : hhea->Ascender;
    // The size of a TrueType text is the height of its capitals, unless the "H" is far from the
    // ascender (symbol faces).
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 'H'), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        const double box = static_cast<double>(face->glyph->metrics.height);
        if (box > 0.0) {
            const double ratio = m_designHeight / box;
            if (ratio > 0.3 && ratio < 3.0)
                m_designHeight = box;
        }
    }
    if (!SetSize(1.0))
        return;
    m_ascent *= m_scale;
    m_descent *= m_scale;
    BuildKerning();
    m_failed = 0;
}

void txtTtfFont::BuildKerning()
{
    FT_Face face = m_face->face;
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4)
        return;
    std::vector<uint8_t> table(length);
    if (FT_Load_Sfnt_Table(face, TTAG_kern, 0, table.data(), &length) != 0)
        return;
    // The pairs are of glyphs; the table lists codes, through the character map.
    std::vector<std::vector<uint16_t>> codes(static_cast<size_t>(std::max<FT_Long>(face->num_glyphs, 0)));
    FT_UInt glyph = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0 && code <= 0xFFFF;
         code = FT_Get_Next_Char(face, code, &glyph))
        if (glyph < codes.size())
            codes[glyph].push_back(static_cast<uint16_t>(code));

    std::vector<txtKerningPairs::Pair> pairs;
    const uint8_t* p = table.data();
    if (BigEndian16(p) != 0) // the other layout of the table has no pair list of this kind
        return;
    const unsigned tables = BigEndian16(p + 2);
    size_t at = 4;
    for (unsigned t = 0; t < tables && at + 6 <= length; ++t) {
        const size_t subLength = BigEndian16(p + at + 2);
        const unsigned coverage = BigEndian16(p + at + 4);
        const bool horizontalPairs = (coverage >> 8) == 0 && (coverage & 0x7) == 0x1;
        if (!horizontalPairs) {
            if (subLength < 6)
                break;
            at += subLength;
            continue;
        }
        if (at + 14 > length)
            break;
        const size_t count = BigEndian16(p + at + 6);
        size_t q = at + 14;
        for (size_t k = 0; k < count && q + 6 <= length; ++k, q += 6) {
            const uint16_t left = BigEndian16(p + q), right = BigEndian16(p + q + 2);
            const auto amount = static_cast<int16_t>(BigEndian16(p + q + 4));
            if (left >= codes.size() || right >= codes.size())
                continue;
            for (uint16_t a : codes[left])
                for (uint16_t b : codes[right])
                    pairs.push_back({a, b, amount});
        }
        // The stored length is 16 bits and overflows for large pair lists; the count does not.
        at += 14 + 6 * count;
    }
    if (!pairs.empty())
        m_kerning = std::make_unique<txtKerningPairs>(std::move(pairs), m_scale);
}

bool txtTtfFont::SetSize(double size)
{
    if (!txtFont::SetSize(size))
        return false;
    m_description.reset();
    return true;
}

std::u16string txtTtfFont::GetDescription() const { return *Description(); }

const txtDescriptionText& txtTtfFont::Description() const
{
    if (m_description)
        return m_description;
    const txtLogFont& lf = m_logFont;
    std::string text = CommonDescription() + "1,";
    text += FormatNumber("%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i", lf.height, lf.width, lf.escapement, lf.orientation,
                         lf.weight, lf.italic, lf.underline, lf.strikeOut, lf.charSet, lf.outPrecision,
                         lf.clipPrecision, lf.quality, lf.pitchAndFamily);
    m_description = std::make_shared<const std::u16string>(Utf8ToUtf16(text));
    return m_description;
}

namespace {

// The outline's native records into the records, a writer or a parser (see txtNativeOutline),
// the parser taking the segments those records hold without the records themselves; false when a
// contour's end index is out of order, or, for the parser, at a cubic control point.
template <class Records> bool WalkOutline(const FT_Outline& outline, Records& records)
{
    if constexpr (requires { records.Reserve(size_t(0)); })
        // Each point once, a start point and a header per contour, a curve record per point at most.
        records.Reserve(size_t(std::max<int>(outline.n_points, 0)) * 12 +
                        size_t(std::max<int>(outline.n_contours, 0)) * 28);
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (last < first || last >= outline.n_points)
            return false;
        const int n = last - first + 1;
        const int base = first;
        first = last + 1;
        if (n < 2)
            continue;
        // i runs below 2n: one subtraction wraps it.
        auto at = [&](int i) { return base + (i < n ? i : i - n); };
        auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[at(i)]); };
        // A polygon starts at an on-curve point; a contour of off-curve points only starts at the
        // midpoint of its last and first point.
        int start = -1;
        for (int i = 0; i < n && start < 0; ++i)
            if (tag(i) == FT_CURVE_TAG_ON)
                start = i;
        const auto pointAt = [&](int i, int32_t& x, int32_t& y) {
            const FT_Vector& v = outline.points[at(i)];
            x = ToFixed(v.x);
            y = ToFixed(v.y);
        };
        int32_t startX = 0, startY = 0;
        if (start >= 0) {
            pointAt(start, startX, startY);
        } else {
            int32_t ax = 0, ay = 0, bx = 0, by = 0;
            pointAt(n - 1, ax, ay);
            pointAt(0, bx, by);
            startX = static_cast<int32_t>((int64_t(ax) + bx) / 2);
            startY = static_cast<int32_t>((int64_t(ay) + by) / 2);
        }
        records.BeginPolygon(startX, startY);
        // The points after the start, ending on it (an explicit start last, when it is a midpoint).
        const int from = start >= 0 ? start + 1 : 0;
        const int to = start >= 0 ? start + n : n - 1;
        if constexpr (std::is_same_v<Records, txtNativeOutline::Parser>) {
            // The parser takes the segments themselves: an on-curve point ends a line, or the
            // quadratic of the control held; between two controls lies their midpoint.
            bool held = false;
            int32_t controlX = 0, controlY = 0;
            for (int i = from; i <= to + (start < 0); ++i) {
                int32_t x = startX, y = startY;
                const int pointTag = i <= to ? tag(i) : FT_CURVE_TAG_ON;
                if (i <= to)
                    pointAt(i, x, y);
                if (pointTag == FT_CURVE_TAG_ON) {
                    if (held)
                        records.QuadraticTo(controlX, controlY, x, y);
                    else
                        records.LineTo(x, y);
                    held = false;
                } else if (pointTag == FT_CURVE_TAG_CONIC) {
                    if (held)
                        records.QuadraticTo(controlX, controlY, static_cast<int32_t>((int64_t(controlX) + x) / 2),
                                            static_cast<int32_t>((int64_t(controlY) + y) / 2));
                    controlX = x;
                    controlY = y;
                    held = true;
                } else {
                    return false; // cubic outlines are not TrueType's
                }
            }
        } else {
            // Runs of on-curve points are line records; a run of off-curve points with the
            // on-curve point that ends it is one spline record.
            int kind = 0;
            auto put = [&](int32_t x, int32_t y, int pointTag) {
                if (pointTag == FT_CURVE_TAG_ON) {
                    if (kind == txtNativeOutline::QuadraticSpline || kind == txtNativeOutline::CubicSpline) {
                        records.AddPoint(x, y);
                        kind = 0;
                        return;
                    }
                    if (kind != txtNativeOutline::Line)
                        records.BeginCurve(txtNativeOutline::Line);
                    kind = txtNativeOutline::Line;
                } else {
                    const int wanted = pointTag == FT_CURVE_TAG_CONIC ? txtNativeOutline::QuadraticSpline
                                                                      : txtNativeOutline::CubicSpline;
                    if (kind != wanted)
                        records.BeginCurve(static_cast<uint16_t>(wanted));
                    kind = wanted;
                }
                records.AddPoint(x, y);
            };
            for (int i = from; i <= to; ++i) {
                int32_t x = 0, y = 0;
                pointAt(i, x, y);
                put(x, y, tag(i));
            }
            if (start < 0)
                put(startX, startY, FT_CURVE_TAG_ON);
        }
        records.EndPolygon();
    }
    return true;
}

} // namespace

bool txtTtfFont::GetNativeOutline(int32_t code, std::vector<uint8_t>& buffer, int32_t& advance)
{
    buffer.clear();
    if (!m_face)
        return false;
    txtNativeOutline::Writer& writer = m_face->writer;
    writer.Clear();
    if (!LoadGlyph(code, advance) || !WalkOutline(m_face->face->glyph->outline, writer))
        return false;
    buffer.assign(writer.Data(), writer.Data() + writer.Size());
    return true;
}

bool txtTtfFont::LoadGlyph(int32_t code, int32_t& advance)
{
    FT_Face face = m_face ? m_face->face : nullptr;
    if (!face || code < 0)
        return false;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, static_cast<FT_ULong>(code)),
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING))
        return false;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    advance = ClampToInt32(slot->metrics.horiAdvance);
    return true;
}

std::unique_ptr<txtChar> txtTtfFont::CreateChar(int32_t code, txtChar* previous)
{
    if (m_failed)
        return nullptr;
    int32_t advance = 0;
    txtNativeOutline::Parser& parser = m_face->parser;
    parser.Clear();
    if (!LoadGlyph(code, advance) || !WalkOutline(m_face->face->glyph->outline, parser))
        return nullptr;
    txtNativeOutline::CentredOutline outline;
    if (!parser.ConvertCentred(m_scale, outline))
        return nullptr;
    // Only the two spaces may draw nothing.
    if (outline.group->IsEmpty() && code != txtChar::Space && code != txtChar::IdeographicSpace)
        return nullptr;
    const txtDescriptionText& shared = Description();
    const std::u16string& description = *shared;
    auto character = outline.centred
                         ? std::make_unique<txtChar>(code, shared, std::move(outline.group), advance * m_scale,
                                                     outline.centreOffset, outline.glyphWidth)
                         : std::make_unique<txtChar>(code, description, std::move(outline.group), advance * m_scale);
    // The same text when made at this size; else compared as memory, as the string class
    // compares 16-bit texts one character at a time.
    const std::u16string& before = previous ? previous->GetFontDescription() : description;
    if (previous && m_kerning &&
        (&before == &description ||
         (before.size() == description.size() &&
          std::memcmp(before.data(), description.data(), description.size() * sizeof(char16_t)) == 0)))
        previous->SetSpacing(
            m_kerning->GetKerning(static_cast<uint16_t>(previous->GetCode()), static_cast<uint16_t>(code)));
    return character;
}
