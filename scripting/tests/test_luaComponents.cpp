// ComponentManager, Component and ComponentGroup from scripts, on a small job: two top-level
// components, "Dome" and "Base", and a group "Pair" holding a second "Dome" and a copy of "Base"
// that shares its master.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <luabind/luabind.hpp>

#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "components/KorvaneModelManager.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "document/KorvaneCadDoc.h"
#include "document/tests/ClipboardJob.h"
#include "scripting/tests/ScriptFixtures.h"

using scripttest::RunScript;

namespace {

// Builds the job anew for each case and hands its GUIDs to the scripts as globals. The host is
// declared after the job and so is destroyed before it: script objects still held by the state are
// released while the document is alive.
class ScriptJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals set at the end of SetUp go into this host's state, so nothing else is worth
        // doing without one.
        ASSERT_TRUE(host.IsReady());
        manager = job.document->GetModelManager();
        ASSERT_NE(job.AddComponent("Dome", 0, 0), nullptr);
        ASSERT_NE(job.AddComponent("Base", 20, 0), nullptr);
        ASSERT_NE(job.AddComponent("Dome", 40, 0), nullptr);
        std::vector<GUID> top;
        manager->GetChildIds(top, GUID::Null());
        // The indexes used from here on rely on exactly three children, in the order in which they
        // were added.
        ASSERT_EQ(top.size(), 3u);
        dome = top[0], base = top[1];
        // The copy of Base shares its master; then the second Dome and the copy form the group.
        std::unique_ptr<cmObjectNode> copy = manager->FindNodeById(base)->Clone();
        // Read before the move below, which leaves the local pointer empty.
        baseCopy = copy->GetId();
        ASSERT_TRUE(manager->AddNode(std::move(copy), true, GUID::Null()));
        manager->CreatePreviewObject(manager->FindNodeById(baseCopy), job.document.get(), GUID::Null());
        // Grouping takes both nodes off the top level, which then holds dome, base and pair in
        // that order. The group's own order follows this list: the second Dome is its head and the
        // copy of Base its tail.
        cmGroupNode* group = manager->GroupComponentsWithIds({top[2], baseCopy}, nullptr, false, 0);
        ASSERT_NE(group, nullptr);
        pair = group->GetId();
        innerDome = top[2];
        manager->CreatePreviewObject(group, job.document.get(), GUID::Null());
        manager->UpdateBounds();
        Global("dome", dome);
        Global("base", base);
        Global("pair", pair);
        Global("baseCopy", baseCopy);
    }
    // The state lives as long as the host, so a name set here, or by a script without "local", is
    // there for each later Run of the same test.
    void Global(const char* name, const GUID& id) { luabind::globals(host.GetState())[name] = id; }
    size_t UndoCount() { return job.document->GetUndoManager().GetUndoCount(); }
    std::string Run(const std::string& script) { return RunScript(host, script); }

    clipboardtest::ClipboardJob job;
    luaGadgetHost host;
    KorvaneModelManager* manager = nullptr;
    // innerDome is not made a script global by SetUp; the one test that needs it sets it under the
    // name "inner".
    GUID dome, base, pair, baseCopy, innerDome;
};

} // namespace

// The methods that return ids give a null GUID here, those that return objects or lists give nil,
// and the yes-or-no ones give false. None of them raises a script error.
TEST(luaComponentManager, WithoutAJobEveryMethodGivesItsEmptyResult)
{
    luaGadgetHost host;
    // The relief is filled by Reset first, so that AddRelief has data to add and the missing job
    // is what makes it give a null id.
    EXPECT_EQ(RunScript(host, R"(
        local m = ComponentManager
        assert(m:GetTopLevelObjectIds() == nil and m:GetSelectedObjectIds(true) == nil)
        local r = Relief(10, 10, 10, 10)
        r:Reset(1, false)
        assert(m:AddRelief(r, CombineMode.Add, "Dome"):IsNil())
        assert(m:FindObjectIdWithName("Dome"):IsNil() and m:FindObjectWithId(GUID()) == nil)
        assert(m:CreateReliefFromCompositeModel() == nil and m:CloneObjectWithId(GUID(), true) == nil)
        m:UpdatePreviews()
        m:UpdateCompositeModel()
        assert(not m:ReplaceComponentRelief(GUID(), GUID()) and not m:SelectionCanBeGrouped())
    )"),
              "");
}

