// The Qt side of the shell's services: message boxes (styles to buttons, buttons to answers, HTML
// as rich text), context menus with their item states, file dialogs, the clipboard, the key state,
// the modal loop of the plain dialogs, the one record that installs them, and the numeric locale.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtClipboard.h"
#include "app/qt/QtFileDialogs.h"
#include "app/qt/QtKeyState.h"
#include "app/qt/QtMessageBox.h"
#include "app/qt/QtPopupMenu.h"
#include "app/qt/QtPrintDialog.h"
#include "app/qt/QtShellServices.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

using B = QMessageBox;

// Runs the action once the next modal window or popup is up (inside its event loop).
void WhenShown(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

// The boxes are built with MakeMessageBox and read without being shown, so no event loop runs and
// nothing has to press a button. The default-button flag counts the buttons in the order the style
// names them: with MB_ABORTRETRYIGNORE the second is Retry, with MB_YESNOCANCEL the third is
// Cancel.
TEST(QtMessageBox, StylesBecomeButtonsDefaultsAndIcons)
{
    struct Case {
        unsigned flags;
        B::StandardButtons buttons;
        B::StandardButton byDefault;
        B::Icon icon;
    } const cases[] = {
        {MB_OK, B::Ok, B::Ok, B::NoIcon},
        {MB_OKCANCEL | MB_ICONQUESTION, B::Ok | B::Cancel, B::Ok, B::Question},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING, B::Yes | B::No, B::No, B::Warning},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONERROR, B::Yes | B::No | B::Cancel, B::Cancel, B::Critical},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, B::Abort | B::Retry | B::Ignore, B::Retry, B::NoIcon},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, B::Retry | B::Cancel, B::Retry, B::Information},
        {MB_YESNO | MB_DEFBUTTON3, B::Yes | B::No, B::Yes, B::NoIcon}, // no third button: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto box = MakeMessageBox(nullptr, "text", "Caption", c.flags);
        EXPECT_EQ(box->standardButtons(), c.buttons);
        // defaultButton() is a pointer to the push button; standardButton() turns it back into its
        // enum value so that it can be compared with the row.
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.byDefault);
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->windowTitle(), "Caption");
    }
}

// Here the boxes really run. Show blocks in its own event loop until a button is pressed, so each
// press is queued with WhenShown before the call and carried out from inside that loop.
TEST(QtMessageBox, EachButtonAnswersItsCodeAndEscOnlyWhereTheBoxCanCancel)
{
    struct Case {
        unsigned flags;
        B::StandardButton press; // NoButton: Esc
        // Esc answers with the Cancel button where there is one, and with OK on a box that has
        // nothing but OK.
        int answer;
    } const cases[] = {
        {MB_OK, B::Ok, IDOK},
        {MB_OK, B::NoButton, IDOK},
        {MB_OKCANCEL, B::Cancel, IDCANCEL},
        {MB_OKCANCEL, B::NoButton, IDCANCEL},
        {MB_YESNO, B::Yes, IDYES},
        {MB_YESNO, B::No, IDNO},
        {MB_YESNOCANCEL, B::Cancel, IDCANCEL},
        {MB_YESNOCANCEL, B::NoButton, IDCANCEL},
        {MB_ABORTRETRYIGNORE, B::Abort, IDABORT},
        {MB_ABORTRETRYIGNORE, B::Ignore, IDIGNORE},
        {MB_RETRYCANCEL, B::Retry, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.press));
        // Capturing the row by reference works because the action runs while Show is still on the
        // stack, before the loop moves on to the next row.
        WhenShown([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            if (c.press == B::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(c.press)->click();
        });
        EXPECT_EQ(GetQtMessageBoxHandler().Show(nullptr, "Save?", "", c.flags), c.answer);
    }

    // A yes-or-no question cannot be escaped: the box stays until a button is pressed.
    bool stillOpen = false;
    WhenShown([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
        // The key click is delivered before keyClick returns, so a box that Esc had closed would
        // already be hidden at this point.
        stillOpen = box->isVisible();
        // This press ends the loop; without it Show would go on waiting, since Esc has no effect
        // on a yes-or-no box.
        box->button(B::No)->click();
    });
    EXPECT_EQ(GetQtMessageBoxHandler().Show(nullptr, "Really?", "", MB_YESNO), IDNO);
    EXPECT_TRUE(stillOpen);
}

