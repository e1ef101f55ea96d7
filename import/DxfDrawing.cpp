// The DXF reader: dxflib walks the stream and calls back one entity at a time; each callback
// copies its entity into the drawing. dxflib turns a number it cannot parse into 0 and one out of
// range into DBL_MAX without a word, so every real-valued group is also checked here as the file
// wrote it, before dxflib hands the entity over.
#include "import/DxfDrawing.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>

#include "foundation/ge/geUnits.h"

namespace {

// The standard 256-colour table (index 0 is by block, never a layer's colour), as 0xRRGGBB.
constexpr int32_t kStandardColours[256] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFF0000,
    0xFF7F7F, 0xA50000, 0xA55252, 0x7F0000, 0x7F3F3F, 0x4C0000, 0x4C2626, 0x260000, 0x261313, 0xFF3F00, 0xFF9F7F,
    0xA52900, 0xA56752, 0x7F1F00, 0x7F4F3F, 0x4C1300, 0x4C2F26, 0x260900, 0x261713, 0xFF7F00, 0xFFBF7F, 0xA55200,
    0xA57C52, 0x7F3F00, 0x7F5F3F, 0x4C2600, 0x4C3926, 0x261300, 0x261C13, 0xFFBF00, 0xFFDF7F, 0xA57C00, 0xA59152,
    0x7F5F00, 0x7F6F3F, 0x4C3900, 0x4C4226, 0x261C00, 0x262113, 0xFFFF00, 0xFFFF7F, 0xA5A500, 0xA5A552, 0x7F7F00,
    0x7F7F3F, 0x4C4C00, 0x4C4C26, 0x262600, 0x262613, 0xBFFF00, 0xDFFF7F, 0x7CA500, 0x91A552, 0x5F7F00, 0x6F7F3F,
    0x394C00, 0x424C26, 0x1C2600, 0x212613, 0x7FFF00, 0xBFFF7F, 0x52A500, 0x7CA552, 0x3F7F00, 0x5F7F3F, 0x264C00,
    0x394C26, 0x132600, 0x1C2613, 0x3FFF00, 0x9FFF7F, 0x29A500, 0x67A552, 0x1F7F00, 0x4F7F3F, 0x134C00, 0x2F4C26,
    0x092600, 0x172613, 0x00FF00, 0x7FFF7F, 0x00A500, 0x52A552, 0x007F00, 0x3F7F3F, 0x004C00, 0x264C26, 0x002600,
    0x132613, 0x00FF3F, 0x7FFF9F, 0x00A529, 0x52A567, 0x007F1F, 0x3F7F4F, 0x004C13, 0x264C2F, 0x002609, 0x135817,
    0x00FF7F, 0x7FFFBF, 0x00A552, 0x52A57C, 0x007F3F, 0x3F7F5F, 0x004C26, 0x264C39, 0x002613, 0x13581C, 0x00FFBF,
    0x7FFFDF, 0x00A57C, 0x52A591, 0x007F5F, 0x3F7F6F, 0x004C39, 0x264C42, 0x00261C, 0x135858, 0x00FFFF, 0x7FFFFF,
    0x00A5A5, 0x52A5A5, 0x007F7F, 0x3F7F7F, 0x004C4C, 0x264C4C, 0x002626, 0x135858, 0x00BFFF, 0x7FDFFF, 0x007CA5,
    0x5291A5, 0x005F7F, 0x3F6F7F, 0x00394C, 0x26427E, 0x001C26, 0x135858, 0x007FFF, 0x7FBFFF, 0x0052A5, 0x527CA5,
    0x003F7F, 0x3F5F7F, 0x00264C, 0x26397E, 0x001326, 0x131C58, 0x003FFF, 0x7F9FFF, 0x0029A5, 0x5267A5, 0x001F7F,
    0x3F4F7F, 0x00134C, 0x262F7E, 0x000926, 0x131758, 0x0000FF, 0x7F7FFF, 0x0000A5, 0x5252A5, 0x00007F, 0x3F3F7F,
    0x00004C, 0x26267E, 0x000026, 0x131358, 0x3F00FF, 0x9F7FFF, 0x2900A5, 0x6752A5, 0x1F007F, 0x4F3F7F, 0x13004C,
    0x2F267E, 0x090026, 0x171358, 0x7F00FF, 0xBF7FFF, 0x5200A5, 0x7C52A5, 0x3F007F, 0x5F3F7F, 0x26004C, 0x39267E,
    0x130026, 0x1C1358, 0xBF00FF, 0xDF7FFF, 0x7C00A5, 0x9152A5, 0x5F007F, 0x6F3F7F, 0x39004C, 0x42264C, 0x1C0026,
    0x581358, 0xFF00FF, 0xFF7FFF, 0xA500A5, 0xA552A5, 0x7F007F, 0x7F3F7F, 0x4C004C, 0x4C264C, 0x260026, 0x581358,
    0xFF00BF, 0xFF7FDF, 0xA5007C, 0xA55291, 0x7F005F, 0x7F3F6F, 0x4C0039, 0x4C2642, 0x26001C, 0x581358, 0xFF007F,
    0xFF7FBF, 0xA50052, 0xA5527C, 0x7F003F, 0x7F3F5F, 0x4C0026, 0x4C2639, 0x260013, 0x58131C, 0xFF003F, 0xFF7F9F,
    0xA50029, 0xA55267, 0x7F001F, 0x7F3F4F, 0x4C0013, 0x4C262F, 0x260009, 0x581317, 0x000000, 0x656565, 0x666666,
    0x999999, 0xCCCCCC, 0xFFFFFF,
};

