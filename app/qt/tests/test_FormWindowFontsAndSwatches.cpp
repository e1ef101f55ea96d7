// The form window's font list and colour swatches: a combo box of the font list's class is the
// previewing font list, read, filled and selected by control id as any combo box; a swatch shows
// the form's colour and hands a click to the form as a plain click, with no colour pop-up.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QStyleOptionViewItem>
#include <QTest>

#include <string>
#include <utility>
#include <vector>

#include "app/qt/FormWindow.h"
#include "app/qt/uiFontPreviewCombo.h"
#include "app/qt/utColourPopup.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"

namespace {

using Kind = utControlKind;
using Style = utControlStyle;
using Command = std::pair<int, utNotify>;

constexpr int kFontsAndSwatches = 60160;
constexpr int kFaces = 101, kPlain = 102, kSwatch = 103;

utDialogTemplate FontsAndSwatches()
{
    utDialogTemplate t(kFontsAndSwatches, 160, 80);
    t.Add(Kind::ComboBox, kFaces, {4, 4, 150, 120}, 0, Style::DropDownList).className = "uiFontPreviewCombo";
    t.Add(Kind::ComboBox, kPlain, {4, 24, 150, 60}, 0, Style::DropDownList);
    t.Add(Kind::Swatch, kSwatch, {4, 44, 14, 12});
    return t;
}

class RecordingForm : public utTaskPanelDlg {
public:
    std::vector<Command> commands;
    bool OnCommand(int id, utNotify code) override
    {
        commands.emplace_back(id, code);
        return utTaskPanelDlg::OnCommand(id, code);
    }
};

struct Registered {
    Registered() { RegisterDialogTemplate(&FontsAndSwatches); }
};

struct Window {
    Registered registered; // before the window is built
    RecordingForm form;
    FormWindow window{form, kFontsAndSwatches};
    Window()
    {
        EXPECT_TRUE(window.IsBuilt());
        EXPECT_TRUE(window.InitDialog());
    }
    uiFontPreviewCombo* Faces() const { return dynamic_cast<uiFontPreviewCombo*>(window.Control(kFaces)); }
};

QStringList Rows(const QComboBox& combo)
{
    QStringList rows;
    for (int row = 0; row < combo.count(); ++row)
        rows.push_back(combo.itemText(row));
    return rows;
}

TEST(FormWindowFontList, TheFontListClassIsThePreviewComboOpeningWithTheSystemsFaces)
{
    Window w;
    ASSERT_NE(w.Faces(), nullptr);
    EXPECT_EQ(dynamic_cast<uiFontPreviewCombo*>(w.window.Control(kPlain)), nullptr);
    uiFontPreviewCombo system;
    system.SetFontHeight(25, false);
    system.Fill();
    EXPECT_EQ(Rows(*w.Faces()), Rows(system));
    EXPECT_GT(w.window.GetCount(kFaces), 0);
    EXPECT_EQ(w.Faces()->GetFontHeight(), 25);
    EXPECT_FALSE(w.Faces()->isEditable());
    // Each face is previewed in itself, 25 high, in rows 4 taller.
    QStyleOptionViewItem option;
    EXPECT_EQ(w.Faces()->itemDelegate()->sizeHint(option, w.Faces()->model()->index(0, 0)).height(), 29);
    EXPECT_EQ(w.Faces()->FaceFont(w.Faces()->itemText(0)).family(), w.Faces()->itemText(0));
}

// The form's own rows: what it adds, selects and reads is what it finds again, its row data
// included, before and after the list measured them for showing; nothing the form does itself is
// told back to it.
TEST(FormWindowFontList, TheFormsRowsSelectionAndTextsStayAsTheFormLeftThem)
{
    Window w;
    w.window.ResetContent(kFaces);
    EXPECT_EQ(w.window.GetCount(kFaces), 0);
    EXPECT_EQ(w.window.GetCurSel(kFaces), -1);
    const std::vector<std::string> rows = {"DejaVu Serif", "DejaVu Sans", "No Such Face"};
    for (const std::string& row : rows)
        w.window.AddString(kFaces, row);
    EXPECT_EQ(w.window.InsertString(kFaces, 1, "DejaVu Sans Mono"), 1);
    w.window.SetItemData(kFaces, 2, 42);
    w.window.SetCurSel(kFaces, 2);
    const std::vector<std::string> expected = {"DejaVu Serif", "DejaVu Sans Mono", "DejaVu Sans", "No Such Face"};
    for (bool measured : {false, true}) {
        SCOPED_TRACE(measured);
        if (measured)
            (void)w.window.grab(); // the list measures its rows before it paints
        ASSERT_EQ(w.window.GetCount(kFaces), 4);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(w.window.GetItemText(kFaces, row), expected[size_t(row)]);
        EXPECT_EQ(w.window.GetItemData(kFaces, 2), 42);
        EXPECT_EQ(w.window.GetCurSel(kFaces), 2);
        EXPECT_EQ(w.window.GetControlText(kFaces), "DejaVu Sans");
    }
    // A face the system has keeps its kind beside one it lacks.
    EXPECT_TRUE(w.Faces()->itemData(2, uiFontPreviewCombo::kIsTrueTypeRole).toBool());
    EXPECT_FALSE(w.Faces()->itemData(3, uiFontPreviewCombo::kIsTrueTypeRole).toBool());
    EXPECT_TRUE(w.window.DeleteString(kFaces, 3));
    w.window.SetItemText(kFaces, 0, 0, "DejaVu Sans");
    EXPECT_EQ(w.window.GetItemText(kFaces, 0), "DejaVu Sans");
    EXPECT_EQ(w.window.GetCount(kFaces), 3);
    EXPECT_TRUE(w.form.commands.empty());
}

// The open list lines the samples up after the widest name of the rows the form put there, not of
// the faces it opened with.
TEST(FormWindowFontList, TheOpenListIsMeasuredOverTheFormsRows)
{
    Window w;
    w.window.ResetContent(kFaces);
    for (const char* row : {"DejaVu Sans", "DejaVu Sans Mono"})
        w.window.AddString(kFaces, row);
    w.window.SetCurSel(kFaces, 0);
    w.window.show();
    w.Faces()->showPopup();
    const QFontMetrics names(w.Faces()->font());
    EXPECT_EQ(w.Faces()->WidestName(), names.horizontalAdvance(QStringLiteral("DejaVu Sans Mono")));
    const int sample = std::max(QFontMetrics(w.Faces()->FaceFont(QStringLiteral("DejaVu Sans")))
                                    .horizontalAdvance(QStringLiteral("abcdeABCDE123")),
                                QFontMetrics(w.Faces()->FaceFont(QStringLiteral("DejaVu Sans Mono")))
                                    .horizontalAdvance(QStringLiteral("abcdeABCDE123")));
    EXPECT_EQ(w.Faces()->WidestSample(), sample);
    EXPECT_TRUE(w.Faces()->itemData(0, uiFontPreviewCombo::kIsTrueTypeRole).toBool());
    w.Faces()->hidePopup();
    EXPECT_EQ(w.window.GetCurSel(kFaces), 0);
    // The same names again after an emptying keep their kinds without a second measure.
    w.window.ResetContent(kFaces);
    for (const char* row : {"DejaVu Sans", "DejaVu Sans Mono"})
        w.window.AddString(kFaces, row);
    (void)w.window.grab();
    EXPECT_TRUE(w.Faces()->itemData(1, uiFontPreviewCombo::kIsTrueTypeRole).toBool());
}

TEST(FormWindowSwatch, ASwatchShowsTheFormsColourAndAClickIsAPlainClick)
{
    Window w;
    w.window.SetColour(kSwatch, 0x0000C8); // red in the low byte
    EXPECT_EQ(w.window.GetColour(kSwatch), 0x0000C8u);
    w.window.resize(w.window.TemplateSize());
    w.window.show();
    QWidget* swatch = w.window.Control(kSwatch);
    ASSERT_NE(swatch, nullptr);
    const QImage picture = swatch->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(200, 0, 0));
    QTest::mouseClick(swatch, Qt::LeftButton);
    EXPECT_EQ(w.window.findChild<utColourPopup*>(), nullptr);
    EXPECT_EQ(w.form.commands, (std::vector<Command>{{kSwatch, utNotify::Clicked}}));
    EXPECT_EQ(w.window.GetColour(kSwatch), 0x0000C8u);
}

} // namespace
