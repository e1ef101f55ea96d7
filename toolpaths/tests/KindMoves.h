#pragma once
// The records of a built toolpath as (type, start, end) rows, read straight from the bytes by
// each head's size, so that move sequences are checked as short tables.

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace kindmoves {

struct Move {
    int32_t type;
    float sx, sy, sz, ex, ey, ez;
};

inline std::ostream& operator<<(std::ostream& os, const Move& m)
{
    return os << "{" << m.type << ", (" << m.sx << ", " << m.sy << ", " << m.sz << ") -> (" << m.ex << ", " << m.ey
              << ", " << m.ez << ")}";
}

// Every record from the first to the end record, arc feeds included.
inline std::vector<Move> Records(const uint8_t* moves, int32_t length)
{
    std::vector<Move> out;
    int32_t at = 0;
    while (moves && at + 32 <= length) {
        Move m{};
        int32_t size = 0;
        std::memcpy(&m.type, moves + at, 4);
        std::memcpy(&m.sx, moves + at + 4, 24);
        std::memcpy(&size, moves + at + 28, 4);
        out.push_back(m);
        if (size < 32 || ((m.type == 10 || m.type == 263) && at > 0))
            break;
        at += size;
    }
    return out;
}

inline bool Near(float a, float b, float tolerance = 1e-4f) { return a - b <= tolerance && b - a <= tolerance; }

// The rows match when types agree and end points lie within the tolerance.
inline void ExpectEnds(const std::vector<Move>& got, const std::vector<Move>& want, float tolerance = 1e-4f)
{
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, want[i].type) << "row " << i << ": " << got[i];
        EXPECT_TRUE(Near(got[i].ex, want[i].ex, tolerance) && Near(got[i].ey, want[i].ey, tolerance) &&
                    Near(got[i].ez, want[i].ez, tolerance))
            << "row " << i << ": " << got[i] << " want " << want[i];
    }
}

inline int Count(const std::vector<Move>& moves, int32_t type)
{
    int n = 0;
    for (const Move& m : moves)
        n += m.type == type ? 1 : 0;
    return n;
}

} // namespace kindmoves
