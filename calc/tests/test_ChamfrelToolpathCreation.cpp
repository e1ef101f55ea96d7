// V-bit carving from a job fake's selection: the carving depth in a groove, and in shapes wider
// than the bit, text blocks line by line, tiny paths as plunges, the flat toolpath and its
// messages, registration order, the depth measured from the surface for every Z origin, and the
// saved default tools.
#include "calc/creation/ChamfrelToolpathCreation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcGeometryFilter.h"
#include "cad/kcOutlineGroupSource.h"
#include "cad/keEntityGroup.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/imaging/utMD5.h"
#include "foundation/settings/utProfile.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdProgress.h"
#include "geometry/kdSpan.h"
#include "platform/Archive.h"
#include "platform/FileArchiveStream.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "text/txtBlock.h"
#include "text/txtTtfFont.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/mcToolpathTexts.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

std::unique_ptr<kdContour> Rect(double x0, double y0, double x1, double y1)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    c->MoveTo2D({x0, y0});
    c->LineTo2D({x1, y0});
    c->LineTo2D({x1, y1});
    c->LineTo2D({x0, y1});
    c->LineTo2D({x0, y0});
    return c;
}

// A star of five points about (x, y), its points on the outer radius and its notches on the inner.
std::unique_ptr<kdContour> Star(double x, double y, double outer, double inner)
{
    auto c = std::make_unique<kdContour>(0, 0.001);
    const gePoint2 first(x, y + outer);
    c->MoveTo2D(first);
    for (int i = 1; i < 10; ++i) {
        const double a = M_PI / 2 + i * M_PI / 5, r = i % 2 == 0 ? outer : inner;
        c->LineTo2D({x + r * std::cos(a), y + r * std::sin(a)});
    }
    c->LineTo2D(first);
    return c;
}

mcToolData Data(double diameter, double stepover, double stepdown)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepover = stepover;
    data.m_stepdown = stepdown;
    return data;
}

// A text block whose lines are given groups of outlines; one line may be made to fail.
class FakeTextBlock : public kcCadObject, public kcOutlineGroupSource {
public:
    std::vector<std::vector<geBox2>> lines;
    bool failLine = false;

    bool AppendOutlineGroups(kdContourGroupList& groups) override
    {
        if (failLine)
            return false;
        for (const auto& line : lines) {
            auto group = std::make_unique<kdContourGroup>(true);
            for (const geBox2& b : line)
                group->AddContour(Rect(b.min.x, b.min.y, b.max.x, b.max.y));
            groups.AddGroup(std::move(group));
        }
        return true;
    }
};

class ChamfrelCreation : public ::testing::Test {
protected:
    ChamfrelCreation()
    {
        kdProgress::SetSuppressed(true);
        job.Activate();
        SetBlock(mcMaterialBlock::ZSurface);
        chamfrel.m_toolpathName = "Carve";
        chamfrel.m_tolerance = 0.01;
        pocket.m_tolerance = 0.01;
        pos.SetHome(0, 0, 20);
    }
    ~ChamfrelCreation() override
    {
        mcToolpathManager::Get().RemoveAll();
        kdProgress::SetSuppressed(false);
    }

    void SetBlock(int zOrigin) { block.SetBlock(true, 300, 200, 18, mcMaterialBlock::XYLowerLeft, {0, 0}, zOrigin); }

    void Select(std::unique_ptr<kdContour> contour)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* drawn = object.get();
        job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        job.AddToSelection(drawn);
    }

    mcToolpath* Create(bool interactive = false)
    {
        return mcCreateChamfrelToolpath({chamfrel, pocket, sequencing, filter}, pos, &vbit, flatTool.get(),
                                        {.interactive = interactive, .makePreview = true});
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    toolpathtest::ToolpathJobFake job;
    mcChamfrelParameterData chamfrel;
    mcPocketParameterData pocket;
    mcSequencingData sequencing;
    mcToolpathPosData pos;
    kcGeometryFilter filter;
    mcVBitTool vbit{90.0, Data(20, 1, 20)};
    std::unique_ptr<mcTool> flatTool;
};

