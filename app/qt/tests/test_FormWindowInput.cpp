// What the form window hands its form: the user's actions on controls as notification codes, key
// presses through the form's shortcuts first, tooltip requests to its static regions and clicks on
// its images; Esc as the form's Cancel button; and what it never does: notify the form of its own
// changes, or close on Enter.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "app/qt/utColourPopup.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"

namespace {

using Kind = utControlKind;
using Style = utControlStyle;
using Command = std::pair<int, utNotify>;

constexpr int kInput = 60110;

utDialogTemplate Input()
{
    utDialogTemplate t(kInput, 140, 150);
    t.Add(Kind::Button, 101, {4, 4, 40, 14}, 125);
    t.Add(Kind::CheckBox, 102, {4, 22, 40, 10}, 125);
    t.Add(Kind::RadioButton, 103, {4, 36, 40, 10}, 125, Style::Group);
    t.Add(Kind::RadioButton, 104, {50, 36, 40, 10}, 126);
    t.Add(Kind::Edit, 105, {4, 50, 60, 12});
    t.Add(Kind::Edit, 106, {70, 50, 60, 12});
    t.Add(Kind::ComboBox, 107, {4, 66, 60, 60}, 0, Style::DropDownList).items = {125, 126};
    t.Add(Kind::ListBox, 108, {70, 66, 60, 30});
    t.Add(Kind::Slider, 109, {4, 100, 60, 14});
    t.Add(Kind::Tab, 110, {4, 118, 120, 14});
    t.Add(Kind::Static, 111, {70, 4, 40, 10}, 125);
    t.Add(Kind::Static, -1, {70, 16, 40, 10}, 126);
    t.AddImage(112, {110, 20, 10, 10});
    t.AddImage(114, {124, 20, 10, 10});
    t.Add(Kind::Spin, 113, {70, 100, 10, 14});
    t.Add(Kind::Edit, 115, {70, 118, 60, 24}, 0, Style::Multiline);
    t.Add(Kind::ColourPicker, 116, {4, 136, 40, 12});
    return t;
}

class RecordingForm : public utTaskPanelDlg {
public:
    std::vector<Command> commands;
    std::vector<QPoint> doubleClicks;
    void OnLButtonDblClk(int x, int y) override { doubleClicks.emplace_back(x, y); }
    bool OnCommand(int id, utNotify code) override
    {
        commands.emplace_back(id, code);
        return utTaskPanelDlg::OnCommand(id, code);
    }
    std::string GetImageToolTip(int id) override { return "tip " + std::to_string(id); }
};

// A shown, active form window over the sample template.
struct Shown {
    RecordingForm form;
    FormWindow window{form, kInput};
    Shown()
    {
        EXPECT_TRUE(window.InitDialog());
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    template <class Widget> Widget* Get(int id) { return qobject_cast<Widget*>(window.Control(id)); }
};

void Register() { RegisterDialogTemplate(&Input); }

TEST(FormWindowInput, UserActionsReachOnCommandWithTheirCodes)
{
    Register();
    Shown s;
    s.window.AddString(108, "a");
    s.window.AddString(108, "b");
    s.window.AddString(110, "one");
    s.window.AddString(110, "two");
    s.window.SetCheck(103, 1);

    QTest::mouseClick(s.window.Control(101), Qt::LeftButton);
    QTest::mouseClick(s.window.Control(102), Qt::LeftButton);
    QTest::mouseClick(s.window.Control(104), Qt::LeftButton);
    s.window.SetFocus(105);
    QTest::keyClicks(s.Get<QLineEdit>(105), "12");
    s.window.SetFocus(106); // the first edit loses the focus
    s.window.SetFocus(107);
    QTest::keyClick(s.window.Control(107), Qt::Key_Down);
    auto* list = s.Get<QListWidget>(108);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    s.window.SetFocus(109);
    QTest::keyClick(s.window.Control(109), Qt::Key_Right);
    auto* tabs = s.Get<QTabBar>(110);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto* up = s.window.Control(113)->findChildren<QToolButton*>().value(0);
    ASSERT_NE(up, nullptr);
    QTest::mouseClick(up, Qt::LeftButton);
    // Down twice: the second press is told though the position stays at the bottom of the range.
    auto* down = s.window.Control(113)->findChildren<QToolButton*>().value(1);
    ASSERT_NE(down, nullptr);
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);

