// Relief: the component model's height grid (cmMeshModel) for scripts, with the two global
// functions of the no-data height. Cells outside the grid are refused: Get answers the no-data
// height, Set does nothing and SetLowest answers false.
#include <cstdio>
#include <memory>
#include <string>

#include <luabind/adopt_policy.hpp>
#include <luabind/luabind.hpp>
#include <luabind/out_value_policy.hpp>

#include "components/cmCombineMode.h"
#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/AppJobUnits.h"
#include "scripting/luaScripting.h"
#include "scripting/luaValueTypes.h"

namespace {

double GetTransparentHeight() { return utFloatGrid::NoValue; }
// The comparison is exact, without a tolerance: a height that is merely close to the no-data value
// counts as a real one.
bool IsTransparentHeight(double height) { return height == utFloatGrid::NoValue; }

// Scripts read this as the property Error, so relief.Error is true for a relief without heights.
bool HasNoHeights(const cmMeshModel& relief) { return relief.IsEmpty(); }
float Thickness(const cmMeshModel& relief) { return relief.GetThickness(); }
float SurfaceZ(const cmMeshModel& relief) { return relief.GetSurfaceZ(); }

// The last argument has no effect, but luabind matches calls by their arguments, so a script must
// still pass it: relief:Reset(0, true) works and relief:Reset(0) finds no match.
void Reset(cmMeshModel& relief, float value, bool) { relief.Reset(value); }

void Set(cmMeshModel& relief, int column, int row, float value)
{
    // The empty test comes first, so that the position is only looked up in a relief that has
    // heights. SetLowest and Get keep the same order.
    if (!relief.IsEmpty() && relief.PointIsOnModel(column, row))
        relief.SetHeight(column, row, value);
}

bool SetLowest(cmMeshModel& relief, int column, int row, float value)
{
    // False therefore has two meanings: the cell was refused here, or the model's own SetLowest
    // answered false.
    return !relief.IsEmpty() && relief.PointIsOnModel(column, row) && relief.SetLowest(column, row, value);
}

float Get(const cmMeshModel& relief, int column, int row)
{
    // An outside cell and a cell holding no data give the same answer; a script that must tell
    // them apart asks PointIsOnModel.
    return !relief.IsEmpty() && relief.PointIsOnModel(column, row) ? relief.Get(column, row) : utFloatGrid::NoValue;
}

// The two references become extra results in Lua through the pure_out_value policies below, where
// _1 is the relief, _2 the minimum and _3 the maximum. A script passes no arguments and writes:
// local ok, low, high = relief:GetMinMaxZ().
bool MinMaxZ(cmMeshModel& relief, float& minimum, float& maximum) { return relief.GetMinMaxZ(minimum, maximum); }
bool TrueMinMaxZ(const cmMeshModel& relief, float& minimum, float& maximum)
{
    return relief.GetTrueMinMaxZ(minimum, maximum);
}

bool CombineReliefs(cmMeshModel& relief, const cmMeshModel* other, int mode)
{
    // The number goes through the cast unchanged, so the constants of CombineMode must keep the
    // values of cmCombineMode; MergeLowest, for one, arrives as 3. A nil relief from the script
    // arrives as a null pointer.
    return relief.CombineReliefs(other, static_cast<cmCombineMode>(mode));
}

cmMeshModel* CreateSlice(cmMeshModel& relief, float bottom, float top, bool transparent)
{
    // release gives up ownership, and adopt(result) in the registration makes Lua the new owner,
    // which deletes the relief when it is collected. Without adopt nobody would delete it; without
    // release it would be gone before the script saw it. A null result reaches the script as nil.
    return relief.CreateSlice(bottom, top, transparent).release();
}

cmMeshModel* CreateSectionCopy(const cmMeshModel& relief, int firstColumn, int firstRow, int lastColumn, int lastRow)
{
    // The same handover as in CreateSlice, and it depends on its own adopt(result) in the same
    // way.
    return relief.CreateSectionCopy(firstColumn, firstRow, lastColumn, lastRow).release();
}

std::string ReliefText(const cmMeshModel& relief)
{
    char text[256];
    // snprintf cuts the text at 255 characters and still terminates it. A grid of 200 by 100 cells
    // measuring 50 by 25 in a unit named mm gives "Relief: 200 by 100 pixels, 50.000000 by
    // 25.000000 mm."
    std::snprintf(text, sizeof text, "Relief: %d by %d pixels, %f by %f %s.", relief.GetColumns(), relief.GetRows(),
                  static_cast<double>(relief.GetRealWidth()), static_cast<double>(relief.GetRealHeight()),
                  GetUnitsName().c_str());
    return luaTextOut(text);
}

} // namespace

