#include "app/qt/QtMainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/CommandRouter.h"
#include "app/qt/ChildFrame.h"
#include "app/qt/DialogUnits.h"
#include "app/qt/QtMenuData.h"
#include "app/qt/QtStandInView.h"
#include "app/qt/uiKorvaneDockingPaneTheme.h"
#include "app/qt/utMainWndPlacement.h"
#include "app/uiKorvaneInfoTaskPanelPaintManager.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/utStringTable.h"

namespace {

// The document area's background (bitmap 224): a quiet gradient with the program's mark, drawn
// here in place of a picture resource.
QImage Background()
{
    QImage image(512, 384, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, image.height());
    gradient.setColorAt(0, QColor(236, 240, 245));
    gradient.setColorAt(1, QColor(200, 210, 222));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(170, 182, 198));
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Calvora"));
    return image;
}

// One theme for every pane of the program, kept until the application ends: a widget does not own
// its style, and panes may outlive the window that made them until Qt deletes them.
uiKorvaneDockingPaneTheme& DockingPaneTheme()
{
    static QPointer<uiKorvaneDockingPaneTheme> theme;
    if (!theme) {
        theme = new uiKorvaneDockingPaneTheme;
        theme->setParent(QCoreApplication::instance());
    }
    return *theme;
}

QDockWidget::DockWidgetFeatures Features(const MainFramePaneOptions& options)
{
    QDockWidget::DockWidgetFeatures features = QDockWidget::DockWidgetMovable;
    if (options.closable)
        features |= QDockWidget::DockWidgetClosable;
    if (options.floatable)
        features |= QDockWidget::DockWidgetFloatable;
    return features;
}

} // namespace

QtMainWindow::QtMainWindow(CommandRouter& router, QWidget* parent) : QMainWindow(parent), m_router(router)
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QString::fromStdString(GetProductName()));
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
    // The size of a first start; a stored placement replaces it.
    resize(1280, 800);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("DocumentArea"));
    m_mdi->setViewMode(QMdiArea::TabbedView);
    m_mdi->setTabsClosable(false);
    m_mdi->setTabsMovable(true);
    m_mdi->setBackground(QBrush(Background()));
    // The tabs in their views' colours.
    m_tabStyle = new ChildFrameTabStyle();
    m_tabStyle->setParent(this);
    m_titleFollowsViews = connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { UpdateTitle(); });
    setCentralWidget(m_mdi);

    // Status bar: part 0 the messages, parts 1 and 2 sized by the texts of their indicators.
    QStatusBar* bar = statusBar();
    m_message = new QtStatusMessage(bar);
    m_message->setObjectName(QStringLiteral("StatusPart0"));
    bar->addWidget(m_message, 1);
    for (int i = 1; i < 3; ++i) {
        m_status[i] = new QLabel(QStringLiteral(" "), bar);
        m_status[i]->setObjectName(QStringLiteral("StatusPart%1").arg(i));
        std::string sizing;
        if (!LookupString(i == 1 ? 104 : 141, sizing) || sizing.empty())
            sizing = "X:9999.9999 Y:9999.9999 Z:9999.9999";
        m_status[i]->setMinimumWidth(m_status[i]->fontMetrics().horizontalAdvance(QString::fromStdString(sizing)));
        m_status[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addPermanentWidget(m_status[i]);
    }
}

QtMainWindow::~QtMainWindow()
{
    // The area's views close after this window's own part is gone: their activations no longer
    // reach its title.
    disconnect(m_titleFollowsViews);
}

QString QtMainWindow::CommandText(int command) const
{
    auto found = m_actions.find(command);
    return found == m_actions.end() ? QString()
                                    : QString::fromStdString(PlainCommandText(found->second->text().toStdString()));
}

QAction* QtMainWindow::Action(int command)
{
    auto found = m_actions.find(command);
    if (found != m_actions.end())
        return found->second;
    // Its text until a menu item names it: the command's own text of the table (what a toolbox or
    // toolbar button outside the menus shows as its tooltip), else its number.
    std::string text;
    auto* action = new QAction(
        LookupString(unsigned(command), text) ? QString::fromStdString(text) : QString::number(command), this);
    action->setObjectName(QString::number(command));
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { m_router.Execute(command); });
    addAction(action); // so that its shortcut works with the menus closed
    m_actions[command] = action;
    return action;
}

