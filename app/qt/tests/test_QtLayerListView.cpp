// The layer list's tree view offscreen over the four-layer job: the columns as shown (1, 2, 0, 3),
// no highlighted row, the hidden active row bold and red, the 9 x 6 swatches, and clicks and the
// name editor reaching the list by column.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "app/qt/FormWindow.h"
#include "app/qt/QtLayerCheckList.h"
#include "app/qt/QtLayerListView.h"
#include "app/qt/uiAllKeysDialogEdit.h"
#include "app/qt/uiLayerPickerBox.h"
#include "app/qt/utColourPopup.h"
#include "app/tests/LayerJob.h"
#include "app/uiLayerManagementDialog.h"
#include "app/uiLayerSelection.h"
#include "app/uiLayersViewForm.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

class LayerListView : public ::testing::Test, protected apptest::LayerJob {
protected:
    LayerListView()
    {
        const std::int32_t colours[] = {0x0000C0, 0x00A000, 0xC00000, 0x808080};
        for (size_t i = 0; i < layers.size(); ++i)
            layers[i]->SetColour(colours[i]);
        list.AttachTo(&Manager());
        view.resize(160, 90);
        view.show();
    }
    ~LayerListView() override { list.Detach(); }

    QPoint CellCentre(int row, int column) { return view.visualRect(view.Model().index(row, column)).center(); }
    void Click(int row, int column) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CellCentre(row, column)); }

    uiLayerListCtrl list;
    QtLayerListView view{list};
};

TEST_F(LayerListView, ColumnsShowInTheirOrderAndTheActiveHiddenRowIsRedAndBold)
{
    EXPECT_EQ(view.header()->visualIndex(1), 0);
    EXPECT_EQ(view.header()->visualIndex(2), 1);
    EXPECT_EQ(view.header()->visualIndex(0), 2);
    EXPECT_EQ(view.header()->visualIndex(3), 3);
    EXPECT_EQ(view.header()->sectionSize(0), view.viewport()->width() - 53);
    Manager().HideLayer(layers[0]);

    const QImage picture = testsupport::GrabWidget(*view.viewport());
    // The swatch of each row at (3, 5) in its colour cell, 9 x 6.
    for (int row = 0; row < 4; ++row) {
        const QRect cell = view.visualRect(view.Model().index(row, 2));
        const QRgb inside = picture.pixel(cell.left() + 3 + 8, cell.top() + 5 + 5);
        EXPECT_EQ(inside, picture.pixel(cell.left() + 3, cell.top() + 5)) << row;
        EXPECT_NE(picture.pixel(cell.left() + 3 + 9, cell.top() + 5 + 6), inside) << row;
    }
    // No highlight behind the active row's name.
    const QRect name = view.visualRect(view.Model().index(0, 0));
    EXPECT_EQ(picture.pixel(name.right() - 2, name.top() + 1), picture.pixel(name.right() - 2, name.bottom() + 8));
    // Red text somewhere in the active row, none in the others.
    auto hasRed = [&](int row) {
        const QRect r = view.visualRect(view.Model().index(row, 0));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left() + 18; x <= r.right(); ++x)
                if (QColor(picture.pixel(x, y)).red() > 200 && QColor(picture.pixel(x, y)).green() < 80)
                    return true;
        return false;
    };
    EXPECT_TRUE(hasRed(0));
    EXPECT_FALSE(hasRed(1));
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "layer-list-active-hidden", 40));
}

