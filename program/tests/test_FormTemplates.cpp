// Every form, dialog and toolbox group the start-up registers holds its controls, measured with the
// program's own font as the form window lays them out: each control lies inside its form, no two
// controls cover each other (a group box or a tab row frames what lies on it, and a control the
// template hides is shown in place of another), and every caption the form shows is there and fits
// its control: a button's or check box's on one line, a static's within its width and height,
// wrapped at spaces as the label wraps it. And every picture a form shows is drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/CAboutDlg.h"
#include "app/KorvaneOptions.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtLayerListView.h"
#include "app/qt/QtSmallDialogs.h"
#include "app/qt/tests/PlantedResources.h"
#include "app/uiClipartBrowser.h"
#include "app/uiProcessAllFilesDialog.h"
#include "foundation/services/utBitmapResource.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"
#include "program/ProgramClasses.h"

namespace {

using Kind = utControlKind;
using Style = utControlStyle;

// The text a button or check box shows: "&" marks the mnemonic, "&&" is one ampersand.
QString ShownCaption(const std::string& text)
{
    QString shown;
    const QString source = QString::fromStdString(text);
    for (int i = 0; i < source.size(); ++i) {
        if (source[i] == QLatin1Char('&') && i + 1 < source.size())
            ++i;
        shown += source[i];
    }
    return shown;
}

// The width a button or check box leaves its text, as the style lays it out.
int CaptionRoom(Kind kind, const QRect& rect)
{
    QStyleOptionButton option;
    option.rect = rect;
    option.fontMetrics = QFontMetrics(QApplication::font());
    QStyle* style = QApplication::style();
    switch (kind) {
    case Kind::CheckBox: {
        QCheckBox box;
        option.initFrom(&box);
        option.rect = rect;
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, &box).width();
    }
    case Kind::RadioButton: {
        QRadioButton radio;
        option.initFrom(&radio);
        option.rect = rect;
        return style->subElementRect(QStyle::SE_RadioButtonContents, &option, &radio).width();
    }
    default: {
        QPushButton button;
        option.initFrom(&button);
        option.rect = rect;
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
    }
    }
}

struct Placed {
    const utDialogControl* control;
    QRect rect;  // in the window's pixels; a combo box closed
    QRect units; // the same in dialog units, where controls side by side only touch
};

// "Button 1 (text 539) at 4,40 60x14": the control and its place in dialog units.
std::string Name(const utDialogControl& control)
{
    const utDialogUnitRect& r = control.rect;
    return std::string(ControlKindName(control.kind)) + " " + std::to_string(control.id) +
           (control.textId ? " (text " + std::to_string(control.textId) + ")" : "") + " at " + std::to_string(r.x) +
           "," + std::to_string(r.y) + " " + std::to_string(r.cx) + "x" + std::to_string(r.cy);
}

// What a caption needs against what its control gives it, in pixels.
std::string Needs(QSize needed, QSize room)
{
    return " (" + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) + " in " +
           std::to_string(room.width()) + "x" + std::to_string(room.height()) + ")";
}

// A group box or a tab row is the frame of the controls on it.
bool Frames(const utDialogControl& control) { return control.kind == Kind::GroupBox || control.kind == Kind::Tab; }

bool IsPicture(const utDialogControl& control)
{
    return control.kind == Kind::Static && (control.style & Style::Bitmap) != 0;
}

// Two controls a form stacks on purpose: pictures in one place are shown one at a time (a mode's
// picture, a ready or not-ready mark), a spin's arrows sit on the end of their edit, and the job
// datum's radios stand on the corners and centre of the datum picture (998 to 1002) they choose.
bool StackedOnPurpose(const utDialogControl& a, const utDialogControl& b)
{
    if (IsPicture(a) && IsPicture(b))
        return true;
    const auto either = [&](auto&& first, auto&& second) { return (first(a) && second(b)) || (first(b) && second(a)); };
    const auto spin = [](const utDialogControl& c) { return c.kind == Kind::Spin; };
    const auto edit = [](const utDialogControl& c) { return c.kind == Kind::Edit; };
    const auto datumRadio = [](const utDialogControl& c) {
        return c.kind == Kind::RadioButton && c.id >= 1090 && c.id <= 1094;
    };
    const auto datumPicture = [](const utDialogControl& c) { return IsPicture(c) && c.id >= 998 && c.id <= 1002; };
    return either(spin, edit) || either(datumRadio, datumPicture);
}

// The room a static's text takes at the static's width, wrapped at spaces as the label wraps it.
QSize StaticTextNeeds(const std::string& text, const QFont& font, int width, bool richText)
{
    if (richText) {
        QTextDocument document;
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(QString::fromStdString(text));
        document.setTextWidth(width);
        return QSize(int(document.idealWidth() + 0.5), int(document.size().height() + 0.5));
    }
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::AlignLeft, QString::fromStdString(text))
        .size();
}

