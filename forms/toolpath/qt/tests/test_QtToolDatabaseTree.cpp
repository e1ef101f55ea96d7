// The tool database editor's tree offscreen: its items over the editor's rows, renaming in place,
// the drag on the view's own mouse events with its auto-scroll on the fake clock, and the pictures
// of the tree and of the editor's window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/mcToolDatabaseDialog.h"
#include "forms/toolpath/qt/QtToolDatabaseTree.h"
#include "forms/toolpath/qt/QtToolpathListView.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utStringTable.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeClock.h"
#include "testsupport/FakeDialogWindow.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/qt/QtTestSupport.h"
#include "tools/mcToolKinds.h"

namespace {

// Derives the cutting steps from the diameter, so a call needs only a size and a name: 6.0 gives a
// stepdown of 1.5 and a stepover of 3. The group markers pass 0.0, which makes both steps zero.
// The data is marked metric, matching the fixture's ScopedUnits.
mcToolData TreeToolData(double diameter, const std::string& name)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepdown = diameter / 4;
    data.m_stepover = diameter / 2;
    data.SetName(name);
    return data;
}

// Each test gets a freshly saved database and an editor dialog already initialised over it, but no
// tree: the tests that need one call MakeTree with the height they want. The dialog is attached to
// a fake window, so it runs here without a real form.
class ToolDatabaseTreeView : public ::testing::Test {
protected:
    // The database goes through a file because the dialog takes a path, not a database object. The
    // order matters: the forms and widgets are registered first, the file is saved before the
    // dialog opens it, and the window is attached before OnInitDialog runs.
    void SetUp() override
    {
        RegisterToolpathForms();
        RegisterToolpathListWidgets();
        folder = testsupport::FreshFolder("tooldb_tree");
        std::filesystem::create_directories(folder);
        // Cutters (expanded) { end1 ... end8 } Small (collapsed) { ball3 } vbit
        mcToolDatabase db;
        mcToolList& list = db.GetTools();
        // A group is not a container in the tool list but a begin marker, its members and an end
        // marker, all side by side in one flat list.
        auto group = [](const std::string& name, bool expanded) {
            auto marker = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, TreeToolData(0.0, name));
            marker->SetName(name);
            marker->SetExpanded(expanded);
            return marker;
        };
        // Closes the group opened before it. End markers take up a place in the tool list, which
        // every index used below has to count: Cutters is 0, end1 to end8 are 1 to 8, its end
        // marker 9, Small 10, ball3 11, the second end marker 12 and vbit 13.
        auto end = [] { return std::make_unique<mcToolGroupMarker>(ToolGroupEnd, TreeToolData(0.0, "end")); };
        list.push_back(group("Cutters", true));
        for (int i = 1; i <= 8; ++i)
            list.push_back(std::make_unique<mcEndMillTool>(TreeToolData(i, "end" + std::to_string(i))));
        list.push_back(end());
        list.push_back(group("Small", false));
        list.push_back(std::make_unique<mcBallNoseTool>(TreeToolData(3.0, "ball3")));
        list.push_back(end());
        list.push_back(std::make_unique<mcVBitTool>(90.0, TreeToolData(6.0, "vbit")));
        ASSERT_TRUE(db.SaveFile(folder / "tools.tool_db"));
        mcToolDatabaseEditorParams params;
        // The V-bit's kind is left out on purpose: its item still shows in the tree, but the
        // dialog won't accept it as the choice.
        params.allowedKinds = {EndMill, BallNose};
        dialog = std::make_unique<mcToolDatabaseDialog>(params, folder / "tools.tool_db", true);
        dialog->Attach(&window);
        ASSERT_TRUE(dialog->OnInitDialog());
    }
    // The tree holds a reference to the dialog, so it has to go first. The folder is removed last,
    // once the dialog working on its file is gone.
    void TearDown() override
    {
        tree.reset();
        dialog.reset();
        std::filesystem::remove_all(folder);
    }
    // The height decides whether the tree scrolls. Eleven items are in view when Cutters is open
    // and Small is closed, so 100 pixels leaves something to scroll while 300 is used where the
    // test needs no scrolling.
    std::unique_ptr<QtToolDatabaseTree> MakeTree(int height)
    {
        auto made = std::make_unique<QtToolDatabaseTree>(*dialog);
        made->resize(160, height);
        made->show();
        return made;
    }
    // Searches all levels for the exact label and returns the first match, or null if there is
    // none. The tests look an item up again after a rename or a drop instead of keeping the old
    // pointer.
    QTreeWidgetItem* Item(const std::string& name) const
    {
        const auto found = tree->findItems(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The index is a place in the dialog's flat tool list, markers included, and not a tree row. A
    // tool without a name gives an empty string.
    std::string NameAt(size_t index) const { return dialog->State().GetTools()[index]->GetName().value_or(""); }

    testsupport::ScopedSettings settings;
    testsupport::ScopedUnits units{true};
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    std::filesystem::path folder;
    testsupport::FakeDialogWindow window{mcToolDatabaseDialog::kTemplateId};
    std::unique_ptr<mcToolDatabaseDialog> dialog;
    std::unique_ptr<QtToolDatabaseTree> tree;
};

TEST_F(ToolDatabaseTreeView, ItemsMirrorTheRowsAndLabelsRename)
{
    tree = MakeTree(300);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* cutters = tree->topLevelItem(0);
    EXPECT_EQ(cutters->childCount(), 8);
    EXPECT_TRUE(cutters->isExpanded());
    EXPECT_TRUE(cutters->font(0).bold());
    EXPECT_FALSE(tree->topLevelItem(1)->isExpanded());
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "ball3");
    EXPECT_EQ(tree->currentItem(), cutters->child(0)) << "the first allowed entry";

    tree->setCurrentItem(Item("vbit"));
    EXPECT_EQ(dialog->GetCurrentIndex(), 1) << "a V-bit may not be chosen here";
    EXPECT_EQ(tree->currentItem(), Item("end1"));

    // Setting the text of an item takes the same route as an edit in place: the view passes the
    // new label to the dialog, which decides whether to keep it.
    Item("end2")->setText(0, "two");
    EXPECT_EQ(NameAt(2), "two");
    Item("two")->setText(0, "");
    EXPECT_EQ(NameAt(2), "two");
    EXPECT_TRUE(Item("two")) << "an empty label shows the kept name again";

    tree->topLevelItem(1)->setExpanded(true);
    // Rows leave the end markers out, unlike the tool list: Cutters is row 0, end1 to end8 are
    // rows 1 to 8, so Small is row 9 although it is entry 10 of the tools.
    EXPECT_TRUE(dialog->Rows()[9].expanded) << "the marker keeps the state";
}