TEST_F(ChamfrelCreation, AVBitCarvesAGroovesCentreLineAtTheDepthThatFillsIt)
{
    Select(Rect(0, 0, 100, 10));
    mcToolpath* carving = Create();
    ASSERT_TRUE(carving);
    EXPECT_EQ(mcToolpathManager::Get().GetCount(), 1);
    EXPECT_EQ(carving->GetString("EditingDialog", "", false), "ChamfrelFlatToolpathDialog");
    EXPECT_EQ(carving->GetString("ToolpathType", "", false), "ChamfrelToolpath");
    const geBox3& bounds = carving->GetBounds();
    EXPECT_NEAR(bounds.min.z, -5.0, 0.02);
    EXPECT_NEAR(ChamfrelDepthBelowSurface(*carving), 5.0, 0.02);
}

TEST_F(ChamfrelCreation, NothingSelectedTellsWhenInteractive)
{
    EXPECT_FALSE(Create(false));
    EXPECT_TRUE(messages.Boxes().empty());
    EXPECT_FALSE(Create(true));
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, mcToolpathText(mcMsgNothingSelected));
}

TEST_F(ChamfrelCreation, TextBlocksGiveOneRegionPerLine)
{
    auto text = std::make_unique<FakeTextBlock>();
    text->lines = {{geBox2({0, 0}, {8, 12}), geBox2({10, 0}, {18, 12})}, {geBox2({0, -20}, {8, -8})}};
    FakeTextBlock* fake = text.get();
    job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(text), false);
    job.AddToSelection(fake);
    auto* carving = dynamic_cast<mcCompositeToolpath*>(Create());
    ASSERT_TRUE(carving);
    EXPECT_EQ(carving->GetCount(), 2);

    fake->failLine = true;
    EXPECT_FALSE(Create());
}

TEST_F(ChamfrelCreation, ARealTextBlockGivesOneRegionPerLetter)
{
    txtTtfFont font(txtLogFont::ForFace("DejaVu Sans", false, false));
    ASSERT_FALSE(font.HasFailed()) << "DejaVu Sans is missing: install fonts-dejavu-core (scripts/deps.sh)";
    font.SetSize(20.0);
    auto text = std::make_unique<txtBlock>(u"HI", font, gePoint2{10, 10}, gePoint2{1, 0}, false);
    txtBlock* block = text.get();
    const geBox2 letters = block->GetExtents();
    job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(text), false);
    job.AddToSelection(block);
    auto* carving = dynamic_cast<mcCompositeToolpath*>(Create());
    ASSERT_TRUE(carving);
    EXPECT_EQ(carving->GetCount(), 2);
    // A V-bit carves inside the letters (their box is measured on polygons at 0.01).
    const geBox2 extent = carving->Get2DExtent();
    EXPECT_GE(extent.min.x, letters.min.x - 1e-3);
    EXPECT_LE(extent.max.x, letters.max.x + 1e-3);
    EXPECT_GE(extent.min.y, letters.min.y - 1e-3);
    EXPECT_LE(extent.max.y, letters.max.y + 1e-3);
    EXPECT_GT(extent.width(), letters.width() / 2);
}

TEST_F(ChamfrelCreation, ATinyCarvingPathBecomesASinglePlunge)
{
    // 0.1 mm across, under 20 x 0.01 both ways: one point at the centre.
    Select(Rect(5, 5, 5.1, 5.1));
    auto* carving = dynamic_cast<mcCompositeToolpath*>(Create());
    ASSERT_TRUE(carving);
    const geBox2 extent = carving->Get2DExtent();
    EXPECT_NEAR(extent.max.x, 5.05, 1e-4);
    EXPECT_NEAR(extent.min.x, 5.05, 1e-4);
    EXPECT_NEAR(extent.max.y, 5.05, 1e-4);
    EXPECT_NEAR(extent.min.y, 5.05, 1e-4);
}

