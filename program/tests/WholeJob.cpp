// A whole job in the real main window, as a user makes it: the program starts as `calvora` does
// (RunCalvora), and the driver below works only through its widgets: menu commands, toolbox
// items, form fields and buttons, mouse drags and clicks in the 2D view at job coordinates, the
// modal dialogs. The job's state is read only to check what the window shows.
//
//     program_whole_job <output folder> <rs274>
//
// Each step writes a picture of the main window into the output folder and a line with its time;
// the run ends with 0 when every check held. Run it under a virtual X server with a fresh profile
// (program_whole_job.sh).
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/KorvaneApp.h"
#include "app/KorvaneToolbox.h"
#include "app/MainFrame.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtShell.h"
#include "app/qt/QtTaskPanel.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/CCircleForm.h"
#include "forms/toolpath/SheetForm.h"
#include "program/ProgramMain.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/kcCadView.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

namespace fs = std::filesystem;
using Toolbox = IKorvaneAppShell::Toolbox;

// Commands of the menus and toolboxes.
constexpr int kNewJob = 57600, kSaveJob = 57603, kCloseJob = 57602, kOpenJob = 57601, kExit = 57665;
constexpr int kRectangle = 32827, kCircle = 32787;

class Driver {
public:
    Driver(QtShell& shell, fs::path out) : m_shell(shell), m_out(std::move(out)) {}

    int failures = 0;

    // Runs a step: its time, its picture and whether every check in it held.
    void Step(const std::string& name, const std::function<void()>& body)
    {
        if (m_stopped) {
            std::fprintf(stderr, "step %02d %s: skipped\n", ++m_step, name.c_str());
            return;
        }
        ++m_step;
        const int before = failures;
        m_failed = false;
        QElapsedTimer clock;
        clock.start();
        body();
        QTest::qWait(50);
        const qint64 ms = clock.elapsed();
        Picture(name);
        std::fprintf(stderr, "step %02d %s: %lld ms%s\n", m_step, name.c_str(), static_cast<long long>(ms),
                     failures == before ? "" : " FAILED");
    }

    // A check: a failure is reported and counted; a fatal one stops the steps that build on it.
    bool Check(bool holds, const std::string& what, bool fatal = false)
    {
        if (!holds) {
            ++failures;
            m_failed = true;
            std::fprintf(stderr, "  FAILED: %s\n", what.c_str());
            if (fatal)
                m_stopped = true;
        }
        return holds;
    }

    bool Stopped() const { return m_stopped; }

    KorvaneApp& App() { return m_shell.App(); }
    QtMainWindow* Window() { return m_shell.Window(); }
    KorvaneCadDoc* Job() { return App().GetActiveDocument(); }

