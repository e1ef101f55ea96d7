/*
 * Checks how contour groups, group lists and contour trees put their items into machining order
 * through a replaceable optimiser. The fixture installs a factory whose optimiser obeys one global
 * script: a test sets the mode, calls an ordering method, then reads back the records, start point
 * and call count that the optimiser was given. The resulting orders are read off as contour ids,
 * so the shapes are small squares with known ids and positions. The last test does without the
 * fixture and therefore meets the optimiser that is used when no scripted one is installed.
 */
#include "geometry/kdOrderOptimiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdContourTree.h"
#include "geometry/tests/ContourFixtures.h"
#include "testsupport/AppScopes.h"

using namespace contourtest;

namespace {

// What the optimiser was shown of a record (the records go when the call ends).
struct Seen {
    mcTPO_Point start, end;
    // The box keeps double precision while the two points are floats, so tests compare it with
    // 21.0 but the points with 1.0f.
    geBox2 bounds;
    // Set by dynamic_cast on the record: SortForMachining on a group sends the sort kind, a group
    // list sends the group kind.
    bool sortKind, groupKind;
};

// A stand-in for the toolpath subsystem's optimiser: nearest start from the current end (ties
// keep the given order), reversing instead when asked, failing when asked; it keeps what it saw.
struct Script {
    // Fail makes Optimise return false. Foreign returns true but with an unusable order, so it
    // tests the caller's own check of the answer.
    enum Mode { Nearest, Reverse, Fail, Foreign } mode = Nearest;
    int calls = 0;
    std::vector<Seen> seen;
    mcTPO_StartPoint start;
};
// Global because the code under test creates the optimiser through the factory, so a test has no
// instance to configure or question.
Script g_script;

class ScriptedOptimiser : public kdOrderOptimiser {
public:
    // Records what it was given before it looks at the mode, so a failing call still counts and
    // still shows its records.
    bool Optimise(const std::vector<mcTPO_Segment*>& segments, const kdSequencingOptions&,
                  const mcTPO_StartPoint& start) override
    {
        ++g_script.calls;
        // Only the latest call's records are kept; calls alone accumulates over several calls.
        g_script.seen.clear();
        for (const mcTPO_Segment* r : segments)
            g_script.seen.push_back({r->start, r->end, r->bounds,
                                     dynamic_cast<const mcTPO_SegmentContourSort*>(r) != nullptr,
                                     dynamic_cast<const mcTPO_SegmentContourGroup*>(r) != nullptr});
        g_script.start = start;
        if (g_script.mode == Script::Fail)
            return false;
        // Set only past the failure exit, so a failed call leaves m_order as it was.
        m_order = segments;
        if (g_script.mode == Script::Reverse) {
            std::reverse(m_order.begin(), m_order.end());
        } else if (g_script.mode == Script::Foreign) {
            // Given records A, B, C this yields A, B, A: the length is right, but C is lost and A
            // comes twice. back() and front() need at least one record.
            m_order.back() = m_order.front(); // one record twice
        } else {
            // Greedy search on a shrinking copy: each round takes the record whose start is
            // nearest to the end of the one before. It compares squared distances in x and y only;
            // z plays no part.
            std::vector<mcTPO_Segment*> left = segments;
            m_order.clear();
            float x = start.point.x, y = start.point.y;
            while (!left.empty()) {
                auto best = left.begin();
                for (auto it = left.begin(); it != left.end(); ++it) {
                    auto d = [x, y](const mcTPO_Segment* s) {
                        return (s->start.x - x) * (s->start.x - x) + (s->start.y - y) * (s->start.y - y);
                    };
                    // The strict comparison keeps the earlier record on a tie; with <= the last of
                    // several equal ones would win.
                    if (d(*it) < d(*best))
                        best = it;
                }
                // The end point must be read before the erase below, which invalidates best.
                x = (*best)->end.x;
                y = (*best)->end.y;
                m_order.push_back(*best);
                left.erase(best);
            }
        }
        return true;
    }
    // Hands the caller a vector of its own. The pointers in it are still the caller's records, not
    // copies of them.
    std::unique_ptr<std::vector<mcTPO_Segment*>> CreateSegmentArray() override
    {
        return std::make_unique<std::vector<mcTPO_Segment*>>(m_order);
    }

private:
    std::vector<mcTPO_Segment*> m_order;
};

std::unique_ptr<kdOrderOptimiser> MakeScripted() { return std::make_unique<ScriptedOptimiser>(); }

class kdMachiningOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script outlives each test, so without this reset a mode or a call count would leak
        // into the next one.
        g_script = Script();
        m_factory.emplace(MakeScripted);
    }
    void TearDown() override { m_factory.reset(); }

