// The list of script classes, what a fresh state holds, ProgressBar and CombineMode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/params/luaClassRegistration.h"
#include "foundation/services/AppProgress.h"
#include "scripting/luaScripting.h"
#include "scripting/tests/ScriptFixtures.h"

using scripttest::RunScript;

// The five share one signature, so a single loop over their addresses covers them; a null state
// must give false and not a crash.
TEST(luaRegistrations, EachFunctionRefusesNoState)
{
    for (auto* function : {&RegisterProgressBarBinding, &RegisterCombineModeBinding, &RegisterReliefBinding,
                           &RegisterComponentManagerBinding, &RegisterComponentBindings})
        EXPECT_FALSE(function(nullptr));
}

// Walks the program-wide list from its head. Each new entry goes in front of the earlier ones, so
// the class registered last, "luaObjectNode", comes first.
TEST(luaRegistrations, TheListHoldsTheFiveInReverseOrderOfConstruction)
{
    RegisterScriptingClasses();
    RegisterScriptingClasses(); // a second call adds nothing
    std::vector<std::string> names;
    for (const luaClassRegistration* entry = luaClassRegistration::GetFirst(); entry; entry = entry->GetNext()) {
        names.push_back(entry->className);
        EXPECT_EQ(entry->number, 0);
    }
    // Comparing the whole list also catches duplicates from the second call and entries that do
    // not belong to the five.
    EXPECT_EQ(names, (std::vector<std::string>{"luaObjectNode", "luaModelManager", "luaMeshModel", "luaCombineMode",
                                               "luaProgressBar"}));
}

// Checks the globals both ways: each name in "ours" must exist, and each name in the state must be
// in "ours" or "standard". A new binding that adds a global therefore has to be entered here, or
// the test fails with "unexpected" and its name.
TEST(luaRegistrations, AFreshStateHoldsTheClassesAndGlobalsAndNoOthersOfOurs)
{
    // The host must be a new one, because a global left by an earlier script would count as
    // unexpected.
    luaGadgetHost host;
    ASSERT_TRUE(host.IsReady());
    // Every global that a standard Lua 5.2 state lacks is one of ours.
    EXPECT_EQ(RunScript(host, R"(
        local ours = { ProgressBar = 1, CombineMode = 1, GetTransparentHeight = 1, IsTransparent = 1, Relief = 1,
            ComponentManager = 1, Component = 1, ComponentGroup = 1, CastComponentToComponentGroup = 1,
            CObject = 1, gePoint2 = 1, gePoint3 = 1, geBox2 = 1, geMatrix3 = 1, GUID = 1, luaUUID_List = 1,
            IdentityMatrix = 1, TranslationMatrix = 1, RotationMatrix = 1, ScalingMatrix = 1, MatrixProduct = 1 }
        local standard = { _G = 1, _VERSION = 1, assert = 1, bit32 = 1, collectgarbage = 1, coroutine = 1,
            debug = 1, dofile = 1, error = 1, getmetatable = 1, io = 1, ipairs = 1, load = 1, loadfile = 1,
            loadstring = 1, math = 1, module = 1, next = 1, os = 1, package = 1, pairs = 1, pcall = 1, print = 1,
            rawequal = 1, rawget = 1, rawlen = 1, rawset = 1, require = 1, select = 1, setmetatable = 1,
            string = 1, table = 1, tonumber = 1, tostring = 1, type = 1, unpack = 1, xpcall = 1,
            class_info = 1, class_names = 1, class = 1, super = 1, property = 1 }
        for name in pairs(ours) do assert(_G[name] ~= nil, "missing " .. name) end
        for name in pairs(_G) do assert(ours[name] or standard[name], "unexpected " .. name) end
        assert(tostring(ComponentManager) == "ComponentManager:")
    )"),
              "");
}

