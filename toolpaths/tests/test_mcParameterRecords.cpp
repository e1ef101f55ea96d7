#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "foundation/params/utParameterObject.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcBevelCarveParameterData.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcFlutingParameterData.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcProfileParameterData.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcRoughMachineData.h"
#include "toolpaths/mcTabsData.h"
#include "toolpaths/mcTextureParameterData.h"
#include "toolpaths/tests/ParameterNames.h"

// Every parameter record through its writer and reader: what a filled record writes comes back
// into a fresh one, and the keys stand where job files have always held them. The leads, ramping
// and tabs records go through the profile section of their form as well.

namespace {

using testrecords::Names;

std::string ValueText(const utParameter& parameter)
{
    char text[64];
    switch (parameter.GetType()) {
    case utParameter::Double: std::snprintf(text, sizeof text, "%.17g", parameter.GetDouble()); break;
    case utParameter::Int: std::snprintf(text, sizeof text, "%d", parameter.GetInt()); break;
    case utParameter::Bool: return parameter.GetBool() ? "true" : "false";
    case utParameter::String: return "'" + parameter.GetString() + "'";
    default: return "?";
    }
    return text;
}

bool IsHeadKey(const std::string& name)
{
    auto endsWith = [&name](std::string_view end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    return endsWith("Version") || endsWith("InMM");
}

// The tabs' Write and Read answer nothing; the others' answer false only for no list.
template <class Record> bool WriteList(const Record& record, utParameterObject* list)
{
    if constexpr (std::is_void_v<decltype(record.Write(list))>) {
        record.Write(list);
        return true;
    } else {
        return record.Write(list);
    }
}

template <class Record> bool ReadList(Record& record, utParameterObject* list)
{
    if constexpr (std::is_void_v<decltype(record.Read(list))>) {
        record.Read(list);
        return true;
    } else {
        return record.Read(list);
    }
}

// Written filled, every field's key must hold another value than a default record writes (else
// the fill misses a stored field); read into a fresh record, the stored fields must come back
// and nothing be appended to the complete list. A record a form also remembers in a profile
// section must come back from there too.
template <class Record, class Fill, class Stored> void ExpectRoundTrip(Fill fill, Stored stored)
{
    for (bool metric : {true, false}) {
        SCOPED_TRACE(metric ? "millimetres" : "inches");
        testsupport::ScopedUnits units(metric);
        Record written;
        fill(written);
        utParameterObject list;
        ASSERT_TRUE(WriteList(written, &list));
        utParameterObject defaults;
        ASSERT_TRUE(WriteList(Record(), &defaults));
        ASSERT_EQ(Names(list), Names(defaults));
        for (size_t i = 0; i < list.GetParameters().GetCount(); ++i) {
            const utParameter& value = *list.GetParameters().GetAt(i);
            if (!IsHeadKey(value.GetName())) {
                EXPECT_NE(ValueText(value), ValueText(*defaults.GetParameters().GetAt(i))) << value.GetName();
            }
        }

        Record read;
        const size_t count = list.GetParameters().GetCount();
        ASSERT_TRUE(ReadList(read, &list));
        EXPECT_EQ(stored(read), stored(written));
        EXPECT_EQ(list.GetParameters().GetCount(), count);

        if constexpr (requires(Record & record) { record.ReadFromProfile(std::string_view()); }) {
            written.WriteToProfile("RoundTripForm");
            Record fromProfile;
            fromProfile.ReadFromProfile("RoundTripForm");
            EXPECT_EQ(stored(fromProfile), stored(written));
        }
    }
}

void FillDepths(auto& record)
{
    record.m_toolpathName = "Named";
    record.m_startDepth = 0.75;
    record.m_startDepthFormula = "z/4";
    record.m_cutDepth = 6.25;
    record.m_cutDepthFormula = "z";
}

auto Depths(const auto& record)
{
    return std::make_tuple(record.m_toolpathName, record.m_startDepth, record.m_startDepthFormula, record.m_cutDepth,
                           record.m_cutDepthFormula);
}

// The shared record's fields, the kinds' display values among them.
void FillShared(mcToolpathParameterData& record)
{
    FillDepths(record);
    record.m_cutDirection = 1;
    record.m_profileType = 1;
    record.m_allowance = 0.125;
    record.m_allowanceFormula = "a";
    record.m_tolerance = 0.00321;
    record.m_preserveArcs = false;
    record.m_showAdvancedOptions = false;
    record.m_secondFlag = true;
    record.m_displayValue1 = 0.4;
    record.m_displayInt1 = 1;
    record.m_displayInt2 = 3;
    record.m_displayValue2 = 1.5;
    record.m_displayInt3 = 2;
    record.m_displayColour = 0xABCDEF;
}

auto Shared(const mcToolpathParameterData& record)
{
    return std::tuple_cat(Depths(record),
                          std::make_tuple(record.m_cutDirection, record.m_profileType, record.m_allowance,
                                          record.m_allowanceFormula, record.m_tolerance, record.m_preserveArcs,
                                          record.m_showAdvancedOptions, record.m_thirdFlag));
}

auto Engraving(const mcToolpathParameterData& record)
{
    return std::make_tuple(record.m_secondFlag, record.m_displayValue1, record.m_displayInt1, record.m_displayInt2,
                           record.m_displayValue2);
}

std::tuple<double, double, double> Random(const utRandomValue& value)
{
    return {value.GetBaseValue(), value.GetMinRatio(), value.GetMaxRatio()};
}

} // namespace

TEST(ParameterRecords, EveryStoredFieldComesBackAsWritten)
{
    testsupport::ScopedSettings settings;
    {
        SCOPED_TRACE("pocket");
        ExpectRoundTrip<mcPocketParameterData>(
            [](mcPocketParameterData& r) {
                FillShared(r);
                r.m_pocketMode = 2;
                r.m_doRaster = true;
                r.m_rasterAngle = 45.0;
                r.m_do2ndRaster = true;
                r.m_pocketProfileType = 1; // written over the shared profile type, so the same
                r.m_rasterAllowance = 0.2;
                r.m_doRamping = true;
                r.m_rampDistance = 7.0;
                r.m_projectToolpath = true;
                r.m_useSelectionOrder = true;
                r.m_useAreaClearTool = true;
                r.m_secondSimColourMode = 3;
                r.m_secondSimColour = 0x112233;
            },
            [](const mcPocketParameterData& r) {
                return std::tuple_cat(Shared(r), Engraving(r),
                                      std::make_tuple(r.m_displayInt3, r.m_displayColour, r.m_pocketMode, r.m_doRaster,
                                                      r.m_rasterAngle, r.m_do2ndRaster, r.m_pocketProfileType,
                                                      r.m_rasterAllowance, r.m_doRamping, r.m_rampDistance,
                                                      r.m_projectToolpath, r.m_useSelectionOrder, r.m_useAreaClearTool,
                                                      r.m_secondSimColourMode, r.m_secondSimColour));
            });
    }
    {
        SCOPED_TRACE("profile");
        ExpectRoundTrip<mcProfileParameterData>(
            [](mcProfileParameterData& r) {
                FillShared(r);
                r.m_profileMode = 2;
                r.m_keepStartPoints = true;
                r.m_squareCorners = true;
                r.m_cornerSharpen = true;
                r.m_useTabs = true;
                r.m_tabLength = 9.0;
                r.m_tabThickness = 2.0;
                r.m_tabs3d = true;
                r.m_projectToolpath = true;
                r.m_doFluting = true;
                r.m_inlayStepDepth = 0.3;
                r.m_inlayStepWidth = 0.6;
            },
            [](const mcProfileParameterData& r) {
                return std::tuple_cat(Shared(r), Engraving(r),
                                      std::make_tuple(r.m_profileMode, r.m_keepStartPoints, r.m_squareCorners,
                                                      r.m_cornerSharpen, r.m_useTabs, r.m_tabLength, r.m_tabThickness,
                                                      r.m_tabs3d, r.m_projectToolpath, r.m_doFluting,
                                                      r.m_inlayStepDepth, r.m_inlayStepWidth));
            });
    }
    {
        SCOPED_TRACE("roughing");
        ExpectRoundTrip<mcRoughMachineData>(
            [](mcRoughMachineData& r) {
                FillShared(r);
                r.m_roughingAllowance = 0.5;
                r.m_doZLevelRoughing = false;
                r.m_zLevelStrategy = 2;
                r.m_zLevelProfile = 0;
                r.m_roughingRasterAngle = 30.0;
                r.m_doRamping = true;
                r.m_rampDistance = 8.0;
            },
            [](const mcRoughMachineData& r) {
                return std::tuple_cat(Shared(r),
                                      std::make_tuple(r.m_roughingAllowance, r.m_doZLevelRoughing, r.m_zLevelStrategy,
                                                      r.m_zLevelProfile, r.m_roughingRasterAngle, r.m_doRamping,
                                                      r.m_rampDistance));
            });
    }
    {
        SCOPED_TRACE("drilling");
        ExpectRoundTrip<mcDrillParameterData>(
            [](mcDrillParameterData& r) {
                FillDepths(r);
                r.m_peckDrill = true;
                r.m_retractGap = 0.7;
                r.m_projectToolpath = true;
                r.m_useSelectionOrder = true;
                r.m_retractAboveModel = true;
                r.m_useDwell = true;
                r.m_dwellTime = 3.25;
            },
            [](const mcDrillParameterData& r) {
                return std::tuple_cat(Depths(r), std::make_tuple(r.m_peckDrill, r.m_retractGap, r.m_projectToolpath,
                                                                 r.m_useSelectionOrder, r.m_retractAboveModel,
                                                                 r.m_useDwell, r.m_dwellTime, r.m_newerVersion));
            });
    }
    {
        SCOPED_TRACE("fluting");
        ExpectRoundTrip<mcFlutingParameterData>(
            [](mcFlutingParameterData& r) {
                FillDepths(r);
                r.m_fluteType = 2;
                r.m_rampType = 1;
                r.m_useRampRatio = false;
                r.m_rampRatio = 0.3;
                r.m_rampLength = 4.5;
                r.m_projectToolpath = true;
                r.m_useSelectionOrder = true;
            },
            [](const mcFlutingParameterData& r) {
                return std::tuple_cat(Depths(r), std::make_tuple(r.m_fluteType, r.m_rampType, r.m_useRampRatio,
                                                                 r.m_rampRatio, r.m_rampLength, r.m_projectToolpath,
                                                                 r.m_useSelectionOrder, r.m_newerVersion));
            });
    }
    {
        SCOPED_TRACE("bevel carving");
        ExpectRoundTrip<mcBevelCarveParameterData>(
            [](mcBevelCarveParameterData& r) {
                FillDepths(r);
                r.m_cutDirection = 0;
                r.m_useSelectionOrder = true;
            },
            [](const mcBevelCarveParameterData& r) {
                return std::tuple_cat(Depths(r),
                                      std::make_tuple(r.m_cutDirection, r.m_useSelectionOrder, r.m_newerVersion));
            });
    }
    {
        SCOPED_TRACE("V-bit carving");
        ExpectRoundTrip<mcChamfrelParameterData>(
            [](mcChamfrelParameterData& r) {
                r.m_toolpathName = "Carved";
                r.m_doFlatBottom = true;
                r.m_flatDepth = 1.25;
                r.m_flatDepthFormula = "f";
                r.m_useAreaClearTool = true;
                r.m_tolerance = 0.0123;
                r.m_startDepth = 0.5;
                r.m_startDepthFormula = "s";
                r.m_preserveArcs = false;
                r.m_projectToolpath = true;
                r.m_useSelectionOrder = true;
            },
            [](const mcChamfrelParameterData& r) {
                return std::make_tuple(r.m_toolpathName, r.m_doFlatBottom, r.m_flatDepth, r.m_flatDepthFormula,
                                       r.m_useAreaClearTool, r.m_tolerance, r.m_startDepth, r.m_startDepthFormula,
                                       r.m_preserveArcs, r.m_projectToolpath, r.m_useSelectionOrder, r.m_newerVersion);
            });
    }
    {
        SCOPED_TRACE("texture");
        ExpectRoundTrip<mcTextureParameterData>(
            [](mcTextureParameterData& r) {
                r.m_toolpathName = "Textured";
                r.m_startDepth = 0.5;
                r.m_startDepthFormula = "s";
                r.m_boundaryOffsetDist = 2.5;
                r.m_length.Set(12.0, 0.3, 0.9);
                r.m_depth.Set(5.0, 0.2, 0.8);
                r.m_stepover.Set(4.0, -0.3, 0.3);
                r.m_overlap.Set(0.4, 0.6, 0.9);
                r.m_angle.Set(15.0, 0.5, 1.5);
                r.m_lengthFormula = "l";
                r.m_depthFormula = "d";
                r.m_stepoverFormula = "so";
                r.m_lengthSlider = 10;
                r.m_depthSlider = 20;
                r.m_stepoverSlider = 30;
                r.m_overlapSlider = 40;
                r.m_projectToolpath = true;
                r.m_selectionIsPattern = true;
            },
            [](const mcTextureParameterData& r) {
                return std::tuple_cat(
                    std::make_tuple(r.m_toolpathName, r.m_startDepth, r.m_startDepthFormula, r.m_boundaryOffsetDist),
                    Random(r.m_length), Random(r.m_depth), Random(r.m_stepover), Random(r.m_overlap), Random(r.m_angle),
                    std::make_tuple(r.m_lengthFormula, r.m_depthFormula, r.m_stepoverFormula, r.m_lengthSlider,
                                    r.m_depthSlider, r.m_stepoverSlider, r.m_overlapSlider, r.m_projectToolpath,
                                    r.m_selectionIsPattern, r.m_newerVersion));
            });
    }
}

TEST(ParameterRecords, LeadsRampingAndTabsComeBackFromListsAndProfiles)
{
    testsupport::ScopedSettings settings;
    {
        SCOPED_TRACE("leads");
        ExpectRoundTrip<mcLeadData>(
            [](mcLeadData& r) {
                r.m_doLeadIn = true;
                r.m_doLeadOut = true;
                r.m_leadType = 1;
                r.m_leadLength = 7.0;
                r.m_linearAngle = 45.0;
                r.m_circularRadius = 9.0;
                r.m_overcutDistance = 1.5;
            },
            [](const mcLeadData& r) {
                return std::make_tuple(r.m_doLeadIn, r.m_doLeadOut, r.m_leadType, r.m_leadLength, r.m_linearAngle,
                                       r.m_circularRadius, r.m_overcutDistance, r.m_newerVersion);
            });
    }
    {
        SCOPED_TRACE("ramping");
        ExpectRoundTrip<mcRampingData>(
            [](mcRampingData& r) {
                r.m_doRamping = true;
                r.m_rampingType = mcRampingData::Spiral;
                r.m_rampingConstraint = mcRampingData::ByAngle;
                r.m_rampingDistance = 7.0;
                r.m_rampingAngle = 30.0;
                r.m_rampingAngleMaxDistance = 9.0;
                r.m_rampOnLeadIn = true;
            },
            [](const mcRampingData& r) {
                return std::make_tuple(r.m_doRamping, r.m_rampingType, r.m_rampingConstraint, r.m_rampingDistance,
                                       r.m_rampingAngle, r.m_rampingAngleMaxDistance, r.m_rampOnLeadIn,
                                       r.m_newerVersion);
            });
    }
    {
        SCOPED_TRACE("tabs");
        ExpectRoundTrip<mcTabsData>(
            [](mcTabsData& r) {
                r.m_autoType = 1;
                r.m_numTabs = 4;
                r.m_tabDistance = 55.0;
                r.m_minNumTabs = 2;
                r.m_maxNumTabs = 7;
                r.m_tabAtStart = false;
            },
            [](const mcTabsData& r) {
                return std::make_tuple(r.m_autoType, r.m_numTabs, r.m_tabDistance, r.m_minNumTabs, r.m_maxNumTabs,
                                       r.m_tabAtStart);
            });
    }
}

TEST(ParameterRecords, TheSharedKeysComeBackThroughAnyPrefix)
{
    for (bool metric : {true, false}) {
        SCOPED_TRACE(metric);
        testsupport::ScopedUnits units(metric);
        mcToolpathParameterData written;
        FillShared(written);
        utParameterObject list;
        ASSERT_TRUE(written.WriteKeys(&list, "_xyz"));
        mcToolpathParameterData read;
        bool inMM = !metric;
        double factor = 0.0;
        const size_t count = list.GetParameters().GetCount();
        ASSERT_TRUE(read.ReadKeys(&list, "_xyz", inMM, factor));
        EXPECT_EQ(inMM, metric);
        EXPECT_EQ(factor, 1.0);
        EXPECT_EQ(Shared(read), Shared(written));
        EXPECT_EQ(list.GetParameters().GetCount(), count);
    }
}

// The lists as the writers wrote them before their fields became tables: a reordering would
// change every job file and template written after it.
TEST(ParameterRecords, PocketAndTextureKeysStandInTheirStoredOrder)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    utParameterObject pocket;
    ASSERT_TRUE(mcPocketParameterData().Write(&pocket));
    EXPECT_EQ(Names(pocket),
              (std::vector<std::string>{"_pkpdVersion",           "_pkpdBaseTPD_Version",   "_pkpdInMM",
                                        "_pkpdToolpathName",      "_pkpdStartDepth",        "_pkpdStartDepthFormula",
                                        "_pkpdCutDepth",          "_pkpdCutDepthFormula",   "_pkpdCutDirection",
                                        "_pkpdProfileType",       "_pkpdAllowance",         "_pkpdAllowanceFormula",
                                        "_pkpdTolerance",         "_pkpdPreserveArcs",      "_pkpdShowAdvancedOptions",
                                        "_pkpdPocketMode",        "_pkpdDoRaster",          "_pkpdRasterAngle",
                                        "_pkpdDo2ndRaster",       "_pkpdRasterAllowance",   "_pkpdDoRamping",
                                        "_pkpdRampDistance",      "_pkpdProjectToolpath",   "_pkpdUseSelectionOrder",
                                        "_pkpdUseAreaClearTool",  "_pkpd2ndSimColourMode",  "_pkpd2ndSimColour",
                                        "_pkpdDoEngraving",       "_pkpdEngravingStepover", "_pkpdUseNoseCone",
                                        "_pkpdNumNoseConePasses", "_pkpdNoseConeDepth",     "_pkpdSimColourMode",
                                        "_pkpdSimColour"}));

