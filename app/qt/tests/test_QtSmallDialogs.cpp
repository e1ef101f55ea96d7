// The small dialogs offscreen: the options dialog's grid and buttons follow its size with OK
// centred at the bottom; the notes dialog grows its edit, reports no change on OK untyped, and
// both look as their pictures.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "app/KorvaneOptions.h"
#include "app/qt/FormDialog.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtOptionsGrid.h"
#include "app/qt/QtSmallDialogs.h"
#include "app/uiNotesDialog.h"
#include "document/KorvaneAppShell.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

// Shows the dialog and sizes its form window's client area (the dialog has no margins).
void ShowAt(FormDialog& dialog, int width, int height)
{
    dialog.show();
    dialog.resize(width, height);
    // Shows that the form's window took the whole size of the dialog. In a helper, ASSERT leaves
    // just the helper, so the caller goes on after a failure.
    ASSERT_EQ(dialog.Window().size(), QSize(width, height));
}

TEST(SmallDialogs, OptionsKeepOkCentredAtTheBottomAndTheGridFillsThem)
{
    testsupport::ScopedSettings settings;
    KorvaneOptions::Register();
    QtOptionsGrid::Register();
    // The three registrations come before the dialog is built, because its window is made from the
    // registered template and controls.
    RegisterSmallDialogs();
    // Declared before the dialog, so the form outlives the window that shows it.
    KorvaneOptions options;
    FormDialog dialog(options, KorvaneOptions::kTemplate);
    ASSERT_TRUE(dialog.Window().InitDialog());
    FormWindow& window = dialog.Window();
    const QSize base = window.TemplateSize();
    QWidget* ok = window.Control(IDOK);
    QWidget* grid = window.Control(KorvaneOptions::kGridControl);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(grid, nullptr);
    // Taken before the first resize: these are the template's own places, against which both sizes
    // are measured.
    const QRect okAtBase = ok->geometry(), gridAtBase = grid->geometry();
    // QRect's bottom() is the last row inside, top + height - 1, so this is one more than the free
    // rows below. The check in the loop uses the same formula, so the extra one cancels out.
    const int gapBelow = base.height() - okAtBase.bottom();
    // The second size is reached from the first and not from the template, so an offset added up
    // from one resize to the next would show.
    for (const QSize size : {QSize(600, 400), QSize(900, 600)}) {
        ShowAt(dialog, size.width(), size.height());
        const QRect at = ok->geometry();
        // At 600 wide the middle is 300. center() gives whole pixels, so one pixel of rounding is
        // allowed.
        EXPECT_NEAR(at.center().x(), size.width() / 2.0, 1.0) << size.width() << " x " << size.height();
        EXPECT_NEAR(size.height() - at.bottom(), gapBelow, 1) << size.width() << " x " << size.height();
        EXPECT_EQ(at.size(), okAtBase.size());
        // The grid keeps its margins; the other buttons keep their places beside OK.
        EXPECT_EQ(grid->geometry().topLeft(), gridAtBase.topLeft());
        // The top left corner stays, and the distances to the right and bottom edges stay as well,
        // so the grid takes up the whole growth.
        EXPECT_EQ(size.width() - grid->geometry().right(), base.width() - gridAtBase.right());
        EXPECT_EQ(size.height() - grid->geometry().bottom(), base.height() - gridAtBase.bottom());
        // The cast gives both ids the same type, which a braced list in a for loop needs.
        for (int id : {KorvaneOptions::kResetButton, int(IDCANCEL)})
            EXPECT_FALSE(window.Control(id)->geometry().intersects(at)) << "button " << id << " over OK";
    }
    // Goes back down from 900 x 600, so the picture also covers shrinking.
    ShowAt(dialog, 600, 400);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "options-dialog-600x400", 40));
}

struct NotesDialogShown {
    // Builds the dialog through the form factory, as a caller that knows just the class name
    // would. If the form is missing or of another class it stops early, leaving the dialog null
    // and initialised false, so tests check these before they use the dialog.
    explicit NotesDialogShown(const std::string& text, const utPixelRect& rect = {-1, -1, -1, -1})
    {
        RegisterSmallDialogs();
        form = MakeForm(uiNotesDialog::kClassName, kcFormArguments{});
        notes = dynamic_cast<uiNotesDialog*>(form.get());
        if (!notes)
            return;
        // Text and place are given before InitDialog, which fills the controls from the form.
        notes->SetNotes(text, rect);
        dialog = std::make_unique<FormDialog>(*form, uiNotesDialog::kTemplate);
        initialised = dialog->Window().InitDialog();
    }
    // Owns the form and is declared before the dialog, so the dialog is destroyed first, while its
    // form still exists.
    std::unique_ptr<utTaskPanelDlg> form;
    // A second view of the same form under its own class; it owns nothing.
    uiNotesDialog* notes = nullptr;
    std::unique_ptr<FormDialog> dialog;
    bool initialised = false;
};

