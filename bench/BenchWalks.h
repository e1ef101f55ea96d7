#pragma once
// What the toolpath walk benchmarks share: a walk source over a prepared move buffer and an output
// that only counts, so that every walk and its peer measure the same thing.

#include <cstdint>
#include <vector>

#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpathOutput.h"

namespace bench_walks {

// The moves of a toolpath and of every child of a composite, arcs counted as their feeds.
inline int64_t CountMoves(const mcToolpath* toolpath)
{
    if (const auto* composite = dynamic_cast<const mcCompositeToolpath*>(toolpath)) {
        int64_t n = 0;
        for (int i = 0; i < composite->GetCount(); ++i)
            n += CountMoves(composite->GetChild(i));
        return n;
    }
    int64_t n = 0;
    for (const uint8_t* r = toolpath->GetMoves(); r; r = NextMoveRecord(r, mcMoveAbilities{}))
        ++n;
    return n;
}

// A flat toolpath over the buffer (kept by the caller).
class BufferSource : public mcToolpathWalkSource {
public:
    explicit BufferSource(const std::vector<uint8_t>& moves) : m_moves(moves) {}
    const uint8_t* GetWalkMoves() const override { return m_moves.data(); }
    bool IsRotaryWalk() const override { return false; }
    const mcToolpathPosData& GetWalkPosData() const override { return pos; }
    bool SetOutputInfo(mcToolpathInfo&) const override { return true; }
    mcToolpathPosData pos;

private:
    const std::vector<uint8_t>& m_moves;
};

// Counts the moves; takes arcs whole when asked.
class CountingOutput : public mcToolpathOutput {
public:
    bool arcs = false;
    int64_t moves = 0;
    bool Supports(int32_t feature) override { return feature == ofArcs && arcs; }
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return true; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove&, bool, const mcTool*) override
    {
        ++moves;
        return true;
    }
    bool End() override { return true; }
};

} // namespace bench_walks