private:
    std::optional<testsupport::ScopedOrderOptimiserFactory> m_factory;
};

std::unique_ptr<kdContour> Unit(double x, double y, int32_t id)
{
    // The closed square begins and ends at (x, y), so after visiting it the nearest search goes on
    // from that same corner.
    auto c = Polyline({{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}});
    c->SetId(id);
    return c;
}

std::vector<int32_t> Ids(const kdContourGroup& group)
{
    std::vector<int32_t> ids;
    for (const kdContour* c : group.GetContourList())
        ids.push_back(c->GetId());
    return ids;
}

} // namespace

TEST_F(kdMachiningOrder, GroupsAreRebuiltInTheOptimisersOrder)
{
    // From (0, 0) the squared distances are 400, 0 and 100, so id 1 comes first; from its end id 2
    // is at 100 against 400 for id 0. Hence 1, 2, 0.
    kdContourGroup group(true);
    group.AddContour(Unit(20, 0, 0));
    group.AddContour(Unit(0, 0, 1));
    group.AddContour(Unit(10, 0, 2));
    EXPECT_TRUE(group.SortForMachining(kdSequencingOptions(), gePoint3(0, 0, 5)));
    EXPECT_EQ(Ids(group), (std::vector<int32_t>{1, 2, 0}));
    EXPECT_EQ(g_script.start.point.z, 5.0f);
    EXPECT_EQ(g_script.start.composite, nullptr);
    // Records arrive in the order the group had before the call, so the first is the square at x =
    // 20 with its right edge at 21.
    ASSERT_EQ(g_script.seen.size(), 3u);
    EXPECT_TRUE(g_script.seen[0].sortKind);
    EXPECT_EQ(g_script.seen[0].bounds.max.x, 21.0);

    // A failure or a record handed back twice leaves the order.
    for (Script::Mode mode : {Script::Fail, Script::Foreign}) {
        g_script.mode = mode;
        EXPECT_FALSE(group.OrderForMachining(kdSequencingOptions(), gePoint3(0, 0, 0)));
        EXPECT_EQ(Ids(group), (std::vector<int32_t>{1, 2, 0}));
    }
    // One contour: nothing to ask.
    kdContourGroup one(true);
    one.AddContour(Unit(0, 0, 0));
    // The count still holds the calls made for the larger group and must go back to zero for the
    // check below to mean anything.
    g_script.calls = 0;
    EXPECT_TRUE(one.SortForMachining(kdSequencingOptions(), gePoint3(0, 0, 0)));
    EXPECT_TRUE(one.OrderForMachining(kdSequencingOptions(), gePoint3(0, 0, 0)));
    EXPECT_EQ(g_script.calls, 0);
}

