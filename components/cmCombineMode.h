#pragma once
// How a component's heights combine with the heights below it. Stored as a 32-bit value; a value
// outside the list (scripts may pass one) combines as "keep what is below".

#include <cstdint>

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
float Combine(float current, float nodeHeight, cmCombineMode mode, float zScale, float zOffset, uint32_t colour,
              uint32_t* colourOut);
