/*
 * Rewrites SVG text so that fills and strokes are solid black or none and the purely painting
 * properties are gone, while the geometry passes through as written. SvgGeometryOnly makes one
 * pass from '<' to '<', without building a tree. Start tags have their attributes rewritten by
 * PlainAttributes; the text of a style element gathers in a buffer until PlainStyleSheet rewrites
 * it. Both rely on PlainDeclarations and SolidPaint for the values. Markup that does not parse is
 * copied on, and unfinished constructs run to the end of the text.
 */
#include "import/psconvert/SvgGeometryOnly.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// The result is a view into the caller's text and lives no longer than that; blank text gives an
// empty view.
std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n\f");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n\f");
    return text.substr(first, last - first + 1);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The properties that only paint: dropped wherever they are set.
bool IsPaintOnly(std::string_view name)
{
    // Compared exactly, so callers lower-case the name first.
    static constexpr std::array<std::string_view, 7> kNames = {"opacity", "fill-opacity", "stroke-opacity", "filter",
                                                               "mask",    "clip-path",    "mix-blend-mode"};
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// Matches the whole name, which leaves "fill-rule" and "stroke-width" alone.
bool IsPaint(std::string_view name) { return name == "fill" || name == "stroke"; }

// A fill or stroke value made solid: "none" and "inherit" stay, anything else is black. An
// "!important" stays with it.
std::string SolidPaint(std::string_view value)
{
    std::string_view paint = Trim(value);
    std::string_view important;
    // The part from '!' is set aside before the comparison and put back after it: "url(#g)
    // !important" becomes "#000000 !important". Losing it could let another rule win.
    if (const size_t bang = paint.find('!'); bang != std::string_view::npos) {
        important = paint.substr(bang);
        paint = Trim(paint.substr(0, bang));
    }
    const std::string lower = Lower(paint);
    // The comparison ignores case but the author's spelling is kept; an empty value becomes black
    // as well.
    std::string solid = lower == "none" || lower == "inherit" ? std::string(paint) : std::string("#000000");
    if (!important.empty())
        solid.append(" ").append(important);
    return solid;
}

// A CSS declaration list ("fill: url(#g); opacity: .5") with the paint made plain. Semicolons
// inside brackets or quotes do not end a declaration.
std::string PlainDeclarations(std::string_view declarations)
{
    // Splits first, then rewrites part by part: "fill: url(#g); opacity: .5; stroke:none" gives
    // three parts, the second is dropped, and the result is "fill:#000000; stroke:none".
    std::vector<std::string_view> parts;
    size_t start = 0, depth = 0;
    char quote = 0;
    for (size_t i = 0; i < declarations.size(); ++i) {
        const char c = declarations[i];
        if (quote) {
            // Steps over the escaped character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            // Keeps a value such as "url(data:image/png;base64,...)" in one piece.
            ++depth;
        } else if (c == ')' && depth > 0) {
            // The depth test above matters because depth is unsigned: a stray ')' at zero would
            // wrap it round.
            --depth;
        } else if (c == ';' && depth == 0) {
            parts.push_back(declarations.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last semicolon. It is empty when the list ends in one, and that empty
    // part keeps the final semicolon in the output.
    parts.push_back(declarations.substr(start));
    std::string plain;
    bool first = true;
    for (const std::string_view part : parts) {
        const size_t colon = part.find(':');
        // A part without a colon gets an empty name, matches neither list and is copied as it
        // stands.
        const std::string name = colon == std::string_view::npos ? std::string() : Lower(Trim(part.substr(0, colon)));
        if (IsPaintOnly(name))
            continue;
        // Separators go between kept parts, so dropping the first leaves no leading semicolon:
        // "opacity:.5;fill:red" becomes "fill:#000000".
        if (!first)
            plain += ';';
        first = false;
        if (IsPaint(name))
            plain.append(part.substr(0, colon + 1)).append(SolidPaint(part.substr(colon + 1)));
        else
            plain.append(part);
    }
    return plain;
}

// A style sheet with the paint of every declaration block made plain; selectors, at-rules and
// comments stay as they are.
std::string PlainStyleSheet(std::string_view sheet)
{
    // The sheet is copied to out character by character, and an innermost block is rewritten in
    // place when its '}' arrives. A block that is not closed stays as it was.
    std::string out;
    // Where each open block's text begins in out, and whether a block opened inside it.
    std::vector<std::pair<size_t, bool>> open;
    for (size_t i = 0; i < sheet.size(); ++i) {
        const char c = sheet[i];
        // Comments and, below, strings are copied whole, so that braces inside them do not open or
        // close a block.
        if (c == '/' && i + 1 < sheet.size() && sheet[i + 1] == '*') {
            const size_t end = sheet.find("*/", i + 2);
            const size_t stop = end == std::string_view::npos ? sheet.size() : end + 2;
            out.append(sheet.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < sheet.size() && sheet[j] != c)
                j += sheet[j] == '\\' ? 2 : 1;
            // A backslash as the last character carries j past the end, hence the limit.
            const size_t stop = std::min(j + 1, sheet.size());
            out.append(sheet.substr(i, stop - i));
            i = stop - 1;
        } else if (c == '{') {
            // In "@media print{.a{opacity:.5;fill:red}}" the second '{' marks the outer block as
            // nested. The inner one becomes "fill:#000000", and the outer one, which holds rules
            // and not declarations, gets just its '}'.
            if (!open.empty())
                open.back().second = true;
            out += c;
            open.emplace_back(out.size(), false);
        } else if (c == '}' && !open.empty()) {
            const auto [begin, nested] = open.back();
            open.pop_back();
            if (!nested) {
                // The new block must be complete before out is cut back, since the declarations
                // are read from out itself.
                const std::string block = PlainDeclarations(std::string_view(out).substr(begin));
                out.resize(begin);
                out += block;
            }
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// One start tag's text after its name, up to and without its '>' (or "/>"), rewritten.
std::string PlainAttributes(std::string_view attributes, bool animation)
{
    std::string out;
    size_t i = 0;
    while (i < attributes.size()) {
        // The white space before an attribute belongs to it, so a dropped attribute takes its
        // space along: ' opacity=".5" d="M0 0"' becomes ' d="M0 0"'.
        const size_t spaceStart = i;
        while (i < attributes.size() && IsSpace(attributes[i]))
            ++i;
        const size_t nameStart = i;
        while (i < attributes.size() && !IsSpace(attributes[i]) && attributes[i] != '=')
            ++i;
        const std::string_view name = attributes.substr(nameStart, i - nameStart);
        size_t j = i;
        while (j < attributes.size() && IsSpace(attributes[j]))
            ++j;
        // White space after the last attribute also leaves here, with an empty name.
        if (name.empty() || j >= attributes.size() || attributes[j] != '=') {
            // Not an attribute as XML writes one: the rest goes through untouched.
            out.append(attributes.substr(spaceStart));
            return out;
        }
        ++j;
        while (j < attributes.size() && IsSpace(attributes[j]))
            ++j;
        if (j >= attributes.size() || (attributes[j] != '"' && attributes[j] != '\'')) {
            out.append(attributes.substr(spaceStart));
            return out;
        }
        const char quote = attributes[j];
        const size_t valueStart = j + 1;
        // Ends at the same kind of quote that began it, so a value like "url('#g')" stays whole.
        const size_t valueEnd = attributes.find(quote, valueStart);
        if (valueEnd == std::string_view::npos) {
            out.append(attributes.substr(spaceStart));
            return out;
        }
        i = valueEnd + 1;
        const std::string_view value = attributes.substr(valueStart, valueEnd - valueStart);
        const std::string key = Lower(name);
        // On animation elements "fill" is not a paint: fill="freeze" says what holds after the
        // end, and black there would break it. Their attributes therefore go through unchanged.
        if (!animation && IsPaintOnly(key))
            continue;
        if (!animation && (IsPaint(key) || key == "style")) {
            // Copies the name, the equals sign and the opening quote as written; just the value is
            // replaced.
            out.append(attributes.substr(spaceStart, valueStart - spaceStart));
            out += IsPaint(key) ? SolidPaint(value) : PlainDeclarations(value);
            out += quote;
            continue;
        }
        out.append(attributes.substr(spaceStart, i - spaceStart));
    }
    return out;
}

// The element's name without its namespace prefix, lower-cased.
std::string LocalName(std::string_view name)
{
    // "svg:style" and "STYLE" both give "style".
    const size_t colon = name.find(':');
    return Lower(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

// The end of a markup declaration ("<!DOCTYPE ... [ ... ]>") that starts at from: just past it.
size_t DeclarationEnd(std::string_view svg, size_t from)
{
    // The bracketed part of a DOCTYPE holds declarations with their own '>', so a '>' inside
    // brackets does not count. Testing for depth <= 0 lets a stray ']' pass without hiding the
    // real end.
    int depth = 0;
    char quote = 0;
    for (size_t i = from; i < svg.size(); ++i) {
        const char c = svg[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return i + 1;
        }
    }
    return svg.size();
}

// The end of a tag that starts at from (its '>' outside quotes): just past it.
size_t TagEnd(std::string_view svg, size_t from)
{
    // A '>' may stand inside an attribute value, as in title="a>b". Without a closing '>' the tag
    // reaches to the end of the text.
    char quote = 0;
    for (size_t i = from; i < svg.size(); ++i) {
        const char c = svg[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return svg.size();
}

} // namespace

std::string SvgGeometryOnly(std::string_view svg)
{
    std::string out;
    out.reserve(svg.size());
    bool inStyle = false;
    std::string sheet; // the text of the style element being read
    // Sends plain text to the style buffer while a style element is open, otherwise straight to
    // the output.
    auto text = [&](std::string_view piece) {
        if (inStyle)
            sheet.append(piece);
        else
            out.append(piece);
    };
    size_t i = 0;
    while (i < svg.size()) {
        const size_t lt = svg.find('<', i);
        if (lt == std::string_view::npos) {
            text(svg.substr(i));
            break;
        }
        text(svg.substr(i, lt - i));
        const std::string_view rest = svg.substr(lt);
        size_t end;
        // Comments and CDATA sections are tested before the general "<!" case, which would match
        // them too.
        if (rest.starts_with("<!--")) {
            const size_t close = svg.find("-->", lt + 4);
            end = close == std::string_view::npos ? svg.size() : close + 3;
            (inStyle ? sheet : out).append(svg.substr(lt, end - lt));
        } else if (rest.starts_with("<![CDATA[")) {
            const size_t close = svg.find("]]>", lt + 9);
            end = close == std::string_view::npos ? svg.size() : close + 3;
            if (inStyle) {
                // The style sheet inside goes through with the rest of the element's text; the
                // brackets stay around it.
                const size_t inner = std::min(end, close == std::string_view::npos ? svg.size() : close);
                // Text gathered before the section is written first to keep the order; what
                // follows the section starts a fresh buffer.
                out.append(PlainStyleSheet(sheet));
                sheet.clear();
                out.append("<![CDATA[");
                out.append(PlainStyleSheet(svg.substr(lt + 9, inner - lt - 9)));
                // Adds the closing "]]>", or nothing when the section was not closed and inner is
                // already the end.
                out.append(svg.substr(inner, end - inner));
            } else {
                out.append(svg.substr(lt, end - lt));
            }
        } else if (rest.starts_with("<?")) {
            const size_t close = svg.find("?>", lt + 2);
            end = close == std::string_view::npos ? svg.size() : close + 2;
            out.append(svg.substr(lt, end - lt));
        } else if (rest.starts_with("<!")) {
            end = DeclarationEnd(svg, lt + 2);
            out.append(svg.substr(lt, end - lt));
        } else if (rest.starts_with("</")) {
            end = TagEnd(svg, lt + 2);
            size_t nameEnd = lt + 2;
            while (nameEnd < end && !IsSpace(svg[nameEnd]) && svg[nameEnd] != '>')
                ++nameEnd;
            // Other end tags inside a style element are kept as style text and do not close it.
            if (inStyle && LocalName(svg.substr(lt + 2, nameEnd - lt - 2)) == "style") {
                out.append(PlainStyleSheet(sheet));
                sheet.clear();
                inStyle = false;
            }
            (inStyle ? sheet : out).append(svg.substr(lt, end - lt));
        } else {
            end = TagEnd(svg, lt + 1);
            size_t nameEnd = lt + 1;
            while (nameEnd < end && !IsSpace(svg[nameEnd]) && svg[nameEnd] != '>' && svg[nameEnd] != '/')
                ++nameEnd;
            const std::string name = LocalName(svg.substr(lt + 1, nameEnd - lt - 1));
            // Cuts the tag into name, attributes and tail: '<path d="M0 0"/>' gives ' d="M0 0"'
            // and "/>". The checks against nameEnd keep an unfinished tag from being cut into its
            // name.
            size_t bodyEnd = end;
            if (bodyEnd > nameEnd && svg[bodyEnd - 1] == '>')
                --bodyEnd;
            const bool empty = bodyEnd > nameEnd && svg[bodyEnd - 1] == '/';
            if (empty)
                --bodyEnd;
            if (inStyle) {
                // Markup inside a style sheet is no SVG of its own.
                sheet.append(svg.substr(lt, end - lt));
            } else {
                // The prefix also takes in names such as animateTransform and animateMotion.
                const bool animation = name.starts_with("animate") || name == "set";
                out.append(svg.substr(lt, nameEnd - lt));
                out.append(PlainAttributes(svg.substr(nameEnd, bodyEnd - nameEnd), animation));
                out.append(svg.substr(bodyEnd, end - bodyEnd));
                // An empty "<style/>" has no end tag to wait for; treating it as open would take
                // the following drawing for style text.
                inStyle = name == "style" && !empty;
            }
        }
        i = end;
    }
    // A style element that was not closed still has its text written out.
    if (inStyle)
        out.append(PlainStyleSheet(sheet));
    return out;
}
