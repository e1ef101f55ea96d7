// Recalculating real profile, pocket and V-bit carving toolpaths through the manager's
// "EditingDialog" table: a recalculation gives the same moves in the same place under the same id
// from the toolpath's own records and vectors, older tags recalculate as their kind, and a V-bit
// carving group is recalculated once for the whole job.
#include "calc/creation/mcToolpathEditForms.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "calc/creation/ChamfrelToolpathCreation.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "geometry/kdContour.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace {

std::unique_ptr<kdContour> Rect(double x0, double y0, double x1, double y1)
{
    return contourtest::PolylineThrough({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true, 0.001);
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

std::vector<uint8_t> MovesOf(const mcToolpath& toolpath)
{
    const uint8_t* moves = toolpath.GetMoves();
    return moves ? std::vector<uint8_t>(moves, moves + toolpath.GetMovesLength()) : std::vector<uint8_t>();
}

// The program's manager: the V-bit carving registers there.
class Recalculation : public ::testing::Test {
protected:
    Recalculation()
    {
        kdProgress::SetSuppressed(true);
        block.SetBlock(true, 300, 200, 18, mcMaterialBlock::XYLowerLeft, {0, 0}, mcMaterialBlock::ZSurface);
        job.Activate();
        mcToolpathPosData::GetDefault(pos);
    }
    ~Recalculation() override
    {
        manager.RemoveAll();
        kdProgress::SetSuppressed(false);
    }

    kcCadContour* Draw(std::unique_ptr<kdContour> contour, bool select = true)
    {
        auto object = std::make_unique<kcCadContour>(std::move(contour));
        kcCadContour* drawn = object.get();
        job.GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        if (select)
            job.AddToSelection(drawn);
        return drawn;
    }

    mcToolpath* Profile()
    {
        mcProfileToolpathSettings profile;
        profile.params.m_toolpathName = "Profile 1";
        profile.params.m_cutDepth = 3.0;
        profile.params.m_tolerance = 0.01;
        profile.depths.BuildPasses(3.0, 1.5);
        return mcCreateProfileToolpath(profile, pos, &mill, mcCreationRun());
    }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    mcToolpathManager& manager = mcToolpathManager::Get();
    toolpathtest::ToolpathJobFake job{&manager};
    mcToolpathPosData pos;
    mcEndMillTool mill{Data(6, 2, 10)};
};

TEST_F(Recalculation, AProfileComesBackTheSameInItsPlaceFromItsOwnRecordsAndVectors)
{
    kcCadContour* drawn = Draw(Rect(10, 10, 60, 40));
    mcToolpath* made = Profile();
    ASSERT_TRUE(made);
    const GUID id = made->GetId();
    const std::vector<uint8_t> moves = MovesOf(*made);
    Draw(Rect(100, 100, 120, 120), false);
    ASSERT_TRUE(manager.InsertAfter(std::make_unique<mcToolpath>(), nullptr)); // another one first
    job.GetSelection().Clear();

    EXPECT_TRUE(manager.Recalculate(manager.GetToolpath(1), nullptr));
    ASSERT_EQ(manager.GetCount(), 2);
    mcToolpath* again = manager.GetToolpath(1);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(again->GetId(), id);
    EXPECT_EQ(MovesOf(*again), moves);
    // The reader selected the toolpath's own vectors for the creation.
    ASSERT_EQ(job.GetSelection().GetCount(), 1u);
    EXPECT_EQ(*job.GetSelection().begin(), drawn);
    EXPECT_TRUE(messages.Boxes().empty());
}

TEST_F(Recalculation, AnOlderProfileTagRecalculatesAsAProfile)
{
    Draw(Rect(10, 10, 60, 40));
    mcToolpath* made = Profile();
    ASSERT_TRUE(made);
    const std::vector<uint8_t> moves = MovesOf(*made);
    made->SetString("EditingDialog", "Machine2dDialog");
    made->SetInt("OperationType", 0);
    EXPECT_TRUE(manager.Recalculate(made, nullptr));
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetToolpath(0)->GetString("EditingDialog", "", false), "uiProfileMachineForm");
    EXPECT_EQ(MovesOf(*manager.GetToolpath(0)), moves);
}

TEST_F(Recalculation, APocketComesBackTheSameInItsPlace)
{
    Draw(Rect(0, 0, 40, 30));
    mcPocketParameterData params;
    params.m_toolpathName = "Pocket 1";
    params.m_cutDepth = 4.0;
    params.m_tolerance = 0.01;
    mcPocketToolpathSettings pocket;
    pocket.params = params;
    mcToolpath* made = mcCreatePocketToolpath(pocket, pos, &mill, nullptr, mcCreationRun());
    ASSERT_TRUE(made);
    const GUID id = made->GetId();
    const std::vector<uint8_t> moves = MovesOf(*made);
    job.GetSelection().Clear();
    EXPECT_TRUE(manager.Recalculate(made, nullptr));
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetToolpath(0)->GetId(), id);
    EXPECT_EQ(MovesOf(*manager.GetToolpath(0)), moves);
}

