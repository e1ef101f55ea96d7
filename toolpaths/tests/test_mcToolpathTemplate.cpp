// Toolpath templates: the selection script line for line, the file's bytes, what a loaded
// template keeps, groups loaded twice, missing layers and the dialog's choices, and refused files
// (a newer version, every cut of a good one, a folder that cannot be written).
#include "toolpaths/mcToolpathTemplate.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "foundation/params/luaScriptSection.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcTemplateMissingLayers.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/tests/HandMadeMoves.h"
#include "toolpaths/tests/ToolpathJobFake.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolKinds.h"

namespace fs = std::filesystem;

namespace {

using ScopedMissingLayersQuestion = testsupport::ScopedHooks<mcMissingLayersQuestion, &InstallMissingLayersQuestion>;

std::vector<std::string> ExpectedScript(const std::string& layer, bool closedOnly)
{
    return {
        "-- KORVANE LUA SCRIPT ",
        "  ",
        "function main()",
        "   ",
        "    -- Check we have a document loaded",
        "    doc = CadDocument()",
        "    if not doc.Exists then",
        "          DisplayMessageBox(\"No document loaded\")",
        "          return false",
        "     end",
        " ",
        "   -- clear current selection",
        "   local selection = doc.Selection",
        "   selection:Clear()",
        "   ",
        "   local layer_name = \"" + layer + "\"",
        "   -- get layer",
        "   local layer = doc.LayerManager:FindLayerWithName(layer_name)",
        " ",
        "   if layer == nill then",
        "      DisplayMessageBox(\"No layer found with name = \" .. layer_name)",
        "      return false",
        "   end",
        "  ",
        "  ",
        closedOnly ? "   -- select all closed vectors on the layer"
                   : "   -- select all closed and open vectors on the layer",
        closedOnly ? "   if not SelectVectorsOnLayer(layer, selection, true, false, true) then"
                   : "   if not SelectVectorsOnLayer(layer, selection, true, true, true) then",
        closedOnly ? "      DisplayMessageBox(\"No closed vectors found on layer \" .. layer_name)"
                   : "      DisplayMessageBox(\"No vectors found on layer \" .. layer_name)",
        "      return false",
        "   end",
        "  ",
        "    return true",
        "end",
    };
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

class Templates : public ::testing::Test {
protected:
    Templates()
    {
        block.SetBlock(true, 600, 400, 20, 0, {0, 0}, 0);
        job.Activate();
        folder = testsupport::FreshFolder("toolpath_templates");
        layers = job.GetLayerManager();
        kcCadLayer* first = layers->GetActiveLayer();
        layers->AddLayer(std::make_unique<kcCadLayer>("Letters"), -1);
        letters = layers->FindLayerByName("Letters");
        layers->SetActiveLayer(first);
        for (double x : {0.0, 50.0}) {
            auto contour =
                std::make_unique<kcCadContour>(contourtest::Polyline({{x, 0}, {x + 20, 0}, {x + 20, 20}, {x, 0}}));
            letterIds.push_back(contour->GetId());
            letters->AddObject(std::move(contour), true);
        }
    }

    // A calculated toolpath machining the given objects.
    mcToolpath* Add(const std::string& name, const std::vector<GUID>& sources, const GUID& group = GUID::Null())
    {
        mcToolData data;
        data.m_inMM = true;
        data.m_diameter = 3.0;
        auto entities = std::make_unique<keEntityGroup>();
        for (const GUID& id : sources)
            entities->AddGuid(id);
        auto t = std::make_unique<mcToolpath>(name, std::make_unique<mcEndMillTool>(data), mcToolpathPosData(),
                                              std::move(entities));
        testmoves::HandMadeMoves m;
        m.Point(9, {0, 0, 20});
        m.Line(3, {0, 0, -2}, {20, 0, -2});
        m.Point(10, {0, 0, 20});
        t->SetMoves(m.Take(), m.Length());
        t->SetString("EditingDialog", "ChamfrelFlatToolpathDialog");
        t->SetDouble("_chpdFlatDepth", 2.5);
        t->SetActiveSheet(0);
        t->SetGroupId(group);
        t->SetUseSimulationColour(true);
        t->SetSimulationColour(0x123456);
        mcToolpath* added = t.get();
        manager.Add(std::move(t));
        return added;
    }

    // A toolpath whose geometry filter takes the vectors of the named layers.
    mcToolpath* AddFiltered(const std::string& name, const std::vector<std::string>& layerNames)
    {
        mcToolpath* t = Add(name, {});
        kcGeometryFilter filter;
        filter.filterUsed = true;
        filter.selectClosed = true;
        filter.onlyOnLayers = true;
        filter.layerNames = layerNames;
        filter.WriteParameters(&t->GetParameters());
        return t;
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : messages.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    mcToolpathTemplate* Loaded(int index) { return dynamic_cast<mcToolpathTemplate*>(manager.GetToolpath(index)); }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedUnits units{true};
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, {}}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    mcToolpathManager manager;
    toolpathtest::ToolpathJobFake job{&manager};
    fs::path folder;
    kcCadLayerManager* layers = nullptr;
    kcCadLayer* letters = nullptr;
    std::vector<GUID> letterIds;
};

TEST(TemplateScript, TheLayerScriptIsLineForLineTheSameInBothVariants)
{
    for (bool closedOnly : {true, false}) {
        std::unique_ptr<luaScriptSection> script = BuildLayerSelectionScript("Cut \"A\"", closedOnly);
        ASSERT_TRUE(script);
        EXPECT_EQ(script->GetKind(), 1);
        EXPECT_EQ(script->GetLines(), ExpectedScript("Cut \"A\"", closedOnly));
        EXPECT_EQ(script->GetLines().size(), 33u);
    }
    EXPECT_EQ(BuildLayerSelectionScript("", false), nullptr);
}

TEST_F(Templates, AToolpathBecomesARecipeWithoutMovesAndComesBackBoundToItsLayer)
{
    mcToolpath* source = Add("Carve", letterIds);
    const fs::path file = folder / "one.ToolpathTemplate";
    ASSERT_TRUE(manager.SaveToolpathTemplate(file.string(), false, source));

    // int32 version 1, int32 count 1, then a new-class tag with schema 1 and the class name.
    const std::vector<uint8_t> bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), 34u);
    EXPECT_EQ(Int32At(bytes, 0), 1);
    EXPECT_EQ(Int32At(bytes, 4), 1);
    const uint8_t tag[] = {0xFF, 0xFF, 1, 0, 18, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 8, tag, sizeof tag), 0);
    EXPECT_EQ(std::string(bytes.begin() + 14, bytes.begin() + 32), "mcToolpathTemplate");

    manager.RemoveAll();
    ASSERT_TRUE(manager.LoadToolpathTemplate(file.string()));
    ASSERT_EQ(manager.GetCount(), 1);
    mcToolpathTemplate* loaded = Loaded(0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetName(), "Carve");
    EXPECT_FALSE(loaded->HasMoves());
    EXPECT_FALSE(loaded->IsEmpty());
    EXPECT_EQ(loaded->GetString("EditingDialog", "", false), "ChamfrelFlatToolpathDialog");
    EXPECT_DOUBLE_EQ(loaded->GetDouble("_chpdFlatDepth", 0, false), 2.5);
    EXPECT_FALSE(loaded->HasActiveSheet());
    EXPECT_TRUE(loaded->GetUseSimulationColour());
    EXPECT_EQ(loaded->GetSimulationColour(), 0x123456u);
    ASSERT_TRUE(loaded->GetTool());
    EXPECT_FLOAT_EQ(loaded->GetTool()->GetRadius(true), 1.5f);
    EXPECT_EQ(loaded->GetSelectionMode(), mcToolpathTemplate::LayerSelection);
    EXPECT_EQ(loaded->GetLayerName(), "Letters");
    ASSERT_TRUE(loaded->GetSelectionScript());
    EXPECT_EQ(loaded->GetSelectionScript()->GetLines(), ExpectedScript("Letters", false));
    ASSERT_TRUE(loaded->GetEntityGroup());
    ASSERT_EQ(loaded->GetEntityGroup()->GetCount(), 2u);
    EXPECT_EQ(loaded->GetEntityGroup()->GetGuid(0), letterIds[0]);
    EXPECT_EQ(loaded->GetEntityGroup()->GetGuid(1), letterIds[1]);
    EXPECT_TRUE(messages.Boxes().empty());

    // Loading again gives new ids.
    ASSERT_TRUE(manager.LoadToolpathTemplate(file.string()));
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_NE(Loaded(0)->GetId(), Loaded(1)->GetId());
}