constexpr double kLargest = 1e12;
// dxflib reads a line into a buffer of 1,024 characters and never gets past a longer one.
constexpr size_t kLongestLine = 1023;

// Group codes whose value is a real number: points, distances, scales and angles.
bool IsRealCode(int code)
{
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
           (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059);
}

// Radius codes of the entities whose radius must be positive.
bool IsRadius(const std::string& type, int code) { return code == 40 && (type == "CIRCLE" || type == "ARC"); }

// The iconv name of a header code page ("ANSI_1252" -> "CP1252"); empty for one we keep as it is.
std::string IconvName(std::string page)
{
    std::transform(page.begin(), page.end(), page.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (page.rfind("ANSI_", 0) == 0)
        return "CP" + page.substr(5);
    if (page.rfind("DOS", 0) == 0)
        return "CP" + page.substr(3);
    if (page == "ISO8859-1" || page == "ISO_8859-1")
        return "ISO-8859-1";
    return {};
}

// Texts of the file in its code page, as UTF-8; a byte sequence the code page lacks keeps the text
// as it was.
class TextDecoder {
public:
    ~TextDecoder()
    {
        if (m_iconv != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_iconv);
    }
    void SetCodePage(const std::string& page)
    {
        if (m_iconv != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_iconv);
        m_iconv = reinterpret_cast<iconv_t>(-1);
        const std::string name = IconvName(page);
        if (!name.empty())
            m_iconv = iconv_open("UTF-8", name.c_str());
    }
    void SetUnicode(bool unicode) { m_unicode = unicode; }
    std::string operator()(const std::string& text) const
    {
        std::string out = Escapes(text);
        if (m_unicode || m_iconv == reinterpret_cast<iconv_t>(-1) || IsAscii(out))
            return out;
        std::string converted(out.size() * 4 + 4, '\0');
        char* in = out.data();
        size_t inLeft = out.size();
        char* to = converted.data();
        size_t toLeft = converted.size();
        iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
        if (iconv(m_iconv, &in, &inLeft, &to, &toLeft) == static_cast<size_t>(-1))
            return out;
        converted.resize(converted.size() - toLeft);
        return converted;
    }

private:
    static bool IsAscii(const std::string& text)
    {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    }
    // "\U+00E9" stands for a character the code page lacks.
    static std::string Escapes(const std::string& text)
    {
        if (text.find("\\U+") == std::string::npos)
            return text;
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 3, "\\U+") == 0 && i + 7 <= text.size()) {
                char* end = nullptr;
                const std::string hex = text.substr(i + 3, 4);
                const unsigned long code = std::strtoul(hex.c_str(), &end, 16);
                if (end == hex.c_str() + 4) {
                    AppendUtf8(out, static_cast<uint32_t>(code));
                    i += 6;
                    continue;
                }
            }
            out += text[i];
        }
        return out;
    }
    static void AppendUtf8(std::string& out, uint32_t code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
    iconv_t m_iconv = reinterpret_cast<iconv_t>(-1);
    bool m_unicode = false;
};

DxfPoint Point(double x, double y, double z) { return DxfPoint{x, y, z}; }

// One entity as the first pass meets it: where its groups start and end in the text, and what
// was found wrong in them.
struct EntityRecord {
    std::string type;
    int line = 0;
    size_t start = 0, end = 0;
    std::string problem, value, validation;
    int code = 0;
    // The groups it holds, and the largest count dxflib would size a buffer from.
    size_t groups = 0;
    long long count = 0;
    int countCode = 0;
    std::string countText;
    bool hasVertexCount = false;
    // Points of its kinds: 10 vertices or control points, 11 fit points, 40 knots.
    size_t points10 = 0, points11 = 0, values40 = 0;
    double tangents[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}; // 12, 22, 32, 13, 23, 33
};

} // namespace

// What the first pass learns of each polyline and spline that dxflib cannot be trusted to say:
// dxflib hands every polyline through one callback with a vertex count left over from the last
// lightweight one, and knows no end tangents.
struct DxfPolylineFacts {
    bool light = false;
    double height = 0.0; // a heavy polyline's
    size_t vertices = 0; // a lightweight polyline's
};
struct DxfSplineFacts {
    size_t controls = 0, fits = 0, knots = 0;
    DxfPoint start, end;
};
struct DxfFacts {
    std::vector<DxfPolylineFacts> polylines;
    std::vector<DxfSplineFacts> splines;
    // The angle in degrees of each MTEXT kept, in file order.
    std::vector<double> mtextAngles;
};