// The last argument of ShowWithCheck goes both ways: it sets the check box at first and receives
// its state when the box closes. The answer does not matter for this: a box ticked and then left
// with Cancel still comes back as true.
TEST(QtMessageBox, ACheckBoxBelowTheTextComesBackAsTheUserLeftIt)
{
    struct Case {
        bool before;
        bool tick; // click the check box
        B::StandardButton press;
        int answer;
        bool after;
    } const cases[] = {
        {false, true, B::Ok, IDOK, true},
        {false, false, B::Ok, IDOK, false},
        {false, true, B::Cancel, IDCANCEL, true},
        {true, true, B::Ok, IDOK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.tick) + " " + std::to_string(c.press));
        std::string shownText;
        // Starts as the opposite of the expected state, so the comparison below fails if the
        // action never got to read the check box.
        bool shownState = !c.before;
        WhenShown([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ASSERT_NE(box->checkBox(), nullptr);
            shownText = box->checkBox()->text().toStdString();
            // Read before the click below, so this is the state the box opened with and not the
            // one the user leaves.
            shownState = box->checkBox()->isChecked();
            if (c.tick)
                box->checkBox()->click();
            box->button(c.press)->click();
        });
        // A fresh copy for each row, because the call writes the final state into it.
        bool checked = c.before;
        EXPECT_EQ(
            GetQtMessageBoxHandler().ShowWithCheck(nullptr, "Continue?", "", MB_OKCANCEL, "Do not ask again", checked),
            c.answer);
        EXPECT_EQ(shownText, "Do not ask again");
        EXPECT_EQ(shownState, c.before);
        EXPECT_EQ(checked, c.after);
    }
}

// The text format is chosen from the text itself. Tags such as <b> and <i> make it rich text,
// while the angle brackets in "1 < 2 and 3 > 2" form no tag, so that text stays plain and is shown
// character for character.
TEST(QtMessageBox, HtmlIsShownAsRichTextAndAnEmptyCaptionIsTheProductName)
{
    auto html = MakeMessageBox(nullptr, "<b>Failed</b> to open <i>part.dxf</i>", "", MB_OK);
    EXPECT_EQ(html->textFormat(), Qt::RichText);
    EXPECT_EQ(html->windowTitle().toStdString(), GetProductName());
    auto plain = MakeMessageBox(nullptr, "Depth 1 < 2 and 3 > 2", "Calvora", MB_OK);
    EXPECT_EQ(plain->textFormat(), Qt::PlainText);
    EXPECT_EQ(plain->text(), "Depth 1 < 2 and 3 > 2");
}

// A menu as one line: "-" a separator, [x] checked, (grey) disabled, Name>{...} a submenu.
std::string Describe(const QMenu& menu)
{
    std::string out;
    for (QAction* action : menu.actions()) {
        if (!out.empty())
            out += "|";
        // Separators are actions too, so they are sorted out first; otherwise one would be written
        // as an empty name with the id 0.
        if (action->isSeparator()) {
            out += "-";
        } else if (action->menu()) {
            // A submenu is written by the same function, to any depth. Its own id and state are
            // left out, as the entry just opens another menu.
            out += action->text().toStdString() + ">{" + Describe(*action->menu()) + "}";
        } else {
            // The command id travels in the action's data; an action without data would read as 0.
            out += action->text().toStdString() + "=" + std::to_string(action->data().toInt());
            if (action->isChecked())
                out += "[x]";
            if (!action->isEnabled())
                out += "(grey)";
        }
    }
    return out;
}

std::vector<QtMenuItem> SampleMenu()
{
    // An item is an id, a text and its children. The id 0 with no text is a separator, and the id
    // 0 with children is a submenu, so a real command needs an id other than 0.
    return {{1, "One", {}},   {0, "", {}},    {2, "Two", {}},
            {3, "Three", {}}, {0, "", {}},    {0, "More", {{4, "Four", {}}, {6, "Six", {}}}},
            {0, "", {}},      {5, "Five", {}}};
}

