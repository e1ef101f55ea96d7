#pragma once
// What the carving forms' tests share: a job document with a toolpath manager, the 10 x 100 mm
// bar to select, a scripted tool database and a form opened on the strict fake window of its
// template.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace carvingtest {

// Every caption of the template is a text the program ships (testData: the test data folder).
inline void ExpectShippedCaptions(const utDialogTemplate& dialog, const char* testData)
{
    std::ifstream in(std::filesystem::path(testData) / ".." / "resources" / "strings" / "ENU.tsv");
    std::set<unsigned> shipped;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            shipped.insert(static_cast<unsigned>(std::stoul(line.substr(0, line.find('\t')))));
    ASSERT_FALSE(shipped.empty());
    for (const utDialogControl& control : dialog.controls) {
        if (control.textId != 0) {
            EXPECT_TRUE(shipped.count(control.textId)) << dialog.id << ": control " << control.id;
        }
    }
}

// The start and cut depth fields are number fields, which the window makes formula fields with
// the formula's value as their tooltip.
inline void ExpectFormulaDepthFields(const utDialogTemplate& dialog)
{
    for (int id : {1182, 1183}) {
        const utDialogControl* field = dialog.Find(id);
        ASSERT_TRUE(field) << id;
        EXPECT_TRUE(field->style & utControlStyle::Number) << dialog.id << ": " << id;
    }
}

inline mcToolData Cutting(double diameter, double stepdown)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepover = diameter * 0.1;
    data.m_stepdown = stepdown;
    data.m_feedRate = 20;
    data.m_plungeRate = 5;
    data.m_spindleSpeed = 12000;
    return data;
}

// Plays the tool database: hands out a copy of the next tool queued (the last one stays), and
// records the kinds it was offered.
class ScriptedPicker : public uiIToolPicker {
public:
    std::unique_ptr<mcTool> PickTool(const std::vector<int>& kinds, const mcTool*, bool) override
    {
        offered = kinds;
        if (tools.empty())
            return nullptr;
        std::unique_ptr<mcTool> tool = tools.front()->Clone(true);
        if (tools.size() > 1)
            tools.erase(tools.begin());
        return tool;
    }
    std::vector<std::unique_ptr<mcTool>> tools;
    std::vector<int> offered;
};

template <class Form> class CarvingForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The form stays after Calculate (no swap to the preview): its next Calculate replaces.
        SetSwapTo3dWhenCalcToolpath(false);
        RegisterToolpathForms();
        kdProgress::SetSuppressed(true);
        SetStringTable(
            {{Form::kNameFormat, "Carve %d"}, {258, "No tool"}, {257, "Not used"}, {261, "n/a"}, {125, "mm"}});
        ASSERT_TRUE(block.SetBlock(true, 300, 200, 18, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        saved = UseToolPicker(&picker);
    }
    void TearDown() override
    {
        UseToolPicker(saved);
        manager.RemoveAll();
        SetStringTable({});
        kdProgress::SetSuppressed(false);
    }

    // Each test starts without the form's default tools.
    static void RemoveToolFile(const char* name)
    {
        std::error_code ignored;
        std::filesystem::remove(DefaultToolFilePath(name), ignored);
    }
    void SelectRect(double x0, double y0, double x1, double y1)
    {
        auto object = std::make_unique<kcCadContour>(
            contourtest::PolylineThrough({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, true, 0.001));
        kcCadContour* drawn = object.get();
        document->GetLayerManager()->GetActiveLayer()->AddObject(std::move(object), false);
        document->AddToSelection(drawn);
    }
    void SelectBar() { SelectRect(0, 0, 100, 10); }
    Form& Open(std::unique_ptr<Form> form)
    {
        held = std::move(form);
        window = std::make_unique<testsupport::FakeDialogWindow>(Form::Template());
        held->Attach(window.get());
        EXPECT_TRUE(held->OnInitDialog());
        return *held;
    }
    Form& OpenNew() { return Open(std::make_unique<Form>(true)); }
    void Type(int id, const std::string& text) { window->SetControlText(id, text); }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{utJobHooks{{}, [this] { return &block; }, [this] { return &block; }}};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    ScriptedPicker picker;
    uiIToolPicker* saved = nullptr;
    std::unique_ptr<Form> held;
    std::unique_ptr<testsupport::FakeDialogWindow> window;
};

} // namespace carvingtest
