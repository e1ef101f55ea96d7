// The options dialog's window offscreen: the grid is the form's control 442, bound to the copies,
// with a description under it; the reset button shows the defaults again.
#include <gtest/gtest.h>

#include <QComboBox>

#include "app/KorvaneOptions.h"
#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtOptionsGrid.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

TEST(OptionsGrid, EditsReachTheCopiesAndResetShowsTheDefaults)
{
    testsupport::ScopedSettings settings;
    SetToolpathGeometryFixingTimeout(300);
    KorvaneOptions::Register();
    QtOptionsGrid::Register();
    KorvaneOptions options;
    FormDialog dialog(options, KorvaneOptions::kTemplate);
    ASSERT_TRUE(dialog.Window().IsBuilt());
    ASSERT_TRUE(dialog.Window().InitDialog());
    auto* grid = dialog.findChild<QtOptionsGrid*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Tree().topLevelItemCount(), 4);

    QTreeWidgetItem* timeout = grid->ItemOf(756);
    ASSERT_NE(timeout, nullptr);
    EXPECT_EQ(timeout->text(1), "300");
    grid->Tree().setCurrentItem(timeout);
    EXPECT_EQ(grid->Description().text().toStdString(), LoadStringId(757));
    EXPECT_FALSE(grid->Edit(timeout, "abc"));
    EXPECT_EQ(timeout->text(1), "300");
    EXPECT_TRUE(grid->Edit(timeout, "5"));
    EXPECT_EQ(options.GetFields().fixingTimeout, 5);
    EXPECT_EQ(GetToolpathGeometryFixingTimeout(), 300); // nothing written before OK

    QTreeWidgetItem* splash = grid->ItemOf(735);
    EXPECT_EQ(splash->text(1).toStdString(), LoadStringId(716));
    EXPECT_TRUE(grid->Edit(splash, QString::fromStdString(LoadStringId(717))));
    EXPECT_FALSE(options.GetFields().showSplashScreen);

    options.OnCommand(KorvaneOptions::kResetButton);
    EXPECT_EQ(timeout->text(1), "60");
    EXPECT_EQ(splash->text(1).toStdString(), LoadStringId(716));
    EXPECT_EQ(GetToolpathGeometryFixingTimeout(), 60); // a reset is written at once
}

// The default options as the user first sees them: the categories open, the time-out chosen and
// its description shown under the grid.
TEST(OptionsGrid, TheDefaultsPicture)
{
    testsupport::ScopedSettings settings;
    KorvaneOptions::Register();
    QtOptionsGrid::Register();
    KorvaneOptions options;
    FormDialog dialog(options, KorvaneOptions::kTemplate);
    ASSERT_TRUE(dialog.Window().InitDialog());
    auto* grid = dialog.findChild<QtOptionsGrid*>();
    ASSERT_NE(grid, nullptr);
    grid->Tree().expandAll();
    grid->Tree().setCurrentItem(grid->ItemOf(756));
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(dialog.Window()), "options-dialog", 40));
}

} // namespace