TEST_F(Recalculation, AVBitCarvingGroupIsRecalculatedOnceWithBothItsTools)
{
    Draw(Rect(0, 0, 100, 40));
    mcChamfrelParameterData chamfrel;
    chamfrel.m_toolpathName = "Carve";
    chamfrel.m_tolerance = 0.01;
    chamfrel.m_doFlatBottom = true;
    chamfrel.m_flatDepth = 3.0;
    chamfrel.m_calculationGroupId = GUID::Create();
    mcPocketParameterData pocket;
    pocket.m_tolerance = 0.01;
    mcVBitTool vbit{90.0, Data(20, 1, 20)};
    mcEndMillTool flat{Data(6, 2, 10)};
    mcChamfrelToolpathSettings carvingSettings;
    carvingSettings.chamfrel = chamfrel;
    carvingSettings.pocket = pocket;
    mcToolpath* carving = mcCreateChamfrelToolpath(carvingSettings, pos, &vbit, &flat, mcCreationRun());
    ASSERT_TRUE(carving);
    ASSERT_EQ(manager.GetCount(), 2);
    const GUID carvingId = carving->GetId();
    const std::vector<uint8_t> carvingMoves = MovesOf(*carving);
    std::vector<std::string> before;
    for (int i = 0; i < 2; ++i)
        before.push_back(manager.GetToolpath(i)->GetName());

    std::string succeeded, failed;
    bool cancelled = true;
    EXPECT_TRUE(manager.RecalculateAll(succeeded, failed, cancelled));
    EXPECT_EQ(succeeded, before[0] + "\n"); // the group once, through its first member
    EXPECT_EQ(failed, "");
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(manager.GetCount(), 2);
    mcToolpath* again = manager.FindToolpath(carvingId);
    ASSERT_TRUE(again);
    EXPECT_EQ(MovesOf(*again), carvingMoves);
    EXPECT_EQ(manager.CountGroupMembers(chamfrel.m_calculationGroupId), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(manager.GetToolpath(i)->GetName(), before[i]);
    // The flat toolpath kept its own tool.
    const mcToolpath* flatAgain = manager.GetToolpath(0) == again ? manager.GetToolpath(1) : manager.GetToolpath(0);
    ASSERT_TRUE(flatAgain->GetTool());
    EXPECT_FLOAT_EQ(flatAgain->GetTool()->GetRadius(true), 3.0f);

    // Outside a group the carving cannot be read.
    again->SetGroupId(GUID::Null());
    EXPECT_FALSE(manager.Recalculate(again, nullptr));
}

TEST_F(Recalculation, AVBitCarvingReadsBackItsBaseNameAndRefusesAForeignGroup)
{
    Draw(Rect(0, 0, 100, 40));
    mcChamfrelToolpathSettings settings;
    settings.chamfrel.m_toolpathName = "Carve";
    settings.chamfrel.m_tolerance = 0.01;
    settings.chamfrel.m_doFlatBottom = true;
    settings.chamfrel.m_useAreaClearTool = true;
    settings.chamfrel.m_flatDepth = 3.0;
    settings.chamfrel.m_calculationGroupId = GUID::Create();
    settings.pocket.m_tolerance = 0.01;
    settings.pocket.m_areaClearNotes = "flat notes";
    mcVBitTool vbit{90.0, Data(20, 1, 20)};
    mcEndMillTool flat{Data(6, 2, 10)};
    mcToolpath* carving = mcCreateChamfrelToolpath(settings, pos, &vbit, &flat, mcCreationRun());
    ASSERT_TRUE(carving);
    ASSERT_EQ(manager.GetCount(), 2);
    mcToolpath* flatMade = manager.GetToolpath(0) == carving ? manager.GetToolpath(1) : manager.GetToolpath(0);
    ASSERT_NE(flatMade->GetName(), "Carve");

    auto read = [&](mcToolpath* toolpath, std::string* name = nullptr) {
        mcChamfrelToolpathSettings back;
        std::unique_ptr<mcTool> carvingTool, flatTool;
        const bool ok = ReadChamfrelParameters(toolpath, back, carvingTool, flatTool);
        if (ok && name)
            *name = back.chamfrel.m_toolpathName;
        if (ok) {
            EXPECT_TRUE(carvingTool && carvingTool->IsSameTool(&vbit));
            EXPECT_TRUE(flatTool && flatTool->IsSameTool(&flat));
            EXPECT_EQ(back.pocket.m_areaClearNotes, "flat notes");
            EXPECT_EQ(back.chamfrel.m_toolpathId, carving->GetId());
        }
        return ok;
    };
    // The flat member's suffix is cut off; else the stored base name; else a trailing "(Pocket)".
    struct Case {
        const char* name;     // null: the name it was given
        const char* baseName; // null: none stored
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "Carve"}, // the flat member's own name
        {"  Other ", "Stored", "Stored"},
        {"Inlay (Pocket) ", nullptr, "Inlay"},
        {"Plain ", nullptr, "Plain"},
    };
    for (const Case& c : cases) {
        if (c.name)
            flatMade->SetName(c.name);
        flatMade->GetParameters().Remove("mcBaseToolpathName", utParameter::String);
        if (c.baseName)
            flatMade->SetString("mcBaseToolpathName", c.baseName);
        std::string name;
        ASSERT_TRUE(read(flatMade, &name)) << c.expected;
        EXPECT_EQ(name, c.expected);
    }

    // A member of another type, or a third member, makes the group one this kind cannot edit.
    carving->SetString("ToolpathType", "Profile");
    EXPECT_FALSE(read(flatMade));
    EXPECT_FALSE(manager.Recalculate(carving, nullptr));
    carving->SetString("ToolpathType", "ChamfrelToolpath");
    ASSERT_TRUE(read(carving));
    auto third = std::make_unique<mcToolpath>();
    third->SetGroupId(settings.chamfrel.m_calculationGroupId);
    third->SetString("ToolpathType", "AreaClearToolpath");
    third->SetToolCopy(&flat);
    ASSERT_TRUE(manager.Add(std::move(third)));
    EXPECT_FALSE(read(carving));
    EXPECT_FALSE(manager.Recalculate(carving, nullptr));
}

} // namespace
