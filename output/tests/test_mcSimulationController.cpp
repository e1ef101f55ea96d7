#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/keEntityGroup.h"
#include "components/cmJobDocument.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/utByteMap.h"
#include "output/mcSimulationController.h"
#include "output/mcSimulationPostProcessor.h"
#include "platform/Archive.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpath.h"

namespace {

using Controller = mcSimulationController;
using testsupport::Bytes;

struct SimulationController : ::testing::Test {
    SimulationController()
    {
        Controller::ClearMaterialList();
        Controller::FreeSimulationImages();
    }
    ~SimulationController() override
    {
        Controller::FreeSimulationImages();
        Controller::ClearMaterialList();
        Controller::GetSettings() = settings;
        GetSimulationSettings() = run;
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }
    // A folder tree of empty files under a fresh temporary folder.
    std::filesystem::path MakeTree(const std::vector<std::string>& files)
    {
        folder = testsupport::FreshFolder("materials");
        std::filesystem::remove_all(folder);
        for (const std::string& f : files) {
            const std::filesystem::path path = folder / "Root" / f;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path).put('x');
        }
        return folder / "Root";
    }
    Controller::Settings settings = Controller::GetSettings();
    mcSimulationSettings run = GetSimulationSettings();
    std::filesystem::path folder;
};

std::vector<uint8_t> Stored()
{
    MemoryArchiveStream stream;
    Archive ar(stream, Archive::Store);
    Controller::Serialize(ar);
    return stream.Bytes();
}

void Load(std::vector<uint8_t> bytes)
{
    MemoryArchiveStream stream(std::move(bytes));
    Archive ar(stream, Archive::Load);
    Controller::Serialize(ar);
}

// A list of entry 0 and the names given, as BuildMaterialList would leave it.
void ListOf(const std::filesystem::path& root)
{
    Controller::ClearMaterialList();
    ASSERT_TRUE(Controller::LoadMaterialFolder(root));
}

} // namespace

TEST_F(SimulationController, FoldersListRootImagesThenHeadedSubFolders)
{
    const auto root = MakeTree({"02_Metals/Steel.jpg", "01_Woods/pine.PNG", "01_Woods/Oak.bmp", "Marble.tif",
                                "granite.tiff", "notes.txt", "_3_Empty/readme.doc"});
    Controller::ClearMaterialList();
    ASSERT_TRUE(Controller::LoadMaterialFolder(root));
    // Without entry 0 (the list was empty), the first entry is index 0: read them all.
    std::vector<std::string> all;
    for (int i = 0; i < Controller::GetMaterialCount(); ++i)
        all.push_back(i == 0 ? "granite" : *Controller::GetMaterialName(i));
    EXPECT_EQ(all, (std::vector<std::string>{"granite", "Marble", "Woods", "   Oak", "   pine", "Metals", "   Steel"}));
    EXPECT_FALSE(Controller::GetMaterialPath(2)); // a header has no path
    ASSERT_TRUE(Controller::GetMaterialPath(3));
    EXPECT_EQ(std::filesystem::path(*Controller::GetMaterialPath(3)).filename(), "Oak.bmp");
    EXPECT_EQ(Controller::FindMaterial("  oak "), 3);
    EXPECT_EQ(Controller::FindMaterial(""), -1);
    EXPECT_EQ(Controller::FindMaterialOrDefault(""), 0);
    EXPECT_EQ(Controller::FindMaterialOrDefault("Walnut"), 2);
    EXPECT_FALSE(Controller::LoadMaterialFolder({}));
}

TEST_F(SimulationController, TheDocumentAnswersMaterialQuestionsFromTheList)
{
    const auto root = MakeTree({"01_Woods/Oak.bmp", "Marble.tif"});
    struct PlainDocument : cmJobDocument {
    } document;
    testsupport::ScopedSimulationMaterialHooks none;
    Controller::LoadMaterialFolder(root);
    EXPECT_EQ(document.FindSimulationMaterial("Oak"), -1) << "no list installed";
    Controller::RegisterMaterialHooks();
    EXPECT_EQ(document.FindSimulationMaterial(" oak"), 2);
    EXPECT_EQ(std::filesystem::path(document.GetSimulationMaterialPicture(2)).filename(), "Oak.bmp");
    EXPECT_EQ(document.FindSimulationMaterial("Walnut"), -1);
    EXPECT_EQ(document.GetSimulationMaterialPicture(1), "") << "a header has no picture";
    EXPECT_EQ(document.GetSimulationMaterialPicture(9), "");
    EXPECT_NE(document.GetSimulationMaterialName(2).find("Oak"), std::string::npos);
    EXPECT_EQ(document.GetSimulationMaterialName(9), "");
}