bool QtMainWindow::BuildCommandBars(int menuId, int toolbarId, const std::vector<std::string>& machines,
                                    int machineMenuTextId)
{
    const std::optional<std::vector<QtMenuEntry>> menu = LoadMenuResource(menuId);
    if (!menu)
        return false;
    QMenuBar* bar = menuBar();
    bar->clear();
    FillMenuBar(
        *bar, *menu, [this](int command) { return Action(command); },
        [&](QMenuBar& into) {
            if (machines.size() <= 1)
                return;
            QMenu* list = into.addMenu(QString::fromStdString(MenuText(machineMenuTextId)));
            for (size_t i = 0; i < machines.size() && i <= size_t(kMachineMenuLast - kMachineMenuFirst); ++i) {
                QAction* action = Action(kMachineMenuFirst + int(i));
                action->setText(QString::fromStdString(machines[i]));
                list->addAction(action);
            }
        });
    // Each menu asks for its items' states as it opens.
    for (QMenu* popup : bar->findChildren<QMenu*>())
        connect(popup, &QMenu::aboutToShow, this, [this, popup] {
            for (QAction* action : popup->actions())
                if (action->data().isValid())
                    RefreshAction(action->data().toInt(), *action);
        });

    if (!m_toolbar) {
        m_toolbar = addToolBar(QStringLiteral("Standard"));
        m_toolbar->setObjectName(QStringLiteral("Toolbar%1").arg(toolbarId));
        m_toolbar->setMovable(false);
        m_toolbar->setIconSize(QSize(24, 24));
    }
    m_toolbar->clear();
    m_toolbarButtons.clear();
    if (const std::optional<std::vector<QtToolbarButton>> buttons = LoadToolbarResource(toolbarId)) {
        for (const QtToolbarButton& button : *buttons) {
            if (button.command == 0) {
                m_toolbar->addSeparator();
                continue;
            }
            // The button has its own action, so that hiding the button leaves the menu item.
            QAction* command = Action(button.command);
            // Without a drawing that renders the button shows its text.
            command->setIcon(CommandIcon(button.icon));
            auto* proxy = new QAction(command->icon(), command->text(), m_toolbar);
            proxy->setObjectName(QStringLiteral("Button%1").arg(button.command));
            const int id = button.command;
            connect(proxy, &QAction::triggered, this, [this, id] { m_router.Execute(id); });
            proxy->setVisible(!m_hiddenButtons.count(id));
            m_toolbar->addAction(proxy);
            m_toolbarButtons[id] = proxy;
        }
    }
    RefreshCommandStates();
    return true;
}

void QtMainWindow::RefreshAction(int command, QAction& action)
{
    const CmdUI ui = m_router.QueryState(command);
    action.setEnabled(ui.IsEnabled());
    if (ui.GetCheck() != 0 || action.isCheckable()) {
        action.setCheckable(true);
        action.setChecked(ui.GetCheck() != 0);
    }
    if (ui.GetText()) {
        // A state text may carry its shortcut after a tab, as menu texts do.
        const QString text = QString::fromStdString(*ui.GetText());
        action.setText(text.left(text.indexOf('\t')));
    }
}

void QtMainWindow::RefreshCommandStates()
{
    for (auto& [command, action] : m_actions) {
        RefreshAction(command, *action);
        auto button = m_toolbarButtons.find(command);
        if (button != m_toolbarButtons.end()) {
            button->second->setEnabled(action->isEnabled());
            button->second->setToolTip(QString::fromStdString(PlainCommandText(action->text().toStdString())));
        }
    }
}

QDockWidget* QtMainWindow::Pane(int pane) const
{
    auto found = m_docks.find(pane);
    return found == m_docks.end() ? nullptr : found->second;
}

QWidget* QtMainWindow::StatusPart(int part) const
{
    if (part == 0)
        return m_message;
    return part > 0 && part < 3 ? m_status[part] : nullptr;
}

std::string QtMainWindow::StatusText(int part) const
{
    if (part == 0)
        return m_message->Text().toStdString();
    return part > 0 && part < 3 ? m_status[part]->text().toStdString() : std::string();
}

bool QtMainWindow::IsToolbarButtonShown(int command) const
{
    auto found = m_toolbarButtons.find(command);
    return found != m_toolbarButtons.end() && found->second->isVisible();
}

std::vector<int> QtMainWindow::ToolbarCommands() const
{
    std::vector<int> commands;
    if (m_toolbar)
        for (QAction* action : m_toolbar->actions())
            for (const auto& [command, button] : m_toolbarButtons)
                if (button == action)
                    commands.push_back(command);
    return commands;
}