    const std::vector<Command> expected = {
        {101, utNotify::Clicked},    {102, utNotify::Clicked},    {104, utNotify::Clicked},   {105, utNotify::SetFocus},
        {105, utNotify::EditChange}, {105, utNotify::EditChange}, {105, utNotify::KillFocus}, {106, utNotify::SetFocus},
        {106, utNotify::KillFocus},  {107, utNotify::SelChange},  {108, utNotify::SelChange}, {109, utNotify::Scroll},
        {109, utNotify::SliderStep}, {110, utNotify::SelChange},  {113, utNotify::SpinUp},    {113, utNotify::Scroll},
        {113, utNotify::SpinDown},   {113, utNotify::Scroll},     {113, utNotify::SpinDown},  {113, utNotify::SpinUp},
        {113, utNotify::Scroll},
    };
    EXPECT_EQ(s.form.commands, expected);
    // The controls show what the user did; a click on a radio clears the rest of its group.
    EXPECT_EQ(s.window.GetCheck(102), 1);
    EXPECT_EQ(s.window.GetCheck(103), 0);
    EXPECT_EQ(s.window.GetCheck(104), 1);
    EXPECT_EQ(s.window.GetControlText(105), "12");
    EXPECT_EQ(s.window.GetCurSel(107), 0);
    EXPECT_EQ(s.window.GetCurSel(108), 1);
    EXPECT_EQ(s.window.GetPos(109), 1);
    EXPECT_EQ(s.window.GetCurSel(110), 1);
    EXPECT_EQ(s.window.GetPos(113), 1);

    // The form's own changes notify nothing.
    s.form.commands.clear();
    s.window.SetCheck(102, 0);
    s.window.SetCheck(103, 1);
    s.window.SetControlText(106, "7");
    s.window.SetCurSel(107, 1);
    s.window.SetCurSel(108, 0);
    s.window.SetPos(109, 5);
    s.window.SetCurSel(110, 0);
    s.window.ResetContent(108);
    s.window.SetPos(113, 3);
    EXPECT_TRUE(s.form.commands.empty());
}

// A slider jumps to the press and follows the drag, each move a Scroll; letting it go is
// SliderReleased, a key step a Scroll and then SliderStep. A press that moves nothing still ends
// in the release.
TEST(FormWindowInput, ARadioTakesAClickAnywhereOnItsBox)
{
    // A radio's box is often wider than its text: a click right of the text chooses it too.
    Register();
    Shown s;
    s.window.SetCheck(103, 1);
    QWidget* radio = s.window.Control(104);
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(radio->width() - 2, radio->height() / 2));
    EXPECT_EQ(s.window.GetCheck(104), 1);
    EXPECT_EQ(s.window.GetCheck(103), 0);
    EXPECT_EQ(s.form.commands, (std::vector<Command>{{104, utNotify::Clicked}}));
}

TEST(FormWindowInput, SliderMovesStepsAndReleaseReachTheForm)
{
    Register();
    Shown s;
    QWidget* slider = s.window.Control(109);
    ASSERT_NE(slider, nullptr);
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
    QTest::mouseMove(slider, QPoint(slider->width() - 2, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, y));
    EXPECT_EQ(s.form.commands.front(), (Command{109, utNotify::Scroll}));
    EXPECT_EQ(s.form.commands.back(), (Command{109, utNotify::SliderReleased}));
    for (size_t i = 0; i + 1 < s.form.commands.size(); ++i)
        EXPECT_EQ(s.form.commands[i], (Command{109, utNotify::Scroll}));
    EXPECT_EQ(s.window.GetPos(109), 100);

    s.form.commands.clear();
    QTest::keyClick(slider, Qt::Key_Home);
    // At the start already: nothing moves, nothing is told.
    QTest::keyClick(slider, Qt::Key_Home);
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(s.form.commands, (std::vector<Command>{{109, utNotify::Scroll},
                                                     {109, utNotify::SliderStep},
                                                     {109, utNotify::Scroll},
                                                     {109, utNotify::SliderStep}}));
    EXPECT_GT(s.window.GetPos(109), 0);

    // A press at the start moves the thumb there; once there, a press only lets it go again (the
    // step of a key that moved nothing before it is no step of the press).
    QTest::keyClick(slider, Qt::Key_Home);
    QTest::keyClick(slider, Qt::Key_Home);
    s.form.commands.clear();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(1, y));
    EXPECT_EQ(s.form.commands, (std::vector<Command>{{109, utNotify::SliderReleased}}));
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, y));
    EXPECT_EQ(s.form.commands,
              (std::vector<Command>{
                  {109, utNotify::SliderReleased}, {109, utNotify::Scroll}, {109, utNotify::SliderReleased}}));
}

