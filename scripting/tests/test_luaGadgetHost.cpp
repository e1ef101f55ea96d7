/*
 * Checks that the host runs a valid script and reports a syntax error whose text names the gadget.
 */
#include <gtest/gtest.h>

#include "scripting/luaGadgetHost.h"

TEST(luaGadgetHost, RunsAScript)
{
    luaGadgetHost host;
    ASSERT_TRUE(host.IsReady());
    std::string error;
    EXPECT_TRUE(host.RunString("x = 1 + 1", error)) << error;
    EXPECT_FALSE(host.RunString("x = ", error));
    EXPECT_NE(error.find("gadget"), std::string::npos) << error;
}