// The three lists of the state are the checked, the greyed and the removed ids, in that order. The
// id 99 in the second row matches no item and changes nothing. In the third row, removing 1, 4, 6
// and 5 leaves separators at both ends and an empty "More" between two of them; all of these go,
// and "Two=2|Three=3" remains.
TEST(QtPopupMenu, CheckedGreyedAndRemovedIdsAreHonoured)
{
    struct Case {
        utPopupMenuState state;
        std::string menu;
    } const cases[] = {
        {{}, "One=1|-|Two=2|Three=3|-|More>{Four=4|Six=6}|-|Five=5"},
        {{{2}, {3}, {4, 99}}, "One=1|-|Two=2[x]|Three=3(grey)|-|More>{Six=6}|-|Five=5"},
        // Separators that no longer separate anything go, and so does a submenu left empty.
        {{{}, {}, {1, 4, 6, 5}}, "Two=2|Three=3"},
        {{{4}, {6}, {2, 3}}, "One=1|-|More>{Four=4[x]|Six=6(grey)}|-|Five=5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(*BuildPopupMenu(SampleMenu(), c.state)), c.menu);
}

TEST(QtPopupMenu, TheHookShowsTheMenuAtThePointAndAnswersTheChosenId)
{
    QPoint shownAt;
    // The hook asks this function for the items of a menu id. An unknown id gives an empty list,
    // which the last check below relies on.
    utPopupMenuHook hook =
        MakeQtPopupMenuHook([](int menuId) { return menuId == 619 ? SampleMenu() : std::vector<QtMenuItem>{}; });
    // Queues the user's choice and must be called before the hook, which does not return until the
    // popup has closed. An id of 0 stands for dismissing the menu with Esc.
    auto choose = [&](int id) {
        // The id is captured by value because choose has already returned when the timer fires;
        // shownAt belongs to the test and is still there.
        WhenShown([&shownAt, id] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            shownAt = menu->pos();
            // The wanted action is made the active one so that Return triggers it. The test for 0
            // keeps separators and submenus, whose data is 0 as well, from being picked.
            for (QAction* action : menu->actions())
                if (action->data().toInt() == id && id != 0)
                    menu->setActiveAction(action);
            QTest::keyClick(menu, id != 0 ? Qt::Key_Return : Qt::Key_Escape);
        });
    };
    choose(2);
    EXPECT_EQ(hook(619, {40, 30}, {}), 2);
    EXPECT_EQ(shownAt, QPoint(40, 30));
    choose(0);
    EXPECT_EQ(hook(619, {40, 30}, {}), 0); // dismissed
    // No key press is queued for this call, so it has to return without opening a popup.
    EXPECT_EQ(hook(620, {40, 30}, {}), 0); // no such menu: nothing shows
}

// A filter string is a row of description and pattern pairs split by "|" and closed by "||". Qt
// wants the patterns in brackets after the description, separated by blanks, so
// "Drawings|*.dxf;*.eps" becomes "Drawings (*.dxf *.eps)". A description that already carries its
// pattern in brackets is not given it twice.
TEST(QtFileDialogs, FiltersAndSettingsComeFromTheRequest)
{
    struct Case {
        const char* filter;
        QStringList filters;
    } const cases[] = {
        {"Job files|*.kjb3d||", {"Job files (*.kjb3d)"}},
        {"Drawings|*.dxf;*.eps|All files|*.*||", {"Drawings (*.dxf *.eps)", "All files (*.*)"}},
        {"G-code (*.nc)|*.nc||", {"G-code (*.nc)"}},
        // A post processor's name in brackets is no pattern: the files shown are still *.nc.
        {"Router (mm)|*.nc||", {"Router (mm) (*.nc)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtNameFilters(c.filter), c.filters) << c.filter;

    auto save = MakeSaveFileDialog({"nc", "part.nc", "G-code|*.nc||"});
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->defaultSuffix(), "nc");
    // With this option off, the dialog asks before an existing file is replaced.
    EXPECT_FALSE(save->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(save->nameFilters(), QStringList{"G-code (*.nc)"});
    auto open = MakeOpenFileDialog({"dxf", "Drawings|*.dxf||", false});
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
}

// Both dialogs run modally here. An accepted one returns the full path, and a cancelled one
// returns nullopt, not an empty string.
TEST(QtFileDialogs, TheChosenPathOrNoneOnCancel)
{
    const std::filesystem::path folder = testsupport::FreshFolder("save-dialog");
    const std::string chosen = (folder / "part.nc").string();
    WhenShown([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(chosen));
        // accept is protected in QFileDialog, so it is called by name as a slot.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(QtSaveFileDialog({"nc", "part.nc", "G-code|*.nc||"}), chosen);
    WhenShown([] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
    });
    EXPECT_EQ(QtOpenFileDialog({"dxf", "Drawings|*.dxf||", false}), std::nullopt);
}

// The name a save dialog shows in its file name field, and its folder.
std::pair<QString, std::string> Offered(const QFileDialog& dialog)
{
    // fileNameEdit is the object name Qt gives the name field of its own, non-native file dialog.
    // Where no such field exists, the name comes back empty and the comparison fails.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return {name ? name->text() : QString(), dialog.directory().absolutePath().toStdString()};
}

// The dialogs built with MakeSaveFileDialog are just inspected; one dialog is really accepted, to
// make its folder the last one used. That step has to come before the checks on bare names.
TEST(QtFileDialogs, ASaveDialogOffersItsNameWithTheExtensionInTheFolderLastUsed)
{
    const std::filesystem::path job = testsupport::FreshFolder("save-dialog-job"),
                                parts = testsupport::FreshFolder("save-dialog-parts");
    // A name with a folder opens there; the extension saved with is shown, once.
    struct Case {
        // The extension is compared without regard to case, so "part.NC" stays as it is. The point
        // in "Profile 1.5 mm" does not begin an extension, so ".nc" is still added there.
        std::string name;
        QString shown;
    } const cases[] = {
        {(job / "whole-job").string(), "whole-job.nc"},
        {(job / "part.NC").string(), "part.NC"},
        {(job / "Profile 1.5 mm").string(), "Profile 1.5 mm.nc"},
    };
    for (const Case& c : cases) {
        auto dialog = MakeSaveFileDialog({"nc", c.name, "G-code|*.nc||"});
        EXPECT_EQ(Offered(*dialog), std::make_pair(c.shown, job.string())) << c.name;
    }
    // A bare name opens in the folder a file was last chosen in.
    const std::string chosen = (parts / "part.nc").string();
    WhenShown([&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(chosen));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // An ASSERT, because the checks below mean nothing unless a file was really chosen in the
    // parts folder.
    ASSERT_EQ(QtSaveFileDialog({"nc", "part", "G-code|*.nc||"}), chosen);
    EXPECT_EQ(Offered(*MakeSaveFileDialog({"nc", "Pocket 1", "G-code|*.nc||"})),
              std::make_pair(QStringLiteral("Pocket 1.nc"), parts.string()));
    // Opening and saving share the remembered folder, even though this request has another
    // extension and filter.
    EXPECT_EQ(MakeOpenFileDialog({"kjb3d", "Jobs|*.kjb3d||", false})->directory().absolutePath().toStdString(),
              parts.string());
}

// Data is written as Open, Empty, SetData for each format, then Close. SetData refuses while the
// clipboard is not open, and a second Open fails until Close is called.
TEST(QtClipboard, BlocksSetBetweenOpenAndCloseReachTheSystemClipboard)
{
    QtClipboard& clipboard = GetQtClipboard();
    const uint16_t own = clipboard.RegisterFormat("Calvora Objects");
    // Registering the same name again gives the same id, so separate parts of the program can
    // agree on a format by its name alone.
    EXPECT_EQ(clipboard.RegisterFormat("Calvora Objects"), own);
    EXPECT_NE(own, 0);
    EXPECT_NE(own, kClipboardFormatText);
    EXPECT_FALSE(clipboard.SetData(own, {1})); // not open

    ASSERT_TRUE(clipboard.Open());
    EXPECT_FALSE(clipboard.Open()); // held
    ASSERT_TRUE(clipboard.Empty());
    ASSERT_TRUE(clipboard.SetData(own, {1, 0, 255, 7}));
    ASSERT_TRUE(clipboard.SetData(kClipboardFormatText, {'c', 'u', 't'}));
    clipboard.Close();
    EXPECT_EQ(QApplication::clipboard()->text(), "cut");
    // PeekText and IsFormatAvailable answer while the clipboard is closed; GetData is called
    // between Open and Close.
    EXPECT_EQ(clipboard.PeekText(), "cut");
    EXPECT_TRUE(clipboard.IsFormatAvailable(own));

    ASSERT_TRUE(clipboard.Open());
    const std::vector<uint8_t>* block = clipboard.GetData(own);
    ASSERT_NE(block, nullptr);
    // The zero in the middle shows that blocks are kept by length and not cut off like a C string.
    EXPECT_EQ(*block, (std::vector<uint8_t>{1, 0, 255, 7}));
    // A format that is registered but was never set gives null, not an empty block.
    EXPECT_EQ(clipboard.GetData(clipboard.RegisterFormat("Other")), nullptr);
    clipboard.Close();

    // Another program's text replaces everything of ours.
    QApplication::clipboard()->setText("from outside");
    // Once another owner has set the clipboard, our earlier blocks must no longer be offered, or a
    // paste would bring back stale objects.
    EXPECT_FALSE(clipboard.IsFormatAvailable(own));
    EXPECT_EQ(clipboard.PeekText(), "from outside");
}

// Two conventions meet here. QImage counts rows from the top and gives colours as red, green,
// blue; KorvaneImage counts rows from the bottom and its palette entry starts with blue.
TEST(QtClipboard, PicturesTravelAsDeviceIndependentBitmapsBothWays)
{
    QtClipboard& clipboard = GetQtClipboard();
    // Another program's picture reads as a bitmap the job's images decode.
    QImage outside(3, 2, QImage::Format_RGB32);
    outside.fill(qRgb(10, 20, 30));
    // In an image two rows high, Qt's row 0 is row 1 of KorvaneImage, so this pixel is looked up
    // at (2, 1) below. Its colour 200, 100, 50 reads there as 50, 100, 200.
    outside.setPixel(2, 0, qRgb(200, 100, 50)); // top right
    QApplication::clipboard()->setImage(outside);
    ASSERT_TRUE(clipboard.IsFormatAvailable(kClipboardFormatDib));
    ASSERT_TRUE(clipboard.Open());
    const std::vector<uint8_t>* dib = clipboard.GetData(kClipboardFormatDib);
    ASSERT_NE(dib, nullptr);
    KorvaneImage image;
    // Decoded before Close, while the block the pointer refers to is still held open.
    ASSERT_TRUE(image.DecodeDib(dib->data(), dib->size()));
    clipboard.Close();
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetPixelColor(2, 1), (utPaletteEntry{50, 100, 200, 0})); // rows count from the bottom
    EXPECT_EQ(image.GetPixelColor(0, 0), (utPaletteEntry{30, 20, 10, 0}));

    // The program's bitmap is a picture for other programs, and its own bytes for itself.
    KorvaneImage ours(2, 2, 24);
    // Row 1 is the top one here, so Qt must show this pixel at (0, 0).
    ours.SetPixelColor(0, 1, utPaletteEntry{255, 0, 0, 0}); // top left, blue
    const std::vector<uint8_t> bytes = ours.GetDib();
    ASSERT_TRUE(clipboard.Open());
    clipboard.Empty();
    ASSERT_TRUE(clipboard.SetData(kClipboardFormatDib, bytes));
    clipboard.Close();
    const QImage shown = QApplication::clipboard()->image();
    ASSERT_EQ(shown.size(), QSize(2, 2));
    // The mask drops the alpha byte, leaving red, green and blue to compare.
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFFu, 0u);
    ASSERT_TRUE(clipboard.Open());
    ASSERT_NE(clipboard.GetData(kClipboardFormatDib), nullptr);
    // Read back by the program itself, the bitmap must be the same bytes that were set, not a
    // picture encoded anew.
    EXPECT_EQ(*clipboard.GetData(kClipboardFormatDib), bytes);
    clipboard.Close();

    // A damaged bitmap is kept as bytes but offers no picture.
    ASSERT_TRUE(clipboard.Open());
    clipboard.Empty();
    // Six bytes are too few for a bitmap header. SetData takes them all the same, and the system
    // clipboard then gives a null image.
    ASSERT_TRUE(clipboard.SetData(kClipboardFormatDib, {40, 0, 0, 0, 1, 2}));
    clipboard.Close();
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
}

TEST(QtKeyState, AKeyIsDownBetweenItsPressAndRelease)
{
    // Qt's key codes are translated to Windows virtual key codes, and QtIsKeyDown is asked with
    // the latter; F5 is 0x74.
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_F5), 0x74);
    // The widget is never shown; QTest sends the key events straight to it.
    QWidget target;
    EXPECT_FALSE(QtIsKeyDown(0x74));
    QTest::keyPress(&target, Qt::Key_F5);
    EXPECT_TRUE(QtIsKeyDown(0x74));
    EXPECT_FALSE(QtIsKeyDown('A'));
    // The release also matters for what runs later, since the key would otherwise still count as
    // held.
    QTest::keyRelease(&target, Qt::Key_F5);
    EXPECT_FALSE(QtIsKeyDown(0x74));
}

// A plain dialog with a number, shown by its form.
constexpr int kNumberDialog = 60130;

// The ids tie the parts together: 1001 is the field NumberForm exchanges, and IDOK and IDCANCEL
// serve both as control ids and as the dialog's answers.
utDialogTemplate NumberTemplate()
{
    utDialogTemplate t(kNumberDialog, 100, 40);
    t.Add(utControlKind::Edit, 1001, {4, 4, 60, 12}, 0, utControlStyle::Number);
    t.Add(utControlKind::Button, IDOK, {4, 22, 40, 14}, 125);
    t.Add(utControlKind::Button, IDCANCEL, {50, 22, 40, 14}, 126);
    return t;
}

struct NumberDialog : utModalDialog {
    // A variable and not a constant, so that the test can turn the same dialog into one that has
    // no registered form.
    int templateId = kNumberDialog;
    int GetTemplateId() const override { return templateId; }
    // Holds the number shown at first and, after OK, the number typed.
    double value = 1.5;
};

class NumberForm : public utTaskPanelDlg {
public:
    explicit NumberForm(NumberDialog& dialog) : utTaskPanelDlg(kNumberDialog), m_dialog(dialog) {}
    // One line serves both directions: it fills field 1001 from the value when the form opens and
    // writes the field back on OK.
    void DoDataExchange(utDataExchange& dx) override { dx.Text(1001, m_dialog.value); }

private:
    // The form does not own the dialog, which has to outlive it; in the test it is a local
    // variable that spans the whole modal run.
    NumberDialog& m_dialog;
};

// The template and the form are registered under the same id before the dialog runs, as
// RunQtModalDialog finds them by that id. The test then goes through a refused OK, an accepted OK,
// a Cancel and a dialog without a form.
TEST(QtModalDialogs, TheDialogsFormShowsItsChoicesAndOkWritesThemBack)
{
    RegisterDialogTemplate(&NumberTemplate);
    RegisterModalForm(kNumberDialog,
                      [](utModalDialog& d) { return std::make_unique<NumberForm>(static_cast<NumberDialog&>(d)); });
    // Looks the window up when called, so it has to be used inside the modal loop, where the
    // dialog is the active modal widget.
    auto window = [] { return qobject_cast<FormDialog*>(QApplication::activeModalWidget()); };
    auto type = [](FormDialog* dialog, const char* text) {
        auto* edit = qobject_cast<QLineEdit*>(dialog->Window().Control(1001));
        edit->setText(text);
    };

    NumberDialog dialog;
    std::string shown;
    bool openAfterBadNumber = false;
    WhenShown([&] {
        FormDialog* d = window();
        ASSERT_NE(d, nullptr);
        shown = d->Window().GetControlText(1001);
        type(d, "deep");
        qobject_cast<QAbstractButton*>(d->Window().Control(IDOK))->click(); // no number: stays open
        // Click runs its handlers before it returns, so an OK that had been accepted would already
        // have hidden the dialog.
        openAfterBadNumber = d->isVisible();
        type(d, "2.25");
        qobject_cast<QAbstractButton*>(d->Window().Control(IDOK))->click();
    });
    EXPECT_EQ(RunQtModalDialog(dialog), IDOK);
    EXPECT_EQ(shown, "1.5");
    EXPECT_TRUE(openAfterBadNumber);
    EXPECT_EQ(dialog.value, 2.25);

    // The second run starts from the 2.25 stored by the first. The 9 typed here must be dropped on
    // Cancel, so the value is still 2.25 afterwards.
    WhenShown([&] {
        FormDialog* d = window();
        ASSERT_NE(d, nullptr);
        type(d, "9");
        QTest::keyClick(d->Window().Control(1001), Qt::Key_Escape); // Esc ends nothing
        qobject_cast<QAbstractButton*>(d->Window().Control(IDCANCEL))->click();
    });
    EXPECT_EQ(RunQtModalDialog(dialog), IDCANCEL);
    EXPECT_EQ(dialog.value, 2.25);

    // A dialog nobody made a form for answers Cancel without a window.
    dialog.templateId = 60131;
    // Nothing is queued to close a window here, so the call must return by itself.
    EXPECT_EQ(RunQtModalDialog(dialog), IDCANCEL);
}

// Installing a record returns the one that was in force, and installing that one again undoes the
// change. The handlers are compared by address, which shows that the very same object is back.
TEST(QtShellServices, TheRecordInstallsTheQtServicesAndPutsBackWhatWasThere)
{
    MessageHandler* before = &GetMessageHandler();
    ShellServices services = MakeQtShellServices();
    ASSERT_TRUE(services.appHooks.IsSet());
    EXPECT_TRUE(services.appHooks.Get().isKeyDown);
    EXPECT_FALSE(services.appHooks.Get().pumpMessages); // the program's own
    ASSERT_TRUE(services.outputHooks.IsSet());
    EXPECT_TRUE(services.outputHooks.Get().printDialog);
    ShellServices replaced = InstallShellServices(services);
    EXPECT_EQ(&GetMessageHandler(), &GetQtMessageBoxHandler());
    EXPECT_TRUE(HasModalDialogRunner());
    // The services were made without menu data, so the installed hook finds no items and returns 0
    // without waiting for the user.
    EXPECT_EQ(TrackPopupMenu(619, {0, 0}), 0); // no menu data given: no menu
    // Puts the former services back, so that tests running later in the same process do not get
    // the Qt ones.
    InstallShellServices(replaced);
    EXPECT_EQ(&GetMessageHandler(), before);
}

// Run again under a German locale: QApplication takes the environment's locale, and numbers
// written after it must still have a point.
TEST(Locale, NumbersWrittenAfterTheApplicationStartsHaveAPoint)
{
    char number[32];
    // The test runs twice: the first run starts this same program again with the variable set, and
    // that second process takes this branch and does the real check.
    if (std::getenv("CALVORA_LOCALE_PROBE")) {
        // With a null pointer setlocale just reports the current locale. This check comes first
        // because, had the application ignored the German environment, the number below would have
        // a point anyway and prove nothing.
        const std::string collation = std::setlocale(LC_CTYPE, nullptr);
        EXPECT_NE(collation.find("de_DE"), std::string::npos) << "the application did not take the locale";
        std::snprintf(number, sizeof number, "%.2f", 1.25);
        // Under German number rules the result would be "1,25".
        EXPECT_STREQ(number, "1.25");
        return;
    }
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // The German locale was set just to learn whether it is installed; it is undone at once so
    // that the rest of this process is unaffected.
    std::setlocale(LC_ALL, saved.c_str());
    if (!german)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    // LC_ALL overrides the other locale variables, the quotes keep a path with blanks in one
    // piece, and the filter limits the second process to this test. Its output is discarded, so a
    // failure there shows here as an exit status other than 0.
    const std::string command = "CALVORA_LOCALE_PROBE=1 LC_ALL=de_DE.UTF-8 '" +
                                testsupport::TestProgramPath().string() + "' --gtest_filter=Locale.* > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// The print dialog offers no page range, selection or print to file; a PDF printer is named by
// its file.
TEST(QtServices, ThePrintDialogOffersOnlyThePrinter)
{
    QPrinter printer(QPrinter::HighResolution);
    // Writing to PDF lets the test do without an installed printer; the dialog is neither shown
    // nor printed from.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName("/tmp/page.pdf");
    const std::unique_ptr<QPrintDialog> dialog = MakePrintDialog(printer);
    for (QAbstractPrintDialog::PrintDialogOption option :
         {QAbstractPrintDialog::PrintPageRange, QAbstractPrintDialog::PrintSelection,
          QAbstractPrintDialog::PrintToFile}) {
        EXPECT_FALSE(dialog->testOption(option)) << int(option);
    }
    // For a PDF printer the choice carries the output file where a device name would stand, and
    // "PDF" as the driver.
    const utPrinterChoice choice = PrinterChoiceOf(printer);
    EXPECT_EQ(choice.deviceName, "/tmp/page.pdf");
    EXPECT_EQ(choice.driverName, "PDF");
}

} // namespace