TEST_F(Templates, AGroupSavedOnceAndLoadedTwiceBecomesTwoNewGroups)
{
    const GUID group = GUID::Create();
    Add("Flat", letterIds, group);
    mcToolpath* carving = Add("Carve", letterIds, group);
    Add("Other", {letterIds[0]});
    manager.SetCurrentToolpath(carving, false);
    const fs::path file = folder / "group.ToolpathTemplate";
    ASSERT_TRUE(manager.SaveToolpathTemplate(file.string(), true, nullptr));
    EXPECT_EQ(Int32At(ReadBytes(file), 4), 2); // both members of the current toolpath's group

    manager.RemoveAll();
    ASSERT_TRUE(manager.LoadToolpathTemplate(file.string()));
    ASSERT_TRUE(manager.LoadToolpathTemplate(file.string()));
    ASSERT_EQ(manager.GetCount(), 4);
    const GUID first = Loaded(0)->GetGroupId(), second = Loaded(2)->GetGroupId();
    EXPECT_FALSE(first.IsNull());
    EXPECT_EQ(Loaded(1)->GetGroupId(), first);
    EXPECT_EQ(Loaded(3)->GetGroupId(), second);
    EXPECT_NE(first, second);
    EXPECT_NE(first, group);
    EXPECT_NE(second, group);
}

