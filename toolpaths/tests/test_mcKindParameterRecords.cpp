#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/params/utParameterObject.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcBevelCarveParameterData.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcFlutingParameterData.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcProfileParameterData.h"
#include "toolpaths/mcRoughMachineData.h"
#include "toolpaths/mcTextureParameterData.h"
#include "toolpaths/mcToolpathSettings.h"
#include "toolpaths/tests/ParameterNames.h"

namespace {

using testrecords::Names;

bool HasName(const utParameterObject& object, const std::string& name)
{
    const auto names = Names(object);
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(KindParameterRecords, OldPocketListsLeaveLaterFieldsAtTheirDefaults)
{
    testsupport::ScopedSettings settings;
    for (bool metric : {true, false}) {
        SCOPED_TRACE(metric);
        testsupport::ScopedUnits units(metric);
        utParameterObject list;
        list.SetInt("_pkpdVersion", 1);
        list.SetBool("_pkpdInMM", metric);
        list.SetDouble("_pkpdCutDepth", 3.0);
        // Written by a later version but not read from a version 1 list.
        list.SetBool("_pkpdDoRaster", true);
        list.SetDouble("_pkpdRampDistance", 7.0);
        list.SetBool("_pkpdDoEngraving", true);
        list.SetInt("_pkpdSimColour", 5);
        list.SetBool("_pkpdUseAreaClearTool", true);
        list.SetInt("_pkpdPocketMode", 3);
        list.SetBool("_pkpdUseSelectionOrder", true);
        list.SetBool("_pkpdProjectToolpath", true);

        mcPocketParameterData pocket;
        ASSERT_TRUE(pocket.Read(&list));
        EXPECT_EQ(pocket.m_cutDepth, 3.0);
        EXPECT_FALSE(pocket.m_doRaster);
        EXPECT_EQ(pocket.m_rampDistance, metric ? 25.0 : 1.0);
        EXPECT_FALSE(pocket.m_doRamping);
        EXPECT_FALSE(pocket.m_secondFlag); // engraving
        EXPECT_EQ(pocket.m_displayColour, 0x20100u);
        EXPECT_EQ(pocket.m_secondSimColour, 0x20100);
        EXPECT_FALSE(pocket.m_useAreaClearTool);
        EXPECT_EQ(pocket.m_pocketMode, 0);
        EXPECT_FALSE(pocket.m_useSelectionOrder);
        EXPECT_FALSE(pocket.m_projectToolpath);
        EXPECT_FALSE(pocket.m_thirdFlag);
        EXPECT_EQ(list.GetDouble("_pkpdRampDistance", 0, false), 7.0);
    }
}

TEST(KindParameterRecords, DrillingListInInchesReadInMillimetres)
{
    testsupport::ScopedUnits inches(false);
    mcDrillParameterData written;
    written.m_startDepth = 0.1;
    written.m_cutDepth = 0.5;
    written.m_retractGap = 0.2;
    written.m_useDwell = true;
    written.m_dwellTime = 1.5;
    written.m_peckDrill = true;
    utParameterObject list;
    EXPECT_FALSE(written.Write(nullptr));
    ASSERT_TRUE(written.Write(&list));

    testsupport::ScopedUnits mm(true);
    mcDrillParameterData read;
    ASSERT_TRUE(mcDrillParameterData::IsPresent(&list));
    ASSERT_TRUE(read.Read(&list));
    EXPECT_NEAR(read.m_startDepth, 2.54, 1e-9);
    EXPECT_NEAR(read.m_cutDepth, 12.7, 1e-9);
    EXPECT_NEAR(read.m_retractGap, 5.08, 1e-9);
    EXPECT_EQ(read.m_dwellTime, 1.5);
    EXPECT_TRUE(read.m_useDwell);
    EXPECT_TRUE(read.m_peckDrill);
    EXPECT_FALSE(read.m_newerVersion);
}

TEST(KindParameterRecords, ProfileListWithoutAVersionReadsAsNewer)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    utParameterObject list;
    list.SetBool("_ppdUseTabs", true);
    mcProfileParameterData profile;
    EXPECT_FALSE(mcProfileParameterData::IsPresent(&list));
    EXPECT_FALSE(profile.Read(nullptr));
    ASSERT_TRUE(profile.Read(&list));
    EXPECT_TRUE(profile.NewerVersion());
    EXPECT_TRUE(profile.m_useTabs);
    EXPECT_EQ(list.GetInt("_ppdVersion", 0, false), 999);
    // Every key of the record's own now stands in the list, at its default (the base keys follow
    // the base record's rules for lists without a base version).
    mcProfileParameterData reference;
    utParameterObject written;
    reference.Write(&written);
    const std::vector<std::string> writtenNames = Names(written);
    const auto own = std::find(writtenNames.begin(), writtenNames.end(), "_ppdProfileMode");
    ASSERT_NE(own, writtenNames.end());
    EXPECT_TRUE(HasName(list, "_ppdCutDepth"));
    for (const std::string& name : std::vector<std::string>(own, writtenNames.end())) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(HasName(list, name));
    }
    EXPECT_EQ(list.GetDouble("_ppdTabLength", 0, false), 12.0);
    EXPECT_EQ(list.GetDouble("_ppdInlayStepWidth", 1, false), 0.0);
}