TEST_F(LayerListView, ClicksReachTheListByColumn)
{
    Click(3, uiLayerListCtrl::kStateColumn);
    EXPECT_FALSE(layers[3]->IsVisible());

    Click(1, uiLayerListCtrl::kColourColumn);
    auto* popup = view.findChild<utColourPopup*>();
    ASSERT_NE(popup, nullptr);
    popup->Choose(0x00FFFF);
    EXPECT_EQ(layers[1]->GetColour(), 0x00FFFF);

    Click(2, uiLayerListCtrl::kNameColumn);
    EXPECT_EQ(Manager().PeekActiveLayer(), layers[2]);
    EXPECT_EQ(view.findChild<uiAllKeysDialogEdit*>(), nullptr);

    // The active name opens the editor; another layer's name is refused and the old one stays.
    Click(2, uiLayerListCtrl::kNameColumn);
    auto* edit = view.findChild<uiAllKeysDialogEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText("Layer 4");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(layers[2]->GetName(), "Layer 3");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
    ASSERT_EQ(view.findChild<uiAllKeysDialogEdit*>(), nullptr);
    Click(2, uiLayerListCtrl::kNameColumn);
    edit = view.findChild<uiAllKeysDialogEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setText("  Walls ");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(layers[2]->GetName(), "Walls");
    EXPECT_EQ(view.Model().index(2, 0).data().toString(), "Walls");
}

} // namespace

namespace {

// The forms' windows as the shell builds them: the layers view's list is the tree view over the
// form's own list, and the current-layer box paints the panel's text, cut to fit, red while the
// active layer is hidden, and opens the drop-down when pressed.
TEST(LayerFormWindows, TheLayersViewHoldsTheTreeViewAndTheBoxPaintsThePanelsText)
{
    RegisterLayerWindows();
    RegisterLayerWindows(); // again: nothing
    apptest::LayerJob job;

    uiLayersViewForm view;
    view.AttachTo(&job.Manager());
    {
        FormWindow window(view, uiLayersViewForm::kTemplateId);
        ASSERT_TRUE(window.InitDialog());
        auto* list = qobject_cast<QtLayerListView*>(window.Control(uiLayerListCtrl::kControlId));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(&list->List(), &view.List());
        EXPECT_EQ(list->Model().rowCount(), 4);
        view.Detach();
    }

    uiLayerSelection panel(&job.Manager());
    FormWindow window(panel, uiLayerSelection::kTemplateId);
    ASSERT_TRUE(window.InitDialog());
    auto* box = qobject_cast<uiLayerPickerBox*>(window.Control(uiLayerSelection::kLayerBox));
    ASSERT_NE(box, nullptr);
    window.show();
    auto redPixels = [&] {
        const QImage picture = testsupport::GrabWidget(*box);
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width() - 30; ++x)
                if (QColor(picture.pixel(x, y)).red() > 200 && QColor(picture.pixel(x, y)).green() < 80)
                    ++red;
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    job.Manager().HideLayer(job.layers[0]);
    EXPECT_GT(redPixels(), 0);

    const QFontMetrics metrics(box->font());
    const QString fitted = uiLayerPickerBox::FittedText("A rather long layer name indeed", metrics, 40);
    EXPECT_LE(metrics.horizontalAdvance(fitted), 40);
    EXPECT_TRUE(QString("A rather long layer name indeed").startsWith(fitted));
    EXPECT_FALSE(fitted.isEmpty());

    int opened = 0;
    testsupport::ScopedModalDialog<uiLayerComboDropdownDialog> run(
        [&](uiLayerComboDropdownDialog&) { return ++opened, IDOK; });
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(opened, 2);
}

} // namespace

namespace {

TEST(LayerFormWindows, TheLayersPaneAttachesToTheOpenJobAndFreesItsForm)
{
    apptest::LayerJob job;
    std::unique_ptr<QWidget> pane(MakeLayersViewWindow(0xF4ECE6u));
    ASSERT_NE(pane, nullptr);
    auto* list = pane->findChild<QtLayerListView*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Model().rowCount(), 4);
    job.Manager().HideLayer(job.layers[0]);
    EXPECT_EQ(list->List().Rows()[0].stateImage, 0);
    pane.reset(); // the form goes with it (ASan would name a leak or a late call)
    job.Manager().ShowLayer(job.layers[0]);
}

