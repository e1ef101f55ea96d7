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
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/KorvaneApp.h"
#include "app/KorvaneAppCommands.h"
#include "app/KorvaneToolbox.h"
#include "app/MainFrame.h"
#include "app/qt/FormWindow.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtShell.h"
#include "app/qt/QtTaskPanel.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/drawing/CCircleForm.h"
#include "forms/drawing/uiTextAutoLayoutForm.h"
#include "forms/toolpath/SheetForm.h"
#include "forms/toolpath/uiChamfrelForm.h"
#include "forms/toolpath/uiPassDepthDialog.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "forms/toolpath/uiTabForm.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utStringTable.h"
#include "output/forms/CSimulationForm.h"
#include "output/forms/ToolpathSaveForm.h"
#include "output/forms/mcToolpathSaver.h"
#include "program/ProgramMain.h"
#include "text/txtBlock.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/kcCadView.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

namespace fs = std::filesystem;
using Toolbox = IKorvaneAppShell::Toolbox;

// Commands of the menus and toolboxes.
constexpr int kNewJob = 57600, kSaveJob = 57603, kCloseJob = 57602, kOpenJob = 57601, kExit = 57665;
constexpr int kRectangle = 32827, kCircle = 32787, kText = 32831;
constexpr int k2dView = 32918, kToolpathsToolbox = 32915, kProfile = 32896, kPocket = 33029, kVCarve = 32894,
              kSaveToolpaths = 32902, kSimulate = 32913, kRecalculateAll = 33129;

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

    // The task panel of a toolbox, while it shows.
    QtTaskPanel* Panel(Toolbox which)
    {
        MainFrame* frame = App().GetMainFrame();
        auto* toolbox = frame ? dynamic_cast<KorvaneToolbox*>(frame->GetToolbox(which)) : nullptr;
        for (QtTaskPanel* panel : Window()->findChildren<QtTaskPanel*>())
            if (panel->isVisible() && &panel->GetToolbox() == toolbox)
                return panel;
        return nullptr;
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

    // The form shown in a toolbox (not the lasting control forms of its groups).
    FormWindow* Form(Toolbox which)
    {
        QtTaskPanel* panel = Panel(which);
        FormWindow* form = panel ? panel->GetFormWindow() : nullptr;
        return form && form->isVisible() ? form : nullptr;
    }

    QWidget* Field(FormWindow* form, int id)
    {
        QWidget* widget = form ? form->Control(id) : nullptr;
        Check(widget != nullptr, "the form has control " + std::to_string(id));
        return widget;
    }

    // Types a value into a field, replacing what it held, and leaves it (Tab); into a text of
    // several lines, where Tab would be typed too, only the text.
    void Type(FormWindow* form, int id, const QString& text)
    {
        QWidget* widget = Field(form, id);
        if (!widget)
            return;
        if (auto* lines = qobject_cast<QPlainTextEdit*>(widget)) {
            lines->setFocus();
            lines->selectAll();
            QTest::keyClicks(lines, text);
            return;
        }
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
            if (QWidget* modal = QApplication::activeModalWidget(); modal && !answered && modal->isVisible()) {
                poll.stop(); // the answer waits in its own loops: not asked again meanwhile
                answered = answer(modal);
                if (!answered)
                    poll.start();
            }
        });
        poll.start();
        body();
        WaitFor([&] { return answered; }, 5000);
        Check(answered, "the dialog that should open did");
    }

    // A file dialog answered as a user does: it opens with its Open or Save ready (a save dialog
    // with a name in its file name field: the one expected, in the folder expected, where given);
    // the file is pasted into the name field and the Open or Save button clicked. The name's
    // completer may offer a list of names meanwhile: Escape closes it and leaves the name as typed.
    bool AnswerFile(QWidget* modal, const fs::path& path, const fs::path& folder = {}, const QString& offered = {})
    {
        // A message in place of the dialog is a failure; its OK lets the steps go on.
        if (QString said; AnswerBox(modal, said))
            return !Check(false, "the file dialog opens, not the message: " + said.toStdString());
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        auto* buttons = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
        if (!name || !buttons)
            return false;
        const bool saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        QAbstractButton* accept = buttons->button(saving ? QDialogButtonBox::Save : QDialogButtonBox::Open);
        const std::string shown = dialog->directory().absolutePath().toStdString();
        if (saving)
            Check(!name->text().isEmpty() && accept && accept->isEnabled(),
                  "the save dialog offers a name, ready to save: \"" + name->text().toStdString() + "\"");
        if (!offered.isEmpty())
            Check(name->text() == offered, "the save dialog offers \"" + offered.toStdString() + "\", not \"" +
                                               name->text().toStdString() + "\"");
        if (!folder.empty())
            Check(fs::path(shown) == folder, "the dialog opens in " + folder.string() + ", not in " + shown);
        // In the file's own folder the name alone, else the whole path.
        const QString typed =
            QString::fromStdString(path.parent_path() == fs::path(shown) ? path.filename().string() : path.string());
        // Pasted, as a name a user copied: typed key by key, the completer's list of names
        // takes some of the keys for itself while the folder's files come in.
        QApplication::clipboard()->setText(typed);
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
        for (int attempt = 0; attempt < 100 && dialog->isVisible(); ++attempt) {
            QTest::qWait(50);
            if (QWidget* popup = QApplication::activePopupWidget()) {
                QTest::keyClick(popup, Qt::Key_Escape);
                continue;
            }
            if (name->text() == typed && accept && accept->isEnabled())
                QTest::mouseClick(accept, Qt::LeftButton);
        }
        if (dialog->isVisible()) {
            Check(false, "the file dialog's " + (accept ? accept->text().toStdString() : std::string("button")) +
                             " takes the file pasted, " + path.string() + ", shown as \"" + name->text().toStdString() +
                             "\"");
            dialog->reject();
        }
        return true;
    }

    // Picks an entry of a drop-down list by its text, as a user does: the list opens, the entry is
    // clicked.
    bool Choose(FormWindow* form, int id, const QString& text)
    {
        auto* combo = qobject_cast<QComboBox*>(Field(form, id));
        if (!Check(combo != nullptr, "control " + std::to_string(id) + " is a list"))
            return false;
        const int index = combo->findText(text);
        if (!Check(index >= 0, "the list offers \"" + text.toStdString() + "\""))
            return false;
        if (combo->currentIndex() == index)
            return true;
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        WaitFor([&] { return view->isVisible(); }, 2000);
        const QModelIndex item = view->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
        view->scrollTo(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
        WaitFor([&] { return !view->isVisible(); }, 2000);
        return Check(combo->currentIndex() == index, "the list shows \"" + text.toStdString() + "\"");
    }

    // After Calculate the program swaps to the 3D view with the simulation form: the form's Close,
    // then the 2D view's tab again.
    void BackTo2dView()
    {
        if (FormWindow* form = Form(Toolbox::Toolpaths); form && form->Control(CSimulationForm::SimulateAll))
            Click(form, CSimulationForm::Close);
        Menu(k2dView);
        Check(WaitFor([&] { return View() != nullptr; }), "the 2D view shows again");
    }

    // A message box answered with its default button; its text is kept.
    static bool AnswerBox(QWidget* modal, QString& text)
    {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        text = box->text();
        QAbstractButton* button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // The form window of a modal dialog made from a template.
    static FormWindow* ModalForm(QWidget* modal) { return modal ? modal->findChild<FormWindow*>() : nullptr; }

    // The tool database dialog answered with a tool picked by name in its tree, then OK.
    bool AnswerTool(QWidget* modal, const QString& name)
    {
        FormWindow* form = ModalForm(modal);
        auto* tree = modal ? modal->findChild<QTreeWidget*>() : nullptr;
        if (!form || !tree)
            return false;
        const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        if (!Check(found.size() == 1, "the tool database offers \"" + name.toStdString() + "\"")) {
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                std::fprintf(stderr, "    offered: %s\n", (*it)->text(0).toStdString().c_str());
            modal->grab().save(QString::fromStdString((m_out / "tool-database.png").string()));
            Click(form, 2);
            return true;
        }
        for (QTreeWidgetItem* up = found[0]->parent(); up; up = up->parent())
            up->setExpanded(true);
        tree->scrollToItem(found[0]);
        QTest::qWait(20);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found[0]).center());
        QTest::qWait(20);
        Click(form, 1); // OK
        return true;
    }

    // The names the toolpath list shows.
    QStringList ToolpathList()
    {
        QStringList names;
        for (QTreeWidget* list : Window()->findChildren<QTreeWidget*>())
            if (list->isVisible() && list->inherits("QtToolpathListView"))
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    names << list->topLevelItem(i)->text(0);
        return names;
    }
    int ToolpathCount() { return mcToolpathManager::Get().GetCount(); }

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