TEST(KindParameterRecords, PocketProfileTypeIsStoredOverTheBaseOne)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    mcPocketParameterData pocket;
    pocket.m_profileType = 0;
    pocket.m_pocketProfileType = 1;
    utParameterObject list;
    ASSERT_TRUE(pocket.Write(&list));
    EXPECT_EQ(list.GetInt("_pkpdProfileType", -1, false), 1);
    const std::vector<std::string> names = Names(list);
    EXPECT_EQ(std::count(names.begin(), names.end(), "_pkpdProfileType"), 1);

    mcPocketParameterData read;
    read.m_profileType = 2;
    mcToolpathParameterData& base = read;
    ASSERT_TRUE(base.Read(&list)); // reached through the base, as recalculation does
    EXPECT_EQ(read.m_pocketProfileType, 1);
    EXPECT_EQ(read.m_profileType, 1);
}

TEST(KindParameterRecords, MisspelledKeysAreKeptAsOlderJobsHoldThem)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    mcProfileParameterData profile;
    profile.m_keepStartPoints = true;
    mcTextureParameterData texture;
    texture.m_depthSlider = 20;
    texture.m_stepoverSlider = 30;
    mcChamfrelParameterData chamfrel;
    chamfrel.m_useAreaClearTool = true;
    utParameterObject profileList, textureList, chamfrelList;
    profile.Write(&profileList);
    texture.Write(&textureList);
    chamfrel.Write(&chamfrelList);
    EXPECT_TRUE(profileList.GetBool("_ppdKeepStatrPoints", false, false));
    EXPECT_EQ(textureList.GetInt("_tpdDepthlider", 0, false), 20);
    EXPECT_EQ(textureList.GetInt("_tpdStepoverlider", 0, false), 30);
    EXPECT_TRUE(chamfrelList.GetBool("_chpdUseAreClearTool", false, false));
    EXPECT_FALSE(HasName(profileList, "_ppdKeepStartPoints"));
    EXPECT_FALSE(HasName(textureList, "_tpdDepthSlider"));
    EXPECT_FALSE(HasName(chamfrelList, "_chpdUseAreaClearTool"));

    // And they read back from those keys.
    mcTextureParameterData textureRead;
    mcChamfrelParameterData chamfrelRead;
    mcProfileParameterData profileRead;
    ASSERT_TRUE(textureRead.Read(&textureList));
    ASSERT_TRUE(chamfrelRead.Read(&chamfrelList));
    ASSERT_TRUE(profileRead.Read(&profileList));
    EXPECT_EQ(textureRead.m_depthSlider, 20);
    EXPECT_EQ(textureRead.m_stepoverSlider, 30);
    EXPECT_TRUE(chamfrelRead.m_useAreaClearTool);
    EXPECT_TRUE(profileRead.m_keepStartPoints);
    EXPECT_FALSE(profileRead.NewerVersion());
}