TEST_F(ChamfrelCreation, AFlatDepthBelowTheWholeCarvingGivesMessage270ForEveryZOrigin)
{
    // The carving depth is measured down from the surface: a middle origin once read 14 here.
    for (int origin : {mcMaterialBlock::ZSurface, mcMaterialBlock::ZMiddle, mcMaterialBlock::ZBottom}) {
        SetBlock(origin);
        mcToolpathManager::Get().RemoveAll();
        job.ClearSelection();
        Select(Rect(0, 0, 100, 10));
        flatTool = std::make_unique<mcEndMillTool>(Data(3, 1.2, 3));
        chamfrel.m_doFlatBottom = true;
        chamfrel.m_flatDepth = 8;
        const size_t before = messages.Boxes().size();
        ASSERT_TRUE(Create()) << origin;
        EXPECT_EQ(mcToolpathManager::Get().GetCount(), 1) << origin;
        ASSERT_EQ(messages.Boxes().size(), before + 1) << origin;
        EXPECT_EQ(messages.Boxes().back().text, mcFormatToolpathText(mcMsgFlatDepthTooDeep, {"8.0 mm", "5.0 mm"}))
            << origin;
    }
}

TEST_F(ChamfrelCreation, TheFlatToolpathIsRegisteredFirstAfterItsGroup)
{
    mcToolpathManager& manager = mcToolpathManager::Get();
    const GUID group = GUID::Create();
    auto member = std::make_unique<mcToolpath>("Member", nullptr, pos, nullptr);
    member->SetGroupId(group);
    manager.Add(std::move(member));
    manager.Add(std::make_unique<mcToolpath>("Other", nullptr, pos, nullptr));

    Select(Rect(0, 0, 40, 30));
    flatTool = std::make_unique<mcEndMillTool>(Data(6, 2.4, 3));
    chamfrel.m_doFlatBottom = true;
    chamfrel.m_flatDepth = 3;
    chamfrel.m_calculationGroupId = group;
    mcToolpath* carving = Create();
    ASSERT_TRUE(carving);
    ASSERT_EQ(manager.GetCount(), 4);
    EXPECT_EQ(manager.GetToolpath(0)->GetName(), "Member");
    EXPECT_EQ(manager.GetToolpath(1)->GetString("ToolpathType", "", false), "AreaClearToolpath");
    EXPECT_EQ(manager.GetToolpath(2), carving);
    EXPECT_EQ(manager.GetToolpath(3)->GetName(), "Other");
    EXPECT_NEAR(ChamfrelDepthBelowSurface(*manager.GetToolpath(1)), 3.0, 0.02);
}

TEST_F(ChamfrelCreation, ANewCarvingAfterTheJobsToolpathsIsStoredWithTheActiveSheet)
{
    // A carving of a group of its own lands after the last toolpath: it takes the sheet all the
    // same, as the toolpaths before it did, so that they save into one file.
    mcToolpathManager& manager = mcToolpathManager::Get();
    auto profile = std::make_unique<mcToolpath>("Profile", nullptr, pos, nullptr);
    profile->SetActiveSheet(job.GetLayerManager()->GetActiveSheet());
    manager.Add(std::move(profile));
    Select(Rect(0, 0, 40, 30));
    flatTool = std::make_unique<mcEndMillTool>(Data(6, 2.4, 3));
    chamfrel.m_doFlatBottom = true;
    chamfrel.m_flatDepth = 3;
    chamfrel.m_calculationGroupId = GUID::Create();
    ASSERT_TRUE(Create());
    ASSERT_EQ(manager.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        mcToolpath* toolpath = manager.GetToolpath(i);
        SCOPED_TRACE(toolpath->GetName());
        EXPECT_TRUE(toolpath->HasActiveSheet());
        EXPECT_EQ(toolpath->GetActiveSheet(), job.GetLayerManager()->GetActiveSheet());
    }
}