TEST_F(Templates, VisibleToolpathsAreSavedWithTheirWholeGroupsAndUnboundOnesAreLeftOut)
{
    const GUID group = GUID::Create();
    mcToolpath* hidden = Add("Hidden member", letterIds, group);
    Add("Visible member", letterIds, group);
    mcToolpath* alone = Add("Hidden alone", letterIds);
    auto elsewhere = std::make_unique<kcCadContour>(contourtest::Polyline({{0, 50}, {9, 50}}));
    const GUID elsewhereId = elsewhere->GetId();
    layers->GetActiveLayer()->AddObject(std::move(elsewhere), true);
    Add("On two layers", {letterIds[0], elsewhereId});
    manager.SetToolpathVisible(hidden->GetId(), false, false);
    manager.SetToolpathVisible(alone->GetId(), false, false);
    const fs::path file = folder / "visible.ToolpathTemplate";
    ASSERT_TRUE(manager.SaveToolpathTemplate(file.string(), false, nullptr));
    EXPECT_EQ(Int32At(ReadBytes(file), 4), 3);
    manager.RemoveAll();
    ASSERT_TRUE(manager.LoadToolpathTemplate(file.string()));
    // The toolpath whose vectors lie on no single layer had no selection rule and stays out.
    ASSERT_EQ(manager.GetCount(), 2);
    EXPECT_EQ(manager.GetToolpath(0)->GetName(), "Hidden member");
    EXPECT_EQ(manager.GetToolpath(1)->GetName(), "Visible member");
}

TEST_F(Templates, MissingLayersAreCreatedOrTheirTemplatesLeftOutAsTheUserChooses)
{
    AddFiltered("Gone only", {"Gone"});
    Add("Letters", letterIds);
    const fs::path file = folder / "missing.ToolpathTemplate";
    ASSERT_TRUE(manager.SaveToolpathTemplate(file.string(), false, nullptr));
    kcCadLayer* active = layers->GetActiveLayer();
    ASSERT_NE(active, letters);

    struct Case {
        int choice;
        std::vector<std::string> names;
        bool layerMade;
    };
    for (const Case& c : {Case{mcMissingLayers::LeaveOutTemplates, {"Letters"}, false},
                          Case{mcMissingLayers::KeepAll, {"Gone only", "Letters"}, false},
                          Case{mcMissingLayers::CreateLayers, {"Gone only", "Letters"}, true}}) {
        SCOPED_TRACE(c.choice);
        manager.RemoveAll();
        std::vector<std::string> asked;
        ScopedMissingLayersQuestion question([&](const std::vector<std::string>& missing) {
            asked = missing;
            return c.choice;
        });
        ASSERT_TRUE(manager.LoadToolpathTemplate(file.string()));
        EXPECT_EQ(asked, (std::vector<std::string>{"Gone"}));
        std::vector<std::string> names;
        for (int i = 0; i < manager.GetCount(); ++i)
            names.push_back(manager.GetToolpath(i)->GetName());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(layers->FindLayerByName("Gone") != nullptr, c.layerMade);
        EXPECT_EQ(layers->GetActiveLayer(), active);
    }
    // Without a window the last stored choice answers, keep all when none was stored.
    EXPECT_EQ(AskMissingLayers({"Gone"}), mcMissingLayers::KeepAll);
    ProfileSetInt(kMissingLayersSection, kMissingLayersDefaultKey, mcMissingLayers::LeaveOutTemplates);
    EXPECT_EQ(AskMissingLayers({"Gone"}), mcMissingLayers::LeaveOutTemplates);
}