void QtMainWindow::CustomiseToolbar(const std::function<void(int command, bool hidden)>& setHidden)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("CustomiseToolbar"));
    dialog.setWindowTitle(QStringLiteral("Customize"));
    auto* list = new QListWidget(&dialog);
    for (int command : ToolbarCommands()) {
        QAction* action = m_toolbarButtons.at(command);
        auto* item = new QListWidgetItem(action->icon(), Action(command)->text(), list);
        item->setData(Qt::UserRole, command);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_hiddenButtons.count(command) ? Qt::Unchecked : Qt::Checked);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Toolbar buttons shown:"), &dialog));
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (int i = 0; i < list->count(); ++i)
        setHidden(list->item(i)->data(Qt::UserRole).toInt(), list->item(i)->checkState() == Qt::Unchecked);
}

// -- The window itself.

WindowHandle QtMainWindow::GetHandle() const { return ToHandle(const_cast<QtMainWindow*>(this)); }

void QtMainWindow::EnableWindow(WindowHandle window, bool enable)
{
    if (QWidget* widget = FromHandle(window))
        widget->setEnabled(enable);
}

void QtMainWindow::ShowWindow()
{
    show();
    repaint();
}

void QtMainWindow::ShowWindowPlaced(int showCommand)
{
    utMainWndPlacement::RestoreMainWindowPlacement(*this, showCommand);
    repaint();
}

void QtMainWindow::SetWindowTitle(const std::string& title)
{
    m_title = title;
    UpdateTitle();
}

void QtMainWindow::UpdateTitle()
{
    const std::optional<std::string> job = jobTitle ? jobTitle() : std::nullopt;
    const std::string stored = m_title.empty() ? GetProductName() : m_title;
    setWindowTitle(QString::fromStdString(job && !job->empty() ? *job + " - " + stored : stored));
}

void QtMainWindow::SetWindowIcon(int iconId)
{
    // A resource library registered over the program's resources may bring its own picture.
    const QString file = QStringLiteral(":/icons/%1.png").arg(iconId);
    if (QFile::exists(file)) {
        setWindowIcon(QIcon(file));
        return;
    }
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(138, 168, 228));
    painter.setPen(QPen(QColor(40, 60, 110), 2));
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    painter.setPen(QColor(255, 255, 255));
    QFont font = painter.font();
    font.setPixelSize(20);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("C"));
    painter.end();
    setWindowIcon(QIcon(pixmap));
}

bool QtMainWindow::IsMinimised() const { return isMinimized(); }

void QtMainWindow::RestoreFromMinimised() { showNormal(); }

void QtMainWindow::RequestClose() { close(); }

void QtMainWindow::DestroyWindow()
{
    hide();
    QApplication::quit();
}

// Qt measures in pixels of 96 per inch and scales them by the screen's device pixel ratio itself.
int QtMainWindow::GetResolutionX() const { return 96; }
int QtMainWindow::GetResolutionY() const { return 96; }
int QtMainWindow::GetDialogBaseUnitX() const { return DialogFontBaseUnits(font()).x; }

int QtMainWindow::GetPaneWidthForForm(int dialogUnits) const
{
    if (dialogUnits <= 0)
        return 0;
    const DialogBaseUnits units = DialogFontBaseUnits(font());
    const int form = DialogUnitsToPixels({0, 0, dialogUnits, 0}, units.x, units.y).Width();
    // The panel's room beside a form (its margins and the scroll bar), inside the pane's frame.
    const int frame = DockingPaneTheme().pixelMetric(QStyle::PM_DockWidgetFrameWidth);
    return form + uiKorvaneInfoTaskPanelPaintManager::kScrollBarRoom + 2 * frame;
}

// -- Docking panes.