    bool WaitFor(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

    // A command from the main window's menus, as a user picks it: only while it is enabled.
    bool Menu(int command)
    {
        QAction* action = Window()->Action(command);
        Window()->RefreshCommandStates();
        if (!Check(action->isEnabled(), "menu command " + std::to_string(command) + " is enabled"))
            return false;
        action->trigger();
        QTest::qWait(20);
        return true;
    }

    // The pane of a toolbox: the visible task panel that hosts it, else the visible one (the
    // drawing toolbox's pane is the one the start page hands over to).
    QtTaskPanel* Panel(Toolbox which)
    {
        MainFrame* frame = App().GetMainFrame();
        auto* toolbox = frame ? dynamic_cast<KorvaneToolbox*>(frame->GetToolbox(which)) : nullptr;
        QtTaskPanel* shown = nullptr;
        for (QtTaskPanel* panel : Window()->findChildren<QtTaskPanel*>()) {
            if (!panel->isVisible())
                continue;
            if (&panel->GetToolbox() == toolbox)
                return panel;
            shown = panel;
        }
        return shown;
    }

    // Clicks a toolbox item by its command.
    bool ToolboxItem(Toolbox which, int command)
    {
        QtTaskPanel* panel = Panel(which);
        if (!Check(panel != nullptr, "the toolbox is shown"))
            return false;
        for (const QtTaskPanel::GroupPlace& place : panel->Places())
            for (const auto& [rect, item] : place.items)
                if (item && item->id == static_cast<unsigned>(command)) {
                    QTest::mouseClick(panel, Qt::LeftButton, {}, rect.center());
                    QTest::qWait(20);
                    return true;
                }
        return Check(false, "the toolbox offers command " + std::to_string(command));
    }

    // The form shown in a toolbox: a visible form window inside its pane.
    FormWindow* Form(Toolbox which)
    {
        QtTaskPanel* panel = Panel(which);
        if (panel && panel->GetFormWindow() && panel->GetFormWindow()->isVisible())
            return panel->GetFormWindow();
        for (FormWindow* form : Window()->findChildren<FormWindow*>())
            if (form->isVisible() && (!panel || panel->isAncestorOf(form)))
                return form;
        return nullptr;
    }

    QWidget* Field(FormWindow* form, int id)
    {
        QWidget* widget = form ? form->Control(id) : nullptr;
        Check(widget != nullptr, "the form has control " + std::to_string(id));
        return widget;
    }

    // Types a value into a field, replacing what it held, and leaves it (Tab).
    void Type(FormWindow* form, int id, const QString& text)
    {
        QWidget* widget = Field(form, id);
        if (!widget)
            return;
        auto* edit = qobject_cast<QLineEdit*>(widget);
        if (!edit)
            edit = widget->findChild<QLineEdit*>();
        if (!Check(edit != nullptr, "control " + std::to_string(id) + " takes typing"))
            return;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    }

    void Click(FormWindow* form, int id)
    {
        if (QWidget* widget = Field(form, id)) {
            Check(widget->isEnabled(), "control " + std::to_string(id) + " is enabled");
            QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
            QTest::qWait(20);
        }
    }

    QString Caption(FormWindow* form, int id)
    {
        QWidget* widget = form ? form->Control(id) : nullptr;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            return button->text();
        return widget ? widget->property("text").toString() : QString();
    }

    // The 2D view's surface and a job point on it.
    CadSurfaceView* View()
    {
        for (CadSurfaceView* view : Window()->findChildren<CadSurfaceView*>())
            if (view->isVisible())
                return view;
        return nullptr;
    }
    QPoint At(double x, double y)
    {
        const utPixelPoint p = View()->View().WorldToScreen({x, y});
        return {p.x, p.y};
    }
    void Drag(double x0, double y0, double x1, double y1)
    {
        QWidget* surface = View()->viewport();
        const QPoint a = At(x0, y0), b = At(x1, y1);
        QTest::mouseMove(surface, a);
        QTest::mousePress(surface, Qt::LeftButton, {}, a);
        for (int i = 1; i <= 8; ++i) {
            const QPoint p = a + (b - a) * i / 8;
            QMouseEvent move(QEvent::MouseMove, p, surface->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(surface, &move);
            QTest::qWait(10);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, b);
        QTest::qWait(20);
    }
    void ClickAt(double x, double y)
    {
        QWidget* surface = View()->viewport();
        const QPoint p = At(x, y);
        QTest::mouseMove(surface, p);
        QTest::mouseClick(surface, Qt::LeftButton, {}, p);
        QTest::qWait(20);
    }

    // Answers the next modal window (a file dialog, a message box) with answer, while body runs.
    void WithModal(const std::function<bool(QWidget*)>& answer, const std::function<void()>& body)
    {
        bool answered = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !answered && modal->isVisible())
                answered = answer(modal);
        });
        poll.start();
        body();
        WaitFor([&] { return answered; }, 5000);
        Check(answered, "the dialog that should open did");
    }

    // A file dialog answered with a path, typed into its file name field.
    static bool AnswerFile(QWidget* modal, const fs::path& path)
    {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return false;
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(path.string()));
        QTest::keyClick(name, Qt::Key_Return);
        return true;
    }

    size_t VectorCount()
    {
        KorvaneCadDoc* job = Job();
        return job ? job->GetLayers().GetObjectCount() : 0;
    }

    void Picture(const std::string& name)
    {
        char file[128];
        std::snprintf(file, sizeof file, "%02d-%s.png", m_step, name.c_str());
        QWidget* shown = QApplication::activeModalWidget();
        const QPixmap picture = (shown ? shown : static_cast<QWidget*>(Window()))->grab();
        picture.save(QString::fromStdString((m_out / file).string()));
    }

private:
    QtShell& m_shell;
    fs::path m_out;
    int m_step = 0;
    bool m_failed = false;
    bool m_stopped = false;
};

