// The themed group box painted (golden images: three styles by three alignments, and style 2
// without caption), the splitter widget following its model, and the task panel under the
// information painter (the form centred, golden picture); the docking panes' theme.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSplitterHandle>
#include <QTest>

#include "app/KorvaneToolbox.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtKorvaneSplitterWnd.h"
#include "app/qt/QtTaskPanel.h"
#include "app/qt/QtXPGroupBox.h"
#include "app/qt/uiKorvaneDockingPaneTheme.h"
#include "app/uiKorvaneInfoTaskPanelPaintManager.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

// Grabs the parent, not the box, so that pixels the box leaves alone appear in the parent's
// magenta. The caption goes in as the widget's window title, not through the box model.
QImage PaintBox(utXPGroupBox& box, const QString& windowText, int width, int height)
{
    QWidget parent;
    parent.resize(width, height);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(255, 0, 255)); // shows what the box leaves unpainted
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    QtXPGroupBox widget(box, &parent);
    widget.setWindowTitle(windowText);
    widget.setGeometry(0, 0, width, height);
    // A named font at a fixed pixel size keeps the golden images independent of the system's
    // default font and resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    widget.setFont(font);
    return testsupport::GrabWidget(parent);
}

TEST(XPGroupBoxWidget, StylesAndAlignmentsMatchTheirGoldenImages)
{
    constexpr int kW = 110, kH = 44;
    // Three alignments across and three styles down, with a fourth row for the box without
    // caption: 330 by 176 pixels.
    QImage sheet(3 * kW, 4 * kH, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int style = 0; style < 3; ++style)
        for (int alignment = 0; alignment < 3; ++alignment) {
            utXPGroupBox box;
            box.SetStyle(style).SetAlignment(alignment);
            // Colours are given as 0xBBGGRR, so the caption colour 0x800000 is a dark blue.
            box.SetBackgroundColours(0xE0E0E0, 0xFFFFFF).SetBorderColour(0x808080).SetCaptionTextColour(0x800000);
            painter.drawImage(alignment * kW, style * kH, PaintBox(box, QStringLiteral("Passes"), kW, kH));
        }
    utXPGroupBox plain; // style 2 without caption: a rounded panel 6 pixels down
    plain.SetStyle(2).SetBackgroundColours(0xE0E0E0, 0xFFFFFF).SetBorderColour(0x808080);
    const QImage bare = PaintBox(plain, QString(), kW, kH);
    painter.drawImage(0, 3 * kH, bare);
    // The painter has to let go of the sheet before the image is compared.
    painter.end();
    EXPECT_TRUE(testsupport::MatchesGolden(sheet, "group-box-styles"));
    // Above the panel the parent shows through; the outline starts at y = 7 (1 + 6).
    EXPECT_EQ(bare.pixel(kW / 2, 6), qRgb(255, 0, 255));
    // The border colour 0x808080, on the first row of the panel; the row above it is still the
    // parent's magenta.
    EXPECT_EQ(bare.pixel(kW / 2, 7), qRgb(128, 128, 128));
}

TEST(XPGroupBoxWidget, TheStyleZeroFrameDoesNotCrossTheCaption)
{
    utXPGroupBox box;
    // The style is left at its default here. 0x0000FF is red, since red is the low byte; the
    // checks look for it as qRgb(255, 0, 0).
    box.SetBackgroundColours(0x00FF00, 0xFFFFFF).SetBorderColour(0x0000FF);
    const QImage picture = PaintBox(box, QStringLiteral("Passes"), 120, 40);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    // The frame's top line runs through the middle of the caption, one pixel further down: a font
    // height of 13 would put it at y = 7.
    const int frameY = 1 + metrics.height() / 2;
    // Along the frame's top line: red (the border) before the caption, none within it.
    EXPECT_EQ(picture.pixel(5, frameY), qRgb(255, 0, 0));
    // The caption is measured with a space on either side, from x = 11, and that whole stretch has
    // to be free of the border. Starting at 12 leaves out its first column.
    for (int x = 12; x < 11 + metrics.horizontalAdvance(QStringLiteral(" Passes ")); ++x)
        ASSERT_NE(picture.pixel(x, frameY), qRgb(255, 0, 0)) << x;
}

