// The toolpath list's widget offscreen over five toolpaths: the drag on the view's own press, move
// and release with its insert mark and picture, the check boxes, renaming in the delegate's editor
// with Enter and Esc, the right click's menu and the picture of the rows (bold current row,
// swatch, unchecked box) and of the empty list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "cad/keEntityGroup.h"
#include "forms/toolpath/qt/QtToolpathListView.h"
#include "foundation/services/utPopupMenu.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

namespace {

// Builds a toolpath with default position data and a metric tool of the given kind. The kind is
// what the list picks the row's image from.
std::unique_ptr<mcToolpath> Toolpath(const std::string& name, int kind)
{
    mcToolData data;
    data.m_inMM = true;
    return std::make_unique<mcToolpath>(name, std::make_unique<mcTool>(kind, data), mcToolpathPosData(), nullptr);
}

// Wires the three layers together for each test: the manager owns the toolpaths, the list turns
// them into rows, and the view shows those rows. The members are declared in that order, so each
// outlives the one that refers to it.
class ToolpathListView : public ::testing::Test {
protected:
    ToolpathListView()
    {
        const int kinds[] = {1, 0, 3, 6, 13};
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(manager.Add(Toolpath("Profile " + std::to_string(i), kinds[i])));
        manager.SetCurrent(0, false);
        list.Attach(&manager);
        view = std::make_unique<QtToolpathListView>(list);
        view->resize(160, 110);
        view->show();
        view->setFocus();
    }
    // The view refers to the list, so it is destroyed before the list lets go of the manager.
    ~ToolpathListView() override
    {
        view.reset();
        list.Detach();
    }
    QPoint RowCentre(int row) { return view->visualItemRect(view->topLevelItem(row)).center(); }
    // Reads the names from the manager, while Labels reads them from the view's items. Comparing
    // the two shows that the view followed a change in the model.
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < manager.GetCount(); ++i)
            names.push_back(manager.GetToolpath(i)->GetName());
        return names;
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            labels.push_back(view->topLevelItem(i)->text(0).toStdString());
        return labels;
    }
    // Presses on the row, moves a little to start the drag and then goes to the target. The button
    // stays down, so a test can look at the mark and the picture before it sends the release
    // itself.
    void Drag(int from, QPoint to)
    {
        QWidget* port = view->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, RowCentre(from));
        QTest::mouseMove(port, RowCentre(from) + QPoint(0, 3));
        QTest::mouseMove(port, to);
    }

    testsupport::ScopedUnits units{true};
    mcToolpathManager manager;
    uiToolpathListCtrl list;
    std::unique_ptr<QtToolpathListView> view;
};

TEST_F(ToolpathListView, DraggingARowOntoAnotherMovesItThereWithTheMarkAndPictureOnTheWay)
{
    Drag(2, RowCentre(0));
    EXPECT_TRUE(list.IsDragging());
    EXPECT_EQ(view->InsertMarkRow(), 0);
    EXPECT_TRUE(view->IsDragImageShown());
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, RowCentre(0));
    EXPECT_FALSE(list.IsDragging());
    EXPECT_FALSE(view->IsDragImageShown());
    EXPECT_EQ(view->InsertMarkRow(), -1);
    // Profile 2 is put in front of the row it was dropped on: it takes place 0, Profile 0 and
    // Profile 1 each move down one, and the rows below the old place stay.
    EXPECT_EQ(Order(), (std::vector<std::string>{"Profile 2", "Profile 0", "Profile 1", "Profile 3", "Profile 4"}));
    EXPECT_EQ(Labels(), Order());
    // Index 0 now means the moved Profile 2, so the dragged toolpath ends up as the current one.
    EXPECT_EQ(manager.GetCurrent(), 0);
    EXPECT_EQ(view->currentItem(), view->topLevelItem(0));

    // Back onto its own row, and below every row: nothing moves.
    const std::vector<std::string> before = Order();
    Drag(1, RowCentre(1));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, RowCentre(1));
    Drag(1, QPoint(20, view->viewport()->height() - 2));
    // There is no row under the cursor here, so there is no target, and the release that follows
    // changes nothing.
    EXPECT_EQ(view->InsertMarkRow(), -1);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(20, view->viewport()->height() - 2));
    EXPECT_EQ(Order(), before);
}