TEST_F(ChamfrelCreation, AnInteractiveSuccessSavesTheFormAndTheDefaultTools)
{
    Select(Rect(0, 0, 100, 10));
    chamfrel.m_flatDepth = 2.5;
    pocket.m_cutDirection = 1;
    ASSERT_TRUE(Create(true));
    EXPECT_DOUBLE_EQ(ProfileGetDouble("uiChamfrelForm", "FlatDepth", 0), 2.5);
    EXPECT_EQ(ProfileGetInt("uiChamfrelForm", "CutDirection", 0), 1);

    FileArchiveStream stream;
    ASSERT_TRUE(stream.Open(GetToolpathDefaultsFolder() / "Chamfrel.default", FileArchiveStream::ReadOnly));
    Archive ar(stream, Archive::Load);
    int32_t first = 0, second = 0;
    ar >> first >> second;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    std::unique_ptr<SerialObject> carvingTool(ar.ReadObject(mcTool::ThisClass()));
    ASSERT_TRUE(carvingTool);
    EXPECT_TRUE(vbit.IsSameTool(carvingTool.get()));
    EXPECT_EQ(ar.ReadObject(mcTool::ThisClass()), nullptr);
}

} // namespace

namespace {

// A carving tool whose record cannot be written.
class UnwritableTool : public mcVBitTool {
public:
    UnwritableTool() : mcVBitTool(90.0, Data(20, 1, 20)) {}
    void Serialize(Archive&) override { throw std::runtime_error("disk full"); }
};

TEST_F(ChamfrelCreation, AFailedSaveOfTheDefaultToolsKeepsTheOldFile)
{
    const std::filesystem::path path = GetToolpathDefaultsFolder() / "Chamfrel.default";
    std::filesystem::create_directories(path.parent_path());
    {
        std::ofstream old(path, std::ios::binary | std::ios::trunc);
        old << "old tools";
    }
    UnwritableTool tool;
    EXPECT_FALSE(SaveChamfrelSettings(chamfrel, pocket, pos, &tool, nullptr));
    std::ifstream kept(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old tools");
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text, "Error saving default tools\n" + path.string());
}

} // namespace

namespace {

TEST_F(ChamfrelCreation, SettingsReadBackForEditing)
{
    Select(Rect(0, 0, 40, 30));
    flatTool = std::make_unique<mcEndMillTool>(Data(6, 2.4, 3));
    chamfrel.m_doFlatBottom = true;
    chamfrel.m_flatDepth = 3;
    chamfrel.m_calculationGroupId = GUID::Create();
    pocket.m_secondSimColourMode = 1;
    pocket.m_secondSimColour = 0x00FF00;
    mcToolpath* carving = Create();
    ASSERT_TRUE(carving);
    mcToolpath* flat = mcToolpathManager::Get().GetToolpath(0);
    ASSERT_NE(flat, carving);

    mcChamfrelParameterData readChamfrel;
    mcPocketParameterData readPocket;
    mcSequencingData readSequencing;
    kcGeometryFilter readFilter;
    ReadChamfrelToolpathSettings(*flat, readChamfrel, readPocket, readSequencing, readFilter);
    EXPECT_DOUBLE_EQ(readChamfrel.m_flatDepth, 3.0);
    EXPECT_TRUE(readChamfrel.m_doFlatBottom);
    EXPECT_EQ(readPocket.m_secondSimColourMode, 1);
    EXPECT_EQ(readPocket.m_secondSimColour, 0x00FF00);

    // A toolpath of an older file in inches, read into a millimetre job.
    mcToolpath old("Old", nullptr, pos, nullptr);
    old.SetDouble("FlatDepth", 0.25);
    old.SetBool("DoFlatBottom", true);
    old.SetBool("InMM", false);
    mcChamfrelParameterData oldChamfrel;
    mcPocketParameterData oldPocket;
    ReadChamfrelToolpathSettings(old, oldChamfrel, oldPocket, readSequencing, readFilter);
    EXPECT_DOUBLE_EQ(oldChamfrel.m_flatDepth, 6.35);
    EXPECT_TRUE(oldChamfrel.m_doFlatBottom);
}

} // namespace

