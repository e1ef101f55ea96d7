/*
 * Exercises the model manager's operations on components (creating from a relief, naming,
 * grouping, ungrouping, deleting, baking, distorting, adding clipart, masked copying and clearing)
 * and checks the tree, the drawing and the undo list together. Tests share one fixture: components
 * go into the manager's tree, their previews into the layers of a test drawing, and the two are
 * linked by GUIDs that survive undo and redo. The typical path is to build a small tree, select
 * through the previews, run one operation, then compare names, previews and record numbers before
 * and after undoing. Message boxes are answered from a queue, so an answer has to be queued before
 * the call that asks.
 */
#include <gtest/gtest.h>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "components/ComponentPreviews.h"
#include "components/cmCellLanes.h"
#include "components/cmClipartData.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmDistortedInstanceNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmModelNode.h"
#include "components/cmTextureNode.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/DrawingFixtures.h"
#include "components/tests/GridFixtures.h"
#include "components/tests/JobFixtures.h"
#include "components/tests/NodeFixtures.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <typeinfo>
#include <utility>

namespace {

using gridtest::N;

using drawingtest::Drawing;

// Joins the manager inherited from the job fixture with a drawing of its own, which is made the
// active document for the length of a test. Undo records, selection and layers all live in that
// drawing, so a test can clear the history or the selection without touching the component tree.
class OperationsTest : public jobtest::JobTest {
protected:
    // The base fixture is set up first and the drawing becomes active last; TearDown goes the
    // other way round.
    void SetUp() override
    {
        JobTest::SetUp();
        // Expected names are built from these texts: 780 gives "Relief 1", 786 turns "N" into "N
        // grouped", 800 turns "C" into "C baked", and 558 names a group whose first member has no
        // name. Changing a text here changes what the tests must expect.
        SetStringTable({{780, "Relief %d"}, {558, "Group"}, {786, " grouped"}, {800, " baked"}, {556, "Model"}});
        drawingScope.emplace(&drawing);
    }
    void TearDown() override
    {
        // Records hold nodes of this tree, so they go first.
        drawing.undo.clear();
        // Selection and layers are emptied while the drawing is still the active document and the
        // manager still exists; the base fixture is torn down after that.
        drawing.selection.Clear();
        drawing.layers.DeleteAllLayers();
        drawingScope.reset();
        JobTest::TearDown();
    }

    // A top-level component over a box with its preview on the active layer.
    cmObjectNode* Add(const std::string& name, const geBox2& box = geBox2({12, 22}, {16, 26}),
                      cmCombineMode mode = cmCombineMode::Add, bool withPreview = true)
    {
        auto leaf = std::make_unique<nodetest::FlatLeaf>(2.0f, box);
        leaf->SetName(name);
        leaf->SetCombineMode(mode);
        // The raw pointer is taken before the move, since the manager owns the node from AddNode
        // on. It stays usable in a test as long as the tree or an undo record holds the node.
        cmObjectNode* node = leaf.get();
        EXPECT_TRUE(manager.AddNode(std::move(leaf), true, GUID::Null()));
        // Bounds are refreshed before the preview is made, so that the preview is created for a
        // component whose extent is already known to the tree.
        manager.UpdateBounds();
        // A preview made this way leaves no undo record: tests that add components like this and
        // then run one operation find that operation's records alone in the list. Without a
        // preview a component cannot be selected through the drawing.
        if (withPreview) {
            EXPECT_TRUE(manager.CreatePreviewObject(node, &drawing, GUID::Null()));
        }
        return node;
    }
    std::vector<std::string> TopNames() const { return jobtest::TopNames(manager); }
    // Looks the preview up by GUID in the layers on each call, so a null result means that no
    // object with that GUID is in the drawing at the moment, even though the node still carries
    // the GUID.
    kcCadObject* PreviewOf(const cmObjectNode* node) const
    {
        return drawing.layers.FindObjectById(node->GetPreviewId());
    }
    // The tree as an undo step must give it back: every node (members indented) with its GUID
    // and name, a top-level one with its preview GUID, and whether a preview in the drawing shows
    // it; then the number of objects in the drawing. (A member's preview GUID names an object
    // out of the drawing and may be stale.)
    std::vector<std::string> Shot() const
    {
        std::vector<std::string> lines;
        std::function<void(const cmGroupNode&, const std::string&)> walk = [&](const cmGroupNode& group,
                                                                               const std::string& indent) {
            // Positions in a group count from 1 and run up to and including GetCount().
            for (size_t i = 1; i <= group.GetCount(); ++i) {
                const cmObjectNode* node = group.GetAt(i);
                kcCadObject* object = PreviewOf(node);
                kcComponentPreview* preview = kcGetComponentPreview(object);
                // A preview found under the right GUID does not count as showing the node unless
                // it also points back at the node's own GUID. That catches a link restored in one
                // direction but not the other.
                const bool shows = preview && preview->GetComponentId() == node->GetId();
                std::string line = indent;
                line.append(node->GetName()).append(" ").append(node->GetId().ToString());
                // An empty indent marks the top level. Members leave their preview GUID out of the
                // line, so a stale one cannot make two otherwise equal shots differ.
                if (indent.empty())
                    line.append(" ").append(node->GetPreviewId().ToString());
                line.append(shows ? " shown" : " unshown");
                lines.push_back(line);
                if (const auto* inner = dynamic_cast<const cmGroupNode*>(node))
                    walk(*inner, indent + "  ");
            }
        };
        walk(manager.GetRoot(), "");
        // The object count catches previews left behind in the drawing that no node refers to,
        // which the walk over the tree would not see.
        lines.push_back(std::to_string(drawing.layers.GetObjectCount()) + " objects");
        return lines;
    }

    // Declared before the scope that points to it, so it outlives the scope even if a test ends
    // without a full TearDown.
    Drawing drawing;
    std::optional<testsupport::ScopedActiveCadDocument> drawingScope;
};

// A 10 x 10 relief with data over the inclusive cell range.
std::unique_ptr<cmMeshModel> Relief(int firstColumn, int lastColumn, int firstRow, int lastRow)
{
    auto grid = gridtest::MakeGrid(10, 10);
    // N marks a cell without data. The whole grid starts that way, so an inclusive range whose
    // last index is below its first, such as 0 .. -1, leaves a relief with no data at all.
    grid->Reset(N);
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c)
            grid->SetHeight(c, r, 1.0f);
    return grid;
}

} // namespace

// The section cut from a relief is the extent of its data with a margin of two cells a side. A
// side too close to the relief's edge gets no margin instead of a shortened one: data from column
// 1 does not become data from column 0. Data only one cell wide or high gives no component.
TEST_F(OperationsTest, ReliefDataIsWidenedByTwoCellsWhereThereIsRoom)
{
    struct Case {
        int firstColumn, lastColumn, firstRow, lastRow;
        int columns, rows; // of the component's grid; 0: no component
    } cases[] = {
        {2, 5, 2, 5, 8, 8}, // both sides widened to 0 .. 7
        {1, 5, 2, 5, 7, 8}, // data from column 1 keeps column 1
        {2, 7, 2, 6, 8, 9}, // last column = columns - 3 is not widened; row 6 = rows - 4 ends at 8
        {3, 6, 4, 4, 0, 0}, // a single row
        {3, 3, 2, 6, 0, 0}, // a single column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstColumn << ".." << c.lastColumn << " x " << c.firstRow << ".."
                                        << c.lastRow);
        auto relief = Relief(c.firstColumn, c.lastColumn, c.firstRow, c.lastRow);
        cmInstanceNode* node =
            manager.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "R", false, nullptr, false, false);
        if (c.columns == 0) {
            EXPECT_FALSE(node);
            continue;
        }
        ASSERT_TRUE(node);
        const cmMeshModel* grid = node->GetMaster()->GetMeshModel();
        EXPECT_EQ(grid->GetColumns(), c.columns);
        EXPECT_EQ(grid->GetRows(), c.rows);
    }
    // Both loops of the helper run zero times for this range, so the relief holds nothing but N
    // and no component can be made.
    auto empty = Relief(0, -1, 0, -1);
    EXPECT_FALSE(
        manager.AddComponentFromRelief(empty.get(), cmCombineMode::Add, true, "E", false, nullptr, false, false));
}

