// Component and ComponentGroup: the job's components as scripts borrow them (the tree keeps them),
// and the walk over a group's children by positions.
#include <string>

#include <luabind/luabind.hpp>
#include <luabind/out_value_policy.hpp>

#include "components/cmCombineMode.h"
#include "components/cmGroupNode.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"
#include "foundation/ge/gePoint.h"
#include "scripting/luaScripting.h"
#include "scripting/luaValueTypes.h"

namespace {

// These free functions take the node as their first parameter, so luabind can bind them as
// properties and methods of Component without the node classes knowing about Lua.
GUID Id(const cmObjectNode& node) { return node.GetId(); }
int GetCombineMode(const cmObjectNode& node) { return static_cast<int>(node.GetCombineMode()); }
// The mode crosses to Lua as a plain integer and is cast back as it stands, so a script must pass
// a number that is a cmCombineMode value, such as one it read from CombineMode.
void SetCombineMode(cmObjectNode& node, int mode) { node.SetCombineMode(static_cast<cmCombineMode>(mode)); }

// One missing coordinate is enough to make the whole point unset: x = 5 with y = geUnset gives
// false.
bool IsSet(const gePoint2& point) { return point.x != geUnset && point.y != geUnset; }

// Stricter than UseTilt: the switch must be on, both points set and the angle not zero. With
// UseTilt on, two set points and angle 0, UseTilt reads true but IsTilted reads false.
bool IsTilted(const cmObjectNode& node)
{
    gePoint2 first, second;
    double angle = 0;
    node.GetTiltData(first, second, &angle);
    return node.GetUseTilt() && IsSet(first) && IsSet(second) && angle != 0;
}
bool GetUseTilt(const cmObjectNode& node) { return node.GetUseTilt(); }
void SetUseTilt(cmObjectNode& node, bool use) { node.SetUseTilt(use); }

// The same test as IsTilted on the fade's data: a fade that is switched on with amount 0, or with
// either point unset, does not count as faded.
bool IsFaded(const cmObjectNode& node)
{
    gePoint2 first, second;
    double amount = 0;
    node.GetFadeData(first, second, &amount);
    return node.GetUseFade() && IsSet(first) && IsSet(second) && amount != 0;
}
bool GetUseFade(const cmObjectNode& node) { return node.GetUseFade(); }
void SetUseFade(cmObjectNode& node, bool use) { node.SetUseFade(use); }

// The matrix and the notify flag go to the node unchanged, and nothing is returned to the script.
void Transform(cmObjectNode& node, const geMatrix3& m, bool notify) { node.Transform(m, notify); }
void SetZOffset(cmObjectNode& node, float offset) { node.SetZOffset(offset); }
void SetZScale(cmObjectNode& node, float scale) { node.SetZScale(scale); }

// Takes the node as const, so a script can ask this before it calls SetTiltData. The use flag is
// part of the question here, while SetTiltData has no such parameter: the switch is set through
// UseTilt.
bool TiltWouldChange(const cmObjectNode& node, const gePoint2& first, const gePoint2& second, double angle, bool use)
{
    return node.TiltWouldChange(first, second, angle, use);
}
bool SetTiltData(cmObjectNode& node, const gePoint2& first, const gePoint2& second, double angle)
{
    // The node's own answer goes back to the script, so the meaning of true and false is decided
    // in cmObjectNode.
    return node.SetTiltData(first, second, angle);
}
// The points are the script's own, filled in place; the angle is the result.
double GetTiltData(const cmObjectNode& node, gePoint2& first, gePoint2& second)
{
    double angle = 0;
    node.GetTiltData(first, second, &angle);
    return angle;
}
bool FadeWouldChange(const cmObjectNode& node, const gePoint2& first, const gePoint2& second, double amount, bool use)
{
    return node.FadeWouldChange(first, second, amount, use);
}
bool SetFadeData(cmObjectNode& node, const gePoint2& first, const gePoint2& second, double amount)
{
    return node.SetFadeData(first, second, amount);
}
// Works as GetTiltData does: the script must pass two points it has already made, which are
// overwritten, and the amount comes back as the only result, since the binding sets no out-value
// policy here.
double GetFadeData(const cmObjectNode& node, gePoint2& first, gePoint2& second)
{
    double amount = 0;
    node.GetFadeData(first, second, &amount);
    return amount;
}

// An instance's master's grid; none for a group or a missing master.
cmMeshModel* GetRelief(cmObjectNode& node)
{
    // The cast on a pointer gives null for a node that is not an instance, and each later step
    // passes that null on, so a script gets nil and no error. The grid still belongs to the
    // master: the binding does not adopt it.
    const auto* instance = dynamic_cast<const cmInstanceNode*>(&node);
    cmObjectNode* master = instance ? instance->GetMaster() : nullptr;
    return master ? master->GetMeshModel() : nullptr;
}

std::string ComponentText(const cmObjectNode&) { return "ObjectNode:"; }

int Count(const cmGroupNode& group) { return static_cast<int>(group.GetCount()); }
bool IsEmpty(const cmGroupNode& group) { return group.IsEmpty(); }

// Stamps the position with the group's id, which is what lets Checked refuse a position that came
// from another group.
luaListPosition PositionIn(const cmGroupNode& group, size_t index)
{
    luaListPosition position;
    position.group = group.GetId();
    position.index = index;
    return position;
}

// The group's own position of a script's position, refused unless the group gave it out and it
// still names a child.
size_t Checked(const cmGroupNode& group, const luaListPosition& position)
{
    // In a group of 3 children, index 3 passes and index 4 is refused, as happens when children
    // were removed after the position was given out. The return below relies on luaScriptError not
    // coming back.
    if (position.IsEmpty() || position.group != group.GetId() || position.index > group.GetCount())
        luaScriptError("the position does not name a child of this group");
    return position.index;
}

// A walk starts from one of these two; after that the script passes the position it got from each
// GetNext or GetPrev to the following call.
luaListPosition GetHeadPosition(const cmGroupNode& group) { return PositionIn(group, group.GetHeadPosition()); }
luaListPosition GetTailPosition(const cmGroupNode& group) { return PositionIn(group, group.GetTailPosition()); }

// An empty group raises a script error rather than giving nil, so a script should test IsEmpty or
// Count first.
cmObjectNode* GetHead(const cmGroupNode& group)
{
    if (group.IsEmpty())
        luaScriptError("ComponentGroup:GetHead - the group is empty");
    return group.GetHead();
}

// Gives the child at position and, through next, the place after it. The binding marks the third
// parameter as a pure out value, so a script passes only the position and receives two results:
// the node, then the new position.
cmObjectNode* GetNext(const cmGroupNode& group, const luaListPosition& position, luaListPosition& next)
{
    // A local copy, so the script's own position object stays as it was and can be used again.
    cmGroupNode::Position at = Checked(group, position);
    cmObjectNode* node = group.GetNext(at);
    // The group's GetNext has moved at by now, so next has to be built after that call; built
    // earlier, it would name the same child again.
    next = PositionIn(group, at);
    return node;
}

// The mirror of GetNext for a walk from the tail: the child at position, and the place before it
// as the second result.
cmObjectNode* GetPrev(const cmGroupNode& group, const luaListPosition& position, luaListPosition& previous)
{
    cmGroupNode::Position at = Checked(group, position);
    cmObjectNode* node = group.GetPrev(at);
    previous = PositionIn(group, at);
    return node;
}

// Reads the child without moving, with the same check and the same script error as the two walking
// calls.
cmObjectNode* GetAt(const cmGroupNode& group, const luaListPosition& position)
{
    return group.GetAt(Checked(group, position));
}

// Gives nil for a component that is not a group, and also for nil itself, since dynamic_cast of a
// null pointer is null. Scripts use it to reach the group methods from a plain Component.
cmGroupNode* CastComponentToComponentGroup(cmObjectNode* node) { return dynamic_cast<cmGroupNode*>(node); }

} // namespace

