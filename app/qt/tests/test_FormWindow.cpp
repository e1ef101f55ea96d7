// The form window as a control-id window: it holds every control of every registered template, in
// the template's places, and answers the form's calls as the strict test window does, so that a
// form tested on the fake behaves alike on the screen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/qt/FormWindow.h"
#include "app/qt/tests/PlantedResources.h"
#include "app/qt/utSliderEdit.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utStringTable.h"
#include "output/forms/OutputForms.h"
#include "testsupport/FakeDialogWindow.h"

namespace {

using Kind = utControlKind;
using Style = utControlStyle;

constexpr int kEveryKind = 60100;

// One control of every kind the templates use.
utDialogTemplate EveryKind()
{
    // Rectangles are left, top, width and height in dialog units. Drive and Read below name these
    // controls by id, so a changed id or kind has to be changed there too.
    utDialogTemplate t(kEveryKind, 200, 160);
    t.Add(Kind::GroupBox, 10, {2, 2, 196, 60});
    t.Add(Kind::Button, 11, {6, 8, 40, 14}, 125);
    t.Add(Kind::CheckBox, 12, {50, 8, 40, 10}, 0, Style::ThreeState);
    // The Group style on 13 starts the radio group that 14 joins, and the same style on 15 ends
    // it.
    t.Add(Kind::RadioButton, 13, {6, 24, 40, 10}, 0, Style::Group);
    t.Add(Kind::RadioButton, 14, {50, 24, 40, 10});
    t.Add(Kind::CheckBox, 15, {100, 24, 40, 10}, 0, Style::Group | Style::Disabled);
    t.Add(Kind::Static, 16, {100, 8, 40, 8}, 126);
    t.Add(Kind::Edit, 17, {6, 40, 40, 12}, 0, Style::Number);
    t.Add(Kind::Edit, 18, {50, 40, 60, 12}, 0, Style::Multiline);
    // The items are string ids, so this combo box starts with two rows while the other lists start
    // empty.
    t.Add(Kind::ComboBox, 19, {6, 66, 60, 60}, 0, Style::DropDownList).items = {125, 126};
    t.Add(Kind::ComboBox, 20, {70, 66, 60, 60});
    t.Add(Kind::ListBox, 21, {6, 82, 60, 30});
    t.Add(Kind::ListControl, 22, {70, 82, 60, 30});
    t.Add(Kind::Slider, 23, {140, 66, 50, 14});
    t.Add(Kind::Spin, 24, {140, 82, 10, 14});
    t.Add(Kind::ColourPicker, 25, {154, 82, 30, 12});
    t.Add(Kind::Tab, 26, {6, 116, 120, 14});
    t.Add(Kind::Progress, 27, {130, 116, 60, 10});
    // No class of this name is registered here, yet the window must still hold a control for id
    // 28.
    t.Add(Kind::Custom, 28, {140, 100, 20, 12}).className = "uiNoSuchControl";
    t.AddImage(29, {180, 100, 10, 10});
    // A control with id -1 counts among the window's children but cannot be asked for by its id.
    t.Add(Kind::Static, -1, {6, 134, 60, 8}, 125, Style::Hidden);
    return t;
}

// Each test that needs the sample registers it itself, so it does not depend on another test
// having run first.
void RegisterSamples() { RegisterDialogTemplate(&EveryKind); }

TEST(FormWindow, EveryRegisteredTemplateBuildsWithEachControlInItsPlace)
{
    RegisterOutputForms();
    RegisterSamples();
    const std::vector<int> ids = RegisteredDialogTemplates();
    // At least, not exactly, five: templates that other tests registered in the same process are
    // listed and checked too.
    ASSERT_GE(ids.size(), 5u); // the output's four forms and the sample
    for (int templateId : ids) {
        SCOPED_TRACE("template " + std::to_string(templateId));
        const utDialogTemplate& dialog = *FindDialogTemplate(templateId);
        utTaskPanelDlg form;
        FormWindow window(form, templateId);
        ASSERT_TRUE(window.IsBuilt());
        const std::vector<utDialogChild> children = window.Children();
        // The sizes must agree before the loop, which indexes both lists with one counter; child i
        // has to be control i of the template, those without an id included.
        ASSERT_EQ(children.size(), dialog.controls.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            const utDialogControl& control = dialog.controls[i];
            SCOPED_TRACE("control " + std::to_string(control.id));
            EXPECT_EQ(children[i].id, control.id);
            EXPECT_EQ(children[i].kind, control.kind);
            if (control.id != -1) {
                EXPECT_TRUE(window.HasControl(control.id));
                EXPECT_NE(window.Control(control.id), nullptr);
            }
            // The window's own base units are used, because the pixels of a dialog unit depend on
            // the font.
            utRect expected = DialogUnitsToPixels(control.rect, window.BaseUnitX(), window.BaseUnitY());
            // A combo box's template height includes its open list, 60 units for control 19, so
            // the bottom is taken from the child and only left, top and right are really compared.
            if (control.kind == Kind::ComboBox) // only the closed box, not its open list
                expected.bottom = children[i].rect.bottom;
            EXPECT_EQ(children[i].rect, expected);
            EXPECT_EQ(children[i].visible, (control.style & Style::Hidden) == 0);
            EXPECT_EQ(children[i].showsBitmap, control.kind == Kind::Static && (control.style & Style::Bitmap));
            if (control.id != -1) {
                EXPECT_EQ(window.IsControlEnabled(control.id), (control.style & Style::Disabled) == 0);
            }
        }
        // -1 marks a control without an id and is not an id itself, so it is not found even in
        // templates that hold such controls.
        EXPECT_FALSE(window.HasControl(-1));
        EXPECT_EQ(window.size(), window.TemplateSize());
    }
}

constexpr int kPictures = 60102;

// Two pictures no library drew: one a drawing among the resources, one a damaged file.
utDialogTemplate Pictures()
{
    utDialogTemplate t(kPictures, 100, 60);
    t.AddImage(60171, {4, 4, 40, 24});
    t.AddImage(60172, {50, 4, 28, 28});
    return t;
}

TEST(FormWindow, APictureIsTheDrawingOfItsIdAtItsControlsSizeAndADamagedOneIsLeftOut)
{
    PlantedResources planted;
    // The files have to be in place before the window is built, since building it is what draws
    // the pictures at their controls' sizes.
    planted.Plant("pictures", "60171.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\" viewBox=\"0 0 40 20\">"
                  "<rect x=\"0\" y=\"0\" width=\"40\" height=\"20\" fill=\"#d35400\"/></svg>");
    planted.Plant("pictures", "60172.svg", "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"><path d=");
    RegisterDialogTemplate(&Pictures);
    utTaskPanelDlg form;
    FormWindow window(form, kPictures);
    ASSERT_TRUE(window.IsBuilt());
    const std::shared_ptr<const utAlphaBitmap> drawn = LoadAlphaBitmap(60171);
    ASSERT_TRUE(drawn);
    // The drawing is twice as wide as it is high, the control is not. With base units of 6 and 13,
    // the place is about 60 by 39 pixels, the drawing fills 60 by 30 of it, and the rest is left
    // clear above and below.
    const utRect place = DialogUnitsToPixels({4, 4, 40, 24}, window.BaseUnitX(), window.BaseUnitY());
    EXPECT_EQ(drawn->width, place.Width());
    EXPECT_EQ(drawn->height, place.Height());
    // Kept in proportion and centred: the middle is the drawing's colour, the top row is clear.
    EXPECT_EQ(drawn->At(drawn->width / 2, drawn->height / 2), 0xFFD35400u);
    // The top byte of a pixel is its alpha: FF in the middle, where #d35400 is painted opaque, and
    // 0 in the row above the drawing.
    EXPECT_EQ(drawn->At(drawn->width / 2, 0) >> 24, 0u);
    // The second file breaks off inside an attribute, so no bitmap may be registered under its id.
    EXPECT_EQ(FindBitmapResource(60172), nullptr);
}

// Forms name one picture at different sizes (a ready mark, a combine mode): each window draws the
// drawing at its own control's size, whichever form came first, while a bitmap a library drew stays.
TEST(FormWindow, APictureNamedAtAnotherSizeIsDrawnAgainAtThatSize)
{
    PlantedResources planted;
    const std::string drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" "
                                "viewBox=\"0 0 20 20\"><rect width=\"20\" height=\"20\" fill=\"#e4701e\"/></svg>";
    planted.Plant("pictures", "60173.svg", drawing);
    planted.Plant("pictures", "60174.svg", drawing);
    // The result tells whether a drawing was made: yes at 28 by 28, no for that size again, yes at
    // 24 by 24, which then replaces the first under the same id.
    ASSERT_TRUE(RegisterFormPicture(60173, 28, 28));
    EXPECT_FALSE(RegisterFormPicture(60173, 28, 28)) << "drawn once for one size";
    ASSERT_TRUE(RegisterFormPicture(60173, 24, 24));
    const std::shared_ptr<const utAlphaBitmap> redrawn = LoadAlphaBitmap(60173);
    ASSERT_TRUE(redrawn);
    EXPECT_EQ(redrawn->width, 24);
    EXPECT_EQ(redrawn->height, 24);

    utBitmapResource library;
    library.width = library.height = 2;
    library.bits.assign(2 * 2 * 4, 0xFF);
    RegisterBitmapResource(60174, library);
    // The drawing for 60174 does exist among the planted files, so only the bitmap registered
    // before it can be the reason for the refusal.
    EXPECT_FALSE(RegisterFormPicture(60174, 24, 24)) << "a library's bitmap stays";
    EXPECT_EQ(FindBitmapResource(60174)->width, 2);

    // A library that registers its bitmap after the drawing was drawn keeps it too.
    RegisterBitmapResource(60173, library);
    // 60173 was drawn by the form's side at 24 by 24 and then replaced by the library's bitmap.
    // Asking for 28 by 28 would redraw a picture of our own, so the refusal shows that the two are
    // told apart by more than their id.
    EXPECT_FALSE(RegisterFormPicture(60173, 28, 28)) << "a bitmap registered since stays";
    EXPECT_EQ(FindBitmapResource(60173)->width, 2);
}

TEST(FormWindow, AnUnregisteredTemplateBuildsAnEmptyWindowThatAnswersNeutrally)
{
    utTaskPanelDlg form;
    FormWindow window(form, 60999);
    EXPECT_FALSE(window.IsBuilt());
    EXPECT_TRUE(window.Children().empty());
    // With no control 5 the call is dropped, and the reads give the neutral values: unchecked,
    // enabled, and -1 for no selection.
    window.SetCheck(5, 1);
    EXPECT_EQ(window.GetCheck(5), 0);
    EXPECT_TRUE(window.IsControlEnabled(5));
    EXPECT_EQ(window.GetCurSel(5), -1);
}

// The same calls on both windows; the reads after them must agree.
void Drive(utIDialogWindow& w)
{
    w.SetControlText(11, "Go");
    w.SetControlText(16, "label");
    w.SetControlText(17, "12.5");
    w.SetControlText(18, "two\nlines");
    w.SetControlText(20, "typed");
    // 2 is the undetermined state, which control 12 can take because of its ThreeState style.
    w.SetCheck(12, 2);
    w.SetCheck(13, 1);
    w.SetCheck(14, 1); // setting one radio leaves the others of its group alone
    // The tab 26 starts empty: five rows are added, row 2 is deleted, and row 9 does not exist,
    // which leaves 4. Both -1 and 99 as a place still add a row. The item data goes to row 1,
    // where the row inserted at 0 has pushed the one that stood first.
    for (int id : {19, 20, 21, 22, 26}) {
        w.AddString(id, "a");
        w.AddString(id, "b");
        w.InsertString(id, 0, "first");
        w.InsertString(id, -1, "last");
        w.InsertString(id, 99, "after");
        w.SetItemData(id, 1, 42 + id);
        w.DeleteString(id, 2);
        w.DeleteString(id, 9);
        w.SetItemText(id, 0, 0, "renamed");
    }
    w.SetItemText(22, 1, 2, "third column");
    w.SetCurSel(21, 1);
    // Row 3 is selected first so that the next call shows a change: if an index out of range were
    // merely ignored, the selection would still read 3 and not none.
    w.SetCurSel(22, 3);
    w.SetCurSel(22, 9); // out of range: no selection
    w.SetCurSel(19, 2);
    w.SetCurSel(26, 2);
    // In each pair the range is set before the position, so that the position already lies inside
    // it: 7 in 0 to 10, 4 in 1 to 5, 150 in 0 to 200.
    w.SetRange(23, 0, 10);
    w.SetPos(23, 7);
    w.SetRange(24, 1, 5);
    w.SetPos(24, 4);
    w.SetRange(27, 0, 200);
    w.SetPos(27, 150);
    w.SetColour(25, 0x123456);
    // Each of these three calls turns round what the template set: 11 starts enabled, 15 starts
    // disabled and 16 starts visible.
    w.EnableControl(11, false);
    w.EnableControl(15, true);
    w.ShowControl(16, false);
}

std::string Read(const utIDialogWindow& w)
{
    // The whole state goes into one text, so that a single comparison covers it and a mismatch
    // shows the lines that differ, each beginning with its control's id.
    std::ostringstream out;
    for (int id : {11, 16, 17, 18, 20})
        out << id << " text '" << w.GetControlText(id) << "'\n";
    for (int id : {12, 13, 14, 15})
        out << id << " check " << w.GetCheck(id) << "\n";
    for (int id : {19, 20, 21, 22, 26}) {
        out << id << " rows " << w.GetCount(id) << " sel " << w.GetCurSel(id) << ":";
        for (int row = 0; row < w.GetCount(id); ++row)
            out << " '" << w.GetItemText(id, row) << "'/" << w.GetItemData(id, row);
        out << "\n";
    }
    // Drive sets column 2 of row 1 only, so row 0 reads a cell that was not set. Before Drive the
    // list has no rows, and both reads ask for rows that do not exist.
    out << "22 column 2 '" << w.GetItemText(22, 1, 2) << "' '" << w.GetItemText(22, 0, 2) << "'\n";
    for (int id : {23, 24, 27})
        out << id << " pos " << w.GetPos(id) << "\n";
    out << "25 colour " << w.GetColour(25) << "\n";
    for (int id : {11, 15, 16})
        out << id << " enabled " << w.IsControlEnabled(id) << " visible " << w.IsControlVisible(id) << "\n";
    return out.str();
}

TEST(FormWindow, AnswersTheFormsCallsAsTheStrictTestWindowDoes)
{
    RegisterSamples();
    // The fake is made from the same template id, so the sample must be registered before either
    // window is made.
    testsupport::FakeDialogWindow fake(kEveryKind);
    utTaskPanelDlg form;
    FormWindow window(form, kEveryKind);
    // Before any call: the template's own texts, rows and states.
    EXPECT_EQ(Read(window), Read(fake));
    Drive(fake);
    Drive(window);
    EXPECT_EQ(Read(window), Read(fake));
    EXPECT_EQ(window.GetControlText(11), "Go"); // the comparison saw real values
    EXPECT_EQ(window.GetCount(26), 4);
}

// A slider edit's drop-down runs through the range in doubles (0 to 80 by 0.2, which whole-number
// positions cannot say); other edits ignore it. List rows show their bitmap, none without one.
TEST(FormWindow, SliderEditsTakeARangeInDoublesAndListRowsShowTheirPictures)
{
    utBitmapResource bitmap;
    bitmap.width = bitmap.height = 16;
    bitmap.bits.assign(16 * 16 * 4, 0xFF);
    RegisterBitmapResource(60150, bitmap);
    RegisterDialogTemplate([] {
        utDialogTemplate t(60150, 120, 60);
        // The class name is the only thing, apart from its place, that sets 1684 apart from the
        // plain edit 1685.
        t.Add(Kind::Edit, 1684, {2, 2, 40, 12}, 0, Style::Number).className = "utSliderEdit";
        t.Add(Kind::Edit, 1685, {2, 16, 40, 12}, 0, Style::Number);
        t.Add(Kind::ListBox, 1686, {50, 2, 60, 40});
        t.Add(Kind::ListControl, 1687, {50, 44, 60, 14});
        return t;
    });
    utTaskPanelDlg form;
    FormWindow window(form, 60150);
    ASSERT_TRUE(window.InitDialog());
    // The arguments are the minimum, the step and the maximum, in that order.
    window.SetValueRange(1684, 0.0, 0.2, 80.0);
    window.SetValueRange(1685, 0.0, 0.2, 80.0);
    auto* field = dynamic_cast<utSliderEdit*>(window.Control(1684));
    ASSERT_NE(field, nullptr);
    EXPECT_DOUBLE_EQ(field->Model().GetStep(), 0.2);
    EXPECT_DOUBLE_EQ(field->Model().GetMaximum(), 80.0);
    // Popup positions count steps from the minimum: 25 steps of 0.2 from 0 give 5.0.
    field->OnPopupPosition(25);
    EXPECT_EQ(window.GetControlText(1684), "5.0");
    window.SetControlText(1684, "79.8");
    // 79.8 is one step below the maximum and is taken; 80.2 is one step above it and is refused.
    EXPECT_TRUE(field->SetValue(79.8));
    EXPECT_FALSE(field->SetValue(80.2)) << "beyond the range";

    for (int id : {1686, 1687}) {
        window.AddString(id, "picture");
        window.AddString(id, "unknown bitmap");
        window.AddString(id, "none");
        window.SetItemImage(id, 0, 60150);
        // No bitmap is registered under 60151, and 0 stands for no picture; rows with either must
        // keep an empty icon.
        window.SetItemImage(id, 1, 60151);
        window.SetItemImage(id, 2, 0);
    }
    auto* list = qobject_cast<QListWidget*>(window.Control(1686));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->item(0)->icon().isNull());
    EXPECT_TRUE(list->item(1)->icon().isNull());
    EXPECT_TRUE(list->item(2)->icon().isNull());
    // A list control is a tree widget here, and a row's picture sits in column 0.
    auto* tree = qobject_cast<QTreeWidget*>(window.Control(1687));
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->topLevelItem(0)->icon(0).isNull());
    EXPECT_TRUE(tree->topLevelItem(1)->icon(0).isNull());
    window.ReleaseForm();
}

