#pragma once
// How a component's heights combine with the heights below it. Stored as a 32-bit value; a value
// outside the list (scripts may pass one) combines as "keep what is below".

#include <cstdint>
#include <type_traits>

#include "foundation/imaging/utFloatGrid.h"

enum class cmCombineMode : int32_t {
    Invalid = -1, // the scripting binding's name for no mode
    Add = 0,
    Subtract = 1,
    MergeHeighest = 2,
    MergeLowest = 3,
    Multiply = 4,
    Replace = 5,
};

// The colour that means "none" wherever a colour travels through an evaluation.
constexpr uint32_t cmNoColour = 0xFEFFFFFF;

// Combines a node's height with the current height below it: the node height is scaled by
// zScale and offset by zOffset (each step rounded to float), then merged by mode. A node height
// of 9999999 changes nothing. Where the node sets the height (Add, Subtract, the merges,
// Replace), colour goes to colourOut when both are given and colour is not cmNoColour; Multiply
// scales without recolouring, and a mode outside the list keeps the current height.
// Inline, always: it runs once a cell and node in every evaluation, inside the row loops too.
[[gnu::always_inline]] inline float Combine(float current, float nodeHeight, cmCombineMode mode, float zScale,
                                            float zOffset, uint32_t colour, uint32_t* colourOut)
{
    if (nodeHeight == utFloatGrid::NoValue)
        return current;
    const float scaled = nodeHeight * zScale;
    const float r = scaled + zOffset;
    float value;
    switch (mode) {
    case cmCombineMode::Add: value = current == utFloatGrid::NoValue ? r : current + r; break;
    case cmCombineMode::Subtract: value = current == utFloatGrid::NoValue ? -r : current - r; break;
    case cmCombineMode::MergeHeighest:
        if (current != utFloatGrid::NoValue && !(current < r))
            return current; // equal heights keep what is below
        value = r;
        break;
    case cmCombineMode::MergeLowest:
        if (current != utFloatGrid::NoValue && !(current > r))
            return current;
        value = r;
        break;
    case cmCombineMode::Multiply: return current == utFloatGrid::NoValue ? current : current * r;
    // Replace sets the height as the whole-grid combination does, where that mode is taken.
    case cmCombineMode::Replace: value = r; break;
    default: return current;
    }
    if (colourOut && colour != cmNoColour)
        *colourOut = colour;
    return value;
}

// Combine without a branch, for loops the compiler can take several cells at a time: the same
// height bit for bit, and sets true where Combine hands the colour on (given one not cmNoColour).
template <class Mode> [[gnu::always_inline]] inline float CombineSelect(float current, float nodeHeight, Mode mode,
                                                                        float zScale, float zOffset, bool& sets)
{
    using M = cmCombineMode;
    const bool none = nodeHeight == utFloatGrid::NoValue;
    const bool below = current == utFloatGrid::NoValue;
    const float scaled = nodeHeight * zScale;
    const float r = scaled + zOffset;
    float value = current;
    bool set = false;
    // Each arithmetic step is taken whichever way the choice goes, so that the choice is a select.
    if constexpr (std::is_same_v<Mode, std::integral_constant<M, M::Add>>) {
        const float sum = current + r;
        value = below ? r : sum;
        set = true;
    } else if constexpr (std::is_same_v<Mode, std::integral_constant<M, M::Subtract>>) {
        const float negated = -r, difference = current - r;
        value = below ? negated : difference;
        set = true;
    } else if constexpr (std::is_same_v<Mode, std::integral_constant<M, M::MergeHeighest>>) {
        set = below | (current < r);
        value = set ? r : current;
    } else if constexpr (std::is_same_v<Mode, std::integral_constant<M, M::MergeLowest>>) {
        set = below | (current > r);
        value = set ? r : current;
    } else if constexpr (std::is_same_v<Mode, std::integral_constant<M, M::Multiply>>) {
        const float product = current * r;
        value = below ? current : product;
    } else if constexpr (std::is_same_v<Mode, std::integral_constant<M, M::Replace>>) {
        value = r;
        set = true;
    } else {
        // A mode passed as a value: Combine's own branches.
        uint32_t colour = 0;
        const float combined = Combine(current, nodeHeight, mode, zScale, zOffset, 1, &colour);
        sets = colour == 1;
        return combined;
    }
    sets = set & !none;
    return none ? current : value;
}

// fn(mode), with each mode of the list passed as a constant (a std::integral_constant) and any
// other value as it is: a loop over cells inside fn then has Combine's choice made once.
template <class F> decltype(auto) WithCombineMode(cmCombineMode mode, F&& fn)
{
    using M = cmCombineMode;
    switch (mode) {
    case M::Add: return fn(std::integral_constant<M, M::Add>{});
    case M::Subtract: return fn(std::integral_constant<M, M::Subtract>{});
    case M::MergeHeighest: return fn(std::integral_constant<M, M::MergeHeighest>{});
    case M::MergeLowest: return fn(std::integral_constant<M, M::MergeLowest>{});
    case M::Multiply: return fn(std::integral_constant<M, M::Multiply>{});
    case M::Replace: return fn(std::integral_constant<M, M::Replace>{});
    default: return fn(mode);
    }
}
