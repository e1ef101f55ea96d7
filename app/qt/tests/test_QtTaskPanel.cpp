// The task panel widget over a toolbox's model: the caption of the shown form's group at its two
// heights (golden pictures), the form's window made and destroyed with the form, and clicks handed
// to the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>

#include "app/KorvaneToolbox.h"
#include "app/KorvaneToolboxGroups.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtLayerListView.h"
#include "app/qt/QtMenuData.h"
#include "app/qt/QtTaskPanel.h"
#include "app/qt/tests/PlantedResources.h"
#include "app/tests/LayerJob.h"
#include "app/uiLayerSelection.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

// One template id for the forms of this file; it must not clash with another registered template.
constexpr int kTemplate = 9101;

utDialogTemplate TinyTemplate()
{
    utDialogTemplate form(kTemplate, 120, 40);
    // The single button gives the tests a control to look up, which shows that a form's window was
    // really filled from the template.
    form.Add(utControlKind::Button, 1001, {10, 10, 60, 14});
    return form;
}

// The smallest form the panel can show. It can report its own destruction, which is how the tests
// see when the toolbox lets go of a form it owns.
struct TinyForm : utTaskPanelDlg {
    explicit TinyForm(bool framed, bool* destroyed = nullptr) : utTaskPanelDlg(kTemplate), m_destroyed(destroyed)
    {
        // Set before the form is handed over, because the caption's height depends on it.
        SetFramed(framed);
    }
    // Writes through the caller's pointer, so the flag has to outlive the form. In the tests it is
    // a local that does.
    ~TinyForm() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    bool* m_destroyed;
};

// A toolbox with its panel in a scroll area, shown at a fixed size so that layouts and pictures
// come out the same each time.
struct Panel {
    Panel()
    {
        // The registry outlives the test, so a template registered by an earlier one is used
        // again.
        if (!FindDialogTemplate(kTemplate))
            RegisterDialogTemplate(&TinyTemplate);
        toolbox.SetCompactMargins(true);
        area.reset(MakeTaskPanelArea(toolbox));
        // Narrow and 300 high: a toolbox with many groups does not fit in this height, which the
        // scrolling test relies on.
        area->resize(245, 300);
        area->show();
        // The scroll area owns the panel as its widget; this is a shortcut to it, valid as long as
        // the area is.
        panel = static_cast<QtTaskPanel*>(area->widget());
    }
    // Finds the place of the shown form's group, or null when no form is shown. The pointer leads
    // into the panel's current layout, so it has to be fetched again after a change that lays the
    // panel out anew.
    const QtTaskPanel::GroupPlace* Special() const
    {
        for (const QtTaskPanel::GroupPlace& place : panel->Places())
            if (place.group->special)
                return &place;
        return nullptr;
    }
    QtToolbox toolbox; // its icons drawn from the toolbars' drawings
    // Declared after the toolbox, so the widgets go first and do not outlive the model they draw.
    std::unique_ptr<QScrollArea> area;
    QtTaskPanel* panel = nullptr;
};

TEST(QtTaskPanel, TheFormsCaptionIs36HighAnd38WhenFramed)
{
    struct Case {
        bool framed;
        int height;
        const char* golden;
    };
    for (const Case& c : {Case{false, 36, "task-panel-caption-36"}, Case{true, 38, "task-panel-caption-38"}}) {
        // A new panel for each case, so the second picture holds nothing left over from the first
        // form.
        Panel p;
        p.toolbox.ShowForm(std::make_unique<TinyForm>(c.framed), kTemplate, 318, -1);
        ASSERT_TRUE(p.toolbox.HasForm());
        const QtTaskPanel::GroupPlace* place = p.Special();
        ASSERT_TRUE(place);
        EXPECT_EQ(place->caption.height(), c.height);
        // Four pixels more on each side bring the caption's surroundings into the picture: a
        // caption 36 high gives a picture 44 high, and 38 gives 46.
        const QImage picture = testsupport::GrabWidget(*p.panel).copy(place->caption.adjusted(-4, -4, 4, 4));
        EXPECT_TRUE(testsupport::MatchesGolden(picture, c.golden, 40));
    }
}

