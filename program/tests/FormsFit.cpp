// Every form the drawing, modelling and toolpath toolboxes show, opened in turn in the real main
// window at its default size on the example job, as a user opens it: the toolbox shows, the job's
// vectors are selected, the toolbox item is clicked. Each form must be no wider than the pane's
// viewport (no field cut at the right, no sideways scrolling), and its action buttons (OK, Apply,
// Calculate, Create, Close, Cancel) must lie inside the viewport as the pane shows the form, so
// that a user reaches them without scrolling. A form taller than the pane allows (the pane less the
// minimum of the part below the toolbox) may scroll: the run names those forms.
//
//     program_forms_fit <output folder> <job>
//
// A picture of the main window with each form is written into the output folder; the run ends
// with 0 when every form fits. Run it under a virtual X server with a fresh profile
// (program_forms_fit.sh).
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/CommandRouter.h"
#include "app/KorvaneApp.h"
#include "app/KorvaneToolbox.h"
#include "app/MainFrame.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtShell.h"
#include "app/qt/QtTaskPanel.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcFormNames.h"
#include "foundation/services/AppProgress.h"
#include "platform/MessageBox.h"
#include "program/ProgramMain.h"

namespace {

namespace fs = std::filesystem;
using Toolbox = IKorvaneAppShell::Toolbox;

// The main window's size as the program first shows it.
constexpr int kWindowWidth = 1280, kWindowHeight = 824;
// The command of the toolpath position form, and of the tabs form (neither has a toolbox item).
constexpr unsigned kToolpathPosition = 32904, kToolpathTabs = 33063;
// Plate production, whose modal dialog of its own closes on Esc as when its window is closed.
constexpr unsigned kPlateProduction = 33130;
// The least height the part below a toolbox (the component tree, the toolpath list) keeps.
constexpr int kLowerPartMinimum = 65;

// The toolbox commands that open no form of the toolbox: files, editing, views, selection tools,
// the commands that change the job at once and those that ask for a file.
const std::set<unsigned> kNoForm = {
    57600, 57601, 57603, 32849, 33125, 57635, 57634, 57637, 57643, 57644,               // job files and editing
    32795, 32798, 32800, 32958, 57652, 57651, 32915,                                    // views, toolpath toolbox
    32923, 32924, 33142, 33078, 33370, 32861, 32862, 32863, 33091, 33092, 33093, 33077, // vectors
    33196, 33197, 33341, 33332, 33218, 33211, 33355,                                    // model tools
    32898, 33064, 33129, 33361, 33359, 33360, 33031, 32974,                             // toolpath list
};

struct Outcome {
    std::string name;
    bool fits = true;
    bool scrolls = false;
};

class Driver {
public:
    Driver(QtShell& shell, fs::path out) : m_shell(shell), m_out(std::move(out)) {}

    int failures = 0;
    std::vector<std::string> scrolling;

    KorvaneApp& App() { return m_shell.App(); }
    QtMainWindow* Window() { return m_shell.Window(); }
    MainFrame* Frame() { return App().GetMainFrame(); }

    bool Check(bool holds, const std::string& what)
    {
        if (!holds) {
            ++failures;
            std::fprintf(stderr, "  FAILED: %s\n", what.c_str());
        }
        return holds;
    }

    QtTaskPanel* Panel(Toolbox which)
    {
        auto* toolbox = Frame() ? dynamic_cast<KorvaneToolbox*>(Frame()->GetToolbox(which)) : nullptr;
        for (QtTaskPanel* panel : Window()->findChildren<QtTaskPanel*>())
            if (panel->isVisible() && &panel->GetToolbox() == toolbox)
                return panel;
        return nullptr;
    }

    FormWindow* Form(Toolbox which)
    {
        QtTaskPanel* panel = Panel(which);
        FormWindow* form = panel ? panel->GetFormWindow() : nullptr;
        return form && form->isVisible() ? form : nullptr;
    }

    void Show(Toolbox which)
    {
        switch (which) {
        case Toolbox::Modelling: Frame()->ShowModellingToolbox(true); break;
        case Toolbox::Toolpaths: Frame()->ShowToolpathPane(false); break;
        default: Frame()->ShowDrawingToolbox(true, false); break;
        }
        (void)QTest::qWaitFor([&] { return Panel(which) != nullptr; }, 3000);
        QTest::qWait(50);
    }

    // The commands of a toolbox's items, in the order it shows them.
    std::vector<unsigned> Commands(Toolbox which)
    {
        std::vector<unsigned> commands;
        if (QtTaskPanel* panel = Panel(which))
            for (const QtTaskPanel::GroupPlace& place : panel->Places())
                for (const auto& [rect, item] : place.items)
                    if (item && item->id != 0 && !item->form && !kNoForm.count(item->id))
                        commands.push_back(item->id);
        return commands;
    }

