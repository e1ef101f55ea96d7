#pragma once
// A band boundary of one curve: the pieces, in order, that the fitted chain must not cross on one
// side. Pieces keep their place once built (nodes link to them), so they are held by pointer.

#include <memory>
#include <vector>

#include "offset/apx/ApxNode.h"

namespace apx {

class ApxBoundary {
public:
    int Count() const { return (int)m_pieces.size(); }
    bool Empty() const { return m_pieces.empty(); }
    bool StartsWithPoint() const
    {
        return !m_pieces.empty() && m_pieces.front()->kind == ApxBoundaryPiece::SinglePoint;
    }
    ApxBoundaryPiece& operator[](int i) { return *m_pieces[i]; }
    const ApxBoundaryPiece& operator[](int i) const { return *m_pieces[i]; }
    ApxBoundaryPiece* Front() { return m_pieces.empty() ? nullptr : m_pieces.front().get(); }
    ApxBoundaryPiece* Back() { return m_pieces.empty() ? nullptr : m_pieces.back().get(); }
    const ApxBoundaryPiece* Back() const { return m_pieces.empty() ? nullptr : m_pieces.back().get(); }
    // The piece after i, or null past the last.
    const ApxBoundaryPiece* At(int i) const { return i >= 0 && i < Count() ? m_pieces[i].get() : nullptr; }

    ApxBoundaryPiece& Append(ApxBoundaryPiece piece)
    {
        piece.index = Count();
        m_pieces.push_back(std::make_unique<ApxBoundaryPiece>(std::move(piece)));
        return *m_pieces.back();
    }
    void Clear() { m_pieces.clear(); }

private:
    std::vector<std::unique_ptr<ApxBoundaryPiece>> m_pieces;
};

} // namespace apx