namespace {

// The first pass over the groups: checks, the end marker, the heights of heavy polylines, and the
// text without the damaged entities.
class Prepass {
public:
    Prepass(const std::string& text, bool lenient, std::vector<odaAuditReport>& reports)
        : m_text(text), m_lenient(lenient), m_reports(reports)
    {
    }

    // False when the read must fail (why says why).
    bool Run()
    {
        size_t at = 0;
        int line = 0;
        while (at < m_text.size()) {
            const size_t groupStart = at;
            std::string_view codeLine, value;
            if (!NextLine(at, codeLine))
                break;
            ++line;
            if (codeLine.size() > kLongestLine)
                return LineTooLong(line);
            // A lone last line is the end of a file cut short.
            if (!NextLine(at, value))
                break;
            if (value.size() > kLongestLine)
                return LineTooLong(line + 1);
            codeLine = Stripped(codeLine);
            value = Stripped(value);
            int code = 0;
            if (!ParseCode(codeLine, code)) {
                why = "The file holds a damaged group code at line " + std::to_string(line);
                return false;
            }
            if (code == 0) {
                if (!Close(groupStart))
                    return false;
                m_current = EntityRecord{};
                m_current.type = std::string(value);
                m_current.line = line;
                m_current.start = m_current.end = groupStart;
                if (value == "EOF") {
                    m_ended = true;
                    m_end = at;
                    break;
                }
            } else {
                Examine(code, value);
            }
            line += 1;
        }
        if (!m_ended) {
            why = "The file ends before its end marker";
            return false;
        }
        if (m_dropped > 0) {
            m_kept.append(m_text, m_copiedUpTo, m_end - m_copiedUpTo);
            m_reports.push_back(odaAuditReport{
                false, std::to_string(m_dropped) + " damaged entities were left out of the drawing", {}, {}, {}});
        }
        return true;
    }

    // The text dxflib is to read: the file's own when nothing was left out.
    // dxflib reads on past the end marker to the end of the stream, so the text ends there.
    std::string_view Text() const
    {
        return m_dropped > 0 ? std::string_view(m_kept) : std::string_view(m_text).substr(0, m_end);
    }
    const DxfFacts& Facts() const { return m_facts; }
    std::string why;

private:
    bool LineTooLong(int line)
    {
        why = "The file holds a line longer than " + std::to_string(kLongestLine) + " characters at line " +
              std::to_string(line);
        return false;
    }
    static std::string_view Stripped(std::string_view text)
    {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.remove_suffix(1);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
        return text;
    }
    bool NextLine(size_t& at, std::string_view& line) const
    {
        if (at >= m_text.size())
            return false;
        const size_t end = m_text.find('\n', at);
        const size_t stop = end == std::string::npos ? m_text.size() : end;
        line = std::string_view(m_text).substr(at, stop - at);
        at = end == std::string::npos ? m_text.size() : end + 1;
        return true;
    }
    static bool ParseCode(std::string_view text, int& code)
    {
        if (text.empty() || text.size() > 6)
            return false;
        size_t i = text[0] == '-' ? 1 : 0;
        if (i == text.size())
            return false;
        int value = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10 + (text[i] - '0');
        }
        code = text[0] == '-' ? -value : value;
        return code >= 0 && code <= 1071;
    }

    void Examine(int code, std::string_view value)
    {
        EntityRecord& e = m_current;
        ++e.groups;
        // The codes first: most groups are none of these, and comparing the type costs.
        if (((code >= 71 && code <= 76) || (code >= 90 && code <= 98)) && IsDxfSizingCount(e.type, code)) {
            const long long count = std::strtoll(std::string(value).c_str(), nullptr, 10);
            if (code == 90)
                e.hasVertexCount = true;
            // The largest count, or the first one below 0.
            if (e.count >= 0 && (count < 0 || count > e.count)) {
                e.count = count < 0 ? -1 : count;
                e.countCode = code;
                e.countText = std::string(value);
            }
        }
        if (code == 10)
            ++e.points10;
        else if (code == 11)
            ++e.points11;
        else if (code == 40)
            ++e.values40;
        if ((code % 10 == 2 || code % 10 == 3) && code >= 12 && code <= 33 && e.type == "SPLINE") {
            const int at = code == 12   ? 0
                           : code == 22 ? 1
                           : code == 32 ? 2
                           : code == 13 ? 3
                           : code == 23 ? 4
                           : code == 33 ? 5
                                        : -1;
            if (at >= 0)
                e.tangents[at] = std::strtod(std::string(value).c_str(), nullptr);
        }
        if (e.type == "SECTION" && code == 2) {
            // Only the drawing's entities are checked: the header's extents, say, may hold 1e20.
            m_inEntities = value == "ENTITIES" || value == "BLOCKS";
            return;
        }
        if (e.type == "POLYLINE" && code == 30)
            m_pendingHeight = std::strtod(std::string(value).c_str(), nullptr);
        if (e.type == "MTEXT" && (code == 11 || code == 21 || code == 50))
            m_pendingTurn[code == 11 ? 0 : code == 21 ? 1 : 2] = std::strtod(std::string(value).c_str(), nullptr);
        if (!m_inEntities || !IsRealCode(code) || !e.problem.empty())
            return;
        const std::string text(value);
        const double number = std::strtod(text.c_str(), nullptr);
        if (!std::isfinite(number)) {
            e.problem = "A non-finite value";
            e.validation = "a finite number";
        } else if (std::fabs(number) > kLargest) {
            e.problem = "A value beyond 1e12";
            e.validation = "at most 1e12";
        } else if (IsRadius(e.type, code) && number <= 0.0) {
            e.problem = "A radius of 0 or less";
            e.validation = "a radius above 0";
        } else {
            return;
        }
        e.value = text;
        e.code = code;
    }

