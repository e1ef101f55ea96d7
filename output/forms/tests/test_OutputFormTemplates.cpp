// The dialog templates of the output's forms, as the registration function leaves them: each under
// its form's template id, every control inside its form, and every text it names in the shipped
// string table (a caption missing there would show as an empty control).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "foundation/services/utDialogTemplate.h"
#include "output/forms/CSimulationForm.h"
#include "output/forms/CToolpathListDialog.h"
#include "output/forms/OutputForms.h"
#include "output/forms/ToolpathSaveForm.h"

namespace {

std::set<unsigned> ShippedTextIds()
{
    std::ifstream in(std::filesystem::path(CALVORA_TESTDATA) / ".." / "resources" / "strings" / "ENU.tsv");
    std::set<unsigned> ids;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            ids.insert(static_cast<unsigned>(std::stoul(line.substr(0, line.find('\t')))));
    return ids;
}

TEST(OutputFormTemplates, EachFormsTemplateIsRegisteredInsideItsFormWithShippedTexts)
{
    RegisterOutputForms(); // again: nothing changes
    const std::set<unsigned> texts = ShippedTextIds();
    ASSERT_FALSE(texts.empty());
    for (int id : {CSimulationForm::kTemplateId, ToolpathSaveForm::kTemplateId, CToolpathListDialog::kTemplateId,
                   ToolpathSummaryForm::kTemplateId}) {
        const utDialogTemplate* dialog = FindDialogTemplate(id);
        ASSERT_NE(dialog, nullptr) << id;
        EXPECT_EQ(dialog->id, id);
        for (const utDialogControl& c : dialog->controls) {
            const utDialogUnitRect& r = c.rect;
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.cx > 0 && r.cy > 0 && r.x + r.cx <= dialog->cx)
                << id << ": control " << c.id;
            // A combo box's height holds its open list, which may reach below the form.
            if (c.kind != utControlKind::ComboBox) {
                EXPECT_LE(r.y + r.cy, dialog->cy) << id << ": control " << c.id;
            }
            for (unsigned text : {c.textId, c.toolTipId}) {
                if (text != 0) {
                    EXPECT_EQ(texts.count(text), 1u) << id << ": control " << c.id << " text " << text;
                }
            }
            for (unsigned item : c.items) {
                EXPECT_EQ(texts.count(item), 1u) << id << ": control " << c.id << " row " << item;
            }
            if (c.kind == utControlKind::Custom) {
                EXPECT_FALSE(c.className.empty()) << id << ": control " << c.id;
            }
        }
    }
}

} // namespace
