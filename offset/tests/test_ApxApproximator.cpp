// The approximator's strategies: which ends they try, in which order, with which shapes.
#include <gtest/gtest.h>

#include "offset/apx/ApxApproximator.h"

using namespace apx;

namespace {

struct Tries {
    std::vector<int> ends;      // end node of every candidate, in order
    std::vector<double> shapes; // shape value of every candidate
};

// Accepts a candidate when its end node (numbered by x) is within reach of its start.
class FakeElem : public ApxElem {
public:
    FakeElem(const ApxNode& a, const ApxNode& b, double c, int reach, bool shapeZeroFails, Tries& log)
        : ApxElem(a, b, KindBiarc), m_ok((int)b.p.x - (int)a.p.x <= reach && !(shapeZeroFails && c == 0))
    {
        log.ends.push_back((int)b.p.x);
        log.shapes.push_back(c);
    }
    bool isValid(bool) const override { return m_ok; }
    bool crossesBoundary(const ApxBoundaryPiece&) const override { return false; }
    void pieces(std::vector<ApxPiece>&) const override {}

private:
    bool m_ok;
};

struct Chain {
    std::vector<ApxNode> nodes;
    ApxBoundary left, right;
    ApxVertex sentinel;
    ApproximatorInput in;
    Tries tries;

    Chain(int count, int variants, bool closed = false)
    {
        for (int i = 0; i < count; ++i) {
            ApxNode n;
            n.p = {double(i), 0};
            n.t = {1, 0};
            nodes.push_back(n);
        }
        in.nodes = &nodes;
        in.leftTolerance = 0.1;
        in.rightTolerance = -0.1;
        in.leftBoundary = &left;
        in.rightBoundary = &right;
        in.closed = closed;
        in.vertexSentinel = &sentinel;
        in.variants = variants;
    }
    Approximator Make(int reach, bool shapeZeroFails = false)
    {
        return Approximator(
            [this, reach, shapeZeroFails](const ApxNode& a, const ApxNode& b, double c) {
                return std::make_unique<FakeElem>(a, b, c, reach, shapeZeroFails, tries);
            },
            in);
    }
};

std::vector<std::pair<int, int>> Spans(const ApxElemList& chain)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& e : chain)
        out.push_back({(int)e->startNode().p.x, (int)e->endNode().p.x});
    return out;
}

} // namespace

TEST(ApxStrategies, DoublingWithBisectionTriesAsTheStepsSay)
{
    struct Case {
        int nodes, reach;
        std::vector<int> firstEnds;
        std::pair<int, int> firstElement;
    };
    const Case cases[] = {
        {9, 100, {1, 2, 4, 8}, {0, 8}},                  // every try accepted: one element
        {21, 11, {1, 2, 4, 8, 16, 12, 10, 11}, {0, 11}}, // accepted up to 11
        // The farthest end that fits lies between the last accepted and the rejected try.
        {21, 6, {1, 2, 4, 8, 6, 7, 7}, {0, 6}},          // found on the first bisection step
        {21, 5, {1, 2, 4, 8, 6, 5, 6}, {0, 5}},          // found below the first middle
        {21, 7, {1, 2, 4, 8, 6, 7, 8}, {0, 7}},          // one below the rejected end
        {14, 11, {1, 2, 4, 8, 13, 10, 11, 12}, {0, 11}}, // the clamped last node rejected
    };
    for (const Case& c : cases) {
        Chain s(c.nodes, 1);
        Approximator a = s.Make(c.reach);
        auto chain = a.DoublingBisection(false);
        ASSERT_FALSE(chain->empty());
        EXPECT_EQ(Spans(*chain).front(), c.firstElement);
        const std::vector<int> head(s.tries.ends.begin(), s.tries.ends.begin() + (long)c.firstEnds.size());
        EXPECT_EQ(head, c.firstEnds);
        EXPECT_EQ((int)chain->back()->endNode().p.x, c.nodes - 1);
    }
}

TEST(ApxStrategies, GreedyAndDoublingReachAsFarAsTheyTry)
{
    Chain greedy(10, 1);
    Approximator g = greedy.Make(3);
    EXPECT_EQ(Spans(*g.Greedy(false)), (std::vector<std::pair<int, int>>{{0, 3}, {3, 6}, {6, 9}}));
    EXPECT_EQ(std::vector<int>(greedy.tries.ends.begin(), greedy.tries.ends.begin() + 4),
              (std::vector<int>{1, 2, 3, 4}));

    // Doubling without bisection keeps the last accepted end: 2 (4 was rejected).
    Chain doubling(10, 1);
    Approximator d = doubling.Make(3);
    EXPECT_EQ(Spans(*d.Doubling(false)).front(), (std::pair<int, int>{0, 2}));
}

TEST(ApxStrategies, ShapeValuesAndVariantCounts)
{
    // Four variants are raised to five: 0, 0.5, -0.5, 1, -1.
    Chain s(2, 4);
    Approximator a = s.Make(0); // nothing fits: every shape is tried once
    auto chain = a.DoublingBisection(false);
    EXPECT_EQ(s.tries.shapes, (std::vector<double>{0, 0.5, -0.5, 1, -1}));
    // Nothing fitted between neighbours: the chain goes on with a straight segment.
    ASSERT_EQ(chain->size(), 1u);
    EXPECT_EQ((*chain)[0]->kind(), KindSeg);

    ApxElemContext ctx;
    Chain lines(2, 5);
    EXPECT_EQ(Approximator(KindSeg, ctx, lines.in).Variants(), 1);
    EXPECT_EQ(Approximator(KindBiarc, ctx, lines.in).Variants(), 5);
}

TEST(ApxStrategies, ClosedChainEndsOnACopyOfTheFirstNode)
{
    Chain s(6, 1, true);
    Approximator a = s.Make(100);
    auto chain = a.DoublingBisection(false);
    ASSERT_EQ(chain->size(), 1u);
    EXPECT_EQ((*chain)[0]->startNode().p.x, 0);
    EXPECT_EQ((*chain)[0]->endNode().p.x, 0); // the closing copy
    EXPECT_EQ((*chain)[0]->endNode().leftLink, nullptr);
}