// Every fault of the template's layout in the program's font, one line each; empty when it holds
// its controls.
std::vector<std::string> LayoutFaults(const utDialogTemplate& dialog)
{
    std::vector<std::string> faults;
    const QFont font = QApplication::font();
    const DialogBaseUnits units = DialogFontBaseUnits(font);
    static const int closedComboHeight = QComboBox().sizeHint().height();

    std::vector<Placed> placed;
    for (const utDialogControl& control : dialog.controls) {
        const utRect r = DialogUnitsToPixels(control.rect, units.x, units.y);
        QRect rect(r.left, r.top, r.Width(), r.Height());
        QRect inUnits(control.rect.x, control.rect.y, control.rect.cx, control.rect.cy);
        if (control.kind == Kind::ComboBox) {
            rect.setHeight(std::min(rect.height(), closedComboHeight));
            inUnits.setHeight(std::min(inUnits.height(), (closedComboHeight * 8 + units.y - 1) / units.y));
        }
        placed.push_back({&control, rect, inUnits});
        // An empty frame (one the form places itself, or never shows) takes no room.
        if (!inUnits.isEmpty() && !QRect(0, 0, dialog.cx, dialog.cy).contains(inUnits))
            faults.push_back(Name(control) + " lies outside the form");
    }

    for (std::size_t i = 0; i < placed.size(); ++i) {
        const utDialogControl& a = *placed[i].control;
        if (Frames(a) || (a.style & Style::Hidden))
            continue;
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const utDialogControl& b = *placed[j].control;
            if (Frames(b) || (b.style & Style::Hidden))
                continue;
            if (placed[i].units.intersects(placed[j].units) && !StackedOnPurpose(a, b))
                faults.push_back(Name(a) + " and " + Name(b) + " cover each other");
        }
    }

    for (const Placed& p : placed) {
        const utDialogControl& control = *p.control;
        if (control.textId == 0 || (control.style & Style::Bitmap))
            continue;
        const std::string text = LoadStringId(control.textId);
        if (text.empty()) {
            faults.push_back(Name(control) + " has no caption");
            continue;
        }
        QFont shownFont = font;
        if (control.kind == Kind::Static && (control.style & Style::Bold))
            shownFont.setBold(true);
        const QFontMetrics metrics(shownFont);
        switch (control.kind) {
        case Kind::Button:
        case Kind::CheckBox:
        case Kind::RadioButton:
            if (const int width = metrics.horizontalAdvance(ShownCaption(text)),
                room = CaptionRoom(control.kind, p.rect);
                width > room)
                faults.push_back(Name(control) + " cuts \"" + text + "\"" +
                                 Needs({width, metrics.height()}, {room, p.rect.height()}));
            break;
        case Kind::GroupBox:
            // The caption sits on the frame 8 pixels in, with 2 pixels of room either side.
            if (metrics.horizontalAdvance(QString::fromStdString(text)) + 12 > p.rect.width())
                faults.push_back(Name(control) + " cuts \"" + text + "\"");
            break;
        case Kind::Static: {
            const QSize needed =
                StaticTextNeeds(text, shownFont, p.rect.width(), (control.style & Style::RichText) != 0);
            if (needed.width() > p.rect.width() || needed.height() > p.rect.height())
                faults.push_back(Name(control) + " cuts \"" + text + "\"" + Needs(needed, p.rect.size()));
            break;
        }
        default: break;
        }
    }
    return faults;
}

std::string Lines(const std::vector<std::string>& faults)
{
    std::string lines;
    for (const std::string& fault : faults)
        lines += "  " + fault + "\n";
    return lines;
}

// Every form template there is: the program's forms, and those the shell registers as it starts or
// as it first opens them.
void RegisterEveryForm()
{
    RegisterProgramClasses();
    RegisterLayerWindows();
    RegisterSmallDialogs();
    CAboutDlg::Register();
    KorvaneOptions::Register();
    uiProcessAllFilesDialog::Register();
    RegisterClipartBrowserTemplates();
}

class FormTemplates : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEveryForm(); }
};

TEST_F(FormTemplates, EveryRegisteredFormHoldsItsControlsInTheProgramsFont)
{
    const std::vector<int> ids = RegisteredDialogTemplates();
    ASSERT_FALSE(ids.empty());
    std::string report;
    for (int id : ids) {
        const std::vector<std::string> faults = LayoutFaults(*FindDialogTemplate(id));
        if (!faults.empty())
            report += "template " + std::to_string(id) + ":\n" + Lines(faults);
    }
    EXPECT_EQ(report, "");
}