    bool ClickItem(Toolbox which, unsigned command)
    {
        if (QtTaskPanel* panel = Panel(which))
            for (const QtTaskPanel::GroupPlace& place : panel->Places())
                for (const auto& [rect, item] : place.items)
                    if (item && item->id == command) {
                        if (auto* area = qobject_cast<QScrollArea*>(panel->parentWidget()->parentWidget()))
                            area->ensureVisible(rect.center().x(), rect.center().y());
                        QTest::mouseClick(panel, Qt::LeftButton, {}, rect.center());
                        return true;
                    }
        return false;
    }

    // The pane around a toolbox's panel, its scroll area and the height the toolbox may take.
    static QScrollArea* AreaOf(QWidget* panel)
    {
        for (QWidget* up = panel; up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up))
                return area;
        return nullptr;
    }
    static QDockWidget* DockOf(QWidget* panel)
    {
        for (QWidget* up = panel; up; up = up->parentWidget())
            if (auto* dock = qobject_cast<QDockWidget*>(up))
                return dock;
        return nullptr;
    }

    void Picture(const std::string& name)
    {
        Window()->grab().save(QString::fromStdString((m_out / (name + ".png")).string()));
    }

    // How a dialog that a command opens is dismissed: as its window is closed (rejected), or by Esc.
    enum class Dismiss { Reject, Escape };

    // One form: open it (by its toolbox item, or by its menu command), measure it, close it. The
    // first toolpath form asks for the model's position in the material first: that form is
    // measured and its OK pressed, which places the model and leads on to the command's own form.
    void Measure(Toolbox which, unsigned command, const char* toolbox, bool fromMenu = false,
                 Dismiss dismiss = Dismiss::Reject)
    {
        if (auto* job = App().GetActiveDocument(); job && job->GetSelection().IsEmpty())
            job->SelectAll(false, false, false);
        const std::string name = std::string(toolbox) + " " + std::to_string(command);
        // A command that opens a modal dialog is no toolbox form: the dialog is dismissed at once
        // and must close (one still shown a second later is failed and ended, so the run goes on).
        bool dialog = false;
        QPointer<QWidget> seen;
        QElapsedTimer since;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            auto* box = qobject_cast<QDialog*>(modal);
            if (modal != seen) {
                seen = modal;
                dialog = true;
                since.start();
                if (dismiss == Dismiss::Escape) {
                    QWidget* focus = QApplication::focusWidget();
                    QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Escape);
                } else if (box) {
                    box->reject();
                } else {
                    modal->close();
                }
                return;
            }
            if (since.elapsed() < 1000)
                return;
            Check(false, name + (dismiss == Dismiss::Escape ? ": the dialog closes on Esc"
                                                            : ": the dialog closes when rejected"));
            seen = nullptr;
            if (box)
                box->done(QDialog::Rejected);
            else
                modal->hide();
        });
        poll.start();
        if (fromMenu)
            App().GetRouter().Post(static_cast<int>(command));
        else if (!ClickItem(which, command))
            return;
        FormWindow* form = nullptr;
        (void)QTest::qWaitFor([&] { return (form = Form(which)) != nullptr || dialog; }, 2000);
        poll.stop();
        if (dialog) {
            std::fprintf(stderr, "%s: a dialog, not a form of the toolbox\n", name.c_str());
            QTest::qWait(50);
            return;
        }
        if (!form) {
            std::fprintf(stderr, "%s: no form\n", name.c_str());
            return;
        }
        const bool position = IsPositionForm(form) && command != kToolpathPosition;
        if (!position || m_positionSeen) {
            MeasureAndClose(which, form, name);
            return;
        }
        m_positionSeen = true;
        CheckFits(which, form, name + " position");
        auto* ok = qobject_cast<QAbstractButton*>(form->Control(IDOK));
        if (!Check(ok && ok->isEnabled(), name + ": the position form's OK is enabled")) {
            MeasureAndClose(which, form, name);
            return;
        }
        ok->click();
        const bool followed = QTest::qWaitFor(
            [&] { return (form = Form(which)) != nullptr && form->Form() && !IsPositionForm(form); }, 3000);
        if (Check(followed, name + ": OK on the position form leads on to the command's own form"))
            MeasureAndClose(which, form, name);
        else if (const utToolboxForm* shownForm = Frame()->GetToolbox(which)->GetForm())
            Frame()->CloseForm(shownForm);
    }

    static bool IsPositionForm(FormWindow* form)
    {
        return form->Form() && form->Form()->GetTemplateId() == kcForms::ToolpathPosForm.templateId;
    }

    void MeasureAndClose(Toolbox which, FormWindow* form, const std::string& name)
    {
        CheckFits(which, form, name);
        if (const utToolboxForm* shownForm = Frame()->GetToolbox(which)->GetForm())
            Frame()->CloseForm(shownForm);
        (void)QTest::qWaitFor([&] { return Form(which) == nullptr; }, 3000);
        Check(Form(which) == nullptr, name + ": the form closes");
        QTest::qWait(50);
    }

    void CheckFits(Toolbox which, FormWindow* form, const std::string& name)
    {
        QTest::qWait(100); // the pane settles: the splitter fits, the pane widens
        QScrollArea* area = AreaOf(form);
        QDockWidget* dock = DockOf(form);
        if (!Check(area && dock, "the form lies in a pane's scroll area"))
            return;
        const QRect viewport = area->viewport()->rect();
        Picture(name);
        const QRect shown(form->mapTo(area->viewport(), QPoint(0, 0)), form->size());
        Check(shown.left() >= 0 && shown.right() <= viewport.right(),
              name + ": the form (" + std::to_string(form->width()) + " wide at " + std::to_string(shown.left()) +
                  ") is cut by the pane's viewport (" + std::to_string(viewport.width()) + " wide)");
        // The height the toolbox may take: the pane's content, less the part below where there is one;
        // what the form needs of it: the form under its caption.
        const int room = dock->widget()->height() - (which == Toolbox::Drawing ? 0 : kLowerPartMinimum);
        QtTaskPanel* panel = Panel(which);
        int captionTop = form->mapTo(panel, QPoint(0, 0)).y();
        for (const QtTaskPanel::GroupPlace& place : panel->Places())
            for (const auto& [rect, item] : place.items)
                if (item && item->form == Frame()->GetToolbox(which)->GetForm())
                    captionTop = place.caption.top();
        const int needs = form->mapTo(panel, QPoint(0, form->height())).y() - captionTop;
        const bool tooTall = needs > room;
        std::vector<std::string> hidden;
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            const QString text = button->text().remove(QLatin1Char('&'));
            static const QStringList kActions = {"OK", "Apply", "Calculate", "Create", "Close", "Cancel"};
            if (!button->isVisible() || !kActions.contains(text))
                continue;
            const QRect place(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
            if (!viewport.contains(place))
                hidden.push_back(text.toStdString());
        }
        if (tooTall) {
            std::fprintf(stderr, "%s: %d high with its caption, taller than the %d the pane allows: it scrolls\n",
                         name.c_str(), needs, room);
            scrolling.push_back(name);
        } else {
            std::string list;
            for (const std::string& text : hidden)
                list += " " + text;
            Check(hidden.empty(), name + ": buttons outside the pane's viewport without scrolling:" + list + " (form " +
                                      std::to_string(form->height()) + " high at " + std::to_string(shown.top()) +
                                      ", viewport " + std::to_string(viewport.height()) + ")");
        }
        std::fprintf(stderr, "%s: form %dx%d, viewport %dx%d\n", name.c_str(), form->width(), form->height(),
                     viewport.width(), viewport.height());
    }

    void MeasureToolbox(Toolbox which, const char* toolbox)
    {
        Show(which);
        if (!Check(Panel(which) != nullptr, std::string("the ") + toolbox + " toolbox shows"))
            return;
        for (const unsigned command : Commands(which)) {
            // The commands the toolboxes share open their form where the first one does.
            if (!m_measured.insert(command).second)
                continue;
            Show(which);
            Measure(which, command, toolbox);
        }
    }

