// The toolboxes' command groups from their tables: order, spacers, the settings that add or
// leave out groups, the reduced toolpath set, the control groups, and when a build does nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/KorvaneToolbox.h"
#include "app/KorvaneToolboxGroups.h"
#include "app/uiLayerSelection.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/settings/AppDefaults.h"
#include "testsupport/AppScopes.h"

namespace {

// Adds nothing to its base, because the build test needs only that some form is showing.
struct PlainForm : utToolboxForm {};

// Keeps the panel's order, so comparing with a list checks the order of the groups as well as
// their presence.
std::vector<int> GroupIds(const KorvaneToolbox& toolbox)
{
    std::vector<int> ids;
    for (const auto& group : toolbox.GetPanel().Groups())
        ids.push_back(group->id);
    return ids;
}

// A missing group gives the same empty list as a group without items. Zero entries are kept, so
// sizes count them too.
std::vector<unsigned> Commands(KorvaneToolbox& toolbox, int groupId)
{
    std::vector<unsigned> ids;
    if (const KorvaneTaskPanelGroup* group = toolbox.GetPanel().FindGroup(groupId))
        for (const KorvaneTaskPanelItem& item : group->items)
            ids.push_back(item.id);
    return ids;
}

class ToolboxGroups : public ::testing::Test {
protected:
    // googletest makes a new fixture object for each test, so each test has its own scope for the
    // settings it changes.
    testsupport::ScopedSettings m_settings;
};

TEST_F(ToolboxGroups, DrawingGroupsComeInOrderWithTheLayerSelection)
{
    std::vector<int> controls;
    // The hook leaves the group as it finds it. It must find the group empty, which shows that it
    // runs before any item is put in.
    const KorvaneToolboxGroups::ControlHook hook = [&](int id, KorvaneToolbox&, KorvaneTaskPanelGroup& group) {
        controls.push_back(id);
        EXPECT_TRUE(group.items.empty());
    };
    for (const bool alignment : {false, true}) {
        // Set before the toolbox is built, as the build picks its groups by this setting. Each
        // pass takes a new toolbox because one that is already built would not change.
        SetShowAlignmentTools(alignment);
        KorvaneToolbox toolbox;
        ASSERT_TRUE(KorvaneToolboxGroups::BuildDrawing(toolbox, hook));
        std::vector<int> expected{130, 131, 867, 132, 944, 133, 375, 943};
        // Group 375 is the one the setting adds. Erasing it from the full list also checks that
        // the other groups keep their order.
        if (!alignment)
            expected.erase(std::find(expected.begin(), expected.end(), 375));
        EXPECT_EQ(GroupIds(toolbox), expected) << alignment;
        const std::vector<unsigned> file = Commands(toolbox, 130);
        EXPECT_EQ(file.size(), 12u);
        // One of the twelve entries is a zero, which leaves eleven commands.
        EXPECT_EQ(std::count(file.begin(), file.end(), 0u), 1);
        EXPECT_EQ(Commands(toolbox, 131).back(), 32915u); // appended after the layer selection
        EXPECT_EQ(toolbox.GetPanel().FindGroup(130)->iconSize, 20);
        EXPECT_TRUE(toolbox.GetPanel().FindGroup(132)->iconGrid);
        EXPECT_FALSE(toolbox.GetPanel().FindGroup(944)->iconGrid);
    }
    // The list gathers over both passes, so two entries mean one call in each build, and no call
    // for another group.
    EXPECT_EQ(controls, (std::vector<int>{867, 867}));
}

TEST_F(ToolboxGroups, TheProgramsMakerPutsTheCurrentLayerPanelIntoItsGroup)
{
    KorvaneToolbox toolbox;
    ASSERT_TRUE(KorvaneToolboxGroups::BuildDrawing(toolbox, KorvaneToolboxGroups::ControlMaker()));
    const KorvaneTaskPanelGroup* group = toolbox.GetPanel().FindGroup(KorvaneToolboxGroups::kLayerSelectionGroup);
    ASSERT_NE(group, nullptr);
    const utTaskPanelDlg* panel = toolbox.GetControlForm(*group);
    // A cast from null gives null, so this one check covers both a missing form and one of the
    // wrong type.
    ASSERT_NE(dynamic_cast<const uiLayerSelection*>(panel), nullptr);
    ASSERT_EQ(group->items.size(), 1u);
    // The group's single item and the toolbox must refer to the same form object, not to two of
    // them.
    EXPECT_EQ(group->items[0].form, panel);
    for (const auto& other : toolbox.GetPanel().Groups())
        if (other.get() != group) {
            EXPECT_EQ(toolbox.GetControlForm(*other), nullptr) << other->id;
        }
}

TEST_F(ToolboxGroups, ABuildWhileAFormShowsDoesNothingUntilTheFormCloses)
{
    KorvaneToolbox toolbox;
    toolbox.ShowForm(std::make_unique<PlainForm>(), 595, 0, 0);
    ASSERT_TRUE(toolbox.HasForm());
    const std::size_t before = toolbox.GetPanel().Groups().size();
    // The result is true although nothing is added: a build held back by a form does not count as
    // a failure. The empty braces pass no control hook.
    EXPECT_TRUE(KorvaneToolboxGroups::BuildDrawing(toolbox, {}));
    EXPECT_EQ(toolbox.GetPanel().Groups().size(), before);
    toolbox.RemoveForm();
    EXPECT_TRUE(KorvaneToolboxGroups::BuildDrawing(toolbox, {}));
    // The form's closing leaves the toolbox ready to be built, so the same call now puts in the
    // groups, with 130 first.
    EXPECT_EQ(GroupIds(toolbox).front(), 130);
    // Built once: a second build adds nothing.
    const std::size_t built = toolbox.GetPanel().Groups().size();
    EXPECT_TRUE(KorvaneToolboxGroups::BuildDrawing(toolbox, {}));
    EXPECT_EQ(toolbox.GetPanel().Groups().size(), built);
}

TEST_F(ToolboxGroups, TheReducedToolpathSetLacksTheFullOnlyCommands)
{
    KorvaneToolbox full, reduced;
    // The second argument picks the set: false builds the full one and true the reduced one.
    ASSERT_TRUE(KorvaneToolboxGroups::BuildToolpaths(full, false, {}));
    ASSERT_TRUE(KorvaneToolboxGroups::BuildToolpaths(reduced, true, {}));
    EXPECT_EQ(GroupIds(full), (std::vector<int>{964, 135}));
    const std::vector<unsigned> all = Commands(full, 135), some = Commands(reduced, 135);
    // Zero entries count here as well, so fifteen is the difference in items. The loop below looks
    // for three of the commands that make it up.
    EXPECT_EQ(all.size(), some.size() + 15);
    for (unsigned id : {32900u, 32902u, 32974u}) {
        EXPECT_NE(std::find(all.begin(), all.end(), id), all.end()) << id;
        EXPECT_EQ(std::find(some.begin(), some.end(), id), some.end()) << id;
    }
    EXPECT_EQ(full.GetPanel().FindGroup(135)->iconSize, 25);
    EXPECT_TRUE(KorvaneToolboxGroups::BuildToolpaths(full, false, {}));
    // A build over a filled toolbox must leave the list as it was. Appending again would make it
    // longer.
    EXPECT_EQ(Commands(full, 135), all);
}

TEST_F(ToolboxGroups, ModellingGroupsTakeTheDepthCameraCommandOnlyWhenShown)
{
    KorvaneToolbox toolbox;
    ASSERT_TRUE(KorvaneToolboxGroups::BuildModelling(toolbox));
    // Groups 131, 944 and 133 also stand in the drawing toolbox, here between two groups that it
    // lacks.
    EXPECT_EQ(GroupIds(toolbox), (std::vector<int>{554, 131, 944, 133, 945}));
    const std::vector<unsigned> modelling = Commands(toolbox, 554);
    // The test leaves the settings untouched, so this is the case in which the command is not
    // shown.
    EXPECT_EQ(std::find(modelling.begin(), modelling.end(), 33610u), modelling.end());
    EXPECT_EQ(modelling.size(), 20u);
    EXPECT_TRUE(toolbox.GetPanel().FindGroup(554)->expandable); // the special look
}

TEST(ToolboxTables, LinesThatBreakTheGrammarAreRefused)
{
    std::string error;
    // Each text is a single line with a fault in it, such as a missing colon, an unknown word, a
    // missing number, a negative command or an empty command list.
    for (const char* text : {"group 1 2 3 32900\n", "group 1 2 : 5\n", "group 1 2 3 wobbly : 5\n", "icons\n",
                             "image 1\n", "control x\n", "rows 1\n", "group 1 2 3 : -4\n", "group 1 2 3 :\n"}) {
        EXPECT_FALSE(KorvaneToolboxGroups::Parse(text, &error)) << text;
        // Searching backwards from position 0 can match only at the start, so the message has to
        // begin with the line number.
        EXPECT_EQ(error.rfind("line 1", 0), 0u) << error;
    }
    const auto rows = KorvaneToolboxGroups::Parse("# note\n\nicons 25\ngroup 7 8 9 grid full : 1 0 2\nimage 4 5\n");
    ASSERT_TRUE(rows);
    // Five lines give two rows: the note, the blank line and the icon size make none. The size is
    // carried into the group row after it instead.
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].iconSize, 25);
    EXPECT_TRUE((*rows)[0].grid && (*rows)[0].full);
    // Zero is accepted within a command list, while the negative number above was refused.
    EXPECT_EQ((*rows)[0].commands, (std::vector<unsigned>{1, 0, 2}));
    EXPECT_EQ((*rows)[1].kind, KorvaneToolboxRow::Image);
}

} // namespace