// The texts the About box is given as it opens fit as its captions do: the version line with
// whichever renderer the 3D view names, the build date, the product name and the copyright year.
TEST_F(FormTemplates, TheAboutBoxHoldsTheTextsItIsGivenAsItOpens)
{
    for (AboutRenderer renderer : {AboutRenderer::None, AboutRenderer::Software, AboutRenderer::System}) {
        CAboutDlg about(renderer);
        FormWindow window(about, CAboutDlg::kTemplateId);
        ASSERT_TRUE(window.IsBuilt());
        ASSERT_TRUE(window.InitDialog());
        for (int id : {CAboutDlg::IdCaption, CAboutDlg::IdVersion, CAboutDlg::IdBuildDate, CAboutDlg::IdProduct,
                       CAboutDlg::IdCopyright}) {
            const QWidget* control = window.Control(id);
            ASSERT_NE(control, nullptr) << id;
            const std::string text = window.GetControlText(id);
            const QSize needed = StaticTextNeeds(text, control->font(), control->width(), false);
            EXPECT_FALSE(text.empty()) << id;
            EXPECT_TRUE(needed.width() <= control->width() && needed.height() <= control->height())
                << "control " << id << " cuts \"" << text << "\"" << Needs(needed, control->size());
        }
    }
}

// The check itself, on small forms with one fault planted in each. 539 is "Create Shape", 164 "Move".
TEST_F(FormTemplates, APlantedFaultIsFound)
{
    struct Case {
        const char* what;
        utDialogTemplate dialog;
        std::string fault; // empty: the form holds its controls
    };
    auto form = [](std::initializer_list<utDialogControl> controls) {
        utDialogTemplate dialog(1, 120, 60);
        dialog.controls = controls;
        return dialog;
    };
    auto control = [](Kind kind, int id, utDialogUnitRect rect, unsigned textId = 0, std::uint32_t style = 0) {
        utDialogControl made;
        made.kind = kind;
        made.id = id;
        made.rect = rect;
        made.textId = textId;
        made.style = style;
        return made;
    };
    const utDialogControl okButton = control(Kind::Button, 1, {4, 40, 60, 14}, 539);
    const utDialogControl picture = control(Kind::Static, 20, {70, 4, 40, 26}, 0, Style::Bitmap);
    const Case cases[] = {
        {"two pictures in one place", form({picture, control(Kind::Static, 21, {70, 4, 40, 26}, 0, Style::Bitmap)}),
         ""},
        {"a label over a picture", form({picture, control(Kind::Static, 2, {4, 4, 80, 8}, 164)}), "cover each other"},
        {"fits", form({okButton, control(Kind::Static, 2, {4, 4, 100, 8}, 539)}), ""},
        {"a wrapped static", form({control(Kind::Static, 2, {4, 4, 30, 16}, 539)}), ""},
        {"a button too narrow", form({control(Kind::Button, 1, {4, 40, 20, 14}, 539)}),
         "Button 1 (text 539) at 4,40 20x14 cuts"},
        {"a check box too narrow", form({control(Kind::CheckBox, 1, {4, 4, 30, 10}, 539)}),
         "CheckBox 1 (text 539) at 4,4 30x10 cuts"},
        {"a static too short to wrap", form({control(Kind::Static, 2, {4, 4, 30, 8}, 539)}),
         "Static 2 (text 539) at 4,4 30x8 cuts"},
        {"a word wider than its static", form({control(Kind::Static, 2, {4, 4, 12, 40}, 539)}),
         "Static 2 (text 539) at 4,4 12x40 cuts"},
        {"below the form", form({control(Kind::Button, 1, {4, 50, 60, 14}, 164)}),
         "Button 1 (text 164) at 4,50 60x14 lies outside"},
        {"two buttons on each other", form({okButton, control(Kind::Button, 2, {50, 44, 40, 14}, 164)}),
         "cover each other"},
        {"a blank caption", form({control(Kind::Button, 1, {4, 40, 60, 14}, 999999)}), "has no caption"},
        {"a group box around a button", form({control(Kind::GroupBox, 3, {2, 30, 100, 28}), okButton}), ""},
        {"a hidden button in another's place",
         form({okButton, control(Kind::Button, 2, {4, 40, 60, 14}, 164, Style::Hidden)}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> faults = LayoutFaults(c.dialog);
        if (c.fault.empty()) {
            EXPECT_TRUE(faults.empty()) << Lines(faults);
        } else {
            ASSERT_EQ(faults.size(), 1u) << Lines(faults);
            EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
        }
    }
}

// The picture a bitmap static shows: its image id, or its own control id when it names none.
int PictureId(const utDialogControl& control) { return control.imageId != 0 ? int(control.imageId) : control.id; }

// What Qt's drawing of the pictures says while they are drawn: a drawing that uses what the SVG
// renderer does not read draws without it, and says so.
std::string* g_pictureNotes = nullptr;
QtMessageHandler g_previousHandler = nullptr;
void NotePictureMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_pictureNotes && context.category && std::string(context.category).starts_with("qt.svg"))
        *g_pictureNotes += "    " + message.toStdString() + "\n";
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Every picture of the templates that is not drawn, one line each: a library drew the bitmap, or
// the program's resources hold a drawing of its id that the form window reads and draws at the
// largest size a control gives it, without a word from the renderer and with something on it.
std::vector<std::string> PictureFaults(const std::vector<const utDialogTemplate*>& templates)
{
    const DialogBaseUnits units = DialogFontBaseUnits(QApplication::font());
    std::map<int, std::set<int>> shownBy; // picture id: the templates that show it
    std::map<int, QSize> sizes;
    for (const utDialogTemplate* dialog : templates)
        for (const utDialogControl& control : dialog->controls)
            if (IsPicture(control) && PictureId(control) > 0) {
                shownBy[PictureId(control)].insert(dialog->id);
                const utRect r = DialogUnitsToPixels(control.rect, units.x, units.y);
                QSize& size = sizes[PictureId(control)];
                size = size.expandedTo(QSize(r.Width(), r.Height()));
            }

    std::vector<std::string> faults;
    for (const auto& [picture, shown] : shownBy) {
        if (FindBitmapResource(picture))
            continue;
        std::string notes;
        g_pictureNotes = &notes;
        g_previousHandler = qInstallMessageHandler(&NotePictureMessage);
        const QSize size = sizes[picture].expandedTo(QSize(1, 1));
        const bool drawn = RegisterFormPicture(picture, size.width(), size.height());
        qInstallMessageHandler(g_previousHandler);
        g_pictureNotes = nullptr;
        std::string fault;
        if (!drawn) {
            fault = "has no drawing the renderer reads";
        } else if (!notes.empty()) {
            fault = "draws with the renderer's notes:\n" + notes;
        } else {
            const std::shared_ptr<const utAlphaBitmap> bitmap = LoadAlphaBitmap(picture);
            if (!bitmap || std::none_of(bitmap->pixels.begin(), bitmap->pixels.end(),
                                        [](std::uint32_t pixel) { return (pixel >> 24) != 0; }))
                fault = "draws nothing";
        }
        if (fault.empty())
            continue;
        std::string line = "picture " + std::to_string(picture) + " (template";
        for (int t : shown)
            line += " " + std::to_string(t);
        faults.push_back(line + ") " + fault);
    }
    return faults;
}

class FormPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEveryForm(); }
};