TEST_F(kdMachiningOrder, EmptyContoursStopSortingAndDropOutOfOrdering)
{
    auto first = Unit(10, 0, 0), second = Unit(0, 0, 1);
    // The group only lends its contours; the unique_ptrs here own them, so a contour dropped from
    // the group remains valid.
    kdContourGroup lending(false);
    lending.AddContour(first.get());
    lending.AddContour(second.get());
    // Adding does not store an empty contour; a later edit can leave one behind.
    auto emptied = Unit(5, 5, 2);
    lending.AddContour(emptied.get());
    emptied->RemoveAllSpans();
    // Sorting refuses the whole group and leaves its order, whereas ordering below removes the
    // empty contour and passes on the other two.
    EXPECT_FALSE(lending.SortForMachining(kdSequencingOptions(), gePoint3(0, 0, 0)));
    EXPECT_EQ(Ids(lending), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(lending.OrderForMachining(kdSequencingOptions(), gePoint3(0, 0, 0)));
    EXPECT_EQ(Ids(lending), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(g_script.seen.size(), 2u);
}

TEST_F(kdMachiningOrder, CoordinatesPassInSinglePrecision)
{
    // Two starts that differ only beyond float precision reach the optimiser as one point.
    kdContourGroup group(true);
    group.AddContour(Polyline({{1.0, 1.0}, {2.0, 1.0}}));
    // Floats near 1 lie about 1e-7 apart, so an offset of 1e-12 vanishes in the conversion.
    group.AddContour(Polyline({{1.0 + 1e-12, 1.0}, {3.0, 1.0}}));
    g_script.mode = Script::Reverse;
    EXPECT_TRUE(group.OrderForMachining(kdSequencingOptions(), gePoint3(0, 0, 0)));
    ASSERT_EQ(g_script.seen.size(), 2u);
    EXPECT_EQ(g_script.seen[0].start.x, g_script.seen[1].start.x);
    EXPECT_EQ(g_script.seen[0].start.x, 1.0f);
    const mcTPO_Segment fresh;
    // The largest finite float marks a start that nobody has set.
    EXPECT_EQ(fresh.start.x, 3.4028235e38f);
    EXPECT_TRUE(fresh.bounds.isUnset());
}

TEST_F(kdMachiningOrder, GroupListsOrderByTheirEnds)
{
    kdContourGroupList list(true);
    // Each group holds squares at x and x + 3, so it is entered at x and left at x + 3. From 0 the
    // route enters group 0, leaves it at 3, and then finds 10 nearer than 20.
    for (double x : {20.0, 0.0, 10.0}) {
        auto g = std::make_unique<kdContourGroup>(true);
        g->AddContour(Unit(x, 0, static_cast<int32_t>(x)));
        g->AddContour(Unit(x + 3, 0, static_cast<int32_t>(x) + 3));
        list.AddGroup(std::move(g));
    }
    EXPECT_TRUE(list.OrderForMachining(kdSequencingOptions(), gePoint3(0, 0, 0)));
    std::vector<int32_t> firsts;
    for (const kdContourGroup* g : list.GetGroups())
        firsts.push_back(g->FirstContour()->GetId());
    EXPECT_EQ(firsts, (std::vector<int32_t>{0, 10, 20}));
    // The group given first is the one at 20: its last square ends at 23 and reaches to 24.
    const Seen& record = g_script.seen[0];
    EXPECT_TRUE(record.groupKind);
    EXPECT_EQ(record.end.x, 23.0f);
    EXPECT_EQ(record.bounds.max.x, 24.0);
    // An empty group fails the call.
    list.AddGroup(std::make_unique<kdContourGroup>(true));
    EXPECT_FALSE(list.OrderForMachining(kdSequencingOptions(), gePoint3(0, 0, 0)));
}

TEST_F(kdMachiningOrder, TreeChildrenOrderedFromTheirParentsStart)
{
    // Inside the frame three squares, given far, near, middle from the frame's start (0, 0).
    kdContourGroup group(true);
    group.AddContour(Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}));
    group.AddContour(Unit(80, 10, 1));
    group.AddContour(Unit(10, 10, 2));
    group.AddContour(Unit(40, 10, 3));
    auto children = [](const kdContourTree& tree) {
        std::vector<int32_t> ids;
        const kdContourTreeNode* frame = tree.GetRoot()->GetFirstChild();
        for (const kdContourTreeNode* c = frame->GetFirstChild(); c; c = c->GetNextSibling())
            ids.push_back(c->GetContour()->GetId());
        return ids;
    };
    kdContourTree tree(&group, false, false, 0.001, nullptr);
    // From (500, 500) the square with id 1 would be nearest. The expected 2, 3, 1 arises only from
    // the frame's start (0, 0), with squared distances 6500, 200 and 1700 for ids 1, 2 and 3.
    EXPECT_TRUE(tree.OrderChildrenForMachining(kdSequencingOptions{0}, gePoint3(500, 500, 7)));
    EXPECT_EQ(children(tree), (std::vector<int32_t>{2, 3, 1}));
    EXPECT_EQ(g_script.start.point.x, 0.0f); // the frame's start
    EXPECT_EQ(g_script.start.point.z, 7.0f); // z inherited

    // Keeping the order: records by group position; a failure then still relinks by position.
    for (Script::Mode mode : {Script::Reverse, Script::Fail}) {
        // The children stand at 2, 3, 1 on entry. Reversing the group positions 1, 2, 3 gives 3,
        // 2, 1, while reversing the child order would give 1, 3, 2. The failing pass then restores
        // 1, 2, 3.
        g_script.mode = mode;
        EXPECT_TRUE(
            tree.OrderChildrenForMachining(kdSequencingOptions{kdSequencingOptions::KeepOrder}, gePoint3(0, 0, 0)));
        EXPECT_EQ(children(tree),
                  mode == Script::Fail ? (std::vector<int32_t>{1, 2, 3}) : (std::vector<int32_t>{3, 2, 1}));
    }
    // Without that option the records come in child order, and a failure leaves the children.
    g_script.mode = Script::Reverse;
    EXPECT_TRUE(tree.OrderChildrenForMachining(kdSequencingOptions{0}, gePoint3(0, 0, 0)));
    EXPECT_EQ(children(tree), (std::vector<int32_t>{3, 2, 1}));
    // The call still returns true on a failure, so only the unchanged 3, 2, 1 tells this case from
    // the relinking to 1, 2, 3 above.
    g_script.mode = Script::Fail;
    EXPECT_TRUE(tree.OrderChildrenForMachining(kdSequencingOptions{0}, gePoint3(0, 0, 0)));
    EXPECT_EQ(children(tree), (std::vector<int32_t>{3, 2, 1}));
}