// A double click on the form or on a static reaches the form at its place in the form; one on a
// button is the button's.
TEST(FormWindowInput, DoubleClicksOnTheFormAndItsStaticsReachTheForm)
{
    Register();
    Shown s;
    QWidget* label = s.window.Control(111);
    ASSERT_NE(label, nullptr);
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(3, 2));
    QTest::mouseDClick(&s.window, Qt::LeftButton, {}, QPoint(200, 5));
    QTest::mouseDClick(s.window.Control(101), Qt::LeftButton);
    QTest::mouseDClick(&s.window, Qt::RightButton, {}, QPoint(200, 5));
    EXPECT_EQ(s.form.doubleClicks, (std::vector<QPoint>{label->geometry().topLeft() + QPoint(3, 2), QPoint(200, 5)}));
}

TEST(FormWindowInput, AColourPickerOpensTheColourPopUpAndItsChoiceReachesTheForm)
{
    Register();
    Shown s;
    s.window.SetColour(116, 0x0000FF);
    QTest::mouseClick(s.window.Control(116), Qt::LeftButton);
    auto* popup = s.window.findChild<utColourPopup*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    const QWidget* picker = s.window.Control(116);
    // Under the picker's bottom-left corner (the offscreen platform may shift a window by its frame).
    EXPECT_LE((popup->geometry().topLeft() - picker->mapToGlobal(QPoint(0, picker->height()))).manhattanLength(), 4);
    EXPECT_TRUE(s.form.commands.empty()); // nothing before a choice
    popup->Choose(0x00A000);
    EXPECT_EQ(s.window.GetColour(116), 0x00A000u);
    EXPECT_EQ(s.form.commands, (std::vector<Command>{{116, utNotify::Clicked}}));
}

TEST(FormWindowInput, AMultiLineEditKeepsTheFormsTextAndEndsTypedLinesInCrLf)
{
    Register();
    Shown s;
    s.window.SetControlText(115, "first\r\nsecond\nthird");
    EXPECT_EQ(s.window.GetControlText(115), "first\r\nsecond\nthird"); // as the form wrote it
    EXPECT_TRUE(s.form.commands.empty());
    s.window.SetControlText(115, "");
    s.window.SetFocus(115);
    QTest::keyClicks(s.window.Control(115), "ab");
    QTest::keyClick(s.window.Control(115), Qt::Key_Return);
    QTest::keyClicks(s.window.Control(115), "c");
    EXPECT_EQ(s.window.GetControlText(115), "ab\r\nc");
    std::vector<Command> expected(5, {115, utNotify::EditChange});
    expected[0] = {115, utNotify::SetFocus};
    EXPECT_EQ(s.form.commands, expected);
}

// The main window that receives a form's shortcuts.
struct PostedCommands {
    QWidget main;
    std::vector<int> posted;
    testsupport::ScopedWindowHooks hooks{utWindowHooks{[this] { return reinterpret_cast<WindowHandle>(&main); },
                                                       nullptr, [this](int command) { posted.push_back(command); }}};
};

TEST(FormWindowInput, KeysGoThroughTheFormsShortcutsWithTheirExactModifiers)
{
    Register();
    PostedCommands frame;
    Shown s;
    s.form.AddAccelerator('S', true, false, 777);  // Ctrl+S
    s.form.AddAccelerator('D', false, false, 778); // D alone
    auto* edit = s.Get<QLineEdit>(105);
    s.window.SetFocus(105);

    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); // Shift too: no match
    QTest::keyClick(edit, 'd');                                                // consumed
    QTest::keyClick(edit, 'D', Qt::ShiftModifier);                             // typed
    EXPECT_EQ(frame.posted, (std::vector<int>{777, 778}));
    EXPECT_EQ(edit->text(), "D");

    // With the window itself focused the key reaches the form once.
    frame.posted.clear();
    s.window.setFocus();
    QTest::keyClick(&s.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(frame.posted, (std::vector<int>{777}));
}

constexpr int kWithCancel = 60111;

// An edit and a Cancel (or Close) button.
utDialogTemplate WithCancel()
{
    utDialogTemplate t(kWithCancel, 100, 40);
    t.Add(Kind::Edit, 105, {4, 4, 60, 12});
    t.Add(Kind::Button, IDCANCEL, {50, 22, 40, 14}, 125);
    return t;
}

bool HeardCancel(const RecordingForm& form)
{
    return std::find(form.commands.begin(), form.commands.end(), Command{IDCANCEL, utNotify::Clicked}) !=
           form.commands.end();
}