void Drive(Driver& d, const fs::path& out)
{
    const fs::path jobFile = out / "whole-job.kjb3d";

    d.Step("start", [&] {
        d.Check(d.WaitFor([&] { return d.Window() && d.Window()->isVisible(); }), "the main window shows", true);
        d.Check(d.Job() == nullptr, "no job is open at the start");
    });

    d.Step("new-job", [&] {
        if (!d.Menu(kNewJob))
            return;
        FormWindow* form = nullptr;
        d.Check(d.WaitFor([&] { return (form = d.Form(Toolbox::Drawing)) != nullptr; }), "the job setup form shows",
                true);
        if (!form)
            return;
        d.Click(form, uiJobDatumForm::MillimetresRadio);
        d.Type(form, SheetForm::Width, "300");
        d.Type(form, SheetForm::Height, "200");
        d.Type(form, SheetForm::Thickness, "18");
        d.Check(d.Caption(form, uiJobDatumForm::Ok) == QStringLiteral("OK"), "the job setup form's OK");
        d.Click(form, uiJobDatumForm::Ok);
        d.Check(d.WaitFor([&] { return d.Job() != nullptr && d.View() != nullptr; }), "a job opens in the 2D view",
                true);
        d.Check(d.WaitFor([&] { return d.Form(Toolbox::Drawing) == nullptr; }), "OK closes the job setup form");
    });

    d.Step("rectangle", [&] {
        if (!d.ToolboxItem(Toolbox::Drawing, kRectangle))
            return;
        d.Check(d.WaitFor([&] { return d.Form(Toolbox::Drawing) != nullptr; }), "the rectangle form shows");
        d.Drag(20, 20, 160, 120);
        d.Check(d.WaitFor([&] { return d.VectorCount() == 1; }), "dragging draws one rectangle", true);
        d.Click(d.Form(Toolbox::Drawing), 2); // Close
    });

    d.Step("circle", [&] {
        if (!d.ToolboxItem(Toolbox::Drawing, kCircle))
            return;
        FormWindow* form = nullptr;
        d.Check(d.WaitFor([&] { return (form = d.Form(Toolbox::Drawing)) != nullptr; }), "the circle form shows", true);
        if (!form)
            return;
        d.Click(form, CCircleForm::DiameterRadio);
        d.Type(form, CCircleForm::CentreX, "225");
        d.Type(form, CCircleForm::CentreY, "100");
        d.Type(form, CCircleForm::Size, "80");
        d.Check(d.Caption(form, CCircleForm::CreateButton) == QStringLiteral("Create"), "the circle form's Create");
        d.Click(form, CCircleForm::CreateButton);
        d.Check(d.WaitFor([&] { return d.VectorCount() == 2; }), "Create draws the circle", true);
        d.Click(form, CCircleForm::CloseButton);
    });

    // TODO: the text, the three toolpaths (with a starter tool), the simulation and the first G-code
    // file come here.

    d.Step("save-job", [&] {
        d.WithModal([&](QWidget* modal) { return Driver::AnswerFile(modal, jobFile); }, [&] { d.Menu(kSaveJob); });
        d.Check(d.WaitFor([&] { return fs::exists(jobFile) && fs::file_size(jobFile) > 0; }), "the job is saved", true);
    });

    d.Step("close", [&] {
        d.Menu(kCloseJob);
        d.Check(d.WaitFor([&] { return d.Job() == nullptr; }), "the job closes", true);
    });

    d.Step("reopen", [&] {
        d.WithModal([&](QWidget* modal) { return Driver::AnswerFile(modal, jobFile); }, [&] { d.Menu(kOpenJob); });
        d.Check(d.WaitFor([&] { return d.Job() != nullptr && d.View() != nullptr; }), "the job opens again", true);
        d.Check(d.VectorCount() == 2, "the reopened job holds the rectangle and the circle");
    });

    d.Step("select-circle", [&] {
        d.ClickAt(225, 140); // on the circle's outline, at its top
        KorvaneCadDoc* job = d.Job();
        d.Check(job && d.WaitFor([&] { return job->GetSelection().GetCount() == 1; }),
                "clicking the circle selects it");
    });

    d.Step("exit", [&] {
        // The job is unchanged since it was opened: no question comes.
        d.Menu(kExit);
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: program_whole_job <output folder> [rs274]\n");
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    int failures = 0;
    bool driven = false;
    char* args[] = {argv[0], nullptr};
    const int code = RunCalvora(1, args, [&](QtShell& shell) {
        Driver driver(shell, out);
        Drive(driver, out);
        failures = driver.failures;
        driven = true;
        // When Exit did not end the program, the test ends it and fails.
        QTimer::singleShot(3000, [&] {
            std::fprintf(stderr, "  FAILED: Exit did not end the program\n");
            ++failures;
            QApplication::exit(3);
        });
    });
    if (!driven)
        std::fprintf(stderr, "  FAILED: the program ended before the steps ran (%d)\n", code);
    std::fprintf(stderr, "whole job: %d failed checks, program ended with %d\n", failures, code);
    return driven && failures == 0 && code == 0 ? 0 : 1;
}
