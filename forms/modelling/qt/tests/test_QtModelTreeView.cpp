// The component list's tree view offscreen: the selection drawn from the nodes' flags, the empty
// list's text, the drag picture, and clicks reaching the list.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <utility>

#include "app/qt/FormWindow.h"
#include "forms/modelling/qt/QtModelTreeView.h"
#include "forms/modelling/tests/ModellingJob.h"
#include "forms/modelling/uiComponentTreeDialog.h"
#include "testsupport/FakeClock.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

// Fixture that puts a real view over a list on top of the modelling job. SetUp leaves the list
// without a tree, so each test adds its components first and then calls AttachTree; changes go in
// through the nodes or the mouse, and results are read from the model, the nodes' flags or a
// grabbed picture.
class ModelTreeView : public modellingtest::ModellingJob {
protected:
    void SetUp() override
    {
        ModellingJob::SetUp();
        list.SetBackgroundColour(0xF0F0F0);
        view = std::make_unique<QtModelTreeView>(list);
        // A fixed size, because the tests compare grabbed pictures of the viewport with stored
        // ones.
        view->resize(160, 90);
        view->show();
    }
    void TearDown() override
    {
        // Taken down from the top: the view was built over the list, and the list is attached to
        // models, which belong to the document that the base TearDown destroys.
        view.reset();
        list.DetachTree();
        ModellingJob::TearDown();
    }
    // A point in viewport coordinates on the row's label: 42 pixels in from the row's left edge,
    // halfway down. The row must exist, since an invalid index has an empty rectangle.
    QPoint LabelOf(int row)
    {
        const QRect r = view->visualRect(view->Model().index(row, 0));
        return {r.left() + 42, r.center().y()};
    }
    testsupport::FakeClock clock;
    // Declared before the view, so that it is also destroyed after it.
    uiModelTreeCtrl list;
    std::unique_ptr<QtModelTreeView> view;
};

TEST_F(ModelTreeView, ASelectionMadeElsewhereIsDrawnAndClicksNeverSelectInTheView)
{
    cmObjectNode* a = AddComponent("Base", 1.0f, 4);
    cmObjectNode* b = AddComponent("Leaf", 1.0f, 4);
    cmObjectNode* rim = AddComponent("Rim", 1.0f, 4);
    list.AttachTree(models);
    ASSERT_TRUE(models->ActivateComponent(rim->GetId(), false));
    ASSERT_EQ(view->Model().rowCount(), 3);
    // Stays -1 when the list reports none of the three rows as active, which is what the check
    // after the loop catches.
    int active = -1;
    for (int row = 0; row < 3; ++row)
        if (list.IsActiveItem(*view->Model().Item(view->Model().index(row, 0))))
            active = row;
    EXPECT_GE(active, 0);
    // As the 2D view would: the node's flag.
    b->SetSelected(true);
    // The flag was set on the node alone, with no call to the list or the view; pending events run
    // here before the picture is taken.
    QApplication::processEvents();
    const QImage picture = testsupport::GrabWidget(*view->viewport());
    const QRect second = view->visualRect(view->Model().index(1, 0));
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    // The sample is one pixel below the row's top edge and 3 pixels left of where LabelOf clicks.
    // The same offset is read in the first row, so only the selection can explain a difference.
    EXPECT_EQ(QColor(picture.pixel(second.left() + 39, second.top() + 1)), highlight);
    const QRect first = view->visualRect(view->Model().index(0, 0));
    EXPECT_NE(QColor(picture.pixel(first.left() + 39, first.top() + 1)), highlight);
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "component-tree-selection", 60));

    // A plain click moves the selection from b to a in the nodes' flags, while Qt's own selection
    // model must stay empty or absent.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, LabelOf(0));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_FALSE(view->selectionModel() && view->selectionModel()->hasSelection());
}

// Our own mouse handling: press on a label, move past the drag distance, release on the lower
// half of another row; the picture's window follows while the button is held.
TEST_F(ModelTreeView, DraggingWithTheMouseReordersThroughTheList)
{
    AddComponent("A", 1.0f, 4);
    AddComponent("B", 1.0f, 4);
    AddComponent("C", 1.0f, 4);
    list.AttachTree(models);
    const QRect last = view->visualRect(view->Model().index(2, 0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, LabelOf(0));
    // Built by hand because a move is caused by no button: the held left button belongs in the
    // buttons argument, which tells a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(LabelOf(1)), view->viewport()->mapToGlobal(QPointF(LabelOf(1))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    // QRect's bottom() is the last row of pixels inside the rectangle, so one less is still in the
    // last row's lower half, and the drop lands after C.
    const QPoint lower(last.left() + 42, last.bottom() - 1);
    QMouseEvent over(QEvent::MouseMove, QPointF(lower), view->viewport()->mapToGlobal(QPointF(lower)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &over);
    // Checked before the release, which must both end the drag and remove the picture's window.
    EXPECT_TRUE(list.IsDragging());
    EXPECT_NE(view->DragWindow(), nullptr);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, lower);
    EXPECT_FALSE(list.IsDragging());
    EXPECT_EQ(view->DragWindow(), nullptr);
    // One-letter names joined in list order: A dropped after C turns "ABC" into "BCA".
    std::string order;
    for (const GUID& id : list.TopLevelOrder())
        order += models->FindNodeById(id)->GetName();
    EXPECT_EQ(order, "BCA");
    EXPECT_EQ(view->Model().index(2, 0).data().toString(), "A");
}

TEST_F(ModelTreeView, AnEmptyListShowsItsTextDimmedInTheMiddle)
{
    list.AttachTree(models);
    const QImage picture = testsupport::GrabWidget(*view->viewport());
    // The corner pixel serves as the background, so the test does not depend on the exact colour.
    const QRgb background = picture.pixel(2, 2);
    bool dimmed = false;
    // A band of twelve pixel rows around the middle; a picture 90 high is searched from row 39 to
    // row 50. One differing pixel is enough here, and the stored picture checks the look.
    for (int y = picture.height() / 2 - 6; y < picture.height() / 2 + 6; ++y)
        for (int x = 0; x < picture.width(); ++x)
            dimmed = dimmed || picture.pixel(x, y) != background;
    EXPECT_TRUE(dimmed);
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "component-tree-empty", 60));
}