namespace {

TEST_F(ChamfrelCreation, CarvingThroughTheMaterialAsksEvenWithoutTheInteractiveFlag)
{
    // The groove carves 5 deep into 3 mm stock, its Z zero in the middle.
    block.SetBlock(true, 300, 200, 3, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZMiddle);
    Select(Rect(0, 0, 100, 10));
    messages.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(Create(false));
    EXPECT_EQ(mcToolpathManager::Get().GetCount(), 0);
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].flags, mcMaterialQuestionFlags);

    messages.QueueAnswer(IDOK);
    EXPECT_TRUE(Create(false));
    EXPECT_EQ(mcToolpathManager::Get().GetCount(), 1);
}

} // namespace

namespace {

TEST_F(ChamfrelCreation, TheCarvingPreviewCarriesTheCutWidthInZ)
{
    Select(Rect(0, 0, 100, 10));
    mcToolpath* carving = Create();
    ASSERT_TRUE(carving);
    kcCadToolpathPreview* preview = job.FindToolpathPreview(carving->GetId());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->GetKind(), kcCadToolpathPreview::WidthFromZ);
    ASSERT_TRUE(preview->GetContours());
    double widest = 0;
    for (const kdContour* contour : preview->GetContours()->GetContourList()) {
        EXPECT_GT(contour->GetSpanList().size(), 1u) << "the whole path, not its first point alone";
        for (const kdSpan* span : contour->GetSpanList()) {
            // A 90 degree V-bit is as wide at a depth as it is deep: no radius beyond the groove's 5.
            EXPECT_GE(span->GetEnd().z, -1e-6);
            EXPECT_LE(span->GetEnd().z, 5.02);
            widest = std::max(widest, span->GetEnd().z);
        }
    }
    EXPECT_NEAR(widest, 5.0, 0.02);
}

} // namespace

namespace {

// The digest of every child's move buffer, in order.
std::string MovesDigest(const mcCompositeToolpath& carving)
{
    utMD5 md5;
    for (int i = 0; i < carving.GetCount(); ++i)
        md5.Update(carving.GetChild(i)->GetMoves(), static_cast<size_t>(carving.GetChild(i)->GetMovesLength()));
    return md5.HexDigest();
}

// The fixture's bit is 20 mm across at 90 degrees: its cone is 10 mm deep. A star 30 mm across
// whose notches lie 12 mm out has a centre 12 mm from its edges.
TEST_F(ChamfrelCreation, AStarWiderThanTheBitIsCarvedFlatAtTheConesDepthAndTheUserIsToldOnce)
{
    // Before, the carving went 12 mm deep at the centre (the shank cut the top 2 mm) without a word.
    Select(Star(30, 30, 15, 12));
    Select(Star(80, 30, 15, 12));
    auto* carving = dynamic_cast<mcCompositeToolpath*>(Create());
    ASSERT_TRUE(carving);
    EXPECT_EQ(carving->GetCount(), 2);
    EXPECT_EQ(carving->GetBounds().min.z, -10.0);
    EXPECT_EQ(ChamfrelDepthBelowSurface(*carving), 10.0);
    // The centres, wider than the bit, are cleared at that depth.
    for (const gePoint2 centre : {gePoint2(30, 30), gePoint2(80, 30)}) {
        double nearest = 1e9;
        for (int i = 0; i < carving->GetCount(); ++i)
            for (const uint8_t* r = carving->GetChild(i)->GetMoves(); r; r = NextMoveRecord(r, mcMoveAbilities{}))
                if (GetRecordType(r) == mrFeed && GetRecordEnd(r).z == -10.0f)
                    nearest = std::min(nearest, std::hypot(GetRecordEnd(r).x - centre.x, GetRecordEnd(r).y - centre.y));
        EXPECT_LT(nearest, 2.0) << centre.x;
    }
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_EQ(messages.Boxes()[0].text,
              "The carving tool is too small for the widest part of the drawing: the carving goes no deeper than "
              "the tool's full depth (10.0 mm) and is cut flat at that depth where the shapes are wider than the "
              "tool.");
}

// How far the carving cuts past the outline: over every cutting move, sampled every 0.02 mm, the
// most by which the bit's cutting circle at the surface reaches beyond the polygon; negative while
// it stays inside. The fixture's 90 degree bit cuts a circle as wide as it is deep, up to its
// 10 mm radius at its full depth. With fullDepthOnly only the moves at that depth count.
double CutPastOutline(const mcCompositeToolpath& carving, const std::vector<gePoint2>& outline, bool fullDepthOnly)
{
    auto clearance = [&](double x, double y) {
        double nearest = 1e9;
        bool inside = false;
        for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            const gePoint2 a = outline[j], b = outline[i];
            if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
                inside = !inside;
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            nearest = std::min(nearest, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
        }
        return inside ? nearest : -nearest;
    };
    double worst = -1e9;
    for (int i = 0; i < carving.GetCount(); ++i)
        for (const uint8_t* r = carving.GetChild(i)->GetMoves(); r; r = NextMoveRecord(r, mcMoveAbilities{})) {
            const int32_t type = GetRecordType(r);
            const mcMovePoint4 a = GetRecordStart(r), b = GetRecordEnd(r);
            if (type != mrFeed && type != mrPlunge)
                continue;
            if (fullDepthOnly && (a.z != -10.0f || b.z != -10.0f))
                continue;
            const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / 0.02)));
            for (int k = 0; k <= steps; ++k) {
                const double t = double(k) / steps;
                const double radius = std::clamp(-(a.z + t * (b.z - a.z)), 0.0, 10.0);
                worst = std::max(worst, radius - clearance(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)));
            }
        }
    return worst;
}

