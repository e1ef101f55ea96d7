#pragma once
// Move buffers assembled by hand from the record table, byte by byte, so that tests of the
// toolpath do not take the writers under test as their oracle.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace testmoves {

struct P3 {
    float x, y, z;
};

class HandMadeMoves {
public:
    // A record of the given size with its 32-byte head; the tail is zero.
    size_t Head(int32_t type, P3 s, P3 e, int32_t size)
    {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + static_cast<size_t>(size), 0);
        Put(at, type);
        Put(at + 4, s.x);
        Put(at + 8, s.y);
        Put(at + 12, s.z);
        Put(at + 16, e.x);
        Put(at + 20, e.y);
        Put(at + 24, e.z);
        Put(at + 28, size);
        return at;
    }
    size_t Line(int32_t type, P3 s, P3 e) { return Head(type, s, e, 32); }
    size_t Point(int32_t type, P3 p) { return Head(type, p, p, 32); }
    size_t Rotary(int32_t type, P3 s, P3 e, float aStart, float aEnd)
    {
        const size_t at = Head(type, s, e, 40);
        Put(at + 32, aStart);
        Put(at + 36, aEnd);
        return at;
    }
    // An arc header (type 4) and its feeds through the given points, all at the start Z.
    size_t Arc(P3 s, const std::vector<P3>& through, double radius, double bulge, P3 centre, P3 mid, double sweep)
    {
        const P3 e = through.back();
        const size_t at = Head(4, s, e, 88);
        Put(at + 32, radius);
        Put(at + 40, bulge);
        Put(at + 48, centre.x);
        Put(at + 52, centre.y);
        Put(at + 56, centre.z);
        Put(at + 60, mid.x);
        Put(at + 64, mid.y);
        Put(at + 68, mid.z);
        Put(at + 72, sweep);
        Put(at + 80, static_cast<int32_t>(through.size()));
        P3 from = s;
        for (const P3& to : through) {
            Line(3, from, to);
            from = to;
        }
        return at;
    }
    // A drill-bank group: its head with a third point, one spindle record per third point, its end.
    size_t DrillBank(P3 s, P3 e, P3 third, const std::vector<P3>& spindleThirds)
    {
        const size_t at = Head(11, s, e, 52);
        Put(at + 32, static_cast<int32_t>(spindleThirds.size()));
        Put(at + 40, third.x);
        Put(at + 44, third.y);
        Put(at + 48, third.z);
        int32_t index = 0;
        for (const P3& t : spindleThirds) {
            const size_t sp = Head(12, s, e, 64);
            Put(sp + 32, t.x);
            Put(sp + 36, t.y);
            Put(sp + 40, t.z);
            Put(sp + 48, 1.5);
            Put(sp + 56, index++);
        }
        Head(13, s, e, 33);
        return at;
    }
    size_t Dwell(P3 p, double seconds)
    {
        const size_t at = Head(14, p, p, 40);
        Put(at + 32, seconds);
        return at;
    }

    template <class T> void Put(size_t at, T value) { std::memcpy(m_bytes.data() + at, &value, sizeof value); }
    template <class T> T Get(size_t at) const
    {
        T value;
        std::memcpy(&value, m_bytes.data() + at, sizeof value);
        return value;
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    int32_t Length() const { return static_cast<int32_t>(m_bytes.size()); }
    std::unique_ptr<uint8_t[]> Take() const
    {
        std::unique_ptr<uint8_t[]> copy(new uint8_t[m_bytes.size()]);
        std::memcpy(copy.get(), m_bytes.data(), m_bytes.size());
        return copy;
    }

private:
    std::vector<uint8_t> m_bytes;
};

// Reads a field of a toolpath's buffer.
template <class T> T At(const uint8_t* moves, size_t offset)
{
    T value;
    std::memcpy(&value, moves + offset, sizeof value);
    return value;
}

} // namespace testmoves