// The V-carving of the text: its toolpath's name and the text's outline in the job.
struct Carving {
    std::string name;
    geBox2 outline;
};

// The V-carving's section of rs274's canonical moves: from the comment with its name to the end.
// Its feed moves end inside the text's outline (the flanks touch both sides of each stroke, so the
// tool's centre never leaves it), below the material's top and well above its bottom.
void CheckCarving(Driver& d, const QStringList& canonical, const Carving& carving, const std::string& file)
{
    const QString comment = QStringLiteral("COMMENT(\"") + QString::fromStdString(carving.name) + QStringLiteral("\")");
    const auto begin =
        std::find_if(canonical.begin(), canonical.end(), [&](const QString& line) { return line.contains(comment); });
    if (!d.Check(begin != canonical.end(), file + " holds the toolpath " + carving.name))
        return;
    constexpr double kSlack = 0.01;
    const geBox2& box = carving.outline;
    int feeds = 0, outside = 0;
    double deepest = 0;
    for (auto line = begin; line != canonical.end(); ++line) {
        const bool straight = line->contains(QStringLiteral("STRAIGHT_FEED(")),
                   arc = line->contains(QStringLiteral("ARC_FEED("));
        if (!straight && !arc)
            continue;
        const QStringList v = line->mid(line->indexOf('(') + 1).section(')', 0, 0).split(',');
        if (v.size() < 6)
            continue;
        const double x = v[0].toDouble(), y = v[1].toDouble(), z = v[straight ? 2 : 5].toDouble();
        ++feeds;
        deepest = std::min(deepest, z);
        if (x < box.min.x - kSlack || x > box.max.x + kSlack || y < box.min.y - kSlack || y > box.max.y + kSlack ||
            z > kSlack)
            ++outside;
    }
    d.Check(feeds > 0 && deepest < -0.1, file + ": the V-carving cuts into the material (" + std::to_string(feeds) +
                                             " moves, deepest " + std::to_string(deepest) + " mm)");
    d.Check(outside == 0, file + ": the V-carving stays inside the text's outline and the material (" +
                              std::to_string(outside) + " moves outside)");
    d.Check(deepest > -17.9, file + ": the V-carving stays above the material's bottom");
}