bool QtMainWindow::CreatePane(const MainFramePaneSpec& spec)
{
    if (m_docks.count(spec.id))
        return false;
    const std::string caption = paneCaption ? paneCaption(spec.id) : std::to_string(spec.id);
    auto* dock = new QDockWidget(QString::fromStdString(caption), this);
    dock->setObjectName(QString::number(spec.id));
    dock->setStyle(&DockingPaneTheme());
    if (spec.minWidth > 0)
        dock->setMinimumWidth(spec.minWidth);
    if (spec.minHeight > 0)
        dock->setMinimumHeight(spec.minHeight);
    if (spec.maxWidth > 0 || spec.maxHeight > 0)
        dock->setMaximumSize(spec.maxWidth > 0 ? spec.maxWidth : QWIDGETSIZE_MAX,
                             spec.maxHeight > 0 ? spec.maxHeight : QWIDGETSIZE_MAX);
    dock->setWidget(new QWidget(dock)); // the content comes when the pane first shows
    m_docks[spec.id] = dock;
    SetPaneOptions(spec.id, spec.options);
    QDockWidget* below = spec.place == MainFramePaneSpec::Place::Below ? Pane(spec.below) : nullptr;
    if (below)
        splitDockWidget(below, dock, Qt::Vertical);
    else
        addDockWidget(spec.place == MainFramePaneSpec::Place::Right ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea,
                      dock);
    if (spec.width > 0)
        resizeDocks({dock}, {spec.width}, Qt::Horizontal);
    const int id = spec.id;
    connect(dock, &QDockWidget::visibilityChanged, this, [this, id](bool visible) {
        if (visible)
            FillPane(id);
    });
    return true;
}

void QtMainWindow::FillPane(int pane)
{
    if (!m_filled.insert(pane).second)
        return;
    if (onPaneFirstShown)
        onPaneFirstShown(pane);
    if (QWidget* content = paneContent ? paneContent(pane) : nullptr)
        m_docks[pane]->setWidget(content);
}

void QtMainWindow::AttachPane(int pane, int toPane)
{
    QDockWidget* dock = Pane(pane);
    QDockWidget* to = Pane(toPane);
    if (dock && to)
        tabifyDockWidget(to, dock);
}

void QtMainWindow::ShowPane(int pane)
{
    if (QDockWidget* dock = Pane(pane)) {
        m_closed.erase(pane);
        dock->show();
    }
}

void QtMainWindow::HidePane(int pane)
{
    if (QDockWidget* dock = Pane(pane))
        dock->hide();
}

void QtMainWindow::ClosePane(int pane)
{
    if (QDockWidget* dock = Pane(pane)) {
        m_closed.insert(pane);
        dock->hide();
    }
}

void QtMainWindow::ActivatePane(int pane)
{
    if (QDockWidget* dock = Pane(pane)) {
        m_closed.erase(pane);
        dock->show();
        dock->raise();
    }
}

bool QtMainWindow::IsPaneClosed(int pane) const { return !Pane(pane) || m_closed.count(pane); }

bool QtMainWindow::IsPaneHidden(int pane) const
{
    QDockWidget* dock = Pane(pane);
    return dock && !m_closed.count(pane) && dock->isHidden();
}

bool QtMainWindow::IsPaneFloating(int pane) const
{
    QDockWidget* dock = Pane(pane);
    return dock && dock->isFloating();
}

void QtMainWindow::SetPaneOptions(int pane, const MainFramePaneOptions& options)
{
    QDockWidget* dock = Pane(pane);
    if (!dock)
        return;
    dock->setFeatures(Features(options));
    if (options.caption) {
        if (QWidget* blank = dock->titleBarWidget()) {
            dock->setTitleBarWidget(nullptr);
            blank->deleteLater();
        }
    } else if (!dock->titleBarWidget()) {
        // An empty title bar: a widget of no size, laid out so that its size hint is valid.
        auto* blank = new QWidget(dock);
        auto* layout = new QHBoxLayout(blank);
        layout->setContentsMargins(0, 0, 0, 0);
        dock->setTitleBarWidget(blank);
    }
}

std::vector<uint8_t> QtMainWindow::SavePaneLayout() const
{
    const QByteArray state = saveState();
    return std::vector<uint8_t>(state.begin(), state.end());
}