    // The entity that ends where the next group starts. A heavy polyline, its vertices and its
    // end marker are kept or left out together.
    // A count beyond the groups of its entity, or below 0: dxflib would size a buffer from it.
    static void CheckCounts(EntityRecord& e)
    {
        if (!e.problem.empty())
            return;
        if (e.count < 0 || static_cast<unsigned long long>(e.count) > e.groups) {
            e.problem = "A count beyond what the entity holds";
            e.validation = "a count of at most " + std::to_string(e.groups);
            e.value = e.countText;
            e.code = e.countCode;
        } else if (e.type == "LWPOLYLINE" && !e.hasVertexCount && e.points10 > 0) {
            e.problem = "Vertices without their count";
            e.validation = "a vertex count (group 90)";
            e.value = std::to_string(e.points10) + " vertices";
            e.code = 90;
        }
    }

    bool Close(size_t end)
    {
        EntityRecord& e = m_current;
        e.end = end;
        CheckCounts(e);
        if (m_polyline && (e.type == "VERTEX" || e.type == "SEQEND")) {
            if (m_polyline->problem.empty() && !e.problem.empty()) {
                m_polyline->problem = e.problem;
                m_polyline->value = e.value;
                m_polyline->validation = e.validation;
                m_polyline->code = e.code;
            }
            m_polyline->end = end;
            return e.type == "VERTEX" || SettlePolyline();
        }
        // A polyline without its end marker ends where something else starts.
        if (m_polyline && !SettlePolyline())
            return false;
        if (e.type == "POLYLINE") {
            m_polyline = e;
            m_polylineHeight = m_pendingHeight;
            m_pendingHeight = 0.0;
            return true;
        }
        if (e.type == "MTEXT") {
            // An MTEXT's angle in degrees: its direction when the file gives one, else its angle.
            // dxflib's own is in degrees or radians by a version field it leaves unset.
            const double x = m_pendingTurn[0], y = m_pendingTurn[1], degrees = m_pendingTurn[2];
            m_pendingTurn[0] = m_pendingTurn[1] = m_pendingTurn[2] = 0.0;
            if (!Settle(e))
                return false;
            if (e.problem.empty())
                m_facts.mtextAngles.push_back(x != 0.0 || y != 0.0 ? std::atan2(y, x) * 180.0 / M_PI : degrees);
            return true;
        }
        if (!Settle(e))
            return false;
        if (e.problem.empty() && e.type == "LWPOLYLINE")
            m_facts.polylines.push_back(DxfPolylineFacts{true, 0.0, e.points10});
        if (e.problem.empty() && e.type == "SPLINE")
            m_facts.splines.push_back(DxfSplineFacts{e.points10, e.points11, e.values40,
                                                     Point(e.tangents[0], e.tangents[1], e.tangents[2]),
                                                     Point(e.tangents[3], e.tangents[4], e.tangents[5])});
        return true;
    }

    bool SettlePolyline()
    {
        const EntityRecord whole = *m_polyline;
        m_polyline.reset();
        if (!Settle(whole))
            return false;
        if (whole.problem.empty())
            m_facts.polylines.push_back(DxfPolylineFacts{false, m_polylineHeight, 0});
        return true;
    }

    bool Settle(const EntityRecord& e)
    {
        if (e.problem.empty())
            return true;
        if (!m_lenient) {
            why = e.problem + " (" + e.value + ") in " + e.type + " at line " + std::to_string(e.line);
            return false;
        }
        m_reports.push_back(odaAuditReport{true, e.type + " at line " + std::to_string(e.line),
                                           "group " + std::to_string(e.code) + ": " + e.value, e.validation,
                                           "Entity left out"});
        m_kept.append(m_text, m_copiedUpTo, e.start - m_copiedUpTo);
        m_copiedUpTo = e.end;
        ++m_dropped;
        return true;
    }