TEST_F(OperationsTest, AComponentsGridHoldsItsReliefsCellsAndTheirTrueRange)
{
    // The component's grid against its relief cell by cell, and its cached range against the
    // cells' own (a positive lowest height is cached as it is, where a fresh scan reports 0).
    struct Case {
        const char* what;
        float bottom;  // heights rise from here by 0.25 a column
        bool nan;      // one cell of data is NaN, repaired on the way
        bool goesAway; // the relief is handed over
        bool whole;    // data reaches every edge, so the section is the whole grid
    } cases[] = {
        {"a positive range", 1.5f, false, false, false}, {"a range from 0", 0.0f, false, false, false},
        {"a range below 0", -2.0f, false, false, false}, {"a NaN repaired", 1.5f, true, false, false},
        {"handed over", 1.5f, false, true, false},       {"handed over whole", 1.5f, false, true, true},
        {"copied whole", 1.5f, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Data over 3 .. 6 leaves room for the margin on each side of a 10-cell relief, so the
        // section runs from 1 to 8. Data over 0 .. 9 makes the section the whole grid.
        const int first = c.whole ? 0 : 3, last = c.whole ? 9 : 6;
        auto relief = Relief(first, last, first, last);
        for (int r = first; r <= last; ++r)
            for (int col = first; col <= last; ++col)
                relief->SetHeight(col, r, c.bottom + 0.25f * float(col - first) + 0.125f * float(r - first));
        if (c.nan)
            relief->SetHeight(first + 1, first + 1, std::nanf(""));
        // The expected cells are copied before the call, because in the handed-over cases the
        // relief no longer belongs to the test afterwards.
        std::vector<float> cells(relief->GetData(), relief->GetData() + relief->GetCellCount());
        // A NaN has to come out as a cell without data. For data from 3 this is cell (4, 4), index
        // 4 * 10 + 4 = 44.
        if (c.nan)
            cells[size_t(first + 1) * 10 + size_t(first + 1)] = N;
        // The lowest height lies in the first corner of the data and the highest in the last: from
        // 1.5 over 3 .. 6 that is 1.5 + 0.75 + 0.375 = 2.625. The NaN sits on neither corner, so
        // repairing it leaves the range alone. These steps are exact in binary, which allows
        // comparing without a tolerance.
        const float lowest = c.bottom, highest = c.bottom + 0.25f * float(last - first) + 0.125f * float(last - first);

        cmInstanceNode* node = c.goesAway ? manager.AddComponentFromRelief(std::move(relief), cmCombineMode::Add, true,
                                                                           "R", false, nullptr, false, false)
                                          : manager.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "R",
                                                                           false, nullptr, false, false);
        ASSERT_TRUE(node);
        cmMeshModel* grid = const_cast<cmMeshModel*>(node->GetMaster()->GetMeshModel());
        // The section starts two cells before the data, so its cell (0, 0) is the relief's cell
        // (1, 1) for data from 3. The width follows from the same margin: 4 columns of data plus 2
        // on each side is 8, or last - first + 5.
        const int offset = c.whole ? 0 : first - 2;
        ASSERT_EQ(grid->GetColumns(), c.whole ? 10 : last - first + 5);
        for (int r = 0; r < grid->GetRows(); ++r)
            for (int col = 0; col < grid->GetColumns(); ++col) {
                const float want = cells[size_t(r + offset) * 10 + size_t(col + offset)];
                // Comparing bytes rather than values also holds the margin and the repaired cell
                // to the exact bit pattern of N.
                ASSERT_EQ(std::memcmp(&want, grid->GetData() + size_t(r) * grid->GetColumns() + col, sizeof want), 0)
                    << col << ", " << r;
            }
        float low = 0.0f, high = 0.0f;
        // The range asked for here must match the true heights, including a lowest value above 0
        // such as 1.5, so the margin cells without data must not pull it down.
        ASSERT_TRUE(grid->GetMinMaxZ(low, high));
        EXPECT_EQ(low, lowest);
        EXPECT_EQ(high, highest);
    }
}

// The relief's data is 1 high, so over a height of 5 a subtracting component has to give 5 - 1 =
// 4.
TEST_F(OperationsTest, ASubtractComponentFromAReliefLowersWhatLiesBelow)
{
    auto relief = Relief(2, 5, 2, 5);
    cmInstanceNode* node =
        manager.AddComponentFromRelief(relief.get(), cmCombineMode::Subtract, true, "R", false, nullptr, false, false);
    ASSERT_TRUE(node);
    const gePoint2 inside = relief->CellToWorld(3, 3);
    // The height is asked for between BeginEvaluation and EndEvaluation, which bracket the query
    // on the node.
    node->BeginEvaluation();
    const float h = node->GetHeight(inside, 5.0f, nullptr, false, false, nullptr, 0, 0);
    node->EndEvaluation();
    EXPECT_NEAR(h, 4.0f, 1e-4);
}

// One record must cover the component and its preview together: undoing it takes both out, redoing
// brings both back under the same GUIDs. The test calls the record directly instead of going
// through the whole list.
TEST_F(OperationsTest, CreatedComponentHasALinkedPreviewAndUndoTakesBothOut)
{
    cmObjectNode* first = Add("A");
    Add("B");
    auto relief = Relief(2, 5, 2, 5);
    // Passing the first component as the place puts the new one right after it, between A and B,
    // and not at the tail.
    cmInstanceNode* node =
        manager.AddComponentFromRelief(relief.get(), cmCombineMode::Subtract, true, "R", false, first, true, true);
    ASSERT_TRUE(node);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"A", "R", "B"}));
    EXPECT_EQ(node->GetCombineMode(), cmCombineMode::Subtract);
    EXPECT_EQ(node->GetMaster()->GetName(), "R");
    EXPECT_EQ(manager.GetMasterUseCount(node->GetMasterId()), 1);
    auto* preview = dynamic_cast<kcCadModelPreview*>(PreviewOf(node));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetComponent(), node);
    EXPECT_EQ(drawing.UndoNames(), std::vector<int>{619});

    // Both GUIDs are read while the component is in the tree, since after undo they are the means
    // of looking for what must be gone.
    const GUID id = node->GetId(), previewId = preview->GetId();
    EXPECT_TRUE(drawing.undo.back()->Undo(nullptr));
    EXPECT_FALSE(manager.FindNodeById(id));
    EXPECT_FALSE(drawing.layers.FindObjectById(previewId));
    EXPECT_TRUE(drawing.undo.back()->Redo(nullptr));
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"A", "R", "B"}));
    ASSERT_TRUE(drawing.layers.FindObjectById(previewId));
}