TEST(QtTaskPanel, AFormShownBelowTheToolboxsGroupsIsScrolledIntoSightWhole)
{
    // Must come before the groups are built, since the layer panel among them is made from windows
    // registered here.
    RegisterLayerWindows();
    testsupport::ScopedSettings settings;
    apptest::LayerJob job;
    Panel p;
    ASSERT_TRUE(KorvaneToolboxGroups::BuildDrawing(p.toolbox, KorvaneToolboxGroups::ControlMaker()));
    // Over 600 in a view of 300, so a form placed below the groups is out of sight unless the
    // panel scrolls. Without this the test could pass with nothing scrolled.
    ASSERT_GT(p.panel->sizeHint().height(), 600) << "the groups alone are taller than the view";
    p.toolbox.ShowForm(std::make_unique<TinyForm>(true), kTemplate, 318, -1);
    const QtTaskPanel::GroupPlace* place = p.Special();
    ASSERT_TRUE(place);
    ASSERT_FALSE(place->items.empty());
    // The scroll bar's value is the panel's first visible row, in the same coordinates as the
    // places. With a value of 400 and a view of 300, the form has to lie between rows 400 and 700.
    const int top = p.area->verticalScrollBar()->value();
    const int shown = p.area->viewport()->height();
    EXPECT_GE(place->caption.top(), top);
    // The last item's lower edge stands for the form's end, since the form's window sits in an
    // item of the group.
    EXPECT_LE(place->items.back().first.bottom(), top + shown) << "the form itself, not only its caption";
}

// Shows a form, replaces it and removes it, checking after each step that the panel holds the
// window of the present form and no old one.
TEST(QtTaskPanel, TheFormsWindowComesAndGoesWithTheForm)
{
    Panel p;
    bool firstGone = false;
    p.toolbox.ShowForm(std::make_unique<TinyForm>(true, &firstGone), kTemplate, 318, -1);
    FormWindow* first = p.panel->GetFormWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), p.panel);
    EXPECT_TRUE(first->Control(1001));
    // The form's window sits in its item, under the caption.
    const QtTaskPanel::GroupPlace* place = p.Special();
    ASSERT_TRUE(place);
    // Both are in the panel's coordinates, as the window is a direct child of the panel.
    EXPECT_GE(first->geometry().top(), place->caption.bottom());

    // A second form replaces the first: its window goes, the form is deleted.
    p.toolbox.ShowForm(std::make_unique<TinyForm>(true), kTemplate, 318, -1);
    // Set by the first form's destructor, so the toolbox has deleted it by the time the second
    // call returns.
    EXPECT_TRUE(firstGone);
    EXPECT_NE(p.panel->GetFormWindow(), nullptr);
    // Counts children and not just the current pointer: a first window that was merely hidden
    // would make this 2.
    EXPECT_EQ(p.panel->findChildren<FormWindow*>().size(), 1);
    p.toolbox.RemoveForm();
    EXPECT_EQ(p.panel->GetFormWindow(), nullptr);
    EXPECT_TRUE(p.panel->findChildren<FormWindow*>().isEmpty());
}

// A form whose closing work runs the event loop (a progress window, a redraw) is destroyed after
// the model dropped its group and before the panel's new layout: the panel painted meanwhile lays
// itself out again and names no group that is gone.
TEST(QtTaskPanel, APaintWhileAFormClosesNamesNoGroupThatWent)
{
    // Paints the panel from its own destructor and notes whether a place then names a group the
    // model no longer holds. It asks the model by pointer and does not look into the group, which
    // may be gone.
    struct BusyClosingForm : TinyForm {
        explicit BusyClosingForm(QtTaskPanel*& panel) : TinyForm(true), m_panel(panel) {}
        // Runs before the base class's destructor, at the moment when the model has changed and
        // the panel has not yet been told.
        ~BusyClosingForm() override
        {
            (void)m_panel->grab();
            const KorvaneTaskPanel& model = m_panel->GetToolbox().GetPanel();
            *m_stale =
                std::any_of(m_panel->Places().begin(), m_panel->Places().end(),
                            [&model](const QtTaskPanel::GroupPlace& place) { return !model.HoldsGroup(place.group); });
        }
        QtTaskPanel*& m_panel;
        // Must be set before the form is destroyed, as the destructor writes through it without
        // asking.
        bool* m_stale = nullptr;
    };
    Panel p;
    // An ordinary group beside the form's, so the layout made while closing still has one place to
    // keep.
    ASSERT_TRUE(p.toolbox.AddGroup(202, 135, {32896, 33029}, 25, false, 0));
    // Starts as true, so the test also fails if the destructor did not get to write its answer.
    bool stale = true;
    auto form = std::make_unique<BusyClosingForm>(p.panel);
    form->m_stale = &stale;
    p.toolbox.ShowForm(std::move(form), kTemplate, 318, -1);
    ASSERT_TRUE(p.toolbox.HasForm());
    // The added group and the form's own.
    ASSERT_EQ(p.panel->Places().size(), 2u);
    p.toolbox.RemoveForm();
    EXPECT_FALSE(stale) << "a place named the form's group after it went";
    ASSERT_EQ(p.panel->Places().size(), 1u);
}

