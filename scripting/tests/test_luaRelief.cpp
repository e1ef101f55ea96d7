// Relief from scripts: each case a short script that asserts what it expects.
#include <gtest/gtest.h>

#include <string>

#include "foundation/services/AppJobUnits.h"
#include "scripting/tests/ScriptFixtures.h"
#include "testsupport/AppScopes.h"

using scripttest::RunScript;

namespace {

// One row of the table below: the script passes when it runs to its end without an error, so each
// failed assert in it fails the case.
struct Case {
    // Shown when the case fails, since the scripts share one test.
    const char* name;
    const char* script;
};

// Some results worked out. Ranges: 16 cells of 1 by 1 at height 2, one of them then set to -3,
// give a volume of 15 * 2 - 3 = 27. Blending at 0.5: heights 2 and 4 give 3, a 2 in A alone gives
// 1, and a 4 in B alone gives 2, while 0.00001 halves to 0.000005 and the cell stays transparent.
// Slice: heights of 4 cut between 1 and 3 give 3 - 1 = 2. Box: a height of 3 at pixel size 1 is
// raised to the least grid of 10 pixels.
const Case kCases[] = {
    {"plain grid", R"(
        local r = Relief(4, 3, 0, 0)
        assert(not r.Error and r.PixelWidth == 4 and r.PixelHeight == 3)
        assert(r.XPixelSize == 1 and r.YPixelSize == 1 and r.RealWidth == 4 and r.RealHeight == 3)
        assert(r.IsTransparent and r.Thickness == 0 and r.SurfaceZ == 0 and r.Volume == 0)
        for c = 0, 3 do for row = 0, 2 do assert(r:Get(c, row) == GetTransparentHeight()) end end
        assert(IsTransparent(r:Get(1, 1)) and not IsTransparent(0))
    )"},
    {"from a box", R"(
        assert(Relief(geBox2(), 1).Error)
        assert(Relief(geBox2(gePoint2(0, 0), gePoint2(25, 3)), 0).Error)
        local r = Relief(geBox2(gePoint2(0, 0), gePoint2(25, 3)), 1)
        assert(r.PixelWidth == 25 and r.PixelHeight == 10 and r.RealHeight == 10 and r.YPixelSize == 1)
    )"},
    {"ranges", R"(
        local r = Relief(4, 4, 4, 4)
        local ok, low, high = r:GetMinMaxZ()
        assert(not ok and low == GetTransparentHeight() and high == GetTransparentHeight())
        r:Reset(2.0, true)
        ok, low, high = r:GetMinMaxZ()
        assert(ok and low == 0 and high == 2)
        r:Set(1, 1, -3)
        ok, low, high = r:GetTrueMinMaxZ()
        assert(ok and low == -3 and high == 2)
        assert(r.Volume == 15 * 2 - 3)
    )"},
    {"merges keep or fill no-data cells", R"(
        local r = Relief(3, 1, 3, 1)
        r:Set(0, 0, 1)
        r:Set(1, 0, 9)
        r:MergeHeighest(5, false, true)
        assert(r:Get(0, 0) == 5 and r:Get(1, 0) == 9 and IsTransparent(r:Get(2, 0)))
        r:MergeHeighest(5, false, false)
        assert(r:Get(2, 0) == 5)
        r:MergeLowest(4, false, true)
        assert(r:Get(0, 0) == 4 and r:Get(1, 0) == 4)
    )"},
    {"combining", R"(
        local a = Relief(2, 2, 2, 2)
        a:Reset(1, false)
        assert(a:CombineReliefs(Relief(3, 2, 3, 2), CombineMode.Add) == false and a:Get(0, 0) == 1)
        assert(a:CombineReliefs(a, 7) == true and a:Get(1, 1) == 1)
        local b = Relief(2, 2, 2, 2)
        b:Set(0, 0, 2)
        assert(a:CombineReliefs(b, CombineMode.Add))
        assert(a:Get(0, 0) == 3 and a:Get(1, 0) == 1)
        assert(a:CombineReliefs(b, CombineMode.Replace) and IsTransparent(a:Get(1, 0)))
    )"},
    {"blending with no-data cells", R"(
        local a, b, out = Relief(4, 1, 4, 1), Relief(4, 1, 4, 1), Relief(4, 1, 4, 1)
        a:Set(0, 0, 2)                    -- A only
        a:Set(1, 0, 2) b:Set(1, 0, 4)     -- both
                                          -- neither at 2
        b:Set(3, 0, 0.00001)              -- B only, too small once scaled
        assert(out:BlendBetweenReliefs(a, b, 0.5))
        assert(out:Get(0, 0) == 1 and out:Get(1, 0) == 3 and IsTransparent(out:Get(2, 0)))
        assert(IsTransparent(out:Get(3, 0)))
        b:Set(3, 0, 4)
        assert(out:BlendBetweenReliefs(a, b, 0.5) and out:Get(3, 0) == 2)
        assert(not out:BlendBetweenReliefs(a, Relief(3, 1, 3, 1), 0.5))
    )"},
    {"copies that are refused", R"(
        local r = Relief(6, 6, 6, 6)
        assert(r:CreateSectionCopy(0, 0, 0, 5) == nil)
        r:Reset(4, false)
        assert(r:CreateSlice(3, 3, true) == nil)
        local slice = r:CreateSlice(1, 3, true)
        assert(slice ~= nil and slice:Get(2, 2) == 2)
        local section = r:CreateSectionCopy(1, 1, 3, 4)
        assert(section.PixelWidth == 3 and section.PixelHeight == 4)
    )"},
    {"tilt beyond 80 degrees tilts by 80", R"(
        local function tilted(angle)
            local r = Relief(10, 1, 10, 1)
            r:Reset(0, false)
            assert(r:TiltRelief(gePoint3(0, 0, 0), gePoint2(1, 0), angle))
            return r:Get(9, 0)
        end
        assert(tilted(85) == tilted(80) and tilted(80) ~= tilted(70) and tilted(80) > 0)
        assert(not Relief(10, 1, 10, 1):TiltRelief(gePoint3(0, 0, 0), gePoint2(0, 0), 10))
    )"},
    {"a flat triangle fills the cells it covers", R"(
        local r = Relief(10, 10, 10, 10)
        assert(r:RenderTriangle(gePoint3(0, 0, 3), gePoint3(10, 0, 3), gePoint3(0, 10, 3), true))
        assert(r:Get(1, 1) == 3 and r:Get(8, 0) == 3 and IsTransparent(r:Get(8, 8)))
    )"},
    {"cells outside the grid are refused", R"(
        local r = Relief(2, 2, 2, 2)
        r:Reset(1, false)
        assert(IsTransparent(r:Get(2, 0)) and IsTransparent(r:Get(-1, 0)))
        r:Set(5, 5, 7)
        assert(r:SetLowest(-1, 0, 0) == false and r:SetLowest(0, 0, 0) == true and r:Get(0, 0) == 0)
        assert(not r:PointIsOnModel(2, 1) and r:PointIsOnModel(1, 1))
    )"},
    {"wrong arguments are script errors", R"(
        local r = Relief(2, 2, 2, 2)
        assert(not pcall(function() return r:Get("a", 1) end))
        assert(not pcall(function() return r:Get(1) end))
        assert(not pcall(function() return Relief("big") end))
        assert(not pcall(function() return r:CombineReliefs(5, 0) end))
    )"},
    {"more cells than memory gives", R"(
        local r = Relief(1000000, 1000000, 1, 1)
        assert(r.Error and IsTransparent(r:Get(0, 0)))
    )"},
};

} // namespace