bool RegisterReliefBinding(lua_State* state)
{
    if (!state)
        return false;
    using namespace luabind;
    // The two functions outside the class become globals, so IsTransparent(height) tests one
    // height while relief.IsTransparent asks the model about the whole relief. Set, SetLowest and
    // Get are bound to the functions above, not to the model's members, because those carry the
    // bounds check. The properties have no setter and are read-only to scripts. The second
    // constructor takes a geBox2, which scripts can make because the host registers the value
    // types too. The cast on GetInterpolated picks the overload that takes two doubles.
    module(state)[(def("GetTransparentHeight", &GetTransparentHeight), def("IsTransparent", &IsTransparentHeight),
                   class_<cmMeshModel>("Relief")
                       .def(constructor<int, int, double, double>())
                       .def(constructor<const geBox2&, float>())
                       .property("Error", &HasNoHeights)
                       .property("PixelWidth", &cmMeshModel::GetColumns)
                       .property("PixelHeight", &cmMeshModel::GetRows)
                       .property("RealWidth", &cmMeshModel::GetRealWidth)
                       .property("RealHeight", &cmMeshModel::GetRealHeight)
                       .property("XPixelSize", &cmMeshModel::GetCellSizeX)
                       .property("YPixelSize", &cmMeshModel::GetCellSizeY)
                       .property("Thickness", &Thickness)
                       .property("SurfaceZ", &SurfaceZ)
                       .property("Volume", &cmMeshModel::GetVolume)
                       .property("IsTransparent", &cmMeshModel::IsTransparent)
                       .def("Reset", &Reset)
                       .def("MakeValuesTransparent", &cmMeshModel::MakeValuesTransparent)
                       .def("ReplaceTransparentValues", &cmMeshModel::ReplaceTransparentValues)
                       .def("PointIsOnModel", &cmMeshModel::PointIsOnModel)
                       .def("Set", &Set)
                       .def("SetLowest", &SetLowest)
                       .def("Get", &Get)
                       .def("GetInterpolated",
                            static_cast<float (cmMeshModel::*)(double, double) const>(&cmMeshModel::GetInterpolated))
                       .def("GetMinMaxZ", &MinMaxZ, pure_out_value(_2) + pure_out_value(_3))
                       .def("GetTrueMinMaxZ", &TrueMinMaxZ, pure_out_value(_2) + pure_out_value(_3))
                       .def("Add", &cmMeshModel::Add)
                       .def("Subtract", &cmMeshModel::Subtract)
                       .def("Multiply", &cmMeshModel::Multiply)
                       .def("MergeHeighest", &cmMeshModel::MergeHeighest)
                       .def("MergeLowest", &cmMeshModel::MergeLowest)
                       .def("CombineReliefs", &CombineReliefs)
                       .def("BlendBetweenReliefs", &cmMeshModel::BlendBetweenReliefs)
                       .def("FlipX", &cmMeshModel::FlipX)
                       .def("FlipY", &cmMeshModel::FlipY)
                       .def("TransposeXY", &cmMeshModel::TransposeXY)
                       .def("RotateClockwise90", &cmMeshModel::RotateClockwise90)
                       .def("RotateCounterClockwise90", &cmMeshModel::RotateCounterClockwise90)
                       .def("RenderTriangle", &cmMeshModel::RenderTriangle)
                       .def("CreateSlice", &CreateSlice, adopt(result))
                       .def("ColumnIsTransparent", &cmMeshModel::ColumnIsTransparent)
                       .def("RowIsTransparent", &cmMeshModel::RowIsTransparent)
                       .def("CreateSectionCopy", &CreateSectionCopy, adopt(result))
                       .def("TiltRelief", &cmMeshModel::TiltRelief)
                       .def("__tostring", &ReliefText))];
    return true;
}
