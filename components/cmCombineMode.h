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