    utParameterObject texture;
    ASSERT_TRUE(mcTextureParameterData().Write(&texture));
    EXPECT_EQ(Names(texture), (std::vector<std::string>{"_tpdVersion",           "_tpdInMM",
                                                        "_tpdToolpathName",      "_tpdStartDepth",
                                                        "_tpdStartDepthFormula", "_tpdBoundaryOffsetDist",
                                                        "_tpdLength_Value",      "_tpdLength_MinRatio",
                                                        "_tpdLength_MaxRatio",   "_tpdDepth_Value",
                                                        "_tpdDepth_MinRatio",    "_tpdDepth_MaxRatio",
                                                        "_tpdStepover_Value",    "_tpdStepover_MinRatio",
                                                        "_tpdStepover_MaxRatio", "_tpdOverlap_Value",
                                                        "_tpdOverlap_MinRatio",  "_tpdOverlap_MaxRatio",
                                                        "_tpdAngle_Value",       "_tpdAngle_MinRatio",
                                                        "_tpdAngle_MaxRatio",    "_tpdLengthFormula",
                                                        "_tpdDepthFormula",      "_tpdStepoverFormula",
                                                        "_tpdLengthSlider",      "_tpdDepthlider",
                                                        "_tpdStepoverlider",     "_tpdOverlapSlider",
                                                        "_tpdProjectToolpath",   "_tpdSelectionIsPattern"}));
}