// A generated name takes the lowest free number, so with 1 and 3 taken the answer is 2 and not 4.
// The search stops at 100 and then gives an empty string, which callers have to be ready for.
TEST_F(OperationsTest, NumberedNamesSkipTakenOnesAndRunOutAfterAHundred)
{
    EXPECT_EQ(manager.MakeUniqueComponentName(), "Relief 1");
    const geBox2 box({12, 22}, {16, 26});
    Add("Relief 1", box, cmCombineMode::Add, false);
    Add("Relief 3", box, cmCombineMode::Add, false);
    EXPECT_EQ(manager.MakeUniqueComponentName(), "Relief 2");
    EXPECT_TRUE(manager.FindTopComponentByName("Relief 3"));
    EXPECT_FALSE(manager.FindTopComponentByName("relief 3")); // case counts
    EXPECT_FALSE(manager.FindTopComponentByName(""));
    // Number 3 is skipped because it was added above; together with "Relief 1" this takes the
    // numbers 1 to 100 without a duplicate.
    for (int n = 2; n <= 100; ++n)
        if (n != 3)
            Add("Relief " + std::to_string(n), box, cmCombineMode::Add, false);
    EXPECT_EQ(manager.MakeUniqueComponentName(), "");
    // Running out of numbers does not prevent an instance from being made: it is simply left
    // without a name. A name given by the caller is used as it is.
    auto instance = manager.NewEmptyInstance("");
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->GetName(), "");
    EXPECT_EQ(manager.NewEmptyInstance("Mine")->GetName(), "Mine");
}

// The first member in tree order decides the group's name, mode and place. Its name gets the
// suffix unless it ends with it already, and an empty name falls back to the text for a group. A
// first member that merges passes its mode on, while one that subtracts gives an adding group.
TEST_F(OperationsTest, GroupNameModeAndPlace)
{
    struct Case {
        std::string first;
        cmCombineMode mode;
        bool keepPosition;
        std::string name;
        cmCombineMode groupMode;
        std::vector<std::string> order;
    } cases[] = {
        {"N", cmCombineMode::MergeHeighest, true, "N grouped", cmCombineMode::MergeHeighest, {"X", "N grouped", "Y"}},
        {"N grouped", cmCombineMode::Subtract, false, "N grouped", cmCombineMode::Add, {"X", "Y", "N grouped"}},
        {"", cmCombineMode::Add, true, "Group", cmCombineMode::Add, {"X", "Group", "Y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Each case starts from an empty tree, since the orders expected below list the complete
        // top level.
        manager.DeleteAll();
        Add("X");
        // The first member stands between X and Y and the second after Y, so the expected order
        // tells whether the group took the first member's place (X, group, Y) or went to the tail
        // (X, Y, group).
        cmObjectNode* a = Add(c.first, geBox2({12, 22}, {16, 26}), c.mode);
        Add("Y");
        cmObjectNode* b = Add("B");
        // Given out of order: the group follows the tree.
        cmGroupNode* group = manager.GroupComponentsWithIds({b->GetId(), a->GetId()}, nullptr, c.keepPosition,
                                                            KorvaneModelManager::TextGroupSuffix);
        ASSERT_TRUE(group);
        EXPECT_EQ(group->GetName(), c.name);
        EXPECT_EQ(group->GetCombineMode(), c.groupMode);
        EXPECT_EQ(TopNames(), c.order);
        ASSERT_EQ(group->GetCount(), 2u);
        EXPECT_EQ(group->GetAt(1), a);
        EXPECT_EQ(group->GetAt(2), b);
    }
}

// The list is changed in place: a component that is now a member of a group is removed and the
// rest is put in tree order. That call returns false, while a second call on the result, which has
// nothing to drop or move, returns true.
TEST_F(OperationsTest, SortingDropsComponentsInsideGroups)
{
    cmObjectNode* a = Add("A");
    cmObjectNode* b = Add("B");
    cmObjectNode* c = Add("C");
    // The GUID is listed below although its component is no longer at the top level; being found
    // somewhere in the tree is not enough to stay in the list.
    const GUID inner = a->GetId();
    manager.GroupComponentsWithIds({a->GetId()}, nullptr, true, KorvaneModelManager::TextGroupSuffix);
    std::vector<GUID> ids{c->GetId(), inner, b->GetId()};
    EXPECT_FALSE(manager.SortIdsInTreeOrder(ids));
    EXPECT_EQ(ids, (std::vector<GUID>{b->GetId(), c->GetId()}));
    EXPECT_TRUE(manager.SortIdsInTreeOrder(ids));
}

// Grouping exchanges the members' previews for a single one of the group, selects that one and
// leaves one record. Undo has to bring the old previews back under their old GUIDs and linked to
// the same nodes.
TEST_F(OperationsTest, GroupingTheSelectionSwapsPreviewsAndUndoRestoresThem)
{
    Add("X");
    cmObjectNode* a = Add("A");
    cmObjectNode* b = Add("B");
    const GUID previewA = a->GetPreviewId(), previewB = b->GetPreviewId();
    // Nothing is selected yet, and an empty selection cannot be grouped.
    EXPECT_FALSE(manager.CanGroupSelection());
    drawing.AddToSelection(PreviewOf(a));
    drawing.AddToSelection(PreviewOf(b));
    ASSERT_TRUE(manager.CanGroupSelection());
    cmGroupNode* group = manager.GroupSelectedComponents(KorvaneModelManager::TextGroupSuffix, true);
    ASSERT_TRUE(group);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"X", "A grouped"}));
    EXPECT_FALSE(drawing.layers.FindObjectById(previewA));
    ASSERT_EQ(drawing.selection.GetCount(), 1u);
    EXPECT_EQ(drawing.selection.GetHead(), PreviewOf(group));
    EXPECT_EQ(drawing.UndoNames(), std::vector<int>{605});

    const GUID groupPreview = group->GetPreviewId();
    // The group's preview is selected at this point and undo is about to take it out of the
    // drawing, so the selection lets go of it first.
    drawing.selection.Clear();
    drawing.UndoAll();
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"X", "A", "B"}));
    EXPECT_FALSE(drawing.layers.FindObjectById(groupPreview));
    auto* back = dynamic_cast<kcCadModelPreview*>(drawing.layers.FindObjectById(previewB));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetComponent(), b);
}