private:
    QtShell& m_shell;
    fs::path m_out;
    std::set<unsigned> m_measured;
    bool m_positionSeen = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: program_forms_fit <output folder> <job>\n");
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    int failures = 0;
    bool driven = false;
    char* args[] = {argv[0], argv[2], nullptr};
    const int code = RunCalvora(2, args, [&](QtShell& shell) {
        QTimer::singleShot(240000, [&] {
            std::fprintf(stderr, "  FAILED: the run hung\n");
            Driver(shell, out).Picture("hung");
            std::fflush(stderr);
            std::_Exit(4);
        });
        Driver d(shell, out);
        if (d.Check(QTest::qWaitFor(
                        [&] { return d.Window() && d.Window()->isVisible() && d.App().GetActiveDocument(); }, 10000),
                    "the main window shows the job")) {
            d.Window()->resize(kWindowWidth, kWindowHeight);
            QTest::qWait(200);
            d.MeasureToolbox(Toolbox::Drawing, "drawing");
            d.Show(Toolbox::Drawing);
            d.Measure(Toolbox::Drawing, kPlateProduction, "drawing", false, Driver::Dismiss::Escape);
            d.MeasureToolbox(Toolbox::Modelling, "modelling");
            d.MeasureToolbox(Toolbox::Toolpaths, "toolpaths");
            for (const unsigned command : {kToolpathPosition, kToolpathTabs}) {
                d.Show(Toolbox::Toolpaths);
                d.Measure(Toolbox::Toolpaths, command, "toolpaths", true);
            }
        }
        for (const std::string& name : d.scrolling)
            std::fprintf(stderr, "scrolls: %s\n", name.c_str());
        failures = d.failures;
        driven = true;
        QApplication::exit(0);
    });
    if (!driven)
        std::fprintf(stderr, "  FAILED: the program ended before the forms were opened (%d)\n", code);
    std::fprintf(stderr, "forms fit: %d failed checks\n", failures);
    return driven && failures == 0 ? 0 : 1;
}