TEST_F(ChamfrelCreation, NoCutOfAStarWiderThanTheBitGoesPastTheOutline)
{
    // Stars of 30 mm outer radius, wider than the bit at their middles. The edge of the area cut
    // at full depth is arcs of the bit's radius about the notches, and the toolpath once cut them
    // as chords (an arc flatter than a hundredth of the tool's radius as one chord, a longer one
    // as chords at that tolerance): 0.028, 0.030, 0.022 and 0.018 mm past the outline. The sloped
    // carving stays within the tolerance too: with the medial axis flattened and its chords then
    // reduced, each within the whole tolerance, it went 0.011, 0.011, 0.012 and 0.008 mm past.
    for (const double inner : {11.0, 12.0, 12.5, 13.0}) {
        mcToolpathManager::Get().RemoveAll();
        job.ClearSelection();
        std::unique_ptr<kdContour> star = Star(40, 40, 30, inner);
        std::vector<gePoint2> outline;
        for (int k = 0; k < star->GetSpanCount(); ++k)
            outline.emplace_back(star->GetSpan(k)->GetStart().x, star->GetSpan(k)->GetStart().y);
        Select(std::move(star));
        auto* carving = dynamic_cast<mcCompositeToolpath*>(Create());
        ASSERT_TRUE(carving) << inner;
        EXPECT_EQ(carving->GetBounds().min.z, -10.0) << inner;
        const double flat = CutPastOutline(*carving, outline, true);
        EXPECT_GT(flat, -1.0) << "no full-depth cut beside the notches " << inner << " mm out";
        EXPECT_LE(flat, chamfrel.m_tolerance) << "full depth, notches " << inner << " mm out";
        const double any = CutPastOutline(*carving, outline, false);
        EXPECT_LE(any, chamfrel.m_tolerance) << "any depth, notches " << inner << " mm out";
    }
}

TEST_F(ChamfrelCreation, AStarWithinTheBitsConeCarvesAsBefore)
{
    // Its centre 7.2 mm from the edges: the carving reaches 7.2 mm, every move as it was.
    Select(Star(30, 30, 9, 7.2));
    auto* carving = dynamic_cast<mcCompositeToolpath*>(Create());
    ASSERT_TRUE(carving);
    EXPECT_NEAR(ChamfrelDepthBelowSurface(*carving), 7.2, 0.01);
    EXPECT_EQ(MovesDigest(*carving), "FAF9A7F260584D8F9C04BEDAF5F1AECC"); // recorded before the depth was capped
    EXPECT_TRUE(messages.Boxes().empty());
}

} // namespace
