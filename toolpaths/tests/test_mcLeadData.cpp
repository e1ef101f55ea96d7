#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcTabsData.h"
#include "toolpaths/tests/ParameterNames.h"

using testrecords::Names;

TEST(LeadData, DefaultsFollowTheJobUnits)
{
    struct Case {
        bool metric;
        double length, radius, tabDistance;
    } cases[] = {{true, 25.0, 50.0, 200.0}, {false, 1.0, 2.0, 8.0}};
    for (const Case& c : cases) {
        testsupport::ScopedUnits units(c.metric);
        const mcLeadData lead;
        EXPECT_EQ(lead.m_leadLength, c.length);
        EXPECT_EQ(lead.m_circularRadius, c.radius);
        EXPECT_EQ(lead.m_linearAngle, 90.0);
        EXPECT_EQ(mcTabsData().m_tabDistance, c.tabDistance);
    }
}

TEST(LeadData, StoresTheLeadInFlagUnderItsOldKeyAndConverts)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    mcLeadData written;
    written.m_doLeadIn = true;
    written.m_doLeadOut = true;
    written.m_leadType = 1;
    written.m_leadLength = 12.7;
    written.m_linearAngle = 45.0;
    written.m_circularRadius = 25.4;
    written.m_overcutDistance = 2.54;
    utParameterObject list;
    EXPECT_FALSE(written.Write(nullptr));
    ASSERT_TRUE(written.Write(&list));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"_mcldVersion", "_mcldInMM", "_mcldDoRamping", "_mcldDoLeadOut",
                                                     "_mcldLeadType", "_mcldLeadLength", "_mcldLinearAngle",
                                                     "_mcldCircularRadius", "_mcldOvercutDistance"}));
    EXPECT_TRUE(list.GetBool("_mcldDoRamping", false, false));
    written.WriteToProfile("ProfileForm");
    EXPECT_EQ(ProfileGetInt("ProfileForm", "leadsVersion", 0), 1);
    EXPECT_TRUE(ProfileGetBool("ProfileForm", "_mcldDoRamping", false));
    EXPECT_EQ(ProfileGetString("ProfileForm", "_mcldLeadLength", ""), "12.7000000000");

    testsupport::ScopedUnits inches(false);
    for (int store = 0; store < 2; ++store) {
        SCOPED_TRACE(store);
        mcLeadData read;
        if (store == 0)
            ASSERT_TRUE(read.Read(&list));
        else
            read.ReadFromProfile("ProfileForm");
        EXPECT_TRUE(read.m_doLeadIn);
        EXPECT_TRUE(read.m_doLeadOut);
        EXPECT_EQ(read.m_leadType, 1);
        EXPECT_NEAR(read.m_leadLength, 0.5, 1e-9);
        EXPECT_NEAR(read.m_circularRadius, 1.0, 1e-9);
        EXPECT_NEAR(read.m_overcutDistance, 0.1, 1e-9);
        EXPECT_EQ(read.m_linearAngle, 45.0);
    }
}

TEST(LeadData, MissingOrNewerVersions)
{
    testsupport::ScopedUnits mm(true);
    mcLeadData lead;
    utParameterObject list;
    list.SetDouble("_mcldLeadLength", 3.0); // no version: not a lead record
    EXPECT_FALSE(mcLeadData::IsPresent(&list));
    EXPECT_FALSE(lead.Read(&list));
    EXPECT_FALSE(lead.Read(nullptr));
    EXPECT_EQ(lead.m_leadLength, 25.0);

    list.SetInt("_mcldVersion", 3);
    list.SetString("_mcldFutureKey", "kept");
    ASSERT_TRUE(lead.Read(&list));
    EXPECT_TRUE(lead.m_newerVersion);
    EXPECT_EQ(lead.m_leadLength, 3.0);
    // The keys it lacked are appended; a newer version's own keys stay as they were.
    EXPECT_TRUE(list.HasParameter("_mcldOvercutDistance", utParameter::Double));
    EXPECT_EQ(list.GetString("_mcldFutureKey", "", false), "kept");
    // Reading the completed list again gives the same record.
    mcLeadData again;
    ASSERT_TRUE(again.Read(&list));
    EXPECT_EQ(again.m_leadLength, lead.m_leadLength);
    EXPECT_EQ(again.m_circularRadius, lead.m_circularRadius);
}

TEST(TabsData, ReadsListsWithoutAVersionAndConvertsOnlyTheList)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits inches(false);
    utParameterObject old; // from before tabs had a version
    old.SetInt("tabsNumTabs", 4);
    mcTabsData tabs;
    tabs.Read(&old);
    tabs.Read(nullptr);
    EXPECT_EQ(tabs.m_numTabs, 4);
    EXPECT_EQ(Names(old), (std::vector<std::string>{"tabsNumTabs", "tabsAutoType", "tabsMinNumTabs", "tabsMaxNumTabs",
                                                    "tabsTabDistance", "tabsTabAtStart"}));

    tabs.m_tabDistance = 3.0;
    tabs.m_tabAtStart = false;
    utParameterObject list;
    tabs.Write(&list);
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"tabsVersion", "tabsInMM", "tabsAutoType", "tabsNumTabs", "tabsMinNumTabs",
                                        "tabsMaxNumTabs", "tabsTabDistance", "tabsTabAtStart"}));
    tabs.WriteToProfile("ProfileForm");
    EXPECT_FALSE(ProfileHasInt("ProfileForm", "tabsVersion"));

    testsupport::ScopedUnits mm(true);
    mcTabsData fromList;
    fromList.Read(&list);
    EXPECT_NEAR(fromList.m_tabDistance, 76.2, 1e-9);
    EXPECT_FALSE(fromList.m_tabAtStart);
    EXPECT_EQ(fromList.m_numTabs, 4);
    // The profile holds no units for tabs, so its distance is taken as it stands.
    mcTabsData fromProfile;
    fromProfile.ReadFromProfile("ProfileForm");
    EXPECT_EQ(fromProfile.m_tabDistance, 3.0);
    EXPECT_EQ(fromProfile.m_numTabs, 4);
}
