#pragma once
// The approximator: builds the chain of elements of one kind that replaces one curve. Each element
// runs from one key node to a later one and must cross no boundary piece between them (and, with
// the two-way check, keep the input it replaces within its own band); three strategies choose how
// far each element reaches. Internal to offset/apx.

#include <functional>
#include <memory>
#include <vector>

#include "offset/apx/ApxBoundary.h"
#include "offset/apx/ApxCurve.h"

namespace apx {

struct ApproximatorInput {
    const std::vector<ApxNode>* nodes = nullptr;
    double leftTolerance = 0, rightTolerance = 0;
    const ApxBoundary* leftBoundary = nullptr;
    const ApxBoundary* rightBoundary = nullptr;
    bool closed = false;
    const ApxVertex* vertexSentinel = nullptr;
    int variants = 5;
    // Joint band: points on the band's two limits, which take the place of the corner gates.
    bool explicitEnds = false;
    Point leftLimitPoint, rightLimitPoint;
};

// Makes one candidate from two nodes and a shape value.
using ElementMaker = std::function<std::unique_ptr<ApxElem>(const ApxNode&, const ApxNode&, double)>;

class ApproximatorBase {
public:
    virtual ~ApproximatorBase() = default;
    virtual std::unique_ptr<ApxElemList> Greedy(bool twoWay) = 0;
    virtual std::unique_ptr<ApxElemList> Doubling(bool twoWay) = 0;
    virtual std::unique_ptr<ApxElemList> DoublingBisection(bool twoWay) = 0;
    // True when the element leaves the band between the two nodes.
    virtual bool LeavesBand(const ApxElem& element, const ApxNode& start, const ApxNode& end, bool gates) = 0;
    // True when every input segment between the nodes lies in the element's own band.
    virtual bool InputInOwnBand(ApxElem& element, const ApxNode& start, const ApxNode& end) = 0;
};

class Approximator : public ApproximatorBase {
public:
    // Candidates of element kind 1 to 5 (a line approximator tries one shape only); an even
    // variant count is raised by one.
    Approximator(int kind, const ApxElemContext& ctx, const ApproximatorInput& input);
    // Candidates from maker, as many variants as given (raised to odd).
    Approximator(ElementMaker maker, const ApproximatorInput& input);

    std::unique_ptr<ApxElemList> Greedy(bool twoWay) override;
    std::unique_ptr<ApxElemList> Doubling(bool twoWay) override;
    std::unique_ptr<ApxElemList> DoublingBisection(bool twoWay) override;
    bool LeavesBand(const ApxElem& element, const ApxNode& start, const ApxNode& end, bool gates) override;
    bool InputInOwnBand(ApxElem& element, const ApxNode& start, const ApxNode& end) override;

    int Variants() const { return m_variants; }
    // The shape value of variant i: 0, then +2/(n-1), -2/(n-1), +4/(n-1), ...
    static double ShapeValue(int i, int variants);

private:
    std::vector<ApxNode> WorkingNodes() const;
    std::unique_ptr<ApxElemList> Grow(bool twoWay, bool bisect);
    std::unique_ptr<ApxElem> Try(const std::vector<ApxNode>& nodes, int s, int e, bool twoWay, bool growth);
    bool EndConstraints(const ApxElem& element, const ApxNode& a, const ApxNode& b, bool& skip) const;
    bool CrossesGate(const ApxElem& element, const ApxNode& node) const;
    bool CrossesLimitGate(const ApxElem& element, const ApxNode& node, const ApxBoundaryPiece* link,
                          const Point& limit) const;
    bool CrossesSide(const ApxElem& element, const ApxBoundary& side, const ApxBoundaryPiece* startLink,
                     const ApxBoundaryPiece* endLink) const;

    ElementMaker m_maker;
    ApproximatorInput m_in;
    int m_variants = 1;
    std::vector<ApxNode> m_nodeArray;
    Point m_lookAhead;
};

} // namespace apx