TEST_F(ModelTreeView, TheDragPictureIsWhiteWithOneLineASelectedNode)
{
    AddComponent("Base", 1.0f, 4)->SetSelected(true);
    AddComponent("Leaf", 1.0f, 4, cmCombineMode::Subtract);
    list.AttachTree(models);
    // One node is selected before the tree is attached and this one after it; both must appear in
    // the picture.
    models->FindNodeById(list.TopLevelOrder()[1])->SetSelected(true);
    const QImage picture = view->DragPicture();
    const QFontMetrics metrics(view->font());
    const int widest = std::max(metrics.horizontalAdvance("Base"), metrics.horizontalAdvance("Leaf"));
    // The width follows the longest name, plus 16 for the icon and 2 more. The height is one line
    // of text plus 2 for each selected node: with a font 14 high, 2 * 16 = 32.
    EXPECT_EQ(picture.width(), widest + 16 + 2);
    EXPECT_EQ(picture.height(), 2 * (metrics.height() + 2));
    EXPECT_EQ(QColor(picture.pixel(0, 0)), QColor(Qt::white));
    // The icon is centred on the first line's text, which starts one pixel down. With a font 20
    // high that gives 1 + 2 = 3; a font lower than 16 makes the second term zero or negative.
    const int iconTop = 1 + (metrics.height() - 16) / 2;
    EXPECT_EQ(QColor(picture.pixel(4, iconTop + 4)), QColor(Qt::white)); // left of the icon's square
    EXPECT_NE(QColor(picture.pixel(6, iconTop + 4)), QColor(Qt::white)); // the square from x = 3 + 2
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "component-tree-drag-picture", 30));
}

} // namespace

namespace {

// Needs only the job and a clock, since the view under test is the one found inside the pane's
// window.
class ComponentTreePane : public modellingtest::ModellingJob {
protected:
    testsupport::FakeClock clock;
};

// The pane in its window as the modelling pane shows it: the caption, the check box, the move
// buttons and the list below, stretched with the window.
TEST_F(ComponentTreePane, ThePaneShowsTheListBelowItsButtons)
{
    // Comes before the window is built, because the test later looks for a QtModelTreeView among
    // the window's children.
    QtModelTreeView::Register();
    AddComponent("Base", 1.0f, 4);
    AddComponent("Leaf", 1.0f, 4)->SetSelected(true);
    // One hidden component beside two left as they were added is what makes the pane's visibility
    // state mixed.
    AddComponent("Rim", 1.0f, 4)->SetVisible(false);
    {
        // The pane is declared before its window and so outlives it, and the inner scope ends both
        // before TearDown destroys the document.
        uiComponentTreeDialog pane;
        pane.SetBackgroundColour(0xF0F0F0);
        FormWindow window(pane, uiComponentTreeDialog::kTemplateId);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        pane.AttachTree(models);
        window.resize(window.TemplateSize().width() + 20, window.TemplateSize().height());
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(pane.GetVisibilityState(), uiVisbilityIconForm::kMixed);
        // The selected component, Leaf, is second of three, so it has a place to move up to.
        EXPECT_TRUE(window.IsControlEnabled(uiComponentTreeDialog::kUpButton));
        auto* view = window.findChild<QtModelTreeView*>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->Model().rowCount(), 3);
        // The move buttons show arrows pointing the way they move: the arrow's head, its wider
        // half, is in the upper half of the up button's icon and in the lower half of the down one's.
        for (const auto& [id, up] : {std::pair{uiComponentTreeDialog::kUpButton, true},
                                     std::pair{uiComponentTreeDialog::kDownButton, false}}) {
            auto* button = qobject_cast<QPushButton*>(window.Control(id));
            ASSERT_NE(button, nullptr) << id;
            const QImage icon = button->icon().pixmap(16, 16).toImage();
            // An icon may supply a pixmap of another size than asked for; the loops below read
            // exactly 16 by 16 pixels.
            ASSERT_EQ(icon.size(), QSize(16, 16)) << id;
            // Pixels that are not fully transparent, counted in rows 0 to 7 and 8 to 15. With 40
            // above and 24 below the arrow points up; equal counts would be taken as down.
            int upper = 0, lower = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (qAlpha(icon.pixel(x, y)) > 0)
                        ++(y < 8 ? upper : lower);
            EXPECT_GT(lower, 0) << id;
            EXPECT_GT(upper, 0) << id;
            EXPECT_EQ(upper > lower, up) << id << ": " << upper << " above, " << lower << " below";
        }
        EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "component-tree-pane", 80));
        // The tree is let go and the form released while pane, window and models all still exist.
        pane.DetachTree();
        window.ReleaseForm();
    }
}

} // namespace