TEST_F(ToolDatabaseTreeView, ADragAutoScrollsOnTheClockAndDropsWhereTheModelSays)
{
    // Stands in before the tree exists and the drag begins, so the auto-scroll's timing is driven
    // by Advance alone.
    testsupport::FakeClock clock;
    tree = MakeTree(100);
    QWidget* port = tree->viewport();
    const QPoint start = tree->visualItemRect(Item("end1")).center();
    QTest::mousePress(port, Qt::LeftButton, {}, start);
    // A move of 12 pixels with the button down is enough to turn the press into a drag. The
    // picture then hangs 15 pixels right of and below the cursor.
    QTest::mouseMove(port, start + QPoint(0, 12));
    ASSERT_TRUE(tree->IsDragging());
    EXPECT_TRUE(tree->IsDragImageShown());
    EXPECT_EQ(tree->DragImagePosition(), start + QPoint(0, 12) + QPoint(15, 15));

    // Five pixels above the lower edge lies inside the zone that scrolls the tree down.
    const QPoint bottom(40, port->height() - 5);
    QTest::mouseMove(port, bottom);
    QScrollBar* bar = tree->verticalScrollBar();
    const int before = bar->value();
    // The first step comes after a wait of 500, so 499 must leave the bar alone and 1 more moves
    // it by one. Later steps follow at 100.
    clock.Advance(499);
    EXPECT_EQ(bar->value(), before);
    clock.Advance(1);
    EXPECT_EQ(bar->value(), before + 1);
    clock.Advance(100);
    EXPECT_EQ(bar->value(), before + 2);

    // Dropped on the lower half of end5's item: after it.
    const QRect target = tree->visualItemRect(Item("end5"));
    // The rectangle is in viewport pixels and is read after the scrolling, since the steps above
    // moved every item. It is only valid while end5 is in view.
    ASSERT_TRUE(target.isValid());
    const QPoint drop(target.center().x(), target.bottom() - 2);
    QTest::mouseMove(port, drop);
    QTest::mouseRelease(port, Qt::LeftButton, {}, drop);
    EXPECT_FALSE(tree->IsDragging());
    EXPECT_FALSE(tree->IsDragImageShown());
    // Taking end1 out of place 1 shifts end2 to end5 down to places 1 to 4, and the drop after
    // end5 puts end1 at 5.
    EXPECT_EQ(NameAt(4), "end5");
    EXPECT_EQ(NameAt(5), "end1");
    EXPECT_EQ(tree->currentItem(), Item("end1"));
    const int settled = bar->value();
    // Long enough for several more steps if the timer were still running.
    clock.Advance(1000);
    EXPECT_EQ(bar->value(), settled) << "the timer stopped with the drop";
}