// LinuxCNC's rs274 reads a machine file; its canonical moves' end heights are checked: the cut
// in three passes of 6 mm and, on the last pass at 18 mm, four rises to the tab tops at 15 mm.
void CheckMachineFile(Driver& d, const fs::path& file, const Carving& carving)
{
    if (!d.Check(fs::is_regular_file(file) && fs::file_size(file) > 0, "the G-code file is written"))
        return;
    const fs::path folder = file.parent_path() / (file.stem().string() + "-rs274");
    fs::create_directories(folder);
    {
        std::ofstream table(folder / "tools.tbl");
        for (int t = 1; t <= 99; ++t)
            table << "T" << t << " P" << t << " Z0 D0\n";
    }
    QProcess rs274;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(folder.string()));
    rs274.setProcessEnvironment(environment);
    rs274.setWorkingDirectory(QString::fromStdString(folder.string()));
    rs274.start(QStringLiteral("rs274"), {QStringLiteral("-t"), QString::fromStdString((folder / "tools.tbl").string()),
                                          QStringLiteral("-g"), QString::fromStdString(file.string())});
    const bool ran = rs274.waitForStarted(10000) && rs274.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(rs274.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(rs274.readAllStandardError());
    std::ofstream(folder / "canonical.txt") << output.toStdString() << errors.toStdString();
    if (!d.Check(ran && rs274.exitStatus() == QProcess::NormalExit && rs274.exitCode() == 0,
                 "rs274 reads " + file.filename().string() + ": " + errors.toStdString()))
        return;
    d.Check(!output.contains(QStringLiteral("error"), Qt::CaseInsensitive) &&
                !errors.contains(QStringLiteral("error"), Qt::CaseInsensitive),
            "rs274 reports no error in " + file.filename().string());
    // The end heights of the feed moves, in order; a rapid move is a NaN.
    std::vector<double> heights;
    for (const QString& line : output.split('\n')) {
        const bool straight = line.contains(QStringLiteral("STRAIGHT_FEED(")),
                   arc = line.contains(QStringLiteral("ARC_FEED("));
        if (line.contains(QStringLiteral("STRAIGHT_TRAVERSE(")))
            heights.push_back(std::nan(""));
        if (!straight && !arc)
            continue;
        const QStringList v = line.mid(line.indexOf('(') + 1).section(')', 0, 0).split(',');
        if (v.size() >= 6)
            heights.push_back(v[straight ? 2 : 5].trimmed().toDouble());
    }
    const auto near = [](double z, double to) { return std::fabs(z - to) < 0.001; };
    const auto last = std::find_if(heights.begin(), heights.end(), [&](double z) { return z < -17.999; });
    if (!d.Check(last != heights.end(), "the cut reaches 18 mm"))
        return;
    bool passes6 = false, passes12 = false, onlyPassDepths = true;
    for (auto z = heights.begin(); z != last; ++z) {
        passes6 = passes6 || near(*z, -6);
        passes12 = passes12 || near(*z, -12);
    }
    // The last pass ends at the next rapid move.
    const auto end = std::find_if(last, heights.end(), [](double z) { return std::isnan(z); });
    int rises = 0;
    for (auto z = last; z != end; ++z) {
        if (!near(*z, -18) && !near(*z, -15) && *z < 0)
            onlyPassDepths = false;
        if (near(*z, -15) && near(*(z - 1), -18))
            ++rises;
    }
    d.Check(passes6 && passes12, "the first passes cut at 6 and 12 mm");
    d.Check(onlyPassDepths, "the last pass cuts at 18 mm and at the tab tops only");
    d.Check(rises == 4, "the last pass rises to 15 mm over four tabs (" + std::to_string(rises) + ")");
    CheckCarving(d, output.split('\n'), carving, file.filename().string());
}