// A control form belongs to a group and stays while shown forms come and go. The test follows its
// window through a shown form, a collapsed group and the removal of all groups.
TEST(QtTaskPanel, AControlFormsWindowOutlastsTheShownFormsAndGoesWithItsGroup)
{
    Panel p;
    KorvaneTaskPanelGroup& group = p.toolbox.GetPanel().AddGroup(867);
    group.caption = "Layers";
    bool gone = false;
    ASSERT_TRUE(p.toolbox.AddControlForm(group, std::make_unique<TinyForm>(false, &gone), kTemplate));
    // Watches the window without owning it, so the end of the test can see that it was deleted and
    // not just hidden.
    const QPointer<FormWindow> control = p.panel->GetControlWindow(*p.toolbox.GetControlForm(group));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->parentWidget(), p.panel);
    EXPECT_TRUE(control->Control(1001));
    EXPECT_EQ(p.panel->GetFormWindow(), nullptr) << "not the shown form's window";
    // Looks the place up anew on each call, since the list of places changes with the layout.
    const auto placeOf = [&p](const KorvaneTaskPanelGroup* of) -> const QtTaskPanel::GroupPlace* {
        for (const QtTaskPanel::GroupPlace& place : p.panel->Places())
            if (place.group == of)
                return &place;
        return nullptr;
    };
    ASSERT_TRUE(placeOf(&group));
    EXPECT_GT(control->geometry().top(), placeOf(&group)->caption.bottom());
    EXPECT_TRUE(control->isVisible());

    // A form shown after it and removed again leaves the control where it was.
    const QRect where = control->geometry();
    p.toolbox.ShowForm(std::make_unique<TinyForm>(true), kTemplate, 318, -1);
    // The control's window and the shown form's, side by side under one panel.
    EXPECT_EQ(p.panel->findChildren<FormWindow*>().size(), 2);
    EXPECT_NE(p.panel->GetFormWindow(), control.data());
    p.toolbox.RemoveForm();
    ASSERT_TRUE(control);
    EXPECT_FALSE(gone);
    // The shown form's group has come and gone, and the control has not moved by a pixel.
    EXPECT_EQ(control->geometry(), where);
    EXPECT_EQ(p.panel->findChildren<FormWindow*>().size(), 1);

    // Changed directly in the model, which tells the panel nothing; the window is hidden by the
    // Reposition that follows.
    group.expanded = false;
    p.panel->Reposition();
    EXPECT_FALSE(control->isVisible()) << "a collapsed group hides its control";

    p.toolbox.RemoveAll();
    // Removing the groups deletes the control form too, and its window with it.
    EXPECT_TRUE(gone);
    EXPECT_FALSE(control);
    EXPECT_TRUE(p.panel->findChildren<FormWindow*>().isEmpty());
}

TEST(QtTaskPanel, TheDrawingToolboxShowsTheCurrentLayerPanelInItsGroup)
{
    RegisterLayerWindows();
    testsupport::ScopedSettings settings;
    // The open job has to be there before the groups are built, because the layer panel takes its
    // manager and its current layer from it.
    apptest::LayerJob job;
    Panel p;
    ASSERT_TRUE(KorvaneToolboxGroups::BuildDrawing(p.toolbox, KorvaneToolboxGroups::ControlMaker()));
    const KorvaneTaskPanelGroup* group = p.toolbox.GetPanel().FindGroup(KorvaneToolboxGroups::kLayerSelectionGroup);
    ASSERT_TRUE(group);
    auto* panel = dynamic_cast<uiLayerSelection*>(p.toolbox.GetControlForm(*group));
    ASSERT_TRUE(panel);
    FormWindow* window = p.panel->GetControlWindow(*panel);
    ASSERT_TRUE(window);
    // By address: the panel works on this job's own layer manager.
    EXPECT_EQ(panel->GetManager(), &job.Manager());
    EXPECT_EQ(panel->BoxText(), job.layers[0]->GetName());
    EXPECT_TRUE(window->isVisible());
    // Every command of the groups around it shows its icon.
    for (const auto& each : p.toolbox.GetPanel().Groups())
        for (const KorvaneTaskPanelItem& item : each->items)
            if (item.imageId >= 0) {
                EXPECT_TRUE(p.toolbox.GetPanel().GetImage(item.imageId)) << "command " << item.id;
            }
    // As high as the whole content and a little more, so no scroll bar appears and takes width
    // away from the picture.
    p.area->resize(245, p.panel->sizeHint().height() + 4);
    const QImage picture = testsupport::GrabWidget(*p.panel);
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "drawing-toolbox-layer-panel", 40));
}