TEST_F(ToolDatabaseTreeView, ThePicturesOfTheTreeAndTheEditorsWindow)
{
    tree = MakeTree(220);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*tree), "tool_database_tree"));
    tree.reset();

    mcToolDatabaseEditorParams everyKind;
    everyKind.allowedKinds = {0, 1, 2, 3, 4, 5, 6, 8, 9, 11};
    mcToolDatabaseDialog shown(everyKind, folder / "tools.tool_db", true);
    FormWindow form(shown, mcToolDatabaseDialog::kTemplateId);
    ASSERT_TRUE(form.IsBuilt());
    ASSERT_TRUE(form.InitDialog());
    EXPECT_TRUE(qobject_cast<QtToolDatabaseTree*>(form.Control(mcToolDatabaseDialog::Tree)))
        << "the template's tree is the tree widget";
    // SelectEntry counts in the flat tool list, end markers included, so vbit is 13 here although
    // it is only row 11.
    ASSERT_TRUE(shown.SelectEntry(13)) << "the V-bit, its pane's rows shown";
    auto* shownTree = qobject_cast<QtToolDatabaseTree*>(form.Control(mcToolDatabaseDialog::Tree));
    ASSERT_NE(shownTree, nullptr);
    EXPECT_EQ(QtToolDatabaseTree::EntryOf(shownTree->currentItem()), 13) << "the tree follows";
    form.resize(form.TemplateSize());
    form.show();
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(form), "tool_database_editor"));

    // Single-tool mode on a form tool: no tree, the profile in its button.
    const std::unique_ptr<kdContour> outline = contourtest::Polyline({{0, 0}, {2, 0}, {3, 2}, {3, 5}});
    const mcFormTool formTool(outline.get(), TreeToolData(6.0, "form"));
    mcToolDatabaseEditorParams single = everyKind;
    // The parameters carry just the tool's address. formTool is declared before the dialog and is
    // therefore destroyed after it.
    single.toolToEdit = &formTool;
    mcToolDatabaseDialog alone(single, folder / "tools.tool_db", true);
    FormWindow singleWindow(alone, mcToolDatabaseDialog::kTemplateId);
    ASSERT_TRUE(singleWindow.InitDialog());
    EXPECT_FALSE(alone.Pane().ProfileButton().GetPoints().empty());
    ASSERT_GT(alone.CompactSize().first, 0);
    singleWindow.resize(alone.CompactSize().first, alone.CompactSize().second);
    singleWindow.show();
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(singleWindow), "tool_database_editor_form_tool"));

    // The profile button alone, 60 x 40: the form tool's outline, then a V-bit's, mirrored about
    // the centre column.
    QWidget* button = singleWindow.Control(mcToolEditPane::Profile);
    ASSERT_TRUE(button);
    button->resize(60, 40);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*button), "tool_profile_button_form_tool"));
    // Two points describe one side of the V. Rising 3 over a width of 3 is 45 degrees a side, so
    // the mirrored picture shows a 90 degree cutter.
    alone.Pane().ProfileButton().SetPoints({{0, 0}, {3, 3}});
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*button), "tool_profile_button_vbit"));
}