TEST_F(Templates, TemplatesWhoseLayersAreAllMissingCanLeaveNothing)
{
    AddFiltered("Gone only", {"Gone", "Away"});
    const fs::path file = folder / "gone.ToolpathTemplate";
    ASSERT_TRUE(manager.SaveToolpathTemplate(file.string(), false, nullptr));
    manager.RemoveAll();
    ScopedMissingLayersQuestion question(
        [](const std::vector<std::string>&) { return int(mcMissingLayers::LeaveOutTemplates); });
    EXPECT_FALSE(manager.LoadToolpathTemplate(file.string()));
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{LoadStringId(814)}));
    EXPECT_TRUE(manager.TemplateLayersMissing(&job, nullptr) == false);
}

TEST_F(Templates, ANewerOrDamagedFileAddsNothing)
{
    mcToolpath* source = Add("Carve", letterIds);
    const fs::path file = folder / "good.ToolpathTemplate";
    ASSERT_TRUE(manager.SaveToolpathTemplate(file.string(), false, source));
    manager.RemoveAll();
    const std::vector<uint8_t> good = ReadBytes(file);

    std::vector<uint8_t> newer = good;
    newer[0] = 2;
    const fs::path damaged = folder / "damaged.ToolpathTemplate";
    WriteBytes(damaged, newer);
    EXPECT_FALSE(manager.LoadToolpathTemplate(damaged.string()));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Failed to read toolpath template from file\n" + damaged.string()}));
    EXPECT_EQ(manager.GetCount(), 0);

    // Every cut of the good file is refused with the same message.
    for (size_t size = 0; size < good.size(); ++size) {
        messages.Clear();
        WriteBytes(damaged, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_FALSE(manager.LoadToolpathTemplate(damaged.string())) << size;
        ASSERT_EQ(messages.Boxes().size(), 1u) << size;
        EXPECT_EQ(manager.GetCount(), 0) << size;
    }
    messages.Clear();
    EXPECT_FALSE(manager.LoadToolpathTemplate((folder / "absent.ToolpathTemplate").string()));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Failed to open toolpath template file\n" +
                                                 (folder / "absent.ToolpathTemplate").string()}));
    EXPECT_FALSE(manager.LoadToolpathTemplate(""));
}

TEST_F(Templates, AFailedSaveLeavesTheOlderFileAndSaysWhy)
{
    mcToolpath* source = Add("Carve", letterIds);
    EXPECT_FALSE(manager.SaveToolpathTemplate("", false, source));
    const fs::path missing = folder / "no such folder" / "t.ToolpathTemplate";
    EXPECT_FALSE(manager.SaveToolpathTemplate(missing.string(), false, source));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Failed to open toolpath template file\n" + missing.string()}));
    EXPECT_FALSE(fs::exists(missing));

    // Nothing visible and nothing current: nothing to save, the old file stays.
    const fs::path file = folder / "old.ToolpathTemplate";
    WriteBytes(file, {1, 2, 3});
    manager.SetToolpathVisible(source->GetId(), false, false);
    EXPECT_FALSE(manager.SaveToolpathTemplate(file.string(), false, nullptr));
    EXPECT_EQ(ReadBytes(file), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(TemplateObject, AnEmptyTemplateHasNoRuleAndAStoredOneKeepsItsFields)
{
    mcToolpathTemplate empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetSelectionMode(), mcToolpathTemplate::NoSelection);
    std::vector<std::string> found, missing;
    EXPECT_FALSE(empty.GetSelectionLayers(found, missing));
    EXPECT_FALSE(empty.SetSourcesFromLayer(nullptr));

    mcToolpath source("S", nullptr, mcToolpathPosData(), nullptr);
    mcToolpathTemplate made(&source, "Layer", true);
    MemoryArchiveStream stream;
    {
        Archive ar(stream, Archive::Store);
        ar.WriteObject(&made);
    }
    stream.Rewind();
    Archive ar(stream, Archive::Load);
    std::unique_ptr<mcToolpathTemplate> back(ar.ReadObjectAs<mcToolpathTemplate>());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->IsEmpty());
    EXPECT_EQ(back->GetLayerName(), "Layer");
    ASSERT_TRUE(back->GetSelectionScript());
    EXPECT_EQ(back->GetSelectionScript()->GetLines(), ExpectedScript("Layer", true));
    EXPECT_TRUE(back->GetSelectionLayers(found, missing));
    EXPECT_EQ(found, (std::vector<std::string>{"Layer"}));
}

} // namespace