// Reading appends each missing key as it reads it: the shared formulas and the advanced flag
// after the other shared keys, the second simulation colour after the first.
TEST(ParameterRecords, AnEmptyPocketListGetsItsKeysInTheOrderTheyAreRead)
{
    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits mm(true);
    utParameterObject list;
    list.SetInt("_pkpdVersion", mcPocketParameterData::kVersion);
    list.SetInt("_pkpdBaseTPD_Version", 2);
    mcPocketParameterData pocket;
    ASSERT_TRUE(pocket.Read(&list));
    EXPECT_EQ(Names(list),
              (std::vector<std::string>{"_pkpdVersion",          "_pkpdBaseTPD_Version",   "_pkpdInMM",
                                        "_pkpdToolpathName",     "_pkpdStartDepth",        "_pkpdCutDepth",
                                        "_pkpdCutDirection",     "_pkpdProfileType",       "_pkpdAllowance",
                                        "_pkpdTolerance",        "_pkpdPreserveArcs",      "_pkpdStartDepthFormula",
                                        "_pkpdCutDepthFormula",  "_pkpdAllowanceFormula",  "_pkpdShowAdvancedOptions",
                                        "_pkpdPocketMode",       "_pkpdDoRaster",          "_pkpdRasterAngle",
                                        "_pkpdDo2ndRaster",      "_pkpdRasterAllowance",   "_pkpdDoRamping",
                                        "_pkpdRampDistance",     "_pkpdProjectToolpath",   "_pkpdUseSelectionOrder",
                                        "_pkpdUseAreaClearTool", "_pkpdDoEngraving",       "_pkpdEngravingStepover",
                                        "_pkpdUseNoseCone",      "_pkpdNumNoseConePasses", "_pkpdNoseConeDepth",
                                        "_pkpdSimColourMode",    "_pkpdSimColour",         "_pkpd2ndSimColourMode",
                                        "_pkpd2ndSimColour"}));
}