TEST_F(SimulationController, MissingMaterialFallsBackWithinTheList)
{
    // Index 2 only when the list holds it; else its last entry.
    struct Case {
        std::vector<std::string> files;
        int fallback;
    } cases[] = {{{}, 0}, {{"a.png"}, 0}, {{"a.png", "b.png"}, 1}, {{"a.png", "b.png", "c.png"}, 2}};
    for (const Case& c : cases) {
        ListOf(MakeTree(c.files));
        EXPECT_EQ(Controller::FindMaterialOrDefault("Walnut"), c.fallback) << c.files.size();
    }
}

TEST_F(SimulationController, StreamVersion2IsThirteenFieldsWithTheNameAsUnicode)
{
    ListOf(MakeTree({"Ash.png", "Beech.png", "Cherry.png"}));
    Controller::Settings& s = Controller::GetSettings();
    s = {};
    s.materialIndex = 1; // "Beech": index 0 is the first image here, the list having no entry 0
    s.inlayColour = 0x112233;
    s.fillMode = 2;
    s.materialColour = 0x445566;
    s.toolpathColour = 0x778899;
    GetSimulationSettings().animate = true;
    GetSimulationSettings().drawTool = false;
    const std::vector<uint8_t> expected = Bytes()
                                              .i32(2)
                                              .i32(0x112233)
                                              .i32(1)
                                              .i32(1)
                                              .i32(0)
                                              .i32(100)
                                              .i32(0)
                                              .i32(0)
                                              .i32(0)
                                              .text("Beech")
                                              .i32(2)
                                              .i32(0x445566)
                                              .i32(0x778899)
                                              .data;
    EXPECT_EQ(Stored(), expected);

    s = {};
    Load(expected);
    EXPECT_EQ(s.materialIndex, 1);
    EXPECT_EQ(s.inlayColour, 0x112233u);
    EXPECT_EQ(s.fillMode, 2);
    EXPECT_EQ(s.materialColour, 0x445566u);
    EXPECT_EQ(s.toolpathColour, 0x778899u);
    EXPECT_TRUE(GetSimulationSettings().animate); // read and ignored
}

