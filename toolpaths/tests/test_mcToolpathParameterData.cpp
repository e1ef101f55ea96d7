#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/params/utParameterObject.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpathParameterData.h"
#include "toolpaths/tests/ParameterNames.h"

using testrecords::Names;

TEST(ToolpathParameterData, WritesTheBaseKeysInOrderBehindThePrefix)
{
    testsupport::ScopedUnits units(true);
    mcToolpathParameterData record;
    record.m_toolpathName = "Profile 1";
    record.m_cutDepth = 6.5;
    utParameterObject target;
    EXPECT_FALSE(record.WriteKeys(nullptr, "_ppd"));
    EXPECT_FALSE(record.WriteKeys(&target, ""));
    ASSERT_TRUE(record.WriteKeys(&target, "_ppd"));
    EXPECT_EQ(Names(target),
              (std::vector<std::string>{"_ppdBaseTPD_Version", "_ppdInMM", "_ppdToolpathName", "_ppdStartDepth",
                                        "_ppdStartDepthFormula", "_ppdCutDepth", "_ppdCutDepthFormula",
                                        "_ppdCutDirection", "_ppdProfileType", "_ppdAllowance", "_ppdAllowanceFormula",
                                        "_ppdTolerance", "_ppdPreserveArcs", "_ppdShowAdvancedOptions"}));
    EXPECT_EQ(target.GetInt("_ppdBaseTPD_Version", 0, false), 2);
    EXPECT_EQ(target.GetDouble("_ppdCutDepth", 0, false), 6.5);
    // 0.01 mm held in inches, as the tolerance settings keep it.
    EXPECT_EQ(target.GetDouble("_ppdTolerance", 0, false), 0.00039370078740000005 * 25.4);
}

TEST(ToolpathParameterData, ReadConvertsUnitsAndAddsMissingKeys)
{
    testsupport::ScopedUnits units(true);
    mcToolpathParameterData written;
    written.m_toolpathName = "Pocket";
    written.m_startDepth = 2.54;
    written.m_cutDepth = 25.4;
    written.m_allowance = 0.254;
    written.m_cutDepthFormula = "z/2";
    written.m_showAdvancedOptions = false;
    utParameterObject list;
    written.WriteKeys(&list, "_pkpd");

    testsupport::ScopedUnits inches(false);
    mcToolpathParameterData read;
    read.m_toolpathName = "kept";
    bool inMM = false;
    double factor = 0;
    ASSERT_TRUE(read.ReadKeys(&list, "_pkpd", inMM, factor));
    EXPECT_TRUE(inMM);
    EXPECT_EQ(factor, 0.03937007874);
    EXPECT_EQ(read.m_toolpathName, "kept"); // a named record keeps its name
    EXPECT_EQ(read.m_cutDepth, 25.4 * 0.03937007874);
    EXPECT_EQ(read.m_startDepth, 2.54 * 0.03937007874);
    EXPECT_EQ(read.m_allowance, 0.254 * 0.03937007874);
    EXPECT_EQ(read.m_tolerance, 0.00039370078740000005 * 25.4 * 0.03937007874);
    EXPECT_EQ(read.m_cutDepthFormula, "z/2");
    EXPECT_FALSE(read.m_showAdvancedOptions);

    // A version-1 record: no formulas or advanced flag unless present; missing keys are added
    // with the record's values.
    utParameterObject old;
    old.SetDouble("_dpdCutDepth", 0.5);
    old.SetBool("_dpdInMM", false);
    mcToolpathParameterData v1;
    v1.m_cutDepthFormula = "before";
    v1.m_showAdvancedOptions = true;
    ASSERT_TRUE(v1.ReadKeys(&old, "_dpd", inMM, factor));
    EXPECT_FALSE(inMM);
    EXPECT_EQ(factor, 1.0);
    EXPECT_EQ(v1.m_cutDepth, 0.5);
    EXPECT_EQ(v1.m_cutDepthFormula, "before");
    EXPECT_FALSE(old.HasParameter("_dpdCutDepthFormula", utParameter::String));
    EXPECT_TRUE(old.HasParameter("_dpdAllowance", utParameter::Double));
    EXPECT_FALSE(old.HasParameter("_dpdShowAdvancedOptions", utParameter::Bool));
    EXPECT_FALSE(v1.ReadKeys(nullptr, "_dpd", inMM, factor));
    EXPECT_FALSE(v1.ReadKeys(&old, "", inMM, factor));
}

TEST(ToolpathParameterData, CopyTakesFieldsAndMergesParameters)
{
    mcToolpathParameterData a;
    a.m_toolpathName = "Profile A";
    a.m_displayColour = 0xFF;
    a.m_thirdFlag = true;
    a.SetDouble("Visible", 1.0);
    a.SetDouble("_hidden", 2.0);
    mcToolpathParameterData b;
    b.SetDouble("Visible", 5.0);
    b = a;
    EXPECT_EQ(b.m_toolpathName, "Profile A");
    EXPECT_EQ(b.m_displayColour, 0xFFu);
    EXPECT_TRUE(b.m_thirdFlag);
    EXPECT_EQ(b.GetDouble("Visible", 0, false), 1.0);
    EXPECT_FALSE(b.HasParameter("_hidden", utParameter::Double));
}