TEST(KindParameterRecords, NewerListsAreReadAndKeepTheirOwnKeys)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    mcBevelCarveParameterData written;
    written.m_toolpathName = "Bevel";
    written.m_cutDepth = 4.0;
    written.m_cutDirection = 0;
    written.SetString("PlainNote", "travels");
    utParameterObject list;
    ASSERT_TRUE(written.Write(&list));
    EXPECT_EQ(list.GetString("PlainNote", "", false), "travels");
    list.SetInt("_bcpdVersion", 7);
    list.SetDouble("_bcpdFutureDistance", 2.5);

    mcBevelCarveParameterData read;
    read.m_toolpathName = "Kept";
    ASSERT_TRUE(read.Read(&list));
    EXPECT_TRUE(read.m_newerVersion);
    EXPECT_EQ(read.m_toolpathName, "Kept");
    EXPECT_EQ(read.m_cutDepth, 4.0);
    EXPECT_EQ(read.m_cutDirection, 0);
    EXPECT_EQ(read.GetString("PlainNote", "", false), "travels");
    EXPECT_EQ(list.GetDouble("_bcpdFutureDistance", 0, false), 2.5);

    mcBevelCarveParameterData fresh;
    ASSERT_TRUE(fresh.Read(&list));
    EXPECT_EQ(fresh.m_toolpathName, "Bevel");

    utParameterObject none;
    EXPECT_FALSE(fresh.Read(&none));
    EXPECT_FALSE(fresh.Read(nullptr));
    EXPECT_EQ(none.GetParameters().GetCount(), 0u);
}

TEST(KindParameterRecords, ASecondReadOfTheCompletedListGivesTheSameRecord)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits inches(false);
    // Older lists in millimetres: each first read appends the missing keys in the job's units.
    utParameterObject fluting;
    fluting.SetInt("_mcfpdVersion", 1);
    fluting.SetBool("_mcfpdInMM", true);
    fluting.SetDouble("_mcfpdRampLength", 25.4);
    mcFlutingParameterData first, second;
    ASSERT_TRUE(first.Read(&fluting));
    ASSERT_TRUE(second.Read(&fluting));
    EXPECT_NEAR(first.m_rampLength, 1.0, 1e-9);
    EXPECT_EQ(second.m_rampLength, first.m_rampLength);
    EXPECT_EQ(second.m_useRampRatio, first.m_useRampRatio);
    EXPECT_EQ(second.m_rampRatio, 1.0);

    utParameterObject rough;
    rough.SetInt("_pkpdVersion", 1);
    rough.SetBool("_pkpdInMM", true);
    rough.SetDouble("_pkpdRoughingAllowance", 2.54);
    rough.SetDouble("_pkpdRampDistance", 25.4);
    mcRoughMachineData roughFirst, roughSecond;
    ASSERT_TRUE(roughFirst.Read(&rough));
    ASSERT_TRUE(roughSecond.Read(&rough));
    EXPECT_NEAR(roughFirst.m_roughingAllowance, 0.1, 1e-9);
    EXPECT_NEAR(roughFirst.m_rampDistance, 1.0, 1e-9);
    EXPECT_EQ(roughSecond.m_roughingAllowance, roughFirst.m_roughingAllowance);
    EXPECT_EQ(roughSecond.m_doZLevelRoughing, true);
    EXPECT_EQ(roughSecond.m_zLevelProfile, 1);
    EXPECT_FALSE(roughSecond.NewerVersion());
}