// The toolpaths saved through the save form's Save and its file dialog: a folder and name that the
// dialog should offer are checked where given.
void SaveMachineFile(Driver& d, const fs::path& file, const Carving& carving, const fs::path& folder = {},
                     const QString& offered = {})
{
    // Every toolpath shown (the list's All check box), and every one shown saved.
    for (QAbstractButton* all : d.Window()->findChildren<QAbstractButton*>())
        if (all->isVisible() && all->text() == QStringLiteral("All") && all->isCheckable() && !all->isChecked()) {
            QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, all->height() / 2));
            d.Check(d.WaitFor([&] { return all->isChecked(); }), "the toolpath list's All shows every toolpath");
        }
    if (!d.Menu(kSaveToolpaths))
        return;
    FormWindow* form = nullptr;
    if (!d.Check(d.WaitFor([&] {
            form = d.Form(Toolbox::Toolpaths);
            return form && form->Control(mcToolpathSaver::IdSave);
        }),
                 "the save toolpaths form shows", true))
        return;
    if (!d.Choose(form, mcToolpathSaver::IdPostList, QStringLiteral("Calvora RS-274 (mm)")))
        return;
    if (auto* every = qobject_cast<QAbstractButton*>(d.Field(form, ToolpathSaveForm::IdVisibleToolpaths));
        every && !every->isChecked())
        d.Click(form, ToolpathSaveForm::IdVisibleToolpaths);
    d.WithModal([&](QWidget* modal) { return d.AnswerFile(modal, file, folder, offered); },
                [&] { d.Click(form, mcToolpathSaver::IdSave); });
    d.Check(d.WaitFor([&] { return fs::exists(file) && fs::file_size(file) > 0; }), "the G-code file is written");
    d.Click(form, ToolpathSaveForm::IdClose);
    CheckMachineFile(d, file, carving);
}