    const std::string& m_text;
    bool m_lenient;
    std::vector<odaAuditReport>& m_reports;
    EntityRecord m_current;
    std::optional<EntityRecord> m_polyline;
    double m_pendingHeight = 0.0, m_polylineHeight = 0.0;
    double m_pendingTurn[3] = {0.0, 0.0, 0.0}; // direction x, y; angle
    DxfFacts m_facts;
    std::string m_kept;
    size_t m_copiedUpTo = 0;
    size_t m_end = 0; // just past the end marker's group
    size_t m_dropped = 0;
    bool m_ended = false;
    bool m_inEntities = false;
};

// Collects the drawing from dxflib's callbacks.
class Collector : public DL_CreationAdapter {
public:
    Collector(DxfDrawing& drawing, const DxfFacts& facts) : m_drawing(drawing), m_facts(facts) {}

    void setVariableInt(const std::string& key, int value, int code) override
    {
        (void)code;
        if (key == "$INSUNITS")
            m_drawing.units = value;
    }

    void setVariableString(const std::string& key, const std::string& value, int code) override
    {
        (void)code;
        if (key == "$DWGCODEPAGE") {
            m_drawing.codePage = value;
            m_decode.SetCodePage(value);
        } else if (key == "$ACADVER") {
            m_drawing.version = value;
            // AC1021 (R2007) and later store UTF-8.
            m_decode.SetUnicode(value.size() >= 6 && value.compare(0, 2, "AC") == 0 && value.substr(2) >= "1021");
        }
    }

    // -- Tables and blocks

    void addLayer(const DL_LayerData& data) override
    {
        DxfLayer layer;
        layer.name = m_decode(data.name);
        const DL_Attributes attributes = getAttributes();
        layer.colourIndex = attributes.getColor();
        layer.trueColour = attributes.getColor24();
        m_drawing.layers.push_back(std::move(layer));
    }
    void addBlock(const DL_BlockData& data) override
    {
        m_drawing.blocks.push_back(DxfBlock{m_decode(data.name), Point(data.bpx, data.bpy, data.bpz), {}});
        m_inBlock = true;
    }
    void endBlock() override { m_inBlock = false; }
    void addTextStyle(const DL_StyleData& data) override
    {
        m_drawing.styles.emplace_back(m_decode(data.name), data.primaryFontFile);
    }

    // -- Entities

    void addLine(const DL_LineData& d) override
    {
        DxfEntity e = Make(DxfEntity::Line);
        e.a = Point(d.x1, d.y1, d.z1);
        e.b = Point(d.x2, d.y2, d.z2);
        Store(std::move(e));
    }
    void addCircle(const DL_CircleData& d) override { StoreRound(DxfEntity::Circle, d.cx, d.cy, d.cz, d.radius, 0, 0); }
    void addArc(const DL_ArcData& d) override
    {
        StoreRound(DxfEntity::Arc, d.cx, d.cy, d.cz, d.radius, d.angle1, d.angle2);
    }
    void addEllipse(const DL_EllipseData& d) override
    {
        DxfEntity e = Make(DxfEntity::Ellipse);
        e.a = Point(d.cx, d.cy, d.cz);
        e.b = Point(d.mx, d.my, d.mz);
        e.ratio = d.ratio;
        e.startAngle = d.angle1;
        e.endAngle = d.angle2;
        Store(std::move(e));
    }
    // dxflib hands a lightweight polyline, then as many of its vertices as its count and the file
    // both hold; a heavy one, then a vertex for each VERTEX and the end of the sequence. Which of
    // the two it is, the first pass says: dxflib's count may be left over from an earlier one.
    void addPolyline(const DL_PolylineData& d) override
    {
        FinishPolyline();
        DxfPolylineFacts facts;
        if (m_nextPolyline < m_facts.polylines.size())
            facts = m_facts.polylines[m_nextPolyline];
        ++m_nextPolyline;
        const bool light = facts.light;
        const double height = light ? 0.0 : facts.height;
        // Meshes and polyface meshes are not vectors.
        m_skipVertices = !light && (d.flags & (16 | 64)) != 0;
        if (m_skipVertices)
            return;
        DxfEntity e = Make((!light && (d.flags & 8) != 0) ? DxfEntity::Polyline3d : DxfEntity::LwPolyline);
        e.closed = (d.flags & 1) != 0;
        e.elevation = light ? d.elevation : height;
        m_polyline = std::make_unique<DxfEntity>(std::move(e));
        if (light) {
            m_lightweightLeft = std::min<size_t>(d.number, facts.vertices);
            if (m_lightweightLeft == 0)
                FinishPolyline();
        }
    }
    void addVertex(const DL_VertexData& d) override
    {
        if (!m_polyline || m_skipVertices)
            return;
        m_polyline->vertices.push_back(DxfVertex{Point(d.x, d.y, d.z), d.bulge});
        if (m_lightweightLeft > 0 && --m_lightweightLeft == 0)
            FinishPolyline();
    }
    void endSequence() override { FinishPolyline(); }