TEST(KorvaneSplitterWidget, HidesAndShowsTheCompanionPane)
{
    testsupport::ScopedWindowHooks hooks;
    QtKorvaneSplitterWnd splitter;
    auto* layers = new QLabel(QStringLiteral("layers"));
    auto* toolbox = new QLabel(QStringLiteral("toolbox"));
    // The splitter takes both labels as its children, in this order, and deletes them with itself.
    ASSERT_TRUE(splitter.Setup(layers, toolbox, QStringLiteral("Drawing"), 0));
    splitter.resize(200, 600);
    splitter.show();
    EXPECT_EQ(splitter.windowTitle(), QStringLiteral("Drawing"));
    EXPECT_EQ(splitter.sizes().front(), 175); // the upper row's ideal height
    EXPECT_EQ(splitter.widget(0), layers);
    EXPECT_EQ(splitter.widget(1), toolbox);
    // Hiding goes through the model, so this checks that the widget follows it.
    splitter.Model().HideOtherPane();
    EXPECT_TRUE(layers->isHidden());
    EXPECT_FALSE(toolbox->isHidden());
    splitter.Model().ShowOtherPane();
    EXPECT_FALSE(layers->isHidden());
    // The pane must return to its place above the toolbox and not be added at the end.
    EXPECT_EQ(splitter.widget(0), layers);
}

TEST(KorvaneSplitterWidget, ADragStopsThePaneSizeFromEitherEnd)
{
    testsupport::ScopedWindowHooks hooks;
    QtKorvaneSplitterWnd splitter;
    ASSERT_TRUE(
        splitter.Setup(new QLabel(QStringLiteral("layers")), new QLabel(QStringLiteral("toolbox")), QString(), 0));
    splitter.resize(200, 600);
    splitter.show();
    QSplitterHandle* handle = splitter.handle(1);
    ASSERT_TRUE(handle);
    struct Case {
        int to;
        int top;
    };
    // Each drag starts where the one before ended. At a height of 600 the handle stops at 175 from
    // the top and at 600 - 175 = 425 from below; 300 lies between and is taken as it is.
    for (const Case& c : {Case{20, 175}, Case{300, 300}, Case{590, 425}}) {
        // Gripped at the handle's top row, so the handle's y ends up equal to the target without
        // an offset.
        const QPoint grip(handle->width() / 2, 0);
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // Mouse positions count from the handle, which may move during the drag. The target is in
        // the splitter's coordinates, so it is mapped again for the release.
        QTest::mouseMove(handle, handle->mapFromParent(QPoint(grip.x(), c.to)));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromParent(QPoint(grip.x(), c.to)));
        EXPECT_EQ(handle->y(), c.top) << "dragged to " << c.to;
    }
}

constexpr int kPanelForm = 60733;

utDialogTemplate PanelFormTemplate()
{
    utDialogTemplate form(kPanelForm, 100, 40);
    form.Add(utControlKind::Button, 1001, {10, 10, 60, 14});
    return form;
}

TEST(InfoPainterTaskPanel, CentresTheFormOverTheGradient)
{
    // Looked up first so that a template already registered in this process, as when tests are
    // repeated, isn't registered twice.
    if (!FindDialogTemplate(kPanelForm))
        RegisterDialogTemplate(&PanelFormTemplate);
    uiKorvaneInfoTaskPanelPaintManager painter(true, false, 0, false);
    KorvaneToolbox toolbox;
    toolbox.SetPaintManager(&painter);
    toolbox.SetCompactMargins(true);
    std::unique_ptr<QScrollArea> area(MakeTaskPanelArea(toolbox));
    area->resize(245, 300);
    area->show();
    toolbox.ShowForm(std::make_unique<utTaskPanelDlg>(kPanelForm), kPanelForm, 318, -1);
    ASSERT_TRUE(toolbox.HasForm());
    auto* panel = static_cast<QtTaskPanel*>(area->widget());
    FormWindow* window = panel->GetFormWindow();
    ASSERT_TRUE(window);
    const int formWidth = toolbox.GetFormWidth();
    // The form has to be narrower than the 245 pixel panel less 2, or centring could not be told
    // from placing it at the left.
    ASSERT_LT(formWidth, 243);
    // What the form leaves free, less 2 pixels, is split evenly: a form 151 wide would stand at
    // (245 - 151 - 2) / 2 = 46.
    EXPECT_EQ(window->x(), (245 - formWidth - 2) / 2);
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(*panel), "task-panel-info-painter", 40));
    // Takes the form away while the panel showing it still exists; the area is declared last and
    // so is destroyed first.
    toolbox.RemoveAll();
}

} // namespace