TEST_F(ToolpathListView, TheCheckBoxHidesItsToolpathAndKeepsTheCurrentOne)
{
    const QRect box = view->CheckRect(3);
    ASSERT_TRUE(box.isValid());
    // A press inside the box only toggles visibility. One of five toolpaths is hidden, which
    // leaves 4, and the current one stays at 0 although row 3 was clicked.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_FALSE(manager.GetToolpath(3)->IsVisible());
    EXPECT_EQ(manager.CountVisible(), 4);
    EXPECT_EQ(manager.GetCurrent(), 0);
    // A click on the label makes the row current.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, RowCentre(2) + QPoint(30, 0));
    EXPECT_EQ(manager.GetCurrent(), 2);
    EXPECT_TRUE(manager.GetToolpath(3)->IsVisible() == false);
}

TEST_F(ToolpathListView, RenamingInTheEditorKeepsEnterAndEscAndRefusesATakenName)
{
    // The cases run in order on the same row, and each starts from the name the last one left.
    // "PROFILE 1" is refused because names are compared without regard to case and Profile 1
    // exists. Esc drops a name that would have been accepted, which the third case proves by
    // typing it again with Enter.
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* name;
    } cases[] = {
        {"PROFILE 1", Qt::Key_Return, "Profile 3"},
        {"Outside", Qt::Key_Escape, "Profile 3"},
        {"Outside", Qt::Key_Return, "Outside"},
    };
    for (const Case& c : cases) {
        // Starts the rename through the menu's command, so the list asks its window for the edit
        // and the delegate makes the line edit found below.
        list.CarryOutCommand(uiToolpathListCtrl::kRename, 3);
        auto* editor = view->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << c.typed;
        editor->setText(c.typed);
        QTest::keyClick(editor, c.key);
        // The closed editor goes now, so that the next case finds its own.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(list.IsEditing()) << c.typed;
        EXPECT_EQ(manager.GetToolpath(3)->GetName(), c.name) << c.typed;
        EXPECT_EQ(view->topLevelItem(3)->text(0).toStdString(), c.name) << c.typed;
        EXPECT_EQ(manager.GetToolpath(0)->GetName(), "Profile 0");
        EXPECT_TRUE(view->isVisible()) << "Enter and Esc stay with the editor";
    }
}

TEST_F(ToolpathListView, ARightClickTracksTheMenuForTheRowUnderTheCursor)
{
    std::vector<int> menus;
    // Answers in place of the real menu, which would wait for the user: it notes the menu's id and
    // returns the command as if it had been picked.
    testsupport::ScopedHooks<utPopupMenuHook, &InstallPopupMenuHook> menu(
        [&](int id, const utPixelPoint&, const utPopupMenuState&) {
            menus.push_back(id);
            return int(uiToolpathListCtrl::kHideOnly);
        });
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, RowCentre(1));
    EXPECT_EQ(menus, std::vector<int>{968});
    // The hidden toolpath is the one under the cursor, not the current row 0, so the command acted
    // on the row that was clicked.
    EXPECT_FALSE(manager.GetToolpath(1)->IsVisible());
    EXPECT_EQ(manager.CountVisible(), 4);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(20, view->viewport()->height() - 2));
    EXPECT_EQ(menus.size(), 1u) << "no menu below the rows";
}

TEST_F(ToolpathListView, RowsShowBoldCurrentSwatchAndChecksAndTheEmptyListItsText)
{
    // Gives the picture one row for each look: row 0 is current and bold, row 1 has a swatch and
    // row 2 an unchecked box.
    manager.SetToolpathUseSimulationColour(manager.GetToolpath(1)->GetId(), true);
    manager.SetToolpathSimulationColour(manager.GetToolpath(1)->GetId(), 0x0000FF);
    manager.SetVisibleAt(2, false, false);
    // Brings the rows up to date with the manager's changes before they are checked and drawn.
    list.RefreshList();
    EXPECT_EQ(list.Rows()[4].image, 0) << "a drill bank has no image of its own";
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*view), "toolpath-list-rows", 60));

    // The empty list writes its text; one under 31 pixels high writes nothing.
    auto inked = [](const QImage& picture) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                count += qGray(picture.pixel(x, y)) < 230;
        return count;
    };
    manager.RemoveAll();
    const QImage empty = testsupport::GrabWidget(*view);
    view->resize(160, 24);
    const QImage low = testsupport::GrabWidget(*view);
    // The 24 pixel high view is the baseline without text. The margin of 20 keeps a few stray dark
    // pixels from passing as the message.
    EXPECT_GT(inked(empty), inked(low) + 20);
}

} // namespace