    // dxflib's counts of a spline's points may be left over from an earlier spline when the file
    // gives none: the first pass's counts of what the entity holds bound them.
    void addSpline(const DL_SplineData& d) override
    {
        FinishSpline();
        DxfSplineFacts facts;
        if (m_nextSpline < m_facts.splines.size())
            facts = m_facts.splines[m_nextSpline];
        ++m_nextSpline;
        DxfEntity e = Make(DxfEntity::Spline);
        e.degree = static_cast<int>(d.degree);
        e.closed = (d.flags & 1) != 0;
        e.startTangent = facts.start;
        e.endTangent = facts.end;
        m_spline = std::make_unique<DxfEntity>(std::move(e));
        m_splineControls = std::min<size_t>(d.nControl, facts.controls);
        m_splineKnots = std::min<size_t>(d.nKnots, facts.knots);
        m_splineFits = std::min<size_t>(d.nFit, facts.fits);
        MaybeFinishSpline();
    }
    void addFitPoint(const DL_FitPointData& d) override
    {
        if (!m_spline)
            return;
        m_spline->fitPoints.push_back(Point(d.x, d.y, d.z));
        MaybeFinishSpline();
    }
    void addControlPoint(const DL_ControlPointData& d) override
    {
        if (!m_spline)
            return;
        m_spline->vertices.push_back(DxfVertex{Point(d.x, d.y, d.z), 0.0});
        m_spline->weights.push_back(d.w);
        MaybeFinishSpline();
    }
    void addKnot(const DL_KnotData& d) override
    {
        if (!m_spline)
            return;
        m_spline->knots.push_back(d.k);
        MaybeFinishSpline();
    }

    void addInsert(const DL_InsertData& d) override
    {
        DxfEntity e = Make(DxfEntity::Insert);
        e.block = m_decode(d.name);
        e.a = Point(d.ipx, d.ipy, d.ipz);
        e.scale = Point(d.sx, d.sy, d.sz);
        e.startAngle = d.angle;
        e.columns = d.cols;
        e.rows = d.rows;
        e.columnSpacing = d.colSp;
        e.rowSpacing = d.rowSp;
        Store(std::move(e));
    }
    void add3dFace(const DL_3dFaceData& d) override { AddFace(d, false); }
    void addSolid(const DL_SolidData& d) override { AddFace(d, true); }
    void addTrace(const DL_TraceData& d) override { AddFace(d, true); }

    void addText(const DL_TextData& d) override
    {
        // Aligned texts place themselves by their alignment point.
        // dxflib gives a missing coordinate of the alignment point as NaN.
        const bool aligned = (d.hJustification != 0 || d.vJustification != 0) && std::isfinite(d.apx) &&
                             std::isfinite(d.apy) && std::isfinite(d.apz);
        // dxflib hands a text's angle in radians. Aligned and fitted texts (3 and 5) stretch
        // between their points; they are kept left on the first.
        const int h = aligned ? d.hJustification : 0, v = aligned ? d.vJustification : 0;
        const int column = h == 1 || h == 4 ? 1 : h == 2 ? 2 : 0;
        const int row = h == 4 ? 2 : std::clamp(v, 0, 3);
        StoreText(DxfEntity::Text, aligned ? Point(d.apx, d.apy, d.apz) : Point(d.ipx, d.ipy, d.ipz), d.height,
                  d.angle * 180.0 / M_PI, d.text, d.style, column, row);
    }
    void addMText(const DL_MTextData& d) override
    {
        const double angle = m_nextAngle < m_facts.mtextAngles.size() ? m_facts.mtextAngles[m_nextAngle] : 0.0;
        ++m_nextAngle;
        // Attachment 1 to 9: top left to bottom right, row by row.
        const int attachment = std::clamp(d.attachmentPoint, 1, 9) - 1;
        StoreText(DxfEntity::MText, Point(d.ipx, d.ipy, d.ipz), d.height, angle, m_mtextChunks + d.text, d.style,
                  attachment % 3, 3 - attachment / 3);
        m_mtextChunks.clear();
    }
    // A long MTEXT comes in chunks before its last part.
    void addMTextChunk(const std::string& text) override { m_mtextChunks += text; }

    void addHatch(const DL_HatchData&) override { m_hatch = std::make_unique<DxfEntity>(Make(DxfEntity::Hatch)); }
    void addHatchEdge(const DL_HatchEdgeData& d) override
    {
        if (!m_hatch)
            return;
        if (d.type == 0) {
            // A polyline path: its vertices as lines.
            for (size_t i = 0; i + 1 < d.vertices.size() + (d.vertices.size() > 2 ? 1 : 0); ++i) {
                const std::vector<double>& p = d.vertices[i];
                const std::vector<double>& q = d.vertices[(i + 1) % d.vertices.size()];
                if (p.size() < 2 || q.size() < 2)
                    continue;
                DxfHatchEdge edge;
                edge.start = Point(p[0], p[1], 0.0);
                edge.end = Point(q[0], q[1], 0.0);
                m_hatch->edges.push_back(edge);
            }
            return;
        }
        DxfHatchEdge edge;
        if (d.type == 1) {
            edge.type = 1;
            edge.start = Point(d.x1, d.y1, 0.0);
            edge.end = Point(d.x2, d.y2, 0.0);
        } else if (d.type == 2) {
            edge.type = 2;
            edge.centre = Point(d.cx, d.cy, 0.0);
            edge.radius = d.radius;
            edge.startAngle = d.angle1 * 180.0 / M_PI;
            edge.endAngle = d.angle2 * 180.0 / M_PI;
            edge.anticlockwise = d.ccw;
        } else {
            return;
        }
        m_hatch->edges.push_back(edge);
    }
    void endEntity() override
    {
        if (m_hatch) {
            Store(std::move(*m_hatch));
            m_hatch.reset();
        }
    }