TEST_F(SimulationController, StreamVersionsAndDamage)
{
    Controller::Settings& s = Controller::GetSettings();
    s = {};
    s.materialColour = 0x123456;
    // Version 1: the fill mode from field 7 alone; colours stay; an empty name picks entry 0.
    Load(Bytes().i32(1).i32(7).i32(0).i32(1).i32(0).i32(100).i32(5).i32(0).i32(0).text("").data);
    EXPECT_EQ(s.fillMode, 1);
    EXPECT_EQ(s.inlayColour, 7u);
    EXPECT_EQ(s.materialColour, 0x123456u);
    EXPECT_EQ(s.materialIndex, 0);

    const auto thrown = [](std::vector<uint8_t> bytes) -> std::string {
        try {
            Load(std::move(bytes));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "nothing thrown";
    };
    EXPECT_EQ(thrown(Bytes().i32(3).data), "mcSimulationController::Serialize - wrong version");
    // A name longer than the bytes left, and a stream cut short, are refused.
    EXPECT_NE(thrown(Bytes()
                         .i32(2)
                         .i32(0)
                         .i32(0)
                         .i32(0)
                         .i32(0)
                         .i32(0)
                         .i32(0)
                         .i32(0)
                         .i32(0)
                         .u8(0xFF)
                         .u16(0xFFFE)
                         .u8(200)
                         .u16('a')
                         .data),
              "nothing thrown");
    EXPECT_NE(thrown(Bytes().i32(2).i32(0).data), "nothing thrown");
}

TEST_F(SimulationController, PixelRuleAndRepeatingMaterial)
{
    struct Case {
        int cell;
        double p;
        int pixel;
    } cases[] = {{0, 1, 0}, {3, 1, 3}, {3, 2, 6}, {1, 0.5, 0}, {3, 0.5, 1}, {5, 0.5, 2}, {7, 4, 28}};
    for (const Case& c : cases)
        EXPECT_EQ(Controller::CellPixel(c.cell, c.p), c.pixel) << c.cell << " at " << c.p;
}

TEST_F(SimulationController, DeletedToolpathsSlotIsClearedOnRecolouring)
{
    auto relief = std::make_unique<rlfDrawableRelief>(6, 4, 6.0, 4.0);
    relief->Fill(0.0f);
    Controller::GetSettings().materialIndex = 0;
    Controller::GetSettings().materialColour = 0x0000AA;
    mcToolpath kept;
    kept.SetSimulationColour(0x00BB00);
    kept.SetUseSimulationColour(true);
    std::map<int, const mcToolpath*> toolpaths{{3, &kept}};
    const Controller::SlotLookup lookup = [&](int slot) -> const mcToolpath* {
        auto it = toolpaths.find(slot);
        return it == toolpaths.end() ? nullptr : it->second;
    };
    ASSERT_TRUE(Controller::CreateSimulationTexture(relief.get(), lookup));
    EXPECT_EQ(relief->GetTextureImage(), Controller::GetTexture());
    EXPECT_EQ(Controller::GetTexture()->GetPixel(2, 2), 0x0000AAu);

    // Toolpath 3 cut column 1, the deleted toolpath 5 columns 4 and 5.
    auto before = relief->Clone(true);
    for (int r = 0; r < 4; ++r)
        relief->SetHeight(1, r, -1.0f);
    ASSERT_TRUE(Controller::MarkToolpathCells(before.get(), relief.get(), 3));
    before = relief->Clone(true);
    for (int r = 0; r < 4; ++r) {
        relief->SetHeight(4, r, -1.0f);
        relief->SetHeight(5, r, -0.000005f); // below the threshold: not marked
    }
    ASSERT_TRUE(Controller::MarkToolpathCells(before.get(), relief.get(), 5));
    ASSERT_TRUE(Controller::PaintToolpathCells(5, 0x00CC00, true));
    EXPECT_EQ(Controller::GetTexture()->GetPixel(4, 0), 0x00CC00u);

    ASSERT_TRUE(Controller::ApplyToolpathColours(lookup));
    const utByteMap& map = *Controller::GetSlotMap();
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(map.At(1, r), 3);
        EXPECT_EQ(map.At(4, r), 0);
        EXPECT_EQ(map.At(5, r), 0);
        EXPECT_EQ(Controller::GetTexture()->GetPixel(1, r), 0x00BB00u);
        EXPECT_EQ(Controller::GetTexture()->GetPixel(4, r), 0x00CC00u); // its pixel is left
        EXPECT_EQ(Controller::GetTexture()->GetPixel(0, r), 0x0000AAu);
    }
    // A grid of another size is not marked.
    rlfDrawableRelief other(3, 3, 3.0, 3.0);
    EXPECT_FALSE(Controller::MarkToolpathCells(&other, &other, 4));
    Controller::FreeSimulationImages();
    EXPECT_EQ(relief->GetTextureImage(), nullptr);
}

TEST_F(SimulationController, UndoRestoresOnceAndRefusesAnotherSize)
{
    auto relief = std::make_unique<rlfDrawableRelief>(4, 4, 4.0, 4.0);
    relief->Fill(0.0f);
    Controller::GetSettings().materialIndex = 0;
    ASSERT_TRUE(Controller::CreateSimulationTexture(relief.get(), {}));
    ASSERT_TRUE(Controller::SaveState(relief.get()));
    relief->SetHeight(2, 2, -3.0f);
    Controller::GetSlotMap()->At(2, 2) = 7;
    Controller::GetTexture()->SetPixel(2, 2, 0x010203);

    EXPECT_TRUE(Controller::RestoreState(relief.get()));
    EXPECT_FLOAT_EQ(relief->Get(2, 2), 0.0f);
    EXPECT_EQ(Controller::GetSlotMap()->At(2, 2), 0);
    EXPECT_EQ(Controller::GetTexture()->GetPixel(2, 2), 0xCCFFu);
    relief->SetHeight(2, 2, -3.0f);
    EXPECT_FALSE(Controller::RestoreState(relief.get())); // used up
    EXPECT_FLOAT_EQ(relief->Get(2, 2), -3.0f);

    ASSERT_TRUE(Controller::SaveState(relief.get()));
    auto bigger = std::make_unique<rlfDrawableRelief>(5, 4, 5.0, 4.0);
    ASSERT_TRUE(Controller::CreateSimulationTexture(bigger.get(), {}));
    EXPECT_FALSE(Controller::RestoreState(bigger.get()));
    EXPECT_FALSE(Controller::HasSavedState());
    Controller::FreeSimulationImages();
}