// Ungrouping works the group's own placement into its members, so they stay where the group showed
// them: shift and Z scale are carried over to each one. It runs once with a component before the
// group and once with the group at the head, where there is no neighbour to insert after.
TEST_F(OperationsTest, UngroupingPutsChildrenInTheGroupsPlaceWithItsPlacement)
{
    for (bool groupFirst : {false, true}) {
        SCOPED_TRACE(groupFirst);
        manager.DeleteAll();
        drawing.undo.clear();
        if (!groupFirst)
            Add("X");
        const geBox2 box({12, 22}, {16, 26});
        // The members start without previews, so the ones found after ungrouping must have been
        // made by it.
        cmObjectNode* a = Add("A", box, cmCombineMode::Add, false);
        cmObjectNode* b = Add("B", box, cmCombineMode::Add, false);
        cmObjectNode* c = Add("C", box, cmCombineMode::Add, false);
        Add("Y");
        b->SetZScale(2.0f);
        c->SetVisible(false);
        cmGroupNode* group = manager.GroupComponentsWithIds({a->GetId(), b->GetId(), c->GetId()}, nullptr, true,
                                                            KorvaneModelManager::TextGroupSuffix);
        ASSERT_TRUE(group);
        // Selection goes through drawing objects, so the group needs a preview before it can be
        // selected and ungrouped.
        kcCadObject* preview = manager.CreatePreviewObject(group, &drawing, GUID::Null());
        ASSERT_TRUE(preview);
        group->Transform(geMatrix3::translation(gePoint2(5, 0)), false);
        group->SetZScale(3.0f);
        drawing.AddToSelection(preview);
        ASSERT_TRUE(manager.CanUngroupSelection());

        ASSERT_TRUE(manager.UnGroupSelectedComponents());
        EXPECT_EQ(TopNames(), groupFirst ? (std::vector<std::string>{"A", "B", "C", "Y"})
                                         : (std::vector<std::string>{"X", "A", "B", "C", "Y"}));
        // The member's own scale and the group's multiply: 2 * 3 = 6. Undo must give the 2 back.
        EXPECT_FLOAT_EQ(b->GetZScale(), 6.0f);
        geBox2 bounds;
        geMatrix3 ancestors = geMatrix3::identity();
        ASSERT_TRUE(a->GetRealWorldBounds(bounds, ancestors));
        // The box starts at x = 12 and the group was moved by 5, so the member standing alone has
        // to start at 17. Ancestors are passed as identity, as the member is at the top level now.
        EXPECT_NEAR(bounds.min.x, 17.0, 1e-9);
        ASSERT_TRUE(PreviewOf(a));
        EXPECT_EQ(kcGetComponentPreview(PreviewOf(a))->GetComponent(), a);
        EXPECT_FALSE(PreviewOf(c)); // hidden children get none
        EXPECT_EQ(drawing.UndoNames(), std::vector<int>{606});

        drawing.UndoAll();
        EXPECT_EQ(TopNames(), groupFirst ? (std::vector<std::string>{"A grouped", "Y"})
                                         : (std::vector<std::string>{"X", "A grouped", "Y"}));
        EXPECT_FLOAT_EQ(b->GetZScale(), 2.0f);
        EXPECT_FALSE(PreviewOf(a));
    }
}

// Undo and redo are compared by complete shots of the tree and the drawing, which covers order,
// names, GUIDs and stray objects at once.
TEST_F(OperationsTest, GroupUndoAndRedoRepeatTreeNamesOrderAndPreviews)
{
    Add("X");
    cmObjectNode* a = Add("A");
    cmObjectNode* b = Add("B");
    Add("Y");
    // Selected in the opposite order to the tree; the group is still named after A, the first in
    // the tree.
    drawing.AddToSelection(PreviewOf(b));
    drawing.AddToSelection(PreviewOf(a));
    const std::vector<std::string> before = Shot();
    // Not keeping the place puts the group at the tail, so redo must not take the first
    // member's place.
    cmGroupNode* group = manager.GroupSelectedComponents(KorvaneModelManager::TextGroupSuffix, false);
    ASSERT_TRUE(group);
    drawing.selection.Clear();
    const std::vector<std::string> grouped = Shot();
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"X", "Y", "A grouped"}));
    // The vector records' measure: 16 for each preview GUID kept (two members and the group's),
    // and the group node's memory while the record holds it.
    umUndoRedoState* record = nullptr;
    // The history may hold other records next to the group's, so it is picked out by its type. The
    // pointer stays valid through undo and redo because the list keeps its records until it is
    // cleared.
    for (const auto& state : drawing.undo)
        if (dynamic_cast<umComponentGroupState*>(state.get()))
            record = state.get();
    ASSERT_TRUE(record);
    // That makes 32 + 48 = 80 bytes while the group is in the tree. After undo the record owns the
    // group node, so the node's memory is added; this is also why the group pointer may still be
    // used below.
    EXPECT_EQ(record->SizeInBytes(), 32 + 16 * 3);
    drawing.UndoAll();
    EXPECT_EQ(record->SizeInBytes(), 32 + 16 * 3 + int(group->GetMemorySize()));
    drawing.RedoAll();

    // The second round starts from what redo left, so state that drifts after one full cycle shows
    // up as well.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        drawing.UndoAll();
        EXPECT_EQ(Shot(), before);
        drawing.RedoAll();
        EXPECT_EQ(Shot(), grouped);
    }
}

TEST_F(OperationsTest, UngroupUndoAndRedoRepeatTreePlacementAndPreviews)
{
    Add("X");
    cmObjectNode* a = Add("A");
    cmObjectNode* b = Add("B");
    cmObjectNode* c = Add("C");
    Add("Y");
    for (cmObjectNode* member : {a, b, c})
        drawing.AddToSelection(PreviewOf(member));
    cmGroupNode* group = manager.GroupSelectedComponents(KorvaneModelManager::TextGroupSuffix, true);
    ASSERT_TRUE(group);
    // The grouping's record is dropped so that UndoAll takes back the ungrouping alone. Otherwise
    // it would go on to dissolve the group, and the shot could not match.
    drawing.undo.clear();
    drawing.selection.Clear();
    // Changed after grouping, so that ungrouping meets a hidden member and a group with a shift
    // and a scale of its own.
    c->SetVisible(false);
    group->Transform(geMatrix3::translation(gePoint2(5, 0)), false);
    group->SetZScale(3.0f);
    const std::vector<std::string> before = Shot();
    drawing.AddToSelection(PreviewOf(group));
    ASSERT_TRUE(manager.UnGroupSelectedComponents());
    const std::vector<std::string> ungrouped = Shot();
    // Returns -1 if the node has no bounds, which fails the comparison with 17 instead of leaving
    // an unset value to be compared.
    auto leftOfA = [&] {
        geBox2 bounds;
        geMatrix3 ancestors = geMatrix3::identity();
        return a->GetRealWorldBounds(bounds, ancestors) ? bounds.min.x : -1.0;
    };
    ASSERT_NEAR(leftOfA(), 17.0, 1e-9);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        drawing.UndoAll();
        EXPECT_EQ(Shot(), before);
        // Inside the group the member has its own scale of 1 again, with the 3 back on the group.
        // Redo multiplies once more to 3; a factor applied twice would show as 9.
        EXPECT_FLOAT_EQ(b->GetZScale(), 1.0f);
        drawing.RedoAll();
        EXPECT_EQ(Shot(), ungrouped);
        EXPECT_EQ(TopNames(), (std::vector<std::string>{"X", "A", "B", "C", "Y"}));
        EXPECT_NEAR(leftOfA(), 17.0, 1e-9);
        EXPECT_FLOAT_EQ(b->GetZScale(), 3.0f);
    }
}

// The records hold previews out of the drawing; dropping the history must not take their
// components with them.
TEST_F(OperationsTest, DroppingGroupRecordsLeavesTheirComponents)
{
    cmObjectNode* a = Add("A");
    cmObjectNode* b = Add("B");
    drawing.AddToSelection(PreviewOf(a));
    drawing.AddToSelection(PreviewOf(b));
    cmGroupNode* group = manager.GroupSelectedComponents(KorvaneModelManager::TextGroupSuffix, true);
    ASSERT_TRUE(group);
    // At this point the group's record is what holds the members' old previews, so clearing the
    // history destroys previews whose components are still in the tree.
    drawing.undo.clear();
    EXPECT_EQ(manager.FindNodeById(a->GetId()), a);
    EXPECT_EQ(group->GetCount(), 2u);

    drawing.selection.Clear();
    drawing.AddToSelection(PreviewOf(group));
    ASSERT_TRUE(manager.UnGroupSelectedComponents());
    drawing.UndoAll(); // the children's previews are held now
    drawing.undo.clear();
    EXPECT_EQ(manager.FindNodeById(b->GetId()), b);
    EXPECT_EQ(TopNames(), std::vector<std::string>{"A grouped"});
}