    void Finish()
    {
        FinishPolyline();
        FinishSpline();
    }

private:
    DxfEntity Make(DxfEntity::Kind kind)
    {
        DxfEntity e;
        e.kind = kind;
        e.layer = m_decode(getAttributes().getLayer());
        if (DL_Extrusion* extrusion = getExtrusion()) {
            const double* n = extrusion->getDirection();
            if (n && std::isfinite(n[0]) && std::isfinite(n[1]) && std::isfinite(n[2]) &&
                (n[0] != 0.0 || n[1] != 0.0 || n[2] != 0.0))
                e.normal = Point(n[0], n[1], n[2]);
        }
        return e;
    }

    void Store(DxfEntity&& e)
    {
        // Every value the file wrote was checked; dxflib fills some it lacks with NaN. An entity
        // left with one is no geometry.
        if (!IsFinite(e))
            return;
        if (m_inBlock && !m_drawing.blocks.empty())
            m_drawing.blocks.back().entities.push_back(std::move(e));
        else
            m_drawing.entities.push_back(std::move(e));
    }

    void StoreRound(DxfEntity::Kind kind, double x, double y, double z, double radius, double start, double end)
    {
        DxfEntity e = Make(kind);
        e.a = Point(x, y, z);
        e.radius = radius;
        e.startAngle = start;
        e.endAngle = end;
        Store(std::move(e));
    }
    void StoreText(DxfEntity::Kind kind, const DxfPoint& at, double height, double angle, const std::string& text,
                   const std::string& style, int column, int row)
    {
        DxfEntity e = Make(kind);
        e.alignColumn = column;
        e.alignRow = row;
        e.a = at;
        e.radius = height;
        e.startAngle = angle;
        e.text = m_decode(text);
        e.style = style;
        Store(std::move(e));
    }

    static bool IsFinite(const DxfEntity& e)
    {
        const auto finite = [](const DxfPoint& p) {
            return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
        };
        if (!finite(e.a) || !finite(e.b) || !finite(e.normal) || !finite(e.scale) || !std::isfinite(e.radius) ||
            !std::isfinite(e.startAngle) || !std::isfinite(e.endAngle) || !std::isfinite(e.ratio) ||
            !std::isfinite(e.elevation) || !std::isfinite(e.columnSpacing) || !std::isfinite(e.rowSpacing))
            return false;
        for (const DxfVertex& v : e.vertices)
            if (!finite(v.point) || !std::isfinite(v.bulge))
                return false;
        for (const double k : e.knots)
            if (!std::isfinite(k))
                return false;
        for (const double w : e.weights)
            if (!std::isfinite(w))
                return false;
        for (const DxfPoint& p : e.fitPoints)
            if (!finite(p))
                return false;
        if (!finite(e.startTangent) || !finite(e.endTangent))
            return false;
        for (const DxfHatchEdge& edge : e.edges)
            if (!finite(edge.start) || !finite(edge.end) || !finite(edge.centre) || !std::isfinite(edge.radius) ||
                !std::isfinite(edge.startAngle) || !std::isfinite(edge.endAngle))
                return false;
        return true;
    }

    template <class FaceData> void AddFace(const FaceData& d, bool solid)
    {
        DxfEntity e = Make(DxfEntity::Face);
        // A solid's and a trace's third and fourth corners run the other way round.
        const int order[4] = {0, 1, solid ? 3 : 2, solid ? 2 : 3};
        for (int i : order)
            e.vertices.push_back(DxfVertex{Point(d.x[i], d.y[i], d.z[i]), 0.0});
        // A triangle repeats its last corner.
        const DxfPoint& p = e.vertices[2].point;
        const DxfPoint& q = e.vertices[3].point;
        if (p.x == q.x && p.y == q.y && p.z == q.z)
            e.vertices.pop_back();
        Store(std::move(e));
    }

    void FinishPolyline()
    {
        if (!m_polyline)
            return;
        Store(std::move(*m_polyline));
        m_polyline.reset();
        m_lightweightLeft = 0;
    }
    void MaybeFinishSpline()
    {
        if (!m_spline || m_spline->vertices.size() < m_splineControls || m_spline->knots.size() < m_splineKnots ||
            m_spline->fitPoints.size() < m_splineFits)
            return;
        FinishSpline();
    }
    void FinishSpline()
    {
        if (!m_spline)
            return;
        Store(std::move(*m_spline));
        m_spline.reset();
    }

