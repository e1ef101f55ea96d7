#include "components/cmCombineMode.h"

namespace {
constexpr float NoHeight = 9999999.0f;
}

float Combine(float current, float nodeHeight, cmCombineMode mode, float zScale, float zOffset, uint32_t colour,
              uint32_t* colourOut)
{
    if (nodeHeight == NoHeight)
        return current;
    const float scaled = nodeHeight * zScale;
    const float r = scaled + zOffset;
    float value;
    switch (mode) {
    case cmCombineMode::Add: value = current == NoHeight ? r : current + r; break;
    case cmCombineMode::Subtract: value = current == NoHeight ? -r : current - r; break;
    case cmCombineMode::MergeHeighest:
        if (current != NoHeight && !(current < r))
            return current; // equal heights keep what is below
        value = r;
        break;
    case cmCombineMode::MergeLowest:
        if (current != NoHeight && !(current > r))
            return current;
        value = r;
        break;
    case cmCombineMode::Multiply: return current == NoHeight ? current : current * r;
    // Replace sets the height as the whole-grid combination does, where that mode is taken.
    case cmCombineMode::Replace: value = r; break;
    default: return current;
    }
    if (colourOut && colour != cmNoColour)
        *colourOut = colour;
    return value;
}