// With undo, deleted nodes and previews move into the records instead of being destroyed, so undo
// returns the very same objects. Given as B then A, the two still have to come back in the order
// A, B between X and Y.
TEST_F(OperationsTest, DeletingWithUndoKeepsTheNodesForUndo)
{
    Add("X");
    cmObjectNode* a = Add("A");
    cmObjectNode* b = Add("B");
    Add("Y");
    const GUID previewA = a->GetPreviewId();
    // One of the two is selected, so deleting also has to take its preview out of the selection.
    drawing.AddToSelection(PreviewOf(a));
    ASSERT_TRUE(manager.DeleteComponentsWithIds({b->GetId(), a->GetId()}, true));
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"X", "Y"}));
    EXPECT_FALSE(drawing.layers.FindObjectById(previewA));
    EXPECT_TRUE(drawing.selection.IsEmpty());
    // The sequence fixes both how many records the operation leaves and their order, which undo
    // depends on.
    EXPECT_EQ(drawing.UndoNames(), (std::vector<int>{616, 616, 309, 616}));

    drawing.UndoAll();
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"X", "A", "B", "Y"}));
    auto* preview = dynamic_cast<kcCadModelPreview*>(drawing.layers.FindObjectById(previewA));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetComponent(), a);
}

// Without undo nothing keeps the nodes, so they must leave the tree with their previews instead
// of staying behind as components that no object stands for.
TEST_F(OperationsTest, DeletingWithoutUndoLeavesNoOrphanComponents)
{
    auto relief = Relief(2, 5, 2, 5);
    cmInstanceNode* made =
        manager.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "R", false, nullptr, true, false);
    ASSERT_TRUE(made);
    cmObjectNode* other = Add("B");
    // The GUIDs are read beforehand, because the nodes must not be touched once they are deleted
    // without undo.
    const GUID masterId = made->GetMasterId(), previewId = made->GetPreviewId();
    ASSERT_TRUE(manager.DeleteComponentsWithIds({made->GetId(), other->GetId()}, false));
    EXPECT_TRUE(manager.IsEmpty());
    EXPECT_FALSE(drawing.layers.FindObjectById(previewId));
    EXPECT_EQ(drawing.layers.GetObjectCount(), 0u);
    // The count for a master the manager does not know is -999, which sets it apart from a known
    // master with a count of 0.
    EXPECT_EQ(manager.GetMasterUseCount(masterId), -999); // purged with its last use
    EXPECT_TRUE(drawing.undo.empty());
    // No component carries this GUID, so there is nothing to delete and the call reports failure.
    EXPECT_FALSE(manager.DeleteComponentWithId(masterId, false));
}

// A hidden component gives nothing to bake. The user is told once, and neither the tree nor the
// undo list changes.
TEST_F(OperationsTest, BakingHiddenComponentsReportsAndMakesNothing)
{
    cmObjectNode* a = Add("A");
    a->SetVisible(false);
    EXPECT_FALSE(manager.CreateBakedCopyOfComponents({a->GetId()}, true, true, false));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(manager.GetRoot().GetCount(), 1u);
    EXPECT_TRUE(drawing.undo.empty());
}

// Sources that fit in the block are baked through the manager's working relief, which must be left
// without data so that the next operation starts clear. With these flags the sources are replaced:
// the copy, named after the first one, stands in their place before E.
TEST_F(OperationsTest, BakedCopyInsideTheBlockUsesTheWorkingReliefAndLeavesItEmpty)
{
    cmObjectNode* a = Add("C", geBox2({12, 22}, {16, 26}));
    cmObjectNode* b = Add("D", geBox2({18, 22}, {24, 26}));
    Add("E");
    cmObjectNode* baked = manager.CreateBakedCopyOfComponents({a->GetId(), b->GetId()}, true, true, true);
    ASSERT_TRUE(baked);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"C baked", "E"}));
    ASSERT_TRUE(manager.GetWorkingRelief());
    EXPECT_TRUE(manager.GetWorkingRelief()->IsTransparent());
    const cmMeshModel* grid = static_cast<cmInstanceNode*>(baked)->GetMaster()->GetMeshModel();
    // Both sources' extent plus the widening, at the working cell size.
    const double cell = manager.GetWorkingRelief()->GetPixelSize();
    // The boxes reach from x = 12 to 24, so the data is 12 wide, with two margin cells on each
    // side giving 4 cells more. The tolerance of two cells allows for how the edges fall on the
    // grid.
    EXPECT_NEAR(grid->GetRealWidth(), 12.0 + 4 * cell, 2 * cell);
    // A record numbered 771 stands at both ends of the operation's records, with whatever baking
    // recorded between them.
    EXPECT_EQ(drawing.UndoNames().front(), 771);
    EXPECT_EQ(drawing.UndoNames().back(), 771);
    geBox2 bounds;
    geMatrix3 identity = geMatrix3::identity();
    ASSERT_TRUE(baked->GetRealWorldBounds(bounds, identity));
    EXPECT_LT(bounds.min.x, 12.0 + cell);
}

// The working relief ends with the block, so a component reaching past it needs a grid that covers
// its own extent. Cut at the block, the copy would end near 30 and not beyond 39. With these flags
// the source stays in the tree and the copy follows it.
TEST_F(OperationsTest, BakedCopyBeyondTheBlockGetsAGridOfItsOwn)
{
    cmObjectNode* a = Add("C", geBox2({25, 22}, {40, 26})); // the block ends at x = 30
    cmObjectNode* baked = manager.CreateBakedCopyOfComponent(a->GetId(), false, false, false);
    ASSERT_TRUE(baked);
    geBox2 bounds;
    geMatrix3 identity = geMatrix3::identity();
    ASSERT_TRUE(baked->GetRealWorldBounds(bounds, identity));
    EXPECT_GT(bounds.max.x, 39.0);
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"C", "C baked"}));
}

// A group has no grid of its own to edit, so it must be baked into one component first, and the
// user decides. Cancel gives null and leaves the group in the tree; agreeing replaces it with the
// baked instance, which is returned for editing.
TEST_F(OperationsTest, EditingAGroupAsksToBakeItFirst)
{
    cmObjectNode* a = Add("A");
    cmObjectNode* b = Add("B", geBox2({18, 22}, {24, 26}));
    cmGroupNode* group =
        manager.GroupComponentsWithIds({a->GetId(), b->GetId()}, nullptr, true, KorvaneModelManager::TextGroupSuffix);
    ASSERT_TRUE(manager.CreatePreviewObject(group, &drawing, GUID::Null()));
    const GUID id = group->GetId();

    testsupport::Messages().QueueAnswer(2); // Cancel
    EXPECT_FALSE(manager.GetEditableComponent(id, true));
    EXPECT_EQ(manager.FindNodeById(id), group);
    EXPECT_EQ(testsupport::Messages().Boxes().size(), 1u);

    testsupport::Messages().QueueAnswer(1);
    cmInstanceNode* editable = manager.GetEditableComponent(id, true);
    ASSERT_TRUE(editable);
    EXPECT_FALSE(manager.FindNodeById(id));
    EXPECT_EQ(TopNames(), std::vector<std::string>{"A grouped baked"});
    EXPECT_FALSE(manager.GetEditableComponent(a->GetId(), true)); // no longer in the tree
}