    DxfDrawing& m_drawing;
    const DxfFacts& m_facts;
    size_t m_nextAngle = 0;
    size_t m_nextPolyline = 0, m_nextSpline = 0;
    std::string m_mtextChunks;
    TextDecoder m_decode;
    bool m_inBlock = false;
    std::unique_ptr<DxfEntity> m_polyline;
    bool m_skipVertices = false;
    size_t m_lightweightLeft = 0;
    std::unique_ptr<DxfEntity> m_spline;
    size_t m_splineControls = 0, m_splineKnots = 0, m_splineFits = 0;
    std::unique_ptr<DxfEntity> m_hatch;
};

} // namespace

const DxfBlock* DxfDrawing::FindBlock(const std::string& name) const
{
    for (const DxfBlock& block : blocks)
        if (block.name == name)
            return &block;
    return nullptr;
}

bool IsBinaryDxf(const char* bytes, size_t size)
{
    static const char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
    const size_t length = sizeof(kSentinel); // with its NUL, which the sentinel ends in
    return size >= length && std::memcmp(bytes, kSentinel, length) == 0;
}

namespace {

struct DxfUnit {
    const char* name;
    double millimetres;
};

// $INSUNITS 1 to 24 as DXF defines them.
constexpr DxfUnit kUnits[] = {
    {"inches", kMillimetresPerInch},
    {"feet", 304.8},
    {"miles", 1609344.0},
    {"millimetres", 1.0},
    {"centimetres", 10.0},
    {"metres", 1000.0},
    {"kilometres", 1e6},
    {"microinches", 25.4e-6},
    {"mils", 0.0254},
    {"yards", 914.4},
    {"angstroms", 1e-7},
    {"nanometres", 1e-6},
    {"microns", 1e-3},
    {"decimetres", 100.0},
    {"decametres", 1e4},
    {"hectometres", 1e5},
    {"gigametres", 1e12},
    {"astronomical units", 1.495978707e14},
    {"light years", 9.4607304725808e18},
    {"parsecs", 3.0856775814913673e19},
    {"US survey feet", 1200000.0 / 3937.0},
    {"US survey inches", 100000.0 / 3937.0},
    {"US survey yards", 3600000.0 / 3937.0},
    {"US survey miles", 6336000000.0 / 3937.0},
};

} // namespace

double DxfUnitMillimetres(int units)
{
    return units >= 1 && units <= static_cast<int>(std::size(kUnits)) ? kUnits[units - 1].millimetres : 0.0;
}

std::string DxfUnitName(int units)
{
    return units >= 1 && units <= static_cast<int>(std::size(kUnits)) ? kUnits[units - 1].name : std::string();
}

int32_t DxfLayerColour(const DxfLayer& layer)
{
    int32_t rgb = layer.trueColour;
    if (rgb < 0) {
        const int index = std::abs(layer.colourIndex);
        rgb = kStandardColours[index >= 1 && index <= 255 ? index : 7];
    }
    const int32_t red = (rgb >> 16) & 0xFF, green = (rgb >> 8) & 0xFF, blue = rgb & 0xFF;
    if (red == 255 && green == 255 && blue == 255)
        return 0;
    return red + 256 * green + 65536 * blue;
}

bool IsDxfSizingCount(std::string_view type, int code)
{
    if (type == "LWPOLYLINE")
        return code == 90;
    if (type == "SPLINE")
        return code >= 71 && code <= 74;
    if (type == "LEADER")
        return code == 76;
    if (type == "HATCH")
        return code == 91 || code == 93 || (code >= 95 && code <= 98);
    return false;
}

bool CheckDxfText(const std::string& text, bool lenient, std::string& kept, std::vector<odaAuditReport>& reports,
                  std::string& why)
{
    Prepass prepass(text, lenient, reports);
    if (!prepass.Run()) {
        why = prepass.why;
        return false;
    }
    kept = std::string(prepass.Text());
    return true;
}

DxfReadResult ReadDxfDrawing(std::istream& in, bool lenient, DxfDrawing& drawing, std::vector<odaAuditReport>& reports)
{
    DxfReadResult result;
    drawing = DxfDrawing();
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (IsBinaryDxf(text.data(), text.size())) {
        result.status = DxfReadResult::Binary;
        return result;
    }
    Prepass prepass(text, lenient, reports);
    if (!prepass.Run()) {
        result.why = prepass.why;
        return result;
    }
    Collector collector(drawing, prepass.Facts());
    DL_Dxf dxf;
    std::istringstream stream{std::string(prepass.Text())};
    bool read = false;
    try {
        read = dxf.in(stream, &collector);
        collector.Finish();
    } catch (...) {
        read = false;
    }
    if (!read) {
        result.why = "The drawing cannot be read";
        drawing = DxfDrawing();
        return result;
    }
    result.status = DxfReadResult::Read;
    return result;
}