// Replaces the main window's hooks by ones that record posted commands, then clicks an item, a gap
// and the background, and checks the exact list after each.
TEST(QtTaskPanel, ClicksReachTheModel)
{
    Panel p;
    std::vector<int> posted;
    // The hooks refer to the panel and the list, both declared earlier, so they are put back
    // before either is destroyed. The panel itself stands in as the main window.
    testsupport::ScopedWindowHooks window(utWindowHooks{[&] { return reinterpret_cast<WindowHandle>(p.panel); },
                                                        [](WindowHandle, bool) {},
                                                        [&](int command) { posted.push_back(command); }});
    // The first command belongs to the left button and the second to the right, as the recorded
    // order below shows.
    p.toolbox.GetPanel().SetDoubleClickCommands(33189, 33633);
    KorvaneTaskPanelGroup& group = p.toolbox.GetPanel().AddGroup(7);
    group.caption = "Group";
    group.items.push_back({32958, -1, true, nullptr, 0, {}, {}});
    // An item with command 0 takes up room in the layout but has nothing to post.
    group.items.push_back({0, -1, false, nullptr, 0, {}, {}}); // a gap
    // The groups were filled directly in the model, so the panel has to be told to lay itself out.
    p.panel->Reposition();
    ASSERT_EQ(p.panel->Places().size(), 1u);
    const auto& items = p.panel->Places()[0].items;
    ASSERT_EQ(items.size(), 2u);

    // QTest delivers the click within the call, so the posted command can be checked on the next
    // line.
    QTest::mouseClick(p.panel, Qt::LeftButton, {}, items[0].first.center());
    EXPECT_EQ(posted, std::vector<int>{32958});
    QTest::mouseClick(p.panel, Qt::LeftButton, {}, items[1].first.center()); // the gap posts nothing
    EXPECT_EQ(posted.size(), 1u);

    // A double click on the background posts its command while no form is shown; the right
    // button's is its own.
    const QPoint background(p.panel->width() / 2, p.panel->height() - 5);
    QTest::mouseDClick(p.panel, Qt::LeftButton, {}, background);
    QTest::mouseDClick(p.panel, Qt::RightButton, {}, background);
    // The whole list in order: the item's command, then the left and the right background
    // commands, and nothing twice.
    EXPECT_EQ(posted, (std::vector<int>{32958, 33189, 33633}));
    p.toolbox.ShowForm(std::make_unique<TinyForm>(false), kTemplate, 318, -1);
    // The point is worked out again, because the shown form may have changed the panel's height
    // and the old one could now lie on an item.
    QTest::mouseDClick(p.panel, Qt::LeftButton, {}, QPoint(p.panel->width() / 2, p.panel->height() - 5));
    // Still three: with a form shown, a double click beside it posts nothing.
    EXPECT_EQ(posted.size(), 3u);
}

} // namespace

