#pragma once
// What the text cursor points at in a block: the gap above a line, or a character (of a space
// word or not) and which half of its cell. Filled by txtBlock::HitTestCursor; the pointers name
// parts of the block and own nothing.

#include <cstdint>

class txtBlock;
class txtChar;
class txtLine;
class txtWord;

struct txtTextHit {
    enum Kind : int32_t { Nothing = 0, LineGap = 1, SpaceChar = 2, Char = 3 };

    int32_t kind = Nothing;
    txtBlock* block = nullptr;
    txtLine* line = nullptr; // for a gap: the line below it
    txtWord* word = nullptr;
    txtChar* character = nullptr;
    bool before = false; // the point lies in the first half of the character's cell

    void Clear() { *this = txtTextHit(); }
};