bool QtMainWindow::RestorePaneLayout(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return false;
    const QByteArray state(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    if (!restoreState(state))
        return false;
    // What the layout hid counts as closed, as the frame had it when it was saved.
    m_closed.clear();
    for (auto& [id, dock] : m_docks)
        if (dock->isHidden())
            m_closed.insert(id);
    return true;
}

// -- Enabling and focus.

void QtMainWindow::EnablePanes(bool enable)
{
    menuBar()->setEnabled(enable);
    if (m_toolbar)
        m_toolbar->setEnabled(enable);
    for (auto& [id, dock] : m_docks)
        dock->setEnabled(enable);
    m_mdi->setEnabled(enable);
}

// The pane as a whole: while busy the panes are disabled, and a pane enabled alone must be
// reachable through its dock.
void QtMainWindow::EnablePane(int pane, bool enable)
{
    if (QDockWidget* dock = Pane(pane))
        dock->setEnabled(enable);
}

void QtMainWindow::KeepFocus() { m_keptFocus = QApplication::focusWidget(); }

void QtMainWindow::RestoreKeptFocus()
{
    if (m_keptFocus)
        m_keptFocus->setFocus(Qt::OtherFocusReason);
    m_keptFocus = nullptr;
}

void QtMainWindow::FocusActiveView()
{
    if (QMdiSubWindow* active = m_mdi->activeSubWindow())
        if (QWidget* view = active->widget())
            view->setFocus(Qt::OtherFocusReason);
}

// -- The status bar.

QtStatusMessage::QtStatusMessage(QWidget* parent) : QWidget(parent), m_text(QStringLiteral(" "))
{
    // The message part takes the room left; its text never resizes the bar.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_laidOut.setText(m_text);
    m_laidOut.setTextFormat(Qt::PlainText);
}

QSize QtStatusMessage::sizeHint() const { return {0, fontMetrics().height()}; }

QSize QtStatusMessage::minimumSizeHint() const { return sizeHint(); }

void QtStatusMessage::SetText(const QString& text, int width)
{
    // The progress window rewrites the message at every step it moves, mostly only its
    // percentage: a change repaints only from where the old and the new text part to the end of
    // the longer one, and asks the bar for no new layout.
    if (text == m_text)
        return;
    qsizetype same = 0;
    while (same < text.size() && same < m_text.size() && text[same] == m_text[same])
        ++same;
    // The shared start's width from the glyphs' advances (kept by the font, no shaping); three
    // pixels to spare for the kerning at its end.
    const QFontMetrics metrics = fontMetrics();
    int from = 0;
    for (qsizetype i = 0; i < same; ++i)
        from += metrics.horizontalAdvance(text[i]);
    from = std::max(0, from - 3);
    m_text = text;
    m_laidOut.setText(text);
    if (width < 0)
        width = metrics.horizontalAdvance(text);
    const int to = std::max(m_width, width) + 2;
    if (to > from)
        update(QRect(from, 0, to - from, height()));
    m_width = width;
}

void QtStatusMessage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawStaticText(QPoint(0, (height() - fontMetrics().height()) / 2), m_laidOut);
}

void QtMainWindow::SetStatusText(int part, const std::string& text)
{
    if (part == 0)
        m_message->SetText(QString::fromStdString(text));
    else if (part > 0 && part < 3)
        m_status[part]->setText(QString::fromStdString(text));
}

void QtMainWindow::SetStatusMessage(const QString& text, int width) { m_message->SetText(text, width); }

void QtMainWindow::ShowStatusBar(bool show) { statusBar()->setVisible(show); }

// -- Command bars.

void QtMainWindow::SetToolbarButtonHidden(int command, bool hidden)
{
    if (hidden)
        m_hiddenButtons.insert(command);
    else
        m_hiddenButtons.erase(command);
    auto button = m_toolbarButtons.find(command);
    if (button != m_toolbarButtons.end())
        button->second->setVisible(!hidden);
}

// -- The tabbed area.

QMdiSubWindow* QtMainWindow::View(int view) const
{
    auto found = m_views.find(view);
    return found == m_views.end() ? nullptr : found->second.data();
}

ChildFrame* QtMainWindow::Frame(int view) const { return qobject_cast<ChildFrame*>(View(view)); }

int QtMainWindow::CreateView(MainFrameViewKind kind, const std::string& title)
{
    QWidget* content = viewContent ? viewContent(kind) : nullptr;
    if (!content)
        content = new QtStandInView(
            kind == MainFrameViewKind::View2d ? QtStandInView::Kind::View2d : QtStandInView::Kind::View3d, 0, 0);
    auto* frame = new ChildFrame(
        kind, content, [this] { return jobTitle ? jobTitle() : std::nullopt; }, m_mdi);
    m_mdi->addSubWindow(frame);
    ChildFrameTabStyle::Apply(*m_mdi, *m_tabStyle);
    frame->SetFrameTitle(title);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    const int id = m_nextView++;
    m_views[id] = frame;
    // A new view on top of the area shows maximized.
    frame->ActivateFrame();
    UpdateTitle();
    return id;
}

void QtMainWindow::CloseView(int view)
{
    if (QMdiSubWindow* window = View(view))
        window->close();
    m_views.erase(view);
}