namespace {

// A start-page file shows its full path as one unwrapped line, as written even where Qt would take
// it for rich text; a command item without a text of its own, on a panel outside the main window,
// shows nothing.
TEST(QtTaskPanel, AStartPageItemShowsItsPathUnwrappedAndACommandWithoutTextNothing)
{
    Panel p;
    KorvaneTaskPanelGroup& group = p.toolbox.GetPanel().AddGroup(7);
    // A video's information text, or a file's full path.
    const std::string path = "<b>draft</b> front gate sign, the second version with the border, /data/jobs/gate.kjb3d";
    KorvaneTaskPanelItem file;
    file.id = 33401;
    // The path contains tags on purpose. Qt guesses the format of a tooltip from its text and
    // would show this one in bold, without the tags.
    file.tooltip = path;
    group.items.push_back(file);
    group.items.push_back({32958, -1, true, nullptr, 0, {}, {}});
    p.panel->Reposition();
    const auto& items = p.panel->Places()[0].items;
    ASSERT_EQ(items.size(), 2u);

    const QPoint at = items[0].first.center();
    // Sent by hand to skip the wait for a resting mouse. The event needs the point both in the
    // panel's coordinates, to find the item, and on the screen, to place the tooltip.
    QHelpEvent onFile(QEvent::ToolTip, at, p.panel->mapToGlobal(at));
    QCoreApplication::sendEvent(p.panel, &onFile);
    EXPECT_TRUE(QToolTip::isVisible());
    // One line, as wide as the whole path.
    QWidget* label = nullptr;
    // QToolTip offers no access to its window, so the label is found by the object name Qt gives
    // it.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("qtooltip_label") && top->isVisible())
            label = top;
    ASSERT_TRUE(label);
    const QFontMetrics metrics(label->font());
    // The label is at least as wide as the whole text on one line, and the next check keeps it
    // below two lines high. Together they rule out a wrapped or shortened path.
    EXPECT_GE(label->width(), metrics.horizontalAdvance(QString::fromStdString(path)));
    EXPECT_LT(label->height(), 2 * metrics.lineSpacing()) << "the path wrapped";
    // What Qt holds is the escaped text, which it draws as the path was written.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;draft"))) << QToolTip::text().toStdString();
    // The model keeps the path unescaped; the escaping is just for Qt.
    EXPECT_EQ(p.toolbox.GetPanel().LastToolTipText(), path);

    const QPoint atCommand = items[1].first.center();
    QHelpEvent onCommand(QEvent::ToolTip, atCommand, p.panel->mapToGlobal(atCommand));
    QCoreApplication::sendEvent(p.panel, &onCommand);
    QTRY_VERIFY(!QToolTip::isVisible()); // Qt lets a tooltip fade for a moment
}

// Here the widgets have a parent that lives longer than the toolbox. When the toolbox ends, the
// form, the scroll area and the form's window must go with it, though the pane remains.
TEST(QtTaskPanel, AToolboxThatGoesFirstTakesItsPanelAndTheFormsWindowWithIt)
{
    if (!FindDialogTemplate(kTemplate))
        RegisterDialogTemplate(&TinyTemplate);
    QWidget pane;
    bool formGone = false;
    QPointer<QScrollArea> area;
    QPointer<FormWindow> formWindow;
    {
        QtToolbox toolbox;
        area = toolbox.Area();
        // Qt would delete the area with the pane, but the pane outlives the inner block. An area
        // that is gone right after the block was therefore deleted by the toolbox.
        area->setParent(&pane);
        // Asking again returns the area made the first time, even after it was given another
        // parent.
        EXPECT_EQ(toolbox.Area(), area.data()); // one panel
        toolbox.ShowForm(std::make_unique<TinyForm>(true, &formGone), kTemplate, 318, -1);
        formWindow = static_cast<QtTaskPanel*>(area->widget())->GetFormWindow();
        ASSERT_TRUE(formWindow);
    }
    EXPECT_TRUE(formGone);
    EXPECT_TRUE(area.isNull());
    EXPECT_TRUE(formWindow.isNull());
}

// The toolbars whose drawings are compared with each other below. One missing from this list is
// not compared, so a new toolbar has to be added here.
constexpr std::array kToolbars{128, 140, 156, 177, 202, 226, 242, 261, 350, 509};

TEST(QtTaskPanel, EveryToolboxCommandDrawsItsIconAndShowsItsTextAsTooltip)
{
    // The toolbars' bitmap strips are not installed: every command of the three toolboxes takes its
    // icon from its toolbar's drawing, at the group's size and with something drawn in it, and its
    // tooltip is the command's text without the mnemonic's "&".
    for (int table : {KorvaneToolboxGroups::kDrawingTable, KorvaneToolboxGroups::kToolpathsTable,
                      KorvaneToolboxGroups::kModellingTable}) {
        SCOPED_TRACE(table);
        const auto rows = KorvaneToolboxGroups::Load(table);
        ASSERT_TRUE(rows);
        QtToolbox toolbox;
        ASSERT_TRUE(KorvaneToolboxGroups::Apply(*rows, toolbox, {true, true, false}, {}));
        auto* panel = static_cast<QtTaskPanel*>(toolbox.Area()->widget());
        // Counted so that a table that yields no commands at all cannot pass.
        int commands = 0;
        for (const auto& group : toolbox.GetPanel().Groups())
            for (const KorvaneTaskPanelItem& item : group->items) {
                // Items without an image, such as gaps, are no commands with an icon.
                if (item.imageId < 0)
                    continue;
                ++commands;
                const utAlphaBitmap* image = toolbox.GetPanel().GetImage(item.imageId);
                ASSERT_TRUE(image) << "command " << item.id << " of group " << group->id;
                EXPECT_EQ(image->width, group->iconSize);
                EXPECT_EQ(image->height, group->iconSize);
                // The top byte is the opacity: 0xFF000000 shifted by 24 gives 255 and counts as
                // drawn, while 0x00FFFFFF gives 0 and is invisible. One pixel that is not fully
                // transparent is enough.
                EXPECT_TRUE(std::any_of(image->pixels.begin(), image->pixels.end(),
                                        [](std::uint32_t pixel) { return (pixel >> 24) != 0; }))
                    << "command " << item.id << " draws nothing";
                const QString tip = panel->CommandText(item);
                EXPECT_FALSE(tip.isEmpty()) << "command " << item.id << " has no tooltip";
                EXPECT_FALSE(tip.contains(u'&')) << tip.toStdString();
                // The bare command number is no text for a user, so it does not count as a
                // tooltip.
                EXPECT_NE(tip, QString::number(item.id));
            }
        EXPECT_GT(commands, 0);
    }
    // And the tooltip itself shows that text over the button.
    QtToolbox toolbox;
    ASSERT_TRUE(toolbox.AddGroup(202, 135, {32896, 33029}, 25, false, 0));
    toolbox.Area()->resize(245, 300);
    toolbox.Area()->show();
    auto* panel = static_cast<QtTaskPanel*>(toolbox.Area()->widget());
    panel->Reposition();
    ASSERT_EQ(panel->Places().size(), 1u);
    ASSERT_EQ(panel->Places()[0].items.size(), 2u);
    // The second of the two commands, 33029, so the text must come from the item under the point
    // and not simply from the first one.
    const QPoint at = panel->Places()[0].items[1].first.center();
    QHelpEvent help(QEvent::ToolTip, at, panel->mapToGlobal(at));
    QCoreApplication::sendEvent(panel, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), "Pocket Toolpath");
}