// Id 1 lies right at the start point and id 0 is 20 away, yet the order stays 0, 1: the default
// does not weigh distances.
TEST(kdOrderOptimiser, DefaultKeepsTheGivenOrder)
{
    kdContourGroup group(true);
    group.AddContour(Unit(20, 0, 0));
    group.AddContour(Unit(0, 0, 1));
    EXPECT_TRUE(group.OrderForMachining(kdSequencingOptions(), gePoint3(0, 0, 0)));
    EXPECT_EQ(Ids(group), (std::vector<int32_t>{0, 1}));
    // With the keep-order option a tree's children come in their group order.
    kdContourGroup nested(true);
    nested.AddContour(Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}));
    // The larger square comes first in the group but is nested after the smaller one.
    nested.AddContour(Polyline({{10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}}));
    // The id tells this square from the unit square with id 1 when the children are read back.
    nested.LastContour()->SetId(2);
    nested.AddContour(Unit(50, 10, 1));
    kdContourTree tree(&nested, false, false, 0.001, nullptr);
    EXPECT_TRUE(tree.OrderChildrenForMachining(kdSequencingOptions{kdSequencingOptions::KeepOrder}, gePoint3(0, 0, 0)));
    const kdContourTreeNode* first = tree.GetRoot()->GetFirstChild()->GetFirstChild();
    ASSERT_TRUE(first && first->GetNextSibling());
    EXPECT_EQ(first->GetContour()->GetId(), 2);
    EXPECT_EQ(first->GetNextSibling()->GetContour()->GetId(), 1);
}