void Click(FormDialog& dialog, int id)
{
    // Null both for a missing control and for one that is no push button, so the assertion catches
    // either.
    auto* button = qobject_cast<QPushButton*>(dialog.Window().Control(id));
    ASSERT_NE(button, nullptr);
    button->click();
}

// The same starting text is confirmed twice, first untouched and then after an edit; the second
// must report the change and hand out the new text.
TEST(SmallDialogs, NotesReportNoChangeOnOkUntypedAndTheTypedTextOtherwise)
{
    testsupport::ScopedSettings settings;
    {
        NotesDialogShown shown("Clamp at the corners.");
        ASSERT_NE(shown.notes, nullptr) << "the notes dialog is made by its class name";
        ASSERT_TRUE(shown.initialised);
        Click(*shown.dialog, IDOK);
        EXPECT_EQ(shown.dialog->result(), IDOK);
        EXPECT_FALSE(shown.notes->IsTextChanged());
        EXPECT_EQ(shown.notes->GetNotes(), "Clamp at the corners.");
    }
    {
        NotesDialogShown shown("Clamp at the corners.");
        ASSERT_TRUE(shown.initialised);
        // Typed: the edit's own change, as a key press makes it.
        auto* edit = qobject_cast<QPlainTextEdit*>(shown.dialog->Window().Control(uiNotesDialog::kText));
        ASSERT_NE(edit, nullptr);
        // With everything selected, the insertion replaces the old text instead of adding to it.
        edit->selectAll();
        edit->insertPlainText("Clamp in the middle.");
        Click(*shown.dialog, IDOK);
        EXPECT_TRUE(shown.notes->IsTextChanged());
        EXPECT_EQ(shown.notes->GetNotes(), "Clamp in the middle.");
        const utPixelRect rect = shown.notes->GetRect();
        // The place depends on the platform, so the test asks just that the rectangle written back
        // has an extent.
        EXPECT_GT(rect.right - rect.left, 0);
        EXPECT_GT(rect.bottom - rect.top, 0);
    }
}

// Saved on a screen to the right of the one there is: the dialog opens inside the screen.
TEST(SmallDialogs, NotesSavedOnAScreenThatIsGoneOpenOnTheScreen)
{
    testsupport::ScopedSettings settings;
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    // On a screen 800 wide starting at 0, right() is 799 and left becomes 2799, well outside. The
    // top stays inside the screen.
    const int left = area.right() + 2000, top = area.top() + 10;
    NotesDialogShown shown("x", {left, top, left + 300, top + 250});
    ASSERT_TRUE(shown.initialised);
    const QRect frame = shown.dialog->frameGeometry();
    // frameGeometry includes the window's frame, so the title bar must be on the screen as well.
    EXPECT_TRUE(area.contains(frame)) << frame.x() << ", " << frame.y() << " " << frame.width() << " x "
                                      << frame.height();
    // The saved top was already good and is kept; the dialog is moved sideways and not put at some
    // default place.
    EXPECT_EQ(frame.top(), top);
}

TEST(SmallDialogs, NotesGrowTheirEditWithOkAtTheBottomRight)
{
    testsupport::ScopedSettings settings;
    NotesDialogShown shown("Material: 18 mm birch ply.\nCut the pockets before the profiles.");
    ASSERT_TRUE(shown.initialised);
    FormWindow& window = shown.dialog->Window();
    const QSize base = window.TemplateSize();
    QWidget* edit = window.Control(uiNotesDialog::kText);
    QWidget* ok = window.Control(IDOK);
    // Both places at the template's size, before the dialog is made 140 wider and 90 higher.
    const QRect editAtBase = edit->geometry(), okAtBase = ok->geometry();
    ShowAt(*shown.dialog, base.width() + 140, base.height() + 90);
    // The left and top edges stay, and the right and bottom ones move by 140 and 90: the edit
    // grows by what the dialog gained.
    EXPECT_EQ(edit->geometry(), editAtBase.adjusted(0, 0, 140, 90));
    // The button moves by the same amounts and keeps its size.
    EXPECT_EQ(ok->geometry(), okAtBase.translated(140, 90));
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(window), "notes-dialog", 40));
}

} // namespace