TEST(KindParameterRecords, TextureLengthsFollowTheUnitsButNotTheirRatios)
{
    testsupport::ScopedUnits mm(true);
    mcTextureParameterData written;
    written.m_startDepth = 2.54;
    written.m_boundaryOffsetDist = 25.4;
    written.m_length.Set(254.0, 0.2, 1.0);
    written.m_overlap.Set(0.3, 0.5, 1.0);
    utParameterObject list;
    ASSERT_TRUE(written.Write(&list));
    EXPECT_EQ(list.GetDouble("_tpdLength_Value", 0, false), 254.0);
    EXPECT_EQ(list.GetDouble("_tpdStepover_MinRatio", 0, false), -0.4);

    testsupport::ScopedUnits inches(false);
    mcTextureParameterData read;
    ASSERT_TRUE(read.Read(&list));
    EXPECT_NEAR(read.m_startDepth, 0.1, 1e-9);
    EXPECT_NEAR(read.m_boundaryOffsetDist, 1.0, 1e-9);
    EXPECT_NEAR(read.m_length.GetBaseValue(), 10.0, 1e-9);
    EXPECT_NEAR(read.m_depth.GetBaseValue(), 4.0 * 0.03937007874, 1e-9);
    EXPECT_NEAR(read.m_stepover.GetBaseValue(), 3.0 * 0.03937007874, 1e-9);
    EXPECT_EQ(read.m_length.GetMinRatio(), 0.2);
    EXPECT_EQ(read.m_stepover.GetMinRatio(), -0.4);
    EXPECT_EQ(read.m_overlap.GetBaseValue(), 0.3);

    // In the units it was written in, nothing changes.
    testsupport::ScopedUnits back(true);
    mcTextureParameterData same;
    ASSERT_TRUE(same.Read(&list));
    EXPECT_EQ(same.m_length.GetBaseValue(), 254.0);
}

TEST(KindParameterRecords, WrittenKeysStandInTheirStoredOrder)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    struct Case {
        std::vector<std::string> (*write)();
        std::vector<std::string> names;
    } cases[] = {
        {[] {
             utParameterObject list;
             mcDrillParameterData().Write(&list);
             return Names(list);
         },
         {"_dpdVersion", "_dpdInMM", "_dpdToolpathName", "_dpdStartDepth", "_dpdStartDepthFormula", "_dpdCutDepth",
          "_dpdCutDepthFormula", "_dpdPeckDrill", "_dpdRetractGap", "_dpdProjectToolpath", "_dpdUseSelectionOrder",
          "_dpdRetractAboveModel", "_dpdUseDwell", "_dpdDwellTime"}},
        {[] {
             utParameterObject list;
             mcChamfrelParameterData().Write(&list);
             return Names(list);
         },
         {"_chpdVersion", "_chpdInMM", "_chpdToolpathName", "_chpdDoFlatBottom", "_chpdFlatDepth",
          "_chpdFlatDepthFormula", "_chpdUseAreClearTool", "_chpdTolerance", "_chpdStartDepth",
          "_chpdStartDepthFormula", "_chpdPreserveArcs", "_chpdProjectToolpath", "_chpdUseSelectionOrder"}},
        {[] {
             utParameterObject list;
             mcRoughMachineData().Write(&list);
             std::vector<std::string> names = Names(list);
             return std::vector<std::string>(names.end() - 7, names.end());
         },
         {"_pkpdRoughingAllowance", "_pkpdDoZLevelRoughing", "_pkpdZLevelStrategy", "_pkpdZLevelProfile",
          "_pkpdRoughingRasterAngle", "_pkpdDoRamping", "_pkpdRampDistance"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.write(), c.names);

    utParameterObject versions;
    mcPocketParameterData().Write(&versions);
    EXPECT_EQ(versions.GetInt("_pkpdVersion", 0, false), 10);
    EXPECT_EQ(versions.GetInt("_pkpdBaseTPD_Version", 0, false), 2);
    utParameterObject rough;
    mcRoughMachineData().Write(&rough);
    EXPECT_EQ(rough.GetInt("_pkpdVersion", 0, false), 1);
    // The kinds of 2D and V-bit carving start from their own default tolerances.
    EXPECT_EQ(mcPocketParameterData().m_tolerance, mcToolpathSettings::GetDefaultTolerance(true, 1));
    EXPECT_EQ(mcChamfrelParameterData().m_tolerance, mcToolpathSettings::GetDefaultTolerance(true, 2));
}

TEST(KindParameterRecords, ProfileAssignmentKeepsItsNewerMark)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    mcProfileParameterData newer;
    utParameterObject unversioned;
    newer.Read(&unversioned);
    ASSERT_TRUE(newer.NewerVersion());
    mcProfileParameterData other;
    other.m_cutDepth = 9.0;
    other.m_inlayStepWidth = 1.5;
    other.m_keepStartPoints = true;
    newer = other;
    EXPECT_TRUE(newer.NewerVersion());
    EXPECT_EQ(newer.m_cutDepth, 9.0);
    EXPECT_EQ(newer.m_inlayStepWidth, 1.5);
    EXPECT_TRUE(newer.m_keepStartPoints);
}