void QtMainWindow::ActivateView(int view)
{
    if (QMdiSubWindow* window = View(view))
        m_mdi->setActiveSubWindow(window);
}

void QtMainWindow::SetViewTitle(int view, const std::string& title)
{
    if (ChildFrame* frame = Frame(view))
        frame->SetFrameTitle(title);
    else if (QMdiSubWindow* window = View(view))
        window->setWindowTitle(QString::fromStdString(title));
}

int QtMainWindow::GetActiveView() const
{
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    for (auto& [id, window] : m_views)
        if (window && window.data() == active)
            return id;
    return 0;
}

std::optional<utPixelRect> QtMainWindow::GetViewScreenRect(int view) const
{
    QMdiSubWindow* window = View(view);
    QWidget* content = window ? window->widget() : nullptr;
    if (!content)
        return std::nullopt;
    const QPoint at = content->mapToGlobal(QPoint(0, 0));
    return utPixelRect{at.x(), at.y(), at.x() + content->width(), at.y() + content->height()};
}

int QtMainWindow::WheelView(int view, unsigned flags, int delta, int clientX, int clientY)
{
    QMdiSubWindow* window = View(view);
    QWidget* content = window ? window->widget() : nullptr;
    if (!content)
        return 1;
    // The message's key and button flags (MK_LBUTTON 1, MK_RBUTTON 2, MK_SHIFT 4, MK_CONTROL 8,
    // MK_MBUTTON 16) as the event's.
    Qt::MouseButtons buttons;
    if (flags & 1)
        buttons |= Qt::LeftButton;
    if (flags & 2)
        buttons |= Qt::RightButton;
    if (flags & 16)
        buttons |= Qt::MiddleButton;
    Qt::KeyboardModifiers modifiers;
    if (flags & 4)
        modifiers |= Qt::ShiftModifier;
    if (flags & 8)
        modifiers |= Qt::ControlModifier;
    const QPointF local(clientX, clientY);
    QWheelEvent wheel(local, content->mapToGlobal(local), QPoint(), QPoint(0, delta), buttons, modifiers,
                      Qt::NoScrollPhase, false);
    // Straight to the view, not through the application: an event the view leaves must not climb
    // to the tabbed area and scroll it.
    static_cast<QObject*>(content)->event(&wheel);
    return wheel.isAccepted() ? 0 : 1;
}

std::vector<MainFrameChild> QtMainWindow::GetChildFrames() const
{
    std::vector<MainFrameChild> children;
    for (auto& [id, window] : m_views) {
        if (!window)
            continue;
        const QRect r = window->geometry();
        children.push_back({id, {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, window->isMaximized()});
    }
    return children;
}

void QtMainWindow::MoveChildFrame(int view, const utPixelRect& rect)
{
    if (QMdiSubWindow* window = View(view))
        window->setGeometry(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
}

void QtMainWindow::PostCommandToView(int view, int command)
{
    // The router hands a command to the active view first: once the waiting events are handled,
    // the view is made active for the command alone, and the one active before comes back.
    QTimer::singleShot(0, this, [this, view, command] {
        QMdiSubWindow* target = View(view);
        if (!target)
            return;
        QMdiSubWindow* before = m_mdi->activeSubWindow();
        m_mdi->setActiveSubWindow(target);
        m_router.Execute(command);
        if (before && before != target && m_mdi->subWindowList().contains(before))
            m_mdi->setActiveSubWindow(before);
    });
}

void QtMainWindow::ArrangeViews(Arrange how)
{
    switch (how) {
    case Arrange::Cascade:
        m_mdi->setViewMode(QMdiArea::SubWindowView);
        m_mdi->cascadeSubWindows();
        break;
    case Arrange::TileHorizontally:
    case Arrange::TileVertically:
        m_mdi->setViewMode(QMdiArea::SubWindowView);
        m_mdi->tileSubWindows();
        break;
    case Arrange::Icons:
        m_mdi->setViewMode(QMdiArea::TabbedView);
        // The area made its tab bar again, with the window texts.
        ChildFrameTabStyle::Apply(*m_mdi, *m_tabStyle);
        for (auto& [id, window] : m_views)
            if (auto* frame = qobject_cast<ChildFrame*>(window.data()))
                frame->RefreshTab();
        break;
    }
}

void QtMainWindow::closeEvent(QCloseEvent* event)
{
    if (canClose && !canClose())
        event->ignore();
    else
        event->accept();
}
