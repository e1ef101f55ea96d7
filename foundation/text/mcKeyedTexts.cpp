/*
 * Finds message texts by key or by numeric id and fills in their placeholders. A key is first
 * matched against the built-in table, which yields its id; the language table is then asked for
 * that id, and the built-in English steps in when it has nothing to offer. Loading does no
 * formatting: a caller passes the loaded text on to FormatTextInt for an integer or to
 * mcFormatText for strings. Nothing here changes shared state.
 */
#include "foundation/text/mcKeyedTexts.h"

#include <initializer_list>
#include <string>

#include "foundation/text/utStringTable.h"

namespace {

// The views point at string literals, which live as long as the program, so entries own nothing
// and can be constexpr.
struct KeyedText {
    std::string_view key;
    unsigned id;
    std::string_view english;
};

// Returned for a key that kKeyedTexts lacks. The language table is not asked about such a key, so
// a new key needs an entry here before its translation can show.
constexpr std::string_view kUnknownKeyText = "Unknown string!";

// The keys whose English text the program carries itself, with the string id of each (0: the key
// has no numeric id and is looked up by name only).
constexpr KeyedText kKeyedTexts[] = {
    {"IDS_UNITS_MM", 125, "mm"},
    {"IDS_UNITS_INCHES", 126, "inches"},
    {"IDS_DEFAULT_LAYER_NAME", 318, "Layer 1"},
    {"IDS_BITMAP_LAYER_NAME", 422, "Bitmap Layer"},
    {"IDS_LAYER_NAME_EMPTY", 453, "Please enter a name for the new layer"},
    {"IDS_LAYER_EXISTS", 454,
     "A layer with the selected name already exists.\n\nPlease choose a unique name for the layer"},
    {"IDS_LAYER_IS_WHITE", 455,
     "The colour white is not suitable for a layer as it is the same color as the screen.\n\nPlease pick a "
     "different colour for the layer"},
    {"IDS_NEW_LAYER_TEMPLATE", 463, "Layer %d"},
    {"IDS_TOOLPATH_PREVIEW_LAYER_NAME", 513, "Toolpath Previews"},
    {"IDS_END_MILL_NAME", 145, "End Mill (%s %s)"},
    {"IDS_VBIT_NAME", 146, "V-Bit (%s deg %s %s)"},
    {"IDS_MM_SEC", 174, "mm/sec"},
    {"IDS_MM_MIN", 175, "mm/min"},
    {"IDS_M_MIN", 176, "m/min"},
    {"IDS_INCHES_SEC", 177, "inches/sec"},
    {"IDS_INCHES_MIN", 178, "inches/min"},
    {"IDS_FEET_MIN", 179, "feet/min"},
    {"IDS_INVALID_TOOL", 230, "<h2><font color='maroon'>Tool data is invalid ...</font></h2><br><hr><br>\n"},
    {"IDS_INVALID_TOOL_DIA", 231, "Diameter must be greater than 0.0\n"},
    {"IDS_INVALID_TOOL_DEPTH", 233, "Pass depth must be greater than 0.0\n"},
    {"IDS_INVALID_TOOL_SPINDLE", 234, "Spindle speed must be greater than 0\n"},
    {"IDS_INVALID_TOOL_FEED_RATE", 235, "Feed rate must be greater than 0.0\n"},
    {"IDS_INVALID_TOOL_PLUNGE_RATE", 236, "Plunge rate must be greater than 0.0\n"},
    {"IDS_TOOLDB_SAVE_ERROR", 254, "Failed to save tool database to file\n%s"},
    {"IDS_TOOLDB_LOAD_ERROR", 255, "Failed to load tool database from file\n%s"},
    {"IDS_BALL_NOSE_NAME", 264, "Ball Nose %s%s Dia"},
    {"IDS_ENGRAVING_NAME", 265, "Engraving - %s Deg Tip %s - %s %s"},
    {"IDS_FORM_TOOL_NAME", 330, "Form Tool - %s%s Dia"},
    {"IDS_DRILL_NAME", 357, "Drill - %s%s Dia"},
    {"IDS_DIAMOND_DRAG_NAME_NEW", 367, "Diamond Drag (%s deg %s %s)"},
    {"IDS_CONICAL_ENGRAVING_NAME", 407, "Tapered Ball Nose - %s Deg Tip %s, %s %s "},
    {"IDS_RADIUSED_END_MILL_NAME", 411, "Radiused End Mill - Tip %s, %s%s Dia "},
    {"IDS_INVALID_TOOL_STEPOVER_99", 533, "Stepover must be greater than zero and less than the tool diameter\n"},
    {"IDS_INVALID_TOOL_CLEARANCE_STEPOVER_99", 534,
     "Clearance stepover must be greater than zero and less than the tool diameter\n"},
    {"IDS_INVALID_TOOL_STEPOVER", 253, "Stepover must be greater than zero and less than 50% of the tool diameter\n"},
    {"IDS_INVALID_TOOL_CLEARANCE_STEPOVER", 288,
     "Clearance stepover must be greater than zero and less than 50% of the tool diameter\n"},
    {"IDS_DRILL_BANK_NAME", 997, "Drill Bank ( %d x %d Dim %s%s Pitch"},
    {"IDS_CALCULATING", 116, "Calculating"},
    {"IDS_PROCESS_ERROR", 212, "Error occured while processing data - please check for duplicate lines, crossings etc"},
    {"IDS_ERROR_SORTING_CONTOURS", 103, "Error occured while sorting contours - check for overlaps"},
    // A format of one integer, the number of errors fixed before the time ran out.
    {"IDS_TOO_MANY_GEOMETRY_ERRORS", 721,
     "<h2><font color='maroon'>Aborting Toolpath Calculation ...</font></h2><br><hr><br>\r\nErrors were detected in "
     "the selected geometry\r\n\r\nFixing the errors was taking too long (%d errors were fixed before time limit "
     "exceeded)\r\n\r\nPlease examine the geometry for overlapping segments or loops"},
};

} // namespace

