#include "foundation/text/mcKeyedTexts.h"

#include <string>

#include "foundation/text/utStringTable.h"

namespace {

struct KeyedText {
    std::string_view key;
    unsigned id;
    std::string_view english;
};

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
    {"IDS_CALCULATING", 0, "Calculating..."},
    {"IDS_PROCESS_ERROR", 0, "An error occurred while processing the geometry."},
    {"IDS_ERROR_SORTING_CONTOURS", 0, "An error occurred while sorting the vectors."},
    // A format of one integer, the restart count.
    {"IDS_TOO_MANY_GEOMETRY_ERRORS", 0,
     "The geometry has too many problems to process (%d attempts to repair it).\nPlease check the selected "
     "vectors for overlaps and self-intersections."},
};

} // namespace

std::string mcLoadStringByKey(std::string_view key)
{
    std::string text;
    for (const KeyedText& known : kKeyedTexts) {
        if (known.key != key)
            continue;
        if (known.id != 0 && LookupString(known.id, text) && !text.empty())
            return text;
        if (known.id == 0 && LookupStringKey(key, text) && !text.empty())
            return text;
        return std::string(known.english);
    }
    LookupStringKey(key, text);
    return text;
}

std::string FormatTextInt(std::string_view format, int value)
{
    std::string out;
    out.reserve(format.size() + 8);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
            out += std::to_string(value);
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