namespace {

TEST(DockingPaneTheme, IsFusionUnderTheProgramsClass)
{
    uiKorvaneDockingPaneTheme theme;
    ASSERT_TRUE(theme.baseStyle());
    // Lower-cased because only the style's identity matters, not how Qt spells its name.
    EXPECT_EQ(theme.baseStyle()->name().toLower(), QStringLiteral("fusion"));
}

} // namespace

namespace {

// A toolbox's painter that draws an information block: a bar across the panel's top.
class InfoBlockPainter : public uiKorvaneInfoTaskPanelPaintManager {
public:
    InfoBlockPainter() : uiKorvaneInfoTaskPanelPaintManager(true, false, 0, true) {}
    void DrawPanelInfo(uiPanelInfoCanvas& canvas, const utRect& panel) const override
    {
        ++calls;
        // The bar covers the last 8 rows of the rectangle handed in, in red. The pixel test 2 rows
        // above the picture's bottom relies on this.
        canvas.FillRect({0, panel.bottom - 8, panel.right, panel.bottom}, 0x0000FF);
    }
    // Mutable because the drawing method that counts its calls is const.
    mutable int calls = 0;
};

// A toolbox of that painter in its panel, 245 pixels wide, shown.
struct InfoPanel {
    // The members below are complete before this body runs, so the panel already exists when the
    // painter is set.
    explicit InfoPanel(int height)
    {
        toolbox.SetPaintManager(&painter);
        area->resize(245, height);
        area->show();
    }
    // Empties the toolbox while painter and panel are both still alive.
    ~InfoPanel() { toolbox.RemoveAll(); }
    // Declared before the toolbox that points to it, and so destroyed after it.
    InfoBlockPainter painter;
    KorvaneToolbox toolbox;
    std::unique_ptr<QScrollArea> area{MakeTaskPanelArea(toolbox)};
    QtTaskPanel* panel = static_cast<QtTaskPanel*>(area->widget());
};

TEST(InfoPainterTaskPanel, DrawsTheInformationBlockOnlyOverGroups)
{
    InfoPanel fixture(200);
    InfoBlockPainter& painter = fixture.painter;
    KorvaneToolbox& toolbox = fixture.toolbox;
    QtTaskPanel* panel = fixture.panel;
    // Grabbed just to make the panel paint once without groups.
    testsupport::GrabWidget(*panel);
    EXPECT_EQ(painter.calls, 0); // no group yet
    KorvaneTaskPanelGroup& group = toolbox.GetPanel().AddGroup(1);
    group.caption = "Files";
    // Lays the panel out again, so that the new group has its place before the picture is taken.
    panel->Reposition();
    const QImage picture = testsupport::GrabWidget(*panel);
    EXPECT_EQ(painter.calls, 1);
    EXPECT_EQ(picture.pixel(120, picture.height() - 2), qRgb(255, 0, 0));
}

// The information painter's own layout: its margins, the first group's 6 pixels, the 10-pixel
// indents of groups that hold no form, and the caption of a collapsible group filled from 10 pixels
// in to 15 short of its right end.
TEST(InfoPainterTaskPanel, LaysGroupsOutByItsMarginsIndentsAndSpacings)
{
    InfoPanel fixture(300);
    KorvaneToolbox& toolbox = fixture.toolbox;
    QtTaskPanel* panel = fixture.panel;
    toolbox.GetPanel().AddGroup(1).caption = "Files";
    toolbox.GetPanel().AddGroup(2).caption = "Edit";
    panel->Reposition();
    const QImage picture = testsupport::GrabWidget(*panel);
    ASSERT_EQ(panel->Places().size(), 2u);
    const QRect first = panel->Places()[0].caption, second = panel->Places()[1].caption;
    EXPECT_EQ(first.topLeft(), QPoint(5 + 10, 3 + 6));
    // QRect::right() is the last column inside, hence the extra 1: a panel 245 wide gives 229.
    EXPECT_EQ(first.right(), panel->width() - 5 - 10 - 1);
    EXPECT_EQ(second.left(), first.left());
    // bottom() + 1 is the first row below the caption; the empty body takes 8 more rows and the
    // gap 3.
    EXPECT_EQ(second.top(), first.bottom() + 1 + 8 + 3) << "an empty group's body, then 3 pixels";
    const int row = first.top() + 2;
    EXPECT_NE(picture.pixel(first.left() + 5, row), qRgb(255, 255, 255)) << "the panel shows left of the fill";
    // The fill starts 10 pixels in, so 12 is inside it and the 5 tested above is outside.
    EXPECT_EQ(picture.pixel(first.left() + 12, row), qRgb(255, 255, 255));
    // 5 from the right end lies beyond the fill and 20 lies within it, so the two pixels must
    // differ.
    EXPECT_NE(picture.pixel(first.right() - 5, row), picture.pixel(first.right() - 20, row))
        << "the fill ends 15 pixels short";
}

// A form whose group box is the program's themed box in the standard look.
constexpr int kBoxedForm = 60734;

utDialogTemplate BoxedFormTemplate()
{
    utDialogTemplate t(kBoxedForm, 100, 60);
    t.Add(utControlKind::GroupBox, 1010, {4, 4, 90, 50}, 0);
    t.Add(utControlKind::Static, 1011, {10, 30, 40, 10});
    return t;
}

class BoxedForm : public utTaskPanelDlg {
public:
    BoxedForm() = default; // a self-painted task-panel form
    // The base class initialises the form first; its result is kept and returned once the box is
    // set up.
    bool OnInitDialog() override
    {
        const bool result = utTaskPanelDlg::OnInitDialog();
        box.AttachToDialogControl(*this, 1010);
        box.ApplyStandardLook();
        // Set after attaching, when the box has its window. The test then finds the caption padded
        // with a space at each end.
        box.SetCaption("Passes");
        return result;
    }
    utXPGroupBox box;
};

TEST(XPGroupBoxInFormWindow, TheAttachedBoxPaintsTheGroupBoxAndColoursTheControlsInside)
{
    if (!FindDialogTemplate(kBoxedForm))
        RegisterDialogTemplate(&BoxedFormTemplate);
    BoxedForm form;
    // A grey unlike the box's colours, so form and box can be told apart in the picture.
    form.SetBackgroundColour(0x808080);
    FormWindow window(form, kBoxedForm);
    window.resize(window.TemplateSize());
    // Runs OnInitDialog, which attaches the box; the checks below need that to have happened.
    ASSERT_TRUE(window.InitDialog());
    EXPECT_TRUE(form.box.HasWindow());
    EXPECT_EQ(form.box.GetCaption(), " Passes "); // the window existed: the caption was taken
    // The static inside takes the box's white client colour, through the form's record.
    EXPECT_EQ(form.GetControlColour(1011), 0xFFFFFFu);
    const QWidget* boxWidget = window.Control(1010);
    ASSERT_TRUE(boxWidget);
    const QImage picture = testsupport::GrabWidget(window);
    EXPECT_TRUE(testsupport::MatchesGolden(picture, "form-window-themed-box"));
    // 4 pixels in and 4 up from the lower left corner: inside the border and well below the
    // caption.
    const QPoint inClient = boxWidget->geometry().bottomLeft() + QPoint(4, -4);
    EXPECT_EQ(picture.pixel(inClient), qRgb(255, 255, 255));
    // Near the right end of the caption band, clear of the text, where the background colour
    // 0xF0F0F0 shows.
    const QPoint inCaption = boxWidget->geometry().topLeft() + QPoint(boxWidget->width() - 6, 5);
    EXPECT_EQ(picture.pixel(inCaption), qRgb(240, 240, 240));
    // The second colour is the client area's, and 0x00FFFF is yellow with red as the low byte.
    // Changing it on the attached box must reach both the colour recorded for control 1011 and the
    // next painting.
    form.box.SetBackgroundColours(0xF0F0F0, 0x00FFFF);
    EXPECT_EQ(form.GetControlColour(1011), 0x00FFFFu);
    EXPECT_EQ(testsupport::GrabWidget(window).pixel(inClient), qRgb(255, 255, 0));
}

} // namespace