// Scans the table from the top for an exact, case-sensitive match, and the first match decides the
// result. The text comes back with its placeholders unfilled.
std::string mcLoadStringByKey(std::string_view key)
{
    std::string text;
    for (const KeyedText& known : kKeyedTexts) {
        if (known.key != key)
            continue;
        if (known.id != 0)
            return LoadResourceText(known.id, known.english);
        if (LookupStringKey(key, text) && !text.empty())
            return text;
        return std::string(known.english);
    }
    return std::string(kUnknownKeyText);
}

// An empty text from the language table counts as missing, so a blank translation still shows the
// English.
std::string LoadResourceText(unsigned id, std::string_view english)
{
    std::string text;
    if (LookupString(id, text) && !text.empty())
        return text;
    return std::string(english);
}

// With an empty fallback, an id that has no text gives an empty string, which the caller can test
// for.
std::string LoadResourceTextOrEmpty(unsigned id) { return LoadResourceText(id, {}); }

// Every "%d" receives the same value: "Layer %d" with 3 gives "Layer 3". Other sequences such as
// "%s" stay as they stand, and "%%" becomes a single "%". This is not printf, so a translated text
// with unexpected placeholders cannot read arguments that were not passed.
std::string FormatTextInt(std::string_view format, int value)
{
    std::string out;
    out.reserve(format.size() + 8);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            out += std::to_string(value);
            // Steps over the second character of the pair, so "%%d" comes out as "%d" and is not
            // filled in.
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// The result 0 stands both for an unknown key and for an entry without a numeric id.
unsigned mcStringIdOfKey(std::string_view key)
{
    for (const KeyedText& known : kKeyedTexts)
        if (known.key == key)
            return known.id;
    return 0;
}

// Fills each "%s" with the next argument, from left to right: "End Mill (%s %s)" with "6" and "mm"
// gives "End Mill (6 mm)". Surplus arguments are ignored. Numbers must be turned into text
// beforehand, since "%d" is copied unchanged.
std::string mcFormatText(std::string_view format, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            // Once the arguments run out, a further "%s" fails this test and is copied literally.
            // Inserted text is not scanned again, so a "%" inside an argument survives.
            if (format[i + 1] == 's' && next != args.end()) {
                out += *next++;
                ++i;
                continue;
            }
        }
        // Also takes a "%" that starts no known pair or ends the format, so "50% of" keeps its
        // sign.
        out += c;
    }
    return out;
}