// Cells with data on the chosen side of the mask are copied and the others are left as they were
// in the target. Target, source and mask have to agree in size, otherwise the call returns false.
TEST_F(OperationsTest, MaskedHeightsCopyOnlyTheCellsOnTheChosenSide)
{
    // Nine columns make each mask row reach into a second byte. The first row holds the heights 1
    // to 9; in the second there is a height in the last cell alone.
    auto source = gridtest::MakeGrid(9, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, N, N, N, N, N, N, N, N, 5});
    utMonoBitmap mask;
    ASSERT_TRUE(InitMonoBitmap(mask, 9, 2));
    mask.Set(0, 0);
    mask.Set(8, 0); // second byte's most significant bit
    mask.Set(8, 1);
    for (bool inside : {true, false}) {
        auto target = gridtest::MakeGrid(9, 2);
        // Starting from 0 tells an untouched cell from a copied one, and also from N, which must
        // not be copied over.
        target->Reset(0.0f);
        bool leftOut = false;
        ASSERT_TRUE(KorvaneModelManager::CopyMaskedHeights(target.get(), source.get(), &mask, inside, leftOut));
        // Both sides leave heights behind: copying inside passes over 2 to 8 in the first row,
        // copying outside passes over the three marked cells.
        EXPECT_TRUE(leftOut);
        EXPECT_EQ(target->Get(0, 0), inside ? 1.0f : 0.0f);
        EXPECT_EQ(target->Get(8, 1), inside ? 5.0f : 0.0f);
        EXPECT_EQ(target->Get(1, 0), inside ? 0.0f : 2.0f);
        EXPECT_EQ(target->Get(1, 1), 0.0f); // no data in the source
    }
    // One column fewer than the source, and further down a mask with one row fewer: each mismatch
    // alone is enough to be refused.
    auto other = gridtest::MakeGrid(8, 2);
    bool leftOut = true;
    EXPECT_FALSE(KorvaneModelManager::CopyMaskedHeights(other.get(), source.get(), &mask, true, leftOut));
    utMonoBitmap small;
    InitMonoBitmap(small, 9, 1);
    auto target = gridtest::MakeGrid(9, 2);
    EXPECT_FALSE(KorvaneModelManager::CopyMaskedHeights(target.get(), source.get(), &small, true, leftOut));
}

TEST_F(OperationsTest, MaskedClearingMatchesTheCellByCellRule)
{
    // Widths about the mask's bytes and its 16-bit row padding, masks empty, full and mixed with
    // their padding bits set, and cells with heights, holes, NaN and -0: the bytewise clearing
    // against the rule taken a cell at a time. The check the clearing leaves behind must be what
    // a pass over the cleared cells finds.
    // Both builds of the clearing's loop: AVX2 (where the processor has it) and the baseline.
    std::mt19937 random(7);
    for (const bool wide : {true, false})
        for (int width : {1, 7, 8, 9, 15, 16, 17, 23, 70}) {
            for (int fill : {0, 1, 2, 3}) {
                for (bool outside : {true, false}) {
                    cmCellLanes::AllowWide(wide);
                    SCOPED_TRACE(testing::Message() << "width " << width << " mask " << fill << " outside " << outside
                                                    << (wide ? " wide" : " baseline"));
                    const int rows = 3;
                    utMonoBitmap mask;
                    ASSERT_TRUE(InitMonoBitmap(mask, width, rows));
                    // Whole bytes are filled, including the bits past the last column. With width
                    // 9 a row takes two bytes, and seven of its bits belong to no cell; they must
                    // influence neither the cells nor the results.
                    for (uint8_t& byte : mask.bits)
                        byte = fill == 0 ? 0x00 : fill == 1 ? 0xFF : uint8_t(random());
                    auto grid = gridtest::MakeGrid(width, rows);
                    for (int r = 0; r < rows; ++r)
                        for (int c = 0; c < width; ++c) {
                            // Mask 3 (random too) over cells without a NaN, whose check is kept.
                            const float kinds[] = {N, 1.5f, -0.0f, float(c + r), std::nanf("")};
                            // NaN is the last entry, so taking the remainder by 4 instead of 5
                            // keeps it out.
                            grid->SetHeight(c, r, kinds[random() % (fill == 3 ? 4 : 5)]);
                        }
                    std::vector<float> expected(grid->GetData(), grid->GetData() + grid->GetCellCount());
                    bool expectedChanged = false, expectedMarked = false;
                    for (int r = 0; r < rows; ++r)
                        for (int c = 0; c < width; ++c) {
                            float& cell = expected[size_t(r) * width + c];
                            // IsSet is asked for real cells alone, so a bit set in the padding
                            // does not count as a mark here, and the clearing must agree.
                            const bool marked = mask.IsSet(c, r);
                            expectedMarked = expectedMarked || marked;
                            // With outside set, marked cells are kept and unmarked ones cleared;
                            // otherwise the reverse. A cell already without data is not a change.
                            // A NaN compares unequal to N, so on the cleared side it is replaced
                            // and does count as one.
                            if (marked == outside || cell == N)
                                continue;
                            cell = N;
                            expectedChanged = true;
                        }

                    // Both flags start out wrong on purpose, so the comparison passes only if the
                    // call writes them in each case, also when nothing changed.
                    bool changed = !expectedChanged, marked = !expectedMarked;
                    ASSERT_TRUE(KorvaneModelManager::ClearMaskedHeights(grid.get(), &mask, outside, changed, marked));
                    EXPECT_EQ(changed, expectedChanged);
                    EXPECT_EQ(marked, expectedMarked);
                    // A comparison by bytes tells -0 from 0 and lets a kept NaN match itself,
                    // which comparing floats would not do. Going through as_const keeps this read
                    // to const access on the grid whose kept check is examined next.
                    EXPECT_EQ(
                        std::memcmp(std::as_const(*grid).GetData(), expected.data(), expected.size() * sizeof(float)),
                        0);
                    {
                        std::unique_ptr<cmMeshModel> fresh = std::as_const(*grid).Clone(true);
                        EXPECT_EQ(grid->IsTransparent(), fresh->IsTransparent());
                        // The same starting values on both sides mean that a range left unwritten
                        // by both still compares equal.
                        float lo = 1, hi = 1, freshLo = 1, freshHi = 1;
                        EXPECT_EQ(grid->GetTrueMinMaxZ(lo, hi), fresh->GetTrueMinMaxZ(freshLo, freshHi));
                        // Bits are compared because -0 and 0 are equal as floats, yet the kept
                        // range must have the same sign of zero as a fresh one.
                        EXPECT_EQ(std::bit_cast<uint32_t>(lo), std::bit_cast<uint32_t>(freshLo));
                        EXPECT_EQ(std::bit_cast<uint32_t>(hi), std::bit_cast<uint32_t>(freshHi));
                        cmCellRect data{-1, -1, -1, -1}, freshData{-1, -1, -1, -1};
                        bool found = false, freshFound = false;
                        EXPECT_EQ(grid->CheckValid(data, found), fresh->CheckValid(freshData, freshFound));
                        EXPECT_EQ(found, freshFound);
                        EXPECT_EQ(std::memcmp(&data, &freshData, sizeof data), 0);
                        EXPECT_EQ(grid->GetMinMaxZ(lo, hi), fresh->GetMinMaxZ(freshLo, freshHi));
                        EXPECT_EQ(std::bit_cast<uint32_t>(lo), std::bit_cast<uint32_t>(freshLo));
                        EXPECT_EQ(std::bit_cast<uint32_t>(hi), std::bit_cast<uint32_t>(freshHi));
                    }
                }
            }
        }
    // The choice of loop is a static setting that outlives this test, so the wide one is allowed
    // again for whatever runs afterwards.
    cmCellLanes::AllowWide(true);
    auto grid = gridtest::MakeGrid(9, 2);
    utMonoBitmap other;
    InitMonoBitmap(other, 9, 1);
    bool changed = false, marked = false;
    // A mask of another height and a missing mask are both refused with false.
    EXPECT_FALSE(KorvaneModelManager::ClearMaskedHeights(grid.get(), &other, true, changed, marked));
    EXPECT_FALSE(KorvaneModelManager::ClearMaskedHeights(grid.get(), nullptr, true, changed, marked));
}