// Two refused calls come before the one that succeeds: a relief without data and an empty name
// both give a null id. The undo count rises by one over all three, so a refused call must leave no
// step behind.
TEST_F(ScriptJob, AddReliefAddsOneComponentWithOneUndoStep)
{
    const size_t before = UndoCount();
    // Cells 5 to 9 hold data both ways, which makes 5 by 5; with the margin of 2 on each side the
    // component's relief is 5 + 2 + 2 = 9 pixels wide and high.
    EXPECT_EQ(Run(R"(
        local m = ComponentManager
        local r = Relief(20, 20, 20, 20)
        assert(m:AddRelief(r, CombineMode.Add, "Empty"):IsNil())   -- every cell transparent
        for c = 5, 9 do for row = 5, 9 do r:Set(c, row, 2) end end
        assert(m:AddRelief(r, CombineMode.Add, ""):IsNil())
        added = m:AddRelief(r, CombineMode.Add, "Dome 2")
        assert(not added:IsNil())
        local ids = m:GetTopLevelObjectIds()
        assert(ids:Get(ids:Count() - 1) == added)
        assert(r:Get(5, 5) == 2)   -- the script keeps its relief
        local relief = m:FindObjectWithId(added):GetRelief()
        assert(relief.PixelWidth == 9 and relief.PixelHeight == 9)   -- 5 cells of data and 2 each side
    )"),
              "");
    ASSERT_EQ(UndoCount(), before + 1);
    // The newest undo state has the index count - 1.
    EXPECT_EQ(job.document->GetUndoManager().GetUndoState(UndoCount() - 1)->GetNameId(), 619);
}

// A script is not one transaction: an error ends the run, but the component added before it stays
// in the document together with its undo step.
TEST_F(ScriptJob, AFailingScriptKeepsWhatItDidBeforeTheError)
{
    const size_t before = UndoCount();
    const std::string error = Run(R"(
        local r = Relief(20, 20, 20, 20)
        r:Reset(1, false)
        ComponentManager:AddRelief(r, CombineMode.Add, "Kept")
        error("the gadget stops here")
    )");
    // The host's error text may carry more than the message, such as where the error arose, so the
    // test only looks for the message inside it.
    EXPECT_NE(error.find("the gadget stops here"), std::string::npos) << error;
    EXPECT_EQ(UndoCount(), before + 1);
    // A second run in the same host looks for the component, which also shows that the state can
    // still be used after a failed script.
    EXPECT_EQ(Run("assert(not ComponentManager:FindObjectIdWithName('Kept'):IsNil())"), "");
}

// The comparison is by exact case, so "dome" finds nothing, and an empty name gives a null id. The
// list has 3 entries, so Get(3) is one past the last and raises a script error, which pcall turns
// into false.
TEST_F(ScriptJob, NamesAreFoundExactlyAndOnlyAtTheTopLevel)
{
    EXPECT_EQ(Run(R"(
        local m = ComponentManager
        assert(m:FindObjectIdWithName("Dome") == dome)
        assert(m:FindObjectIdWithName("dome"):IsNil() and m:FindObjectIdWithName(""):IsNil())
        local ids = m:GetTopLevelObjectIds()
        assert(ids:Count() == 3 and ids:Get(0) == dome and ids:Get(1) == base and ids:Get(2) == pair)
        assert(not pcall(function() return ids:Get(3) end))
    )"),
              "");
    // The group's Dome is not found by name, though it is by id.
    luabind::globals(host.GetState())["inner"] = innerDome;
    // FindObjectWithId reaches into groups, while FindObjectIdWithName stops at the top level.
    EXPECT_EQ(Run("assert(ComponentManager:FindObjectWithId(inner) ~= nil)"), "");
}