TEST(FormWindowInput, EscIsTheCancelButtonEatenWhileBusyAndEnterClosesNothing)
{
    Register();
    RegisterDialogTemplate(&WithCancel);
    // Around a plain dialog, Esc that a form without a Cancel button passes on closes the dialog.
    for (bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "busy" : "idle");
        RecordingForm form;
        QDialog dialog;
        auto* window = new FormWindow(form, kInput, &dialog);
        (new QVBoxLayout(&dialog))->addWidget(window);
        ASSERT_TRUE(window->InitDialog());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        window->SetFocus(105);
        std::unique_ptr<utWorkingFlag> working = busy ? std::make_unique<utWorkingFlag>() : nullptr;
        QTest::keyClick(window->Control(105), Qt::Key_Escape);
        EXPECT_EQ(dialog.isVisible(), busy);
        window->ReleaseForm();
    }

    // The modal dialog around a form, and the form's own window as a toolbox shows it. A modal
    // dialog that is rejected (as a window manager or a caller rejects it) takes it as Esc.
    struct Case {
        const char* name;
        bool modal;
        int templateId;
        bool busy, cancelEnabled, rejected;
        bool closed, heard; // Esc ended the window; the form heard its Cancel clicked
    } const cases[] = {
        {"modal, Cancel", true, kWithCancel, false, true, false, true, true},
        {"modal, Cancel, busy", true, kWithCancel, true, true, false, false, false},
        {"modal, Cancel disabled", true, kWithCancel, false, false, false, false, false},
        {"modal, no Cancel: the window's close", true, kInput, false, true, false, true, false},
        {"modal, rejected, Cancel", true, kWithCancel, false, true, true, true, true},
        {"modal, rejected, Cancel, busy", true, kWithCancel, true, true, true, false, false},
        {"modal, rejected, no Cancel: the window's close", true, kInput, false, true, true, true, false},
        {"toolbox form, Close", false, kWithCancel, false, true, false, false, true},
        {"toolbox form, no Close", false, kInput, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingForm form;
        std::unique_ptr<FormDialog> modal;
        std::unique_ptr<FormWindow> own;
        FormWindow* window = nullptr;
        QWidget* top = nullptr;
        if (c.modal) {
            modal = std::make_unique<FormDialog>(form, c.templateId);
            window = &modal->Window();
            top = modal.get();
        } else {
            own = std::make_unique<FormWindow>(form, c.templateId);
            window = own.get();
            top = own.get();
        }
        ASSERT_TRUE(window->InitDialog());
        if (!c.cancelEnabled)
            window->EnableControl(IDCANCEL, false);
        top->show();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        window->SetFocus(105);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(window->Control(105), key);
            QTest::keyClick(window, key);
        }
        ASSERT_TRUE(top->isVisible()) << "Enter closes nothing";
        std::unique_ptr<utWorkingFlag> working = c.busy ? std::make_unique<utWorkingFlag>() : nullptr;
        if (c.rejected)
            static_cast<QDialog*>(modal.get())->reject();
        else
            QTest::keyClick(window->Control(105), Qt::Key_Escape);
        EXPECT_EQ(!top->isVisible(), c.closed);
        EXPECT_EQ(HeardCancel(form), c.heard);
        if (modal) {
            EXPECT_EQ(modal->result(), c.closed ? IDCANCEL : 0);
        }
        working.reset();
        window->ReleaseForm();
    }
}

TEST(FormWindowInput, TooltipsComeFromTheFormsStaticRegions)
{
    Register();
    Shown s;
    struct Case {
        QWidget* receiver; // the widget under the mouse
        QPoint at;         // in the receiver
        std::string tip;   // empty: the request is not handled
    } const cases[] = {
        {s.window.Control(111), QPoint(2, 2), "tip 111"},
        // The image's static is hidden, so the window itself gets the request.
        {&s.window, s.window.Control(112)->geometry().center(), "tip 112"},
        {&s.window, s.window.Control(105)->geometry().bottomRight() + QPoint(2, 6), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, c.at, c.receiver->mapToGlobal(c.at));
        QApplication::sendEvent(c.receiver, &help);
        EXPECT_EQ(help.isAccepted(), !c.tip.empty());
        if (!c.tip.empty()) {
            EXPECT_EQ(QToolTip::text().toStdString(), c.tip);
        }
    }
}

TEST(FormWindowInput, AClickOnAClickableImagePostsItsCommandAndAReleaseElsewhereNothing)
{
    Register();
    Shown s;
    ASSERT_TRUE(s.form.SetImageCommand(112, 905));
    ASSERT_TRUE(s.form.SetImageCommand(114, 906));
    const QPoint image = s.window.Control(112)->geometry().center();
    const QPoint other = s.window.Control(114)->geometry().center();

    QTest::mousePress(&s.window, Qt::LeftButton, {}, image);
    QTest::mouseRelease(&s.window, Qt::LeftButton, {}, other);
    QApplication::processEvents();
    EXPECT_TRUE(s.form.commands.empty());

    QTest::mouseClick(&s.window, Qt::LeftButton, {}, image);
    EXPECT_TRUE(s.form.commands.empty()); // posted, not run at once
    QApplication::processEvents();
    EXPECT_EQ(s.form.commands, (std::vector<Command>{{905, utNotify::Clicked}}));
}

} // namespace