// Each call selects the given component and fills up whatever lies between selected ones. With B
// selected, choosing D adds C, while A and E outside that span stay unselected.
TEST_F(OperationsTest, RangeSelectionFillsTheGapBetweenSelectedComponents)
{
    std::vector<cmObjectNode*> nodes;
    for (const char* name : {"A", "B", "C", "D", "E"})
        nodes.push_back(Add(name));
    manager.SelectComponentRange(nodes[1]->GetId());
    EXPECT_FALSE(nodes[2]->IsSelected()); // one alone selects nothing more
    manager.SelectComponentRange(nodes[3]->GetId());
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->IsSelected(), i >= 1 && i <= 3) << i;
}

// Clipart brings its own masters along. One whose GUID the tree knows already is not added again,
// but its uses are counted on the existing master; an unknown one joins with its own count.
TEST_F(OperationsTest, ClipartJoinsItsMastersToTheTreesAndCountsTheirUses)
{
    auto relief = Relief(2, 5, 2, 5);
    cmInstanceNode* existing =
        manager.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "R", false, nullptr, false, false);
    ASSERT_TRUE(existing);
    const GUID shared = existing->GetMasterId();

    // The second name wins if there is one, then the first, and with both empty the node keeps the
    // name it came with.
    struct Case {
        std::string name, name2, expected;
    } cases[] = {{"N", "M", "M"}, {"N", "", "N"}, {"", "", "pair"}};
    // The component made above is the first use, and each case adds the two instances in its
    // group: 3, 5 and then 7.
    int sharedUses = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        cmClipartData data;
        auto same = std::make_unique<cmModelNode>(Relief(0, 9, 0, 9), cmCombineMode::Add, "copy");
        same->SetId(shared); // the tree has this master already
        auto fresh = std::make_unique<cmModelNode>(Relief(0, 9, 0, 9), cmCombineMode::Add, "new");
        const GUID freshId = fresh->GetId();
        // release() gives up ownership, so from here the clipart data is responsible for the
        // master. The counts 2 and 1 match the instances put in the group below.
        ASSERT_TRUE(data.AddMasterModel(same.release(), 2));
        ASSERT_TRUE(data.AddMasterModel(fresh.release(), 1));
        auto* group = new cmGroupNode("pair");
        group->AddChild(std::make_unique<cmInstanceNode>(shared, nullptr, nullptr));
        group->AddChild(std::make_unique<cmInstanceNode>(shared, nullptr, nullptr));
        group->AddChild(std::make_unique<cmInstanceNode>(freshId, nullptr, nullptr));
        ASSERT_TRUE(data.AddNode(group));

        cmObjectNode* added =
            manager.AddComponentFromClipart(&data, c.name, cmCombineMode::MergeHeighest, false, c.name2, nullptr, true);
        // The node itself moves from the clipart into the tree, not a copy of it, which is why the
        // data has to be empty afterwards.
        ASSERT_EQ(added, group);
        sharedUses += 2;
        EXPECT_EQ(manager.GetRoot().GetHead(), group);
        EXPECT_EQ(group->GetName(), c.expected);
        EXPECT_EQ(group->GetCombineMode(), cmCombineMode::MergeHeighest);
        EXPECT_EQ(manager.GetMasterUseCount(shared), sharedUses);
        // The name is still that of the tree's own master, not "copy", so the duplicate from the
        // clipart did not replace it.
        EXPECT_EQ(manager.GetMaster(shared)->GetName(), "R");
        EXPECT_EQ(manager.GetMasterUseCount(freshId), 1);
        ASSERT_TRUE(PreviewOf(group));
        EXPECT_TRUE(data.IsEmpty());
    }
    cmClipartData empty;
    EXPECT_FALSE(manager.AddComponentFromClipart(&empty, "N", cmCombineMode::Add, true, "", nullptr, false));
}

// The source is replaced at its place by an instance with a distorter, and the distorter object in
// the drawing also serves as the new component's preview. Undo has to return the source under its
// old name and place.
TEST_F(OperationsTest, DistortingPutsADistortedInstanceAfterTheSource)
{
    auto relief = Relief(2, 5, 2, 5);
    cmInstanceNode* source =
        manager.AddComponentFromRelief(relief.get(), cmCombineMode::Add, true, "R", false, nullptr, true, true);
    ASSERT_TRUE(source);
    Add("B");
    // Creating the source left a record of its own; it is dropped so that the list below holds the
    // distortion's records and UndoAll stops with the source still in the tree.
    drawing.undo.clear();
    // The GUIDs for the new node and its distorter are chosen by the caller, so both can be looked
    // up without a pointer being returned.
    const GUID sourceId = source->GetId(), nodeId = GUID::Create(), distorterId = GUID::Create();
    ASSERT_TRUE(
        manager.DistortComponent(sourceId, GUID::Null(), nodeId, distorterId, true, true, nullptr, nullptr, true));
    auto* distorted = dynamic_cast<cmDistortedInstanceNode*>(manager.FindNodeById(nodeId));
    ASSERT_TRUE(distorted);
    EXPECT_FALSE(manager.FindNodeById(sourceId));
    EXPECT_EQ(manager.GetRoot().GetHead(), distorted);
    EXPECT_TRUE(distorted->IsSelected());
    kcCadObject* distorter = drawing.layers.FindObjectById(distorterId);
    ASSERT_TRUE(distorter);
    EXPECT_EQ(distorted->GetPreviewId(), distorterId);
    EXPECT_EQ(drawing.selection.GetHead(), distorter);
    EXPECT_EQ(drawing.UndoNames(), (std::vector<int>{770, 616, 616, 309, 616}));

    // The distorter is selected and undo takes it out of the drawing, so it leaves the selection
    // first.
    drawing.selection.Clear();
    drawing.UndoAll();
    EXPECT_FALSE(manager.FindNodeById(nodeId));
    EXPECT_EQ(TopNames(), (std::vector<std::string>{"R", "B"}));
}

// A group has to be baked before it can be distorted, so the user is asked. Cancel makes the call
// return false with the group in its place and no record written.
TEST_F(OperationsTest, DistortingAGroupAsksAndCancelLeavesEverything)
{
    cmObjectNode* a = Add("A");
    cmObjectNode* b = Add("B");
    cmGroupNode* group =
        manager.GroupComponentsWithIds({a->GetId(), b->GetId()}, nullptr, true, KorvaneModelManager::TextGroupSuffix);
    ASSERT_TRUE(group);
    testsupport::Messages().QueueAnswer(2);
    EXPECT_FALSE(manager.DistortComponent(group->GetId(), GUID::Null(), GUID::Null(), GUID::Null(), true, false,
                                          nullptr, nullptr, true));
    EXPECT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(TopNames(), std::vector<std::string>{"A grouped"});
    EXPECT_TRUE(drawing.undo.empty());
}

