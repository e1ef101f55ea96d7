/*
 * Holds a zeroed block of bytes and clears, copies, clones and flood-fills it. The constructor
 * records the size only after the allocation succeeds, so a failed map stays 0 by 0 and the other
 * methods need only test for data. FloodFill works in whole horizontal runs and uses the cell
 * values themselves as its record of what is done.
 */
#include "foundation/imaging/utByteMap.h"

#include <cstring>
#include <new>
#include <vector>

utByteMap::utByteMap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    m_data.reset(new (std::nothrow) uint8_t[size_t(width) * size_t(height)]());
    if (!m_data)
        return;
    m_width = width;
    m_height = height;
}

void utByteMap::Clear()
{
    if (m_data)
        std::memset(m_data.get(), 0, CellCount());
}

void utByteMap::FloodFill(int x, int y, uint8_t value)
{
    if (!m_data || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const uint8_t old = At(x, y);
    // A filled cell is known by no longer holding old; were the values equal, runs could be pushed
    // again and again without end.
    if (old == value)
        return;

    // Seeds of runs still to fill. A seed may have been filled by another run since it was
    // pushed; it is then skipped.
    struct Seed {
        int x, y;
    };
    std::vector<Seed> pending{{x, y}};
    // One seed per open run is enough, since the fill widens each seed both ways: cells 5 5 2 5
    // with old 5 give seeds at the first and the fourth.
    auto pushRunsAlong = [&](int row, int left, int right) {
        bool inRun = false;
        for (int i = left; i <= right; ++i) {
            bool open = At(i, row) == old;
            if (open && !inRun)
                pending.push_back({i, row});
            inRun = open;
        }
    };
    while (!pending.empty()) {
        Seed s = pending.back();
        pending.pop_back();
        if (At(s.x, s.y) != old)
            continue;
        int left = s.x, right = s.x;
        At(s.x, s.y) = value;
        while (left > 0 && At(left - 1, s.y) == old)
            At(--left, s.y) = value;
        while (right + 1 < m_width && At(right + 1, s.y) == old)
            At(++right, s.y) = value;
        if (s.y > 0)
            pushRunsAlong(s.y - 1, left, right);
        if (s.y + 1 < m_height)
            pushRunsAlong(s.y + 1, left, right);
    }
}

bool utByteMap::SameSize(const utByteMap& other) const
{
    return m_data && other.m_data && m_width == other.m_width && m_height == other.m_height;
}

bool utByteMap::CopyFrom(const utByteMap& other)
{
    if (&other == this || !SameSize(other))
        return false;
    std::memcpy(m_data.get(), other.m_data.get(), CellCount());
    return true;
}

std::unique_ptr<utByteMap> utByteMap::Clone(bool copyContents) const
{
    if (!m_data)
        return nullptr;
    auto copy = std::make_unique<utByteMap>(m_width, m_height);
    if (!copy->HasData())
        return nullptr;
    if (copyContents)
        copy->CopyFrom(*this);
    return copy;
}