bool RegisterComponentBindings(lua_State* state)
{
    if (!state)
        return false;
    using namespace luabind;
    // Component comes first because ComponentGroup names it as its base. IsTilted and IsFaded have
    // a getter only, so scripts cannot assign them. No function that returns a node or a mesh uses
    // the adopt policy: Lua never deletes what it gets here, and adding adopt would free objects
    // the tree still holds.
    module(state)[(class_<cmObjectNode, SerialObject>("Component")
                       .property("Id", &Id)
                       .property("CombineMode", &GetCombineMode, &SetCombineMode)
                       .property("IsTilted", &IsTilted)
                       .property("UseTilt", &GetUseTilt, &SetUseTilt)
                       .property("IsFaded", &IsFaded)
                       .property("UseFade", &GetUseFade, &SetUseFade)
                       .def("Transform", &Transform)
                       .def("SetZOffset", &SetZOffset)
                       .def("SetZScale", &SetZScale)
                       .def("TiltWouldChange", &TiltWouldChange)
                       .def("SetTiltData", &SetTiltData)
                       .def("GetTiltData", &GetTiltData)
                       .def("FadeWouldChange", &FadeWouldChange)
                       .def("SetFadeData", &SetFadeData)
                       .def("GetFadeData", &GetFadeData)
                       .def("GetRelief", &GetRelief)
                       .def("__tostring", &ComponentText),
                   class_<cmGroupNode, cmObjectNode>("ComponentGroup")
                       .property("GetCount", &Count)
                       .property("Count", &Count)
                       .property("IsEmpty", &IsEmpty)
                       .def("GetHeadPosition", &GetHeadPosition)
                       .def("GetTailPosition", &GetTailPosition)
                       .def("GetHead", &GetHead)
                       .def("GetNext", &GetNext, pure_out_value(_3))
                       .def("GetPrev", &GetPrev, pure_out_value(_3))
                       .def("GetAt", &GetAt),
                   def("CastComponentToComponentGroup", &CastComponentToComponentGroup))];
    return true;
}