// A texture node has no grid to edit or distort: both ask to bake it first, Cancel changes
// nothing and OK puts a plain component with its heights in its place.
TEST_F(OperationsTest, TextureNodesAreBakedBeforeEditingOrDistorting)
{
    for (bool distort : {false, true}) {
        SCOPED_TRACE(distort);
        manager.DeleteAll();
        drawing.undo.clear();
        // Boxes shown in the first round would otherwise be counted in the second, where one is
        // expected again.
        testsupport::Messages().Clear();
        auto made = std::make_unique<cmTextureNode>(gridtest::MakeGrid(4, 4, std::vector<float>(16, 1.5f)),
                                                    geBox2({12, 22}, {18, 28}), cmCombineMode::Add, "T");
        made->SetReferencePoints({0, 0}, {0, 10}, {10, 0});
        // The tiler is built on the node while it is still held here, and its tiled grid is worked
        // out before the node takes it over as its mapper.
        auto tiler = std::make_unique<cmTextureTiler>(made.get());
        ASSERT_TRUE(tiler->BuildTiledGrid());
        made->SetMapper(std::move(tiler));
        cmObjectNode* texture = made.get();
        ASSERT_TRUE(manager.AddNode(std::move(made), true, GUID::Null()));
        manager.UpdateBounds();
        ASSERT_TRUE(manager.CreatePreviewObject(texture, &drawing, GUID::Null()));
        const GUID id = texture->GetId();
        // Brings both operations to one yes or no, so the steps for Cancel and OK below serve for
        // editing and distorting alike.
        auto run = [&] {
            return distort ? manager.DistortComponent(id, GUID::Null(), GUID::Null(), GUID::Null(), true, false,
                                                      nullptr, nullptr, true)
                           : manager.GetEditableComponent(id, false) != nullptr;
        };

        testsupport::Messages().QueueAnswer(2); // Cancel
        EXPECT_FALSE(run());
        EXPECT_EQ(testsupport::Messages().Boxes().size(), 1u);
        EXPECT_EQ(manager.FindNodeById(id), texture);
        EXPECT_TRUE(drawing.undo.empty());

        testsupport::Messages().QueueAnswer(1);
        ASSERT_TRUE(run());
        EXPECT_FALSE(manager.FindNodeById(id));
        ASSERT_EQ(manager.GetRoot().GetCount(), 1u);
        const cmObjectNode* top = manager.GetRoot().GetHead();
        EXPECT_EQ(dynamic_cast<const cmDistortedInstanceNode*>(top) != nullptr, distort);
        // The cast has to succeed in both rounds: a distorted component is an instance too, with a
        // master that carries the baked grid.
        auto* instance = dynamic_cast<const cmInstanceNode*>(top);
        ASSERT_TRUE(instance);
        const cmObjectNode* master = instance->GetMaster();
        ASSERT_TRUE(master && master->GetMeshModel());
        // (15, 25) is the middle of the node's box from (12, 22) to (18, 28), and the texture is
        // 1.5 high throughout, so the baked grid must give 1.5 there.
        EXPECT_NEAR(master->GetMeshModel()->GetInterpolated(15, 25), 1.5, 1e-4);
    }
}

// A relief passed as a raw pointer stays with the caller and is copied from, while one moved in
// may give up its own grid. Both ways must lead to components whose grids agree in type, sizes,
// origin, cells and range.
TEST_F(OperationsTest, AReliefThatGoesAwayGivesTheComponentACopysGrid)
{
    // A relief of this class over an awkward real size, so that the section's sizes are worked out
    // anew rather than kept; one case of each way the data can lie.
    auto make = [](bool border, bool hole, bool notANumber) {
        auto relief = std::make_unique<rlfDrawableRelief>(7, 5, 1.3, 0.9);
        relief->SetOrigin(-2.25f, 3.5f, 0.75f);
        // With a border, column 0 and row 4 are without data, leaving columns 1 to 6 and rows 0 to
        // 3, so the section is smaller than the relief. Without one the data reaches all edges.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 7; ++c)
                relief->SetHeight(c, r, border && (c == 0 || r == 4) ? N : 0.1f * float(c * 5 + r));
        if (hole)
            relief->SetHeight(3, 2, N);
        if (notANumber)
            relief->SetHeight(4, 1, std::nanf(""));
        return relief;
    };
    struct Case {
        const char* name;
        bool border, hole, notANumber;
    } cases[] = {
        {"whole", false, false, false},
        {"whole with a hole", false, true, false},
        {"whole, repaired", false, false, true},
        {"a border without data", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<rlfDrawableRelief> kept = make(c.border, c.hole, c.notANumber);
        cmInstanceNode* copied =
            manager.AddComponentFromRelief(kept.get(), cmCombineMode::Add, true, "C", false, nullptr, true, true);
        // A second relief with the same content is built for this call, since the one handed over
        // cannot be compared or used again afterwards.
        cmInstanceNode* taken = manager.AddComponentFromRelief(make(c.border, c.hole, c.notANumber), cmCombineMode::Add,
                                                               true, "T", false, nullptr, true, true);
        ASSERT_TRUE(copied);
        ASSERT_TRUE(taken);
        // An ASSERT inside the lambda leaves just the lambda, not the test. The grids are looked
        // up anew on each call, as the comparison is repeated after undo and redo.
        auto expectSame = [&] {
            ASSERT_TRUE(copied->GetMaster() && taken->GetMaster());
            cmMeshModel* a = copied->GetMaster()->GetMeshModel();
            cmMeshModel* b = taken->GetMaster()->GetMeshModel();
            ASSERT_NE(a, b);
            EXPECT_EQ(typeid(*a), typeid(*b));
            ASSERT_EQ(a->GetColumns(), b->GetColumns());
            ASSERT_EQ(a->GetRows(), b->GetRows());
            // Sizes are compared exactly on purpose: both ways must do the same arithmetic, and
            // with cells of an uneven size a different order of steps could differ in the last
            // bits.
            EXPECT_EQ(a->GetRealWidth(), b->GetRealWidth());
            EXPECT_EQ(a->GetRealHeight(), b->GetRealHeight());
            EXPECT_EQ(a->GetCellSizeX(), b->GetCellSizeX());
            EXPECT_EQ(a->GetCellSizeY(), b->GetCellSizeY());
            EXPECT_EQ(a->GetOriginX(), b->GetOriginX());
            EXPECT_EQ(a->GetOriginY(), b->GetOriginY());
            EXPECT_EQ(a->GetZBase(), b->GetZBase());
            EXPECT_EQ(std::memcmp(a->GetData(), b->GetData(), size_t(a->GetCellCount()) * sizeof(float)), 0);
            // The two pairs start with different values, so they cannot compare equal if neither
            // call writes them.
            float lowA = 0, highA = 0, lowB = 1, highB = 1;
            EXPECT_EQ(a->GetMinMaxZ(lowA, highA), b->GetMinMaxZ(lowB, highB));
            EXPECT_EQ(lowA, lowB);
            EXPECT_EQ(highA, highB);
        };
        expectSame();
        // Taken out and put back by undo and redo, the two stay alike.
        drawing.UndoAll();
        drawing.RedoAll();
        expectSame();
        // The two components leave the tree and then go with the dropped history, so the next case
        // starts without them.
        drawing.UndoAll();
        drawing.undo.clear();
    }
}
