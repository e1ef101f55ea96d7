#include "geometry/kdContourTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/tests/ContourFixtures.h"

using namespace contourtest;

namespace {

// A polygon given by its corners, kept beside the contour made from it so that the oracle below
// never asks the contour anything.
struct Shape {
    std::vector<gePoint2> corners; // not repeated at the end
    int32_t id;
};

std::unique_ptr<kdContour> ContourOf(const Shape& shape, double tolerance = 0.001)
{
    auto contour = std::make_unique<kdContour>(shape.id, tolerance);
    contour->MoveTo2D(shape.corners.front());
    for (size_t i = 1; i < shape.corners.size(); ++i)
        contour->LineTo2D(shape.corners[i]);
    contour->LineTo2D(shape.corners.front());
    return contour;
}

Shape Rect(double x0, double y0, double x1, double y1, int32_t id, bool ccw = true)
{
    Shape s{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, id};
    if (!ccw)
        std::swap(s.corners[1], s.corners[3]);
    return s;
}

// A regular polygon (a "circle" of n corners) starting at its rightmost point.
Shape Ring(double cx, double cy, double r, int n, int32_t id, bool ccw = true)
{
    Shape s{{}, id};
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * gePi * i / n * (ccw ? 1.0 : -1.0);
        s.corners.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return s;
}

// The oracle: plain even-odd over the corners, and areas by the shoelace sum.
bool OracleInside(const Shape& s, const gePoint2& p)
{
    bool inside = false;
    const size_t n = s.corners.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const gePoint2& a = s.corners[i];
        const gePoint2& b = s.corners[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

double OracleArea(const Shape& s)
{
    double sum = 0.0;
    const size_t n = s.corners.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        sum += s.corners[j].x * s.corners[i].y - s.corners[i].x * s.corners[j].y;
    return std::fabs(sum) * 0.5;
}

// Brute force: the parent of each shape is the smallest other shape holding its first corner.
std::map<int32_t, int32_t> OracleParents(const std::vector<Shape>& shapes)
{
    std::map<int32_t, int32_t> parents;
    for (const Shape& s : shapes) {
        int32_t parent = -1;
        double best = 0.0;
        for (const Shape& o : shapes) {
            if (&o == &s || !OracleInside(o, s.corners.front()))
                continue;
            if (parent < 0 || OracleArea(o) < best) {
                parent = o.id;
                best = OracleArea(o);
            }
        }
        parents[s.id] = parent;
    }
    return parents;
}

std::map<int32_t, int32_t> TreeParents(const kdContourTree& tree)
{
    std::map<int32_t, int32_t> parents;
    std::vector<const kdContourTreeNode*> stack{tree.GetRoot()};
    while (!stack.empty()) {
        const kdContourTreeNode* n = stack.back();
        stack.pop_back();
        for (const kdContourTreeNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) {
            parents[c->GetContour()->GetId()] = n->GetContour() ? n->GetContour()->GetId() : -1;
            stack.push_back(c);
        }
    }
    return parents;
}

std::unique_ptr<kdContourGroup> GroupOf(const std::vector<Shape>& shapes, double tolerance = 0.001)
{
    auto group = std::make_unique<kdContourGroup>(true);
    for (const Shape& s : shapes)
        group->AddContour(ContourOf(s, tolerance));
    return group;
}

// Letters of rings and bars: outlines with holes, islands in the holes and bars beside them,
// placed on a jittered grid so that nothing touches.
std::vector<Shape> Glyphs(int count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.4, 0.4);
    std::vector<Shape> shapes;
    int32_t id = 0;
    const int columns = static_cast<int>(std::ceil(std::sqrt(count)));
    for (int g = 0; g < count; ++g) {
        const double x = 10.0 * (g % columns) + jitter(random), y = 10.0 * (g / columns) + jitter(random);
        switch (random() % 4) {
        case 0: // an O with an island
            shapes.push_back(Ring(x + 4, y + 4, 4, 24, id++));
            shapes.push_back(Ring(x + 4, y + 4, 2.5, 24, id++, false));
            shapes.push_back(Ring(x + 4, y + 4, 1, 12, id++));
            break;
        case 1: // a B: two holes
            shapes.push_back(Rect(x, y, x + 6, y + 8, id++));
            shapes.push_back(Rect(x + 1, y + 1, x + 5, y + 3.5, id++, false));
            shapes.push_back(Rect(x + 1, y + 4.5, x + 5, y + 7, id++, false));
            break;
        case 2: // an I
            shapes.push_back(Rect(x + 3, y, x + 4, y + 8, id++));
            break;
        default: // a frame with a ring in its hole and a dot in the ring's hole
            shapes.push_back(Rect(x, y, x + 8, y + 8, id++, false));
            shapes.push_back(Rect(x + 0.5, y + 0.5, x + 7.5, y + 7.5, id++));
            shapes.push_back(Ring(x + 4, y + 4, 3, 16, id++));
            shapes.push_back(Ring(x + 4, y + 4, 2, 16, id++, false));
            shapes.push_back(Ring(x + 4.2, y + 4.1, 0.5, 8, id++));
            break;
        }
    }
    return shapes;
}

std::vector<bool> Anticlockwise(const kdContourGroup& group)
{
    std::vector<bool> result;
    for (const kdContour* c : group.GetContourList())
        result.push_back(c->IsAntiClockwise());
    return result;
}

class Recorder : public kdContourTreeVisitor {
public:
    bool EnterNode(kdContourTreeNode* node, int depth) override
    {
        Note('+', node, depth);
        return true;
    }
    bool LeaveNode(kdContourTreeNode* node, int depth) override
    {
        Note('-', node, depth);
        return node->GetContour() == nullptr || node->GetContour()->GetId() != stopAt;
    }
    std::string trace;
    int32_t stopAt = -1;

private:
    // "+a1 ": entered the contour of id 0 at depth 1; r is the root.
    void Note(char what, const kdContourTreeNode* node, int depth)
    {
        trace.push_back(what);
        trace.push_back(node->GetContour() ? static_cast<char>('a' + node->GetContour()->GetId()) : 'r');
        trace.push_back(static_cast<char>('0' + depth));
        trace.push_back(' ');
    }
};

class CancelAfter : public utProgressBar {
public:
    explicit CancelAfter(int steps) : m_steps(steps) {}
    bool SetPercentProgress(int) override { return true; }
    bool StepProgress() override { return --m_steps >= 0; }
    bool IsCancelled() override { return false; }
    void SetText(const std::string&, bool) override {}

private:
    int m_steps;
};

} // namespace

TEST(kdContourTree, NestsGlyphsAsBruteForceContainmentDoes)
{
    // At the contours' own tolerance the contours' index answers; at another, samplers do.
    struct Case {
        int glyphs;
        unsigned seed;
        double treeTolerance;
    };
    for (const Case& c : {Case{1, 1, 0.001}, Case{30, 2, 0.001}, Case{200, 3, 0.001}, Case{60, 4, 0.01}}) {
        const std::vector<Shape> shapes = Glyphs(c.glyphs, c.seed);
        auto group = GroupOf(shapes);
        kdContourTree tree(group.get(), false, false, c.treeTolerance, nullptr);
        ASSERT_FALSE(tree.HasFailed());
        EXPECT_EQ(TreeParents(tree), OracleParents(shapes)) << c.glyphs << " glyphs, seed " << c.seed;
        EXPECT_EQ(tree.GetNodeCount(), static_cast<int>(shapes.size()));
    }
}

TEST(kdContourTree, OrientsLevelsAlternately)
{
    // Three nested squares in every mix of input directions: outer and innermost anticlockwise,
    // the middle clockwise. Without both switches nothing turns.
    for (int mix = 0; mix < 8; ++mix) {
        const std::vector<Shape> shapes = {Rect(2, 2, 3, 3, 2, mix & 1), Rect(0, 0, 5, 5, 0, mix & 2),
                                           Rect(1, 1, 4, 4, 1, mix & 4)};
        auto group = GroupOf(shapes);
        const std::vector<bool> before = Anticlockwise(*group);
        {
            kdContourTree unswitched(group.get(), true, false, 0.001, nullptr);
            EXPECT_EQ(Anticlockwise(*group), before);
        }
        kdContourTree tree(group.get(), true, true, 0.001, nullptr);
        ASSERT_FALSE(tree.HasFailed());
        EXPECT_EQ(Anticlockwise(*group), (std::vector<bool>{true, true, false})) << "mix " << mix;
        EXPECT_EQ(tree.GetTopLevelCount(), 1);
    }
}

TEST(kdContourTree, IdenticalCirclesStayOutermost)
{
    auto group = std::make_unique<kdContourGroup>(true);
    for (int i = 0; i < 2; ++i) {
        auto circle = CreateCircleContour(0, 0, 5, 0.001, 0);
        circle->SetStartNearest(gePoint2(5, 0)); // the rightmost point: on the other's bounds
        group->AddContour(std::move(circle));
    }
    group->AddContour(CreateCircleContour(1, 0, 1, 0.001, 0));
    kdContourTree tree(group.get(), true, true, 0.001, nullptr);
    EXPECT_EQ(tree.GetTopLevelCount(), 2);
    // The small circle inside both hangs under one of them and turns clockwise.
    EXPECT_TRUE(group->LastContour()->IsClockwise());
    EXPECT_TRUE(group->FirstContour()->IsAntiClockwise());
}

TEST(kdContourTree, OpenContoursNestOnlyWhenAsked)
{
    for (bool nestOpen : {false, true}) {
        auto group = std::make_unique<kdContourGroup>(true);
        group->AddContour(ContourOf(Rect(0, 0, 10, 10, 0)));
        // Clockwise with its closing edge: as a child it stays so, at the top it turns.
        group->AddContour(Polyline({{2, 2}, {2, 6}, {6, 6}}));
        kdContourTreeOptions options;
        options.orient = true;
        options.nestOpenContours = nestOpen;
        kdContourTree tree(group.get(), options, 0.001, nullptr);
        EXPECT_EQ(tree.GetTopLevelCount(), nestOpen ? 1 : 2);
        EXPECT_EQ(group->LastContour()->IsClockwise(), nestOpen);
    }
}

TEST(kdContourTree, FailsOnEmptyGroupAndCancel)
{
    kdContourGroup empty(true);
    EXPECT_TRUE(kdContourTree(&empty, false, false, 0.001, nullptr).HasFailed());
    EXPECT_TRUE(kdContourTree(nullptr, false, false, 0.001, nullptr).HasFailed());
    auto group = GroupOf({Rect(0, 0, 1, 1, 0), Rect(2, 0, 3, 1, 1), Rect(4, 0, 5, 1, 2)});
    CancelAfter cancel(2);
    kdContourTree cancelled(group.get(), false, false, 0.001, &cancel);
    EXPECT_TRUE(cancelled.HasFailed());
    EXPECT_EQ(cancelled.GetRoot(), nullptr);
    EXPECT_EQ(group->GetCount(), 3);
}

TEST(kdContourTree, SamplerStepsAndTests)
{
    // Edges of 0.6 with a step of 0.5: one point put in per edge.
    auto square = Polyline({{0, 0}, {0.6, 0}, {0.6, 0.6}, {0, 0.6}, {0, 0}});
    const kdContourSampler stepped(square.get(), 0.001, 0.5);
    ASSERT_TRUE(stepped.IsValid());
    ASSERT_EQ(stepped.GetPointCount(), 9);
    EXPECT_NEAR(stepped.GetPoints()[1].x, 0.3, 1e-15);
    EXPECT_TRUE(stepped.IsInside(gePoint2(0.3, 0.3)));
    EXPECT_FALSE(stepped.IsInside(gePoint2(0.6, 0.3))); // on the bounds: strict
    EXPECT_FALSE(stepped.IsInside(gePoint2()));
    // Many points answer through the index exactly as the plain walk does.
    auto ring = ContourOf(Ring(0, 0, 1, 200, 0));
    const kdContourSampler fine(ring.get(), 0.001, 0.0);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(-1.1, 1.1);
    for (int i = 0; i < 500; ++i) {
        const gePoint2 p(at(random), at(random));
        EXPECT_EQ(fine.IsInside(p), OracleInside(Ring(0, 0, 1, 200, 0), p)) << p.x << ", " << p.y;
    }
    // Crossing: neither all inside nor all outside.
    auto other = ContourOf(Rect(0.5, -0.2, 2, 0.2, 1));
    const kdContourSampler across(other.get(), 0.001, 0.1);
    auto inner = ContourOf(Rect(-0.2, -0.2, 0.2, 0.2, 2));
    const kdContourSampler within(inner.get(), 0.001, 0.1);
    EXPECT_TRUE(across.Crosses(fine));
    EXPECT_FALSE(within.Crosses(fine));
    const kdContourSampler none(nullptr, 0.001, 0.0);
    EXPECT_FALSE(none.IsValid());
}

TEST(kdContourTree, WalksInBothOrders)
{
    // a holds b and c; b holds d, c holds f; e stands beside a (and comes first: it is smaller).
    auto group = GroupOf({Rect(0, 0, 10, 10, 0), Rect(1, 1, 4, 4, 1), Rect(6, 6, 9, 9, 2), Rect(2, 2, 3, 3, 3),
                          Rect(20, 0, 21, 1, 4), Rect(7, 7, 8, 8, 5)});
    kdContourTree tree(group.get(), false, false, 0.001, nullptr);
    Recorder first;
    EXPECT_TRUE(tree.Visit(first, true));
    EXPECT_EQ(first.trace, "+r0 +e1 -e1 +a1 +b2 +d3 -d3 -b2 +c2 +f3 -f3 -c2 -a1 -r0 ");
    // Top down: a chain of siblings, then the children of its last member before its first's.
    Recorder flat;
    EXPECT_TRUE(tree.Visit(flat, false));
    EXPECT_EQ(flat.trace, "+r0 -r0 +e1 -e1 +a1 -a1 +b2 -b2 +c2 -c2 +f3 -f3 +d3 -d3 ");
    Recorder stopped;
    stopped.stopAt = 1;
    EXPECT_FALSE(tree.Visit(stopped, true));
    EXPECT_EQ(stopped.trace, "+r0 +e1 -e1 +a1 +b2 +d3 -d3 -b2 ");
    // Deepest branches first.
    tree.SortByHeight();
    EXPECT_EQ(tree.GetRoot()->GetHeight(), 3);
    EXPECT_EQ(tree.GetRoot()->GetFirstChild()->GetHeight(), 2);
    Recorder sorted;
    tree.Visit(sorted, false);
    EXPECT_EQ(sorted.trace, "+r0 -r0 +a1 -a1 +e1 -e1 +b2 -b2 +c2 -c2 +f3 -f3 +d3 -d3 ");
}

TEST(kdContourTree, GroupListsPerBoundaryAndIsland)
{
    auto group =
        GroupOf({Rect(0, 0, 10, 10, 0), Rect(1, 1, 9, 9, 1, false), Rect(3, 3, 7, 7, 2), Rect(20, 0, 22, 2, 3)});
    kdContourTree tree(group.get(), false, false, 0.001, nullptr);
    const std::unique_ptr<kdContourGroupList> list = tree.CreateGroupList();
    ASSERT_TRUE(list);
    std::vector<std::vector<int32_t>> ids;
    for (const kdContourGroup* g : list->GetGroups()) {
        EXPECT_FALSE(g->OwnsContours());
        ids.emplace_back();
        for (const kdContour* c : g->GetContourList())
            ids.back().push_back(c->GetId());
    }
    EXPECT_EQ(ids, (std::vector<std::vector<int32_t>>{{3}, {2}, {0, 1}}));

    const std::unique_ptr<kdContourGroup> top = tree.CreateTopLevelGroup();
    ASSERT_TRUE(top);
    ASSERT_EQ(top->GetCount(), 2);
    EXPECT_NE(top->LastContour(), group->FirstContour());
    EXPECT_EQ(top->FirstContour()->GetId(), 3);
}

namespace {
class Probe : public kdContour {
public:
    Probe(int32_t id, int* deleted) : kdContour(id, 0.001), m_deleted(deleted) {}
    ~Probe() override { ++*m_deleted; }

private:
    int* m_deleted;
};

std::unique_ptr<Probe> ProbeRect(double x0, double y0, double x1, double y1, int32_t id, int* deleted)
{
    auto probe = std::make_unique<Probe>(id, deleted);
    probe->MoveToXY(x0, y0);
    probe->LineToXY(x1, y0);
    probe->LineToXY(x1, y1);
    probe->LineToXY(x0, y1);
    probe->LineToXY(x0, y0);
    return probe;
}
} // namespace

TEST(kdContourTree, KeepTopLevelOnlyDeletesOnlyWhatTheGroupOwns)
{
    for (bool owning : {true, false}) {
        int deleted = 0;
        std::vector<std::unique_ptr<Probe>> owner;
        owner.push_back(ProbeRect(0, 0, 10, 10, 0, &deleted));
        owner.push_back(ProbeRect(1, 1, 4, 4, 1, &deleted));
        owner.push_back(ProbeRect(2, 2, 3, 3, 2, &deleted));
        owner.push_back(ProbeRect(20, 0, 21, 1, 3, &deleted));
        kdContourGroup group(owning);
        for (std::unique_ptr<Probe>& p : owner) {
            if (owning)
                group.AddContour(std::unique_ptr<kdContour>(p.release()));
            else
                group.AddContour(p.get());
        }
        kdContourTree tree(&group, false, false, 0.001, nullptr);
        EXPECT_TRUE(tree.KeepTopLevelOnly());
        EXPECT_EQ(group.GetCount(), 2);
        EXPECT_EQ(tree.GetRoot()->GetFirstChild()->GetFirstChild(), nullptr);
        // A group that lends its contours leaves them to their owner.
        EXPECT_EQ(deleted, owning ? 2 : 0) << (owning ? "owning" : "lending");
        Recorder after;
        tree.Visit(after, true);
        EXPECT_EQ(after.trace, "+r0 +d1 -d1 +a1 -a1 -r0 ");
        owner.clear();
    }
}

TEST(kdContourTree, OwnedGroupGoesWithTheTreeOrIsDetached)
{
    int deleted = 0;
    auto group = std::make_unique<kdContourGroup>(true);
    group->AddContour(std::unique_ptr<kdContour>(ProbeRect(0, 0, 1, 1, 0, &deleted).release()));
    {
        kdContourTree tree(std::move(group), false, false, 0.001, nullptr);
        EXPECT_TRUE(tree.OwnsGroup());
    }
    EXPECT_EQ(deleted, 1);
    group = std::make_unique<kdContourGroup>(true);
    group->AddContour(std::unique_ptr<kdContour>(ProbeRect(0, 0, 1, 1, 0, &deleted).release()));
    kdContourTree tree(std::move(group), false, false, 0.001, nullptr);
    group = tree.DetachGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(tree.GetRoot(), nullptr);
    EXPECT_EQ(group->GetCount(), 1);
    EXPECT_EQ(deleted, 1);
    kdContourTree lending(group.get(), false, false, 0.001, nullptr);
    EXPECT_FALSE(lending.DetachGroup());
}

TEST(kdContourTree, CrossingOutlines)
{
    // b pokes out of a from a start outside it: without the option both are outermost; with it
    // b hangs under a.
    const std::vector<Shape> shapes = {Rect(0, 0, 10, 10, 0), Shape{{{12, 2}, {12, 4}, {8, 4}, {8, 2}}, 1}};
    for (bool nestCrossing : {false, true}) {
        auto group = GroupOf(shapes);
        kdContourTreeOptions options;
        options.nestCrossingOuterContours = nestCrossing;
        kdContourTree tree(group.get(), options, 0.001, nullptr);
        EXPECT_EQ(tree.GetTopLevelCount(), nestCrossing ? 1 : 2);
    }
    // Nested by its start inside a, b still crosses a: a becomes the box of both.
    auto group = GroupOf({Rect(0, 0, 10, 10, 0), Rect(8, 2, 12, 4, 1), Rect(20, 0, 21, 1, 2)});
    kdContourTree tree(group.get(), false, false, 0.001, nullptr);
    ASSERT_EQ(tree.GetTopLevelCount(), 2);
    EXPECT_TRUE(tree.BoxCrossingOutlines());
    EXPECT_TRUE(SameVertices(*group->FirstContour(), {{0, 0}, {12, 0}, {12, 10}, {0, 10}, {0, 0}}));
    EXPECT_TRUE(SameVertices(*group->LastContour(), {{20, 0}, {21, 0}, {21, 1}, {20, 1}, {20, 0}}));
}

TEST(kdContourTree, LinkerGivesOffsetsTheirSourcesIdentity)
{
    // Source contours id 0; an outward offset (id 9, anticlockwise) around each takes its GUID.
    auto group = std::make_unique<kdContourGroup>(true);
    auto source = ContourOf(Rect(1, 1, 2, 2, 0));
    source->SetGuid(CountingGuid(1));
    source->SetOrderIndex(4);
    group->AddContour(std::move(source));
    group->AddContour(ContourOf(Rect(0, 0, 3, 3, 9)));
    group->AddContour(ContourOf(Rect(10, 0, 11, 1, 9))); // nothing inside: fails
    kdContourTree tree(group.get(), false, false, 0.001, nullptr);
    kdContourTreeLinker linker(true, 9, false);
    tree.Visit(linker, false);
    EXPECT_EQ(linker.GetLinkedCount(), 1);
    EXPECT_TRUE(linker.HasFailed());
    const kdContour* offset = *std::next(group->GetContourList().begin());
    EXPECT_EQ(offset->GetGuid(), CountingGuid(1));
    EXPECT_EQ(offset->GetOrderIndex(), 4);
    ASSERT_TRUE(offset->GetLinkedIds());
    EXPECT_EQ(offset->GetLinkedIds()->size(), 1u);
}
