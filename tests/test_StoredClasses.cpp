// This program names no stored class: it links the libraries and calls their registration at
// start-up, as the program does, and must still read a record of every class a stored file may hold.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "cad/txtAutoLayoutData.h"
#include "foundation/params/utParameterList.h"
#include "foundation/tagged/tfObjectRecords.h"
#include "platform/Archive.h"

namespace {

// Every class a stored file of the libraries linked here may hold, by the name written in it.
const char* const kStoredClasses[] = {
    "utGradientPeg",
    "utGradient",
    "kdSpan",
    "kdLineSpan",
    "kdTabLineSpan",
    "kdArcSpan",
    "kdBezierSpan",
    "kdContour",
    "kdContourGroup",
    "kdContourCarriage",
    "kdEnvelopeDistorter",
    "kdDrawableContourGroup",
    "utRandomValue",
    "utCurveInterpolator",
    "utParameter",
    "utParameterList",
    "utClassData",
    "luaScriptSection",
    "cmObjectNode",
    "cmGroupNode",
    "kcCadRotationAnchor",
    "kcCadObject",
    "kcCadObjectList",
    "kcCadMarker",
    "kcCadSheet",
    "kcCadSheetManager",
    "kcCadLayer",
    "kcCadLayerManager",
    "kcToolpathTab",
    "kcCadContour",
    "kcCadPolyline",
    "kcCadBitmap",
    "mcToolData",
    "mcTool",
    "mcBallNoseTool",
    "mcEndMillTool",
    "mcRadiusedEndMillTool",
    "mcVBitTool",
    "mcEngravingTool",
    "mcRadiusedEngravingTool",
    "mcDrillTool",
    "mcFormTool",
    "mcDiamondDragTool",
    "mcToolGroupMarker",
    "mcMaterialBlock",
    "mcMachineProperties",
    "mcToolpath",
    "kcCadObjectGroup",
    "keEntityGroup",
    "kcGeometryFilter",
    "kcTextBlockStandIn",
    "kcCadDimensioningObject",
    "kcCadLinearDimensioningObject",
    "kcCadArcDimensioningObject",
    "kcCadAngleDimensioningObject",
    "kcCadToolpathPreview",
    "kcCadToolpathOutline",
    "cmModelNode",
    "cmInstanceNode",
    "cmDistortedInstanceNode",
    "kmmObjectNode",
    "cmModelTree",
    "k3dTextureImage",
    "cmTextureNode",
    "cmTextureTiler",
    "cmBlendFromCentre",
    "rlfDrawableRelief",
    "KorvaneModelManager",
    "kcCadModelPreview",
    "kcActiveComponentPreview",
    "kcMonitoredCadObjectGroup",
    "kcDistortableObject",
    "kcDistortedContour",
    "kcDistortableContours",
    "kcEnvelopeDistorter",
    "kcContourEnvelopeDistorter",
    "kcDistortableComponentPreview",
    "kcComponentEnvelopeDistorter",
    "mcToolpathPosData",
    "mcToolpathDepths",
    "mcDrillingToolpath",
    "krRasterSpan",
    "mcCompositeToolpath",
    "mcContourGroupToolpath",
    "mcProfileToolpath",
    "mcDicedBorders",
    "mcDicedPanel",
    "mcDicedPanelManager",
    "mcToolpathTemplate",
    "mcDrillBankData",
    "mcDrillBankTemplate",
    "mcDrillBankToolpath",
    "kcCadToolpathPreviewDrillBank",
    "triVertexArray",
    "triIndexedTriMesh",
    "triModel",
    "txtKerningPairs",
    "txtChar",
    "txtWord",
    "txtLine",
    "txtBaseCurve",
    "txtBlock",
    "txtKorvaneChar",
    "txtArcText",
    "triMC_HintList",
    "triMC_SideData",
    "triMC_SideDataArray",
    "triMachiningDepths",
    "triModelMargins",
    "triModelTab",
    "triModelTabList",
    "txtConstraints",
    "txtPosition",
    "txtVariable",
    "txtVariableList",
    "plTextLine",
    "plTextData",
    "kcSnapGrid",
    "kcGuideLine",
    "kcGuideLineManager",
};

// Classes whose new, empty object is no valid record: reading one back reaches the class's own
// reader (so the class was made by name), which refuses it with its own text.
// A master model or texture without a grid has no record at all: writing it fails; an empty
// relief is written but its grid of no cells is refused when read.
const std::set<std::string> kEmptyFormRefused = {"kdEnvelopeDistorter", "cmModelNode", "cmTextureNode",
                                                 "rlfDrawableRelief"};

std::unique_ptr<SerialObject> RoundTrip(const SerialObject& object)
{
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        out.WriteObject(&object);
    }
    Archive in(stream, Archive::Load);
    return std::unique_ptr<SerialObject>(in.ReadObject());
}

} // namespace

TEST(StoredClasses, EveryStoredClassIsKnownByNameWithoutBeingNamed)
{
    std::set<std::string> listed;
    for (const char* name : kStoredClasses) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(listed.insert(name).second) << "listed twice";
        const RuntimeClass* cls = RuntimeClass::FromName(name);
        ASSERT_NE(cls, nullptr);
        EXPECT_NE(cls->create, nullptr);
    }
}

TEST(StoredClasses, ARecordOfEveryRegisteredClassReadsBackAsThatClass)
{
    std::set<std::string> seen;
    for (const RuntimeClass* cls : RuntimeClass::Registered()) {
        if (!cls->create)
            continue;
        SCOPED_TRACE(cls->name);
        std::unique_ptr<SerialObject> made(cls->CreateObject());
        ASSERT_NE(made, nullptr);
        if (kEmptyFormRefused.count(cls->name)) {
            EXPECT_THROW(RoundTrip(*made), SerializeError);
        } else {
            std::unique_ptr<SerialObject> read;
            ASSERT_NO_THROW(read = RoundTrip(*made));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetRuntimeClass(), cls);
        }
        seen.insert(cls->name);
    }
    for (const char* name : kStoredClasses)
        EXPECT_TRUE(seen.count(name)) << name << " was not read";
}

// Component nodes' tagged properties read their parameters as a parameter list, with no more
// than the start-up registration.
TEST(StoredClasses, NodeParametersAreReadAsParameterLists)
{
    const tfStreamObjectMaker maker = tfGetStreamObjectMaker(tfParameterListMakerKey);
    ASSERT_NE(maker, nullptr);
    const std::unique_ptr<tfStreamObject> made = maker();
    EXPECT_NE(dynamic_cast<utParameterList*>(made.get()), nullptr);
}

// The program's start-up installs the text block maker: text settings build a real text block,
// not the drawing's stand-in box.
TEST(StoredClasses, TextSettingsBuildTextBlocksAfterStartUp)
{
    txtAutoLayoutData settings;
    settings.fontName = "DejaVu Sans";
    settings.height = 2.0;
    settings.anchor = {1.0, 1.0};
    const std::unique_ptr<kcCadObject> text = settings.CreateTextBlock("Plate 1");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetRuntimeClass()->name, "txtBlock");
    EXPECT_TRUE(txtAutoLayoutData::HasAutoLayout(text.get()));
}
