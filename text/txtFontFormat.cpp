// Font formats of the system's families through fontconfig.
#include "text/txtFontFormat.h"

#include <fontconfig/fontconfig.h>

namespace {

// Asks fontconfig for faces and folds them into a map with one format per family. Both public
// functions run the same query, one over all families and one narrowed to a single name. Merge
// keeps the first format seen unless a later one is TrueType: CFF then TrueType ends as TrueType,
// CFF then Type 1 stays CFF.
void Merge(std::map<std::string, std::string>& formats, const std::string& family, const std::string& format)
{
    auto [it, added] = formats.emplace(family, format);
    if (!added && txtIsTrueTypeFormat(format))
        it->second = format;
}

std::map<std::string, std::string> ListFormats(const std::string* family)
{
    std::map<std::string, std::string> formats;
    FcInit();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
    if (pattern && objects) {
        // Without a family the pattern stays empty and matches every font.
        if (family)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family->c_str()));
        if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FcChar8* format = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch)
                    continue;
                // A face may carry several family names (its localised ones); each is listed.
                FcChar8* name = nullptr;
                // Both strings belong to the font set, so they are copied into the map before the
                // set is destroyed.
                for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
                    Merge(formats, reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(format));
            }
            FcFontSetDestroy(set);
        }
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return formats;
}

} // namespace

std::map<std::string, std::string> txtFontFamilyFormats() { return ListFormats(nullptr); }

std::string txtFontFormatOf(const std::string& family)
{
    // A matched face also lists its other family names, so the map can hold more than the one
    // asked for.
    const std::map<std::string, std::string> formats = ListFormats(&family);
    auto found = formats.find(family);
    return found == formats.end() ? std::string() : found->second;
}