TEST_F(FormPictures, EveryPictureARegisteredFormShowsIsDrawn)
{
    std::vector<const utDialogTemplate*> templates;
    for (int id : RegisteredDialogTemplates())
        templates.push_back(FindDialogTemplate(id));
    ASSERT_FALSE(templates.empty());
    EXPECT_EQ(Lines(PictureFaults(templates)), "");
}

// The check itself, on one form whose pictures are planted: a good drawing, a drawing a library
// made, a missing one, a damaged one, one using what the renderer cannot resolve, and an empty one.
TEST_F(FormPictures, AnUndrawnPictureIsFound)
{
    PlantedResources planted;
    const std::string open =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\" viewBox=\"0 0 20 20\">";
    planted.Plant("pictures", "60191.svg", open + "<circle cx=\"10\" cy=\"10\" r=\"8\" fill=\"#d35400\"/></svg>");
    planted.Plant("pictures", "60194.svg", open + "<path d=");
    planted.Plant("pictures", "60195.svg", open + "<circle cx=\"10\" cy=\"10\" r=\"8\" fill=\"url(#none)\"/></svg>");
    planted.Plant("pictures", "60196.svg", open + "</svg>");
    RegisterBitmapResource(60192, {2, 2, 32, std::vector<std::uint8_t>(16, 0xFF)});
    utDialogTemplate dialog(1, 120, 60);
    for (int id : {60191, 60192, 60193, 60194, 60195, 60196})
        dialog.AddImage(id, {4, 4, 20, 20});
    dialog.Add(Kind::Static, 7, {30, 4, 20, 20}, 0, Style::Bitmap).imageId = 60197;

    const std::vector<std::string> faults = PictureFaults({&dialog});
    const std::string shown = Lines(faults);
    ASSERT_EQ(faults.size(), 5u) << shown;
    EXPECT_EQ(faults[0], "picture 60193 (template 1) has no drawing the renderer reads");
    EXPECT_EQ(faults[1], "picture 60194 (template 1) has no drawing the renderer reads");
    EXPECT_NE(faults[2].find("picture 60195 (template 1) draws with the renderer's notes"), std::string::npos) << shown;
    EXPECT_EQ(faults[3], "picture 60196 (template 1) draws nothing");
    EXPECT_EQ(faults[4], "picture 60197 (template 1) has no drawing the renderer reads") << "a static's image id";
}

} // namespace
