#pragma once
// What the dimensioning tests read of the dimensions made: those of a layer, in order, and the
// value text a dimension shows (its text part, built by the drawing's own text stand-in).

#include <string>
#include <vector>

#include "cad/kcCadDimensioningObject.h"
#include "cad/kcCadLayer.h"
#include "cad/txtAutoLayoutData.h"

namespace dimensionparts {

inline std::vector<kcCadDimensioningObject*> DimensionsOf(kcCadLayer& layer)
{
    std::vector<kcCadDimensioningObject*> out;
    for (kcCadObject* object : layer.GetObjects())
        if (auto* dimension = dynamic_cast<kcCadDimensioningObject*>(object))
            out.push_back(dimension);
    return out;
}

// Empty when the dimension has no text part.
inline std::string ValueText(const kcCadDimensioningObject& dimension)
{
    for (const kcCadObject* part : dimension.GetParts())
        if (auto* text = dynamic_cast<const kcTextBlockStandIn*>(part))
            return text->GetText();
    return {};
}

} // namespace dimensionparts