TEST(FormWindow, BitmapButtonsAndStaticsWithoutAnIdShowTheirBitmapsAndTooltipsTheirTexts)
{
    utBitmapResource bitmap;
    bitmap.width = bitmap.height = 4;
    bitmap.bits.assign(4 * 4 * 4, 0xFF);
    RegisterBitmapResource(60140, bitmap);
    RegisterDialogTemplate([] {
        utDialogTemplate t(60140, 60, 30);
        // The reference is used up before the next Add, which could move the controls that the
        // template holds.
        utDialogControl& button = t.Add(Kind::Button, 1, {2, 2, 20, 14}, 0, Style::Bitmap);
        button.imageId = 60140;
        button.toolTipId = 125;
        t.Add(Kind::Static, -1, {30, 2, 10, 10}, 0, Style::Bitmap).imageId = 60140;
        t.Add(Kind::Static, -1, {44, 2, 10, 10}, 0, Style::Bitmap).imageId = 60141; // no such bitmap
        return t;
    });
    utTaskPanelDlg form;
    FormWindow window(form, 60140);
    ASSERT_TRUE(window.InitDialog());
    auto* button = qobject_cast<QPushButton*>(window.Control(1));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->icon().isNull());
    // The text is looked up by its id, so the test holds whatever the string table says.
    EXPECT_EQ(button->toolTip().toStdString(), LoadStringId(125));
    // The labels come in the order they were made, so the first is the static with a bitmap and
    // the second the one whose bitmap does not exist.
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_FALSE(labels[0]->pixmap().isNull());
    // The window is not shown in this test, so isVisible() would be false in any case; isVisibleTo
    // asks whether the label would show along with its window.
    EXPECT_TRUE(labels[0]->isVisibleTo(&window)); // no id: a plain static, not a painted image
    EXPECT_TRUE(labels[1]->pixmap().isNull());
    EXPECT_TRUE(form.GetImages().empty());
}

