// The approximator's strategies and its two band tests.
#include "offset/apx/ApxApproximator.h"

#include <algorithm>

namespace apx {

namespace {

// Makes a line that is in no boundary, for use as a gate that a candidate must not cross. Only its
// kind and ends are filled in.
ApxBoundaryPiece LinePiece(const Point& a, const Point& b)
{
    ApxBoundaryPiece piece;
    piece.kind = ApxBoundaryPiece::Line;
    piece.start = a;
    piece.end = b;
    return piece;
}

} // namespace

// The maker captures the context by reference, so the context must outlive the approximator.
Approximator::Approximator(int kind, const ApxElemContext& ctx, const ApproximatorInput& input)
    : Approximator(
          [kind, &ctx](const ApxNode& a, const ApxNode& b, double c) { return makeElement(kind, a, b, c, ctx); }, input)
{
    // The shape value is not varied for this kind, so further variants would only repeat the same
    // try. This has to follow the delegated constructor, which sets the count from the input.
    if (kind == KindSeg)
        m_variants = 1;
}

Approximator::Approximator(ElementMaker maker, const ApproximatorInput& input) : m_maker(std::move(maker)), m_in(input)
{
    // The count is made odd and at least 1, so that the shape values lie evenly round 0: 4 becomes
    // 5, and 0 becomes 1.
    m_variants = std::max(1, input.variants % 2 == 0 ? input.variants + 1 : input.variants);
}

// Gives the flattest shape first and then alternates between the signs with growing size. For 5
// variants the values are 0, 0.5, -0.5, 1, -1, so Try settles on the smallest value that passes.
double Approximator::ShapeValue(int i, int variants)
{
    if (variants <= 1)
        return 0.0;
    const double d = variants - 1;
    return i % 2 == 1 ? (i + 1) / d : -(i / d);
}

std::vector<ApxNode> Approximator::WorkingNodes() const
{
    std::vector<ApxNode> nodes = *m_in.nodes;
    if (m_in.closed && !nodes.empty()) {
        // The chain of a closed curve ends on a copy of its first node.
        ApxNode closing = nodes.front();
        // The first node's links would point back to the start of the band. With null links,
        // CrossesSide takes the last piece as the end of its range.
        closing.leftLink = closing.rightLink = nullptr;
        nodes.push_back(closing);
    }
    return nodes;
}

// Moves the end on node by node until a try fails and keeps the last element that passed. It does
// not look beyond the first failure, even if a longer element would fit again.
std::unique_ptr<ApxElemList> Approximator::Greedy(bool twoWay)
{
    auto chain = std::make_unique<ApxElemList>();
    const std::vector<ApxNode> nodes = WorkingNodes();
    const int n = (int)nodes.size();
    // Fewer than two nodes give an empty chain, not a null one.
    for (int s = 0; n >= 2 && s < n - 1;) {
        std::unique_ptr<ApxElem> kept;
        int end = s + 1;
        for (int e = s + 1; e < n; ++e) {
            auto element = Try(nodes, s, e, twoWay, true);
            if (!element)
                break;
            kept = std::move(element), end = e;
        }
        // Nothing fits between neighbours: the chain goes on straight.
        chain->push_back(kept ? std::move(kept) : std::make_unique<ApxSeg>(nodes[s], nodes[s + 1], 0.0));
        // The next element starts on the node where this one ended, so the chain has no gaps, and
        // s grows by at least one each time.
        s = end;
    }
    return chain;
}

std::unique_ptr<ApxElemList> Approximator::Doubling(bool twoWay) { return Grow(twoWay, false); }

std::unique_ptr<ApxElemList> Approximator::DoublingBisection(bool twoWay) { return Grow(twoWay, true); }

// The reach doubles while tries are accepted, so an element over k nodes costs about 2 log2(k)
// tries; with bisection the first rejection is narrowed down to the last end that fits.
std::unique_ptr<ApxElemList> Approximator::Grow(bool twoWay, bool bisect)
{
    auto chain = std::make_unique<ApxElemList>();
    m_nodeArray = WorkingNodes();
    const std::vector<ApxNode>& nodes = m_nodeArray;
    const int n = (int)nodes.size();
    for (int s = 0; n >= 2 && s < n - 1;) {
        std::unique_ptr<ApxElem> kept;
        int accepted = s, rejected = -1;
        // The step counts from s and not from the last end, so the tries go to s + 1, s + 2, s +
        // 4, s + 8. If s + 8 fails, plain doubling keeps the element to s + 4.
        for (int step = 1;; step *= 2) {
            const int e = std::min(s + step, n - 1);
            auto element = Try(nodes, s, e, twoWay, true);
            if (!element) {
                rejected = e;
                break;
            }
            kept = std::move(element), accepted = e;
            // The reach is cut off at the last node, so without this break an accepted last node
            // would be tried for ever.
            if (e == n - 1)
                break;
        }
        // There is nothing to narrow down if even the neighbouring node failed or if the chain's
        // end was reached.
        if (bisect && kept && rejected >= 0) {
            // lo is an end that fits and hi one that does not, until they are neighbours. After 4
            // passed and 8 failed, 6 is tried, then 7 or 5. An end that fits beyond a failed one
            // is not found.
            for (int lo = accepted, hi = rejected; hi - lo > 1;) {
                const int mid = (lo + hi) / 2;
                if (auto element = Try(nodes, s, mid, twoWay, false))
                    kept = std::move(element), lo = accepted = mid;
                else
                    hi = mid;
            }
        }
        if (!kept) {
            // The straight piece goes in without a band test, so that the chain stays connected
            // and s moves on.
            chain->push_back(std::make_unique<ApxSeg>(nodes[s], nodes[s + 1], 0.0));
            s = s + 1;
        } else {
            chain->push_back(std::move(kept));
            s = accepted;
        }
    }
    // The local name above refers to this member, so it may be emptied only once the loop is done.
    m_nodeArray.clear();
    return chain;
}

// Tries the shapes in the order of ShapeValue and returns the first that passes the end
// constraints, its own validity test, the band and, for two-way fitting, the test of the input
// against the element's own band. Null means that no shape fits between these nodes.
std::unique_ptr<ApxElem> Approximator::Try(const std::vector<ApxNode>& nodes, int s, int e, bool twoWay, bool growth)
{
    const int n = (int)nodes.size();
    const ApxNode& a = nodes[s];
    const ApxNode& b = nodes[e];
    // CrossesLimitGate reads this, so it is set before any test. On a closed chain the last node
    // copies the first, and the modulus steps over the copy: with 6 nodes, e = 5 looks ahead to
    // node 1 and not to node 0, where it already stands.
    m_lookAhead = nodes[(e + 1) % (n - 1)].p;
    for (int i = 0; i < m_variants; ++i) {
        std::unique_ptr<ApxElem> element = m_maker(a, b, ShapeValue(i, m_variants));
        if (!element)
            continue;
        if (twoWay)
            element->setOwnBand(-m_in.rightTolerance, -m_in.leftTolerance);
        // Set afresh for each shape, because EndConstraints can turn it on. Bisection passes
        // growth as false and so does not start with it on at a node that lacks a link.
        bool skip = growth && (!a.leftLink || !a.rightLink);
        if (!EndConstraints(*element, a, b, skip))
            continue;
        if (element->isValid(skip) && !LeavesBand(*element, a, b, true) && (!twoWay || InputInOwnBand(*element, a, b)))
            return element;
    }
    return nullptr;
}

// A band that shrank to a point on one side asks a straight candidate to pass that point on the
// proper side; so do the band's limit points when a joint band has no pieces on a side.
bool Approximator::EndConstraints(const ApxElem& element, const ApxNode& a, const ApxNode& b, bool& skip) const
{
    // The flag is raised as soon as a limit point is looked at, even for a curved candidate, which
    // passes here without a side test. Side 1 stands for the left limit and -1 for the right.
    auto passes = [&](const Point& p, int side) {
        skip = true;
        return !element.isStraight() || orient(a.p, b.p, p, 1e-12) == side;
    };
    const ApxBoundary& left = *m_in.leftBoundary;
    const ApxBoundary& right = *m_in.rightBoundary;
    if (left.StartsWithPoint() && !passes(left[0].start, 1))
        return false;
    if (right.StartsWithPoint() && !passes(right[0].start, -1))
        return false;
    if (m_in.explicitEnds) {
        if (left.Empty() && !passes(m_in.leftLimitPoint, 1))
            return false;
        if (right.Empty() && !passes(m_in.rightLimitPoint, -1))
            return false;
    }
    return true;
}

// The gate at a corner: from next to the node out to the strip's corner on the band's edge, so
// that an element cannot cut across the outside of the turn.
bool Approximator::CrossesGate(const ApxElem& element, const ApxNode& node) const
{
    const ApxVertex* v = node.vertex;
    if (!v)
        return false;
    const TTrapez* strip = v->cornerClass == CornerLeft    ? v->leftStrip.get()
                           : v->cornerClass == CornerRight ? v->rightStrip.get()
                                                           : nullptr;
    if (!strip)
        return false;
    const Point corner = strip->farCorner(0);
    // The line starts a hundredth of the way out because an element that begins or ends at the
    // node would otherwise touch the gate there.
    return element.crossesBoundary(LinePiece(node.p + 0.01 * (corner - node.p), corner));
}

bool Approximator::CrossesLimitGate(const ApxElem& element, const ApxNode& node, const ApxBoundaryPiece* link,
                                    const Point& limit) const
{
    const Point from = 0.5 * (node.p + m_lookAhead);
    if (!link)
        return element.crossesBoundary(LinePiece(from, limit));
    const Point ahead = m_lookAhead - node.p;
    // Aims at the end of the linked piece that lies further ahead. With the node at (0, 0), the
    // look-ahead point at (2, 0) and a piece from (1, 3) to (4, 3), the products are 2 and 8, so
    // the gate runs from (1, 0) to (4, 3).
    const Point to = dot(link->end - node.p, ahead) > dot(link->start - node.p, ahead) ? link->end : link->start;
    return element.crossesBoundary(LinePiece(from, to));
}

bool Approximator::LeavesBand(const ApxElem& element, const ApxNode& start, const ApxNode& end, bool gates)
{
    const ApxBoundary& left = *m_in.leftBoundary;
    const ApxBoundary& right = *m_in.rightBoundary;
    if (gates && !m_in.explicitEnds) {
        if (!left.StartsWithPoint() && CrossesGate(element, start))
            return true;
        if (!right.StartsWithPoint() && CrossesGate(element, end))
            return true;
    } else if (gates) {
        if (CrossesLimitGate(element, end, end.leftLink, m_in.leftLimitPoint) ||
            CrossesLimitGate(element, end, end.rightLink, m_in.rightLimitPoint))
            return true;
    }
    return CrossesSide(element, left, start.leftLink, end.leftLink) ||
           CrossesSide(element, right, start.rightLink, end.rightLink);
}

// The pieces from three before the start node's link to three after the end node's link.
bool Approximator::CrossesSide(const ApxElem& element, const ApxBoundary& side, const ApxBoundaryPiece* startLink,
                               const ApxBoundaryPiece* endLink) const
{
    const int count = side.Count();
    // A side without pieces cannot be crossed, and one that shrank to a point is left to
    // EndConstraints.
    if (count == 0 || side.StartsWithPoint())
        return false;
    int first = (startLink ? startLink->index : 0) - 3;
    int last = (endLink ? endLink->index : count - 1) + 3;
    // With 20 pieces, a start link at 18 and an end link at 1 give 15 and 4; the 4 becomes 24, and
    // the loop tests 15 to 19 and then 0 to 4.
    if (last < first)
        last += count; // the chain went round past the closing piece
    if (!m_in.closed) {
        first = std::max(first, 0);
        last = std::min(last, count - 1);
    } else if (last - first + 1 >= count) {
        // Once the range covers the whole side, it is cut to one round so that no piece is tested
        // twice.
        first = 0, last = count - 1;
    }
    // The range of a closed side can start below 0, and C++ remainders keep the sign, so the count
    // is added before the second modulus: -3 of 20 becomes 17.
    for (int i = first; i <= last; ++i)
        if (element.crossesBoundary(side[((i % count) + count) % count]))
            return true;
    return false;
}

// Walks the input's edges from the start node's vertex to the end node's and stops at the first
// that leaves the band, which Try must have set beforehand. The walk also ends at the sentinel,
// without testing the edge that leads to it, and a start node without a vertex passes untested.
bool Approximator::InputInOwnBand(ApxElem& element, const ApxNode& start, const ApxNode& end)
{
    for (const ApxVertex* v = start.vertex; v && v != end.vertex && v->next && v->next != m_in.vertexSentinel;
         v = v->next)
        if (!element.staysInOwnBand(v->point(), v->next->point()))
            return false;
    return true;
}

} // namespace apx
