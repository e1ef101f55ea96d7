// The output's five forms in their real windows: each initialises over its FormWindow exactly as
// over the strict test window its own tests use, so that what those tests hold holds on screen.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/qt/FormWindow.h"
#include "cad/keEntityGroup.h"
#include "foundation/services/utDialogTemplate.h"
#include "output/forms/CSimulationForm.h"
#include "output/forms/CToolpathListDialog.h"
#include "output/forms/OutputForms.h"
#include "output/forms/ToolpathSaveForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

namespace {

// Every control of the template read as its kind allows.
std::string Read(const utIDialogWindow& w, const utDialogTemplate& dialog)
{
    std::ostringstream out;
    for (const utDialogControl& c : dialog.controls) {
        if (c.id == -1)
            continue;
        const int id = c.id;
        out << id << (w.IsControlEnabled(id) ? " on" : " off") << (w.IsControlVisible(id) ? " shown" : " hidden");
        switch (c.kind) {
        case utControlKind::CheckBox:
        case utControlKind::RadioButton: out << " check " << w.GetCheck(id); break;
        case utControlKind::ComboBox:
        case utControlKind::ListBox:
        case utControlKind::ListControl:
        case utControlKind::Tab:
            out << " sel " << w.GetCurSel(id) << ":";
            for (int row = 0; row < w.GetCount(id); ++row)
                for (int column = 0; column < (c.kind == utControlKind::ListControl ? 4 : 1); ++column)
                    out << " '" << w.GetItemText(id, row, column) << "'";
            break;
        case utControlKind::Slider:
        case utControlKind::Spin:
        case utControlKind::Progress: out << " pos " << w.GetPos(id); break;
        case utControlKind::ColourPicker: out << " colour " << w.GetColour(id); break;
        default: break;
        }
        // A drop list's text is its chosen row, which the rows above show.
        const bool dropList = c.kind == utControlKind::ComboBox && (c.style & utControlStyle::DropDownList);
        if (c.kind == utControlKind::Static || c.kind == utControlKind::Edit || c.kind == utControlKind::Button ||
            c.kind == utControlKind::CheckBox || c.kind == utControlKind::RadioButton ||
            (c.kind == utControlKind::ComboBox && !dropList))
            out << " '" << w.GetControlText(id) << "'";
        out << "\n";
    }
    return out.str();
}

struct OutputForms : ::testing::Test {
    OutputForms()
    {
        RegisterOutputForms();
        for (int i = 0; i < 2; ++i)
            manager.Add(std::make_unique<mcToolpath>("T" + std::to_string(i), nullptr, mcToolpathPosData(), nullptr));
    }
    // Initialises one form over the fake and another of its kind over the real window.
    void Compare(int templateId, const std::function<std::unique_ptr<utTaskPanelDlg>()>& make)
    {
        SCOPED_TRACE("template " + std::to_string(templateId));
        const utDialogTemplate* dialog = FindDialogTemplate(templateId);
        ASSERT_NE(dialog, nullptr);
        testsupport::FakeDialogWindow fake(templateId);
        std::unique_ptr<utTaskPanelDlg> onFake = make();
        onFake->Attach(&fake);
        onFake->OnInitDialog();
        const std::string expected = Read(fake, *dialog);
        onFake->Attach(nullptr);

        std::unique_ptr<utTaskPanelDlg> shown = make();
        auto window = std::make_unique<FormWindow>(*shown, templateId);
        ASSERT_TRUE(window->IsBuilt());
        window->InitDialog();
        EXPECT_EQ(Read(*window, *dialog), expected);
        window.reset(); // the window goes first: the form outlives it
    }
    testsupport::ScopedUnits units{true};
    testsupport::ScopedSettings settings;
    mcToolpathManager manager;
};

TEST_F(OutputForms, EachInitialisesInItsWindowAsOnTheStrictTestWindow)
{
    Compare(CToolpathListDialog::kTemplateId, [this] { return std::make_unique<CToolpathListDialog>(&manager); });
    Compare(ToolpathSummaryForm::kTemplateId, [this] { return std::make_unique<ToolpathSummaryForm>(&manager, true); });
    Compare(CSimulationForm::kTemplateId, [this] { return std::make_unique<CSimulationForm>(&manager); });
    Compare(ToolpathSaveForm::kTemplateId,
            [this] { return std::make_unique<ToolpathSaveForm>(&manager, nullptr, true); });
}

} // namespace