TEST(KindParameterRecords, PocketAndProfileCarryTheirEngravingFieldsAcrossUnits)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    mcPocketParameterData pocket;
    pocket.m_cutDepth = 25.4;
    pocket.m_rasterAllowance = 2.54;
    pocket.m_rampDistance = 50.8;
    pocket.m_secondFlag = true;    // engraving
    pocket.m_displayValue1 = 1.27; // engraving stepover
    pocket.m_displayInt1 = 1;      // nose cone
    pocket.m_displayInt2 = 3;      // nose-cone passes
    pocket.m_displayValue2 = 5.08; // nose-cone depth
    pocket.m_displayInt3 = 2;      // simulation colour mode
    pocket.m_displayColour = 0xFF8040;
    pocket.m_areaClearNotes = "not stored";
    utParameterObject pocketList;
    ASSERT_TRUE(pocket.Write(&pocketList));
    EXPECT_FALSE(HasName(pocketList, "_pkpdAreaClearNotes"));
    mcProfileParameterData profile;
    profile.m_tabLength = 12.7;
    profile.m_inlayStepDepth = 0.254;
    profile.m_displayValue2 = 2.54;
    profile.m_displayInt1 = 1;
    utParameterObject profileList;
    ASSERT_TRUE(profile.Write(&profileList));
    EXPECT_FALSE(HasName(profileList, "_ppdSimColour"));

    testsupport::ScopedUnits inches(false);
    mcPocketParameterData pocketRead;
    ASSERT_TRUE(pocketRead.Read(&pocketList));
    EXPECT_NEAR(pocketRead.m_cutDepth, 1.0, 1e-9);
    EXPECT_NEAR(pocketRead.m_rasterAllowance, 0.1, 1e-9);
    EXPECT_NEAR(pocketRead.m_rampDistance, 2.0, 1e-9);
    EXPECT_NEAR(pocketRead.m_displayValue1, 0.05, 1e-9);
    EXPECT_NEAR(pocketRead.m_displayValue2, 0.2, 1e-9);
    EXPECT_TRUE(pocketRead.m_secondFlag);
    EXPECT_EQ(pocketRead.m_displayInt1, 1);
    EXPECT_EQ(pocketRead.m_displayInt2, 3);
    EXPECT_EQ(pocketRead.m_displayInt3, 2);
    EXPECT_EQ(pocketRead.m_displayColour, 0xFF8040u);
    EXPECT_TRUE(pocketRead.m_areaClearNotes.empty());
    mcProfileParameterData profileRead;
    ASSERT_TRUE(profileRead.Read(&profileList));
    EXPECT_NEAR(profileRead.m_tabLength, 0.5, 1e-9);
    EXPECT_NEAR(profileRead.m_inlayStepDepth, 0.01, 1e-9);
    EXPECT_NEAR(profileRead.m_displayValue2, 0.1, 1e-9);
    EXPECT_EQ(profileRead.m_displayInt1, 1);

    // A version 8 list without the second colour gives it the first colour's settings.
    utParameterObject colours;
    colours.SetInt("_pkpdVersion", 8);
    colours.SetInt("_pkpdSimColourMode", 1);
    colours.SetInt("_pkpdSimColour", 0x123456);
    mcPocketParameterData second;
    ASSERT_TRUE(second.Read(&colours));
    EXPECT_EQ(second.m_secondSimColourMode, 1);
    EXPECT_EQ(second.m_secondSimColour, 0x123456);
    EXPECT_EQ(colours.GetInt("_pkpd2ndSimColour", 0, false), 0x123456);
}
