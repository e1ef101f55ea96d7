#include "tools/mcLoadStringByKey.h"

#include "foundation/text/utStringTable.h"

namespace {

struct KeyedText {
    std::string_view key;
    unsigned id;
    std::string_view english;
};

// The keys the tools and their data use, with their string ids and built-in English texts.
constexpr KeyedText kKeyedTexts[] = {
    {"IDS_UNITS_MM", 125, "mm"},
    {"IDS_UNITS_INCHES", 126, "inches"},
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
};

const KeyedText* FindKey(std::string_view key)
{
    for (const KeyedText& entry : kKeyedTexts)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

} // namespace

unsigned mcStringIdOfKey(std::string_view key)
{
    const KeyedText* entry = FindKey(key);
    return entry ? entry->id : 0;
}

std::string mcLoadStringByKey(std::string_view key)
{
    const KeyedText* entry = FindKey(key);
    if (!entry)
        return std::string(key);
    std::string text;
    if (LookupString(entry->id, text) && !text.empty())
        return text;
    return std::string(entry->english);
}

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
            if (format[i + 1] == 's' && next != args.end()) {
                out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