TEST(QtTaskPanel, TheToolbarResourcesGiveEachCommandADrawingOfItsOwn)
{
    // A command in two toolbars may keep its picture; two different commands never share one, by
    // name or by the picture drawn. Every drawing renders at the sizes the toolbars and toolboxes use.
    std::map<std::string, unsigned> commandOfIcon;
    std::map<unsigned, std::string> iconOfCommand;
    std::map<QByteArray, std::string> iconOfPicture;
    for (int toolbar : kToolbars) {
        const auto buttons = LoadToolbarResource(toolbar);
        ASSERT_TRUE(buttons) << "toolbar " << toolbar;
        for (const QtToolbarButton& button : *buttons) {
            // A button entry with command 0 has no picture to check.
            if (!button.command)
                continue;
            SCOPED_TRACE("toolbar " + std::to_string(toolbar) + ", command " + std::to_string(button.command) + ", " +
                         button.icon);
            // emplace leaves an existing entry alone and returns it. If a name was first met with
            // command 32896 and now comes with 33029, the entry still says 32896 and the next
            // check fails.
            const auto [icon, newIcon] = commandOfIcon.emplace(button.icon, button.command);
            EXPECT_EQ(icon->second, unsigned(button.command)) << "the icon of another command";
            const auto [command, newCommand] = iconOfCommand.emplace(button.command, button.icon);
            EXPECT_EQ(command->second, button.icon) << "the command has another icon elsewhere";
            // The icon was drawn and compared when its name first came up. Going on would find its
            // own picture in the map and report it as shared.
            if (!newIcon)
                continue;
            const QIcon drawn = CommandIcon(button.icon);
            ASSERT_FALSE(drawn.isNull()) << "no drawing that renders";
            for (int size : {16, 24, 32}) {
                const QImage image = drawn.pixmap(size, size).toImage();
                EXPECT_EQ(image.size(), QSize(size, size));
                // Looks at the raw bytes, whatever the image's format; an untouched transparent
                // image is all zeros.
                EXPECT_TRUE(std::any_of(image.constBits(), image.constBits() + image.sizeInBytes(),
                                        [](uchar byte) { return byte != 0; }))
                    << size << " px is empty";
            }
            // Brought to one fixed format first, so that equal pictures have equal bytes. At 24 x
            // 24 with four bytes a pixel the key is 2304 bytes long.
            const QImage picture = drawn.pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
            const QByteArray bytes(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
            const auto [same, newPicture] = iconOfPicture.emplace(bytes, button.icon);
            // Catches two icons with different names and the same drawing, which the comparison by
            // name cannot see.
            EXPECT_TRUE(newPicture) << "draws the same picture as " << same->second;
        }
    }
    EXPECT_TRUE(LoadToolbarIcons(99999, 20).empty()); // no such file
}

// Covers three ways a drawing can fail, namely cut off, missing and empty, next to one that works.
// The first three commands must appear as lines of text and the fourth as a normal icon.
TEST(QtTaskPanel, ACommandWhoseDrawingIsMissingOrDamagedShowsItsTextInstead)
{
    PlantedResources planted;
    // The text stops inside an attribute, so it is no well-formed XML and cannot be parsed.
    planted.Plant("icons", "planted-damaged-a.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24");
    // Well formed but without a shape, so it loads and draws nothing; this has to count as no icon
    // too.
    planted.Plant("icons", "planted-blank-a.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"/>");
    planted.Plant("toolbars", "99990",
                  "32896 planted-damaged-a\n32787 planted-missing-a\n32829 planted-blank-a\n33029 pocket\n");
    // The same four commands in the same order as in the planted list, which gives each of them
    // its icon's name.
    RegisterToolbarResource({99990, 0, 16, {32896, 32787, 32829, 33029}});
    EXPECT_TRUE(CommandIcon("planted-damaged-a").isNull());
    EXPECT_TRUE(CommandIcon("planted-missing-a").isNull());
    EXPECT_TRUE(CommandIcon("planted-blank-a").isNull()) << "a drawing of nothing";
    const KorvaneToolbox::CommandIcons icons = LoadToolbarIcons(99990, 20);
    // The commands without a usable drawing are left out of the list, not entered with an empty
    // image. That is how the toolbox knows to show their text.
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].first, 33029u);

    QtToolbox toolbox;
    // With an empty command list the group takes the toolbar's own commands, so four items are
    // expected below.
    ASSERT_TRUE(toolbox.AddGroup(99990, 135, {}, 20, false, 0));
    toolbox.Area()->resize(245, 300);
    toolbox.Area()->show();
    auto* panel = static_cast<QtTaskPanel*>(toolbox.Area()->widget());
    panel->Reposition();
    ASSERT_EQ(panel->Places().size(), 1u);
    const auto& items = panel->Places()[0].items;
    ASSERT_EQ(items.size(), 4u);
    const QImage picture = testsupport::GrabWidget(*panel);
    for (size_t i = 0; i < 3; ++i) {
        // A line of its own holding the command's text in dark letters.
        const QRect rect = items[i].first;
        SCOPED_TRACE(items[i].second->id);
        // An icon's cell is 20 + 8 = 28 wide, so a line of text must be wider than 4 * 28 = 112,
        // more than four cells side by side.
        EXPECT_GT(rect.width(), 4 * (20 + 8));
        const QString text = panel->CommandText(*items[i].second);
        EXPECT_FALSE(text.isEmpty());
        int dark = 0;
        // bottom() and right() are the last row and column inside the rectangle, hence the <= in
        // both loops.
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                dark += qGray(picture.pixel(x, y)) < 110 ? 1 : 0;
        // Gray values run from 0 for black to 255 for white, and those below 110 count as letters.
        // More than 20 such pixels are asked for, so a few dark specks do not pass as text.
        EXPECT_GT(dark, 20) << "no text drawn for " << text.toStdString();
    }
    // 28 wide: the commands shown as text beside it do not change the cell of one that has its
    // icon.
    EXPECT_EQ(items[3].first.width(), 20 + 8) << "the pocket keeps its icon's cell";
}

} // namespace