TEST(FormWindow, AProgramsOwnControlIsMadeByItsClassNameAndAnswersItsKindsCalls)
{
    struct OwnList : QTreeWidget {
        using QTreeWidget::QTreeWidget;
    };
    // The factory has to be registered before the window is built. Its widget gets the parent
    // passed in, which then owns it, and the object name lets the test tell it from the list the
    // window would make by itself.
    FormWindow::RegisterCustomControl("uiTestListCtrl", [](const utDialogControl&, QWidget* parent) {
        auto* list = new OwnList(parent);
        list->setObjectName("own");
        return list;
    });
    RegisterDialogTemplate([] {
        utDialogTemplate t(60141, 60, 40);
        t.Add(Kind::ListControl, 5, {2, 2, 50, 30}).className = "uiTestListCtrl";
        t.Add(Kind::Custom, 6, {2, 34, 10, 4}).className = "uiUnknownControl";
        return t;
    });
    utTaskPanelDlg form;
    FormWindow window(form, 60141);
    ASSERT_EQ(window.Control(5)->objectName(), "own");
    // AddString returns the new row's index. The list calls work on the program's own class
    // because it is still a QTreeWidget, the widget used for this kind.
    EXPECT_EQ(window.AddString(5, "T1"), 0);
    window.SetItemText(5, 0, 1, "10 min");
    EXPECT_EQ(window.GetItemText(5, 0, 1), "10 min");
    EXPECT_NE(window.Control(6), nullptr); // a frame stands in for a class nobody made
}