// Grouping by a list of ids must not disturb what the user has selected. The selection holds the
// preview of pair, which takes no part in the grouping, and must hold that same object afterwards.
TEST_F(ScriptJob, GroupingByIdsLeavesTheUsersSelectionAsItWas)
{
    // The user has the group's preview selected; the previews grouped go, so it is one of another.
    kcCadObject* pair2d = job.document->GetLayers().FindObjectById(manager->FindNodeById(pair)->GetPreviewId());
    ASSERT_NE(pair2d, nullptr);
    job.document->ClearSelection();
    job.document->AddToSelection(pair2d);
    // "grouped" is deliberately a global: the ungrouping script at the end of the test is a
    // separate run and needs the id.
    EXPECT_EQ(Run(R"(
        local ids = luaUUID_List()
        ids:Add(dome)
        ids:Add(base)
        grouped = ComponentManager:GroupObjectsWithIds(ids)
        assert(not grouped:IsNil())
        assert(CastComponentToComponentGroup(ComponentManager:FindObjectWithId(grouped)).Count == 2)
    )"),
              "");
    ASSERT_EQ(job.document->GetSelection().GetCount(), 1);
    // Compares the pointer and not just the count, so a selection of some other object would fail.
    EXPECT_EQ(job.document->GetSelection().GetHead(), pair2d);
    // Ungrouping answers true for the new group and false for dome, which is a component and not a
    // group.
    EXPECT_EQ(
        Run("assert(ComponentManager:UnGroupObjectWithId(grouped) and not ComponentManager:UnGroupObjectWithId(dome))"),
        "");
}

// Base and its copy share one master, so its use count starts at 2. Replacing dome's relief makes
// it 3 and leaves dome's former master without a user; undo must bring that master back and return
// the counts to 1 and 2, and redo must repeat the replacement.
TEST_F(ScriptJob, ReplacingAReliefUndoesFromTheSavedMaster)
{
    // Dome is its master's only user: the replace takes that master out of the tree.
    cmInstanceNode* component = dynamic_cast<cmInstanceNode*>(manager->FindNodeById(dome));
    // Both ids are kept before the script runs, because the replacement changes the one that the
    // component reports. The component pointer itself is read again after undo and redo, so both
    // must keep the same node.
    const GUID ownMaster = component->GetMasterId();
    const GUID baseMaster = dynamic_cast<cmInstanceNode*>(manager->FindNodeById(base))->GetMasterId();
    // The two refused calls name the group, once as the target and once as the source: a group has
    // no relief to give or to take.
    EXPECT_EQ(Run(R"(
        assert(ComponentManager:ReplaceComponentRelief(dome, base))
        assert(not ComponentManager:ReplaceComponentRelief(pair, base))
        assert(not ComponentManager:ReplaceComponentRelief(dome, pair))
    )"),
              "");
    EXPECT_EQ(component->GetMasterId(), baseMaster);
    EXPECT_EQ(manager->GetMaster(ownMaster), nullptr);
    EXPECT_EQ(manager->GetMasterUseCount(baseMaster), 3);
    umUndoRedoManager& undo = job.document->GetUndoManager();
    ASSERT_TRUE(undo.Undo(job.document.get()));
    EXPECT_EQ(component->GetMasterId(), ownMaster);
    ASSERT_NE(manager->GetMaster(ownMaster), nullptr);
    EXPECT_EQ(manager->GetMasterUseCount(ownMaster), 1);
    EXPECT_EQ(manager->GetMasterUseCount(baseMaster), 2);
    // The master brought back must have its cells too, not just its id: cell (3, 3) has to hold a
    // height again.
    EXPECT_EQ(Run("assert(ComponentManager:FindObjectWithId(dome):GetRelief():Get(3, 3) ~= GetTransparentHeight())"),
              "");
    ASSERT_TRUE(undo.Redo(job.document.get()));
    EXPECT_EQ(component->GetMasterId(), baseMaster);
    EXPECT_EQ(manager->GetMaster(ownMaster), nullptr);
}

// With true as its second argument the call gives the clone a relief of its own, which a group
// cannot have; with false it clones the group with its two children under a new id.
TEST_F(ScriptJob, ClonesOfAGroupAndOfAnInstance)
{
    const size_t before = UndoCount();
    EXPECT_EQ(Run(R"(
        local m = ComponentManager
        assert(m:CloneObjectWithId(pair, true) == nil)   -- a group has no relief of its own
        local group = CastComponentToComponentGroup(m:CloneObjectWithId(pair, false))
        assert(group ~= nil and group.Count == 2 and group.Id ~= pair)
        local own = m:CloneObjectWithId(dome, true)
        assert(own ~= nil and own:GetRelief() ~= m:FindObjectWithId(dome):GetRelief())
    )"),
              "");
    // Two of the three calls succeed and each leaves one undo step; the refused one leaves none.
    EXPECT_EQ(UndoCount(), before + 2);
    std::vector<GUID> top;
    manager->GetChildIds(top, GUID::Null());
    // Three from SetUp and two clones, all at the top level.
    EXPECT_EQ(top.size(), 5u);
}

