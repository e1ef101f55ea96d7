#include "foundation/text/KeyedTexts.h"

#include <array>
#include <utility>

#include "foundation/text/utStringTable.h"

namespace {

// English texts of the keys the geometry and offset code use, for runs without a language table.
// "IDS_TOO_MANY_GEOMETRY_ERRORS" is a format of one integer, the restart count.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kBuiltIn{{
    {"IDS_CALCULATING", "Calculating..."},
    {"IDS_PROCESS_ERROR", "An error occurred while processing the geometry."},
    {"IDS_ERROR_SORTING_CONTOURS", "An error occurred while sorting the vectors."},
    {"IDS_TOO_MANY_GEOMETRY_ERRORS",
     "The geometry has too many problems to process (%d attempts to repair it).\nPlease check the selected "
     "vectors for overlaps and self-intersections."},
}};

} // namespace

std::string mcLoadStringByKey(std::string_view key)
{
    std::string text;
    if (LookupStringKey(key, text))
        return text;
    for (const auto& [builtInKey, builtInText] : kBuiltIn)
        if (builtInKey == key)
            return std::string(builtInText);
    return std::string(key);
}

std::string FormatKeyedText(std::string_view key, int value)
{
    std::string text = mcLoadStringByKey(key);
    const size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(value));
    return text;
}