// Runs the whole table in one host. That works because the scripts keep their variables local, so
// no case sees what another left behind; a new case should do the same.
TEST(luaRelief, Cases)
{
    luaGadgetHost host;
    // Stops here without a working state, as otherwise each case would fail for the same reason.
    ASSERT_TRUE(host.IsReady());
    // EXPECT and not ASSERT, so that one failing case does not hide the ones after it.
    for (const Case& c : kCases)
        EXPECT_EQ(RunScript(host, c.script), "") << c.name;
}

// The text gives the grid in pixels and then the real size with six decimals: 100 by 50 pixels
// over 200 by 100 units, so the second pair is the size of the whole relief and not of a pixel.
TEST(luaRelief, TextFormNamesTheJobsUnits)
{
    luaGadgetHost host;
    // Must be in place before GetUnitsName is called below and stay until the script has run, so
    // that the expected text and the script's text name the same unit.
    testsupport::ScopedUnits millimetres(true);
    // Takes the unit's name from the program instead of spelling it out, so the test does not
    // depend on how that name is written.
    const std::string expected = "Relief: 100 by 50 pixels, 200.000000 by 100.000000 " + GetUnitsName() + ".";
    // The expected text is pasted into the script between single quotes, so it must not contain
    // one itself. It is also the failure message, because the script's own error would only say
    // that an assertion failed.
    EXPECT_EQ(RunScript(host, "assert(tostring(Relief(100, 50, 200, 100)) == '" + expected + "')"), "") << expected;
}
