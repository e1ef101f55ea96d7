#pragma once
// What the carving forms' tests share: the forms' job set-up, the 10 x 100 mm bar to select and a
// scripted tool database.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "forms/toolpath/tests/ToolpathFormTest.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/AppDefaults.h"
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
    return testsupport::MetricToolData(diameter, diameter * 0.1, stepdown);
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

template <class Form> class CarvingForm : public formtest::FormTest<Form> {
protected:
    void SetUp() override
    {
        this->StartJob(
            {{Form::kNameFormat, "Carve %d"}, {258, "No tool"}, {257, "Not used"}, {261, "n/a"}, {125, "mm"}}, 300, 200,
            18);
        this->UsePicker(picker);
    }
    void TearDown() override { this->EndJob(); }

    // Each test starts without the form's default tools.
    static void RemoveToolFile(const char* name)
    {
        std::error_code ignored;
        std::filesystem::remove(DefaultToolFilePath(name), ignored);
    }
    void SelectBar() { this->SelectRect(0, 0, 100, 10); }
    Form& Open(std::unique_ptr<Form> form) { return this->OpenOn(std::move(form), Form::Template()); }
    Form& OpenNew() { return Open(std::make_unique<Form>(true)); }
    // The text alone, without the window's notice of the change.
    void Type(int id, const std::string& text) { this->window->SetControlText(id, text); }

    ScriptedPicker picker;
};

} // namespace carvingtest