TEST_F(ToolDatabaseTreeView, TheDialogStaysOpenOnARefusedOkTakesItsTitleAndComesBackWhereItWas)
{
    // This handler and its recorder hide the fixture's members of the same names, so the count of
    // boxes below covers this test's messages alone.
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    testsupport::ScopedSettings settings;
    SetWindowPreserveDialogLayout(false);
    // Clears any placement left by a dialog closed earlier in the same process. The call at the
    // end does the same for the tests that follow.
    mcToolDatabaseDialog::ForgetHeldPlacements();
    mcToolDatabaseEditorParams params;
    params.allowedKinds = {Drill}; // nothing of that kind: OK is refused
    mcToolDatabaseDialog editor(params, folder / "tools.tool_db", true);
    QPoint closedAt;
    {
        FormDialog dialog(editor, mcToolDatabaseDialog::kTemplateId);
        ASSERT_TRUE(dialog.Window().InitDialog());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle().toStdString(), LoadStringId(127201)) << "the editor's own caption";
        auto* ok = qobject_cast<QAbstractButton*>(dialog.Window().Control(IDOK));
        ASSERT_TRUE(ok);
        ok->click();
        EXPECT_TRUE(dialog.isVisible()) << "the editor refused OK";
        // No result has been set yet. Once the dialog closes, result() holds the id of the button,
        // IDCANCEL or IDOK.
        EXPECT_EQ(dialog.result(), 0);
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].text, LoadStringId(260));

        dialog.move(140, 90);
        // Reads the position back instead of assuming 140, 90, so the later comparison holds for
        // wherever the window really ended up.
        closedAt = dialog.frameGeometry().topLeft();
        qobject_cast<QAbstractButton*>(dialog.Window().Control(IDCANCEL))->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), int(IDCANCEL));
    }
    mcToolDatabaseDialog again(params, folder / "tools.tool_db", true);
    FormDialog reopened(again, mcToolDatabaseDialog::kTemplateId);
    ASSERT_TRUE(reopened.Window().InitDialog());
    EXPECT_EQ(reopened.frameGeometry().topLeft(), closedAt) << "database mode comes back where it closed";

    // The single tool's dialog takes its compact size, fixed, and its own caption.
    const mcEndMillTool tool(TreeToolData(6.0, "six"));
    mcToolDatabaseEditorParams single;
    single.toolToEdit = &tool;
    mcToolDatabaseDialog alone(single, folder / "tools.tool_db", true);
    FormDialog compact(alone, mcToolDatabaseDialog::kTemplateId);
    ASSERT_TRUE(compact.Window().InitDialog());
    compact.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&compact));
    EXPECT_EQ(compact.Window().size(), QSize(alone.CompactSize().first, alone.CompactSize().second));
    // Equal minimum and maximum sizes are how Qt fixes a window's size.
    EXPECT_EQ(compact.minimumSize(), compact.maximumSize());
    EXPECT_EQ(compact.windowTitle().toStdString(), LoadStringId(259));

    // A double click on a tool's label ends the dialog as OK does; one on a group does not.
    mcToolDatabaseEditorParams every;
    mcToolDatabaseDialog picker(every, folder / "tools.tool_db", true);
    FormDialog picking(picker, mcToolDatabaseDialog::kTemplateId);
    ASSERT_TRUE(picking.Window().InitDialog());
    picking.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picking));
    auto* view = qobject_cast<QtToolDatabaseTree*>(picking.Window().Control(mcToolDatabaseDialog::Tree));
    ASSERT_TRUE(view);
    QTreeWidgetItem* group = view->topLevelItem(0);
    ASSERT_TRUE(group);
    // The signal is emitted directly, so no mouse event reaches the view and the current item does
    // not change. That is why end1 is selected by hand before the second double click.
    emit view->itemDoubleClicked(group, 0);
    EXPECT_TRUE(picking.isVisible());
    ASSERT_TRUE(picker.SelectEntry(1));
    emit view->itemDoubleClicked(group->child(0), 0);
    EXPECT_FALSE(picking.isVisible());
    EXPECT_EQ(picking.result(), int(IDOK));
    EXPECT_EQ(picker.CloneSelectedTool()->GetName(), std::optional<std::string>("end1"));
    mcToolDatabaseDialog::ForgetHeldPlacements();
}

} // namespace