TEST(FormWindow, NeverOwnsItsFormAndLetsItGoWhenDestroyed)
{
    RegisterSamples();
    // The form is held by a pointer so that the second half of the test can destroy it before its
    // window.
    auto form = std::make_unique<utTaskPanelDlg>();
    {
        QWidget parent;
        auto* window = new FormWindow(*form, kEveryKind, &parent);
        ASSERT_TRUE(window->InitDialog());
        EXPECT_EQ(&form->Window(), window);
        // The parent deletes the window, not the form.
    }
    // The window's destructor must have detached itself from the form, or the form would keep a
    // pointer to a deleted window.
    EXPECT_FALSE(form->HasWindow());
    form->Window().SetCheck(12, 1); // the detached window: nothing happens

    // A form let go first may die before its window.
    auto window = std::make_unique<FormWindow>(*form, kEveryKind);
    // ReleaseForm has to come before the form is destroyed: it cuts the link in both directions,
    // so the form forgets the window and the window no longer calls the form.
    window->ReleaseForm();
    EXPECT_FALSE(form->HasWindow());
    form.reset();
    // With the form gone, the command has no receiver and must be dropped, and setting a check
    // must not reach for the form either.
    window->PostCommand(11);
    window->SetCheck(12, 1);
    window.reset();
}

} // namespace

TEST(FormWindow, TheDefaultButtonMovesAndTheOldOneLosesItsStyle)
{
    RegisterSamples();
    utTaskPanelDlg form;
    FormWindow window(form, kEveryKind);
    auto* button = qobject_cast<QPushButton*>(window.Control(11));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isDefault());
    // The result is the id of the default button before the call, 0 when there was none. So the
    // first call gives 0, setting 11 again gives 11, and passing 0 gives 11 once more and leaves
    // no default.
    EXPECT_EQ(window.SetDefaultButton(11), 0);
    EXPECT_TRUE(button->isDefault());
    EXPECT_EQ(window.SetDefaultButton(11), 11);
    EXPECT_EQ(window.SetDefaultButton(0), 11);
    EXPECT_FALSE(button->isDefault()) << "the old default's style cleared";
}