// Scripts pass these values as plain numbers, so each must keep its value from -1 to 5.
// CombineMode only carries constants: calling it to make an object is a script error.
TEST(luaRegistrations, CombineModeCarriesTheComponentModelsNumbers)
{
    luaGadgetHost host;
    EXPECT_EQ(RunScript(host, R"(
        assert(CombineMode.Invalid == -1 and CombineMode.Add == 0 and CombineMode.Subtract == 1)
        assert(CombineMode.MergeHeighest == 2 and CombineMode.MergeLowest == 3)
        assert(CombineMode.Multiply == 4 and CombineMode.Replace == 5)
        assert(not pcall(function() return CombineMode() end))
    )"),
              "");
}

// Follows one bar through two runs of the same host: open and in use, then finished. While it is
// open the working count is one above idle.
TEST(luaProgressBar, OpensForwardsAndHoldsTheApplicationBusyUntilFinished)
{
    // Declared before the host so that it outlives it: a bar still held by the state closes its
    // window into the log when the host goes, and the log must still exist then.
    scripttest::ScopedRecordingWindows windows;
    luaGadgetHost host;
    // Later checks compare with this value, so the test does not depend on the count being 0 at
    // the start.
    const int idle = GetWorkingCount();
    // The bar is a global so that it outlives this run; a local one would be collected after the
    // script and its window closed.
    EXPECT_EQ(RunScript(host, R"(
        bar = ProgressBar("Domes", 5)
        assert(tostring(bar) == "ProgressBar")
        bar:SetPercentProgress(150)
        bar:SetPercentProgress(-5)
        bar:StepProgress()
        assert(bar:SetText("Second") == true)
        assert(ProgressBar.PINGPONG == 1 and ProgressBar.LINEAR == 0)
    )"),
              "");
    ASSERT_EQ(windows.log.windows.size(), 1u);
    // The reference stays valid because no further window is added to the log's vector in this
    // test.
    const auto& window = windows.log.windows[0];
    EXPECT_EQ(window.title, "Domes");
    EXPECT_TRUE(window.pingPong);                            // any mode but 0 bounces
    EXPECT_EQ(window.percents, (std::vector<int>{150, -5})); // the window clamps
    EXPECT_EQ(window.steps, 1);
    EXPECT_EQ(window.texts, std::vector<std::string>{"Second"});
    EXPECT_TRUE(window.open);
    EXPECT_EQ(GetWorkingCount(), idle + 1); // the global keeps it, and it is busy

    // The second Finished must not lower the count again. Calls on a finished bar raise no error,
    // and SetText still answers true although no window is left to show the text.
    EXPECT_EQ(RunScript(host, R"(
        bar:Finished()
        bar:Finished()
        assert(bar:SetText("After") == true)
        bar:SetPercentProgress(10)
        assert(tostring(bar) == "ProgressBar")
    )"),
              "");
    EXPECT_FALSE(window.open);
    EXPECT_EQ(window.texts.size(), 1u); // nothing shown after Finished
    EXPECT_EQ(window.percents.size(), 2u);
    EXPECT_EQ(GetWorkingCount(), idle); // lowered once
}

// A bar that is never finished by its script must still close its window and lower the count once
// it is collected.
TEST(luaProgressBar, ABarTheStateCollectsClosesAndLowersTheCount)
{
    scripttest::ScopedRecordingWindows windows;
    luaGadgetHost host;
    const int idle = GetWorkingCount();
    // Mode 0 is the linear one, so the window must not be asked to bounce.
    EXPECT_EQ(RunScript(host, "local bar = ProgressBar('Linear', 0)"), "");
    ASSERT_EQ(windows.log.windows.size(), 1u);
    EXPECT_FALSE(windows.log.windows[0].pingPong);
    // The host collects after the script: the local bar is gone, its window closed.
    EXPECT_FALSE(windows.log.windows[0].open);
    // Lowered without a call to Finished, by the collection alone.
    EXPECT_EQ(GetWorkingCount(), idle);
    // A script that fails with a bar open leaves nothing busy either.
    EXPECT_NE(RunScript(host, "local bar = ProgressBar('Failing', 0); error('stop')"), "");
    // The error leaves the bar unfinished, yet the count is back at idle when the failed run
    // returns.
    EXPECT_EQ(GetWorkingCount(), idle);
}