// A walk starts at the head position; GetNext returns the child there and the position after it,
// and the position past the tail arrives as nil, which ends the loop. GetPrev does the same
// towards the head. Positions are bound to their group: index 9 in a group of 2 is refused, and so
// is the original's head position when given to its clone.
TEST_F(ScriptJob, GroupsAreWalkedByPositions)
{
    EXPECT_EQ(Run(R"(
        local group = CastComponentToComponentGroup(ComponentManager:FindObjectWithId(pair))
        assert(group.GetCount == 2 and group.Count == 2 and not group.IsEmpty)
        assert(CastComponentToComponentGroup(ComponentManager:FindObjectWithId(dome)) == nil)
        local seen, pos = {}, group:GetHeadPosition()
        while pos do
            local child
            child, pos = group:GetNext(pos)
            seen[#seen + 1] = child
        end
        assert(#seen == 2 and seen[2].Id == baseCopy and seen[1].Id == group:GetHead().Id)
        local tail = group:GetTailPosition()
        assert(group:GetAt(tail).Id == baseCopy)
        local prev, before = group:GetPrev(tail)
        assert(prev.Id == baseCopy and group:GetAt(before).Id == seen[1].Id)
        -- A position from elsewhere, or made up, is a script error, never a crash.
        assert(not pcall(function() return group:GetNext("nonsense") end))
        assert(not pcall(function() return group:GetAt(tostring(pair) .. "#9") end))
        local other = CastComponentToComponentGroup(ComponentManager:CloneObjectWithId(pair, false))
        assert(not pcall(function() return other:GetAt(group:GetHeadPosition()) end))
        assert(seen[1]:GetRelief() ~= nil and group:GetRelief() == nil)
        assert(tostring(group) == "ObjectNode:" and tostring(seen[1]) == "ObjectNode:")
    )"),
              "");
    // A group emptied of its children: GetHead raises an error to the script.
    cmGroupNode* group = dynamic_cast<cmGroupNode*>(manager->FindNodeById(pair));
    // The nodes are held here while the group is empty, so that the script sees a group without
    // children, whose head position is nil.
    auto children = group->TakeAllChildren();
    EXPECT_EQ(Run(R"(
        local group = CastComponentToComponentGroup(ComponentManager:FindObjectWithId(pair))
        assert(group.IsEmpty and group:GetHeadPosition() == nil)
        assert(not pcall(function() return group:GetHead() end))
    )"),
              "");
    // Moves the children back in their old order, so that the job ends with the tree it was built
    // with.
    for (auto& child : children)
        group->AddChild(std::move(child), true);
}

// Switching the tilt on is not enough for IsTilted, which also needs an angle. GetTiltData fills
// the two points passed to it and returns the angle. TiltWouldChange has a tolerance: against an
// angle of 20 a difference of 0.005 counts as no change and one of 0.02 as a change.
TEST_F(ScriptJob, TiltSettingsAndTheirChangeTest)
{
    EXPECT_EQ(Run(R"(
        local c = ComponentManager:FindObjectWithId(dome)
        c.UseTilt = true
        assert(c.UseTilt and not c.IsTilted)   -- no angle yet
        assert(c:SetTiltData(gePoint2(0, 0), gePoint2(10, 0), 20))
        assert(c.IsTilted)
        local p1, p2 = gePoint2(), gePoint2()
        local angle = c:GetTiltData(p1, p2)
        assert(angle == 20 and p2.x == 10 and p2.y == 0)
        assert(not c:TiltWouldChange(p1, p2, angle + 0.005, true))
        assert(c:TiltWouldChange(p1, p2, angle + 0.02, true))
        c.CombineMode = CombineMode.Subtract
        assert(c.CombineMode == 1)
    )"),
              "");
}