TEST(LayerFormWindows, TheLayersPanePaintsInTheColourItIsGivenAndNeverInRed)
{
    apptest::LayerJob job;
    std::unique_ptr<QWidget> pane(MakeLayersViewWindow(0xF4ECE6u)); // RGB(230, 236, 244)
    ASSERT_NE(pane, nullptr);
    pane->resize(pane->width(), pane->height() + 40);
    const QImage picture = testsupport::GrabWidget(*pane);
    int background = 0, red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y) & 0xFFFFFFu;
            background += pixel == 0xE6ECF4u;
            red += pixel == 0xFF0000u;
        }
    EXPECT_GT(background, 0);
    EXPECT_EQ(red, 0);
}

} // namespace

namespace {

// The management form's list: a box the user turns hides the layer; a layer hidden elsewhere only
// updates its box.
// The management form in its real window over the four-layer job.
class ManagementWindow : public ::testing::Test {
protected:
    struct Registered {
        Registered() { RegisterLayerWindows(); }
    } registered; // before the window builds its controls
    apptest::LayerJob job;
    uiLayerManagementDialog form{&job.Manager(), 0xF0F0F0};
    FormWindow window{form, uiLayerManagementDialog::kTemplateId};
};

TEST_F(ManagementWindow, TheManagementListsBoxesFollowTheLayersAndOnlyTheUsersTurnsActOnThem)
{
    ASSERT_TRUE(window.InitDialog());
    auto* list = qobject_cast<QtLayerCheckList*>(window.Control(uiLayerManagementDialog::kList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 4);
    auto check = [&](int row) { return list->topLevelItem(row)->checkState(0); };
    EXPECT_EQ(check(0), Qt::Checked);
    EXPECT_EQ(check(2), Qt::Unchecked);

    list->topLevelItem(3)->setCheckState(0, Qt::Unchecked); // the user's turn
    EXPECT_FALSE(job.layers[3]->IsVisible());
    EXPECT_EQ(check(3), Qt::Unchecked);

    job.Manager().HideLayer(job.layers[0]); // elsewhere
    EXPECT_FALSE(job.layers[0]->IsVisible());
    EXPECT_EQ(check(0), Qt::Unchecked);
    job.Manager().ShowLayer(job.layers[2]);
    EXPECT_TRUE(job.layers[2]->IsVisible());
    EXPECT_EQ(check(2), Qt::Checked);
    // A new name rewrites the row; the box stays the layer's.
    job.layers[1]->SetName("Renamed");
    job.layers[1]->NotifyLayerChanged();
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Renamed");
    EXPECT_TRUE(job.layers[1]->IsVisible());
    EXPECT_EQ(check(1), Qt::Checked);
}

// The real window: its minimum size is the form's, and a resize reaches the form, which moves the
// list and the apply button with the edges they keep.
TEST_F(ManagementWindow, TheManagementWindowResizesItsControlsAndKeepsItsMinimum)
{
    ASSERT_TRUE(window.InitDialog());
    EXPECT_GE(window.minimumWidth(), uiLayerManagementDialog::kMinimumWidth);
    EXPECT_GE(window.minimumHeight(), uiLayerManagementDialog::kMinimumHeight);
    window.show();
    QApplication::processEvents();
    const QSize start = window.size();
    const QRect list = window.Control(uiLayerManagementDialog::kList)->geometry();
    const QRect apply = window.Control(uiLayerManagementDialog::kApplyName)->geometry();
    window.resize(start + QSize(50, 80));
    QApplication::processEvents();
    EXPECT_EQ(window.Control(uiLayerManagementDialog::kList)->geometry(), list.adjusted(0, 0, 50, 80));
    EXPECT_EQ(window.Control(uiLayerManagementDialog::kApplyName)->geometry(), apply.translated(50, 80));
    window.resize(10, 10);
    QApplication::processEvents();
    EXPECT_GE(window.width(), uiLayerManagementDialog::kMinimumWidth);
    EXPECT_GE(window.height(), uiLayerManagementDialog::kMinimumHeight);
}

} // namespace