void Drive(Driver& d, const fs::path& out)
{
    const fs::path jobFile = out / "whole-job.kjb3d";

    d.Step("start", [&] {
        d.Check(d.WaitFor([&] { return d.Window() && d.Window()->isVisible(); }), "the main window shows", true);
        d.Window()->resize(1600, 1000); // the whole screen, as a user sizes it for a job
        d.Check(d.Job() == nullptr, "no job is open at the start");
    });

    d.Step("new-job", [&] {
        if (!d.Menu(kNewJob))
            return;
        FormWindow* form = nullptr;
        d.Check(d.WaitFor([&] { return (form = d.Form(Toolbox::StartPage)) != nullptr; }),
                "the job setup form shows on the start page", true);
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
        d.Check(d.WaitFor([&] { return d.Panel(Toolbox::StartPage) == nullptr; }), "the start page goes");
        d.Check(d.WaitFor([&] { return d.Panel(Toolbox::Drawing) && !d.Form(Toolbox::Drawing); }),
                "the drawing toolbox shows its commands", true);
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

    Carving carving;
    d.Step("text", [&] {
        using F = uiTextAutoLayoutForm;
        if (!d.ToolboxItem(Toolbox::Drawing, kText))
            return;
        FormWindow* form = nullptr;
        if (!d.Check(d.WaitFor([&] {
                form = d.Form(Toolbox::Drawing);
                return form && form->Control(F::TextEdit);
            }),
                     "the text form shows", true))
            return;
        d.Type(form, F::TextEdit, "CNC");
        d.Type(form, F::HeightField, "30");
        d.Check(d.Caption(form, F::CreateButton) == QStringLiteral("Create") &&
                    d.Field(form, F::CreateButton)->isEnabled(),
                "the text form's Create is ready with a text and a height");
        // A click in the view with nothing selected places the text there, at its anchor.
        const size_t before = d.VectorCount();
        d.ClickAt(40, 150);
        KorvaneCadDoc* job = d.Job();
        if (!d.Check(d.WaitFor([&] { return d.VectorCount() == before + 1; }), "clicking in the view places the text",
                     true))
            return;
        // Where the pixel clicked is: within half a millimetre at this zoom.
        d.Check(std::fabs(d.Caption(form, F::AnchorX).toDouble() - 40) < 0.5 &&
                    std::fabs(d.Caption(form, F::AnchorY).toDouble() - 150) < 0.5,
                "the form shows the anchor clicked: " + d.Caption(form, F::AnchorX).toStdString() + ", " +
                    d.Caption(form, F::AnchorY).toStdString());
        // Create now remakes the text just placed: still one text.
        d.Click(form, F::CreateButton);
        d.Check(d.WaitFor([&] { return job->GetSelection().GetCount() == 1; }) && d.VectorCount() == before + 1,
                "Create remakes the text placed, not a second one");
        auto* text = dynamic_cast<txtBlock*>(job->GetSelection().GetHead());
        if (!d.Check(text != nullptr, "the text is made and selected", true))
            return;
        carving.outline = text->GetExtents();
        const geBox2& box = carving.outline;
        d.Check(!box.isUnset() && box.max.y - box.min.y > 28 && box.max.y - box.min.y < 33 && box.min.x > 30 &&
                    box.min.x < 50 && box.max.x < 300 && box.max.y < 200,
                "the text's letters stand at the anchor, 30 mm high, on the material: " + std::to_string(box.min.x) +
                    ", " + std::to_string(box.min.y) + " to " + std::to_string(box.max.x) + ", " +
                    std::to_string(box.max.y));
        d.Click(form, F::CloseButton);
        d.Check(d.WaitFor([&] { return d.Form(Toolbox::Drawing) == nullptr; }), "the text form closes");
        // The letters are drawn: inside their outline the view shows other colours than the sheet.
        job->GetSelection().Clear();
        QTest::qWait(50);
        const QImage view = d.View()->viewport()->grab().toImage();
        const QPoint a = d.At(box.min.x, box.max.y), b = d.At(box.max.x, box.min.y);
        const QRgb sheet = view.pixel(d.At(box.max.x + 5, box.min.y - 5));
        int inked = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                inked += view.valid(x, y) && view.pixel(x, y) != sheet;
        d.Check(inked > 50, "the view shows the text (" + std::to_string(inked) + " pixels drawn)");
    });

    d.Step("profile", [&] {
        using F = uiProfileMachineForm;
        d.ClickAt(20, 70); // on the rectangle's left side
        KorvaneCadDoc* job = d.Job();
        if (!d.Check(d.WaitFor([&] { return job->GetSelection().GetCount() == 1; }),
                     "clicking the rectangle selects it", true))
            return;
        if (!d.Menu(kToolpathsToolbox) || !d.Check(d.WaitFor([&] { return d.Panel(Toolbox::Toolpaths) != nullptr; }),
                                                   "the toolpath toolbox shows", true))
            return;
        if (!d.ToolboxItem(Toolbox::Toolpaths, kProfile))
            return;
        FormWindow* form = nullptr;
        if (!d.Check(d.WaitFor([&] { return (form = d.Form(Toolbox::Toolpaths)) != nullptr; }),
                     "the profile form shows", true))
            return;
        d.WithModal([&](QWidget* modal) { return d.AnswerTool(modal, QStringLiteral("End Mill (6 mm)")); },
                    [&] { d.Click(form, F::SelectTool); });
        d.Check(d.Caption(form, F::ToolText).contains(QStringLiteral("End Mill (6 mm)")),
                "the form names the starter tool picked");
        d.Type(form, F::CutDepth, "18");
        d.Click(form, F::SideOutside);
        d.WithModal(
            [&](QWidget* modal) {
                FormWindow* passes = Driver::ModalForm(modal);
                if (!passes)
                    return false;
                d.Type(passes, uiPassDepthDialog::EvenCount, "3");
                d.Click(passes, uiPassDepthDialog::ApplyEven);
                d.Click(passes, uiPassDepthDialog::Ok);
                return true;
            },
            [&] { d.Click(form, F::EditPasses); });
        d.Check(d.Caption(form, F::PassCount) == QStringLiteral("3"), "the form counts 3 passes");
        // The plain layout, with the tabs on the form itself.
        if (auto* advanced = qobject_cast<QAbstractButton*>(d.Field(form, F::AdvancedLayout));
            advanced && advanced->isChecked()) {
            d.Click(form, F::AdvancedLayout);
            if (!d.Check(d.WaitFor([&] {
                    form = d.Form(Toolbox::Toolpaths);
                    return form && form->Control(F::UseTabs);
                }),
                         "the profile form shows its plain layout", true))
                return;
        }
        if (auto* tabs = qobject_cast<QAbstractButton*>(d.Field(form, F::UseTabs)); tabs && !tabs->isChecked())
            d.Click(form, F::UseTabs);
        d.Type(form, F::TabThickness, "3");
        d.Click(form, F::EditTabs);
        FormWindow* tabForm = nullptr;
        if (!d.Check(d.WaitFor([&] {
                tabForm = d.Form(Toolbox::Toolpaths);
                return tabForm && tabForm->Control(uiTabForm::AddTabs);
            }),
                     "the tabs form shows", true))
            return;
        d.Click(tabForm, uiTabForm::ByNumber);
        d.Type(tabForm, uiTabForm::Number, "4");
        d.Click(tabForm, uiTabForm::AddTabs);
        d.Click(tabForm, uiTabForm::CloseButton);
        if (!d.Check(d.WaitFor([&] {
                form = d.Form(Toolbox::Toolpaths);
                return form && form->Control(F::CalculateButton);
            }),
                     "the profile form comes back", true))
            return;
        d.Click(form, F::CalculateButton);
        d.Check(d.WaitFor([&] { return d.ToolpathCount() == 1; }, 30000), "Calculate makes the profile", true);
        d.Check(d.WaitFor([&] { return d.ToolpathList().size() == 1; }), "the toolpath list shows the profile");
        d.BackTo2dView();
    });

    d.Step("pocket", [&] {
        using F = uiPocketMachineForm;
        d.ClickAt(225, 140); // on the circle's outline, at its top
        KorvaneCadDoc* job = d.Job();
        if (!d.Check(d.WaitFor([&] { return job->GetSelection().GetCount() == 1; }), "clicking the circle selects it",
                     true))
            return;
        if (!d.ToolboxItem(Toolbox::Toolpaths, kPocket))
            return;
        FormWindow* form = nullptr;
        if (!d.Check(d.WaitFor([&] {
                form = d.Form(Toolbox::Toolpaths);
                return form && form->Control(F::StrategyOffset);
            }),
                     "the pocket form shows", true))
            return;
        d.Check(d.Caption(form, F::CalculateButton) == QStringLiteral("Calculate"), "the pocket form's Calculate");
        d.WithModal([&](QWidget* modal) { return d.AnswerTool(modal, QStringLiteral("End Mill (6 mm)")); },
                    [&] { d.Click(form, F::SelectTool); });
        d.Type(form, F::CutDepth, "6");
        d.Click(form, F::CalculateButton);
        d.Check(d.WaitFor([&] { return d.ToolpathCount() == 2; }, 30000), "Calculate makes the pocket", true);
        d.Check(d.WaitFor([&] { return d.ToolpathList().size() == 2; }), "the toolpath list shows the pocket");
        d.BackTo2dView();
    });

    d.Step("v-carve", [&] {
        using F = uiChamfrelForm;
        // A box dragged round the text selects it.
        const geBox2& box = carving.outline;
        d.Drag(box.min.x - 5, box.min.y - 5, box.max.x + 5, box.max.y + 5);
        KorvaneCadDoc* job = d.Job();
        if (!d.Check(d.WaitFor([&] {
                return job->GetSelection().GetCount() == 1 &&
                       dynamic_cast<txtBlock*>(job->GetSelection().GetHead()) != nullptr;
            }),
                     "a box round the text selects it", true))
            return;
        if (!d.ToolboxItem(Toolbox::Toolpaths, kVCarve))
            return;
        FormWindow* form = nullptr;
        if (!d.Check(d.WaitFor([&] {
                form = d.Form(Toolbox::Toolpaths);
                return form && form->Control(F::FlatBottom);
            }),
                     "the V-carving form shows", true))
            return;
        d.Check(d.Caption(form, F::CalculateButton) == QStringLiteral("Calculate") &&
                    !d.Field(form, F::CalculateButton)->isEnabled(),
                "the V-carving form's Calculate waits for a tool");
        d.WithModal([&](QWidget* modal) { return d.AnswerTool(modal, QStringLiteral("V-Bit (90 deg 12 mm)")); },
                    [&] { d.Click(form, F::SelectTool); });
        d.Check(d.Caption(form, F::ToolText).contains(QStringLiteral("V-Bit (90 deg 12 mm)")),
                "the form names the V-bit picked");
        // The flat depth as it comes: no flat bottom, the depth field not in use.
        auto* flat = qobject_cast<QAbstractButton*>(d.Field(form, F::FlatBottom));
        d.Check(flat && !flat->isChecked() && !d.Field(form, F::FlatDepth)->isEnabled(),
                "the V-carving starts without a flat bottom");
        carving.name = d.Caption(form, F::ToolpathName).toStdString();
        d.Click(form, F::CalculateButton);
        d.Check(d.WaitFor([&] { return d.ToolpathCount() == 3; }, 30000), "Calculate makes the V-carving", true);
        d.Check(d.WaitFor([&] {
            return d.ToolpathList().size() == 3 && d.ToolpathList().back().toStdString() == carving.name;
        }),
                "the toolpath list shows the V-carving \"" + carving.name +
                    "\": " + d.ToolpathList().join(", ").toStdString());
        d.BackTo2dView();
    });

    d.Step("simulate", [&] {
        using F = CSimulationForm;
        if (!d.Menu(kSimulate))
            return;
        FormWindow* form = nullptr;
        if (!d.Check(d.WaitFor([&] {
                form = d.Form(Toolbox::Toolpaths);
                return form && form->Control(F::SimulateAll);
            }),
                     "the simulation form shows", true))
            return;
        if (auto* animate = qobject_cast<QAbstractButton*>(d.Field(form, F::Animate)); animate && animate->isChecked())
            d.Click(form, F::Animate);
        d.Click(form, F::SimulateAll);
        d.Check(d.WaitFor([&] { return !IsWorking(); }, 60000), "the simulation ends");
        d.Click(form, F::Close);
    });

    d.Step("save-gcode", [&] { SaveMachineFile(d, out / "first.nc", carving); });

    size_t vectorsSaved = 0;
    QStringList toolpathsSaved;
    d.Step("save-job", [&] {
        vectorsSaved = d.VectorCount();
        toolpathsSaved = d.ToolpathList();
        d.Check(toolpathsSaved.size() == 3, "the toolpath list holds the job's toolpaths");
        // The new job's name, in the folder the G-code went to.
        d.WithModal([&](QWidget* modal) { return d.AnswerFile(modal, jobFile, out, QStringLiteral("New job.kjb3d")); },
                    [&] { d.Menu(kSaveJob); });
        d.Check(d.WaitFor([&] { return fs::exists(jobFile) && fs::file_size(jobFile) > 0; }), "the job is saved", true);
    });

    d.Step("close", [&] {
        d.Menu(kCloseJob);
        d.Check(d.WaitFor([&] { return d.Job() == nullptr; }), "the job closes", true);
    });

    d.Step("reopen", [&] {
        d.WithModal([&](QWidget* modal) { return d.AnswerFile(modal, jobFile, out); }, [&] { d.Menu(kOpenJob); });
        d.Check(d.WaitFor([&] { return d.Job() != nullptr && d.View() != nullptr; }), "the job opens again", true);
        d.Check(d.VectorCount() == vectorsSaved, "the reopened job holds the vectors saved (" +
                                                     std::to_string(d.VectorCount()) + " of " +
                                                     std::to_string(vectorsSaved) + ")");
        d.Menu(kToolpathsToolbox);
        d.Check(d.WaitFor([&] { return d.ToolpathList() == toolpathsSaved; }),
                "the reopened job lists its toolpaths: " + d.ToolpathList().join(", ").toStdString());
        // The list's check boxes tell the reopened job's state: All as the toolpaths are shown,
        // the previews' box as their layer is.
        const mcToolpathManager& manager = mcToolpathManager::Get();
        for (QAbstractButton* box : d.Window()->findChildren<QAbstractButton*>()) {
            auto* check = qobject_cast<QCheckBox*>(box);
            if (!check || !check->isVisible())
                continue;
            if (check->text() == QStringLiteral("All"))
                d.Check(check->checkState() == (manager.CountVisible() == manager.GetCount() ? Qt::Checked
                                                : manager.CountVisible() == 0                ? Qt::Unchecked
                                                                                             : Qt::PartiallyChecked),
                        "the toolpath list's All tells whether every toolpath shows");
            if (check->text() == QStringLiteral("2D previews"))
                d.Check(check->checkState() != Qt::PartiallyChecked, "the previews' box tells whether they show");
        }
    });

    d.Step("select-circle", [&] {
        d.ClickAt(225, 140); // on the circle's outline, at its top
        KorvaneCadDoc* job = d.Job();
        d.Check(job && d.WaitFor([&] { return job->GetSelection().GetCount() == 1; }),
                "clicking the circle selects it");
    });

    d.Step("recalculate", [&] {
        QString said;
        d.WithModal([&](QWidget* modal) { return Driver::AnswerBox(modal, said); }, [&] { d.Menu(kRecalculateAll); });
        d.Check(said == QString::fromStdString(LoadStringId(KorvaneAppCommands::kTextAllRecalculated)),
                "recalculating says so: " + said.toStdString());
        d.Check(d.ToolpathCount() == 3, "the toolpaths are still there");
    });

    d.Step("save-gcode-again", [&] {
        // The same name in a folder of its own: the post writes the file's name into its header.
        fs::create_directories(out / "again");
        // The dialog offers the job's name in the job's folder, ready to save.
        SaveMachineFile(d, out / "again" / "first.nc", carving, out, QStringLiteral("whole-job.nc"));
        std::ifstream first(out / "first.nc", std::ios::binary), again(out / "again" / "first.nc", std::ios::binary);
        const std::string a{std::istreambuf_iterator<char>(first), {}}, b{std::istreambuf_iterator<char>(again), {}};
        d.Check(!a.empty() && a == b, "the G-code after reopening and recalculating is byte for byte the first");
    });

    d.Step("exit", [&] {
        // Recalculating changed the job: the save question comes, and No leaves the file as saved.
        QString asked;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !asked.isEmpty())
                return;
            asked = box->text();
            std::fprintf(stderr, "  exit asks: %s\n", asked.toStdString().c_str());
            if (QAbstractButton* no = box->button(QMessageBox::No))
                QTest::mouseClick(no, Qt::LeftButton);
        });
        poll.start();
        d.Menu(kExit);
        d.WaitFor([] { return false; }, 3000); // the program ends meanwhile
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
        // A step that hangs (a window that never answers) ends the run with a picture of every
        // window shown, well inside the suite's time-out. The run takes about 20 s; on a machine
        // loaded many times over its steps have taken five times as long, which is not a hang.
        QTimer::singleShot(150000, [&] {
            std::fprintf(stderr, "  FAILED: the steps hung; pictures of the windows shown are hung-*.png\n");
            int n = 0;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->isVisible())
                    top->grab().save(QString::fromStdString((out / ("hung-" + std::to_string(++n) + ".png")).string()));
            std::fflush(stderr);
            std::_Exit(4);
        });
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
